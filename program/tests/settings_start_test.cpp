// The program does not start on a settings file holding a value that is not
// text: the box names the file and the key, and the file stays as it was.
#include "program/startup.h"
#include "app/core/settings.h"
#include "app/ui/ui_seam.h"
#include "tests/support/window_test.h"

#include <QDir>
#include <QFileInfo>

using namespace vel;

class SettingsAtStart : public testenv::WindowTest {};

TEST_F(SettingsAtStart, AValueThatIsNotTextStopsTheStartNamingItsKey) {
  const QByteArray file = "[ProgOps]\nCurrCust=Acme\nZipPassword=Gr\xfc\xdf" "e\n";
  QDir().mkpath(QFileInfo(settings::filePath()).absolutePath());
  testenv::writeFile(settings::filePath(), file);
  seam::queueAnswer(vbOK);
  EXPECT_EQ(runProgram(), 1);
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, QStringLiteral("Settings Error"));
  EXPECT_EQ(seam::last().style, vbCritical | vbOKOnly);
  EXPECT_TRUE(seam::last().prompt.contains(QStringLiteral("for the setting 'ZipPassword'"))) << seam::last().prompt.toStdString();
  EXPECT_TRUE(seam::last().prompt.contains(QDir::toNativeSeparators(settings::filePath())));
  EXPECT_EQ(testenv::readFile(settings::filePath()), file);
}
