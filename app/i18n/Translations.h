// The language of the window: Chinese (the designed texts, which are the source texts) or
// English (app/i18n/velnor_en.ts, compiled into the resources), chosen in the options dialog or
// following the desktop's locale, with Qt's own translations for its dialogs.
#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

enum class TLanguage { Chinese, English };

// The options dialog's language choice as stored in option.ini ("Options" / "Language").
enum class TLanguageChoice : int32_t { FollowSystem = 0, Chinese = 1, English = 2 };

// The language a choice gives on a desktop whose locale is ASystem: Chinese for a Chinese
// locale and for none (the C locale), English for every other language.
TLanguage ResolveLanguage(TLanguageChoice AChoice, const QLocale& ASystem);

// The translators of one language, installed into the application for as long as this object
// lives or until another language is installed.
class TAppTranslations {
 public:
  TAppTranslations() = default;
  ~TAppTranslations();
  TAppTranslations(const TAppTranslations&) = delete;
  TAppTranslations& operator=(const TAppTranslations&) = delete;

  // Installs the program's texts and Qt's own for ALanguage and makes its locale the default
  // (dates and sizes in Qt's dialogs). False when a translation could not be loaded; the texts
  // that did load stay installed.
  bool Install(TLanguage ALanguage);
  // Back to the source texts.
  void Remove();

 private:
  QTranslator FProgram;
  QTranslator FQt;
};

// The language installed last (Chinese before any Install).
TLanguage CurrentLanguage();

// The program's title "VelnorMP4/MPG格式转换器" in the current language: the caption of the main
// window, of its message boxes and of the About box.
QString AppTitle();

// ASource (a source text of AContext, marked with QT_TRANSLATE_NOOP) in the current language, with
// its "%1", "%2"... replaced by AArgs: for the Qt-free parts of the window that speak std::string.
std::string Translated(const char* AContext, const char* ASource,
                       std::initializer_list<std::string> AArgs = {});

// A text of the profile catalogue, the choice lists or the choice boxes (Qt-free data below
// app/) in the current language.
QString CatalogueText(std::string_view AText);
