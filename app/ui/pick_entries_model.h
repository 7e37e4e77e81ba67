// The entries of a list (PickEntries) as a view or a combo box reads them:
// one text per row, looked up without making a text of every row.
#pragma once

#include "app/ui/pick_entries.h"

#include <QAbstractListModel>

namespace vel {

class PickEntriesModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  const PickEntries& entries() const { return entries_; }
  // Whether the entries stand in a sorted list's order (filled or placed so,
  // nothing put in or renamed by the box's own calls since).
  bool inOrder() const { return inOrder_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  // One entry put at its place (`ordered`: its place in a sorted list).
  void insertEntry(int row, QStringView text, bool ordered);
  // The entries of an empty list, added together (`ordered`: in a sorted
  // list's order).
  void fill(PickEntries entries, bool ordered);
  // All the entries replaced at once (the views reset, their selection gone).
  void replace(PickEntries entries, bool ordered);

  // The box's look-ups (QComboBox::findText: a text whole, in its letter case
  // or any) compare each entry where it lies; any other look-up as usual.
  QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                        Qt::MatchFlags flags) const override;

  // The first entry of a sorted list that does not come before `text`
  // (letter case ignored).
  int firstNotBefore(QStringView text) const;

 private:
  PickEntries entries_;
  bool inOrder_ = true;
};

}  // namespace vel
