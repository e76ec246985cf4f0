// Progress counts, the report line and the progress report of a run.
#include "engine/transcode/ProgressReport.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "core/TextFormat.h"

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/time.h>
}

// Collects a run's figures and turns them into progress reports. The figures are the encoder's
// quality statistics per picture, byte counts, counts of dropped or doubled pictures, and a clock
// that Start sets. Report picks the first video stream that shows fps and works out the converted
// time and the bitrate. It then builds the text line through ReportLine, which adds the quantiser
// histogram and PSNR parts when they are asked for. The same figures go to the task's progress
// sink when there is one, and the line goes to the log depending on verbosity and on whether
// pictures were dropped or doubled. The drop and dup counters and their flag are atomic because
// picture stages call them from their own threads while Report reads and resets the flag.
void TPictureQuality::Take(const AVPacket* APkt, bool APsnr) {
  size_t sdSize = 0;
  const uint8_t* sd = av_packet_get_side_data(APkt, AV_PKT_DATA_QUALITY_STATS, &sdSize);
  // Packets without quality side data, or with fewer than the 4 bytes of the quantiser, leave
  // every field as it was.
  if (!sd || sdSize < 4)
    return;
  // Packets without a quantiser of their own (flushed ones) carry a negative value.
  const int32_t quality = static_cast<int32_t>(AV_RL32(sd));
  if (quality >= 0)
    LastQuality = static_cast<float>(quality) / FF_QP2LAMBDA;
  // The three plane errors are 64-bit little-endian values at offsets 8, 16 and 24. The sums grow
  // with each packet, so the last report can give the whole run's PSNR.
  if (sdSize >= 6 + 3 * 8 && APsnr) {
    for (int p = 0; p < 3; ++p) {
      PsnrError[p] = AV_RL64(sd + 8 + 8 * p);
      PsnrErrorSum[p] += PsnrError[p];
    }
    HavePsnr = true;
  }
}

int ProgressFps(int64_t AFrames, int64_t AElapsed) {
  // Within the first second the rate is shown as 0. Afterwards, 250 frames in 10,000,000 µs gives
  // floor(25.0 + 0.5) = 25, and 251 frames gives floor(25.6) = 25.
  if (AElapsed <= AV_TIME_BASE)
    return 0;
  const double elapsed = static_cast<double>(AElapsed) / AV_TIME_BASE;
  return static_cast<int>(std::floor(static_cast<double>(AFrames) / elapsed + 0.5));
}

void TProgressReport::Start() {
  if (FSettings.DoVStats) {
    std::string name = FSettings.VStatsFilename;
    // Without a given name, the file is named from the local hour, minute and second. fopen with
    // "w" empties any file already there.
    if (name.empty()) {
      const time_t now = time(nullptr);
      struct tm lt {};
      localtime_r(&now, &lt);
      char buf[32];
      strftime(buf, sizeof(buf), "vstats_%H%M%S.log", &lt);
      name = buf;
    }
    FVStats.reset(std::fopen(name.c_str(), "w"));
    if (!FVStats)
      throw FFmpegException("fopen fail: " + name);
  }
  // Both clocks start together, so Due first answers true one full interval after Start, and fps
  // counts from this point.
  FTimerStart = av_gettime_relative();
  FLastReport = FTimerStart;
}

bool TProgressReport::Due() const {
  return av_gettime_relative() - FLastReport > FRun.ProgressIntervalUs();
}

void TProgressReport::CountDropped() {
  ++FDropFrames;
  // The flag makes the next report log its line even where a progress sink would otherwise hold it
  // back.
  FShowDupDrop = true;
  if (FSettings.Verbose > 2)
    TFFLogger::Instance().Log(FRun.LogSender(), llVerbose, "*** drop!");
}

void TProgressReport::CountDuplicated(int64_t APictures) {
  FDupFrames += APictures;
  FShowDupDrop = true;
  if (FSettings.Verbose > 2)
    TFFLogger::Instance().LogFmt(FRun.LogSender(), llVerbose, "*** %d dup!",
                                 static_cast<int>(APictures));
}

void TProgressReport::VStatsLine(int64_t AFrameNumber, float AQuality, int APacketBytes,
                                 double ATimeSec) {
  // Nothing is written unless Start opened the file. s_size is all video bytes counted so far, not
  // this packet's bytes.
  if (FVStats)
    std::fprintf(FVStats.get(), "frame= %5d q= %2.1f f_size= %6d s_size= %8.0fkB time= %0.3f\n",
                 static_cast<int>(AFrameNumber), AQuality, APacketBytes,
                 static_cast<double>(FVideoSize) / 1024, ATimeSec);
}

std::string TProgressReport::QuantiserHistogramText(float AQuality) {
  // The quality is rounded to the nearest QP. Values outside 0..51, such as the -1 reported for a
  // copy, are not counted.
  const int qp = static_cast<int>(std::lrint(AQuality));
  if (qp >= 0 && qp < static_cast<int>(FQpHistogram.size()))
    ++FQpHistogram[qp];
  std::string text;
  // Only the first 32 quantisers are shown, each as one hex digit of log2(count + 1) rounded: 0
  // gives 0, 7 gives 3, and 1000 gives A. Counts grow once per report line, not per picture.
  for (int j = 0; j < 32; ++j)
    text += FormatText("%X", static_cast<int>(std::lrint(std::log2(FQpHistogram[j] + 1))));
  return text;
}

namespace {

// The PSNR part of a report line: each plane's and the whole picture's, of the last picture
// or (ALast) of the whole run.
std::string PsnrText(const TStreamProgress& AVid, int AFrameNumber, bool ALast) {
  std::string text = "PSNR=";
  double errSum = 0, scaleSum = 0;
  const char planes[3] = {'Y', 'U', 'V'};
  for (int p = 0; p < 3; ++p) {
    const TPictureQuality& q = *AVid.Quality;
    double err = static_cast<double>(ALast ? q.PsnrErrorSum[p] : q.PsnrError[p]);
    // The luma scale is width × height samples at a peak of 255. U and V use a quarter of that,
    // and for the run's total the scale is multiplied by the frames counted.
    double scale = static_cast<double>(AVid.Width) * AVid.Height * 255.0 * 255.0;
    if (p)
      scale /= 4;
    if (ALast)
      scale *= AFrameNumber;
    errSum += err;
    scaleSum += scale;
    // The figure is -10·log10(error / scale), so an error of one hundredth of the scale prints
    // 20.00. The 1e-9 floor keeps a perfect plane away from log10(0).
    text += FormatText("%c:%2.2f ", planes[p], -10.0 * std::log10(std::max(err, 1e-9) / scale));
  }
  return text + FormatText("*:%2.2f ", -10.0 * std::log10(std::max(errSum, 1e-9) / scaleSum));
}

float ReportedQuality(const TStreamProgress& AStream) {
  // Copies and streams without encoder statistics report -1, which the line prints as -1.0.
  return AStream.StreamCopy || !AStream.Quality ? -1.0f : AStream.Quality->LastQuality;
}

}  // namespace

std::string TProgressReport::ReportLine(const std::vector<TStreamProgress>& AStreams,
                                        const TStreamProgress* AVid, int64_t AOutputSize,
                                        double ATime, double ABitRate, bool ALast) {
  std::string line;
  if (AVid) {
    const int frameNumber = static_cast<int>(AVid->Frames);
    const float q = ReportedQuality(*AVid);
    // fps counts up to FLastReport, which Report set just before calling here.
    line = FormatText("frame=%5d fps=%3d q=%3.1f ", frameNumber,
                      ProgressFps(frameNumber, FLastReport - FTimerStart), q);
    if (ALast)
      line += "L";
    if (FSettings.QpHist)
      line += QuantiserHistogramText(q);
    if (AVid->Psnr && AVid->Quality && AVid->Quality->HavePsnr)
      line += PsnrText(*AVid, frameNumber, ALast);
    // Every other video output adds only its quantiser, in the order of AStreams.
    for (const TStreamProgress& o : AStreams)
      if (&o != AVid && o.Kind == AVMEDIA_TYPE_VIDEO)
        line += FormatText("q=%2.1f ", ReportedQuality(o));
  }
  line += FormatText("size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s",
                     static_cast<double>(AOutputSize) / 1024, ATime, ABitRate);
  const int64_t dup = FDupFrames.load(), drop = FDropFrames.load();
  if (dup || drop)
    line += FormatText(" dup=%d drop=%d", static_cast<int>(dup), static_cast<int>(drop));
  if (line.size() > 1023)
    line.resize(1023);
  return line;
}

void TProgressReport::Report(const std::vector<TStreamProgress>& AStreams, int64_t AOutputSize,
                             int AFileIndex, bool ALast) {
  // The time is stamped before anything else, so Due measures from this call even when the report
  // stops early below.
  FLastReport = av_gettime_relative();
  const auto vidIt = std::find_if(AStreams.begin(), AStreams.end(), [](const TStreamProgress& o) {
    return o.Kind == AVMEDIA_TYPE_VIDEO && o.ShowFps;
  });
  const TStreamProgress* vid = vidIt != AStreams.end() ? &*vidIt : nullptr;
  // While the counted video stream has no pictures yet, no report is made at all.
  if (vid && vid->Frames == 0)
    return;
  // The converted time is the smallest stream position, leaving out a stream that ended well
  // before the longest one (a sound track that stops early): the time then follows the
  // pictures that go on after it, up to the output's end.
  double longest = 0.0;
  for (const TStreamProgress& o : AStreams)
    longest = std::max(longest, o.Time);
  const double tolerance =
      static_cast<double>(DurationTolerance(static_cast<int64_t>(longest * AV_TIME_BASE))) /
      AV_TIME_BASE;
  double time = 0.0;
  for (const TStreamProgress& o : AStreams) {
    // Streams with no position yet are skipped. For example, with video at 60 s and sound ended at
    // 30 s, a tolerance under 30 s leaves the sound out, and the time is 60 s rather than 30 s.
    if (o.Time <= 0.0 || (o.Ended && o.Time < longest - tolerance))
      continue;
    if (time <= 0.0 || o.Time < time)
      time = o.Time;
  }
  // The 0.01 s floor keeps the bitrate division finite when no stream has a position.
  time = std::max(time, 0.01);
  // Without a sink and at quiet verbosity, every report but the last stops here, after FLastReport
  // has already been moved.
  if (!FRun.HasProgressSink() && FSettings.Verbose <= 0 && !ALast)
    return;
  // Bytes over seconds become kilobits per second: 1,000,000 bytes over 8 s gives 1000.0.
  const double bitrate = static_cast<double>(AOutputSize) * 8.0 / time / 1000.0;
  const std::string line = ReportLine(AStreams, vid, AOutputSize, time, bitrate, ALast);
  bool logLine = FSettings.Verbose >= 0;
  if (FRun.HasProgressSink()) {
    TProgressInfo info;
    info.FileIndex = AFileIndex;
    // Without a counted video stream, the picture fields are sent as -1.
    info.FrameNumber = vid ? static_cast<int>(vid->Frames) : -1;
    info.FPS = vid ? ProgressFps(info.FrameNumber, FLastReport - FTimerStart) : -1;
    info.Quality = vid ? ReportedQuality(*vid) : -1.0f;
    info.BitRate = static_cast<float>(bitrate);
    info.CurrentSize = AOutputSize;
    info.CurrentDuration = static_cast<int64_t>(time * AV_TIME_BASE);
    info.TotalDuration = FSettings.ExpectedDuration;
    FRun.SendProgress(info);
    // With a listener the line is logged only for pictures dropped or doubled since.
    logLine = logLine && FShowDupDrop.exchange(false);
  }
  if (logLine)
    TFFLogger::Instance().Log(FRun.LogSender(), llVerbose, line);
  if (ALast && FSettings.Verbose >= 0)
    LogSummary(AOutputSize);
}

void TProgressReport::LogSummary(int64_t AOutputSize) {
  const int64_t payload = FVideoSize + FAudioSize + FExtraSize;
  // Overhead is the output's bytes beyond the counted payload, as a percentage: 1,010 kB written
  // for 1,000 kB counted gives 1%. With no payload it is 0.
  const double overhead =
      payload > 0 ? static_cast<double>(AOutputSize - payload) * 100.0 / payload : 0.0;
  TFFLogger::Instance().LogFmt(
      FRun.LogSender(), llVerbose,
      "video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%",
      static_cast<double>(FVideoSize) / 1024, static_cast<double>(FAudioSize) / 1024,
      static_cast<double>(FExtraSize) / 1024, overhead);
}
