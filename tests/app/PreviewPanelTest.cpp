// The preview group driven through the window: a selected job opens paused on its first
// picture, the buttons, the slider's press and release rules and its keys, the end of the file,
// snapshots of every type with the folder and type settings, quick selections and closing while
// playing.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <filesystem>
#include <functional>

extern "C" {
#include <libavformat/avformat.h>
}

#include "app/preview/PositionSlider.h"
#include "app/preview/PreviewPanel.h"
#include "app/preview/VideoSurfaceWidget.h"
#include "core/MainThreadQueue.h"
#include "tests/app/WindowTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Width and height of a picture file as libavformat reads them; 0 x 0 when it cannot.
QSize LibrarySize(const QString& APath, std::string* ACodec = nullptr) {
  // The context starts null so avformat_open_input allocates it; when opening fails the function
  // returns the default-constructed size and never reaches avformat_close_input.
  AVFormatContext* ctx = nullptr;
  QSize size;
  if (avformat_open_input(&ctx, APath.toStdString().c_str(), nullptr, nullptr) < 0)
    return size;
  // A size is taken only when stream probing succeeds and the file holds exactly one stream; any
  // other file keeps the default size, and the codec name is left untouched.
  if (avformat_find_stream_info(ctx, nullptr) >= 0 && ctx->nb_streams == 1) {
    const AVCodecParameters* par = ctx->streams[0]->codecpar;
    size = QSize(par->width, par->height);
    if (ACodec)
      *ACodec = avcodec_get_name(par->codec_id);
  }
  // Reached whether or not probing succeeded, so every context that was opened is closed here.
  avformat_close_input(&ctx);
  return size;
}

// The mean of the red, green and blue values over the picture: 0 for an all-black picture.
double MeanLevel(const QImage& AImage) {
  // Converting to RGB888 makes every pixel exactly three bytes, so reading width * 3 bytes per row
  // covers all colour values whatever the source format, without touching any row padding.
  const QImage rgb = AImage.convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* row = rgb.constScanLine(y);
    for (int x = 0; x < rgb.width() * 3; ++x)
      sum += row[x];
  }
  // A null image returns 0 instead of dividing by zero. Example: a 2 x 1 picture with one white
  // (255, 255, 255) and one black pixel sums to 765 over 6 values, giving 127.5.
  return rgb.isNull() ? 0 : sum / (static_cast<double>(rgb.width()) * rgb.height() * 3);
}

}  // namespace

// Window-level fixture: each test drives a fresh main window from TWindowTest and reaches the
// preview through Panel, found by object name in SetUp.
class TPreviewPanelTest : public TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    Panel = Find<TPreviewPanel>("grpPreview");
  }

  // Serves the window's events until ADone holds; false after 30 s without it.
  bool RunUntil(const std::function<bool()>& ADone) {
    QElapsedTimer timer;
    timer.start();
    while (!ADone()) {
      // The deadline turns a state that never comes into a false result, so the caller's assertion
      // fails instead of the test hanging.
      if (timer.elapsed() > 30000)
        return false;
      // Each pass serves Qt events for up to 10 ms and then calls CheckSynchronize on the
      // main-thread queue, so both kinds of pending work advance while the condition is polled.
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      TMainThreadQueue::Instance().CheckSynchronize(5);
    }
    return true;
  }
  // Serves the window's events for AMs milliseconds.
  void Serve(int AMs) {
    QElapsedTimer timer;
    timer.start();
    // May run one pass past AMs, since the time is checked only between passes.
    while (timer.elapsed() < AMs) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      TMainThreadQueue::Instance().CheckSynchronize(5);
    }
  }

  TFFPlayer& Player() { return Panel->Player(); }
  // The view is only read inside the surface's Read callback; a non-null Pixels pointer counts as
  // a picture on show.
  bool ShowsPicture() {
    bool shown = false;
    Panel->Surface->Surface().Read(
        [&](const TCanvasSurface::TView& AView) { shown = AView.Pixels != nullptr; });
    return shown;
  }
  // Paused with a picture on the surface.
  bool WaitingOnAPicture() {
    // All three must hold: a paused player with no pixels on the surface does not count as waiting
    // on a picture.
    return Player().Playing() && Player().PlayState() == psPause && ShowsPicture();
  }
  // Adds one job of the standard clip AClip under ANAME and waits until its preview waits on
  // its first picture (or, for sound only, until it is paused).
  void AddJob(const std::string& AClip, const std::string& AName) {
    // The clip is copied under the given name into the test's in folder, so the file name and thus
    // the snapshot names follow AName.
    AddFiles({QString::fromStdString(CopyClip(AClip, "in/" + AName))});
    // An assertion failure here only leaves AddJob; callers carry on, so later checks report the
    // failure too.
    ASSERT_TRUE(RunUntil([&] {
      // A sound-only file never puts a picture on the surface, so WaitingOnAPicture would never
      // hold and the helper waits on Playing and Paused instead.
      if (AClip == "wav")  // no picture, so no pause is announced
        return Player().Playing() && Player().Paused();
      return WaitingOnAPicture();
    }));
  }
  void Click(const char* AButton) { Find<QToolButton>(AButton)->click(); }
  // Builds a left-button mouse event at x = AX, halfway down the slider, and delivers it straight
  // to the slider.
  void Mouse(QEvent::Type AType, int AX) {
    const QPointF at(AX, Panel->Slider->height() / 2);
    // Press and move carry the left button as held; a release carries no held buttons, as the
    // button is already up.
    QMouseEvent event(AType, at, Panel->Slider->mapToGlobal(at), Qt::LeftButton,
                      AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Panel->Slider, &event);
  }
  QString SnapshotFolder() const { return QString::fromStdString(TestPath("Velnor视频软件/快照")); }
  QStringList SnapshotFiles() const {
    QStringList names;
    // A folder that does not exist yet gives an empty list rather than letting directory_iterator
    // throw.
    if (!fs::exists(SnapshotFolder().toStdString()))
      return names;
    for (const auto& entry : fs::directory_iterator(SnapshotFolder().toStdString()))
      names.push_back(QString::fromStdString(entry.path().filename().string()));
    // Sorted so comparisons with expected lists do not depend on the order the file system lists
    // entries in.
    names.sort();
    return names;
  }
  // Looks actions up by object name among the snapshot menu's children; null when no action has
  // that name.
  QAction* Item(const char* AName) { return Panel->SnapshotMenu->findChild<QAction*>(AName); }

  TPreviewPanel* Panel = nullptr;
};

TEST_F(TPreviewPanelTest, SelectingAJobOpensItPausedOnItsFirstPicture) {
  AddJob("mp4", "first.mp4");
  EXPECT_TRUE(Player().Paused());
  EXPECT_TRUE(Panel->FileName().endsWith(QStringLiteral("first.mp4")));
  // Duration is in microseconds: 2000000 is the 2.0 seconds the log reports, with 50 ms allowed
  // either way.
  EXPECT_NEAR(Panel->Duration(), 2000000, 50000);
  // The surface has the widget's size and the 4:3 picture stands centred in it, touching two
  // opposite sides.
  TSurfaceRect rect;
  Panel->Surface->Surface().Read([&](const TCanvasSurface::TView& AView) {
    EXPECT_EQ(AView.SurfaceWidth, Panel->Surface->width());
    EXPECT_EQ(AView.SurfaceHeight, Panel->Surface->height());
    rect = AView.Rect;
    EXPECT_NEAR(static_cast<double>(rect.Width) / rect.Height, 4.0 / 3.0, 0.05);
    // Centred horizontally: for a 400-wide surface and a 320-wide picture, X is 40 and 40 * 2 +
    // 320 = 400, with one pixel of rounding allowed.
    EXPECT_LE(std::abs(rect.X * 2 + rect.Width - AView.SurfaceWidth), 1);
    EXPECT_LE(std::abs(rect.Y * 2 + rect.Height - AView.SurfaceHeight), 1);
    // Letterboxed or pillarboxed, the picture fills one full dimension, so one of its offsets is
    // at most a pixel.
    EXPECT_TRUE(rect.X <= 1 || rect.Y <= 1);
  });
  // What the widget paints: a picture that is not black, black bars beside it.
  const QImage painted = Panel->Surface->grab().toImage();
  // Only the picture's own rectangle is measured; a mean above 20 rules out a black frame.
  EXPECT_GT(MeanLevel(painted.copy(rect.X, rect.Y, rect.Width, rect.Height)), 20.0);
  // Bars are only checked where there is room for them, that is when the offset exceeds the one
  // pixel of rounding.
  if (rect.X > 1) {
    EXPECT_EQ(MeanLevel(painted.copy(0, 0, rect.X, painted.height())), 0.0);
  }
  if (rect.Y > 1) {
    EXPECT_EQ(MeanLevel(painted.copy(0, 0, painted.width(), rect.Y)), 0.0);
  }
  // The slider spans the slider's width in pixels, at 0; the log names the file's figures.
  EXPECT_EQ(Panel->Slider->maximum(), Panel->Slider->width());
  EXPECT_EQ(Panel->Slider->value(), 0);
  // MultilineOption makes ^ and $ match at each log line, so the figures must form a whole line.
  EXPECT_TRUE(Window->LogText().contains(
      QRegularExpression(QStringLiteral("^duration: 2\\.0\\d+, frame size: 320x240$"),
                         QRegularExpression::MultilineOption)));
  // The Pause line may reach the log after the paused state, so it is waited for rather than
  // checked at once.
  EXPECT_TRUE(RunUntil([&] { return Window->LogText().contains(QStringLiteral("\nPause")); }));
  // Paused means paused: the position stays at the start.
  Serve(400);
  // After 400 ms of serving events, the position must still be within the first 0.2 s.
  EXPECT_LT(Player().CurrentPTS(), 200000);
}

TEST_F(TPreviewPanelTest, PlayPauseAndStopRewindToTheFirstPicture) {
  AddJob("mp4", "play.mp4");
  Click("btnPreviewPlay");
  // Waits for half a second of playback so the slider has had a position to move to.
  ASSERT_TRUE(RunUntil([&] { return Player().CurrentPTS() > 500000; }));
  EXPECT_GT(Panel->Slider->value(), 0);
  EXPECT_FALSE(Player().Paused());

  Click("btnPreviewPause");
  // Checked without serving events, so Pause takes effect within the click itself.
  EXPECT_TRUE(Player().Paused());
  // A short wait before sampling lets the last position reports settle; afterwards, 400 ms may
  // move the position by less than 50 ms.
  Serve(100);
  const int64_t pausedAt = Player().CurrentPTS();
  Serve(400);
  EXPECT_LT(Player().CurrentPTS() - pausedAt, 50000);

  Click("btnPreviewStop");
  // Stop leaves the file open, paused on its first picture, rather than closing it.
  ASSERT_TRUE(RunUntil([&] { return WaitingOnAPicture(); }));
  EXPECT_LT(Player().CurrentPTS(), 100000);
  Serve(100);
  // Back within the first twentieth of the slider.
  EXPECT_LT(Panel->Slider->value(), Panel->Slider->maximum() / 20);
  EXPECT_TRUE(Panel->FileName().endsWith(QStringLiteral("play.mp4")));
}

TEST_F(TPreviewPanelTest, MuteAndSoundOnSwapButtons) {
  AddJob("mp4", "sound.mp4");
  auto* mute = Find<QToolButton>("btnPreviewMute");
  auto* sound = Find<QToolButton>("btnPreviewSound");
  EXPECT_FALSE(Player().Mute());
  EXPECT_TRUE(mute->isVisible());
  EXPECT_FALSE(sound->isVisible());
  mute->click();
  EXPECT_TRUE(Player().Mute());
  EXPECT_FALSE(mute->isVisible());
  EXPECT_TRUE(sound->isVisible());
  sound->click();
  EXPECT_FALSE(Player().Mute());
  EXPECT_TRUE(mute->isVisible());
  EXPECT_FALSE(sound->isVisible());
  // Unmuting restores the full volume.
  EXPECT_EQ(Player().AudioVolume(), kMaxAudioVolume);
  // Hints of the picture buttons: tooltip, status text and accessible name.
  const struct {
    const char* Button;
    const char* Tip;
    const char* Status;
  } cases[] = {
      {"btnPreviewPlay", "播放", "播放"},
      {"btnPreviewPause", "暂停", "暂停"},
      {"btnPreviewStop", "停止", "停止"},
      {"btnPreviewMute", "静音", "静音"},
      {"btnPreviewSound", "静音", "取消声音"},
      {"btnPreviewSnapshot", "快照", "捕捉视频快照"},
      {"btnPreviewSettings", "设置", "视频快照设置"},
  };
  // The Status column is compared with the accessible name; for the sound button it differs from
  // the tooltip.
  for (const auto& c : cases) {
    auto* button = Find<QToolButton>(c.Button);
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.Tip)) << c.Button;
    EXPECT_EQ(button->accessibleName(), QString::fromUtf8(c.Status)) << c.Button;
  }
}

TEST_F(TPreviewPanelTest, SpaceOnMuteAndSoundOnKeepsTheFocusInTheirPlace) {
  AddJob("mp4", "keys.mp4");
  // Focus changes only take effect in the active window.
  QApplication::setActiveWindow(Window.get());
  auto* mute = Find<QToolButton>("btnPreviewMute");
  auto* sound = Find<QToolButton>("btnPreviewSound");
  const auto space = [](QWidget* AOn) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(AOn, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(AOn, &release);
  };
  mute->setFocus(Qt::TabFocusReason);
  space(mute);
  EXPECT_TRUE(Player().Mute());
  // Space hides the mute button and the focus moves to the sound button shown in its place;
  // asserted because the next key goes to that button.
  ASSERT_EQ(Window->focusWidget(), sound);
  space(sound);
  EXPECT_FALSE(Player().Mute());
  EXPECT_EQ(Window->focusWidget(), mute);
  EXPECT_TRUE(mute->isVisible());
  EXPECT_FALSE(sound->isVisible());
}

TEST_F(TPreviewPanelTest, HeldSliderIgnoresPositionsAndReleaseAtTheEndRewindsAndPauses) {
  AddJob("mp4", "slide.mp4");
  const int width = Panel->Slider->width();
  Mouse(QEvent::MouseButtonPress, width / 2);
  // Pressing the slider marks it down and pauses the player.
  EXPECT_TRUE(Panel->SliderDown());
  EXPECT_TRUE(Player().Paused());
  // Pressed at the middle, so the slider value is already past 0.
  const int held = Panel->Slider->value();
  EXPECT_GT(held, 0);
  // Positions while the button is held leave the slider where the mouse put it.
  Player().Resume();
  ASSERT_TRUE(RunUntil([&] { return Player().CurrentPTS() > 400000; }));
  // A position report at 1.5 s, given directly, must not move a held slider.
  Panel->FFPlayerPosition(1500000);
  EXPECT_EQ(Panel->Slider->value(), held);

  // Released at the right end: to the end, then back to the start, paused.
  Mouse(QEvent::MouseMove, width - 1);
  Mouse(QEvent::MouseButtonRelease, width - 1);
  EXPECT_FALSE(Panel->SliderDown());
  EXPECT_EQ(Panel->Slider->value(), Panel->Slider->maximum());
  // Order of events: the End line, then the pause, then the slider back at 0.
  ASSERT_TRUE(RunUntil([&] { return Window->LogText().contains(QStringLiteral("End")); }));
  ASSERT_TRUE(RunUntil([&] { return Player().PlayState() == psPause && Player().Paused(); }));
  ASSERT_TRUE(RunUntil([&] { return Panel->Slider->value() == 0; }));
  // Still open after the rewind, only paused.
  EXPECT_TRUE(Player().Playing());
  // Rewound: playing again starts from the beginning.
  Click("btnPreviewPlay");
  ASSERT_TRUE(RunUntil([&] { return Player().PlayState() == psResume; }));
  // A position between 0.1 s and 1 s shows playback restarted from the beginning, not from the
  // end.
  ASSERT_TRUE(RunUntil([&] {
    const int64_t pts = Player().CurrentPTS();
    return pts > 100000 && pts < 1000000;
  }));
  EXPECT_LT(Panel->Slider->value(), Panel->Slider->maximum() / 2);
}

TEST_F(TPreviewPanelTest, TabReachesTheSliderAndItsKeysSeek) {
  AddJob("mp4", "keys.mp4");
  // Tab goes from the last list button to the slider, then on to the play button.
  auto* rename = Find<QPushButton>("btnRename");
  // btnRename is taken as the last list button in the tab order.
  rename->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(Window->focusWidget(), rename);
  // Sends only the key press; that alone moves the focus.
  const auto tab = [&](QWidget* AFrom) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(AFrom, &press);
  };
  tab(rename);
  ASSERT_EQ(Window->focusWidget(), Panel->Slider);
  EXPECT_EQ(Panel->Slider->accessibleName(), QStringLiteral("播放位置"));

  // End goes to the end of the file: it plays there, ends, and the preview rewinds and waits.
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
  QApplication::sendEvent(Panel->Slider, &end);
  EXPECT_EQ(Panel->Slider->value(), Panel->Slider->maximum());
  EXPECT_FALSE(Panel->SliderDown());
  ASSERT_TRUE(RunUntil([&] { return Window->LogText().contains(QStringLiteral("End")); }));
  ASSERT_TRUE(RunUntil([&] { return Player().PlayState() == psPause && Player().Paused(); }));
  ASSERT_TRUE(RunUntil([&] { return Panel->Slider->value() == 0; }));

  // Page Up from the start plays on from a little way in.
  QKeyEvent pageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
  // From 0, Page Up moves by one page step and playback resumes rather than staying paused.
  QApplication::sendEvent(Panel->Slider, &pageUp);
  EXPECT_EQ(Panel->Slider->value(), Panel->Slider->pageStep());
  EXPECT_FALSE(Player().Paused());
  tab(Panel->Slider);
  EXPECT_EQ(Window->focusWidget(), Find<QToolButton>("btnPreviewPlay"));
}

TEST_F(TPreviewPanelTest, SettingsButtonOpensItsMenuBesideItFromTheKeysAndNeverStaysDown) {
  QApplication::setActiveWindow(Window.get());
  auto* settings = Find<QToolButton>("btnPreviewSettings");
  const QPoint button = settings->mapToGlobal(settings->rect().center());
  // The mouse pointer is far away, in the window's other corner.
  QCursor::setPos(Window->mapToGlobal(QPoint(2, 2)));
  settings->setFocus(Qt::TabFocusReason);
  // Both Space and Return open the menu, each checked in turn.
  for (const int key : {Qt::Key_Space, Qt::Key_Return}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(settings, &press);
    ASSERT_TRUE(Panel->SnapshotMenu->isVisible()) << key;
    EXPECT_LT((Panel->SnapshotMenu->geometry().center() - button).manhattanLength(), 250) << key;
    EXPECT_FALSE(settings->isDown()) << key;
    // Hidden before the next key so each key opens it afresh.
    Panel->SnapshotMenu->hide();
  }
  // The mouse opens it at the pointer; the button comes up again, as the menu takes the release.
  const QPointF at(settings->width() / 2, settings->height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, settings->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(settings, &press);
  ASSERT_TRUE(Panel->SnapshotMenu->isVisible());
  EXPECT_FALSE(settings->isDown());
  Panel->SnapshotMenu->hide();
}

TEST_F(TPreviewPanelTest, FirstSnapshotCreatesTheFolderAndBothKeysAndNumbersCountUp) {
  AddJob("mp4", "shot.mp4");
  // Before any snapshot, both keys read back as "Error", the value Read gives here for a key never
  // written.
  EXPECT_EQ(Window->Ini().Read("SnapShot", "Dir"), "Error");
  EXPECT_EQ(Window->Ini().Read("SnapShot", "Picture"), "Error");
  EXPECT_FALSE(fs::exists(SnapshotFolder().toStdString()));
  // The first snapshot creates the folder and writes both the folder and the BMP type into the
  // settings.
  Click("btnPreviewSnapshot");
  EXPECT_EQ(QString::fromStdString(Window->Ini().Read("SnapShot", "Dir")), SnapshotFolder());
  EXPECT_EQ(Window->Ini().Read("SnapShot", "Picture"), "BMP");
  // Names are the job's file name stem, an underscore and a number from 1.
  EXPECT_EQ(SnapshotFiles(), QStringList{QStringLiteral("shot_1.bmp")});
  Click("btnPreviewSnapshot");
  EXPECT_EQ(SnapshotFiles(),
            (QStringList{QStringLiteral("shot_1.bmp"), QStringLiteral("shot_2.bmp")}));
  // A freed number is used again.
  QFile::remove(SnapshotFolder() + QStringLiteral("/shot_1.bmp"));
  Click("btnPreviewSnapshot");
  EXPECT_EQ(SnapshotFiles(),
            (QStringList{QStringLiteral("shot_1.bmp"), QStringLiteral("shot_2.bmp")}));
  EXPECT_EQ(Panel->LastSnapshot(), SnapshotFolder() + QStringLiteral("/shot_1.bmp"));
}

TEST_F(TPreviewPanelTest, StoredTypeIsCheckedAndAnInvalidOneBecomesBMP) {
  AddJob("mp4", "type.mp4");
  // Only the four upper-case names are kept; TIFF, an empty value and lower-case png all become
  // BMP.
  const struct {
    const char* Stored;
    const char* Used;
    const char* Item;
  } cases[] = {
      {"PNG", "PNG", "mnuSnapshotPNG"}, {"JPG", "JPG", "mnuSnapshotJPG"},
      {"GIF", "GIF", "mnuSnapshotGIF"}, {"TIFF", "BMP", "mnuSnapshotBMP"},
      {"", "BMP", "mnuSnapshotBMP"},    {"png", "BMP", "mnuSnapshotBMP"},
  };
  for (const auto& c : cases) {
    Window->Ini().Write("SnapShot", "Picture", c.Stored);
    // Checks the matching menu item and writes the resolved type back into the settings.
    Panel->MenuMarks();
    EXPECT_TRUE(Item(c.Item)->isChecked()) << c.Stored;
    EXPECT_EQ(Window->Ini().Read("SnapShot", "Picture"), c.Used) << c.Stored;
    // The snapshot command resolves the type the same way.
    Window->Ini().Write("SnapShot", "Picture", c.Stored);
    // BMP is checked exactly when it should not be, so the snapshot must correct the mark in every
    // case.
    Item("mnuSnapshotBMP")
        ->setChecked(c.Item != std::string("mnuSnapshotBMP"));  // a stale mark to be corrected
    Click("btnPreviewSnapshot");
    EXPECT_TRUE(Item(c.Item)->isChecked()) << c.Stored;
    // The file's extension is the resolved type in lower case.
    EXPECT_TRUE(
        Panel->LastSnapshot().endsWith(QLatin1Char('.') + QString::fromUtf8(c.Used).toLower()))
        << c.Stored;
  }
}

TEST_F(TPreviewPanelTest, EachSnapshotTypeOpensAsAnImageOfThePictureSize) {
  AddJob("mp4", "kind.mp4");
  const char* const items[] = {"mnuSnapshotBMP", "mnuSnapshotJPG", "mnuSnapshotGIF",
                               "mnuSnapshotPNG"};
  for (const char* item : items) {
    // Triggering an item both checks it and stores its type.
    Item(item)->trigger();
    EXPECT_TRUE(Item(item)->isChecked());
    Click("btnPreviewSnapshot");
    const QString path = Panel->LastSnapshot();
    // The type is the item name's last three characters: "mnuSnapshotJPG" gives "JPG".
    const QString type = QString::fromUtf8(item).right(3);
    EXPECT_EQ(QString::fromStdString(Window->Ini().Read("SnapShot", "Picture")), type);
    // Each type's first file is numbered 1, so numbering counts per extension.
    ASSERT_TRUE(path.endsWith(QStringLiteral("kind_1.") + type.toLower())) << item;
    const QImage image(path);
    // Saved at the picture's own 320 x 240 size, not the widget's.
    EXPECT_EQ(image.size(), QSize(320, 240)) << item;
    EXPECT_GT(MeanLevel(image), 20.0) << item;
    if (type == QStringLiteral("BMP")) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      // In a BMP file the first two bytes are "BM" and bytes 28 and 29 hold the bits per pixel,
      // little-endian: 24 means three bytes per pixel.
      const QByteArray header = file.read(30);
      EXPECT_EQ(header.left(2), QByteArray("BM"));
      EXPECT_EQ(static_cast<uchar>(header[28]) | static_cast<uchar>(header[29]) << 8, 24);
    }
    if (type == QStringLiteral("GIF")) {
      // The GIF is also read by libavformat, which must see a single 320 x 240 GIF stream.
      std::string codec;
      EXPECT_EQ(LibrarySize(path, &codec), QSize(320, 240));
      EXPECT_EQ(codec, "gif");
    }
  }
}

TEST_F(TPreviewPanelTest, SnapshotOfSoundOnlySavesNothing) {
  AddJob("wav", "tone.wav");
  EXPECT_TRUE(Player().Playing());
  // A sound-only file has no picture to save.
  Click("btnPreviewSnapshot");
  EXPECT_TRUE(SnapshotFiles().isEmpty());
  EXPECT_TRUE(Panel->LastSnapshot().isEmpty());
  // The folder and both keys are still resolved.
  EXPECT_EQ(Window->Ini().Read("SnapShot", "Picture"), "BMP");
  EXPECT_TRUE(fs::is_directory(SnapshotFolder().toStdString()));
}

TEST_F(TPreviewPanelTest, SnapshotFolderIsSetAndOpenedFromTheMenu) {
  const QString chosen = QString::fromStdString(TestPath("shots"));
  // NextFolder is what the folder choice receives; a folder that does not exist leaves the setting
  // unwritten.
  NextFolder = chosen + QStringLiteral("/missing");
  Item("mnuSetSnapshotFolder")->trigger();
  EXPECT_EQ(Window->Ini().Read("SnapShot", "Dir"), "Error");
  fs::create_directories(chosen.toStdString());
  NextFolder = chosen;
  Item("mnuSetSnapshotFolder")->trigger();
  EXPECT_EQ(QString::fromStdString(Window->Ini().Read("SnapShot", "Dir")), chosen);
  Item("mnuOpenSnapshotFolder")->trigger();
  // OpenedUrls records what the window asked to open; the last one must be the chosen folder.
  ASSERT_FALSE(OpenedUrls.isEmpty());
  EXPECT_EQ(OpenedUrls.back(), QUrl::fromLocalFile(chosen));
  // Snapshots go there.
  AddJob("mp4", "there.mp4");
  Click("btnPreviewSnapshot");
  EXPECT_EQ(Panel->LastSnapshot(), chosen + QStringLiteral("/there_1.bmp"));
}

TEST_F(TPreviewPanelTest, RemovingTheJobStopsThePreviewAndBlanksTheSurface) {
  AddJob("mp4", "gone.mp4");
  // Removing the selected job leaves nothing to preview.
  Window->btnRemoveClick();
  EXPECT_FALSE(Player().Playing());
  // The surface may be blanked after the player stops, so it is waited for.
  ASSERT_TRUE(RunUntil([&] { return !ShowsPicture(); }));
  EXPECT_EQ(Panel->Slider->value(), 0);
  EXPECT_TRUE(Panel->FileName().isEmpty());
  // Nothing selected: the stop button does nothing.
  Click("btnPreviewStop");
  EXPECT_FALSE(Player().Playing());
}

TEST_F(TPreviewPanelTest, TenSelectionsInASecondEndOnTheLastJob) {
  AddFiles({QString::fromStdString(CopyClip("mp4", "in/a.mp4")),
            QString::fromStdString(CopyClip("wav", "in/b.wav")),
            QString::fromStdString(CopyClip("mp4", "in/c.mp4"))});
  ASSERT_EQ(Window->Jobs().Count(), 3);
  for (int i = 0; i < 10; ++i) {
    // Rows go 0, 1, 2, 0 and so on, one every 100 ms, about ten changes in a second including the
    // sound-only job.
    Window->SelectRow(i % 3);
    Serve(100);
  }
  // The tenth selection, i = 9, lands on row 0.
  const int last = 9 % 3;
  ASSERT_TRUE(RunUntil([&] { return WaitingOnAPicture(); }));
  // The panel and its player must both name the last selected row's input file, not an earlier
  // one.
  EXPECT_EQ(Panel->FileName(), Cell(last, jcInputFile));
  EXPECT_EQ(QString::fromStdString(Player().FileName()), Cell(last, jcInputFile));
}

TEST_F(TPreviewPanelTest, ClosingTheWindowWhilePlayingClosesCleanly) {
  AddJob("mp4", "close.mp4");
  Click("btnPreviewPlay");
  ASSERT_TRUE(RunUntil([&] { return Player().CurrentPTS() > 200000; }));
  // Closing must stop playback at once, before the window object is destroyed.
  Window->close();
  EXPECT_FALSE(Player().Playing());
  // Destroyed inside the test, so tearing down after a close while playing is exercised here.
  Window.reset();
}

TEST_F(TPreviewPanelTest, StreamMenuSwitchesSoundAndSubtitles) {
  // Picture 0, sound 1 and 2, subtitles 3.
  const std::string path = TestPath("in/streams.mkv");
  fs::create_directories(TestPath("in"));
  // A clip built from the standard mkv spec, with the stream layout above.
  fixtures::MakeClip(path, fixtures::StandardSpec("mkv"));
  AddFiles({QString::fromStdString(path)});
  ASSERT_TRUE(RunUntil([&] { return WaitingOnAPicture(); }));
  // Lists every submenu's action texts in order, marking checked ones with an asterisk.
  const auto items = [&] {
    QStringList texts;
    for (QMenu* menu : Panel->StreamMenu->findChildren<QMenu*>()) {
      for (QAction* item : menu->actions())
        texts.push_back(item->text() + (item->isChecked() ? QStringLiteral("*") : QString()));
    }
    return texts;
  };
  // Triggers every action with that text, in whichever submenu it sits.
  const auto pick = [&](const QString& AText) {
    for (QMenu* menu : Panel->StreamMenu->findChildren<QMenu*>()) {
      for (QAction* item : menu->actions()) {
        if (item->text() == AText)
          item->trigger();
      }
    }
  };
  // The first sound and the subtitles play at first.
  Panel->FillStreamMenu();
  // Subtitle#-1 is the entry for no subtitles, matching stream index -1.
  EXPECT_EQ(items(), (QStringList{QStringLiteral("Audio#1*"), QStringLiteral("Audio#2"),
                                  QStringLiteral("Subtitle#-1"), QStringLiteral("Subtitle#3*")}));
  pick(QStringLiteral("Audio#2"));
  EXPECT_EQ(Player().AudioStreamIndex(), 2);
  pick(QStringLiteral("Subtitle#-1"));
  EXPECT_EQ(Player().SubtitleStreamIndex(), -1);
  // Filled again so the marks reflect the streams just picked.
  Panel->FillStreamMenu();
  EXPECT_EQ(items(), (QStringList{QStringLiteral("Audio#1"), QStringLiteral("Audio#2*"),
                                  QStringLiteral("Subtitle#-1*"), QStringLiteral("Subtitle#3")}));
  pick(QStringLiteral("Subtitle#3"));
  EXPECT_EQ(Player().SubtitleStreamIndex(), 3);
  // A file with one sound stream and no subtitles offers no choice.
  AddJob("mp4", "plain.mp4");
  Panel->FillStreamMenu();
  EXPECT_TRUE(Panel->StreamMenu->isEmpty());
}

TEST_F(TPreviewPanelTest, ResizedWindowShowsThePausedPictureAtTheNewSize) {
  AddJob("mp4", "resize.mp4");
  const QSize before = Panel->Surface->size();
  // Grown by 300 x 200, so the surface must change size.
  Window->resize(Window->width() + 300, Window->height() + 200);
  // Lets the layout apply the new size before it is compared.
  QApplication::processEvents();
  ASSERT_NE(Panel->Surface->size(), before);
  // Waits until the view has the widget's new size and the picture again fills one full dimension
  // of it.
  ASSERT_TRUE(RunUntil([&] {
    bool placed = false;
    Panel->Surface->Surface().Read([&](const TCanvasSurface::TView& AView) {
      placed = AView.Pixels && AView.SurfaceWidth == Panel->Surface->width() &&
               AView.SurfaceHeight == Panel->Surface->height() &&
               (AView.Rect.Width == AView.SurfaceWidth || AView.Rect.Height == AView.SurfaceHeight);
    });
    return placed;
  }));
  EXPECT_TRUE(Player().Paused());
}

TEST_F(TPreviewPanelTest, AFileOfWhichNothingDecodesSaysSoInTheLog) {
  const std::string source = TestPath("source.avi");
  const std::string zeroed = TestPath("in/zeroed.avi");
  fixtures::MakeClip(source, fixtures::StandardSpec("avi"));
  std::filesystem::create_directories(TestPath("in"));
  // Writes an AVI from the source clip from which nothing decodes.
  fixtures::MakeUndecodableAvi(source, zeroed);
  AddFiles({QString::fromStdString(zeroed)});
  // Waits only for Playing, as no picture will ever reach the surface.
  ASSERT_TRUE(RunUntil([&] { return Player().Playing(); }));
  Click("btnPreviewPlay");
  ASSERT_TRUE(RunUntil([&] {
    return Window->LogText().contains(
        QStringLiteral("no picture or sound could be decoded from the file"));
  }));
  // Even with nothing decoded, playback still reaches its End.
  EXPECT_TRUE(RunUntil([&] { return Window->LogText().contains(QStringLiteral("End")); }));
}
