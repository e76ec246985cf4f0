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
  // "btnCategory", "mnuCategory" (buttons "category0"...) and "cbFormat"; designed as
  // bsSkinMenuSpeedButton2, bsSkinImagesMenu1 and bsSkinOfficeComboBox1.
  QToolButton* CategoryButton = nullptr;
  QMenu* CategoryMenu = nullptr;
  QComboBox* FormatList = nullptr;
  // The user's own profiles: "btnMyProfiles" beside the format list, and the category menu's
  // last entry "btnMyProfilesCategory"; both open the menu of saved profiles.
  QToolButton* MyProfilesButton = nullptr;
  QToolButton* MyProfilesCategory = nullptr;
  // By ChoiceSlot; "cb" and the parameter's name ("cbResolution"...), designed as
  // bsSkinComboBox1, 2, 9, 4, 3 and 10.
  std::array<TChoiceComboBox*, kChoiceBoxCount> ChoiceBoxes{};
  QLineEdit* Video_OutPut_Folder_Edit = nullptr;
  QComboBox* AfterDoneBox = nullptr;  // "cbAfterDone", designed bsSkinComboBox5
  QComboBox* IfExistsBox = nullptr;   // "cbIfExists", designed bsSkinComboBox6
  QComboBox* PriorityBox = nullptr;   // "cbPriority", designed bsSkinComboBox7
  QComboBox* CountBox = nullptr;      // "cbFilesAtOnce", designed bsSkinComboBox8
  QCheckBox* PreviewBox = nullptr;
  QLabel* lblWebSite = nullptr;
};

// Builds every control of AWindow around the list of AJobs, the preview group and the run panel
// (which the window made), and puts them in place.
TMainWindowUi BuildMainWindowUi(QMainWindow* AWindow, TJobListModel& AJobs, TPreviewPanel* APreview,
                                TRunPanel* ARunPanel);
