#include "tests/support/window_test.h"

#include "app/ui/input/event_rules.h"
#include "app/ui/main_window.h"
#include "app/ui/printing/print_system.h"
#include "app/ui/printing/printing.h"
#include "app/ui/seams/window_hooks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testenv {

namespace {

// An open lock file of a display, held until the program ends; -1 when it
// cannot be opened.
int displayLock(const QString& display) {
  QString key = display;
  key.replace(QLatin1Char(':'), QLatin1Char('_')).replace(QLatin1Char('/'), QLatin1Char('_'));
  const QByteArray path =
      QFile::encodeName(systemTemporaryFolder() + QStringLiteral("/veltranor-test-display") + key + ".lock");
  return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

// Checks the seam once a test has ended (end events reach a listener added
// last before the printer, so the failure still counts for that test).
class SeamLeftovers : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { finishSeam(); }
};

}  // namespace

bool holdTestDisplay() {
  QStringList displays = QString::fromLocal8Bit(qgetenv("VELTRANOR_TEST_DISPLAYS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (displays.isEmpty() && !qgetenv("DISPLAY").isEmpty()) displays << QString::fromLocal8Bit(qgetenv("DISPLAY"));
  if (displays.isEmpty()) return false;
  QList<int> locks;
  for (const QString& d : displays) locks << displayLock(d);
  int chosen = -1;
  for (qsizetype i = 0; i < displays.size() && chosen < 0; ++i)
    if (locks[i] >= 0 && ::flock(locks[i], LOCK_EX | LOCK_NB) == 0) chosen = int(i);
  if (chosen < 0) {
    // All in use: wait for one, a different one for each program.
    chosen = int(::getpid() % displays.size());
    if (locks[chosen] >= 0 && ::flock(locks[chosen], LOCK_EX) != 0) return false;
  }
  for (qsizetype i = 0; i < locks.size(); ++i)
    if (i != chosen && locks[i] >= 0) ::close(locks[i]);
  // The chosen lock stays open (and held) until the program ends.
  return ::setenv("DISPLAY", displays[chosen].toLocal8Bit().constData(), 1) == 0;
}

void finishSeam() {
  for (const QString& what : vel::seam::leftovers()) ADD_FAILURE() << what.toStdString();
  vel::seam::reset();
}

void afterApplication() {
  afterCoreApplication();
  vel::installEventRules();  // the keys, wheel and ending as the program has them
  vel::seam::setScripted(true);
  vel::seam::setStrictHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
  addResetStep([] { vel::seam::reset(); });
  addResetStep([] { vel::setQuitHook({}); });
  // No window hook and no main window carries over from one test to the next.
  addResetStep([] {
    vel::hooks::windowHooks() = {};
    vel::setMainWindow(nullptr);
  });
  // No test reaches the machine's own print system: each starts with one
  // that has no printer installed.
  const auto noPrinter = [] {
    vel::setPrintSystem(std::make_shared<vel::RecordingPrintSystem>());
    vel::setPrintAnswerLimitMs(30000);
    vel::setPrinterLookUpProgram(QString());
    vel::setPrinter(nullptr);
  };
  noPrinter();
  addResetStep(noPrinter);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SeamLeftovers);
}

QString printedToPdf(const QString& file) {
  if (!QFile::exists(file)) {
    ADD_FAILURE() << "no printout at " << file.toStdString();
    return QString();
  }
  const QList<vel::seam::ShownMessage> shown = vel::seam::shown();
  if (shown.size() != 1) {
    ADD_FAILURE() << shown.size() << " boxes shown, not the one that says where the printout went";
    return QString();
  }
  EXPECT_EQ(shown.last().title, QStringLiteral("Printout"));
  if (!shown.last().prompt.endsWith(file)) {
    ADD_FAILURE() << "the box does not name the printout: " << shown.last().prompt.toStdString();
    return QString();
  }
  return pdfText(file);
}

PdfInk pdfInk(const QString& file) {
  // Drawn at two pixels to the point, in grey: a pixel darker than mid-grey
  // is ink.
  constexpr double kPixelsPerPoint = 2;
  QTemporaryDir pages;
  QProcess draw;
  draw.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(72 * kPixelsPerPoint),
                                          QStringLiteral("-gray"), file, pages.filePath(QStringLiteral("page"))});
  if (!pages.isValid() || !draw.waitForFinished(60000) || draw.exitCode() != 0) {
    ADD_FAILURE() << "pdftoppm cannot draw " << file.toStdString();
    return {};
  }
  PdfInk ink;
  const QStringList drawn = QDir(pages.path()).entryList({QStringLiteral("page*.pgm")}, QDir::Files);
  if (drawn.isEmpty()) ADD_FAILURE() << "no page drawn of " << file.toStdString();
  for (const QString& name : drawn) {
    const QImage page = QImage(pages.filePath(name)).convertToFormat(QImage::Format_Grayscale8);
    if (page.isNull()) {
      ADD_FAILURE() << "a page of " << file.toStdString() << " cannot be read";
      return {};
    }
    ink.pageWidth = std::max(ink.pageWidth, page.width() / kPixelsPerPoint);
    ink.pageHeight = std::max(ink.pageHeight, page.height() / kPixelsPerPoint);
    for (int y = 0; y < page.height(); ++y) {
      const uchar* row = page.constScanLine(y);
      for (int x = 0; x < page.width(); ++x) {
        if (row[x] >= 128) continue;
        const double left = x / kPixelsPerPoint, top = y / kPixelsPerPoint;
        if (ink.right < 0) {
          ink.left = left;
          ink.top = top;
        }
        ink.left = std::min(ink.left, left);
        ink.top = std::min(ink.top, top);
        ink.right = std::max(ink.right, left + 1 / kPixelsPerPoint);
        ink.bottom = std::max(ink.bottom, top + 1 / kPixelsPerPoint);
      }
    }
  }
  return ink;
}

}  // namespace testenv
