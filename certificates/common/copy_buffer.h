// Copy and Paste of the certificate windows. The buffer of each kind
// (vel::ProgramState's MasterCopy, GaugeCopy, InstrumentCopy) holds that
// kind's own record of its fields, as the window showed them at Copy, and
// the memo: a field added to the record is copied and pasted with it.
#pragma once

#include <QString>

#include <any>
#include <utility>

namespace vel::certs {

template <class Record>
struct Copied {
  Record fields;
  QString memo;
};

// What a window's Copy takes.
template <class Record>
void copyItem(std::any& buffer, Record fields, QString memo) {
  buffer = Copied<Record>{std::move(fields), std::move(memo)};
}

// What the last Copy of the kind took; every field empty before the first.
template <class Record>
Copied<Record> copiedItem(const std::any& buffer) {
  const auto* copied = std::any_cast<Copied<Record>>(&buffer);
  return copied ? *copied : Copied<Record>{};
}

}  // namespace vel::certs
