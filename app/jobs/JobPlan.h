// What a job's profile makes: the output record a run gives the engine, the values the output
// gets once its disc standard has had its say, and the extension of its output name. Derived
// from the job's profile alone, never stored as the job's own data.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/jobs/Job.h"
#include "engine/options/DiscStandard.h"
#include "engine/options/OptionRecords.h"

struct TJobPlan {
  bool Valid = false;
  std::string Error;  // why the profile gives no record (Valid false)
  // The record of the job's profile and choices (RunRecord): what Start gives the
  // engine, which applies the disc standard to it.
  TOutputOptions Record;
  // Record as the disc standard of its target lets it be: what the output gets. The same as
  // Record for a profile without a disc target.
  TOutputOptions Used;
  std::vector<TDiscChange> Fixed;  // the values the standard fixes
  std::string Standard;            // "DVD PAL", ...; empty without a disc target
  std::string Extension;           // of the output name, from the format's caption
};

// The output record a run gives the engine for a job of this profile: ProfileRecord of its
// profile number and choice indexes, the one derivation the window and velnor-convert share.
// False with AError when the profile gives none.
bool RunRecord(const TJobProfile& AProfile, TOutputOptions& ARecord, std::string& AError);

// The plan of a profile. Pure: the same profile always gives the same plan.
TJobPlan PlanJob(const TJobProfile& AProfile);

// When the disc standard fixes the value of box AKind, that value written as the box's items
// are ("704*576", "25.00", "48000", "192 kbps"); otherwise nothing.
std::optional<std::string> FixedChoiceText(const TJobPlan& APlan, TChoiceKind AKind);

// The hint of a box whose value the standard fixes ("DVD PAL 标准规定使用 704*576").
std::string FixedChoiceHint(const TJobPlan& APlan, const std::string& AText);

// One line that says what the output gets: container extension, picture size, frame rate and
// bit rates, sound rate and bit rate, and the disc standard that fixed any of them.
std::string PlanSummary(const TJobPlan& APlan);
