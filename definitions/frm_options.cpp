#include "definitions/frm_options.h"

#include "app/ui/fonts.h"
#include "app/core/datafiles.h"
#include "app/core/errors.h"
#include "app/core/password_hash.h"
#include "app/ui/flexgrid.h"
#include "app/core/settings.h"
#include "app/core/shared_state.h"
#include "app/core/textfmt.h"
#include "app/ui/ui_seam.h"
#include "app/ui/textfit.h"
#include "definitions/panel_logic.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <array>
#include <functional>

namespace vel {

using defs::PanelMode;
using defs::SaveResult;
using defs::trimSpaces;

namespace {

constexpr int kNoObject = kErrObjectNotSet;  // no database or recordset to work on

QRect twips(int left, int top, int width, int height) {
  return QRect(fmt::twipsToPixels(left), fmt::twipsToPixels(top), fmt::twipsToPixels(width),
               fmt::twipsToPixels(height));
}

QColor vbColour(quint32 c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

void setBackColour(QWidget* w, quint32 colour) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, vbColour(colour));
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

template <class W>
W* make(QWidget* parent, const QString& name, const QRect& geometry) {
  auto* w = new W(parent);
  w->setObjectName(name);
  w->setGeometry(geometry);
  return w;
}

// A limit on what can be typed into a box. Text put there by the program is
// never cut: a stored value longer than the limit shows whole and can only be
// shortened. The box already holds the new text when it is checked, so the
// text before the change is kept here.
class TypingLimit : public QValidator {
 public:
  TypingLimit(QLineEdit* box, int limit) : QValidator(box), box_(box), limit_(limit) {
    QObject::connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
  }
  State validate(QString& input, int&) const override {
    // Text the program sets leaves the box unmodified.
    if (!box_->isModified()) return Acceptable;
    if (input.size() > limit_ && input.size() > before_.size()) return Invalid;
    return Acceptable;
  }

 private:
  QLineEdit* box_;
  int limit_;
  QString before_;
};

QLineEdit* textBox(QWidget* parent, const QString& name, const QRect& geometry, int limit = 0,
                   const QString& text = QString()) {
  auto* box = make<QLineEdit>(parent, name, geometry);
  if (limit > 0) box->setValidator(new TypingLimit(box, limit));
  box->setText(text);
  return box;
}

QLabel* label(QWidget* parent, const QString& name, const QRect& geometry, const QString& caption,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* l = make<QLabel>(parent, name, geometry);
  l->setText(caption);
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(align);
  return l;
}

QLabel* headerLabel(QWidget* panel, const QString& name, const QString& caption) {
  QLabel* l = label(panel, name, twips(0, 0, 6375, 255), caption);
  l->setFont(sansSerif(9.75, true));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  l->setPalette(pal);
  setBackColour(l, defs::kNavy);
  return l;
}

QLabel* sectionLabel(QWidget* panel, const QString& name, const QRect& geometry, const QString& caption,
                     Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  QLabel* l = label(panel, name, geometry, caption, align);
  l->setFont(sansSerif(8.25, true));
  l->setFrameShape(QFrame::Box);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::HighlightedText));
  l->setPalette(pal);
  setBackColour(l, defs::kNavy);
  return l;
}

// A push button standing at the top-left corner of a frame of its own.
QPushButton* framedButton(QWidget* panel, const QString& name, const QString& caption, int left, int top,
                          bool small, bool enabled = true) {
  auto* frame = make<QFrame>(panel, name + QStringLiteral("Frame"),
                             twips(left, top, small ? 855 : 1155, 315));
  frame->setFrameShape(QFrame::NoFrame);
  auto* b = make<QPushButton>(frame, name, twips(0, 0, small ? 795 : 1100, 255));
  b->setText(caption);
  b->setAutoDefault(false);
  b->setEnabled(enabled);
  return b;
}

QString boxText(const QWidget* box) {
  if (auto* e = qobject_cast<const QLineEdit*>(box)) return e->text();
  if (auto* c = qobject_cast<const QComboBox*>(box)) return c->currentText();
  return QString();
}

void setBoxText(QWidget* box, const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(box)) e->setText(text);
  else if (auto* c = qobject_cast<QComboBox*>(box)) c->setEditText(text);
}

QString selectedText(const QListWidget* list) {
  const QList<QListWidgetItem*> items = list->selectedItems();
  return items.isEmpty() ? QString() : items.first()->text();
}

store::StoreError noPasswordDatabase() {
  return store::StoreError(kNoObject, QStringLiteral("The password database is not open."));
}

store::StoreError noCustomerDatabase() {
  return store::StoreError(kNoObject, QStringLiteral("No customer database is open."));
}

// Opens a whole table into a shared recordset slot; on failure the slot keeps
// what it held.
void openInto(Globals::RecordsetPtr& slot, const QString& table) {
  if (!Globals::dbData) throw noCustomerDatabase();
  slot = Globals::dbData->openTable(table);
}

store::Recordset& required(const Globals::RecordsetPtr& slot) {
  if (!slot) throw store::StoreError(kNoObject, QStringLiteral("The table is not open."));
  return *slot;
}

void showSaveError(const store::StoreError& e) {
  MsgBox(defs::saveErrorText(e.number(), e.description()), vbCritical, QStringLiteral("Veltranor Error"));
}

// Runs the write of a Save and tells its outcome; false when the panel is
// not to be refreshed (a rename refused as a duplicate).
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

// The test before a delete: a value shown and selected, then the question.
bool deleteAgreed(const QString& selected, const QString& value, const QString& refusal, const QString& refusalTitle,
                  const QString& prompt, const QString& title) {
  if (selected != value || value.isEmpty()) {
    MsgBox(refusal, vbInformation, refusalTitle);
    return false;
  }
  return MsgBox(prompt, vbOKCancel | vbQuestion | vbDefaultButton1, title) == vbOK;
}

const QString kBannerText = QStringLiteral("Veltranor TM - Metrology Services");

// The banner across the top of the window.
class Banner : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().topRight());
    g.setColorAt(0, vbColour(defs::kNavy));
    g.setColorAt(1, QColor(90, 130, 200));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    p.setFont(sansSerif(14, true));
    p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, kBannerText);
    if (hasFocus()) {
      p.setPen(QPen(Qt::white, 1, Qt::DotLine));
      p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
  }
};

}  // namespace

// ---------------------------------------------------------------- controls

struct frmOptions::PanelControls {
  QString title;
  QLabel* header = nullptr;
  std::vector<QLabel*> labels;  // coloured in this order
  QPushButton *add = nullptr, *edit = nullptr, *del = nullptr, *cancel = nullptr, *save = nullptr;
  QWidget* list = nullptr;
  std::vector<QWidget*> fields;
};

struct frmOptions::ListPanel {
  const defs::ListPanelDef* def = nullptr;
  Globals::RecordsetPtr* slot = nullptr;
  int menuIndex = 0;
  PanelControls c;
  QListWidget* list = nullptr;
  QLineEdit* key = nullptr;
};

struct frmOptions::GridPanel {
  const defs::GridPanelDef* def = nullptr;
  Globals::RecordsetPtr* slot = nullptr;
  int menuIndex = 0;
  PanelControls c;
  FlexGrid* grid = nullptr;
  std::vector<QWidget*> boxes;  // as the panel's fields, key first
};

// Indexes of the menu buttons and panels.
enum MenuIndex { kGeneral, kStandards, kFormats, kUnits, kTypes, kPasswords, kStatus, kMenuCount };

struct frmOptions::Ui {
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

  PanelControls pass;
  FlexGrid* gridPass = nullptr;
  QLineEdit* txtPassName = nullptr;
  QLineEdit* txtPassPassword = nullptr;
  QComboBox* cmbPassLevel = nullptr;

  // Boxes where Enter moves the focus on, and the two lists that take no typing.
  std::vector<QWidget*> enterMovesOn;
  std::vector<QObject*> noTyping;
};

frmOptions::frmOptions(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui>()) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowTitle(kBannerText);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(twips(0, 0, 8910, 6165).size());
  setFont(sansSerif(8.25, false));
  buildWindow();
  fitCaptionsToBoxes(this);
  connectHandlers();
  load();
}

frmOptions::~frmOptions() = default;

void frmOptions::buildWindow() {
  Ui& u = *ui_;
  // Raised frames behind the banner, the menu and the panels.
  const struct {
    const char* name;
    QRect place;
  } frames[] = {{"Command1", twips(120, 120, 8655, 975)},
                {"Command2", twips(120, 1200, 2055, 4815)},
                {"Command7", twips(2280, 1200, 6495, 4815)}};
  for (const auto& f : frames) {
    auto* b = make<QPushButton>(this, QString::fromLatin1(f.name), f.place);
    b->setEnabled(false);
    b->setFocusPolicy(Qt::NoFocus);
  }
  u.Picture1 = make<Banner>(this, QStringLiteral("Picture1"), twips(360, 300, 8175, 615));
  u.Picture1->setFocusPolicy(Qt::ClickFocus);

  // The menu: option buttons drawn as push buttons, each in a box of its own.
  const struct {
    MenuIndex index;
    const char* container;
    const char* name;
    const char* caption;
    int top;
  } menu[] = {
      {kGeneral, "Picture11", "optGeneral", "&General Information", 1320},
      {kStandards, "Picture2", "optStandards", "&Standards", 1860},
      {kFormats, "Picture3", "optFormats", "Data &Formats", 2400},
      {kUnits, "Picture4", "optUnits", "Measurement &Units", 2940},
      {kTypes, "Picture9", "optTypes", "&Instrument Types", 3480},
      {kPasswords, "Picture10", "optPasswords", "&Passwords", 4020},
      {kStatus, "Picture40", "optStatus", "S&tatus", 4560},
  };
  for (const auto& m : menu) {
    auto* box = make<QFrame>(this, QString::fromLatin1(m.container), twips(240, m.top, 1815, 495));
    auto* b = make<QPushButton>(box, QString::fromLatin1(m.name), twips(0, 0, 1755, 435));
    b->setText(QString::fromLatin1(m.caption));
    b->setCheckable(true);
    b->setAutoExclusive(false);
    b->setAutoDefault(false);
    u.menu[m.index] = b;
    // The Status list is kept by no one: its button's box is never shown.
    if (m.index == kStatus) box->setVisible(false);
  }
  auto* backBox = make<QFrame>(this, QStringLiteral("Picture5"), twips(240, 5400, 1815, 495));
  u.cmdBack = make<QPushButton>(backBox, QStringLiteral("cmdBack"), twips(0, 0, 1755, 435));
  u.cmdBack->setText(QStringLiteral("&Back to Main Menu"));
  u.cmdBack->setAutoDefault(false);

  const char* panelNames[kMenuCount] = {"picSysInfo",  "picStandards", "picDataFormats", "picMeasUnit",
                                        "picInstTypes", "picPasswords", "picStatus"};
  for (int i = 0; i < kMenuCount; ++i) {
    u.panels[size_t(i)] = make<QFrame>(this, QString::fromLatin1(panelNames[i]), twips(2340, 1260, 6375, 4695));
    u.panels[size_t(i)]->setFrameShape(QFrame::NoFrame);
  }

  buildGeneral();
  const char* standards[] = {"lblStandards", "lblStandards2", "cmdSAdd",    "cmdSEdit",    "cmdSDelete",
                             "Label45",      "lstStandards",  "txtStandards", "cmdSCancel", "cmdSSave"};
  u.standards.def = &defs::standardsPanel();
  u.standards.slot = &Globals::rsStandards;
  buildListPanel(u.standards, kStandards, standards, QStringLiteral("List of Standards:"), true);
  const char* units[] = {"lblUnits", "lblUnits2", "cmdMAdd",  "cmdMEdit",   "cmdMDelete",
                         "Label57",  "lstUnits",  "txtUnits", "cmdMCancel", "cmdMSave"};
  u.units.def = &defs::unitsPanel();
  u.units.slot = &Globals::rsMeasurementUnits;
  buildListPanel(u.units, kUnits, units, QStringLiteral("List of Units:"), false);
  const char* status[] = {"lblStatus", "lblStatus2", "cmdAdd",    "cmdEdit",   "cmdDelete",
                          "Label46",   "lstStatus",  "txtStatus", "cmdCancel", "cmdSave"};
  u.status.def = &defs::statusPanel();
  u.status.slot = &Globals::rsStatus;
  buildListPanel(u.status, kStatus, status, QStringLiteral("Status List:"), true);
  buildFormats();
  buildTypes();
  buildPasswords();

  for (int i = 0; i < kMenuCount; ++i) u.panels[size_t(i)]->setVisible(i == kGeneral);
  u.menu[kGeneral]->setChecked(true);
}

void frmOptions::panelHead(PanelControls& c, QWidget* panel, const QString& title, const QString& header,
                           const QString& add, const QString& edit, const QString& del) {
  c.title = title;
  c.header = headerLabel(panel, header, title);
  c.add = framedButton(panel, add, QStringLiteral("&Add"), 2400, 360, false);
  c.edit = framedButton(panel, edit, QStringLiteral("&Edit"), 3600, 360, false);
  c.del = framedButton(panel, del, QStringLiteral("&Delete"), 4800, 360, false);
}

void frmOptions::panelFoot(PanelControls& c, QWidget* panel, const QString& cancel, const QString& save) {
  // Save comes first in the tab order: Enter in the last box, then Enter
  // again, saves what was typed rather than dropping it.
  c.save = framedButton(panel, save, QStringLiteral("&Save"), 5460, 4320, true, false);
  c.cancel = framedButton(panel, cancel, QStringLiteral("&Cancel"), 4560, 4320, true, false);
}

QWidget* frmOptions::gridPanelHead(GridPanel& g, int menuIndex, const QStringList& names, const QRect& gridPlace) {
  QWidget* panel = ui_->panels[size_t(menuIndex)];
  g.menuIndex = menuIndex;
  panelHead(g.c, panel, g.def->title, names[0], names[1], names[2], names[3]);
  g.grid = make<FlexGrid>(panel, names[4], gridPlace);
  return panel;
}

void frmOptions::gridPanelFoot(GridPanel& g, const QStringList& cancelSave, std::vector<QWidget*> boxes,
                               std::vector<QLabel*> labels) {
  panelFoot(g.c, g.grid->parentWidget(), cancelSave[0], cancelSave[1]);
  g.boxes = std::move(boxes);
  labels.push_back(g.c.header);
  g.c.labels = std::move(labels);
  g.c.list = g.grid;
  g.c.fields = g.boxes;
  for (QWidget* b : g.boxes) {
    b->setEnabled(false);
    ui_->enterMovesOn.push_back(b);
  }
}

void frmOptions::buildGeneral() {
  Ui& u = *ui_;
  QFrame* p = u.panels[kGeneral];
  headerLabel(p, QStringLiteral("lblReps"), QStringLiteral(" General System Information"));
  label(p, QStringLiteral("Label39"), twips(540, 810, 1215, 255), QStringLiteral("Company Name:"),
        Qt::AlignRight | Qt::AlignVCenter);
  u.txtCompany = textBox(p, QStringLiteral("txtCompany"), twips(1860, 780, 2715, 285), 20);
  u.cmdNameSave = make<QPushButton>(p, QStringLiteral("cmdNameSave"), twips(4620, 780, 675, 285));
  u.cmdNameSave->setText(QStringLiteral("&Save"));
  u.cmdNameSave->setAutoDefault(false);
  sectionLabel(p, QStringLiteral("Label40"), twips(540, 1620, 5415, 255), QStringLiteral("Printer Settings"),
               Qt::AlignCenter);
  label(p, QStringLiteral("Label41"), twips(780, 2100, 975, 255), QStringLiteral("Printer Type:"));
  u.lblPrinterType = label(p, QStringLiteral("lblPrinterType"), twips(1860, 2100, 3135, 255), QStringLiteral("Default"));
  label(p, QStringLiteral("Label42"), twips(780, 2460, 975, 255), QStringLiteral("Printer Port:"));
  u.lblPrinterPort = label(p, QStringLiteral("lblPrinterPort"), twips(1860, 2460, 3135, 255),
                           QStringLiteral("LPT1 (Parallel Port 1)"));
  auto* frame = make<QGroupBox>(p, QStringLiteral("Frame1"), twips(540, 3240, 5415, 1215));
  frame->setTitle(QStringLiteral("Printer Information"));
  QFont bold = frame->font();
  bold.setBold(true);
  frame->setFont(bold);
  QLabel* info = label(frame, QStringLiteral("Label43"), twips(120, 240, 5175, 855),
                       QStringLiteral("To print, the Vyltranor Calibration Systems Database uses the Windows default "
                                      "printer. The settings above are according to Windows.") +
                           QString(125, QLatin1Char(' ')) +
                           QStringLiteral("These settings can be changed in the Windows Control Panel."),
                       Qt::AlignLeft | Qt::AlignTop);
  QFont plain = info->font();
  plain.setBold(false);
  info->setFont(plain);
  info->setWordWrap(true);
  u.enterMovesOn.push_back(u.txtCompany);
}

// names: header, section, Add, Edit, Delete, list caption, list, key box, Cancel, Save.
void frmOptions::buildListPanel(ListPanel& lp, int menuIndex, const char* names[], const QString& listCaption,
                                bool wideList) {
  QFrame* p = ui_->panels[size_t(menuIndex)];
  auto n = [names](int i) { return QString::fromLatin1(names[i]); };
  lp.menuIndex = menuIndex;
  panelHead(lp.c, p, lp.def->title, n(0), n(2), n(3), n(4));
  label(p, n(5), wideList ? twips(420, 480, 1335, 255) : twips(480, 540, 1215, 255), listCaption);
  lp.list = make<QListWidget>(p, n(6), wideList ? twips(420, 720, 5535, 2790) : twips(420, 780, 2235, 2790));
  lp.list->setSelectionMode(QAbstractItemView::SingleSelection);
  const QString section = menuIndex == kStandards ? QStringLiteral("Edit \\ Change Standard:")
                          : menuIndex == kUnits   ? QStringLiteral("Edit \\ Change Measuement Unit")
                                                  : QStringLiteral("Edit \\ Change Status:");
  QLabel* sec = sectionLabel(p, n(1), wideList ? twips(420, 3660, 5535, 255) : twips(420, 3720, 5535, 255), section);
  lp.key = textBox(p, n(7), wideList ? twips(420, 3960, 3015, 285) : twips(420, 4080, 2175, 285));
  lp.key->setEnabled(false);
  panelFoot(lp.c, p, n(8), n(9));
  lp.c.labels = {sec, lp.c.header};
  lp.c.list = lp.list;
  lp.c.fields = {lp.key};
  ui_->enterMovesOn.push_back(lp.key);
}

void frmOptions::buildFormats() {
  GridPanel& g = ui_->formats;
  g.def = &defs::formatsPanel();
  g.slot = &Globals::rsDataFormats;
  QWidget* p = gridPanelHead(g, kFormats, {"lblData", "cmdDAdd", "cmdDEdit", "cmdDDelete", "gridDataFormats"},
                             twips(420, 780, 5535, 1515));
  QLabel* sec2 = sectionLabel(p, QStringLiteral("lblData2"), twips(420, 2400, 5535, 255),
                              QStringLiteral("Edit \\ Change Data Format"));
  label(p, QStringLiteral("Label51"), twips(420, 2760, 1455, 255), QStringLiteral("Format Description:"));
  auto* desc = textBox(p, QStringLiteral("txtFDescrip"), twips(1980, 2760, 2175, 285));
  label(p, QStringLiteral("Label52"), twips(420, 3120, 1215, 255), QStringLiteral("Accuracy Class:"));
  auto* acc = textBox(p, QStringLiteral("txtFAcc"), twips(1980, 3120, 1215, 285), 7);
  QLabel* sec3 =
      sectionLabel(p, QStringLiteral("lblData3"), twips(420, 3480, 5535, 255), QStringLiteral("Graph Ranges:"));
  label(p, QStringLiteral("Label54"), twips(420, 3840, 615, 255), QStringLiteral("Mean:"));
  auto* mean = textBox(p, QStringLiteral("txtFMean"), twips(1980, 3840, 1215, 285), 7);
  label(p, QStringLiteral("Label55"), twips(420, 4200, 615, 255), QStringLiteral("Range:"));
  auto* range = textBox(p, QStringLiteral("txtFRange"), twips(1980, 4200, 1215, 285), 7);
  gridPanelFoot(g, {"cmdDCancel", "cmdDSave"}, {desc, acc, mean, range}, {sec3, sec2});
}

void frmOptions::buildTypes() {
  GridPanel& g = ui_->types;
  g.def = &defs::typesPanel();
  g.slot = &Globals::rsInstrumentTypes;
  QWidget* p = gridPanelHead(g, kTypes, {"lblTypes", "cmdIAdd", "cmdIEdit", "cmdIDelete", "gridTypes"},
                             twips(480, 780, 5475, 1095));
  QLabel* sec2 = sectionLabel(p, QStringLiteral("lblTypes2"), twips(480, 1980, 5475, 255),
                              QStringLiteral("Edit \\ Change Instrument Type"));
  label(p, QStringLiteral("Label63"), twips(480, 2340, 1035, 255), QStringLiteral("Name:"));
  auto* name = textBox(p, QStringLiteral("txtIName"), twips(1440, 2280, 3615, 315));
  label(p, QStringLiteral("Label64"), twips(480, 2700, 1095, 255), QStringLiteral("Dimensions:"));
  auto* dimen = textBox(p, QStringLiteral("txtIDimen"), twips(1440, 2640, 1095, 315), 2, QStringLiteral("0"));
  label(p, QStringLiteral("Label65"), twips(3120, 2700, 915, 255), QStringLiteral("Unit Type:"));
  auto* unit = make<QComboBox>(p, QStringLiteral("cmbIUnit"), twips(3960, 2640, 1095, 315));
  unit->setEditable(true);
  unit->setInsertPolicy(QComboBox::NoInsert);
  unit->lineEdit()->setReadOnly(true);
  unit->setEditText(QString());
  QLabel* sec3 = sectionLabel(p, QStringLiteral("lblTypes3"), twips(480, 3000, 5475, 255),
                              QStringLiteral("Measurement Width:"));
  const QString zero = QStringLiteral("0.000");
  label(p, QStringLiteral("Label67"), twips(480, 3360, 1095, 255), QStringLiteral("Minimum:"));
  auto* min = textBox(p, QStringLiteral("txtIMin"), twips(1440, 3300, 1095, 315), 8, zero);
  label(p, QStringLiteral("Label68"), twips(3120, 3360, 1035, 255), QStringLiteral("Maximum:"));
  auto* max = textBox(p, QStringLiteral("txtIMax"), twips(3960, 3300, 1095, 315), 8, zero);
  QLabel* sec4 = sectionLabel(p, QStringLiteral("lblTypes4"), twips(480, 3720, 5475, 255),
                              QStringLiteral("Nominal Standards:"));
  const struct {
    const char* label;
    const char* caption;
    QRect labelPlace;
    const char* box;
    QRect boxPlace;
  } nominal[] = {
      {"Label72", "1st", twips(480, 4080, 435, 255), "txtI1", twips(840, 4020, 855, 315)},
      {"Label73", "2nd", twips(1860, 4080, 495, 255), "txtI2", twips(2220, 4020, 855, 315)},
      {"Label74", "3rd", twips(3240, 4080, 555, 255), "txtI3", twips(3600, 4020, 855, 315)},
      {"Label75", "4th", twips(480, 4380, 435, 255), "txtI4", twips(840, 4320, 855, 315)},
      {"Label76", "5th", twips(1860, 4380, 435, 255), "txtI5", twips(2220, 4320, 855, 315)},
  };
  std::vector<QWidget*> nominals;
  for (const auto& n : nominal) {
    label(p, QString::fromLatin1(n.label), n.labelPlace, QString::fromLatin1(n.caption));
    nominals.push_back(textBox(p, QString::fromLatin1(n.box), n.boxPlace, 8, zero));
  }
  std::vector<QWidget*> boxes = {name, dimen, unit, min, max};
  boxes.insert(boxes.end(), nominals.begin(), nominals.end());
  gridPanelFoot(g, {"cmdICancel", "cmdISave"}, boxes, {sec4, sec3, sec2});
  // The unit is chosen from its list: Enter there is handled with the typing.
  ui_->enterMovesOn.erase(std::find(ui_->enterMovesOn.begin(), ui_->enterMovesOn.end(), unit));
  ui_->noTyping.push_back(unit);
  ui_->noTyping.push_back(unit->lineEdit());
}

void frmOptions::buildPasswords() {
  Ui& u = *ui_;
  QFrame* p = u.panels[kPasswords];
  PanelControls& c = u.pass;
  panelHead(c, p, QStringLiteral(" Set Passwords"), QStringLiteral("lblPass"), QStringLiteral("cmdPassAdd"),
            QStringLiteral("cmdPassEdit"), QStringLiteral("cmdPAssDelete"));
  u.gridPass = make<FlexGrid>(p, QStringLiteral("gridPass"), twips(480, 900, 5475, 1575));
  u.gridPass->setFlexSelection(FlexSelection::Free);
  u.gridPass->setCols(3);
  QLabel* sec = sectionLabel(p, QStringLiteral("lblPass2"), twips(480, 2640, 5475, 255),
                             QStringLiteral("Edit \\ Change Password options:"));
  label(p, QStringLiteral("Label82"), twips(480, 3060, 1095, 255), QStringLiteral("Name:"));
  u.txtPassName = textBox(p, QStringLiteral("txtPassName"), twips(1440, 3000, 1575, 315));
  label(p, QStringLiteral("Label83"), twips(480, 3420, 1095, 255), QStringLiteral("Password:"));
  u.txtPassPassword = textBox(p, QStringLiteral("txtPassPassword"), twips(1440, 3360, 1575, 315));
  u.txtPassPassword->setEchoMode(QLineEdit::Password);
  label(p, QStringLiteral("Label84"), twips(480, 3780, 1095, 255), QStringLiteral("Level:"));
  u.cmbPassLevel = make<QComboBox>(p, QStringLiteral("cmbPassLevel"), twips(1440, 3720, 1575, 315));
  u.cmbPassLevel->addItems({QStringLiteral("Administrator"), QStringLiteral("User")});
  u.cmbPassLevel->setCurrentIndex(-1);
  panelFoot(c, p, QStringLiteral("cmdPassCancel"), QStringLiteral("cmdPassSave"));
  c.labels = {sec, c.header};
  c.list = u.gridPass;
  c.fields = {u.txtPassName, u.txtPassPassword, u.cmbPassLevel};
  for (QWidget* f : c.fields) f->setEnabled(false);
  u.enterMovesOn.push_back(u.txtPassName);
  u.enterMovesOn.push_back(u.txtPassPassword);
  u.noTyping.push_back(u.cmbPassLevel);
}

void frmOptions::connectHandlers() {
  Ui& u = *ui_;
  auto on = [this](QPushButton* b, std::function<void()> f) { connect(b, &QPushButton::clicked, this, std::move(f)); };
  on(u.menu[kGeneral], [this] { showPanel(kGeneral); });
  on(u.menu[kStandards], [this] { listSwitch(ui_->standards); });
  on(u.menu[kUnits], [this] { listSwitch(ui_->units); });
  on(u.menu[kStatus], [this] { listSwitch(ui_->status); });
  on(u.menu[kFormats], [this] { gridSwitch(ui_->formats); });
  on(u.menu[kTypes], [this] { gridSwitch(ui_->types); });
  on(u.menu[kPasswords], [this] { passSwitch(); });
  on(u.cmdBack, [this] { close(); });
  on(u.cmdNameSave, [this] { saveCompanyName(); });

  for (ListPanel* lp : {&u.units, &u.standards, &u.status}) {
    connect(lp->list, &QListWidget::itemSelectionChanged, this, [this, lp] { listClick(*lp); });
    on(lp->c.add, [this, lp] { listAdd(*lp); });
    on(lp->c.edit, [this, lp] { listEdit(*lp); });
    on(lp->c.cancel, [this, lp] { listCancel(*lp); });
    on(lp->c.save, [this, lp] { listSave(*lp); });
    on(lp->c.del, [this, lp] { listDelete(*lp); });
  }
  for (GridPanel* gp : {&u.formats, &u.types}) {
    gp->grid->setFlexSelection(FlexSelection::Free);
    connect(gp->grid, &FlexGrid::Click, this, [this, gp] { gridShowRow(*gp, true); });
    connect(gp->grid, &FlexGrid::EnterCell, this, [this, gp] { gridShowRow(*gp, gp->def->enterCellFormats); });
    connect(gp->grid, &FlexGrid::MouseUp, this, [this, gp] { gridMouseUp(*gp); });
    on(gp->c.add, [this, gp] { gridAdd(*gp); });
    on(gp->c.edit, [this, gp] { gridEdit(*gp); });
    on(gp->c.cancel, [this, gp] { gridCancel(*gp); });
    on(gp->c.save, [this, gp] { gridSave(*gp); });
    on(gp->c.del, [this, gp] { gridDelete(*gp); });
  }
  connect(u.gridPass, &FlexGrid::Click, this, [this] { passClick(); });
  connect(u.gridPass, &FlexGrid::EnterCell, this, [this] { passClick(); });
  connect(u.gridPass, &FlexGrid::MouseUp, this, [this] { passMouseUp(); });
  on(u.pass.add, [this] { passAdd(); });
  on(u.pass.edit, [this] { passEdit(); });
  on(u.pass.cancel, [this] { passCancel(); });
  on(u.pass.save, [this] { passSave(); });
  on(u.pass.del, [this] { passDelete(); });

  for (QWidget* w : u.enterMovesOn) w->installEventFilter(this);
  for (QObject* o : u.noTyping) o->installEventFilter(this);
}

void frmOptions::load() {
  Ui& u = *ui_;
  u.txtCompany->setText(settings::get(QString::fromLatin1(settings::kName), QString()));
  const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
  if (!printer.isNull()) {
    u.lblPrinterType->setText(printer.printerName());
    // No port on this system: where the printer stands, as its queue tells.
    u.lblPrinterPort->setText(printer.location());
  }
  try {
    dbPasswords_ = store::Database::open(pathIn(ProgramFolder(), QString::fromLatin1(kPasswordDb)),
                                         settings::passwordDbKey());
    rsPasswords_ = dbPasswords_->openTable(QStringLiteral("Passwords"));
  } catch (const store::StoreError& e) {
    passwordDbError_ = e;
    rsPasswords_.reset();
    dbPasswords_.reset();
  }
}

void frmOptions::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (QScreen* screen = this->screen()) {
    const QRect avail = screen->availableGeometry();
    move(avail.center() - rect().center());
  }
}

bool frmOptions::eventFilter(QObject* watched, QEvent* event) {
  const auto& noTyping = ui_->noTyping;
  const bool isList = std::find(noTyping.begin(), noTyping.end(), watched) != noTyping.end();
  if (event->type() == QEvent::KeyPress && isList) {
    // The level and unit lists are chosen from, never typed into.
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->text().isEmpty()) return true;
  }
  if (event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) queueTab();
  }
  return QDialog::eventFilter(watched, event);
}

void frmOptions::keyPressEvent(QKeyEvent* event) {
  // The window is left by Back or its close box only: Escape does nothing.
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  // Enter presses the push button that has the focus; no button is pressed
  // by default from anywhere else.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (button && button->isEnabled() && button->isVisible() && !event->isAutoRepeat()) button->click();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmOptions::queueTab() {
  QTimer::singleShot(0, this, [this] {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this) return;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(focus, &tab);
  });
}

// ---------------------------------------------------------------- frame

void frmOptions::showPanel(int index) {
  Ui& u = *ui_;
  u.Picture1->setFocus();
  for (int i = 0; i < kMenuCount; ++i) u.menu[size_t(i)]->setChecked(i == index);
  for (int i = 0; i < kMenuCount; ++i) u.panels[size_t(i)]->setVisible(i == index);
}

void frmOptions::setMode(PanelControls& c, int mode) {
  const defs::PanelLook look = defs::panelLook(PanelMode(mode), c.title);
  for (QPushButton* b : ui_->menu) b->setEnabled(look.menuEnabled);
  ui_->cmdBack->setEnabled(look.menuEnabled);
  for (QPushButton* b : {c.add, c.edit, c.del}) b->setEnabled(look.commandsEnabled);
  for (QPushButton* b : {c.cancel, c.save}) b->setEnabled(look.cancelSaveEnabled);
  for (QLabel* l : c.labels) setBackColour(l, look.labelColour);
  c.header->setText(look.caption);
  c.list->setEnabled(look.listEnabled);
  for (QWidget* f : c.fields) f->setEnabled(look.fieldsEnabled);
}

void frmOptions::saveCompanyName() {
  ui_->Picture1->setFocus();
  settings::set(QString::fromLatin1(settings::kName), trimSpaces(ui_->txtCompany->text()));
}

// ---------------------------------------------------------------- list panels

void frmOptions::listSwitch(ListPanel& p) {
  showPanel(p.menuIndex);
  try {
    openInto(*p.slot, p.def->table);
  } catch (const store::StoreError&) {
    // the list shows what the slot already holds
  }
  listFill(p);
  if (*p.slot && p.slot->get()->recordCount() != 0) listClick(p);
}

void frmOptions::listFill(ListPanel& p) {
  QStringList values;
  if (*p.slot) {
    store::Recordset& rs = **p.slot;
    try {
      if (!rs.bof()) rs.moveFirst();
      for (; !rs.eof(); rs.moveNext()) {
        const QVariant v = rs.value(0);
        if (!v.isNull()) values << v.toString();
      }
    } catch (const store::StoreError&) {
      // rows read so far stay listed
    }
  }
  if (p.def->sorted) {
    std::stable_sort(values.begin(), values.end(),
                     [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
  }
  const QSignalBlocker quiet(p.list);
  p.list->clear();
  p.list->addItems(values);
  p.list->setCurrentRow(-1, QItemSelectionModel::Clear);
}

void frmOptions::listClick(ListPanel& p) { p.key->setText(selectedText(p.list)); }

void frmOptions::listAdd(ListPanel& p) {
  setMode(p.c, int(PanelMode::BusyAdding));
  Globals::bEditing = false;
  p.key->clear();
  p.key->setFocus();
}

void frmOptions::listEdit(ListPanel& p) {
  const QString value = trimSpaces(p.key->text());
  if (value.isEmpty()) return;
  QString old;
  try {
    store::Recordset& rs = required(*p.slot);
    if (!defs::findKey(rs, p.def->field, value)) return;
    old = rs.text(0);
  } catch (const store::StoreError&) {
    return;
  }
  setMode(p.c, int(PanelMode::BusyEditing));
  Globals::sOldKey = old;
  Globals::bEditing = true;
  p.key->setFocus();
}

void frmOptions::listCancel(ListPanel& p) {
  setMode(p.c, int(PanelMode::Browse));
  p.key->clear();
  listClick(p);
  p.list->setFocus();
}

void frmOptions::listSave(ListPanel& p) {
  const QString value = trimSpaces(p.key->text());
  if (value.isEmpty()) {
    MsgBox(p.def->emptyMessage, vbInformation, p.def->emptyTitle);
    return;
  }
  setMode(p.c, int(PanelMode::Browse));
  p.list->setFocus();
  const bool refresh = saveAndTell(
      [&] {
        return defs::saveRecord(required(*p.slot), Globals::bEditing, Globals::sOldKey, {{p.def->field, value}});
      },
      p.def->duplicateMessage);
  if (refresh) listRefresh(p);
}

void frmOptions::listDelete(ListPanel& p) {
  const QString value = trimSpaces(p.key->text());
  if (!deleteAgreed(trimSpaces(selectedText(p.list)), value, p.def->noSelectionMessage, p.def->noSelectionTitle,
                    defs::confirmPrompt(p.def->confirmFirst, p.def->confirmSecond, QStringLiteral("\r")),
                    p.def->confirmTitle))
    return;
  try {
    if (defs::deleteRecord(required(*p.slot), p.def->field, value)) p.key->clear();
  } catch (const store::StoreError& e) {
    showSaveError(e);
  }
  p.list->setFocus();
  listRefresh(p);
}

void frmOptions::listRefresh(ListPanel& p) {
  try {
    required(*p.slot).requery();
  } catch (const store::StoreError& e) {
    showSaveError(e);
  }
  listFill(p);
  listClick(p);
}

// ---------------------------------------------------------------- grid panels

void frmOptions::gridSwitch(GridPanel& p) {
  const defs::GridPanelDef& def = *p.def;
  auto report = [](const store::StoreError& e) {
    if (e.number() != 381) MsgBox(defs::switchErrorText(e.number(), e.description()), vbOKOnly);
  };
  showPanel(p.menuIndex);
  try {
    openInto(*p.slot, def.table);
  } catch (const store::StoreError& e) {
    report(e);
  }
  const bool types = &def == &defs::typesPanel();
  if (types) {
    try {
      openInto(Globals::rsMeasurementUnits, QStringLiteral("MeasurementUnits"));
    } catch (const store::StoreError& e) {
      report(e);
    }
  }

  int count = 0;
  std::vector<QStringList> rows;
  if (*p.slot) {
    store::Recordset& rs = **p.slot;
    try {
      count = rs.recordCount();
      if (!rs.bof()) rs.moveFirst();
      for (; !rs.eof(); rs.moveNext()) {
        const QString second = rs.text(def.gridSecondColumn);
        rows.push_back({rs.text(def.keyColumn()),
                        def.gridSecondPattern.isEmpty() ? second : defs::formatIfNumber(second, def.gridSecondPattern)});
      }
    } catch (const store::StoreError& e) {
      report(e);
    }
  }
  defs::sortRows(rows);
  {
    // The grid is rebuilt whole; its row handlers run once it is complete.
    const QSignalBlocker quiet(p.grid);
    p.grid->setRows(count == 0 ? 2 : count + 1);
    p.grid->clear();
    p.grid->setFormatString(def.gridFormat);
    for (size_t c = 0; c < def.gridWidths.size(); ++c) p.grid->setColWidth(int(c), def.gridWidths[c]);
    for (size_t i = 0; i < rows.size() && int(i) + 1 < p.grid->rows(); ++i) p.grid->setRowTexts(int(i) + 1, rows[i]);
    p.grid->setRow(1);
    p.grid->setCol(0);
    p.grid->setRowSel(1);
    p.grid->setColSel(1);
  }
  if (count != 0) gridShowRow(p, true);

  if (types) {
    auto* unit = qobject_cast<QComboBox*>(p.boxes[2]);
    const QString shown = unit->currentText();
    QStringList units;
    if (Globals::rsMeasurementUnits) {
      store::Recordset& rs = *Globals::rsMeasurementUnits;
      try {
        if (!rs.bof()) rs.moveFirst();
        for (; !rs.eof(); rs.moveNext()) units << rs.text(QStringLiteral("Unit"));
      } catch (const store::StoreError& e) {
        report(e);
      }
    }
    const QSignalBlocker quiet(unit);
    unit->clear();
    unit->addItems(units);
    unit->setCurrentIndex(-1);
    unit->setEditText(shown);
  }
}

void frmOptions::gridShowRow(GridPanel& p, bool formatted) {
  const QString key = trimSpaces(p.grid->textMatrix(p.grid->row(), 0));
  if (!*p.slot) return;
  store::Recordset& rs = **p.slot;
  try {
    if (!defs::findKey(rs, p.def->keyColumn(), key)) return;
    for (size_t i = 0; i < p.boxes.size(); ++i)
      setBoxText(p.boxes[i], defs::shownValue(p.def->fields[i], rs.text(int(i)), formatted));
  } catch (const store::StoreError&) {
    // the boxes keep what they show
  }
}

void frmOptions::gridMouseUp(GridPanel& p) {
  if (p.grid->rowSel() == p.grid->row()) return;
  p.grid->setRowSel(p.grid->row());
  p.grid->setColSel(p.grid->cols() - 1);
}

void frmOptions::gridAdd(GridPanel& p) {
  setMode(p.c, int(PanelMode::BusyAdding));
  Globals::bEditing = false;
  for (size_t i = 0; i < p.boxes.size(); ++i) setBoxText(p.boxes[i], p.def->fields[i].addText);
  p.boxes.front()->setFocus();
}

void frmOptions::gridEdit(GridPanel& p) {
  const QString key = trimSpaces(p.def->editByKeyBox ? boxText(p.boxes.front())
                                                     : p.grid->textMatrix(p.grid->row(), 0));
  if (key.isEmpty()) return;
  QString old;
  try {
    store::Recordset& rs = required(*p.slot);
    if (!defs::findKey(rs, p.def->keyColumn(), key)) return;
    old = rs.text(p.def->keyColumn());
  } catch (const store::StoreError&) {
    return;
  }
  setMode(p.c, int(PanelMode::BusyEditing));
  Globals::sOldKey = old;
  Globals::bEditing = true;
  p.boxes.front()->setFocus();
}

void frmOptions::gridCancel(GridPanel& p) {
  setMode(p.c, int(PanelMode::Browse));
  for (size_t i = 0; i < p.boxes.size(); ++i) setBoxText(p.boxes[i], p.def->fields[i].cancelText);
  gridShowRow(p, true);
  p.grid->setFocus();
}

void frmOptions::gridSave(GridPanel& p) {
  QStringList values;
  for (QWidget* b : p.boxes) values << boxText(b);
  const int empty = defs::firstEmptyRequired(*p.def, values);
  if (empty >= 0) {
    const defs::FieldDef& f = p.def->fields[size_t(empty)];
    MsgBox(f.requiredMessage, vbInformation, f.requiredTitle);
    p.boxes[size_t(empty)]->setFocus();
    return;
  }
  setMode(p.c, int(PanelMode::Browse));
  p.grid->setFocus();
  const bool refresh = saveAndTell(
      [&] {
        return defs::saveRecord(required(*p.slot), Globals::bEditing, Globals::sOldKey,
                                defs::valuesToWrite(*p.def, values));
      },
      p.def->duplicateMessage);
  if (refresh) gridRefresh(p);
}

void frmOptions::gridDelete(GridPanel& p) {
  const QString value = trimSpaces(boxText(p.boxes.front()));
  if (!deleteAgreed(trimSpaces(p.grid->textMatrix(p.grid->row(), 0)), value, p.def->noSelectionMessage,
                    p.def->noSelectionTitle,
                    defs::confirmPrompt(p.def->confirmFirst, p.def->confirmSecond, QStringLiteral("\r\n")),
                    p.def->confirmTitle))
    return;
  try {
    if (!defs::deleteRecord(required(*p.slot), p.def->keyColumn(), value)) return;
  } catch (const store::StoreError& e) {
    showSaveError(e);
  }
  for (size_t i = 0; i < p.boxes.size(); ++i) setBoxText(p.boxes[i], p.def->fields[i].deleteText);
  p.grid->setFocus();
  gridRefresh(p);
}

void frmOptions::gridRefresh(GridPanel& p) {
  p.slot->reset();
  gridSwitch(p);
}

// ---------------------------------------------------------------- users

void frmOptions::passSwitch() {
  showPanel(kPasswords);
  LoadPass();
  passClick();
}

void frmOptions::LoadPass() {
  Ui& u = *ui_;
  FlexGrid* grid = u.gridPass;
  auto report = [](const store::StoreError& e) { MsgBox(errorText(e.number(), e.description()), vbOKOnly); };
  int n = 0;
  if (rsPasswords_) {
    try {
      rsPasswords_->requery();
      n = rsPasswords_->recordCount();
    } catch (const store::StoreError& e) {
      report(e);
    }
  } else if (!passwordDbReported_) {
    // Told once per opening of the window, not at every refresh.
    passwordDbReported_ = true;
    report(passwordDbError_.value_or(noPasswordDatabase()));
  }
  grid->setRows(n == 0 ? 2 : n + 1);
  grid->clear();
  if (rsPasswords_ && n > 0) {
    store::Recordset& rs = *rsPasswords_;
    try {
      rs.moveFirst();
      for (int i = 1; i <= n && !rs.eof(); ++i, rs.moveNext()) {
        grid->setRowTexts(i, {rs.text(QStringLiteral("User")), defs::maskedPassword(rs.text(QStringLiteral("Password"))),
                              rs.text(QStringLiteral("Level"))});
      }
    } catch (const store::StoreError& e) {
      report(e);
    }
  }
  grid->setFormatString(QStringLiteral("<User Name|<User Password|<Level"));
  for (int c = 0; c < 3; ++c) grid->setColWidth(c, 1785);
  passClick();
}

void frmOptions::passClick() {
  Ui& u = *ui_;
  const int row = u.gridPass->row();
  u.txtPassName->setText(u.gridPass->textMatrix(row, 0));
  u.txtPassPassword->setText(u.gridPass->textMatrix(row, 1));
  const int level = u.cmbPassLevel->findText(u.gridPass->textMatrix(row, 2), Qt::MatchFixedString);
  if (level >= 0) u.cmbPassLevel->setCurrentIndex(level);
}

void frmOptions::passMouseUp() {
  FlexGrid* grid = ui_->gridPass;
  if (grid->rowSel() == grid->row()) return;
  grid->setRowSel(grid->row());
  grid->setColSel(grid->cols() - 1);
}

bool frmOptions::userSelected() const {
  const QString name = trimCredential(ui_->txtPassName->text());
  return !name.isEmpty() && trimCredential(ui_->gridPass->textMatrix(ui_->gridPass->row(), 0)) == name;
}

void frmOptions::passAdd() {
  Ui& u = *ui_;
  setMode(u.pass, int(PanelMode::BusyAdding));
  Globals::bEditing = false;
  u.txtPassName->clear();
  u.txtPassPassword->clear();
  u.cmbPassLevel->setCurrentIndex(1);
  u.txtPassName->setFocus();
}

void frmOptions::passEdit() {
  Ui& u = *ui_;
  if (!userSelected()) {
    MsgBox(QStringLiteral("Please select a Password to be edited"), vbInformation,
           QStringLiteral("No Password selected"));
    return;
  }
  QString old;
  try {
    if (!rsPasswords_ || !defs::findKey(*rsPasswords_, QStringLiteral("User"), trimCredential(u.txtPassName->text())))
      return;
    old = rsPasswords_->text(QStringLiteral("User"));
  } catch (const store::StoreError&) {
    return;
  }
  setMode(u.pass, int(PanelMode::BusyEditing));
  Globals::sOldKey = old;
  Globals::bEditing = true;
  // The stored password is never shown: a new one is typed.
  u.txtPassPassword->clear();
  u.txtPassName->setFocus();
}

void frmOptions::passCancel() {
  Ui& u = *ui_;
  setMode(u.pass, int(PanelMode::Browse));
  u.txtPassName->clear();
  passClick();
  u.gridPass->setFocus();
}

void frmOptions::passSave() {
  Ui& u = *ui_;
  // The log-on trims what is typed by the same rule.
  const QString name = trimCredential(u.txtPassName->text());
  const QString password = trimCredential(u.txtPassPassword->text());
  const QString level = trimSpaces(u.cmbPassLevel->currentText());
  if (name.isEmpty()) {
    MsgBox(QStringLiteral("Please Enter a User Name"), vbInformation, QStringLiteral("No Name"));
    u.txtPassName->setFocus();
    return;
  }
  if (password.isEmpty()) {
    MsgBox(QStringLiteral("Please Enter a Password"), vbInformation, QStringLiteral("No Password"));
    u.txtPassPassword->setFocus();
    return;
  }
  if (level.isEmpty()) {
    MsgBox(QStringLiteral("Please Select a Password Level"), vbInformation, QStringLiteral("No Level"));
    u.cmbPassLevel->setFocus();
    return;
  }
  setMode(u.pass, int(PanelMode::Browse));
  // What was typed does not stay in the box once it is stored or refused.
  u.txtPassPassword->clear();
  const bool refresh = saveAndTell(
      [&] {
        if (!rsPasswords_) throw passwordDbError_.value_or(noPasswordDatabase());
        return defs::saveUser(*rsPasswords_, Globals::bEditing, Globals::sOldKey, name, password, level);
      },
      QStringLiteral("This User already exists."));
  if (!refresh) return;
  LoadPass();
  passClick();
  u.gridPass->setFocus();
  passSwitch();
}

void frmOptions::passDelete() {
  Ui& u = *ui_;
  if (!userSelected()) {
    MsgBox(QStringLiteral("Please select a Password to be deleted"), vbInformation,
           QStringLiteral("No Password selected"));
    return;
  }
  const QString user = u.gridPass->textMatrix(u.gridPass->row(), 0);
  try {
    if (rsPasswords_ && defs::deleteRecord(*rsPasswords_, QStringLiteral("User"), user)) {
      u.txtPassName->clear();
      u.txtPassPassword->clear();
      u.cmbPassLevel->setCurrentIndex(1);
      u.gridPass->setFocus();
      LoadPass();
    }
  } catch (const store::StoreError& e) {
    showSaveError(e);
  }
  passSwitch();
}

void ShowOptionsWindow(QWidget* parent) {
  frmOptions window(parent);
  ShowModal(&window);
}

}  // namespace vel
