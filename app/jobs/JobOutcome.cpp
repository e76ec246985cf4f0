// The sentences of the jobs' outcomes.
#include "app/jobs/JobOutcome.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/i18n/Translations.h"
#include "app/jobs/JobText.h"

namespace {

std::string Tr(const char* ASource, std::initializer_list<std::string> AArgs = {}) {
  // The context matches the one given to QT_TRANSLATE_NOOP, so the translation is found; AArgs
  // fill %1, %2 in order.
  return Translated("TJobOutcome", ASource, AArgs);
}

std::string RefusedSettingText(TRefusedSetting ASetting) {
  switch (ASetting) {
    case TRefusedSetting::FrameSize:
      return Tr(
          QT_TRANSLATE_NOOP("TJobOutcome", "编码器不接受所设的视频分辨率，请换一个视频分辨率再试"));
    case TRefusedSetting::FrameRate:
      return Tr(
          QT_TRANSLATE_NOOP("TJobOutcome", "编码器不接受所设的视频帧率，请换一个视频帧率再试"));
    case TRefusedSetting::BitRate:
      return Tr(QT_TRANSLATE_NOOP("TJobOutcome", "编码器不接受所设的比特率，请换一个比特率再试"));
    case TRefusedSetting::SampleRate:
      return Tr(
          QT_TRANSLATE_NOOP("TJobOutcome", "编码器不接受所设的音频采样率，请换一个音频采样率再试"));
    case TRefusedSetting::Channels:
      return Tr(
          QT_TRANSLATE_NOOP("TJobOutcome", "编码器不接受这个文件的声道数，请换一种输出格式再试"));
    case TRefusedSetting::Unknown:
      // Unknown, and any value outside the enum, leave the switch and get the general sentence
      // below.
      break;
  }
  return Tr(
      QT_TRANSLATE_NOOP("TJobOutcome", "编码器不接受所设的编码参数，请换一种输出格式或参数再试"));
}

std::string OutputProblemText(TOutputProblem AProblem) {
  switch (AProblem) {
    case TOutputProblem::FolderMissing:
      return Tr(QT_TRANSLATE_NOOP("TJobOutcome", "输出目录不存在，请在“输出目录”中重新选择"));
    case TOutputProblem::ReadOnly:
      return Tr(
          QT_TRANSLATE_NOOP("TJobOutcome", "输出目录是只读的，无法写入，请选择另一个输出目录"));
    case TOutputProblem::DiskFull:
      return Tr(QT_TRANSLATE_NOOP("TJobOutcome", "磁盘空间已满，请腾出空间或选择另一个输出目录"));
    case TOutputProblem::Unknown:
      // Unknown, and any value outside the enum, get the general sentence below.
      break;
  }
  return Tr(QT_TRANSLATE_NOOP("TJobOutcome", "无法写入输出文件"));
}

}  // namespace

std::string EndCauseText(TEndCause ACause, TRefusedSetting ASetting, TOutputProblem AProblem) {
  switch (ACause) {
    case TEndCause::Finished:
      return Tr(QT_TRANSLATE_NOOP("TJobOutcome", "转换完成"));
    case TEndCause::Stopped:
      return Tr(QT_TRANSLATE_NOOP("TJobOutcome", "转换已停止"));
    case TEndCause::NotStarted:
      return Tr(QT_TRANSLATE_NOOP("TJobOutcome", "转换在这个文件开始之前就停止了"));
    case TEndCause::InputUnreadable:
      return Tr(QT_TRANSLATE_NOOP("TJobOutcome", "无法打开或解码输入文件"));
    case TEndCause::EncoderRefused:
      // Only the refused-encoder and unwritable-output causes use ASetting and AProblem; every
      // other cause ignores them.
      return RefusedSettingText(ASetting);
    case TEndCause::OutputUnwritable:
      return OutputProblemText(AProblem);
    case TEndCause::OutputCheckFailed:
      return Tr(
          QT_TRANSLATE_NOOP("TJobOutcome", "转换完成的输出文件没有通过检查，其中的内容不完整"));
    case TEndCause::Other:
      break;
  }
  return Tr(QT_TRANSLATE_NOOP("TJobOutcome", "转换时出错"));
}

std::string FailureText(const std::string& AInputPath, const std::string& ASentence,
                        const std::string& AEngineText) {
  std::string text =
      Tr(QT_TRANSLATE_NOOP("TJobOutcome", "文件“%1”转换失败：%2。"), {AInputPath, ASentence});
  if (!AEngineText.empty())
    text += "\n" + Tr(QT_TRANSLATE_NOOP("TJobOutcome", "详细信息：%1"), {AEngineText});
  return text;
}

std::string FinishedWithWarningText(const std::string& AWarning) {
  return Tr(QT_TRANSLATE_NOOP("TJobOutcome", "转换完成，但转换时出现了需要注意的情况。")) + "\n" +
         Tr(QT_TRANSLATE_NOOP("TJobOutcome", "详细信息：%1"), {AWarning});
}

std::string AddRefusalText(TCheckedInput::TOutcome AOutcome) {
  using TOutcome = TCheckedInput::TOutcome;
  switch (AOutcome) {
    case TOutcome::Accepted:
      // An accepted file has no reason, so the text is empty.
      return {};
    case TOutcome::Unreadable:
      return Tr(QT_TRANSLATE_NOOP("TJobOutcome", "无法识别为视频或音频文件"));
    case TOutcome::Damaged:
      return Tr(QT_TRANSLATE_NOOP("TJobOutcome", "文件已损坏或不完整，无法读取"));
    case TOutcome::OpenFailed:
      return Tr(QT_TRANSLATE_NOOP("TJobOutcome", "无法打开或解码这个文件"));
    case TOutcome::Refused:
      return Tr(QT_TRANSLATE_NOOP("TJobOutcome", "所选的输出格式不能用于这个文件"));
    case TOutcome::Vanished:
      // Vanished, and any value outside the enum, fall to the sentence below.
      break;
  }
  return Tr(QT_TRANSLATE_NOOP("TJobOutcome", "文件已不存在"));
}

std::string FileReasonsText(const std::string& AHeader, const std::vector<TRefusedFile>& AFiles,
                            size_t AMaxListed) {
  std::string text = AHeader;
  // With 25 files and AMaxListed 20, 20 lines are listed and a last line counts 5 more. AMaxListed
  // 0 lists none and counts all.
  for (size_t i = 0; i < AFiles.size() && i < AMaxListed; ++i)
    text +=
        "\n" + Tr(QT_TRANSLATE_NOOP("TJobOutcome", "%1：%2"), {AFiles[i].Path, AFiles[i].Reason});
  if (AFiles.size() > AMaxListed)
    text += "\n" + Tr(QT_TRANSLATE_NOOP("TJobOutcome", "……另有 %1 个文件，详见诊断日志。"),
                      {std::to_string(AFiles.size() - AMaxListed)});
  return text;
}

std::string RefusedFilesText(const std::vector<TRefusedFile>& AFiles, size_t ANotTried,
                             size_t AMaxListed) {
  // Nothing refused gives an empty text, even when ANotTried is above 0.
  if (AFiles.empty())
    return {};
  std::string text = FileReasonsText(
      Tr(QT_TRANSLATE_NOOP("TJobOutcome", "以下文件没有添加到转换列表：")), AFiles, AMaxListed);
  if (ANotTried > 0)
    text += "\n" + Tr(QT_TRANSLATE_NOOP("TJobOutcome", "添加在此停止，其后的 %1 个文件没有添加。"),
                      {std::to_string(ANotTried)});
  return text;
}

std::string JobSummaryLine(int ANumber, const TJob& AJob, const std::string& AOutputPath) {
  const std::string number = "[" + std::to_string(ANumber) + "] ";
  std::string message = AJob.Message;
  // Newlines in the message become spaces, so each job stays on one line.
  std::replace(message.begin(), message.end(), '\n', ' ');
  // Failed and refused jobs print only the message, with no paths or sizes.
  if (AJob.State == TJobState::Failed || AJob.State == TJobState::Refused)
    return number + "failed    " + message;
  const bool finished =
      AJob.State == TJobState::Finished || AJob.State == TJobState::FinishedEarlier;
  std::error_code error;
  // A missing or unreadable output sets error instead of throwing and prints as 0.00 MB.
  const auto size = std::filesystem::file_size(AOutputPath, error);
  char megabytes[32];
  std::snprintf(megabytes, sizeof megabytes, "%.2f MB",
                error ? 0.0 : static_cast<double>(size) / (1024.0 * 1024.0));
  // The state words, like "failed    ", are padded to ten characters, so the text after them
  // starts in one column. The verified and warning parts appear only for finished jobs.
  return number + (finished ? "finished  " : "stopped   ") + AJob.Input.Path + " -> " +
         AOutputPath + "  " + SecToDate(AJob.Progress.CurrentUs / 1000000) + "  " + megabytes +
         (finished && AJob.Progress.Verified ? "  verified" : "") +
         (finished && !message.empty() ? "  warning: " + message : std::string());
}
