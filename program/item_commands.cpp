#include "program/item_commands.h"

#include "app/core/levels.h"
#include "app/ui/seams/ui_seam.h"

namespace vel::cmds {

DeleteQuestion deleteQuestion(lists::Kind kind) {
  static const char* const nouns[3] = {"Master", "Gauge", "Instrument"};
  const QString noun = QLatin1String(nouns[kind]);
  return {QStringLiteral("To delete the %1, press the OK button.").arg(noun),
          QStringLiteral("Press the Cancel button if you don't want to delete the %1.").arg(noun),
          QStringLiteral("Delete %1").arg(noun)};
}

bool confirmDelete(lists::Kind kind) {
  const DeleteQuestion q = deleteQuestion(kind);
  return MsgBox(q.prompt(), vbOKCancel | vbQuestion | vbDefaultButton1, q.title) == vbOK;
}

DeleteOutcome deleteItem(store::Database& db, lists::Kind kind, const QString& number, qint64 rowId,
                         bool userItemsOnly) {
  const lists::KindInfo& t = lists::info(kind);
  const QString numberField = QLatin1String(t.numberField);
  store::Transaction tx(db);
  const std::unique_ptr<store::Recordset> items = db.openTable(QLatin1String(t.table));
  if (rowId != 0) {
    if (!items->setBookmark(rowId) ||
        items->text(numberField).trimmed().compare(number.trimmed(), Qt::CaseInsensitive) != 0)
      return DeleteOutcome::NotFound;
  } else {
    if (items->recordCount() > 0) items->moveFirst();
    if (!items->findFirst({{numberField, number}})) return DeleteOutcome::NotFound;
  }
  // The number compares without regard to case; the user-entry prefix does not.
  if (userItemsOnly && !hasUserEntryPrefix(items->text(numberField).trimmed())) return DeleteOutcome::NotUserItem;
  items->deleteCurrent();
  if (t.readingsTable) {
    const QString itemTable = store::quoteName(QLatin1String(t.table));
    const QString readingTable = store::quoteName(QLatin1String(t.readingsTable));
    const QString field = store::quoteName(numberField);
    const bool sharedNumber =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(itemTable, field), {number}).toInt() > 0;
    if (!sharedNumber) db.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(readingTable, field), {number});
  }
  tx.commit();
  return DeleteOutcome::Deleted;
}

}  // namespace vel::cmds
