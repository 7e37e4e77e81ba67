// The steps of the program's own file work (opening a file to write, writing
// it, pushing it to its medium, renaming it into place, removing it) ask
// here first whether a test has made them fail: a failing disk, a pulled
// stick or a full folder shown without timing. Nothing fails unless a test
// says so.
#pragma once

#include <QString>

#include <functional>

namespace vel {

enum class FileStep { Open, Write, Sync, Rename, Remove };

// Given a step and the file (or folder) it works on, returns the system
// error number the step fails with, or 0 to let it run.
using FileFault = std::function<int(FileStep step, const QString& path)>;

// Puts a test's fault in place; an empty one lets every step run.
void setFileFault(FileFault fault);

// The error a test made this step on this file fail with, else 0. The
// program's file steps call it just before they do the step.
int injectedFault(FileStep step, const QString& path);

}  // namespace vel
