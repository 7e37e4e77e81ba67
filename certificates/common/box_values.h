// What Save takes from a window's header boxes. The window puts values into
// its boxes (an item read, a Paste); a box shows at most kBoxCharacters of a
// value, shows stored bytes that are no UTF-8 as replacement characters, and
// a list may show an entry's letter case as the focus passes through it. A
// box the user typed into or chose from gives its text as it now holds it;
// any other box gives the value the window put into it, whole and as it
// was, whatever the box shows of it.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;

namespace vel::certs {

// The boxes of a window the user changed since the window last put values
// into them.
class UserChanges : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // A line box counts as changed once typed into; a list once typed into or
  // once an entry is chosen from it (a click, Enter or Tab on an entry
  // highlighted, the arrow keys or the wheel on the closed list).
  void watch(QLineEdit* box);
  void watch(QComboBox* list);
  // A command of the user's put a text into the box (a procedure picked
  // from a list, a pick list's value deleted).
  void mark(const QObject* box);
  // The window put values into every box (an item read, a Paste).
  void forget();
  bool changed(const QObject* box) const;

 private:
  QSet<const QObject*> changed_;
};

// The header's boxes, each with the field of the window's record of texts
// that it shows.
template <class Texts>
using BoxFields = std::vector<std::pair<const QObject*, QString Texts::*>>;

// The values Save takes: `boxes` as the boxes now read, with the value put
// (`put`) in each box of `fields` the user left as it was. Without values put
// (a new item before any Paste) the boxes' texts.
template <class Texts>
Texts valuesToSave(const UserChanges& changes, const BoxFields<Texts>& fields, Texts boxes,
                   const std::optional<Texts>& put) {
  if (!put) return boxes;
  for (const auto& [box, field] : fields)
    if (!changes.changed(box)) boxes.*field = (*put).*field;
  return boxes;
}

// The value a Save adds to a pick list from its box: the box's text when the
// user typed it or chose it, else none (an empty text, which adds nothing).
inline QString typedOrChosen(const UserChanges& changes, const QObject* box, const QString& text) {
  return changes.changed(box) ? text : QString();
}

}  // namespace vel::certs
