// A job's output comes from its profile as it is, never from the profiles it had before: a
// job added under one profile and switched to another converts exactly as a job added under
// the second, and as velnor-convert converts with that profile.
#include "app/jobs/JobPlan.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileJob.h"
#include "tests/app/WindowTestSupport.h"

class TProfileSwitchTest : public TWindowTest {
 protected:
  // The category, then the format, as the user chooses them.
  void SelectProfile(int32_t ANumber) {
    const auto position = DecodeProfileNumber(ANumber);
    ASSERT_TRUE(position);
    TProfileControls& controls = Window->ProfileControls();
    controls.CategoryMenu.SetItemIndex(position->Category);
    controls.FormatList.SetItemIndex(position->Format);
  }
  // A fresh list with one job, added while profile ANumber is chosen; the job stays selected.
  TJob AddUnder(int32_t ANumber, const QString& AClip) {
    Window->btnClearClick();
    SelectProfile(ANumber);
    AddFiles({AClip});
    EXPECT_EQ(Window->Jobs().Count(), 1);
    EXPECT_EQ(Window->SelectedRow(), 0);
    return Window->Jobs().Count() > 0 ? Window->Jobs().Job(0) : TJob();
  }
};

TEST_F(TProfileSwitchTest, EveryProfileGivesTheSameRecordWhateverTheJobHadBefore) {
  const QString clip = QString::fromStdString(CopyClip("wav", "in/clip.wav"));
  for (const TProfileFormat& format : ProfileFormats()) {
    const int32_t number = format.ProfileNumber;
    SCOPED_TRACE(number);
    AddUnder(100, clip);
    SelectProfile(number);
    const TJob switched = Window->Jobs().Job(0);
    const TJob added = AddUnder(number, clip);
    EXPECT_EQ(switched.Profile, added.Profile);
    EXPECT_EQ(switched.OutputName, added.OutputName);

    TOutputOptions fromSwitched;
    TOutputOptions fromAdded;
    TOutputOptions fromTool;  // what velnor-convert --profile converts with
    std::string error;
    ASSERT_TRUE(RunRecord(switched.Profile, fromSwitched, error)) << error;
    ASSERT_TRUE(RunRecord(added.Profile, fromAdded, error)) << error;
    ASSERT_TRUE(ProfileOutputRecord(number, "", fromTool, error)) << error;
    EXPECT_TRUE(fromSwitched == fromAdded);
    EXPECT_TRUE(fromSwitched == fromTool);
    EXPECT_TRUE(Window->Jobs().Plan(0).Record == fromTool);
  }
}

TEST(RunRecord, TheWindowsRunGivesVelnorConvertsRecordForEveryChoice) {
  // A job's choices as the window keeps them (indexes) and as velnor-convert takes them (the
  // twelve-digit code of --choices) give one record; choices that no code can write (a box
  // without a selection) have always meant the format's defaults.
  for (const TFormatOffer& offer : FormatOffers()) {
    const int32_t number = offer.ProfileNumber;
    SCOPED_TRACE(number);
    const TChoiceIndexes defaults = *DefaultChoiceIndexes(number);
    for (size_t slot = 0; slot < kChoiceBoxCount; ++slot) {
      TJobProfile profile{.ProfileNumber = number, .Choices = defaults};
      profile.Choices[slot] = static_cast<int32_t>(offer.Offers[slot].List->Items.size()) - 1;
      TOutputOptions fromWindow;
      TOutputOptions fromTool;
      std::string error;
      ASSERT_TRUE(RunRecord(profile, fromWindow, error)) << error;
      ASSERT_TRUE(ProfileOutputRecord(number, EncodeChoiceCode(profile.Choices), fromTool, error))
          << error;
      EXPECT_TRUE(fromWindow == fromTool);
    }
    TJobProfile unselected{.ProfileNumber = number, .Choices = defaults};
    unselected.Choices[ChoiceSlot(TChoiceKind::Aspect)] = -1;
    TOutputOptions fromWindow;
    TOutputOptions fromTool;
    std::string error;
    ASSERT_TRUE(RunRecord(unselected, fromWindow, error)) << error;
    ASSERT_TRUE(ProfileOutputRecord(number, "", fromTool, error)) << error;
    EXPECT_TRUE(fromWindow == fromTool);
  }
}
