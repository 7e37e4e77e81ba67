// The disk folder compared with the program's folders by what the system
// holds each as, not by path alone: a second name of a database (a hard
// link) and a folder mounted under another path are refused as what they
// are.
#include "app/core/disk_folder.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Builds, per test, a scratch folder holding the program folder (one customer folder and two
// files) beside an empty disk folder, then asks whether the disk folder, or another path to the
// program's folders, clashes with them.
class DiskIdentity : public testenv::Fresh {
 protected:
  void SetUp() override {
    // Fresh's own setup runs first, and the files exist before any test, so each hard link and
    // mount below has a real file or folder to show.
    Fresh::SetUp();
    dir = testenv::scratch();
    program = dir->path() + QStringLiteral("/Veltranor");
    disk = dir->path() + QStringLiteral("/disk");
    QDir().mkpath(program + QStringLiteral("/Acme"));
    QDir().mkpath(disk);
    testenv::writeFile(program + QStringLiteral("/Acme/Veltranor.mdb"), "Acme's database");
    testenv::writeFile(program + QStringLiteral("/Veltranor.dat"), "the users");
  }
  // MNT_DETACH detaches a mount even while something inside it is in use; mounts come off in the
  // order they were made.
  void TearDown() override {
    // Before the folder goes: removing a mount's files removes the folder it shows.
    for (const QString& at : mounts) ::umount2(QFile::encodeName(at).constData(), MNT_DETACH);
  }
  // Bind-mounts folder at the path at, creating at first. On failure it puts the system's reason
  // in *why, which must not be null, and records nothing. On success it records at so TearDown
  // takes it off.
  bool bindMount(const QString& folder, const QString& at, std::string* why) {
    QDir().mkpath(at);
    if (::mount(QFile::encodeName(folder).constData(), QFile::encodeName(at).constData(), nullptr, MS_BIND, nullptr) !=
        0) {
      *why = std::strerror(errno);
      return false;
    }
    mounts << at;
    return true;
  }
  // An empty optional means no clash; otherwise the text says what the folder is to the program's
  // folders, and the tests match parts of it.
  std::optional<QString> clash(const QString& folder) { return vel::diskFolderClash(folder, program, QString(), {}); }

  std::unique_ptr<QTemporaryDir> dir;
  QString program, disk;
  QStringList mounts;
};

// Makes to a second name, a hard link, of from; a failure is a fatal assertion carrying the
// system's reason.
void makeLink(const QString& from, const QString& to) {
  ASSERT_EQ(::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0) << std::strerror(errno);
}

}  // namespace

TEST_F(DiskIdentity, ASecondNameOfADatabaseOnTheDiskIsRefusedByName) {
  EXPECT_EQ(clash(disk), std::nullopt);
  // A copy of a database is a file of its own.
  ASSERT_TRUE(QFile::copy(program + QStringLiteral("/Acme/Veltranor.mdb"), disk + QStringLiteral("/Veltranor.mdb")));
  EXPECT_EQ(clash(disk), std::nullopt);
  QFile::remove(disk + QStringLiteral("/Veltranor.mdb"));
  const struct {
    const char* file;
    const char* onDisk;
    const char* said;
  } cases[] = {
      {"/Acme/Veltranor.mdb", "/Veltranor.mdb",
       "holds 'Veltranor.mdb', the same file as 'Veltranor.mdb' of the folder of the customer 'Acme'"},
      {"/Veltranor.dat", "/Veltranor.zip", "holds 'Veltranor.zip', the same file as 'Veltranor.dat' of the program folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Each link is removed after its case, so only one stands at a time; linking the .dat file as
    // .zip shows that the match follows the file, not its name.
    makeLink(program + QLatin1String(c.file), disk + QLatin1String(c.onDisk));
    const auto why = clash(disk);
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->contains(QLatin1String(c.said))) << why->toStdString();
    QFile::remove(disk + QLatin1String(c.onDisk));
  }
}

TEST_F(DiskIdentity, AFolderMountedUnderAnotherPathIsTheFolderItShows) {
  std::string why;
  if (!bindMount(program, dir->path() + QStringLiteral("/twice"), &why))
    GTEST_SKIP() << "this process may not bind-mount a folder (" << why << ")";
  const QString twice = dir->path() + QStringLiteral("/twice");
  // Made through the original path after the first mount, usb shows under twice too; disk then
  // shows the whole scratch folder, so it holds the program folder.
  QDir().mkpath(program + QStringLiteral("/Acme/usb"));
  ASSERT_TRUE(bindMount(dir->path(), disk, &why)) << why;
  const struct {
    QString folder;
    const char* said;
  } cases[] = {
      {twice, "is the program folder"},
      {twice + QStringLiteral("/Acme"), "is the folder of the customer 'Acme'"},
      {twice + QStringLiteral("/Acme/usb"), "lies inside the folder of the customer 'Acme'"},
      {disk, "holds the program folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.toStdString());
    const auto clashing = clash(c.folder);
    ASSERT_TRUE(clashing);
    EXPECT_TRUE(clashing->contains(QLatin1String(c.said))) << clashing->toStdString();
  }
}
