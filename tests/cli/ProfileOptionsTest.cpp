// velnor-convert's profile options: taking them out of the command line, the catalogue and
// choice-list listings, the record of a profile, and the help text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "MediaFixtures.h"
#include "cli/ProfileOptions.h"
#include "profiles/ProfileJob.h"
#include "profiles/UserProfiles.h"

namespace {

using TArgs = std::vector<std::string>;

// This counts newline characters, so a last line without one is not counted.
size_t CountLines(const std::string& AText) {
  return static_cast<size_t>(std::count(AText.begin(), AText.end(), '\n'));
}

bool Contains(const std::string& AText, std::string_view APart) {
  return AText.find(APart) != std::string::npos;
}

}  // namespace

// The profile options are removed from argv in place. When no -o or --output is given, "--ext" and
// the profile's extension are put at the front. Zero and empty mean the option was absent.
TEST(ProfileOptions, TakesTheProfileOptionsAndLeavesTheRest) {
  struct TCase {
    TArgs Argv;
    TArgs Rest;
    int32_t Profile;
    std::string Code;
    bool ListProfiles;
    int32_t ListChoices;
  };
  const TCase cases[] = {
      // The extension comes from the profile when the output is not named.
      {{"--profile", "102", "clip.mp4"}, {"--ext", ".mp4", "clip.mp4"}, 102, "", false, 0},
      {{"--profile=1302", "a.mkv", "b.mkv"},
       {"--ext", ".mp4", "a.mkv", "b.mkv"},
       1302,
       "",
       false,
       0},
      {{"-d", "/out", "--profile", "2106", "--choices", "000009000004", "s.wav"},
       {"--ext", ".ra", "-d", "/out", "s.wav"},
       2106,
       "000009000004",
       false,
       0},
      // -o names the output: no extension is added.
      {{"--profile", "400", "-o", "x.avi", "in.mp4"}, {"-o", "x.avi", "in.mp4"}, 400, "", false, 0},
      {{"--profile", "400", "--output=x.avi", "in.mp4"},
       {"--output=x.avi", "in.mp4"},
       400,
       "",
       false,
       0},
      // An option's value is never read as one of ours; nothing after "--" is.
      {{"-x", "title=a", "--profile", "100", "--", "--profile"},
       {"--ext", ".mp4", "-x", "title=a", "--", "--profile"},
       100,
       "",
       false,
       0},
      {{"--list-profiles"}, {}, 0, "", true, 0},
      {{"--list-choices", "2112", "--list-profiles"}, {}, 0, "", true, 2112},
      {{"--list-choices=400"}, {}, 0, "", false, 400},
      // Without profile options nothing changes.
      {{"--ext", ".avi", "-x", "vcodec=mpeg4", "in.mp4"},
       {"--ext", ".avi", "-x", "vcodec=mpeg4", "in.mp4"},
       0,
       "",
       false,
       0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Argv));
    TArgs argv = c.Argv;
    TProfileArgs args;
    std::string error;
    // ASSERT stops at the first case that fails, so later cases are not run against a half-parsed
    // argv.
    ASSERT_TRUE(ExtractProfileArgs(argv, args, error)) << error;
    EXPECT_EQ(argv, c.Rest);
    EXPECT_EQ(args.Profile, c.Profile);
    EXPECT_EQ(args.ChoiceCode, c.Code);
    EXPECT_EQ(args.ListProfiles, c.ListProfiles);
    EXPECT_EQ(args.ListChoices, c.ListChoices);
  }
}

// Each message only has to contain its part. A bad profile number is quoted back as given, and the
// two listings cannot be combined with inputs or with --profile.
TEST(ProfileOptions, RefusesBadNumbersCodesAndCombinations) {
  struct TCase {
    TArgs Argv;
    std::string_view MessagePart;
  };
  const TCase cases[] = {
      {{"--profile", "107", "a.mp4"}, "not '107'"},
      {{"--profile", "abc", "a.mp4"}, "not 'abc'"},
      {{"--profile", "102x", "a.mp4"}, "not '102x'"},
      {{"--profile"}, "--profile needs a value"},
      {{"--list-choices", "2113"}, "--list-choices needs a profile number"},
      {{"--choices", "000000000000", "a.mp4"}, "--choices needs --profile"},
      {{"--profile", "102", "--choices", "0000", "a.mp4"}, "is not twelve digits"},
      {{"--profile", "2112", "--choices", "010004000000", "a.mp4"}, "resolution index 1"},
      {{"--profile", "102", "--ext", ".avi", "a.mp4"}, "--ext cannot be used with --profile"},
      {{"--profile", "102", "--ext=.avi", "a.mp4"}, "--ext cannot be used with --profile"},
      {{"--list-profiles", "a.mp4"}, "take no other arguments"},
      {{"--list-choices", "400", "--profile", "400"}, "take no other arguments"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Argv));
    TArgs argv = c.Argv;
    TProfileArgs args;
    std::string error;
    EXPECT_FALSE(ExtractProfileArgs(argv, args, error));
    EXPECT_TRUE(Contains(error, c.MessagePart)) << error;
  }
}

TEST(ProfileOptions, CatalogueListingHasEveryProfileWithCategoryAndCaption) {
  const std::string text = ProfileCatalogueText();
  EXPECT_EQ(CountLines(text), 162u);
  // The first line is profile 100. Lines are the number, the category and the caption, separated
  // by tabs.
  EXPECT_EQ(text.substr(0, text.find('\n')), "100\tMP4视频\tMP4 - MP4机播放的MP4视频格式(*.mp4)");
  EXPECT_TRUE(Contains(text, "\n1302\tHD高清\tHD - 高清AVI视频格式H.264视频编码(*.avi)\n"));
  EXPECT_TRUE(Contains(text, "\n1207\tDVD视频\tVCD - NTSC视频格式(*.mpg)\n"));
  EXPECT_TRUE(Contains(text, "\n2112\t更多音频\tAMR - 手机音频格式(*.amr)\n"));
  EXPECT_TRUE(Contains(text, "\n2204\t新格式\tWebM - VP9视频 Opus音频(*.webm)\n"));

  std::ostringstream out;
  TProfileArgs args;
  args.ListProfiles = true;
  // With ListProfiles set, the printed listing is exactly the catalogue text.
  PrintProfileListings(args, out);
  EXPECT_EQ(out.str(), text);
}

TEST(ProfileOptions, ChoiceListingShowsTheSixListsInCodeOrderWithTheirDefaults) {
  const std::string text = ChoiceListsText(400);
  EXPECT_TRUE(Contains(text, "Profile 400: AVI - 标准音频视频交错格式(*.avi)\n"));
  EXPECT_TRUE(Contains(text, "Category: AVI视频\n"));
  EXPECT_TRUE(Contains(text, "Output extension: .avi\n"));
  // Each two-digit pair of the default code is the index marked with " * " in its list: 00
  // resolution, 06 video bit rate, 09 frame rate, 04 sample rate.
  EXPECT_TRUE(Contains(text, "Default choice code: 000610000904\n"));
  // The lists in the order of the code's digits, each item with its index.
  const std::string_view headers[] = {"resolution (视频分辨率：) list RE1, code digits 1-2:\n",
                                      "video bit rate (视频比特率：) list VB5, code digits 3-4:\n",
                                      "audio bit rate (音频比特率：) list AB1, code digits 5-6:\n",
                                      "aspect (视频缩放：) list AS1, code digits 7-8:\n",
                                      "frame rate (视频帧率：) list FR1, code digits 9-10:\n",
                                      "sample rate (音频采样率：) list SR1, code digits 11-12:\n"};
  size_t at = 0;
  for (const std::string_view header : headers) {
    // Each search starts at the previous header's position, so headers out of code order fail.
    const size_t found = text.find(header, at);
    ASSERT_NE(found, std::string::npos) << header;
    at = found;
  }
  EXPECT_TRUE(Contains(text, "\n  00 * 保持原分辨率\n  01   128*96\n"));
  EXPECT_TRUE(Contains(text, "\n  26   2560*1600\n"));
  EXPECT_TRUE(Contains(text, "\n  06 * 900 kbps\n"));
  EXPECT_TRUE(Contains(text, "\n  09 * 25.00\n"));
  EXPECT_TRUE(Contains(text, "\n  04 * 44100\n"));
  size_t marks = 0;
  for (size_t pos = text.find(" * "); pos != std::string::npos; pos = text.find(" * ", pos + 1))
    ++marks;
  // One marked default per list gives six marks.
  EXPECT_EQ(marks, 6u);
  // One line per item of the six lists (27 + 15 + 17 + 5 + 12 + 6) besides the header lines.
  EXPECT_EQ(CountLines(text), 5u + 6u * 2u + 82u);

  const std::string amr = ChoiceListsText(2112);
  EXPECT_TRUE(Contains(amr, "\n  00 * 该格式无视频\n"));
  EXPECT_TRUE(Contains(amr, "\n  04 * 7.4 kbps\n"));
  EXPECT_TRUE(Contains(amr, "\n  00 * 8000\n"));
  // A number that is not in the catalogue gives an empty text.
  EXPECT_EQ(ChoiceListsText(107), "");
}

TEST(ProfileOptions, RecordIsTheWindowsRecordWithTheOptionLinesAdded) {
  TProfileArgs args;
  args.Profile = 1302;
  args.ChoiceCode = "020113000205";
  TOutputOptions record;
  std::string error;
  // The -x lines are carried verbatim in ExtOptions. FileName stays empty because the output path
  // comes from planning, not from the record.
  ASSERT_TRUE(ProfileOutputOptions(args, "/in/clip.avi", "title=x\n", record, error)) << error;
  TProfileJob job;
  ASSERT_TRUE(MakeProfileJob(1302, "020113000205", "/in/clip.avi", "/out",
                             TIfExistsPolicy::AutoRename, job, error))
      << error;
  EXPECT_EQ(record.VideoCodec, "libx264");
  EXPECT_EQ(record.VideoPreset, "libx264-default");
  EXPECT_EQ(record.FrameSize, (TFrameSize{1280, 720}));
  // Code pairs 02, 01 and 13 pick 1280x720, 1200000 bit/s video and 192000 bit/s audio from
  // profile 1302's lists.
  EXPECT_EQ(record.VideoBitrate, 1200000);
  EXPECT_EQ(record.AudioBitrate, 192000);
  EXPECT_EQ(record.ExtOptions, "title=x\n");
  EXPECT_EQ(record.FileName, "");
  record.ExtOptions.clear();
  EXPECT_EQ(record.FrameRate, job.Output.FrameRate);
  EXPECT_EQ(record.AudioSampleRate, job.Output.AudioSampleRate);
  EXPECT_EQ(record.AudioCodec, job.Output.AudioCodec);
}

TEST(ProfileOptions, HelpNamesEveryOptionWithAnExample) {
  const std::string help = ProfileUsage();
  for (const std::string_view name :
       {"--profile N", "--choices CODE", "--list-profiles", "--list-choices N",
        "velnor-convert --profile 102 clip.mp4"}) {
    EXPECT_TRUE(Contains(help, name)) << name;
  }
}

TEST(ProfileOptions, OutputsAreNamedAsTheWindowNamesThemAndNeverReplaceAnInput) {
  fixtures::TFixtureDir dir;
  for (const char* name : {"a.mp4", "a.avi"})
    std::ofstream(dir.File(name)) << "x";
  TProfileArgs profile;
  profile.Profile = 102;  // .mp4

  TConvertArgs args;
  args.Inputs = {dir.File("a.mp4"), dir.File("a.avi")};
  args.Ext = ".mp4";
  // Renaming: away from the input itself, then away from the name the first task takes.
  std::vector<TPlannedOutput> plan = PlanProfileOutputs(args, profile);
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].Path, dir.File("a_1.mp4"));
  EXPECT_EQ(plan[1].Path, dir.File("a_2.mp4"));

  // Overwriting replaces existing files but never an input.
  args.Overwrite = true;
  plan = PlanProfileOutputs(args, profile);
  // Even with overwriting, the first task still avoids its own input. The second task's wanted
  // a.mp4 is an input, so it gets an empty path and the error.
  EXPECT_EQ(plan[0].Path, dir.File("a_1.mp4"));
  EXPECT_EQ(plan[1].Path, "");
  EXPECT_EQ(plan[1].Error, "output " + dir.File("a.mp4") + " is the same file as an input");

  args.Overwrite = false;
  args.OutDir = dir.File("out");
  profile.Profile = 2106;  // .ra
  // args.Ext still says ".mp4", but the outputs use profile 2106's ".ra". The second output is
  // numbered because the first task claimed out/a.ra.
  plan = PlanProfileOutputs(args, profile);
  EXPECT_EQ(plan[0].Path, dir.File("out/a.ra"));
  EXPECT_EQ(plan[1].Path, dir.File("out/a_1.ra"));

  // -o names the output itself.
  args.OutDir.clear();
  args.Inputs = {dir.File("a.avi")};
  args.OutFile = dir.File("named.wav");
  // OutFile is used exactly as given, even though its extension differs from the profile's.
  plan = PlanProfileOutputs(args, profile);
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].Path, dir.File("named.wav"));
}

// A saved profile by its name (the user's folder under $XDG_CONFIG_HOME) or by its file gives
// its catalogue profile and its choices; one whose format the catalogue no longer has, a file
// that cannot be read, an unknown name and --choices beside a saved profile are refused.
TEST(ProfileOptions, SavedProfilesByNameAndByFile) {
  fixtures::TFixtureDir dir;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old != nullptr ? old : "";
  // The store's folder follows XDG_CONFIG_HOME, so saves land under the fixture folder. The old
  // value is put back at the end of the test.
  setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
  TUserProfileStore store;
  ASSERT_EQ(store.Folder(), dir.Path() + "/velnor/profiles");
  std::string error;
  ASSERT_TRUE(store.Save(*MakeUserProfile("网页 VP9", 2204, *DecodeChoiceCode("030010000004")),
                         false, error))
      << error;
  // The changed caption no longer matches any catalogue format. The file is written outside the
  // store folder and reached only through --profile-file.
  TUserProfile stale = *MakeUserProfile("stale", 2204, *DecodeChoiceCode("000110000004"));
  stale.FormatCaption = "WebM - VP8视频(*.webm)";
  std::ofstream(dir.File("stale.ini")) << UserProfileText(stale);
  std::ofstream(dir.File("future.ini")) << "[VelnorProfile]\nVersion=9\n";
  // The export writes a copy of the saved profile to a file of its own, used by the --profile-file
  // case.
  ASSERT_TRUE(store.Export("网页 VP9", dir.File("vp9.ini"), false, error)) << error;

  const struct {
    TArgs Argv;
    int32_t Profile;
    std::string Code;
    std::string MessagePart;  // empty: accepted
  } cases[] = {
      {{"--profile", "网页 VP9", "a.mp4"}, 2204, "030010000004", ""},
      {{"--profile=网页 VP9", "a.mp4"}, 2204, "030010000004", ""},
      {{"--profile-file", dir.File("vp9.ini"), "a.mp4"}, 2204, "030010000004", ""},
      {{"--profile", "nobody", "a.mp4"}, 0, "", "or the name of a saved profile"},
      {{"--profile-file", dir.File("stale.ini"), "a.mp4"}, 0, "", "no longer has its format"},
      {{"--profile-file", dir.File("future.ini"), "a.mp4"}, 0, "", "newer version"},
      {{"--profile-file", dir.File("none.ini"), "a.mp4"}, 0, "", "cannot be opened"},
      {{"--profile", "网页 VP9", "--choices", "000110000004", "a.mp4"},
       0,
       "",
       "--choices cannot be used with a saved profile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Argv));
    TArgs argv = c.Argv;
    TProfileArgs args;
    // The same error string is reused across cases and is only read when a case fails.
    const bool ok = ExtractProfileArgs(argv, args, error);
    ASSERT_EQ(ok, c.MessagePart.empty()) << error;
    if (ok) {
      EXPECT_EQ(args.Profile, c.Profile);
      EXPECT_EQ(args.ChoiceCode, c.Code);
      // Each accepted case resolves to profile 2204, whose extension ".webm" is put in front of
      // the remaining arguments.
      EXPECT_EQ(argv, (TArgs{"--ext", ".webm", "a.mp4"}));
    } else {
      EXPECT_TRUE(Contains(error, c.MessagePart)) << error;
    }
  }
  if (old != nullptr)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}
