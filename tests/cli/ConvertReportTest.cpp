// velnor-convert's lines about its jobs, made from job records: the text summary and the JSON
// lines read back by a strict JSON reader, and the JSON texts of odd names.
#include <gtest/gtest.h>

#include <string>

#include "JsonReader.h"
#include "cli/ConvertReport.h"
#include "cli/JsonWriter.h"

namespace {

// A failed read is a non-fatal failure that reports the error and the text. The test then goes on
// with whatever value came back.
TJson Read(const std::string& AText) {
  TJson value;
  std::string error;
  EXPECT_TRUE(ReadJson(AText, value, error)) << error << ": " << AText;
  return value;
}

TEST(JsonWriter, EveryTextBecomesAStringThatReadsBackAsItWas) {
  // A truncated sequence gives one U+FFFD per byte: the two bytes of "cut" give two, and the three
  // surrogate bytes give three. The NUL case is built with an explicit length of 9 so the embedded
  // zero byte is kept.
  const struct {
    std::string Text;
    std::string ReadBack;  // what a JSON reader gets
  } cases[] = {
      {"plain.mp4", "plain.mp4"},
      {"quote\" back\\slash", "quote\" back\\slash"},
      {"line\nbreak\ttab\rcr", "line\nbreak\ttab\rcr"},
      {std::string("nul\0bell\x07", 9), std::string("nul\0bell\x07", 9)},
      {"视频/输出.mp4", "视频/输出.mp4"},
      {"emoji \xF0\x9F\x8E\xAC", "emoji \xF0\x9F\x8E\xAC"},
      // Bytes that are no UTF-8 (a file name in Latin-1, a cut sequence) become U+FFFD.
      {"caf\xE9.mp4", "caf\xEF\xBF\xBD.mp4"},
      {"cut \xE8\xA7", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    const TJson value = Read(TJsonObject().Str("name", c.Text).Text());
    // The failure message shows the written JSON string, so a wrong escape can be seen.
    EXPECT_EQ(value["name"].String, c.ReadBack) << JsonString(c.Text);
  }
}

TEST(JsonWriter, NumbersKeepTheirDecimalsWithoutTrailingZeros) {
  // The second argument is the number of decimals kept. 0.0004 rounds to "0", -0.0001 also gives
  // "0" with no minus sign, and infinity becomes "null".
  EXPECT_EQ(JsonNumber(2.0, 3), "2");
  EXPECT_EQ(JsonNumber(2.5, 3), "2.5");
  EXPECT_EQ(JsonNumber(12.48, 3), "12.48");
  EXPECT_EQ(JsonNumber(0.0004, 3), "0");
  EXPECT_EQ(JsonNumber(-0.0001, 3), "0");
  EXPECT_EQ(JsonNumber(1.0 / 0.0, 3), "null");
}

// 62500000 microseconds is 62.5 s. The text line shows it as 00:01:02, and JSON has 62.5.
TConvertJob Job(TJobState AState) {
  TConvertJob job;
  job.Input = "/in/a.mp4";
  job.Output = "/out/a.avi";
  job.State = AState;
  job.Last.CurrentDuration = 62500000;
  return job;
}

TEST(ConvertReport, TextAndJsonSummariesTellTheSameOfEveryState) {
  TConvertJob verified = Job(TJobState::jsFinished);
  verified.Verified = true;
  TConvertJob warned = Job(TJobState::jsFinished);
  warned.Warning = "the input ends early";
  TConvertJob failed = Job(TJobState::jsFailed);
  failed.HasCause = true;
  // End holds the cause, and HasCause marks it as set. The cases below pair this cause with the
  // word "disk_full" and the sentence "the disk is full".
  failed.End = {.Cause = TEndCause::OutputUnwritable, .Problem = TOutputProblem::DiskFull};
  failed.Message = "/in/a.mp4: av_interleaved_write_frame(): No space left on device";
  TConvertJob named = Job(TJobState::jsRefused);
  // With no output, JSON writes null for it, and the text line names only the input and the
  // message.
  named.Output.clear();
  named.Message = "output /in/a.mp4 is the same file as an input";
  // The size 3 * 1024 * 1024 / 2 is 1572864 bytes, shown as "1.50 MB". Stopped and not-started
  // jobs print the same text word and cause "stopped", but their JSON state and EndWord differ.
  const struct {
    TConvertJob Job;
    std::string Line;
    const char* State;
    const char* Cause;  // null: JSON null
    const char* End;    // the word of the line that tells the end during the run
  } cases[] = {
      {verified, "[2] finished  /in/a.mp4 -> /out/a.avi  00:01:02  1.50 MB  verified", "finished",
       nullptr, "done"},
      {warned,
       "[2] finished  /in/a.mp4 -> /out/a.avi  00:01:02  1.50 MB  warning: the input ends early",
       "finished", nullptr, "done"},
      {Job(TJobState::jsStopped), "[2] stopped   /in/a.mp4 -> /out/a.avi  00:01:02  1.50 MB",
       "stopped", "stopped", "stopped"},
      {Job(TJobState::jsNotStarted), "[2] stopped   /in/a.mp4 -> /out/a.avi  00:01:02  1.50 MB",
       "not started", "stopped", "not started"},
      {failed,
       "[2] failed    /in/a.mp4: the disk is full. Details: av_interleaved_write_frame(): No "
       "space left on device",
       "failed", "disk_full", "failed"},
      {named, "[2] failed    /in/a.mp4: output /in/a.mp4 is the same file as an input", "failed",
       "other", "failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    // The failed line is the cause sentence, then "Details:" and the message with its "/in/a.mp4:
    // " prefix taken off.
    EXPECT_EQ(SummaryLine(2, c.Job, 3 * 1024 * 1024 / 2), c.Line);
    EXPECT_STREQ(EndWord(c.Job.State), c.End);
    const TJson json = Read(SummaryJson(2, c.Job, 3 * 1024 * 1024 / 2));
    EXPECT_EQ(json["event"].String, "summary");
    EXPECT_EQ(json["index"].Number, 2);
    EXPECT_EQ(json["input"].String, "/in/a.mp4");
    EXPECT_EQ(json["output"].IsNull(), c.Job.Output.empty());
    EXPECT_EQ(json["state"].String, c.State);
    EXPECT_EQ(json["verified"].Bool, c.Job.Verified);
    EXPECT_EQ(json["time"].Number, 62.5);
    EXPECT_EQ(json["size"].Number, 3 * 1024 * 1024 / 2);
    EXPECT_EQ(json["warning"].String, c.Job.Warning);
    EXPECT_EQ(json["cause"].IsNull(), c.Cause == nullptr);
    EXPECT_EQ(json["cause"].String, c.Cause ? c.Cause : "");
    // The message is expected empty whenever the cause is "stopped"; otherwise the job's message
    // is expected, which is empty for the jobs that have none.
    EXPECT_EQ(json["message"].String,
              std::string(json["cause"].String == "stopped" ? "" : c.Job.Message));
  }
}

// 1500000 of 6000000 is 25%, and 1500000 microseconds is 1.5 s. The quotes in the input name must
// survive the round trip.
TEST(ConvertReport, ProgressLineHasNullsForWhatIsUnknown) {
  TProgressInfo info;
  info.CurrentDuration = 1500000;
  info.TotalDuration = 6000000;
  info.FPS = 135;
  info.CurrentSize = 4096;
  TJson json = Read(ProgressJson(3, "in \"x\".mp4", info));
  EXPECT_EQ(json["event"].String, "progress");
  EXPECT_EQ(json["index"].Number, 3);
  EXPECT_EQ(json["input"].String, "in \"x\".mp4");
  EXPECT_EQ(json["percent"].Number, 25);
  EXPECT_EQ(json["time"].Number, 1.5);
  EXPECT_EQ(json["fps"].Number, 135);
  EXPECT_EQ(json["size"].Number, 4096);
  info.TotalDuration = -1;
  info.FPS = -1;
  json = Read(ProgressJson(3, "a.mp3", info));
  // Unknown percent and fps keep their keys and carry null; they are not left out.
  EXPECT_TRUE(json.Has("percent") && json["percent"].IsNull());
  EXPECT_TRUE(json.Has("fps") && json["fps"].IsNull());
}

// Every cause has its word from the fixed list and a sentence.
TEST(ConvertReport, EveryCauseHasItsWordAndASentence) {
  // A finished end has an empty word and an empty sentence. NotStarted shares the word "stopped"
  // with Stopped but has its own sentence.
  const struct {
    TTaskEnd End;
    const char* Word;
    const char* Sentence;
  } cases[] = {
      {{.Cause = TEndCause::InputUnreadable},
       "input_unreadable",
       "the input file cannot be opened or decoded"},
      {{.Cause = TEndCause::InputUnreadable, .InputMissing = true},
       "input_unreadable",
       "the input file does not exist"},
      {{.Cause = TEndCause::EncoderRefused, .Setting = TRefusedSetting::FrameSize},
       "encoder_refused",
       "the encoder does not take this frame size"},
      {{.Cause = TEndCause::EncoderRefused},
       "encoder_refused",
       "the encoder does not take these settings"},
      {{.Cause = TEndCause::OutputUnwritable},
       "output_unwritable",
       "the output file cannot be written"},
      {{.Cause = TEndCause::OutputUnwritable, .Problem = TOutputProblem::DiskFull},
       "disk_full",
       "the disk is full"},
      {{.Cause = TEndCause::OutputUnwritable, .Problem = TOutputProblem::FolderMissing},
       "folder_missing",
       "the output folder does not exist"},
      {{.Cause = TEndCause::OutputUnwritable, .Problem = TOutputProblem::ReadOnly},
       "read_only",
       "the output folder is read-only"},
      {{.Cause = TEndCause::OutputCheckFailed},
       "output_check_failed",
       "the converted output file failed its check: it is incomplete"},
      {{.Cause = TEndCause::Stopped}, "stopped", "conversion stopped"},
      {{.Cause = TEndCause::NotStarted},
       "stopped",
       "the conversion was stopped before this file started"},
      {{.Cause = TEndCause::Other}, "other", "an error occurred while converting"},
      {{.Cause = TEndCause::Finished}, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(CauseWord(c.End), c.Word);
    EXPECT_EQ(CauseSentence(c.End), c.Sentence);
  }
}

}  // namespace
