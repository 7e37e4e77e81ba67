// The one error of printing, shared by the printer and the print system
// behind it.
#pragma once

#include "app/core/errors.h"
#include "app/store/database.h"

#include <QString>

namespace vel {

// A failure of the printer (no document can be started, the PDF file cannot
// be written, the print system refused the document or did not answer). A
// StoreError, so that the error boxes show its number (482) and description
// like any other trapped error.
class PrintError : public store::StoreError {
 public:
  static constexpr int kNumber = kErrPrinter;
  explicit PrintError(const QString& description) : store::StoreError(kNumber, description) {}
};

}  // namespace vel
