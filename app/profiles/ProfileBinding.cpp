// Widget bindings of the profile controls.
#include "app/profiles/ProfileBinding.h"

#include <QSignalBlocker>

#include "app/i18n/Translations.h"
#include "app/profiles/ProfileIcons.h"

namespace {

QString Caption(const TListItem& AItem) {
  return CatalogueText(AItem.Caption);
}

// Compares the translated captions item by item. The box is cleared and refilled only when the
// count or a caption differs; icons are not compared.
bool SameItems(const TListControl& AControl, const QComboBox* ABox) {
  if (AControl.Count() != ABox->count())
    return false;
  for (int i = 0; i < ABox->count(); ++i) {
    if (ABox->itemText(i) != Caption(AControl.Items()[static_cast<size_t>(i)]))
      return false;
  }
  return true;
}

}  // namespace

void BindComboBox(TListControl& AControl, QComboBox* ABox,
                  std::function<QIcon(int AImageIndex)> AIcon) {
  // AControl is captured by reference here and in the activated handler, so it must outlive the
  // box.
  AControl.OnUpdate = [&AControl, ABox, AIcon] {
    // Blocks the box's change signals while it is refilled and its index set, so updates made from
    // code do not notify its listeners.
    const QSignalBlocker blocker(ABox);
    if (!SameItems(AControl, ABox)) {
      ABox->clear();
      for (const TListItem& item : AControl.Items()) {
        if (AIcon && item.ImageIndex >= 0)
          ABox->addItem(AIcon(item.ImageIndex), Caption(item));
        else
          ABox->addItem(Caption(item));
      }
    }
    ABox->setCurrentIndex(AControl.ItemIndex());
    ABox->setEnabled(AControl.Enabled());
  };
  // activated fires only on a user's choice, which is written back to the control.
  QObject::connect(ABox, &QComboBox::activated, ABox,
                   [&AControl](int AIndex) { AControl.SetItemIndex(AIndex); });
  AControl.OnUpdate();
}

void BindCategoryButton(TListControl& AControl, QToolButton* AButton) {
  AControl.OnUpdate = [&AControl, AButton] {
    const int index = AControl.ItemIndex();
    AButton->setText(CatalogueText(AControl.Text()));
    // An index below 0 shows no icon; any other index picks the matching category icon.
    AButton->setIcon(index >= 0 ? CategoryIcon(index) : QIcon());
    AButton->setEnabled(AControl.Enabled());
  };
  AControl.OnUpdate();
}
