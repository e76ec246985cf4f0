// The main window's layout: menus, toolbar, the job list panel, the preview group, the six tabs,
// the run panel and the status bar, with the designed object names. The window wires them.
#pragma once

#include <array>

#include "profiles/ChoiceLists.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QStackedWidget;
class QToolButton;
class TChoiceComboBox;
class TJobListModel;
class TJobListView;
class TPreviewPanel;
class TRunPanel;

// The widgets the window works with; all are owned by the window.
struct TMainWindowUi {
  QMenu* AddMenu = nullptr;  // the toolbar add button's menu, also the format list's
  TJobListView* lvFiles = nullptr;
  QStackedWidget* ListStack = nullptr;
  QLabel* EmptyPicture = nullptr;
  QToolButton* bsSkinMenuSpeedButton2 = nullptr;  // the category button
  QMenu* bsSkinImagesMenu1 = nullptr;             // the category menu: buttons "category0"...
  QComboBox* bsSkinOfficeComboBox1 = nullptr;     // the format list
  std::array<TChoiceComboBox*, kChoiceBoxCount> ChoiceBoxes{};  // by ChoiceSlot
  QLineEdit* Video_OutPut_Folder_Edit = nullptr;
  QComboBox* AfterDoneBox = nullptr;  // bsSkinComboBox5
  QComboBox* IfExistsBox = nullptr;   // bsSkinComboBox6
  QComboBox* PriorityBox = nullptr;   // bsSkinComboBox7
  QComboBox* CountBox = nullptr;      // bsSkinComboBox8
  QCheckBox* PreviewBox = nullptr;
  QLabel* lblWebSite = nullptr;
};

// Builds every control of AWindow around the list of AJobs, the preview group and the run panel
// (which the window made), and puts them in place.
TMainWindowUi BuildMainWindowUi(QMainWindow* AWindow, TJobListModel& AJobs, TPreviewPanel* APreview,
                                TRunPanel* ARunPanel);
