// Painting into the print layer with a painter, and the one print-job runner
// that abandons a failed job.
#include "app/core/settings.h"
#include "app/ui/printing/print_job.h"
#include "app/ui/printing/print_system.h"
#include "app/ui/printing/printing.h"
#include "app/ui/seams/ui_seam.h"
#include "tests/support/window_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <stdexcept>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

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
  // The window's own step at the end comes before the box that tells where
  // the printout went: its busy sign is down by then.
  struct SavedPrinter : RecordingPrinter {
    QString savedNotice() const override { return QStringLiteral("The printout was saved as\n/x.pdf"); }
  } p;
  // The pointer is busy while the printout is made (a long one takes a
  // while), and down again before the window's own step and any box.
  const auto pointer = [] {
    const QCursor* shown = QGuiApplication::overrideCursor();
    return !shown ? QStringLiteral("normal") : shown->shape() == Qt::WaitCursor ? QStringLiteral("busy")
                                                                                : QStringLiteral("other");
  };
  ASSERT_EQ(pointer(), "normal");
  QStringList steps;
  seam::queueAnswer(vbOK);
  EXPECT_TRUE(runPrintJob(p, [&] {
    steps << "printing, pointer " + pointer();
    p.print("done");
    p.endDoc();
  }, [&] { steps << QStringLiteral("ended, boxes shown: %1, pointer ").arg(seam::shown().size()) + pointer(); }));
  EXPECT_FALSE(p.killed());
  EXPECT_EQ(steps, QStringList({"printing, pointer busy", "ended, boxes shown: 0, pointer normal"}));
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, "Printout");
  seam::clearShown();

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
    QString pointerAtEnd;
    EXPECT_FALSE(runPrintJob(q, [&] {
      q.print("first line");
      c.fail();
    }, [&] {
      killedBeforeFailure = q.killed();
      pointerAtEnd = pointer();
    }));
    EXPECT_FALSE(killedBeforeFailure);  // the window's own step comes first
    EXPECT_EQ(pointerAtEnd, "normal");
    EXPECT_EQ(pointer(), "normal");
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

// The default printer through a print system that takes, refuses, never
// answers or has no printer at all; each printout a short job run as the
// windows run theirs.
class PrintSystemJob : public testenv::WindowTest {
 protected:
  void SetUp() override {
    testenv::WindowTest::SetUp();
    dir = testenv::scratch();
    folder = dir->path() + "/printouts";
    settings::set(QString::fromLatin1(settings::kPdfFolder), folder);
    setPrintSystem(system);
  }
  void TearDown() override {
    system->release();
    testenv::WindowTest::TearDown();
  }
  // One printout of a line of text; true when it printed.
  bool printLine(DevicePrinter& p, const QString& text) {
    return runPrintJob(p, [&] {
      p.print(text);
      p.endDoc();
    });
  }
  QStringList pdfs() const { return QDir(folder).entryList({"*.pdf"}, QDir::Files); }
  static QString pdfInfo(const QString& path) {
    QProcess info;
    info.start("pdfinfo", {path});
    return info.waitForFinished(20000) ? QString::fromUtf8(info.readAllStandardOutput()) : QString();
  }
  static QString saved(const QByteArray& pdf) {
    auto out = testenv::scratch();
    const QString path = out->filePath("job.pdf");
    testenv::writeFile(path, pdf);
    return testenv::pdfText(path) + pdfInfo(path);
  }

  std::shared_ptr<RecordingPrintSystem> system = std::make_shared<RecordingPrintSystem>();
  std::unique_ptr<QTemporaryDir> dir;
  QString folder;
};

TEST_F(PrintSystemJob, APrintoutCountsAsPrintedOnlyWhenThePrinterTookIt) {
  system->setPrinter("Office");
  DevicePrinter p;
  EXPECT_TRUE(printLine(p, "Taken page"));
  EXPECT_TRUE(seam::shown().isEmpty());
  ASSERT_EQ(system->jobs().size(), 1);
  EXPECT_EQ(system->jobs()[0].printer, "Office");
  EXPECT_TRUE(saved(system->jobs()[0].pdf).contains("Taken page"));
  EXPECT_EQ(p.destination(), "Office");
  EXPECT_TRUE(pdfs().isEmpty());

  // Refused: one box names the printer and the spooler's answer, and the
  // printout is kept as a PDF file.
  system->setSubmit(RecordingPrintSystem::Answer::Refuse, "lp: Destination \"Office\" is not accepting jobs.");
  seam::queueAnswer(vbOK);
  EXPECT_FALSE(printLine(p, "Refused page"));
  ASSERT_EQ(pdfs().size(), 1);
  const QString kept = QDir(folder).filePath(pdfs().first());
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().prompt, "Number: 482\nDescription: The printer Office did not take the printout (lp: "
                                 "Destination \"Office\" is not accepting jobs). The printout was saved as\n" +
                                     kept);
  EXPECT_EQ(seam::last().style, vbOKOnly);
  EXPECT_TRUE(testenv::pdfText(kept).contains("Refused page"));
  EXPECT_EQ(system->jobs().size(), 1);
  // It has the mode of any file the user makes there, as a PDF printout has.
  const QString usual = QDir(folder).filePath("usual");
  testenv::writeFile(usual, "x");
  EXPECT_EQ(QFileInfo(kept).permissions(), QFileInfo(usual).permissions());
}

TEST_F(PrintSystemJob, ASpoolerThatDoesNotAnswerEndsInABoxWithinTheTimeLimit) {
  setPrintAnswerLimitMs(2000);
  // It takes the document but answers only after the wait: the printout may
  // well be printed, and the box says so rather than that it was not; the
  // PDF file is kept.
  system->setPrinter("Office");
  system->setSubmit(RecordingPrintSystem::Answer::Late);
  DevicePrinter p;
  seam::queueAnswer(vbOK);
  EXPECT_FALSE(printLine(p, "Stalled page"));
  ASSERT_EQ(pdfs().size(), 1);
  const QString kept = QDir(folder).filePath(pdfs().first());
  EXPECT_EQ(seam::last().prompt, "Number: 482\nDescription: The printer Office did not answer within 2 seconds; the "
                                 "printout may have reached it all the same: check the printer before printing it "
                                 "again. The printout was saved as\n" + kept);
  EXPECT_TRUE(testenv::pdfText(kept).contains("Stalled page"));
  ASSERT_EQ(system->jobs().size(), 1);  // it did reach the printer
  EXPECT_TRUE(saved(system->jobs()[0].pdf).contains("Stalled page"));
  system->setSubmit(RecordingPrintSystem::Answer::Take);

  // It does not even say which printer is the default: the printout is kept
  // as a PDF file, and the error box names the printer last found. Nothing
  // was printed, so the job did not print.
  system->setLookUp(RecordingPrintSystem::Answer::Stall);
  seam::clearShown();
  seam::queueAnswer(vbOK);
  EXPECT_FALSE(printLine(p, "Unanswered look-up"));
  ASSERT_EQ(pdfs().size(), 2);
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().prompt, "Number: 482\nDescription: The printer Office did not answer within 2 seconds. "
                                 "The printout was saved as\n" + p.destination());
  EXPECT_TRUE(testenv::pdfText(p.destination()).contains("Unanswered look-up"));
  EXPECT_EQ(system->jobs().size(), 1);
}

// No thread of the program outlives it: a question that ended is joined at
// the next one, and one still waiting on a spooler that does not answer is
// stopped and waited for when the application ends.
TEST_F(PrintSystemJob, NoQuestionToThePrintSystemOutlivesTheProgram) {
  endPrintSystemQuestions();
  system->setPrinter("Office");
  DefaultPrinter found;
  ASSERT_TRUE(askDefaultPrinter(found, Asker::Window));
  EXPECT_EQ(found.name, "Office");
  ASSERT_TRUE(askDefaultPrinter(found, Asker::Window));
  EXPECT_EQ(printSystemThreads(), 1);  // the first joined, the second ended

  system->setLookUp(RecordingPrintSystem::Answer::Stall);
  setPrintAnswerLimitMs(200);
  EXPECT_FALSE(askDefaultPrinter(found, Asker::Window));
  EXPECT_FALSE(askDefaultPrinter(found, Asker::Window));
  EXPECT_EQ(printSystemThreads(), 2);  // both still waiting
  EXPECT_EQ(system->lookUps(), 4);
  endPrintSystemQuestions();  // as the application does when it ends
  EXPECT_EQ(printSystemThreads(), 0);
}

// The system's own print system asks a program of its own for the default
// printer: its answer is read, its failure said, and one that does not
// answer (a spooler that does not) is ended when the program ends, so that
// nothing is left waiting on it.
TEST_F(PrintSystemJob, TheSystemsLookUpRunsInAProcessThatIsEndedWhenItDoesNotAnswer) {
  endPrintSystemQuestions();
  const QByteArray lpdest = qgetenv("LPDEST");
  const auto restore = qScopeGuard([&] {
    endPrintSystemQuestions();
    setPrinterLookUpProgram(QString());
    setPrintAnswerLimitMs(30000);
    if (lpdest.isNull()) qunsetenv("LPDEST");
    else qputenv("LPDEST", lpdest);
  });
  auto tools = testenv::scratch();
  auto lookUp = [&](const char* name, const QByteArray& body) {
    const QString path = tools->filePath(QString::fromLatin1(name));
    testenv::writeFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setPrinterLookUpProgram(path);
    setPrintSystem(nullptr);  // the system's own
  };
  DefaultPrinter found;

  const QByteArray letter = QByteArray::number(int(QPageSize::Letter));
  lookUp("answers", "[ \"$1\" = --default-printer ] || exit 9\n"
                    "printf 'name=Lab One\\npaper=" + letter + " 612 792\\nmargins=36 18.5 36 40\\n"
                    "location=Room 2, north wall\\n'\n");
  ASSERT_TRUE(askDefaultPrinter(found, Asker::Window));
  EXPECT_EQ(found.name, "Lab One");
  EXPECT_EQ(found.paper.id(), QPageSize::Letter);
  EXPECT_EQ(found.margins, QMarginsF(36, 18.5, 36, 40));
  EXPECT_EQ(found.location, "Room 2, north wall");
  EXPECT_TRUE(found.missing.isEmpty());

  lookUp("custom", "printf 'name=Plotter\\npaper=" + QByteArray::number(int(QPageSize::Custom)) + " 300 400\\n'\n");
  ASSERT_TRUE(askDefaultPrinter(found, Asker::Window));
  EXPECT_EQ(found.paper.size(QPageSize::Point), QSizeF(300, 400));
  EXPECT_TRUE(found.margins.isNull());  // not said: the printer's own margin is not known

  qputenv("LPDEST", "Gone");
  lookUp("none", "exit 0\n");
  ASSERT_TRUE(askDefaultPrinter(found, Asker::Window));
  EXPECT_TRUE(found.name.isEmpty());
  EXPECT_EQ(found.missing, "Gone");

  // Printers installed, none of them the default.
  lookUp("installed", "printf 'installed=Lab One\\ninstalled=Office\\n'\n");
  ASSERT_TRUE(askDefaultPrinter(found, Asker::Window));
  EXPECT_TRUE(found.name.isEmpty());
  EXPECT_EQ(found.missing, "Gone");
  EXPECT_EQ(found.installed, QStringList({"Lab One", "Office"}));

  lookUp("fails", "echo 'the print system cannot be reached' >&2\nexit 3\n");
  try {
    askDefaultPrinter(found, Asker::Window);
    ADD_FAILURE() << "no error";
  } catch (const PrintError& e) {
    EXPECT_EQ(e.description(), "the print system cannot be reached");
  }

  const QString pidFile = tools->filePath("pid");
  lookUp("frozen", "echo $$ > '" + QFile::encodeName(pidFile) + "'\nexec sleep 600\n");
  setPrintAnswerLimitMs(300);
  EXPECT_FALSE(askDefaultPrinter(found, Asker::Window));
  ASSERT_TRUE(QTest::qWaitFor([&] { return testenv::readFile(pidFile).endsWith('\n'); }, 60000));
  const pid_t pid = pid_t(testenv::readFile(pidFile).trimmed().toInt());
  ASSERT_GT(pid, 0);
  EXPECT_EQ(printSystemThreads(), 1);
  endPrintSystemQuestions();  // as the application does when it ends
  EXPECT_EQ(printSystemThreads(), 0);
  EXPECT_EQ(::kill(pid, 0), -1);  // ended and gone
  EXPECT_EQ(errno, ESRCH);
}

TEST_F(PrintSystemJob, TheDefaultPrinterIsLookedUpForEachPrintout) {
  DevicePrinter p;
  const struct {
    QString printer;  // the default printer when the printout begins
    bool toPrinter;
  } steps[] = {{"", false}, {"Office", true}, {"Lab", true}, {"", false}};
  int jobs = 0;
  for (const auto& step : steps) {
    system->setPrinter(step.printer);
    seam::clearShown();
    if (!step.toPrinter) seam::queueAnswer(vbOK);
    EXPECT_TRUE(printLine(p, "Page for " + step.printer));
    if (step.toPrinter) {
      EXPECT_TRUE(seam::shown().isEmpty());
      ASSERT_EQ(system->jobs().size(), ++jobs);
      EXPECT_EQ(system->jobs().last().printer, step.printer);
    } else {
      ASSERT_EQ(seam::shown().size(), 1);
      EXPECT_EQ(seam::last().prompt,
                "No printer can be reached (none is installed, or the print system is not running): the printout "
                "was saved as\n" + p.destination());
    }
  }
  EXPECT_EQ(system->lookUps(), 4);
  EXPECT_EQ(pdfs().size(), 2);
}

// A default printer chosen by name that the print system does not know (it
// was deleted) is named in the box, not taken for no printer at all.
TEST_F(PrintSystemJob, AChosenDefaultPrinterThatIsGoneIsNamed) {
  const QByteArray lpdest = qgetenv("LPDEST"), printerVar = qgetenv("PRINTER");
  qunsetenv("LPDEST");
  qunsetenv("PRINTER");
  EXPECT_EQ(chosenDefaultPrinter(), "");
  ASSERT_TRUE(QDir().mkpath(QDir::homePath() + "/.cups"));
  testenv::writeFile(QDir::homePath() + "/.cups/lpoptions", "Dest Lab media=A4\nDefault Gone/draft sides=one-sided\n");
  EXPECT_EQ(chosenDefaultPrinter(), "Gone");
  qputenv("PRINTER", "lp");  // no choice
  EXPECT_EQ(chosenDefaultPrinter(), "Gone");
  qputenv("PRINTER", "Front");
  EXPECT_EQ(chosenDefaultPrinter(), "Front");
  qputenv("LPDEST", "Back/one");
  EXPECT_EQ(chosenDefaultPrinter(), "Back");
  QFile::remove(QDir::homePath() + "/.cups/lpoptions");
  for (const auto& [name, was] : {std::pair{"LPDEST", lpdest}, std::pair{"PRINTER", printerVar}}) {
    if (was.isNull())
      qunsetenv(name);
    else
      qputenv(name, was);
  }

  // It took no printout: the PDF file is kept, and the printout did not go.
  system->setMissingDefault("Gone");
  DevicePrinter p;
  seam::queueAnswer(vbOK);
  EXPECT_FALSE(printLine(p, "To no printer"));
  EXPECT_EQ(seam::last().prompt, "Number: 482\nDescription: The default printer Gone cannot be found (it was deleted, "
                                 "or the print system is not running). The printout was saved as\n" +
                                     p.destination());
  EXPECT_TRUE(testenv::pdfText(p.destination()).contains("To no printer"));
}

// On a full disk a printout is not written whole: the box says so (never
// that it was saved), and no empty or cut-off file is left, nor handed to
// the printer.
TEST_F(PrintSystemJob, APrintoutThatCannotBeWrittenSaysSoAndLeavesNoFile) {
  // The printer's files are made in the temporary folder: this test's own,
  // so that other test programs printing at the same time are not counted.
  const auto tmp = testenv::scratch();
  const QByteArray tmpWas = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(tmp->path()));
  const auto restoreTmp = qScopeGuard([&] {
    if (tmpWas.isEmpty())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", tmpWas);
  });
  ASSERT_EQ(QDir::tempPath(), tmp->path());
  const auto printerFiles = [] {
    return QDir::temp().entryList({"veltranor-print-*"}, QDir::Files).size();
  };
  const qsizetype before = printerFiles();
  const struct {
    QString printer;  // the default printer; none: a PDF file
    int pages;
    QString box;
  } cases[] = {
      {"", 1, "Number: 482\nDescription: The PDF file cannot be written: " + folder + "/Veltranor "},
      {"Office", 1, "Number: 482\nDescription: The printout for the printer Office cannot be written: "},
      // The disk fills up before a later page.
      {"", 3, "Number: 482\nDescription: The PDF file cannot be written: " + folder + "/Veltranor "},
      {"Office", 3, "Number: 482\nDescription: The printout for the printer Office cannot be written: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pages);
    system->setPrinter(c.printer);
    DevicePrinter p;
    seam::clearShown();
    seam::queueAnswer(vbOK);
    {
      testenv::FileSizeLimit full(2048);
      EXPECT_FALSE(runPrintJob(p, [&] {
        for (int page = 1; page <= c.pages; ++page) {
          if (page > 1) p.newPage();
          for (int line = 0; line < 40; ++line) p.print(QStringLiteral("Page %1, a line that does not fit").arg(page));
        }
        p.endDoc();
      }));
    }
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_TRUE(seam::last().prompt.startsWith(c.box)) << seam::last().prompt.toStdString();
    EXPECT_TRUE(seam::last().prompt.endsWith("(File too large)")) << seam::last().prompt.toStdString();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << QDir(folder).entryList().join(" ").toStdString();
    EXPECT_EQ(printerFiles(), before);
    EXPECT_TRUE(system->jobs().isEmpty());
  }
  // With room again the same printer writes the whole file.
  system->setPrinter("");
  DevicePrinter p;
  seam::queueAnswer(vbOK);
  EXPECT_TRUE(printLine(p, "Room again"));
  EXPECT_TRUE(testenv::pdfText(p.destination()).contains("Room again"));
}

TEST_F(PrintSystemJob, ThePrinterGetsItsOwnPaperUprightAndAPdfIsA4) {
  const struct {
    QPageSize paper;
    const char* size;
    double widthTwips, heightTwips;  // the page laid out on: A4 shrunk onto a smaller paper
  } cases[] = {
      {QPageSize(QPageSize::Letter), "612 x 792 pts", 11906, 16838},
      {QPageSize(QPageSize::A4), "595 x 842 pts", 11906, 16838},
      {QPageSize(QPageSize::Legal), "612 x 1008 pts", 12240, 20160},
  };
  for (const auto& c : cases) {
    auto system = std::make_shared<RecordingPrintSystem>();
    setPrintSystem(system);
    system->setPrinter("Office", c.paper);
    DevicePrinter p;
    EXPECT_NEAR(p.scaleWidth(), c.widthTwips - 720, 20);
    EXPECT_NEAR(p.scaleHeight(), c.heightTwips - 720, 20);
    EXPECT_TRUE(printLine(p, "On the printer's paper"));
    ASSERT_EQ(system->jobs().size(), 1);
    EXPECT_EQ(system->jobs()[0].paper.id(), c.paper.id());
    const QString out = saved(system->jobs()[0].pdf);
    EXPECT_TRUE(out.contains(QString("Page size:       ") + c.size)) << out.toStdString();
    EXPECT_TRUE(out.contains("Page rot:        0")) << out.toStdString();
  }
  setPrintSystem(system);  // no printer: a PDF file on A4
  seam::queueAnswer(vbOK);
  DevicePrinter p;
  EXPECT_TRUE(printLine(p, "On A4"));
  EXPECT_TRUE(pdfInfo(p.destination()).contains("Page size:       595 x 842 pts"));
}

// Every page is laid inside the printable area the printer declares on its
// paper, however small (the page shrunk into it); where it declares none, or
// an area that does not lie on the paper, inside a quarter inch all round. Text
// down to the foot of the page, a line and a box across the full width:
// no ink in the margins, and the printout keeps the pages it has on A4.
TEST_F(PrintSystemJob, EveryPageIsLaidInsideThePrintersPrintableArea) {
  const struct {
    QMarginsF margins;   // declared, points
    QMarginsF inkAfter;  // where the ink may begin
  } cases[] = {
      {QMarginsF(36, 36, 36, 36), QMarginsF(36, 36, 36, 36)},  // an A4 queue: ImageableArea "36 36 559 806"
      {QMarginsF(54, 72, 30, 90), QMarginsF(54, 72, 30, 90)},
      {QMarginsF(), QMarginsF(18, 18, 18, 18)},                 // none declared
      // A small area: ImageableArea "280 380 315 462", 35 by 82 points.
      {QMarginsF(280, 380, 280, 380), QMarginsF(280, 380, 280, 380)},
      {QMarginsF(0, 0, 560, 0), QMarginsF(0, 0, 560, 0)},
      // Areas that do not lie on the paper: a quarter inch all round.
      {QMarginsF(300, 36, 300, 36), QMarginsF(18, 18, 18, 18)},
      {QMarginsF(36, 421, 36, 421), QMarginsF(18, 18, 18, 18)},
      {QMarginsF(-10, 36, 36, 36), QMarginsF(18, 18, 18, 18)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("declared %1 %2 %3 %4")
                     .arg(c.margins.left())
                     .arg(c.margins.top())
                     .arg(c.margins.right())
                     .arg(c.margins.bottom())
                     .toStdString());
    auto own = std::make_shared<RecordingPrintSystem>();
    setPrintSystem(own);
    own->setPrinter("Narrow", QPageSize(QPageSize::A4));
    own->setMargins(c.margins);
    DevicePrinter p;
    int lines = 0;
    ASSERT_TRUE(runPrintJob(p, [&] {
      p.font.name = "Courier New";
      const double height = p.scaleHeight(), width = p.scaleWidth();
      p.line(0, 0, width, 0);
      while (p.page() == 1) {
        p.print(QString(80, QLatin1Char('W')));
        ++lines;
      }
      p.box(0, height - 600, width, height, true, 0);
      p.endDoc();
    }));
    EXPECT_EQ(lines, 72);  // as many as on A4 with a quarter inch all round
    ASSERT_EQ(own->jobs().size(), 1);
    const auto out = testenv::scratch();
    const QString pdf = out->filePath("job.pdf");
    testenv::writeFile(pdf, own->jobs()[0].pdf);
    EXPECT_EQ(testenv::pdfText(pdf).count('\f'), 2);
    const testenv::PdfInk ink = testenv::pdfInk(pdf);
    const QRectF area = QRectF(0, 0, 595, 842).marginsRemoved(c.inkAfter);
    const std::string seen = QStringLiteral("ink %1,%2 to %3,%4").arg(ink.left).arg(ink.top).arg(ink.right)
                                 .arg(ink.bottom).toStdString();
    EXPECT_GE(ink.left, area.left() - 0.5) << seen;
    EXPECT_GE(ink.top, area.top() - 0.5) << seen;
    EXPECT_LE(ink.right, area.right() + 0.5) << seen;
    EXPECT_LE(ink.bottom, area.bottom() + 0.5) << seen;
    // The area is used from its top, the page centred across it.
    EXPECT_LE(ink.top, area.top() + 2) << seen;
    EXPECT_NEAR(ink.left - area.left(), area.right() - ink.right, 2) << seen;
  }
  setPrintSystem(system);
}

// What the box says when the printer does not take the printout, and where
// the printout is: a print system that stopped answering is named as such,
// a folder for printouts that cannot be used is named with the file kept in
// the temporary folder, and a temporary folder that cannot be used leaves
// the printout in the folder for printouts.
TEST_F(PrintSystemJob, AFailedPrintoutSaysWhatIsKnownAndWhereItIs) {
  const auto tmp = testenv::scratch();
  const QByteArray tmpWas = qgetenv("TMPDIR");
  const auto useTmp = [](const QString& path) { qputenv("TMPDIR", QFile::encodeName(path)); };
  const auto restoreTmp = qScopeGuard([&] {
    if (tmpWas.isEmpty())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", tmpWas);
  });
  const QString plainFile = tmp->filePath("plain file");
  testenv::writeFile(plainFile, "x");
  useTmp(tmp->path());
  system->setPrinter("Office");
  DevicePrinter p;

  // The print system stopped after the look-up: its refusal names a cause
  // that is not the one.
  system->setSubmit(RecordingPrintSystem::Answer::Refuse, "lp: The printer or class does not exist.");
  system->setRunning(false);
  seam::queueAnswer(vbOK);
  EXPECT_FALSE(printLine(p, "Stopped"));
  ASSERT_EQ(pdfs().size(), 1);
  EXPECT_EQ(seam::last().prompt, "Number: 482\nDescription: The print system stopped answering before the printer "
                                 "Office took the printout (lp: The printer or class does not exist). The printout "
                                 "was saved as\n" + QDir(folder).filePath(pdfs().first()));
  system->setRunning(true);

  // A folder for printouts that cannot be used: the box names it, and the
  // file in the temporary folder.
  settings::set(QString::fromLatin1(settings::kPdfFolder), plainFile + "/printouts");
  seam::queueAnswer(vbOK);
  EXPECT_FALSE(printLine(p, "Kept in the temporary folder"));
  EXPECT_EQ(QFileInfo(p.destination()).absolutePath(), tmp->path());
  EXPECT_EQ(seam::last().prompt, "Number: 482\nDescription: The printer Office did not take the printout (lp: The "
                                 "printer or class does not exist). The folder for printouts " + plainFile +
                                     "/printouts cannot be used: the printout was saved in the temporary folder as\n" +
                                     p.destination());
  EXPECT_TRUE(testenv::pdfText(p.destination()).contains("Kept in the temporary folder"));
  settings::set(QString::fromLatin1(settings::kPdfFolder), folder);

  // A temporary folder that cannot be used: the printout is written in the
  // folder for printouts, printed from there, and kept there when refused.
  useTmp(plainFile);
  seam::queueAnswer(vbOK);
  EXPECT_FALSE(printLine(p, "Refused, no temporary folder"));
  ASSERT_EQ(pdfs().size(), 2);
  EXPECT_EQ(QFileInfo(p.destination()).absolutePath(), QFileInfo(folder).absoluteFilePath());
  EXPECT_TRUE(seam::last().prompt.endsWith("The printout was saved as\n" + p.destination()));
  EXPECT_TRUE(testenv::pdfText(p.destination()).contains("Refused, no temporary folder"));
  system->setSubmit(RecordingPrintSystem::Answer::Take);
  EXPECT_TRUE(printLine(p, "Taken, no temporary folder"));
  ASSERT_EQ(system->jobs().size(), 1);
  EXPECT_TRUE(saved(system->jobs()[0].pdf).contains("Taken, no temporary folder"));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);  // nothing left behind

  // Neither can be used: the box names both folders.
  settings::set(QString::fromLatin1(settings::kPdfFolder), plainFile + "/printouts");
  seam::queueAnswer(vbOK);
  EXPECT_FALSE(printLine(p, "Nowhere"));
  EXPECT_TRUE(seam::last().prompt.startsWith("Number: 482\nDescription: The printout for the printer Office cannot be "
                                             "written in the temporary folder " + plainFile + " ("))
      << seam::last().prompt.toStdString();
  EXPECT_TRUE(seam::last().prompt.endsWith("), nor in the folder for printouts " + plainFile + "/printouts"))
      << seam::last().prompt.toStdString();
}

}  // namespace
