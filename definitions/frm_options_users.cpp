// The users panel of the definitions window: users of the password database.
#include "definitions/frm_options_parts.h"

#include "app/core/errors.h"
#include "app/ui/fonts.h"
#include "app/ui/pick_list.h"
#include "app/ui/placement.h"
#include "app/ui/seams/ui_seam.h"

#include "app/core/password_hash.h"
#include "app/ui/grid/flexgrid.h"

#include <QSignalBlocker>

namespace vel {

using defs::PanelMode;
using defs::SaveResult;
using defs::trimSpaces;

using namespace options_parts;

// ---------------------------------------------------------------- users

void FrmOptions::passSwitch() {
  // Brings the users panel to the front, refills its grid from the password table, then fills the
  // boxes from the grid's current row.
  showPanel(kPasswords);
  LoadPass();
  passClick();
}

// Requeries the password recordset so that rows written by other stations show, then sizes the
// grid and fills it through readRows. A read error is reported in a box and leaves the grid with
// fewer rows filled, or none.
void FrmOptions::LoadPass() {
  Ui& u = *ui_;
  FlexGrid* grid = u.gridPass;
  auto report = [](const store::StoreError& e) { MsgBox(errorText(e.number(), e.description()), vbOKOnly); };
  int n = 0;
  if (rsPasswords_) {
    try {
      rsPasswords_->requery();
      n = rsPasswords_->recordCount();
    } catch (const store::StoreError& e) {
      report(e);
    }
  } else if (!passwordDbReported_) {
    // Told once per opening of the window, not at every refresh.
    passwordDbReported_ = true;
    // A missing password database is reported with the error kept when the window opened, or with
    // the general no-database error when none was kept.
    report(passwordDbError_.value_or(noPasswordDatabase()));
  }
  // Row 0 is the header. Three users give 4 rows; no users give 2, so there is still one blank row
  // to click.
  grid->setRows(n == 0 ? 2 : n + 1);
  grid->clear();
  if (rsPasswords_ && n > 0) {
    store::Recordset& rs = *rsPasswords_;
    int i = 0;
    try {
      // readRows puts rowid in column 0, so User, Password and Level are read at 1, 2 and 3. The
      // first user goes to row 1, below the header.
      defs::readRows(rs, {QStringLiteral("User"), QStringLiteral("Password"), QStringLiteral("Level")},
                     [&](const store::Statement& st) {
                       // The stored hash is never shown: maskedPassword gives either the fixed
                       // mask or nothing.
                       grid->setRowTexts(++i, {st.value(1).toString(), defs::maskedPassword(st.value(2).toString()),
                                               st.value(3).toString()});
                     });
    } catch (const store::StoreError& e) {
      report(e);
    }
  }
  grid->setFormatString(QStringLiteral("<User Name|<User Password|<Level"));
  for (int c = 0; c < 3; ++c) grid->setColWidth(c, 1785);
  passClick();
}

void FrmOptions::passClick() {
  Ui& u = *ui_;
  // The password box receives the grid's masked text, not the stored hash.
  const int row = u.gridPass->row();
  u.txtPassName->setText(u.gridPass->textMatrix(row, 0));
  u.txtPassPassword->setText(u.gridPass->textMatrix(row, 1));
  // A level that is neither of the list's (written by another tool) shows as
  // none, never as the row clicked before: Edit then asks for one.
  showListValue(u.cmbPassLevel, u.gridPass->textMatrix(row, 2));
}

void FrmOptions::passMouseUp() {
  FlexGrid* grid = ui_->gridPass;
  // A selection that is already this single row is left as it is; any other selection is reset to
  // the current row and stretched to the last column.
  if (grid->rowSel() == grid->row()) return;
  grid->setRowSel(grid->row());
  grid->setColSel(grid->cols() - 1);
}

bool FrmOptions::userSelected() const {
  // This is true only when the name box, trimmed as at log-on, is not empty and matches the name
  // in the grid's current row. A name typed by hand without clicking its row does not count.
  const QString name = trimCredential(ui_->txtPassName->text());
  return !name.isEmpty() && trimCredential(ui_->gridPass->textMatrix(ui_->gridPass->row(), 0)) == name;
}

FrmOptions::PanelEdit FrmOptions::panelEdit(const QString& saveName) const {
  const Ui& u = *ui_;
  // The panel is found by the object name of its Save button. An unknown name gives a default
  // PanelEdit.
  for (const PanelControls* c : {&u.units.c, &u.standards.c, &u.status.c, &u.formats.c, &u.types.c, &u.pass})
    if (c->save && c->save->objectName() == saveName) return {c->editing, c->oldKey};
  return {};
}

void FrmOptions::passAdd() {
  Ui& u = *ui_;
  setMode(u.pass, int(PanelMode::BusyAdding));
  // Clearing the Edit snapshot here keeps an earlier Edit from limiting what this Add writes.
  u.pass.editing = false;
  u.pass.edited.reset();
  u.txtPassName->clear();
  u.txtPassPassword->clear();
  u.cmbPassLevel->setCurrentIndex(1);
  u.txtPassName->setFocus();
}

void FrmOptions::passEdit() {
  Ui& u = *ui_;
  if (!userSelected()) {
    MsgBox(QStringLiteral("Please select a Password to be edited"), vbInformation,
           QStringLiteral("No Password selected"));
    return;
  }
  QString old;
  defs::EditedRow edited;
  try {
    if (!rsPasswords_) throw passwordDbError_.value_or(noPasswordDatabase());
    // If the name is no longer in the table, Edit returns without a message and the panel stays in
    // Browse.
    if (!defs::findKey(*rsPasswords_, QStringLiteral("User"), trimCredential(u.txtPassName->text()))) return;
    old = rsPasswords_->text(QStringLiteral("User"));
    // The password is typed anew at every Save: it has no value shown.
    edited = {{{QStringLiteral("User"), old}, {QStringLiteral("Level"), trimSpaces(u.cmbPassLevel->currentText())}},
              defs::storedValues(*rsPasswords_, {QStringLiteral("User"), QStringLiteral("Password"),
                                                 QStringLiteral("Level")})};
  } catch (const store::StoreError& e) {
    showEditReadError(e);
    return;
  }
  // Edit mode starts only after the read has succeeded, so a failed read leaves the panel
  // browsing.
  setMode(u.pass, int(PanelMode::BusyEditing));
  u.pass.oldKey = old;
  u.pass.editing = true;
  u.pass.edited = std::move(edited);
  // The stored password is never shown: a new one is typed.
  u.txtPassPassword->clear();
  u.txtPassName->setFocus();
}

void FrmOptions::passCancel() {
  Ui& u = *ui_;
  setMode(u.pass, int(PanelMode::Browse));
  u.txtPassName->clear();
  passClick();
  u.gridPass->setFocus();
}

void FrmOptions::passSave() {
  Ui& u = *ui_;
  // The log-on trims what is typed by the same rule.
  const QString name = trimCredential(u.txtPassName->text());
  const QString password = trimCredential(u.txtPassPassword->text());
  const QString level = trimSpaces(u.cmbPassLevel->currentText());
  // The three checks run in order: name, then password, then level. The first empty one is
  // reported, and the focus goes to its box.
  if (name.isEmpty()) {
    MsgBox(QStringLiteral("Please Enter a User Name"), vbInformation, QStringLiteral("No Name"));
    u.txtPassName->setFocus();
    return;
  }
  if (password.isEmpty()) {
    MsgBox(QStringLiteral("Please Enter a Password"), vbInformation, QStringLiteral("No Password"));
    u.txtPassPassword->setFocus();
    return;
  }
  if (level.isEmpty()) {
    MsgBox(QStringLiteral("Please Select a Password Level"), vbInformation, QStringLiteral("No Level"));
    u.cmbPassLevel->setFocus();
    return;
  }
  // The panel returns to Browse before the write, so a refused or failed Save also ends the Add or
  // Edit.
  setMode(u.pass, int(PanelMode::Browse));
  // What was typed does not stay in the box once it is stored or refused.
  u.txtPassPassword->clear();
  const bool refresh = saveAndTell(
      [&] {
        if (!rsPasswords_) throw passwordDbError_.value_or(noPasswordDatabase());
        // The snapshot is passed only while editing. An Add writes all three fields.
        return defs::saveUser(*rsPasswords_, u.pass.editing, u.pass.oldKey, name, password, level,
                              u.pass.editing && u.pass.edited ? &*u.pass.edited : nullptr);
      },
      QStringLiteral("This User already exists."));
  // saveAndTell gives false on a duplicate rename, and the grid is then left unrefreshed.
  if (!refresh) return;
  LoadPass();
  passClick();
  u.gridPass->setFocus();
  passSwitch();
}

void FrmOptions::passDelete() {
  Ui& u = *ui_;
  if (!userSelected()) {
    MsgBox(QStringLiteral("Please select a Password to be deleted"), vbInformation,
           QStringLiteral("No Password selected"));
    return;
  }
  // The key comes from the grid cell. userSelected has already checked that it matches the name
  // box once both are trimmed.
  const QString user = u.gridPass->textMatrix(u.gridPass->row(), 0);
  try {
    // deleteRecord gives false when the user is no longer stored; the boxes are then left
    // untouched.
    if (rsPasswords_ && defs::deleteRecord(*rsPasswords_, QStringLiteral("User"), user)) {
      u.txtPassName->clear();
      u.txtPassPassword->clear();
      u.cmbPassLevel->setCurrentIndex(1);
      u.gridPass->setFocus();
      LoadPass();
    }
  } catch (const store::StoreError& e) {
    showSaveError(e);
  }
  // This runs whether or not anything was deleted, so the grid always shows the table as it is
  // stored now.
  passSwitch();
}

}  // namespace vel
