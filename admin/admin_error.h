// The error of an administration step: a number and a description, shown
// on two lines in the step's error box. The store's errors are of the same
// kind, so one catch reports both.
#pragma once

#include "app/store/database.h"

namespace vel::admin {

// Numbers of the file errors this library raises itself.
enum FileErrorNumber {
  errInvalidCall = 5,
  errBadFileName = 52,
  errFileNotFound = 53,
  errDeviceIO = 57,  // a file the step writes could not be written (not for want of room)
  errFileExists = 58,
  errPermissionDenied = 70,
  errPathFileAccess = 75,
  errPathNotFound = 76,
};

using AdminError = store::StoreError;

}  // namespace vel::admin
