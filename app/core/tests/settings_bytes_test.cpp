// The settings file as the lab or another tool left it: a write of one key
// changes that key's line alone, and a value that is not text is found,
// by its key, before anything reads it.
#include "app/core/settings.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>



namespace {

// A hand-edited file: Latin-1 bytes at the end and in the middle of values,
// spacing, quoting and escapes the program would not write, a comment, a
// section of another program.
const QByteArray kHandSet =
    "; set by hand\r\n"
    "[ProgOps]\r\n"
    "DiskFolder=/media/Diskette\xe9\r\n"
    "ZipPassword = Gr\xfc\xdf" "e\r\n"
    "Name=\"Acme, Lab\"\r\n"
    "PdfFolder=/srv/print\\x41\r\n"
    "CurrCust=Acme\r\n"
    "\r\n"
    "[Other]\r\n"
    "Key=\xff\r\n";

void writeSettings(const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(vel::settings::filePath()).absolutePath());
  testenv::writeFile(vel::settings::filePath(), bytes);
}

class SettingsBytes : public testenv::Fresh {};

}  // namespace

TEST_F(SettingsBytes, AWriteChangesTheKeysOwnLineAndKeepsEveryOtherByte) {
  writeSettings(kHandSet);
  const QString curr = QString::fromLatin1(vel::settings::kCurrCust);

  vel::settings::set(curr, QStringLiteral("Beta"));
  QByteArray expected = kHandSet;
  expected.replace("CurrCust=Acme\r\n", "CurrCust=Beta\n");
  EXPECT_EQ(testenv::readFile(vel::settings::filePath()), expected);
  EXPECT_EQ(vel::settings::currCust(), QStringLiteral("Beta"));

  // A key the file does not hold yet goes at the end of the program's section.
  vel::settings::set(QString::fromLatin1(vel::settings::kServer), QStringLiteral("1"));
  expected.replace("CurrCust=Beta\n", "CurrCust=Beta\nServer=1\n");
  EXPECT_EQ(testenv::readFile(vel::settings::filePath()), expected);
  EXPECT_EQ(vel::settings::server(), 1);

  // A value the settings write quoted reads back as it was set.
  vel::settings::set(curr, QStringLiteral("Gamma; Delta, \u00c9"));
  EXPECT_EQ(vel::settings::currCust(), QStringLiteral("Gamma; Delta, \u00c9"));

  vel::settings::remove(curr);
  expected.replace("CurrCust=Beta\n", "");
  EXPECT_EQ(testenv::readFile(vel::settings::filePath()), expected);
  EXPECT_EQ(vel::settings::currCust(), QString());
}

TEST_F(SettingsBytes, AValueThatIsNotTextIsNamedByItsKey) {
  const struct {
    const char* name;
    QByteArray file;
    std::optional<QString> key;
  } cases[] = {
      {"no file", QByteArray(), std::nullopt},
      {"UTF-8 throughout", "[ProgOps]\nDiskFolder=/media/Diskett\xc3\xa9\nZipPassword=Gr\xc3\xbc\xc3\x9f" "e\n",
       std::nullopt},
      {"a Latin-1 byte at the end", "[ProgOps]\nName=Acme\nDiskFolder=/media/Diskette\xe9\n",
       QStringLiteral("DiskFolder")},
      {"a Latin-1 byte in the middle", "[ProgOps]\nZipPassword=Gr\xfc\xdf" "e\nDiskFolder=/x\xe9\n",
       QStringLiteral("ZipPassword")},
      {"in another program's section", "[Other]\nKey=\xff\n", QStringLiteral("Other/Key")},
      {"a value carried on to the next line", "[ProgOps]\nName=Acme\\\n\xe9\n", QStringLiteral("Name")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(vel::settings::filePath());
    if (!c.file.isNull()) writeSettings(c.file);
    EXPECT_EQ(vel::settings::keyNotText(), c.key);
  }
}
