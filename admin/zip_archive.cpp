/*
 * Writes and reads a zip archive holding one password-protected file, using libzip. writeSingle
 * opens a truncated archive and adds the source as one deflated entry with traditional PKWARE
 * encryption, and zip_close then builds it; progress and cancel callbacks share a WriteState
 * during that close. testEntry and extractEntry both go through readEntry, which opens the archive
 * read-only with consistency checks, finds the entry, and streams it in 1 MiB pieces to a sink.
 * extractEntry's sink writes into a QSaveFile that is committed only after the whole entry has
 * been read. libzip failures become AdminError through raiseZip.
 */
#include "admin/zip_archive.h"

#include "admin/admin_error.h"
#include "admin/file_ops.h"
#include "app/core/datafiles.h"
#include "app/core/errors.h"
#include "app/core/file_faults.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace vel::admin {

namespace {

// Size of each read from an entry: 1 << 20 = 1048576 bytes.
constexpr qint64 kChunk = 1 << 20;

[[noreturn]] void raiseZip(zip_error_t* error, const QString& what) {
  // A write that found no room is the program's own full-disk error, which
  // the callers name with what they kept.
  if (zip_error_system_type(error) == ZIP_ET_SYS && isDiskFull(zip_error_code_system(error)))
    throw AdminError(kErrDiskFull, QStringLiteral("The disk is full: '%1' could not be written.").arg(what));
  // Any other failure carries libzip's own error code, with its text after what, or alone when
  // what is empty.
  const int code = zip_error_code_zip(error);
  const QString text = QString::fromLocal8Bit(zip_error_strerror(error));
  throw AdminError(code, what.isEmpty() ? text : QStringLiteral("%1: %2").arg(what, text));
}

// Reports the last error the archive recorded.
[[noreturn]] void raiseArchive(zip_t* za, const QString& what) { raiseZip(zip_get_error(za), what); }

// Frees the archive without writing pending changes, so a throw before zip_close writes nothing.
struct ZipCloser {
  void operator()(zip_t* za) const {
    if (za) zip_discard(za);
  }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// Closes an opened entry however the reader leaves, normally or by a throw.
struct FileCloser {
  void operator()(zip_file_t* f) const {
    if (f) zip_fclose(f);
  }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, FileCloser>;

ZipPtr openForReading(const QString& archivePath) {
  // Checked first, so a missing path gets errFileNotFound rather than libzip's open error.
  if (!QFileInfo(archivePath).isFile())
    throw AdminError(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(archivePath));
  int code = 0;
  // ZIP_CHECKCONS makes libzip check the archive's consistency as it opens.
  zip_t* za = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!za) {
    // The open failure exists only as a code, so a zip_error_t is built from it for raiseZip,
    // which always throws; the catch finalizes it before the exception leaves.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString what = archivePath;
    try {
      raiseZip(&error, what);
    } catch (...) {
      zip_error_fini(&error);
      throw;
    }
  }
  return ZipPtr(za);
}

// The last part of an entry name, whichever separator the archive used.
QString lastComponent(const QString& name) {
  // lastIndexOf gives -1 when a separator is absent, so mid(0) keeps the whole name; for
  // "db\sub/Vel.mdb" the cut is 6 and "Vel.mdb" is returned.
  const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  return name.mid(cut + 1);
}

// The entry of that name; an archive made with folder names stored is read
// by the entry's last part. The stored path itself is never used.
zip_uint64_t locateEntry(zip_t* za, const QString& entryName) {
  const QByteArray wanted = entryName.toUtf8();
  // The exact stored name is tried before the scan below.
  const zip_int64_t exact = zip_name_locate(za, wanted.constData(), ZIP_FL_ENC_GUESS);
  if (exact >= 0) return zip_uint64_t(exact);
  const zip_int64_t count = zip_get_num_entries(za, 0);
  // Scanned in index order, so with duplicate last parts the first entry wins; folder entries are
  // skipped and the match ignores case.
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
    if (!raw) continue;
    const QString name = QString::fromUtf8(raw);
    if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'))) continue;
    if (lastComponent(name).compare(entryName, Qt::CaseInsensitive) == 0) return zip_uint64_t(i);
  }
  throw AdminError(errFileNotFound, QStringLiteral("The archive holds no file '%1'.").arg(entryName));
}

// Reads the whole entry, handing each piece to sink; returns the size read.
qint64 readEntry(const QString& archivePath, const QString& entryName, const QString& password,
                 const ZipArchive::Progress& progress, const std::function<void(const char*, qint64)>& sink) {
  ZipPtr za = openForReading(archivePath);
  const zip_uint64_t index = locateEntry(za.get(), entryName);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za.get(), index, 0, &st) != 0) raiseArchive(za.get(), archivePath);
  // -1 when the archive records no size; progress then sees -1 as total, and the length check at
  // the end is skipped.
  const qint64 total = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : -1;
  const QByteArray pw = password.toUtf8();
  // An empty password is passed as null rather than as an empty string.
  ZipFilePtr file(zip_fopen_index_encrypted(za.get(), index, 0, pw.isEmpty() ? nullptr : pw.constData()));
  if (!file) raiseArchive(za.get(), archivePath);
  std::vector<char> buf(kChunk);
  qint64 done = 0;
  while (true) {
    // A read of 0 ends the entry, and a negative read raises the entry's own error.
    const zip_int64_t n = zip_fread(file.get(), buf.data(), zip_uint64_t(buf.size()));
    if (n < 0) raiseZip(zip_file_get_error(file.get()), archivePath);
    if (n == 0) break;
    // An exception thrown by the sink leaves through here, and the entry and archive are closed by
    // their deleters.
    sink(buf.data(), n);
    done += n;
    if (progress && !progress(done, total))
      throw AdminError(errPathFileAccess, QStringLiteral("The operation was cancelled."));
  }
  // A read that ends cleanly still fails when its byte count differs from the recorded size.
  if (total >= 0 && done != total)
    throw AdminError(errPathFileAccess, QStringLiteral("The archive's file is shorter than recorded."));
  return done;
}

// Shared with onProgress and onCancel through libzip's user-data pointer: progress sets stop, and
// cancel reads it.
struct WriteState {
  const ZipArchive::Progress* progress = nullptr;
  qint64 total = 0;
  bool stop = false;
};

void onProgress(zip_t*, double fraction, void* data) {
  auto* s = static_cast<WriteState*>(data);
  // The fraction is turned into bytes of the source, so 0.25 of a 4000000-byte source reports
  // 1000000 of 4000000.
  if (*s->progress && !(*s->progress)(qint64(fraction * double(s->total)), s->total)) s->stop = true;
}

// A nonzero return asks libzip to abandon zip_close.
int onCancel(zip_t*, void* data) { return static_cast<WriteState*>(data)->stop ? 1 : 0; }

// A failure to write destPath, by the system's reason: a full disk has a
// number of its own.
AdminError writeFailure(const QString& destPath, int err) {
  // Returned rather than thrown, so each caller throws it at its own point.
  if (isDiskFull(err))
    return AdminError(kErrDiskFull, QStringLiteral("The disk is full: '%1' could not be written.").arg(destPath));
  return AdminError(errDeviceIO,
                    QStringLiteral("Could not write '%1': %2").arg(destPath, QString::fromLocal8Bit(std::strerror(err))));
}

}  // namespace

void ZipArchive::writeSingle(const QString& archivePath, const QString& sourcePath, const QString& entryName,
                             const QString& password, const Progress& progress, int level) {
  const QFileInfo source(sourcePath);
  if (!source.isFile()) throw AdminError(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(sourcePath));
  if (!QFileInfo(QFileInfo(archivePath).absolutePath()).isDir())
    throw AdminError(errPathNotFound,
                     QStringLiteral("The folder '%1' cannot be found.").arg(QFileInfo(archivePath).absolutePath()));
  int code = 0;
  // ZIP_TRUNCATE drops whatever the archive held; nothing reaches disk until zip_close.
  ZipPtr za(zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!za) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    try {
      raiseZip(&error, archivePath);
    } catch (...) {
      zip_error_fini(&error);
      throw;
    }
  }
  // Start 0 and length -1 take the whole file, read when zip_close runs.
  zip_source_t* src = zip_source_file(za.get(), QFile::encodeName(sourcePath).constData(), 0, -1);
  if (!src) raiseArchive(za.get(), sourcePath);
  const QByteArray name = entryName.toUtf8();
  const zip_int64_t index = zip_file_add(za.get(), name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  // The source is freed here because the archive takes it over only when the add succeeds.
  if (index < 0) {
    zip_source_free(src);
    raiseArchive(za.get(), archivePath);
  }
  if (zip_set_file_compression(za.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level)) != 0)
    raiseArchive(za.get(), archivePath);
  const QByteArray pw = password.toUtf8();
  if (zip_file_set_encryption(za.get(), zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, pw.constData()) != 0)
    raiseArchive(za.get(), archivePath);
  // The state lives on this stack frame through zip_close; the callbacks are registered only when
  // progress is set, and 0.01 asks libzip for roughly one report for each percent.
  WriteState state{&progress, source.size(), false};
  if (progress) {
    zip_register_progress_callback_with_state(za.get(), 0.01, onProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(za.get(), onCancel, nullptr, &state);
  }
  // On failure the archive is still open and owned by za, so its error can be read and the deleter
  // discards it; a stop asked by progress is reported as a cancel instead.
  if (zip_close(za.get()) != 0) {
    if (state.stop) throw AdminError(errPathFileAccess, QStringLiteral("The operation was cancelled."));
    raiseArchive(za.get(), archivePath);
  }
  // A successful zip_close has freed the archive, so the deleter must not discard it again.
  za.release();  // closed
  syncFile(archivePath);
}

qint64 ZipArchive::testEntry(const QString& archivePath, const QString& entryName, const QString& password,
                             const Progress& progress) {
  // Every byte is read and dropped; readEntry's length check is what the test relies on.
  return readEntry(archivePath, entryName, password, progress, [](const char*, qint64) {});
}

void ZipArchive::extractEntry(const QString& archivePath, const QString& entryName, const QString& password,
                              const QString& destPath, const Progress& progress) {
  // QSaveFile writes to a temporary and replaces destPath only at commit.
  QSaveFile out(destPath);
  // A nonzero injected value is treated as a system error and reported before the file is opened.
  if (const int injected = injectedFault(FileStep::Open, destPath)) throw writeFailure(destPath, injected);
  if (!out.open(QIODevice::WriteOnly))
    throw AdminError(errPathFileAccess, QStringLiteral("Could not write '%1': %2").arg(destPath, out.errorString()));
  try {
    readEntry(archivePath, entryName, password, progress, [&](const char* data, qint64 n) {
      int err = 0;
      // A failed write escapes readEntry as the exception caught below.
      if (!writeAll(out, data, n, &err)) throw writeFailure(destPath, err);
    });
  } catch (...) {
    // Discards the temporary, so destPath stays as it was.
    out.cancelWriting();
    throw;
  }
  // Cleared so that a commit failure that sets no errno is reported as EIO.
  errno = 0;
  if (!out.commit()) throw writeFailure(destPath, errno ? errno : EIO);
}

}  // namespace vel::admin
