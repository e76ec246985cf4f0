// Current profile parameters: reset, ApplyProfile with its output path proposal, and the
// output record a profile makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "MediaFixtures.h"
#include "profiles/ProfileControls.h"
#include "profiles/ProfileParameters.h"

namespace {

// Compares the parameters field by field so a failure names the field. The macro stringifies the
// name for the message and is undefined right after, so ExpectSameRecord can reuse the name.
void ExpectSameParameters(const TProfileParameters& AActual, const TProfileParameters& AExpected) {
#define VELNOR_EXPECT_FIELD(name) EXPECT_EQ(AActual.name, AExpected.name) << #name
  VELNOR_EXPECT_FIELD(Video_AddFileName);
  VELNOR_EXPECT_FIELD(Video_OutPutFileName);
  VELNOR_EXPECT_FIELD(Video_FileExt);
  VELNOR_EXPECT_FIELD(Video_VideoCodec);
  VELNOR_EXPECT_FIELD(Video_VideoTag);
  VELNOR_EXPECT_FIELD(Video_FrameSize);
  VELNOR_EXPECT_FIELD(Video_FrameRate);
  VELNOR_EXPECT_FIELD(Video_FrameAspectRatio);
  VELNOR_EXPECT_FIELD(Video_VideoBitrate);
  VELNOR_EXPECT_FIELD(Video_AudioCodec);
  VELNOR_EXPECT_FIELD(Video_AudioChannels);
  VELNOR_EXPECT_FIELD(Video_AudioSampleRate);
  VELNOR_EXPECT_FIELD(Video_AudioBitrate);
  VELNOR_EXPECT_FIELD(Video_AudioVolume);
  VELNOR_EXPECT_FIELD(Video_TargetType);
  VELNOR_EXPECT_FIELD(Video_NormType);
  VELNOR_EXPECT_FIELD(Video_DisableVideo);
  VELNOR_EXPECT_FIELD(Video_VideoFilters);
  VELNOR_EXPECT_FIELD(Video_CopyTimestamp);
  VELNOR_EXPECT_FIELD(Video_FileFormat);
  VELNOR_EXPECT_FIELD(Video_TimeStart);
  VELNOR_EXPECT_FIELD(Video_TimeLength);
#undef VELNOR_EXPECT_FIELD
}

// The fields the profile rule writes, and those it must leave unset.
void ExpectSameRecord(const TOutputOptions& AActual, const TOutputOptions& AExpected) {
// The same per-field pattern as above. Fields no case sets, such as AudioLanguage, are compared as
// well, so a rule that started writing them would fail.
#define VELNOR_EXPECT_FIELD(name) EXPECT_EQ(AActual.name, AExpected.name) << #name
  VELNOR_EXPECT_FIELD(FileName);
  VELNOR_EXPECT_FIELD(FileExt);
  VELNOR_EXPECT_FIELD(FileFormat);
  VELNOR_EXPECT_FIELD(VideoCodec);
  VELNOR_EXPECT_FIELD(VideoPreset);
  VELNOR_EXPECT_FIELD(AudioCodec);
  VELNOR_EXPECT_FIELD(FrameRate);
  VELNOR_EXPECT_FIELD(DisableVideo);
  VELNOR_EXPECT_FIELD(AudioChannels);
  VELNOR_EXPECT_FIELD(AudioSampleRate);
  VELNOR_EXPECT_FIELD(FrameSize);
  VELNOR_EXPECT_FIELD(TargetType);
  VELNOR_EXPECT_FIELD(NormType);
  VELNOR_EXPECT_FIELD(AudioVolume);
  VELNOR_EXPECT_FIELD(FrameAspectRatio);
  VELNOR_EXPECT_FIELD(AudioBitrate);
  VELNOR_EXPECT_FIELD(VideoFilters);
  VELNOR_EXPECT_FIELD(VideoTag);
  VELNOR_EXPECT_FIELD(VideoBitrate);
  VELNOR_EXPECT_FIELD(AudioLanguage);
  VELNOR_EXPECT_FIELD(CopyTimestamp);
  VELNOR_EXPECT_FIELD(TimeStart);
  VELNOR_EXPECT_FIELD(TimeLength);
#undef VELNOR_EXPECT_FIELD
}

// A set of paths that count as existing.
TFileExists Existing(std::set<std::string> APaths) {
  return [paths = std::move(APaths)](const std::string& APath) { return paths.count(APath) > 0; };
}

// Creates or truncates APath with one byte so PathExists and the rename chain see a real entry.
// The temporary stream closes at the end of the statement, before the next step looks at the file.
void Touch(const std::string& APath) {
  std::ofstream(APath) << "x";
}

}  // namespace

// Every field is set to a non-default value first. Comparing with a default-constructed struct
// that holds only the input path then shows that reset clears each one.
TEST(ProfileParameters, ResetKeepsOnlyTheInputPath) {
  TProfileParameters params;
  params.Video_AddFileName = "/in/a.avi";
  params.Video_OutPutFileName = "/out/a.mp4";
  params.Video_FileExt = params.Video_VideoCodec = params.Video_VideoTag = "x";
  params.Video_FrameSize = params.Video_FrameRate = params.Video_FrameAspectRatio = "x";
  params.Video_AudioCodec = params.Video_AudioChannels = params.Video_AudioSampleRate = "x";
  params.Video_AudioVolume = params.Video_TargetType = params.Video_NormType = "x";
  params.Video_VideoFilters = params.Video_CopyTimestamp = params.Video_FileFormat = "x";
  params.Video_VideoBitrate = params.Video_AudioBitrate = 5;
  params.Video_TimeStart = params.Video_TimeLength = 7;
  params.Video_DisableVideo = true;
  ResetProfileParameters(params);
  TProfileParameters expected;
  expected.Video_AddFileName = "/in/a.avi";
  ExpectSameParameters(params, expected);
  // These pin the defaults the reset restores: the volume text 256, and -1 for the video bit rate
  // and the time length.
  EXPECT_EQ(expected.Video_AudioVolume, "256");
  EXPECT_EQ(expected.Video_VideoBitrate, -1);
  EXPECT_EQ(expected.Video_TimeLength, -1);
}

// Each row is the whole parameter set ApplyProfile must leave for input /in/song.wav: the
// catalogue values, the proposed path under /out, and defaults elsewhere.
TEST(ProfileParameters, ApplyProfileFillsTheCatalogueRow) {
  struct TCase {
    int32_t Number;
    TProfileParameters Expected;
  };
  // The proposed extension is not always Video_FileExt: 1306 writes .wmv with .asf, 2106 writes
  // .ra with .rm, and 1201 and 314 propose .mpg and .rm with no FileExt. Disc row 1201 holds -1000
  // in both bit rates, which the boxes' choices later replace.
  const TCase cases[] = {
      {2110,
       {.Video_AddFileName = "/in/song.wav",
        .Video_OutPutFileName = "/out/song.flac",
        .Video_FileExt = ".flac",
        .Video_AudioCodec = "flac",
        .Video_AudioChannels = "2",
        .Video_AudioSampleRate = "48000",
        .Video_AudioBitrate = 128000,
        .Video_DisableVideo = true}},
      {1201,
       {.Video_AddFileName = "/in/song.wav",
        .Video_OutPutFileName = "/out/song.mpg",
        .Video_VideoBitrate = -1000,
        .Video_AudioBitrate = -1000,
        .Video_TargetType = "dvd",
        .Video_NormType = "NTSC"}},
      {300,
       {.Video_AddFileName = "/in/song.wav",
        .Video_OutPutFileName = "/out/song.avi",
        .Video_FileExt = ".avi",
        .Video_VideoCodec = "mpeg4",
        .Video_VideoTag = "XVID",
        .Video_FrameRate = "25",
        .Video_VideoBitrate = 816000,
        .Video_AudioCodec = "libmp3lame",
        .Video_AudioChannels = "2",
        .Video_AudioSampleRate = "44100",
        .Video_AudioBitrate = 128000}},
      {309,
       {.Video_AddFileName = "/in/song.wav",
        .Video_OutPutFileName = "/out/song.3gp",
        .Video_FileExt = ".3gp",
        .Video_VideoCodec = "mpeg4",
        .Video_FrameSize = "176*144",
        .Video_FrameRate = "12",
        .Video_FrameAspectRatio = "4:3",
        .Video_VideoBitrate = 128000,
        .Video_AudioCodec = "libfaac",
        .Video_AudioChannels = "1",
        .Video_AudioSampleRate = "8000",
        .Video_AudioBitrate = 12000}},
      {314,
       {.Video_AddFileName = "/in/song.wav",
        .Video_OutPutFileName = "/out/song.rm",
        .Video_VideoCodec = "rv20",
        .Video_FrameSize = "320*240"}},
      {1302,
       {.Video_AddFileName = "/in/song.wav",
        .Video_OutPutFileName = "/out/song.mp4",
        .Video_FileExt = ".mp4",
        .Video_VideoCodec = "libx264",
        .Video_FrameSize = "1280*720",
        .Video_FrameRate = "25",
        .Video_VideoBitrate = 1600000,
        .Video_AudioCodec = "libmp3lame",
        .Video_AudioChannels = "2",
        .Video_AudioSampleRate = "48000",
        .Video_AudioBitrate = 256000}},
      {1306,
       {.Video_AddFileName = "/in/song.wav",
        .Video_OutPutFileName = "/out/song.wmv",
        .Video_FileExt = ".asf",
        .Video_VideoCodec = "wmv2",
        .Video_FrameSize = "1280*720",
        .Video_FrameRate = "25",
        .Video_VideoBitrate = 1600000,
        .Video_AudioCodec = "wmav2",
        .Video_AudioChannels = "2",
        .Video_AudioSampleRate = "48000",
        .Video_AudioBitrate = 128000}},
      {2106,
       {.Video_AddFileName = "/in/song.wav",
        .Video_OutPutFileName = "/out/song.ra",
        .Video_FileExt = ".rm",
        .Video_AudioChannels = "2",
        .Video_AudioSampleRate = "48000",
        .Video_AudioBitrate = 128000,
        .Video_DisableVideo = true}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Number);
    TProfileParameters params;
    params.Video_AddFileName = "/in/song.wav";
    // Leftovers of an earlier profile must not survive.
    params.Video_VideoTag = "DX50";
    params.Video_FileFormat = "avi";
    // Every number here is in the catalogue, so the decoded position is used directly. The empty
    // Existing set keeps each proposal at the plain name.
    ASSERT_TRUE(ApplyProfile(params, *DecodeProfileNumber(c.Number), "/out",
                             TIfExistsPolicy::AutoRename, Existing({})));
    ExpectSameParameters(params, c.Expected);
  }
}

// Each of these positions lies outside the catalogue, so ApplyProfile must fail. The kept codec
// text shows that a refusal leaves params unchanged.
TEST(ProfileParameters, ApplyProfileRefusesUnknownPositions) {
  TProfileParameters params;
  params.Video_VideoCodec = "keep";
  for (const TProfilePosition position :
       {TProfilePosition{0, 7}, TProfilePosition{21, 12}, TProfilePosition{22, 0},
        TProfilePosition{-1, 0}, TProfilePosition{3, -1}}) {
    EXPECT_FALSE(ApplyProfile(params, position, "/out", TIfExistsPolicy::AutoRename));
  }
  EXPECT_EQ(params.Video_VideoCodec, "keep");
}

// ProposeOutputPath keeps the input's file name, drops only the text after its last dot and joins
// the result to the folder. A name with no dot, or a dot only at its start, gets the extension
// appended, and a trailing dot is dropped.
TEST(ProfileParameters, OutputPathReplacesOnlyTheLastExtension) {
  const TFileExists none = Existing({});
  const auto rename = TIfExistsPolicy::AutoRename;
  struct TCase {
    const char* Input;
    const char* Folder;
    const char* Ext;
    const char* Expected;
  };
  const TCase cases[] = {
      {"/v/movie.2013.rmvb", "/out", ".avi", "/out/movie.2013.avi"},
      {"/in/clip.avi", "/out", ".mp4", "/out/clip.mp4"},
      {"/in/clip", "/out", ".mp4", "/out/clip.mp4"},    // appended
      {"/in.d/clip", "/out", ".mp4", "/out/clip.mp4"},  // a folder's dot is no extension
      {"/in/.clip", "/out", ".mp4", "/out/.clip.mp4"},  // nor is a hidden name's
      {"/in/clip.", "/out", ".mp4", "/out/clip.mp4"},
      {"/in/clip.avi", "/out/", ".mp4", "/out/clip.mp4"},  // no doubled "/"
      {"/in/视频 一.rmvb", "/输出", ".wma", "/输出/视频 一.wma"},
      {"clip.avi", "", ".mp3", "clip.mp3"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ProposeOutputPath(c.Input, c.Folder, c.Ext, rename, none), c.Expected) << c.Input;
  }
  // The helpers behind the proposal: ReplaceExtension swaps the last extension, and FileNamePart
  // takes the text after the final slash, or the whole text when there is no slash.
  EXPECT_EQ(ReplaceExtension("clip.avi", ".mp4"), "clip.mp4");
  EXPECT_EQ(FileNamePart("/a/b/c.d"), "c.d");
  EXPECT_EQ(FileNamePart("c.d"), "c.d");
}

// Under AutoRename the plain name is tried first, then _1, _2 and so on, stopping at the first
// free one. With clip, clip_1 and clip_3 taken the result is clip_2, and a taken clip_1 alone is
// irrelevant because the plain name is free. Overwrite ignores what exists.
TEST(ProfileParameters, AutoRenameTakesTheFirstFreeNumber) {
  const std::string taken = "/out/clip.mp4";
  const std::string taken1 = "/out/clip_1.mp4";
  const std::string taken3 = "/out/clip_3.mp4";
  struct TCase {
    std::set<std::string> Existing;
    TIfExistsPolicy Policy;
    const char* Expected;
  };
  const TCase cases[] = {
      {{}, TIfExistsPolicy::AutoRename, "/out/clip.mp4"},
      {{taken}, TIfExistsPolicy::AutoRename, "/out/clip_1.mp4"},
      {{taken, taken1}, TIfExistsPolicy::AutoRename, "/out/clip_2.mp4"},
      {{taken, taken1, taken3}, TIfExistsPolicy::AutoRename, "/out/clip_2.mp4"},
      {{taken1}, TIfExistsPolicy::AutoRename, "/out/clip.mp4"},  // only P decides
      {{taken, taken1}, TIfExistsPolicy::Overwrite, "/out/clip.mp4"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ProposeOutputPath("/in/clip.avi", "/out", ".mp4", c.Policy, Existing(c.Existing)),
              c.Expected);
  }
  // The policy index follows the order of kIfExistsItems: 0 is Overwrite and 1 is AutoRename,
  // whose display text is item 1.
  EXPECT_EQ(IfExistsPolicyFromIndex(1), TIfExistsPolicy::AutoRename);
  EXPECT_EQ(IfExistsPolicyFromIndex(0), TIfExistsPolicy::Overwrite);
  EXPECT_EQ(kIfExistsItems[1], "自动重命名");
}

// The rename chain on the real file system.
TEST(ProfileParameters, ApplyProfileRenamesAgainstExistingFiles) {
  // No existence test is passed in this test, so ApplyProfile checks the fixture directory itself.
  fixtures::TFixtureDir dir;
  TProfileParameters params;
  params.Video_AddFileName = "/v/movie.2013.rmvb";
  const TProfilePosition avi = *DecodeProfileNumber(400);

  ASSERT_TRUE(ApplyProfile(params, avi, dir.Path(), TIfExistsPolicy::AutoRename));
  EXPECT_EQ(params.Video_OutPutFileName, dir.File("movie.2013.avi"));

  Touch(dir.File("movie.2013.avi"));
  Touch(dir.File("movie.2013_1.avi"));
  // Taking the plain name and _1 forces _2. Overwrite on the same state returns to the plain name,
  // since the input is not in this folder.
  ASSERT_TRUE(ApplyProfile(params, avi, dir.Path(), TIfExistsPolicy::AutoRename));
  EXPECT_EQ(params.Video_OutPutFileName, dir.File("movie.2013_2.avi"));
  ASSERT_TRUE(ApplyProfile(params, avi, dir.Path(), TIfExistsPolicy::Overwrite));
  EXPECT_EQ(params.Video_OutPutFileName, dir.File("movie.2013.avi"));

  // A folder of that name is taken too: the conversion could not write there.
  std::filesystem::create_directory(dir.File("movie.2013_2.avi"));
  ASSERT_TRUE(ApplyProfile(params, avi, dir.Path(), TIfExistsPolicy::AutoRename));
  // _3 follows because the folder now occupies _2.
  EXPECT_EQ(params.Video_OutPutFileName, dir.File("movie.2013_3.avi"));
}

// Overwrite still renames when the proposed output is the input file itself. That holds whether it
// is reached directly, through "./", or through a link in the output folder pointing at the input.
// An existing file that is not the input is overwritten.
TEST(ProfileParameters, OverwriteNeverProposesTheInputItself) {
  fixtures::TFixtureDir dir;
  Touch(dir.File("clip.mp4"));
  Touch(dir.File("other.mp4"));
  TProfileParameters params;
  const TProfilePosition mp4 = *DecodeProfileNumber(100);
  struct TCase {
    std::string Input;
    const char* Expected;
  };
  const TCase cases[] = {
      {dir.File("clip.mp4"), "clip_1.mp4"},
      {dir.Path() + "/./clip.mp4", "clip_1.mp4"},
      {dir.File("sub/real.mp4"), "real_1.mp4"},  // the output name links to the input
      {"/elsewhere/other.mp4", "other.mp4"},     // an existing output is overwritten
  };
  // The cases array holds only strings, so the folder, file and link can be created after it,
  // before the loop applies the profile.
  std::filesystem::create_directory(dir.File("sub"));
  Touch(dir.File("sub/real.mp4"));
  // real.mp4 in the output folder links to sub/real.mp4, so proposing real.mp4 for that input
  // would write over the input through the link.
  std::filesystem::create_symlink(dir.File("sub/real.mp4"), dir.File("real.mp4"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Input);
    params.Video_AddFileName = c.Input;
    ASSERT_TRUE(ApplyProfile(params, mp4, dir.Path(), TIfExistsPolicy::Overwrite));
    EXPECT_EQ(params.Video_OutPutFileName, dir.File(c.Expected));
  }
  // The same file reached through a second name of the folder.
  const std::string alias = dir.File("alias");
  std::filesystem::create_directory_symlink(dir.Path(), alias);
  params.Video_AddFileName = alias + "/clip.mp4";
  ASSERT_TRUE(ApplyProfile(params, mp4, dir.Path(), TIfExistsPolicy::Overwrite));
  // clip.mp4 reached through the alias is the same file as the folder's clip.mp4, so Overwrite
  // moves on to clip_1.
  EXPECT_EQ(params.Video_OutPutFileName, dir.File("clip_1.mp4"));
}

// PathExists counts any entry, including a folder and a link whose target is missing. A path below
// a regular file cannot be looked at and counts as free.
TEST(ProfileParameters, PathExistsCountsEveryKindOfEntry) {
  fixtures::TFixtureDir dir;
  Touch(dir.File("file"));
  std::filesystem::create_directory(dir.File("folder"));
  std::filesystem::create_symlink(dir.File("nowhere"), dir.File("dangling"));
  EXPECT_TRUE(PathExists(dir.File("file")));
  EXPECT_TRUE(PathExists(dir.File("folder")));
  EXPECT_TRUE(PathExists(dir.File("dangling")));
  EXPECT_FALSE(PathExists(dir.File("missing")));
  EXPECT_FALSE(PathExists(dir.File("file") + "/below"));  // cannot be examined: free
}

// Adding a file: ApplyProfile, ReadChoices with the format's default choices, then the record.
TEST(ProfileParameters, RecordOfRepresentativeProfiles) {
  struct TCase {
    int32_t Number;
    TOutputOptions Expected;  // unnamed fields keep their unset values
  };
  // Each expected record starts from defaults plus AudioVolume 256, which every profile here
  // gives, and the lambda sets only the fields that differ.
  const auto record = [](auto AFill) {
    TOutputOptions o;
    o.AudioVolume = 256;
    AFill(o);
    return o;
  };
  const TCase cases[] = {
      {102, record([](TOutputOptions& o) {  // H.264 in MP4
         o.VideoCodec = "libx264";
         o.VideoPreset = "libx264-default";
         o.AudioCodec = "libmp3lame";
         o.FrameRate = {25, 1};
         o.AudioChannels = 2;
         o.AudioSampleRate = 44100;
         o.AudioBitrate = 128000;
         o.VideoBitrate = 1200000;
       })},
      {400, record([](TOutputOptions& o) {  // AVI with an XVID tag
         o.VideoCodec = "mpeg4";
         o.VideoTag = "XVID";
         o.AudioCodec = "libmp3lame";
         o.FrameRate = {25, 1};
         o.AudioChannels = 2;
         o.AudioSampleRate = 44100;
         o.AudioBitrate = 128000;
         o.VideoBitrate = 900000;
       })},
      {1201, record([](TOutputOptions& o) {  // DVD NTSC: the boxes' choices override -1000
         o.TargetType = ttDVD;
         o.NormType = ntNTSC;
         o.FrameSize = {704, 480};
         o.FrameRate = {2997, 100};
         o.AudioSampleRate = 44100;
         o.AudioBitrate = 128000;
         o.VideoBitrate = 1200000;
       })},
      {1406, record([](TOutputOptions& o) {  // VOB, DVD PAL
         o.TargetType = ttDVD;
         o.NormType = ntPAL;
         o.FrameSize = {704, 480};
         o.FrameRate = {2997, 100};
         o.AudioSampleRate = 44100;
         o.AudioBitrate = 128000;
         o.VideoBitrate = 1200000;
       })},
      {1800, record([](TOutputOptions& o) {  // MP3, audio only
         o.DisableVideo = true;
         o.AudioCodec = "libmp3lame";
         o.AudioChannels = 2;
         o.AudioSampleRate = 48000;
         o.AudioBitrate = 192000;
       })},
      {1900, record([](TOutputOptions& o) {  // WMA
         o.DisableVideo = true;
         o.AudioCodec = "wmav2";
         o.AudioChannels = 2;
         o.AudioSampleRate = 48000;
         o.AudioBitrate = 224000;
       })},
      {2112, record([](TOutputOptions& o) {  // AMR
         o.DisableVideo = true;
         o.AudioCodec = "libopencore_amrnb";
         o.AudioChannels = 1;
         o.AudioSampleRate = 8000;
         o.AudioBitrate = 7400;
       })},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Number);
    const TProfilePosition position = *DecodeProfileNumber(c.Number);
    TProfileControls controls;
    FillCategoryMenu(controls);
    controls.CategoryMenu.SetItemIndexSilently(position.Category);
    ASSERT_TRUE(FillFormatList(controls));
    ASSERT_TRUE(controls.FormatList.SetItemIndex(position.Format));
    ASSERT_TRUE(FillChoiceLists(controls));

    TProfileParameters params;
    params.Video_AddFileName = "/in/clip.avi";
    // The steps match adding a file in the window: controls filled and left at their defaults,
    // ApplyProfile, ReadChoices, then the record.
    ASSERT_TRUE(ApplyProfile(params, position, "/out", TIfExistsPolicy::AutoRename, Existing({})));
    ASSERT_TRUE(ReadChoices(controls, params));
    TOutputOptions options;
    // A stale FileName must not survive; every expected record has the default FileName, so the
    // rule overwrites it.
    options.FileName = "stale";
    EXPECT_TRUE(OutputOptionsFromProfile(params, options));
    ExpectSameRecord(options, c.Expected);
  }
}

// Feeds hand-built parameters straight into OutputOptionsFromProfile. NumbersRead is its return
// value, false when a numeric text does not parse; those fields stay unset, and even the volume
// falls to -1.
TEST(ProfileParameters, RecordRuleEdges) {
  struct TCase {
    const char* Name;
    TProfileParameters Params;
    bool NumbersRead;
    TOutputOptions Expected;
  };
  const auto record = [](auto AFill) {
    TOutputOptions o;
    o.AudioVolume = 256;
    AFill(o);
    return o;
  };
  // Bit rates of -1000 and -2000 and AUTO texts give unset fields. The target matches only
  // lower-case texts and the norm only upper-case ones, falling back to ttIgnore and ntAuto, while
  // tag, volume, filters and container pass through.
  const TCase cases[] = {
      {"a disc profile before the choices are read keeps both bit rates unset",
       {.Video_VideoBitrate = -1000,
        .Video_AudioBitrate = -1000,
        .Video_TargetType = "vcd",
        .Video_NormType = "PAL"},
       true,
       record([](TOutputOptions& o) {
         o.TargetType = ttVCD;
         o.NormType = ntPAL;
       })},
      {"AUTO codec and sample rate, -2000 audio bit rate",
       {.Video_AudioCodec = "AUTO", .Video_AudioSampleRate = "AUTO", .Video_AudioBitrate = -2000},
       true,
       record([](TOutputOptions&) {})},
      {"comparisons are case-sensitive",
       {.Video_VideoCodec = "LIBX264", .Video_TargetType = "DVD", .Video_NormType = "pal"},
       true,
       record([](TOutputOptions& o) {
         o.VideoCodec = "LIBX264";
         o.TargetType = ttIgnore;
         o.NormType = ntAuto;
       })},
      {"svcd, a volume, filters, container and tag",
       {.Video_VideoTag = "DX50",
        .Video_AudioVolume = "512",
        .Video_TargetType = "svcd",
        .Video_VideoFilters = "crop=10:10:0:0",
        .Video_FileFormat = "avi"},
       true,
       record([](TOutputOptions& o) {
         o.VideoTag = "DX50";
         o.AudioVolume = 512;
         o.TargetType = ttSVCD;
         o.VideoFilters = "crop=10:10:0:0";
         o.FileFormat = "avi";
       })},
      {"texts that are no numbers leave their fields unset",
       {.Video_AudioChannels = "two", .Video_AudioSampleRate = "44.1k", .Video_AudioVolume = ""},
       false,
       record([](TOutputOptions& o) { o.AudioVolume = -1; })},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOutputOptions options;
    // Each default-constructed record is filled entirely by the rule, so the comparison also shows
    // which fields it leaves at their unset values.
    EXPECT_EQ(OutputOptionsFromProfile(c.Params, options), c.NumbersRead);
    ExpectSameRecord(options, c.Expected);
  }
}
