// The forms a database from outside (a customer's disk, a folder copied by
// hand) may take against the program, each made on a copy of a sound file:
// a journal naming a file elsewhere as its super-journal, a pipe in place of
// the journal, a table rule that deletes rows, a column type that turns
// "007" into 7, a check rule, a newer layout. Every opening of such a file
// refuses it by name and leaves every file as it was.
#pragma once

#include "app/store/database.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace testdb {

struct HostileForm {
  const char* name;
  // Makes the form on the database at path (a table of it named table, the
  // file opened with password). victim is a file elsewhere the form aims at.
  std::function<void(const QString& path, const QString& table, const QString& password, const QString& victim)> make;
  // A word the refusal says (besides the file's name).
  const char* said;
  // The file the refusal names: the database itself, or its journal.
  bool namesJournal;
};

// The forms, in a fixed order; newerVersion is the layout version that is
// newer than the program's for the kind of file (customer or password).
std::vector<HostileForm> hostileForms(int newerVersion);

// An item number another program may store that is no text the program
// works with: bytes that are no UTF-8, binary data whose bytes spell a
// number, a zero byte before bytes that are no UTF-8 or before text, a
// whole number or a real stored as such (the bytes then are its text).
struct NumberNoText {
  const char* name;
  QByteArray bytes;
  bool blob;        // stored as binary data, else as text
  QString said;     // what the refusal says of it besides the bytes
  QString bytesHex; // the bytes as the refusal lists them
  QVariant number = {};  // valid: stored as this number, not as text or binary data
};
std::vector<NumberNoText> numbersNoText();
// Adds a row to the table of the database holding the number in the column.
void addNumberNoText(store::Database& db, const QString& table, const QString& column, const NumberNoText& n);
// Stores the number in the column of the row with that rowid. A number is
// stored as such through the file's own connection made for the purpose,
// the column's declared kind taken off meanwhile (as a tool that declares
// its columns otherwise writes it) and put back.
void setNumberNoText(store::Database& db, const QString& table, const QString& column, qint64 rowId,
                     const NumberNoText& n);

// Writes a hot journal beside the database at path (its header and no page)
// that names superJournal as the file that ends its transaction.
void plantJournal(const QString& path, const QByteArray& superJournal);

// The bytes of every file in a folder, by name, to tell that none changed.
std::vector<std::pair<QString, QByteArray>> folderBytes(const QString& folder);

}  // namespace testdb
