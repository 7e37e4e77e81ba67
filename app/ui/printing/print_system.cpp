#include "app/ui/printing/print_system.h"

#include "app/ui/main_window.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <exception>
#include <thread>
#include <vector>

namespace vel {

namespace {

std::atomic<int> answerLimitMs{30000};

QString& lookUpProgram() {
  static QString path;
  return path;
}

// Ends a child process of the print system that has not ended when the
// program is ending or when nobody waits for it any longer (a little after
// the printout's own limit); throws then. Returns once it has ended.
void waitForChild(QProcess& child, const std::atomic<bool>& stopping) {
  QElapsedTimer waited;
  waited.start();
  while (!child.waitForFinished(100) && child.state() != QProcess::NotRunning) {
    if (stopping.load() || waited.elapsed() > printAnswerLimitMs() + 2000) {
      child.kill();
      child.waitForFinished(2000);
      throw PrintError(QStringLiteral("The print system did not answer"));
    }
  }
}

// The default printer as the print support of this process finds it.
DefaultPrinter printerHere() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return {{}, {}, {}, chosenDefaultPrinter(), QPrinterInfo::availablePrinterNames(), {}};
  DefaultPrinter here{info.printerName(), info.defaultPageSize(), info.location(), {}, {}, {}};
  // The margins the printer's driver declares on its default paper (its
  // printable area): a printer set on that paper takes them as its least.
  QPrinter printer(info, QPrinter::HighResolution);
  if (here.paper.isValid()) printer.setPageSize(here.paper);
  QPageLayout layout = printer.pageLayout();
  layout.setUnits(QPageLayout::Point);
  here.margins = layout.minimumMargins();
  return here;
}


// Writes the look-up program's answer; its exit code.
int writeOut(const QByteArray& out) {
  return std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size()) && std::fflush(stdout) == 0
             ? 0
             : 1;
}

// The look-up program's answer (see answerDefaultPrinter).
DefaultPrinter readAnswer(const QByteArray& out) {
  DefaultPrinter found;
  for (const QByteArray& line : out.split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) continue;
    const QByteArray key = line.left(eq);
    const QString value = QString::fromUtf8(line.mid(eq + 1));
    if (key == "name") {
      found.name = value;
    } else if (key == "installed") {
      if (!value.isEmpty()) found.installed << value;
    } else if (key == "location") {
      found.location = value;
    } else if (key == "margins") {
      const QStringList parts = value.split(QLatin1Char(' '));
      if (parts.size() == 4)
        found.margins = QMarginsF(parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble());
    } else if (key == "paper") {
      const QStringList parts = value.split(QLatin1Char(' '));
      if (parts.size() != 3) continue;
      const int id = parts[0].toInt();
      if (id >= 0 && id <= QPageSize::LastPageSize && id != QPageSize::Custom) {
        found.paper = QPageSize(QPageSize::PageSizeId(id));
      } else {
        const QSizeF points(parts[1].toDouble(), parts[2].toDouble());
        if (!points.isEmpty()) found.paper = QPageSize(points, QPageSize::Point);
      }
    }
  }
  if (found.name.isEmpty()) return {{}, {}, {}, chosenDefaultPrinter(), found.installed, {}};
  found.installed.clear();
  return found;
}

// The default printer as the system's print support finds it, and "lp" to
// hand it a document: unlike a QPrinter on the printer, lp says whether the
// spooler took the job, and it can be stopped when the spooler does not
// answer.
class SystemPrintSystem : public PrintSystem {
 public:
  DefaultPrinter defaultPrinter() override {
    const QString program = lookUpProgram();
    if (program.isEmpty()) return printerHere();
    QProcess lookUp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    lookUp.setProcessEnvironment(env);
    lookUp.start(program, {QString::fromLatin1(kDefaultPrinterArgument)});
    if (!lookUp.waitForStarted(10000))
      throw PrintError(QStringLiteral("The printer look-up cannot be started: %1").arg(lookUp.errorString()));
    waitForChild(lookUp, stopping_);
    if (lookUp.exitStatus() != QProcess::NormalExit || lookUp.exitCode() != 0) {
      const QString said = QString::fromLocal8Bit(lookUp.readAllStandardError()).simplified();
      throw PrintError(said.isEmpty() ? QStringLiteral("The printer look-up ended with code %1").arg(lookUp.exitCode())
                                      : said);
    }
    return readAnswer(lookUp.readAllStandardOutput());
  }

  void submit(const QString& printer, const QString& pdfFile, const QPageSize& paper, const QString& title) override {
    QProcess lp;
    QStringList args{QStringLiteral("-d"), printer, QStringLiteral("-t"), title};
    if (paper.isValid()) args << QStringLiteral("-o") << QStringLiteral("media=") + paper.key();
    // The page is drawn upright: a queue set to landscape would turn it.
    args << QStringLiteral("-o") << QStringLiteral("orientation-requested=3") << QStringLiteral("--") << pdfFile;
    lp.start(QStringLiteral("lp"), args);
    if (!lp.waitForStarted(10000))
      throw PrintError(QStringLiteral("The print command lp cannot be started: %1").arg(lp.errorString()));
    // A little longer than the printer waits: by then nobody waits for it.
    // When the program ends meanwhile, lp is ended at once.
    waitForChild(lp, stopping_);
    const QString said =
        QString::fromLocal8Bit(lp.readAllStandardError() + lp.readAllStandardOutput()).simplified();
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
      throw PrintError(said.isEmpty() ? QStringLiteral("lp ended with code %1").arg(lp.exitCode()) : said);
  }

  // The scheduler's own word ("lpstat -r"); a print system that cannot be
  // asked at all is taken as running, so that nothing is claimed of it.
  bool running() override {
    QProcess lpstat;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    lpstat.setProcessEnvironment(env);
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-r")});
    if (!lpstat.waitForStarted(10000)) return true;
    waitForChild(lpstat, stopping_);
    return !QString::fromLocal8Bit(lpstat.readAllStandardOutput()).contains(QLatin1String("not running"));
  }

  void stop() override { stopping_.store(true); }

 private:
  std::atomic<bool> stopping_{false};
};

// While a printout waits on the print system the windows keep painting, but
// what the user does meanwhile is thrown away: clicks and keys (none is
// acted on later, when it may no longer fit), and a request to close a
// window (the printout's window and its data stay in place until it has
// ended).
class DropInput : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (!e->spontaneous()) return false;
    switch (e->type()) {
      case QEvent::Close:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
        e->ignore();
        return true;
      default:
        return false;
    }
  }
};

// While a printout waits on the print system the pointer is busy and the
// main window's banner reads "Printing", so that the wait is seen.
class ShowWaiting {
 public:
  explicit ShowWaiting(Asker asker)
      : gui_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr),
        printing_(asker == Asker::Printout) {
    if (gui_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (MainWindow* main = mainWindow(); main && printing_) main->showPrinting(true);
  }
  ~ShowWaiting() {
    if (MainWindow* main = mainWindow(); main && printing_) main->showPrinting(false);
    if (gui_) QGuiApplication::restoreOverrideCursor();
  }
  ShowWaiting(const ShowWaiting&) = delete;
  ShowWaiting& operator=(const ShowWaiting&) = delete;

 private:
  bool gui_;
  bool printing_;
};

std::shared_ptr<PrintSystem>& current() {
  static std::shared_ptr<PrintSystem> system;
  return system;
}

std::atomic<bool> programEnding{false};

}  // namespace

QString chosenDefaultPrinter() {
  for (const char* variable : {"LPDEST", "PRINTER"}) {
    const QString named = qEnvironmentVariable(variable).trimmed();
    // The print system takes PRINTER=lp for no choice.
    if (!named.isEmpty() && named != QLatin1String("lp")) return named.section(QLatin1Char('/'), 0, 0);
  }
  for (const QString& path : {QDir::homePath() + QStringLiteral("/.cups/lpoptions"),
                              QStringLiteral("/etc/cups/lpoptions")}) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
    while (!file.atEnd()) {
      const QStringList words = QString::fromUtf8(file.readLine()).simplified().split(QLatin1Char(' '));
      if (words.size() >= 2 && words[0].compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
        return words[1].section(QLatin1Char('/'), 0, 0);
    }
  }
  return {};
}

std::shared_ptr<PrintSystem> printSystem() {
  std::shared_ptr<PrintSystem>& s = current();
  if (!s) s = std::make_shared<SystemPrintSystem>();
  return s;
}

void setPrintSystem(std::shared_ptr<PrintSystem> system) {
  current() = std::move(system);
  programEnding.store(false);
}

void setPrinterLookUpProgram(const QString& path) { lookUpProgram() = path; }

int answerDefaultPrinter() {
  const DefaultPrinter here = printerHere();
  QByteArray out;
  if (here.name.isEmpty()) {
    for (const QString& name : here.installed) out += "installed=" + name.simplified().toUtf8() + '\n';
    return writeOut(out);
  }
  out = "name=" + here.name.toUtf8() + '\n';
  if (here.paper.isValid()) {
    const QSizeF points = here.paper.size(QPageSize::Point);
    out += "paper=" + QByteArray::number(int(here.paper.id())) + ' ' + QByteArray::number(points.width()) + ' ' +
           QByteArray::number(points.height()) + '\n';
  }
  if (!here.margins.isNull())
    out += "margins=" + QByteArray::number(here.margins.left()) + ' ' + QByteArray::number(here.margins.top()) + ' ' +
           QByteArray::number(here.margins.right()) + ' ' + QByteArray::number(here.margins.bottom()) + '\n';
  out += "location=" + here.location.simplified().toUtf8() + '\n';
  return writeOut(out);
}

int printAnswerLimitMs() { return answerLimitMs.load(); }
void setPrintAnswerLimitMs(int ms) { answerLimitMs.store(ms); }

namespace {

// One question to the print system on a thread of its own.
struct Asking {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::exception_ptr error;
};

// Every thread that asks the print system. One that has ended is joined at
// the next question; those still asking when the program ends are told to
// stop (a spooler that does not answer is given up on) and waited for, so
// that no thread of the program outlives it.
class Askers {
 public:
  ~Askers() { stopAll(); }

  void start(const std::shared_ptr<PrintSystem>& system, const std::shared_ptr<Asking>& state,
             std::function<void()> ask) {
    joinEnded();
    std::thread thread([state, ask = std::move(ask)] {
      std::exception_ptr error;
      try {
        ask();
      } catch (...) {
        error = std::current_exception();
      }
      const std::lock_guard<std::mutex> lock(state->mutex);
      state->done = true;
      state->error = error;
      state->ended.notify_all();
    });
    const std::lock_guard<std::mutex> lock(mutex_);
    list_.push_back({std::move(thread), state, system});
  }

  int count() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return int(list_.size());
  }

  void stopAll() {
    std::vector<Entry> all;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      all.swap(list_);
    }
    for (Entry& e : all)
      if (!ended(*e.state)) e.system->stop();
    for (Entry& e : all) e.thread.join();
  }

 private:
  struct Entry {
    std::thread thread;
    std::shared_ptr<Asking> state;
    std::shared_ptr<PrintSystem> system;
  };

  static bool ended(Asking& state) {
    const std::lock_guard<std::mutex> lock(state.mutex);
    return state.done;
  }

  void joinEnded() {
    std::vector<Entry> done;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = list_.begin(); it != list_.end();) {
        if (ended(*it->state)) {
          done.push_back(std::move(*it));
          it = list_.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (Entry& e : done) e.thread.join();
  }

  std::mutex mutex_;
  std::vector<Entry> list_;
};

Askers& askers() {
  static Askers all;
  // The threads end with the application, while what they use still stands.
  static const bool atEnd = [] {
    qAddPostRoutine([] { askers().stopAll(); });
    return true;
  }();
  (void)atEnd;
  return all;
}

}  // namespace

void endPrintSystemQuestions() { askers().stopAll(); }
int printSystemThreads() { return askers().count(); }

void endPrintSystem() {
  programEnding.store(true);
  askers().stopAll();
}

bool printSystemEnded() { return programEnding.load(); }

bool askPrintSystem(const std::shared_ptr<PrintSystem>& system, std::function<void()> ask, int limitMs,
                    Asker asker) {
  if (printSystemEnded()) return false;
  auto state = std::make_shared<Asking>();
  askers().start(system, state, std::move(ask));

  DropInput dropInput;
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(&dropInput);
  const ShowWaiting showWaiting(asker);
  QElapsedTimer waited;
  waited.start();
  std::unique_lock<std::mutex> lock(state->mutex);
  while (!state->done) {
    const qint64 left = limitMs - waited.elapsed();
    if (left <= 0) return false;
    state->ended.wait_for(lock, std::chrono::milliseconds(std::min<qint64>(left, 25)));
    if (state->done) break;
    lock.unlock();
    // The windows keep painting; clicks and keys are thrown away (above).
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    // The program is ending: whatever the question has come to, its answer
    // is waited for no longer (endPrintSystem() has ended it).
    if (printSystemEnded()) return false;
    lock.lock();
  }
  if (state->error) std::rethrow_exception(state->error);
  return true;
}

bool askDefaultPrinter(DefaultPrinter& found, Asker asker) {
  const std::shared_ptr<PrintSystem> system = printSystem();
  const auto answer = std::make_shared<DefaultPrinter>();
  if (!askPrintSystem(system, [system, answer] { *answer = system->defaultPrinter(); }, printAnswerLimitMs(), asker))
    return false;
  found = *answer;
  return true;
}

// ---------------------------------------------------------------- recording

void RecordingPrintSystem::stall(std::unique_lock<std::mutex>& lock) {
  // A minute at most, so that a test that forgets to release still ends.
  ++stalled_;
  released_.wait_for(lock, std::chrono::seconds(60), [this] { return releasedAll_; });
  --stalled_;
}

DefaultPrinter RecordingPrintSystem::defaultPrinter() {
  std::unique_lock<std::mutex> lock(mutex_);
  ++lookUps_;
  if (lookUp_ == Answer::Stall) stall(lock);
  return printer_;
}

void RecordingPrintSystem::submit(const QString& printer, const QString& pdfFile, const QPageSize& paper,
                                  const QString& title) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (submit_ == Answer::Stall) stall(lock);
  if (submit_ == Answer::Refuse) throw PrintError(refusal_);
  QFile file(pdfFile);
  if (!file.open(QIODevice::ReadOnly)) throw PrintError(QStringLiteral("No such file: %1").arg(pdfFile));
  jobs_.append({printer, paper, title, file.readAll()});
  if (submit_ == Answer::Late) stall(lock);
}

void RecordingPrintSystem::setMargins(const QMarginsF& margins) {
  const std::lock_guard<std::mutex> lock(mutex_);
  printer_.margins = margins;
}

void RecordingPrintSystem::setRunning(bool running) {
  const std::lock_guard<std::mutex> lock(mutex_);
  running_ = running;
}

bool RecordingPrintSystem::running() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

void RecordingPrintSystem::setPrinter(const QString& name, const QPageSize& paper, const QString& location) {
  const std::lock_guard<std::mutex> lock(mutex_);
  printer_ = {name, name.isEmpty() ? QPageSize() : paper, location, {}, {}, {}};
}

void RecordingPrintSystem::setMissingDefault(const QString& name, const QStringList& installed) {
  const std::lock_guard<std::mutex> lock(mutex_);
  printer_ = {};
  printer_.missing = name;
  printer_.installed = installed;
}

void RecordingPrintSystem::setNoDefault(const QStringList& installed) { setMissingDefault(QString(), installed); }

void RecordingPrintSystem::setLookUp(Answer answer) {
  const std::lock_guard<std::mutex> lock(mutex_);
  lookUp_ = answer;
}

void RecordingPrintSystem::setSubmit(Answer answer, const QString& refusal) {
  const std::lock_guard<std::mutex> lock(mutex_);
  submit_ = answer;
  refusal_ = refusal;
}

void RecordingPrintSystem::release() {
  const std::lock_guard<std::mutex> lock(mutex_);
  releasedAll_ = true;
  released_.notify_all();
}

QList<RecordingPrintSystem::Job> RecordingPrintSystem::jobs() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return jobs_;
}

int RecordingPrintSystem::stalled() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return stalled_;
}

int RecordingPrintSystem::lookUps() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return lookUps_;
}

}  // namespace vel
