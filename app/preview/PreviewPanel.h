// The preview group "视频预览": the selected job's input file plays in the video surface, with
// the position slider, the picture buttons and the snapshot command with its menu.
#pragma once

#include <QGroupBox>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/settings/OptionIni.h"
#include "preview/FFPlayer.h"

class QAction;
class QHBoxLayout;
class QMenu;
class QPoint;
class QToolButton;
class TPositionSlider;
class TVideoSurfaceWidget;

// Owns the preview player (FFPlayer) for the life of the window. All on the UI thread; the
// player's notifications arrive there through the main-thread call queue.
class TPreviewPanel : public QGroupBox {
  Q_OBJECT
 public:
  // AIni is the window's option.ini (snapshot settings); AExeDir the executable's folder.
  TPreviewPanel(TOptionIni& AIni, std::string AExeDir, QWidget* AParent = nullptr);
  ~TPreviewPanel() override;

  // --- Operations of the job list ---
  // Makes AFileName the previewed file and opens it paused: its first picture shows and waits.
  void OpenFile(const QString& AFileName);
  // Stops the preview (waiting until it has closed), forgets the file and puts the slider to 0.
  void StopPlayer();
  // Stops the preview for good: no notification is handled afterwards. The window calls it
  // when it closes.
  void Shutdown();

  // --- Commands ---
  void btnPlayClick();
  void btnPauseClick();
  void btnStopClick();  // restarts the file, paused at its first picture
  void btnMuteClick();
  void btnSoundClick();
  void btnSnapshotClick();
  // The snapshot settings button pressed with the mouse: checks the stored type in the menu and
  // opens it at the mouse pointer. Space or Return on the button opens it below the button.
  void btnSettingsPress();
  void MenuMarks();
  void SetSnapshotType(const QString& ATypeName);
  void OpenSnapshotFolder();
  void SetSnapshotFolder();
  // Fills the stream menu from the playing file: its audio streams and its subtitle streams
  // (with "Subtitle#-1", none), the playing ones checked. Empty when there is no choice.
  void FillStreamMenu();

  // --- The player's notifications ---
  void FFPlayerFileOpen(int64_t ADuration, int32_t AFrameWidth, int32_t AFrameHeight,
                        int32_t& AScreenWidth, int32_t& AScreenHeight);
  void FFPlayerPosition(int64_t APTS);
  void FFPlayerState(TPlayState AState);

  // --- State ---
  const QString& FileName() const { return T_Movie_PLayer_FileName; }
  TFFPlayer& Player() { return *FFPlayer; }
  int64_t Duration() const { return FDuration; }
  // True while the mouse button is held on the slider ("Down").
  bool SliderDown() const { return FSliderDown; }
  // The last snapshot file written; empty before the first.
  const QString& LastSnapshot() const { return FLastSnapshot; }

  // Desktop calls; the window points them at its replaceable dialogs.
  std::function<void(const QUrl& AUrl)> OpenUrl;
  std::function<QString(const QString& ATitle, const QString& AStart)> SelectFolder;
  // Gets the focus after the play, pause and stop buttons (the job list).
  QWidget* FocusTarget = nullptr;

  TVideoSurfaceWidget* Surface = nullptr;  // "pnlVideo", designed Panel6
  TPositionSlider* Slider = nullptr;       // "sldPosition", designed bsSkinSlider1
  QMenu* SnapshotMenu = nullptr;           // "mnuSnapshotSettings", designed bsSkinPopupMenu2
  QMenu* StreamMenu = nullptr;             // the surface's context menu

 signals:
  // A line for the diagnostic log.
  void LogLine(const QString& ALine);

 private:
  // The snapshot menu and the surface's stream menu.
  void BuildMenus();
  // The row of picture buttons.
  QHBoxLayout* BuildButtons();
  void OpenPreview();
  void SliderMouseDown();
  void SliderMouseUp();
  // Plays on from the slider's place in the file.
  void SeekToSlider();
  void CheckTypeItem(const QString& ATypeName);
  void OpenSnapshotMenu(const QPoint& AAt);
  // Shows ATo in the place of AFrom (mute and sound on), with the focus if AFrom had it.
  void SwapSoundButtons(QToolButton* AFrom, QToolButton* ATo);
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  void FocusJobList();

  TOptionIni& FIni;
  std::string FExeDir;
  std::unique_ptr<TFFPlayer> FFPlayer;
  QString T_Movie_PLayer_FileName;
  int64_t FDuration = 0;
  bool FSliderDown = false;  // the slider is held down by the mouse
  bool FShutDown = false;
  QString FLastSnapshot;
  QToolButton* FMuteButton = nullptr;
  QToolButton* FSoundButton = nullptr;
  QToolButton* FSettingsButton = nullptr;
  QAction* FTypeItems[4] = {nullptr, nullptr, nullptr,
                            nullptr};  // "mnuSnapshotBMP"... (designed BMP1...)
};
