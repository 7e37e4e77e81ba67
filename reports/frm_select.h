// The pick-list dialog of the reports: the departments, users, instrument
// types or statuses that selectWhat names ("Dep", "User", "InstType",
// "Status"); a double click on an entry (or Enter on the highlighted entry)
// answers it in selected(), a double click beside the list answers the empty
// text. It has no Cancel and no close box.
#pragma once

#include <QDialog>

namespace vel {

class EntryList;

class FrmSelect : public QDialog {
  Q_OBJECT
 public:
  explicit FrmSelect(const QString& selectWhat, QWidget* parent = nullptr);
  // The entry picked, or the empty text.
  QString selected() const { return selected_; }
  // The list could not be read (its box has been shown): it offers nothing.
  bool loadFailed() const { return loadFailed_; }

  EntryList* lstList() const { return lstList_; }
  // A double click in the list: the selected entry (or the empty text).
  void lstList_DblClick();
  // A double click on the dialog beside the list: the empty text.
  void Form_DblClick();

 public slots:
  void reject() override;  // Escape and the window manager's close do nothing

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  EntryList* lstList_ = nullptr;
  QString selected_;
  bool loadFailed_ = false;
};

}  // namespace vel
