// Lists that show a long entry by its start: the view lays out (and sizes)
// fmt::shownStart() of each entry, however long, while the entry keeps its
// whole text for whatever reads or chooses it.
#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;
class QComboBox;

namespace vel {

class ShownStartDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QString displayText(const QVariant& value, const QLocale& locale) const override;
};

// Gives the list (or the drop-down of the combo box) the delegate.
void showStarts(QAbstractItemView* view);
void showStarts(QComboBox* box);

}  // namespace vel
