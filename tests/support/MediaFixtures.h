// Test media made at test time through the libraries: moving synthetic pictures, sine tones,
// tags and subtitles in several containers, plus broken files.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

struct TVideoSpec {
  std::string Codec = "libx264";  // encoder name
  int Width = 320;
  int Height = 240;
  int FrameRateNum = 25;
  int FrameRateDen = 1;
  int BitRate = 400000;
  std::string Tag;  // four-character code, e.g. "XVID"; empty: the container's default
  int SarNum = 0;   // sample aspect; 0/0 leaves it unset
  int SarDen = 0;
  std::string Language;
  // Every picture's packet is written with its data zeroed: the stream is described, but no
  // picture can be decoded from it.
  bool Undecodable = false;
  int MaxBFrames = -1;  // -1: the encoder's own choice
  int GopSize = 12;     // pictures from one key picture to the next at most
  // Every picture shows its number (counting from 0) as kCounterStripes vertical stripes, black
  // for 0 and white for 1, the most significant first (ReadFrameCounter reads it back),
  // instead of the moving gradient.
  bool FrameCounter = false;
  // Every picture is dark grey with a white top-left corner (a quarter of each side), instead
  // of the moving gradient: where the corner lands tells how the pictures were turned.
  bool MarkedCorner = false;
  // The pictures' format by the library's name ("yuv422p", "yuv420p10le"); empty: YUV 4:2:0
  // when the encoder takes it, else the encoder's first.
  std::string PixelFormat;
  // Degrees the pictures are turned clockwise to be shown (a display matrix, as phones write
  // it into MP4/MOV); 0: none.
  int Rotation = 0;
  // The pictures are coded interlaced, top field first (H.264 and MPEG-2 encoders).
  bool Interlaced = false;
  // The stream is declared in the header but no packet is ever written: a demuxer that learns
  // the picture size from the packets (MPEG-TS) knows none (0x0).
  bool NoPackets = false;
};

struct TAudioSpec {
  std::string Codec = "aac";
  int SampleRate = 44100;
  int Channels = 2;
  int BitRate = 128000;
  double FrequencyHz = 440.0;
  std::string Language;
  double DurationSec = 0;  // 0: as long as the clip
  double StartSec = 0;     // the sound begins this long after the start of the clip
  int FrameSize = 0;       // samples per packet for encoders that take any (FLAC); 0: their own
  // The stream is declared in the header but no packet is ever written: a demuxer that learns
  // channels and rate from the packets (MPEG-TS) then knows neither.
  bool NoPackets = false;
  // AAC in MP4/M4A: the header announces HE-AAC v2 (SBR and parametric stereo over this
  // core, mono at SampleRate), so that decoders give stereo at twice the core's rate.
  bool HeAacV2 = false;
};

// A cover picture: one still picture attached to the file (an ID3 picture in MP3, a cover in
// MP4/M4A, an image attachment in Matroska).
struct TCoverSpec {
  std::string Codec = "mjpeg";  // "mjpeg" or "png"
  int Width = 96;
  int Height = 96;
};

struct TClipSpec {
  std::string FormatName;  // muxer short name: "mp4", "avi", "matroska", "mpeg", "flv", ...
  double DurationSec = 2.0;
  std::optional<TVideoSpec> Video;
  std::vector<TAudioSpec> Audio;
  bool Subtitle = false;  // adds a subtitle stream with a few cues
  // The subtitle encoder: "subrip" (text cues, one a second) or "dvbsub" (bitmap cues, five a
  // second, sized for the clip's pictures).
  std::string SubtitleCodec = "subrip";
  std::vector<std::pair<std::string, std::string>> Tags;  // container metadata, in order
  // Muxer options for the header, e.g. {"movflags", "faststart"} (index before the data).
  std::vector<std::pair<std::string, std::string>> MuxOptions;
  std::optional<TCoverSpec> Cover;
};

// The stripes of a picture's number (TVideoSpec::FrameCounter).
inline constexpr int kCounterStripes = 10;
// The number a FrameCounter picture shows, read from its first plane (8-bit luma) at the
// middle row of each stripe; -1 when a stripe is neither clearly dark nor clearly bright.
int ReadFrameCounter(const uint8_t* ALuma, int ALinesize, int AWidth, int AHeight);

// Writes a clip to APath. Throws std::runtime_error naming the failing step.
void MakeClip(const std::string& APath, const TClipSpec& ASpec);

// A folder under the system's temporary folder, removed with everything in it on destruction.
class TFixtureDir {
 public:
  TFixtureDir();
  ~TFixtureDir();
  TFixtureDir(const TFixtureDir&) = delete;
  TFixtureDir& operator=(const TFixtureDir&) = delete;

  const std::string& Path() const { return FPath; }
  // APath joined with a file name.
  std::string File(const std::string& AName) const;

 private:
  std::string FPath;
};

// The standard readable clips, each 2 s unless said otherwise, made in ADir:
//   "mp4"  H.264 320x240 25 fps + AAC stereo 44.1 kHz; tags title/artist
//   "avi"  MPEG-4 (tag XVID) 320x240 25 fps + MP3 stereo 44.1 kHz
//   "mkv"  H.264 320x240 25 fps + AAC (eng) + MP3 mono 22.05 kHz (fre) + SRT subtitle; tags
//   "mpg"  MPEG-PS: MPEG-2 352x288 25 fps + MP2 stereo 48 kHz
//   "flv"  FLV1 320x240 25 fps + MP3 stereo 44.1 kHz
//   "mp3"  MP3 stereo 44.1 kHz with ID3v2 tags (title, artist, album, genre, TPE2)
//   "wav"  PCM s16le stereo 44.1 kHz
//   "chinese"  the "mp4" clip under the name "视频 测试.mp4"
// Returns name -> path. Throws like MakeClip.
std::map<std::string, std::string> MakeStandardClips(const std::string& ADir);

// The description of a standard clip by its name above (for tests that want a variant), or of
// one of the music files with cover art, which MakeStandardClips does not make:
//   "mp3 cover"  the "mp3" clip with a 96x96 JPEG front cover in its ID3v2 tag
//   "m4a cover"  AAC stereo 44.1 kHz in M4A (muxer "ipod") with tags and a 96x96 PNG cover
TClipSpec StandardSpec(const std::string& AName);

// Broken inputs.
void MakeTruncated(const std::string& ASource, const std::string& APath);  // first half
void MakeEmptyFile(const std::string& APath);
void MakeRandomFile(const std::string& APath, size_t ABytes, unsigned ANoiseKey = 1);
// The start of ASource up to the end of the first box or chunk header named AFourCC, so that
// the file's description stays whole and its media data is cut off: an MP4 written with
// "faststart" cut at "mdat" (its sample data), a WAV cut at "data". Throws when ASource holds
// no such name.
void MakeCutAtData(const std::string& ASource, const std::string& APath,
                   const std::string& AFourCC);
// An IFF 8SVX sound file (Fibonacci-delta coded 8 kHz mono tone, whatever the name's extension)
// written byte by byte: the libraries read such files, but have neither a muxer nor an encoder
// for them. Its whole sound is one packet.
void MakeEightSvx(const std::string& APath, double ASeconds);
// ASource (an AVI) with the payload of every video and audio chunk zeroed: it opens and
// describes its streams, but no picture or sound can be decoded from it.
void MakeUndecodableAvi(const std::string& ASource, const std::string& APath);

}  // namespace fixtures
