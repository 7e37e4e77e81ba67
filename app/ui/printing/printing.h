// The printer as the windows use it: a page in twips with a current position,
// a font, text, lines, boxes and pictures, new pages, the end of the document
// or its abandonment. One real implementation (the default printer, or a PDF
// file when no printer is installed) and one that records for tests.
#pragma once

#include "app/ui/printing/print_error.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;
#include <memory>

namespace vel {

struct PrintFont {
  QString name = QStringLiteral("Arial");
  double size = 10;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;

  // Printable page size in twips.
  virtual double scaleWidth() const = 0;
  virtual double scaleHeight() const = 0;

  double currentX = 0;  // twips
  double currentY = 0;
  PrintFont font;
  int drawWidth = 1;           // pixels
  quint32 foreColor = 0;       // &H00BBGGRR&

  // Prints text at the current position (its top at currentY), as one line:
  // each line break in it is a blank (lineBreaksAsBlanks(), print_lines.h),
  // as the windows show a stored text, and is measured so. With newLine
  // the position goes to the start of the next line (x 0, y + text height);
  // without it, x moves on by the text's width (a trailing ";" in a print
  // statement). A line that would reach below the page starts a new page
  // first. The first output of a document starts it; after endDoc or
  // killDoc the next output starts a new document at page 1.
  virtual void print(const QString& text, bool newLine = true) = 0;
  virtual double textWidth(const QString& text) const = 0;   // twips, current font
  virtual double textHeight(const QString& text = QStringLiteral("Ag")) const = 0;
  // A line in the fore colour, drawWidth pixels (15 twips each) wide.
  virtual void line(double x1, double y1, double x2, double y2) = 0;
  virtual void box(double x1, double y1, double x2, double y2, bool filled, quint32 color) = 0;
  // Width and height in twips; -1 takes the picture's own size.
  virtual void paintPicture(const QImage& picture, double x, double y, double width = -1, double height = -1) = 0;
  // Paints into the rectangle (x, y, width, height in twips) with a painter:
  // the function draws into the target rectangle it is given, in the
  // painter's own coordinates (charts render themselves into it).
  using PaintFn = std::function<void(QPainter& painter, const QRectF& target)>;
  virtual void paint(double x, double y, double width, double height, const PaintFn& fn) = 0;
  virtual void newPage() = 0;
  virtual void endDoc() = 0;   // finishes and sends the document
  virtual void killDoc() = 0;  // abandons the document
  virtual int page() const = 0;  // page number, from 1

  // Where the last document went: the printer's name or the PDF file.
  virtual QString destination() const = 0;
  // What to tell of the last document when it went to a PDF file and not to
  // a printer (where the file is, and why); empty otherwise.
  virtual QString savedNotice() const { return {}; }
};

// One recorded printer operation.
struct PrintOp {
  enum Kind { Text, Line, Box, Picture, NewPage, EndDoc, KillDoc, Paint } kind;
  double x = 0, y = 0, x2 = 0, y2 = 0;
  QString text;
  PrintFont font;
  int page = 1;
  quint32 color = 0;    // fore colour of a line or text, colour of a box
  bool filled = false;  // a box
  int drawWidth = 1;    // a line or box
  QImage picture;       // a Paint: what was painted, 15 twips to the pixel
};

// Records every operation; text metrics are fixed so that layouts are
// predictable: a character is 120 twips wide at 10 points (scaled with the
// size), a line 240 twips high at 10 points.
class RecordingPrinter : public PrinterDevice {
 public:
  double scaleWidth() const override { return pageWidth; }
  double scaleHeight() const override { return pageHeight; }
  void print(const QString& text, bool newLine = true) override;
  double textWidth(const QString& text) const override;
  double textHeight(const QString& text = QStringLiteral("Ag")) const override;
  void line(double x1, double y1, double x2, double y2) override;
  void box(double x1, double y1, double x2, double y2, bool filled, quint32 color) override;
  void paintPicture(const QImage& picture, double x, double y, double width = -1, double height = -1) override;
  // Records the rectangle (x, y to x2, y2) and keeps the picture painted.
  void paint(double x, double y, double width, double height, const PaintFn& fn) override;
  void newPage() override;
  void endDoc() override;
  void killDoc() override;
  int page() const override { return page_; }
  QString destination() const override { return QStringLiteral("recording"); }

  // The texts printed, in order; and those of one page.
  QStringList texts() const;
  QStringList pageTexts(int page) const;
  int pagesEnded() const;  // documents finished with endDoc
  bool killed() const;     // a document was abandoned with killDoc

  QList<PrintOp> ops;
  double pageWidth = 11906 - 2 * 360;  // A4 less margins, twips
  double pageHeight = 16838 - 2 * 360;

 private:
  void finishDocument(PrintOp::Kind kind);
  int page_ = 1;
};

// The picture's own size in twips (its resolution, else 15 twips a pixel).
QSizeF pictureTwips(const QImage& picture);

// The real printer: the system's default printer as the print system names
// it when a document begins, on its default paper, upright (a paper smaller
// than A4 gets the A4 page shrunk to fit, so that every printout keeps the
// pages it has on A4); or, when none is
// installed, the print system does not answer (or PdfFile is asked for), an
// A4 PDF file "Veltranor yyyy-MM-dd HHmmss.pdf" in the settings' PdfFolder,
// never overwriting a file. A PDF is written under a ".part" name and takes
// its own name at endDoc; killDoc removes it. A document for the printer is
// handed to the print system at endDoc; when the print system refuses it or
// does not answer in time, endDoc keeps it as a PDF file in the PdfFolder and
// throws a PrintError that names the printer, the cause and the file. A
// print system that does not say which printer is the default (no answer in
// time, or an error) took no printout either: the PDF file is kept and endDoc
// throws the same way.
class DevicePrinter : public PrinterDevice {
 public:
  enum class Target { DefaultPrinter, PdfFile };
  explicit DevicePrinter(Target target = Target::DefaultPrinter);
  ~DevicePrinter() override;  // finishes a document still open

  double scaleWidth() const override;
  double scaleHeight() const override;
  void print(const QString& text, bool newLine = true) override;
  double textWidth(const QString& text) const override;
  double textHeight(const QString& text = QStringLiteral("Ag")) const override;
  void line(double x1, double y1, double x2, double y2) override;
  void box(double x1, double y1, double x2, double y2, bool filled, quint32 color) override;
  void paintPicture(const QImage& picture, double x, double y, double width = -1, double height = -1) override;
  void paint(double x, double y, double width, double height, const PaintFn& fn) override;
  void newPage() override;
  void endDoc() override;
  void killDoc() override;
  int page() const override;
  QString destination() const override;
  QString savedNotice() const override;

  bool writesPdf() const;  // the next document goes to a PDF file
  bool inDocument() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// True when the print system names a default printer (within its time limit).
bool hasSystemPrinter();

// The printer in use. By default a printer on the system's default printer,
// or writing a PDF file into the settings' PdfFolder when none is installed.
PrinterDevice& Printer();
// Tests put their own printer in place (nullptr restores the default).
void setPrinter(std::shared_ptr<PrinterDevice> printer);
// A fresh default printer (for a new document).
std::shared_ptr<PrinterDevice> makeDefaultPrinter();

}  // namespace vel
