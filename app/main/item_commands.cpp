/*
 * Decides from the logon level and item number whether a command proceeds, is refused (Refuse) or
 * ends without refusal (Stop). Builds and asks the per-kind delete question, and deletes an item
 * in one transaction. The gates only return a value; showAccessDenied() and confirmDelete() are
 * the members that show boxes, with the delete answer also kept in a global.
 */
#include "app/main/item_commands.h"

#include "app/shared_state.h"
#include "app/ui_seam.h"

namespace vel::cmds {

bool hasUserEntryPrefix(const QString& number) {
  // The test is case sensitive, so a prefix typed in another letter case does not count.
  return number.startsWith(QLatin1String(kUserEntryPrefix), Qt::CaseSensitive);
}

Gate addGate(const QString& level, bool xItemMode) {
  // Only the User level is refused, and only outside xItemMode; every other level proceeds.
  return (!xItemMode && level == QLatin1String(logon::kUser)) ? Gate::Refuse : Gate::Proceed;
}

Gate editGate(const QString& selectedNumber) {
  return selectedNumber.isEmpty() ? Gate::Stop : Gate::Proceed;
}

Gate deleteGate(const QString& level, const QString& currentNumber) {
  // A User may delete only numbers that carry the user-entry prefix; any other level proceeds
  // whatever the number.
  return (level == QLatin1String(logon::kUser) && !hasUserEntryPrefix(currentNumber)) ? Gate::Refuse : Gate::Proceed;
}

Gate optionsGate(const QString& level) {
  if (level == QLatin1String(logon::kUser)) return Gate::Refuse;
  if (level == QLatin1String(logon::kAdministrator)) return Gate::Proceed;
  // A level that is neither User nor Administrator gets Stop rather than Refuse.
  return Gate::Stop;
}

Gate administratorGate(const QString& level) {
  return level == QLatin1String(logon::kAdministrator) ? Gate::Proceed : Gate::Refuse;
}

QString accessDeniedText() {
  return QStringLiteral("You do not have enough security clearance\nto access this option.");
}

void showAccessDenied() {
  MsgBox(accessDeniedText(), vbOKOnly | vbInformation, QStringLiteral("Access Denied"));
}

DeleteQuestion deleteQuestion(lists::Kind kind) {
  static const char* const nouns[3] = {"Master", "Gauge", "Instrument"};
  // The kind indexes the nouns directly, so it must be 0, 1 or 2 in the order Master, Gauge,
  // Instrument.
  const QString noun = QLatin1String(nouns[kind]);
  return {QStringLiteral("To delete the %1, press the OK button.").arg(noun),
          QStringLiteral("Press the Cancel button if you don't want to delete the %1.").arg(noun),
          QStringLiteral("Delete %1").arg(noun)};
}

bool confirmDelete(lists::Kind kind) {
  const DeleteQuestion q = deleteQuestion(kind);
  Globals::iDeleteAnswer = short(MsgBox(q.prompt(), vbOKCancel | vbQuestion | vbDefaultButton1, q.title));
  return Globals::iDeleteAnswer == vbOK;
}

DeleteOutcome deleteItem(store::Database& db, lists::Kind kind, store::Recordset* items, const QString& number) {
  const lists::KindInfo& t = lists::info(kind);
  // A missing recordset throws rather than returning an outcome.
  if (!items) throw store::StoreError(store::errGeneric, QStringLiteral("Object invalid or no longer set."));
  const QString numberField = QLatin1String(t.numberField);
  store::Transaction tx(db);
  // Rewinds so the search starts at the first record; an empty set skips the move.
  if (items->recordCount() > 0) items->moveFirst();
  if (!items->findFirst({{numberField, number}})) return DeleteOutcome::NotFound;
  items->deleteCurrent();
  if (t.readingsTable) {
    const QString itemTable = store::quoteName(QLatin1String(t.table));
    const QString readingTable = store::quoteName(QLatin1String(t.readingsTable));
    const QString field = store::quoteName(numberField);
    const bool sharedNumber =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(itemTable, field), {number}).toInt() > 0;
    if (!sharedNumber) db.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(readingTable, field), {number});
  }
  // The NotFound return and any throw leave before this commit.
  tx.commit();
  return DeleteOutcome::Deleted;
}

}  // namespace vel::cmds
