// The window's languages: which language a choice and the desktop's locale give, the English
// texts of the profile catalogue, and every text of the window and its dialogs in one language
// only, laid out without clipping.
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTreeView>
#include <cctype>
#include <functional>
#include <vector>

#include "app/i18n/Translations.h"
#include "app/jobs/JobOutcome.h"
#include "app/main_window/AboutBox.h"
#include "app/settings/OptionsDialog.h"
#include "app/settings/SkinDialog.h"
#include "app/widgets/HintedButton.h"
#include "core/MainThreadQueue.h"
#include "engine/task/SpaceCheck.h"
#include "engine/task/TaskEnd.h"
#include "profiles/ChoiceLists.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileParameters.h"
#include "tests/app/WindowTestSupport.h"

namespace {

// True when any Han character occurs; the pattern is compiled once and kept.
bool HasChinese(const QString& AText) {
  static const QRegularExpression han(QStringLiteral("\\p{Han}"));
  return AText.contains(han);
}

// Words of English prose in a text: a lower-case word or a capitalised one, outside web and mail
// addresses, paths and file patterns, that is not one of the product and format names the Chinese
// texts themselves use.
QStringList EnglishWords(const QString& AText) {
  // Removes web addresses, anything around an '@', extensions such as "*.mp4" or ".mp4", and words
  // that start with '/' at the beginning or after a blank.
  static const QRegularExpression addresses(
      QStringLiteral("https?://\\S+|\\S+@\\S+|\\*?\\.[A-Za-z0-9]+|(^|\\s)/\\S*"));
  static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
  static const QStringList names = {QStringLiteral("Velnor"), QStringLiteral("Ver"),
                                    QStringLiteral("Mail"), QStringLiteral("Office"),
                                    QStringLiteral("kbps")};
  QString text = AText;
  text.remove(addresses);
  QStringList found;
  for (auto it = word.globalMatch(text); it.hasNext();) {
    const QString w = it.next().captured();
    // A word counts when it has two letters or more, all letters after the first in lower case,
    // and is not all capitals: "file" and "File" count, "OK" and "x" do not.
    const bool prose = w.size() >= 2 && w.mid(1) == w.mid(1).toLower() && w != w.toUpper();
    if (prose && !names.contains(w))
      found.push_back(w);
  }
  return found;
}

// Every text a user sees or hears (tooltips, accessible names and status-bar hints included) of
// ARoot and its children, each with where it was found.
void CollectTexts(QWidget* ARoot, QList<QPair<QString, QString>>& ATexts) {
  // Blank texts are skipped; each entry's place is the owner's object name, a dot and the kind of
  // text, so an unnamed object gives ".text".
  const auto add = [&ATexts](const QObject* AOwner, const QString& AWhat, const QString& AText) {
    if (!AText.trimmed().isEmpty())
      ATexts.push_back({AOwner->objectName() + QLatin1Char('.') + AWhat, AText});
  };
  const auto addActions = [&add](const QWidget* AWidget) {
    for (const QAction* action : AWidget->actions()) {
      add(action, QStringLiteral("text"), action->text());
      // Qt gives an action without its own tooltip its text with '&' removed, so only a tooltip
      // that differs from that is recorded.
      if (action->toolTip() != action->text().remove(QLatin1Char('&')))
        add(action, QStringLiteral("toolTip"), action->toolTip());
    }
  };
  // findChildren searches all descendants, not only direct children; the root is put first.
  QList<QWidget*> widgets = ARoot->findChildren<QWidget*>();
  widgets.prepend(ARoot);
  for (QWidget* w : widgets) {
    // Only windows show a title.
    if (w->isWindow())
      add(w, QStringLiteral("windowTitle"), w->windowTitle());
    add(w, QStringLiteral("toolTip"), w->toolTip());
    add(w, QStringLiteral("accessibleName"), w->accessibleName());
    add(w, QStringLiteral("hint"), HintOf(w));
    addActions(w);
    if (auto* label = qobject_cast<QLabel*>(w)) {
      const QString text = label->text();
      // Rich text is turned into plain text so its markup tags are not taken for English words.
      add(w, QStringLiteral("text"),
          Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w))
      add(w, QStringLiteral("text"), button->text());
    if (auto* group = qobject_cast<QGroupBox*>(w))
      add(w, QStringLiteral("title"), group->title());
    if (auto* menu = qobject_cast<QMenu*>(w))
      add(w, QStringLiteral("title"), menu->title());
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < tabs->count(); ++i)
        add(w, QStringLiteral("tab"), tabs->tabText(i));
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      // The language list names each language in its own language.
      const int first = combo->objectName() == QStringLiteral("cbLanguage") ? 1 : 0;
      for (int i = first; i < (first == 1 ? 1 : combo->count()); ++i)
        add(w, QStringLiteral("item"), combo->itemText(i));
    }
    if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model()) {
      for (int i = 0; i < header->count(); ++i) {
        // Hidden sections and those of one pixel or less are not seen, so their captions are left
        // out.
        if (!header->isSectionHidden(i) && header->sectionSize(i) > 1)
          add(w, QStringLiteral("header"),
              header->model()->headerData(i, header->orientation()).toString());
      }
    }
  }
}

// Controls whose caption does not fit the room they were given.
QStringList Clipped(QWidget* ARoot) {
  // Only visible widgets are checked: a button with text, or a non-wrapping label with text, whose
  // width is below its size hint, reported by name, or by class when unnamed, with both widths,
  // such as "btnStart (60 < 72)". A tab narrower than its text's advance is reported by its text.
  QStringList clipped;
  for (QWidget* w : ARoot->findChildren<QWidget*>()) {
    if (!w->isVisible())
      continue;
    const bool captioned =
        (qobject_cast<QAbstractButton*>(w) &&
         !qobject_cast<QAbstractButton*>(w)->text().isEmpty()) ||
        (qobject_cast<QLabel*>(w) && !qobject_cast<QLabel*>(w)->text().isEmpty() &&
         !qobject_cast<QLabel*>(w)->wordWrap());
    if (captioned && w->width() < w->sizeHint().width())
      clipped.push_back(QStringLiteral("%1 (%2 < %3)")
                            .arg(w->objectName().isEmpty()
                                     ? QString::fromUtf8(w->metaObject()->className())
                                     : w->objectName())
                            .arg(w->width())
                            .arg(w->sizeHint().width()));
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabRect(i).width() < tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
          clipped.push_back(QStringLiteral("tab ") + tabs->tabText(i));
      }
    }
  }
  return clipped;
}

// TearDown removes the installed language after the base teardown, so it does not carry into the
// next test.
class TTranslationTest : public TWindowTest {
 protected:
  void TearDown() override {
    TWindowTest::TearDown();
    Translations.Remove();
  }

  // Makes the window in ALanguage and returns the texts of the window, its menus and its
  // dialogs (options, About, skin, the file dialog and a message box as the window shows them).
  QList<QPair<QString, QString>> WindowTexts(TLanguage ALanguage) {
    // The old window is destroyed before the new language is installed, and MakeWindow then builds
    // one whose texts come from it.
    Window.reset();
    EXPECT_TRUE(Translations.Install(ALanguage));
    MakeWindow();
    QList<QPair<QString, QString>> texts;
    CollectTexts(Window.get(), texts);
    CollectTexts(&Window->OptionsDialog(), texts);
    CollectTexts(&Window->AboutBox(), texts);
    TSkinDialog skins(0, Window.get());
    CollectTexts(&skins, texts);
    QFileDialog files(Window.get(), QStringLiteral("-"), QString::fromStdString(Dir->Path()));
    // Qt's own file dialog is used instead of the desktop's, so its widgets are children here and
    // their captions can be collected.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.show();
    CollectTexts(&files, texts);
    // "-" as title and text holds no Han and no English word, so only the box's own buttons add
    // texts that matter.
    QMessageBox message(QMessageBox::Information, QStringLiteral("-"), QStringLiteral("-"),
                        QMessageBox::Ok, Window.get());
    message.show();
    CollectTexts(&message, texts);
    return texts;
  }

  TAppTranslations Translations;
};

}  // namespace

// The command-line tools say a failure's cause in the English window's own sentence, without the
// advice about the window's controls that follows its ";".
TEST(CauseSentences, ToolsSayTheEnglishWindowsSentences) {
  // One end for each cause, refused setting and output problem. The expected sentence is the
  // window's text up to its first ';', or the whole text when there is none, with its first letter
  // lowered: "Text; advice" becomes "text".
  TAppTranslations english;
  ASSERT_TRUE(english.Install(TLanguage::English));
  std::vector<TTaskEnd> ends = {{.Cause = TEndCause::Stopped},
                                {.Cause = TEndCause::NotStarted},
                                {.Cause = TEndCause::InputUnreadable},
                                {.Cause = TEndCause::OutputCheckFailed},
                                {.Cause = TEndCause::Other}};
  for (const TRefusedSetting setting :
       {TRefusedSetting::Unknown, TRefusedSetting::FrameSize, TRefusedSetting::FrameRate,
        TRefusedSetting::BitRate, TRefusedSetting::SampleRate, TRefusedSetting::Channels})
    ends.push_back({.Cause = TEndCause::EncoderRefused, .Setting = setting});
  for (const TOutputProblem problem : {TOutputProblem::Unknown, TOutputProblem::FolderMissing,
                                       TOutputProblem::ReadOnly, TOutputProblem::DiskFull})
    ends.push_back({.Cause = TEndCause::OutputUnwritable, .Problem = problem});
  for (const TTaskEnd& end : ends) {
    std::string window = EndCauseText(end.Cause, end.Setting, end.Problem);
    window = window.substr(0, window.find(';'));
    // Only the first byte is lowered, which changes an ASCII letter only.
    window[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(window[0])));
    EXPECT_EQ(CauseSentence(end), window);
  }
}

// Under FollowSystem only a Chinese locale of either region and the plain "C" locale give Chinese,
// any other locale gives English; a fixed choice overrides the locale.
TEST(LanguageChoice, FollowsTheChoiceElseTheDesktopsLocale) {
  const struct {
    TLanguageChoice Choice;
    const char* Locale;
    TLanguage Expected;
  } cases[] = {
      {TLanguageChoice::FollowSystem, "zh_CN", TLanguage::Chinese},
      {TLanguageChoice::FollowSystem, "zh_TW", TLanguage::Chinese},
      {TLanguageChoice::FollowSystem, "C", TLanguage::Chinese},
      {TLanguageChoice::FollowSystem, "en_US", TLanguage::English},
      {TLanguageChoice::FollowSystem, "de_DE", TLanguage::English},
      {TLanguageChoice::FollowSystem, "ja_JP", TLanguage::English},
      {TLanguageChoice::Chinese, "en_US", TLanguage::Chinese},
      {TLanguageChoice::English, "zh_CN", TLanguage::English},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveLanguage(c.Choice, QLocale(QString::fromUtf8(c.Locale))), c.Expected)
        << static_cast<int>(c.Choice) << " " << c.Locale;
  }
}

TEST_F(TTranslationTest, EveryCatalogueTextHasAnEnglishTextThatKeepsItsExtension) {
  ASSERT_TRUE(Translations.Install(TLanguage::English));
  // Gathers every catalogue text the window shows: the if-exists items, category captions, each
  // choice box's label and page, and every list item.
  std::vector<std::string_view> texts(kIfExistsItems.begin(), kIfExistsItems.end());
  for (const TProfileCategory& category : ProfileCategories())
    texts.push_back(category.Caption);
  for (const TChoiceBoxInfo& info : ChoiceBoxInfos()) {
    texts.push_back(info.Label);
    texts.push_back(info.Page);
  }
  for (const TChoiceList* list : ChoiceLists())
    texts.insert(texts.end(), list->Items.begin(), list->Items.end());
  int chinese = 0;
  for (const std::string_view text : texts) {
    const QString shown = CatalogueText(text);
    // Counts the source texts that hold Han characters; more than 30 must, so the English texts
    // are checked against a Chinese catalogue.
    chinese += HasChinese(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    EXPECT_FALSE(HasChinese(shown)) << text;
  }
  for (const TProfileFormat& format : ProfileFormats()) {
    const QString shown = CatalogueText(format.Caption);
    EXPECT_FALSE(HasChinese(shown)) << format.Caption;
    // A format's extension, as ExtensionFromCaption reads it, must stay the same in the English
    // caption.
    EXPECT_EQ(ExtensionFromCaption(shown.toStdString()), ExtensionFromCaption(format.Caption))
        << format.Caption;
  }
  EXPECT_GT(chinese, 30);
}

TEST_F(TTranslationTest, EnglishWindowHasNoChineseTextAndFitsItsDesignedWidth) {
  // The folder is read before WindowTexts rebuilds the window, and texts equal to it are skipped.
  const QString folder = Find<QLineEdit>("Video_OutPut_Folder_Edit")->text();
  for (const auto& [where, text] : WindowTexts(TLanguage::English)) {
    // The output folder is a path of the user's.
    if (text != folder) {
      EXPECT_FALSE(HasChinese(text)) << where.toStdString() << ": " << text.toStdString();
    }
  }
  EXPECT_EQ(Find<QAbstractButton>("btnStart")->text(), QStringLiteral("Start"));
  // The English window may need at most 869 pixels of width.
  EXPECT_LE(Window->minimumSizeHint().width(), 869);
  EXPECT_EQ(Clipped(Window.get()), QStringList());
  // Clipped skips hidden widgets, so the options dialog is shown for its check and hidden again.
  Window->OptionsDialog().show();
  EXPECT_EQ(Clipped(&Window->OptionsDialog()), QStringList());
  Window->OptionsDialog().hide();
}

TEST_F(TTranslationTest, SettingListsShowTheirWholeTextsAtTheSmallestWindowInEachLanguage) {
  for (const TLanguage language : {TLanguage::Chinese, TLanguage::English}) {
    SCOPED_TRACE(language == TLanguage::English ? "English" : "Chinese");
    WindowTexts(language);
    // Each language builds its window and shrinks it to its minimum size hint.
    Window->resize(Window->minimumSizeHint());
    auto* tabs = Find<QTabWidget>("tabSettings");
    for (int page = 0; page < tabs->count(); ++page) {
      tabs->setCurrentIndex(page);
      // Each page is made current and events processed before its boxes are checked, since hidden
      // boxes are skipped.
      QApplication::processEvents();
      for (QComboBox* box : tabs->widget(page)->findChildren<QComboBox*>()) {
        // The format list keeps the width of its own: its long captions are cut at the end.
        if (box->objectName() == QStringLiteral("cbFormat") || !box->isVisible())
          continue;
        EXPECT_GE(box->width(), box->sizeHint().width())
            << box->objectName().toStdString() << ": " << box->currentText().toStdString();
      }
    }
  }
}

TEST_F(TTranslationTest, ChineseWindowHasNoEnglishTextQtsDialogsIncluded) {
  const auto texts = WindowTexts(TLanguage::Chinese);
  int chinese = 0;
  for (const auto& [where, text] : texts) {
    // Counts texts with Han characters; more than 100 must have them.
    chinese += HasChinese(text);
    // The skin dialog's title is English in the designed Chinese window too.
    if (where == QStringLiteral("SkinDialog.windowTitle")) {
      EXPECT_EQ(text, QStringLiteral("Select skin"));
      continue;
    }
    // Every other text must hold no English prose word.
    EXPECT_EQ(EnglishWords(text), QStringList())
        << where.toStdString() << ": " << text.toStdString();
  }
  // The file dialog's own captions are among them.
  EXPECT_GT(chinese, 100);
  EXPECT_EQ(Clipped(Window.get()), QStringList());
}

TEST_F(TTranslationTest, MenusHaveAccessKeysAndNoTwoCommandsShareAKey) {
  for (const TLanguage language : {TLanguage::Chinese, TLanguage::English}) {
    WindowTexts(language);
    QMap<QString, QStringList> byKey;
    // Actions are grouped by their shortcut's text; actions without one are left out.
    for (const QAction* action : Window->findChildren<QAction*>()) {
      if (!action->shortcut().isEmpty())
        byKey[action->shortcut().toString()].push_back(action->objectName());
    }
    // At least 13 distinct shortcuts; any shared one must be held by exactly mnuPause and
    // mnuResume.
    EXPECT_GE(byKey.size(), 13);
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
      // Pause and resume share their key: only one of them is enabled at a time.
      if (it.value().size() > 1) {
        EXPECT_EQ(it.value().size(), 2);
        EXPECT_TRUE(it.value().contains(QStringLiteral("mnuPause")) &&
                    it.value().contains(QStringLiteral("mnuResume")))
            << it.key().toStdString();
      }
    }
    // The access key is the character after the first '&', upper-cased; a text without '&' fails
    // and gives an empty key, which then clashes with any other missing one.
    const auto accessKey = [](const QAction* AAction) {
      const qsizetype at = AAction->text().indexOf(QLatin1Char('&'));
      EXPECT_GE(at, 0) << AAction->text().toStdString();
      return at < 0 ? QString() : AAction->text().mid(at + 1, 1).toUpper();
    };
    QStringList keys;
    for (const QAction* menu : Window->menuBar()->actions()) {
      keys.push_back(accessKey(menu));
      // Every item of the menu has a key of its own.
      QStringList itemKeys;
      for (const QAction* item : menu->menu()->actions()) {
        if (!item->isSeparator())
          itemKeys.push_back(accessKey(item));
      }
      // Within each menu, separators left out, no two items share a key.
      EXPECT_EQ(itemKeys.size(), QSet<QString>(itemKeys.begin(), itemKeys.end()).size())
          << menu->text().toStdString() << ": " << itemKeys.join(' ').toStdString();
    }
    // No two menu-bar titles share a key.
    EXPECT_EQ(keys.size(), QSet<QString>(keys.begin(), keys.end()).size())
        << keys.join(' ').toStdString();
  }
}

TEST_F(TTranslationTest, EnglishRunTellsHowEachJobEndedInEnglish) {
  Window.reset();
  ASSERT_TRUE(Translations.Install(TLanguage::English));
  MakeWindow();
  QStringList warnings;
  // Warnings are recorded instead of shown; Message takes the same handler, so both land in one
  // list.
  Window->Dialogs().Warning = [&warnings](const QString& AText, const QString&) {
    warnings.push_back(AText);
  };
  Window->Dialogs().Message = Window->Dialogs().Warning;
  bool ended = false;
  QObject::connect(Window.get(), &TMainWindow::RunEnded, [&ended] { ended = true; });
  const QString gone = QString::fromStdString(CopyClip("wav", "in/gone.wav"));
  AddFiles({QString::fromStdString(CopyClip("mp4", "in/kept.mp4")), gone});
  ASSERT_EQ(Window->Jobs().Count(), 2);
  // Both clips are added first, then the WAV file is deleted, so one job's input is gone when the
  // run starts.
  QFile::remove(gone);
  Window->btnStartClick();
  QElapsedTimer timer;
  timer.start();
  // Each pass processes Qt events and TMainThreadQueue's work until RunEnded has fired or 60 s
  // pass.
  while (!ended && timer.elapsed() < 60000) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    TMainThreadQueue::Instance().CheckSynchronize(5);
  }
  ASSERT_TRUE(ended);
  // One more round of events after the end, before the texts are read.
  QApplication::processEvents();
  QStringList texts = warnings;
  // The end of the run is told in the status bar or in a label of the window.
  const QString told = Window->statusBar()->currentMessage();
  texts << told << Window->windowTitle();
  bool endTold = !told.isEmpty();
  for (const QLabel* label : Window->findChildren<QLabel*>()) {
    texts << label->text() << label->toolTip();
    // The end counts as told by a non-empty status-bar message or a visible, non-empty
    // lblRunMessage.
    endTold =
        endTold || (label->isVisible() && label->objectName() == QStringLiteral("lblRunMessage") &&
                    !label->text().isEmpty());
  }
  const QAbstractItemModel& model = Window->Jobs();
  // Every cell's display text and tooltip is checked, the jobs' end reports among them.
  for (int row = 0; row < model.rowCount(); ++row) {
    for (int column = 0; column < model.columnCount(); ++column) {
      for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)})
        texts << model.data(model.index(row, column), role).toString();
    }
  }
  EXPECT_TRUE(endTold);
  for (const QString& text : texts)
    EXPECT_FALSE(HasChinese(text)) << text.toStdString();
}

TEST_F(TTranslationTest, EnglishWindowNamesADamagedFileAndTooLittleSpaceInEnglish) {
  Window.reset();
  ASSERT_TRUE(Translations.Install(TLanguage::English));
  MakeWindow();
  // The English window's messages carry its English title.
  Window->Dialogs().Message = [this](const QString& AText, const QString&) {
    Messages.push_back(AText);
  };
  Window->Dialogs().Question = [this](const QString& AText, const QString&) {
    Questions.push_back(AText);
    return NextAnswer;
  };
  const QString kept = QString::fromStdString(CopyClip("mp4", "in/kept.mp4"));
  const QString cut = QString::fromStdString(TestPath("in/cut.mp4"));
  // A truncated copy of the clip: adding it gives one message, and only the kept file becomes a
  // job.
  fixtures::MakeTruncated(Clip("mp4"), cut.toStdString());
  AddFiles({kept, cut});
  ASSERT_EQ(Window->Jobs().Count(), 1);
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(
      Messages.front().endsWith(cut + QStringLiteral(": the file is damaged or incomplete and "
                                                     "cannot be read")))
      << Messages.front().toStdString();
  EXPECT_FALSE(HasChinese(Messages.front())) << Messages.front().toStdString();

  // With this stub for the folder's space, the question reports 1 KB free against one output file.
  Window->FolderSpaceOf = [](const std::string&) {
    return std::optional<TFileSystemSpace>(TFileSystemSpace{7, 1024});
  };
  // The question is declined; only its text is checked.
  NextAnswer = false;
  Window->btnStartClick();
  ASSERT_EQ(Questions.size(), 1);
  EXPECT_TRUE(
      Questions.front().contains(QStringLiteral("” has only 1 KB free; the 1 output files")))
      << Questions.front().toStdString();
  EXPECT_TRUE(Questions.front().endsWith(QStringLiteral("Start the conversion anyway?")));
}
