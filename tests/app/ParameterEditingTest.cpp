// Parameter editing through the window's widgets: category, format and choice changes written
// into the selected job at once, and a selected job restoring the controls from its row.
#include <QComboBox>
#include <QMenu>
#include <QToolButton>

#include "app/profiles/ChoiceComboBox.h"
#include "profiles/ChoiceLists.h"
#include "tests/app/WindowTestSupport.h"

namespace {

// A user's choice in a combo box: the box reports the item the user activated.
void Choose(QComboBox* ABox, const QString& AText) {
  const int index = ABox->findText(AText);
  ASSERT_GE(index, 0) << AText.toStdString();
  emit ABox->activated(index);
}

}  // namespace

class TParameterEditingTest : public TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    AddFiles({QString::fromStdString(CopyClip("mp4", "in/clip.mp4"))});
    ASSERT_EQ(Window->Jobs().Count(), 1);
    ASSERT_EQ(Window->SelectedRow(), 0);
  }
  void ChooseCategory(int ACategory) {
    Find<QToolButton>(QStringLiteral("category%1").arg(ACategory).toUtf8().constData())->click();
  }
  void ChooseFormat(int AFormat) { emit Find<QComboBox>("cbFormat")->activated(AFormat); }
  QComboBox* Box(const char* AName) { return Find<QComboBox>(AName); }
};

TEST_F(TParameterEditingTest, CategoryWmaRewritesTheSelectedJob) {
  ChooseCategory(18);
  const TJob& job = Window->Jobs().Job(0);
  EXPECT_EQ(job.Profile.ProfileNumber, 1900);
  EXPECT_EQ(EncodeChoiceCode(job.Profile.Choices), "000014000005");
  const TOutputOptions& record = Window->Jobs().Plan(0).Record;
  EXPECT_TRUE(record.DisableVideo);
  EXPECT_EQ(record.VideoBitrate, -1);  // no video: left to the engine
  EXPECT_FALSE(record.FrameSize.IsSet());
  EXPECT_FALSE(IsSetRational(record.FrameRate));
  EXPECT_FALSE(IsSetRational(record.FrameAspectRatio));
  EXPECT_EQ(record.AudioBitrate, 224000);
  EXPECT_EQ(record.AudioSampleRate, 48000);
  EXPECT_EQ(Box("cbFormat")->currentText(), QStringLiteral("WMA - 高清晰WMA音频格式(*.wma)"));
  EXPECT_EQ(Find<QToolButton>("btnCategory")->text(), QStringLiteral("WMA音频"));
  EXPECT_EQ(job.OutputName, "clip.wma");
  for (const char* video : {"cbResolution", "cbVideoBitrate", "cbAspect", "cbFrameRate"})
    EXPECT_FALSE(Box(video)->isEnabled()) << video;
  EXPECT_TRUE(Box("cbAudioBitrate")->isEnabled());
}

// The modern formats through the widgets: a quality item becomes the encoder's constant rate
// factor, and the animated GIF disables the sound boxes and writes no sound.
TEST_F(TParameterEditingTest, ModernFormatsTakeAQualityAndTheGifHasNoSound) {
  ChooseCategory(21);
  EXPECT_EQ(Find<QToolButton>("btnCategory")->text(), QStringLiteral("新格式"));
  EXPECT_EQ(Window->Jobs().Job(0).Profile.ProfileNumber, 2200);
  EXPECT_EQ(Box("cbVideoBitrate")->currentText(), QStringLiteral("标准"));
  Choose(Box("cbVideoBitrate"), QStringLiteral("高质量"));
  const TOutputOptions& record = Window->Jobs().Plan(0).Record;
  EXPECT_EQ(record.VideoCodec, "libx265");
  EXPECT_EQ(record.VideoQuality, 23);
  EXPECT_EQ(record.VideoBitrate, -1);
  EXPECT_EQ(Window->Jobs().Job(0).OutputName, "clip.mp4");

  ChooseFormat(10);
  const TJob& gif = Window->Jobs().Job(0);
  EXPECT_EQ(gif.Profile.ProfileNumber, 2210);
  EXPECT_EQ(gif.OutputName, "clip.gif");
  EXPECT_TRUE(Window->Jobs().Plan(0).Record.DisableAudio);
  EXPECT_FALSE(Box("cbAudioBitrate")->isEnabled());
  EXPECT_FALSE(Box("cbSampleRate")->isEnabled());
  for (const char* video : {"cbResolution", "cbVideoBitrate", "cbAspect", "cbFrameRate"})
    EXPECT_TRUE(Box(video)->isEnabled()) << video;
}

TEST_F(TParameterEditingTest, AChoiceWritesItsIndexAndItsValueOnly) {
  ASSERT_EQ(FindFormatOffer(100)->Offer(TChoiceKind::VideoBitrate).List->Name, "VB1");
  const TJob before = Window->Jobs().Job(0);
  const TOutputOptions recordBefore = Window->Jobs().Plan(0).Record;
  Choose(Box("cbVideoBitrate"), QStringLiteral("1600 kbps"));
  const TJob& after = Window->Jobs().Job(0);
  TChoiceIndexes expected = before.Profile.Choices;
  expected[ChoiceSlot(TChoiceKind::VideoBitrate)] = 5;
  EXPECT_EQ(after.Profile.Choices, expected);
  EXPECT_EQ(after.Profile.ProfileNumber, before.Profile.ProfileNumber);
  EXPECT_EQ(after.OutputName, before.OutputName);
  TOutputOptions recordExpected = recordBefore;
  recordExpected.VideoBitrate = 1600000;
  EXPECT_TRUE(Window->Jobs().Plan(0).Record == recordExpected);
}

TEST_F(TParameterEditingTest, WithoutASelectedJobNothingIsWritten) {
  Window->SelectRow(-1);
  const TJob before = Window->Jobs().Job(0);
  ChooseCategory(3);
  ChooseFormat(2);
  for (const char* box : {"cbResolution", "cbVideoBitrate", "cbAudioBitrate", "cbAspect",
                          "cbFrameRate", "cbSampleRate"})
    emit Box(box)->activated(Box(box)->count() - 1);
  EXPECT_EQ(Window->Jobs().Job(0).Profile, before.Profile);
  EXPECT_EQ(Window->Jobs().Job(0).OutputName, before.OutputName);
}

TEST_F(TParameterEditingTest, FormatsWithTheirOwnOutputsAndTargets) {
  ChooseCategory(12);
  ChooseFormat(2);
  // H.264 in AVI: the caption's extension names the output (and so chooses the container).
  EXPECT_EQ(Window->Jobs().Job(0).OutputName, "clip.avi");
  ChooseCategory(11);
  ChooseFormat(1);
  const TOutputOptions& record = Window->Jobs().Plan(0).Record;
  EXPECT_EQ(Window->Jobs().Job(0).Profile.ProfileNumber, 1201);
  EXPECT_EQ(record.TargetType, ttDVD);
  EXPECT_EQ(record.NormType, ntNTSC);
  EXPECT_EQ(record.VideoBitrate, 1200000);
}

TEST_F(TParameterEditingTest, SelectingAJobRestoresItsControls) {
  // A second job stays selected while the first is given profile 1302 and its choices.
  AddFiles({QString::fromStdString(CopyClip("wav", "in/other.wav"))});
  ASSERT_EQ(Window->SelectedRow(), 1);
  Window->Jobs().SetProfile(0, {1302, *DecodeChoiceCode("020113000205")});
  Window->SelectRow(0);
  EXPECT_EQ(Find<QToolButton>("btnCategory")->text(), QStringLiteral("HD高清"));
  EXPECT_EQ(Box("cbFormat")->currentIndex(), 2);
  const struct {
    const char* Box;
    const char* Shown;
  } expected[] = {
      {"cbResolution", "1280*720"},   {"cbVideoBitrate", "1200 kbps"},
      {"cbAudioBitrate", "192 kbps"}, {"cbAspect", "保持原视频模式"},
      {"cbFrameRate", "29.97"},       {"cbSampleRate", "48000"},
  };
  for (const auto& e : expected)
    EXPECT_EQ(Box(e.Box)->currentText(), QString::fromUtf8(e.Shown)) << e.Box;
  const TOutputOptions& record = Window->Jobs().Plan(0).Record;
  EXPECT_EQ(record.FrameSize, (TFrameSize{1280, 720}));
  EXPECT_EQ(record.VideoBitrate, 1200000);
  EXPECT_EQ(record.AudioBitrate, 192000);
  EXPECT_FALSE(IsSetRational(record.FrameAspectRatio));
  EXPECT_EQ(record.FrameRate, (AVRational{2997, 100}));
  EXPECT_EQ(record.AudioSampleRate, 48000);
  EXPECT_EQ(Window->Jobs().Job(0).Profile.ProfileNumber, 1302);
  EXPECT_EQ(EncodeChoiceCode(Window->Jobs().Job(0).Profile.Choices), "020113000205");

  // Selecting jobs changes none of them.
  const TJob first = Window->Jobs().Job(0);
  const TJob second = Window->Jobs().Job(1);
  Window->SelectRow(1);
  Window->SelectRow(0);
  EXPECT_EQ(Window->Jobs().Job(0).Profile, first.Profile);
  EXPECT_EQ(Window->Jobs().Job(0).OutputName, first.OutputName);
  EXPECT_EQ(Window->Jobs().Job(1).Profile, second.Profile);
  // A job whose profile is not in the catalogue leaves the controls alone.
  Window->Jobs().SetProfile(1, {9999, {}});
  Window->SelectRow(1);
  EXPECT_EQ(Box("cbFormat")->currentIndex(), 2);
}

TEST_F(TParameterEditingTest, ADiscStandardShowsTheValuesItUses) {
  // "DVD - PAL" through the category menu and the format list: its lists offer 704*480,
  // 29.97 and 44100 by default, the standard makes them 704*576, 25 and 48000.
  ChooseCategory(11);
  ChooseFormat(0);
  ASSERT_EQ(Window->Jobs().Job(0).Profile.ProfileNumber, 1200);
  EXPECT_EQ(Window->Jobs().Plan(0).Used.FrameSize, (TFrameSize{704, 576}));
  const struct {
    const char* Box;
    const char* Item;   // the selected item of the list
    const char* Shown;  // what the box shows
  } cases[] = {
      {"cbResolution", "704*480", "704*576"},     {"cbFrameRate", "29.97", "25.00"},
      {"cbSampleRate", "44100", "48000"},         {"cbVideoBitrate", "1200 kbps", "1200 kbps"},
      {"cbAudioBitrate", "128 kbps", "128 kbps"},
  };
  for (const auto& c : cases) {
    auto* box = Find<TChoiceComboBox>(c.Box);
    EXPECT_EQ(box->currentText(), QString::fromUtf8(c.Item)) << c.Box;
    EXPECT_EQ(box->ShownText(), QString::fromUtf8(c.Shown)) << c.Box;
    const bool fixed = std::string_view(c.Item) != c.Shown;
    EXPECT_EQ(box->toolTip(), fixed ? QStringLiteral("DVD PAL 标准规定使用 ") + c.Shown : QString())
        << c.Box;
  }
  // The row says what the output gets.
  const QString tip =
      Window->Jobs().data(Window->Jobs().index(0, jcOutputFile), Qt::ToolTipRole).toString();
  EXPECT_TRUE(tip.contains(QStringLiteral("704*576"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("25.00"))) << tip.toStdString();
  EXPECT_FALSE(tip.contains(QStringLiteral("704*480"))) << tip.toStdString();

  // A size the standard allows is shown as it is; back to MP4 nothing is fixed.
  Choose(Box("cbResolution"), QStringLiteral("720*576"));
  EXPECT_EQ(Find<TChoiceComboBox>("cbResolution")->ShownText(), QStringLiteral("720*576"));
  EXPECT_EQ(Window->Jobs().Plan(0).Used.FrameSize, (TFrameSize{720, 576}));
  ChooseCategory(0);
  for (const auto& c : cases)
    EXPECT_TRUE(Find<TChoiceComboBox>(c.Box)->toolTip().isEmpty()) << c.Box;
}
