// Choosing and installing the window's translations.
#include "app/i18n/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace {

// GCurrent starts as Chinese and Remove sets it back to Chinese, so CurrentLanguage reports
// Chinese both before any Install and after the translators are removed.
TLanguage GCurrent = TLanguage::Chinese;

}  // namespace

TLanguage ResolveLanguage(TLanguageChoice AChoice, const QLocale& ASystem) {
  switch (AChoice) {
    case TLanguageChoice::Chinese:
      return TLanguage::Chinese;
    case TLanguageChoice::English:
      return TLanguage::English;
    case TLanguageChoice::FollowSystem:
      break;
  }
  // Only FollowSystem reaches here. The C locale and AnyLanguage count as Chinese, so a Chinese or
  // C desktop gives Chinese, and a German desktop, for example, gives English.
  const QLocale::Language language = ASystem.language();
  return language == QLocale::Chinese || language == QLocale::C || language == QLocale::AnyLanguage
             ? TLanguage::Chinese
             : TLanguage::English;
}

TAppTranslations::~TAppTranslations() {
  Remove();
}

bool TAppTranslations::Install(TLanguage ALanguage) {
  // Remove runs first, so the previous language's translators leave the application before either
  // QTranslator is reloaded. It also resets GCurrent and the default locale, which the next lines
  // then set for ALanguage.
  Remove();
  const QLocale locale = ALanguage == TLanguage::English
                             ? QLocale(QLocale::English, QLocale::UnitedStates)
                             : QLocale(QLocale::Chinese, QLocale::China);
  QLocale::setDefault(locale);
  GCurrent = ALanguage;
  // The source texts are Chinese; Qt's own are English.
  bool loaded = true;
  // Each language loads a single translator. English needs only the program's texts because Qt's
  // own are already English, and Chinese needs only Qt's because the program's source texts are
  // Chinese. A failed load still leaves GCurrent and the default locale set to ALanguage.
  if (ALanguage == TLanguage::English) {
    loaded = FProgram.load(QStringLiteral(":/i18n/velnor_en.qm"));
    if (loaded)
      QCoreApplication::installTranslator(&FProgram);
  } else {
    // Qt's dialogs (file dialog, message box buttons) in Chinese.
    loaded = FQt.load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
      QCoreApplication::installTranslator(&FQt);
  }
  return loaded;
}

void TAppTranslations::Remove() {
  QCoreApplication::removeTranslator(&FProgram);
  QCoreApplication::removeTranslator(&FQt);
  QLocale::setDefault(QLocale::system());
  GCurrent = TLanguage::Chinese;
}

TLanguage CurrentLanguage() {
  return GCurrent;
}

QString AppTitle() {
  return QCoreApplication::translate("TApp", "VelnorMP4/MPG格式转换器");
}

// Each AArgs entry goes through QString::arg, which fills the lowest-numbered marker still
// present. For example, "已停止 %1" with {"42%"} gives "已停止 42%".
std::string Translated(const char* AContext, const char* ASource,
                       std::initializer_list<std::string> AArgs) {
  QString text = QCoreApplication::translate(AContext, ASource);
  for (const std::string& arg : AArgs)
    text = text.arg(QString::fromStdString(arg));
  return text.toStdString();
}

QString CatalogueText(std::string_view AText) {
  // The view is copied into a QByteArray because translate needs a NUL-terminated C string, and a
  // string_view need not end in one.
  const QByteArray source(AText.data(), static_cast<qsizetype>(AText.size()));
  return QCoreApplication::translate("TCatalogue", source.constData());
}
