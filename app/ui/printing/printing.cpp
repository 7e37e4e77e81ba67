#include "app/ui/printing/printing.h"

#include "app/ui/printing/print_lines.h"
#include "app/ui/printing/print_system.h"

#include "app/core/clock.h"
#include "app/core/settings.h"
#include "app/core/textfmt.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <vector>
#include <cerrno>

namespace vel {

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kTwipsPerPixel = 15.0;
constexpr double kMarginTwips = 360.0;  // a quarter inch all round

QColor colourOf(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

// Where "Courier New" itself is not installed, fonts of its line height come
// first: the printouts count their lines per page with its metrics, and the
// system's own monospace stand-ins are taller, so their pages would overflow.
void preferCourierNewMetrics() {
  static const bool done = [] {
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
                                QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Mono")});
    return true;
  }();
  (void)done;
}

// A line in a fixed-pitch face laid on its character cells: runs of
// characters of one cell whose glyphs are one cell wide are drawn as they
// are; any other character (a wide one, one a fallback face draws wider or
// narrower than the cell) is drawn at the start of its own cells
// (printedCells), and what follows it starts at the next cell, so that a
// line's columns start at the same place whatever their values hold.
struct CellRun {
  QString text;
  int cell = 0;  // the cell it starts at
};
struct CellLine {
  std::vector<CellRun> runs;
  int cells = 0;
};
CellLine cellLine(const QString& text, const QFontMetricsF& fm, double cell) {
  CellLine out;
  QString run;
  int runStart = 0;
  auto flush = [&] {
    if (!run.isEmpty()) out.runs.push_back({run, runStart});
    run.clear();
  };
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
  qsizetype from = 0;
  for (qsizetype to = clusters.toNextBoundary(); to > 0; to = clusters.toNextBoundary()) {
    const QString cluster = text.mid(from, to - from);
    from = to;
    const int cells = std::max(1, printedCells(cluster));
    if (cells == 1 && std::abs(fm.horizontalAdvance(cluster) - cell) <= cell / 100) {
      if (run.isEmpty()) runStart = out.cells;
      run += cluster;
    } else {
      flush();
      out.runs.push_back({cluster, out.cells});
    }
    out.cells += cells;
  }
  flush();
  return out;
}

// The width of one cell of a fixed-pitch face; nullopt for a face of
// characters of different widths.
std::optional<double> cellWidth(const QFontMetricsF& fm) {
  const double cell = fm.horizontalAdvance(QLatin1Char('0'));
  if (cell <= 0 || std::abs(fm.horizontalAdvance(QLatin1Char('i')) - cell) > cell / 100 ||
      std::abs(fm.horizontalAdvance(QLatin1Char('M')) - cell) > cell / 100)
    return std::nullopt;
  return cell;
}

QFont qtFont(const PrintFont& f) {
  preferCourierNewMetrics();
  QFont q(f.name);
  q.setPointSizeF(f.size > 0 ? f.size : 10);
  q.setBold(f.bold);
  q.setItalic(f.italic);
  q.setUnderline(f.underline);
  const QString n = f.name.toLower();
  if (n.contains(QLatin1String("courier")) || n.contains(QLatin1String("console")) ||
      n.contains(QLatin1String("mono")))
    q.setStyleHint(QFont::TypeWriter);
  else if (n.contains(QLatin1String("times")) || n.contains(QLatin1String("serif")))
    q.setStyleHint(QFont::Serif);
  else
    q.setStyleHint(QFont::SansSerif);
  return q;
}

// A PDF name that no file (or file being written) has yet.
QString uniquePdfPath(const QString& folder) {
  const QString base = QDir(folder).filePath(
      QStringLiteral("Veltranor ") + clock::now().toString(QStringLiteral("yyyy-MM-dd HHmmss")));
  QString candidate = base + QStringLiteral(".pdf");
  for (int n = 2; QFileInfo::exists(candidate) || QFileInfo::exists(candidate + QStringLiteral(".part")); ++n)
    candidate = base + QStringLiteral(" (%1).pdf").arg(n);
  return candidate;
}

// Gives a finished printout the first free name from wanted on ("name.pdf",
// then "name (2).pdf", ...): another station printing into the same folder
// in the same second may have taken the name since it was chosen. Never
// overwrites a file, nor takes a name another printout is being written
// under. With usualMode the file gets the mode a new file gets there (the
// printer's temporary file was private to its owner). Returns the name
// taken; empty when the file cannot be renamed for another cause.
QString nameFinishedPdf(const QString& from, const QString& wanted, bool usualMode) {
  static const QRegularExpression numbered(QStringLiteral("^(.*?)(?: \\((\\d+)\\))?\\.pdf$"));
  const QRegularExpressionMatch parts = numbered.match(wanted);
  const QString base = parts.hasMatch() ? parts.captured(1) : wanted;
  int n = parts.hasMatch() && !parts.captured(2).isEmpty() ? parts.captured(2).toInt() : 1;
  QString candidate = wanted;
  for (int tries = 0; tries < 1000; ++tries, candidate = base + QStringLiteral(" (%1).pdf").arg(++n)) {
    const QString part = candidate + QStringLiteral(".part");
    if (part != from && QFileInfo::exists(part)) continue;
    if (usualMode) {
      QFile made(candidate);
      if (!made.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(candidate)) continue;
        return {};
      }
      const QFileDevice::Permissions usual = made.permissions();
      made.close();
      if (!QFile::remove(candidate)) return {};
      if (QFile::rename(from, candidate)) {
        // The printout is in place under its name; a mode that cannot be
        // set leaves only the file private to its owner.
        QFile::setPermissions(candidate, usual);
        return candidate;
      }
    } else if (QFile::rename(from, candidate)) {
      return candidate;
    }
    if (!QFileInfo::exists(candidate)) return {};
  }
  return {};
}

PrintOp makeOp(PrintOp::Kind kind, double x, double y, double x2, double y2, int page) {
  PrintOp op{};
  op.kind = kind;
  op.x = x;
  op.y = y;
  op.x2 = x2;
  op.y2 = y2;
  op.page = page;
  return op;
}

std::shared_ptr<PrinterDevice>& currentPrinter() {
  static std::shared_ptr<PrinterDevice> printer;
  return printer;
}

}  // namespace

QSizeF pictureTwips(const QImage& picture) {
  const double dpmX = picture.dotsPerMeterX(), dpmY = picture.dotsPerMeterY();
  const double perPixelX = dpmX > 0 ? kTwipsPerInch / (dpmX * 0.0254) : kTwipsPerPixel;
  const double perPixelY = dpmY > 0 ? kTwipsPerInch / (dpmY * 0.0254) : kTwipsPerPixel;
  return QSizeF(picture.width() * perPixelX, picture.height() * perPixelY);
}

// ---------------------------------------------------------------- recording

void RecordingPrinter::print(const QString& lineText, bool newLine) {
  const QString text = lineBreaksAsBlanks(lineText);
  const double h = textHeight();
  if (currentY > 0 && currentY + h > pageHeight) newPage();
  PrintOp op = makeOp(PrintOp::Text, currentX, currentY, currentX, currentY, page_);
  op.text = text;
  op.font = font;
  op.color = foreColor;
  ops.append(op);
  if (newLine) {
    currentX = 0;
    currentY += h;
  } else {
    currentX += textWidth(text);
  }
}

double RecordingPrinter::textWidth(const QString& text) const {
  return double(printedCells(lineBreaksAsBlanks(text))) * 120.0 * font.size / 10.0;
}

double RecordingPrinter::textHeight(const QString&) const { return 240.0 * font.size / 10.0; }

void RecordingPrinter::line(double x1, double y1, double x2, double y2) {
  PrintOp op = makeOp(PrintOp::Line, x1, y1, x2, y2, page_);
  op.color = foreColor;
  op.drawWidth = drawWidth;
  ops.append(op);
}

void RecordingPrinter::box(double x1, double y1, double x2, double y2, bool filled, quint32 color) {
  PrintOp op = makeOp(PrintOp::Box, x1, y1, x2, y2, page_);
  op.color = color;
  op.filled = filled;
  op.drawWidth = drawWidth;
  ops.append(op);
}

void RecordingPrinter::paintPicture(const QImage& picture, double x, double y, double width, double height) {
  const QSizeF own = pictureTwips(picture);
  ops.append(makeOp(PrintOp::Picture, x, y, x + (width < 0 ? own.width() : width),
                    y + (height < 0 ? own.height() : height), page_));
}

void RecordingPrinter::paint(double x, double y, double width, double height, const PaintFn& fn) {
  PrintOp op = makeOp(PrintOp::Paint, x, y, x + width, y + height, page_);
  QImage picture(QSize(std::max(1, fmt::twipsToPixels(width)), std::max(1, fmt::twipsToPixels(height))),
                 QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);
  {
    QPainter painter(&picture);
    if (fn) fn(painter, QRectF(QPointF(0, 0), QSizeF(picture.size())));
  }
  op.picture = picture;
  ops.append(op);
}

void RecordingPrinter::newPage() {
  ++page_;
  currentX = 0;
  currentY = 0;
  ops.append(makeOp(PrintOp::NewPage, 0, 0, 0, 0, page_));
}

void RecordingPrinter::endDoc() { finishDocument(PrintOp::EndDoc); }

void RecordingPrinter::killDoc() { finishDocument(PrintOp::KillDoc); }

void RecordingPrinter::finishDocument(PrintOp::Kind kind) {
  ops.append(makeOp(kind, 0, 0, 0, 0, page_));
  page_ = 1;
  currentX = 0;
  currentY = 0;
}

QStringList RecordingPrinter::texts() const {
  QStringList out;
  for (const PrintOp& op : ops)
    if (op.kind == PrintOp::Text) out << op.text;
  return out;
}

QStringList RecordingPrinter::pageTexts(int page) const {
  QStringList out;
  for (const PrintOp& op : ops)
    if (op.kind == PrintOp::Text && op.page == page) out << op.text;
  return out;
}

int RecordingPrinter::pagesEnded() const {
  return int(std::count_if(ops.cbegin(), ops.cend(), [](const PrintOp& op) { return op.kind == PrintOp::EndDoc; }));
}

bool RecordingPrinter::killed() const {
  return std::any_of(ops.cbegin(), ops.cend(), [](const PrintOp& op) { return op.kind == PrintOp::KillDoc; });
}

// ---------------------------------------------------------------- the real printer

namespace {

constexpr double kResolution = 1200;  // dots per inch of the page drawn

QString describe(const std::exception& e) {
  if (const auto* store = dynamic_cast<const store::StoreError*>(&e)) return store->description();
  return QString::fromLocal8Bit(e.what());
}

// The printer the last look-up found, to name it when the next one gets no
// answer.
QString& lastPrinterFound() {
  static QString name;
  return name;
}

QString seconds(int ms) { return QString::number((ms + 999) / 1000); }

// Why a printout for the default printer went to a PDF file when the print
// system names no default printer: the default chosen that it does not know,
// and the printers it has all the same.
QString noDefaultPrinter(const DefaultPrinter& found) {
  const QStringList& names = found.installed;
  QString installed;
  if (names.size() == 1)
    installed = QStringLiteral("the printer %1 is installed, but it is not the default").arg(names.first());
  else if (names.size() > 1)
    installed = QStringLiteral("the printers %1 and %2 are installed, none of them as the default")
                    .arg(names.mid(0, names.size() - 1).join(QStringLiteral(", ")), names.last());
  if (!found.missing.isEmpty()) {
    if (installed.isEmpty())
      return QStringLiteral("The default printer %1 cannot be found (it was deleted, or the print system is not "
                            "running)")
          .arg(found.missing);
    return QStringLiteral("The default printer %1 cannot be found (it was deleted); ").arg(found.missing) + installed;
  }
  if (installed.isEmpty())
    return QStringLiteral("No printer can be reached (none is installed, or the print system is not running)");
  return QStringLiteral("No default printer is set; ") + installed;
}

// The margins of the printable area a printer declares on that paper
// (points), or null ones when they are none or the area they leave does not
// lie on the paper (a margin below nothing, or two that meet or cross). An
// area however small is the printer's own: the page is shrunk into it.
QMarginsF usablePrintMargins(const QMarginsF& margins, const QPageSize& paper) {
  if (margins.isNull() || !paper.isValid()) return {};
  const QSizeF points = paper.size(QPageSize::Point);
  const bool onPaper = margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0 && margins.bottom() >= 0 &&
                       margins.left() + margins.right() < points.width() &&
                       margins.top() + margins.bottom() < points.height();
  return onPaper ? margins : QMarginsF();
}

// The file a document is written into. The PDF writer does not check its
// writes, so the file keeps the first that failed (a full disk), and the
// document is not taken for finished.
class CheckedFile : public QFile {
 public:
  using QFile::QFile;
  // Writes out what is still buffered and closes the file; the first
  // failure of any write, or empty.
  QString finish() {
    errno = 0;
    if (!flush() && failure_.isEmpty()) failure_ = cause();
    close();
    if (failure_.isEmpty() && error() != QFileDevice::NoError) failure_ = errorString();
    return failure_;
  }
  // The first failed write so far, or empty.
  const QString& failure() const { return failure_; }

 protected:
  qint64 writeData(const char* data, qint64 len) override {
    errno = 0;
    const qint64 written = QFile::writeData(data, len);
    if (written != len && failure_.isEmpty()) failure_ = cause();
    return written;
  }

 private:
  // The system's own words for the failed write ("No space left on
  // device"); the file's error text only names no cause.
  QString cause() const {
    if (errno != 0) return qt_error_string(errno);
    return errorString().isEmpty() ? QStringLiteral("a write failed") : errorString();
  }

  QString failure_;
};

}  // namespace

// Every document is drawn into a PDF file: for a PDF printout the file
// itself, for the printer a temporary file handed to the print system once
// finished. The printer is looked up afresh for each document, and nothing
// here waits on the print system longer than its time limit.
struct DevicePrinter::Impl {
  bool pdfOnly = false;     // Target::PdfFile
  bool prepared = false;    // the document's printer and paper are chosen
  QString printerName;      // where the document goes; empty: a PDF file
  QString whyPdf;           // why a PDF file although a printer was asked for
  // The print system did not say which printer is the default, or named
  // none although printers are installed or one was chosen: the PDF file
  // made instead is kept, but the printout did not go as asked.
  bool lookUpFailed = false;
  QPageSize paper{QPageSize::A4};
  // The printer's printable area on that paper (its margins in points);
  // null where it does not say, and for a PDF file: a quarter inch all round.
  QMarginsF margins;
  // The printout is laid out on a page of pageTwips: the printable area. On
  // paper whose printable area is smaller than A4's with a quarter inch all
  // round, that is the A4 page, drawn shrunk by scale and centred across.
  QSizeF pageTwips;
  double scale = 1;
  double offsetTwips = 0;
  std::unique_ptr<QPdfWriter> writer;  // measures before the document, draws once it has begun
  std::unique_ptr<CheckedFile> file;   // what the writer writes into, once the document has begun
  QPainter painter;
  bool started = false;
  int page = 1;
  QString partPath;   // the file being written
  QString finalPath;  // a PDF printout's name once finished
  QString destination;
  QString notice;

  static QPageLayout layoutOn(const QPageSize& size, const QMarginsF& points) {
    const double usual = kMarginTwips / kTwipsPerInch * 72.0;
    const QMarginsF m = points.isNull() ? QMarginsF(usual, usual, usual, usual) : points;
    return QPageLayout(size, QPageLayout::Portrait, m, QPageLayout::Point);
  }
  QPageLayout layout() const { return layoutOn(paper, margins); }
  static QSizeF printableTwips(const QPageSize& size, const QMarginsF& points) {
    return layoutOn(size, points).paintRect(QPageLayout::Point).size() * (kTwipsPerInch / 72.0);
  }

  void fitToPaper() {
    const QSizeF own = printableTwips(paper, margins), a4 = printableTwips(QPageSize(QPageSize::A4), QMarginsF());
    if (own.width() >= a4.width() && own.height() >= a4.height()) {
      pageTwips = own;
      scale = 1;
      offsetTwips = 0;
      return;
    }
    pageTwips = a4;
    scale = std::min(own.width() / a4.width(), own.height() / a4.height());
    offsetTwips = (own.width() - a4.width() * scale) / 2;
  }

  // On a file name (none: for measuring only) or an open file.
  template <typename Target>
  std::unique_ptr<QPdfWriter> makeWriter(Target target) const {
    auto w = std::make_unique<QPdfWriter>(target);
    w->setCreator(QStringLiteral("Veltranor"));
    w->setTitle(QStringLiteral("Veltranor"));
    w->setResolution(int(kResolution));
    w->setPageLayout(layout());
    return w;
  }

  // The default printer at this moment, with its paper; a PDF file when there
  // is none or the print system does not answer.
  void lookUp() {
    DefaultPrinter found;
    const int limit = printAnswerLimitMs();
    bool answered = false;
    try {
      answered = askDefaultPrinter(found, Asker::Printout);
    } catch (const std::exception& e) {
      whyPdf = QStringLiteral("The printer cannot be found (%1)").arg(describe(e));
      lookUpFailed = true;
      return;
    }
    if (!answered) {
      lookUpFailed = true;
      if (printSystemEnded()) {
        whyPdf = QStringLiteral("The program was ended before the printer was found");
        return;
      }
      whyPdf = lastPrinterFound().isEmpty()
                   ? QStringLiteral("The print system did not answer within %1 seconds").arg(seconds(limit))
                   : QStringLiteral("The printer %1 did not answer within %2 seconds")
                         .arg(lastPrinterFound(), seconds(limit));
      return;
    }
    if (found.name.isEmpty()) {
      whyPdf = noDefaultPrinter(found);
      // Only with no printer at all is the PDF file the printout. A default
      // the user chose, or printers the print system has, took nothing: the
      // file is kept, but the printout did not go as asked.
      lookUpFailed = !found.missing.isEmpty() || !found.installed.isEmpty();
      return;
    }
    printerName = found.name;
    lastPrinterFound() = found.name;
    if (found.paper.isValid()) paper = found.paper;
    margins = usablePrintMargins(found.margins, paper);
  }

  void prepare() {
    if (prepared) return;
    printerName.clear();
    whyPdf.clear();
    lookUpFailed = false;
    paper = QPageSize(QPageSize::A4);
    margins = QMarginsF();
    if (!pdfOnly) lookUp();
    fitToPaper();
    writer = makeWriter(QString());
    prepared = true;
  }

  double toDevice(double twips) const { return twips * kResolution / kTwipsPerInch; }
  double toTwips(double device) const { return device * kTwipsPerInch / kResolution; }
  QPaintDevice* device() {
    prepare();
    return writer.get();
  }

  void begin() {
    prepare();
    if (started) return;
    notice.clear();
    if (printerName.isEmpty()) {
      const QString folder = settings::pdfFolder();
      if (folder.trimmed().isEmpty() || !QDir().mkpath(folder))
        throw PrintError(QStringLiteral("The folder for printouts cannot be made: %1").arg(folder));
      finalPath = uniquePdfPath(folder);
      partPath = finalPath + QStringLiteral(".part");
    } else {
      QTemporaryFile file(QDir::temp().filePath(QStringLiteral("veltranor-print-XXXXXX.pdf")));
      file.setAutoRemove(false);
      if (file.open()) {
        partPath = file.fileName();
      } else {
        // A temporary folder that cannot be used: the printout for the
        // printer is written in the folder for printouts, and kept there
        // under its own name when the printer does not take it.
        const QString folder = settings::pdfFolder();
        if (folder.trimmed().isEmpty() || !QDir().mkpath(folder))
          throw PrintError(QStringLiteral("The printout for the printer %1 cannot be written in the temporary folder "
                                          "%2 (%3), nor in the folder for printouts %4")
                               .arg(printerName, QDir::tempPath(), file.errorString(), folder));
        finalPath = uniquePdfPath(folder);
        partPath = finalPath + QStringLiteral(".part");
      }
    }
    file = std::make_unique<CheckedFile>(partPath);
    // A PDF file's name is new; the printer's temporary file was made just
    // now, empty.
    if (!file->open(QIODevice::WriteOnly | (finalPath.isEmpty() ? QIODevice::Truncate : QIODevice::NewOnly))) {
      const QString why = file->errorString();
      file.reset();
      QFile::remove(partPath);
      throw PrintError(notWritten(why));
    }
    writer = makeWriter(static_cast<QIODevice*>(file.get()));
    if (!painter.begin(writer.get())) {
      writer.reset();
      file.reset();
      QFile::remove(partPath);
      throw PrintError(notWritten(QString()));
    }
    if (scale != 1) {
      painter.translate(toDevice(offsetTwips), 0);
      painter.scale(scale, scale);
    }
    started = true;
  }

  // Why the document's file cannot be written, naming it.
  QString notWritten(const QString& why) const {
    const QString what = printerName.isEmpty()
                             ? QStringLiteral("The PDF file cannot be written: %1").arg(finalPath)
                             : QStringLiteral("The printout for the printer %1 cannot be written: %2")
                                   .arg(printerName, partPath);
    return why.isEmpty() ? what : what + QStringLiteral(" (") + why + QStringLiteral(")");
  }

  // Ends the drawing and writes out the file; an empty text when the whole
  // document is in it, else why not (the file is then removed: an empty or
  // cut-off PDF is no printout).
  QString finishFile() {
    const bool ended = painter.end();
    writer.reset();
    QString failure = file ? file->finish() : QString();
    file.reset();
    if (failure.isEmpty() && !ended) failure = QStringLiteral("the document could not be finished");
    if (failure.isEmpty() && QFileInfo(partPath).size() <= 0) failure = QStringLiteral("the file is empty");
    if (failure.isEmpty()) return {};
    QFile::remove(partPath);
    return notWritten(failure);
  }

  // Hands the finished file to the printer; returns an empty text once the
  // print system has taken it, else why not and where the printout was kept.
  QString submit() {
    const std::shared_ptr<PrintSystem> system = printSystem();
    const QString name = printerName, file = partPath;
    const QPageSize size = paper;
    const int limit = printAnswerLimitMs();
    QString refusal;
    bool answered = false;
    try {
      answered = askPrintSystem(
          system, [system, name, file, size] { system->submit(name, file, size, QStringLiteral("Veltranor")); },
          limit, Asker::Printout);
    } catch (const std::exception& e) {
      answered = true;
      refusal = describe(e);
      if (refusal.isEmpty()) refusal = QStringLiteral("no reason given");
    }
    if (answered && refusal.isEmpty()) {
      QFile::remove(file);
      destination = name;
      return {};
    }
    // A printer found a moment ago that refuses the printout: the print
    // system may have stopped meanwhile, and its refusal then names a cause
    // that is not the one.
    const bool stopped = answered && !printSystemEnded() && !stillRunning(system, limit);
    if (refusal.endsWith(QLatin1Char('.'))) refusal.chop(1);
    const QString what =
        stopped ? QStringLiteral("The print system stopped answering before the printer %1 took the printout (%2).")
                      .arg(name, refusal)
        : answered ? QStringLiteral("The printer %1 did not take the printout (%2).").arg(name, refusal)
        : printSystemEnded()
            ? QStringLiteral("The program was ended before the printer %1 took the printout.").arg(name)
            // The print system may have taken the printout all the same and
            // answered too late: it may well be printed.
            : QStringLiteral("The printer %1 did not answer within %2 seconds; the printout may have reached it all "
                             "the same: check the printer before printing it again.")
                  .arg(name, seconds(limit));
    return what + keepUnprinted();
  }

  // Whether the print system still answers at all, within the time limit.
  static bool stillRunning(const std::shared_ptr<PrintSystem>& system, int limit) {
    const auto running = std::make_shared<std::atomic<bool>>(true);
    try {
      if (!askPrintSystem(system, [system, running] { running->store(system->running()); }, limit, Asker::Printout))
        return false;
    } catch (const std::exception&) {
      return true;  // a print system that cannot be asked is claimed nothing of: its refusal is told as it stands
    }
    return running->load();
  }

  // Keeps the printout the printer did not take as a PDF file, in the folder
  // for printouts when it can be moved there; says where.
  QString keepUnprinted() {
    const QString file = partPath;
    destination = file;
    if (!finalPath.isEmpty()) {
      // Written in the folder for printouts already: it takes its own name.
      if (const QString kept = nameFinishedPdf(file, finalPath, false); !kept.isEmpty()) destination = kept;
      return QStringLiteral(" The printout was saved as\n") + destination;
    }
    const QString folder = settings::pdfFolder();
    if (!folder.trimmed().isEmpty() && QDir().mkpath(folder)) {
      if (const QString kept = nameFinishedPdf(file, uniquePdfPath(folder), true); !kept.isEmpty()) {
        destination = kept;
        return QStringLiteral(" The printout was saved as\n") + destination;
      }
    }
    return QStringLiteral(" The folder for printouts %1 cannot be used: the printout was saved in the temporary "
                          "folder as\n%2")
        .arg(folder, destination);
  }

  void reset(PrinterDevice& device) {
    started = false;
    prepared = false;
    page = 1;
    device.currentX = 0;
    device.currentY = 0;
    partPath.clear();
    finalPath.clear();
    writer.reset();
    file.reset();
  }
};

DevicePrinter::DevicePrinter(Target target) : d(std::make_unique<Impl>()) { d->pdfOnly = target == Target::PdfFile; }

DevicePrinter::~DevicePrinter() {
  if (!d->started) return;
  try {
    endDoc();
  } catch (const std::exception&) {
    // A destructor may not throw: a job left open here is already failing, and its owner reports that failure.
  }
}

double DevicePrinter::scaleWidth() const {
  d->prepare();
  return d->pageTwips.width();
}

double DevicePrinter::scaleHeight() const {
  d->prepare();
  return d->pageTwips.height();
}

double DevicePrinter::textWidth(const QString& text) const {
  const QFontMetricsF fm(qtFont(font), d->device());
  const QString line = lineBreaksAsBlanks(text);
  if (const std::optional<double> cell = cellWidth(fm)) return d->toTwips(cellLine(line, fm, *cell).cells * *cell);
  return d->toTwips(fm.horizontalAdvance(line));
}

double DevicePrinter::textHeight(const QString&) const {
  return d->toTwips(QFontMetricsF(qtFont(font), d->device()).height());
}

void DevicePrinter::print(const QString& lineText, bool newLine) {
  const QString text = lineBreaksAsBlanks(lineText);
  d->begin();
  const QFont f = qtFont(font);
  const QFontMetricsF fm(f, d->writer.get());
  const double h = d->toTwips(fm.height());
  if (currentY > 0 && currentY + h > scaleHeight()) newPage();
  const std::optional<double> cell = cellWidth(fm);
  const CellLine cells = cell ? cellLine(text, fm, *cell) : CellLine{};
  if (!text.isEmpty()) {
    d->painter.setFont(f);
    d->painter.setPen(colourOf(foreColor));
    const double x = d->toDevice(currentX), y = d->toDevice(currentY) + fm.ascent();
    if (cell) {
      for (const CellRun& run : cells.runs) d->painter.drawText(QPointF(x + run.cell * *cell, y), run.text);
    } else {
      d->painter.drawText(QPointF(x, y), text);
    }
  }
  if (newLine) {
    currentX = 0;
    currentY += h;
  } else {
    currentX += d->toTwips(cell ? cells.cells * *cell : fm.horizontalAdvance(text));
  }
}

void DevicePrinter::line(double x1, double y1, double x2, double y2) {
  d->begin();
  d->painter.setPen(QPen(colourOf(foreColor), d->toDevice(std::max(drawWidth, 1) * kTwipsPerPixel)));
  d->painter.drawLine(QPointF(d->toDevice(x1), d->toDevice(y1)), QPointF(d->toDevice(x2), d->toDevice(y2)));
}

void DevicePrinter::box(double x1, double y1, double x2, double y2, bool filled, quint32 color) {
  d->begin();
  const QRectF r = QRectF(QPointF(d->toDevice(x1), d->toDevice(y1)), QPointF(d->toDevice(x2), d->toDevice(y2)))
                       .normalized();
  if (filled) d->painter.fillRect(r, colourOf(color));
  d->painter.setPen(QPen(colourOf(color), d->toDevice(std::max(drawWidth, 1) * kTwipsPerPixel)));
  d->painter.setBrush(Qt::NoBrush);
  d->painter.drawRect(r);
}

void DevicePrinter::paintPicture(const QImage& picture, double x, double y, double width, double height) {
  d->begin();
  const QSizeF own = pictureTwips(picture);
  const double w = width < 0 ? own.width() : width;
  const double h = height < 0 ? own.height() : height;
  d->painter.drawImage(QRectF(d->toDevice(x), d->toDevice(y), d->toDevice(w), d->toDevice(h)), picture);
}

void DevicePrinter::paint(double x, double y, double width, double height, const PaintFn& fn) {
  d->begin();
  if (!fn) return;
  d->painter.save();
  fn(d->painter, QRectF(d->toDevice(x), d->toDevice(y), d->toDevice(width), d->toDevice(height)));
  d->painter.restore();
}

void DevicePrinter::newPage() {
  d->begin();
  if (!d->writer->newPage()) {
    // A page the file has no room for names the file and the cause, as a
    // printout ending there does.
    const QString why = d->file ? d->file->failure() : QString();
    throw PrintError(why.isEmpty() ? QStringLiteral("The printer cannot start a new page") : d->notWritten(why));
  }
  ++d->page;
  currentX = 0;
  currentY = 0;
}

void DevicePrinter::endDoc() {
  if (!d->started) {
    d->reset(*this);
    return;
  }
  QString failure = d->finishFile();
  if (!failure.isEmpty()) {
    d->destination.clear();
  } else if (d->printerName.isEmpty()) {
    if (const QString named = nameFinishedPdf(d->partPath, d->finalPath, false); !named.isEmpty()) {
      d->destination = named;
      // A print system that did not answer took no printout: the file is
      // kept, and the printout ends as one the printer did not take.
      if (d->lookUpFailed)
        failure = d->whyPdf + QStringLiteral(". The printout was saved as\n") + d->destination;
      else
        d->notice = (d->pdfOnly ? QStringLiteral("The printout was saved as\n")
                                : d->whyPdf + QStringLiteral(": the printout was saved as\n")) +
                    d->destination;
    } else {
      d->destination = d->partPath;
      failure = QStringLiteral("The PDF file cannot be named %1: the printout was kept as\n%2")
                    .arg(d->finalPath, d->partPath);
    }
  } else {
    failure = d->submit();
  }
  d->reset(*this);
  if (!failure.isEmpty()) throw PrintError(failure);
}

void DevicePrinter::killDoc() {
  if (d->started) {
    if (d->painter.isActive()) d->painter.end();
    d->writer.reset();
    d->file.reset();
    QFile::remove(d->partPath);
  }
  d->notice.clear();
  d->reset(*this);
}

int DevicePrinter::page() const { return d->page; }
QString DevicePrinter::destination() const { return d->destination; }
QString DevicePrinter::savedNotice() const { return d->notice; }

bool DevicePrinter::writesPdf() const {
  d->prepare();
  return d->printerName.isEmpty();
}

bool DevicePrinter::inDocument() const { return d->started; }

bool hasSystemPrinter() {
  DefaultPrinter found;
  try {
    return askDefaultPrinter(found, Asker::Window) && !found.name.isEmpty();
  } catch (const std::exception&) {
    return false;  // a print system that cannot say has no printer to offer
  }
}

// ---------------------------------------------------------------- the printer in use

PrinterDevice& Printer() {
  std::shared_ptr<PrinterDevice>& p = currentPrinter();
  if (!p) {
    p = makeDefaultPrinter();
    // The printer goes with the application, before the statics.
    static const bool cleanup = [] {
      qAddPostRoutine([] { currentPrinter().reset(); });
      return true;
    }();
    (void)cleanup;
  }
  return *p;
}

void setPrinter(std::shared_ptr<PrinterDevice> printer) { currentPrinter() = std::move(printer); }

std::shared_ptr<PrinterDevice> makeDefaultPrinter() { return std::make_shared<DevicePrinter>(); }

}  // namespace vel
