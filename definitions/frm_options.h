// The definitions window: the reference lists of the open customer database
// (standards, measurement units, data formats, instrument types), the
// company name, and the users of the password database with their levels.
#pragma once

#include "app/store/database.h"

#include <QDialog>
#include <QRect>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace vel {

class FrmOptions : public QDialog {
  Q_OBJECT
 public:
  // Loads the window: the company name, the default printer and the
  // window's own connection to the password database.
  explicit FrmOptions(QWidget* parent = nullptr);
  ~FrmOptions() override;

  // Reloads the users grid from the password database.
  void LoadPass();

  // The window's own handles on the password database (unset when it did not
  // open).
  const store::DatabasePtr& dbPasswords() const { return dbPasswords_; }
  store::Recordset* rsPasswords() const { return rsPasswords_.get(); }

  // A record panel's edit state, the panel found by its Save button's name:
  // whether Save edits the record keyed oldKey or adds one.
  struct PanelEdit {
    bool editing = false;
    QString oldKey;
  };
  PanelEdit panelEdit(const QString& saveName) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Ui;
  struct PanelControls;
  struct ListPanel;
  struct GridPanel;

  void buildWindow();
  void buildGeneral();
  void buildListPanel(ListPanel& p, int menuIndex, const char* names[], const QString& listCaption, bool wideList);
  void buildFormats();
  void buildTypes();
  void buildPasswords();
  // The header label and Add, Edit, Delete of a record panel; its Cancel and
  // Save, made after the fields so that the tab order runs through them.
  static void panelHead(PanelControls& c, QWidget* panel, const QString& title, const QString& header,
                        const QString& add, const QString& edit, const QString& del);
  static void panelFoot(PanelControls& c, QWidget* panel, const QString& cancel, const QString& save);
  // The start of a grid panel: names are the header, Add, Edit, Delete and grid.
  QWidget* gridPanelHead(GridPanel& g, int menuIndex, const QStringList& names, const QRect& gridPlace);
  // The end of a grid panel: its Cancel and Save, its boxes (disabled until
  // Add or Edit) and the labels that change colour with its state.
  void gridPanelFoot(GridPanel& g, const QStringList& cancelSave, std::vector<QWidget*> boxes,
                     std::vector<QLabel*> labels);
  void connectHandlers();
  void load();

  void showPanel(int index);
  // The menu's access keys that a button of the panel shown also has go to
  // that button.
  void shareAccessKeys(int index);
  void setMode(PanelControls& c, int mode);

  // One-field list panels.
  void listSwitch(ListPanel& p);
  // Fills the list from the panel's slot; returns the failure that cut the
  // reading short, for the caller to tell in its one box.
  std::optional<store::StoreError> listFill(ListPanel& p);
  void listClick(ListPanel& p);
  void listAdd(ListPanel& p);
  void listEdit(ListPanel& p);
  void listCancel(ListPanel& p);
  void listSave(ListPanel& p);
  void listDelete(ListPanel& p);
  void listRefresh(ListPanel& p);

  // Grid panels.
  void gridSwitch(GridPanel& p);
  void gridShowRow(GridPanel& p, bool formatted);
  void gridMouseUp(GridPanel& p);
  void gridAdd(GridPanel& p);
  void gridEdit(GridPanel& p);
  void gridCancel(GridPanel& p);
  void gridSave(GridPanel& p);
  void gridDelete(GridPanel& p);
  void gridRefresh(GridPanel& p);

  // Users.
  void passSwitch();
  void passClick();
  void passMouseUp();
  bool userSelected() const;
  void passAdd();
  void passEdit();
  void passCancel();
  void passSave();
  void passDelete();

  void saveCompanyName();
  // Queues a Tab keystroke to the control that has the focus.
  void queueTab();

  std::unique_ptr<Ui> ui_;
  store::DatabasePtr dbPasswords_;
  std::unique_ptr<store::Recordset> rsPasswords_;
  std::optional<store::StoreError> passwordDbError_;  // why the password database did not open
  bool passwordDbReported_ = false;
};

// Shows the definitions window modally and returns when it has been closed.
void ShowOptionsWindow(QWidget* parent = nullptr);

}  // namespace vel
