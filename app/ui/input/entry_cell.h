// One entry cell for the certificate and R&R windows: a single-line box with
// an optional key filter (reading cells take the typed digits, "-" and ".";
// date cells digits and "/"; editing keys always work), its whole text selected when it
// gets the focus, the number or date format applied when it is left, Ctrl+D
// for today's date, and Enter moving on to the next control.
#pragma once

#include <QLineEdit>

#include <functional>

class QKeyEvent;

namespace vel {

class EntryCell : public QLineEdit {
  Q_OBJECT
 public:
  enum class Filter { None, Reading, Date };
  // What leaving the cell does to its text.
  enum class Format {
    None,
    Fixed4,        // a number becomes "0.0000"; a blank text becomes empty; other text stays
    Fixed4KeepBlank,  // as Fixed4, but a blank text is left as it is
  };

  explicit EntryCell(QWidget* parent = nullptr);

  void setFilter(Filter f) { filter_ = f; }
  Filter filter() const { return filter_; }
  void setFormat(Format f) { format_ = f; }
  void setSelectOnFocus(bool on) { selectOnFocus_ = on; }
  // Ctrl+D (with any other modifiers) puts today's date "dd/MM/yyyy".
  void setTodayKey(bool on) { todayKey_ = on; }
  bool todayKey() const { return todayKey_; }
  // Enter is swallowed and its release moves the focus on (default on).
  void setEnterMovesOn(bool on) { enterMovesOn_ = on; }
  // A "." (190) or keypad "." (110) released at the end of a text that
  // already held one is taken back off.
  void setSingleDecimalPoint(bool on) { singlePoint_ = on; }

  // True when the character may be typed under the filter; the characters of
  // editing keys (Delete, Backspace, Tab, Enter, Escape, Ctrl+letters) always.
  static bool accepts(Filter filter, QChar c);
  // A number cell (a reading filter or a number format) takes a typed ","
  // (either key) as the decimal point: a value typed as "10,25" never
  // becomes 1025.
  bool takesNumbers() const { return filter_ == Filter::Reading || format_ != Format::None; }
  // When the key pressed is a ",": sends `box` a "." press in its place and
  // returns true (the comma itself is then swallowed by the caller).
  static bool commaAsPoint(QWidget* box, const QKeyEvent* e);
  // Whether the user had changed the text when the cell was last left (a
  // text the program set since counts as unchanged).
  bool leftEdited() const { return leftEdited_; }
  // Why the cell was last left (a window losing the focus, a box coming up:
  // Qt::ActiveWindowFocusReason).
  Qt::FocusReason leftReason() const { return leftReason_; }

 signals:
  // The cell was left, after its text was formatted (only when the user had
  // changed it).
  void left();
  // A key came up: its code and shift state (app/ui/placement.h).
  void keyUp(int keyCode, int shift);

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  Filter filter_ = Filter::None;
  Format format_ = Format::None;
  bool selectOnFocus_ = true;
  bool todayKey_ = false;
  bool enterMovesOn_ = true;
  bool singlePoint_ = false;
  bool leftEdited_ = false;
  Qt::FocusReason leftReason_ = Qt::OtherFocusReason;
};

// The platform's own line-editing keys that the program does not have
// (Ctrl+D deleting a character, Ctrl+K and Ctrl+U deleting to an end of the
// line, Ctrl+E going to its end, Ctrl+H rubbing out) do nothing in the
// program's boxes and editable lists, for the whole application. Ctrl+D
// still puts today's date in a cell that has that key.
void installEditKeyRule();

}  // namespace vel
