#include "program/item_commands.h"

#include "app/core/levels.h"
#include "app/store/stored_numbers.h"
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
  const QString table = QLatin1String(t.table);
  const QString numberField = QLatin1String(t.numberField);
  store::Transaction tx(db);
  const std::unique_ptr<store::Recordset> items = db.openTable(table);
  if (rowId != 0) {
    if (!items->setBookmark(rowId) ||
        items->text(numberField).trimmed().compare(number.trimmed(), Qt::CaseInsensitive) != 0)
      return DeleteOutcome::NotFound;
  } else {
    if (items->recordCount() > 0) items->moveFirst();
    if (!items->findFirst({{numberField, number}})) return DeleteOutcome::NotFound;
  }
  // A number another program stored as no text would find other rows than
  // the item's (or none): the item is left as it is, and said why.
  if (const auto why = store::undecodableNumberOfRow(db, table, items->currentRowId()))
    throw store::StoreError(store::errUnrecognizedFormat, QStringLiteral("The item cannot be deleted: %1.").arg(*why));
  // The item's rows stand under its number as stored, blanks included.
  const QString stored = items->text(numberField);
  // The number compares without regard to case; the user-entry prefix does not.
  if (userItemsOnly && !hasUserEntryPrefix(stored.trimmed())) return DeleteOutcome::NotUserItem;
  items->deleteCurrent();
  if (t.readingsTable) {
    const QString itemTable = store::quoteName(table);
    const QString readingTable = store::quoteName(QLatin1String(t.readingsTable));
    const QString field = store::quoteName(numberField);
    // Another item of the very same number keeps the rows, which are its too.
    const bool sharedNumber =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? COLLATE BINARY").arg(itemTable, field), {stored})
            .toInt() > 0;
    if (!sharedNumber)
      db.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(readingTable, lists::ownReadingRows(kind, 1)), {stored});
  }
  tx.commit();
  return DeleteOutcome::Deleted;
}

}  // namespace vel::cmds
