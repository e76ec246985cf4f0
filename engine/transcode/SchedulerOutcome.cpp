// What a run made, told after it: each output's streams and converted duration for the check
// of the closed files, and the inputs that ended before the duration they announce.
#include "engine/transcode/Scheduler.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/TextFormat.h"

namespace {

// "0:11.75", "1:00.02", "1:02:03.40": a time (µs) in hours, minutes and seconds to the
// hundredth, the hours only when there are any.
std::string ClockText(int64_t AMicros) {
  // Answers, once the stages have ended, what the run produced. OutputChecks gives each output
  // file its stream counts, the duration converted into it and, for untimed video, the pictures to
  // expect. InputShortfalls names inputs whose reading ended before the duration they announce.
  // Both rest on DecodedEnd, which asks a stream's decoder or, for a copied stream, the reader of
  // its file, found through ReaderOf. A limit that ends the run early makes these ends no measure
  // of the inputs, so the figures are then withheld as -1 or an empty text.
  const int64_t cs = std::llround(static_cast<double>(std::max<int64_t>(0, AMicros)) / 1e4);
  // The time is rounded to hundredths first and then split. 62,034,000 µs gives 6203 hundredths: 0
  // hours, 1 minute, 2 seconds and 3 hundredths, printed as 1:02.03. Negative times print as
  // 0:00.00.
  const int64_t hours = cs / 360000;
  const int minutes = static_cast<int>(cs / 6000 % 60);
  const int seconds = static_cast<int>(cs / 100 % 60);
  const int hundredths = static_cast<int>(cs % 100);
  if (hours > 0)
    return FormatText("%lld:%02d:%02d.%02d", static_cast<long long>(hours), minutes, seconds,
                      hundredths);
  return FormatText("%d:%02d.%02d", minutes, seconds, hundredths);
}

}  // namespace

int64_t TScheduler::DecodedEnd(int AIst) const {
  // FDecoders is checked for emptiness first so that an empty table is never indexed.
  if (const TStreamDecoder* decoder = FDecoders.empty() ? nullptr : FDecoders[AIst].get())
    return decoder->DecodedEnd();
  const TInputReader* reader = ReaderOf(FInputStreams[AIst].FileIndex);
  // A copied stream's end is where the reader's last packet ended, or AV_NOPTS_VALUE when its file
  // was not read.
  return reader ? reader->PacketEnd(AIst) : AV_NOPTS_VALUE;
}

const TInputReader* TScheduler::ReaderOf(int AFile) const {
  for (const auto& reader : FReaders)
    if (reader->Reads(AFile))
      return reader.get();
  return nullptr;
}

int64_t TScheduler::AnnouncedEnd(int AFile) const {
  const TInputReader* reader = ReaderOf(AFile);
  const TInputFile& file = FInputFiles[AFile];
  // The reader's offset is used when the file was read, and the file's own offset otherwise.
  return ::AnnouncedEnd(file, reader ? reader->TsOffset(AFile) : file.TsOffset);
}

bool TScheduler::ReadingCutShort() const {
  if (S.Shortest || S.LoopInput || S.LimitFileSize > 0 ||
      S.RecordingTime != std::numeric_limits<int64_t>::max())
    return true;
  // A per-kind frame limit counts as set whenever it is below the int maximum.
  for (int kind = 0; kind < kFrameKinds; ++kind)
    if (S.MaxFrames[kind] != std::numeric_limits<int>::max())
      return true;
  for (const auto& of : FOutputFiles)
    if (of->LimitFileSize > 0)
      return true;
  return false;
}

int64_t TScheduler::ConvertedDuration(int AFileIndex) const {
  // A limit of frames or size, or "shortest", ends an output before its streams' ends.
  if (S.Shortest || S.LimitFileSize > 0 || FOutputFiles[AFileIndex]->LimitFileSize > 0)
    return -1;
  for (int kind = 0; kind < kFrameKinds; ++kind)
    if (S.MaxFrames[kind] != std::numeric_limits<int>::max())
      return -1;
  int64_t end = AV_NOPTS_VALUE;
  for (const auto& o : FOutputStreams) {
    if (o->FileIndex != AFileIndex ||
        (o->Kind != AVMEDIA_TYPE_VIDEO && o->Kind != AVMEDIA_TYPE_AUDIO))
      continue;
    // Both the joined sources and the single source are taken, and entries of -1 are skipped
    // below.
    std::vector<int> sources = o->JoinSources;
    sources.push_back(o->SourceIndex);
    for (int src : sources) {
      const int64_t e = src >= 0 ? DecodedEnd(src) : AV_NOPTS_VALUE;
      if (e != AV_NOPTS_VALUE && (end == AV_NOPTS_VALUE || e > end))
        end = e;
    }
  }
  if (end == AV_NOPTS_VALUE)
    return -1;
  // The duration runs from the start time, is never negative, and is cut to the recording time. An
  // end of 12.5 s with a 2 s start gives 10.5 s, or 8 s with an 8 s recording time.
  return std::clamp<int64_t>(end - S.StartTime, 0, S.RecordingTime);
}

int64_t TScheduler::ExpectedPictures(const TOutputStream& AOst) const {
  const int src = AOst.SourceIndex;
  const TStreamDecoder* decoder =
      src >= 0 && src < static_cast<int>(FDecoders.size()) ? FDecoders[src].get() : nullptr;
  const int64_t pictures = decoder ? decoder->UntimedPictures() : -1;
  if (pictures < 0 || AOst.StreamCopy)
    return -1;
  const AVStream* in = FInputStreams[src].St;
  // The average rate is used when it is known, and r_frame_rate otherwise.
  const AVRational inRate = in->avg_frame_rate.num > 0 ? in->avg_frame_rate : in->r_frame_rate;
  const AVRational outRate = AOst.St ? AOst.St->avg_frame_rate : AVRational{0, 1};
  if (inRate.num <= 0 || inRate.den <= 0 || outRate.num <= 0 || outRate.den <= 0)
    return pictures;
  // The count is scaled to the output rate: 100 pictures at 25 in and 50 out gives 200. Without
  // both rates, the count is kept unscaled.
  return std::llround(static_cast<double>(pictures) * av_q2d(outRate) / av_q2d(inRate));
}

std::vector<TOutputCheck> TScheduler::OutputChecks() const {
  std::vector<TOutputCheck> checks;
  for (size_t f = 0; f < FOutputFiles.size(); ++f) {
    const TOutputFile& of = *FOutputFiles[f];
    // Only files of our own on the local file system can be opened again.
    struct stat st {};
    if (!of.FileOpened || stat(of.WrittenName().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    TOutputCheck check;
    check.FileName = of.FileName;
    check.ExpectedDuration = ConvertedDuration(static_cast<int>(f));
    for (const auto& o : FOutputStreams) {
      if (o->FileIndex != static_cast<int>(f))
        continue;
      check.VideoStreams += o->Kind == AVMEDIA_TYPE_VIDEO ? 1 : 0;
      check.AudioStreams += o->Kind == AVMEDIA_TYPE_AUDIO ? 1 : 0;
      check.SubtitleStreams += o->Kind == AVMEDIA_TYPE_SUBTITLE ? 1 : 0;
      // Only video with a known duration and an unjoined source sets the figure, which is the
      // largest over the file's video streams.
      if (o->Kind == AVMEDIA_TYPE_VIDEO && check.ExpectedDuration >= 0 && o->JoinSources.empty())
        check.ExpectedPictures = std::max(check.ExpectedPictures, ExpectedPictures(*o));
    }
    checks.push_back(std::move(check));
  }
  return checks;
}

std::string TScheduler::InputShortfalls() const {
  if (ReadingCutShort())
    return "";
  std::string text;
  for (int f = 0; f < InputCount(); ++f) {
    const TInputFile& in = FInputFiles[f];
    const int64_t announced = AnnouncedEnd(f);
    if (announced == AV_NOPTS_VALUE)
      continue;
    const TInputReader* reader = ReaderOf(f);
    int64_t read = AV_NOPTS_VALUE;
    for (int k = 0; k < in.NbStreams; ++k) {
      const TInputStream& ist = FInputStreams[in.IstIndex + k];
      const AVMediaType kind = ist.St->codecpar->codec_type;
      if (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO)
        continue;
      // A stream no output uses still shows how far the file was read.
      const int i = in.IstIndex + k;
      // Discarded streams are measured by the reader's packet end instead of DecodedEnd.
      const int64_t end = !ist.Discard ? DecodedEnd(i)
                          : reader     ? reader->PacketEnd(i)
                                       : AV_NOPTS_VALUE;
      if (end != AV_NOPTS_VALUE && (read == AV_NOPTS_VALUE || end > read))
        read = end;
    }
    // A read end within the tolerance of the announced end counts as complete.
    if (read == AV_NOPTS_VALUE || read >= announced - DurationTolerance(in.Duration))
      continue;
    // Times as the file counts them, from its start.
    const int64_t readInFile = in.Duration - (announced - read);
    if (!text.empty())
      text += "; ";
    // The file name is added only when there are several inputs, and messages are joined by
    // semicolons.
    if (FInputFiles.size() > 1)
      text += in.FileName + ": ";
    text += FormatText(
        "the input ends at %s although it announces %s; everything there was "
        "converted",
        ClockText(readInFile).c_str(), ClockText(in.Duration).c_str());
  }
  return text;
}
