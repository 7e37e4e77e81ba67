// Keys held down in the definitions window, as a user holds them (the
// platform's delay before a key repeats passed, the repeats marked or come
// unmarked as a release and a press at one instant): each acts once on the
// stored rows, and an Alt+letter that is no access key types nothing.
#include <QAbstractButton>
#include <functional>

#include "app/core/password_hash.h"
#include "definitions/tests/options_window_support.h"

using namespace optionstest;
using realinput::Repeats;

namespace {

class HeldKeys : public Window {
 protected:
  // The panel's rows as a station reads them, sorted.
  QStringList storedUsers() {
    QStringList out;
    auto rs = passwords()->openTable("Passwords", store::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) out << rs->text("User") + ":" + rs->text("Level");
    out.sort();
    return out;
  }
  QStringList standards() {
    QStringList out = column("Standards", "Standards");
    out.sort();
    return out;
  }
  QStringList formats() {
    QStringList out = column("DataFormats", "FormatDescription");
    out.sort();
    return out;
  }
  void seed(bool withUsers) {
    exec("DELETE FROM Standards");
    exec("INSERT INTO Standards (Standards) VALUES ('ABC 1'), ('ISO 3650')");
    exec("DELETE FROM DataFormats");
    if (!withUsers) return;
    static const QString hashed = vel::hashPassword("pw");  // a hash takes its time: made once
    // One opening of the password database: each opening derives its key.
    const store::DatabasePtr users = passwords();
    users->execute("DELETE FROM Passwords");
    for (const char* user : {"Ann:Administrator", "Bob:User", "Cid:User", "Dee:Administrator", "Eve:User"}) {
      const QStringList parts = QString::fromLatin1(user).split(':');
      users->execute("INSERT INTO Passwords (User, Password, Level) VALUES (?, ?, ?)", {parts[0], hashed, parts[1]});
    }
  }
  // Chooses a row of a grid panel as a click on it does.
  void selectRow(const QString& gridName, const QString& key) {
    vel::FlexGrid* g = grid(gridName);
    for (int r = 1; r < g->rows(); ++r)
      if (g->textMatrix(r, 0) == key) {
        g->setRow(r);
        emit g->Click();
        return;
      }
    ADD_FAILURE() << "no row " << key.toStdString();
  }
  void clickOn(const QString& name) { realinput::click(find(name)); }
  void typeInto(const QString& name, const QString& text) {
    clickOn(name);
    realinput::type(text);
  }
};

// Each key held with four repeats of each kind.
TEST_F(HeldKeys, EachHeldKeyActsOnceOnTheStoredRows) {
  const struct {
    const char* name;
    std::function<void()> before;  // the window made ready, the focus where the key goes
    int key;
    Qt::KeyboardModifiers mods;
    const char* focus;  // the control with the focus once the key is up
    const char* box;    // a box and its text once the key is up ("": none)
    QString boxText;
    std::function<void()> after;  // a user's next step (a Save by its access key)
    QStringList users;            // the rows stored at the end
    QStringList standards;
    QStringList formats;
    QString panel;  // the panel's menu button checked at the end
  } cases[] = {
      {"Delete by its access key: one user deleted",
       [this] {
         clickOn("optPasswords");
         selectRow("gridPass", "Bob");
       },
       Qt::Key_D,
       Qt::AltModifier,
       "Picture1",
       "txtPassName",
       "Cid",
       nullptr,
       {"Ann:Administrator", "Cid:User", "Dee:Administrator", "Eve:User"},
       {"ABC 1", "ISO 3650"},
       {},
       "optPasswords"},
      {"Edit of a standard by its access key, then Save: the entry as it was",
       [this] {
         clickOn("optStandards");
         pick("lstStandards", "ABC 1");
       },
       Qt::Key_E,
       Qt::AltModifier,
       "txtStandards",
       "txtStandards",
       "ABC 1",
       [] { realinput::key(Qt::Key_S, Qt::AltModifier); },
       {"Ann:Administrator", "Bob:User", "Cid:User", "Dee:Administrator", "Eve:User"},
       {"ABC 1", "ISO 3650"},
       {},
       "optStandards"},
      {"Edit of a user by its access key, then Save: the name as it was",
       [this] {
         clickOn("optPasswords");
         selectRow("gridPass", "Ann");
       },
       Qt::Key_E,
       Qt::AltModifier,
       "txtPassName",
       "txtPassName",
       "Ann",
       [this] {
         typeInto("txtPassPassword", "pw");
         realinput::key(Qt::Key_S, Qt::AltModifier);
       },
       {"Ann:Administrator", "Bob:User", "Cid:User", "Dee:Administrator", "Eve:User"},
       {"ABC 1", "ISO 3650"},
       {},
       "optPasswords"},
      {"Add of a user by its access key: the name left empty",
       [this] { clickOn("optPasswords"); },
       Qt::Key_A,
       Qt::AltModifier,
       "txtPassName",
       "txtPassName",
       "",
       nullptr,
       {"Ann:Administrator", "Bob:User", "Cid:User", "Dee:Administrator", "Eve:User"},
       {"ABC 1", "ISO 3650"},
       {},
       "optPasswords"},
      {"Save of a new user by its access key: stored, the panel kept",
       [this] {
         clickOn("optPasswords");
         clickOn("cmdPassAdd");
         typeInto("txtPassName", "Hal");
         typeInto("txtPassPassword", "Gauge-42");
       },
       Qt::Key_S,
       Qt::AltModifier,
       "Picture1",
       "",
       "",
       nullptr,
       {"Ann:Administrator", "Bob:User", "Cid:User", "Dee:Administrator", "Eve:User", "Hal:User"},
       {"ABC 1", "ISO 3650"},
       {},
       "optPasswords"},
      {"Enter in a new standard's box: the focus moves on once, nothing saved",
       [this] {
         clickOn("optStandards");
         clickOn("cmdSAdd");
         typeInto("txtStandards", "New 1");
       },
       Qt::Key_Return,
       Qt::NoModifier,
       "cmdSSave",
       "txtStandards",
       "New 1",
       nullptr,
       {"Ann:Administrator", "Bob:User", "Cid:User", "Dee:Administrator", "Eve:User"},
       {"ABC 1", "ISO 3650"},
       {},
       "optStandards"},
      {"Enter in a new data format's description: nothing saved, no box",
       [this] {
         clickOn("optFormats");
         clickOn("cmdDAdd");
         typeInto("txtFDescrip", "F1");
       },
       Qt::Key_Return,
       Qt::NoModifier,
       "txtFAcc",
       "txtFDescrip",
       "F1",
       nullptr,
       {"Ann:Administrator", "Bob:User", "Cid:User", "Dee:Administrator", "Eve:User"},
       {"ABC 1", "ISO 3650"},
       {},
       "optFormats"},
      {"Enter in a new user's name: nothing saved",
       [this] {
         clickOn("optPasswords");
         clickOn("cmdPassAdd");
         typeInto("txtPassPassword", "Gauge-42");
         typeInto("txtPassName", "Hal");
       },
       Qt::Key_Return,
       Qt::NoModifier,
       "txtPassPassword",
       "txtPassName",
       "Hal",
       nullptr,
       {"Ann:Administrator", "Bob:User", "Cid:User", "Dee:Administrator", "Eve:User"},
       {"ABC 1", "ISO 3650"},
       {},
       "optPasswords"},
  };
  for (const auto& c : cases) {
    for (const Repeats kind : {Repeats::Marked, Repeats::Unmarked}) {
      SCOPED_TRACE(std::string(c.name) + (kind == Repeats::Marked ? ", marked repeats" : ", unmarked repeats"));
      // The users are seeded and read where the panel is theirs (each opening
      // of their database derives its key, which takes its time).
      const bool users = c.panel == QLatin1String("optPasswords");
      seed(users);
      open();
      c.before();
      const int boxes = messages();
      realinput::hold(c.key, c.mods, kind);
      EXPECT_EQ(focusName(), c.focus);
      if (*c.box) {
        EXPECT_EQ(text(c.box), c.boxText);
      }
      if (c.after) c.after();
      EXPECT_EQ(messages(), boxes) << "a box: " << lastMessage().prompt.toStdString();
      if (users) {
        EXPECT_EQ(storedUsers(), c.users);
      }
      EXPECT_EQ(standards(), c.standards);
      EXPECT_EQ(formats(), c.formats);
      EXPECT_TRUE(find<QAbstractButton>(c.panel)->isChecked());
      w.reset();
    }
  }
}

}  // namespace

// A key typed at once after an access key goes where the key's command put
// the focus: Edit by Alt+E on the standard chosen in the list, then "I" typed
// without a pause, goes into the entry being edited, never to the list's
// type-ahead (which would choose "ISO 3650" for Edit to open on).
TEST_F(HeldKeys, AKeyTypedRightAfterAnAccessKeyGoesWhereItsCommandPutTheFocus) {
  seed(false);
  open();
  clickOn("optStandards");
  vel::EntryList* standardsList = list("lstStandards");
  const int row = standardsList->findEntry(QStringLiteral("ABC 1"));
  ASSERT_GE(row, 0);
  realinput::click(standardsList->viewport(), standardsList->entryRect(row).center());
  ASSERT_EQ(focusName(), "lstStandards");
  realinput::key(Qt::Key_E, Qt::AltModifier);
  realinput::type("I");
  realinput::key(Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(standards(), (QStringList{"ABC 1I", "ISO 3650"}));
  EXPECT_EQ(messages(), 0);
}
