// The folder standing for the removable disk (the DiskFolder setting) must be
// a folder of its own: the copies to and from the disk write, replace and
// delete the customer database there, so a disk folder that is, or reaches,
// a folder the program keeps its databases in would let them overwrite or
// delete the program's own data.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vel {

// Why diskFolder cannot stand for the removable disk, naming both folders;
// nullopt when it can. The folders the program keeps databases in are the
// program folder, every customer folder (each sub-folder of the program
// folder, wherever a link takes it), the server folder and the data folders
// given (the folder in use, which may be one not yet saved in the settings).
// The disk folder is refused when it is one of them, lies inside one, holds
// one (a copy of the disk folder as a whole, or its removal as a disk's,
// would take that data with it), or holds a link (an entry of its own, the
// only ones the copies touch) to, into or above one. Paths are compared as
// the system resolves them (links followed, "." and ".." taken out).
std::optional<QString> diskFolderClash(const QString& diskFolder, const QString& programFolder,
                                       const QString& serverFolder, const QStringList& dataFolders = {});
// The same for the DiskFolder setting, the program folder and the ServerPath
// setting (whether or not Server is set: other stations may keep their data
// there).
std::optional<QString> diskFolderClash(const QStringList& dataFolders = {});

}  // namespace vel
