// Pushing a file to its medium, with the system's own calls failing (not
// the test's fault seam): a file that cannot be opened, and one whose sync
// the system refuses. Either is said, naming the file and the reason.
#include "admin/admin_error.h"
#include "admin/file_ops.h"
#include "tests/support/test_env.h"

#include <QFile>

namespace {

class DiskSync : public testenv::Fresh {};

TEST_F(DiskSync, TheSystemsOwnFailuresToOpenOrSyncAreSaid) {
  const auto dir = testenv::scratch();
  const QString missing = dir->filePath("gone/Veltranor.mdb");
  // A device the system cannot sync answers "Invalid argument" to the sync
  // itself, after a sound opening.
  const QString unsyncable = QStringLiteral("/dev/null");
  ASSERT_TRUE(QFile::exists(unsyncable));
  const struct {
    QString path;
    QString words;
  } cases[] = {
      {missing, QStringLiteral("Could not open '%1' to write it to its disk: No such file or directory.").arg(missing)},
      {unsyncable, QStringLiteral("'%1' could not be written to its disk: Invalid argument.").arg(unsyncable)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    try {
      vel::admin::syncFile(c.path);
      ADD_FAILURE() << "synced";
    } catch (const vel::admin::AdminError& e) {
      EXPECT_EQ(e.description(), c.words);
    }
  }
  // A folder that is not there cannot have its names pushed either.
  EXPECT_THROW(vel::admin::syncFolder(dir->filePath("gone")), vel::admin::AdminError);
  EXPECT_NO_THROW(vel::admin::syncFile(dir->path()));
}

}  // namespace
