// The preview group: the player's file, buttons, slider, notifications and snapshots.
#include "app/preview/PreviewPanel.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/preview/PositionSlider.h"
#include "app/preview/Snapshots.h"
#include "app/preview/VideoSurfaceWidget.h"
#include "app/widgets/HintedButton.h"

namespace {

// Selecting a job shows the start of its file and waits.
constexpr bool kOpenPaused = true;
// One slider step; since the range is set to the slider's width in pixels, an arrow key moves five
// pixels' share of the duration.
constexpr int kSliderIncrement = 5;

// Log names, looked up by the state's value in FFPlayerState, which reads them only for states
// from psPlay to psEnd.
const char* const kStateNames[] = {"Play", "Pause", "Resume", "Step", "Stop", "End"};

}  // namespace

// Builds the surface first, because BuildMenus connects the surface's context menu, then the
// slider, menus and buttons; the player's callbacks are set last and each checks FShutDown, so a
// notification after Shutdown never reaches the widgets.
TPreviewPanel::TPreviewPanel(TOptionIni& AIni, std::string AExeDir, QWidget* AParent)
    : QGroupBox(tr("视频预览"), AParent),
      FIni(AIni),
      FExeDir(std::move(AExeDir)),
      FFPlayer(std::make_unique<TFFPlayer>()) {
  setObjectName(QStringLiteral("grpPreview"));
  Surface = new TVideoSurfaceWidget;
  Surface->setObjectName(QStringLiteral("pnlVideo"));
  Surface->setMinimumSize(251, 136);
  Surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Each resize of the surface is forwarded to the player so it can fit its picture.
  Surface->OnResized = [this](int AWidth, int AHeight) {
    FFPlayer->SurfaceResized(AWidth, AHeight);
  };
  Slider = new TPositionSlider;
  Slider->setObjectName(QStringLiteral("sldPosition"));
  Slider->setSingleStep(kSliderIncrement);
  Slider->setAccessibleName(tr("播放位置"));
  connect(Slider, &TPositionSlider::MouseDown, this, &TPreviewPanel::SliderMouseDown);
  connect(Slider, &TPositionSlider::MouseUp, this, &TPreviewPanel::SliderMouseUp);
  // A key that moves the slider seeks there as a release of the mouse does.
  connect(Slider, &TPositionSlider::KeyMoved, this, &TPreviewPanel::SeekToSlider);
  BuildMenus();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(Surface, 1);
  layout->addWidget(Slider);
  layout->addLayout(BuildButtons());

  // The first pointer of each callback is ignored; AScreenWidth and AScreenHeight are outputs
  // filled in FFPlayerFileOpen.
  FFPlayer->OnFileOpen = [this](void*, int64_t ADuration, int32_t AFrameWidth, int32_t AFrameHeight,
                                int32_t& AScreenWidth, int32_t& AScreenHeight) {
    if (!FShutDown)
      FFPlayerFileOpen(ADuration, AFrameWidth, AFrameHeight, AScreenWidth, AScreenHeight);
  };
  FFPlayer->OnPosition = [this](void*, int64_t APTS) {
    if (!FShutDown)
      FFPlayerPosition(APTS);
  };
  FFPlayer->OnState = [this](void*, TPlayState AState) {
    if (!FShutDown)
      FFPlayerState(AState);
  };
}

// The snapshot menu, opened by the settings button, and the stream menu, opened on the surface,
// are made once here; the stream menu's contents are rebuilt on each request.
void TPreviewPanel::BuildMenus() {
  // The snapshot menu.
  SnapshotMenu = new QMenu(this);
  SnapshotMenu->setObjectName(QStringLiteral("mnuSnapshotSettings"));
  QAction* openFolder = SnapshotMenu->addAction(tr("打开快照目录"));
  openFolder->setObjectName(QStringLiteral("mnuOpenSnapshotFolder"));
  connect(openFolder, &QAction::triggered, this, &TPreviewPanel::OpenSnapshotFolder);
  QAction* setFolder = SnapshotMenu->addAction(tr("设置快照目录"));
  setFolder->setObjectName(QStringLiteral("mnuSetSnapshotFolder"));
  connect(setFolder, &QAction::triggered, this, &TPreviewPanel::SetSnapshotFolder);
  SnapshotMenu->addSeparator();
  QMenu* types = SnapshotMenu->addMenu(tr("快照保存类型"));
  types->setObjectName(QStringLiteral("mnuSnapshotType"));
  auto* group = new QActionGroup(this);
  group->setExclusive(true);
  const char* const itemNames[] = {"mnuSnapshotBMP", "mnuSnapshotJPG", "mnuSnapshotGIF",
                                   "mnuSnapshotPNG"};
  // One item per kSnapshotTypes entry, with itemNames in the same order; the exclusive group
  // unchecks the others, and type is captured by value so each item stores its own name.
  for (int i = 0; i < 4; ++i) {
    const QString type = kSnapshotTypes[i];
    QAction* item = types->addAction(tr("%1文件").arg(type));
    item->setObjectName(QString::fromUtf8(itemNames[i]));
    item->setCheckable(true);
    item->setActionGroup(group);
    connect(item, &QAction::triggered, this, [this, type] { SetSnapshotType(type); });
    FTypeItems[i] = item;
  }
  // The first type is marked until MenuMarks or CheckTypeItem shows the one stored in the ini.
  FTypeItems[0]->setChecked(true);

  // The stream choice: a context menu of the surface.
  StreamMenu = new QMenu(this);
  StreamMenu->setObjectName(QStringLiteral("mnuPreviewStreams"));
  Surface->setContextMenuPolicy(Qt::CustomContextMenu);
  // Rebuilt on every request because the streams depend on the open file; nothing shows when it
  // comes out empty.
  connect(Surface, &QWidget::customContextMenuRequested, this, [this](const QPoint& AAt) {
    FillStreamMenu();
    if (!StreamMenu->isEmpty())
      StreamMenu->popup(Surface->mapToGlobal(AAt));
  });
}

// Makes the seven picture buttons from one table and keeps pointers to the mute, sound and
// settings buttons, found again by object name.
QHBoxLayout* TPreviewPanel::BuildButtons() {
  // The picture buttons: the tooltip is the button's hint, the status bar and the accessible
  // name get its status text.
  struct TButtonInfo {
    const char* Name;
    const char* Icon;
    const char* Hint;
    const char* Status;
    void (TPreviewPanel::*Handler)();
  };
  const TButtonInfo infos[] = {
      {"btnPreviewPlay", "play", QT_TR_NOOP("播放"), QT_TR_NOOP("播放"),
       &TPreviewPanel::btnPlayClick},
      {"btnPreviewPause", "ppause", QT_TR_NOOP("暂停"), QT_TR_NOOP("暂停"),
       &TPreviewPanel::btnPauseClick},
      {"btnPreviewStop", "pstop", QT_TR_NOOP("停止"), QT_TR_NOOP("停止"),
       &TPreviewPanel::btnStopClick},
      {"btnPreviewMute", "mute", QT_TR_NOOP("静音"), QT_TR_NOOP("静音"),
       &TPreviewPanel::btnMuteClick},
      // Shown in the mute button's place while the sound is off.
      {"btnPreviewSound", "sound", QT_TR_NOOP("静音"), QT_TR_NOOP("取消声音"),
       &TPreviewPanel::btnSoundClick},
      {"btnPreviewSnapshot", "snapshot", QT_TR_NOOP("快照"), QT_TR_NOOP("捕捉视频快照"),
       &TPreviewPanel::btnSnapshotClick},
      {"btnPreviewSettings", "snapsettings", QT_TR_NOOP("设置"), QT_TR_NOOP("视频快照设置"),
       nullptr},
  };
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(2);
  for (const TButtonInfo& info : infos) {
    QToolButton* button =
        HintedButton(QString::fromUtf8(info.Name), QStringLiteral(":/icons/%1.svg").arg(info.Icon),
                     tr(info.Status), QSize(22, 22));
    button->setToolTip(tr(info.Hint));
    // The settings button has no click handler: it reacts to the press and, through the event
    // filter, to keys, so its menu opens while the button is still down.
    if (info.Handler)
      connect(button, &QToolButton::clicked, this, info.Handler);
    buttons->addWidget(button);
    if (button->objectName() == QStringLiteral("btnPreviewMute"))
      FMuteButton = button;
    if (button->objectName() == QStringLiteral("btnPreviewSound"))
      FSoundButton = button;
    if (button->objectName() == QStringLiteral("btnPreviewSettings")) {
      FSettingsButton = button;
      connect(button, &QToolButton::pressed, this, &TPreviewPanel::btnSettingsPress);
      button->installEventFilter(this);
    }
  }
  // Mute and sound share one place in the row: only one of them is visible at a time, and
  // SwapSoundButtons flips them.
  FSoundButton->setVisible(false);
  buttons->addStretch();
  return buttons;
}

// Shutdown runs first so no callback fired while the player stops reaches the widgets.
TPreviewPanel::~TPreviewPanel() {
  Shutdown();
  // The player goes before the surface widget it draws into.
  FFPlayer.reset();
}

// FShutDown is set before the stop so notifications raised by it are ignored; afterwards
// OpenPreview and btnStopClick do nothing.
void TPreviewPanel::Shutdown() {
  FShutDown = true;
  FFPlayer->Stop(true);
}

// ---------------------------------------------------------------------------------------------
// Opening and stopping

void TPreviewPanel::OpenFile(const QString& AFileName) {
  // The name is kept for the Stop button's reopen and for the snapshot's file name.
  T_Movie_PLayer_FileName = AFileName;
  OpenPreview();
}

void TPreviewPanel::OpenPreview() {
  if (FShutDown)
    return;
  // The libraries are loaded from the LibAV folder beside the executable on the first open; a
  // failure is logged and the next open tries again.
  if (!FFPlayer->AVLibLoaded() && !FFPlayer->LoadAVLib(FExeDir + "/LibAV")) {
    emit LogLine(QString::fromStdString(FFPlayer->LastErrMsg()));
    return;
  }
  // The default drivers: SDL's choice of sound output; pictures always go to the surface.
  FFPlayer->SetAudioDriver(adDefault);
  FFPlayer->SetVideoDriver(vdDefault);
  // Opens paused, so the file's first picture shows and waits; a failure logs the player's
  // message.
  if (!FFPlayer->Open(T_Movie_PLayer_FileName.toStdString(), &Surface->Surface(), kOpenPaused))
    emit LogLine(QString::fromStdString(FFPlayer->LastErrMsg()));
}

// With the name cleared, btnStopClick does nothing until another file is opened.
void TPreviewPanel::StopPlayer() {
  FFPlayer->Stop(true);
  T_Movie_PLayer_FileName.clear();
  Slider->setValue(0);
}

// ---------------------------------------------------------------------------------------------
// Notifications

void TPreviewPanel::FFPlayerFileOpen(int64_t ADuration, int32_t AFrameWidth, int32_t AFrameHeight,
                                     int32_t& AScreenWidth, int32_t& AScreenHeight) {
  // Logs the probe's description of the file, then its duration in seconds: a duration of 2500000
  // microseconds logs as 2.500000.
  emit LogLine(QString::fromStdString(FFPlayer->AVProbe().FileInfoText()).trimmed());
  emit LogLine(QString::asprintf("duration: %f, frame size: %dx%d",
                                 static_cast<double>(ADuration) / 1000000.0, AFrameWidth,
                                 AFrameHeight));
  // The player is told to draw at the surface's current size.
  AScreenWidth = Surface->width();
  AScreenHeight = Surface->height();
  FDuration = ADuration;
  Slider->setSingleStep(kSliderIncrement);
  // One slider unit per pixel of the slider, at least 1 so the range is never empty; e.g. a
  // 400-pixel slider gets 0..400.
  Slider->setRange(0, std::max(1, Slider->width()));
  Slider->setValue(0);
}

// Moves the handle to the played position unless the user holds it, the position or duration is
// unusable, or nothing plays.
void TPreviewPanel::FFPlayerPosition(int64_t APTS) {
  // A position of a playback that has been stopped since is not shown.
  if (FSliderDown || APTS < 0 || FDuration <= 0 || !FFPlayer->Playing())
    return;
  // The product is taken in 64 bits so it cannot overflow int; e.g. maximum 400, APTS 30000000 of
  // FDuration 60000000 gives 400*30000000/60000000 = 200.
  Slider->setValue(static_cast<int>(static_cast<int64_t>(Slider->maximum()) * APTS / FDuration));
}

// Logs each state by name; a stop clears the surface and an end rewinds the paused player to the
// start.
void TPreviewPanel::FFPlayerState(TPlayState AState) {
  if (AState >= psPlay && AState <= psEnd)
    emit LogLine(QString::fromUtf8(kStateNames[AState]));
  if (AState == psStop) {
    // The last picture disappears, unless a new playback has already begun to draw (a stop
    // reaches here after the Open that caused it).
    if (!FFPlayer->Playing())
      Surface->Clear();
  } else if (AState == psEnd) {
    // At the end the preview rewinds and waits.
    // Paused first: a seek requested while paused brings its picture to the surface, one
    // requested just before a pause would wait for the next resume.
    FFPlayer->Pause();
    FFPlayer->Seek(int64_t{0}, TSeekFlags{sfAny}, false);
    // A paused player reports no position, so the slider is put back here.
    if (!FSliderDown)
      Slider->setValue(0);
  }
}

// ---------------------------------------------------------------------------------------------
// Slider

void TPreviewPanel::SliderMouseDown() {
  // While FSliderDown is set, position reports are ignored so they do not pull the handle from
  // under the mouse; the player waits paused during the drag.
  FSliderDown = true;
  FFPlayer->Pause();
}

void TPreviewPanel::SliderMouseUp() {
  // FSliderDown is cleared only after the seek is requested, so a report from the old position
  // arriving before then cannot move the handle back.
  SeekToSlider();
  FSliderDown = false;
}

// Target time is FDuration * value / maximum, e.g. 60000000 microseconds at value 100 of 400 gives
// 15000000; a negative duration counts as 0 and a maximum of at least 1 keeps the division
// defined. The player always resumes afterwards, so a key or a release starts playback even from a
// pause.
void TPreviewPanel::SeekToSlider() {
  FFPlayer->Pause();
  const int64_t maximum = std::max(1, Slider->maximum());
  const int64_t target = std::max<int64_t>(0, FDuration) * Slider->value() / maximum;
  FFPlayer->Seek(target, TSeekFlags{}, false);
  FFPlayer->Resume();
}

// ---------------------------------------------------------------------------------------------
// Buttons

void TPreviewPanel::FocusJobList() {
  // Without a FocusTarget the focus stays on the pressed button.
  if (FocusTarget)
    FocusTarget->setFocus();
}

// Resumes the player; a file opened paused starts playing here.
void TPreviewPanel::btnPlayClick() {
  FFPlayer->Resume();
  FocusJobList();
}

void TPreviewPanel::btnPauseClick() {
  FFPlayer->Pause();
  FocusJobList();
}

// Stop means stop and reopen paused at the start, so the first picture shows again; an exception
// from either call is logged and the player is stopped.
void TPreviewPanel::btnStopClick() {
  if (T_Movie_PLayer_FileName.isEmpty() || FShutDown)
    return;
  try {
    FFPlayer->Stop(true);
    if (!FFPlayer->Open(T_Movie_PLayer_FileName.toStdString(), &Surface->Surface(), kOpenPaused))
      emit LogLine(QString::fromStdString(FFPlayer->LastErrMsg()));
  } catch (const std::exception& e) {
    emit LogLine(QString::fromUtf8(e.what()));
    FFPlayer->Stop(true);
  }
  FocusJobList();
}

void TPreviewPanel::btnMuteClick() {
  FFPlayer->SetMute(true);
  SwapSoundButtons(FMuteButton, FSoundButton);
}

void TPreviewPanel::btnSoundClick() {
  FFPlayer->SetMute(false);
  SwapSoundButtons(FSoundButton, FMuteButton);
}

// ATo is shown and focused before AFrom is hidden, because hiding the focused widget would move
// the focus elsewhere.
void TPreviewPanel::SwapSoundButtons(QToolButton* AFrom, QToolButton* ATo) {
  // The keyboard focus stays in the place: the next Space turns the sound back.
  const bool focused = window()->focusWidget() == AFrom;
  ATo->setVisible(true);
  if (focused)
    ATo->setFocus(Qt::TabFocusReason);
  AFrom->setVisible(false);
}

// ---------------------------------------------------------------------------------------------
// Snapshots

void TPreviewPanel::CheckTypeItem(const QString& ATypeName) {
  // A name not among the four checks nothing and leaves the current mark.
  for (int i = 0; i < 4; ++i) {
    if (kSnapshotTypes[i] == ATypeName)
      FTypeItems[i]->setChecked(true);
  }
}

void TPreviewPanel::btnSnapshotClick() {
  // The menu mark follows the stored type even when there is nothing to save, because the check
  // for an empty picture comes after it.
  const TRGBBitmap picture = FFPlayer->CurrentFrame();
  const QString folder = ResolveSnapshotFolder(FIni);
  const QString type = ResolveSnapshotType(FIni);
  CheckTypeItem(type);
  // Nothing plays, or the file has no pictures: nothing to save, nothing to say.
  if (picture.Width <= 0 || picture.Height <= 0)
    return;
  // The snapshot is named after the playing file and put in the configured folder; FLastSnapshot
  // changes only when the save succeeds.
  const QString base = QFileInfo(T_Movie_PLayer_FileName).completeBaseName();
  const QString path = FreeSnapshotPath(folder, base, SnapshotExtension(type));
  QString error;
  if (SaveSnapshot(picture, path, type, error))
    FLastSnapshot = path;
  else
    emit LogLine(error);
}

void TPreviewPanel::MenuMarks() {
  CheckTypeItem(ResolveSnapshotType(FIni));
}

// Opens at the mouse pointer, since a press comes from the mouse.
void TPreviewPanel::btnSettingsPress() {
  OpenSnapshotMenu(QCursor::pos());
  // The menu takes the release of the button, which would otherwise stay drawn pressed.
  FSettingsButton->setDown(false);
}

void TPreviewPanel::OpenSnapshotMenu(const QPoint& AAt) {
  MenuMarks();
  SnapshotMenu->popup(AAt);
}

// Space, Return and Enter are taken from the settings button, auto-repeats included, so the button
// never clicks from the keyboard; only the first press of a key opens the menu, at the button's
// lower left corner.
bool TPreviewPanel::eventFilter(QObject* AWatched, QEvent* AEvent) {
  // From the keyboard the settings button opens the menu below itself: the mouse pointer may
  // be anywhere.
  if (AWatched == FSettingsButton && AEvent->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
        key->key() == Qt::Key_Enter) {
      if (!key->isAutoRepeat())
        OpenSnapshotMenu(FSettingsButton->mapToGlobal(QPoint(0, FSettingsButton->height())));
      return true;
    }
  }
  return QGroupBox::eventFilter(AWatched, AEvent);
}

// The type is written to the ini first, so ResolveSnapshotType returns it from now on, then its
// item is marked.
void TPreviewPanel::SetSnapshotType(const QString& ATypeName) {
  WriteSnapshotType(FIni, ATypeName);
  CheckTypeItem(ATypeName);
}

void TPreviewPanel::OpenSnapshotFolder() {
  const QString folder = ResolveSnapshotFolder(FIni);
  // OpenUrl may be unset, and then nothing happens.
  if (OpenUrl)
    OpenUrl(QUrl::fromLocalFile(folder));
}

// ---------------------------------------------------------------------------------------------
// Stream choice

void TPreviewPanel::FillStreamMenu() {
  // clear removes the actions, but the submenus made by addMenu stay children of StreamMenu; they
  // are deleted here so each right click does not add another set.
  StreamMenu->clear();
  for (QMenu* old : StreamMenu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
    delete old;
  if (!FFPlayer->Playing())
    return;
  TAVProbe& probe = FFPlayer->AVProbe();
  std::vector<int> audio;
  std::vector<int> subtitles;
  // Streams that are neither audio nor subtitle are left out of the menu.
  for (int i = 0; i < probe.StreamCount(); ++i) {
    if (probe.IsAudioStream(i))
      audio.push_back(i);
    else if (probe.IsSubtitleStream(i))
      subtitles.push_back(i);
  }
  // Each group is an exclusive submenu whose items call the player's setter ASet with their stream
  // index through the member pointer; the item for ACurrent starts checked.
  const auto addGroup = [this](const QString& ATitle, const QString& APrefix,
                               const std::vector<int>& AIndexes, int ACurrent,
                               void (TCustomPlayer::*ASet)(int32_t)) {
    QMenu* menu = StreamMenu->addMenu(ATitle);
    auto* group = new QActionGroup(menu);
    for (int index : AIndexes) {
      QAction* item = menu->addAction(APrefix + QString::number(index));
      item->setCheckable(true);
      item->setChecked(index == ACurrent);
      item->setActionGroup(group);
      connect(item, &QAction::triggered, this, [this, index, ASet] { (*FFPlayer.*ASet)(index); });
    }
  };
  // Audio is offered only when there are at least two audio streams to choose from and one is in
  // use.
  if (audio.size() >= 2 && FFPlayer->AudioStreamIndex() >= 0)
    addGroup(tr("音频"), QStringLiteral("Audio#"), audio, FFPlayer->AudioStreamIndex(),
             &TCustomPlayer::SetAudioStreamIndex);
  // Subtitles are offered only alongside a video stream; an entry for -1 is put first and passed
  // to SetSubtitleStreamIndex like the others.
  if (!subtitles.empty() && FFPlayer->VideoStreamIndex() >= 0) {
    subtitles.insert(subtitles.begin(), -1);
    addGroup(tr("字幕"), QStringLiteral("Subtitle#"), subtitles, FFPlayer->SubtitleStreamIndex(),
             &TCustomPlayer::SetSubtitleStreamIndex);
  }
}

// Starts from the stored Dir, or from the default folder when the key is empty or kIniMissing; the
// choice is stored only when it is an existing folder, in cleanPath form, e.g. "/a/b/../c/"
// becomes "/a/c".
void TPreviewPanel::SetSnapshotFolder() {
  if (!SelectFolder)
    return;
  const std::string stored = FIni.Read("SnapShot", "Dir");
  const QString start = stored.empty() || stored == kIniMissing ? DefaultSnapshotFolder()
                                                                : QString::fromStdString(stored);
  const QString folder = SelectFolder(tr("选择输出目录"), start);
  if (!folder.isEmpty() && QFileInfo(folder).isDir())
    FIni.Write("SnapShot", "Dir", QDir::cleanPath(folder).toStdString());
}
