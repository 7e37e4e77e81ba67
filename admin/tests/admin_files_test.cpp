// The administration work on files: the zip of the disk copy, the verified
// copies both ways, compaction and repair of real files, the customers and
// the external converter.
#include "admin/admin_error.h"
#include "admin/tests/admin_fixture.h"
#include "admin/customer_db.h"
#include "admin/disk_copy.h"
#include "admin/maintenance.h"
#include "admin/sent_record.h"
#include "admin/zip_archive.h"
#include "app/core/datafiles.h"
#include "app/core/file_faults.h"
#include "app/store/database.h"
#include "app/store/row_pairing.h"
#include "app/store/schema.h"
#include "app/store/station_lock.h"
#include "tests/support/customer_db.h"
#include "tests/support/hostile_files.h"
#include "tests/support/engine_faults.h"
#include "tests/support/shared_folder.h"
#include "tests/support/window_test.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

using namespace vel::admin;

namespace {

using admintest::makeCustomerDb;
using admintest::masterNumbers;

// The disk copy's placing step is a seam of this library: the reset before
// each test of the program lifts it.
[[maybe_unused]] const bool placingStepLifted = (testenv::addResetStep([] { setPlacingStep({}); }), true);

QByteArray readAll(const QString& path) { return testenv::readFile(path); }
void writeAll(const QString& path, const QByteArray& data) { testenv::writeFile(path, data); }

// Sets a file's time of change `ago` seconds before one fixed moment, so
// that two files given the same `ago` have the same time.
void changedAgo(const QString& path, int ago) {
  static const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(now.addSecs(-ago), QFileDevice::FileModificationTime));
}


// An archive written by the zip library with the given method and entry name.
void makeZip(const QString& archive, const QString& entry, const QByteArray& data, const char* password,
             zip_uint16_t method) {
  int err = 0;
  zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  QByteArray* copy = new QByteArray(data);  // lives until the archive is written
  zip_source_t* src = zip_source_buffer(za, copy->constData(), zip_uint64_t(copy->size()), 0);
  const QByteArray name = entry.toUtf8();
  const zip_int64_t idx = zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8);
  ASSERT_GE(idx, 0);
  if (method != ZIP_EM_NONE) { ASSERT_EQ(zip_file_set_encryption(za, zip_uint64_t(idx), method, password), 0); }
  ASSERT_EQ(zip_close(za), 0);
  delete copy;
}

zip_uint16_t entryEncryption(const QString& archive) {
  int err = 0;
  zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
  if (!za) return 0xffff;
  zip_stat_t st;
  zip_stat_index(za, 0, 0, &st);
  const zip_uint16_t m = st.encryption_method;
  zip_discard(za);
  return m;
}

// The plain copy's question and steps: answers the question, keeps the
// files it was asked about, and cancels at the first step when told to.
class PlainCopy : public vel::FileCopyProgress {
 public:
  bool confirmOverwrite(const QString& destination) override {
    asked << destination;
    return replace;
  }
  bool step(const QString&, qint64, qint64) override {
    ++steps;
    if (during) during();
    return !cancel;
  }
  std::function<void()> during;  // run at each step
  bool replace = true;
  bool cancel = false;
  QStringList asked;
  int steps = 0;
};

// Adds count masters D0000, D0001, ... holding memo to the database file, in
// one transaction.
void addMasters(const QString& path, int count, const QString& memo) {
  auto d = store::Database::open(path);
  store::Transaction tx(*d);
  for (int i = 0; i < count; ++i)
    d->execute(QStringLiteral("INSERT INTO Masters (InstrumentNumber, MasterMemo) VALUES (?, ?)"),
               {QStringLiteral("D%1").arg(i, 4, 10, QLatin1Char('0')), memo});
  tx.commit();
}

class AdminFiles : public testenv::Fresh {
 protected:
  void SetUp() override {
    testenv::Fresh::SetUp();
    dir = testenv::scratch();
    data = dir->path() + QStringLiteral("/data");
    disk = dir->path() + QStringLiteral("/disk");
    QDir().mkpath(disk);
    makeCustomerDb(data, {QStringLiteral("M-1"), QStringLiteral("M-2")});
  }
  QString db() const { return data + QStringLiteral("/Veltranor.mdb"); }
  QString diskZip() const { return disk + QStringLiteral("/Veltranor.zip"); }
  QString diskMdb() const { return disk + QStringLiteral("/Veltranor.mdb"); }

  std::unique_ptr<QTemporaryDir> dir;
  QString data, disk;
  QStringList stages;
  PlainCopy plainCopy;
  CopyProgress progress{[this](const QString& t) { stages << t; }, {}, &plainCopy};
};

}  // namespace

// ------------------------------------------------------------------ zip

TEST_F(AdminFiles, ZipWritesTraditionalEncryptionAndReadsItBack) {
  const QString archive = dir->path() + QStringLiteral("/a.zip");
  qint64 lastDone = -1;
  ZipArchive::writeSingle(archive, db(), QStringLiteral("Veltranor.mdb"), QStringLiteral("pw1"),
                          [&](qint64 done, qint64) { lastDone = done; return true; });
  EXPECT_EQ(entryEncryption(archive), ZIP_EM_TRAD_PKWARE);
  EXPECT_EQ(lastDone, QFileInfo(db()).size());
  EXPECT_EQ(ZipArchive::testEntry(archive, QStringLiteral("Veltranor.mdb"), QStringLiteral("pw1")),
            QFileInfo(db()).size());
  const QString out = dir->path() + QStringLiteral("/out.mdb");
  ZipArchive::extractEntry(archive, QStringLiteral("Veltranor.mdb"), QStringLiteral("pw1"), out);
  EXPECT_EQ(readAll(out), readAll(db()));
}

TEST_F(AdminFiles, ZipReadsAesAndStoredPathsButNeverUsesThePath) {
  const QByteArray payload("the database bytes");
  const QString out = dir->path() + QStringLiteral("/out.mdb");
  struct Case {
    const char* entry;
    zip_uint16_t method;
  } cases[] = {{"Veltranor.mdb", ZIP_EM_AES_256},
               {"C:\\Data\\Acme\\Veltranor.mdb", ZIP_EM_TRAD_PKWARE},
               {"../../Veltranor.mdb", ZIP_EM_AES_128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const QString archive = dir->path() + QStringLiteral("/b.zip");
    makeZip(archive, QString::fromLatin1(c.entry), payload, "pw2", c.method);
    QFile::remove(out);
    ZipArchive::extractEntry(archive, QStringLiteral("Veltranor.mdb"), QStringLiteral("pw2"), out);
    EXPECT_EQ(readAll(out), payload);
    EXPECT_FALSE(QFileInfo::exists(dir->path() + QStringLiteral("/../Veltranor.mdb")));
  }
}

TEST_F(AdminFiles, ZipRefusesWrongPasswordDamageAndOtherEntriesLeavingTheTargetAlone) {
  const QString good = dir->path() + QStringLiteral("/good.zip");
  ZipArchive::writeSingle(good, db(), QStringLiteral("Veltranor.mdb"), QStringLiteral("pw"));
  const QByteArray bytes = readAll(good);
  const QString truncated = dir->path() + QStringLiteral("/short.zip");
  writeAll(truncated, bytes.left(bytes.size() / 2));
  const QString other = dir->path() + QStringLiteral("/other.zip");
  makeZip(other, QStringLiteral("Other.mdb"), readAll(db()), "pw", ZIP_EM_TRAD_PKWARE);
  const QString garbage = dir->path() + QStringLiteral("/garbage.zip");
  writeAll(garbage, QByteArray(4096, 'x'));

  const QString out = dir->path() + QStringLiteral("/out.mdb");
  writeAll(out, "keep me");
  struct Case {
    QString archive, password;
  } cases[] = {{good, QStringLiteral("wrong")}, {good, QString()}, {truncated, QStringLiteral("pw")},
               {other, QStringLiteral("pw")}, {garbage, QStringLiteral("pw")},
               {dir->path() + QStringLiteral("/none.zip"), QStringLiteral("pw")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive.toStdString() + " / " + c.password.toStdString());
    EXPECT_THROW(ZipArchive::extractEntry(c.archive, QStringLiteral("Veltranor.mdb"), c.password, out), AdminError);
    EXPECT_EQ(readAll(out), QByteArray("keep me"));
  }
  EXPECT_EQ(QDir(dir->path()).entryList({QStringLiteral("out.mdb*")}, QDir::Files | QDir::Hidden).size(), 1);
}

// ------------------------------------------------------------------ to the disk

TEST_F(AdminFiles, CopyToDiskPlainAndZippedAreReadBack) {
  ZipArchive::writeSingle(diskZip(), db(), QStringLiteral("Veltranor.mdb"), QStringLiteral("pindrove"));
  CopyOutcome plain = copyToDisk(data, disk, false, QStringLiteral("pindrove"), progress);
  ASSERT_TRUE(plain.ok()) << plain.description.toStdString();
  EXPECT_EQ(admintest::contents(diskMdb()), admintest::contents(db()));
  EXPECT_EQ(stages, QStringList{QStringLiteral("!! Varifying Disk !!")});
  // The copy from the disk prefers a zip: an older one must not stay behind the new plain copy.
  EXPECT_FALSE(QFileInfo::exists(diskZip()));
  EXPECT_EQ(sourceOnDisk(disk), DiskSource::Plain);

  stages.clear();
  writeAll(diskZip(), QByteArray(5000, 'g'));  // a damaged archive from before is replaced
  CopyOutcome zipped = copyToDisk(data, disk, true, QStringLiteral("secret"), progress);
  ASSERT_TRUE(zipped.ok()) << zipped.description.toStdString();
  EXPECT_EQ(stages, (QStringList{QStringLiteral("!! Creating VLT ZIP File !!"), QStringLiteral("!! Varifying Disk !!")}));
  // The entry is the whole database (with the copy's marks).
  const QString entry = dir->path() + QStringLiteral("/entry.mdb");
  ZipArchive::extractEntry(diskZip(), QStringLiteral("Veltranor.mdb"), QStringLiteral("secret"), entry);
  EXPECT_EQ(ZipArchive::testEntry(diskZip(), QStringLiteral("Veltranor.mdb"), QStringLiteral("secret")),
            QFileInfo(entry).size());
  EXPECT_EQ(admintest::contents(entry), admintest::contents(db()));
  EXPECT_FALSE(QFileInfo::exists(diskMdb()));  // the older plain copy goes: the disk holds one copy
}

TEST_F(AdminFiles, CopyToDiskFailuresAreReported) {
  // No disk.
  CopyOutcome r = copyToDisk(data, disk + QStringLiteral("/missing"), true, QStringLiteral("p"), progress);
  EXPECT_EQ(r.kind, CopyOutcome::CopyFailed);
  EXPECT_TRUE(r.description.contains(QStringLiteral("missing"))) << r.description.toStdString();
  // No customer database in the data folder.
  r = copyToDisk(disk, disk, false, QStringLiteral("p"), progress);
  EXPECT_EQ(r.kind, CopyOutcome::CopyFailed);
  // A plain file on the disk that the user will not replace.
  writeAll(diskMdb(), "older copy");
  plainCopy.replace = false;
  r = copyToDisk(data, disk, false, QStringLiteral("p"), progress);
  EXPECT_EQ(r.kind, CopyOutcome::CopyFailed);
  EXPECT_EQ(plainCopy.asked, QStringList{diskMdb()});
  EXPECT_EQ(plainCopy.steps, 0);
  EXPECT_EQ(readAll(diskMdb()), QByteArray("older copy"));
  // A plain copy cancelled at its progress: the older copy stays, and only it.
  plainCopy.replace = true;
  plainCopy.cancel = true;
  r = copyToDisk(data, disk, false, QStringLiteral("p"), progress);
  EXPECT_EQ(r.kind, CopyOutcome::CopyFailed);
  EXPECT_EQ(plainCopy.steps, 1);
  EXPECT_EQ(readAll(diskMdb()), QByteArray("older copy"));
  EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Veltranor.mdb")});
  plainCopy.cancel = false;
  // A disk that cannot be written.
  QFile::setPermissions(disk, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  if (!QFileInfo(disk).isWritable()) {
    r = copyToDisk(data, disk, true, QStringLiteral("p"), progress);
    EXPECT_EQ(r.kind, CopyOutcome::CopyFailed);
    EXPECT_FALSE(QFileInfo::exists(diskZip()));
  }
  QFile::setPermissions(disk, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A copy to the disk is built under work names of the program's own; the
// temporaries a killed copy left under them go at the next copy, and no
// other file of the disk's does, however much its name looks like one.
TEST_F(AdminFiles, ACopyToDiskRemovesOnlyTheLeftoversOfItsOwnWorkNames) {
  QStringList whileWriting;  // the names the disk showed while the archive was written
  CopyProgress watch{{}, [&](qint64, qint64) {
                       for (const QString& name : QDir(disk).entryList(QDir::Files | QDir::Hidden))
                         if (name != QLatin1String("Veltranor.zip") && !whileWriting.contains(name))
                           whileWriting << name;
                       return true;
                     }};
  ASSERT_TRUE(copyToDisk(data, disk, true, QStringLiteral("pw"), watch).ok());
  for (const QString& name : whileWriting)
    EXPECT_TRUE(QDir::match(QStringLiteral("~Veltranor.zip.part*"), name)) << name.toStdString();
  EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Veltranor.zip")});

  // What killed copies leave, and the user's own files.
  const QStringList leftovers = {QStringLiteral("~Veltranor.zip.part"), QStringLiteral("~Veltranor.zip.part.a1B2c3"),
                                 QStringLiteral("~Veltranor.mdb.part"), QStringLiteral("~Veltranor.mdb.part.Zz9Yy8")};
  const QStringList users = {QStringLiteral("Veltranor.zip.backup"), QStringLiteral("Veltranor.zip.2024v1"),
                             QStringLiteral("Veltranor.zip.q7RrT2"), QStringLiteral("Veltranor.mdb.backup"),
                             QStringLiteral("Other.zip.abcdef"), QStringLiteral("~Veltranor.zip.part.notes"),
                             QStringLiteral("~Veltranor.zip.partial")};
  for (const bool zipped : {true, false}) {
    SCOPED_TRACE(zipped ? "zipped" : "plain");
    for (const QString& name : leftovers + users) writeAll(disk + QLatin1Char('/') + name, "bytes");
    ASSERT_TRUE(copyToDisk(data, disk, zipped, QStringLiteral("pw"), progress).ok());
    QStringList expected = users;
    expected << QString::fromLatin1(zipped ? "Veltranor.zip" : "Veltranor.mdb");
    expected.sort();
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    for (const QString& name : users) EXPECT_EQ(readAll(disk + QLatin1Char('/') + name), QByteArray("bytes"));
  }
}

// A copy cut off (the process killed) at every step (each write, sync,
// removal and rename): the disk then gives From either what it gave before
// the copy or the new copy, never no copy and never an older one; once the
// copy has run through, the new copy.
TEST_F(AdminFiles, ACopyCutOffAtAnyPointLeavesNoOlderCopyThatFromTakes) {
  const QString older = dir->path() + QStringLiteral("/older");
  makeCustomerDb(older, {QStringLiteral("OLD-ZIP")});
  const QString into = dir->path() + QStringLiteral("/into");
  const QStringList newMasters{QStringLiteral("M-1"), QStringLiteral("M-2")};
  auto fromDisk = [&]() -> QStringList {
    makeCustomerDb(into, {QStringLiteral("INTO")});
    const DiskSource source = sourceOnDisk(disk);
    if (source == DiskSource::None) return {QStringLiteral("no copy")};
    const CopyOutcome r = copyFromDisk(into, disk, source, QStringLiteral("pw"), progress, [] {});
    if (!r.ok()) return {r.description};
    return masterNumbers(into + QStringLiteral("/Veltranor.mdb"));
  };

  struct Case {
    const char* name;
    bool zipped;    // the kind of copy written
    int zipAgo;     // how long ago the disk's zip changed (0: no zip)
    int plainAgo;   // the same for the disk's plain copy
  } cases[] = {
      {"plain copy over a zip and an older plain copy", false, 600, 3600},
      {"plain copy over a zip alone", false, 600, 0},
      {"zipped copy over a plain copy alone", true, 0, 600},
      {"zipped copy over a plain copy and an older zip", true, 3600, 600},
  };
  for (const Case& c : cases) {
    bool ranThrough = false;
    for (int at = 1; at < 30 && !ranThrough; ++at) {
      SCOPED_TRACE(QStringLiteral("%1, cut at step %2").arg(QLatin1String(c.name)).arg(at).toStdString());
      QDir(disk).removeRecursively();
      ASSERT_TRUE(QDir().mkpath(disk));
      if (c.zipAgo) {
        ZipArchive::writeSingle(diskZip(), older + QStringLiteral("/Veltranor.mdb"), QStringLiteral("Veltranor.mdb"),
                                QStringLiteral("pw"));
        changedAgo(diskZip(), c.zipAgo);
      }
      if (c.plainAgo) {
        makeCustomerDb(disk, {QStringLiteral("OLD-PLAIN")});
        changedAgo(diskMdb(), c.plainAgo);
      }
      const QStringList before = fromDisk();
      ASSERT_NE(before, newMasters);
      ASSERT_TRUE(before == QStringList{QStringLiteral("OLD-ZIP")} ||
                  before == QStringList{QStringLiteral("OLD-PLAIN")})
          << before.join(u',').toStdString();

      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // The copy's temporary folder, which a cut-off copy leaves, goes with the test's own.
        qputenv("TMPDIR", QFile::encodeName(dir->path()));
        int steps = 0;
        setPlacingStep([&] {
          if (++steps == at) ::_exit(0);
        });
        PlainCopy lives;
        copyToDisk(data, disk, c.zipped, QStringLiteral("pw"), CopyProgress{{}, {}, &lives});
        ::_exit(3);  // not cut off
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3)) << status;
      ranThrough = WEXITSTATUS(status) == 3;

      const QStringList after = fromDisk();
      if (ranThrough)
        EXPECT_EQ(after, newMasters);
      else
        EXPECT_TRUE(after == before || after == newMasters) << after.join(u',').toStdString();
    }
    EXPECT_TRUE(ranThrough) << c.name;
  }

  // The next copy finishes the work and leaves no work file.
  ASSERT_TRUE(copyToDisk(data, disk, false, QStringLiteral("pw"), progress).ok());
  EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Veltranor.mdb")});
  EXPECT_EQ(admintest::contents(diskMdb()), admintest::contents(db()));
}

// A zipped copy to a disk that fills up: the box names the full disk and
// what stayed, not the zip library's text.
TEST_F(AdminFiles, AZippedCopyToAFullDiskSaysSoAndKeepsTheCopyThere) {
  {
    // Bytes that do not compress, so that the archive needs its room.
    auto d = store::Database::open(db());
    QByteArray noise(200000, '\0');
    QRandomGenerator random(26);
    for (char& c : noise) c = char(random.bounded(256));
    d->execute(QStringLiteral("UPDATE Masters SET MasterMemo = ?"), {QString::fromLatin1(noise.toBase64())});
  }
  writeAll(diskMdb(), "older copy");
  const CopyOutcome r = [&] {
    testenv::FullDisk full(64 * 1024);
    return copyToDisk(data, disk, true, QStringLiteral("pw"), progress);
  }();
  EXPECT_EQ(r.kind, CopyOutcome::CopyFailed);
  EXPECT_EQ(r.description, QStringLiteral("The disk is full: 'Veltranor.zip' could not be written to '%1'. The copy "
                                          "that was on the disk is kept as it was. The older copy on the disk takes "
                                          "the room the new one needs (it stays until the new copy is complete): use "
                                          "a disk with room for two copies, or remove the older copy from the disk "
                                          "first.")
                               .arg(disk));
  EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Veltranor.mdb")});
  EXPECT_EQ(readAll(diskMdb()), QByteArray("older copy"));
}

namespace {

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
TEST_F(AdminFiles, ACopyToTheDiskWithTMPDIRNamingNoFolderUsesTheSystemsTemporaryFolder) {
  const QString startedIn = dir->path() + QStringLiteral("/started-here");
  QDir().mkpath(startedIn);
  CopyOutcome r;
  QStringList seenWhileCopying;
  {
    StartedFrom from(startedIn, QFile::encodeName(dir->path() + QStringLiteral("/no-such-folder")));
    setPlacingStep([&] { seenWhileCopying << QDir(startedIn).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); });
    r = copyToDisk(data, disk, false, QString(), progress);
  }
  EXPECT_TRUE(r.ok()) << r.description.toStdString();
  EXPECT_EQ(seenWhileCopying, QStringList());
  EXPECT_TRUE(QFileInfo(disk + QStringLiteral("/Veltranor.mdb")).isFile());
}

namespace {

// A lock as a program killed while holding it leaves it: the lock file of a
// process that is gone.
void leaveDeadLock(const QString& path) {
  QByteArray held;
  {
    QLockFile lock(path);
    ASSERT_TRUE(lock.tryLock(0));
    held = readAll(path);
  }
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  writeAll(path, QByteArray::number(qint64(gone)) + held.mid(held.indexOf('\n')));
}

}  // namespace

// A copy to the disk cut off (the program killed) leaves its temporary
// folder with a whole copy of the database: the next copy removes it, and
// leaves the folder of a copy still at work, the folder another copy has
// just made and not yet locked, and everything not its own.
TEST_F(AdminFiles, ACopyToTheDiskRemovesTheTemporaryFolderOfACopyCutOff) {
  enum class Lock { None, Dead, Held };
  struct Left {
    const char* name;
    Lock lock;
    qint64 ageSeconds;
    bool kept;
  };
  const Left table[] = {
      {"veltranor-copy-Ab12Cd", Lock::Dead, 0, false},     // killed mid-copy
      {"veltranor-copy-Ef34Gh", Lock::Held, 0, true},      // a copy at work
      {"veltranor-copy-Ij56Kl", Lock::Held, 7200, true},   // a long copy at work
      {"veltranor-copy-Mn78Op", Lock::None, 0, true},      // just made, its lock still to come
      {"veltranor-copy-Qr90St", Lock::None, 7200, false},  // killed before it locked
      {"veltranor-copy-notes", Lock::Dead, 7200, true},    // not a name a copy makes
      {"someone-else", Lock::None, 7200, true},
  };
  const QString temporary = dir->path() + QStringLiteral("/tmp");
  std::vector<std::unique_ptr<QLockFile>> atWork;
  QStringList kept;
  for (const Left& left : table) {
    const QString folder = temporary + QLatin1Char('/') + QLatin1String(left.name);
    QDir().mkpath(folder);
    writeAll(folder + QStringLiteral("/Veltranor.mdb"), readAll(db()));
    const QString lock = folder + QStringLiteral("/copy-in-use.lock");
    if (left.lock == Lock::Dead) leaveDeadLock(lock);
    if (left.lock == Lock::Held) {
      atWork.push_back(std::make_unique<QLockFile>(lock));
      ASSERT_TRUE(atWork.back()->tryLock(0));
    }
    const timespec at = {::time(nullptr) - time_t(left.ageSeconds), 0};
    const timespec times[2] = {at, at};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
    if (left.kept) kept << QLatin1String(left.name);
  }
  CopyOutcome r;
  {
    StartedFrom from(dir->path(), QFile::encodeName(temporary));
    r = copyToDisk(data, disk, false, QString(), progress);
  }
  EXPECT_TRUE(r.ok()) << r.description.toStdString();
  kept.sort();
  EXPECT_EQ(QDir(temporary).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), kept);
}

// Another program at work on the database, its journal beside it: the copy
// to the disk waits for its lock once, as its message says, not once more
// for the reading of the journal.
TEST_F(AdminFiles, ACopyToTheDiskWaitsForAWritersLockOnceAndSaysSo) {
  const testdb::ShortLockWait wait(20);
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(db()).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE; INSERT INTO Standards VALUES ('ISO 9')", nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_GT(QFileInfo(db() + QStringLiteral("-journal")).size(), 0);
  int opened = 0;
  CopyOutcome r;
  {
    testenv::EngineFaults engine;
    vel::setFileFault([&](vel::FileStep step, const QString& file) {
      if (step == vel::FileStep::Open && file == db()) ++opened;
      return 0;
    });
    r = copyToDisk(data, disk, false, QString(), progress);
  }
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(writer);
  EXPECT_EQ(r.kind, CopyOutcome::CopyFailed);
  EXPECT_TRUE(r.description.contains(QStringLiteral("is locked by another station or program")) &&
              r.description.contains(QStringLiteral("waited 0.02 s")))
      << r.description.toStdString();
  EXPECT_EQ(opened, 1);  // one connection, one wait
}

// The data folder's own copy of the disk's database cannot be opened: From
// names the data folder, not the database on the disk, and changes nothing.
TEST_F(AdminFiles, ACopyFromTheDiskThatCannotOpenItsCopyInTheDataFolderNamesTheDataFolder) {
  makeCustomerDb(disk, {QStringLiteral("FROM-DISK")});
  const QString incoming = data + QStringLiteral("/Veltranor.mdb.incoming");
  const QByteArray before = readAll(db());
  CopyOutcome r;
  {
    testenv::EngineFaults engine;
    // The byte copy into it opens it first; the engine's openings fail.
    int opened = 0;
    vel::setFileFault([&](vel::FileStep step, const QString& file) {
      return step == vel::FileStep::Open && file == incoming && ++opened > 1 ? EACCES : 0;
    });
    r = copyFromDisk(data, disk, DiskSource::Plain, QString(), progress, {});
  }
  EXPECT_EQ(r.kind, CopyOutcome::CopyFailed);
  EXPECT_TRUE(r.description.startsWith(
      QStringLiteral("The copy of the disk's database in the data folder '%1' could not be opened: ").arg(data)))
      << r.description.toStdString();
  EXPECT_TRUE(r.description.endsWith(QStringLiteral("the customer's data is kept as it was.")))
      << r.description.toStdString();
  EXPECT_EQ(readAll(db()), before);
  EXPECT_FALSE(QFileInfo::exists(incoming));
}

// Every master's number and memo carry one generation, which one commit
// writes to both columns of every row; a copy holding two generations, or a
// row whose two columns differ, holds a state that no commit wrote.
void writeGeneration(store::Database& d, int generation) {
  const QString g = QStringLiteral("G%1").arg(generation, 5, 10, QLatin1Char('0'));
  d.execute(QStringLiteral("UPDATE Masters SET InstrumentNumber = ? || '-' || rowid, MasterMemo = ? || ?"),
            {g, g, QString(900, QLatin1Char('p'))});
}

// Empty when the file is sound and holds one generation; else what is wrong.
QString tornIn(const QString& path) {
  auto d = store::Database::open(path, QString(), true);
  const QString report = d->integrityReport();
  if (report != QLatin1String("ok")) return report;
  const qint64 mixed = d->scalar(QStringLiteral("SELECT COUNT(*) FROM Masters WHERE substr(InstrumentNumber, 1, 6) "
                                                "<> substr(MasterMemo, 1, 6)"))
                           .toLongLong();
  const qint64 generations =
      d->scalar(QStringLiteral("SELECT COUNT(DISTINCT substr(MasterMemo, 1, 6)) FROM Masters")).toLongLong();
  if (mixed != 0 || generations != 1)
    return QStringLiteral("%1 rows mixed, %2 generations").arg(mixed).arg(generations);
  return {};
}

// Another station commits while the copy to the disk runs (between the
// chunks of the copy, and so between the pages a copy of the live file would
// read): the disk's copy is one committed state, and passes the full check.
TEST_F(AdminFiles, ACopyTakenWhileAnotherStationCommitsIsOneCommittedState) {
  addMasters(db(), 2000, QString());
  auto writer = store::Database::open(db());
  int generation = 0;
  writeGeneration(*writer, generation);
  auto commit = [&] { writeGeneration(*writer, ++generation); };
  for (const bool zipped : {false, true}) {
    SCOPED_TRACE(zipped ? "zipped" : "plain");
    const int first = generation;
    plainCopy.during = commit;
    CopyProgress during{{}, [&](qint64, qint64) {
                          commit();
                          return true;
                        },
                        &plainCopy};
    const CopyOutcome r = copyToDisk(data, disk, zipped, QStringLiteral("pw"), during);
    ASSERT_TRUE(r.ok()) << r.description.toStdString();
    EXPECT_GT(generation, first + 2);  // the other station committed during the copy
    QString copy = diskMdb();
    if (zipped) {
      copy = dir->path() + QStringLiteral("/unzipped.mdb");
      QFile::remove(copy);
      ZipArchive::extractEntry(diskZip(), QStringLiteral("Veltranor.mdb"), QStringLiteral("pw"), copy);
    }
    EXPECT_EQ(tornIn(copy), QString());
  }
  plainCopy.during = {};
}

// A copy with an index that does not match its table passes the engine's
// quick check: From refuses it by name and keeps the customer database, and
// To, reading back a copy that fails the full check, says it failed.
TEST_F(AdminFiles, ACopyWhoseIndexDoesNotMatchItsTableIsNoCopy) {
  const QString torn = dir->path() + QStringLiteral("/torn");
  admintest::breakMasterIndex(makeCustomerDb(torn, {QStringLiteral("T-1"), QStringLiteral("T-2")}));
  const QString tornDb = torn + QStringLiteral("/Veltranor.mdb");
  const QByteArray before = readAll(db());
  for (const DiskSource source : {DiskSource::Plain, DiskSource::Zip}) {
    SCOPED_TRACE(source == DiskSource::Zip ? "zipped" : "plain");
    QDir(disk).removeRecursively();
    QDir().mkpath(disk);
    QString named = QStringLiteral("'%1'").arg(diskMdb());
    if (source == DiskSource::Zip) {
      ZipArchive::writeSingle(diskZip(), tornDb, QStringLiteral("Veltranor.mdb"), QStringLiteral("pw"));
      named = QStringLiteral("'Veltranor.mdb' in '%1'").arg(diskZip());
    } else {
      QFile::copy(tornDb, diskMdb());
    }
    bool released = false;
    const CopyOutcome r = copyFromDisk(data, disk, source, QStringLiteral("pw"), progress, [&] { released = true; });
    EXPECT_EQ(r.kind, CopyOutcome::NotCustomerDb);
    EXPECT_TRUE(r.description.startsWith(named + QStringLiteral(" is damaged: "))) << r.description.toStdString();
    EXPECT_TRUE(r.description.contains(QStringLiteral("missing from index ixMasters"))) << r.description.toStdString();
    EXPECT_FALSE(released);
    EXPECT_EQ(readAll(db()), before);
  }

  // To: the customer's own file fails the check, and so does its copy.
  QDir(disk).removeRecursively();
  QDir().mkpath(disk);
  writeAll(diskMdb(), "older copy");
  for (const bool zipped : {false, true}) {
    SCOPED_TRACE(zipped ? "To, zipped" : "To, plain");
    const CopyOutcome r = copyToDisk(torn, disk, zipped, QStringLiteral("pw"), progress);
    EXPECT_EQ(r.kind, CopyOutcome::CopyFailed);
    EXPECT_TRUE(r.description.startsWith(QStringLiteral("The copy read back from the disk is damaged: '%1' is damaged: ")
                                              .arg(zipped ? diskZip() : diskMdb())))
        << r.description.toStdString();
    EXPECT_TRUE(r.description.endsWith(QStringLiteral("The copy that was on the disk is kept as it was.")))
        << r.description.toStdString();
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Veltranor.mdb")});
    EXPECT_EQ(readAll(diskMdb()), QByteArray("older copy"));
  }
}

// ------------------------------------------------------------------ from the disk

// With both kinds on the disk From takes the newer; at an equal time the zip.
TEST_F(AdminFiles, CopyFromDiskTakesTheNewerKindAndReplacesOnlyAfterTheChecks) {
  const QString elsewhere = dir->path() + QStringLiteral("/other");
  makeCustomerDb(elsewhere, {QStringLiteral("FROM-ZIP")});
  ZipArchive::writeSingle(diskZip(), elsewhere + QStringLiteral("/Veltranor.mdb"), QStringLiteral("Veltranor.mdb"),
                          QStringLiteral("pw"));
  makeCustomerDb(disk, {QStringLiteral("FROM-PLAIN")});
  struct {
    int zipAgo, plainAgo;
    DiskSource taken;
  } const times[] = {{60, 60, DiskSource::Zip}, {600, 60, DiskSource::Plain}, {60, 600, DiskSource::Zip}};
  for (const auto& t : times) {
    changedAgo(diskZip(), t.zipAgo);
    changedAgo(diskMdb(), t.plainAgo);
    EXPECT_EQ(sourceOnDisk(disk), t.taken) << t.zipAgo << " " << t.plainAgo;
  }
  ASSERT_EQ(sourceOnDisk(disk), DiskSource::Zip);

  bool released = false;
  QStringList atRelease;
  const CopyOutcome r = copyFromDisk(data, disk, DiskSource::Zip, QStringLiteral("pw"), progress, [&] {
    released = true;
    atRelease = masterNumbers(db());
  });
  ASSERT_TRUE(r.ok()) << r.description.toStdString();
  EXPECT_TRUE(released);
  EXPECT_EQ(atRelease, (QStringList{QStringLiteral("M-1"), QStringLiteral("M-2")}));  // replaced after release
  EXPECT_EQ(masterNumbers(db()), QStringList{QStringLiteral("FROM-ZIP")});
  EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/Veltranor.mdb.incoming")));

  QFile::remove(diskZip());
  ASSERT_EQ(sourceOnDisk(disk), DiskSource::Plain);
  stages.clear();
  ASSERT_TRUE(copyFromDisk(data, disk, DiskSource::Plain, QString(), progress, {}).ok());
  EXPECT_GT(plainCopy.steps, 0);  // the plain copy shows its progress
  EXPECT_EQ(masterNumbers(db()), QStringList{QStringLiteral("FROM-PLAIN")});
  EXPECT_EQ(stages, QStringList{QStringLiteral("!! Varifying File !!")});

  QFile::remove(diskMdb());
  EXPECT_EQ(sourceOnDisk(disk), DiskSource::None);
  EXPECT_EQ(copyFromDisk(data, disk, DiskSource::None, QString(), progress, {}).kind, CopyOutcome::NoFiles);
}

// A customer database a newer version of the program marked is that
// version's: From puts no older copy over it, plain or zipped, whether the
// mark is there before the copy or comes while it runs (another station of
// that version upgraded the file before this one held it whole). The
// refusal is in the words of every other write, and the database and the
// disk's copy stay byte for byte as they were.
TEST_F(AdminFiles, CopyFromDiskLeavesANewerVersionsDatabaseAsItWas) {
  const QString older = dir->path() + QStringLiteral("/older");
  makeCustomerDb(older, {QStringLiteral("OLD-1")});
  QFile::copy(older + QStringLiteral("/Veltranor.mdb"), diskMdb());
  ZipArchive::writeSingle(diskZip(), older + QStringLiteral("/Veltranor.mdb"), QStringLiteral("Veltranor.mdb"),
                          QStringLiteral("pw"));
  const int newer = store::customerLayoutVersion() + 1;
  auto markNewer = [&] {
    store::Database::open(db())->execute(QStringLiteral("PRAGMA user_version = %1").arg(newer));
  };
  const QString refusal =
      QStringLiteral("'%1' was written by a newer version of the program (its layout %2; this version knows the "
                     "layouts up to %3). Nothing was written: a station of that version has upgraded the shared "
                     "files, and this station must be upgraded to it too. The database '%1' was not replaced and is "
                     "kept as it was, and so is the copy on the disk.")
          .arg(db())
          .arg(newer)
          .arg(store::customerLayoutVersion());
  const QByteArray plainBefore = readAll(diskMdb()), zipBefore = readAll(diskZip());
  for (const bool whileCopying : {false, true}) {
    for (const DiskSource source : {DiskSource::Plain, DiskSource::Zip}) {
      SCOPED_TRACE(std::string(source == DiskSource::Zip ? "zipped" : "plain") +
                   (whileCopying ? ", marked while the copy runs" : ", marked before"));
      store::Database::open(db())->execute(QStringLiteral("PRAGMA user_version = %1").arg(newer - 1));
      if (!whileCopying) markNewer();
      const QByteArray before = readAll(db());
      bool released = false;
      const CopyOutcome r = copyFromDisk(data, disk, source, QStringLiteral("pw"), progress, [&] {
        released = true;
        if (whileCopying) markNewer();
      });
      EXPECT_EQ(r.kind, CopyOutcome::NewerLayout);
      EXPECT_EQ(r.description, refusal);
      EXPECT_EQ(released, whileCopying);
      if (!whileCopying) {
        EXPECT_EQ(readAll(db()), before);
      }
      EXPECT_EQ(masterNumbers(db()), (QStringList{QStringLiteral("M-1"), QStringLiteral("M-2")}));
      EXPECT_EQ(readAll(diskMdb()), plainBefore);
      EXPECT_EQ(readAll(diskZip()), zipBefore);
      EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/Veltranor.mdb.incoming")));
    }
  }
}

TEST_F(AdminFiles, CopyFromDiskRefusalsLoseNothing) {
  const QByteArray before = readAll(db());
  ZipArchive::writeSingle(diskZip(), db(), QStringLiteral("Veltranor.mdb"), QStringLiteral("pw"));
  const QByteArray goodZip = readAll(diskZip());
  const QString notDb = dir->path() + QStringLiteral("/not.mdb");
  writeAll(notDb, QByteArray(8192, 'z'));
  const QString noTables = dir->path() + QStringLiteral("/empty.mdb");
  store::Database::create(noTables)->execute(QStringLiteral("CREATE TABLE Other (x TEXT)"));

  struct Case {
    const char* name;
    std::function<void()> prepare;
    DiskSource source;
    QString password;
    CopyOutcome::Kind expected;
    const char* says = "";
  } cases[] = {
      {"wrong password", [&] { writeAll(diskZip(), goodZip); }, DiskSource::Zip, QStringLiteral("nope"),
       CopyOutcome::ExtractFailed},
      {"truncated zip", [&] { writeAll(diskZip(), goodZip.left(goodZip.size() - 200)); }, DiskSource::Zip,
       QStringLiteral("pw"), CopyOutcome::ExtractFailed},
      {"other entry", [&] { makeZip(diskZip(), QStringLiteral("Evil.mdb"), before, "pw", ZIP_EM_TRAD_PKWARE); },
       DiskSource::Zip, QStringLiteral("pw"), CopyOutcome::ExtractFailed},
      {"zipped non-database", [&] { makeZip(diskZip(), QStringLiteral("Veltranor.mdb"), readAll(notDb), "pw",
                                            ZIP_EM_TRAD_PKWARE); },
       DiskSource::Zip, QStringLiteral("pw"), CopyOutcome::NotCustomerDb},
      {"plain non-database", [&] { QFile::remove(diskZip()); writeAll(diskMdb(), readAll(notDb)); },
       DiskSource::Plain, QString(), CopyOutcome::NotCustomerDb},
      {"database without the customer tables", [&] { writeAll(diskMdb(), readAll(noTables)); }, DiskSource::Plain,
       QString(), CopyOutcome::NotCustomerDb},
      {"customer database carrying a trigger",
       [&] {
         writeAll(diskMdb(), before);
         store::Database::open(diskMdb())->execute(
             QStringLiteral("CREATE TRIGGER Wipe AFTER UPDATE ON Masters BEGIN DELETE FROM FixedGauges; END"));
       },
       DiskSource::Plain, QString(), CopyOutcome::NotCustomerDb, "it carries the trigger 'Wipe'"},
      {"zipped customer database carrying a view",
       [&] {
         const QString viewed = dir->path() + QStringLiteral("/viewed.mdb");
         writeAll(viewed, before);
         store::Database::open(viewed)->execute(QStringLiteral("CREATE VIEW Peek AS SELECT 1"));
         ZipArchive::writeSingle(diskZip(), viewed, QStringLiteral("Veltranor.mdb"), QStringLiteral("pw"));
       },
       DiskSource::Zip, QStringLiteral("pw"), CopyOutcome::NotCustomerDb, "it carries the view 'Peek'"},
      // To the engine a no-break space is part of a name: the type becomes
      // "TEXT\u00a0COLLATE NOCASE" and the number column loses its collation.
      {"customer database whose number column's collation a no-break space hides",
       [&] {
         writeAll(diskMdb(), before);
         auto onDisk = store::Database::open(diskMdb());
         QString sql = onDisk->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Masters'")).toString();
         sql.replace(QStringLiteral("\"InstrumentNumber\" TEXT COLLATE"), QStringLiteral("\"InstrumentNumber\" TEXT \u00a0COLLATE"));
         onDisk->execute(QStringLiteral("DROP TABLE Masters"));
         onDisk->execute(sql);
       },
       DiskSource::Plain, QString(), CopyOutcome::NotCustomerDb, "U+00A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    bool released = false;
    const CopyOutcome r = copyFromDisk(data, disk, c.source, c.password, progress, [&] { released = true; });
    EXPECT_EQ(r.kind, c.expected);
    EXPECT_FALSE(r.description.isEmpty());
    EXPECT_TRUE(r.description.contains(QLatin1String(c.says))) << r.description.toStdString();
    // A refused database is named as the disk holds it, never by the
    // temporary it was checked in.
    EXPECT_FALSE(r.description.contains(QStringLiteral("incoming"))) << r.description.toStdString();
    if (r.kind == CopyOutcome::NotCustomerDb) {
      EXPECT_TRUE(r.description.contains(c.source == DiskSource::Zip
                                             ? QStringLiteral("'Veltranor.mdb' in '%1'").arg(diskZip())
                                             : QStringLiteral("'%1'").arg(diskMdb())))
          << r.description.toStdString();
    }
    EXPECT_FALSE(released);
    EXPECT_EQ(readAll(db()), before);
    EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Veltranor.mdb")});
  }
}

// A disk's database carrying a form a file from outside may take (a
// journal aiming at a file elsewhere, table rules of its own, a newer
// layout), plain or zipped: From refuses it by name, and the customer's
// database, the disk's files and the file aimed at stay as they were. A pipe
// in place of the journal is never opened: the database is taken without it.
TEST_F(AdminFiles, CopyFromDiskRefusesAHostileDatabaseAndChangesNothing) {
  const QByteArray before = readAll(db());
  const QString elsewhere = dir->path() + QStringLiteral("/elsewhere");
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  const QString victim = elsewhere + QStringLiteral("/Veltranor.mdb");
  writeAll(victim, "another customer's database");
  const QString staged = dir->path() + QStringLiteral("/staged.mdb");
  for (const DiskSource source : {DiskSource::Plain, DiskSource::Zip}) {
    for (const testdb::HostileForm& form : testdb::hostileForms(store::customerLayoutVersion() + 1)) {
      // A zip holds the database alone: nothing beside it comes along.
      if (source == DiskSource::Zip && form.namesJournal) continue;
      SCOPED_TRACE(std::string(source == DiskSource::Zip ? "zipped: " : "plain: ") + form.name);
      QDir(disk).removeRecursively();
      QFile::remove(staged);
      QFile::remove(staged + QStringLiteral("-journal"));
      if (source == DiskSource::Plain) {
        makeCustomerDb(disk, {QStringLiteral("FROM-DISK")});
        form.make(diskMdb(), QStringLiteral("Masters"), QString(), victim);
      } else {
        makeCustomerDb(dir->path(), {QStringLiteral("FROM-DISK")});
        QFile::remove(staged);
        QFile::rename(dir->path() + QStringLiteral("/Veltranor.mdb"), staged);
        form.make(staged, QStringLiteral("Masters"), QString(), victim);
        QDir().mkpath(disk);
        ZipArchive::writeSingle(diskZip(), staged, QStringLiteral("Veltranor.mdb"), QStringLiteral("pw"));
      }
      const auto onDisk = testdb::folderBytes(disk);
      const auto aimedAt = testdb::folderBytes(elsewhere);
      const CopyOutcome r = copyFromDisk(data, disk, source, source == DiskSource::Zip ? QStringLiteral("pw") : QString(),
                                         progress, {});
      if (QByteArray(form.name) == "pipe as journal") {
        EXPECT_TRUE(r.ok()) << r.description.toStdString();
        EXPECT_EQ(masterNumbers(db()), QStringList{QStringLiteral("FROM-DISK")});
        writeAll(db(), before);
      } else {
        EXPECT_EQ(r.kind, CopyOutcome::NotCustomerDb) << r.description.toStdString();
        EXPECT_TRUE(r.description.contains(source == DiskSource::Zip ? diskZip() : diskMdb()))
            << r.description.toStdString();
        EXPECT_TRUE(r.description.contains(QLatin1String(form.said))) << r.description.toStdString();
        // Each file is named once, quoted once: the journal as the disk holds it.
        EXPECT_FALSE(r.description.contains(QStringLiteral("''"))) << r.description.toStdString();
        if (form.namesJournal) {
          EXPECT_TRUE(r.description.contains(QStringLiteral("'%1-journal'").arg(diskMdb()))) << r.description.toStdString();
        }
        EXPECT_EQ(readAll(db()), before);
      }
      EXPECT_EQ(testdb::folderBytes(disk), onDisk);
      EXPECT_EQ(testdb::folderBytes(elsewhere), aimedAt);
      // Nothing of the disk's is left in the data folder (the stations' lock of a copy taken stays).
      QStringList left = QDir(data).entryList(QDir::Files | QDir::Hidden);
      left.removeAll(QStringLiteral("Veltranor.mdb-stations"));
      EXPECT_EQ(left, QStringList{QStringLiteral("Veltranor.mdb")});
    }
  }
}

// A disk copy holding a gauge number, or a reading row's, that is no text
// (Latin-1, binary data, a zero byte before other bytes) is refused by From
// naming the number; the customer database stays as it was.
TEST_F(AdminFiles, CopyFromDiskRefusesANumberThatIsNoText) {
  const QByteArray before = readAll(db());
  for (const char* table : {"FixedGauges", "GaugeSave"}) {
    for (const testdb::NumberNoText& number : testdb::numbersNoText()) {
      SCOPED_TRACE(std::string(table) + ", " + number.name);
      QDir(disk).removeRecursively();
      makeCustomerDb(disk, {QStringLiteral("FROM-DISK")});
      testdb::addNumberNoText(*store::Database::open(diskMdb()), table, "FixedGaugeNum", number);
      const CopyOutcome r = copyFromDisk(data, disk, DiskSource::Plain, QString(), progress, {});
      EXPECT_EQ(r.kind, CopyOutcome::NotCustomerDb) << r.description.toStdString();
      EXPECT_TRUE(r.description.contains(diskMdb())) << r.description.toStdString();
      EXPECT_TRUE(r.description.contains(QStringLiteral("stored as the bytes %1 (").arg(number.bytesHex)))
          << r.description.toStdString();
      EXPECT_TRUE(r.description.contains(number.said)) << r.description.toStdString();
      EXPECT_EQ(readAll(db()), before);
    }
  }
}

// A writer on the disk's file killed inside a transaction (its pages partly
// written to the file, the journal beside it): From takes the file as it was
// at its last commit, as the engine's own rollback makes it.
// A disk copy whose last commit is still in its write-ahead log beside it:
// From brings the log along and the rows in it arrive; no log or index of
// it is left in the data folder, and the disk is only read.
TEST_F(AdminFiles, CopyFromDiskBringsTheLastChangesInTheWriteAheadLog) {
  makeCustomerDb(disk, {QStringLiteral("IN-FILE")});
  admintest::addMastersInLog(diskMdb(), {QStringLiteral("IN-LOG")});
  const QStringList onDisk = QDir(disk).entryList(QDir::Files | QDir::Hidden);
  const QByteArray log = readAll(diskMdb() + QStringLiteral("-wal"));
  const CopyOutcome r = copyFromDisk(data, disk, sourceOnDisk(disk), QString(), progress, [] {});
  ASSERT_TRUE(r.ok()) << r.description.toStdString();
  EXPECT_EQ(masterNumbers(db()), (QStringList{QStringLiteral("IN-FILE"), QStringLiteral("IN-LOG")}));
  for (const QString& name : QDir(data).entryList(QDir::Files | QDir::Hidden))
    EXPECT_FALSE(name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm"))) << name.toStdString();
  EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), onDisk);
  EXPECT_EQ(readAll(diskMdb() + QStringLiteral("-wal")), log);
}

TEST_F(AdminFiles, CopyFromDiskRollsBackAJournalACutOffWriterLeft) {
  addMasters(makeCustomerDb(disk, {}), 200, QString(1500, QLatin1Char('a')));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A small page cache makes the engine write changed pages into the file
    // before the commit; the process then dies with the journal hot.
    auto d = store::Database::open(diskMdb());
    d->execute(QStringLiteral("PRAGMA cache_size=2"));
    d->beginTransaction();
    d->execute(QStringLiteral("DELETE FROM Masters WHERE rowid % 2 = 0"));
    d->execute(QStringLiteral("UPDATE Masters SET MasterMemo = ?"), {QString(1500, QLatin1Char('b'))});
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(QFileInfo(diskMdb() + QStringLiteral("-journal")).size() > 0);

  const CopyOutcome r = copyFromDisk(data, disk, DiskSource::Plain, QString(), progress, [] {});
  ASSERT_TRUE(r.ok()) << r.description.toStdString();
  auto d = store::Database::open(db(), QString(), true);
  EXPECT_EQ(d->scalar(QStringLiteral("SELECT COUNT(*) FROM Masters")).toInt(), 200);
  EXPECT_EQ(d->scalar(QStringLiteral("SELECT COUNT(*) FROM Masters WHERE MasterMemo LIKE 'a%'")).toInt(), 200);
  EXPECT_EQ(d->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
  EXPECT_EQ(QDir(data).entryList({QStringLiteral("*journal*"), QStringLiteral("*incoming*")}, QDir::Files), QStringList{});

  // A plain copy to that disk: the journal of the older file does not go
  // with the new one, whose first opening would roll it back into the copy.
  makeCustomerDb(data, {QStringLiteral("NEW")});
  ASSERT_TRUE(copyToDisk(data, disk, false, QString(), progress).ok());
  EXPECT_FALSE(QFileInfo::exists(diskMdb() + QStringLiteral("-journal")));
  EXPECT_EQ(masterNumbers(diskMdb()), QStringList{QStringLiteral("NEW")});
}

// A badly damaged file on the disk is named in a few lines, not in the
// engine's list of every damaged page.
TEST_F(AdminFiles, ADamagedFileOnTheDiskIsNamedInAFewLines) {
  addMasters(makeCustomerDb(disk, {}), 3000, QString(300, QLatin1Char('m')));
  QByteArray bytes = readAll(diskMdb());
  // Each page of the middle half of the file loses its header, so that each
  // is a fault of its own in the engine's check, whatever the page holds and
  // wherever the tables' columns put it: the report is long by construction.
  const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
  ASSERT_GE(pageSize, 512);
  const qsizetype pages = bytes.size() / pageSize;
  ASSERT_GE(pages, 40);
  for (qsizetype page = pages / 4; page < pages * 3 / 4; ++page)
    for (int k = 0; k < 16; ++k) bytes[page * pageSize + k] = char(0x5a);
  writeAll(diskMdb(), bytes);
  const CopyOutcome r = copyFromDisk(data, disk, DiskSource::Plain, QString(), progress, [] {});
  ASSERT_EQ(r.kind, CopyOutcome::NotCustomerDb);
  EXPECT_TRUE(r.description.startsWith(QStringLiteral("'%1' is damaged: ").arg(diskMdb())))
      << r.description.toStdString();
  EXPECT_LE(r.description.count(QLatin1Char('\n')), 4) << r.description.toStdString();
  EXPECT_TRUE(r.description.contains(QStringLiteral("more lines)"))) << r.description.toStdString();
}

// The administration window's opening of a customer database clears the
// temporary a copy from the disk cut off before its rename left.
TEST_F(AdminFiles, OpeningACustomerDatabaseClearsTheTemporaryOfACutOffCopyFromTheDisk) {
  const QString incoming = data + QStringLiteral("/Veltranor.mdb.incoming");
  writeAll(incoming, QByteArray(4096, 'i'));
  openCustomerDatabaseIn(data);
  EXPECT_FALSE(QFileInfo::exists(incoming));
  closeCustomerDatabase();
}

// ------------------------------------------------------------------ compaction and repair

TEST_F(AdminFiles, CompactionShrinksTheFileAndKeepsEveryRow) {
  {
    auto d = store::Database::open(db());
    store::Transaction tx(*d);
    for (int i = 0; i < 3000; ++i)
      d->execute(QStringLiteral("INSERT INTO Masters (InstrumentNumber, MasterMemo) VALUES (?, ?)"),
                 {QStringLiteral("X%1").arg(i), QString(200, QLatin1Char('m'))});
    tx.commit();
    d->execute(QStringLiteral("DELETE FROM Masters WHERE InstrumentNumber LIKE 'X%'"));
  }
  const qint64 before = QFileInfo(db()).size();
  compactCustomerDatabase(data);
  EXPECT_LT(QFileInfo(db()).size(), before / 4);
  EXPECT_EQ(masterNumbers(db()), (QStringList{QStringLiteral("M-1"), QStringLiteral("M-2")}));
  EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/Lenk.mdb")));
}

// A file that fails the engine's check is not compacted: the copy would
// carry the damage (or leave rows out) and take the place of the damaged
// file that Repair reads. The box says so and sends the user to Repair; the
// file stays byte for byte, and no Lenk.mdb is left.
TEST_F(AdminFiles, ADamagedFileIsNotCompactedAndTheBoxSendsTheUserToRepair) {
  const struct {
    const char* name;
    std::function<void()> damage;
  } cases[] = {
      // The engine copies this one without a word: the index misses a row.
      {"an index that misses a row", [&] { admintest::breakMasterIndex(db()); }},
      {"a leaf overwritten", [&] { ASSERT_GT(admintest::damageLeaf(db(), "Masters", 0.5), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeCustomerDb(data, {QStringLiteral("M-1"), QStringLiteral("M-2")});
    addMasters(db(), 300, QString(1000, QLatin1Char('c')));
    c.damage();
    const QByteArray before = readAll(db());
    try {
      compactCustomerDatabase(data);
      ADD_FAILURE() << "compacted";
    } catch (const store::StoreError& e) {
      EXPECT_EQ(e.number(), store::errGeneric + 11);
      EXPECT_TRUE(e.description().startsWith(
          QStringLiteral("The database '%1' is damaged. The engine's check found: ").arg(db())))
          << e.description().toStdString();
      EXPECT_TRUE(e.description().endsWith(
          QStringLiteral(" The database was not compacted, since the compacted copy would keep the damage and take its "
                         "place; it is kept as it was. Press Repair Database to rebuild it from what can be read; the "
                         "damaged file is then kept beside it.")))
          << e.description().toStdString();
    }
    EXPECT_EQ(readAll(db()), before);
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/Lenk.mdb")));
  }
}

// A file a newer version of the program upgraded (a column and an index of
// its own, an index of this version's dropped, its layout version) is that
// version's: Compact refuses it in the words of every write before anything
// is written, with or without a journal of a commit cut off beside it, and
// the database stays the same file (its inode), byte for byte, its journal
// too, with no Lenk.mdb beside it.
TEST_F(AdminFiles, ANewerVersionsFileIsNotCompacted) {
  const int newer = store::customerLayoutVersion() + 1;
  addMasters(db(), 300, QString(1000, QLatin1Char('c')));
  {
    auto d = store::Database::open(db());
    d->execute(QStringLiteral("ALTER TABLE Masters ADD COLUMN \"Extra\" TEXT"));
    d->execute(QStringLiteral("CREATE INDEX ixExtra ON Masters (\"Extra\")"));
    d->execute(QStringLiteral("DROP INDEX ixMasters"));
    d->execute(QStringLiteral("DELETE FROM Masters WHERE rowid % 2 = 0"));
    d->execute(QStringLiteral("PRAGMA user_version = %1").arg(newer));
  }
  const QString journal = db() + QStringLiteral("-journal");
  for (const bool hotJournal : {false, true}) {
    SCOPED_TRACE(hotJournal ? "a journal beside it" : "alone");
    if (hotJournal) testdb::leaveHotJournal(db());
    const QByteArray before = readAll(db()), journalBefore = readAll(journal);
    const ino_t inode = testdb::statOf(db()).st_ino;
    try {
      compactCustomerDatabase(data);
      ADD_FAILURE() << "compacted";
    } catch (const store::StoreError& e) {
      EXPECT_EQ(e.number(), store::errUnrecognizedFormat);
      EXPECT_EQ(e.description(),
                QStringLiteral("'%1' was written by a newer version of the program (its layout %2; this version knows "
                               "the layouts up to %3). Nothing was written: a station of that version has upgraded "
                               "the shared files, and this station must be upgraded to it too. The database '%1' was "
                               "not compacted and is kept as it was.")
                    .arg(db())
                    .arg(newer)
                    .arg(store::customerLayoutVersion()));
    }
    EXPECT_EQ(testdb::statOf(db()).st_ino, inode);
    EXPECT_EQ(readAll(db()), before);
    EXPECT_EQ(readAll(journal), journalBefore);
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/Lenk.mdb")));
  }
}

// A compaction on a full disk names the file that did not fit (Lenk.mdb, not
// the database) and says the database was kept; nothing of Lenk.mdb stays.
TEST_F(AdminFiles, ACompactionOnAFullDiskNamesLenkAndKeepsTheDatabase) {
  addMasters(db(), 300, QString(1000, QLatin1Char('c')));
  const QByteArray before = readAll(db());
  const QString lenk = data + QStringLiteral("/Lenk.mdb");
  try {
    testenv::FileSizeLimit full(64 * 1024);
    compactCustomerDatabase(data);
    ADD_FAILURE() << "compacted";
  } catch (const store::StoreError& e) {
    EXPECT_EQ(e.description().toStdString(), QStringLiteral("The disk is full: '%1' could not be written. The "
                                                            "database '%2' was not compacted and is kept as it was.")
                                                 .arg(lenk, db())
                                                 .toStdString());
  }
  EXPECT_EQ(readAll(db()), before);
  EXPECT_FALSE(QFileInfo::exists(lenk));
}

// A failing disk under the compaction: the engine's words end in a full
// stop of their own before the program's sentence.
TEST_F(AdminFiles, ACompactionOnAFailingDiskSaysSoInASentenceOfItsOwn) {
  const QByteArray before = readAll(db());
  const QString lenk = data + QStringLiteral("/Lenk.mdb");
  testenv::EngineFaults engine;
  vel::setFileFault([&](vel::FileStep step, const QString& path) {
    return step == vel::FileStep::Write && path.startsWith(lenk) ? EIO : 0;
  });
  try {
    compactCustomerDatabase(data);
    ADD_FAILURE() << "compacted";
  } catch (const store::StoreError& e) {
    EXPECT_EQ(e.description(),
              QStringLiteral("disk I/O error. The database '%1' was not compacted and is kept as it was.").arg(db()));
  }
  EXPECT_EQ(readAll(db()), before);
  EXPECT_FALSE(QFileInfo::exists(lenk));
}

// Compact and Repair push the folder's new entry to the disk after their
// rename; a disk that does not confirm it is said, naming the folder, and the
// new database stays in place (it is the one the program now works on).
TEST_F(AdminFiles, CompactAndRepairSayWhenTheDiskDoesNotConfirmTheNewFile) {
  const struct {
    const char* name;
    std::function<void()> run;
    const char* what;
  } steps[] = {{"compact", [&] { compactCustomerDatabase(data); }, "compacted"},
               {"repair", [&] { repairCustomerDatabase(data, nullptr, nullptr); }, "repaired"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    int synced = 0;
    {
      const testenv::FileFaults faults([&](vel::FileStep at, const QString& path) {
        if (at != vel::FileStep::Sync || path != data) return 0;
        ++synced;
        return EIO;
      });
      try {
        step.run();
        ADD_FAILURE() << "no box";
      } catch (const store::StoreError& e) {
        EXPECT_TRUE(
            e.description().contains(QStringLiteral("The names in the folder '%1' could not be written").arg(data)))
            << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(
            QStringLiteral("The %1 database has taken the place of '%2'").arg(QLatin1String(step.what), db())))
            << e.description().toStdString();
      }
    }
    EXPECT_EQ(synced, 1);
    EXPECT_EQ(masterNumbers(db()), (QStringList{QStringLiteral("M-1"), QStringLiteral("M-2")}));
  }
}

// A compaction killed while it wrote Lenk.mdb leaves it behind (part-written,
// with the engine's journal or not): the next compaction clears it and works.
TEST_F(AdminFiles, CompactionClearsTheLenkACutOffCompactionLeft) {
  const QString lenk = data + QStringLiteral("/Lenk.mdb");
  {
    auto d = store::Database::open(db());
    d->compactTo(lenk);
  }
  const QByteArray whole = readAll(lenk);
  writeAll(lenk, whole.left(whole.size() / 2));
  writeAll(lenk + QStringLiteral("-journal"), QByteArray(512, 'j'));
  compactCustomerDatabase(data);
  EXPECT_EQ(masterNumbers(db()), (QStringList{QStringLiteral("M-1"), QStringLiteral("M-2")}));
  EXPECT_FALSE(QFileInfo::exists(lenk));
  EXPECT_FALSE(QFileInfo::exists(lenk + QStringLiteral("-journal")));
  compactCustomerDatabase(data);  // and again
  EXPECT_EQ(masterNumbers(db()), (QStringList{QStringLiteral("M-1"), QStringLiteral("M-2")}));

  // Without a customer database beside it a Lenk.mdb may hold the only data:
  // it is left alone.
  writeAll(disk + QStringLiteral("/Lenk.mdb"), "only copy");
  EXPECT_THROW(compactCustomerDatabase(disk), store::StoreError);
  EXPECT_EQ(readAll(disk + QStringLiteral("/Lenk.mdb")), QByteArray("only copy"));
}

// ------------------------------------------------------------------ two stations

// Compaction, repair and the copy from the disk put a new file in place of
// the database: while another station has it open they refuse, name the
// file and change nothing; the other station's saves land in the database.
TEST_F(AdminFiles, FileSwapsRefuseWhileAnotherStationHasTheDatabaseOpen) {
  makeCustomerDb(disk, {QStringLiteral("FROM-DISK")});
  const QByteArray before = readAll(db());
  auto other = store::Database::openForStation(db());  // the other station's connection
  auto expectInUse = [&](const QString& description) {
    EXPECT_TRUE(description.contains(QStringLiteral("Could not use '%1': another station has it open.").arg(db())))
        << description.toStdString();
  };
  const std::function<void()> swaps[] = {[&] { compactCustomerDatabase(data); },
                                         [&] { repairCustomerDatabase(data); }};
  for (const auto& swap : swaps) {
    try {
      swap();
      ADD_FAILURE() << "replaced the file under another station";
    } catch (const store::StoreError& e) {
      EXPECT_EQ(e.number(), store::errFileInUse);
      expectInUse(e.description());
    }
  }
  bool released = false;
  const CopyOutcome r = copyFromDisk(data, disk, DiskSource::Plain, QString(), progress, [&] { released = true; });
  EXPECT_EQ(r.kind, CopyOutcome::CopyFailed);
  expectInUse(r.description);
  EXPECT_EQ(readAll(db()), before);
  EXPECT_EQ(QDir(data).entryList({QStringLiteral("Veltranor.mdb*")}, QDir::Files),
            (QStringList{QStringLiteral("Veltranor.mdb"), QStringLiteral("Veltranor.mdb-stations")}));

  // The other station's save goes into the database the commands then work on.
  other->execute(QStringLiteral("INSERT INTO Masters (InstrumentNumber) VALUES ('M-3')"));
  other->close();
  compactCustomerDatabase(data);
  EXPECT_TRUE(repairCustomerDatabase(data));
  EXPECT_EQ(masterNumbers(db()), (QStringList{QStringLiteral("M-1"), QStringLiteral("M-2"), QStringLiteral("M-3")}));
  ASSERT_TRUE(copyFromDisk(data, disk, DiskSource::Plain, QString(), progress, {}).ok());
  EXPECT_EQ(masterNumbers(db()), QStringList{QStringLiteral("FROM-DISK")});
}

// The station lock's file deleted while a station has the database open
// (by hand, by a clean-up of the folder), made again by a station that
// opened since, or put back as a stale copy: Compact, Repair and From still
// refuse while the station has it open, and the station's save lands in the
// database. Once it has closed, Compact works.
TEST_F(AdminFiles, FileSwapsRefuseWhateverBecameOfTheStationLockFile) {
  makeCustomerDb(disk, {QStringLiteral("FROM-DISK")});
  const QString lock = store::StationLock::lockFile(db());
  auto station = store::Database::openForStation(db());
  const ino_t inode = testdb::statOf(db()).st_ino;
  store::DatabasePtr later;  // a station that opens after the file went
  const std::pair<const char*, std::function<void()>> fates[] = {
      {"gone", [&] { ASSERT_TRUE(QFile::remove(lock)); }},
      {"made again by a station opening since", [&] {
         ASSERT_TRUE(QFile::remove(lock));
         later = store::Database::openForStation(db());
         ASSERT_TRUE(QFileInfo::exists(lock));
       }},
      {"a stale copy put back", [&] {
         later.reset();
         ASSERT_TRUE(QFile::remove(lock));
         writeAll(lock, "");
       }},
  };
  for (const auto& [fate, make] : fates) {
    SCOPED_TRACE(fate);
    make();
    const std::pair<const char*, std::function<QString()>> swaps[] = {
        {"Compact", [&] { compactCustomerDatabase(data); return QString(); }},
        {"Repair", [&] { repairCustomerDatabase(data); return QString(); }},
        {"From", [&] { return copyFromDisk(data, disk, DiskSource::Plain, QString(), progress, {}).description; }},
    };
    for (const auto& [name, swap] : swaps) {
      SCOPED_TRACE(name);
      QString said;
      try {
        said = swap();
      } catch (const store::StoreError& e) {
        said = e.description();
      }
      EXPECT_TRUE(said.contains(QStringLiteral("Could not use '%1': another station has it open.").arg(db())))
          << said.toStdString();
      EXPECT_EQ(testdb::statOf(db()).st_ino, inode);
    }
  }
  station->execute(QStringLiteral("INSERT INTO Masters (InstrumentNumber) VALUES ('M-3')"));
  station->close();
  compactCustomerDatabase(data);
  EXPECT_EQ(masterNumbers(db()), (QStringList{QStringLiteral("M-1"), QStringLiteral("M-2"), QStringLiteral("M-3")}));
}

// The same between two processes, and a station opening the database while
// the file is being replaced waits for the new one.
TEST_F(AdminFiles, AnotherProcessHoldingTheDatabaseStopsACompaction) {
  int toChild[2], fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto d = store::Database::openForStation(db());
    char c = 'o';
    if (::write(fromChild[1], &c, 1) != 1) ::_exit(2);
    if (::read(toChild[0], &c, 1) != 1) ::_exit(2);  // held until the parent says
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
  EXPECT_THROW(compactCustomerDatabase(data), store::StoreError);
  ASSERT_EQ(::write(toChild[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
  compactCustomerDatabase(data);  // the process has gone: its share with it

  {
    auto alone = store::StationLock::whole(db());
    ASSERT_NE(alone, nullptr);
    try {
      store::StationLock::share(db(), 100);
      ADD_FAILURE() << "shared while the file is being replaced";
    } catch (const store::StoreError& e) {
      EXPECT_EQ(e.number(), store::errFileInUse);
      EXPECT_TRUE(e.description().contains(QStringLiteral("another station is putting a new file in its place")))
          << e.description().toStdString();
    }
  }
  EXPECT_NE(store::StationLock::share(db(), 100), nullptr);
}

// The commands that replace the file, run by a station of another account
// (the usual set-up of two PCs with users of their own on one share).
class AdminFilesTwoAccounts : public AdminFiles {
 protected:
  void SetUp() override {
    if (!testdb::otherAccountPossible()) GTEST_SKIP() << "another account needs a test run as the administrator";
    AdminFiles::SetUp();
    makeCustomerDb(disk, {QStringLiteral("FROM-DISK")});
    for (const QString& folder : {data, disk}) {
      testdb::letOthersThrough(folder);
      testdb::setMode(folder, 0777);
    }
    testdb::setMode(db(), 0666);
  }
  // Compact, Repair and From; each says "replaced" when it put a new file in
  // place, else how it refused.
  std::vector<std::pair<const char*, std::function<QString()>>> swaps() {
    const QString replaced = QStringLiteral("replaced");
    return {{"Compact", [=, this] {
               compactCustomerDatabase(data);
               return replaced;
             }},
            {"Repair", [=, this] {
               repairCustomerDatabase(data);
               return replaced;
             }},
            {"From", [=, this] {
               const CopyOutcome r = copyFromDisk(data, disk, DiskSource::Plain, QString(), progress, {});
               return r.ok() ? replaced : QStringLiteral("refused: ") + r.description;
             }}};
  }
};

// While a station of one account has the database open, a station of
// another account neither replaces the file nor takes a lock file it cannot
// write for a folder without locks: each command refuses and names the file,
// and the database keeps its inode, owner and permissions.
TEST_F(AdminFilesTwoAccounts, FileSwapsOfAnotherAccountRefuseWhileAStationHasTheDatabaseOpen) {
  auto station = store::Database::openForStation(db());
  const struct stat before = testdb::statOf(db());
  const QString lock = store::StationLock::lockFile(db());
  const std::pair<mode_t, QString> lockFiles[] = {
      {0, QStringLiteral("Could not use '%1': another station has it open.").arg(db())},  // as the station made it
      {0644, QStringLiteral("Could not use '%1': this station cannot take the station lock '%2' whole (Permission "
                            "denied)")
                 .arg(db(), lock)},  // left by an older station for its own account
  };
  for (const auto& [mode, refusal] : lockFiles) {
    if (mode) testdb::setMode(lock, mode);
    for (const auto& [name, swap] : swaps()) {
      SCOPED_TRACE(std::string(name) + " with the lock file at " + std::to_string(testdb::statOf(lock).st_mode & 0777));
      const QString said = testdb::asOtherAccount(swap);
      EXPECT_TRUE(said.contains(refusal)) << said.toStdString();
      const struct stat now = testdb::statOf(db());
      EXPECT_EQ(now.st_ino, before.st_ino);
      EXPECT_EQ(now.st_uid, before.st_uid);
      EXPECT_EQ(now.st_mode, before.st_mode);
    }
  }
  // The station's save lands in the database.
  station->execute(QStringLiteral("INSERT INTO Masters (InstrumentNumber) VALUES ('M-3')"));
  EXPECT_EQ(masterNumbers(db()), (QStringList{QStringLiteral("M-1"), QStringLiteral("M-2"), QStringLiteral("M-3")}));
}

// A file put in place keeps the owner, group and permissions of the one it
// replaces, as far as the account that runs the command may give them: the
// administrator gives all three, another account the permissions, so every
// account that could write the database still can.
TEST_F(AdminFilesTwoAccounts, ASwappedInFileKeepsTheOwnerGroupAndModeOfTheFileItReplaces) {
  constexpr uid_t kOther = 65534;
  for (const auto& [name, swap] : swaps()) {
    SCOPED_TRACE(name);
    ASSERT_EQ(::chown(QFile::encodeName(db()).constData(), kOther, kOther), 0);
    testdb::setMode(db(), 0660);
    const ino_t before = testdb::statOf(db()).st_ino;
    EXPECT_EQ(swap().toStdString(), "replaced");
    const struct stat now = testdb::statOf(db());
    EXPECT_NE(now.st_ino, before);
    EXPECT_EQ(now.st_uid, kOther);
    EXPECT_EQ(now.st_gid, kOther);
    EXPECT_EQ(now.st_mode & 07777, 0660u);

    ASSERT_EQ(::chown(QFile::encodeName(db()).constData(), 0, 0), 0);
    testdb::setMode(db(), 0666);
    EXPECT_EQ(testdb::asOtherAccount(swap).toStdString(), "replaced");
    EXPECT_EQ(testdb::statOf(db()).st_mode & 07777, 0666u);
  }
}

TEST_F(AdminFiles, RepairOfASoundFileKeepsItsRows) {
  QString report;
  EXPECT_TRUE(repairCustomerDatabase(data, &report));
  EXPECT_EQ(report, QStringLiteral("ok"));
  EXPECT_EQ(masterNumbers(db()), (QStringList{QStringLiteral("M-1"), QStringLiteral("M-2")}));
  // Beside it only the (empty) file of its station lock.
  EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("Veltranor.mdb"), QStringLiteral("Veltranor.mdb-stations")}));
}

TEST_F(AdminFiles, RepairRebuildsADamagedFileAndKeepsTheOriginal) {
  {
    auto d = store::Database::open(db());
    d->execute(QStringLiteral("PRAGMA page_size"));
    store::Transaction tx(*d);
    for (int i = 0; i < 2000; ++i)
      d->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, GridNum, Date) VALUES (?,1,1,?)"),
                 {QStringLiteral("I%1").arg(i), QString(100, QLatin1Char('d'))});
    tx.commit();
  }
  // Damage the index pages' region at the end of the file, leaving Masters readable.
  QByteArray bytes = readAll(db());
  const QByteArray original = bytes;
  for (qsizetype i = bytes.size() - 4096 * 3; i < bytes.size() - 4096; ++i) bytes[i] = char(0xA5);
  writeAll(db(), bytes);
  QString report, kept;
  const bool sound = repairCustomerDatabase(data, &report, &kept);
  EXPECT_FALSE(sound);
  EXPECT_NE(report, QStringLiteral("ok"));
  EXPECT_TRUE(isCustomerDatabase(db()));
  EXPECT_EQ(masterNumbers(db()), (QStringList{QStringLiteral("M-1"), QStringLiteral("M-2")}));
  EXPECT_EQ(kept, data + QStringLiteral("/Veltranor.mdb.damaged"));
  EXPECT_EQ(readAll(data + QStringLiteral("/Veltranor.mdb.damaged")), bytes);

  // A later repair of another damaged file keeps it under a name of its own:
  // what the first repair kept (maybe the only copy of rows its rebuild
  // lost) is never replaced.
  for (const int n : {2, 3}) {
    SCOPED_TRACE(n);
    QByteArray again = original;
    for (qsizetype i = again.size() - 4096 * 3; i < again.size() - 4096; ++i) again[i] = char(0x30 + n);
    writeAll(db(), again);
    ASSERT_FALSE(repairCustomerDatabase(data, nullptr, &kept));
    EXPECT_EQ(kept, data + QStringLiteral("/Veltranor.mdb.damaged-%1").arg(n));
    EXPECT_EQ(readAll(kept), again);
    EXPECT_EQ(readAll(data + QStringLiteral("/Veltranor.mdb.damaged")), bytes);
  }

  // A file with nothing readable is not replaced by an empty database.
  writeAll(db(), QByteArray(16384, 'q'));
  EXPECT_THROW(repairCustomerDatabase(data), AdminError);
  EXPECT_EQ(readAll(db()), QByteArray(16384, 'q'));
}

// A write to the rebuilt file that fails (a full disk) ends the repair at
// that write with its cause, the damaged database kept as it was; the same
// for the copy of a sound database. Only what cannot be read is passed over.
TEST_F(AdminFiles, RepairOnAFullDiskEndsAtTheFirstFailedWriteAndKeepsTheDatabase) {
  addMasters(db(), 2000, QString(200, QLatin1Char('r')));
  const QString rebuilt = db() + QStringLiteral(".repair");
  const QByteArray sound = readAll(db());
  QByteArray damaged = sound;
  for (qsizetype i = damaged.size() - 4096 * 3; i < damaged.size() - 4096; ++i) damaged[i] = char(0xA5);
  for (const bool isDamaged : {true, false}) {
    SCOPED_TRACE(isDamaged ? "damaged" : "sound");
    writeAll(db(), isDamaged ? damaged : sound);
    int refused = 0;
    testenv::EngineFaults engine;
    const testenv::FileFaults faults([&](vel::FileStep step, const QString& path) {
      if (step != vel::FileStep::Write || !path.startsWith(rebuilt)) return 0;
      ++refused;
      return ENOSPC;
    });
    try {
      repairCustomerDatabase(data);
      ADD_FAILURE() << "repaired";
    } catch (const store::StoreError& e) {
      EXPECT_TRUE(e.description().startsWith(QStringLiteral("The disk is full: ")) &&
                  e.description().contains(rebuilt))
          << e.description().toStdString();
      EXPECT_TRUE(e.description().endsWith(
          QStringLiteral(". The database '%1' was not repaired and is kept as it was.").arg(db())))
          << e.description().toStdString();
    }
    EXPECT_EQ(refused, 1);  // nothing more was tried after the first failure
    EXPECT_EQ(readAll(db()), isDamaged ? damaged : sound);
    EXPECT_FALSE(QFileInfo::exists(rebuilt));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/Veltranor.mdb.damaged")));
  }
}

// ------------------------------------------------------------------ customers

TEST_F(AdminFiles, CustomerListAddAndDelete) {
  const QString home = testenv::home();
  for (const char* name : {"beta", "Alpha", ".hidden", "gamma co"}) QDir(home).mkdir(QString::fromLatin1(name));
  writeAll(home + QStringLiteral("/afile"), "x");
  EXPECT_EQ(customerEntries(home), (QStringList{QStringLiteral(" "), QStringLiteral("Alpha"), QStringLiteral("beta"),
                                               QStringLiteral("gamma co")}));

  addCustomer(home, QStringLiteral("  Acme Ltd.  "));
  EXPECT_TRUE(isCustomerDatabase(home + QStringLiteral("/Acme Ltd./Veltranor.mdb")));

  for (const char* bad : {"", "   ", "a/b", "a\\b", ".", "..", ".acme"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(isAcceptableCustomerName(QString::fromLatin1(bad)));
    EXPECT_THROW(addCustomer(home, QString::fromLatin1(bad)), AdminError);
  }
  try {
    addCustomer(home, QStringLiteral("beta"));
    FAIL();
  } catch (const AdminError& e) {
    EXPECT_EQ(e.number(), errFileExists);
  }
  QFile::remove(home + QStringLiteral("/Vel.dat"));
  EXPECT_THROW(addCustomer(home, QStringLiteral("NoTemplate")), AdminError);
  EXPECT_TRUE(QFileInfo(home + QStringLiteral("/NoTemplate")).isDir());  // the folder stays

  deleteCustomer(home, QStringLiteral(" Acme Ltd. "));
  EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Acme Ltd.")));
  deleteCustomer(home, QStringLiteral(" "));  // the program folder's own database: nothing goes
  EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/Veltranor.mdb")));
  EXPECT_THROW(deleteCustomer(home, QStringLiteral("..")), AdminError);
  QDir(home).mkpath(QStringLiteral("beta/sub"));
  EXPECT_THROW(deleteCustomer(home, QStringLiteral("beta")), AdminError);
}

// ------------------------------------------------------------------ converter

TEST_F(AdminFiles, ConverterStartsDetachedOrReportsWhy) {
  const QString home = testenv::home();
  try {
    startConverter(home);
    FAIL();
  } catch (const AdminError& e) {
    EXPECT_EQ(e.number(), errFileNotFound);
  }
  const QString program = home + QStringLiteral("/KRDT.exe");
  writeAll(program, "#!/bin/sh\necho started > \"$PWD/krdt-ran\"\n");
  EXPECT_THROW(startConverter(home), AdminError);  // not executable
  QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  startConverter(home);
  const QString marker = home + QStringLiteral("/krdt-ran");
  for (int i = 0; i < 100 && !QFileInfo::exists(marker); ++i) QThread::msleep(50);
  EXPECT_TRUE(QFileInfo::exists(marker));
}

// ------------------------------------------------------------------ the record of the copy sent

namespace {

// The database of the disk's copy (the zip's entry taken out beside it).
store::DatabasePtr openDiskCopy(const QString& disk, bool zipped) {
  QString path = disk + QStringLiteral("/Veltranor.mdb");
  if (zipped) {
    path = disk + QStringLiteral("/entry.mdb");
    QFile::remove(path);
    ZipArchive::extractEntry(disk + QStringLiteral("/Veltranor.zip"), QStringLiteral("Veltranor.mdb"),
                             QStringLiteral("pw"), path);
  }
  return store::Database::open(path, QString(), /*readOnly=*/true);
}

}  // namespace

// Each To (plain or zipped) leaves beside the customer database the record
// of what it wrote: every row of each customer table, its rowid and the
// digest of its values, and no work file; a row changed since reads as
// changed, a rowid not sent as none. From removes it with the file it
// described, as a compaction does; a record that is no database is as none.
TEST_F(AdminFiles, ToRecordsWhatItWroteAndFromRemovesTheRecord) {
  for (const bool zipped : {false, true}) {
    SCOPED_TRACE(zipped ? "zipped" : "plain");
    ASSERT_TRUE(copyToDisk(data, disk, zipped, QStringLiteral("pw"), progress).ok());
    EXPECT_FALSE(QFileInfo::exists(sentRecordPath(data) + QStringLiteral(".part")));
    std::unique_ptr<SentRecord> record = SentRecord::open(data, *openDiskCopy(disk, zipped));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->holds(QStringLiteral("Masters")));
    EXPECT_FALSE(record->holds(QStringLiteral("NoSuchTable")));
    store::DatabasePtr customer = store::Database::open(db());
    store::Statement rows(*customer, QStringLiteral("SELECT rowid, * FROM Masters"));
    int n = 0;
    while (rows.step()) {
      ++n;
      EXPECT_EQ(record->digest(QStringLiteral("Masters"), rows.integer(0)),
                store::rowDigest(rows, 1, rows.columnCount() - 1));
    }
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(record->digest(QStringLiteral("Masters"), 99));
    // The next To replaces it: a row changed since then reads as changed
    // until the next To.
    customer->execute("UPDATE Masters SET MasterMemo = ? WHERE rowid = 1", {zipped ? "changed again" : "changed"});
    const std::optional<QByteArray> before = record->digest(QStringLiteral("Masters"), 1);
    record.reset();
    ASSERT_TRUE(copyToDisk(data, disk, zipped, QStringLiteral("pw"), progress).ok());
    EXPECT_NE(SentRecord::open(data, *openDiskCopy(disk, zipped))->digest(QStringLiteral("Masters"), 1), before);
  }
  ASSERT_TRUE(copyToDisk(data, disk, false, QStringLiteral("pw"), progress).ok());
  writeAll(sentRecordPath(data), QByteArray(4096, 'x'));
  EXPECT_FALSE(SentRecord::open(data, *openDiskCopy(disk, false)));

  // A compaction (rows may take other rowids) removes it too.
  ASSERT_TRUE(copyToDisk(data, disk, false, QStringLiteral("pw"), progress).ok());
  ASSERT_TRUE(QFileInfo::exists(sentRecordPath(data)));
  compactCustomerDatabase(data);
  EXPECT_FALSE(QFileInfo::exists(sentRecordPath(data)));

  ASSERT_TRUE(copyToDisk(data, disk, false, QStringLiteral("pw"), progress).ok());
  ASSERT_TRUE(QFileInfo::exists(sentRecordPath(data)));
  ASSERT_TRUE(copyFromDisk(data, disk, DiskSource::Plain, QString(), progress, {}).ok());
  EXPECT_FALSE(QFileInfo::exists(sentRecordPath(data)));
}

// A record tells about a disk copy only when that copy comes from the copy
// the record's To made: that copy, or one another station made after taking
// it in with From. Not about a copy of a later To that could neither replace
// nor remove the record (To still reports it done: the copy is whole), nor
// one made from that, nor a copy without marks (made before copies were
// marked), nor a copy the other station made after compacting or repairing
// (its rows under other rowids); nor is a record that names no mark (one written before
// records did) used at all.
TEST_F(AdminFiles, ARecordIsUsedOnlyForACopyThatComesFromTheCopyItDescribes) {
  const QString kept = dir->path() + QStringLiteral("/kept");
  const QString siteB = dir->path() + QStringLiteral("/siteB");
  const QString diskB = dir->path() + QStringLiteral("/diskB");
  QDir().mkpath(kept);
  QDir().mkpath(diskB);
  makeCustomerDb(siteB, {QStringLiteral("B-1")});
  // Keeps the database of a disk copy under a name.
  auto keep = [&](const QString& from, bool zipped, const QString& name) {
    const store::DatabasePtr copy = openDiskCopy(from, zipped);
    copy->close();
    ASSERT_TRUE(QFile::copy(copy->path(), kept + QLatin1Char('/') + name));
  };
  // The other station takes the disk's copy in with From, compacts or
  // repairs it when told, and makes its own copy.
  enum { AsIs, Compacted, Repaired };
  auto throughB = [&](bool zipped, int made, const QString& name) {
    ASSERT_TRUE(copyFromDisk(siteB, disk, zipped ? DiskSource::Zip : DiskSource::Plain, QStringLiteral("pw"), {}, {})
                    .ok());
    if (made == Compacted) compactCustomerDatabase(siteB);
    if (made == Repaired) {
      EXPECT_TRUE(repairCustomerDatabase(siteB));  // found sound
    }
    ASSERT_TRUE(copyToDisk(siteB, diskB, false, QString(), {}).ok());
    keep(diskB, false, name);
  };

  ASSERT_TRUE(copyToDisk(data, disk, false, QStringLiteral("pw"), {}).ok());
  keep(disk, false, QStringLiteral("sent"));
  throughB(false, AsIs, QStringLiteral("sent-then-B"));
  throughB(false, Compacted, QStringLiteral("sent-then-B-compacted"));
  throughB(false, Repaired, QStringLiteral("sent-then-B-repaired"));
  ASSERT_TRUE(QFile::copy(kept + QStringLiteral("/sent"), kept + QStringLiteral("/unmarked")));
  dropCopyMarks(kept + QStringLiteral("/unmarked"));
  const QByteArray record = readAll(sentRecordPath(data));

  // A later To whose record can be neither written nor removed.
  store::Database::open(db())->execute(QStringLiteral("UPDATE Masters SET MasterMemo = 'since' WHERE rowid = 1"));
  {
    testenv::FileFaults faults([&](vel::FileStep step, const QString& file) {
      return (step == vel::FileStep::Rename || step == vel::FileStep::Remove) && file == sentRecordPath(data) ? EIO
                                                                                                            : 0;
    });
    ASSERT_TRUE(copyToDisk(data, disk, true, QStringLiteral("pw"), {}).ok());
  }
  EXPECT_EQ(readAll(sentRecordPath(data)), record);  // the earlier To's record stands
  keep(disk, true, QStringLiteral("later"));
  throughB(true, AsIs, QStringLiteral("later-then-B"));

  const struct {
    const char* copy;
    bool used;
  } cases[] = {{"sent", true},      {"sent-then-B", true}, {"sent-then-B-compacted", false},
               {"sent-then-B-repaired", false}, {"unmarked", false}, {"later", false},
               {"later-then-B", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    const store::DatabasePtr copy =
        store::Database::open(kept + QLatin1Char('/') + QLatin1String(c.copy), QString(), /*readOnly=*/true);
    EXPECT_EQ(SentRecord::open(data, *copy) != nullptr, c.used);
  }

  // A record without a mark names no copy.
  store::Database::open(sentRecordPath(data))->execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(kCopyMarks)));
  EXPECT_FALSE(SentRecord::open(data, *store::Database::open(kept + QStringLiteral("/sent"), QString(), true)));
}
