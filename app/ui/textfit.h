// Captions that fit their boxes. The windows are laid out in twips for a face
// this system may not have; the face found in its place can be wider.
#pragma once

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vel {

// The names of the labels and push buttons of the window whose caption is
// wider than the room its box gives it (word-wrapping labels are left out).
QStringList clippedCaptions(const QWidget* window);

// When a caption does not fit, makes every font of the window smaller by one
// common factor, so that all captions fit and keep their sizes relative to
// each other. Call it once the window's controls hold their design captions.
void fitCaptionsToBoxes(QWidget* window);

// Shows a label's whole text in its box: a text wider than the box at the
// label's design font (its font when first fitted) is shown in a smaller
// size of that font, never below kLeastPoints, and a text that fits is shown
// at the design size again. A top-aligned label keeps the line of its design
// size, so that it stands level with a caption beside it. A text too wide
// even at the least size is cut with an ellipsis and shown whole in the
// label's tool tip. Call it after each change of the text.
inline constexpr double kLeastPoints = 6;
void fitTextToBox(QLabel* label);

// Shows the whole text of an editable combo box in its box, in bold or not:
// the box's design font (its font when first fitted), made bold as asked,
// goes down by quarter points, never below kLeastPoints, until the text
// fits; a text that fits keeps the design size. Call it after each change
// of the text or of the weight.
void fitComboText(QComboBox* box, bool bold);

// Shows a push button's whole caption with room at both ends (a blank's
// width beside the button's own margins): a caption too wide at the
// button's design font (its font when first fitted) is shown in a smaller
// size of it, never below kLeastPoints; one that fits at the design size
// again. Call it after each change of the caption.
void fitButtonCaption(QPushButton* button);

// Every text box of the window (line edits, and the boxes of editable combo
// boxes) that does not have the focus shows its text from its start, as a
// box shows a value it cannot show whole. Call it once the boxes are
// filled: a text set in a box leaves it scrolled to its end. The window's
// line edits (not those of combo boxes, which see to their own) are kept so
// from then on (keepTextFromStart).
void showTextsFromStart(QWidget* window);

// Keeps a line edit showing its text from its start whenever it is not
// being typed in: once the focus leaves it for another control of its
// window (a box over the window or a dropped list is no leaving), and when
// the program sets its text while it has no focus. A long value typed and
// left would otherwise stay scrolled to its end and read as another value.
// The caret comes back where it was when the focus returns, so typing goes
// on as before. Calling it again for the same box does nothing.
void keepTextFromStart(QLineEdit* box);

}  // namespace vel
