/*
 * Builds and runs the R+R study dialog: operator buttons, a grid of trial readings for one
 * operator at a time, a results frame, and the footer choices for date, operator count, trial
 * count and tolerance. Typing in a cell runs readingChanged and then CalcOperator, which reads the
 * grid, gets the figures from rr::operatorFigures and writes the totals and ranges back. It then
 * stores them in OperatorData[CurOperator] and recomputes the study results across all operators.
 * The Loading flag stops the grid's own writes, which fire textChanged, from starting that
 * recalculation again. ShowRR starts tmrLoad, whose handler creates the tables, reads and applies
 * the study, selects operator A and starts the tmrOpt chain. busy_ makes Save and Cancel wait
 * while load or save lets events through.
 */
#include "rr/frm_rr.h"

#include "app/core/errors.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "app/ui/input/entry_cell.h"
#include "app/ui/input/leaving.h"
#include "app/ui/placement.h"
#include "app/ui/textfit.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "app/ui/colors.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace vel {

namespace {

constexpr quint32 kButtonFace = 0x8000000F;
constexpr quint32 kButtonText = 0x80000012;
constexpr quint32 kGreyText = 0x80000011;
constexpr quint32 kYellow = 0x0000FFFF;
constexpr quint32 kCyan = 0x00FFFF00;
constexpr quint32 kGreen = 0x0000FF00;
constexpr quint32 kLightGrey = 0x00E0E0E0;

// Builds the names of indexed controls, for example indexed("lblH", 3) gives "lblH_3".
QString indexed(const char* name, int index) { return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index); }

QFont windowFont(bool bold = false) {
  QFont f;
  // The window's own face, else a sans serif of about its width.
  f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                 QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans Condensed")});
  f.setPointSizeF(8.25);
  f.setBold(bold);
  return f;
}

// Sets the background and, if given, the text colour. Auto-fill is needed so that a plain widget
// or label paints its Window colour at all.
void paint(QWidget* w, quint32 back, std::optional<quint32> fore = std::nullopt) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, toQColor(back));
  if (fore) p.setColor(QPalette::WindowText, toQColor(*fore));
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

// Changes only the text colour and leaves the widget's background handling as it was.
void foreColour(QWidget* w, quint32 fore) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, toQColor(fore));
  w->setPalette(p);
}

QLabel* rightLabel(QWidget* parent, const QString& name, int left, int top, int width, int height,
                   const QString& caption) {
  auto* l = control<QLabel>(parent, name, left, top, width, height, caption);
  l->setAlignment(Qt::AlignRight | Qt::AlignTop);
  return l;
}

// A borderless, right-aligned cell of the grid.
template <class Box>
Box* gridCell(QWidget* parent, const QString& name, int left, int top, int width) {
  // Cells are 225 high on a 240 row pitch, so rows stand 15 apart, for example row 1 at 510 to 735
  // and row 2 at 750.
  auto* c = control<Box>(parent, name, left, top, width, 225);
  c->setText(QStringLiteral("0"));
  c->setFrame(false);
  c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  c->setTextMargins(0, 0, 2, 0);
  return c;
}

void operatorButtonLook(Button* b) {
  b->setBackColor(kButtonFace);
  b->setForeColor(kButtonText);
  b->setForeColorHigh(kBlue);
  b->setBackColAngle(0);
}

}  // namespace

FrmRR::FrmRR(const QString& sInstrument, QWidget* parent)
    : QDialog(parent), sInstrument_(sInstrument) {
  setObjectName(QStringLiteral("frmRR"));
  setWindowFrame(this, {});
  setWindowTitle(QStringLiteral("R+R"));
  setFont(windowFont());
  setFixedSize(fmt::twipsToPixels(8910), fmt::twipsToPixels(6165));
  build();
  fitCaptionsToBoxes(this);
  showTextsFromStart(this);
}

FrmRR::~FrmRR() = default;

void FrmRR::build() {
  // The raised band behind the legend and the two buttons.
  auto* band = control<QPushButton>(this, QStringLiteral("Command1"), -60, 5580, 9015, 615);
  band->setEnabled(false);
  band->setFocusPolicy(Qt::NoFocus);

  // Operators A to G sit at 240 + 1200*i, so C (i = 2) is at 2640. Only A and B start enabled;
  // cmbOperators_Click later enables as many as the operator count chosen.
  for (int i = 0; i < 7; ++i) {
    Button* b = control<Button>(this, indexed("cmdOperator", i), 240 + 1200 * i, 180, 1155, 375,
                                QStringLiteral("Operator \"%1\"").arg(QChar('A' + i)));
    operatorButtonLook(b);
    b->setBorderStyle(3);
    b->setEnabled(i < 2);
    // i is captured by value, so each button reports its own index.
    connect(b, &Button::Click, this, [this, i] { cmdOperator_Click(i); });
    cmdOperator[size_t(i)] = b;
  }

  fraOperator = control<QGroupBox>(this, QStringLiteral("fraOperator"), 120, 600, 8415, 4395,
                                   QStringLiteral("Operator X"));
  fraOperator->setFont(windowFont(true));
  rightLabel(fraOperator, indexed("lblNumbers", 12), 600, 300, 495, 255, QStringLiteral("Name:"));
  txtName = control<QLineEdit>(fraOperator, QStringLiteral("txtName"), 600, 540, 5835, 285);
  // The filter stores the name when this box loses focus.
  txtName->installEventFilter(this);
  enterMovesOn(txtName);
  for (int i = 0; i < 10; ++i) {
    QLabel* l = rightLabel(fraOperator, indexed("lblNumbers", i), 300, 1200 + 240 * i, 255, 255,
                           QString::number(i + 1));
    foreColour(l, kGreyText);
  }
  rightLabel(fraOperator, indexed("lblNumbers", 10), 60, 3600, 495, 255, QStringLiteral("Totals"))
      ->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* grid = control<QWidget>(fraOperator, QStringLiteral("Picture1"), 600, 900, 5835, 3195);
  paint(grid, kButtonFace);
  const char* headers[] = {"1st Trial", "2st Trial", "3st Trial", "4st Trial", "5st Trial", "Range"};
  for (int i = 0; i < 6; ++i) {
    auto* h = control<QPushButton>(grid, indexed("cmdHeader", i), 960 * i, 0, 975, 255,
                                   QString::fromLatin1(headers[i]));
    h->setAutoDefault(false);
    h->setFocusPolicy(Qt::NoFocus);
    h->setEnabled(i != 3 && i != 4);
    // A header click sends focus to picFocus, which sits at left 9240, past the 8910 width, so it
    // takes focus without being seen.
    connect(h, &QPushButton::clicked, this, [this] { picFocus->setFocus(); });
    cmdHeader[size_t(i)] = h;
  }
  static const char* const columns[] = {"txtTrial1", "txtTrial2", "txtTrial3", "txtTrial4", "txtTrial5"};
  // Row rr::kParts of each column is that trial's total. It is read-only, and CalcOperator writes
  // it.
  for (int t = 0; t < rr::kTrials; ++t) {
    for (int p = 0; p < rr::kCells; ++p) {
      auto* c = gridCell<EntryCell>(grid, indexed(columns[t], p), 960 * t, 270 + 240 * p, 945);
      if (p == rr::kParts) {
        c->setReadOnly(true);
        c->setFocusPolicy(Qt::NoFocus);
      } else {
        // Only the first three trial columns start enabled, matching headers 3 and 4 being off.
        c->setEnabled(t < 3);
        c->installEventFilter(this);  // the readings' own key rule
        // A cell left blank stands for no reading.
        connect(c, &EntryCell::left, this, [c] {
          // Refilling a blank cell with "0" fires textChanged, so the figures are recomputed with
          // that zero.
          if (c->text().trimmed().isEmpty()) c->setText(QStringLiteral("0"));
        });
      }
      // The totals cells are connected too. Their text is only written under Loading, so
      // readingChanged returns at once for them.
      connect(c, &QLineEdit::textChanged, this, &FrmRR::readingChanged);
      txtTrial[size_t(t)][size_t(p)] = c;
    }
  }
  // Range rows 0 to 9 are the parts, row 10 is their sum and row 11 is RBar. Row 11 sits at 270 +
  // 240*11 = 2910, beside the "RBar = " label at 2940.
  for (int i = 0; i < 12; ++i) {
    QLineEdit* r = gridCell<QLineEdit>(grid, indexed("txtRange", i), 4800, 270 + 240 * i, 975);
    r->setReadOnly(true);
    r->setFocusPolicy(Qt::NoFocus);
    txtRange[size_t(i)] = r;
  }
  txtRange[11]->setText(QStringLiteral("0.0000"));
  txtRange[11]->setFont(windowFont(true));
  cmdHeader[5]->setFont(windowFont(true));
  rightLabel(grid, indexed("lblNumbers", 11), 3750, 2940, 975, 255, QStringLiteral("RBar = "));
  // Children inherit the frame's bold font unless given their own, so all but these two bold boxes
  // are reset to the plain face.
  for (QWidget* w : fraOperator->findChildren<QWidget*>())
    if (w != txtRange[11] && w != cmdHeader[5]) w->setFont(windowFont());

  auto* results = control<QGroupBox>(this, QStringLiteral("fraResults"), 6720, 600, 2055, 4395,
                                     QStringLiteral("Results"));
  results->setFont(windowFont(true));
  // Row i becomes lblH_i and lblV_i. The cyan rows hold the constants that the trial and operator
  // choices write.
  static const struct {
    int top;
    const char* caption;
    quint32 back;
  } rows[] = {{300, "Rbar =", kYellow},          {540, "Xbardiff =", kYellow},    {780, "UCLR =", kYellow},
              {1020, "Repeat. =", kYellow},      {1260, "%Repeat. =", kYellow},   {1500, "Reprod. =", kYellow},
              {1740, "%Reprod. =", kYellow},     {1980, "Tot. Var. =", kYellow},  {2220, "%Tot. Var. =", kYellow},
              {2640, "D4 =", kCyan},             {2880, "K1 =", kCyan},           {3120, "K2 =", kCyan},
              {3540, "Repeatability", kYellow},  {3780, "Repoducibility", kYellow}, {4020, "Total Variation", kYellow}};
  for (int i = 0; i < 15; ++i) {
    lblH[size_t(i)] = rightLabel(results, indexed("lblH", i), 60, rows[i].top, 1035, 255,
                                 QString::fromLatin1(rows[i].caption));
    lblV[size_t(i)] = rightLabel(results, indexed("lblV", i), 1080, rows[i].top, 855, 255, QStringLiteral("0.0"));
    for (QLabel* l : {lblH[size_t(i)], lblV[size_t(i)]}) {
      l->setFont(windowFont());
      paint(l, rows[i].back);
    }
    // The value keeps clear of its caption, however long it grows.
    lblV[size_t(i)]->setContentsMargins(fmt::twipsToPixels(60), 0, 0, 0);
  }

  auto* legend = control<QWidget>(this, QStringLiteral("fraLegend"), 1740, 5640, 5595, 495);
  static const struct {
    int left, width;
    const char* caption;
  } bands[] = {{0, 1455, "0 to 20% Good"}, {1500, 1695, "21 to 30% Marginal"}, {3240, 2175, "Over 30% Not acceptable"}};
  // The legend labels are kept as lblH 15 to 17, after the 15 result captions, which is why lblH
  // holds 18.
  for (int i = 0; i < 3; ++i) {
    auto* l = control<QLabel>(legend, indexed("lblH", 15 + i), bands[i].left, 120, bands[i].width, 255,
                              QString::fromLatin1(bands[i].caption));
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::Box);
    paint(l, kGreen, 0x80000008);
    lblH[size_t(15 + i)] = l;
  }

  rightLabel(this, QStringLiteral("Label12"), 240, 5160, 675, 255, QStringLiteral("Date:"));
  auto* date = control<EntryCell>(this, QStringLiteral("txtDate"), 960, 5100, 1215, 315);
  date->setText(QStringLiteral("00/00/0000"));
  date->setSelectOnFocus(false);
  date->setTodayKey(true);
  txtDate = date;
  foreColour(control<QLabel>(this, QStringLiteral("Label14"), 2220, 5160, 915, 255, QStringLiteral("dd/mm/yyyy")),
             kGreyText);
  rightLabel(this, QStringLiteral("Label3"), 3660, 5160, 855, 255, QStringLiteral("Operators:"));
  cmbOperators = control<QComboBox>(this, QStringLiteral("cmbOperators"), 4620, 5100, 795, 315);
  rightLabel(this, QStringLiteral("Label2"), 5520, 5160, 675, 255, QStringLiteral("# Trials:"));
  cmbTrials = control<QComboBox>(this, QStringLiteral("cmbTrials"), 6300, 5100, 795, 315);
  for (QComboBox* c : {cmbOperators, cmbTrials}) {
    c->addItems({QStringLiteral("2"), QStringLiteral("3")});
    // Index -1 leaves both lists blank until a study is applied or the user picks a value.
    c->setCurrentIndex(-1);
    enterMovesOn(c);
    // Tab, Save and Cancel by their access keys work while the list is dropped.
    passWindowKeysWhileDropped(c);
  }
  // activated fires only on the user's choice, not on setCurrentIndex, so tmrLoad_Timer calls
  // these handlers itself after applying a study.
  connect(cmbOperators, &QComboBox::activated, this, &FrmRR::cmbOperators_Click);
  connect(cmbTrials, &QComboBox::activated, this, &FrmRR::cmbTrials_Click);
  rightLabel(this, QStringLiteral("Label1"), 7200, 5160, 735, 255, QStringLiteral("Tol./6sig:"));
  txtSig = control<QLineEdit>(this, QStringLiteral("txtSig"), 8040, 5100, 615, 315, QStringLiteral("0.5"));
  txtSig->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Same guard as readingChanged: a tolerance change recomputes once.
  connect(txtSig, &QLineEdit::textChanged, this, [this] {
    if (Loading) return;
    Loading = true;
    CalcOperator();
    Loading = false;
  });
  enterMovesOn(txtSig);
  txtSig->installEventFilter(this);  // a "," typed is the decimal point

  cmdCancel = control<Button>(this, QStringLiteral("cmdCancel"), 120, 5700, 1215, 375, QStringLiteral("&Cancel"));
  cmdSave = control<Button>(this, QStringLiteral("cmdSave"), 7620, 5700, 1215, 375, QStringLiteral("&Save"));
  for (Button* b : {cmdCancel, cmdSave}) {
    operatorButtonLook(b);
    b->setBorderStyle(5);
  }
  connect(cmdCancel, &Button::Click, this, &FrmRR::cmdCancel_Click);
  connect(cmdSave, &Button::Click, this, &FrmRR::cmdSave_Click);

  // The overlay is a disabled button as a raised backing with a group box over it. Both stay
  // hidden until showWorking.
  cmdWorking = control<QPushButton>(this, QStringLiteral("cmdWorking"), 2580, 2040, 3075, 1035);
  cmdWorking->setEnabled(false);
  cmdWorking->hide();
  fraWorking = control<QGroupBox>(this, QStringLiteral("fraWorking"), 2760, 2100, 2715, 795);
  fraWorking->setFont(windowFont(true));
  lblWorking = control<QLabel>(fraWorking, QStringLiteral("lblWorking"), 120, 360, 2475, 315);
  lblWorking->setFont(windowFont());
  fraWorking->hide();

  picFocus = control<QWidget>(this, QStringLiteral("picFocus"), 9240, 240, 135, 135);
  picFocus->setFocusPolicy(Qt::StrongFocus);

  // A 1 ms single-shot timer fires only when the event loop runs, so the load starts after the
  // window is on screen.
  tmrLoad = new QTimer(this);
  tmrLoad->setObjectName(QStringLiteral("tmrLoad"));
  tmrLoad->setInterval(1);
  tmrLoad->setSingleShot(true);
  connect(tmrLoad, &QTimer::timeout, this, &FrmRR::tmrLoad_Timer);
  // The three option timers run in a chain, each started by the one before in tmrOpt_Timer.
  for (int i = 0; i < 3; ++i) {
    auto* t = new QTimer(this);
    t->setObjectName(indexed("tmrOpt", i));
    t->setInterval(1);
    t->setSingleShot(true);
    connect(t, &QTimer::timeout, this, [this, i] { tmrOpt_Timer(i); });
    tmrOpt[size_t(i)] = t;
  }

  // Readings are typed down a column: the name, then trial 1's parts 1 to 10,
  // trial 2's, trial 3's; then the date, the choices and the tolerance.
  QList<QWidget*> order{txtName};
  for (int t = 0; t < rr::kTrials; ++t)
    for (int p = 0; p < rr::kParts; ++p) order << txtTrial[size_t(t)][size_t(p)];
  order << txtDate << cmbOperators << cmbTrials << txtSig << cmdSave << cmdCancel;
  setTabChain(order);
  // Each raise puts a widget above the earlier ones. The overlay is raised last, so it covers
  // everything when shown.
  results->raise();
  cmdCancel->raise();
  cmdSave->raise();
  legend->raise();
  cmdWorking->raise();
  fraWorking->raise();
}

// ---- The working overlay.

void FrmRR::showWorking(const QString& caption, const QString& step) {
  // Processing events here paints the overlay before the long work holds up the event loop.
  fraWorking->setTitle(caption);
  lblWorking->setText(step);
  cmdWorking->show();
  fraWorking->show();
  QCoreApplication::processEvents();
}

void FrmRR::setStep(const QString& step) {
  lblWorking->setText(step);
  QCoreApplication::processEvents();
}

void FrmRR::hideWorking() {
  cmdWorking->hide();
  fraWorking->hide();
}

// ---- Keys and focus of the boxes.

bool FrmRR::eventFilter(QObject* watched, QEvent* event) {
  // For the name box only focus-out matters. Its keys are not filtered.
  if (watched == txtName) {
    if (event->type() == QEvent::FocusOut) storeName();
  } else if (event->type() == QEvent::KeyPress) {
    // A reading cell takes typed digits and one point (and no paste); editing
    // keys go on to the cell, Tab and Shift+Tab to the window.
    auto* k = static_cast<QKeyEvent*>(event);
    const QString typed = k->text();
    auto* cell = qobject_cast<QLineEdit*>(watched);
    // A "," (either key) is the decimal point, under the same rule.
    if (cell && EntryCell::commaAsPoint(cell, k)) return true;
    if (watched == txtSig) return QDialog::eventFilter(watched, event);
    // The key's first character and the cell's current text decide acceptance. Keys with no text,
    // such as arrows or Tab, pass through.
    if (cell && ((!typed.isEmpty() && !rr::readingKeyAccepted(typed.at(0), cell->text())) ||
                 k->matches(QKeySequence::Paste)))
      return true;
  }
  return QDialog::eventFilter(watched, event);
}

void FrmRR::keyPressEvent(QKeyEvent* event) {
  // The window has no close box and no cancel key: Escape does nothing.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

// Writes to the record of whichever operator is current, so callers run it before CurOperator
// changes or before a save.
void FrmRR::storeName() { OperatorData[size_t(CurOperator)].Name = txtName->text().trimmed(); }

// ---- Operators, choices and recalculation.

void FrmRR::readingChanged() {
  // CalcOperator writes the totals and ranges, and ShowOperator writes every cell, each firing
  // textChanged. Without the guard, each write would start another recalculation.
  if (Loading) return;
  Loading = true;
  CalcOperator();
  Loading = false;
}

// Ignored while Loading, which is why tmrLoad_Timer clears Loading before selecting operator A.
void FrmRR::cmdOperator_Click(int index) {
  if (Loading) return;
  // ShowOperator replaces the name box's text, so a name still being edited is stored to the
  // outgoing operator first.
  if (txtName->hasFocus()) storeName();
  CurOperator = short(index);
  // Every button is reset to the plain look, then the chosen one is drawn pressed.
  for (Button* b : cmdOperator) {
    b->setBackColor(kButtonFace);
    b->setForeColor(kButtonText);
    b->setBorderStyle(6);
    b->setBorderHighlight(kWhite);
    b->setBorderShadow(kBlack);
  }
  Button* chosen = cmdOperator[size_t(index)];
  chosen->setBackColor(kLightGrey);
  chosen->setForeColor(kBlue);
  chosen->setBorderStyle(3);
  chosen->setBorderHighlight(kBlack);
  chosen->setBorderShadow(kWhite);
  fraOperator->setTitle(QStringLiteral("\u00B7\u00B7[Operator %1]\u00B7\u00B7").arg(QChar('A' + index)));
  ShowOperator();
}

// Sets Loading and clears it at the end, so the cell writes below do not recompute one by one.
void FrmRR::ShowOperator() {
  Loading = true;
  const rr::OperatorRecord& rec = OperatorData[size_t(CurOperator)];
  txtName->setText(rec.Name);
  for (int t = 0; t < rr::kTrials; ++t)
    for (int p = 0; p < rr::kCells; ++p) txtTrial[size_t(t)][size_t(p)]->setText(rec.Values[size_t(t)][size_t(p)]);
  CalcOperator();
  Loading = false;
}

void FrmRR::cmbOperators_Click() {
  if (Loading) return;
  // "2" or "3" gives 2 or 3 buttons. A blank list gives 0 from toInt, so every operator button is
  // disabled.
  const int n = cmbOperators->currentText().toInt();
  for (int i = 0; i < 7; ++i) cmdOperator[size_t(i)]->setEnabled(i < n);
  lblV[rr::kK2]->setText(rr::operatorConstant(cmbOperators->currentText()));
  Loading = true;
  CalcOperator();
  Loading = false;
}

void FrmRR::cmbTrials_Click() {
  if (Loading) return;
  const QString trials = cmbTrials->currentText();
  // With n = 2, trial columns 0 and 1 and their headers are enabled and the rest disabled. The
  // Range header is not touched.
  const int n = trials.toInt();
  for (int t = 0; t < rr::kTrials; ++t) {
    const bool on = t < n;
    cmdHeader[size_t(t)]->setEnabled(on);
    for (int p = 0; p < rr::kParts; ++p) txtTrial[size_t(t)][size_t(p)]->setEnabled(on);
  }
  const rr::TrialConstants k = rr::trialConstants(trials);
  lblV[rr::kD4]->setText(k.d4);
  lblV[rr::kK1]->setText(k.k1);
  Loading = true;
  CalcOperator();
  Loading = false;
}

void FrmRR::CalcOperator() {
  rr::Readings readings;
  std::array<bool, rr::kTrials> enabled{};
  for (int t = 0; t < rr::kTrials; ++t) {
    // isEnabledTo(parent) reads the column's own enabled state, apart from whether the window as a
    // whole is enabled.
    enabled[size_t(t)] = txtTrial[size_t(t)][0]->isEnabledTo(txtTrial[size_t(t)][0]->parentWidget());
    // Only the part rows are read, not the totals row.
    for (int p = 0; p < rr::kParts; ++p) readings[size_t(t)][size_t(p)] = txtTrial[size_t(t)][size_t(p)]->text();
  }
  const rr::OperatorFigures f = rr::operatorFigures(readings, enabled);
  for (int t = 0; t < rr::kTrials; ++t) txtTrial[size_t(t)][rr::kParts]->setText(f.totals[size_t(t)]);
  for (int p = 0; p < rr::kParts; ++p) txtRange[size_t(p)]->setText(f.ranges[size_t(p)]);
  txtRange[10]->setText(f.rangeSum);
  txtRange[11]->setText(f.rBar);
  rr::storeOperator(OperatorData[size_t(CurOperator)], readings, f);
  CalcResults();
}

void FrmRR::CalcResults() {
  rr::ResultCaptions captions;
  // The current texts go in, including the constants. Rows rr::kD4 to rr::kK2 are not written
  // back, so the constants stay as the lists set them.
  for (int i = 0; i < 15; ++i) captions[size_t(i)] = lblV[size_t(i)]->text();
  rr::calcResults(captions, OperatorData, cmbOperators->currentText(), txtSig->text());
  for (int i = 0; i < 15; ++i)
    if (i < rr::kD4 || i > rr::kK2) lblV[size_t(i)]->setText(captions[size_t(i)]);
  // A result too long for its box is shown whole, in a smaller size.
  for (QLabel* l : lblV) fitTextToBox(l);
}

// The chain shows operator C, then B, then A, each on a later event-loop pass with events
// processed between. It ends back on A.
void FrmRR::tmrOpt_Timer(int index) {
  tmrOpt[size_t(index)]->stop();
  if (index == 0) {
    cmdOperator_Click(2);
    QCoreApplication::processEvents();
    tmrOpt[1]->start();
  } else if (index == 1) {
    cmdOperator_Click(1);
    QCoreApplication::processEvents();
    tmrOpt[2]->start();
  } else {
    cmdOperator_Click(0);
  }
}

// ---- Storage.

rr::StudyHeader FrmRR::header() const {
  // The fields follow rr::StudyHeader's order: operators, trials, tolerance, date.
  return {cmbOperators->currentText(), cmbTrials->currentText(), txtSig->text(), txtDate->text()};
}

void FrmRR::applyStudy(const rr::Study& study) {
  // findText gives -1 for a stored value not in the list, which leaves the list blank.
  cmbOperators->setCurrentIndex(cmbOperators->findText(study.header.operators));
  cmbTrials->setCurrentIndex(cmbTrials->findText(study.header.trials));
  txtSig->setText(study.header.sig);
  txtDate->setText(study.header.date);
  // Copies names and part readings only. The totals rows are recomputed when an operator is shown.
  for (int o = 0; o < rr::kOperators; ++o) {
    OperatorData[size_t(o)].Name = study.data[size_t(o)].Name;
    for (int t = 0; t < rr::kTrials; ++t)
      for (int p = 0; p < rr::kParts; ++p)
        OperatorData[size_t(o)].Values[size_t(t)][size_t(p)] = study.data[size_t(o)].Values[size_t(t)][size_t(p)];
  }
}

void FrmRR::CreateRRTables() {
  try {
    rr::StudyStore studies(vel::state().OpenDb());
    // Returning here skips hideWorking, so the overlay stays up for the load that follows.
    if (studies.tablesExist()) return;
    showWorking(QStringLiteral("Creating RR Tables"), QStringLiteral("Initialising..."));
    studies.createMissingTables([this](const QString& step) { setStep(step); });
    lblWorking->clear();
  } catch (const store::StoreError& e) {
    // The error is reported and the load goes on.
    MsgBox(rr::errorMessage(e), vbCritical | vbOKOnly, QStringLiteral("Error"));
  }
  hideWorking();
}

void FrmRR::SaveRR(bool bShowProgress) {
  // Set so that Save or Cancel clicks delivered while progress steps process events are ignored.
  busy_ = true;
  try {
    if (bShowProgress) showWorking(QStringLiteral("Saving RR Data"), QStringLiteral("Initialising..."));
    rr::StudyStore studies(vel::state().OpenDb());
    std::function<void(const QString&)> progress;
    // Without progress shown, the callback stays empty.
    if (bShowProgress) progress = [this](const QString& step) { setStep(step); };
    // The rows as read at load go with the save, for the store to compare.
    studies.save(sInstrument_, header(), OperatorData, progress, &studyAsRead_);
  } catch (const store::StoreError& e) {
    MsgBox(rr::errorMessage(e), vbCritical | vbOKOnly, QStringLiteral("Save Error"));
  }
  hideWorking();
  busy_ = false;
}

void FrmRR::tmrLoad_Timer() {
  tmrLoad->stop();
  busy_ = true;
  // Loading stays set while the study is applied, so the writes do not recompute on partial data.
  Loading = true;
  showWorking(QStringLiteral("Loading RR Data"), QStringLiteral("Initialising..."));
  CreateRRTables();
  // CreateRRTables hides the overlay when it runs to its end, so it is shown again for the read.
  cmdWorking->show();
  fraWorking->show();
  // The header starts from the current controls, so if the read fails, applyStudy writes back
  // whatever the read filled in, over these values.
  rr::Study study;
  study.header = header();
  try {
    rr::StudyStore studies(vel::state().OpenDb());
    rr::openStudy(
        studies, sInstrument_, study,
        [](const store::StoreError& e) {
          MsgBox(rr::errorMessage(e), vbCritical | vbOKOnly, QStringLiteral("Save Error"));
        },
        [this](const QString& step) { setStep(step); });
  } catch (const store::StoreError& e) {
    // What the window shows is not the stored study: Save would replace it
    // with a part of it. Save stays off; Cancel closes.
    loadFailed_ = true;
    cmdSave->setEnabled(false);
    applyStudy(study);
    MsgBox(rr::errorMessage(e), vbCritical | vbOKOnly, QStringLiteral("Error Loading RR Data"));
    hideWorking();
    Loading = false;
    busy_ = false;
    return;
  }
  if (study.headerRows > 1)
    MsgBox(QStringLiteral("There appear to be multiple RR records for this instrument.\r\n"
                          "This might cause some unexpected behaviour.\r\n"
                          "Please contact Veltranor for assistance."),
           vbExclamation | vbOKOnly, QStringLiteral("Duplicates?"));
  applyStudy(study);
  // Kept for SaveRR to hand to the store.
  studyAsRead_ = study.asRead;
  Loading = false;
  // Loading must be false here, or cmdOperator_Click would return without selecting.
  cmdOperator_Click(0);
  tmrOpt[0]->start();
  // applyStudy's setCurrentIndex does not emit activated, so the list handlers are run directly.
  cmbOperators_Click();
  cmbTrials_Click();
  hideWorking();
  busy_ = false;
}

// ---- Save and Cancel.

void FrmRR::cmdSave_Click() {
  // Ignored during load or save, and for good after a failed load.
  if (busy_ || loadFailed_) return;
  if (txtName->hasFocus()) storeName();
  SaveRR(true);
  // The window closes after SaveRR returns, whether or not it reported an error.
  done(0);
}

void FrmRR::cmdCancel_Click() {
  // Cancel closes without saving, but only once no load or save is running.
  if (!busy_) done(0);
}

void ShowRR(const QString& sInstrument) {
  // Centred on the window that opens it.
  QWidget* owner = QApplication::activeModalWidget();
  // The window is parented to the active modal widget if there is one, else to the active window.
  FrmRR window(sInstrument, owner ? owner : QApplication::activeWindow());
  // Started before ShowModal; the single-shot timer fires once the event loop runs, so the load
  // follows the window's showing.
  window.tmrLoad->start();
  ShowModal(&window);
}

}  // namespace vel
