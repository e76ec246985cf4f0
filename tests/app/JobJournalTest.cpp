// The job list's journal: kept while the window is open, gone after a normal close, and offered
// for restoring when a program that did not end normally left it.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>

#include "app/jobs/JobJournal.h"
#include "tests/app/WindowTestSupport.h"

namespace {

const QString kRestore = QStringLiteral("上次的转换列表没有正常结束，是否恢复？");

}  // namespace

class TJobJournalTest : public TWindowTest {
 protected:
  std::string JournalPath() const { return TestPath("state/velnor/joblist.json"); }
  QByteArray Journal() const {
    QFile file(QString::fromStdString(JournalPath()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The window ends as a killed program does: its journal stays as it was.
  void EndAbnormally() {
    const QByteArray left = Journal();
    ASSERT_FALSE(left.isEmpty());
    MakeWindow();
    QFile file(QString::fromStdString(JournalPath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(left);
  }
};

TEST_F(TJobJournalTest, TheListIsKeptWhileTheWindowIsOpenAndGoesWithANormalClose) {
  Window->OpenJournal();
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_FALSE(std::filesystem::exists(JournalPath()));
  const QString a = QString::fromStdString(CopyClip("wav", "in/a.wav"));
  AddFiles({a});
  ASSERT_EQ(Window->Jobs().Count(), 1);
  EXPECT_TRUE(Journal().contains(a.toUtf8()));
  // A rename is written at once.
  Window->Jobs().SetOutputName(0, "renamed.mp4");
  EXPECT_TRUE(Journal().contains("renamed.mp4"));
  // An emptied list leaves no journal.
  Window->btnClearClick();
  EXPECT_FALSE(std::filesystem::exists(JournalPath()));
  AddFiles({a});
  ASSERT_TRUE(std::filesystem::exists(JournalPath()));
  EXPECT_TRUE(Window->close());
  EXPECT_FALSE(std::filesystem::exists(JournalPath()));
}

TEST_F(TJobJournalTest, AListLeftByAnAbnormalEndIsRestoredWithoutItsMissingFiles) {
  Window->OpenJournal();
  const QString a = QString::fromStdString(CopyClip("wav", "in/a.wav"));
  const QString b = QString::fromStdString(CopyClip("mp4", "in/b.mp4"));
  const QString c = QString::fromStdString(CopyClip("wav", "in/c.wav"));
  AddFiles({a, b, c});
  ASSERT_EQ(Window->Jobs().Count(), 3);
  Window->Jobs().SetOutputName(1, "own name.mp4");
  Window->Jobs().SetState(0, TJobState::Finished);
  std::vector<TJob> before;
  for (int row = 0; row < 3; ++row)
    before.push_back(Window->Jobs().Job(row));
  EndAbnormally();
  std::filesystem::remove(c.toStdString());

  NextAnswer = true;
  Window->OpenJournal();
  EXPECT_EQ(Questions, QStringList{kRestore});
  ASSERT_EQ(Window->Jobs().Count(), 2);
  for (int row = 0; row < 2; ++row) {
    const TJob& job = Window->Jobs().Job(row);
    EXPECT_EQ(job.Input.Path, before[static_cast<size_t>(row)].Input.Path) << row;
    EXPECT_EQ(job.OutputName, before[static_cast<size_t>(row)].OutputName) << row;
    EXPECT_EQ(job.Profile.ProfileNumber, before[static_cast<size_t>(row)].Profile.ProfileNumber);
    EXPECT_EQ(job.Profile.Choices, before[static_cast<size_t>(row)].Profile.Choices) << row;
  }
  EXPECT_EQ(Cell(0, jcProgress), QStringLiteral("100%"));
  EXPECT_EQ(Window->Jobs().Job(1).State, TJobState::Waiting);
  EXPECT_EQ(Cell(1, jcOutputFile), QStringLiteral("own name.mp4"));
  // The missing file is named in one message.
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_EQ(Messages[0], QStringLiteral("以下文件没有添加到转换列表：\n%1：文件已不存在").arg(c));
  EXPECT_TRUE(Window->StartSet.Enabled());

  // Declined: the list starts empty and the old journal is gone.
  EndAbnormally();
  NextAnswer = false;
  Questions.clear();
  Window->OpenJournal();
  EXPECT_EQ(Questions, QStringList{kRestore});
  EXPECT_EQ(Window->Jobs().Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(JournalPath()));
}

TEST_F(TJobJournalTest, OnlyEntriesThisProgramWroteAreRead) {
  const QString a = QString::fromStdString(CopyClip("wav", "in/a.wav"));
  AddFiles({a});
  const QJsonObject good = QJsonDocument::fromJson(TJobJournal::Serialize(Window->Jobs())).object();
  ASSERT_EQ(TJobJournal::Parse(QJsonDocument(good).toJson()).size(), 1u);
  // A name that leaves the output folder, a profile that does not exist, a choice list of the
  // wrong length and an empty input are left out; so is another version's journal.
  const struct {
    const char* Key;
    QJsonValue Value;
  } faults[] = {
      {"output", QStringLiteral("../escaped.mp4")},
      {"output", QStringLiteral("sub/dir.mp4")},
      {"profile", 99999},
      {"choices", QJsonArray{1}},
      {"input", QString()},
  };
  for (const auto& f : faults) {
    QJsonObject root = good;
    QJsonArray jobs = root.value(QStringLiteral("jobs")).toArray();
    QJsonObject job = jobs[0].toObject();
    job.insert(QString::fromUtf8(f.Key), f.Value);
    jobs[0] = job;
    root.insert(QStringLiteral("jobs"), jobs);
    EXPECT_TRUE(TJobJournal::Parse(QJsonDocument(root).toJson()).empty()) << f.Key;
  }
  QJsonObject other = good;
  other.insert(QStringLiteral("version"), 2);
  EXPECT_TRUE(TJobJournal::Parse(QJsonDocument(other).toJson()).empty());
  EXPECT_TRUE(TJobJournal::Parse("not a journal").empty());
}
