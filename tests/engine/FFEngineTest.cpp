// The engine component: task list guards, scheduling over worker threads, stop, pause,
// resume, events and their threads, and a storm of random run control.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MediaFixtures.h"
#include "core/MainThreadQueue.h"
#include "engine/FFEngine.h"
#include "probe/AVProbe.h"

namespace {

// One event as a handler saw it.
struct TSeenTerminate {
  TTerminateInfo Info;
  std::thread::id Thread;
};

// Records events from any thread and lets the test wait for them on the main thread (serving
// the main-thread queue meanwhile, as every waiting main thread must).
class TEventLog {
 public:
  void Attach(TFFEngine& AEngine) {
    AEngine.SetOnTerminate([this](void*, const TTerminateInfo& AInfo) {
      std::lock_guard<std::mutex> g(FLock);
      FTerminates.push_back({AInfo, std::this_thread::get_id()});
    });
    AEngine.SetOnProgress([this](void*, PProgressInfo AInfo) {
      std::lock_guard<std::mutex> g(FLock);
      FProgress.push_back({*AInfo, std::this_thread::get_id()});
    });
  }

  std::vector<TSeenTerminate> Terminates() const {
    std::lock_guard<std::mutex> g(FLock);
    return FTerminates;
  }

  std::vector<std::pair<TProgressInfo, std::thread::id>> Progress() const {
    std::lock_guard<std::mutex> g(FLock);
    return FProgress;
  }

  bool HasFinal() const {
    std::lock_guard<std::mutex> g(FLock);
    return std::any_of(FTerminates.begin(), FTerminates.end(),
                       [](const TSeenTerminate& t) { return t.Info.TaskIndex == -1; });
  }

  void WaitForFinal() const {
    TMainThreadQueue::Instance().ServeUntil([this] { return HasFinal(); }, 5);
  }

 private:
  mutable std::mutex FLock;
  std::vector<TSeenTerminate> FTerminates;
  std::vector<std::pair<TProgressInfo, std::thread::id>> FProgress;
};

// Holds each task at its first decoded picture, inside OnCustomHook, until the test lets it
// go; afterwards the task asks for no further hook calls. The component's hook lock lets one
// task at a time into the handler, so the other started tasks wait at their first picture.
// Also keeps the order of first pictures ("s") and of the last progress reports ("e"), which a
// task makes just before it reports its end.
class THookGate {
 public:
  void Attach(TFFEngine& AEngine) {
    AEngine.SetOnCustomHook([this](void*, PHookInfo AInfo) {
      std::unique_lock<std::mutex> l(FLock);
      FSequence.push_back({'s', AInfo->TaskIndex});
      FArrived.insert(AInfo->TaskIndex);
      FChanged.notify_all();
      FChanged.wait(l, [&] { return FReleased.count(AInfo->TaskIndex) > 0 || FAll; });
      AInfo->StopHook = true;
    });
  }

  // Records the last progress report of a task; call from an OnProgress handler.
  void MarkEnd(int ATask) {
    std::lock_guard<std::mutex> g(FLock);
    FSequence.push_back({'e', ATask});
  }

  // Main thread: serves the main-thread queue until APredicate holds.
  void WaitUntil(const std::function<bool(const std::set<int>& AArrived)>& APredicate) {
    TMainThreadQueue::Instance().ServeUntil(
        [&] {
          std::lock_guard<std::mutex> g(FLock);
          return APredicate(FArrived);
        },
        5);
  }

  std::set<int> Arrived() const {
    std::lock_guard<std::mutex> g(FLock);
    return FArrived;
  }

  std::vector<std::pair<char, int>> Sequence() const {
    std::lock_guard<std::mutex> g(FLock);
    return FSequence;
  }

  void ReleaseAll() {
    std::lock_guard<std::mutex> g(FLock);
    FAll = true;
    FChanged.notify_all();
  }

 private:
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::set<int> FArrived;
  std::set<int> FReleased;
  std::vector<std::pair<char, int>> FSequence;
  bool FAll = false;
};

class FFEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::TClipSpec clipSpec;
    clipSpec.FormatName = "avi";
    clipSpec.DurationSec = 1.0;
    fixtures::TVideoSpec video;
    video.Codec = "mpeg4";
    video.Width = 160;
    video.Height = 120;
    clipSpec.Video = video;
    fixtures::TAudioSpec audio;
    audio.Codec = "libmp3lame";
    clipSpec.Audio.push_back(audio);
    FClip = FDir.File("clip.avi");
    fixtures::MakeClip(FClip, clipSpec);
    ASSERT_TRUE(FEngine.LoadAVLib("LibAV")) << FEngine.LastErrMsg();
  }

  void TearDown() override { ASSERT_TRUE(FEngine.LoadAVLib("LibAV")); }

  static TOutputOptions SmallOutput(bool AHook) {
    TOutputOptions o;
    o.VideoCodec = "mpeg4";
    o.AudioCodec = "mp2";
    o.CustomHook = AHook;
    return o;
  }

  // Adds ACount tasks converting the clip into out<i>.avi; returns their indexes.
  void AddTasks(int ACount, bool AHook) {
    for (int i = 0; i < ACount; ++i) {
      const int32_t index = FEngine.AddTask(FClip, nullptr);
      ASSERT_EQ(index, i) << FEngine.LastErrMsg();
      TOutputOptions o = SmallOutput(AHook);
      ASSERT_TRUE(FEngine.SetOutputFile(index, Output(i), &o)) << FEngine.LastErrMsg();
    }
  }

  std::string Output(int AIndex) const {
    return FDir.File("out" + std::to_string(AIndex) + ".avi");
  }

  // Each task index of the run reported exactly once, all of them, and the final event last.
  static void ExpectEachTaskOnceThenFinal(const std::vector<TSeenTerminate>& AEvents, int ATasks) {
    ASSERT_EQ(AEvents.size(), static_cast<size_t>(ATasks + 1));
    std::map<int, int> count;
    for (size_t i = 0; i + 1 < AEvents.size(); ++i)
      ++count[AEvents[i].Info.TaskIndex];
    for (int t = 0; t < ATasks; ++t)
      EXPECT_EQ(count[t], 1) << "task " << t;
    EXPECT_EQ(AEvents.back().Info.TaskIndex, -1);
    EXPECT_TRUE(AEvents.back().Info.Finished);
    EXPECT_FALSE(AEvents.back().Info.Exception);
  }

  // Two tasks on one worker: task 1 starts when task 0 ends. The run is paused from task 0's
  // last progress report (made after its last packet), so task 1 starts while the run is paused
  // and must convert nothing until the run is resumed (AResume) or stopped.
  void PauseFromTheLastReportOfTheFirstTask(bool AResume) {
    TFFEngine& engine = FEngine;
    TEventLog log;
    log.Attach(engine);
    std::atomic<bool> paused{false};
    std::atomic<int> reportsOfTask1{0};
    engine.SetOnProgress([&](void*, PProgressInfo AInfo) {
      if (AInfo->TaskIndex == 0 && AInfo->FileIndex == -1 && !paused.exchange(true))
        engine.Pause();
      if (AInfo->TaskIndex == 1)
        ++reportsOfTask1;
    });
    AddTasks(2, false);
    engine.Pause();  // before Start: a new run starts unpaused
    engine.Start(1);
    EXPECT_FALSE(engine.Paused());
    auto ended = [&log](int ATask) {
      const auto events = log.Terminates();
      return std::any_of(events.begin(), events.end(),
                         [ATask](const TSeenTerminate& e) { return e.Info.TaskIndex == ATask; });
    };
    TMainThreadQueue::Instance().ServeUntil([&] { return ended(0); }, 5);
    ASSERT_TRUE(paused.load());
    EXPECT_TRUE(engine.Paused());
    // Converting the whole clip takes a fraction of this; a held task ends nothing meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    TMainThreadQueue::Instance().ServeUntil(
        [&] { return ended(1) || std::chrono::steady_clock::now() >= until; }, 10);
    EXPECT_FALSE(ended(1));
    EXPECT_FALSE(log.HasFinal());
    EXPECT_EQ(reportsOfTask1.load(), 0);
    if (AResume) {
      engine.Resume();
      EXPECT_FALSE(engine.Paused());
    } else {
      engine.Stop(true);
    }
    log.WaitForFinal();
    const auto events = log.Terminates();
    ExpectEachTaskOnceThenFinal(events, 2);
    for (const auto& e : events) {
      EXPECT_FALSE(e.Info.Exception) << e.Info.ExceptionMsg;
      if (e.Info.TaskIndex == 1) {
        EXPECT_EQ(e.Info.Finished, AResume);
      }
    }
    if (AResume) {
      EXPECT_GT(reportsOfTask1.load(), 0);
    } else {
      EXPECT_EQ(reportsOfTask1.load(), 0);
    }
  }

  fixtures::TFixtureDir FDir;
  std::string FClip;
  TFFEngine FEngine;
};

TEST_F(FFEngineTest, ThreeThreadsRunFiveTasksInListOrder) {
  TEventLog log;
  log.Attach(FEngine);
  THookGate gate;
  gate.Attach(FEngine);
  // Progress on the workers: the last report of a task comes before its end is reported.
  FEngine.TriggerEventInMainThread = false;
  FEngine.SetOnProgress([&](void*, PProgressInfo AInfo) {
    if (AInfo->FileIndex == -1)
      gate.MarkEnd(AInfo->TaskIndex);
  });
  AddTasks(5, true);

  FEngine.Start(3);
  // One task sits in the gate, the two others wait for it at their first picture: three
  // tasks convert at once, and none can end.
  gate.WaitUntil(
      [](const std::set<int>& AArrived) { return !AArrived.empty() && RunningTaskCount() == 3; });
  const std::set<int> first = gate.Arrived();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_LE(*first.begin(), 2);
  EXPECT_TRUE(log.Terminates().empty());

  gate.ReleaseAll();
  log.WaitForFinal();

  // Task 3 starts only after one task ended, task 4 after two; never more than three run.
  int started = 0;
  int ended = 0;
  std::map<int, int> endsBeforeStart;
  for (const auto& [kind, task] : gate.Sequence()) {
    if (kind == 's') {
      ++started;
      endsBeforeStart[task] = ended;
    } else {
      ++ended;
    }
    EXPECT_LE(started - ended, 3);
  }
  EXPECT_EQ(started, 5);
  EXPECT_EQ(ended, 5);
  EXPECT_GE(endsBeforeStart[3], 1);
  EXPECT_GE(endsBeforeStart[4], 2);

  const auto events = log.Terminates();
  ExpectEachTaskOnceThenFinal(events, 5);
  for (const auto& e : events) {
    EXPECT_NE(e.Thread, std::this_thread::get_id()) << "task " << e.Info.TaskIndex;
    EXPECT_TRUE(e.Info.Finished) << "task " << e.Info.TaskIndex;
  }
  EXPECT_TRUE(FEngine.Terminated());
  for (int i = 0; i < 5; ++i)
    EXPECT_GT(std::filesystem::file_size(Output(i)), 0u);
}

TEST_F(FFEngineTest, NoThreadsConvertInsideStartOnTheCallingThread) {
  TEventLog log;
  log.Attach(FEngine);
  AddTasks(2, false);

  FEngine.Start(0);
  const auto events = log.Terminates();
  ASSERT_EQ(events.size(), 3u);
  const int expected[] = {0, 1, -1};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i].Info.TaskIndex, expected[i]);
    EXPECT_TRUE(events[i].Info.Finished);
    EXPECT_FALSE(events[i].Info.Exception) << events[i].Info.ExceptionMsg;
    EXPECT_EQ(events[i].Thread, std::this_thread::get_id());
  }
  EXPECT_TRUE(FEngine.Terminated());
  // Progress ran on this thread too, task by task.
  const auto progress = log.Progress();
  ASSERT_FALSE(progress.empty());
  for (const auto& [info, thread] : progress) {
    EXPECT_EQ(thread, std::this_thread::get_id());
    EXPECT_TRUE(info.TaskIndex == 0 || info.TaskIndex == 1);
  }
}

TEST_F(FFEngineTest, EachEndEventTellsTheCauseOfItsTasksEnd) {
  TEventLog log;
  log.Attach(FEngine);
  const std::string folder = FDir.File("gone");
  std::filesystem::create_directory(folder);
  ASSERT_EQ(FEngine.AddTask(FClip, nullptr), 0);
  TOutputOptions o = SmallOutput(false);
  ASSERT_TRUE(FEngine.SetOutputFile(0, folder + "/out.avi", &o)) << FEngine.LastErrMsg();
  std::filesystem::remove(folder);
  ASSERT_EQ(FEngine.AddTask(FClip, nullptr), 1);
  o = SmallOutput(false);
  o.VideoCodec = "mpeg1video";
  o.FrameSize = {4112, 4096};
  ASSERT_TRUE(FEngine.SetOutputFile(1, FDir.File("big.mpg"), &o)) << FEngine.LastErrMsg();
  FEngine.Start(0);
  const auto events = log.Terminates();
  ASSERT_EQ(events.size(), 3u);
  const TTerminateInfo& gone = events[0].Info;
  EXPECT_TRUE(gone.Exception);
  EXPECT_EQ(gone.ExceptionMsg, folder + "/out.avi: No such file or directory");
  EXPECT_EQ(gone.Cause, TEndCause::OutputUnwritable);
  EXPECT_EQ(gone.OutputProblem, TOutputProblem::FolderMissing);
  const TTerminateInfo& big = events[1].Info;
  EXPECT_TRUE(big.Exception);
  EXPECT_EQ(big.Cause, TEndCause::EncoderRefused);
  EXPECT_EQ(big.RefusedSetting, TRefusedSetting::FrameSize);
  EXPECT_EQ(events[2].Info.Cause, TEndCause::Finished);
}

TEST_F(FFEngineTest, StopWaitsForTheRunningTaskAndReportsNeverStartedOnes) {
  TEventLog log;
  log.Attach(FEngine);
  // The running task's first picture waits for a call that only Stop's wait serves, so the
  // task is mid-conversion when Stop asks it to end.
  FEngine.SetOnCustomHook([](void*, PHookInfo AInfo) {
    if (AInfo->FrameNumber == 1)
      TMainThreadQueue::Instance().Synchronize([] {});
  });
  AddTasks(3, true);

  FEngine.Start(1);
  FEngine.Stop(true);
  log.WaitForFinal();

  const auto events = log.Terminates();
  ExpectEachTaskOnceThenFinal(events, 3);
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    const TTerminateInfo& info = events[i].Info;
    EXPECT_FALSE(info.Finished) << "task " << info.TaskIndex;
    EXPECT_FALSE(info.Exception) << info.ExceptionMsg;
    EXPECT_EQ(info.Cause, info.TaskIndex == 0 ? TEndCause::Stopped : TEndCause::NotStarted)
        << "task " << info.TaskIndex;
  }
  EXPECT_EQ(events.back().Info.Cause, TEndCause::Finished);
  // None leaves an output: the stopped task was stopped at its first picture, before it wrote
  // a packet (a file without a stream plays nowhere), and the others never started.
  EXPECT_FALSE(std::filesystem::exists(Output(0)));
  EXPECT_FALSE(std::filesystem::exists(Output(1)));
  EXPECT_FALSE(std::filesystem::exists(Output(2)));
}

TEST_F(FFEngineTest, GuardsRefuseBuildingWhileWorking) {
  THookGate gate;
  gate.Attach(FEngine);
  AddTasks(2, true);
  FEngine.Start(1);
  gate.WaitUntil([](const std::set<int>& AArrived) { return AArrived.count(0) > 0; });

  TOutputOptions o = SmallOutput(false);
  TInputOptions in;
  const struct {
    const char* guard;
    std::function<void()> call;
  } cases[] = {
      {"AddTask", [&] { FEngine.AddTask(FClip, nullptr); }},
      {"AddTask", [&] { FEngine.AddTask(FClip, std::string("TimeStart=0")); }},
      {"AddInputFile", [&] { FEngine.AddInputFile(0, FClip, &in); }},
      {"SetOutputFile", [&] { FEngine.SetOutputFile(0, Output(9), &o); }},
      {"RemoveTask", [&] { FEngine.RemoveTask(0); }},
      {"Exchange", [&] { FEngine.Exchange(0, 1); }},
      {"StartTask", [&] { FEngine.Start(1); }},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.guard << " did not raise";
    } catch (const FFmpegException& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Cannot ") + c.guard + " while working.");
    }
  }
  try {
    FEngine.ClearTasks();
    ADD_FAILURE() << "ClearTasks did not raise";
  } catch (const FFmpegException& e) {
    EXPECT_STREQ(e.what(), "Cannot ClearTasks while working.");
  }
  EXPECT_EQ(FEngine.TasksCount(), 2);

  gate.ReleaseAll();
  TMainThreadQueue::Instance().ServeUntil([&] { return FEngine.Terminated(); }, 5);
  // After the run, building still needs ClearTasks first.
  try {
    FEngine.AddTask(FClip, nullptr);
    ADD_FAILURE() << "AddTask after the run did not raise";
  } catch (const FFmpegException& e) {
    EXPECT_STREQ(e.what(), "Cannot AddTask while working.");
  }
  FEngine.ClearTasks();
  EXPECT_EQ(FEngine.TasksCount(), 0);
  EXPECT_FALSE(FEngine.Working());
  EXPECT_EQ(FEngine.AddTask(FClip, nullptr), 0) << FEngine.LastErrMsg();
}

TEST_F(FFEngineTest, ProgressIntervalHasAFloorOf100) {
  const std::pair<int, int> cases[] = {{50, 100}, {100, 100}, {0, 100},
                                       {-7, 100}, {101, 101}, {500, 500}};
  for (const auto& [given, stored] : cases) {
    FEngine.SetProgressInterval(given);
    EXPECT_EQ(FEngine.ProgressInterval(), stored) << given;
  }
}

TEST_F(FFEngineTest, UnopenableInputIsNeverAdded) {
  AddTasks(1, false);
  const std::string missing = FDir.File("missing.avi");
  const std::string random = FDir.File("random.avi");
  fixtures::MakeRandomFile(random, 4096);
  for (const std::string& name : {missing, random}) {
    EXPECT_EQ(FEngine.AddTask(name, nullptr), -1) << name;
    EXPECT_FALSE(FEngine.LastErrMsg().empty());
    EXPECT_EQ(FEngine.TasksCount(), 1);
  }
}

TEST_F(FFEngineTest, TasksHoldAtMostCustomMaxFiles) {
  FEngine.CustomMaxFiles = 1;
  ASSERT_EQ(FEngine.AddTask(FClip, nullptr), 0) << FEngine.LastErrMsg();
  EXPECT_FALSE(FEngine.AddInputFile(0, FClip, static_cast<PInputOptions>(nullptr)));
  EXPECT_EQ(FEngine.LastErrMsg(), "max input files 1 reached");
  TOutputOptions o = SmallOutput(false);
  ASSERT_TRUE(FEngine.SetOutputFile(0, Output(0), &o)) << FEngine.LastErrMsg();
  TOutputOptions o2 = SmallOutput(false);
  EXPECT_FALSE(FEngine.SetOutputFile(0, Output(1), &o2));
  EXPECT_EQ(FEngine.LastErrMsg(), "max output files 1 reached");

  for (int bad : {0, 513}) {
    FEngine.CustomMaxFiles = bad;
    EXPECT_EQ(FEngine.AddTask(FClip, nullptr), -1) << bad;
    EXPECT_FALSE(FEngine.LastErrMsg().empty());
  }
  EXPECT_EQ(FEngine.TasksCount(), 1);
}

TEST_F(FFEngineTest, AddTaskNeedsTheLibraries) {
  FEngine.UnloadAVLib();
  EXPECT_FALSE(FEngine.AVLibLoaded());
  EXPECT_EQ(FEngine.AddTask(FClip, nullptr), -1);
  EXPECT_FALSE(FEngine.LastErrMsg().empty());
  EXPECT_EQ(FEngine.TasksCount(), 0);
  ASSERT_TRUE(FEngine.LoadAVLib("LibAV"));
  EXPECT_TRUE(FEngine.AVLibLoaded());
  EXPECT_EQ(FEngine.AddTask(FClip, nullptr), 0) << FEngine.LastErrMsg();
}

TEST_F(FFEngineTest, EmptyListReportsTheFinalEventAtOnce) {
  for (int threads : {0, 2}) {
    SCOPED_TRACE(threads);
    TEventLog log;
    log.Attach(FEngine);
    FEngine.Start(threads);
    if (threads == 0) {
      EXPECT_TRUE(log.HasFinal());
    }
    log.WaitForFinal();
    EXPECT_TRUE(FEngine.Terminated());
    ExpectEachTaskOnceThenFinal(log.Terminates(), 0);
    FEngine.ClearTasks();
  }
}

TEST_F(FFEngineTest, ProgressReachesTheMainThreadWithTheTaskPosition) {
  TEventLog log;
  log.Attach(FEngine);
  AddTasks(3, false);
  FEngine.Exchange(0, 2);  // positions, not creation order, name the tasks
  FEngine.Start(2);
  log.WaitForFinal();
  const auto progress = log.Progress();
  std::set<int> seen;
  for (const auto& [info, thread] : progress) {
    EXPECT_EQ(thread, std::this_thread::get_id());
    seen.insert(info.TaskIndex);
  }
  // Every task makes at least its last report.
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
  ExpectEachTaskOnceThenFinal(log.Terminates(), 3);
}

TEST_F(FFEngineTest, FailingTaskReportsItsErrorAndTheRunGoesOn) {
  TEventLog log;
  log.Attach(FEngine);
  ASSERT_EQ(FEngine.AddTask(FClip, nullptr), 0);  // no output: fails at start
  ASSERT_EQ(FEngine.AddTask(FClip, nullptr), 1);
  TOutputOptions o = SmallOutput(false);
  ASSERT_TRUE(FEngine.SetOutputFile(1, Output(1), &o)) << FEngine.LastErrMsg();
  FEngine.Start(1);
  log.WaitForFinal();
  const auto events = log.Terminates();
  ExpectEachTaskOnceThenFinal(events, 2);
  for (const auto& e : events) {
    if (e.Info.TaskIndex == 0) {
      EXPECT_TRUE(e.Info.Exception);
      EXPECT_FALSE(e.Info.Finished);
      EXPECT_EQ(e.Info.ExceptionMsg, "At least one output file must be specified");
    } else if (e.Info.TaskIndex == 1) {
      EXPECT_TRUE(e.Info.Finished);
    }
  }
}

TEST_F(FFEngineTest, TextFormsBuildTheRecords) {
  std::set<int> hooked;
  FEngine.SetOnCustomHook([&](void*, PHookInfo AInfo) {
    hooked.insert(AInfo->TaskIndex);
    AInfo->StopHook = true;
  });
  ASSERT_EQ(FEngine.AddTask(FClip, std::string("TimeStart=0")), 0) << FEngine.LastErrMsg();
  ASSERT_TRUE(FEngine.SetOutputFile(0, Output(0), std::string("Hook\nvcodec=mpeg4\nacodec=mp2")))
      << FEngine.LastErrMsg();
  FEngine.Start(0);
  EXPECT_EQ(hooked, (std::set<int>{0}));
}

TEST_F(FFEngineTest, TaskProbeDescribesTheInputForTheLifeOfTheTask) {
  AddTasks(1, false);
  TAVProbe* probe = FEngine.TaskAVProbe(0, 0);
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->StreamCount(), 2);
  const std::string text = probe->FileInfoText();
  EXPECT_NE(text.find("File Name: " + FClip), std::string::npos) << text;
  EXPECT_NE(text.find("Format Name: avi"), std::string::npos) << text;
  EXPECT_NEAR(static_cast<double>(probe->FileStreamInfo().Duration), 1e6, 1e5);
  EXPECT_EQ(FEngine.TaskAVProbe(0, 1), nullptr);
  EXPECT_EQ(FEngine.TaskAVProbe(1, 0), nullptr);
  FEngine.Start(0);
  EXPECT_EQ(probe->StreamCount(), 2);
  EXPECT_EQ(probe->FileInfoText(), text);
}

// Descriptors the process holds right now.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

TEST_F(FFEngineTest, ListedTasksHoldNoFileAndCreateNone) {
  const std::string folder = FDir.File("outputs");
  std::filesystem::create_directory(folder);
  auto output = [&folder](int AIndex) { return folder + "/out" + std::to_string(AIndex) + ".avi"; };
  // The libraries open what they keep for the process on first use.
  ASSERT_EQ(FEngine.AddTask(FClip, nullptr), 0);
  FEngine.RemoveTask(0);
  const int before = OpenDescriptors();
  constexpr int kTasks = 500;
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_EQ(FEngine.AddTask(FClip, nullptr), i) << FEngine.LastErrMsg();
    TOutputOptions o = SmallOutput(false);
    ASSERT_TRUE(FEngine.SetOutputFile(i, output(i), &o)) << FEngine.LastErrMsg();
    ASSERT_EQ(OpenDescriptors(), before) << "task " << i;
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(FEngine.TaskAVProbe(kTasks - 1, 0)->StreamCount(), 2);
  // The files are opened and created when the tasks run.
  while (FEngine.TasksCount() > 2)
    FEngine.RemoveTask(FEngine.TasksCount() - 1);
  TEventLog log;
  log.Attach(FEngine);
  FEngine.Start(0);
  ExpectEachTaskOnceThenFinal(log.Terminates(), 2);
  for (int i = 0; i < 2; ++i)
    EXPECT_GT(std::filesystem::file_size(output(i)), 0u);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(FFEngineTest, RemoveAndExchangeMoveTasks) {
  AddTasks(3, false);
  TAVProbe* first = FEngine.TaskAVProbe(0, 0);
  TAVProbe* last = FEngine.TaskAVProbe(2, 0);
  FEngine.Exchange(0, 2);
  EXPECT_EQ(FEngine.TaskAVProbe(0, 0), last);
  EXPECT_EQ(FEngine.TaskAVProbe(2, 0), first);
  FEngine.RemoveTask(0);
  EXPECT_EQ(FEngine.TasksCount(), 2);
  EXPECT_EQ(FEngine.TaskAVProbe(1, 0), first);
  FEngine.RemoveTask(7);  // out of range: nothing
  FEngine.Exchange(0, 9);
  EXPECT_EQ(FEngine.TasksCount(), 2);
}

TEST_F(FFEngineTest, PauseHoldsWorkersUntilResume) {
  TEventLog log;
  log.Attach(FEngine);
  THookGate gate;
  gate.Attach(FEngine);
  AddTasks(2, true);
  FEngine.Start(2);
  gate.WaitUntil(
      [](const std::set<int>& AArrived) { return !AArrived.empty() && RunningTaskCount() == 2; });
  FEngine.Pause();
  gate.ReleaseAll();
  // Paused workers end nothing; serve a while to give them the chance to misbehave.
  for (int i = 0; i < 10; ++i)
    TMainThreadQueue::Instance().CheckSynchronize(10);
  EXPECT_TRUE(log.Terminates().empty());
  FEngine.Resume();
  log.WaitForFinal();
  const auto events = log.Terminates();
  ExpectEachTaskOnceThenFinal(events, 2);
  for (const auto& e : events)
    EXPECT_TRUE(e.Info.Finished);
}

TEST_F(FFEngineTest, PauseHoldsATaskThatStartsWhileTheRunIsPaused) {
  for (const bool resume : {true, false}) {
    SCOPED_TRACE(resume ? "resumed" : "stopped");
    FEngine.ClearTasks();
    PauseFromTheLastReportOfTheFirstTask(resume);
  }
}

TEST_F(FFEngineTest, DestroyingARunningComponentStopsAndWaits) {
  auto engine = std::make_unique<TFFEngine>();
  std::atomic<int> ends{0};
  engine->SetOnTerminate([&](void*, const TTerminateInfo&) { ++ends; });
  engine->SetOnProgress([](void*, PProgressInfo) {});
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(engine->AddTask(FClip, nullptr), i) << engine->LastErrMsg();
    TOutputOptions o = SmallOutput(false);
    ASSERT_TRUE(engine->SetOutputFile(i, Output(i), &o)) << engine->LastErrMsg();
  }
  engine->Start(2);
  engine.reset();
  // Every task and the run reported their end before the destructor returned.
  EXPECT_EQ(ends.load(), 5);
}

TEST_F(FFEngineTest, StopFromAProgressHandlerDoesNotWaitForItself) {
  TEventLog log;
  log.Attach(FEngine);
  bool stopped = false;
  FEngine.SetOnProgress([&](void*, PProgressInfo) {
    if (!stopped) {
      stopped = true;
      FEngine.Stop(true);
    }
  });
  AddTasks(3, false);
  FEngine.Start(0);
  log.WaitForFinal();
  ExpectEachTaskOnceThenFinal(log.Terminates(), 3);
  EXPECT_TRUE(stopped);
}

TEST_F(FFEngineTest, ClearTasksFromInsideAHandlerIsRefused) {
  std::string refused;
  bool final = false;
  FEngine.SetOnTerminate([&](void*, const TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex != -1)
      return;
    final = true;
    try {
      FEngine.ClearTasks();
    } catch (const FFmpegException& e) {
      refused = e.what();
    }
  });
  AddTasks(1, false);
  FEngine.Start(0);
  EXPECT_TRUE(final);
  EXPECT_EQ(refused, "Cannot ClearTasks while working.");
  EXPECT_EQ(FEngine.TasksCount(), 1);
  FEngine.ClearTasks();  // outside the handler it works
  EXPECT_EQ(FEngine.TasksCount(), 0);
}

TEST_F(FFEngineTest, StormOfRandomControlEndsEveryTaskOnce) {
  // Longer tasks than the other tests', so that the control calls meet running workers.
  fixtures::TClipSpec clipSpec;
  clipSpec.FormatName = "avi";
  clipSpec.DurationSec = 3.0;
  fixtures::TVideoSpec video;
  video.Codec = "mpeg4";
  video.Width = 160;
  video.Height = 120;
  clipSpec.Video = video;
  clipSpec.Audio.emplace_back();
  clipSpec.Audio.back().Codec = "libmp3lame";
  const std::string clip = FDir.File("storm.avi");
  fixtures::MakeClip(clip, clipSpec);
  std::mt19937 random(20240611);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TFFEngine engine;
    TEventLog log;
    log.Attach(engine);
    engine.SetProgressInterval(100);
    for (int i = 0; i < 20; ++i) {
      ASSERT_EQ(engine.AddTask(clip, nullptr), i) << engine.LastErrMsg();
      TOutputOptions o = SmallOutput(false);
      ASSERT_TRUE(engine.SetOutputFile(
          i, FDir.File("storm" + std::to_string(round) + "_" + std::to_string(i) + ".avi"), &o))
          << engine.LastErrMsg();
    }
    engine.Start(2);
    const int steps = 5 + static_cast<int>(random() % 30);
    for (int s = 0; s < steps && !engine.Terminated(); ++s) {
      switch (random() % 4) {
        case 0:
          engine.Pause();
          break;
        case 1:
          engine.Resume();
          break;
        default:
          TMainThreadQueue::Instance().CheckSynchronize(static_cast<int>(random() % 15));
      }
    }
    // Round 0 stops without waiting (the final wait does), the others wait.
    if (round == 0) {
      engine.Stop(false);
      engine.Resume();
    } else if (round == 1) {
      engine.Stop(true);
    } else {
      engine.Resume();
    }
    log.WaitForFinal();
    ExpectEachTaskOnceThenFinal(log.Terminates(), 20);
    for (const auto& e : log.Terminates())
      EXPECT_FALSE(e.Info.Exception) << e.Info.ExceptionMsg;
  }
}

}  // namespace
