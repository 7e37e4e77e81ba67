// Shared test environment of every test program, with or without widgets: a
// scratch program folder and settings store, a new program state and the
// clock reset before each test. Programs with windows add the scripted message
// boxes and modal windows (tests/support/window_test.h).
#pragma once

#include "app/core/file_faults.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testenv {

void prepareEnvironment();     // before the application object
void afterCoreApplication();   // after it

// A step resetAll() takes as well (the widget layer's seam).
void addResetStep(std::function<void()> step);

// The program folder of this test program ($VELTRANOR_HOME).
QString home();

// The system's temporary folder as this test program found it. Every test
// program works in a temporary folder of its own (prepareEnvironment sets
// TMPDIR to one inside its scratch folder), so that what the program does
// in its temporary folder (a copy to the disk removes the folders of copies
// cut off) never meets another test program's files; what test programs
// share (the locks of the X servers) is kept here.
QString systemTemporaryFolder();

// A scratch folder removed at the end of the test.
std::unique_ptr<QTemporaryDir> scratch();

// Writes a whole file (the test fails when it cannot), and reads one back
// ("<missing>" when it cannot be read).
void writeFile(const QString& path, const QByteArray& data);
QByteArray readFile(const QString& path);
// The text of a PDF file as pdftotext lays it out ("<pdftotext failed>" when
// it cannot be read).
QString pdfText(const QString& path);

// The system refuses to grow any file past `bytes` for as long as the object
// lives: a write past it fails as on a full disk (EFBIG, one of its kinds),
// whatever writes it (the zip library, the database engine, the PDF writer).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long long was_ = 0;
  void (*oldHandler_)(int) = nullptr;
};

// A disk with room for `room` more bytes of the files the program writes
// through its write step (app/core/datafiles.h), for as long as the object
// lives: a write past it fails as on a full disk (ENOSPC).
class FullDisk {
 public:
  explicit FullDisk(qint64 room);
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
};

// The program's file steps (app/core/file_faults.h) fail as `fault` says for
// as long as the object lives: a fault lifted in the middle of a test.
class FileFaults {
 public:
  explicit FileFaults(vel::FileFault fault);
  ~FileFaults();
  FileFaults(const FileFaults&) = delete;
  FileFaults& operator=(const FileFaults&) = delete;
};

// Empties the program folder and the settings, installs a new program state
// (vel::state()), releases the clock, lifts the core's test seams (the file
// fault, the write step), runs the added reset steps (the programs with
// windows add the seam, the quit hook, the window hooks and the main-window
// pointer; a library's tests add that library's own seams, as the disk
// copy's placing step) and lays down the delivered files again. No test puts
// a seam back by hand.
void resetAll();

// A fixture that calls resetAll() before each test.
class Fresh : public ::testing::Test {
 protected:
  void SetUp() override { resetAll(); }
};

// A fresh environment and a scratch folder holding source.mdb, three steps of
// a file copy long (700 KiB), with dest.mdb named beside it.
class CopyFiles : public Fresh {
 protected:
  void SetUp() override;
  std::unique_ptr<QTemporaryDir> dir;
  QString source, dest;
  QByteArray content;
};

}  // namespace testenv
