// The program does not start on a settings file holding a value that is not
// text: the box names the file and the key, and the file stays as it was.
#include "program/startup.h"
#include "app/core/settings.h"
#include "app/ui/seams/ui_seam.h"
#include "tests/support/window_test.h"

#include <QDir>
#include <QFileInfo>

class SettingsAtStart : public testenv::WindowTest {};

TEST_F(SettingsAtStart, AValueThatIsNotTextStopsTheStartNamingItsKey) {
  const QByteArray file = "[ProgOps]\nCurrCust=Acme\nZipPassword=Gr\xfc\xdf" "e\n";
  QDir().mkpath(QFileInfo(vel::settings::filePath()).absolutePath());
  testenv::writeFile(vel::settings::filePath(), file);
  vel::seam::queueAnswer(vel::vbOK);
  EXPECT_EQ(vel::runProgram(), 1);
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().title, QStringLiteral("Settings Error"));
  EXPECT_EQ(vel::seam::last().style, vel::vbCritical | vel::vbOKOnly);
  EXPECT_TRUE(vel::seam::last().prompt.contains(QStringLiteral("for the setting 'ZipPassword'"))) << vel::seam::last().prompt.toStdString();
  EXPECT_TRUE(vel::seam::last().prompt.contains(QDir::toNativeSeparators(vel::settings::filePath())));
  EXPECT_EQ(testenv::readFile(vel::settings::filePath()), file);
}
