#include "admin/olddata.h"

#include "app/core/items.h"
#include "app/core/textfmt.h"
#include "app/store/schema.h"

#include <QBuffer>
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

// Whether bytes read one after another are valid UTF-8, by the rules of the
// decoder (no overlong forms, no surrogates, nothing past U+10FFFF).
class Utf8Check {
 public:
  void take(unsigned char c) {
    if (bad_) return;
    if (need_ == 0) {
      if (c < 0x80) return;
      lo_ = 0x80;
      hi_ = 0xBF;
      if (c >= 0xC2 && c <= 0xDF) need_ = 1;
      else if (c == 0xE0) need_ = 2, lo_ = 0xA0;
      else if (c == 0xED) need_ = 2, hi_ = 0x9F;
      else if (c >= 0xE1 && c <= 0xEF) need_ = 2;
      else if (c == 0xF0) need_ = 3, lo_ = 0x90;
      else if (c == 0xF4) need_ = 3, hi_ = 0x8F;
      else if (c >= 0xF1 && c <= 0xF3) need_ = 3;
      else bad_ = true;
      return;
    }
    if (c < lo_ || c > hi_) {
      bad_ = true;
      return;
    }
    lo_ = 0x80;
    hi_ = 0xBF;
    --need_;
  }
  bool failed() const { return bad_; }
  bool valid() const { return !bad_ && need_ == 0; }

 private:
  int need_ = 0;
  unsigned char lo_ = 0x80, hi_ = 0xBF;
  bool bad_ = false;
};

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

TextBytes judgeBytes(QIODevice& in) {
  TextBytes out;
  Utf8Check utf8;
  qint64 pos = 0;
  qint64 markRun = -1;        // where a run of end-of-file marks began
  qint64 unassigned = -1;     // the first byte Windows-1252 leaves unassigned
  unsigned char unassignedCode = 0;
  std::optional<qint64> control;  // the first byte that is no text
  unsigned char controlCode = 0;
  QByteArray chunk;
  while (!control) {
    chunk = in.read(kChunk);
    if (chunk.isEmpty()) break;
    for (const char ch : std::as_const(chunk)) {
      const auto c = static_cast<unsigned char>(ch);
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
  out.utf8 = utf8.valid();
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

// The file's text: UTF-8 when it is valid UTF-8, else the single-byte
// Western code page the earlier program wrote (Windows-1252). Null bytes,
// control characters other than tab and line ends, and (in a file that is
// not UTF-8) the code page's five unassigned bytes mean the file is no text
// from there on: the text before the first of them is given, with why. A
// trailing end-of-file mark (Ctrl+Z) is dropped. The bytes are judged first,
// as they are read (judgeBytes()): the text is read only as far as it goes.
QString decode(QIODevice& in, std::optional<QString>* why) {
  const TextBytes judged = judgeBytes(in);
  *why = judged.why;
  if (!in.seek(0)) {
    *why = QStringLiteral("The file could not be read again from its start: %1.").arg(in.errorString());
    return QString();
  }
  const QByteArray bytes = in.read(judged.size);
  if (bytes.size() < judged.size && !why->has_value())
    *why = QStringLiteral("The file could not be read to its end: %1.").arg(in.errorString());
  return judged.utf8 ? QString::fromUtf8(bytes) : fmt::fromWindows1252(bytes);
}

struct Item {
  QString text;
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
    const qsizetype length = characters(fieldValue(record.items.value(f.item - 1), f.take));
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

namespace {

struct Split {
  std::vector<Item> items;
  std::optional<QString> fault;  // quoting fault, after the items before it
  bool openQuote = false;        // the fault is a quote the text ends inside
};

// Splits the text into items, noting the line of each and whether a line
// end (or the end of the file) follows it.
Split splitItems(const QString& s) {
  Split out;
  qsizetype end = s.size();
  while (end > 0 && (s[end - 1] == u'\r' || s[end - 1] == u'\n')) --end;  // trailing line ends hold nothing
  auto atLineEnd = [&](qsizetype p) { return p < end && (s[p] == u'\r' || s[p] == u'\n'); };
  auto pastLineEnd = [&](qsizetype p) { return (s[p] == u'\r' && p + 1 < end && s[p + 1] == u'\n') ? p + 2 : p + 1; };
  int line = 1;
  qsizetype i = 0;
  while (i < end) {
    Item item;
    item.line = line;
    qsizetype p = i;
    while (p < end && (s[p] == u' ' || s[p] == u'\t')) ++p;
    if (p < end && s[p] == u'"') {
      const qsizetype close = s.indexOf(u'"', p + 1);
      if (close < 0 || close >= end) {
        out.fault = QStringLiteral("A quote opened on line %1 is never closed.").arg(line);
        out.openQuote = true;
        return out;
      }
      item.text = s.mid(p + 1, close - p - 1);
      line += int(item.text.count(u'\n'));
      p = close + 1;
      while (p < end && (s[p] == u' ' || s[p] == u'\t')) ++p;
      if (p < end && s[p] != u',' && !atLineEnd(p)) {
        out.fault = QStringLiteral("Text follows a closing quote on line %1.").arg(line);
        return out;
      }
    } else {
      while (p < end && s[p] != u',' && !atLineEnd(p)) ++p;
      item.text = s.mid(i, p - i);
      if (item.text.contains(u'"')) {
        out.fault = QStringLiteral("A quote stands inside an item on line %1.").arg(line);
        return out;
      }
    }
    if (p >= end) {  // the last item of the file
      item.endsLine = true;
      out.items.push_back(item);
      return out;
    }
    if (s[p] == u',') {
      out.items.push_back(item);
      i = p + 1;
      if (i >= end || atLineEnd(i)) {  // a comma ending a line leaves one more, empty item
        Item empty;
        empty.line = line;
        empty.endsLine = true;
        out.items.push_back(empty);
        if (i < end) {
          i = pastLineEnd(i);
          ++line;
        }
      }
      continue;
    }
    item.endsLine = true;
    out.items.push_back(item);
    i = pastLineEnd(p);
    ++line;
  }
  return out;
}

}  // namespace

ReadResult readRecords(const QByteArray& bytes, int itemsPerRecord) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return readRecords(buffer, itemsPerRecord);
}

ReadResult readRecords(QIODevice& file, int itemsPerRecord) {
  ReadResult out;
  std::optional<QString> notText;
  const QString text = decode(file, &notText);
  Split split = splitItems(text);
  if (notText && split.openQuote) {
    // The text stops inside a quoted item at the byte that is no text: that
    // byte is the fault, not the quote it cut short (whose item is not read).
    split.fault = notText;
  } else if (notText && !split.fault) {
    // The records before the byte that is no text are read; the item it
    // stands in (unless it starts a line of its own) is not, so the fault
    // falls on that item's record.
    const bool startsLine = text.isEmpty() || text.endsWith(u'\n') || text.endsWith(u'\r');
    if (!startsLine && !split.items.empty()) split.items.pop_back();
    split.fault = notText;
  }
  const std::vector<Item>& items = split.items;
  const qsizetype total = qsizetype(items.size());
  const qsizetype per = std::max(1, itemsPerRecord);
  // The record a fault among the items lies in (0 for the header).
  auto recordOf = [&](qsizetype itemIndex) { return itemIndex < per ? 0 : int((itemIndex - per) / per) + 1; };

  if (total < per) {
    out.fault = Fault{0, split.fault.value_or(
                             QStringLiteral("The file ends inside its header (%1 of %2 items).").arg(total).arg(per))};
    return out;
  }
  // A header on a line of its own means one record a line.
  const bool oneRecordALine = items[size_t(per - 1)].endsLine && items.front().line == items[size_t(per - 1)].line;

  qint64 characters = 0;
  int number = 0;
  for (qsizetype start = per; start < total; start += per) {
    ++number;
    if (start + per > total) {
      out.fault = Fault{number, split.fault.value_or(QStringLiteral("The file ends inside this record (%1 of %2 items).")
                                                         .arg(total - start)
                                                         .arg(per))};
      return out;
    }
    if (oneRecordALine) {
      bool wholeLine = items[size_t(start - 1)].endsLine && items[size_t(start + per - 1)].endsLine;
      for (qsizetype k = start; wholeLine && k < start + per - 1; ++k) wholeLine = !items[size_t(k)].endsLine;
      if (!wholeLine) {
        int onLine = 0;
        for (qsizetype k = start; k < total; ++k) {
          ++onLine;
          if (items[size_t(k)].endsLine) break;
        }
        out.fault = Fault{number, QStringLiteral("Line %1 holds %2 items; a record has %3.")
                                      .arg(items[size_t(start)].line)
                                      .arg(onLine)
                                      .arg(per)};
        return out;
      }
    }
    Record r;
    r.number = number;
    r.charactersBefore = characters;
    for (qsizetype k = start; k < start + per; ++k) {
      r.items << items[size_t(k)].text;
      characters += items[size_t(k)].text.size();
    }
    out.records << r;
  }
  if (split.fault) out.fault = Fault{recordOf(total), *split.fault};
  return out;
}

}  // namespace vel::olddata
