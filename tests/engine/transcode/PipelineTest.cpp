// The run as stages on threads of their own: the output depends on the input and the settings
// alone, whatever the stages' timing; a stop, a pause, an error and the limits end every stage.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "OutputInspection.h"
#include "TaskTestSupport.h"
#include "core/MainThreadQueue.h"
#include "engine/task/FFmpegTask.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/crc.h>
}

namespace {

// The packets of a file in the order the file holds them: stream, times, flags, size and a
// checksum of the data, one line each. (Containers such as Matroska also write a random
// identity and the date into the file, so the files themselves differ.)
std::vector<std::string> PacketList(const std::string& APath) {
  std::vector<std::string> list;
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, APath.c_str(), nullptr, nullptr) < 0)
    return list;
  AVPacket* pkt = av_packet_alloc();
  while (pkt && av_read_frame(ctx, pkt) >= 0) {
    list.push_back(std::to_string(pkt->stream_index) + " " + std::to_string(pkt->pts) + " " +
                   std::to_string(pkt->dts) + " " + std::to_string(pkt->duration) + " " +
                   std::to_string(pkt->flags) + " " + std::to_string(pkt->size) + " " +
                   std::to_string(av_crc(av_crc_get_table(AV_CRC_32_IEEE), 0, pkt->data,
                                         static_cast<size_t>(pkt->size))));
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&ctx);
  return list;
}

// A conversion: its inputs, the output's options, the output's name.
struct TSettingsCase {
  const char* Name;
  std::vector<std::string> Inputs;  // names of standard clips, "short.wav" for a 1 s WAV
  const char* Lines;                // the output's further options
  bool Join = false;
  const char* Output = "out.mkv";
};

void PrintTo(const TSettingsCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

// How the stages are held up: none, the pictures' decoding (a custom hook that waits a little
// on every picture), or the writing and the picture conversion (a progress handler and a
// preview handler that wait).
enum class TDelay { None, Decoding, WritingAndPictures };

class DeterministicOutput : public ::testing::TestWithParam<TSettingsCase> {
 protected:
  // Converts the case's inputs into ADir with ADelay; returns the output's path.
  std::string Run(fixtures::TFixtureDir& ADir, TDelay ADelay, const std::string& ATag) {
    const TSettingsCase& c = GetParam();
    TFFmpeg task(20);
    for (const std::string& name : c.Inputs) {
      const std::string path =
          name == "short.wav" ? ShortSound(ADir) : TClips::Instance().Path(name);
      EXPECT_TRUE(task.AddInputFile(path, nullptr)) << task.LastErrMsg();
    }
    TOutputOptions oo = OutputOptionsFromText(c.Lines);
    oo.Join = c.Join;
    oo.CustomHook = ADelay == TDelay::Decoding;
    const std::string out = ADir.File(ATag + "_" + c.Output);
    EXPECT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
    std::mt19937 random(7);
    std::mutex randomLock;
    if (ADelay == TDelay::Decoding) {
      task.OnCustomHook = [&](TCustomFFmpeg*, THookInfo& AInfo) {
        int ms = 0;
        {
          std::lock_guard<std::mutex> lock(randomLock);
          ms = static_cast<int>(random() % 4);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        AInfo.Update = false;
      };
    }
    if (ADelay == TDelay::WritingAndPictures) {
      // A report after every packet written, each taking a while.
      task.ProgressInterval = 0;
      task.OnProgress = [](TCustomFFmpeg*, const TProgressInfo&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      };
      task.SetPreviewBitmap(true);
      task.OnPreviewBitmap = [](TCustomFFmpeg*, const TPreviewInfo&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
      };
    }
    std::string error;
    EXPECT_TRUE(RunTaskThreaded(task, &error)) << error;
    return out;
  }

  static std::string ShortSound(fixtures::TFixtureDir& ADir) {
    const std::string path = ADir.File("short.wav");
    if (!FileExists(path)) {
      fixtures::TClipSpec sound = fixtures::StandardSpec("wav");
      sound.DurationSec = 1.0;
      fixtures::MakeClip(path, sound);
    }
    return path;
  }
};

TEST_P(DeterministicOutput, WhateverTheStagesTiming) {
  fixtures::TFixtureDir dir;
  const std::vector<std::string> plain = PacketList(Run(dir, TDelay::None, "plain"));
  ASSERT_GT(plain.size(), 10u);
  EXPECT_EQ(PacketList(Run(dir, TDelay::Decoding, "decoding")), plain)
      << "slow decoding changed the output";
  EXPECT_EQ(PacketList(Run(dir, TDelay::WritingAndPictures, "writing")), plain)
      << "slow writing and picture conversion changed the output";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DeterministicOutput,
    ::testing::Values(
        // Pictures, two sound streams and subtitles, each on its own path.
        TSettingsCase{"EveryStreamEncoded", {"mkv"}, "vcodec=mpeg4\nacodec=libmp3lame"},
        TSettingsCase{"CopiedSound", {"mp4"}, "vcodec=mpeg4\nacodec=copy"},
        TSettingsCase{"PictureLimit", {"mp4"}, "vcodec=mpeg4\nacodec=mp2\nvframes=20"},
        TSettingsCase{"SoundLimit", {"mp4"}, "vcodec=mpeg4\nacodec=mp2\naframes=15"},
        TSettingsCase{"SizeLimit", {"mp4"}, "vcodec=mpeg4\nacodec=mp2\nb=800000\nfs=30000"},
        TSettingsCase{"Joined", {"mp4", "avi", "mp4"}, "vcodec=mpeg4\nacodec=mp2", true},
        // The limit falls in the second input, before the switch to the third.
        TSettingsCase{"JoinedPictureLimit",
                      {"mp4", "avi", "mp4"},
                      "vcodec=mpeg4\nacodec=mp2\nvframes=70",
                      true},
        TSettingsCase{"Shortest",
                      {"mp4", "short.wav"},
                      "vcodec=mpeg4\nacodec=mp2\nmap=0.0\nmap=1.0\nshortest=1"},
        TSettingsCase{"AviOutput", {"mp4"}, "vcodec=mpeg4\nacodec=libmp3lame", false, "out.avi"}),
    [](const ::testing::TestParamInfo<TSettingsCase>& i) { return std::string(i.param.Name); });

// Holds the decoding stage inside the custom hook at its first picture until the test lets it
// go, so that the stop arrives while the stages after it wait for pictures and the reader
// waits for room.
TEST(Pipeline, StopWhileAStageIsHeldEndsEveryStageWithAClosedOutput) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  TOutputOptions oo = OutputOptionsFromText("vcodec=mpeg4\nacodec=mp2");
  oo.CustomHook = true;
  const std::string out = dir.File("held.mkv");
  ASSERT_TRUE(task.SetOutputFile(out, &oo));
  std::mutex lock;
  std::condition_variable changed;
  int pictures = 0;
  bool released = false;
  task.OnCustomHook = [&](TCustomFFmpeg*, THookInfo& AInfo) {
    AInfo.Update = false;
    std::unique_lock<std::mutex> guard(lock);
    if (++pictures == 5) {
      changed.notify_all();
      changed.wait(guard, [&] { return released; });
    }
  };
  ASSERT_TRUE(task.StartConvert(true, tpNormal));
  {
    std::unique_lock<std::mutex> guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(60), [&] { return pictures >= 5; }));
  }
  task.Stop(false);
  {
    std::lock_guard<std::mutex> guard(lock);
    released = true;
  }
  changed.notify_all();
  TMainThreadQueue::Instance().ServeUntil([&task] { return task.Terminated(); }, 5);
  task.Stop(true);
  EXPECT_FALSE(task.Finished());
  EXPECT_FALSE(task.FatalException()) << task.FatalMessage();
  EXPECT_LT(pictures, 50) << "no picture was decoded after the stop";
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_TRUE(s.Opened) << "the output was closed with its trailer";
  ASSERT_NE(s.First(AVMEDIA_TYPE_VIDEO), nullptr);
  EXPECT_LT(s.First(AVMEDIA_TYPE_VIDEO)->Frames(), 50);
}

// While paused no stage goes on: no picture reaches the decoding stage's hook.
TEST(Pipeline, PauseHoldsEveryStage) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  fixtures::TClipSpec tenSeconds = fixtures::StandardSpec("avi");
  tenSeconds.DurationSec = 10.0;
  const std::string clip = dir.File("ten.avi");
  fixtures::MakeClip(clip, tenSeconds);
  ASSERT_TRUE(task.AddInputFile(clip, nullptr));
  TOutputOptions oo = OutputOptionsFromText("vcodec=mpeg4\nacodec=mp2");
  oo.CustomHook = true;
  ASSERT_TRUE(task.SetOutputFile(dir.File("paused.mkv"), &oo));
  std::atomic<int> pictures{0};
  task.OnCustomHook = [&pictures](TCustomFFmpeg*, THookInfo& AInfo) {
    AInfo.Update = false;
    ++pictures;
  };
  ASSERT_TRUE(task.StartConvert(true, tpNormal, true));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(pictures.load(), 0) << "a task started paused decodes nothing";
  task.Resume();
  TMainThreadQueue::Instance().ServeUntil(
      [&] { return pictures.load() >= 20 || task.Terminated(); }, 2);
  task.Pause();
  // Stages finish the item they hold; then nothing moves.
  int held = pictures.load();
  for (int quiet = 0, slices = 0; quiet < 3 && slices < 100; ++slices) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    quiet = pictures.load() == held ? quiet + 1 : 0;
    held = pictures.load();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(pictures.load(), held) << "pictures were decoded while paused";
  EXPECT_LT(held, 250);
  task.Resume();
  std::string error;
  TMainThreadQueue::Instance().ServeUntil([&task] { return task.Terminated(); }, 5);
  task.Stop(true);
  EXPECT_TRUE(task.Finished()) << task.FatalMessage();
  EXPECT_EQ(pictures.load(), 250);
}

// An error in the last stage (the file may grow no further) ends the stages before it too,
// whichever of them waits for room or for data, and is the task's message.
TEST(Pipeline, ErrorInTheWriterEndsEveryStage) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  TOutputOptions oo = OutputOptionsFromText("vcodec=mpeg4\nacodec=mp2\nb=2000000");
  ASSERT_TRUE(task.SetOutputFile(dir.File("large.avi"), &oo)) << task.LastErrMsg();
  // Files of this process may not grow beyond 64 KiB while the task runs; a write beyond
  // fails instead of raising the signal.
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  void (*previousHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool finished = RunTaskThreaded(task, &error);
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(finished);
  EXPECT_TRUE(task.FatalException());
  EXPECT_NE(error.find("av_interleaved_write_frame()"), std::string::npos) << error;
}

}  // namespace
