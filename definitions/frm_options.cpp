/*
 * A settings dialog: a fixed-size window with a banner, a column of checkable menu buttons and one
 * panel per menu entry, of which only one is visible at a time. The constructor builds every
 * control, wires the click and grid handlers, and then loads the company name, the default printer
 * and the password table. General and Passwords have panels of their own. Standards, Units and
 * Status share the list-panel layout, and Formats and Types share the grid-panel layout. Each
 * panel's PanelControls groups its buttons, labels, list and edit fields so that setMode can
 * enable and colour them together from the look that defs::panelLook gives for a mode. Enter,
 * comma and typing rules come from the event filter and the window's own key handler.
 */
#include "definitions/frm_options.h"

#include "definitions/frm_options_parts.h"
#include "app/ui/fonts.h"
#include "app/ui/input/entry_cell.h"
#include "app/ui/input/leaving.h"
#include "app/ui/pick_list.h"
#include "app/ui/placement.h"
#include "app/core/datafiles.h"
#include "app/store/schema.h"
#include "app/core/errors.h"
#include "app/core/password_hash.h"
#include "app/ui/grid/flexgrid.h"
#include "app/ui/printing/print_system.h"
#include "app/core/settings.h"
#include "app/core/textfmt.h"
#include "app/ui/colors.h"
#include "app/ui/seams/ui_seam.h"
#include "app/ui/textfit.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QKeySequence>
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

using namespace options_parts;

namespace {

// The same text serves as the window title and as the words painted on the banner.
const QString kBannerText = QStringLiteral("Veltranor TM - Metrology Services");

// The banner across the top of the window.
class Banner : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // The banner is painted in full by hand: a left-to-right gradient from navy to a lighter blue,
  // white bold text inset 12 pixels on each side, and a dotted frame while it has focus.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().topRight());
    g.setColorAt(0, QColor(rgbOf(kNavy)));
    g.setColorAt(1, QColor(90, 130, 200));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    p.setFont(sansSerif(14, true));
    p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, kBannerText);
    // The banner takes focus when showPanel or saveCompanyName moves focus there, so this dotted
    // frame shows where the focus was parked.
    if (hasFocus()) {
      p.setPen(QPen(Qt::white, 1, Qt::DotLine));
      p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
  }
};

}  // namespace

// ---------------------------------------------------------------- controls

FrmOptions::FrmOptions(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui>()) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowTitle(kBannerText);
  setWindowFrame(this, {.controlBox = true});
  // The size is fixed, so the twip-based placement of every control below stays valid; none of
  // them is laid out by a Qt layout.
  setFixedSize(twipsRect(0, 0, 8910, 6165).size());
  setFont(sansSerif(8.25, false));
  // Order matters here. The controls must exist before captions are fitted and handlers connected.
  // connectHandlers installs filters on the enterMovesOn and noTyping lists that buildWindow
  // fills. load fills the company box before showTextsFromStart, so that box is also shown from
  // its start.
  buildWindow();
  fitCaptionsToBoxes(this);
  connectHandlers();
  load();
  showTextsFromStart(this);
}

// Defined here, where Ui is a complete type, as the std::unique_ptr member needs for its deleter.
FrmOptions::~FrmOptions() = default;

void FrmOptions::buildWindow() {
  Ui& u = *ui_;
  // Raised frames behind the banner, the menu and the panels.
  const struct {
    const char* name;
    QRect place;
  } frames[] = {{"Command1", twipsRect(120, 120, 8655, 975)},
                {"Command2", twipsRect(120, 1200, 2055, 4815)},
                {"Command7", twipsRect(2280, 1200, 6495, 4815)}};
  for (const auto& f : frames) {
    auto* b = make<QPushButton>(this, QString::fromLatin1(f.name), f.place);
    b->setEnabled(false);
    b->setFocusPolicy(Qt::NoFocus);
  }
  u.Picture1 = make<Banner>(this, QStringLiteral("Picture1"), twipsRect(360, 300, 8175, 615));
  // Click focus only: the banner is never reached by Tab, but it can hold the focus that showPanel
  // and saveCompanyName give it.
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
  // Checkable but not auto-exclusive: showPanel sets every check state itself, so a click on the
  // button already checked does not leave no button checked.
  for (const auto& m : menu) {
    auto* box = make<QFrame>(this, QString::fromLatin1(m.container), twipsRect(240, m.top, 1815, 495));
    auto* b = make<QPushButton>(box, QString::fromLatin1(m.name), twipsRect(0, 0, 1755, 435));
    b->setText(QString::fromLatin1(m.caption));
    b->setCheckable(true);
    b->setAutoExclusive(false);
    // No menu button becomes the default; keyPressEvent alone decides what Enter presses.
    b->setAutoDefault(false);
    u.menu[m.index] = b;
    // The Status list is kept by no one: its button's box is never shown.
    if (m.index == kStatus) box->setVisible(false);
  }
  // Back sits in a frame of its own, like the menu buttons, just below the last shown menu entry.
  auto* backBox = make<QFrame>(this, QStringLiteral("Picture5"), twipsRect(240, 5400, 1815, 495));
  u.cmdBack = make<QPushButton>(backBox, QStringLiteral("cmdBack"), twipsRect(0, 0, 1755, 435));
  u.cmdBack->setText(QStringLiteral("&Back to Main Menu"));
  u.cmdBack->setAutoDefault(false);

  // panels[i] is the panel that menu[i] shows, because showPanel pairs them by the same index, so
  // this list follows the MenuIndex order used in the menu table.
  const char* panelNames[kMenuCount] = {"picSysInfo",  "picStandards", "picDataFormats", "picMeasUnit",
                                        "picInstTypes", "picPasswords", "picStatus"};
  for (int i = 0; i < kMenuCount; ++i) {
    // Every panel has the same place; they overlap, and visibility alone decides which one is
    // seen.
    u.panels[size_t(i)] = make<QFrame>(this, QString::fromLatin1(panelNames[i]), twipsRect(2340, 1260, 6375, 4695));
    u.panels[size_t(i)]->setFrameShape(QFrame::NoFrame);
  }

  buildGeneral();
  const char* standards[] = {"lblStandards", "lblStandards2", "cmdSAdd",    "cmdSEdit",    "cmdSDelete",
                             "Label45",      "lstStandards",  "txtStandards", "cmdSCancel", "cmdSSave"};
  // def and slot must be set before buildListPanel, because panelHead reads lp.def->title for the
  // panel's title.
  u.standards.def = &defs::standardsPanel();
  u.standards.slot = &u.rsStandards;
  // The Standards and Status panels use the wide list and key box; Units uses the narrow ones.
  buildListPanel(u.standards, kStandards, standards, QStringLiteral("List of Standards:"), true);
  const char* units[] = {"lblUnits", "lblUnits2", "cmdMAdd",  "cmdMEdit",   "cmdMDelete",
                         "Label57",  "lstUnits",  "txtUnits", "cmdMCancel", "cmdMSave"};
  u.units.def = &defs::unitsPanel();
  u.units.slot = &u.rsMeasurementUnits;
  buildListPanel(u.units, kUnits, units, QStringLiteral("List of Units:"), false);
  const char* status[] = {"lblStatus", "lblStatus2", "cmdAdd",    "cmdEdit",   "cmdDelete",
                          "Label46",   "lstStatus",  "txtStatus", "cmdCancel", "cmdSave"};
  u.status.def = &defs::statusPanel();
  u.status.slot = &u.rsStatus;
  buildListPanel(u.status, kStatus, status, QStringLiteral("Status List:"), true);
  buildFormats();
  buildTypes();
  buildPasswords();

  // The window opens on General Information: only its panel is visible and only its menu button is
  // checked.
  for (int i = 0; i < kMenuCount; ++i) u.panels[size_t(i)]->setVisible(i == kGeneral);
  u.menu[kGeneral]->setChecked(true);
  // Called with the first panel, so access keys are already shared before the window is first
  // shown.
  shareAccessKeys(kGeneral);
}

void FrmOptions::panelHead(PanelControls& c, QWidget* panel, const QString& title, const QString& header,
                           const QString& add, const QString& edit, const QString& del) {
  // The title is kept so setMode can pass it to panelLook for the caption it shows.
  c.title = title;
  c.header = headerLabel(panel, header, title);
  // Add, Edit and Delete sit at the same spots across the top of every panel that has them.
  c.add = framedButton(panel, add, QStringLiteral("&Add"), 2400, 360, false);
  c.edit = framedButton(panel, edit, QStringLiteral("&Edit"), 3600, 360, false);
  c.del = framedButton(panel, del, QStringLiteral("&Delete"), 4800, 360, false);
}

void FrmOptions::panelFoot(PanelControls& c, QWidget* panel, const QString& cancel, const QString& save) {
  // Save comes first in the tab order: Enter in the last box, then Enter
  // again, saves what was typed rather than dropping it.
  c.save = framedButton(panel, save, QStringLiteral("&Save"), 5460, 4320, true, false);
  c.cancel = framedButton(panel, cancel, QStringLiteral("&Cancel"), 4560, 4320, true, false);
}

// names holds the header, Add, Edit, Delete and grid names, in that order. The panel is returned
// so the caller can place its boxes on it.
QWidget* FrmOptions::gridPanelHead(GridPanel& g, int menuIndex, const QStringList& names, const QRect& gridPlace) {
  QWidget* panel = ui_->panels[size_t(menuIndex)];
  g.menuIndex = menuIndex;
  // g.def must already be set by the caller, since its title is read here.
  panelHead(g.c, panel, g.def->title, names[0], names[1], names[2], names[3]);
  g.grid = make<FlexGrid>(panel, names[4], gridPlace);
  return panel;
}

void FrmOptions::gridPanelFoot(GridPanel& g, const QStringList& cancelSave, std::vector<QWidget*> boxes,
                               std::vector<QLabel*> labels) {
  // The grid's parent is the panel, so Cancel and Save land on the same panel as the grid.
  panelFoot(g.c, g.grid->parentWidget(), cancelSave[0], cancelSave[1]);
  g.boxes = std::move(boxes);
  // The header joins the section labels so setMode recolours it with them.
  labels.push_back(g.c.header);
  g.c.labels = std::move(labels);
  g.c.list = g.grid;
  g.c.fields = g.boxes;
  // Box i is taken as field i of g.def, so boxes must be passed in the order of the definition's
  // fields.
  for (size_t i = 0; i < g.boxes.size(); ++i) {
    QWidget* b = g.boxes[i];
    // Fields start disabled; setMode enables them for Add and Edit.
    b->setEnabled(false);
    ui_->enterMovesOn.push_back(b);
    // A field whose definition has a pattern is a number box, and the event filter lets it take a
    // typed comma as the decimal point.
    if (!g.def->fields[i].pattern.isEmpty()) ui_->numberBoxes.push_back(b);
  }
}

void FrmOptions::buildGeneral() {
  Ui& u = *ui_;
  QFrame* p = u.panels[kGeneral];
  headerLabel(p, QStringLiteral("lblReps"), QStringLiteral(" General System Information"));
  label(p, QStringLiteral("Label39"), twipsRect(540, 810, 1215, 255), QStringLiteral("Company Name:"),
        Qt::AlignRight | Qt::AlignVCenter);
  u.txtCompany = textBox(p, QStringLiteral("txtCompany"), twipsRect(1860, 780, 2715, 285), 20);
  u.cmdNameSave = make<QPushButton>(p, QStringLiteral("cmdNameSave"), twipsRect(4620, 780, 675, 285));
  u.cmdNameSave->setText(QStringLiteral("&Save"));
  u.cmdNameSave->setAutoDefault(false);
  sectionLabel(p, QStringLiteral("Label40"), twipsRect(540, 1620, 5415, 255), QStringLiteral("Printer Settings"),
               Qt::AlignCenter);
  label(p, QStringLiteral("Label41"), twipsRect(780, 2100, 975, 255), QStringLiteral("Printer Type:"));
  u.lblPrinterType = label(p, QStringLiteral("lblPrinterType"), twipsRect(1860, 2100, 3135, 255), QStringLiteral("Default"));
  label(p, QStringLiteral("Label42"), twipsRect(780, 2460, 975, 255), QStringLiteral("Printer Port:"));
  u.lblPrinterPort = label(p, QStringLiteral("lblPrinterPort"), twipsRect(1860, 2460, 3135, 255),
                           QStringLiteral("LPT1 (Parallel Port 1)"));
  auto* frame = make<QGroupBox>(p, QStringLiteral("Frame1"), twipsRect(540, 3240, 5415, 1215));
  frame->setTitle(QStringLiteral("Printer Information"));
  // The group box title is bold; since a child takes its parent's font, the text label inside is
  // set back to normal weight below.
  QFont bold = frame->font();
  bold.setBold(true);
  frame->setFont(bold);
  QLabel* info = label(frame, QStringLiteral("Label43"), twipsRect(120, 240, 5175, 855),
                       QStringLiteral("To print, the Vyltranor Calibration Systems Database uses the Windows default "
                                      "printer. The settings above are according to Windows.") +
                           QString(125, QLatin1Char(' ')) +
                           QStringLiteral("These settings can be changed in the Windows Control Panel."),
                       Qt::AlignLeft | Qt::AlignTop);
  QFont plain = info->font();
  plain.setBold(false);
  info->setFont(plain);
  info->setWordWrap(true);
  // Enter in the company box moves on, through the event filter, to the next control rather than
  // pressing a button.
  u.enterMovesOn.push_back(u.txtCompany);
}

// names: header, section, Add, Edit, Delete, list caption, list, key box, Cancel, Save.
void FrmOptions::buildListPanel(ListPanel& lp, int menuIndex, const char* names[], const QString& listCaption,
                                bool wideList) {
  QFrame* p = ui_->panels[size_t(menuIndex)];
  // Turns the names table entry i into a QString; the index meanings are those listed above the
  // function.
  auto n = [names](int i) { return QString::fromLatin1(names[i]); };
  lp.menuIndex = menuIndex;
  // Index 5 is skipped here: it is the list caption placed next.
  panelHead(lp.c, p, lp.def->title, n(0), n(2), n(3), n(4));
  label(p, n(5), wideList ? twipsRect(420, 480, 1335, 255) : twipsRect(480, 540, 1215, 255), listCaption);
  // A long entry is shown by its start; selecting it takes the whole value.
  lp.list = make<EntryList>(p, n(6), wideList ? twipsRect(420, 720, 5535, 2790) : twipsRect(420, 780, 2235, 2790));
  // Any panel other than Standards and Units gets the Status caption.
  const QString section = menuIndex == kStandards ? QStringLiteral("Edit \\ Change Standard:")
                          : menuIndex == kUnits   ? QStringLiteral("Edit \\ Change Measuement Unit")
                                                  : QStringLiteral("Edit \\ Change Status:");
  QLabel* sec = sectionLabel(p, n(1), wideList ? twipsRect(420, 3660, 5535, 255) : twipsRect(420, 3720, 5535, 255), section);
  lp.key = textBox(p, n(7), wideList ? twipsRect(420, 3960, 3015, 285) : twipsRect(420, 4080, 2175, 285));
  // The key box stays disabled until setMode enables the fields for Add or Edit.
  lp.key->setEnabled(false);
  panelFoot(lp.c, p, n(8), n(9));
  // Only the section label and the header are recoloured by setMode for a list panel.
  lp.c.labels = {sec, lp.c.header};
  lp.c.list = lp.list;
  lp.c.fields = {lp.key};
  ui_->enterMovesOn.push_back(lp.key);
}

void FrmOptions::buildFormats() {
  GridPanel& g = ui_->formats;
  g.def = &defs::formatsPanel();
  g.slot = &ui_->rsDataFormats;
  // The header, the three command buttons and the grid are placed first; the edit boxes below
  // follow the grid's height.
  QWidget* p = gridPanelHead(g, kFormats, {"lblData", "cmdDAdd", "cmdDEdit", "cmdDDelete", "gridDataFormats"},
                             twipsRect(420, 780, 5535, 1515));
  QLabel* sec2 = sectionLabel(p, QStringLiteral("lblData2"), twipsRect(420, 2400, 5535, 255),
                              QStringLiteral("Edit \\ Change Data Format"));
  label(p, QStringLiteral("Label51"), twipsRect(420, 2760, 1455, 255), QStringLiteral("Format Description:"));
  auto* desc = textBox(p, QStringLiteral("txtFDescrip"), twipsRect(1980, 2760, 2175, 285));
  label(p, QStringLiteral("Label52"), twipsRect(420, 3120, 1215, 255), QStringLiteral("Accuracy Class:"));
  auto* acc = textBox(p, QStringLiteral("txtFAcc"), twipsRect(1980, 3120, 1215, 285), 7);
  QLabel* sec3 =
      sectionLabel(p, QStringLiteral("lblData3"), twipsRect(420, 3480, 5535, 255), QStringLiteral("Graph Ranges:"));
  label(p, QStringLiteral("Label54"), twipsRect(420, 3840, 615, 255), QStringLiteral("Mean:"));
  auto* mean = textBox(p, QStringLiteral("txtFMean"), twipsRect(1980, 3840, 1215, 285), 7);
  label(p, QStringLiteral("Label55"), twipsRect(420, 4200, 615, 255), QStringLiteral("Range:"));
  auto* range = textBox(p, QStringLiteral("txtFRange"), twipsRect(1980, 4200, 1215, 285), 7);
  // The four boxes follow the order of the formats definition's fields, and the labels are the two
  // section captions that setMode recolours.
  gridPanelFoot(g, {"cmdDCancel", "cmdDSave"}, {desc, acc, mean, range}, {sec3, sec2});
}

void FrmOptions::buildTypes() {
  GridPanel& g = ui_->types;
  g.def = &defs::typesPanel();
  g.slot = &ui_->rsInstrumentTypes;
  QWidget* p = gridPanelHead(g, kTypes, {"lblTypes", "cmdIAdd", "cmdIEdit", "cmdIDelete", "gridTypes"},
                             twipsRect(480, 780, 5475, 1095));
  QLabel* sec2 = sectionLabel(p, QStringLiteral("lblTypes2"), twipsRect(480, 1980, 5475, 255),
                              QStringLiteral("Edit \\ Change Instrument Type"));
  label(p, QStringLiteral("Label63"), twipsRect(480, 2340, 1035, 255), QStringLiteral("Name:"));
  auto* name = textBox(p, QStringLiteral("txtIName"), twipsRect(1440, 2280, 3615, 315));
  label(p, QStringLiteral("Label64"), twipsRect(480, 2700, 1095, 255), QStringLiteral("Dimensions:"));
  auto* dimen = textBox(p, QStringLiteral("txtIDimen"), twipsRect(1440, 2640, 1095, 315), 2, QStringLiteral("0"));
  label(p, QStringLiteral("Label65"), twipsRect(3120, 2700, 915, 255), QStringLiteral("Unit Type:"));
  // The unit list is editable only so its value can show in a line edit; the line edit is
  // read-only and NoInsert keeps chosen text out of the list, so a unit is only picked.
  auto* unit = make<QComboBox>(p, QStringLiteral("cmbIUnit"), twipsRect(3960, 2640, 1095, 315));
  unit->setEditable(true);
  unit->setInsertPolicy(QComboBox::NoInsert);
  unit->lineEdit()->setReadOnly(true);
  // The list starts with no value shown.
  showListValue(unit, QString());
  QLabel* sec3 = sectionLabel(p, QStringLiteral("lblTypes3"), twipsRect(480, 3000, 5475, 255),
                              QStringLiteral("Measurement Width:"));
  const QString zero = QStringLiteral("0.000");
  label(p, QStringLiteral("Label67"), twipsRect(480, 3360, 1095, 255), QStringLiteral("Minimum:"));
  auto* min = textBox(p, QStringLiteral("txtIMin"), twipsRect(1440, 3300, 1095, 315), 8, zero);
  label(p, QStringLiteral("Label68"), twipsRect(3120, 3360, 1035, 255), QStringLiteral("Maximum:"));
  auto* max = textBox(p, QStringLiteral("txtIMax"), twipsRect(3960, 3300, 1095, 315), 8, zero);
  QLabel* sec4 = sectionLabel(p, QStringLiteral("lblTypes4"), twipsRect(480, 3720, 5475, 255),
                              QStringLiteral("Nominal Standards:"));
  const struct {
    const char* label;
    const char* caption;
    QRect labelPlace;
    const char* box;
    QRect boxPlace;
  } nominal[] = {
      {"Label72", "1st", twipsRect(480, 4080, 435, 255), "txtI1", twipsRect(840, 4020, 855, 315)},
      {"Label73", "2nd", twipsRect(1860, 4080, 495, 255), "txtI2", twipsRect(2220, 4020, 855, 315)},
      {"Label74", "3rd", twipsRect(3240, 4080, 555, 255), "txtI3", twipsRect(3600, 4020, 855, 315)},
      {"Label75", "4th", twipsRect(480, 4380, 435, 255), "txtI4", twipsRect(840, 4320, 855, 315)},
      {"Label76", "5th", twipsRect(1860, 4380, 435, 255), "txtI5", twipsRect(2220, 4320, 855, 315)},
  };
  std::vector<QWidget*> nominals;
  for (const auto& n : nominal) {
    label(p, QString::fromLatin1(n.label), n.labelPlace, QString::fromLatin1(n.caption));
    nominals.push_back(textBox(p, QString::fromLatin1(n.box), n.boxPlace, 8, zero));
  }
  // The order is name, dimensions, unit, minimum, maximum, then the five nominals, matching the
  // types definition's fields that gridPanelFoot pairs by index.
  std::vector<QWidget*> boxes = {name, dimen, unit, min, max};
  boxes.insert(boxes.end(), nominals.begin(), nominals.end());
  gridPanelFoot(g, {"cmdICancel", "cmdISave"}, boxes, {sec4, sec3, sec2});
  // The unit is chosen from its list: Enter there is handled with the typing.
  ui_->enterMovesOn.erase(std::find(ui_->enterMovesOn.begin(), ui_->enterMovesOn.end(), unit));
  ui_->noTyping.push_back(unit);
  // The line edit is listed as well, because key presses arrive at the line edit that holds the
  // focus, not at the combo box.
  ui_->noTyping.push_back(unit->lineEdit());
}

void FrmOptions::buildPasswords() {
  Ui& u = *ui_;
  QFrame* p = u.panels[kPasswords];
  PanelControls& c = u.pass;
  // This panel has no definition object, so its title is given here directly.
  panelHead(c, p, QStringLiteral(" Set Passwords"), QStringLiteral("lblPass"), QStringLiteral("cmdPassAdd"),
            QStringLiteral("cmdPassEdit"), QStringLiteral("cmdPAssDelete"));
  u.gridPass = make<FlexGrid>(p, QStringLiteral("gridPass"), twipsRect(480, 900, 5475, 1575));
  u.gridPass->setFlexSelection(FlexSelection::Free);
  u.gridPass->setCols(3);
  QLabel* sec = sectionLabel(p, QStringLiteral("lblPass2"), twipsRect(480, 2640, 5475, 255),
                             QStringLiteral("Edit \\ Change Password options:"));
  label(p, QStringLiteral("Label82"), twipsRect(480, 3060, 1095, 255), QStringLiteral("Name:"));
  u.txtPassName = textBox(p, QStringLiteral("txtPassName"), twipsRect(1440, 3000, 1575, 315));
  label(p, QStringLiteral("Label83"), twipsRect(480, 3420, 1095, 255), QStringLiteral("Password:"));
  u.txtPassPassword = textBox(p, QStringLiteral("txtPassPassword"), twipsRect(1440, 3360, 1575, 315));
  // The password box echoes masks instead of the typed characters.
  u.txtPassPassword->setEchoMode(QLineEdit::Password);
  label(p, QStringLiteral("Label84"), twipsRect(480, 3780, 1095, 255), QStringLiteral("Level:"));
  u.cmbPassLevel = make<QComboBox>(p, QStringLiteral("cmbPassLevel"), twipsRect(1440, 3720, 1575, 315));
  u.cmbPassLevel->addItems({QStringLiteral("Administrator"), QStringLiteral("User")});
  // No level is selected at first, so an empty list means no level chosen.
  u.cmbPassLevel->setCurrentIndex(-1);
  panelFoot(c, p, QStringLiteral("cmdPassCancel"), QStringLiteral("cmdPassSave"));
  c.labels = {sec, c.header};
  c.list = u.gridPass;
  c.fields = {u.txtPassName, u.txtPassPassword, u.cmbPassLevel};
  // The three fields stay disabled until setMode enables them.
  for (QWidget* f : c.fields) f->setEnabled(false);
  u.enterMovesOn.push_back(u.txtPassName);
  u.enterMovesOn.push_back(u.txtPassPassword);
  // The level list is not editable, so the combo box itself receives its keys and is the only
  // entry needed in noTyping.
  u.noTyping.push_back(u.cmbPassLevel);
}

void FrmOptions::connectHandlers() {
  Ui& u = *ui_;
  // The helper connects a button's clicked signal with this dialog as context, so no handler runs
  // after the dialog is gone.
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

  // The panels live in Ui, which this dialog owns for its whole life, so the captured pointers
  // stay valid for as long as the connections do.
  for (ListPanel* lp : {&u.units, &u.standards, &u.status}) {
    connect(lp->list, &EntryList::entrySelectionChanged, this, [this, lp] { listClick(*lp); });
    on(lp->c.add, [this, lp] { listAdd(*lp); });
    on(lp->c.edit, [this, lp] { listEdit(*lp); });
    on(lp->c.cancel, [this, lp] { listCancel(*lp); });
    on(lp->c.save, [this, lp] { listSave(*lp); });
    on(lp->c.del, [this, lp] { listDelete(*lp); });
  }
  for (GridPanel* gp : {&u.formats, &u.types}) {
    gp->grid->setFlexSelection(FlexSelection::Free);
    // A click always shows the row in the boxes; moving into a cell shows it only when the
    // definition's enterCellFormats flag says so.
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

  // Filters are installed only now, after every panel has added its boxes to these lists.
  for (QWidget* w : u.enterMovesOn) w->installEventFilter(this);
  for (QObject* o : u.noTyping) {
    o->installEventFilter(this);
    // Save and Cancel by their access keys work while the list is dropped.
    if (auto* list = qobject_cast<QComboBox*>(o)) passWindowKeysWhileDropped(list);
  }
}

void FrmOptions::load() {
  Ui& u = *ui_;
  // An absent company name setting leaves the box empty.
  u.txtCompany->setText(settings::get(QString::fromLatin1(settings::kName), QString()));
  // Asked of the print system as the printouts ask it, within its time
  // limit: a print system that does not answer leaves the labels as they are.
  DefaultPrinter printer;
  try {
    // The labels are changed only when the print system answers in time with a named printer.
    if (askDefaultPrinter(printer, Asker::Window) && !printer.name.isEmpty()) {
      u.lblPrinterType->setText(printer.name);
      // No port on this system: where the printer stands, as its queue tells.
      u.lblPrinterPort->setText(printer.location);
    }
  } catch (const std::exception&) {
    // A printer that cannot be queried shows no printer: the labels keep their defaults.
  }
  try {
    // The password table lives in a file of its own in the program folder and is opened with the
    // key from settings.
    dbPasswords_ = store::openPasswordDatabase(pathIn(ProgramFolder(), QString::fromLatin1(kPasswordDb)),
                                         settings::passwordDbKey());
    rsPasswords_ = dbPasswords_->openTable(QStringLiteral("Passwords"));
  } catch (const store::StoreError& e) {
    // The error is kept and both handles cleared, so the password code finds no table. The table
    // is released before the database it came from.
    passwordDbError_ = e;
    rsPasswords_.reset();
    dbPasswords_.reset();
  }
}

void FrmOptions::showEvent(QShowEvent* event) {
  // The base handler runs first; the window is then centred on the usable screen area each time it
  // is shown. For example, a 600 by 400 window on a 1920 by 1080 area at 0,0 moves to 660,340,
  // since 959,539 minus 299,199 is 660,340.
  QDialog::showEvent(event);
  if (QScreen* screen = this->screen()) {
    const QRect avail = screen->availableGeometry();
    move(avail.center() - rect().center());
  }
}

bool FrmOptions::eventFilter(QObject* watched, QEvent* event) {
  const auto& noTyping = ui_->noTyping;
  const bool isList = std::find(noTyping.begin(), noTyping.end(), watched) != noTyping.end();
  // A number box takes a typed "," (either key) as the decimal point, as the
  // reading cells do.
  const auto& numbers = ui_->numberBoxes;
  // The comma check runs first and consumes the key when commaAsPoint handles it, so the typing
  // rule below never sees that press.
  if (event->type() == QEvent::KeyPress && std::find(numbers.begin(), numbers.end(), watched) != numbers.end() &&
      EntryCell::commaAsPoint(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event)))
    return true;
  if (event->type() == QEvent::KeyPress && isList) {
    // The level and unit lists are chosen from, never typed into; Tab,
    // Enter and the other keys that carry a control character still work.
    if (keys::isTyping(static_cast<QKeyEvent*>(event))) return true;
  }
  if (event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter is acted on at its release, not its press, and auto-repeat is ignored, so holding
    // Enter moves on one control only. The release is not consumed.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) queueTab();
  }
  return QDialog::eventFilter(watched, event);
}

void FrmOptions::keyPressEvent(QKeyEvent* event) {
  // The window is left by Back or its close box only: Escape does nothing.
  if (event->matches(QKeySequence::Cancel)) {
    // The key is accepted so QDialog does not treat Escape as a reject.
    event->accept();
    return;
  }
  // Enter presses the push button that has the focus; no button is pressed
  // by default from anywhere else.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    // Auto-repeat is ignored so a held Enter clicks once; the event is accepted either way, so no
    // default button fires.
    if (button && button->isEnabled() && button->isVisible() && !event->isAutoRepeat()) button->click();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void FrmOptions::queueTab() {
  // Deferred by a zero timer so the Tab goes to whatever holds focus once the current key event is
  // done.
  QTimer::singleShot(0, this, [this] {
    QWidget* focus = QApplication::focusWidget();
    // Nothing is sent if focus has left this window meanwhile, for example when a message box
    // opened or the dialog closed.
    if (!focus || focus->window() != this) return;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(focus, &tab);
  });
}

// ---------------------------------------------------------------- frame

void FrmOptions::showPanel(int index) {
  Ui& u = *ui_;
  // Focus is moved to the banner first, so it is not left on a control of a panel about to be
  // hidden.
  u.Picture1->setFocus();
  for (int i = 0; i < kMenuCount; ++i) u.menu[size_t(i)]->setChecked(i == index);
  for (int i = 0; i < kMenuCount; ++i) u.panels[size_t(i)]->setVisible(i == index);
  shareAccessKeys(index);
}

void FrmOptions::shareAccessKeys(int index) {
  Ui& u = *ui_;
  // One access key for one control: a menu button whose letter a working
  // button of the panel shown also has ("&Standards" and the company name's
  // "&Save") leaves the key to that button while the panel shows, and keeps
  // its caption.
  const QList<QAbstractButton*> own = u.panels[size_t(index)]->findChildren<QAbstractButton*>();
  // For example, the General panel's enabled company Save has Alt+S, as does the Standards menu
  // button, so that button loses its shortcut while General shows. Only buttons enabled when this
  // runs count.
  for (QPushButton* m : u.menu) {
    const QKeySequence key = QKeySequence::mnemonic(m->text());
    const bool taken = std::any_of(own.begin(), own.end(), [&key](const QAbstractButton* b) {
      return b->isEnabled() && QKeySequence::mnemonic(b->text()) == key;
    });
    // An empty sequence removes the menu button's shortcut while its caption keeps the underline.
    m->setShortcut(taken ? QKeySequence() : key);
  }
}

void FrmOptions::setMode(PanelControls& c, int mode) {
  // The int is taken as a PanelMode; every enabled state, colour and caption below comes from the
  // look for that mode and the panel's title.
  const defs::PanelLook look = defs::panelLook(PanelMode(mode), c.title);
  for (QPushButton* b : ui_->menu) b->setEnabled(look.menuEnabled);
  // Back follows the menu, so both are enabled or disabled together as the look says.
  ui_->cmdBack->setEnabled(look.menuEnabled);
  for (QPushButton* b : {c.add, c.edit, c.del}) b->setEnabled(look.commandsEnabled);
  for (QPushButton* b : {c.cancel, c.save}) b->setEnabled(look.cancelSaveEnabled);
  for (QLabel* l : c.labels) setBackColour(l, look.labelColour);
  c.header->setText(look.caption);
  c.list->setEnabled(look.listEnabled);
  for (QWidget* f : c.fields) f->setEnabled(look.fieldsEnabled);
}

void FrmOptions::saveCompanyName() {
  // Focus leaves the company box before its text is read and stored without its surrounding
  // spaces.
  ui_->Picture1->setFocus();
  settings::set(QString::fromLatin1(settings::kName), trimSpaces(ui_->txtCompany->text()));
}

void ShowOptionsWindow(QWidget* parent) {
  // The window lives on the stack for the ShowModal call and is destroyed when that call returns.
  FrmOptions window(parent);
  ShowModal(&window);
}

}  // namespace vel
