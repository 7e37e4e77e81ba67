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

// A settings file saved in UTF-16 (with its byte-order mark, or without it)
// would read as holding no setting at all, and the next write would append
// UTF-8 lines to it: the program does not start, and names the file.
TEST_F(SettingsAtStart, ASettingsFileInUtf16StopsTheStartNamingTheFile) {
  const QString text = QStringLiteral("[ProgOps]\r\nCurrCust=Acme\r\nName=Acme Lab\r\n");
  QByteArray little(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  QByteArray big;
  for (qsizetype i = 0; i < little.size(); i += 2) big += QByteArray() + little[i + 1] + little[i];
  const struct {
    const char* name;
    QByteArray file;
  } cases[] = {
      {"little-endian with its mark", QByteArray("\xff\xfe") + little},
      {"big-endian with its mark", QByteArray("\xfe\xff") + big},
      {"without a mark", little},
  };
  QDir().mkpath(QFileInfo(vel::settings::filePath()).absolutePath());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testenv::writeFile(vel::settings::filePath(), c.file);
    vel::seam::clearShown();
    vel::seam::queueAnswer(vel::vbOK);
    EXPECT_EQ(vel::runProgram(), 1);
    ASSERT_EQ(vel::seam::shown().size(), 1);
    EXPECT_EQ(vel::seam::last().title, QStringLiteral("Settings Error"));
    EXPECT_TRUE(vel::seam::last().prompt.contains(QStringLiteral("'%1' is written in UTF-16").arg(
        QDir::toNativeSeparators(vel::settings::filePath()))))
        << vel::seam::last().prompt.toStdString();
    EXPECT_EQ(testenv::readFile(vel::settings::filePath()), c.file);
  }
}
