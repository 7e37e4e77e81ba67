#include "admin/olddata.h"

#include "app/core/items.h"
#include "app/core/textfmt.h"
#include "app/store/schema.h"
#include "app/store/utf8_text.h"

#include <QBuffer>
#include <QStringDecoder>
#include <QRegularExpression>

#include <cmath>

namespace vel::olddata {

namespace {

std::vector<FieldMap> gaugeFields() {
  using T = Take;
  std::vector<FieldMap> f = {
      {1, "FixedGaugeNum", T::Trimmed},         {3, "User", T::SpaceWhenBlank},
      {4, "Department", T::SpaceWhenBlank},     {5, "CalibrationItem", T::SpaceWhenBlank},
      {6, "MeasurementUnit", T::SpaceWhenBlank}, {7, "NominalMeasurement", T::SpaceWhenBlank},
      {8, "ReferenceSTD", T::SpaceWhenBlank},   {9, "CalibrationFrequency", T::MonthsWhenBlank},
      {19, "GoDimensionsMax", T::ZeroWhenBlank}, {20, "GoDimensionsMin", T::ZeroWhenBlank},
      {21, "LeadGo", T::ZeroWhenBlank, 1},      {22, "CentreGo", T::ZeroWhenBlank, 1},
      {23, "TrailGo", T::ZeroWhenBlank, 1},     {24, "NoGoDimensionsMax", T::ZeroWhenBlank},
      {25, "NoGoDimensionsMin", T::ZeroWhenBlank}, {26, "LeadNoGo", T::ZeroWhenBlank, 1},
      {27, "CentreNoGo", T::ZeroWhenBlank, 1},  {28, "TrailNoGo", T::ZeroWhenBlank, 1},
  };
  static const char* const readings[] = {"LeadGo", "CentreGo", "TrailGo", "LeadNoGo", "CentreNoGo", "TrailNoGo"};
  for (int row = 2; row <= 8; ++row)
    for (int i = 0; i < 6; ++i) f.push_back({6 * row + 17 + i, readings[i], T::ZeroWhenBlank, row});
  return f;
}

std::vector<Layout> makeLayouts() {
  using T = Take;
  return {
      {Member::Instruments, "File1.bas", "Instruments", 18,
       {{5, "InstrumentNum", T::SpaceWhenBlank},
        {6, "InstrumentType", T::SpaceWhenBlank},
        {7, "InstrumentMake", T::SpaceWhenBlank},
        {8, "User", T::SpaceWhenBlank},
        {9, "Department", T::SpaceWhenBlank},
        {10, "CalibrationFrequency", T::SpaceWhenBlank},
        {11, "Standards", T::SpaceWhenBlank}},
       "InstDate"},
      {Member::DataFormats, "File2.bas", "DataFormats", 4,
       {{1, "FormatDescription", T::Trimmed},
        {2, "AccuracyClass", T::ZeroWhenBlank},
        {3, "GraphRangeMean", T::ZeroWhenBlank},
        {4, "GraphRangeRange", T::ZeroWhenBlank}},
       nullptr},
      {Member::InstrumentTypes, "File3.bas", "InstrumentTypes", 10,
       {{1, "InstrumentName", T::Trimmed},
        {2, "Dimensions", T::SpaceWhenBlank},
        {3, "UnitType", T::SpaceWhenBlank},
        {4, "MeasurementWidthMin", T::ZeroWhenBlank},
        {5, "MeasurementWidthMax", T::ZeroWhenBlank},
        {6, "1stNomSTD", T::ZeroWhenBlank},
        {7, "2ndNomSTD", T::ZeroWhenBlank},
        {8, "3rdNomSTD", T::ZeroWhenBlank},
        {9, "4thNomSTD", T::ZeroWhenBlank},
        {10, "5thNomSTD", T::ZeroWhenBlank}},
       nullptr},
      {Member::Masters, "File5.bas", "Masters", 9,
       {{1, "InstrumentNumber", T::Trimmed},
        {3, "CalibrationItem", T::Trimmed},
        {4, "MeasurementUnit", T::Trimmed},
        {5, "MeasurementWidthMin", T::Trimmed},
        {6, "MeasurementWidthMax", T::Trimmed},
        {7, "ReferenceSTD", T::Trimmed},
        {8, "CalibrationFrequency", T::Trimmed}},
       "LastTest"},
      {Member::MeasurementUnits, "File6.bas", "MeasurementUnits", 1, {{1, "Unit", T::Trimmed}}, nullptr},
      {Member::Standards, "File7.bas", "Standards", 1, {{1, "Standards", T::Trimmed}}, nullptr},
      {Member::FixedGauges, "File8.bas", "FixedGauges", 70, gaugeFields(), "GaugeDate"},
  };
}

constexpr qint64 kChunk = 64 * 1024;

// What the file's bytes are, judged as they are read, chunk by chunk: the
// bytes that are text (up to the first that is not, or up to an end-of-file
// mark that ends the file), whether those are UTF-8, and why the text stops
// short. The reading stops at the first byte that is no text in either code
// page, and at the first of the Windows-1252 code page's unassigned bytes
// once the file is known not to be UTF-8: whatever follows is never read.
struct TextBytes {
  qint64 size = 0;
  bool utf8 = true;
  std::optional<QString> why;
};

// keepGoing is asked after each chunk; nullopt when it said stop.
std::optional<TextBytes> judgeBytes(QIODevice& in, const std::function<bool()>& keepGoing) {
  TextBytes out;
  store::Utf8Check utf8;
  qint64 pos = 0;
  qint64 markRun = -1;        // where a run of end-of-file marks began
  qint64 unassigned = -1;     // the first byte Windows-1252 leaves unassigned
  unsigned char unassignedCode = 0;
  std::optional<qint64> control;  // the first byte that is no text
  unsigned char controlCode = 0;
  QByteArray chunk;
  while (!control) {
    if (keepGoing && !keepGoing()) return std::nullopt;
    chunk = in.read(kChunk);
    if (chunk.isEmpty()) break;
    for (const char ch : std::as_const(chunk)) {
      const auto c = static_cast<unsigned char>(ch);
      if (c >= 0x20 && c < 0x7f && markRun < 0) {  // most of a file: plain text
        utf8.take(c);
        ++pos;
        continue;
      }
      if (c == 0x1a) {
        if (markRun < 0) markRun = pos;
        ++pos;
        continue;
      }
      if (markRun >= 0) {  // a mark with more after it is no end of the file
        control = markRun;
        controlCode = 0x1a;
        break;
      }
      if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f) {
        control = pos;
        controlCode = c;
        break;
      }
      utf8.take(c);
      if (unassigned < 0 && (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)) {
        unassigned = pos;
        unassignedCode = c;
      }
      ++pos;
    }
    // Not UTF-8, with an unassigned byte: the text ends there, whatever follows.
    if (utf8.failed() && unassigned >= 0) break;
  }
  const qint64 end = control ? *control : markRun >= 0 ? markRun : pos;
  out.utf8 = utf8.complete();
  out.size = end;
  if (!out.utf8 && unassigned >= 0 && unassigned < end) {
    out.size = unassigned;
    out.why = QStringLiteral("The file holds a byte that is no character of the Windows-1252 code page (code %1 at "
                             "byte %2).")
                  .arg(unassignedCode)
                  .arg(unassigned + 1);
  } else if (control) {
    out.why = QStringLiteral("The file holds a byte that is not text (code %1 at byte %2).").arg(controlCode).arg(*control + 1);
  }
  return out;
}

// An item as it is read: the text kept of it, its whole length, and what it
// holds trimmed. An item keeps at most kKeptCharacters blanks before its text
// and kKeptCharacters characters from its text on: its trimmed start is the
// start of its trimmed text, and a longer one is known by its length.
class ItemText {
 public:
  void add(char16_t c) {
    ++size_;
    const QChar q(c);
    const bool blank = q.isSpace();
    if (!(q.isLowSurrogate() && afterHigh_)) ++points_;
    afterHigh_ = q.isHighSurrogate();
    if (blank && !seenText_) {
      ++leadPoints_;
      if (leadKept_ < kKeptCharacters) {
        text_ += q;
        ++leadKept_;
      } else {
        cut_ = true;
      }
      return;
    }
    seenText_ = true;
    trailPoints_ = blank ? trailPoints_ + 1 : 0;
    if (text_.size() - leadKept_ < kKeptCharacters) text_ += q;
    else cut_ = true;
  }
  // The blanks before a quote are no part of its item.
  void clear() { *this = ItemText(); }
  const QString& text() const { return text_; }
  qint64 size() const { return size_; }
  bool cut() const { return cut_; }
  qint64 trimmedCharacters() const { return seenText_ ? points_ - leadPoints_ - trailPoints_ : 0; }

 private:
  QString text_;
  qint64 size_ = 0, points_ = 0, leadPoints_ = 0, trailPoints_ = 0;
  qsizetype leadKept_ = 0;
  bool seenText_ = false, afterHigh_ = false, cut_ = false;
};

struct Item {
  ItemText text;
  int line = 1;
  bool endsLine = false;  // a line end (or the end of the file) follows it
};
}  // namespace

const Layout& layout(Member member) {
  static const std::vector<Layout> layouts = makeLayouts();
  for (const Layout& l : layouts)
    if (l.member == member) return l;
  return layouts.front();
}

QString fieldValue(const QString& item, Take take) {
  const QString t = item.trimmed();
  switch (take) {
    case Take::Trimmed: return t;
    case Take::SpaceWhenBlank: return t.isEmpty() ? QStringLiteral(" ") : t;
    case Take::ZeroWhenBlank:
    case Take::MonthsWhenBlank: return t.isEmpty() ? QStringLiteral("0") : t;
    case Take::Skipped: return QString();
  }
  return t;
}

bool isBlankRecord(const Record& record) { return record.items.isEmpty() || record.items.front().trimmed().isEmpty(); }

namespace {

// The characters of a text, a pair of surrogates counted once.
qsizetype characters(const QString& t) {
  qsizetype n = t.size();
  for (qsizetype i = 1; i < t.size(); ++i)
    if (t[i].isLowSurrogate() && t[i - 1].isHighSurrogate()) --n;
  return n;
}

// An item as a box quotes it: a long one by its start.
QString quoted(const QString& t) {
  constexpr qsizetype kQuoted = 40;
  return t.size() <= kQuoted ? t : t.left(kQuoted) + QChar(0x2026);
}

// The most characters the field takes (0 for no limit).
qsizetype fieldLength(const Layout& layout, const FieldMap& f) {
  const store::TableDef* table = store::findTable(QLatin1String(f.gaugeRow > 0 ? "GaugeSave" : layout.table));
  const store::ColumnDef* column = table ? store::findColumn(*table, QLatin1String(f.field)) : nullptr;
  return column ? store::fieldLength(*column) : 0;
}

}  // namespace

std::optional<Fault> checkRecord(const Layout& layout, const Record& record) {
  // A value longer than its field takes is refused before anything else is
  // made of it.
  for (const FieldMap& f : layout.fields) {
    if (!f.field) continue;
    const qsizetype most = fieldLength(layout, f);
    if (most <= 0) continue;
    qint64 length = characters(fieldValue(record.items.value(f.item - 1), f.take));
    for (const auto& [index, trimmed] : record.longItems)
      if (index == f.item - 1) length = trimmed;
    if (length > most)
      return Fault{record.number, QStringLiteral("Item %1 (%2) holds %3 characters; the field takes at most %4.")
                                      .arg(f.item)
                                      .arg(QLatin1String(f.field))
                                      .arg(length)
                                      .arg(most)};
  }
  // Digits with one decimal point and an optional exponent, of a finite
  // value ("nan", "inf" and the like are no numbers); months as the gauge
  // window takes them: whole, in digits.
  static const QRegularExpression months(QStringLiteral("^[0-9]{1,9}$"));
  for (const FieldMap& f : layout.fields) {
    const QString t = record.items.value(f.item - 1).trimmed();
    // The same rule as the certificate windows' Save: an item is dated today
    // by the import, and its frequency must give a due date from it.
    if (f.field && QLatin1String(f.field) == QLatin1String("CalibrationFrequency")) {
      const lists::Kind kind = layout.member == Member::Masters       ? lists::kMasters
                               : layout.member == Member::FixedGauges ? lists::kGauges
                                                                      : lists::kInstruments;
      if (lists::dueFault(kind, fieldValue(t, f.take)) == lists::DueFault::Frequency)
        return Fault{record.number, QStringLiteral("Item %1 (%2) \"%3\" gives no due date.")
                                        .arg(f.item)
                                        .arg(QLatin1String(f.field), quoted(t))};
    }
    if (f.take != Take::ZeroWhenBlank && f.take != Take::MonthsWhenBlank) continue;
    if (t.isEmpty()) continue;
    if (f.take == Take::MonthsWhenBlank) {
      if (months.match(t).hasMatch()) continue;
      return Fault{record.number, QStringLiteral("Item %1 (%2) \"%3\" is not a whole number of months: a frequency "
                                                 "is whole months above 0, or 0 (or blank) where none is set.")
                                      .arg(f.item)
                                      .arg(QLatin1String(f.field), quoted(t))};
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !fmt::isNumeric(t) || !std::isfinite(v))
      return Fault{record.number, QStringLiteral("Item %1 (%2) \"%3\" is not a number.").arg(f.item).arg(
                                      QLatin1String(f.field), quoted(t))};
  }
  return std::nullopt;
}

struct RecordReader::State {
  State(QIODevice& f, int per) : file(f), per(std::max(1, per)) {}

  QIODevice& file;
  const int per;

  // The text: judged, then read and decoded a chunk at a time.
  bool judged = false;
  bool utf8 = true;
  qint64 left = 0;                 // bytes of the text not read yet
  std::optional<QString> notText;  // why the text ends before the file does
  QStringDecoder decoder{QStringDecoder::Utf8};  // a byte order mark at the start is no text, as QString::fromUtf8() reads it
  store::Utf8Check again;  // the second reading's bytes, judged as the first judged them
  qint64 readBytes = 0;    // bytes of the text read the second time
  QByteArray raw;
  QString decoded;
  qsizetype at = 0;
  int last = -1;  // the last character taken, -1 before the first

  // The splitting into items.
  int line = 1;
  bool afterComma = false;  // an item ended at a comma
  bool afterCr = false;     // a line ended at a carriage return (a line feed after it is part of it)
  int blankLines = 0;       // empty lines still to give as empty items
  bool splitDone = false;
  std::optional<QString> splitFault;

  // The records.
  bool headerRead = false;
  bool oneRecordALine = false;
  bool lastEndedLine = false;  // the last item of the record before ended its line
  int number = 0;
  qint64 characters = 0;
  bool done = false;
  std::optional<Fault> fault;

  int peek() {
    while (at >= decoded.size()) {
      if (left <= 0) return -1;
      raw = file.read(std::min(left, kChunk));
      if (raw.isEmpty()) {
        if (!notText)
          notText = QStringLiteral("The file could not be read to its end: %1.").arg(file.errorString());
        left = 0;
        return -1;
      }
      left -= raw.size();
      judgeAgain();
      decoded = utf8 ? decoder.decode(raw) : fmt::fromWindows1252(raw);
      at = 0;
    }
    return decoded.at(at).unicode();
  }
  // The second reading judges its bytes as the first did: a file changed
  // between the two (a byte that is no text, no UTF-8 where the first
  // found UTF-8, an unassigned byte of the code page) ends the text at that
  // byte, which is the fault; nothing from it on is decoded, so no record
  // holds a character the first reading would have refused.
  void judgeAgain() {
    for (qsizetype i = 0; i < raw.size(); ++i) {
      const auto c = static_cast<unsigned char>(raw.at(i));
      bool bad = (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f;
      if (utf8) {
        again.take(c);
        bad = bad || again.failed();
      } else {
        bad = bad || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
      }
      if (bad) return changed(i, c);
    }
    readBytes += raw.size();
    // A character cut short where the text now ends.
    if (left == 0 && utf8 && !again.complete()) {
      notText = QStringLiteral("The file changed while it was imported: its text now ends inside a character (byte "
                               "%1).")
                    .arg(readBytes);
    }
  }
  void changed(qsizetype at, unsigned char code) {
    notText = QStringLiteral("The file changed while it was imported: it now holds a byte that is not text as it was "
                             "read before (code %1 at byte %2).")
                  .arg(code)
                  .arg(readBytes + at + 1);
    raw.truncate(at);
    left = 0;
  }
  int take() {
    const int c = peek();
    if (c >= 0) {
      ++at;
      last = c;
    }
    return c;
  }

  // The end of the text with an item read up to it (pending) or none:
  // whether that item is given. Where the text stops at a byte that is no
  // text, the item that byte stands in is not read (unless the byte starts
  // a line of its own), and the byte is the fault.
  bool endOfText(bool pending) {
    splitDone = true;
    if (!notText) return pending;
    if (!splitFault) splitFault = notText;
    return false;
  }
  bool splitFails(const QString& why) {
    splitDone = true;
    splitFault = why;
    return false;
  }

  // The next item. Items are separated by commas and line ends; the line ends
  // at the end of the text hold nothing.
  bool nextItem(Item& item) {
    if (splitDone) return false;
    item = Item();
    if (blankLines > 0) {
      --blankLines;
      item.line = line++;
      item.endsLine = true;
      return true;
    }
    if (afterCr) {
      afterCr = false;
      if (peek() == u'\n') take();
    }
    int c = peek();
    if (afterComma) {
      // A comma ending a line (or the text) leaves one more, empty item.
      afterComma = false;
      if (c < 0 || c == u'\r' || c == u'\n') {
        item.line = line;
        item.endsLine = true;
        if (c < 0) return endOfText(true);
        take();
        afterCr = c == u'\r';
        ++line;
        return true;
      }
    } else if (c == u'\r' || c == u'\n') {
      // Empty lines: each an empty item, unless only line ends follow.
      int run = 0;
      while (c == u'\r' || c == u'\n') {
        take();
        ++run;
        if (c == u'\r' && peek() == u'\n') take();
        c = peek();
      }
      if (c < 0) return endOfText(false);
      blankLines = run - 1;
      item.line = line++;
      item.endsLine = true;
      return true;
    } else if (c < 0) {
      return endOfText(false);
    }
    item.line = line;
    for (; c == u' ' || c == u'\t'; c = peek()) item.text.add(char16_t(take()));
    if (c == u'"') {
      take();
      item.text.clear();
      int newLines = 0;
      for (;;) {
        c = take();
        if (c < 0)  // the byte that stopped the text is the fault, not the quote it cut short
          return splitFails(notText.value_or(QStringLiteral("A quote opened on line %1 is never closed.").arg(item.line)));
        if (c == u'"') break;
        if (c == u'\n') ++newLines;
        item.text.add(char16_t(c));
      }
      line += newLines;
      for (c = peek(); c == u' ' || c == u'\t'; c = peek()) take();
      if (c >= 0 && c != u',' && c != u'\r' && c != u'\n')
        return splitFails(QStringLiteral("Text follows a closing quote on line %1.").arg(line));
    } else {
      for (; c >= 0 && c != u',' && c != u'\r' && c != u'\n'; c = peek()) {
        if (c == u'"') return splitFails(QStringLiteral("A quote stands inside an item on line %1.").arg(line));
        item.text.add(char16_t(take()));
      }
    }
    if (c < 0) {  // the last item of the text
      item.endsLine = true;
      return endOfText(true);
    }
    take();
    if (c == u',') {
      afterComma = true;
      return true;
    }
    item.endsLine = true;
    afterCr = c == u'\r';
    ++line;
    return true;
  }

  void fail(int record, const QString& why) {
    fault = Fault{record, why};
    done = true;
  }
};

RecordReader::RecordReader(QIODevice& file, int itemsPerRecord) : d_(std::make_unique<State>(file, itemsPerRecord)) {}

RecordReader::~RecordReader() = default;

bool RecordReader::judge(const std::function<bool()>& keepGoing) {
  if (d_->judged) return true;
  const std::optional<TextBytes> judged = judgeBytes(d_->file, keepGoing);
  if (!judged) return false;
  d_->judged = true;
  d_->utf8 = judged->utf8;
  d_->left = judged->size;
  d_->notText = judged->why;
  if (!d_->file.seek(0)) {
    d_->notText = QStringLiteral("The file could not be read again from its start: %1.").arg(d_->file.errorString());
    d_->left = 0;
  }
  return true;
}

std::optional<Record> RecordReader::next() {
  State& s = *d_;
  if (s.done) return std::nullopt;
  judge();
  Item item;
  if (!s.headerRead) {
    s.headerRead = true;
    int firstLine = 0;
    int k = 0;
    for (; k < s.per && s.nextItem(item); ++k)
      if (k == 0) firstLine = item.line;
    if (k < s.per) {
      s.fail(0, s.splitFault.value_or(
                    QStringLiteral("The file ends inside its header (%1 of %2 items).").arg(k).arg(s.per)));
      return std::nullopt;
    }
    // A header on a line of its own means one record a line.
    s.oneRecordALine = item.endsLine && firstLine == item.line;
    s.lastEndedLine = item.endsLine;
  }
  const int number = s.number + 1;
  Record r;
  r.number = number;
  r.charactersBefore = s.characters;
  r.items.reserve(s.per);
  int firstEnd = -1;  // the first of the record's items that ends its line
  int firstLine = 0;
  for (int k = 0; k < s.per; ++k) {
    if (!s.nextItem(item)) {
      if (k == 0 && !s.splitFault) {
        s.done = true;  // the end of the file
        return std::nullopt;
      }
      s.fail(number, s.splitFault.value_or(QStringLiteral("The file ends inside this record (%1 of %2 items).")
                                               .arg(k)
                                               .arg(s.per)));
      return std::nullopt;
    }
    if (k == 0) firstLine = item.line;
    if (item.endsLine && firstEnd < 0) firstEnd = k;
    if (item.text.cut()) r.longItems.append({k, item.text.trimmedCharacters()});
    s.characters += item.text.size();
    r.items << item.text.text();
  }
  if (s.oneRecordALine && !(s.lastEndedLine && firstEnd == s.per - 1)) {
    // The items of the line the record starts on, counted to its end.
    int onLine = firstEnd >= 0 ? firstEnd + 1 : s.per;
    if (firstEnd < 0)
      for (Item more; s.nextItem(more);) {
        ++onLine;
        if (more.endsLine) break;
      }
    s.fail(number, QStringLiteral("Line %1 holds %2 items; a record has %3.").arg(firstLine).arg(onLine).arg(s.per));
    return std::nullopt;
  }
  s.lastEndedLine = item.endsLine;
  s.number = number;
  return r;
}

const std::optional<Fault>& RecordReader::fault() const { return d_->fault; }

qint64 RecordReader::heldBytes() const {
  return qint64(d_->raw.capacity()) + qint64(d_->decoded.capacity()) * qint64(sizeof(QChar));
}

ReadResult readRecords(const QByteArray& bytes, int itemsPerRecord) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return readRecords(buffer, itemsPerRecord);
}

ReadResult readRecords(QIODevice& file, int itemsPerRecord) {
  ReadResult out;
  RecordReader reader(file, itemsPerRecord);
  while (std::optional<Record> r = reader.next()) out.records << std::move(*r);
  out.fault = reader.fault();
  return out;
}

}  // namespace vel::olddata
