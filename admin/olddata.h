// The old-data files File1.bas ... File8.bas: comma-separated items written
// by the earlier program, one header and then records of a fixed number of
// items. Reading a file gives its records, or the records before the first
// fault and the fault itself; nothing here touches a database.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vel::olddata {

// The import buttons cmd1 ... cmd8 (there is no 4).
enum class Member { Instruments = 1, DataFormats = 2, InstrumentTypes = 3, Masters = 5, MeasurementUnits = 6,
                    Standards = 7, FixedGauges = 8 };
inline constexpr Member kMembers[] = {Member::Instruments, Member::DataFormats, Member::InstrumentTypes,
                                      Member::Masters,     Member::MeasurementUnits, Member::Standards,
                                      Member::FixedGauges};

// How an item becomes a field value.
enum class Take {
  Trimmed,         // without its surrounding spaces
  SpaceWhenBlank,  // trimmed; one space when nothing is left
  ZeroWhenBlank,   // trimmed; 0 when nothing is left; otherwise it must read as a number
  MonthsWhenBlank, // trimmed; 0 when nothing is left; otherwise a whole number of months
  Skipped,         // read and thrown away
};

// One item of a record and where it goes. GaugeSave fields carry the row
// (GridNum 1 to 8) they belong to; every other field goes to the member's table.
struct FieldMap {
  int item;           // 1-based position in the record
  const char* field;  // nullptr for an item that is skipped or only decides
  Take take;
  int gaugeRow = 0;   // 1..8 for a GaugeSave reading, else 0
};

struct Layout {
  Member member;
  const char* fileName;  // "File1.bas"
  const char* table;     // the member's table
  int itemsPerRecord;
  std::vector<FieldMap> fields;  // every item that reaches a field
  const char* todayField;        // field that takes today's date, or nullptr
};
const Layout& layout(Member member);

// One record of a file: its items as read (quotes removed, nothing trimmed).
struct Record {
  int number = 0;        // 1 for the first record after the header
  QStringList items;     // exactly itemsPerRecord items
  qint64 charactersBefore = 0;  // characters of the records' items before this record
};

// What stopped a reading: the record (0 for the header) and why.
struct Fault {
  int record = 0;
  QString reason;
};

struct ReadResult {
  QList<Record> records;        // every whole record before the fault
  std::optional<Fault> fault;
};

// Splits a file's bytes into records of itemsPerRecord items after a header
// of as many. Items are separated by commas and line ends; an item in double
// quotes may hold commas. A file whose header fills exactly one line is taken
// to hold one record a line, and a record that does not fill its line exactly
// is a fault. Faults: bytes that are no text, a quote left open or followed by
// more text, a record cut short by the end of the file, a record of the wrong
// number of items on its line.
// The bytes are judged as they are read, before any is decoded: the reading
// stops at the first byte that is no text, and only the text before it is
// read again to be split.
ReadResult readRecords(const QByteArray& bytes, int itemsPerRecord);
ReadResult readRecords(QIODevice& file, int itemsPerRecord);

// The value a field takes from an item.
QString fieldValue(const QString& item, Take take);

// The first item of the record that a field does not take (a blank-means-0
// item that is no finite number written in digits, no whole number of
// months, or a calibration frequency that gives no due date from today, the
// date the import gives the item), as a fault naming the item and the field.
std::optional<Fault> checkRecord(const Layout& layout, const Record& record);

// True when the record is passed over whole (its first item blank).
bool isBlankRecord(const Record& record);

}  // namespace vel::olddata
