// The parts of the definitions window that its files share: the controls
// of its record panels, and the helpers that make boxes, labels and buttons,
// read and write the boxes, and tell the outcome of a Save.
#pragma once

#include "definitions/frm_options.h"
#include "definitions/panel_logic.h"
#include "app/store/database.h"
#include "app/ui/entry_list.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

namespace vel {

class FlexGrid;

namespace options_parts {

using defs::SaveResult;

template <class W>
W* make(QWidget* parent, const QString& name, const QRect& geometry) {
  auto* w = new W(parent);
  w->setObjectName(name);
  w->setGeometry(geometry);
  return w;
}

void setBackColour(QWidget* w, quint32 colour);

QLineEdit* textBox(QWidget* parent, const QString& name, const QRect& geometry, int limit = 0,
                   const QString& text = QString());

QLabel* label(QWidget* parent, const QString& name, const QRect& geometry, const QString& caption,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

QLabel* headerLabel(QWidget* panel, const QString& name, const QString& caption);

QLabel* sectionLabel(QWidget* panel, const QString& name, const QRect& geometry, const QString& caption,
                     Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

// A push button standing at the top-left corner of a frame of its own.
QPushButton* framedButton(QWidget* panel, const QString& name, const QString& caption, int left, int top,
                          bool small, bool enabled = true);

QString boxText(const QWidget* box);

void setBoxText(QWidget* box, const QString& text);

store::StoreError noPasswordDatabase();

using RecordsetPtr = std::unique_ptr<store::Recordset>;

// Opens a whole table of the customer database into a recordset slot of the
// window; on failure the slot keeps what it held.
void openInto(RecordsetPtr& slot, const QString& table);

store::Recordset& required(const RecordsetPtr& slot);

void showSaveError(const store::StoreError& e);
// Edit could not read the entry chosen: one box, and the panel stays as it was.
void showEditReadError(const store::StoreError& e);
// What a panel shows could not be read: one box saying what it shows instead
// (`shown`), so that nothing on show passes for what is stored.
void showDisplayReadError(const store::StoreError& e, const QString& shown);

// Runs the write of a Save and tells its outcome; false when the panel is
// not to be refreshed (a rename refused as a duplicate).
bool saveAndTell(const std::function<SaveResult()>& write, const QString& duplicateMessage);

// The test before a delete: a value shown and selected, then the question.
bool deleteAgreed(const QString& selected, const QString& value, const QString& refusal, const QString& refusalTitle,
                  const QString& prompt, const QString& title);

}  // namespace options_parts

struct FrmOptions::PanelControls {
  QString title;
  QLabel* header = nullptr;
  std::vector<QLabel*> labels;  // coloured in this order
  QPushButton *add = nullptr, *edit = nullptr, *del = nullptr, *cancel = nullptr, *save = nullptr;
  QWidget* list = nullptr;
  std::vector<QWidget*> fields;
  // Save edits the record keyed oldKey (Edit), else adds one (Add).
  bool editing = false;
  QString oldKey;
  // Edit of a grid panel or a user: the entry as Edit found it; Save writes
  // only the fields changed since, while they are stored as they were.
  std::optional<defs::EditedRow> edited;
};

struct FrmOptions::ListPanel {
  const defs::ListPanelDef* def = nullptr;
  options_parts::RecordsetPtr* slot = nullptr;
  int menuIndex = 0;
  PanelControls c;
  EntryList* list = nullptr;
  QLineEdit* key = nullptr;
};

struct FrmOptions::GridPanel {
  const defs::GridPanelDef* def = nullptr;
  options_parts::RecordsetPtr* slot = nullptr;
  int menuIndex = 0;
  PanelControls c;
  FlexGrid* grid = nullptr;
  std::vector<QWidget*> boxes;  // as the panel's fields, key first
};

// Indexes of the menu buttons and panels.
enum MenuIndex { kGeneral, kStandards, kFormats, kUnits, kTypes, kPasswords, kStatus, kMenuCount };

struct FrmOptions::Ui {
  QLabel* Picture1 = nullptr;
  std::array<QPushButton*, kMenuCount> menu{};
  std::array<QFrame*, kMenuCount> panels{};
  QPushButton* cmdBack = nullptr;

  QLineEdit* txtCompany = nullptr;
  QPushButton* cmdNameSave = nullptr;
  QLabel* lblPrinterType = nullptr;
  QLabel* lblPrinterPort = nullptr;

  ListPanel units, standards, status;
  GridPanel formats, types;
  // The tables of the panels (their slots), opened when a panel is chosen;
  // the types panel reads the units too.
  options_parts::RecordsetPtr rsStandards, rsMeasurementUnits, rsStatus, rsDataFormats, rsInstrumentTypes;

  PanelControls pass;
  FlexGrid* gridPass = nullptr;
  QLineEdit* txtPassName = nullptr;
  QLineEdit* txtPassPassword = nullptr;
  QComboBox* cmbPassLevel = nullptr;

  // Boxes where Enter moves the focus on, and the two lists that take no typing.
  std::vector<QWidget*> enterMovesOn;
  std::vector<QObject*> noTyping;
  std::vector<QWidget*> numberBoxes;  // the grid panels' boxes of number columns
};

}  // namespace vel
