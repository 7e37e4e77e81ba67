// The byte copy of one file: its steps and question go to the caller's
// progress, and a refused, cancelled or failed copy leaves nothing behind.
#include "app/core/datafiles.h"
#include "app/core/file_copy.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace {

using testenv::readFile;
using testenv::writeFile;

// Records what a copy reports, answers its question and cancels at a step
// when told to.
class Recorder : public vel::FileCopyProgress {
 public:
  bool confirmOverwrite(const QString& destination) override {
    asked << destination;
    return replace;
  }
  bool step(const QString& source, qint64 done, qint64 total) override {
    sources << source;
    steps.push_back({done, total});
    return int(steps.size()) != cancelAtStep;
  }
  void ended() override { ++endings; }

  bool replace = true;
  int cancelAtStep = 0;  // 1 = the first step; 0 = never
  QStringList asked, sources;
  std::vector<std::pair<qint64, qint64>> steps;
  int endings = 0;
};

class ByteCopy : public testenv::CopyFiles {
 protected:
  QStringList files() const { return QDir(dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

}  // namespace

TEST_F(ByteCopy, ReportsEachStepOfTheSourceAndTheEnd) {
  Recorder r;
  int error = -1;
  ASSERT_TRUE(vel::copyFile(source, dest, &r, &error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(readFile(dest), content);
  const qint64 total = content.size();
  EXPECT_EQ(r.steps, (std::vector<std::pair<qint64, qint64>>{{256 * 1024, total}, {512 * 1024, total}, {total, total}}));
  EXPECT_EQ(r.sources, QStringList(3, source));
  EXPECT_TRUE(r.asked.isEmpty());  // nothing stood there
  EXPECT_EQ(r.endings, 1);
}

TEST_F(ByteCopy, ACancelledStepLeavesNothingBehind) {
  struct Case {
    const char* name;
    QByteArray content;
    int cancelAt;
    bool destBefore;
  } cases[] = {
      {"first of three steps", content, 1, false},
      {"last step", content, 3, false},
      {"the one step of an empty file", QByteArray(), 1, false},
      {"replacing a file", content, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(dest);
    writeFile(source, c.content);
    if (c.destBefore) writeFile(dest, "older");
    Recorder r;
    r.cancelAtStep = c.cancelAt;
    EXPECT_FALSE(vel::copyFile(source, dest, &r));
    EXPECT_EQ(int(r.steps.size()), c.cancelAt);
    EXPECT_EQ(r.endings, 1);
    EXPECT_EQ(readFile(dest), c.destBefore ? QByteArray("older") : QByteArray("<missing>"));
    EXPECT_EQ(files(), c.destBefore ? (QStringList{"dest.mdb", "source.mdb"}) : QStringList{"source.mdb"});
  }
}

TEST_F(ByteCopy, AnExistingFileIsReplacedOnlyWhenTheQuestionAllowsIt) {
  writeFile(dest, "older");
  Recorder refuse;
  refuse.replace = false;
  EXPECT_FALSE(vel::copyFile(source, dest, &refuse));
  EXPECT_EQ(refuse.asked, QStringList{dest});
  EXPECT_TRUE(refuse.steps.empty());
  EXPECT_EQ(readFile(dest), QByteArray("older"));

  Recorder agree;
  EXPECT_TRUE(vel::copyFile(source, dest, &agree));
  EXPECT_EQ(agree.asked, QStringList{dest});
  EXPECT_EQ(readFile(dest), content);

  // With no progress to ask, the file is replaced.
  writeFile(dest, "older");
  EXPECT_TRUE(vel::copyFile(source, dest, nullptr));
  EXPECT_EQ(readFile(dest), content);
  EXPECT_EQ(files(), (QStringList{"dest.mdb", "source.mdb"}));
}

TEST_F(ByteCopy, FailuresGiveTheSystemsReasonAndKeepWhatWasThere) {
  Recorder r;
  int error = 0;
  EXPECT_FALSE(vel::copyFile(dir->path() + QStringLiteral("/none.mdb"), dest, &r, &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(vel::copyFile(source, dir->path() + QStringLiteral("/no folder/x.mdb"), &r, &error));
  EXPECT_NE(error, 0);
  EXPECT_FALSE(vel::copyFile(source, source, &r, &error));  // onto itself
  // Onto itself under a second name (a hard link): the same file, though
  // its path is not; it stays the one file.
  const QString second = dir->path() + QStringLiteral("/second.mdb");
  ASSERT_EQ(::link(QFile::encodeName(source).constData(), QFile::encodeName(second).constData()), 0);
  EXPECT_FALSE(vel::copyFile(source, second, &r, &error));
  EXPECT_FALSE(vel::copyFile(second, source, &r, &error));
  struct stat a {}, b {};
  ASSERT_EQ(::stat(QFile::encodeName(source).constData(), &a), 0);
  ASSERT_EQ(::stat(QFile::encodeName(second).constData(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);
  QFile::remove(second);
  EXPECT_EQ(readFile(source), content);
  EXPECT_TRUE(r.asked.isEmpty());
  EXPECT_TRUE(r.steps.empty());

  // A disk that fills up in the second step.
  writeFile(dest, "older");
  Recorder full;
  {
    const testenv::FullDisk disk(300 * 1024);
    EXPECT_FALSE(vel::copyFile(source, dest, &full, &error));
  }
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(full.steps.size(), 1u);
  EXPECT_EQ(full.endings, 1);
  EXPECT_EQ(readFile(dest), QByteArray("older"));
  EXPECT_EQ(files(), (QStringList{"dest.mdb", "source.mdb"}));
}

// The rename that never replaces: a name taken in any way (a file, a folder,
// a link that leads nowhere) keeps what is there and the file renamed under
// its own name; a free name takes the file whole.
TEST_F(ByteCopy, ARenameThatNeverReplacesKeepsWhatStandsAtTheName) {
  const struct {
    const char* name;
    std::function<void()> place;  // what stands at dest.mdb
    int error;
  } cases[] = {
      {"a free name", [] {}, 0},
      {"a file", [this] { writeFile(dest, "another station's"); }, EEXIST},
      {"a folder", [this] { QDir().mkpath(dest); }, EEXIST},
      {"a link to nothing", [this] { QFile::link(dir->path() + QStringLiteral("/gone"), dest); }, EEXIST},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(dest);
    QDir(dest).removeRecursively();
    writeFile(source, content);
    c.place();
    struct stat before = {};
    ::lstat(QFile::encodeName(dest).constData(), &before);
    EXPECT_EQ(vel::renameWithoutReplacing(source, dest), c.error);
    struct stat after = {};
    ::lstat(QFile::encodeName(dest).constData(), &after);
    if (c.error == 0) {
      EXPECT_FALSE(QFileInfo::exists(source));
      EXPECT_EQ(readFile(dest), content);
    } else {
      EXPECT_EQ(readFile(source), content);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
    }
  }
  QFile::remove(source);
  EXPECT_EQ(vel::renameWithoutReplacing(source, dir->path() + QStringLiteral("/other.mdb")), ENOENT);
}
