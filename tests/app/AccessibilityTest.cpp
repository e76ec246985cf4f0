// What assistive technology finds in the window, read through Qt's accessibility interfaces (the
// ones AT-SPI serves to screen readers): every category of the category menu as an item with its
// name that a press chooses, in both languages, and choice boxes that read the value they show.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>

#include "app/i18n/Translations.h"
#include "app/profiles/ChoiceComboBox.h"
#include "profiles/ProfileCatalogue.h"
#include "tests/app/WindowTestSupport.h"

namespace {

class TAccessibilityTest : public TWindowTest {
 protected:
  void TearDown() override {
    TWindowTest::TearDown();
    Translations.Remove();
  }
  // The category menu: the menu of the tool button whose menu holds the category tiles.
  QMenu* CategoryMenu() const {
    for (auto* button : Window->findChildren<QToolButton*>()) {
      if (button->menu() != nullptr && button->menu()->findChild<QToolButton*>("category0"))
        return button->menu();
    }
    return nullptr;
  }
  // The accessible descendant of AParent for AObject, searched through the whole tree below it
  // as a screen reader walks it.
  static QAccessibleInterface* DescendantFor(QAccessibleInterface* AParent,
                                             const QObject* AObject) {
    for (int i = 0; i < AParent->childCount(); ++i) {
      QAccessibleInterface* child = AParent->child(i);
      if (child == nullptr)
        continue;
      if (child->object() == AObject)
        return child;
      if (QAccessibleInterface* found = DescendantFor(child, AObject))
        return found;
    }
    return nullptr;
  }

  TAppTranslations Translations;
};

bool HasChinese(const QString& AText) {
  for (const QChar c : AText) {
    if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
      return true;
  }
  return false;
}

}  // namespace

TEST_F(TAccessibilityTest, EveryCategoryIsANamedMenuItemThatAPressChoosesInBothLanguages) {
  const auto categories = ProfileCategories();
  for (const TLanguage language : {TLanguage::Chinese, TLanguage::English}) {
    SCOPED_TRACE(language == TLanguage::English ? "English" : "Chinese");
    Window.reset();
    ASSERT_TRUE(Translations.Install(language));
    MakeWindow();
    Window->show();
    QMenu* menu = CategoryMenu();
    ASSERT_NE(menu, nullptr);
    // The menu opens as the category button opens it; the application's tree then reaches it.
    menu->popup(Window->mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(Window.get());
    ASSERT_NE(root, nullptr);
    QAccessibleInterface* menuItem = DescendantFor(root, menu);
    ASSERT_NE(menuItem, nullptr) << "the open category menu is not in the window's tree";
    EXPECT_EQ(menuItem->role(), QAccessible::PopupMenu);
    // It hangs below the button that opens it, which says it has one and that it is open.
    QAccessibleInterface* opener = menuItem->parent();
    ASSERT_NE(opener, nullptr);
    EXPECT_EQ(opener->role(), QAccessible::ButtonMenu);
    EXPECT_TRUE(opener->state().hasPopup);
    EXPECT_TRUE(opener->state().expanded);
    EXPECT_EQ(opener->indexOfChild(menuItem), 0);
    EXPECT_FALSE(menuItem->text(QAccessible::Name).isEmpty());
    // The categories, then the user's own profiles.
    ASSERT_EQ(menuItem->childCount(), static_cast<int>(categories.size()) + 1);
    QAccessibleInterface* mine = menuItem->child(static_cast<int>(categories.size()));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->text(QAccessible::Name), language == TLanguage::Chinese
                                                 ? QStringLiteral("我的格式")
                                                 : QStringLiteral("My profiles"));
    ASSERT_NE(mine->actionInterface(), nullptr);
    const int chosen = Window->ProfileControls().CategoryMenu.ItemIndex();
    for (int i = 0; i < static_cast<int>(categories.size()); ++i) {
      QAccessibleInterface* item = menuItem->child(i);
      ASSERT_NE(item, nullptr) << i;
      EXPECT_EQ(item->role(), QAccessible::MenuItem) << i;
      const QString name = item->text(QAccessible::Name);
      EXPECT_EQ(name, CatalogueText(categories[static_cast<size_t>(i)].Caption)) << i;
      EXPECT_EQ(HasChinese(name), language == TLanguage::Chinese) << name.toStdString();
      EXPECT_EQ(menuItem->indexOfChild(item), i);
      ASSERT_NE(item->parent(), nullptr);
      EXPECT_EQ(item->parent()->object(), menu) << i;
      EXPECT_EQ(item->state().checked, i == chosen) << i;
      ASSERT_NE(item->actionInterface(), nullptr) << i;
      EXPECT_TRUE(item->actionInterface()->actionNames().contains(
          QAccessibleActionInterface::pressAction()))
          << i;
    }
    // A press on a category chooses it and closes the menu.
    const int pressed = chosen == 3 ? 4 : 3;
    menuItem->child(pressed)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    EXPECT_EQ(Window->ProfileControls().CategoryMenu.ItemIndex(), pressed);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(menuItem->child(pressed)->state().checked);
    EXPECT_FALSE(menuItem->child(chosen)->state().checked);
  }
}

TEST_F(TAccessibilityTest, AChoiceBoxReadsTheValueItShowsAndTheFormatListTheSizeTheOutputGets) {
  // A format whose disc standard fixes the picture size in place of the resolution box's item.
  TProfileControls& controls = Window->ProfileControls();
  TChoiceComboBox* fixedBox = nullptr;
  const auto categories = ProfileCategories();
  for (int category = 0; category < static_cast<int>(categories.size()) && !fixedBox; ++category) {
    controls.CategoryMenu.SetItemIndex(category);
    for (int format = 0; format < controls.FormatList.Count() && !fixedBox; ++format) {
      controls.FormatList.SetItemIndex(format);
      for (auto* box : Window->findChildren<TChoiceComboBox*>()) {
        if (box->ShownText() != box->currentText() && box->ShownText().contains(QLatin1Char('*')))
          fixedBox = box;
      }
    }
  }
  ASSERT_NE(fixedBox, nullptr) << "no format fixes the picture size";
  const QString shown = fixedBox->ShownText();
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(fixedBox);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->role(), QAccessible::ComboBox);
  EXPECT_EQ(box->text(QAccessible::Value), shown)
      << "the box reads its item " << fixedBox->currentText().toStdString();
  EXPECT_TRUE(box->text(QAccessible::Description).contains(shown));
  // Its list of items is still there to choose from.
  ASSERT_EQ(box->childCount(), 1);
  EXPECT_EQ(box->child(0)->object(), static_cast<QObject*>(fixedBox->view()));

  QComboBox* formats = nullptr;
  for (auto* combo : Window->findChildren<QComboBox*>()) {
    if (combo->accessibleName().startsWith(QStringLiteral("输出格式")))
      formats = combo;
  }
  ASSERT_NE(formats, nullptr);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(formats);
  EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("输出格式 ") + shown);
  EXPECT_TRUE(list->text(QAccessible::Description).contains(shown));
}
