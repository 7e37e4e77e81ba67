#include "app/main/item_commands.h"

#include "app/shared_state.h"
#include "app/ui_seam.h"

namespace vel::cmds {

namespace {

// The heading's text up to its first "-", trimmed; empty when it has none.
QString headingKindText(const QString& caption) {
  const int dash = caption.indexOf(QLatin1Char('-'));
  if (dash < 0) return QString();
  return caption.left(dash).trimmed();
}

int kindOfText(const QString& text, const char* const (&names)[3]) {
  for (int k = 0; k < 3; ++k)
    if (text == QLatin1String(names[k])) return k;
  return kNoKind;
}

}  // namespace

int kindOfListHeading(const QString& caption) {
  static const char* const names[3] = {"List of Masters", "List of Gauges", "List of Instruments"};
  return kindOfText(headingKindText(caption), names);
}

int kindOfReportHeading(const QString& caption) {
  static const char* const names[3] = {"Report on Masters", "Report on Gauges", "Report on Instruments"};
  return kindOfText(headingKindText(caption), names);
}

const KindTables& kindTables(int kind) {
  static const KindTables tables[3] = {
      {"Masters", "InstrumentNumber", nullptr},
      {"FixedGauges", "FixedGaugeNum", "GaugeSave"},
      {"Instruments", "InstrumentNum", "InstrumentSave"},
  };
  Q_ASSERT(kind >= 0 && kind < 3);
  return tables[kind];
}

bool hasUserEntryPrefix(const QString& number) {
  return number.startsWith(QLatin1String(kUserEntryPrefix), Qt::CaseSensitive);
}

Gate addGate(const QString& level, bool xItemMode) {
  return (!xItemMode && level == QLatin1String(kUser)) ? Gate::Refuse : Gate::Proceed;
}

Gate editGate(const QString& selectedNumber) {
  return selectedNumber.isEmpty() ? Gate::Stop : Gate::Proceed;
}

Gate deleteGate(const QString& level, const QString& currentNumber) {
  return (level == QLatin1String(kUser) && !hasUserEntryPrefix(currentNumber)) ? Gate::Refuse : Gate::Proceed;
}

Gate optionsGate(const QString& level) {
  if (level == QLatin1String(kUser)) return Gate::Refuse;
  if (level == QLatin1String(kAdministrator)) return Gate::Proceed;
  return Gate::Stop;
}

Gate administratorGate(const QString& level) {
  return level == QLatin1String(kAdministrator) ? Gate::Proceed : Gate::Refuse;
}

QString accessDeniedText() {
  return QStringLiteral("You do not have enough security clearance\nto access this option.");
}

void showAccessDenied() {
  MsgBox(accessDeniedText(), vbOKOnly | vbInformation, QStringLiteral("Access Denied"));
}

DeleteQuestion deleteQuestion(int kind) {
  static const char* const nouns[3] = {"Master", "Gauge", "Instrument"};
  const QString noun = QLatin1String(nouns[kind]);
  return {QStringLiteral("To delete the %1, press the OK button.").arg(noun),
          QStringLiteral("Press the Cancel button if you don't want to delete the %1.").arg(noun),
          QStringLiteral("Delete %1").arg(noun)};
}

bool confirmDelete(int kind) {
  const DeleteQuestion q = deleteQuestion(kind);
  Globals::iDeleteAnswer = short(MsgBox(q.prompt(), vbOKCancel | vbQuestion | vbDefaultButton1, q.title));
  return Globals::iDeleteAnswer == vbOK;
}

int indexOfSavedNumber(const QStringList& numbers, const QString& savedNumber) {
  const QString wanted = savedNumber.toLower();
  for (int i = 0; i < numbers.size(); ++i)
    if (numbers[i].left(wanted.size()).toLower() == wanted) return i;
  return -1;
}

DeleteOutcome deleteItem(store::Database& db, int kind, store::Recordset* items, const QString& number) {
  const KindTables& t = kindTables(kind);
  if (!items) throw store::StoreError(store::errGeneric, QStringLiteral("Object invalid or no longer set."));
  const QString numberField = QLatin1String(t.numberField);
  store::Transaction tx(db);
  if (items->recordCount() > 0) items->moveFirst();
  if (!items->findFirst({{numberField, number}})) return DeleteOutcome::NotFound;
  items->deleteCurrent();
  if (t.readingTable) {
    const QString itemTable = store::quoteName(QLatin1String(t.itemTable));
    const QString readingTable = store::quoteName(QLatin1String(t.readingTable));
    const QString field = store::quoteName(numberField);
    const bool sharedNumber =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(itemTable, field), {number}).toInt() > 0;
    if (!sharedNumber) db.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(readingTable, field), {number});
  }
  tx.commit();
  return DeleteOutcome::Deleted;
}

}  // namespace vel::cmds
