// The program ended by the system (SIGTERM, or SIGHUP as at log-out) while a
// printout waits on the print system ends as Quit does: the look-up or lp
// process it waits on is ended and reaped, so that none submits the job
// later; the printout is kept in the folder for printouts, as any printout
// the printer did not take; no temporary file is left behind.
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

#include <gtest/gtest.h>

namespace {

void writeScript(const QString& path, const QByteArray& body) {
  testenv::writeFile(path, "#!/bin/sh\n" + body);
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(EndedBySignal, APrintoutWaitingOnThePrintSystemIsKeptAndNoProcessIsLeft) {
  const struct {
    const char* waitsOn;  // the process that never answers
    int signal;
  } cases[] = {{"lookup", SIGTERM}, {"lp", SIGTERM}, {"lookup", SIGHUP}, {"lp", SIGHUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.waitsOn) + " " + std::to_string(c.signal));
    const auto dir = testenv::scratch();
    const QString bin = dir->filePath("bin"), tmp = dir->filePath("tmp"), printouts = dir->filePath("printouts");
    for (const QString& folder : {bin, tmp, dir->filePath("home"), dir->filePath("config")})
      ASSERT_TRUE(QDir().mkpath(folder));
    const QString pidFile = dir->filePath("pid");
    const QByteArray frozen = "echo $$ > '" + QFile::encodeName(pidFile) + "'\nexec sleep 600\n";
    const bool lookUpWaits = QByteArray(c.waitsOn) == "lookup";
    writeScript(bin + "/lookup", lookUpWaits ? frozen : "printf 'name=Office\\n'\n");
    writeScript(bin + "/lp", lookUpWaits ? "exit 0\n" : frozen);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", bin + ":" + env.value("PATH"));
    env.insert("HOME", dir->filePath("home"));
    env.insert("XDG_CONFIG_HOME", dir->filePath("config"));
    env.insert("TMPDIR", tmp);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VEL_END_SIGNAL_HELPER), {printouts, bin + "/lookup"});
    ASSERT_TRUE(program.waitForStarted(30000));
    // The printout waits once the process it waits on has started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return testenv::readFile(pidFile).endsWith('\n'); }, 60000));
    const pid_t waited = pid_t(testenv::readFile(pidFile).trimmed().toInt());
    ASSERT_GT(waited, 0);
    // Whatever the test finds, it leaves no process behind.
    const auto reap = qScopeGuard([&] {
      if (::kill(waited, 0) == 0) ::kill(waited, SIGKILL);
    });

    ASSERT_EQ(::kill(pid_t(program.processId()), c.signal), 0);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardOutput(), "printing\nprintout over\n");
    EXPECT_EQ(::kill(waited, 0), -1);  // ended and reaped: no job is submitted later
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(QDir(tmp).entryList(QDir::Files | QDir::Hidden), QStringList());
    const QStringList kept = QDir(printouts).entryList({"*.pdf"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(testenv::pdfText(QDir(printouts).filePath(kept.first())).contains("A page the printer did not take"));
  }
}

}  // namespace
