// The record panels of the definitions window driven through their controls:
// states, duplicates, required fields and deletes, over every panel.
#include "definitions/tests/options_window_support.h"

#include "app/core/password_hash.h"
#include "app/core/shown_text.h"
#include "tests/support/answer_keys.h"
#include "tests/support/shared_folder.h"

#include <QAbstractItemView>
#include <QStyledItemDelegate>

#include <functional>

using namespace optionstest;
using vel::seam::ShownMessage;

namespace {

// The value indexes PanelCase::captions in expectMode(): Browse 0, Adding 1, Editing 2. It must
// stay in the same order as the captions.
enum class Mode { Browse, Adding, Editing };

// One record panel named by the object names of its controls. The tests index add_edit_del as [0]
// Add, [1] Edit, [2] Delete, and cancel_save as [0] Cancel, [1] Save. key is the box of the key
// field, and list is the panel's list or grid.
struct PanelCase {
  const char* name;
  QString opt;
  QStringList captions;  // Browse, Busy Adding, Busy Editing
  QString header;
  QStringList labels;
  QStringList add_edit_del;
  QStringList cancel_save;
  QString list;
  QStringList fields;
  QString key;
  // True when list is a FlexGrid, false for an EntryList. select() and the long-value test branch
  // on it.
  bool grid;
};

// expectMode() expects all eight to be enabled in Browse and disabled in both busy modes.
const QStringList kMenu = {"optGeneral", "optStandards", "optFormats", "optUnits",
                           "optTypes",   "optPasswords", "optStatus",  "cmdBack"};

// There are five panels in a fixed order. DeleteRefusesWithoutSelectionAndAsksFirst takes all[0]
// to all[3] and UsersAreDeletedWithoutAQuestionOnlyWhenSelected takes panels()[4] as the passwords
// panel, so reordering this list moves those cases onto other panels. Each caption starts with a
// space because expectMode() compares the header text exactly.
std::vector<PanelCase> panels() {
  return {
      {"units", "optUnits",
       {" Define Measurement Units", " Define Measurement Units - Busy Adding",
        " Define Measurement Units - Busy Editing"},
       "lblUnits", {"lblUnits", "lblUnits2"}, {"cmdMAdd", "cmdMEdit", "cmdMDelete"}, {"cmdMCancel", "cmdMSave"},
       "lstUnits", {"txtUnits"}, "txtUnits", false},
      {"standards", "optStandards",
       {" Define Standards", " Define Standards - Busy Adding", " Define Standards - Busy Editing"},
       "lblStandards", {"lblStandards", "lblStandards2"}, {"cmdSAdd", "cmdSEdit", "cmdSDelete"},
       {"cmdSCancel", "cmdSSave"}, "lstStandards", {"txtStandards"}, "txtStandards", false},
      {"formats", "optFormats",
       {" Define Data Formats", " Define Data Formats - Busy Adding", " Define Data Formats - Busy Editing"},
       "lblData", {"lblData", "lblData2", "lblData3"}, {"cmdDAdd", "cmdDEdit", "cmdDDelete"},
       {"cmdDCancel", "cmdDSave"}, "gridDataFormats", {"txtFDescrip", "txtFAcc", "txtFMean", "txtFRange"},
       "txtFDescrip", true},
      {"types", "optTypes",
       {" Define Instrument Types", " Define Instrument Types - Busy Adding",
        " Define Instrument Types - Busy Editing"},
       "lblTypes", {"lblTypes", "lblTypes2", "lblTypes3", "lblTypes4"}, {"cmdIAdd", "cmdIEdit", "cmdIDelete"},
       {"cmdICancel", "cmdISave"}, "gridTypes",
       {"txtIName", "txtIDimen", "cmbIUnit", "txtIMin", "txtIMax", "txtI1", "txtI2", "txtI3", "txtI4", "txtI5"},
       "txtIName", true},
      {"passwords", "optPasswords", {" Set Passwords", " Set Passwords - Busy Adding", " Set Passwords - Busy Editing"},
       "lblPass", {"lblPass", "lblPass2"}, {"cmdPassAdd", "cmdPassEdit", "cmdPAssDelete"},
       {"cmdPassCancel", "cmdPassSave"}, "gridPass", {"txtPassName", "txtPassPassword", "cmbPassLevel"},
       "txtPassName", true},
  };
}

class Panels : public Window {
 protected:
  // In Browse the menu, Add/Edit/Delete and the list are expected enabled, and Cancel/Save and the
  // fields disabled. In either busy mode each of these is expected the other way round. The
  // labels' background is 0x800000 in Browse and 0x0000FF in both busy modes. The header caption
  // is picked by int(mode).
  void expectMode(const PanelCase& p, Mode mode) {
    const bool browse = mode == Mode::Browse;
    for (const QString& n : kMenu) EXPECT_EQ(find(n)->isEnabled(), browse) << n.toStdString();
    for (const QString& n : p.add_edit_del) EXPECT_EQ(find(n)->isEnabled(), browse) << n.toStdString();
    for (const QString& n : p.cancel_save) EXPECT_EQ(find(n)->isEnabled(), !browse) << n.toStdString();
    EXPECT_EQ(find(p.list)->isEnabled(), browse);
    for (const QString& n : p.fields) EXPECT_EQ(find(n)->isEnabled(), !browse) << n.toStdString();
    for (const QString& n : p.labels) EXPECT_EQ(backColour(n), browse ? 0x800000u : 0x0000FFu) << n.toStdString();
    EXPECT_EQ(text(p.header), p.captions[int(mode)]);
  }

  // One row under the key in the panel's table.
  void seed(const PanelCase& p, const QString& key) {
    // Dispatches on p.name. The non-key columns get fixed texts that fill the number columns, so a
    // seeded row can be selected and edited without a refusal.
    const QString name = QString::fromLatin1(p.name);
    if (name == "units") exec("INSERT INTO MeasurementUnits (Unit) VALUES ('" + key + "')");
    if (name == "standards") exec("INSERT INTO Standards (Standards) VALUES ('" + key + "')");
    if (name == "formats")
      exec("INSERT INTO DataFormats VALUES ('" + key + "', '1.00000', '2.00000', '3.00000')");
    if (name == "types")
      exec("INSERT INTO InstrumentTypes VALUES ('" + key + "', '1', 'mm', '0.000', '1.000', '0.500', '', '', '', '')");
    // Users live in the password database, so the row goes through addUserRow() with the hash of
    // "pw" rather than through exec().
    if (name == "passwords") addUserRow(key, vel::hashPassword("pw"), "User");
  }
  // Returns the keys in stored order, so callers sort before comparing. Any name other than the
  // four table panels falls through to the Passwords table of the password database.
  QStringList keys(const PanelCase& p) {
    const QString name = QString::fromLatin1(p.name);
    if (name == "units") return column("MeasurementUnits", "Unit");
    if (name == "standards") return column("Standards", "Standards");
    if (name == "formats") return column("DataFormats", "FormatDescription");
    if (name == "types") return column("InstrumentTypes", "InstrumentName");
    QStringList out;
    auto rs = passwords()->openTable("Passwords", store::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) out << rs->text("User");
    return out;
  }
  // Selects the row of a key as a click does.
  void select(const PanelCase& p, const QString& key) {
    // List panels select through pick(). Grid panels search from row 1, where their entries start,
    // then set the row and emit Click as a mouse click would.
    if (!p.grid) {
      pick(p.list, key);
      return;
    }
    vel::FlexGrid* g = grid(p.list);
    for (int r = 1; r < g->rows(); ++r) {
      if (g->textMatrix(r, 0) == key) {
        g->setRow(r);
        emit g->Click();
        return;
      }
    }
    // Not fatal: the test goes on with whatever row was current.
    ADD_FAILURE() << "no row " << key.toStdString();
  }
  // Fills what a Save needs besides the key (a password is never kept for Edit).
  void fillRest(const PanelCase& p) {
    // Units and standards need nothing but the key. The formats, types and passwords panels would
    // otherwise stop Save at their first empty required field.
    const QString name = QString::fromLatin1(p.name);
    if (name == "formats") {
      type("txtFAcc", "1");
      type("txtFMean", "1");
      type("txtFRange", "1");
    }
    if (name == "types") {
      type("txtIDimen", "1");
      type("cmbIUnit", "mm");
      type("txtI1", "1");
    }
    if (name == "passwords") type("txtPassPassword", "secret");
  }
};

// Walks every panel through Browse, Add, Cancel, Edit, Save and Add with Save. panelEdit() of the
// Save button reports whether Save will edit, and which key it will edit.
TEST_F(Panels, StatesAfterAddCancelEditAndSave) {
  for (const PanelCase& p : panels()) seed(p, "first");
  open();
  for (const PanelCase& p : panels()) {
    SCOPED_TRACE(p.name);
    click(p.opt);
    expectMode(p, Mode::Browse);
    click(p.add_edit_del[0]);
    expectMode(p, Mode::Adding);
    EXPECT_FALSE(w->panelEdit(p.cancel_save[1]).editing);
    EXPECT_EQ(focusName(), p.key);
    click(p.cancel_save[0]);
    expectMode(p, Mode::Browse);

    // Edit is entered on the seeded row, so oldKey and the key box both hold "first".
    select(p, "first");
    click(p.add_edit_del[1]);
    expectMode(p, Mode::Editing);
    EXPECT_TRUE(w->panelEdit(p.cancel_save[1]).editing);
    EXPECT_EQ(w->panelEdit(p.cancel_save[1]).oldKey, QStringLiteral("first"));
    EXPECT_EQ(text(p.key), QStringLiteral("first"));
    fillRest(p);
    click(p.cancel_save[1]);
    expectMode(p, Mode::Browse);

    // A Save that passes shows no box, so the message count must not move.
    const int before = messages();
    click(p.add_edit_del[0]);
    // The key is typed with spaces around it, yet the stored key must read "second": Save stores
    // the trimmed key.
    type(p.key, "  second ");
    fillRest(p);
    click(p.cancel_save[1]);
    expectMode(p, Mode::Browse);
    EXPECT_EQ(messages(), before);
    QStringList k = keys(p);
    // Sorting ignores letter case, so the check does not depend on the order the table returns its
    // rows.
    k.sort(Qt::CaseInsensitive);
    EXPECT_EQ(k, (QStringList{"first", "second"}));
  }
}

// Edit on an entry that cannot be read (its table gone since the panel was
// shown) says so in one box; the panel stays in browse mode.
TEST_F(Panels, EditOfAnEntryThatCannotBeReadSaysSoOnce) {
  // Renaming a panel's table to "Gone" after the row is selected makes Edit's read fail while the
  // panel still shows the row.
  for (const PanelCase& p : panels()) seed(p, "first");
  open();
  for (const PanelCase& p : panels()) {
    SCOPED_TRACE(p.name);
    const QString name = QString::fromLatin1(p.name);
    // The last branch is the passwords panel, whose table lives in the password database.
    const QString table = name == "units"       ? "MeasurementUnits"
                          : name == "standards" ? "Standards"
                          : name == "formats"   ? "DataFormats"
                          : name == "types"     ? "InstrumentTypes"
                                                : "Passwords";
    auto rename = [&](const QString& from, const QString& to) {
      const QString sql = "ALTER TABLE " + from + " RENAME TO " + to;
      // The Passwords table is in its own database, so the rename must run through passwords().
      // exec() would not find that table.
      if (name == "passwords") passwords()->execute(sql);
      else exec(sql);
    };
    click(p.opt);
    select(p, "first");
    rename(table, "Gone");
    vel::seam::clearShown();
    // Exactly one answer is queued for the error box. messages() being 1 then shows that no second
    // box followed.
    vel::seam::queueAnswer(vel::vbOK);
    click(p.add_edit_del[1]);
    ASSERT_EQ(messages(), 1);
    EXPECT_EQ(lastMessage().title, QStringLiteral("Veltranor Error"));
    EXPECT_TRUE(lastMessage().prompt.endsWith("The entry could not be read for editing; nothing was changed."))
        << lastMessage().prompt.toStdString();
    expectMode(p, Mode::Browse);
    // The table gets its name back before the next panel. Otherwise that panel's rename to "Gone"
    // would fail on the name already taken in the same database.
    rename("Gone", table);
  }
}

// A list read again, or an entry shown again, that cannot be read (its table
// gone since the panel was shown) says so in one box: what stays on show
// never passes for what is stored.
TEST_F(Panels, AListOrEntryThatCannotBeReadSaysSoOnce) {
  // Each panel gets a row "first". The table is renamed away after the panel is shown, so only the
  // next read can fail.
  for (const PanelCase& p : panels()) seed(p, "first");
  open();
  for (const PanelCase& p : panels()) {
    const QString name = QString::fromLatin1(p.name);
    // Skipped here, since the users panel reads the password database.
    if (name == "passwords") continue;  // the password database's panel: its failures are the users' tests
    SCOPED_TRACE(p.name);
    const QString table = name == "units"       ? "MeasurementUnits"
                          : name == "standards" ? "Standards"
                          : name == "formats"   ? "DataFormats"
                                                : "InstrumentTypes";
    click(p.opt);
    exec("ALTER TABLE " + table + " RENAME TO Gone");
    vel::seam::clearShown();
    vel::seam::queueAnswer(vel::vbOK);
    // A grid panel reads the entry again when a row is chosen. A list panel reads its list again
    // when it is shown, hence the switch to General and back.
    if (p.grid) {
      select(p, "first");
    } else {
      click("optGeneral");
      click(p.opt);
    }
    ASSERT_EQ(messages(), 1);
    EXPECT_EQ(lastMessage().title, QStringLiteral("Veltranor Error"));
    EXPECT_TRUE(lastMessage().prompt.contains("could not be read")) << lastMessage().prompt.toStdString();
    // Restores the table, so "Gone" is free for the next panel and the seeded row is there again.
    exec("ALTER TABLE Gone RENAME TO " + table);
  }
}

// A value longer than a list shows is listed by its start in the list or
// grid of every panel (what is laid out stays short, however long the
// value); selecting it puts the whole value in the box.
TEST_F(Panels, ALongValueIsListedByItsStartAndSelectedWhole) {
  // The key is 20001 characters long. The stored text and the box keep it whole, while what is
  // drawn is cut to kShownCharacters followed by U+2026.
  const QString longKey = "L" + QString(20000, QLatin1Char('x'));
  for (const PanelCase& p : panels()) seed(p, longKey);
  open();
  for (const PanelCase& p : panels()) {
    SCOPED_TRACE(p.name);
    click(p.opt);
    QString shown;
    if (p.grid) {
      vel::FlexGrid* g = grid(p.list);
      EXPECT_EQ(g->textMatrix(1, 0), longKey);
      // For a grid, the model's display data of the first cell is what is laid out. textMatrix()
      // above still returns the whole key.
      shown = g->model()->index(0, 0).data().toString();
    } else {
      vel::EntryList* l = list(p.list);
      ASSERT_EQ(l->count(), 1);
      EXPECT_EQ(l->text(0), longKey);
      auto* d = qobject_cast<QStyledItemDelegate*>(l->itemDelegate());
      ASSERT_TRUE(d);
      // For a list, the delegate's displayText() is the text the view draws for the item.
      shown = d->displayText(l->model()->index(0, 0).data(Qt::DisplayRole), QLocale());
    }
    EXPECT_EQ(shown, longKey.left(vel::fmt::kShownCharacters) + QChar(0x2026));
    select(p, longKey);
    EXPECT_EQ(text(p.key), longKey);
  }
}

// Each panel gets "MM" and "cm". Every later attempt must leave exactly these two keys, letter
// case as stored, until the final rename to "km".
TEST_F(Panels, DuplicatesAreRefusedIgnoringLetterCase) {
  for (const PanelCase& p : panels()) {
    seed(p, "MM");
    seed(p, "cm");
  }
  open();
  for (const PanelCase& p : panels()) {
    SCOPED_TRACE(p.name);
    const QString noun = QString::fromLatin1(p.name) == "units"       ? "Unit"
                         : QString::fromLatin1(p.name) == "standards" ? "Standard"
                         : QString::fromLatin1(p.name) == "formats"   ? "Data Format"
                         : QString::fromLatin1(p.name) == "types"     ? "Instrument Type"
                                                                      : "User";
    // The noun names the panel's entry in the duplicate message, for example "This Data Format
    // already exists." for the formats panel.
    const QString duplicate = "This " + noun + " already exists.";
    auto expectRefused = [&] {
      const ShownMessage m = lastMessage();
      EXPECT_EQ(m.prompt, duplicate);
      EXPECT_EQ(m.title, QStringLiteral("Duplicate"));
      // Only the bits kept by the 0x70 mask are compared with vbCritical, so the check ignores any
      // button bits of the style.
      EXPECT_EQ(m.style & 0x70, vel::vbCritical);
      expectMode(p, Mode::Browse);
      QStringList k = keys(p);
      k.sort(Qt::CaseInsensitive);
      EXPECT_EQ(k, (QStringList{"cm", "MM"}));
    };
    click(p.opt);

    // "mm" added while "MM" exists.
    click(p.add_edit_del[0]);
    // "mm" differs from the existing "MM" only in letter case and must still be refused.
    type(p.key, "mm");
    fillRest(p);
    vel::seam::queueAnswer(vel::vbOK);
    click(p.cancel_save[1]);
    expectRefused();

    // Renamed to a name another row holds, then to the same name in capitals.
    for (const char* newName : {"CM", "mm"}) {
      select(p, "MM");
      click(p.add_edit_del[1]);
      type(p.key, newName);
      fillRest(p);
      vel::seam::queueAnswer(vel::vbOK);
      click(p.cancel_save[1]);
      expectRefused();
      // The refused name stays in the disabled box; nothing reloads it.
      EXPECT_EQ(text(p.key), QString::fromLatin1(newName));
    }

    // Renamed to a free name: the row itself is renamed.
    select(p, "MM");
    click(p.add_edit_del[1]);
    type(p.key, "km");
    fillRest(p);
    const int before = messages();
    click(p.cancel_save[1]);
    EXPECT_EQ(messages(), before);
    QStringList k = keys(p);
    k.sort(Qt::CaseInsensitive);
    // Still exactly two keys, which shows that the rename rewrote the row instead of adding one.
    EXPECT_EQ(k, (QStringList{"cm", "km"}));
  }
}

// All the tables are empty. One OK is queued because only the users panel shows a box, and the
// lastMessage() checks after the loop expect exactly that box.
TEST_F(Panels, EditWithoutASelectedRowStaysInBrowse) {
  open();
  vel::seam::queueAnswer(vel::vbOK);  // only the users panel says so
  for (const PanelCase& p : panels()) {
    SCOPED_TRACE(p.name);
    click(p.opt);  // empty tables: nothing to edit
    click(p.add_edit_del[1]);
    expectMode(p, Mode::Browse);
    // A refused Edit must leave Save's edit state untouched: not editing, with no old key.
    EXPECT_FALSE(w->panelEdit(p.cancel_save[1]).editing);
    EXPECT_EQ(w->panelEdit(p.cancel_save[1]).oldKey, QString());
  }
  const ShownMessage m = lastMessage();
  EXPECT_EQ(m.prompt, QStringLiteral("Please select a Password to be edited"));
  EXPECT_EQ(m.title, QStringLiteral("No Password selected"));
}

// One Save attempt. fill and value are typed first. message, title and focus are the refusal
// expected from it, and an empty message means the Save passes.
struct RequiredStep {
  QString fill;     // box filled before Save ("" for none)
  QString value;
  QString message;  // expected, or "" when Save passes
  QString title;
  QString focus;
};

// Fills one box per step and presses Save. Each refusal names the first required field still
// empty, in check order. Text of spaces only counts as empty, as the units, range and password
// steps show.
TEST_F(Panels, RequiredFieldsInOrderWithMessageTitleAndFocus) {
  struct Case {
    QString opt, add, save, header;
    std::function<void()> prepare;  // after Add
    std::vector<RequiredStep> steps;
  };
  const std::vector<Case> cases = {
      {"optUnits", "cmdMAdd", "cmdMSave", "lblUnits", [] {},
       {{"txtUnits", "   ", "Please Enter a Unit", "No Unit", "txtUnits"}, {"txtUnits", "mm", "", "", ""}}},
      {"optStandards", "cmdSAdd", "cmdSSave", "lblStandards", [] {},
       {{"", "", "Please Enter a Standard", "No Standard", "txtStandards"}, {"txtStandards", "S", "", "", ""}}},
      {"optFormats", "cmdDAdd", "cmdDSave", "lblData", [] {},
       {{"", "", "Please Enter a Description", "No Description", "txtFDescrip"},
        {"txtFDescrip", "F", "Please Enter a Accuracy Class", "No Accuracy Class", "txtFAcc"},
        {"txtFAcc", "1", "Please Enter a Mean", "No Mean", "txtFMean"},
        {"txtFMean", "1", "Please Enter a Range", "No Range", "txtFRange"},
        {"txtFRange", "  ", "Please Enter a Range", "No Range", "txtFRange"},
        {"txtFRange", "1", "", "", ""}}},
      {"optTypes", "cmdIAdd", "cmdISave", "lblTypes", [this] { type("txtI1", ""); },
       {{"", "", "Please Enter an Instrument Name", "No Name", "txtIName"},
        {"txtIName", "T", "Please Enter an Instrument Dimension", "No Dimension", "txtIDimen"},
        {"txtIDimen", "2", "Please Enter a Measurement Unit", "No Measurement Unit", "cmbIUnit"},
        {"cmbIUnit", "mm", "Please Enter a Nominal Standard", "No Nominal Standard", "txtI1"},
        {"txtIMin", "", "Please Enter a Nominal Standard", "No Nominal Standard", "txtI1"},
        {"txtI1", "5", "", "", ""}}},
      {"optPasswords", "cmdPassAdd", "cmdPassSave", "lblPass",
       [this] { find<QComboBox>("cmbPassLevel")->setCurrentIndex(-1); },
       {{"", "", "Please Enter a User Name", "No Name", "txtPassName"},
        {"txtPassName", "ann", "Please Enter a Password", "No Password", "txtPassPassword"},
        {"txtPassPassword", "   ", "Please Enter a Password", "No Password", "txtPassPassword"},
        {"txtPassPassword", "pw", "Please Select a Password Level", "No Level", "cmbPassLevel"},
        {"cmbPassLevel", "User", "", "", ""}}},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opt.toStdString());
    click(c.opt);
    click(c.add);
    c.prepare();
    for (const RequiredStep& s : c.steps) {
      SCOPED_TRACE(s.message.toStdString());
      if (!s.fill.isEmpty()) type(s.fill, s.value);
      vel::seam::clearShown();
      // Only a refused Save shows a box, so an answer is queued only for those steps.
      if (!s.message.isEmpty()) vel::seam::queueAnswer(vel::vbOK);
      click(c.save);
      if (s.message.isEmpty()) {
        EXPECT_EQ(messages(), 0);
        EXPECT_FALSE(text(c.header).contains("Busy"));
        continue;
      }
      ASSERT_EQ(messages(), 1);
      EXPECT_EQ(lastMessage().prompt, s.message);
      EXPECT_EQ(lastMessage().title, s.title);
      EXPECT_EQ(lastMessage().style & 0x70, vel::vbInformation);
      // After a refusal the panel stays in Busy Adding, with what was typed kept.
      EXPECT_TRUE(text(c.header).contains(" - Busy Adding"));
      QWidget* f = w->focusWidget();
      ASSERT_TRUE(f);
      // The focus may rest on a child of the named control, such as an editable combo box's line
      // edit, so the parent's name is accepted too.
      const bool onField = f->objectName() == s.focus || (f->parentWidget() && f->parentWidget()->objectName() == s.focus);
      EXPECT_TRUE(onField) << "focus on " << f->objectName().toStdString();
    }
  }
}

// For each table panel: a refusal while nothing is selected, a Cancel that keeps the row, and then
// an OK that deletes it. The box texts after the delete include formatted zeros in the number
// boxes.
TEST_F(Panels, DeleteRefusesWithoutSelectionAndAsksFirst) {
  struct Case {
    PanelCase p;
    QString refusal, refusalTitle, prompt, promptTitle;
    std::vector<std::pair<QString, QString>> after;  // boxes after the delete
  };
  const std::vector<PanelCase> all = panels();
  const std::vector<Case> cases = {
      {all[0], "Please select a Unit to be deleted", "No Unit Selected",
       "To delete the Unit, press the OK button.\rPress the Cancel button if you don't want to delete the Unit.",
       "Delete Unit", {{"txtUnits", ""}}},
      {all[1], "Please select a Standard to be deleted", "No Standard selected",
       "To delete the Standard, press the OK button.\rPress the Cancel button if you don't want to delete the "
       "Standard.",
       "Delete Standard", {{"txtStandards", ""}}},
      {all[2], "Please select a Data Format to be deleted", "No Format Selected",
       "To delete the Data Format, press the OK button.\r\nPress the Cancel button if you don't want to delete the "
       "Data Format.",
       "Delete Format", {{"txtFDescrip", ""}, {"txtFAcc", "0.00000"}, {"txtFRange", "0.00000"}}},
      {all[3], "Please select an Instrument Type to be deleted", "No Instrument selected",
       "To delete the Type, press the OK button.\r\nPress the Cancel button if you don't want to delete the Type.",
       "Delete Instrument Type", {{"txtIName", ""}, {"cmbIUnit", ""}, {"txtIMin", "0.000"}, {"txtI5", "0.000"}}},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p.name);
    // Empty table: nothing is selected.
    click(c.p.opt);
    vel::seam::queueAnswer(vel::vbOK);
    click(c.p.add_edit_del[2]);
    EXPECT_EQ(lastMessage().prompt, c.refusal);
    EXPECT_EQ(lastMessage().title, c.refusalTitle);

    seed(c.p, "gone");
    // The panel is shown again so its list or grid reads the row seeded after it was first shown.
    click(c.p.opt);
    select(c.p, "gone");
    vel::seam::queueAnswer(vel::vbCancel);
    click(c.p.add_edit_del[2]);
    const ShownMessage ask = lastMessage();
    EXPECT_EQ(ask.prompt, c.prompt);
    EXPECT_EQ(ask.title, c.promptTitle);
    EXPECT_EQ(ask.style, vel::vbOKCancel | vel::vbQuestion);  // OK is the default button
    // Cancel must leave the row stored.
    EXPECT_EQ(keys(c.p), QStringList{"gone"});

    vel::seam::queueAnswer(vel::vbOK);
    click(c.p.add_edit_del[2]);
    EXPECT_TRUE(keys(c.p).isEmpty());
    // Only the boxes listed for each case are checked, for example txtFAcc showing "0.00000" and
    // txtIMin "0.000".
    for (const auto& [boxName, shown] : c.after) EXPECT_EQ(text(boxName), shown) << boxName.toStdString();
    expectMode(c.p, Mode::Browse);
  }
}

// The users panel refuses Delete with nothing selected. Once a row is selected, Delete removes the
// user at once without asking.
TEST_F(Panels, UsersAreDeletedWithoutAQuestionOnlyWhenSelected) {
  open();
  click("optPasswords");
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdPAssDelete");
  EXPECT_EQ(lastMessage().prompt, QStringLiteral("Please select a Password to be deleted"));
  EXPECT_EQ(lastMessage().title, QStringLiteral("No Password selected"));

  addUserRow("ann", vel::hashPassword("a"), "User");
  addUserRow("bob", vel::hashPassword("b"), "Administrator");
  click("optPasswords");
  // The grid is sorted by user name, so data row 2 is "bob".
  grid("gridPass")->setRow(2);
  grid("gridPass")->setCol(2);  // the level cell: the row's user is still the key
  EXPECT_EQ(text("txtPassName"), QStringLiteral("bob"));
  const int before = messages();
  click("cmdPAssDelete");
  // No box appeared: the delete asked nothing.
  EXPECT_EQ(messages(), before);
  EXPECT_EQ(keys(panels()[4]), QStringList{"ann"});
  // The grid shrank under the current row: its last row is current and shown.
  EXPECT_EQ(grid("gridPass")->rows(), 2);
  EXPECT_EQ(text("txtPassName"), QStringLiteral("ann"));
}

// A delete the store cannot make (another station is at work on the
// database and holds its write lock), asked by a list panel and by a grid
// panel and agreed to by Enter, by Enter held and by Space through the real
// box: the failure box shows after the question and stays on the screen until
// it is answered itself; the entry stays in its table and in its panel.
TEST_F(Panels, TheKeyThatAgreedToADeleteNeverAnswersTheFailureAfterIt) {
  // For a list panel and a grid panel, Delete is agreed to by each key way in testenv::kAnswerKeys
  // while another connection holds the write lock, so the delete fails.
  const std::vector<PanelCase> all = panels();
  const struct {
    const PanelCase& p;
    QString question;
    QString title;
  } cases[] = {
      {all[0], "To delete the Unit, press the OK button.\rPress the Cancel button if you don't want to delete the Unit.",
       "Delete Unit"},
      {all[2],
       "To delete the Data Format, press the OK button.\r\nPress the Cancel button if you don't want to delete the "
       "Data Format.",
       "Delete Format"},
  };
  // Each case's panel gets a row "kept", the one that Delete must fail to remove.
  for (const auto& c : cases) seed(c.p, "kept");
  // This station waits for a lock no longer than a moment.
  const testdb::ShortLockWait shortWait;
  vel::OpenCustomerDatabase();
  // A second connection opens the customer database file opened just before.
  const store::DatabasePtr other = store::Database::open(vel::state().dbData->path());
  // BEGIN IMMEDIATE takes the write lock, and the insert after it is never committed, so every
  // write from the window waits on it and fails.
  other->execute(QStringLiteral("BEGIN IMMEDIATE"));
  other->execute(QStringLiteral("INSERT INTO Standards (Standards) VALUES ('not yet saved')"));
  open();
  // Each key way is tried on both panels, so the lock stays held across all the rounds.
  for (const auto& k : testenv::kAnswerKeys) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.p.name) + k.how);
      realinput::click(find(c.p.opt));
      QAbstractItemView* view = find<QAbstractItemView>(c.p.list);
      realinput::click(view->viewport(), view->visualRect(view->model()->index(0, 0)).center());
      ASSERT_EQ(text(c.p.key), QStringLiteral("kept"));
      auto* del = find(c.p.add_edit_del[2]);
      vel::seam::clearShown();
      // The click runs with real boxes that are answered by the key. asked holds each box's text,
      // and stayed tells whether each box outlived the key that answered the one before it.
      const testenv::KeyedBoxes boxes = testenv::answerByKey(k.key, k.held, [&] { realinput::click(del); });
      // Exactly two boxes are expected: the delete question and then the failure.
      ASSERT_EQ(boxes.asked.size(), 2) << boxes.asked.join(QStringLiteral(" | ")).toStdString();
      EXPECT_EQ(boxes.asked[0], c.question);
      // The failure text is "Error number: " with the number, CR LF, then "Description :". Error
      // 3005 names the locked database's path.
      EXPECT_EQ(boxes.asked[1], QStringLiteral("Error number: 3005\r\nDescription :'%1' is locked by another station or "
                                               "program, which is working on it (database is locked; waited 0.02 s).")
                                    .arg(other->path()));
      EXPECT_TRUE(boxes.stayed[1]) << "the key that answered the question closed the box after it";
      ASSERT_EQ(messages(), 2);
      EXPECT_EQ(vel::seam::shown()[0].title, c.title);
      EXPECT_EQ(vel::seam::shown()[0].answer, vel::vbOK);
      EXPECT_EQ(lastMessage().title, QStringLiteral("Veltranor Error"));
      // Once both boxes are closed, the window is the active modal widget again.
      EXPECT_EQ(QApplication::activeModalWidget(), w.get());
      // The failed delete must leave the row both in the table and in the panel's list or grid.
      EXPECT_EQ(keys(c.p), QStringList{"kept"});
      if (c.p.grid) EXPECT_EQ(grid(c.p.list)->textMatrix(1, 0), QStringLiteral("kept"));
      else EXPECT_EQ(list(c.p.list)->entries(), QStringList{"kept"});
    }
  }
}

}  // namespace
