// Task set-up: applying input and output records and the new-stream lines; the inputs are
// opened by the input opener, the outputs made by the output builder.

#include <algorithm>
#include <cmath>
#include <ctime>

#include "core/FFLogger.h"
#include "core/TextHelpers.h"
#include "engine/options/DiscFigures.h"
#include "engine/options/DiscStandard.h"
#include "engine/options/EncoderPresets.h"
#include "engine/options/OptionVocabulary.h"
#include "engine/transcode/Transcoder.h"

namespace {

// Matching is exact and case-sensitive, so every caller lowercases the name first.
bool IsOneOf(const std::string& AName, std::initializer_list<const char*> ANames) {
  for (const char* n : ANames)
    if (AName == n)
      return true;
  return false;
}

// The ExtOptions names that set-up handles itself rather than the dispatcher.
bool IsSetupOnlyName(const std::string& AName) {
  // Lines of these names are skipped by both the input and the output dispatch loops; for inputs
  // they have no effect at all.
  return IsOneOf(AName,
                 {"newvideo", "newaudio", "newsubtitle", "apre", "vpre", "spre", "vfilters", "vf"});
}

// Lines of these names are never dispatched directly: they only feed the default list, from which
// the first output's settings and later new-stream lines take their values. So an "s" line reaches
// the frame size only through "def_s".
bool IsDefaultListName(const std::string& AName) {
  return IsOneOf(AName,
                 {"acodec", "vcodec", "scodec", "apre", "vpre", "spre", "s", "vfilters", "vf"});
}

// The first entry of the name wins; the pointer is into AList and stays usable only until the list
// is changed.
const std::string* FindDefault(const std::vector<TExtOption>& AList, const std::string& AName) {
  for (const auto& o : AList)
    if (o.Name == AName)
      return &o.Value;
  return nullptr;
}

// Seconds since 1970-01-01 UTC of a local date-time given as days since 1899-12-30: the
// value's calendar fields are read as local wall-clock time.
int64_t UnixTimeOfLocalDateTime(double ADays) {
  // 25569 days lie between the two epochs; adding 0.5 before flooring rounds to the nearest
  // second. Example: 25569.5 gives 43200, that is 12:00 on 1970-01-01 as plain fields.
  const time_t fieldsAsUtc = static_cast<time_t>(std::floor((ADays - 25569.0) * 86400.0 + 0.5));
  struct tm fields {};
  // gmtime_r only splits the count into calendar fields; no zone is applied here.
  gmtime_r(&fieldsAsUtc, &fields);
  // -1 lets mktime decide whether daylight saving applies; mktime then reads the fields as local
  // time, so in a zone two hours ahead of UTC, 12:00 gives 36000.
  fields.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&fields));
}

}  // namespace

// An index outside the table gives null rather than throwing.
const AVFormatContext* TTranscoder::InputContext(int AIndex) const {
  if (AIndex < 0 || AIndex >= static_cast<int>(FInputFiles.size()))
    return nullptr;
  return FInputFiles[AIndex].Ctx.get();
}

// --- inputs ---

void TTranscoder::AddInput(const std::string& AFileName, const TInputOptions* AOptions) {
  // Transcode sets FPrepared when it builds the scheduler over the tables, so the tables must not
  // grow afterwards.
  if (FPrepared)
    throw FFmpegException("Cannot add an input to a task that has run");
  // The options go into S and the holders before opening, because the opener was built over those
  // same objects and reads them as it opens.
  if (AOptions)
    ApplyInputOptions(*AOptions);
  FOpener.Open(AFileName);
}

namespace {

void SetForcedFormat(TTaskSettings& S, const std::string& AName) {
  // Only this one name is rewritten; any other is taken as given.
  if (AName == "pgmyuv") {
    TFFLogger::Instance().Log(nullptr, llInfo, "pgmyuv format is deprecated, use image2");
    S.ForcedFormat = "image2";
  } else {
    S.ForcedFormat = AName;
  }
}

}  // namespace

void TTranscoder::ApplyInputOptions(const TInputOptions& O) {
  // Names are lowercased, so ExtOptions names match in any case.
  for (const TExtOption& line : ParseExtOptions(O.ExtOptions)) {
    const std::string name = LowerCase(line.Name);
    if (IsSetupOnlyName(name))
      continue;
    ApplyExtOption(*this, name, line.Value);
  }
  // Only set fields override: an empty format, an unset start time or a negative program leaves
  // what S already holds.
  if (!O.FileFormat.empty())
    SetForcedFormat(S, O.FileFormat);
  if (O.TimeStart != AV_UNSET_TIME)
    S.StartTime = O.TimeStart;
  if (O.ProgramID >= 0)
    S.ProgramID = O.ProgramID;
}

// --- outputs ---

void TTranscoder::SetFrameRate(const std::string& AText) {
  SetFrameRateText(S, AText);
}
void TTranscoder::SetFrameSize(const std::string& AText) {
  SetFrameSizeText(S, AText);
}
void TTranscoder::SetAspect(const std::string& AText) {
  SetAspectText(S, AText);
}
void TTranscoder::SetCrop(TCropSide ASide, int AValue) {
  ::SetCrop(S, ASide, AValue);
}

void TTranscoder::SetTarget(const std::string& AValue) {
  ApplyTargetPreset(S, AValue, "auto", "ntsc", FHolders);
}

// Any kind other than video or audio, data included, sets the subtitle tag.
void TTranscoder::SetCodecTag(AVMediaType AKind, const std::string& AText) {
  switch (AKind) {
    case AVMEDIA_TYPE_VIDEO:
      S.VideoCodecTag = CodecTagFromText(AText, "video");
      break;
    case AVMEDIA_TYPE_AUDIO:
      S.AudioCodecTag = CodecTagFromText(AText, "audio");
      break;
    default:
      S.SubtitleCodecTag = CodecTagFromText(AText, "subtitle");
      break;
  }
}

// A refused value is only logged and set-up goes on. Example: a record AudioBitrate of 128000
// becomes "ab"=128000.
void TTranscoder::SetLibOptionChecked(const char* AName, int64_t AValue) {
  // A record's number reaches the holders, and from them the encoder, as a number.
  if (!FHolders.SetNumber(AName, AValue))
    TFFLogger::Instance().LogFmt(FRun.LogSender(), llWarning, "Option %s=%s was not accepted",
                                 AName, std::to_string(AValue).c_str());
}

// The order is fixed: options into S and the holders, then the file, then the default list, and
// only then the new-stream lines, which need the file to add their streams to.
void TTranscoder::AddOutput(const std::string& AFileName, const TOutputOptions* AOptions) {
  if (FPrepared)
    throw FFmpegException("Cannot add an output to a task that has run");
  std::vector<TExtOption> defaults;
  TFrameSize defaultSize;
  std::vector<TExtOption> newStreamLines;
  // Any target other than ttIgnore first passes the record through KeepToDiscStandard, and the
  // copy it returns is what gets applied.
  if (AOptions && AOptions->TargetType != ttIgnore) {
    // What the disc standard fixes wins over the record's own values.
    const TOutputOptions disc =
        KeepToDiscStandard(*AOptions, DiscNormOfRecord(*AOptions, S), FRun.LogSender());
    ApplyOutputOptions(disc, defaults, defaultSize, newStreamLines);
  } else if (AOptions) {
    ApplyOutputOptions(*AOptions, defaults, defaultSize, newStreamLines);
  }
  // Join mode comes from an earlier output whose CreateFile returned true; once it is set, no
  // later output is allowed.
  if (FJoinMode)
    throw FFmpegException("Cannot join more than one output file.");
  // A true return puts the task in join mode for the rest of set-up.
  if (FBuilder.CreateFile(AFileName, AOptions && AOptions->Join))
    FJoinMode = true;
  // The lists are replaced only once the file exists, so a throw from CreateFile leaves the
  // previous output's defaults in place.
  FDefaultList = std::move(defaults);
  FDefaultSize = defaultSize;
  try {
    for (const TExtOption& line : newStreamLines) {
      const std::string name = LowerCase(line.Name);
      // Only the three new-stream names are ever pushed into this list, so anything not video or
      // audio here is "newsubtitle".
      NewStream(name == "newvideo"   ? AVMEDIA_TYPE_VIDEO
                : name == "newaudio" ? AVMEDIA_TYPE_AUDIO
                                     : AVMEDIA_TYPE_SUBTITLE);
    }
  } catch (...) {
    // On a failing stream the file just made is dropped and join mode cleared, so the throw leaves
    // no part of this output behind.
    FBuilder.DropLastFile();
    FJoinMode = false;
    throw;
  }
}

namespace {

// The default list of an output record: its own texts as "def_<name>", then for each
// ExtOptions line of a default-list name the line itself and, for the first of a name, its
// "def_<name>". The record's frame size is a value, kept beside the list (the output's
// default size).
void BuildDefaultList(const TOutputOptions& O, const std::vector<TExtOption>& ALines,
                      std::vector<TExtOption>& ADefaults) {
  // Empty texts add no entry, so looking them up finds nothing.
  auto addDefault = [&ADefaults](const char* AName, const std::string& AValue) {
    if (!AValue.empty())
      ADefaults.push_back({AName, AValue});
  };
  addDefault("def_acodec", O.AudioCodec);
  addDefault("def_vcodec", O.VideoCodec);
  addDefault("def_scodec", O.SubtitleCodec);
  addDefault("def_apre", O.AudioPreset);
  addDefault("def_vpre", O.VideoPreset);
  addDefault("def_spre", O.SubtitlePreset);
  addDefault("def_vf", O.VideoFilters);
  // Example: record VideoCodec "mpeg4" with lines vcodec=libx264 and vcodec=h263 gives
  // def_vcodec=mpeg4, vcodec=libx264, vcodec=h263, because the record's entry comes first; without
  // the record field the first line also becomes def_vcodec=libx264.
  for (const TExtOption& line : ALines) {
    std::string name = LowerCase(line.Name);
    if (!IsDefaultListName(name) || line.Value.empty())
      continue;
    // Both spellings share the "vf" entry.
    if (name == "vfilters")
      name = "vf";
    if (!FindDefault(ADefaults, "def_" + name))
      ADefaults.push_back({"def_" + name, line.Value});
    ADefaults.push_back({name, line.Value});
  }
}

}  // namespace

void TTranscoder::ApplyOutputOptions(const TOutputOptions& O, std::vector<TExtOption>& ADefaults,
                                     TFrameSize& ADefaultSize,
                                     std::vector<TExtOption>& ANewStreamLines) {
  const std::vector<TExtOption> lines = ParseExtOptions(O.ExtOptions);
  BuildDefaultList(O, lines, ADefaults);

  // The disc preset runs before the codec names, the presets, the lines and the record's fields,
  // so all of those are applied over it.
  if (const TDiscFigures* disc = DiscFiguresOf(O.TargetType))
    ApplyDiscPreset(S, *disc, DiscNormOfRecord(O, S), FHolders);

  // The first "def_" entry of the name, or empty when there is none.
  auto def = [&ADefaults](const char* AName) -> std::string {
    const std::string* v = FindDefault(ADefaults, AName);
    return v ? *v : std::string();
  };
  // The first output's codecs come from the "def_" entries, that is the record's field or else the
  // first line of that name; the remaining plain entries wait for new-stream lines.
  SetCodecName(S, AVMEDIA_TYPE_AUDIO, def("def_acodec"));
  SetCodecName(S, AVMEDIA_TYPE_VIDEO, def("def_vcodec"));
  SetCodecName(S, AVMEDIA_TYPE_SUBTITLE, def("def_scodec"));
  ::ApplyPreset(*this, "apre", def("def_apre"));
  ::ApplyPreset(*this, "vpre", def("def_vpre"));
  ::ApplyPreset(*this, "spre", def("def_spre"));

  // Lines are dispatched in their given order; new-stream lines are held back because the file
  // they add to does not exist yet.
  for (const TExtOption& line : lines) {
    const std::string name = LowerCase(line.Name);
    if (IsOneOf(name, {"newvideo", "newaudio", "newsubtitle"})) {
      ANewStreamLines.push_back(line);
      continue;
    }
    if (IsSetupOnlyName(name) || IsDefaultListName(name))
      continue;
    ApplyExtOption(*this, name, line.Value);
  }

  // The record's fields come after the lines, so a set field overrides an ExtOptions line for the
  // same setting.
  ApplyOutputFields(O);

  // The record's size, else the first "s" line's, is the output's default size.
  if (O.FrameSize.IsSet()) {
    // The record's size wins over any "s" line. With a text size, the default size is read back
    // from S once the text is parsed, so it is kept as a value too.
    SetFrameSizeValue(S, O.FrameSize);
    ADefaultSize = O.FrameSize;
  } else if (const std::string size = def("def_s"); !size.empty()) {
    SetFrameSizeText(S, size);
    ADefaultSize = {S.FrameWidth, S.FrameHeight};
  }
  // Without a "vf" entry the filters S already holds stay.
  if (const std::string vf = def("def_vf"); !vf.empty())
    S.VideoFilters = vf;
  // Only ever switched on: a later output without the flag does not clear it.
  if (O.CustomHook)
    FCustomHook = true;
}

// Most fields apply only when set (positive or non-empty); the sync methods and InputSync are
// copied every time.
void TTranscoder::ApplyOutputFields(const TOutputOptions& O) {
  if (!O.FileFormat.empty())
    SetForcedFormat(S, O.FileFormat);
  if (O.PacketSize > 0)
    SetLibOptionChecked("packetsize", O.PacketSize);
  if (O.MuxRate > 0)
    SetLibOptionChecked("muxrate", O.MuxRate);
  if (O.MuxDelay > 0)
    S.MuxMaxDelay = O.MuxDelay;
  if (O.MuxPreload > 0)
    S.MuxPreload = O.MuxPreload;
  ApplyAudioFields(O);
  ApplyVideoFields(O);
  if (O.DisableSubtitle)
    S.SubtitleDisable = true;
  if (!O.SubtitleLanguage.empty())
    S.SubtitleLanguage = O.SubtitleLanguage;
  ApplyTimeAndInfoFields(O);
}

// A volume of 0 counts as set, unlike the other numeric fields here. A record tag overrides a tag
// that an ExtOptions line set.
void TTranscoder::ApplyAudioFields(const TOutputOptions& O) {
  if (O.DisableAudio)
    S.AudioDisable = true;
  if (O.AudioVolume >= 0)
    S.AudioVolume = O.AudioVolume;
  if (O.AudioChannels > 0)
    S.AudioChannels = O.AudioChannels;
  if (O.AudioSampleRate > 0)
    S.AudioSampleRate = O.AudioSampleRate;
  if (O.AudioBitrate > 0)
    SetLibOptionChecked("ab", O.AudioBitrate);
  if (O.AudioBitRateTolerance > 0)
    SetLibOptionChecked("abt", O.AudioBitRateTolerance);
  if (!O.AudioLanguage.empty())
    S.AudioLanguage = O.AudioLanguage;
  S.AudioSyncMethod = O.AudioSyncMethod;
  if (!O.AudioTag.empty())
    S.AudioCodecTag = CodecTagFromText(O.AudioTag, "audio");
}

// Example: a turn of 90 on a 720x576 frame with aspect 1.778 gives 576x720 and 0.5625; 0 and 180
// change neither. The mirrors are copied for every turn.
void TTranscoder::ApplyTurn(const TOutputOptions& O) {
  S.PictureTurn = static_cast<int>(O.Turn);
  S.MirrorHorizontal = O.MirrorHorizontal;
  S.MirrorVertical = O.MirrorVertical;
  if (S.PictureTurn % 180 == 0)
    return;
  // The output is as high as the shown picture is wide; a display aspect the record sets is
  // the output's own and stays.
  std::swap(S.FrameWidth, S.FrameHeight);
  // The aspect is inverted only when the record gave none and S holds a positive one.
  if (!IsSetRational(O.FrameAspectRatio) && S.FrameAspectRatio > 0.0)
    S.FrameAspectRatio = 1.0 / S.FrameAspectRatio;
}

// ApplyTurn follows SetAspectValue, so it can tell whether the aspect came from the record.
void TTranscoder::ApplyVideoFields(const TOutputOptions& O) {
  if (O.DisableVideo)
    S.VideoDisable = true;
  if (IsSetRational(O.FrameRate))
    SetFrameRateValue(S, O.FrameRate);
  if (IsSetRational(O.FrameAspectRatio))
    SetAspectValue(S, O.FrameAspectRatio);
  if (O.CropTop > 0)
    SetCrop(TCropSide::Top, O.CropTop);
  if (O.CropBottom > 0)
    SetCrop(TCropSide::Bottom, O.CropBottom);
  if (O.CropLeft > 0)
    SetCrop(TCropSide::Left, O.CropLeft);
  if (O.CropRight > 0)
    SetCrop(TCropSide::Right, O.CropRight);
  ApplyTurn(O);
  if (O.GroupPictureSize > 0)
    SetLibOptionChecked("g", O.GroupPictureSize);
  if (O.VideoBitrate > 0)
    SetLibOptionChecked("vb", O.VideoBitrate);
  ApplyVideoQuality(O);
  if (O.VideoMaxRate > 0)
    SetLibOptionChecked("maxrate", O.VideoMaxRate);
  if (O.VideoMinRate > 0)
    SetLibOptionChecked("minrate", O.VideoMinRate);
  if (O.VideoBitRateTolerance > 0)
    SetLibOptionChecked("bt", O.VideoBitRateTolerance);
  if (O.VideoBufSize > 0)
    SetLibOptionChecked("bufsize", O.VideoBufSize);
  WidenDiscRateRange(O);
  S.VideoSyncMethod = O.VideoSyncMethod;
  if (!O.VideoTag.empty())
    S.VideoCodecTag = CodecTagFromText(O.VideoTag, "video");
  if (!O.VideoLanguage.empty())
    S.VideoLanguage = O.VideoLanguage;
}

// A negative quality means unset. The encoder is looked up by S.VideoCodecName, which SetCodecName
// has already set before the record's fields are applied.
void TTranscoder::ApplyVideoQuality(const TOutputOptions& O) {
  if (O.VideoQuality < 0)
    return;
  // A null option name means the encoder has no constant-quality option; the warning is the only
  // effect.
  const TQualityOption option = QualityOptionOf(S.VideoCodecName);
  if (option.Name == nullptr) {
    TFFLogger::Instance().LogFmt(
        FRun.LogSender(), llWarning,
        "The video encoder %s has no constant quality; the quality %d is not used",
        S.VideoCodecName.empty() ? "(the container's default)" : S.VideoCodecName.c_str(),
        O.VideoQuality);
    return;
  }
  // The quality is the encoder's own number; a bit rate the record also gives stays a limit.
  if (option.ZeroBitrate && O.VideoBitrate <= 0)
    SetLibOptionChecked("vb", 0);
  SetLibOptionChecked(option.Name, O.VideoQuality);
}

void TTranscoder::WidenDiscRateRange(const TOutputOptions& O) {
  // A disc target fixes the rate-control range around its own bit rate (VCD: exactly 1150
  // kbit/s). A bit rate that the record chooses outside that range would make the encoder
  // refuse to open, so the range widens to take it in unless the record sets the limits too.
  if (O.TargetType == ttIgnore || O.VideoBitrate <= 0)
    return;
  // The range read here is whatever the disc preset and the lines left in the video codec context.
  const auto* video =
      static_cast<const AVCodecContext*>(FHolders.Codec(AVMEDIA_TYPE_VIDEO).Object());
  // Example: with a range of 1150000 on both sides and a record bit rate of 800000, minrate
  // becomes 800000 and maxrate stays; with 2000000, only maxrate moves to 2000000. A max rate of 0
  // means no upper limit and is left alone.
  if (O.VideoMinRate <= 0 && video->rc_min_rate > O.VideoBitrate)
    SetLibOptionChecked("minrate", O.VideoBitrate);
  if (O.VideoMaxRate <= 0 && video->rc_max_rate > 0 && video->rc_max_rate < O.VideoBitrate)
    SetLibOptionChecked("maxrate", O.VideoBitrate);
}

void TTranscoder::ApplyTimeAndInfoFields(const TOutputOptions& O) {
  S.InputSync = O.InputSync;
  if (O.CopyTimestamp)
    S.CopyTs = true;
  // Example: an expected 60 s with a start at 10 s leaves 50 s; a start past the end leaves 0.
  if (O.TimeStart != AV_UNSET_TIME) {
    S.StartTime = O.TimeStart;
    // What is converted of the inputs is what lies after the start.
    if (S.ExpectedDuration > 0 && O.TimeStart > 0)
      S.ExpectedDuration = std::max<int64_t>(S.ExpectedDuration - O.TimeStart, 0);
  }
  // With a start and a known duration, the shorter of cut and remainder counts: 50 s left with a
  // 70 s cut gives 50 s. Without a start, the cut length replaces the duration outright.
  if (O.TimeLength != AV_UNSET_TIME) {
    S.RecordingTime = O.TimeLength;
    // A cut that runs past the inputs' end converts what is left of them.
    S.ExpectedDuration = S.ExpectedDuration > 0 && O.TimeStart != AV_UNSET_TIME
                             ? std::min(O.TimeLength, S.ExpectedDuration)
                             : O.TimeLength;
  }
  const TStreamInfo& info = O.Info;
  // 0 stamps the output with the current time, a negative value leaves the timestamp as it was,
  // and a positive one is a local date-time to convert.
  if (info.TimeStamp == 0.0) {
    S.RecordingTimestamp = static_cast<int64_t>(time(nullptr));
  } else if (info.TimeStamp > 0.0) {
    S.RecordingTimestamp = UnixTimeOfLocalDateTime(info.TimeStamp);
  }
  // Entries are appended in this order: year, track, then the texts; zero or empty fields add
  // none.
  if (info.Year > 0)
    S.Metadata.emplace_back("year", std::to_string(info.Year));
  if (info.Track > 0)
    S.Metadata.emplace_back("track", std::to_string(info.Track));
  const std::pair<const char*, const std::string*> texts[] = {
      {"title", &info.Title},     {"author", &info.Author}, {"copyright", &info.Copyright},
      {"comment", &info.Comment}, {"album", &info.Album},   {"genre", &info.Genre}};
  for (const auto& [key, value] : texts)
    if (!value->empty())
      S.Metadata.emplace_back(key, *value);
}

// Each plain entry is taken and removed, so successive new-stream lines use successive lines of
// that name and then fall back to "def_". Example: def_vcodec=mpeg4, vcodec=libx264, vcodec=h263
// give libx264, then h263, then mpeg4 for every later stream.
void TTranscoder::ApplyNewStreamDefaults(AVMediaType AKind) {
  std::vector<const char*> names;
  if (AKind == AVMEDIA_TYPE_AUDIO)
    names = {"acodec", "apre"};
  if (AKind == AVMEDIA_TYPE_VIDEO)
    names = {"vcodec", "vpre", "s", "vf"};
  if (AKind == AVMEDIA_TYPE_SUBTITLE)
    names = {"scodec", "spre"};
  for (const char* name : names) {
    std::string value;
    auto it = std::find_if(FDefaultList.begin(), FDefaultList.end(),
                           [name](const TExtOption& o) { return o.Name == name; });
    if (it != FDefaultList.end()) {
      value = it->Value;
      FDefaultList.erase(it);
    } else if (std::string(name) == "s") {
      if (FDefaultSize.IsSet())
        SetFrameSizeValue(S, FDefaultSize);
      continue;
    } else if (const std::string* d = FindDefault(FDefaultList, std::string("def_") + name)) {
      value = *d;
    }
    // An empty value leaves the current setting in S.
    if (value.empty())
      continue;
    const std::string n = name;
    if (n == "acodec")
      SetCodecName(S, AVMEDIA_TYPE_AUDIO, value);
    if (n == "vcodec")
      SetCodecName(S, AVMEDIA_TYPE_VIDEO, value);
    if (n == "scodec")
      SetCodecName(S, AVMEDIA_TYPE_SUBTITLE, value);
    if (n == "apre" || n == "vpre" || n == "spre")
      ::ApplyPreset(*this, n, value);
    if (n == "s")
      SetFrameSizeText(S, value);
    if (n == "vf")
      S.VideoFilters = value;
  }
}

// The defaults go into S before the stream is built, so the builder sees them; the stream always
// joins the last file created.
void TTranscoder::NewStream(AVMediaType AKind) {
  if (FOutputFiles.empty())
    throw FFmpegException("At least one output file must be specified");
  ApplyNewStreamDefaults(AKind);
  TOutputFile& f = *FOutputFiles.back();
  if (AKind == AVMEDIA_TYPE_VIDEO)
    FBuilder.NewVideoStream(f);
  if (AKind == AVMEDIA_TYPE_AUDIO)
    FBuilder.NewAudioStream(f);
  if (AKind == AVMEDIA_TYPE_SUBTITLE)
    FBuilder.NewSubtitleStream(f);
}
