#include "tests/support/test_env.h"

#include "app/datafiles.h"
#include "app/shared_state.h"
#include "app/ui_seam.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <cstdlib>

namespace testenv {

namespace {
QTemporaryDir* root() {
  static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/veltranor-test-XXXXXX"));
  return &dir;
}
}  // namespace

void prepareEnvironment() {
  const QString r = root()->path();
  QDir().mkpath(r + QStringLiteral("/home"));
  QDir().mkpath(r + QStringLiteral("/config"));
  QDir().mkpath(r + QStringLiteral("/data"));
  setenv("VELTRANOR_HOME", QFile::encodeName(r + QStringLiteral("/home")).constData(), 1);
  setenv("XDG_CONFIG_HOME", QFile::encodeName(r + QStringLiteral("/config")).constData(), 1);
  setenv("XDG_DATA_HOME", QFile::encodeName(r + QStringLiteral("/data")).constData(), 1);
  setenv("HOME", QFile::encodeName(r).constData(), 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void afterApplication() {
  vel::seam::setScripted(true);
  QStandardPaths::setTestModeEnabled(false);
}

QString home() { return qEnvironmentVariable("VELTRANOR_HOME"); }

std::unique_ptr<QTemporaryDir> scratch() {
  return std::make_unique<QTemporaryDir>(root()->path() + QStringLiteral("/scratch-XXXXXX"));
}

void resetAll() {
  using namespace Globals;
  CloseSharedRecordsets();
  if (dbData) dbData->close();
  dbData.reset();
  QDir(home()).removeRecursively();
  QDir().mkpath(home());
  {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Lenk"), QStringLiteral("Lenk"));
    s.clear();
    s.sync();
  }
  sUserLevel.clear();
  bEditing = false;
  sOldKey.clear();
  bXItemMode = false;
  bEditCancelled = false;
  sLastSavedNumber.clear();
  sMemoText.clear();
  bDataChanged = false;
  iDeleteAnswer = 0;
  sRepFrom.clear();
  sRepTo.clear();
  sSelectWhat.clear();
  sSelected.clear();
  sGraphSQL.clear();
  InstrumentCopy = {};
  GaugeCopy = {};
  MasterCopy = {};
  sMastersUsed.clear();
  sGaugesUsed.clear();
  sInstrumentsUsed.clear();
  vel::seam::reset();
  vel::EnsureDeliveredFiles();
}

}  // namespace testenv
