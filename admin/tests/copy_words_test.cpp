// What the copies to and from the disk say, and where they work, when the
// machine around them is not as expected.
#include "admin/disk_copy.h"
#include "admin/tests/admin_fixture.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

using namespace vel::admin;

namespace {

class CopyWords : public testenv::Fresh {
 protected:
  void SetUp() override {
    testenv::Fresh::SetUp();
    dir = testenv::scratch();
    data = dir->path() + QStringLiteral("/data");
    disk = dir->path() + QStringLiteral("/disk");
    QDir().mkpath(disk);
    admintest::makeCustomerDb(data, {QStringLiteral("W-1")});
  }
  std::unique_ptr<QTemporaryDir> dir;
  QString data, disk;
  CopyProgress progress;
};

// Sets an environment variable and the working folder for as long as it lives.
class StartedFrom {
 public:
  StartedFrom(const QString& folder, const QByteArray& tmpdir)
      : hadTmp_(qEnvironmentVariableIsSet("TMPDIR")), tmp_(qgetenv("TMPDIR")), cwd_(QDir::currentPath()) {
    qputenv("TMPDIR", tmpdir);
    QDir::setCurrent(folder);
  }
  ~StartedFrom() {
    QDir::setCurrent(cwd_);
    if (hadTmp_) qputenv("TMPDIR", tmp_);
    else qunsetenv("TMPDIR");
  }
  StartedFrom(const StartedFrom&) = delete;
  StartedFrom& operator=(const StartedFrom&) = delete;

 private:
  bool hadTmp_;
  QByteArray tmp_;
  QString cwd_;
};

}  // namespace

// TMPDIR names a folder that does not exist: the copy to the disk works in
// the system's temporary folder, never in the folder the program was started
// from.
TEST_F(CopyWords, ACopyToTheDiskWithTMPDIRNamingNoFolderUsesTheSystemsTemporaryFolder) {
  const QString startedIn = dir->path() + QStringLiteral("/started-here");
  QDir().mkpath(startedIn);
  CopyOutcome r;
  QStringList seenWhileCopying;
  {
    StartedFrom from(startedIn, QFile::encodeName(dir->path() + QStringLiteral("/no-such-folder")));
    setPlacingStep([&] { seenWhileCopying << QDir(startedIn).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); });
    r = copyToDisk(data, disk, false, QString(), progress);
    setPlacingStep({});
  }
  EXPECT_TRUE(r.ok()) << r.description.toStdString();
  EXPECT_EQ(seenWhileCopying, QStringList());
  EXPECT_TRUE(QFileInfo(disk + QStringLiteral("/Veltranor.mdb")).isFile());
}
