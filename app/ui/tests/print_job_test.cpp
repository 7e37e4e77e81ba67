// Painting into the print layer with a painter, and the one print-job runner
// that abandons a failed job.
#include "app/core/settings.h"
#include "app/ui/print_job.h"
#include "app/ui/printing.h"
#include "app/ui/ui_seam.h"
#include "tests/support/window_test.h"

#include <QPainter>
#include <QProcess>

#include <stdexcept>

using namespace vel;

namespace {

void paintRedHalf(QPainter& p, const QRectF& target) {
  p.fillRect(QRectF(target.topLeft(), QSizeF(target.width() / 2, target.height())), Qt::red);
  p.drawText(target, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("CHART MARK"));
}

TEST(PrintPainting, TheRecordingPrinterKeepsTheRectangleAndThePicture) {
  RecordingPrinter p;
  p.newPage();
  p.paint(300, 600, 1500, 750, paintRedHalf);
  ASSERT_EQ(p.ops.size(), 2);
  const PrintOp& op = p.ops.last();
  EXPECT_EQ(op.kind, PrintOp::Paint);
  EXPECT_EQ(op.page, 2);
  EXPECT_EQ(QRectF(QPointF(op.x, op.y), QPointF(op.x2, op.y2)), QRectF(300, 600, 1500, 750));
  ASSERT_EQ(op.picture.size(), QSize(100, 50));  // 15 twips to the pixel
  EXPECT_EQ(op.picture.pixelColor(10, 25), QColor(Qt::red));
  EXPECT_EQ(op.picture.pixelColor(60, 5), QColor(Qt::white));
}

class PrintJob : public testenv::WindowTest {};

TEST_F(PrintJob, AFailedJobIsAbandonedAndItsErrorShown) {
  RecordingPrinter p;
  QStringList steps;
  EXPECT_TRUE(runPrintJob(p, [&] {
    p.print("done");
    p.endDoc();
  }, [&] { steps << "failure"; }));
  EXPECT_FALSE(p.killed());
  EXPECT_TRUE(steps.isEmpty());
  EXPECT_TRUE(seam::shown().isEmpty());

  const struct {
    std::function<void()> fail;
    const char* box;
  } cases[] = {
      {[] { throw store::StoreError(3021, "No current record."); }, "Number: 3021\nDescription: No current record."},
      {[] { throw PrintError("The printer cannot start a new page"); },
       "Number: 482\nDescription: The printer cannot start a new page"},
      {[] { throw std::runtime_error("out of paper"); }, "Number: 482\nDescription: out of paper"},
  };
  for (const auto& c : cases) {
    seam::clearShown();
    seam::queueAnswer(vbOK);
    RecordingPrinter q;
    bool killedBeforeFailure = true;
    EXPECT_FALSE(runPrintJob(q, [&] {
      q.print("first line");
      c.fail();
    }, [&] { killedBeforeFailure = q.killed(); }));
    EXPECT_FALSE(killedBeforeFailure);  // the window's own step comes first
    EXPECT_TRUE(q.killed());
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_EQ(seam::last().prompt, c.box);
    EXPECT_EQ(seam::last().style, vbOKOnly);
    EXPECT_EQ(seam::last().title, kAppTitle);  // no title of its own
  }
}

TEST_F(PrintJob, TheDevicePrinterReallyPaints) {
  const auto dir = testenv::scratch();
  settings::set(QString::fromLatin1(settings::kPdfFolder), dir->path());
  DevicePrinter p(DevicePrinter::Target::PdfFile);
  p.print("Graph page");
  p.paint(500, 1000, 6000, 3000, paintRedHalf);
  p.endDoc();
  QProcess pdftotext;
  pdftotext.start("pdftotext", {p.destination(), "-"});
  ASSERT_TRUE(pdftotext.waitForFinished(20000));
  const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
  EXPECT_TRUE(text.contains("Graph page")) << text.toStdString();
  EXPECT_TRUE(text.contains("CHART MARK")) << text.toStdString();
}

}  // namespace
