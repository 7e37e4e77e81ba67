#include "app/ui/input/list_tab_rule.h"

#include "app/ui/pick_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>

namespace vel {

namespace {

// Tab on a dropped list, in every window.
class ListTab : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
    if (!tab || (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) return false;
    auto* view = qobject_cast<QAbstractItemView*>(o);
    QComboBox* list = view ? droppedListOf(view) : nullptr;
    if (!list) return false;
    const QModelIndex at = view->currentIndex();
    if (highlightMoved(list, at) && (at.flags() & Qt::ItemIsEnabled)) {
      // Taken as Enter takes it: the list closes with the entry chosen.
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QCoreApplication::sendEvent(view, &enter);
    }
    if (view->isVisible()) list->hidePopup();
    // The Tab goes on from the closed list, as if pressed there.
    QKeyEvent copy(QEvent::KeyPress, k->key(), k->modifiers(), k->text(), k->isAutoRepeat());
    QCoreApplication::sendEvent(list, &copy);
    return true;
  }

 private:
  // The list whose drop-down the view is, while it is down.
  static QComboBox* droppedListOf(QAbstractItemView* view) {
    if (!view->isVisible()) return nullptr;
    for (QObject* p = view->parent(); p; p = p->parent())
      if (auto* list = qobject_cast<QComboBox*>(p)) return list->view() == view ? list : nullptr;
    return nullptr;
  }
  // Whether the user moved the highlight: a list drops down highlighting its
  // own entry (the pick list the value it holds).
  static bool highlightMoved(QComboBox* list, const QModelIndex& at) {
    if (auto* pick = qobject_cast<PickList*>(list)) return pick->highlightMoved();
    return at.isValid() && at.row() != list->currentIndex();
  }
};

}  // namespace

void installListTabRule() {
  static QPointer<ListTab> rule;
  if (rule) return;
  rule = new ListTab(qApp);
  qApp->installEventFilter(rule);
}

}  // namespace vel
