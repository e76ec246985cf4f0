// The option vocabulary of a task: the ExtOptions dispatcher that applies one "name=value"
// line to the task settings, the library option setter, and named presets and preset files.
#pragma once

#include <string>

#include "core/FFmpegException.h"
#include "engine/options/OptionHolders.h"
#include "engine/options/TaskSettings.h"

// What the option lines reach in a task besides its settings. The task implements it; every
// setter throws FFmpegException with the system's message on invalid input.
class IOptionTarget : public TTaskOptionHost {
 public:
  // Settings() and NewStream(AKind) come from TTaskOptionHost.

  // The task's library option holders.
  virtual TOptionHolders& Holders() = 0;
  // "r", "s", "aspect": as the record fields FrameRate, FrameSize, FrameAspectRatio.
  virtual void SetFrameRate(const std::string& AText) = 0;
  virtual void SetFrameSize(const std::string& AText) = 0;
  virtual void SetAspect(const std::string& AText) = 0;
  // "croptop", "cropbottom", "cropleft", "cropright": as the record's crop fields.
  virtual void SetCrop(TCropSide ASide, int AValue) = 0;
  // "target": the VCD/SVCD/DVD preset; AValue may carry "pal-", "ntsc-" or "film-" (without
  // a prefix the norm is automatic, with "ntsc" as the default norm).
  virtual void SetTarget(const std::string& AValue) = 0;
  // "vtag", "atag", "stag": four characters, else "%s tag parameter must be 4 chars".
  virtual void SetCodecTag(AVMediaType AKind, const std::string& AText) = 0;
  // The task's maximum number of input and of output files (sizes the "map" and
  // "map_meta_data" tables).
  virtual int MaxFiles() const = 0;
};

// Applies one ExtOptions line. AName is compared exactly (callers pass it in lower case);
// AValue is taken as given. Names of the table change the settings or call the target; any
// other name goes to the library option setter, whose failure is ignored. Throws
// FFmpegException with the line's message on invalid input; lines applied before stay.
void ApplyExtOption(IOptionTarget& ATarget, const std::string& AName, const std::string& AValue);

// The library option setter (TOptionHolders::Set) of the target's holders.
bool SetLibraryOption(IOptionTarget& ATarget, const std::string& AName, const std::string& AValue);

// Applies a preset: AKey is "apre", "vpre", "spre" or "fpre", AValue a preset name or (always
// for "fpre") a preset file. A name is looked up ignoring case, then as the codec of the key's
// kind, "-" and the name ("default" after the video codec "libx264" is "libx264-default").
// Throws "Preset \"%s\" not found", "%s: Invalid syntax: \"%s\"" or "%s: Invalid option or
// argument: \"%s\", parsed as \"%s\" = \"%s\"". Nothing happens when either text is empty.
void ApplyPreset(IOptionTarget& ATarget, const std::string& AKey, const std::string& AValue);

// The codec name of a kind (video, audio or subtitle): "copy" means stream copy, any other
// name replaces the previous one and ends a stream copy asked for before; empty changes
// nothing.
void SetCodecName(TTaskSettings& S, AVMediaType AKind, const std::string& AName);
