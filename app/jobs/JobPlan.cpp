// The plan of a job's profile.
#include "app/jobs/JobPlan.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <variant>

#include "app/i18n/Translations.h"
#include "engine/options/TaskSettings.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileJob.h"

namespace {

// Each text is looked up in the context "TJobPlan", the same context its QT_TRANSLATE_NOOP marks
// name, and AArgs go to Translated with it as the values of the %1, %2 placeholders that the calls
// below use.
std::string Tr(const char* AText, std::initializer_list<std::string> AArgs = {}) {
  return Translated("TJobPlan", AText, AArgs);
}

// A frame rate written with two decimals, as the lists write rates.
std::string RateText(AVRational ARate) {
  char text[32] = {};
  // av_q2d turns the rational into a double before it is rounded to two decimals: 25/1 gives
  // "25.00" and 30000/1001 gives "29.97".
  std::snprintf(text, sizeof text, "%.2f", av_q2d(ARate));
  return text;
}

// A frame size as the resolution lists write it ("1280*720").
std::string SizeText(TFrameSize ASize) {
  return std::to_string(ASize.Width) + "*" + std::to_string(ASize.Height);
}

// A bit rate in bit/s as the bit-rate lists write it ("192 kbps", "1150 kbps").
std::string KbpsText(int64_t ABitsPerSecond) {
  // Whole kilobits first, then any remainder as three digits with its trailing zeros removed:
  // 192000 gives "192 kbps", 1150000 gives "1150 kbps", and 128500 gives "128" plus ".500", which
  // becomes "128.5 kbps".
  std::string text = std::to_string(ABitsPerSecond / 1000);
  if (ABitsPerSecond % 1000 != 0) {
    char fraction[8] = {};
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(ABitsPerSecond % 1000));
    text += fraction;
    // The remainder is not zero here, so at least one digit after the dot is not '0' and the dot
    // always keeps a digit after it.
    text.erase(text.find_last_not_of('0') + 1);
  }
  return text + " kbps";
}

// Maps a choice box to the disc field that a standard may fix. Aspect has no such field, so
// FixedChoiceText never reports a fixed value for it.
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

// If any choice lies outside 0..99, the format's defaults replace every choice, not just the bad
// one. For example, {3, -1, 0} runs with the defaults. Without defaults the choices go on
// unchanged, and so do empty choices, because all_of is true on an empty range.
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

// The profile number is checked before RunRecord. An unknown number therefore gets its own Error,
// and the plan is left with Valid false and empty records.
TJobPlan PlanJob(const TJobProfile& AProfile) {
  TJobPlan plan;
  const TProfileFormat* format = FindProfileFormat(AProfile.ProfileNumber);
  if (format == nullptr) {
    plan.Error = "Unknown profile number " + std::to_string(AProfile.ProfileNumber);
    return plan;
  }
  if (!RunRecord(AProfile, plan.Record, plan.Error))
    return plan;
  // Used starts as a copy of Record. A plan without a disc target therefore has Used equal to
  // Record, no Fixed changes and an empty Standard.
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

// Only the first change whose field matches the box is used. The variant's type picks the format,
// and the field itself decides only for bit rates.
std::optional<std::string> FixedChoiceText(const TJobPlan& APlan, TChoiceKind AKind) {
  const auto field = FieldOfBox(AKind);
  if (!field)
    return std::nullopt;
  const auto change = std::find_if(APlan.Fixed.begin(), APlan.Fixed.end(),
                                   [&](const TDiscChange& C) { return C.Field == *field; });
  if (change == APlan.Fixed.end())
    return std::nullopt;
  const TDiscValue& used = change->Used;
  if (const auto* size = std::get_if<TFrameSize>(&used))
    return SizeText(*size);
  if (const auto* rate = std::get_if<AVRational>(&used))
    return RateText(*rate);
  // An int32 bit rate is taken as bit/s, so 192000 reads "192 kbps". Other integers, such as a
  // sample rate of 48000, fall through to DiscValueText.
  const auto* number = std::get_if<int32_t>(&used);
  if (number != nullptr &&
      (*field == TDiscField::VideoBitrate || *field == TDiscField::AudioBitrate))
    return KbpsText(*number);
  return DiscValueText(used);
}

// The standard comes first and the value second, for example "DVD PAL" and "704*576".
std::string FixedChoiceHint(const TJobPlan& APlan, const std::string& AText) {
  return Tr(QT_TRANSLATE_NOOP("TJobPlan", "%1 标准规定使用 %2"), {APlan.Standard, AText});
}

// The summary is built from Used rather than Record, so it shows the values after the standard,
// and an invalid plan shows only its Error.
std::string PlanSummary(const TJobPlan& APlan) {
  if (!APlan.Valid)
    return APlan.Error;
  const TOutputOptions& o = APlan.Used;
  std::string video = Tr(QT_TRANSLATE_NOOP("TJobPlan", "无"));
  if (!o.DisableVideo) {
    video =
        o.FrameSize.IsSet() ? SizeText(o.FrameSize) : Tr(QT_TRANSLATE_NOOP("TJobPlan", "原分辨率"));
    video += Tr(QT_TRANSLATE_NOOP("TJobPlan", "，")) +
             (IsSetRational(o.FrameRate)
                  ? Tr(QT_TRANSLATE_NOOP("TJobPlan", "%1 帧/秒"), {RateText(o.FrameRate)})
                  : Tr(QT_TRANSLATE_NOOP("TJobPlan", "原帧速率")));
    if (o.VideoBitrate > 0)
      video += Tr(QT_TRANSLATE_NOOP("TJobPlan", "，")) + KbpsText(o.VideoBitrate);
  }
  // The audio part is built even when video is disabled, in which case the video part reads "无".
  std::string audio = o.AudioSampleRate > 0 ? std::to_string(o.AudioSampleRate) + " Hz"
                                            : Tr(QT_TRANSLATE_NOOP("TJobPlan", "原采样率"));
  if (o.AudioBitrate > 0)
    audio += Tr(QT_TRANSLATE_NOOP("TJobPlan", "，")) + KbpsText(o.AudioBitrate);
  std::string text = Tr(QT_TRANSLATE_NOOP("TJobPlan", "视频：%1；音频：%2"), {video, audio});
  // The standard's suffix is added only when a disc target gave the plan a Standard.
  if (!APlan.Standard.empty())
    text += Tr(QT_TRANSLATE_NOOP("TJobPlan", "（%1 标准）"), {APlan.Standard});
  return text;
}
