// The plan of a job's profile.
#include "app/jobs/JobPlan.h"

#include <QtGlobal>
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "app/i18n/Translations.h"
#include "engine/options/TaskSettings.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileJob.h"

namespace {

std::string Tr(const char* AText, std::initializer_list<std::string> AArgs = {}) {
  return Translated("TJobPlan", AText, AArgs);
}

// A frame rate text ("25", "30000/1001", "29.97") written with two decimals, as the lists
// write rates; the text itself when it is not a rate.
std::string RateText(const std::string& ARate) {
  double numerator = 0;
  double denominator = 1;
  const char* first = ARate.data();
  const char* last = first + ARate.size();
  auto [end, error] = std::from_chars(first, last, numerator);
  if (error != std::errc())
    return ARate;
  if (end != last) {
    if (*end != '/' || std::from_chars(end + 1, last, denominator).ec != std::errc() ||
        denominator == 0)
      return ARate;
  }
  char text[32] = {};
  std::snprintf(text, sizeof text, "%.2f", numerator / denominator);
  return text;
}

// A bit rate in bit/s as the bit-rate lists write it ("192 kbps", "1150 kbps").
std::string KbpsText(const std::string& ABitsPerSecond) {
  int64_t bits = 0;
  const char* first = ABitsPerSecond.data();
  if (std::from_chars(first, first + ABitsPerSecond.size(), bits).ec != std::errc())
    return ABitsPerSecond;
  std::string text = std::to_string(bits / 1000);
  if (bits % 1000 != 0) {
    char fraction[8] = {};
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(bits % 1000));
    text += fraction;
    text.erase(text.find_last_not_of('0') + 1);
  }
  return text + " kbps";
}

std::optional<TDiscField> FieldOfBox(TChoiceKind AKind) {
  switch (AKind) {
    case TChoiceKind::Resolution:
      return TDiscField::FrameSize;
    case TChoiceKind::VideoBitrate:
      return TDiscField::VideoBitrate;
    case TChoiceKind::FrameRate:
      return TDiscField::FrameRate;
    case TChoiceKind::AudioBitrate:
      return TDiscField::AudioBitrate;
    case TChoiceKind::SampleRate:
      return TDiscField::SampleRate;
    case TChoiceKind::Aspect:
      break;
  }
  return std::nullopt;
}

}  // namespace

bool RunRecord(const TJobProfile& AProfile, TOutputOptions& ARecord, std::string& AError) {
  // Choices beyond two digits (a box with no selection, -1) have always meant the format's
  // defaults.
  const bool twoDigits = std::all_of(AProfile.Choices.begin(), AProfile.Choices.end(),
                                     [](int32_t AIndex) { return AIndex >= 0 && AIndex <= 99; });
  const std::optional<TChoiceIndexes> defaults = DefaultChoiceIndexes(AProfile.ProfileNumber);
  if (!twoDigits && defaults)
    return ProfileRecord(AProfile.ProfileNumber, *defaults, ARecord, AError);
  return ProfileRecord(AProfile.ProfileNumber, AProfile.Choices, ARecord, AError);
}

TJobPlan PlanJob(const TJobProfile& AProfile) {
  TJobPlan plan;
  const TProfileFormat* format = FindProfileFormat(AProfile.ProfileNumber);
  if (format == nullptr) {
    plan.Error = "Unknown profile number " + std::to_string(AProfile.ProfileNumber);
    return plan;
  }
  if (!RunRecord(AProfile, plan.Record, plan.Error))
    return plan;
  plan.Valid = true;
  plan.Extension = ExtensionFromCaption(format->Caption);
  plan.Used = plan.Record;
  // A catalogue disc format always names its norm; without one the engine decides at the run.
  if (plan.Record.TargetType != ttIgnore && plan.Record.NormType != ntAuto) {
    TDiscStandardResult kept = ApplyDiscStandard(
        plan.Record, plan.Record.NormType == ntPAL ? TDiscNorm::PAL : TDiscNorm::NTSC);
    plan.Used = std::move(kept.Options);
    plan.Fixed = std::move(kept.Changes);
    plan.Standard = std::move(kept.Standard);
  }
  return plan;
}

std::optional<std::string> FixedChoiceText(const TJobPlan& APlan, TChoiceKind AKind) {
  const auto field = FieldOfBox(AKind);
  if (!field)
    return std::nullopt;
  const auto change = std::find_if(APlan.Fixed.begin(), APlan.Fixed.end(),
                                   [&](const TDiscChange& C) { return C.Field == *field; });
  if (change == APlan.Fixed.end())
    return std::nullopt;
  switch (*field) {
    case TDiscField::FrameSize: {
      std::string size = change->Used;
      std::replace(size.begin(), size.end(), 'x', '*');
      return size;
    }
    case TDiscField::FrameRate:
      return RateText(change->Used);
    case TDiscField::VideoBitrate:
    case TDiscField::AudioBitrate:
      return KbpsText(change->Used);
    default:
      return change->Used;
  }
}

std::string FixedChoiceHint(const TJobPlan& APlan, const std::string& AText) {
  return Tr(QT_TRANSLATE_NOOP("TJobPlan", "%1 标准规定使用 %2"), {APlan.Standard, AText});
}

std::string PlanSummary(const TJobPlan& APlan) {
  if (!APlan.Valid)
    return APlan.Error;
  const TOutputOptions& o = APlan.Used;
  std::string video = Tr(QT_TRANSLATE_NOOP("TJobPlan", "无"));
  if (!o.DisableVideo) {
    video = o.FrameSize.empty() ? Tr(QT_TRANSLATE_NOOP("TJobPlan", "原分辨率")) : o.FrameSize;
    std::replace(video.begin(), video.end(), 'x', '*');
    video += Tr(QT_TRANSLATE_NOOP("TJobPlan", "，")) +
             (o.FrameRate.empty()
                  ? Tr(QT_TRANSLATE_NOOP("TJobPlan", "原帧速率"))
                  : Tr(QT_TRANSLATE_NOOP("TJobPlan", "%1 帧/秒"), {RateText(o.FrameRate)}));
    if (o.VideoBitrate > 0)
      video += Tr(QT_TRANSLATE_NOOP("TJobPlan", "，")) + KbpsText(std::to_string(o.VideoBitrate));
  }
  std::string audio = o.AudioSampleRate > 0 ? std::to_string(o.AudioSampleRate) + " Hz"
                                            : Tr(QT_TRANSLATE_NOOP("TJobPlan", "原采样率"));
  if (o.AudioBitrate > 0)
    audio += Tr(QT_TRANSLATE_NOOP("TJobPlan", "，")) + KbpsText(std::to_string(o.AudioBitrate));
  std::string text = Tr(QT_TRANSLATE_NOOP("TJobPlan", "视频：%1；音频：%2"), {video, audio});
  if (!APlan.Standard.empty())
    text += Tr(QT_TRANSLATE_NOOP("TJobPlan", "（%1 标准）"), {APlan.Standard});
  return text;
}
