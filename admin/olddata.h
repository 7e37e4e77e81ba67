// The old-data files File1.bas ... File8.bas: comma-separated items written
// by the earlier program, one header and then records of a fixed number of
// items. Reading a file gives its records, or the records before the first
// fault and the fault itself; nothing here touches a database.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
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

// The most of an item a record keeps: an item longer than any field takes
// is kept by its start (at most this many blanks before its text, and this
// many characters from its text on), so that a record of any length is held
// in little memory; its length is noted beside it.
inline constexpr qsizetype kKeptCharacters = 1024;

// One record of a file: its items as read (quotes removed, nothing trimmed).
struct Record {
  int number = 0;        // 1 for the first record after the header
  QStringList items;     // exactly itemsPerRecord items
  qint64 charactersBefore = 0;  // characters of the records' items before this record
  // The items kept by their start: the item's index and its characters
  // once trimmed.
  QList<QPair<int, qint64>> longItems;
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

// The same reading, one record after another: the file is read twice, once
// to judge its bytes (judge()) and once to split its text into records as
// they are asked for (next()). What the reader holds is its chunk of the
// file and the record being read, whatever the file's size.
class RecordReader {
 public:
  RecordReader(QIODevice& file, int itemsPerRecord);
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Judges the file's bytes from its start (readRecords() above), asking
  // keepGoing after each chunk: false when it said stop. next() judges the
  // file first if this was not called.
  bool judge(const std::function<bool()>& keepGoing = {});
  // The next whole record; nullopt at the end of the file, or at a fault.
  std::optional<Record> next();
  // What stopped the reading before the end of the file, if anything.
  const std::optional<Fault>& fault() const;
  // The bytes the reader holds now: its chunk of the file as read and as
  // decoded (the record it handed on is the caller's).
  qint64 heldBytes() const;

 private:
  struct State;
  std::unique_ptr<State> d_;
};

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
