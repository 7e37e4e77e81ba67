// The folder standing for the removable disk (DiskFolder) set to one the
// program keeps databases in: To, From and Update Data from Disk each refuse
// it in one box naming both folders, and no file anywhere changes.
#include "admin/frm_admin.h"
#include "app/core/disk_folder.h"
#include "app/core/program_state.h"
#include "program/tests/mainwin_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using namespace mainwintest;

// Every file and link under the folder, by path: a file's bytes, a link's
// target (links are not followed); the settings' folder (skip) aside.
QMap<QString, QByteArray> filesUnder(const QString& folder, const QString& skip) {
  QMap<QString, QByteArray> files;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    if (info.filePath().startsWith(skip)) continue;
    if (info.isSymLink()) files.insert(info.filePath(), "link to " + info.symLinkTarget().toUtf8());
    else if (info.isFile()) files.insert(info.filePath(), testenv::readFile(info.filePath()));
    else files.insert(info.filePath(), "folder");
  }
  return files;
}

struct Case {
  const char* name;
  // The disk folder, made by the case from the program folder, the folder
  // outside it and an empty disk folder.
  std::function<QString(const QString& home, const QString& outside, const QString& disk)> make;
  const char* named;  // what the box says the disk folder is, holds or lies in
};

class DiskFolder : public mainwintest::MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    root = QFileInfo(testenv::home() + QStringLiteral("/..")).canonicalFilePath();
    home = QFileInfo(testenv::home()).canonicalFilePath();
    outside = testenv::scratch();
    const QString template_ = vel::pathIn(home, vel::kTemplateDb);
    // A customer of the program folder, a customer whose folder is a link
    // to one outside it, and a server folder, each with its database.
    for (const QString& folder : {home + QStringLiteral("/Acme"), outside->path() + QStringLiteral("/remote"),
                                  outside->path() + QStringLiteral("/server")}) {
      QDir().mkpath(folder);
      ASSERT_TRUE(QFile::copy(template_, folder + QStringLiteral("/Veltranor.mdb")));
      addRows(folder + QStringLiteral("/Veltranor.mdb"), "Masters", {master("M-" + QFileInfo(folder).fileName(), "12")});
    }
    ASSERT_TRUE(QFile::link(outside->path() + QStringLiteral("/remote"), home + QStringLiteral("/Remote")));
    vel::settings::set(vel::settings::kServerPath, outside->path() + QStringLiteral("/server"));
    disk = outside->path() + QStringLiteral("/disk");
    QDir().mkpath(disk);
    logOnAsAdministrator();
  }

  void TearDown() override {
    // A bind mount goes before anything under it is removed: removing its
    // files would remove the folder it shows.
    for (const QString& at : mounted) ::umount2(QFile::encodeName(at).constData(), MNT_DETACH);
    mounted.clear();
    MainWindow::TearDown();
  }

  // Shows folder at the empty folder at (made if need be) as the same
  // folder under another path; false with why when the system does not let
  // this process mount.
  bool bindMount(const QString& folder, const QString& at, QString* why = nullptr) {
    QDir().mkpath(at);
    if (::mount(QFile::encodeName(folder).constData(), QFile::encodeName(at).constData(), nullptr, MS_BIND,
                nullptr) != 0) {
      if (why) *why = QString::fromLocal8Bit(std::strerror(errno));
      return false;
    }
    mounted << at;
    return true;
  }

  void expectRefusedByToFromAndUpdate(const std::vector<Case>& cases);

  std::unique_ptr<QTemporaryDir> outside;
  QString root, home, disk;
  QStringList mounted;
};

}  // namespace

TEST_F(DiskFolder, AFolderThatIsOrReachesOneTheProgramKeepsDatabasesInIsRefusedByToFromAndUpdate) {
  expectRefusedByToFromAndUpdate({
      {"the program folder", [](const QString& h, const QString&, const QString&) { return h; },
       "is the program folder"},
      {"the program folder, by a link",
       [](const QString& h, const QString& o, const QString&) {
         QFile::link(h, o + QStringLiteral("/usb"));
         return o + QStringLiteral("/usb");
       },
       "is the program folder"},
      {"the program folder with a trailing slash and a dot",
       [](const QString& h, const QString&, const QString&) { return h + QStringLiteral("/./"); },
       "is the program folder"},
      {"inside the program folder",
       [](const QString& h, const QString&, const QString&) {
         QDir().mkpath(h + QStringLiteral("/Acme/usb"));
         return h + QStringLiteral("/Acme/usb");
       },
       "lies inside the folder of the customer 'Acme'"},
      {"a customer folder", [](const QString& h, const QString&, const QString&) { return h + QStringLiteral("/Acme"); },
       "is the folder of the customer 'Acme'"},
      {"a customer folder that a link leads to",
       [](const QString&, const QString& o, const QString&) { return o + QStringLiteral("/remote"); },
       "is the folder of the customer 'Remote'"},
      {"holding a link to a customer's database",
       [](const QString& h, const QString&, const QString& d) {
         QFile::link(h + QStringLiteral("/Acme/Veltranor.mdb"), d + QStringLiteral("/Veltranor.mdb"));
         return d;
       },
       "holds 'Veltranor.mdb', a link to"},
      {"holding a link to the program folder",
       [](const QString& h, const QString&, const QString& d) {
         QFile::link(h, d + QStringLiteral("/programs"));
         return d;
       },
       "holds 'programs', a link to"},
      {"the server folder",
       [](const QString&, const QString& o, const QString&) { return o + QStringLiteral("/server"); },
       "is the server folder"},
      {"holding the program folder",
       [](const QString& h, const QString&, const QString&) { return h + QStringLiteral("/.."); },
       "holds the program folder"},
      // A second name of a database needs no privilege to make.
      {"holding a hard link to a customer's database",
       [](const QString& h, const QString&, const QString& d) {
         ::link(QFile::encodeName(h + QStringLiteral("/Acme/Veltranor.mdb")).constData(),
                QFile::encodeName(d + QStringLiteral("/Veltranor.mdb")).constData());
         return d;
       },
       "holds 'Veltranor.mdb', the same file as 'Veltranor.mdb' of the folder of the customer 'Acme'"},
      {"holding a hard link to the database in use, under another name",
       [](const QString& h, const QString&, const QString& d) {
         ::link(QFile::encodeName(h + QStringLiteral("/Veltranor.mdb")).constData(),
                QFile::encodeName(d + QStringLiteral("/Veltranor.zip")).constData());
         return d;
       },
       "holds 'Veltranor.zip', the same file as 'Veltranor.mdb' of the program folder"},
  });
}

// The same folder under another path, as a bind mount or a share mounted
// twice gives it: the folder is known by what the system holds it as.
TEST_F(DiskFolder, AFolderMountedUnderAnotherPathIsRefusedByToFromAndUpdate) {
  QString why;
  if (!bindMount(outside->path() + QStringLiteral("/server"), outside->path() + QStringLiteral("/probe"), &why))
    GTEST_SKIP() << "this process may not bind-mount a folder (" << why.toStdString() << ")";
  auto mountAt = [this](const QString& folder, const QString& at) {
    EXPECT_TRUE(bindMount(folder, at));
    return at;
  };
  expectRefusedByToFromAndUpdate({
      {"the program folder mounted as the disk",
       [&](const QString& h, const QString&, const QString& d) { return mountAt(h, d); }, "is the program folder"},
      {"a customer folder mounted as the disk",
       [&](const QString& h, const QString&, const QString& d) { return mountAt(h + QStringLiteral("/Acme"), d); },
       "is the folder of the customer 'Acme'"},
      {"inside the program folder mounted elsewhere",
       [&](const QString& h, const QString& o, const QString&) {
         QDir().mkpath(h + QStringLiteral("/Acme/usb"));
         return mountAt(h, o + QStringLiteral("/twice")) + QStringLiteral("/Acme/usb");
       },
       "lies inside the folder of the customer 'Acme'"},
      {"the program folder's parent mounted as the disk",
       [&](const QString& h, const QString&, const QString& d) { return mountAt(QFileInfo(h).absolutePath(), d); },
       "holds the program folder"},
  });
}

void DiskFolder::expectRefusedByToFromAndUpdate(const std::vector<Case>& cases) {
  const struct {
    const char* command;
    const char* title;
    const char* kept;
  } commands[] = {{"cmdMove", "Copy Data", "Nothing was copied, replaced or deleted."},
                  {"cmdCopy", "Copy Data", "Nothing was copied, replaced or deleted."},
                  {"cmdUpdate", "Update Error", "Nothing was merged and nothing was deleted."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& at : mounted) ::umount2(QFile::encodeName(at).constData(), MNT_DETACH);
    mounted.clear();
    QDir(disk).removeRecursively();
    QDir(outside->path() + QStringLiteral("/twice")).removeRecursively();
    QDir().mkpath(disk);
    QFile::remove(outside->path() + QStringLiteral("/usb"));
    const QString folder = c.make(home, outside->path(), disk);
    vel::settings::set(vel::settings::kDiskFolder, folder);
    // A copy on the disk for From and Update to take, where it can be put.
    if (!QFileInfo::exists(vel::diskDatabasePath()))
      QFile::copy(vel::pathIn(home, vel::kTemplateDb), vel::diskDatabasePath());
    for (const auto& command : commands) {
      SCOPED_TRACE(command.command);
      const QMap<QString, QByteArray> before = filesUnder(root, root + QStringLiteral("/config"));
      vel::seam::clearShown();
      vel::seam::queueAnswer(vel::vbOK);
      if (QLatin1String(command.command) == QLatin1String("cmdUpdate")) {
        child(QString::fromLatin1(command.command))->click();
      } else {
        vel::FrmAdmin admin;
        admin.tmrLoad_Timer();
        admin.findChild<vel::Button*>(QString::fromLatin1(command.command))->click();
      }
      ASSERT_EQ(vel::seam::shown().size(), 1);
      const auto box = vel::seam::last();
      EXPECT_EQ(box.title, QString::fromLatin1(command.title));
      EXPECT_EQ(box.style, vel::vbCritical | vel::vbOKOnly);
      EXPECT_TRUE(box.prompt.startsWith(QStringLiteral("The disk folder '%1' (the DiskFolder setting) %2")
                                            .arg(QDir::toNativeSeparators(folder), QString::fromLatin1(c.named))))
          << box.prompt.toStdString();
      EXPECT_TRUE(box.prompt.endsWith(QString::fromLatin1(command.kept))) << box.prompt.toStdString();
      EXPECT_EQ(filesUnder(root, root + QStringLiteral("/config")), before);
      ASSERT_TRUE(vel::state().dbData);
      EXPECT_EQ(QFileInfo(vel::state().dbData->path()).canonicalFilePath(), home + QStringLiteral("/Veltranor.mdb"));
    }
  }
}

// A folder of its own, even one beside the program folder or named like a
// customer, is no clash.
TEST(DiskFolderClash, AFolderOfItsOwnIsNone) {
  const auto dir = testenv::scratch();
  const QString program = dir->path() + QStringLiteral("/Veltranor");
  QDir().mkpath(program + QStringLiteral("/Acme"));
  QDir().mkpath(dir->path() + QStringLiteral("/Veltranor Disk/Acme"));
  QDir().mkpath(dir->path() + QStringLiteral("/server"));
  QFile::link(dir->path() + QStringLiteral("/elsewhere"), dir->path() + QStringLiteral("/Veltranor Disk/link"));
  EXPECT_EQ(vel::diskFolderClash(dir->path() + QStringLiteral("/Veltranor Disk"), program,
                                 dir->path() + QStringLiteral("/server"), {program}),
            std::nullopt);
  EXPECT_EQ(vel::diskFolderClash(dir->path() + QStringLiteral("/Veltranor2"), program, QString(), {}), std::nullopt);
  EXPECT_NE(vel::diskFolderClash(dir->path() + QStringLiteral("/Veltranor/Acme"), program, QString(), {}),
            std::nullopt);
}
