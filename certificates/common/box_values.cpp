#include "certificates/common/box_values.h"

#include <QComboBox>
#include <QLineEdit>

namespace vel::certs {

void UserChanges::watch(QLineEdit* box) {
  connect(box, &QLineEdit::textEdited, this, [this, box] { changed_.insert(box); });
}

void UserChanges::watch(QComboBox* list) {
  connect(list, &QComboBox::activated, this, [this, list] { changed_.insert(list); });
  if (QLineEdit* edit = list->lineEdit())
    connect(edit, &QLineEdit::textEdited, this, [this, list] { changed_.insert(list); });
}

void UserChanges::mark(const QObject* box) { changed_.insert(box); }

void UserChanges::forget() { changed_.clear(); }

bool UserChanges::changed(const QObject* box) const {
  if (changed_.contains(box)) return true;
  // A text the user's key put in without an edit signal (a date key, a
  // comma taken as the point) leaves the box marked as modified.
  if (const auto* edit = qobject_cast<const QLineEdit*>(box)) return edit->isModified();
  if (const auto* list = qobject_cast<const QComboBox*>(box)) return list->lineEdit() && list->lineEdit()->isModified();
  return false;
}

}  // namespace vel::certs
