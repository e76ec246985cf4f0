// The UI-neutral profile controls: list control, format list, choice boxes and their change
// notifications, reading the choices back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/ProfileControls.h"

namespace {

// Controls with the category menu filled and every change notification recorded as
// "<control>:<index>".
class ProfileControlsTest : public ::testing::Test {
 protected:
  // Filled before any handler is set, so the menu's initial selection cannot log an event.
  void SetUp() override {
    FillCategoryMenu(controls_);
    controls_.FormatList.OnChange = [this] {
      events_.push_back("format:" + std::to_string(controls_.FormatList.ItemIndex()));
    };
    // Each choice box logs its Name and the index it holds when it fires; info is captured by
    // value so each lambda keeps its own box.
    for (const TChoiceBoxInfo& info : ChoiceBoxInfos()) {
      controls_.Box(info.Kind).OnChange = [this, info] {
        events_.push_back(std::string(info.Name) + ":" +
                          std::to_string(controls_.Box(info.Kind).ItemIndex()));
      };
    }
  }

  // Selects a profile as the user would, with the lists following the format.
  void SelectProfile(int32_t ANumber) {
    // Dereferenced without a check: ANumber must be a catalogue number.
    const TProfilePosition position = *DecodeProfileNumber(ANumber);
    // Sets the category without firing its notification; the format list is then filled for it by
    // hand.
    controls_.CategoryMenu.SetItemIndexSilently(position.Category);
    ASSERT_TRUE(FillFormatList(controls_));
    ASSERT_TRUE(controls_.FormatList.SetItemIndex(position.Format));
    ASSERT_TRUE(FillChoiceLists(controls_));
  }

  // The six boxes' visible texts in ChoiceBoxes order, the order the expected vectors below
  // follow.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const TListControl& box : controls_.ChoiceBoxes)
      texts.push_back(box.Text());
    return texts;
  }

  TProfileControls controls_;
  std::vector<std::string> events_;
};

}  // namespace

TEST(ListControl, SelectionNotifiesEveryTimeAndRefusesBadIndexes) {
  TListControl list;
  int changes = 0;
  int updates = 0;
  list.OnChange = [&] { ++changes; };
  list.OnUpdate = [&] { ++updates; };
  list.Add("a", 0);
  list.Add("b", 1);
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_EQ(list.Text(), "");
  // Selecting the same index again still notifies, so two calls give two changes.
  EXPECT_TRUE(list.SetItemIndex(1));
  EXPECT_TRUE(list.SetItemIndex(1));
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(list.Text(), "b");
  // With two items, index 2 and index -2 are refused with no notification, and the selection stays
  // put.
  EXPECT_FALSE(list.SetItemIndex(2));
  EXPECT_FALSE(list.SetItemIndex(-2));
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(list.ItemIndex(), 1);
  // A silent selection and Clear change the selection but fire only OnUpdate, not OnChange.
  EXPECT_TRUE(list.SetItemIndexSilently(0));
  EXPECT_EQ(changes, 2);
  list.Clear();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.ItemIndex(), -1);
  list.SetEnabled(false);
  EXPECT_FALSE(list.Enabled());
  EXPECT_EQ(updates, 2 + 2 + 1 + 1 + 1);  // adds, selections, silent selection, clear, enabled
}

TEST(ListControl, HandlerMayReplaceItselfWhileRunning) {
  TListControl list;
  list.Add("a");
  int runs = 0;
  list.OnChange = [&] {
    list.OnChange = nullptr;  // destroys the running handler's original
    ++runs;
  };
  // The first selection runs the handler, which clears OnChange; the second finds no handler, so
  // runs stays 1.
  EXPECT_TRUE(list.SetItemIndex(0));
  EXPECT_TRUE(list.SetItemIndex(0));
  EXPECT_EQ(runs, 1);
}

TEST_F(ProfileControlsTest, CategoryMenuStartsOnTheFirstCategoryQuietly) {
  ASSERT_EQ(controls_.CategoryMenu.Count(), 22);
  EXPECT_EQ(controls_.CategoryMenu.ItemIndex(), 0);
  // Menu rows carry the category caption and, as ImageIndex, the category's Icon: 14 for DVD at
  // position 11.
  EXPECT_EQ(controls_.CategoryMenu.Items()[11].Caption, "DVD视频");
  EXPECT_EQ(controls_.CategoryMenu.Items()[11].ImageIndex, 14);
  EXPECT_TRUE(events_.empty());
}

TEST_F(ProfileControlsTest, FormatListSelectsPositionZeroEveryTime) {
  // Category 11 has 8 formats; filling the list selects row 0 and notifies.
  controls_.CategoryMenu.SetItemIndexSilently(11);
  ASSERT_TRUE(FillFormatList(controls_));
  ASSERT_EQ(controls_.FormatList.Count(), 8);
  EXPECT_EQ(controls_.FormatList.Items()[7].Caption, "VCD - NTSC视频格式(*.mpg)");
  for (int32_t i = 0; i < 8; ++i)
    EXPECT_EQ(controls_.FormatList.Items()[i].ImageIndex, i % 2);
  // The second fill logs a second "format:0".
  ASSERT_TRUE(FillFormatList(controls_));  // position 0 was selected already
  EXPECT_EQ(events_, (std::vector<std::string>{"format:0", "format:0"}));

  // With no category selected, FillFormatList fails and leaves the previous 8 rows in place.
  controls_.CategoryMenu.SetItemIndexSilently(-1);
  EXPECT_FALSE(FillFormatList(controls_));
  EXPECT_EQ(controls_.FormatList.Count(), 8);
}

TEST_F(ProfileControlsTest, ChoiceListsFillBoxByBoxInTheDesignedOrder) {
  // 400 is category 3, format 0.
  SelectProfile(400);
  events_.clear();
  // Each box's handling runs before the next box is filled.
  std::vector<int32_t> nextBoxCounts;
  // Replaces the Resolution logger so it also records VideoBitrate's count at that moment; a count
  // of 0 shows the next box is still empty while Resolution's handler runs.
  controls_.Box(TChoiceKind::Resolution).OnChange = [&] {
    nextBoxCounts.push_back(controls_.Box(TChoiceKind::VideoBitrate).Count());
    events_.push_back("Resolution:" +
                      std::to_string(controls_.Box(TChoiceKind::Resolution).ItemIndex()));
  };
  ASSERT_TRUE(FillChoiceLists(controls_));
  // The fill order puts Aspect last, while ChoiceBoxes, as Texts shows, holds it fourth.
  EXPECT_EQ(events_, (std::vector<std::string>{"Resolution:0", "VideoBitrate:6", "FrameRate:9",
                                               "AudioBitrate:10", "SampleRate:4", "Aspect:0"}));
  EXPECT_EQ(nextBoxCounts, (std::vector<int32_t>{0}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"保持原分辨率", "900 kbps", "25.00",
                                               "保持原视频模式", "128 kbps", "44100"}));
  EXPECT_EQ(controls_.Box(TChoiceKind::Resolution).Count(), 27);
  EXPECT_EQ(controls_.Box(TChoiceKind::VideoBitrate).Count(), 15);

  // Fields are preset to see which ones ReadChoices overwrites: a keep-original item reads as an
  // empty string, so "1280*720" is cleared.
  TProfileParameters params;
  params.Video_VideoCodec = "mpeg4";
  params.Video_FrameSize = "1280*720";
  ASSERT_TRUE(ReadChoices(controls_, params));
  EXPECT_EQ(params.Video_FrameSize, "");
  // kbps items read as bits per second: "900 kbps" gives 900000.
  EXPECT_EQ(params.Video_VideoBitrate, 900000);
  EXPECT_EQ(params.Video_FrameRate, "25.00");
  EXPECT_EQ(params.Video_AudioSampleRate, "44100");
  EXPECT_EQ(params.Video_AudioBitrate, 128000);
  EXPECT_EQ(params.Video_FrameAspectRatio, "");
  EXPECT_EQ(params.Video_VideoCodec, "mpeg4");  // not a choice: untouched
}

TEST_F(ProfileControlsTest, AudioOnlyFormatDisablesTheVideoBoxesUntilTheNextVideoFormat) {
  // 2112 is category 20, format 12, a format without video.
  SelectProfile(2112);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"该格式无视频", "无视频", "无视频", "无视频",
                                               "7.4 kbps", "8000"}));
  // Each video box is disabled and holds its single placeholder item.
  for (const TChoiceKind kind : kVideoBoxDisableOrder) {
    EXPECT_FALSE(controls_.Box(kind).Enabled());
    EXPECT_EQ(controls_.Box(kind).Count(), 1);
  }
  EXPECT_TRUE(controls_.Box(TChoiceKind::AudioBitrate).Enabled());
  EXPECT_TRUE(controls_.Box(TChoiceKind::SampleRate).Enabled());
  TProfileParameters params;
  ASSERT_TRUE(ReadChoices(controls_, params));
  // "7.4 kbps" reads as 7400, while the disabled video bit rate reads as -1000 and the disabled
  // texts as empty strings.
  EXPECT_EQ(params.Video_AudioBitrate, 7400);
  EXPECT_EQ(params.Video_AudioSampleRate, "8000");
  EXPECT_EQ(params.Video_VideoBitrate, -1000);
  EXPECT_EQ(params.Video_FrameSize, "");
  EXPECT_EQ(params.Video_FrameRate, "");
  EXPECT_EQ(params.Video_FrameAspectRatio, "");

  // Choosing a video format re-enables all six boxes, and ReadChoices again fills the video fields
  // of the same params.
  SelectProfile(702);
  for (const TListControl& box : controls_.ChoiceBoxes)
    EXPECT_TRUE(box.Enabled());
  ASSERT_TRUE(ReadChoices(controls_, params));
  EXPECT_EQ(params.Video_FrameSize, "720*406");
  EXPECT_EQ(params.Video_FrameAspectRatio, "16:9");
  EXPECT_EQ(params.Video_VideoBitrate, 768000);
}

TEST_F(ProfileControlsTest, AnimatedPicturesDisableTheSoundBoxesUntilTheNextFormatWithSound) {
  // 2210 is the last format of category 21, the only pictures-only format.
  SelectProfile(2210);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"480*270", "标准", "10", "保持原视频模式", "无音频",
                                               "无音频"}));
  EXPECT_FALSE(controls_.Box(TChoiceKind::AudioBitrate).Enabled());
  EXPECT_FALSE(controls_.Box(TChoiceKind::SampleRate).Enabled());
  for (const TChoiceKind kind : kVideoBoxDisableOrder)
    EXPECT_TRUE(controls_.Box(kind).Enabled());
  TProfileParameters params;
  ASSERT_TRUE(ReadChoices(controls_, params));
  EXPECT_EQ(params.Video_VideoQuality, 1);  // the one item "标准": no quality asked of gif
  EXPECT_EQ(params.Video_AudioSampleRate, "");

  // 2200, a format with sound in the same category, enables every box again.
  SelectProfile(2200);
  for (const TListControl& box : controls_.ChoiceBoxes)
    EXPECT_TRUE(box.Enabled());
}

// The format list's handling fills the boxes, as the window wires it: choosing the WMA category
// gives the first WMA format and its defaults.
TEST_F(ProfileControlsTest, CategoryChangeCascadesToTheFirstFormatsDefaults) {
  // Each format selection now refills the boxes, so one FillFormatList call cascades into
  // FillChoiceLists.
  controls_.FormatList.OnChange = [this] { FillChoiceLists(controls_); };
  controls_.CategoryMenu.SetItemIndexSilently(18);
  ASSERT_TRUE(FillFormatList(controls_));
  EXPECT_EQ(controls_.FormatList.Text(), "WMA - 高清晰WMA音频格式(*.wma)");
  // A choice code is two digits per box in the order Resolution, VideoBitrate, AudioBitrate,
  // Aspect, FrameRate, SampleRate: here AudioBitrate is 14, SampleRate is 5 and the rest are 0.
  EXPECT_EQ(EncodeChoiceCode(SelectedChoiceIndexes(controls_)), "000014000005");
  EXPECT_FALSE(controls_.Box(TChoiceKind::Resolution).Enabled());
}

TEST_F(ProfileControlsTest, SelectingAChoiceCodeRestoresTheBoxesInCodeOrder) {
  SelectProfile(1302);
  events_.clear();
  // "020113000205" decodes to 2, 1, 13, 0, 2, 5 and is applied box by box in code order, each box
  // notifying as it is set.
  ASSERT_TRUE(SelectChoiceIndexes(controls_, *DecodeChoiceCode("020113000205")));
  EXPECT_EQ(events_, (std::vector<std::string>{"Resolution:2", "VideoBitrate:1", "AudioBitrate:13",
                                               "Aspect:0", "FrameRate:2", "SampleRate:5"}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1280*720", "1200 kbps", "29.97", "保持原视频模式",
                                               "192 kbps", "48000"}));
  TProfileParameters params;
  ASSERT_TRUE(ReadChoices(controls_, params));
  EXPECT_EQ(params.Video_VideoBitrate, 1200000);
  EXPECT_EQ(params.Video_AudioBitrate, 192000);

  // RE2 has 10 items: the code cannot be restored; the boxes before it are already set.
  events_.clear();
  // The third pair, 27, is past the AudioBitrate box's items, so selection stops there and returns
  // false.
  EXPECT_FALSE(SelectChoiceIndexes(controls_, *DecodeChoiceCode("000027000000")));
  EXPECT_EQ(events_, (std::vector<std::string>{"Resolution:0", "VideoBitrate:0"}));
}

TEST_F(ProfileControlsTest, NothingSelectedMeansNoLists) {
  // Category 0 is set silently but FillFormatList is never called, so no format is selected.
  controls_.CategoryMenu.SetItemIndexSilently(0);
  EXPECT_FALSE(FillChoiceLists(controls_));  // the format list is still empty
  EXPECT_FALSE(SelectedProfile(controls_).has_value());
  for (const TListControl& box : controls_.ChoiceBoxes)
    EXPECT_EQ(box.Count(), 0);
  TProfileParameters params;
  EXPECT_FALSE(ReadChoices(controls_, params));  // empty bit-rate boxes give no value
  // A failed read leaves the video bit rate at -1.
  EXPECT_EQ(params.Video_VideoBitrate, -1);
}
