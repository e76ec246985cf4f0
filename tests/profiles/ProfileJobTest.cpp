// A job's profile as the window makes it on adding: default and given choice codes, the
// parameters and record they give, the proposed path, and refused numbers and codes.
#include <gtest/gtest.h>

#include <set>

#include "profiles/ProfileControls.h"
#include "profiles/ProfileJob.h"

namespace {

// Returns an existence test that is true only for the given paths, so the output path proposal
// runs without looking at the disk. The set is moved into the lambda, so the returned function
// owns its copy and outlives the argument.
TFileExists Existing(std::set<std::string> APaths) {
  return [paths = std::move(APaths)](const std::string& APath) { return paths.count(APath) > 0; };
}

// Builds a job for the fixed input /in/clip.mkv into /out under AutoRename. AExists defaults to an
// empty set, so no name counts as taken and the proposed output is /out/clip plus the profile's
// extension, unless a test passes its own set.
bool Make(int32_t ANumber, std::string_view ACode, TProfileJob& AJob, std::string& AError,
          const TFileExists& AExists = Existing({})) {
  return MakeProfileJob(ANumber, ACode, "/in/clip.mkv", "/out", TIfExistsPolicy::AutoRename, AJob,
                        AError, AExists);
}

}  // namespace

// DefaultChoiceCode gives the twelve-digit code of a profile's default box items, and an unknown
// number such as 107 gives an empty code. DefaultChoiceIndexes gives no array at all for an
// unknown number such as 99, which the loop contrasts with the listed formats.
TEST(ProfileJob, DefaultChoiceCodesFollowTheOfferTable) {
  EXPECT_EQ(DefaultChoiceCode(400), "000610000904");
  EXPECT_EQ(DefaultChoiceCode(2112), "000004000000");
  EXPECT_EQ(DefaultChoiceCode(702), "120302020703");
  EXPECT_EQ(DefaultChoiceCode(107), "");
  EXPECT_FALSE(DefaultChoiceIndexes(99).has_value());
  // Every profile has a default in every box.
  for (const TProfileFormat& format : ProfileFormats()) {
    const auto indexes = DefaultChoiceIndexes(format.ProfileNumber);
    ASSERT_TRUE(indexes.has_value()) << format.ProfileNumber;
    // A negative index would mean a box with no default item, so every slot of every listed format
    // is checked.
    for (const int32_t index : *indexes)
      EXPECT_GE(index, 0) << format.ProfileNumber;
  }
}

TEST(ProfileJob, DefaultChoicesReplaceTheCatalogueValues) {
  // Code is what Make receives, the middle fields are the expected values in job.Output, and
  // ExpectedCode is the code the job reports. For an empty Code that is the default code.
  struct TCase {
    int32_t Number;
    std::string_view Code;  // empty: the defaults
    TFrameSize FrameSize;
    int32_t VideoBitrate;  // in the record; -1 unset
    // kUnsetRational marks a rate or aspect the record leaves unset, as in the audio-only row
    // 2112.
    AVRational FrameRate;
    AVRational Aspect;
    int32_t AudioBitrate;
    int32_t SampleRate;
    std::string ExpectedCode;
  };
  // Each row's numbers come from the boxes' default or given items, not from the catalogue row.
  // Profile 400 shows this: its row holds 816000, yet the record carries 900000.
  const TCase cases[] = {
      // The catalogue row holds 816000 and "25"; the boxes' defaults win.
      {400, "", {}, 900000, {25, 1}, kUnsetRational, 128000, 44100, "000610000904"},
      {2112, "", {}, -1, kUnsetRational, kUnsetRational, 7400, 8000, "000004000000"},
      {702, "", {720, 406}, 768000, {25, 1}, {16, 9}, 128000, 48000, "120302020703"},
      // A disc format keeps the video bit-rate box's value, not the catalogue's -1000.
      {1201, "", {704, 480}, 1200000, {2997, 100}, kUnsetRational, 128000, 44100, "120410001004"},
      {1302,
       "020113000205",
       {1280, 720},
       1200000,
       {2997, 100},
       kUnsetRational,
       192000,
       48000,
       "020113000205"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Number);
    TProfileJob job;
    std::string error;
    ASSERT_TRUE(Make(c.Number, c.Code, job, error)) << error;
    EXPECT_EQ(job.ChoiceCode, c.ExpectedCode);
    EXPECT_EQ(job.ProfileNumber, c.Number);
    // Position is the decoded category and format. ProfileNumber must turn it back into the same
    // number, so the job's number and its position cannot drift apart.
    EXPECT_EQ(ProfileNumber(job.Position), c.Number);
    EXPECT_EQ(job.Output.FrameSize, c.FrameSize);
    EXPECT_EQ(job.Output.VideoBitrate, c.VideoBitrate);
    EXPECT_EQ(job.Output.FrameRate, c.FrameRate);
    EXPECT_EQ(job.Output.FrameAspectRatio, c.Aspect);
    EXPECT_EQ(job.Output.AudioBitrate, c.AudioBitrate);
    EXPECT_EQ(job.Output.AudioSampleRate, c.SampleRate);
  }
}

// Checks the record fields that come from the profile itself rather than the boxes. Disc format
// 1201 sets target and norm with no codecs and channels -1. 102 carries codecs, preset, two
// channels and volume 256 with no target, and 2112 disables video.
TEST(ProfileJob, RecordCarriesTheProfilesCodecsTargetAndSwitches) {
  TProfileJob job;
  std::string error;
  ASSERT_TRUE(Make(1201, "", job, error)) << error;
  EXPECT_EQ(job.Output.TargetType, ttDVD);
  EXPECT_EQ(job.Output.NormType, ntNTSC);
  EXPECT_EQ(job.Output.VideoCodec, "");
  EXPECT_EQ(job.Output.AudioCodec, "");
  EXPECT_EQ(job.Output.AudioChannels, -1);
  EXPECT_FALSE(job.Output.DisableVideo);

  // The same job and error are reused. Each Make must overwrite the earlier profile's fields, and
  // 102's ttIgnore target shows that nothing of 1201's DVD setting is left over.
  ASSERT_TRUE(Make(102, "", job, error)) << error;
  EXPECT_EQ(job.Output.VideoCodec, "libx264");
  EXPECT_EQ(job.Output.VideoPreset, "libx264-default");
  EXPECT_EQ(job.Output.AudioCodec, "libmp3lame");
  EXPECT_EQ(job.Output.AudioChannels, 2);
  EXPECT_EQ(job.Output.AudioVolume, 256);
  EXPECT_EQ(job.Output.TargetType, ttIgnore);
  // The record's FileName stays empty; the proposed output path lives in Params instead.
  EXPECT_EQ(job.Output.FileName, "");

  ASSERT_TRUE(Make(2112, "", job, error)) << error;
  EXPECT_TRUE(job.Output.DisableVideo);
  EXPECT_EQ(job.Output.AudioCodec, "libopencore_amrnb");
  EXPECT_EQ(job.Output.AudioChannels, 1);
  // For this audio-only profile, the video bit rate parameter holds kBitrateLeftToTarget rather
  // than a value read from a box.
  EXPECT_EQ(job.Params.Video_VideoBitrate, kBitrateLeftToTarget);
}

// Replays in fresh window controls what MakeProfileJob computed, and the profiles here include
// both video and audio-only formats.
TEST(ProfileJob, TheJobMatchesTheWindowsControlsAfterSelectingItsCode) {
  // Selecting the job's profile and code on a fresh set of controls shows the same choices.
  for (const int32_t number : {100, 309, 702, 1302, 2112}) {
    SCOPED_TRACE(number);
    TProfileJob job;
    std::string error;
    ASSERT_TRUE(Make(number, "", job, error)) << error;
    TProfileControls controls;
    FillCategoryMenu(controls);
    // The order is category, format list, format, then choice lists. The format list is filled by
    // the explicit call that follows, and the choice lists depend on the selected format.
    controls.CategoryMenu.SetItemIndexSilently(job.Position.Category);
    ASSERT_TRUE(FillFormatList(controls));
    ASSERT_TRUE(controls.FormatList.SetItemIndex(job.Position.Format));
    ASSERT_TRUE(FillChoiceLists(controls));
    EXPECT_EQ(SelectedChoiceIndexes(controls), job.Choices);
    // Starting from a copy of job.Params means any difference after ReadChoices comes from the
    // controls alone.
    TProfileParameters params = job.Params;
    ASSERT_TRUE(ReadChoices(controls, params));
    EXPECT_EQ(params.Video_FrameSize, job.Params.Video_FrameSize);
    EXPECT_EQ(params.Video_VideoBitrate, job.Params.Video_VideoBitrate);
  }
}

// With /out/clip.mp4 taken, AutoRename proposes clip_1.mp4 and Overwrite keeps clip.mp4. For 2106
// the proposed extension is .ra, although its Video_FileExt parameter is .rm.
TEST(ProfileJob, OutputPathTakesTheProfilesExtensionAndTheIfExistsPolicy) {
  TProfileJob job;
  std::string error;
  ASSERT_TRUE(Make(1302, "", job, error, Existing({"/out/clip.mp4"}))) << error;
  EXPECT_EQ(job.Params.Video_OutPutFileName, "/out/clip_1.mp4");
  ASSERT_TRUE(MakeProfileJob(1302, "", "/in/clip.mkv", "/out", TIfExistsPolicy::Overwrite, job,
                             error, Existing({"/out/clip.mp4"})))
      << error;
  EXPECT_EQ(job.Params.Video_OutPutFileName, "/out/clip.mp4");
  ASSERT_TRUE(Make(2106, "", job, error)) << error;
  EXPECT_EQ(job.Params.Video_OutPutFileName, "/out/clip.ra");
}

// Each row must fail with a message containing MessagePart. The rows cover unknown numbers, codes
// that are not exactly twelve digits (too short, a letter, thirteen digits) and indexes beyond a
// box's list. The first digit pair is the resolution index, as the 27 row shows.
TEST(ProfileJob, RefusesUnknownProfilesAndCodesThatDoNotFit) {
  struct TCase {
    int32_t Number;
    std::string_view Code;
    std::string_view MessagePart;
  };
  const TCase cases[] = {
      {107, "", "Unknown profile number 107"},
      {99, "", "Unknown profile number 99"},
      {400, "12345", "is not twelve digits"},
      {400, "00061000090a", "is not twelve digits"},
      {400, "2706100009041", "is not twelve digits"},
      // RE1 has 27 items, 00 to 26.
      {400, "270610000904", "resolution index 27"},
      // An audio-only format offers one item in each video box.
      {2112, "000104000000", "video bit rate index 1"},
      {2112, "000008000000", "audio bit rate index 8"},
      {309, "000000020000", "aspect index 2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Code));
    TProfileJob job;
    std::string error;
    EXPECT_FALSE(Make(c.Number, c.Code, job, error));
    // Only the message is checked after a refusal; the job's contents are not.
    EXPECT_NE(error.find(c.MessagePart), std::string::npos) << error;
  }
}

namespace {

// The record the window's controls give for a profile and choices: the boxes filled, the
// choices selected, their texts read into the profile's parameters.
TOutputOptions RecordFromControls(int32_t ANumber, const TChoiceIndexes& AChoices) {
  // Callers pass numbers taken from FormatOffers, each of which decodes to a position.
  const auto position = DecodeProfileNumber(ANumber);
  TProfileControls controls;
  FillCategoryMenu(controls);
  controls.CategoryMenu.SetItemIndexSilently(position->Category);
  EXPECT_TRUE(FillFormatList(controls));
  EXPECT_TRUE(controls.FormatList.SetItemIndex(position->Format));
  EXPECT_TRUE(FillChoiceLists(controls));
  // ApplyProfile runs before ReadChoices because it rewrites every parameter except the input path
  // from the catalogue row. Run after, it would wipe the choices just read.
  EXPECT_TRUE(SelectChoiceIndexes(controls, AChoices));
  TProfileParameters params;
  EXPECT_TRUE(ApplyProfile(params, *position, "/out", TIfExistsPolicy::AutoRename, Existing({})));
  EXPECT_TRUE(ReadChoices(controls, params));
  TOutputOptions record;
  // Failed steps are recorded as failed expectations, but the record is still returned, so a
  // broken step also shows as a mismatched record in the caller.
  EXPECT_TRUE(OutputOptionsFromProfile(params, record));
  return record;
}

}  // namespace

TEST(ProfileJob, EveryChoiceGivesTheRecordOfTheWindowsControlsInEveryFrontEnd) {
  // Each item of each box of each profile, the other boxes at their defaults: the record
  // derived from the indexes is the one the controls give, and velnor-convert's code and
  // MakeProfileJob give the same.
  int checked = 0;
  for (const TFormatOffer& offer : FormatOffers()) {
    const int32_t number = offer.ProfileNumber;
    const auto defaults = DefaultChoiceIndexes(number);
    ASSERT_TRUE(defaults.has_value()) << number;
    // Only one box varies at a time and the others stay at their defaults, so the number of cases
    // is the sum of the list sizes, not their product.
    for (size_t slot = 0; slot < kChoiceBoxCount; ++slot) {
      const auto count = static_cast<int32_t>(offer.Offers[slot].List->Items.size());
      for (int32_t index = 0; index < count; ++index) {
        TChoiceIndexes choices = *defaults;
        choices[slot] = index;
        // Encoding the indexes sends the same choice through the code path too. ProfileRecord
        // takes indexes while ProfileOutputRecord and Make take the code, and all must equal the
        // controls' record.
        const std::string code = EncodeChoiceCode(choices);
        SCOPED_TRACE(std::to_string(number) + " " + code);
        TOutputOptions record;
        std::string error;
        ASSERT_TRUE(ProfileRecord(number, choices, record, error)) << error;
        // TOutputOptions' own equality only reports false, so a mismatch here shows the profile
        // and code from the trace but not the field.
        EXPECT_TRUE(record == RecordFromControls(number, choices));
        TOutputOptions fromCode;
        ASSERT_TRUE(ProfileOutputRecord(number, code, fromCode, error)) << error;
        EXPECT_TRUE(fromCode == record);
        TProfileJob job;
        ASSERT_TRUE(Make(number, code, job, error)) << error;
        EXPECT_TRUE(job.Output == record);
        ++checked;
      }
    }
  }
  // The lower bound makes an empty or shortened offer table fail instead of passing with no
  // checks.
  EXPECT_GT(checked, 151 * 6);
}

TEST(ProfileJob, TheRecordFromIndexesRefusesWhatTheCodeRefuses) {
  TOutputOptions record;
  std::string error;
  // An unknown profile is refused before the indexes are looked at, and the message points at
  // --list-profiles.
  EXPECT_FALSE(ProfileRecord(107, TChoiceIndexes{}, record, error));
  EXPECT_EQ(error, "Unknown profile number 107 (--list-profiles shows the catalogue)");
  TChoiceIndexes choices = *DefaultChoiceIndexes(400);
  // ChoiceSlot maps a kind to its position in the index array. 27 is one past the last resolution
  // item of 400 and becomes the first digit pair of the encoded code 270610000904.
  choices[ChoiceSlot(TChoiceKind::Resolution)] = 27;
  EXPECT_FALSE(ProfileRecord(400, choices, record, error));
  TProfileJob job;
  std::string jobError;
  EXPECT_FALSE(Make(400, EncodeChoiceCode(choices), job, jobError));
  // Comparing the two errors shows that the index path and the code path produce the identical
  // text, naming the code, index, profile and list size.
  EXPECT_EQ(error, jobError);
  EXPECT_EQ(error,
            "Choice code '270610000904': resolution index 27 is not in the list of profile 400 "
            "(27 items; --list-choices 400 shows them)");
}

// The modern formats' records: the quality list's level becomes the encoder's own constant
// quality, the newer encoders get the engine's speed preset, lossless sound asks no bit rate,
// a kept sample rate none either, and animated pictures carry no sound.
TEST(ProfileJob, ModernFormatsGiveQualityPresetsAndSilentPictures) {
  // Quality names a video bit-rate box item by its exact text. VideoQuality is the encoder's
  // constant quality, -1 when unset, and VideoBitrate is -1 in every row here.
  struct TCase {
    int32_t Number;
    const char* Quality;  // item of the video bit-rate box, or nullptr for the default
    const char* Codec;
    const char* Preset;
    int32_t VideoQuality;
    int32_t VideoBitrate;
    int32_t AudioBitrate;
    int32_t SampleRate;
    bool DisableAudio;
  };
  const TCase cases[] = {
      {2200, nullptr, "libx265", "libx265-default", 28, -1, 128000, 48000, false},
      {2200, "高质量", "libx265", "libx265-default", 23, -1, 128000, 48000, false},
      {2201, "较小文件", "libx265", "libx265-default", 33, -1, 128000, 48000, false},
      {2203, "高质量", "libsvtav1", "libsvtav1-default", 28, -1, 128000, 48000, false},
      {2204, "标准", "libvpx-vp9", "libvpx-vp9-default", 33, -1, 128000, 48000, false},
      {2205, "较小文件", "libx264", "libx264-default", 28, -1, 128000, 48000, false},
      {2206, nullptr, "libx264", "libx264-default", 23, -1, -1, -1, false},
      {2209, nullptr, "", "", -1, -1, -1, -1, false},
      {2210, nullptr, "gif", "", -1, -1, -1, -1, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Number) + " " + (c.Quality ? c.Quality : "default"));
    auto indexes = *DefaultChoiceIndexes(c.Number);
    // A null Quality keeps the format's default item. For 2200 the default gives 28, while the
    // item named in the second row gives 23.
    if (c.Quality != nullptr) {
      const TChoiceList& list = *FindFormatOffer(c.Number)->Offer(TChoiceKind::VideoBitrate).List;
      // IndexOf looks the item up by its text, so each literal must match an item of that format's
      // own list.
      indexes[ChoiceSlot(TChoiceKind::VideoBitrate)] = list.IndexOf(c.Quality);
    }
    TOutputOptions record;
    std::string error;
    ASSERT_TRUE(ProfileRecord(c.Number, indexes, record, error)) << error;
    EXPECT_EQ(record.VideoCodec, c.Codec);
    EXPECT_EQ(record.VideoPreset, c.Preset);
    EXPECT_EQ(record.VideoQuality, c.VideoQuality);
    EXPECT_EQ(record.VideoBitrate, c.VideoBitrate);
    EXPECT_EQ(record.AudioBitrate, c.AudioBitrate);
    EXPECT_EQ(record.AudioSampleRate, c.SampleRate);
    // Only the animated-picture row 2210 disables audio; 2206 and 2209 keep audio but leave its
    // bit rate and sample rate unset.
    EXPECT_EQ(record.DisableAudio, c.DisableAudio);
  }
}
