#include "reports/status_report.h"

#include "app/core/clock.h"
#include "app/core/shown_text.h"
#include "app/core/textfmt.h"
#include "app/ui/printing/print_job.h"
#include "app/ui/printing/print_lines.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <optional>
#include <vector>

namespace vel::reports {

namespace {

constexpr double kLeft = 200;  // twips: left edge of every printed line
constexpr double kLetterheadTop = 100;
constexpr double kBelowLetterhead = 160;
constexpr int kNotUsedRowsPerPage = 57;

struct KindTables {
  const char* table;
  const char* number;
  const char* date;
  const char* missingHeading;
  const char* notUsedHeading;
};
const KindTables kKinds[3] = {
    {"Masters", "InstrumentNumber", "LastTest", "MISSING MASTERS (Number and Date)",
     "LIST OF MASTERS NOT USED DURING SESSION"},
    {"FixedGauges", "FixedGaugeNum", "GaugeDate", "MISSING GAUGES (Number and Date)",
     "LIST OF GAUGES NOT USED DURING SESSION"},
    {"Instruments", "InstrumentNum", "InstDate", "MISSING INSTRUMENTS (Number and Date)",
     "LIST OF INSTRUMENTS NOT USED DURING SESSION"},
};
constexpr int kMissing = 9;  // the line of "MISSING"

QString name(const char* n) { return store::quoteName(QString::fromLatin1(n)); }

// The saved numbers of a kind as one bound value: a JSON array that
// json_each() opens in the statement.
QString numberList(const QStringList& numbers) {
  QJsonArray list;
  if (numbers.isEmpty()) list.append(QLatin1String(kNoNumbers));
  for (const QString& n : numbers) list.append(n);
  return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

QString inSaved(const KindTables& k) {
  return name(k.number) + QStringLiteral(" IN (SELECT value FROM json_each(?))");
}

// The item's status as its window shows it (blanks at the ends left out),
// compared as the column compares; two parameters: shownBlanks(), the status.
QString shownStatusIs() {
  return fmt::shownColumnSql(QStringLiteral("\"Status\"")) + QStringLiteral(" = ? COLLATE NOCASE");
}

// Counts by status of the saved items of a kind; 0 where none. A status is
// counted as the window shows it: "MISSING " stored by an import is MISSING.
std::array<qint64, 10> countsOf(store::Database& db, const KindTables& k, const QString& numbers) {
  // Each row's status is trimmed once (a stored status may be long), then
  // compared with each of the ten.
  QStringList terms;
  store::Params params;
  for (const CountedStatus& s : countedStatuses()) {
    terms << QStringLiteral("Sum(CASE WHEN shown = ? COLLATE NOCASE THEN 1 ELSE 0 END)");
    params.push_back(QString::fromLatin1(s.status));
  }
  params.push_back(fmt::shownBlanks());
  params.push_back(numbers);
  auto rs = db.openQuery(QStringLiteral("SELECT %1 FROM (SELECT %2 AS shown FROM %3 WHERE %4)")
                             .arg(terms.join(QStringLiteral(", ")), fmt::shownColumnSql(QStringLiteral("\"Status\"")),
                                  name(k.table), inSaved(k)),
                         params);
  std::array<qint64, 10> out{};
  if (!rs->eof())
    for (int i = 0; i < 10; ++i) out[size_t(i)] = rs->value(i).toLongLong();
  return out;
}

QString cut(const QString& text, int width) { return fitToCells(text, width); }

// Paper: every line through the sink; the not-used lists count their rows.
class Writer {
 public:
  Writer(StatusLayout layout, StatusSink& sink) : paper_(layout == StatusLayout::Paper), sink_(sink) {}
  bool paper() const { return paper_; }
  void line(const QString& text) { sink_.line(text); }
  // An item line whose last field starts at column hang (on paper; the
  // screen indents it).
  void item(const QString& text, int hang) {
    if (paper_)
      sink_.item(text, hang);
    else
      sink_.line(QStringLiteral("    ") + text);
  }
  void blank() {
    if (paper_) sink_.line(QString());
  }
  void newPage() {
    if (paper_) sink_.newPage();
  }
  long page() const { return paper_ ? sink_.page() : 1; }
  // A field of an item line as shown: a long one by its start, as the lists
  // show it (the stored value stays whole); on paper its line breaks are
  // blanks (a printed line cannot break, and would run the words together).
  QString field(const QString& text) const {
    const QString shown = fmt::shownStart(text);
    return paper_ ? lineBreaksAsBlanks(shown) : shown;
  }

 private:
  bool paper_;
  StatusSink& sink_;
};

}  // namespace

const std::array<CountedStatus, 10>& countedStatuses() {
  // The status "NOT AVAIBLE FOR CALIBRATION" is spelt as the certificate
  // windows offer and store it.
  static const std::array<CountedStatus, 10> statuses = {{
      {"FIT FOR USE         ", "FIT FOR USE"},
      {"NOT FIT FOR USE     ", "NOT FIT FOR USE"},
      {"REMOVE FROM SYSTEM  ", "REMOVE FROM SYSTEM"},
      {"SCRAP               ", "SCRAP"},
      {"LIMITATION          ", "LIMITATION (SEE MEMO)"},
      {"RESIGNED            ", "RESIGNED"},
      {"NOT AVBLE FOR CALIB ", "NOT AVAIBLE FOR CALIBRATION"},
      {"REMOVE FOR REPAIR   ", "REMOVE FOR REPAIR"},
      {"REMOVE FOR EXTR CAL ", "REMOVE FOR EXTERNAL CAL"},
      {"MISSING             ", "MISSING"},
  }};
  return statuses;
}

QString statusRule() { return QString(kStatusWidth, QChar(0x00AF)); }

QString statusColumnHead() {
  return QString(20, QLatin1Char(' ')) + QStringLiteral("MASTERS") + QString(16, QLatin1Char(' ')) +
         QStringLiteral("GAUGES") + QString(17, QLatin1Char(' ')) + QStringLiteral("INSTRUMENTS") +
         QString(13, QLatin1Char(' '));
}

QString statusCountLine(int status, const std::array<qint64, 3>& counts) {
  static const int widths[3] = {23, 23, 24};
  QString out = QLatin1String(countedStatuses()[size_t(status)].label);
  for (int k = 0; k < 3; ++k)
    out += cut(counts[size_t(k)] == 0 ? QStringLiteral("-") : QString::number(counts[size_t(k)]), widths[k]);
  return out;
}

void writeStatusReport(store::Database& db, const SavedNumbers& saved, bool withNotUsed, const QDateTime& now,
                       StatusLayout layout, StatusSink& sink) {
  Writer out(layout, sink);
  const QString rule = statusRule();
  out.line(QStringLiteral("VELTRANOR"));
  out.line(QStringLiteral("Status Report - ") + printDateTime(now));
  out.line(rule);

  std::array<QString, 3> numbers;
  for (int k = 0; k < 3; ++k) numbers[size_t(k)] = numberList(saved[size_t(k)]);
  out.line(statusColumnHead());
  out.line(rule);

  std::array<std::array<qint64, 10>, 3> counts;
  for (int k = 0; k < 3; ++k) counts[size_t(k)] = countsOf(db, kKinds[k], numbers[size_t(k)]);
  for (int s = 0; s < 10; ++s) out.line(statusCountLine(s, {counts[0][size_t(s)], counts[1][size_t(s)], counts[2][size_t(s)]}));
  out.line(rule);

  out.blank();
  for (int k = 0; k < 3; ++k) {
    const KindTables& t = kKinds[k];
    out.line(QLatin1String(t.missingHeading));
    out.line(rule);
    if (counts[size_t(k)][kMissing] == 0) {
      out.line(QStringLiteral(" - none - "));
    } else {
      auto rs = db.openQuery(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %5 AND %4 ORDER BY %1")
                                 .arg(name(t.number), name(t.date), name(t.table), inSaved(t), shownStatusIs()),
                             {fmt::shownBlanks(), QStringLiteral("MISSING"), numbers[size_t(k)]});
      for (; !rs->eof(); rs->moveNext())
        out.item(cut(out.field(rs->text(0)), 30) + QStringLiteral("  ") + out.field(rs->text(1)), 32);
    }
    if (k < 2) {
      out.blank();
      out.blank();
    }
  }

  if (!withNotUsed) return;
  out.newPage();
  for (int k = 0; k < 3; ++k) {
    const KindTables& t = kKinds[k];
    out.blank();
    out.line(QLatin1String(t.notUsedHeading));
    out.line(rule);
    auto rs = db.openQuery(QStringLiteral("SELECT %1, %2, \"Status\" FROM %3 WHERE %1 NOT IN "
                                          "(SELECT value FROM json_each(?)) ORDER BY %1")
                               .arg(name(t.number), name(t.date), name(t.table)),
                           {numbers[size_t(k)]});
    int rows = 0;
    for (; !rs->eof(); rs->moveNext()) {
      if (++rows > kNotUsedRowsPerPage) {
        rows = 0;
        out.newPage();
      }
      const long before = out.page();
      out.item(cut(out.field(rs->text(0)), 30) + QStringLiteral("  ") + cut(out.field(rs->text(1)), 12) +
                   QStringLiteral("  ") + out.field(rs->text(2).trimmed()),
               46);
      // A row the page had no room for started the next page: the count
      // starts again there with that row, as after the count's own break.
      if (out.page() != before) rows = 0;
    }
    if (k < 2) out.newPage();
  }
}

void SendToPrinter(PrinterDevice& printer, const QString& sText, long& iPage, const QDateTime& now) {
  // A line that would run off the page starts the next one here, so that
  // the page's heading comes before it.
  if (printer.currentY > 0 && printer.currentY + printer.textHeight() > printer.scaleHeight()) printer.newPage();
  headNewPage(printer, iPage, kLeft, now);
  if (sText.trimmed().isEmpty()) {
    printer.print(QString());
    return;
  }
  printer.currentX = kLeft;
  printer.print(sText);
}

bool printStatusReport(PrinterDevice& printer, store::Database& db, const StatusPrintJob& job) {
  long page = 0;
  struct Lines : StatusSink {
    PrinterDevice& printer;
    long& iPage;
    Lines(PrinterDevice& p, long& pg) : printer(p), iPage(pg) {}
    void line(const QString& text) override { SendToPrinter(printer, text, iPage, clock::now()); }
    void item(const QString& text, int hang) override {
      const QStringList pieces = wrapToWidth(printer, text, printer.scaleWidth() - kLeft, hang);
      // A wrapped row's lines stay together: one that would not end on this
      // page starts the next, under its heading.
      if (pieces.size() > 1 && printer.currentY > 0 &&
          printer.currentY + double(pieces.size()) * printer.textHeight() > printer.scaleHeight())
        printer.newPage();
      for (const QString& piece : pieces) line(piece);
    }
    void newPage() override { printer.newPage(); }
    long page() const override { return printer.page(); }
  } lines(printer, page);
  return runPrintJob(printer, [&] {
    printer.font.name = QStringLiteral("Courier New");
    printer.font.size = 10;
    printer.paintPicture(job.letterhead, kLeft, kLetterheadTop, job.letterheadWidth, job.letterheadHeight);
    printer.font.bold = true;
    lines.line(QString());
    printer.currentY = job.letterheadHeight + kBelowLetterhead;
    writeStatusReport(db, job.saved, job.withNotUsed, clock::now(), StatusLayout::Paper, lines);
    printer.endDoc();
  });
}

}  // namespace vel::reports
