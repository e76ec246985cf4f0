// The accessible menu of tiles.
#include "app/widgets/TileMenuAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace {

// The tiles of a menu, kept on the menu as a property.
constexpr const char* kTilesProperty = "velnorTiles";
// On a tile: the menu that presents it. On the button that opens the menu: that menu.
constexpr const char* kMenuProperty = "velnorTileMenu";
// Set at both ends: on the menu it holds the opener widget, read by TileFactory; on the opener it
// holds the menu, read by MenuOpenedBy.
constexpr const char* kOpensProperty = "velnorOpensTiles";

// Null when the property is missing or does not hold a QMenu.
QMenu* MenuOpenedBy(const QWidget* AButton) {
  return qobject_cast<QMenu*>(AButton->property(kOpensProperty).value<QObject*>());
}

using TTileList = QList<QPointer<QToolButton>>;

// Entries are QPointers, so a destroyed tile leaves a null entry rather than a dangling one.
TTileList TilesOf(const QMenu* AMenu) {
  return AMenu->property(kTilesProperty).value<TTileList>();
}

// Presents a tile button as a menu item whose accessible parent is the menu that shows it.
class TTileAccessible final : public QAccessibleWidget {
 public:
  explicit TTileAccessible(QToolButton* ATile) : QAccessibleWidget(ATile, QAccessible::MenuItem) {}

  QAccessibleInterface* parent() const override {
    // Without a menu property the ordinary widget parent is used.
    if (auto* menu = qobject_cast<QMenu*>(Tile()->property(kMenuProperty).value<QObject*>()))
      return QAccessible::queryAccessibleInterface(menu);
    return QAccessibleWidget::parent();
  }
  QString text(QAccessible::Text AKind) const override {
    if (AKind == QAccessible::Name) {
      const QString name = Tile()->accessibleName();
      // Mnemonic ampersands are removed from the button text, so "&Open" is read as "Open".
      return name.isEmpty() ? QString(Tile()->text()).remove(QLatin1Char('&')) : name;
    }
    return QAccessibleWidget::text(AKind);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    // Every tile is reported as checkable; checked follows the button's own state.
    state.checked = Tile()->isChecked();
    return state;
  }
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    // Press is offered, first in the list, only while the tile is enabled.
    if (Tile()->isEnabled())
      names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& AAction) override {
    if (AAction == pressAction() && Tile()->isEnabled())
      Tile()->click();
    else
      QAccessibleWidget::doAction(AAction);
  }

 private:
  QToolButton* Tile() const { return static_cast<QToolButton*>(widget()); }
};

// The button that opens the menu holds it as its one child, as a menu bar's item holds its menu,
// so the menu and its items are in the tree below the window whether it is open or not (Qt
// leaves pop-up windows out of the application's own children).
class TOpenerAccessible final : public QAccessibleWidget {
 public:
  explicit TOpenerAccessible(QToolButton* AButton)
      : QAccessibleWidget(AButton, QAccessible::ButtonMenu) {}

  QString text(QAccessible::Text AKind) const override {
    if (AKind == QAccessible::Name && Button()->accessibleName().isEmpty())
      return QString(Button()->text()).remove(QLatin1Char('&'));
    return QAccessibleWidget::text(AKind);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.hasPopup = true;
    // The factory makes this interface only for a button whose property holds a menu.
    state.expanded = MenuOpenedBy(Button())->isVisible();
    state.collapsed = !state.expanded;
    return state;
  }
  // There is exactly one child, the menu, whether it is shown or not.
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int AIndex) const override {
    return AIndex == 0 ? QAccessible::queryAccessibleInterface(MenuOpenedBy(Button())) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* AChild) const override {
    return AChild != nullptr && AChild->object() == MenuOpenedBy(Button()) ? 0 : -1;
  }
  QStringList actionNames() const override {
    // Show-menu comes first, then press; both open the menu.
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& AAction) override {
    // Opened after the call returns: an open menu runs its own event loop.
    if (AAction == showMenuAction() || AAction == pressAction())
      QMetaObject::invokeMethod(Button(), &QToolButton::showMenu, Qt::QueuedConnection);
    else
      QAccessibleWidget::doAction(AAction);
  }

 private:
  QToolButton* Button() const { return static_cast<QToolButton*>(widget()); }
};

// The menu's accessible children are the registered tiles in their stored order, not its Qt
// children.
class TTileMenuAccessible final : public QAccessibleWidget {
 public:
  explicit TTileMenuAccessible(QMenu* AMenu, QWidget* AOpener)
      : QAccessibleWidget(AMenu, QAccessible::PopupMenu), FOpener(AOpener) {}

  QAccessibleInterface* parent() const override {
    // The opener is held by a QPointer, so once it is destroyed the widget parent is used.
    if (FOpener)
      return QAccessible::queryAccessibleInterface(FOpener.data());
    return QAccessibleWidget::parent();
  }

  int childCount() const override { return static_cast<int>(Tiles().size()); }
  QAccessibleInterface* child(int AIndex) const override {
    // Tiles() copies the list from the property on each call.
    const TTileList tiles = Tiles();
    // A destroyed tile still counts in childCount but gives no interface here.
    if (AIndex < 0 || AIndex >= tiles.size() || tiles[AIndex].isNull())
      return nullptr;
    return QAccessible::queryAccessibleInterface(tiles[AIndex].data());
  }
  int indexOfChild(const QAccessibleInterface* AChild) const override {
    if (AChild == nullptr)
      return -1;
    const TTileList tiles = Tiles();
    for (int i = 0; i < tiles.size(); ++i) {
      if (tiles[i].data() == AChild->object())
        return i;
    }
    return -1;
  }
  // AX and AY are screen coordinates. Example: a tile at global (10, 20) of size 80x60 covers x
  // 10..89 and y 20..79. Hidden tiles are skipped.
  QAccessibleInterface* childAt(int AX, int AY) const override {
    for (const QPointer<QToolButton>& tile : Tiles()) {
      if (tile && tile->isVisible() &&
          QRect(tile->mapToGlobal(QPoint(0, 0)), tile->size()).contains(AX, AY))
        return QAccessible::queryAccessibleInterface(tile.data());
    }
    return nullptr;
  }

 private:
  TTileList Tiles() const { return TilesOf(static_cast<QMenu*>(widget())); }
  QPointer<QWidget> FOpener;
};

// Qt asks this factory for an interface for an object. A null return leaves the object to other
// factories or the default.
QAccessibleInterface* TileFactory(const QString&, QObject* AObject) {
  if (auto* menu = qobject_cast<QMenu*>(AObject)) {
    // Only a menu registered by MakeTilesAccessible carries the tiles property.
    if (menu->property(kTilesProperty).isValid())
      return new TTileMenuAccessible(menu, menu->property(kOpensProperty).value<QWidget*>());
  } else if (auto* button = qobject_cast<QToolButton*>(AObject)) {
    // The tile test runs first, so a button that is both a tile and an opener is presented as a
    // tile.
    if (button->property(kMenuProperty).isValid())
      return new TTileAccessible(button);
    if (MenuOpenedBy(button) != nullptr)
      return new TOpenerAccessible(button);
  }
  return nullptr;
}

}  // namespace

void MakeTilesAccessible(QToolButton* AOpener, QMenu* AMenu, const QList<QToolButton*>& ATiles) {
  // The function-local static installs the factory once, on the first call.
  static const bool installed = [] {
    QAccessible::installFactory(TileFactory);
    return true;
  }();
  (void)installed;
  TTileList tiles;
  for (QToolButton* tile : ATiles) {
    // Stored as QObject* because TTileAccessible::parent reads it with value<QObject*>().
    tile->setProperty(kMenuProperty, QVariant::fromValue<QObject*>(AMenu));
    tiles.push_back(tile);
  }
  AMenu->setProperty(kTilesProperty, QVariant::fromValue(tiles));
  // Each end is stored with the pointer type its reader asks for: QWidget* here for TileFactory,
  // QObject* on the opener for MenuOpenedBy.
  AMenu->setProperty(kOpensProperty, QVariant::fromValue<QWidget*>(AOpener));
  AOpener->setProperty(kOpensProperty, QVariant::fromValue<QObject*>(AMenu));
  // An interface Qt made for them before (a caption set while accessibility was on) is dropped,
  // so that the next query makes the ones above.
  QList<QObject*> objects{AMenu, AOpener};
  for (QToolButton* tile : ATiles)
    objects.push_back(tile);
  for (QObject* object : objects) {
    // The cached interface is removed, so the next query goes through TileFactory.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object))
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
}
