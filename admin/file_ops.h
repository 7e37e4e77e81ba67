// Small file steps the administration work needs to be safe on a disk that
// can be pulled out: pushing a file to the medium, and replacing one file by
// another in one step.
#pragma once

#include <QString>

namespace vel::admin {

// Writes what the system still holds of the file to its medium. Throws
// AdminError, naming the file and the system's reason, when the file cannot
// be opened or the system reports that the write failed (a failing or
// pulled disk): what was written then cannot be trusted.
void syncFile(const QString& path);
// The same for a folder's names, after a rename or removal in it, so that the
// new name is on the medium too. A folder its file system cannot sync by
// itself passes. Throws AdminError.
void syncFolder(const QString& folder);

// Renames source over target in one step (both in one folder): target is
// either the old file or the new one, never missing. The new file keeps the
// old one's owner, group and permissions as far as this account may give
// them. Throws AdminError.
void replaceFile(const QString& source, const QString& target);

}  // namespace vel::admin
