// Parameter editing through the window's widgets: category, format and choice changes written
// into the selected job at once, and a selected job restoring the controls from its row.
#include <QComboBox>
#include <QMenu>
#include <QToolButton>

#include "WindowTestSupport.h"
#include "profiles/ChoiceLists.h"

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
  void ChooseFormat(int AFormat) {
    emit Find<QComboBox>("bsSkinOfficeComboBox1")->activated(AFormat);
  }
  QComboBox* Box(const char* AName) { return Find<QComboBox>(AName); }
};

TEST_F(TParameterEditingTest, CategoryWmaRewritesTheSelectedJob) {
  ChooseCategory(18);
  const struct {
    int Column;
    const char* Text;
  } expected[] = {
      {jcProfile, "1900"},
      {jcParamIndexes, "000014000005"},
      {jcDisableVideo, "True"},
      {jcVideoBitrate, "-1000"},
      {jcFrameSize, ""},
      {jcFrameRate, ""},
      {jcAspectRatio, ""},
      {jcAudioBitrate, "224000"},
      {jcAudioSampleRate, "48000"},
  };
  for (const auto& e : expected)
    EXPECT_EQ(Cell(0, e.Column), QString::fromUtf8(e.Text)) << e.Column;
  EXPECT_EQ(Box("bsSkinOfficeComboBox1")->currentText(),
            QStringLiteral("WMA - 高清晰WMA音频格式(*.wma)"));
  EXPECT_EQ(Find<QToolButton>("bsSkinMenuSpeedButton2")->text(), QStringLiteral("WMA音频"));
  EXPECT_TRUE(Cell(0, jcOutputFile).endsWith(QStringLiteral(".wma")));
  for (const char* video :
       {"bsSkinComboBox1", "bsSkinComboBox2", "bsSkinComboBox4", "bsSkinComboBox9"})
    EXPECT_FALSE(Box(video)->isEnabled()) << video;
  EXPECT_TRUE(Box("bsSkinComboBox3")->isEnabled());
}

TEST_F(TParameterEditingTest, AChoiceWritesItsDigitsAndItsValueOnly) {
  ASSERT_EQ(FindFormatOffer(100)->Offer(TChoiceKind::VideoBitrate).List->Name, "VB1");
  const TJob before = Window->Jobs().Job(0);
  Choose(Box("bsSkinComboBox2"), QStringLiteral("1600 kbps"));
  EXPECT_EQ(Cell(0, jcParamIndexes).mid(2, 2), QStringLiteral("05"));
  EXPECT_EQ(Cell(0, jcVideoBitrate), QStringLiteral("1600000"));
  for (int column = 0; column < kJobColumnCount; ++column) {
    if (column != jcParamIndexes && column != jcVideoBitrate) {
      EXPECT_EQ(Cell(0, column), before.Columns[static_cast<size_t>(column)]) << column;
    }
  }
  EXPECT_EQ(Cell(0, jcParamIndexes).left(2), before.Columns[jcParamIndexes].left(2));
  EXPECT_EQ(Cell(0, jcParamIndexes).mid(4), before.Columns[jcParamIndexes].mid(4));
}

TEST_F(TParameterEditingTest, WithoutASelectedJobNothingIsWritten) {
  Window->SelectRow(-1);
  const TJob before = Window->Jobs().Job(0);
  ChooseCategory(3);
  ChooseFormat(2);
  for (const char* box : {"bsSkinComboBox1", "bsSkinComboBox2", "bsSkinComboBox3",
                          "bsSkinComboBox4", "bsSkinComboBox9", "bsSkinComboBox10"})
    emit Box(box)->activated(Box(box)->count() - 1);
  EXPECT_EQ(Window->Jobs().Job(0).Columns, before.Columns);
}

TEST_F(TParameterEditingTest, FormatsWithTheirOwnOutputsAndTargets) {
  const struct {
    int Category;
    int Format;
    const char* Column;
    int ColumnIndex;
    const char* Value;
  } cases[] = {
      {12, 2, "FileExt", jcFileExt, ".mp4"},
      {12, 2, "name", jcOutputFile, "clip.avi"},
      {11, 1, "TargetType", jcTargetType, "dvd"},
      {11, 1, "norm", jcNormType, "NTSC"},
      {11, 1, "video bit rate", jcVideoBitrate, "1200000"},
      {11, 1, "profile", jcProfile, "1201"},
  };
  for (const auto& c : cases) {
    ChooseCategory(c.Category);
    ChooseFormat(c.Format);
    EXPECT_EQ(Cell(0, c.ColumnIndex), QString::fromUtf8(c.Value)) << c.Column;
  }
}

TEST_F(TParameterEditingTest, SelectingAJobRestoresItsControlsAndColumns) {
  // A second job stays selected while the first is given profile 1302 and its choices by hand.
  AddFiles({QString::fromStdString(CopyClip("wav", "in/other.wav"))});
  ASSERT_EQ(Window->SelectedRow(), 1);
  Window->Jobs().SetText(0, jcProfile, QStringLiteral("1302"));
  Window->Jobs().SetText(0, jcParamIndexes, QStringLiteral("020113000205"));
  Window->SelectRow(0);
  EXPECT_EQ(Find<QToolButton>("bsSkinMenuSpeedButton2")->text(), QStringLiteral("HD高清"));
  EXPECT_EQ(Box("bsSkinOfficeComboBox1")->currentIndex(), 2);
  const struct {
    const char* Box;
    const char* Shown;
    int Column;
    const char* Written;
  } expected[] = {
      {"bsSkinComboBox1", "1280*720", jcFrameSize, "1280*720"},
      {"bsSkinComboBox2", "1200 kbps", jcVideoBitrate, "1200000"},
      {"bsSkinComboBox3", "192 kbps", jcAudioBitrate, "192000"},
      {"bsSkinComboBox4", "保持原视频模式", jcAspectRatio, ""},
      {"bsSkinComboBox9", "29.97", jcFrameRate, "29.97"},
      {"bsSkinComboBox10", "48000", jcAudioSampleRate, "48000"},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(Box(e.Box)->currentText(), QString::fromUtf8(e.Shown)) << e.Box;
    EXPECT_EQ(Cell(0, e.Column), QString::fromUtf8(e.Written)) << e.Box;
  }
  EXPECT_EQ(Cell(0, jcProfile), QStringLiteral("1302"));
  EXPECT_EQ(Cell(0, jcParamIndexes), QStringLiteral("020113000205"));
  EXPECT_EQ(Cell(0, jcOutputFile), QStringLiteral("clip.avi"));

  // Selecting the same job again gives the same columns.
  const TJob first = Window->Jobs().Job(0);
  Window->SelectRow(1);
  Window->SelectRow(0);
  EXPECT_EQ(Window->Jobs().Job(0).Columns, first.Columns);
  // A row whose profile cannot be read leaves the controls alone.
  Window->Jobs().SetText(1, jcProfile, QStringLiteral("9999"));
  Window->SelectRow(1);
  EXPECT_EQ(Box("bsSkinOfficeComboBox1")->currentIndex(), 2);
}
