// The VCD, SVCD and DVD standards as far as an output record can break them, and the one place
// where a record with a disc target is made to keep to the standard of its norm.
//
// A disc target's preset gives the standard's values, but the record's own size, rates, bit
// rates and codecs are applied after it and win. The window's choice boxes always put a size,
// a frame rate, a sample rate and bit rates into the record (704x480, 29.97, 44100 for
// every DVD format), so without this a "DVD - PAL" job would come out as a file that no PAL
// DVD can carry. The engine calls KeepToDiscStandard on the record before it applies it.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "engine/options/OptionRecords.h"
#include "engine/options/TaskSettings.h"

// The norm of a record's disc target: its NormType when that names one, else the preset's
// automatic decision from the settings' frame rates with NormDefault (DecideTargetNorm, which
// logs "Assuming %s for target." and throws "frame_rate is invalid."). Only for a record whose
// TargetType is not ttIgnore.
TDiscNorm DiscNormOfRecord(const TOutputOptions& AOptions, const TTaskSettings& S);

// A value of a record that a disc standard fixes.
enum class TDiscField {
  FrameSize,
  FrameRate,
  SampleRate,
  AudioCodec,
  AudioBitrate,
  VideoBitrate,
  VideoMaxRate,
  VideoMinRate,
  VideoBufSize,
  MuxRate,
};
// The name of a field in the log's lines ("frame size", "audio bit rate", ...).
const char* DiscFieldName(TDiscField AField);

// A value a disc standard fixes, as the record holds it: a frame size, a frame rate, a number
// (Hz, bit/s, bits) or an encoder name.
using TDiscValue = std::variant<TFrameSize, AVRational, int32_t, std::string>;
// The value as the log writes it: "704x576", "29.97", "48000", "mp2".
std::string DiscValueText(const TDiscValue& AValue);

// One value the standard replaced: the record's value and the value used.
struct TDiscChange {
  TDiscField Field = TDiscField::FrameSize;
  TDiscValue Asked;
  TDiscValue Used;
};

struct TDiscStandardResult {
  TOutputOptions Options;            // the record as the standard lets it be
  std::vector<TDiscChange> Changes;  // in the order they were made
  std::string Standard;              // "DVD PAL", "VCD NTSC", ...; empty without a target
};

// The work of KeepToDiscStandard without the log: the kept record and what changed. A record
// without a disc target comes back unchanged.
TDiscStandardResult ApplyDiscStandard(const TOutputOptions& AOptions, TDiscNorm ANorm);

// A copy of AOptions (TargetType ttVCD, ttSVCD or ttDVD) in which every value that the disc
// standard of ANorm fixes and that the record asks otherwise is replaced by the standard's:
// - FrameSize: a size the standard allows for the norm is kept; any other becomes the norm's
//   full-height size nearest in width (DVD PAL: 720, 704 or 352 by 576);
// - FrameRate: the norm's rate (29.97 for 30000/1001, the same to the thousandth, silently);
// - AudioSampleRate: DVD 48000, VCD and SVCD 44100;
// - AudioCodec: DVD "ac3" or "mp2", VCD and SVCD "mp2"; another encoder becomes the target's
//   own ("ac3", "mp2"); an unknown name and "copy" are left for the engine to judge;
// - AudioBitrate: VCD 224000; otherwise the nearest rate of the codec's table that the
//   standard allows (MPEG-1 layer II 32 to 384 kbit/s, AC-3 32 to 448 kbit/s);
// - VideoBitrate, VideoMaxRate, VideoMinRate, VideoBufSize: VCD's fixed 1150000 (minimum
//   and maximum alike) and 327680; SVCD and DVD at most 2516000 and 9000000, buffer at most
//   1835008;
// - MuxRate: VCD 1411200, SVCD at most 2788800 (also when the record has none, since the SVCD
//   preset names no rate), DVD at most 10080000.
// Values the standard leaves free (the aspect, a bit rate within its limits, the channels,
// the video codec) and values the record leaves unset stay as they are. FILM is taken as NTSC,
// the only norms a record can name; NormType becomes ntPAL or ntNTSC. Each replaced value is one
// line at level Warning through the process-wide logger with ASender, naming the value asked for
// and the value used: "DVD PAL: frame size 704x480 asked for, 704x576 used".
TOutputOptions KeepToDiscStandard(const TOutputOptions& AOptions, TDiscNorm ANorm,
                                  void* ASender = nullptr);
