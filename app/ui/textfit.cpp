#include "app/ui/textfit.h"

#include <QLineEdit>

#include <QAbstractButton>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vel {

namespace {

// The room a control gives its caption and the width the caption needs; a
// room of 0 means the control holds no caption to check.
std::pair<int, int> roomAndNeed(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w)) {
    if (l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText) return {0, 0};
    const int room = l->contentsRect().width() - 2 * l->margin() - std::max(l->indent(), 0);
    // The width as drawn, to the next whole pixel and one more: on a scaled
    // screen (QT_SCALE_FACTOR 1.5, 2) a caption measured in rounded pixels
    // can end past its box by a fraction and lose its last letter.
    const double drawn = QFontMetricsF(l->font()).horizontalAdvance(l->text());
    return {std::max(room, 1), int(std::ceil(drawn)) + 1};
  }
  if (auto* b = qobject_cast<const QPushButton*>(w)) {
    QString text = b->text();
    text.remove(QLatin1Char('&'));
    if (text.isEmpty()) return {0, 0};
    const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
                       2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
    return {std::max(b->width() - margin, 1), b->fontMetrics().horizontalAdvance(text)};
  }
  return {0, 0};
}

// The largest factor (at most 1) by which the fonts can stay so that every
// caption fits.
double fittingFactor(const QWidget* window) {
  double factor = 1.0;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    const auto [room, need] = roomAndNeed(w);
    if (room > 0 && need > room) factor = std::min(factor, double(room) / need);
  }
  return factor;
}

}  // namespace

QStringList clippedCaptions(const QWidget* window) {
  QStringList out;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    const auto [room, need] = roomAndNeed(w);
    if (room > 0 && need > room) out << w->objectName();
  }
  return out;
}

void fitCaptionsToBoxes(QWidget* window) {
  // Every font set on the window or a control, with the size it has now.
  std::vector<std::pair<QWidget*, QFont>> fonts{{window, window->font()}};
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w->testAttribute(Qt::WA_SetFont)) fonts.emplace_back(w, w->font());
  double factor = fittingFactor(window);
  // Text widths do not shrink in proportion with hinted faces: step on until
  // everything fits, but never below two thirds of the design size.
  for (double applied = 1.0; factor < 1.0 && applied > 0.67;) {
    applied *= std::max(factor, 0.67 / applied) * 0.995;
    for (auto& [w, f] : fonts) {
      QFont smaller = f;
      if (f.pointSizeF() > 0) smaller.setPointSizeF(f.pointSizeF() * applied);
      else smaller.setPixelSize(std::max(1, int(f.pixelSize() * applied)));
      w->setFont(smaller);
    }
    factor = fittingFactor(window);
  }
}

void fitTextToBox(QLabel* label) {
  static const char kDesign[] = "designFont";
  static const char kDesignTop[] = "designTopMargin";
  static const char kWhole[] = "wholeText";
  if (!label->property(kDesign).isValid()) {
    label->setProperty(kDesign, label->font());
    label->setProperty(kDesignTop, label->contentsMargins().top());
  }
  // The text as last set: a text cut below is known by the one it was cut from.
  if (label->property(kWhole).isValid() && label->text() != label->property(kWhole).toString() &&
      label->toolTip() == label->property(kWhole).toString() &&
      label->text() == label->property("shownText").toString())
    label->setText(label->property(kWhole).toString());
  const QString text = label->text();
  label->setProperty(kWhole, text);
  label->setProperty("shownText", text);
  label->setToolTip(QString());
  const QFont design = label->property(kDesign).value<QFont>();
  label->setFont(design);
  QMargins margins = label->contentsMargins();
  margins.setTop(label->property(kDesignTop).toInt());
  label->setContentsMargins(margins);
  const int room = label->contentsRect().width() - 2 * label->margin() - std::max(label->indent(), 0);
  if (room <= 0 || text.isEmpty()) return;
  QFont f = design;
  for (double size = design.pointSizeF(); size > kLeastPoints && QFontMetrics(f).horizontalAdvance(text) > room;) {
    size = std::max(kLeastPoints, size - 0.25);
    f.setPointSizeF(size);
  }
  label->setFont(f);
  // A top-aligned text keeps the line of its design size: it stands level
  // with a caption beside it.
  if (label->alignment() & Qt::AlignTop) {
    margins.setTop(margins.top() + QFontMetrics(design).ascent() - QFontMetrics(f).ascent());
    label->setContentsMargins(margins);
  }
  // Too long even at the least size: cut with an ellipsis, whole in its tool tip.
  if (QFontMetrics(f).horizontalAdvance(text) > room) {
    const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, room);
    label->setProperty("shownText", shown);
    label->setText(shown);
    label->setToolTip(text);
  }
}

void fitComboText(QComboBox* box, bool bold) {
  static const char kDesign[] = "designFont";
  if (!box->property(kDesign).isValid()) box->setProperty(kDesign, box->font());
  QFont f = box->property(kDesign).value<QFont>();
  f.setBold(bold);
  const QLineEdit* edit = box->lineEdit();
  if (edit) {
    // The line edit's own margin of two pixels a side, and any text margins.
    const QMargins m = edit->textMargins();
    const int room = edit->contentsRect().width() - 4 - m.left() - m.right();
    const QString text = box->currentText();
    for (double size = f.pointSizeF(); room > 0 && size > kLeastPoints &&
                                       QFontMetricsF(f).horizontalAdvance(text) > room;) {
      size = std::max(kLeastPoints, size - 0.25);
      f.setPointSizeF(size);
    }
  }
  box->setFont(f);
}

void fitButtonCaption(QPushButton* button) {
  static const char kDesign[] = "designCaptionFont";
  if (!button->property(kDesign).isValid()) button->setProperty(kDesign, button->font());
  QFont f = button->property(kDesign).value<QFont>();
  QString text = button->text();
  text.remove(QLatin1Char('&'));
  const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                     2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
  const int room = button->width() - margin;
  // The width as drawn, to the next whole pixel and one more (a scaled
  // screen rounds), and a blank at each end.
  const auto need = [&text](const QFont& font) {
    const QFontMetricsF metrics(font);
    return std::ceil(metrics.horizontalAdvance(text) + 2 * metrics.horizontalAdvance(QLatin1Char(' '))) + 1;
  };
  for (double size = f.pointSizeF(); room > 0 && !text.isEmpty() && size > kLeastPoints && need(f) > room;) {
    size = std::max(kLeastPoints, size - 0.25);
    f.setPointSizeF(size);
  }
  button->setFont(f);
}

namespace {

// The caret of a box left, kept while the box shows its text from its start.
class TextFromStart : public QObject {
 public:
  explicit TextFromStart(QLineEdit* box) : QObject(box), box_(box) {
    setObjectName(QLatin1String(kName));
    // A text set by the program (the same text again too) puts the caret at
    // its end: that is where it comes back to.
    connect(box, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
      if (now != 0 && !box_->hasFocus()) toStart(now);
    });
    box->installEventFilter(this);
  }
  static constexpr const char* kName = "velTextFromStart";

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // A box being destroyed is no QLineEdit any more when its QWidget part
    // gives up the focus: nothing is left to show.
    if (qobject_cast<QLineEdit*>(watched) != box_) return false;
    if (e->type() == QEvent::FocusOut) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        toStart(box_->cursorPosition());
    } else if (e->type() == QEvent::FocusIn) {
      // Before the box's own handling: Tab still selects the whole text,
      // and a click still places the caret where it falls.
      if (caret_ >= 0 && caret_ <= box_->text().size()) box_->setCursorPosition(caret_);
      caret_ = -1;
    }
    return false;
  }

 private:
  void toStart(int caret) {
    caret_ = caret;
    box_->setCursorPosition(0);
  }

  QLineEdit* box_;
  int caret_ = -1;
};

}  // namespace

void keepTextFromStart(QLineEdit* box) {
  if (!box || box->findChild<QObject*>(QLatin1String(TextFromStart::kName), Qt::FindDirectChildrenOnly)) return;
  new TextFromStart(box);
}

void showTextsFromStart(QWidget* window) {
  if (!window) return;
  for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
    if (!box->hasFocus()) box->setCursorPosition(0);
    if (!qobject_cast<QComboBox*>(box->parentWidget())) keepTextFromStart(box);
  }
}

}  // namespace vel
