// The grid panels of the definitions window: data formats and instrument types.
#include "definitions/frm_options_parts.h"

#include "app/core/errors.h"
#include "app/ui/fonts.h"
#include "app/ui/input/event_rules.h"
#include "app/ui/pick_list.h"
#include "app/ui/placement.h"
#include "app/ui/seams/ui_seam.h"

#include "app/core/textfmt.h"
#include "app/ui/grid/flexgrid.h"

#include "app/store/stop_when.h"

#include <QSignalBlocker>

namespace vel {

using defs::PanelMode;
using defs::SaveResult;
using defs::trimSpaces;

using namespace options_parts;

// ---------------------------------------------------------------- grid panels

void FrmOptions::gridSwitch(GridPanel& p) {
  const defs::GridPanelDef& def = *p.def;
  // Every store failure is shown except number 381, which passes silently; opening and reading
  // both use this one reporter.
  auto report = [](const store::StoreError& e) {
    if (e.number() != 381) MsgBox(defs::switchErrorText(e.number(), e.description()), vbOKOnly);
  };
  showPanel(p.menuIndex);
  try {
    // On failure the code still goes on and fills the grid from whatever the slot holds.
    openInto(*p.slot, def.table);
  } catch (const store::StoreError& e) {
    report(e);
  }
  // The panel is recognised by the address of its definition, so only the instrument types panel
  // opens MeasurementUnits and refills its unit box.
  const bool types = &def == &defs::typesPanel();
  if (types) {
    try {
      openInto(ui_->rsMeasurementUnits, QStringLiteral("MeasurementUnits"));
    } catch (const store::StoreError& e) {
      report(e);
    }
  }

  // A signal to end the program stops the reading at once, however long the
  // tables: the grid and the units' list are left as they were.
  const EndingWatch ending;
  const auto ended = [&ending] { return ending.ended(); };
  int count = 0;
  std::vector<QStringList> rows;
  if (*p.slot) {
    store::Recordset& rs = **p.slot;
    try {
      // While this block runs, the database is tied to the watch's came test; readRows itself
      // polls ended.
      const store::StopWhen stop(rs.database(), [&ending] { return ending.came(); });
      // Count starts at recordCount and becomes the number of rows read only if the read
      // completes. If a failure throws partway, it stays at recordCount: with 10 records and a
      // failure after 4 rows, the grid gets 10 lines, 4 filled and 6 blank.
      count = rs.recordCount();
      const bool read = defs::readRows(
          rs, {def.keyColumn(), def.gridSecondColumn},
          [&](const store::Statement& st) {
            // Columns are fetched as values 1 and 2. The second is passed through formatIfNumber
            // only when the panel has a pattern.
            const QString second = st.value(2).toString();
            rows.push_back({st.value(1).toString(), def.gridSecondPattern.isEmpty()
                                                        ? second
                                                        : defs::formatIfNumber(second, def.gridSecondPattern)});
          },
          ended);
      // A false result means the ending stopped the read: the grid is left untouched.
      if (!read) return;
      // Rows another station deleted since the table was opened have no line.
      count = int(rows.size());
    } catch (const store::StoreError& e) {
      // A failure caused by the ending returns silently; any other failure is reported, and the
      // grid is still rebuilt from the rows read.
      if (ending.ended()) return;
      report(e);
    }
  }
  // The ending stops the sorting of a long table too.
  if (!defs::sortRows(rows, [&ending] { return ending.came(); }) && ending.ended()) return;
  {
    // The grid is rebuilt whole; its row handlers run once it is complete.
    const QSignalBlocker quiet(p.grid);
    p.grid->clear();
    p.grid->setFormatString(def.gridFormat);
    for (size_t c = 0; c < def.gridWidths.size(); ++c) p.grid->setColWidth(int(c), def.gridWidths[c]);
    // The rows a failure left unread keep empty lines.
    QList<QStringList> body(count == 0 ? 1 : count);
    // The loop is bounded by both sizes, so extra rows never overflow the body and missing ones
    // leave blanks.
    for (size_t i = 0; i < rows.size() && qsizetype(i) < body.size(); ++i) body[qsizetype(i)] = std::move(rows[i]);
    rows = {};
    p.grid->setBodyRows(std::move(body));
    p.grid->setRow(1);
    p.grid->setCol(0);
    p.grid->setRowSel(1);
    p.grid->setColSel(1);
  }
  // The boxes show the first row only when the table held records; otherwise they keep their text.
  if (count != 0) gridShowRow(p, true);

  if (types) {
    // The third box of the types panel is the unit combo. Its shown text is kept so it can be
    // selected again after the list is refilled.
    auto* unit = qobject_cast<QComboBox*>(p.boxes[2]);
    const QString shown = unit->currentText();
    QStringList units;
    if (ui_->rsMeasurementUnits) {
      store::Recordset& rs = *ui_->rsMeasurementUnits;
      try {
        const store::StopWhen stop(rs.database(), [&ending] { return ending.came(); });
        // A stopped read leaves the unit list as it was.
        if (!defs::readRows(
                rs, {QStringLiteral("Unit")}, [&units](const store::Statement& st) { units << st.value(1).toString(); },
                ended))
          return;
      } catch (const store::StoreError& e) {
        if (ending.ended()) return;
        report(e);
      }
    }
    // Blocking signals keeps the clear and refill from firing the combo's change handlers.
    const QSignalBlocker quiet(unit);
    unit->clear();
    unit->addItems(units);
    showListValue(unit, shown);
  }
}

void FrmOptions::gridShowRow(GridPanel& p, bool formatted) {
  // The key comes from column 0 of the grid's current row. Boxes are filled in field order, so box
  // i shows recordset column i.
  const QString key = trimSpaces(p.grid->textMatrix(p.grid->row(), 0));
  if (!*p.slot) return;
  store::Recordset& rs = **p.slot;
  try {
    // If the key is not found, the boxes keep what they showed.
    if (!defs::findKey(rs, p.def->keyColumn(), key)) return;
    for (size_t i = 0; i < p.boxes.size(); ++i)
      setBoxText(p.boxes[i], defs::shownValue(p.def->fields[i], rs.text(int(i)), formatted));
  } catch (const store::StoreError& e) {
    showDisplayReadError(e, QStringLiteral("The entry could not be read: the boxes still show the entry shown "
                                           "before."));
  }
}

void FrmOptions::gridMouseUp(GridPanel& p) {
  // A new current row gets its selection stretched across to the last column, so the whole row is
  // highlighted.
  if (p.grid->rowSel() == p.grid->row()) return;
  p.grid->setRowSel(p.grid->row());
  p.grid->setColSel(p.grid->cols() - 1);
}

void FrmOptions::gridAdd(GridPanel& p) {
  setMode(p.c, int(PanelMode::BusyAdding));
  // Clearing editing and the edit snapshot makes saveRecord add a record rather than update one.
  p.c.editing = false;
  p.c.edited.reset();
  for (size_t i = 0; i < p.boxes.size(); ++i) setBoxText(p.boxes[i], p.def->fields[i].addText);
  p.boxes.front()->setFocus();
}

void FrmOptions::gridEdit(GridPanel& p) {
  // With editByKeyBox set, the key is read from the first box instead of from the grid.
  const QString key = trimSpaces(p.def->editByKeyBox ? boxText(p.boxes.front())
                                                     : p.grid->textMatrix(p.grid->row(), 0));
  if (key.isEmpty()) return;
  QString old;
  defs::EditedRow edited;
  try {
    // An empty slot throws here, so it is told by the same box as a read failure.
    store::Recordset& rs = required(*p.slot);
    if (!defs::findKey(rs, p.def->keyColumn(), key)) return;
    old = rs.text(p.def->keyColumn());
    QStringList columns, shown;
    for (size_t i = 0; i < p.boxes.size(); ++i) {
      columns << p.def->fields[i].column;
      shown << boxText(p.boxes[i]);
    }
    // The snapshot pairs what the boxes would write with the values stored at edit start. It is
    // passed to saveRecord only while editing.
    edited = {defs::valuesToWrite(*p.def, shown), defs::storedValues(rs, columns)};
  } catch (const store::StoreError& e) {
    showEditReadError(e);
    return;
  }
  // The panel state changes only after every read succeeded; a failed read leaves the panel as it
  // was.
  setMode(p.c, int(PanelMode::BusyEditing));
  p.c.oldKey = old;
  p.c.editing = true;
  p.c.edited = std::move(edited);
  p.boxes.front()->setFocus();
}

void FrmOptions::gridCancel(GridPanel& p) {
  setMode(p.c, int(PanelMode::Browse));
  for (size_t i = 0; i < p.boxes.size(); ++i) setBoxText(p.boxes[i], p.def->fields[i].cancelText);
  // After the cancel texts are set, the current grid row is shown again, formatted.
  gridShowRow(p, true);
  p.grid->setFocus();
}

void FrmOptions::gridSave(GridPanel& p) {
  QStringList values;
  for (QWidget* b : p.boxes) values << boxText(b);
  // The index of the first required field left empty, or negative. On a hit the panel stays busy
  // and the focus goes to that box.
  const int empty = defs::firstEmptyRequired(*p.def, values);
  if (empty >= 0) {
    const defs::FieldDef& f = p.def->fields[size_t(empty)];
    MsgBox(f.requiredMessage, vbInformation, f.requiredTitle);
    p.boxes[size_t(empty)]->setFocus();
    return;
  }
  // A number column takes no other text: the panel stays busy with what was typed.
  const int notNumber = defs::firstNotNumber(*p.def, values);
  if (notNumber >= 0) {
    // The box is named: the user sees which of the numbers to mend.
    showSaveError(store::StoreError(
        defs::kErrDataTypeConversion,
        QStringLiteral("Data type conversion error: the %1 is no number.").arg(p.def->fields[size_t(notNumber)].name)));
    p.boxes[size_t(notNumber)]->setFocus();
    return;
  }
  // The panel returns to Browse before the write, whatever its outcome.
  setMode(p.c, int(PanelMode::Browse));
  p.grid->setFocus();
  const bool refresh = saveAndTell(
      [&] {
        return defs::saveRecord(required(*p.slot), p.c.editing, p.c.oldKey, defs::valuesToWrite(*p.def, values),
                                p.c.editing && p.c.edited ? &*p.c.edited : nullptr);
      },
      p.def->duplicateMessage);
  // Only a duplicate on rename skips the refresh; failures and duplicate adds still reload the
  // grid.
  if (refresh) gridRefresh(p);
}

void FrmOptions::gridDelete(GridPanel& p) {
  const QString value = trimSpaces(boxText(p.boxes.front()));
  // Deletion proceeds only if the first box's key matches the grid's selected key and the user
  // confirms.
  if (!deleteAgreed(trimSpaces(p.grid->textMatrix(p.grid->row(), 0)), value, p.def->noSelectionMessage,
                    p.def->noSelectionTitle,
                    defs::confirmPrompt(p.def->confirmFirst, p.def->confirmSecond, QStringLiteral("\r\n")),
                    p.def->confirmTitle))
    return;
  try {
    // A false result stops here: no box is cleared and no refresh happens. A thrown failure is
    // told, and the code still clears and refreshes.
    if (!defs::deleteRecord(required(*p.slot), p.def->keyColumn(), value)) return;
  } catch (const store::StoreError& e) {
    showSaveError(e);
  }
  for (size_t i = 0; i < p.boxes.size(); ++i) setBoxText(p.boxes[i], p.def->fields[i].deleteText);
  p.grid->setFocus();
  gridRefresh(p);
}

void FrmOptions::gridRefresh(GridPanel& p) {
  // Emptying the slot makes gridSwitch reopen the table from scratch and rebuild the grid.
  p.slot->reset();
  gridSwitch(p);
}

}  // namespace vel
