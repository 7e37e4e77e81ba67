// The one-field list panels of the definitions window: standards, units, statuses.
#include "definitions/frm_options_parts.h"

#include "app/core/errors.h"
#include "app/ui/fonts.h"
#include "app/ui/input/event_rules.h"
#include "app/ui/placement.h"
#include "app/ui/seams/ui_seam.h"

#include "app/store/stop_when.h"

#include <QSignalBlocker>

namespace vel {

using defs::PanelMode;
using defs::SaveResult;
using defs::trimSpaces;

using namespace options_parts;

// ---------------------------------------------------------------- list panels

void FrmOptions::listSwitch(ListPanel& p) {
  showPanel(p.menuIndex);
  std::optional<store::StoreError> failure;
  try {
    openInto(*p.slot, p.def->table);
  } catch (const store::StoreError& e) {
    failure = e;
  }
  // The list is filled from what the slot holds either way; one box tells a
  // failure of the opening or of the filling.
  const std::optional<store::StoreError> unread = listFill(p);
  if (!failure) failure = unread;
  if (failure)
    showDisplayReadError(*failure, QStringLiteral("The list could not be read: it shows what could be read of it "
                                                  "before, which may not be what is stored."));
  if (*p.slot && p.slot->get()->recordCount() != 0) listClick(p);
}

std::optional<store::StoreError> FrmOptions::listFill(ListPanel& p) {
  QStringList values;
  std::optional<store::StoreError> failure;
  const EndingWatch ending;
  if (*p.slot) {
    store::Recordset& rs = **p.slot;
    try {
      // A signal to end the program stops the reading at once, however long
      // the table: the list is left as it was.
      const store::StopWhen stop(rs.database(), [&ending] { return ending.came(); });
      if (!defs::readRows(
              rs, {rs.fieldName(0)},
              [&values](const store::Statement& st) {
                const QVariant v = st.value(1);
                if (!v.isNull()) values << v.toString();
              },
              [&ending] { return ending.ended(); }))
        return std::nullopt;
    } catch (const store::StoreError& e) {
      if (ending.ended()) return std::nullopt;
      // The rows read so far are listed; the caller says the rest is missing.
      failure = e;
    }
  }
  // The ending stops the sorting of a long list too.
  bool ordered = false;
  if (p.def->sorted) {
    ordered = defs::sortUnlessStopped(
        values, [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; },
        [&ending] { return ending.came(); });
    if (!ordered && ending.ended()) return std::nullopt;
  }
  // The list holds the texts compactly, once: the ones read are let go.
  PickEntries entries(values);
  values = QStringList();
  const QSignalBlocker quiet(p.list);
  p.list->setEntries(std::move(entries), ordered);
  return failure;
}

void FrmOptions::listClick(ListPanel& p) { p.key->setText(p.list->selectedText()); }

void FrmOptions::listAdd(ListPanel& p) {
  setMode(p.c, int(PanelMode::BusyAdding));
  p.c.editing = false;
  p.key->clear();
  p.key->setFocus();
}

void FrmOptions::listEdit(ListPanel& p) {
  const QString value = trimSpaces(p.key->text());
  if (value.isEmpty()) return;
  QString old;
  try {
    store::Recordset& rs = required(*p.slot);
    if (!defs::findKey(rs, p.def->field, value)) return;
    old = rs.text(0);
  } catch (const store::StoreError& e) {
    showEditReadError(e);
    return;
  }
  setMode(p.c, int(PanelMode::BusyEditing));
  p.c.oldKey = old;
  p.c.editing = true;
  p.key->setFocus();
}

void FrmOptions::listCancel(ListPanel& p) {
  setMode(p.c, int(PanelMode::Browse));
  p.key->clear();
  listClick(p);
  p.list->setFocus();
}

void FrmOptions::listSave(ListPanel& p) {
  const QString value = trimSpaces(p.key->text());
  if (value.isEmpty()) {
    MsgBox(p.def->emptyMessage, vbInformation, p.def->emptyTitle);
    return;
  }
  setMode(p.c, int(PanelMode::Browse));
  p.list->setFocus();
  const bool refresh = saveAndTell(
      [&] {
        return defs::saveRecord(required(*p.slot), p.c.editing, p.c.oldKey, {{p.def->field, value}});
      },
      p.def->duplicateMessage);
  if (refresh) listRefresh(p);
}

void FrmOptions::listDelete(ListPanel& p) {
  const QString value = trimSpaces(p.key->text());
  if (!deleteAgreed(trimSpaces(p.list->selectedText()), value, p.def->noSelectionMessage, p.def->noSelectionTitle,
                    defs::confirmPrompt(p.def->confirmFirst, p.def->confirmSecond, QStringLiteral("\r")),
                    p.def->confirmTitle))
    return;
  try {
    if (defs::deleteRecord(required(*p.slot), p.def->field, value)) p.key->clear();
  } catch (const store::StoreError& e) {
    showSaveError(e);
  }
  p.list->setFocus();
  listRefresh(p);
}

void FrmOptions::listRefresh(ListPanel& p) {
  try {
    required(*p.slot).requery();
  } catch (const store::StoreError& e) {
    showSaveError(e);
    listFill(p);  // the requery's box has told the failure
    listClick(p);
    return;
  }
  if (const auto unread = listFill(p))
    showDisplayReadError(*unread, QStringLiteral("The list could not be read to its end: it shows only the "
                                                 "entries read before the failure."));
  listClick(p);
}

}  // namespace vel
