// Test helper: an option target that records what the dispatcher asks of the task.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/FFmpegException.h"
#include "engine/options/OptionHolders.h"
#include "engine/options/OptionVocabulary.h"
#include "engine/options/TaskSettings.h"

// Implements the dispatcher's option-target interface for tests. The settings and holders live
// inside the object and are handed out by reference, so whatever the dispatcher writes can be read
// back afterwards. Picture, crop, target and tag calls are appended to Calls in arrival order,
// each as a label and its text. NewStream throws until a test sets HasOutput, then appends the
// kind to NewStreams. MaxFiles reports 2, which sizes the map tables.
class TFakeOptionTarget : public IOptionTarget {
 public:
  TTaskSettings& Settings() override { return FSettings; }
  TOptionHolders& Holders() override { return FHolders; }
  void NewStream(AVMediaType AKind) override {
    if (!HasOutput)
      throw FFmpegException("At least one output file must be specified");
    NewStreams.push_back(AKind);
  }
  void SetFrameRate(const std::string& AText) override { Calls.emplace_back("rate", AText); }
  void SetFrameSize(const std::string& AText) override { Calls.emplace_back("size", AText); }
  void SetAspect(const std::string& AText) override { Calls.emplace_back("aspect", AText); }
  void SetCrop(TCropSide ASide, int AValue) override {
    // The label carries the side's enumerator value, so the first side gives "crop0", and the
    // value follows as decimal text.
    Calls.emplace_back("crop" + std::to_string(static_cast<int>(ASide)), std::to_string(AValue));
  }
  void SetTarget(const std::string& AValue) override { Calls.emplace_back("target", AValue); }
  void SetCodecTag(AVMediaType AKind, const std::string& AText) override {
    Calls.emplace_back("tag" + std::to_string(static_cast<int>(AKind)), AText);
  }
  int MaxFiles() const override { return 2; }

  bool HasOutput = false;
  std::vector<AVMediaType> NewStreams;
  std::vector<std::pair<std::string, std::string>> Calls;

 private:
  TTaskSettings FSettings;
  TOptionHolders FHolders;
};
