/*
 * Gives a list view, or a combo box's drop-down, a delegate that displays each text entry through
 * fmt::shownStart() while the model keeps the whole text.
 */
#include "app/ui/shown_start.h"

#include "app/core/shown_text.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace vel {

QString ShownStartDelegate::displayText(const QVariant& value, const QLocale& locale) const {
  // Only text values are shortened; every other value is displayed as the base delegate displays
  // it.
  if (value.userType() == QMetaType::QString) return fmt::shownStart(value.toString());
  return QStyledItemDelegate::displayText(value, locale);
}

void showStarts(QAbstractItemView* view) { view->setItemDelegate(new ShownStartDelegate(view)); }

void showStarts(QComboBox* box) { box->setItemDelegate(new ShownStartDelegate(box)); }

}  // namespace vel
