// A file's declarations as the database engine reads them: a declaration
// that reads alike to the eye but not to the engine (a no-break space that
// turns COLLATE NOCASE into part of the type's name) is refused by name,
// and one the engine reads as the program's own (comments, other quoting,
// other spaces the engine takes) is taken.
#include "app/store/database.h"
#include "app/store/schema.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace store;

namespace {

class EngineReading : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::scratch();
    path_ = dir_->filePath("Veltranor.mdb");
    createTemplate(path_);
  }

  // The file's declaration of a table or index (by its name) rewritten
  // through the engine's own writable schema, as another tool can write it;
  // the rows stay where they are.
  void rewriteDeclaration(const char* name, const QString& from, const QString& to) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path_).constData(), &raw), SQLITE_OK);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    sqlite3_stmt* read = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT sql FROM sqlite_master WHERE name = ?1", -1, &read, nullptr), SQLITE_OK);
    sqlite3_bind_text(read, 1, name, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
    QString sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)));
    sqlite3_finalize(read);
    ASSERT_TRUE(sql.contains(from)) << sql.toStdString();
    sql.replace(from, to);
    int version = 0;
    sqlite3_exec(raw, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    sqlite3_stmt* write = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "UPDATE sqlite_master SET sql = ?1 WHERE name = ?2", -1, &write, nullptr),
              SQLITE_OK);
    const QByteArray text = sql.toUtf8();
    sqlite3_bind_text(write, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(write, 2, name, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(write), SQLITE_DONE) << sqlite3_errmsg(raw);
    sqlite3_finalize(write);
    // The schema's own version moves on, as a change of schema makes it.
    sqlite3_stmt* cookie = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA schema_version", -1, &cookie, nullptr);
    if (sqlite3_step(cookie) == SQLITE_ROW) version = sqlite3_column_int(cookie, 0);
    sqlite3_finalize(cookie);
    ASSERT_EQ(sqlite3_exec(raw, QByteArray("PRAGMA schema_version = " + QByteArray::number(version + 1)).constData(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }

  std::unique_ptr<QTemporaryDir> dir_;
  QString path_;
};

const QString kNumber = QStringLiteral("\"InstrumentNumber\" TEXT COLLATE NOCASE");

struct Form {
  const char* name;
  const char* declared;  // in place of the master's number column, or of the index's text
  const char* said;      // a word of the refusal; nullptr when the form is taken
  const char* object = "Masters";
};

// Every place a Unicode space can stand in the column's declaration, and
// the spaces and comments the engine takes.
std::vector<Form> forms() {
  return {
      {"no-break space before COLLATE", "\"InstrumentNumber\" TEXT \u00a0COLLATE NOCASE", "U+00A0"},
      {"no-break space for the blank before COLLATE", "\"InstrumentNumber\" TEXT\u00a0COLLATE NOCASE", "U+00A0"},
      {"no-break space before the type", "\"InstrumentNumber\"\u00a0TEXT COLLATE NOCASE", "U+00A0"},
      {"no-break space inside the collation", "\"InstrumentNumber\" TEXT COLLATE\u00a0NOCASE", "U+00A0"},
      {"no-break space after the collation", "\"InstrumentNumber\" TEXT COLLATE NOCASE\u00a0", "U+00A0"},
      {"em space before COLLATE", "\"InstrumentNumber\" TEXT \u2003COLLATE NOCASE", "U+2003"},
      {"ideographic space before COLLATE", "\"InstrumentNumber\" TEXT \u3000COLLATE NOCASE", "U+3000"},
      {"next-line character before COLLATE", "\"InstrumentNumber\" TEXT \u0085COLLATE NOCASE", "U+0085"},
      {"line separator before COLLATE", "\"InstrumentNumber\" TEXT \u2028COLLATE NOCASE", "U+2028"},
      {"byte-order mark before COLLATE", "\"InstrumentNumber\" TEXT \ufeffCOLLATE NOCASE", "U+FEFF"},
      {"no-break space in a comment", "\"InstrumentNumber\" TEXT /*\u00a0*/ COLLATE NOCASE", "U+00A0"},
      {"no-break space in a line comment", "\"InstrumentNumber\" TEXT --\u00a0\n COLLATE NOCASE", "U+00A0"},
      {"name as a string", "'InstrumentNumber' TEXT COLLATE NOCASE", "InstrumentNumber"},
      {"collation left out", "\"InstrumentNumber\" TEXT", "InstrumentNumber"},
      {"comment between the words", "\"InstrumentNumber\" TEXT /* number */ COLLATE NOCASE", nullptr},
      {"line comment between the words", "\"InstrumentNumber\" TEXT -- number\n COLLATE NOCASE", nullptr},
      {"tab, line end and form feed", "\"InstrumentNumber\"\tTEXT\r\nCOLLATE\fNOCASE", nullptr},
      {"square brackets", "[InstrumentNumber] TEXT COLLATE NOCASE", nullptr},
      {"back quotes and small letters", "`InstrumentNumber` text collate nocase", nullptr},
      {"quoted collation", "\"InstrumentNumber\" TEXT COLLATE \"NOCASE\"", nullptr},
      {"a name of its own with a no-break space in its quotes", "\"Instrument\u00a0Number\" TEXT COLLATE NOCASE",
       "Instrument"},
      {"index with a no-break space in its collation", "(\"InstrumentNumber\" COLLATE \u00a0NOCASE)", "U+00A0",
       "ixMasters"},
      {"index in descending order", "(\"InstrumentNumber\" DESC)", "DESC", "ixMasters"},
      {"index with a comment", "(\"InstrumentNumber\" /* key */)", nullptr, "ixMasters"},
  };
}

TEST_F(EngineReading, ADeclarationIsTakenOnlyWhenTheEngineReadsItAsTheProgramsOwn) {
  const QString original = path_ + ".original";
  ASSERT_TRUE(QFile::copy(path_, original));
  for (const Form& form : forms()) {
    SCOPED_TRACE(form.name);
    QFile::remove(path_);
    ASSERT_TRUE(QFile::copy(original, path_));
    const bool index = QByteArray(form.object) != "Masters";
    rewriteDeclaration(form.object, index ? QStringLiteral("(\"InstrumentNumber\")") : kNumber,
                       QString::fromUtf8(form.declared));
    // The customer database at log-on and the disk's copy checked by From.
    for (const bool station : {true, false}) {
      SCOPED_TRACE(station ? "log-on" : "copy from the disk");
      try {
        if (station) checkCustomerDatabase(*Database::openForStation(path_));
        else checkCustomerFile(path_);
        EXPECT_EQ(form.said, nullptr) << "taken";
      } catch (const StoreError& e) {
        ASSERT_NE(form.said, nullptr) << e.description().toStdString();
        EXPECT_EQ(e.number(), errUnrecognizedFormat);
        EXPECT_TRUE(e.description().contains(path_)) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QLatin1String(form.said))) << e.description().toStdString();
      }
    }
    if (form.said) continue;
    // Taken: the number column compares without regard to case, as the
    // program's own declaration makes it.
    DatabasePtr db = Database::open(path_);
    db->execute("INSERT INTO Masters (InstrumentNumber) VALUES (?)", {"M01"});
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM Masters WHERE InstrumentNumber = ?", {"m01"}).toInt(), 1);
  }
}

}  // namespace
