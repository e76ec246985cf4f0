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
// On a tile: the menu that presents it.
constexpr const char* kMenuProperty = "velnorTileMenu";

using TTileList = QList<QPointer<QToolButton>>;

TTileList TilesOf(const QMenu* AMenu) {
  return AMenu->property(kTilesProperty).value<TTileList>();
}

class TTileAccessible final : public QAccessibleWidget {
 public:
  explicit TTileAccessible(QToolButton* ATile) : QAccessibleWidget(ATile, QAccessible::MenuItem) {}

  QAccessibleInterface* parent() const override {
    if (auto* menu = qobject_cast<QMenu*>(Tile()->property(kMenuProperty).value<QObject*>()))
      return QAccessible::queryAccessibleInterface(menu);
    return QAccessibleWidget::parent();
  }
  QString text(QAccessible::Text AKind) const override {
    if (AKind == QAccessible::Name) {
      const QString name = Tile()->accessibleName();
      return name.isEmpty() ? QString(Tile()->text()).remove(QLatin1Char('&')) : name;
    }
    return QAccessibleWidget::text(AKind);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = Tile()->isChecked();
    return state;
  }
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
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

class TTileMenuAccessible final : public QAccessibleWidget {
 public:
  explicit TTileMenuAccessible(QMenu* AMenu) : QAccessibleWidget(AMenu, QAccessible::PopupMenu) {}

  int childCount() const override { return static_cast<int>(Tiles().size()); }
  QAccessibleInterface* child(int AIndex) const override {
    const TTileList tiles = Tiles();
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
};

QAccessibleInterface* TileFactory(const QString&, QObject* AObject) {
  if (auto* menu = qobject_cast<QMenu*>(AObject)) {
    if (menu->property(kTilesProperty).isValid())
      return new TTileMenuAccessible(menu);
  } else if (auto* tile = qobject_cast<QToolButton*>(AObject)) {
    if (tile->property(kMenuProperty).isValid())
      return new TTileAccessible(tile);
  }
  return nullptr;
}

}  // namespace

void MakeTilesAccessible(QMenu* AMenu, const QList<QToolButton*>& ATiles) {
  static const bool installed = [] {
    QAccessible::installFactory(TileFactory);
    return true;
  }();
  (void)installed;
  TTileList tiles;
  for (QToolButton* tile : ATiles) {
    tile->setProperty(kMenuProperty, QVariant::fromValue<QObject*>(AMenu));
    tiles.push_back(tile);
  }
  AMenu->setProperty(kTilesProperty, QVariant::fromValue(tiles));
}
