// The print system behind the default printer: which printer is the default
// at this moment (and its paper), and handing it a finished document. Either
// may take as long as the spooler takes to answer, so the printer asks
// through askPrintSystem, which waits a limited time with the windows still
// painting. Tests put a recording print system in place.
#pragma once

#include "app/ui/printing/print_error.h"

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace vel {

struct DefaultPrinter {
  QString name;      // empty: no default printer
  QPageSize paper;   // the printer's default paper (invalid when it does not say)
  QString location;  // where the printer stands, as its queue tells
  // No printer is at hand, but the user chose this one as the default by
  // name: the print system does not know it (it was deleted, or the print
  // system is not running).
  QString missing;
  // With no default printer (no name): the printers the print system knows
  // all the same, none of them the default.
  QStringList installed;
  // The printer's printable area on its default paper: the margins it
  // cannot print in, in points (left, top, right, bottom). Null when the
  // print system does not say.
  QMarginsF margins;
};

// The printer the user chose as the default by name: the LPDEST or PRINTER
// environment variable, else the "Default" line of ~/.cups/lpoptions, else
// that of /etc/cups/lpoptions; empty when none is chosen.
QString chosenDefaultPrinter();

class PrintSystem {
 public:
  virtual ~PrintSystem() = default;
  // The system's default printer now. May wait on the spooler.
  virtual DefaultPrinter defaultPrinter() = 0;
  // Hands the finished PDF file to the printer, on the paper given and
  // upright. Returns once the print system has taken the job; throws a
  // PrintError with the print system's own answer when it does not. May
  // wait on the spooler.
  virtual void submit(const QString& printer, const QString& pdfFile, const QPageSize& paper,
                      const QString& title) = 0;
  // Whether the print system still answers at all (its scheduler runs);
  // asked when a printer found a moment ago refuses a printout. May wait on
  // the spooler.
  virtual bool running() { return true; }
  // Ends soon what still waits on the spooler: the program is ending. May be
  // called from any thread.
  virtual void stop() {}
};

// The print system in use: the system's own (the default printer through
// the look-up program below, the document through the print system's "lp"
// command), or one a test put in place.
std::shared_ptr<PrintSystem> printSystem();
void setPrintSystem(std::shared_ptr<PrintSystem> system);  // nullptr: the system's own

// The program the system's print system runs to find the default printer:
// run with kDefaultPrinterArgument, it writes what answerDefaultPrinter()
// writes. The program itself, so that a spooler that does not answer holds
// a process that can be ended, never this one: a look-up still waiting at
// the time limit, or when the program ends, is ended at once. Empty (the
// default): the look-up asks the print support in this process, which
// cannot be ended while the spooler does not answer.
void setPrinterLookUpProgram(const QString& path);
inline constexpr const char* kDefaultPrinterArgument = "--default-printer";
// Writes the default printer as the print support of this process finds it
// to standard output, for the look-up program's caller: lines "name=",
// "paper=" (the page size's id, width and height in points), "margins="
// (the printable area's left, top, right and bottom margins in points, when
// the printer declares them) and "location="; with no default printer, one line "installed=" for each
// printer the print system knows (none when it knows none). Returns the
// process's exit code.
int answerDefaultPrinter();

// How long the print system is given to answer one question (30 seconds).
int printAnswerLimitMs();
void setPrintAnswerLimitMs(int ms);

// Who waits for the print system's answer: a printout (the main window's
// banner reads "Printing" meanwhile), or a window that only asks (Options
// showing the default printer: nothing is printing).
enum class Asker { Printout, Window };

// Runs ask (a question to system) on a thread of its own and waits for it to
// end, the windows painting meanwhile (clicks, keys and requests to close a
// window are thrown away; the pointer is busy, and for a printout the main
// window's banner reads "Printing"). Returns false when it has not ended
// within limitMs, or when the program ends meanwhile (endPrintSystem()): it
// is then left to end on its own, so ask may only touch what it holds
// itself. What ask throws is thrown here. A thread that has ended is joined
// at the next question; one still asking when the application ends is
// stopped (system->stop()) and waited for.
bool askPrintSystem(const std::shared_ptr<PrintSystem>& system, std::function<void()> ask, int limitMs,
                    Asker asker);

// Stops and waits for every question still asking the print system (done
// when the application ends).
void endPrintSystemQuestions();
// The program is ending before its windows have gone (a signal, as at
// log-out): every question still asking is stopped and waited for (the
// look-up or lp process of the system's own print system ended), and from
// then on nothing is asked: askPrintSystem returns false at once, as for a
// print system that does not answer. setPrintSystem() asks again.
void endPrintSystem();
bool printSystemEnded();
// The threads of questions not yet joined (still asking, or ended since the
// last question).
int printSystemThreads();

// The default printer, asked of the print system in use within the time
// limit; false when it did not answer. What it throws is thrown here.
bool askDefaultPrinter(DefaultPrinter& found, Asker asker);

// A print system for tests: a default printer of a given name and paper (or
// none), that takes, refuses or never answers; it keeps each document it
// takes.
class RecordingPrintSystem : public PrintSystem {
 public:
  // Late: takes the document at once but answers only when released.
  enum class Answer { Take, Refuse, Stall, Late };
  struct Job {
    QString printer;
    QPageSize paper;
    QString title;
    QByteArray pdf;
  };

  DefaultPrinter defaultPrinter() override;
  void submit(const QString& printer, const QString& pdfFile, const QPageSize& paper, const QString& title) override;

  void setPrinter(const QString& name, const QPageSize& paper = QPageSize(QPageSize::A4),
                  const QString& location = QString());
  void setLookUp(Answer answer);    // Take or Stall
  // The printable area the default printer declares (points; null: none).
  void setMargins(const QMarginsF& margins);
  // The print system stops (or starts again) answering at all.
  void setRunning(bool running);
  bool running() override;
  // No printer at hand; the one chosen as the default is named, and the
  // printers installed are these (none the default).
  void setMissingDefault(const QString& name, const QStringList& installed = {});
  // Printers installed, none of them the default.
  void setNoDefault(const QStringList& installed);
  void setSubmit(Answer answer, const QString& refusal = QString());
  // Ends every stall, and every later one at once.
  void release();
  void stop() override { release(); }

  QList<Job> jobs() const;
  int lookUps() const;
  int stalled() const;  // questions stalled now

 private:
  void stall(std::unique_lock<std::mutex>& lock);
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool releasedAll_ = false;
  bool running_ = true;
  DefaultPrinter printer_;
  Answer lookUp_ = Answer::Take;
  Answer submit_ = Answer::Take;
  QString refusal_;
  QList<Job> jobs_;
  int lookUps_ = 0;
  int stalled_ = 0;
};

}  // namespace vel
