/*
 * Helpers shared by the definitions window's panels: they build controls placed in twips
 * (length-limited text boxes, plain-text labels, navy header and section labels, buttons wrapped
 * in frames), read and set the text of line edits and combo boxes through one pair of calls, open
 * tables into recordset slots, and tell store failures in message boxes. The list and grid panels
 * use them in a fixed order: open into a slot, read it through required, write through
 * saveAndTell, and delete only after deleteAgreed. saveAndTell and deleteAgreed both return
 * whether the caller goes on, so each caller decides whether to refresh.
 */
#include "definitions/frm_options_parts.h"

#include "app/core/errors.h"
#include "app/ui/colors.h"
#include "app/ui/fonts.h"
#include "app/ui/pick_list.h"
#include "app/ui/placement.h"
#include "app/ui/seams/ui_seam.h"
#include "app/core/program_state.h"

#include <QValidator>

namespace vel::options_parts {

namespace {

// A limit on what can be typed into a box. Text put there by the program is
// never cut: a stored value longer than the limit shows whole and can only be
// shortened. The box already holds the new text when it is checked, so the
// text before the change is kept here.
class TypingLimit : public QValidator {
 public:
  // Parented to the box, the validator is deleted with it. before_ follows every change, including
  // text set by the program.
  TypingLimit(QLineEdit* box, int limit) : QValidator(box), box_(box), limit_(limit) {
    QObject::connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
  }
  State validate(QString& input, int&) const override {
    // Text the program sets leaves the box unmodified.
    if (!box_->isModified()) return Acceptable;
    // Only a change that is over the limit and longer than before is refused. With a limit of 5
    // and a stored text of 8 characters, deleting one to reach 7 is accepted, while typing a ninth
    // is refused.
    if (input.size() > limit_ && input.size() > before_.size()) return Invalid;
    return Acceptable;
  }

 private:
  QLineEdit* box_;
  int limit_;
  QString before_;
};

}  // namespace

void setBackColour(QWidget* w, quint32 colour) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, QColor(rgbOf(colour)));
  w->setPalette(pal);
  // Without auto-fill, the palette's Window colour is not painted behind the widget.
  w->setAutoFillBackground(true);
}

QLineEdit* textBox(QWidget* parent, const QString& name, const QRect& geometry, int limit,
                   const QString& text) {
  auto* box = make<QLineEdit>(parent, name, geometry);
  // A limit of 0 or less means no validator. The initial text is set after it, leaves the box
  // unmodified, and so is accepted whole.
  if (limit > 0) box->setValidator(new TypingLimit(box, limit));
  box->setText(text);
  return box;
}

QLabel* label(QWidget* parent, const QString& name, const QRect& geometry, const QString& caption,
              Qt::Alignment align) {
  auto* l = make<QLabel>(parent, name, geometry);
  l->setText(caption);
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(align);
  return l;
}

QLabel* headerLabel(QWidget* panel, const QString& name, const QString& caption) {
  // The header has a fixed 6375 by 255 twips size at the panel's top left.
  QLabel* l = label(panel, name, twipsRect(0, 0, 6375, 255), caption);
  l->setFont(sansSerif(9.75, true));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  l->setPalette(pal);
  setBackColour(l, kNavy);
  return l;
}

QLabel* sectionLabel(QWidget* panel, const QString& name, const QRect& geometry, const QString& caption,
                     Qt::Alignment align) {
  QLabel* l = label(panel, name, geometry, caption, align);
  l->setFont(sansSerif(8.25, true));
  l->setFrameShape(QFrame::Box);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::HighlightedText));
  l->setPalette(pal);
  setBackColour(l, kNavy);
  return l;
}

QPushButton* framedButton(QWidget* panel, const QString& name, const QString& caption, int left, int top,
                          bool small, bool enabled) {
  // The frame takes the button's name plus "Frame". It is 855 or 1155 twips wide and holds a 795
  // or 1100 twips button at its corner.
  auto* frame = make<QFrame>(panel, name + QStringLiteral("Frame"),
                             twipsRect(left, top, small ? 855 : 1155, 315));
  frame->setFrameShape(QFrame::NoFrame);
  auto* b = make<QPushButton>(frame, name, twipsRect(0, 0, small ? 795 : 1100, 255));
  b->setText(caption);
  // With autoDefault off, focusing the button in the dialog does not make it the default button.
  b->setAutoDefault(false);
  b->setEnabled(enabled);
  return b;
}

QString boxText(const QWidget* box) {
  // Other widget kinds read as empty, and setBoxText leaves them unchanged.
  if (auto* e = qobject_cast<const QLineEdit*>(box)) return e->text();
  if (auto* c = qobject_cast<const QComboBox*>(box)) return c->currentText();
  return QString();
}

void setBoxText(QWidget* box, const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(box)) e->setText(text);
  else if (auto* c = qobject_cast<QComboBox*>(box)) showListValue(c, text);
}

store::StoreError noPasswordDatabase() {
  return store::StoreError(kErrObjectNotSet, QStringLiteral("The password database is not open."));
}

// With no customer database open, the reason it is not (a newer version's
// file refused) or error 91.
void openInto(RecordsetPtr& slot, const QString& table) { slot = vel::state().OpenDb().openTable(table); }

store::Recordset& required(const RecordsetPtr& slot) {
  // An empty slot becomes a StoreError, so callers handle it in the same catch as any store
  // failure.
  if (!slot) throw store::StoreError(kErrObjectNotSet, QStringLiteral("The table is not open."));
  return *slot;
}

void showSaveError(const store::StoreError& e) {
  MsgBox(defs::saveErrorText(e.number(), e.description()), vbCritical, QStringLiteral("Veltranor Error"));
}

void showEditReadError(const store::StoreError& e) {
  MsgBox(defs::saveErrorText(e.number(), e.description()) +
             QStringLiteral("\r\nThe entry could not be read for editing; nothing was changed."),
         vbCritical, QStringLiteral("Veltranor Error"));
}

void showDisplayReadError(const store::StoreError& e, const QString& shown) {
  MsgBox(defs::switchErrorText(e.number(), e.description()) + QStringLiteral("\r\n") + shown, vbCritical,
         QStringLiteral("Veltranor Error"));
}

// Returns false only for a duplicate on rename. A duplicate add shows the same box but returns
// true, and so does a thrown failure after its box.
bool saveAndTell(const std::function<SaveResult()>& write, const QString& duplicateMessage) {
  try {
    const SaveResult r = write();
    if (r == SaveResult::DuplicateOnAdd || r == SaveResult::DuplicateOnRename)
      MsgBox(duplicateMessage, vbCritical, QStringLiteral("Duplicate"));
    return r != SaveResult::DuplicateOnRename;
  } catch (const store::StoreError& e) {
    showSaveError(e);
  }
  return true;
}

bool deleteAgreed(const QString& selected, const QString& value, const QString& refusal, const QString& refusalTitle,
                  const QString& prompt, const QString& title) {
  // Refuses when the selection differs from the value or the value is empty. Otherwise it asks
  // OK/Cancel with OK as the default, and returns true only on OK.
  if (selected != value || value.isEmpty()) {
    MsgBox(refusal, vbInformation, refusalTitle);
    return false;
  }
  return MsgBox(prompt, vbOKCancel | vbQuestion | vbDefaultButton1, title) == vbOK;
}

}  // namespace vel::options_parts
