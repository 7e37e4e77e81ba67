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
// UTF-8 lines to it: the program does not start, and names the file. One in
// UTF-8 with a zero byte in it is no UTF-16 file: the box says where the byte
// is (its offset from the file's start and its line). The file stays as it
// was.
TEST_F(SettingsAtStart, ASettingsFileInUtf16OrWithAZeroByteStopsTheStartSayingWhich) {
  const QString text = QStringLiteral("[ProgOps]\r\nCurrCust=Acme\r\nName=Acme Lab\r\n");
  QByteArray little(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  QByteArray big;
  for (qsizetype i = 0; i < little.size(); i += 2) big += QByteArray() + little[i + 1] + little[i];
  const struct {
    const char* name;
    QByteArray file;
    int zeroAt;  // the zero byte's offset, and its line; -1: the file is UTF-16
    int line;
  } cases[] = {
      {"little-endian with its mark", QByteArray("\xff\xfe") + little, -1, 0},
      {"big-endian with its mark", QByteArray("\xfe\xff") + big, -1, 0},
      {"without a mark", little, -1, 0},
      {"UTF-8, a zero byte in a value", QByteArray("[ProgOps]\nCurrCust=Acme\nName=Acme\0Lab\n", 38), 33, 3},
      {"UTF-8, a zero byte first", QByteArray("\0[ProgOps]\nCurrCust=Acme\n", 25), 0, 1},
      {"UTF-8, a zero byte last", QByteArray("[ProgOps]\nCurrCust=Acme\n\0", 25), 24, 3},
  };
  QDir().mkpath(QFileInfo(vel::settings::filePath()).absolutePath());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testenv::writeFile(vel::settings::filePath(), c.file);
    vel::seam::clearShown();
    vel::seam::queueAnswer(vel::vbOK);
    EXPECT_EQ(vel::runProgram(), 1);
    ASSERT_EQ(vel::seam::shown().size(), 1);
    const QString prompt = vel::seam::last().prompt;
    EXPECT_EQ(vel::seam::last().title, QStringLiteral("Settings Error"));
    const QString file = QDir::toNativeSeparators(vel::settings::filePath());
    const QString said =
        c.zeroAt < 0 ? QStringLiteral("'%1' is written in UTF-16").arg(file)
                     : QStringLiteral("'%1' holds a zero (NUL) byte at byte %2 of the file (counted from 0), on line %3")
                           .arg(file)
                           .arg(c.zeroAt)
                           .arg(c.line);
    EXPECT_TRUE(prompt.contains(said)) << prompt.toStdString();
    EXPECT_EQ(prompt.contains(QStringLiteral("UTF-16")), c.zeroAt < 0) << prompt.toStdString();
    EXPECT_EQ(testenv::readFile(vel::settings::filePath()), c.file);
  }
}
