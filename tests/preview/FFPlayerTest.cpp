// The preview player on generated clips: opening, pausing, seeking, the end of the input,
// notifications, stream switching, the play-time limit, capture and broken inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "MediaFixtures.h"
#include "TestSurface.h"
#include "core/MainThreadQueue.h"
#include "preview/Clock.h"
#include "preview/FFPlayer.h"

namespace {

constexpr int64_t kSecond = 1000000;

// Serves main-thread calls until ADone() or ATimeoutMs; returns ADone().
bool WaitFor(const std::function<bool()>& ADone, int ATimeoutMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
  while (!ADone()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    TMainThreadQueue::Instance().CheckSynchronize(10);
  }
  return true;
}

// Serves main-thread calls for AMs milliseconds.
void Serve(int AMs) {
  WaitFor([] { return false; }, AMs);
}

// Notifications as the main thread receives them.
class TRecorder {
 public:
  explicit TRecorder(TFFPlayer& APlayer) : FPlayer(APlayer) {
    APlayer.OnState = [this](void*, TPlayState AState) {
      std::lock_guard<std::mutex> lock(FLock);
      FStates.push_back(AState);
    };
    APlayer.OnPosition = [this](void*, int64_t APTS) {
      std::lock_guard<std::mutex> lock(FLock);
      FPositions.push_back(APTS);
    };
  }
  std::vector<TPlayState> States() {
    std::lock_guard<std::mutex> lock(FLock);
    return FStates;
  }
  std::vector<int64_t> Positions() {
    std::lock_guard<std::mutex> lock(FLock);
    return FPositions;
  }
  int Count(TPlayState AState) {
    int n = 0;
    for (TPlayState s : States())
      n += s == AState;
    return n;
  }
  bool Saw(TPlayState AState) { return Count(AState) > 0; }
  // Notifications still on their way must not reach a recorder that is gone.
  ~TRecorder() {
    FPlayer.OnState = nullptr;
    FPlayer.OnPosition = nullptr;
  }
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;

 private:
  TFFPlayer& FPlayer;
  std::mutex FLock;
  std::vector<TPlayState> FStates;
  std::vector<int64_t> FPositions;
};

// Ends the test process with a message when the test has not finished in time: a wait that
// misses its wake-up would otherwise hold the whole run.
class TWatchdog {
 public:
  TWatchdog(int ASeconds, std::function<std::string()> AWhere) {
    FThread = std::thread([this, ASeconds, AWhere = std::move(AWhere)] {
      std::unique_lock<std::mutex> lock(FLock);
      if (!FDone.wait_for(lock, std::chrono::seconds(ASeconds), [this] { return FFinished; })) {
        std::fprintf(stderr, "hung: %s\n", AWhere().c_str());
        std::abort();
      }
    });
  }
  ~TWatchdog() {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FFinished = true;
    }
    FDone.notify_all();
    FThread.join();
  }
  TWatchdog(const TWatchdog&) = delete;
  TWatchdog& operator=(const TWatchdog&) = delete;

 private:
  std::mutex FLock;
  std::condition_variable FDone;
  bool FFinished = false;
  std::thread FThread;
};

class FFPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Dir = new fixtures::TFixtureDir;
    Clips = new std::map<std::string, std::string>(fixtures::MakeStandardClips(Dir->Path()));
    const auto make = [](const std::string& AName, const fixtures::TClipSpec& ASpec) {
      const std::string path = Dir->File(AName);
      fixtures::MakeClip(path, ASpec);
      (*Clips)[AName] = path;
    };
    fixtures::TClipSpec shortClip = fixtures::StandardSpec("mp4");
    shortClip.DurationSec = 1.0;
    make("short.mp4", shortClip);
    fixtures::TClipSpec sixChannels;
    sixChannels.FormatName = "matroska";
    sixChannels.DurationSec = 1.0;
    sixChannels.Video = fixtures::TVideoSpec{};
    fixtures::TAudioSpec surround;
    surround.SampleRate = 48000;
    surround.Channels = 6;
    surround.BitRate = 192000;
    sixChannels.Audio.push_back(surround);
    make("six.mkv", sixChannels);
    fixtures::TClipSpec odd;
    odd.FormatName = "matroska";
    odd.DurationSec = 1.0;
    odd.Video = fixtures::TVideoSpec{};
    odd.Video->Codec = "mpeg4";
    odd.Video->Width = 161;
    odd.Video->Height = 121;
    make("odd.mkv", odd);
    fixtures::TClipSpec shortSound = fixtures::StandardSpec("mp4");
    shortSound.Audio[0].DurationSec = 1.0;
    make("short sound.mp4", shortSound);
    fixtures::TClipSpec wave = fixtures::StandardSpec("wav");
    wave.DurationSec = 1.0;
    make("short.wav", wave);
    fixtures::TClipSpec ts = fixtures::StandardSpec("mp4");
    ts.FormatName = "mpegts";
    ts.DurationSec = 2.0;
    make("whole.ts", ts);
    (*Clips)["cut.ts"] = Dir->File("cut.ts");
    fixtures::MakeTruncated(Clips->at("whole.ts"), Clips->at("cut.ts"));
    (*Clips)["truncated"] = Dir->File("truncated.mp4");
    fixtures::MakeTruncated(Clips->at("mp4"), Clips->at("truncated"));
    (*Clips)["empty"] = Dir->File("empty.mp4");
    fixtures::MakeEmptyFile(Clips->at("empty"));
    (*Clips)["random"] = Dir->File("random.mp4");
    fixtures::MakeRandomFile(Clips->at("random"), 64 * 1024, 7);

    // Files of which nothing can be decoded.
    (*Clips)["zeroed.avi"] = Dir->File("zeroed.avi");
    fixtures::MakeUndecodableAvi(Clips->at("avi"), Clips->at("zeroed.avi"));
    fixtures::TClipSpec zeroedPictures;
    zeroedPictures.FormatName = "matroska";
    zeroedPictures.DurationSec = 1.0;
    zeroedPictures.Video = fixtures::TVideoSpec{};
    zeroedPictures.Video->Codec = "mpeg4";
    zeroedPictures.Video->Undecodable = true;
    make("zeroed pictures.mkv", zeroedPictures);
    // MPEG-2 pictures that do not decode, an MP3 stream that never carries a packet (so the
    // demuxer knows neither its channels nor its rate) and DVB subtitles five times a second.
    fixtures::TClipSpec broadcast;
    broadcast.FormatName = "mpegts";
    broadcast.DurationSec = 2.0;
    broadcast.Video = fixtures::TVideoSpec{};
    broadcast.Video->Codec = "mpeg2video";
    broadcast.Video->Undecodable = true;
    fixtures::TAudioSpec declared;
    declared.Codec = "libmp3lame";
    declared.NoPackets = true;
    broadcast.Audio.push_back(declared);
    broadcast.Subtitle = true;
    broadcast.SubtitleCodec = "dvbsub";
    make("broadcast zeroed.ts", broadcast);
    broadcast.Video->Undecodable = false;
    make("broadcast.ts", broadcast);

    // Sound in one large packet: an 8SVX file (the libraries read it, but have neither a muxer
    // nor an encoder for it) and FLAC in a single frame, as Monkey's Audio stores a second or
    // more in one frame.
    (*Clips)["8svx"] = Dir->File("tone 8svx.wav");
    fixtures::MakeEightSvx(Clips->at("8svx"), 2.0);
    fixtures::TClipSpec flac;
    flac.FormatName = "flac";
    flac.DurationSec = 1.2;
    fixtures::TAudioSpec oneFrame;
    oneFrame.Codec = "flac";
    oneFrame.FrameSize = 65535;  // 1.49 s at 44.1 kHz: the whole tone is one frame
    flac.Audio.push_back(oneFrame);
    make("one frame.flac", flac);

    // Windows Media with the sound starting 1.5 s after the pictures, and with the sound
    // ending 1.5 s before them.
    fixtures::TClipSpec wmv;
    wmv.FormatName = "asf";
    wmv.DurationSec = 3.0;
    wmv.Video = fixtures::TVideoSpec{};
    wmv.Video->Codec = "wmv2";
    fixtures::TAudioSpec wma;
    wma.Codec = "wmav2";
    wma.BitRate = 64000;
    wma.StartSec = 1.5;
    wmv.Audio.push_back(wma);
    make("late sound.wmv", wmv);
    wmv.Audio[0].StartSec = 0;
    wmv.Audio[0].DurationSec = 1.5;
    make("short sound.wmv", wmv);

    fixtures::TClipSpec pictures = fixtures::StandardSpec("mp4");
    pictures.Audio.clear();
    make("pictures only.mp4", pictures);

    // A raw H.264 stream of interlaced pictures: no container, so no packet carries a time.
    fixtures::TClipSpec raw;
    raw.FormatName = "h264";
    raw.Video = fixtures::TVideoSpec{};
    raw.Video->Interlaced = true;
    make("interlaced.264", raw);
    // A GIF of one picture that is to be shown for 2 s.
    fixtures::TClipSpec still;
    still.FormatName = "gif";
    still.DurationSec = 1.0;
    still.Video = fixtures::TVideoSpec{};
    still.Video->Codec = "gif";
    still.Video->Width = 64;
    still.Video->Height = 48;
    still.Video->FrameRateNum = 1;
    still.Video->PixelFormat = "rgb8";
    still.MuxOptions = {{"final_delay", "200"}};
    make("still.gif", still);
    // Sound of more channels than the resampler takes (it takes 64).
    fixtures::TClipSpec wide;
    wide.FormatName = "wav";
    wide.DurationSec = 0.2;
    fixtures::TAudioSpec many;
    many.Codec = "pcm_s16le";
    many.SampleRate = 8000;
    many.Channels = 512;
    wide.Audio.push_back(many);
    make("512 channels.wav", wide);
  }
  static void TearDownTestSuite() {
    delete Clips;
    Clips = nullptr;
    delete Dir;
    Dir = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(Player.LoadAVLib("")) << Player.LastErrMsg(); }
  void TearDown() override { Player.Stop(true); }

  static std::string Clip(const std::string& AName) { return Clips->at(AName); }

  static fixtures::TFixtureDir* Dir;
  static std::map<std::string, std::string>* Clips;
  TTestSurface Surface;
  TFFPlayer Player;
};

fixtures::TFixtureDir* FFPlayerTest::Dir = nullptr;
std::map<std::string, std::string>* FFPlayerTest::Clips = nullptr;

TEST(PlayEventRingTest, CollapsesEntriesOfOneKindAndDropsTheOldestWhenFull) {
  TPlayEvent ring;
  EXPECT_EQ(ring.Get().Kind, 0);
  EXPECT_FALSE(ring.Event.IsSet());
  ring.Put(TPlayEvent::kPosition, 1);
  ring.Put(TPlayEvent::kPosition, 2);
  ring.Put(TPlayEvent::kPosition, 3);
  EXPECT_EQ(ring.Count(), 1);
  EXPECT_TRUE(ring.Event.IsSet());
  ring.Put(TPlayEvent::kState, psPause);
  ring.Put(TPlayEvent::kPosition, 4);
  EXPECT_EQ(ring.Count(), 3);
  TPlayEventEntry e = ring.Get();
  EXPECT_EQ(e.Kind, TPlayEvent::kPosition);
  EXPECT_EQ(e.Value, 3);
  EXPECT_EQ(ring.Get().Kind, TPlayEvent::kState);
  EXPECT_EQ(ring.Get().Value, 4);
  EXPECT_FALSE(ring.Event.IsSet());

  for (int i = 0; i < 12; ++i)
    ring.Put(i % 2 ? TPlayEvent::kState : TPlayEvent::kPosition, i);
  EXPECT_EQ(ring.Count(), TPlayEvent::kSize);
  EXPECT_EQ(ring.Get().Value, 2);  // 0 and 1 were dropped
}

TEST(SyncedDelayTest, TakesTheDifferenceOutOfTheDelayBeyondTheThreshold) {
  const struct {
    double Diff;  // video clock minus master clock, seconds
    double Delay;
  } cases[] = {
      {0.0, 0.04},    {0.009, 0.04},   {-0.009, 0.04},  // within 10 ms: the frame's own
      {0.025, 0.065}, {-0.025, 0.015},                  // beyond: the difference is taken out
      {0.1, 0.08},    {-0.1, 0.0},                      // at most one more frame, at least none
      {12.0, 0.04},   {-12.0, 0.04},  // 10 s or more: the file's times are at fault
  };
  for (const auto& c : cases)
    EXPECT_NEAR(SyncedDelay(0.04, c.Diff), c.Delay, 1e-9) << c.Diff;
}

TEST(SeekFlagsTest, BitsAreTheLibrarySeekFlags) {
  EXPECT_EQ(TSeekFlags({sfBackward}).Bits(), 1);
  EXPECT_EQ(TSeekFlags({sfByte}).Bits(), 2);
  EXPECT_EQ(TSeekFlags({sfAny}).Bits(), 4);
  EXPECT_EQ(TSeekFlags({sfFrame}).Bits(), 8);
  EXPECT_EQ(TSeekFlags({sfBackward, sfAny}).Bits(), 5);
}

TEST_F(FFPlayerTest, CurrentFrameWithoutPlaybackIsEmpty) {
  int64_t pts = 0;
  const TRGBBitmap& bitmap = Player.CurrentFrame(pts);
  EXPECT_EQ(bitmap.Width, 0);
  EXPECT_EQ(bitmap.Height, 0);
  EXPECT_EQ(pts, -1);
  EXPECT_TRUE(Player.Paused());
  EXPECT_EQ(Player.VideoStreamIndex(), -1);
  EXPECT_EQ(Player.AudioStreamIndex(), -1);
  EXPECT_EQ(Player.SubtitleStreamIndex(), -1);
}

TEST_F(FFPlayerTest, BrokenFilesFailToOpenWithAMessage) {
  for (const char* name : {"truncated", "empty", "random"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Player.Open(Clip(name), &Surface));
    EXPECT_FALSE(Player.LastErrMsg().empty());
    EXPECT_FALSE(Player.Playing());
  }
  EXPECT_FALSE(Player.Open(Dir->File("missing.mp4"), &Surface));
  EXPECT_NE(Player.LastErrMsg().find("missing.mp4"), std::string::npos) << Player.LastErrMsg();
}

TEST_F(FFPlayerTest, FileCutInTheMiddlePlaysToItsEndAndAnnouncesIt) {
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("cut.ts"), &Surface)) << Player.LastErrMsg();
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psEnd); }, 15000));
  EXPECT_FALSE(Surface.Pictures().empty());
}

TEST_F(FFPlayerTest, UnknownFormatNameThrows) {
  EXPECT_THROW(Player.SetFormat("no-such-format"), std::invalid_argument);
  EXPECT_THROW(Player.SetFormat(""), std::invalid_argument);
  Player.SetFormat("mov");
  EXPECT_EQ(Player.Format().substr(0, 3), "mov");
}

TEST_F(FFPlayerTest, OpenPausedAnnouncesPlayThenPauseAndShowsAPicture) {
  TRecorder rec(Player);
  int64_t duration = 0;
  int32_t frameWidth = 0;
  Player.OnFileOpen = [&](void*, int64_t ADuration, int32_t AWidth, int32_t, int32_t&, int32_t&) {
    duration = ADuration;
    frameWidth = AWidth;
  };
  ASSERT_TRUE(Player.Open(Clip("mp4"), &Surface, true)) << Player.LastErrMsg();
  EXPECT_NEAR(static_cast<double>(duration), 2.0 * kSecond, 0.1 * kSecond);
  EXPECT_EQ(frameWidth, 320);
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psPause); }));
  const std::vector<TPlayState> states = rec.States();
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states[0], psPlay);
  EXPECT_EQ(states[1], psPause);
  EXPECT_TRUE(Player.Paused());
  ASSERT_TRUE(WaitFor([&] { return !Surface.Pictures().empty(); }));
  const TTestSurface::TShown shown = Surface.Pictures().front();
  EXPECT_EQ(shown.Width, 320);
  EXPECT_EQ(shown.Height, 240);
  Serve(300);
  EXPECT_TRUE(Player.Paused());
  EXPECT_LT(Player.CurrentPTS(), 200000);
}

TEST_F(FFPlayerTest, SeekWithWaitWhilePausedQueuesThePictureAtTheTarget) {
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("mp4"), &Surface, true));
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psPause); }));
  struct TCase {
    int64_t Target;
    int64_t Expected;
  };
  // Beyond the duration the seek goes to the duration: the last picture (1.96 s). Back to 0,
  // the first picture carries its own time, not the clock of the picture before.
  for (const TCase c : {TCase{kSecond, kSecond}, TCase{1520000, 1520000}, TCase{400000, 400000},
                        TCase{10 * kSecond, 1960000}, TCase{0, 0}}) {
    SCOPED_TRACE(c.Target);
    Player.Seek(c.Target, {}, true);
    int64_t pts = -1;
    const TRGBBitmap& bitmap = Player.CurrentFrame(pts);
    EXPECT_EQ(bitmap.Width, 320);
    EXPECT_NEAR(static_cast<double>(pts), static_cast<double>(c.Expected), 40000.0);
    EXPECT_TRUE(Player.Paused());
  }
  Serve(200);
  EXPECT_TRUE(Player.Paused());
  EXPECT_EQ(rec.Count(psResume), 0);
}

TEST_F(FFPlayerTest, VideoFilePlaysToItsEndAnnouncingTheEndOnce) {
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("short.mp4"), &Surface));
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psEnd); }));
  Serve(400);
  EXPECT_EQ(rec.Count(psEnd), 1);
  const std::vector<int64_t> positions = rec.Positions();
  ASSERT_GE(positions.size(), 5u);
  // Positions move by more than 10 ms between notifications; only the end, the duration
  // itself, is always told.
  const int64_t duration = Player.AVProbe().FileStreamInfo().Duration;
  for (size_t i = 1; i < positions.size(); ++i) {
    if (positions[i] != duration) {
      EXPECT_GT(std::llabs(positions[i] - positions[i - 1]), 10000) << i;
    }
  }
  EXPECT_GE(positions.back(), 900000);
  const TPlaybackStats stats = Player.Stats();
  EXPECT_GE(stats.PicturesShown + stats.PicturesDropped, 20);
  Player.Stop(true);
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psStop); }));
  EXPECT_EQ(rec.States().back(), psStop);
  EXPECT_FALSE(Player.Playing());
}

TEST_F(FFPlayerTest, SoundStartsWithTheFirstPictureWhenThatPictureIsSlowToCome) {
  // The first picture takes half a second longer than the rest (the hook stands for a slow
  // first decode). Sound that started at once would run half a second ahead of the pictures,
  // and a dozen of them would be dropped to catch up with it.
  std::atomic<bool> first{true};
  Player.OnHook = [&](void*, TRGBBitmap&, int64_t) {
    if (first.exchange(false))
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
  };
  Player.SetHook(true);
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("mp4"), &Surface));
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psEnd); }));
  const TPlaybackStats stats = Player.Stats();
  EXPECT_GE(stats.PicturesShown, 45);  // of the 2 s clip's 50
  EXPECT_LE(stats.PicturesDropped, 3);
  ASSERT_GE(stats.AVDiffMs.size(), 40u);
  const auto [behind, ahead] = std::minmax_element(stats.AVDiffMs.begin(), stats.AVDiffMs.end());
  EXPECT_LT(*ahead, 200.0);
  EXPECT_GT(*behind, -200.0);
  Player.Stop(true);  // before the hook's flag goes
}

TEST_F(FFPlayerTest, AudioOnlyFileDrawsTheWaveAndAnnouncesTheEndRepeatedly) {
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("short.wav"), &Surface));
  EXPECT_EQ(Player.VideoStreamIndex(), -1);
  EXPECT_EQ(Player.AudioStreamIndex(), 0);
  ASSERT_TRUE(WaitFor([&] { return rec.Count(psEnd) >= 3; }));
  EXPECT_GT(Surface.Bitmaps(), 0);
  EXPECT_GT(Surface.LitPixels(), 0);
  // At the end the position is the file's duration.
  EXPECT_EQ(rec.Positions().back(), Player.AVProbe().FileStreamInfo().Duration);
}

TEST_F(FFPlayerTest, SoundEndingBeforeTheFileMovesThePositionToTheEnd) {
  // 2 s of video, 1 s of sound; the video is not played, so the playback is sound only.
  Player.SetDisableVideo(true);
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("short sound.mp4"), &Surface));
  EXPECT_EQ(Player.VideoStreamIndex(), -1);
  ASSERT_TRUE(WaitFor([&] { return rec.Count(psEnd) >= 2; }));
  const int64_t duration = Player.AVProbe().FileStreamInfo().Duration;
  ASSERT_GE(duration, 19 * kSecond / 10);
  const std::vector<int64_t> positions = rec.Positions();
  ASSERT_GE(positions.size(), 3u);
  EXPECT_EQ(positions.back(), duration);
  // From the end of the sound the position jumps to the end of the file.
  for (int64_t p : positions) {
    EXPECT_TRUE(p < 13 * kSecond / 10 || p == duration) << p;
  }
  EXPECT_LT(positions.front(), 13 * kSecond / 10);
}

TEST_F(FFPlayerTest, StopWithoutWaitingEndsWithStop) {
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("mp4"), &Surface));
  ASSERT_TRUE(WaitFor([&] { return !Surface.Pictures().empty(); }));
  Player.Stop(false);
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psStop); }));
  EXPECT_EQ(rec.States().back(), psStop);
  ASSERT_TRUE(WaitFor([&] { return !Player.Playing(); }));
  EXPECT_TRUE(Player.Paused());
}

TEST_F(FFPlayerTest, StreamSwitchingChecksItsRequest) {
  TLogCapture log;
  ASSERT_TRUE(Player.Open(Clip("mkv"), &Surface, true));
  const int video = Player.VideoStreamIndex();
  const int audio = Player.AudioStreamIndex();
  ASSERT_GE(video, 0);
  ASSERT_GE(audio, 0);
  struct TCase {
    std::function<void()> Set;
    const char* Text;
  };
  const TCase cases[] = {
      {[&] { Player.SetAudioStreamIndex(video); }, "the stream type is not matched."},
      {[&] { Player.SetVideoStreamIndex(audio); }, "the stream type is not matched."},
      {[&] { Player.SetVideoStreamIndex(99); }, "the stream index is not valid."},
      {[&] { Player.SetAudioStreamIndex(-1); }, "the stream index is not valid."},
      {[&] { Player.SetSubtitleStreamIndex(-2); }, "the stream index is not valid."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    c.Set();
    EXPECT_EQ(Player.LastErrMsg(), c.Text);
    EXPECT_TRUE(log.Has(llError, c.Text));
    EXPECT_EQ(Player.VideoStreamIndex(), video);
    EXPECT_EQ(Player.AudioStreamIndex(), audio);
  }
  // The clip's other audio stream (MP3 mono) can be chosen.
  const int other = audio == 1 ? 2 : 1;
  Player.SetAudioStreamIndex(other);
  EXPECT_EQ(Player.AudioStreamIndex(), other);
  Player.SetSubtitleStreamIndex(-1);
  EXPECT_EQ(Player.SubtitleStreamIndex(), -1);
  Player.Stop(true);

  ASSERT_TRUE(Player.Open(Clip("short.wav"), &Surface, true));
  Player.SetVideoStreamIndex(0);
  EXPECT_EQ(Player.LastErrMsg(), "the current stream is not valid.");
}

TEST_F(FFPlayerTest, AStreamChosenAfterTheInputWasReadStillEnds) {
  // The 2 s clip is read to its end at once; the sound stream chosen afterwards gets no packet,
  // but its end must still come, or the playback would never end.
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("mkv"), &Surface, true)) << Player.LastErrMsg();
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psPause); }));
  Serve(500);
  const int other = Player.AudioStreamIndex() == 1 ? 2 : 1;
  Player.SetAudioStreamIndex(other);
  ASSERT_EQ(Player.AudioStreamIndex(), other);
  Player.Resume();
  EXPECT_TRUE(WaitFor([&] { return rec.Saw(psEnd); }, 20000));
}

TEST_F(FFPlayerTest, PlayTimeLimitStopsOrLoops) {
  {
    TRecorder rec(Player);
    Player.SetPlayTime(500000);
    Player.SetRepeatType(rtStop);
    ASSERT_TRUE(Player.Open(Clip("mp4"), &Surface));
    ASSERT_TRUE(WaitFor([&] { return rec.Saw(psStop); }));
    EXPECT_FALSE(rec.Saw(psEnd));
    EXPECT_LT(rec.Positions().back(), 1500000);
    EXPECT_GE(rec.Positions().back(), 450000);
  }
  Player.Stop(true);
  {
    TRecorder rec(Player);
    Player.SetPlayTime(500000);
    Player.SetRepeatType(rtLoop);
    ASSERT_TRUE(Player.Open(Clip("mp4"), &Surface));
    // The position comes back to the start at least twice.
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<int64_t> p = rec.Positions();
      int loops = 0;
      for (size_t i = 1; i < p.size(); ++i)
        loops += p[i] < p[i - 1] - 200000;
      return loops >= 2;
    }));
    EXPECT_FALSE(rec.Saw(psStop));
    EXPECT_FALSE(rec.Saw(psEnd));
    for (int64_t p : rec.Positions())
      EXPECT_LT(p, 800000);
  }
}

TEST_F(FFPlayerTest, UnusualStreamsPlayToTheEndAtTheirOwnSize) {
  struct TCase {
    const char* Name;
    int Width;
    int Height;
  };
  for (const TCase c : {TCase{"six.mkv", 320, 240}, TCase{"odd.mkv", 161, 121}}) {
    SCOPED_TRACE(c.Name);
    TLogCapture log;
    TTestSurface surface;
    TRecorder rec(Player);
    ASSERT_TRUE(Player.Open(Clip(c.Name), &surface, true)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitFor([&] { return rec.Saw(psPause); }));
    // A picture of odd size is shown and captured whole.
    const TRGBBitmap& captured = Player.CurrentFrame();
    EXPECT_EQ(captured.Width, c.Width);
    EXPECT_EQ(captured.Height, c.Height);
    Player.Resume();
    ASSERT_TRUE(WaitFor([&] { return rec.Saw(psEnd); }));
    const std::vector<TTestSurface::TShown> shown = surface.Pictures();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().Width, c.Width);
    EXPECT_EQ(shown.back().Height, c.Height);
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
    Player.Stop(true);
  }
}

TEST_F(FFPlayerTest, FilesOfWhichNothingDecodesEndWithAnError) {
  // The zeroed AVI has pictures and sound, the Matroska file pictures only; the broadcast has
  // pictures, an MP3 stream that is left out and subtitles that must not hold the end.
  for (const char* name : {"zeroed.avi", "zeroed pictures.mkv", "broadcast zeroed.ts"}) {
    SCOPED_TRACE(name);
    TLogCapture log;
    TTestSurface surface;
    TRecorder rec(Player);
    ASSERT_TRUE(Player.Open(Clip(name), &surface)) << Player.LastErrMsg();
    EXPECT_TRUE(Player.LastErrMsg().empty()) << Player.LastErrMsg();
    ASSERT_TRUE(WaitFor([&] { return rec.Saw(psEnd); }, 20000));
    EXPECT_NE(Player.LastErrMsg().find("no picture or sound could be decoded from the file"),
              std::string::npos)
        << Player.LastErrMsg();
    EXPECT_TRUE(log.Has(llError, "no picture or sound could be decoded from the file"));
    EXPECT_TRUE(surface.Pictures().empty());
    Player.Stop(true);
  }
}

TEST_F(FFPlayerTest, StreamsThatCannotPlayAreLeftOutAndSubtitlesNeverHoldTheEnd) {
  TLogCapture log;
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("broadcast.ts"), &Surface)) << Player.LastErrMsg();
  EXPECT_TRUE(log.Has(llWarning, "stream #1 (mp3) is left out")) << Player.LastErrMsg();
  EXPECT_EQ(Player.AudioStreamIndex(), -1);
  EXPECT_EQ(Player.SubtitleStreamIndex(), 2);
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psEnd); }, 20000));
  EXPECT_TRUE(Player.LastErrMsg().empty()) << Player.LastErrMsg();
  EXPECT_GE(Surface.Pictures().size(), 25u);
}

TEST_F(FFPlayerTest, SoundInFewLargePacketsPlaysToItsEnd) {
  for (const char* name : {"8svx", "one frame.flac"}) {
    SCOPED_TRACE(name);
    TRecorder rec(Player);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Player.Open(Clip(name), &Surface)) << Player.LastErrMsg();
    const int64_t duration = Player.AVProbe().FileStreamInfo().Duration;
    ASSERT_GT(duration, kSecond);
    ASSERT_TRUE(WaitFor([&] { return rec.Saw(psEnd); }, 20000));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The whole sound was played: the end comes after its duration, at its duration.
    EXPECT_GE(seconds, 0.9 * static_cast<double>(duration) / kSecond);
    EXPECT_NEAR(static_cast<double>(rec.Positions().back()), static_cast<double>(duration),
                50000.0);
    EXPECT_TRUE(Player.LastErrMsg().empty()) << Player.LastErrMsg();
    Player.Stop(true);
  }
}

TEST_F(FFPlayerTest, PicturesKeepTheirTimeWhenTheSoundStartsLateOrEndsEarly) {
  for (const char* name : {"late sound.wmv", "short sound.wmv"}) {
    SCOPED_TRACE(name);
    TRecorder rec(Player);
    ASSERT_TRUE(Player.Open(Clip(name), &Surface)) << Player.LastErrMsg();
    ASSERT_GE(Player.AudioStreamIndex(), 0);
    // The position follows the wall clock through the whole file: halfway, and again at the
    // end, it has moved on as much as the time that passed (not faster, as when the pictures
    // before a late sound are dropped to catch up with it, nor slower, as when they wait for a
    // sound that has ended).
    ASSERT_TRUE(WaitFor([&] { return Player.CurrentPTS() >= kSecond; }, 20000));
    const auto half = std::chrono::steady_clock::now();
    const int64_t halfPts = Player.CurrentPTS();
    ASSERT_TRUE(WaitFor([&] { return rec.Saw(psEnd); }, 20000));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - half).count();
    const double moved = static_cast<double>(Player.CurrentPTS() - halfPts) / kSecond;
    EXPECT_GT(moved, 1.5);
    EXPECT_NEAR(moved / seconds, 1.0, 0.25) << moved << " s in " << seconds << " s";
    const TPlaybackStats stats = Player.Stats();
    EXPECT_GE(stats.PicturesShown, 60);  // of 75
    Player.Stop(true);
  }
}

TEST_F(FFPlayerTest, FromAStartPositionTheSoundStartsWithThePicture) {
  // 0.44 s lies between two key pictures (0 and 0.48 s): the sound decoded from the key
  // picture's position would run 0.44 s behind the first picture shown.
  Player.set_start_time(440000);
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("mp4"), &Surface)) << Player.LastErrMsg();
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psEnd); }));
  const TPlaybackStats stats = Player.Stats();
  ASSERT_GE(stats.AVDiffMs.size(), 20u);
  const auto [behind, ahead] = std::minmax_element(stats.AVDiffMs.begin(), stats.AVDiffMs.end());
  EXPECT_GT(*behind, -200.0);
  EXPECT_LT(*ahead, 200.0);
}

TEST_F(FFPlayerTest, AfterASeekTheSoundStartsAtItsTarget) {
  // 1.4 s lies between two key pictures (0.96 and 1.44 s): the seek lands on the earlier one,
  // and the sound from there to the target is left out as the pictures are, however soon the
  // sound device asks for it.
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("mp4"), &Surface)) << Player.LastErrMsg();
  ASSERT_TRUE(WaitFor([&] { return !Surface.Pictures().empty(); }));
  Player.Seek(int64_t{1400000}, {}, true);
  const size_t before = Player.Stats().AVDiffMs.size();
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psEnd); }));
  const TPlaybackStats stats = Player.Stats();
  ASSERT_GE(stats.AVDiffMs.size(), before + 5);
  const auto [behind, ahead] =
      std::minmax_element(stats.AVDiffMs.begin() + static_cast<long>(before), stats.AVDiffMs.end());
  EXPECT_GT(*behind, -200.0);
  EXPECT_LT(*ahead, 200.0);
}

TEST_F(FFPlayerTest, PicturesWithoutTimesFollowEachOtherByTheFrameRate) {
  // No packet of the raw stream has a time: each picture comes one frame (40 ms) after the one
  // before, so that the 2 s of pictures play for 2 s and none is late.
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("interlaced.264"), &Surface)) << Player.LastErrMsg();
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psEnd); }));
  const TPlaybackStats stats = Player.Stats();
  EXPECT_EQ(stats.PicturesShown + stats.PicturesDropped, 50);
  EXPECT_GE(stats.PicturesShown, 40);
  const std::vector<int64_t> positions = rec.Positions();
  ASSERT_FALSE(positions.empty());
  EXPECT_GE(*std::max_element(positions.begin(), positions.end()), 19 * kSecond / 10);
}

TEST_F(FFPlayerTest, AStillPictureIsShownForItsDuration) {
  // The GIF's one picture lasts 2 s: the playback shows it and ends only when the position
  // has reached its end.
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("still.gif"), &Surface)) << Player.LastErrMsg();
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psEnd); }));
  EXPECT_FALSE(Surface.Pictures().empty());
  EXPECT_EQ(Player.Stats().PicturesShown, 1);
  const std::vector<int64_t> positions = rec.Positions();
  ASSERT_FALSE(positions.empty());
  EXPECT_GE(*std::max_element(positions.begin(), positions.end()), 19 * kSecond / 10);
  EXPECT_TRUE(Player.LastErrMsg().empty()) << Player.LastErrMsg();
}

TEST_F(FFPlayerTest, SoundOfMoreChannelsThanTheDeviceTakesIsRefusedWithThatCause) {
  TLogCapture log;
  EXPECT_FALSE(Player.Open(Clip("512 channels.wav"), &Surface));
  EXPECT_NE(Player.LastErrMsg().find("its 512 channels are more than the sound device can take"),
            std::string::npos)
      << Player.LastErrMsg();
  EXPECT_EQ(Player.LastErrMsg().find("no picture or sound could be decoded"), std::string::npos);
  EXPECT_TRUE(log.Has(llWarning, "stream #0 (pcm_s16le) is left out"));
}

TEST_F(FFPlayerTest, WithoutADisplayPicturesPlayOnlyWhenThereIsNoSound) {
  Player.SetDisableDisplay(true);
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("pictures only.mp4"), nullptr)) << Player.LastErrMsg();
  EXPECT_GE(Player.VideoStreamIndex(), 0);
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psEnd); }));
  // Decoded and timed although shown nowhere: every picture of the 2 s clip is counted.
  const TPlaybackStats stats = Player.Stats();
  EXPECT_EQ(stats.PicturesShown + stats.PicturesDropped, 50);
  EXPECT_GE(stats.PicturesShown, 40);
  Player.Stop(true);

  ASSERT_TRUE(Player.Open(Clip("mp4"), nullptr)) << Player.LastErrMsg();
  EXPECT_EQ(Player.VideoStreamIndex(), -1);
  EXPECT_GE(Player.AudioStreamIndex(), 0);
}

TEST_F(FFPlayerTest, VerticalFlipShowsAndCapturesThePictureUpsideDown) {
  TRGBBitmap upright;
  TRGBBitmap flipped;
  for (bool flip : {false, true}) {
    TRecorder rec(Player);
    Player.SetVerticalFlip(flip);
    ASSERT_TRUE(Player.Open(Clip("mp4"), &Surface, true));
    ASSERT_TRUE(WaitFor([&] { return rec.Saw(psPause); }));
    Player.Seek(kSecond, {}, true);
    (flip ? flipped : upright) = Player.CurrentFrame();
    Player.Stop(true);
  }
  ASSERT_EQ(upright.Width, flipped.Width);
  ASSERT_EQ(upright.Height, flipped.Height);
  ASSERT_GT(upright.Height, 0);
  long same = 0;
  long mirrored = 0;
  for (int y = 0; y < upright.Height; ++y) {
    const uint8_t* a = upright.Row(y);
    const uint8_t* b = flipped.Row(y);
    const uint8_t* m = flipped.Row(upright.Height - 1 - y);
    for (int x = 0; x < upright.Width * 3; ++x) {
      same += std::abs(a[x] - b[x]);
      mirrored += std::abs(a[x] - m[x]);
    }
  }
  EXPECT_LT(mirrored * 4, same);
}

TEST_F(FFPlayerTest, AspectModesPlaceThePictureInTheArea) {
  // A wide area: 640 x 240 for a 320 x 240 picture.
  Player.SetScreenWidth(640);
  Player.SetScreenHeight(240);
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("mp4"), &Surface, true));
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psPause) && !Surface.Pictures().empty(); }));
  struct TCase {
    float Mode;
    TSurfaceRect Expected;
  };
  const TCase cases[] = {
      {-1.0f, {0, 0, 640, 240}},     // fill the area
      {1.777f, {107, 0, 426, 240}},  // forced 16:9, centred
      {0.0f, {160, 0, 320, 240}},    // the picture's own shape, centred
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    const size_t before = Surface.Pictures().size();
    Player.SetAspectRatio(c.Mode);
    ASSERT_TRUE(WaitFor([&] { return Surface.Pictures().size() > before; }));
    const TSurfaceRect r = Surface.Pictures().back().Rect;
    EXPECT_EQ(r.X, c.Expected.X);
    EXPECT_EQ(r.Y, c.Expected.Y);
    EXPECT_EQ(r.Width, c.Expected.Width);
    EXPECT_EQ(r.Height, c.Expected.Height);
  }
}

TEST_F(FFPlayerTest, HookChangesThePictureThatIsShown) {
  std::atomic<int> calls{0};
  std::atomic<int64_t> firstPts{-1};
  Player.OnHook = [&](void*, TRGBBitmap& ABitmap, int64_t APTS) {
    if (calls++ == 0)
      firstPts = APTS;
    std::fill(ABitmap.Bytes.begin(), ABitmap.Bytes.end(), 255);
  };
  Player.SetHook(true);
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("mp4"), &Surface, true));
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psPause); }));
  EXPECT_GE(calls.load(), 1);
  EXPECT_EQ(firstPts.load(), 0);
  const TRGBBitmap& bitmap = Player.CurrentFrame();
  ASSERT_GT(bitmap.Width, 0);
  long sum = 0;
  for (uint8_t b : bitmap.Bytes)
    sum += b;
  EXPECT_GT(sum / static_cast<long>(bitmap.Bytes.size()), 240);
}

TEST_F(FFPlayerTest, StepShowsTheNextPictureAndPausesAgain) {
  TRecorder rec(Player);
  ASSERT_TRUE(Player.Open(Clip("mp4"), &Surface, true));
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psPause); }));
  Serve(200);  // the two pictures of the paused opening are shown
  const size_t shown = Surface.Pictures().size();
  Player.StepToNextFrame();
  ASSERT_TRUE(WaitFor([&] { return rec.Saw(psStep); }));
  ASSERT_TRUE(WaitFor([&] { return Surface.Pictures().size() > shown; }));
  ASSERT_TRUE(WaitFor([&] { return Player.Paused(); }));
  Serve(300);
  EXPECT_TRUE(Player.Paused());
  EXPECT_LE(Surface.Pictures().size(), shown + 2);
  EXPECT_LT(Player.CurrentPTS(), 300000);
}

TEST_F(FFPlayerTest, NeitherASeekNorTheEndWaitsForPicturesThatWillNotCome) {
  // Filters that cannot be set up end the video thread at the first picture: no picture will
  // come, and neither a seek waiting for its picture nor the end may wait for one.
  TLogCapture log;
  Player.SetVideoFilters("no_such_filter");
  ASSERT_TRUE(Player.Open(Clip("mp4"), &Surface, true)) << Player.LastErrMsg();
  ASSERT_TRUE(WaitFor([&] { return log.Has(llError, "Cannot set up the video filters"); }));
  TWatchdog watchdog(60, [] { return std::string("a seek waiting for a picture"); });
  Player.Seek(kSecond, {}, true);
  Player.Seek(-0.5, {}, true);
  EXPECT_FALSE(Player.Seeking());
  // The sound plays on to the end, which comes although the pictures' packets found no taker.
  TRecorder rec(Player);
  Player.Resume();
  EXPECT_TRUE(WaitFor([&] { return rec.Saw(psEnd); }, 20000));
  EXPECT_TRUE(Surface.Pictures().empty());
}

TEST_F(FFPlayerTest, StoppingAtAnyMomentNeverHangs) {
  // A stop lands wherever the playback's threads are: opening the streams, reading, decoding the
  // first pictures, waiting for room or for a seek, paused, switching streams. Each stop must
  // end every thread; a wait that misses it hangs Stop, and the watchdog ends the test.
  struct TAction {
    const char* Name;
    std::function<void()> Do;
  };
  const TAction actions[] = {
      {"none", [] {}},
      {"pause", [&] { Player.TogglePause(); }},
      {"seek", [&] { Player.Seek(kSecond, {}, false); }},
      {"seek back", [&] { Player.Seek(-0.5, {}, false); }},
      {"step", [&] { Player.StepToNextFrame(); }},
      {"switch streams",
       [&] {
         Player.SetSubtitleStreamIndex(-1);
         if (Player.AudioStreamIndex() == 1)
           Player.SetAudioStreamIndex(2);
       }},
      {"stop without waiting", [&] { Player.Stop(false); }},
  };
  const char* clips[] = {"mkv", "broadcast.ts", "pictures only.mp4", "short.wav"};
  std::string where;
  std::mutex whereLock;
  TWatchdog watchdog(120, [&] {
    std::lock_guard<std::mutex> lock(whereLock);
    return where;
  });
  for (const char* clip : clips) {
    for (const TAction& action : actions) {
      for (bool paused : {false, true}) {
        for (int delayMs : {0, 3, 17}) {
          {
            std::lock_guard<std::mutex> lock(whereLock);
            where = std::string(clip) + ", " + action.Name + (paused ? ", paused" : "") +
                    ", after " + std::to_string(delayMs) + " ms";
          }
          SCOPED_TRACE(where);
          ASSERT_TRUE(Player.Open(Clip(clip), &Surface, paused)) << Player.LastErrMsg();
          action.Do();
          if (delayMs > 0)
            Serve(delayMs);
          Player.Stop(true);
          EXPECT_FALSE(Player.Playing());
        }
      }
    }
  }
}

}  // namespace
