// Logger: level mapping, joining library pieces into lines per thread, filtering and
// delivery on the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "core/FFLogger.h"
#include "core/FFmpegLoader.h"
#include "core/MainThreadQueue.h"
#include "core/TextFormat.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Fixture for the tests that touch the logger singleton. It loads the engine libraries before each
// test, because these tests call library functions such as av_log_get_level and
// av_default_item_name. It sets the level to llInfo before and after each test, so a level changed
// by OptLogLevel or SetLogLevel does not carry into the next test.
struct LoggerFixture : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(TFFmpegLoader::Instance().Load(kEngineLibraries));
    TFFLogger::Instance().SetLogLevel(llInfo);
  }
  void TearDown() override { TFFLogger::Instance().SetLogLevel(llInfo); }
};

// Feeds the library callback as av_log would.
void Piece(void* ctx, int level, const char* fmt, ...) {
  // AVLogCallback takes its arguments as a va_list, so the variadic arguments are packed here the
  // same way the library hands them to a log callback.
  va_list ap;
  va_start(ap, fmt);
  TFFLogger::AVLogCallback(ctx, level, fmt, ap);
  va_end(ap);
}

}  // namespace

// The table pairs each level with a library number, with the numbers 8 apart. The extra checks
// show that AVToLevel maps an in-between number down to the level at or below it: 7 gives llPanic
// (0), 39 gives llInfo (32), 56 gives llDebug (48), and -1, which is below panic, gives llQuiet.
TEST(FFLoggerLevels, MapBothWays) {
  const struct {
    TLogLevel level;
    int av;
  } cases[] = {{llQuiet, -8},   {llPanic, 0}, {llFatal, 8},    {llError, 16},
               {llWarning, 24}, {llInfo, 32}, {llVerbose, 40}, {llDebug, 48}};
  for (const auto& c : cases) {
    EXPECT_EQ(TFFLogger::LevelToAV(c.level), c.av);
    EXPECT_EQ(TFFLogger::AVToLevel(c.av), c.level);
  }
  EXPECT_EQ(TFFLogger::AVToLevel(-1), llQuiet);
  EXPECT_EQ(TFFLogger::AVToLevel(7), llPanic);
  EXPECT_EQ(TFFLogger::AVToLevel(39), llInfo);
  EXPECT_EQ(TFFLogger::AVToLevel(56), llDebug);
}

// OptLogLevel accepts a level name or a library number. "WARNING" sets llWarning and also sets the
// library's own level to 24, and "40" sets llVerbose. An unknown word such as "loud" returns false
// and leaves the level as it was.
TEST_F(LoggerFixture, OptLogLevelByNameAndNumber) {
  TFFLogger& log = TFFLogger::Instance();
  EXPECT_TRUE(log.OptLogLevel("WARNING"));
  EXPECT_EQ(log.LogLevel(), llWarning);
  EXPECT_EQ(TFFLogger::CurrentAVLevel(), 24);
  EXPECT_EQ(av_log_get_level(), 24);
  EXPECT_TRUE(log.OptLogLevel("40"));
  EXPECT_EQ(log.LogLevel(), llVerbose);
  EXPECT_FALSE(log.OptLogLevel("loud"));
  EXPECT_EQ(log.LogLevel(), llVerbose);
}

TEST_F(LoggerFixture, PiecesBecomeOneLineWithContextPrefix) {
  TLogCapture cap;
  // A minimal AVClass whose item_name returns class_name, so the prefix reads "probe". The ctx
  // struct stands in for a library object, whose first field points to its class.
  AVClass cls{};
  cls.class_name = "probe";
  cls.item_name = av_default_item_name;
  cls.version = LIBAVUTIL_VERSION_INT;
  struct {
    const AVClass* c;
  } ctx{&cls};
  // Pieces without a newline stay pending and are joined into one line. The joined line takes the
  // prefix of the first piece's context and is reported as llWarning, although three of its four
  // pieces were info. Text after the newline ("rest") starts a new pending line. The debug piece
  // is above the fixture's llInfo level and is dropped.
  Piece(&ctx, AV_LOG_INFO, "one ");
  Piece(&ctx, AV_LOG_INFO, "two %d ", 2);
  Piece(nullptr, AV_LOG_INFO, "three");
  Piece(&ctx, AV_LOG_WARNING, " end\nrest");
  Piece(nullptr, AV_LOG_DEBUG, "dropped above the level\n");
  const auto lines = cap.Lines();
  ASSERT_EQ(lines.size(), 1u);
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "[probe @ %p]", static_cast<void*>(&ctx));
  EXPECT_EQ(lines[0].Msg, std::string(prefix) + "one two 2 three end");
  EXPECT_EQ(lines[0].Level, llWarning);
  EXPECT_EQ(lines[0].ThreadID, TFFLogger::CurrentThreadID());
  Piece(nullptr, AV_LOG_INFO, "\n");  // ends the pending "rest"
  ASSERT_EQ(cap.Lines().size(), 2u);
  EXPECT_EQ(cap.Lines()[1].Msg, "rest");
}

TEST_F(LoggerFixture, LinesOfTwoThreadsNeverMix) {
  TLogCapture cap;
  // Turned off so that the lines are delivered while the main thread only joins and serves no
  // queue. Each thread writes every line in two pieces, "aa" and then "a\n". If the pending text
  // were shared between threads, the pieces would mix into lines like "aab".
  TFFLogger::Instance().TriggerEventInMainThread = false;
  auto writer = [](char c) {
    for (int i = 0; i < 200; ++i) {
      Piece(nullptr, AV_LOG_INFO, "%c%c", c, c);
      Piece(nullptr, AV_LOG_INFO, "%c\n", c);
    }
  };
  std::thread a(writer, 'a');
  std::thread b(writer, 'b');
  a.join();
  b.join();
  TFFLogger::Instance().TriggerEventInMainThread = true;
  const auto lines = cap.Lines();
  ASSERT_EQ(lines.size(), 400u);
  for (const auto& l : lines)
    EXPECT_TRUE(l.Msg == "aaa" || l.Msg == "bbb") << l.Msg;
}

// Engine messages are filtered by level. At llInfo a verbose message still passes, but a debug
// message is dropped. At llQuiet only llQuiet messages pass. The sender reaches the handler as it
// was given.
TEST_F(LoggerFixture, EngineMessagesFilteredWithVerboseException) {
  TLogCapture cap;
  TFFLogger& log = TFFLogger::Instance();
  log.Log(this, llVerbose, "verbose passes at info");
  log.Log(this, llDebug, "debug does not");
  log.SetLogLevel(llQuiet);
  log.Log(this, llVerbose, "verbose blocked at quiet");
  log.Log(this, llQuiet, "quiet always passes");
  const auto lines = cap.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Msg, "verbose passes at info");
  EXPECT_EQ(lines[0].Sender, this);
  EXPECT_EQ(lines[1].Msg, "quiet always passes");
}

// The 5000-character argument shows that the result is not cut to a fixed buffer, and an empty %s
// yields an empty string.
TEST(TextFormat, FormatsAnyLength) {
  const std::string longWord(5000, 'x');
  const struct {
    std::string got;
    std::string want;
  } cases[] = {
      {FormatText("%s: %d", "a.mp4", -2), "a.mp4: -2"},
      {FormatText("%.2f KB", 1.0), "1.00 KB"},
      {FormatText("%s", ""), ""},
      {FormatText("[%s]", longWord.c_str()), "[" + longWord + "]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.got, c.want);
}

TEST_F(LoggerFixture, LogFmtDeliversLongMessagesWhole) {
  TLogCapture cap;
  const std::string name(3000, 'n');
  TFFLogger::Instance().LogFmt(this, llError, "%s: could not find codec parameters", name.c_str());
  const auto lines = cap.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Msg, name + ": could not find codec parameters");
  EXPECT_EQ(lines[0].Level, llError);
}

TEST_F(LoggerFixture, WorkerLinesAreDeliveredOnTheMainThread) {
  TLogCapture cap;
  std::atomic<bool> onMain{false};
  std::atomic<bool> done{false};
  TFFLogger& log = TFFLogger::Instance();
  const TLogEvent capture = log.OnLog;
  // OnLog is wrapped to record whether delivery ran on the main thread. The original handler is
  // put back afterwards, so that later tests capture normally.
  log.OnLog = [&](void* s, uint32_t t, TLogLevel l, const std::string& m) {
    onMain = TMainThreadQueue::IsMainThread();
    capture(s, t, l, m);
  };
  std::thread worker([&] {
    log.Log(nullptr, llError, "from worker");  // blocks until the main thread ran it
    done = true;
  });
  // The worker's Log call waits until the main thread runs the delivery. The main thread must
  // therefore serve the queue until the worker sets done; otherwise the worker would never return
  // and join would hang.
  TMainThreadQueue::Instance().ServeUntil([&] { return done.load(); });
  worker.join();
  log.OnLog = capture;
  EXPECT_TRUE(onMain);
  EXPECT_TRUE(cap.Has(llError, "from worker"));
}

TEST_F(LoggerFixture, LibraryLinesFromOtherThreadsDoNotWaitForTheMainThread) {
  TLogCapture cap;
  // A codec's own thread may log while the main thread is busy inside that codec: the line is
  // queued and the thread goes on.
  std::thread codecThread([] { Piece(nullptr, AV_LOG_INFO, "queued\n"); });
  codecThread.join();
  // The line waits in the queue until CheckSynchronize runs it on the main thread, and its newline
  // is stripped.
  EXPECT_TRUE(cap.Lines().empty());
  TMainThreadQueue::Instance().CheckSynchronize();
  ASSERT_EQ(cap.Lines().size(), 1u);
  EXPECT_EQ(cap.Lines()[0].Msg, "queued");
}

TEST(MainThreadQueue, RunsCallsInOrderAndRethrowsInTheWaitingCaller) {
  TMainThreadQueue& q = TMainThreadQueue::Instance();
  std::vector<int> order;
  std::atomic<bool> threw{false};
  std::atomic<bool> done{false};
  // Post queues a call without waiting, while Synchronize waits for its call to run. The calls run
  // in the order they were queued, so 1 comes before 2. An exception thrown by a synchronized call
  // on the main thread is rethrown in the worker that waits for it.
  std::thread worker([&] {
    q.Post([&] { order.push_back(1); });
    q.Synchronize([&] { order.push_back(2); });
    try {
      q.Synchronize([] { throw std::runtime_error("handler failed"); });
    } catch (const std::runtime_error& e) {
      threw = std::string(e.what()) == "handler failed";
    }
    done = true;
  });
  q.ServeUntil([&] { return done.load(); });
  worker.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(threw);
}
