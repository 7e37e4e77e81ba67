/*
 * Runs the window for adding or editing one master. It builds the boxes, pick lists and tool
 * buttons, and fills the reference-lab, status and calibration-item lists from the database. It
 * then shows a stored master's fields, checks them and hands them to saveMaster. Three members
 * hold shared state across the CertificateDialog overrides: put_ is what the window last put into
 * the boxes (read or pasted), shown_ is the snapshot taken at opening, and asRead_ is the row as
 * read. UserChanges records which boxes the user touched, so fieldsToSave keeps untouched boxes at
 * their put_ values. The window's Copy, Paste and Print buttons work on the same fields.
 */
#include "certificates/masters/frm_masters.h"

#include "app/ui/input/event_rules.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "app/ui/input/entry_cell.h"
#include "app/ui/pick_list.h"
#include "app/ui/placement.h"
#include "app/ui/textfit.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "certificates/common/certificate_lists.h"
#include "certificates/common/copy_buffer.h"
#include "certificates/common/number_rule.h"
#include "certificates/common/pick_lists.h"
#include "certificates/common/save_steps.h"
#include "certificates/common/entry_rules.h"
#include "certificates/masters/master_sheet.h"
#include "certificates/common/tool_pictures.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace vel {

using namespace masters;
using namespace certs;

namespace {
// Given to every box and list as the same position, so they line up in one column; kLabel does the
// same for the captions.
constexpr int kBox = 3960;
constexpr int kLabel = 2340;
}  // namespace

// Child widgets are parented to the window by build. rsCalItems is shared with the PickListUpkeep
// made in beforeItem and read by pickListValues. It is null until the calibration-item list has
// been filled.
struct FrmMasters::Ui {
  QPushButton *cmdCopy = nullptr, *cmdPaste = nullptr, *cmdPrint = nullptr, *cmdMemo = nullptr;
  QLineEdit *txtInstNum = nullptr, *txtProc = nullptr, *txtLastTest = nullptr;
  PickList *txtCalItem = nullptr, *cmbRefStd = nullptr, *txtCalFreq = nullptr, *cmbStatus = nullptr;
  Button *cmdDelCalItem = nullptr, *cmdSaveCalItem = nullptr;
  QLabel* Label14 = nullptr;
  std::shared_ptr<certs::PickListTable> rsCalItems;
  certs::UserChanges* changes = nullptr;
};

FrmMasters::FrmMasters(const hooks::CertificateRequest& request, QWidget* parent)
    : CertificateDialog(parent,
                        {QStringLiteral("frmMasters"), QStringLiteral("Master - Electronic Certificate"),
                         QStringLiteral(" Editing Master"), QStringLiteral(" Adding a New Master"),
                         &ProgramState::sMastersUsed},
                        request),
      ui_(std::make_unique<Ui>()) {
  // build creates every widget that the later steps dereference through ui_, so it must run before
  // load.
  build();
  load();
}

FrmMasters::~FrmMasters() = default;

void FrmMasters::build() {
  Ui& u = *ui_;
  using pictures::Tool;
  u.cmdCopy = certframe::toolButton(this, QStringLiteral("cmdCopy"), pictures::toolIcon(Tool::Copy), QStringLiteral("Copy"), 7080);
  u.cmdPaste =
      certframe::toolButton(this, QStringLiteral("cmdPaste"), pictures::toolIcon(Tool::Paste), QStringLiteral("Paste"), 7500);
  u.cmdPrint =
      certframe::toolButton(this, QStringLiteral("cmdPrint"), pictures::toolIcon(Tool::Print), QStringLiteral("Print"), 7920);
  u.cmdMemo = certframe::toolButton(this, QStringLiteral("cmdMemo"), pictures::toolIcon(Tool::Memo), QStringLiteral("Memo"), 8340);
  u.cmdMemo->setStyleSheet(QStringLiteral("QPushButton { background-color: #e0e0e0; }"));
  buildFrame(QStringLiteral("Masters"), 8160, 8460, 1680, u.cmdMemo);
  // raise puts the tool buttons above any sibling that buildFrame created after them, which would
  // otherwise cover them.
  for (QPushButton* b : {u.cmdCopy, u.cmdPaste, u.cmdPrint, u.cmdMemo}) b->raise();

  // Captions sit 60 below the box top they are given: "Instrument Number:" at 1920 is placed at
  // 1980.
  auto label = [this](const char* text, int top) {
    certframe::fieldLabel(this, QString::fromLatin1(text), kLabel, top + 60, 1575);
  };
  label("Instrument Number:", 1920);
  u.txtInstNum = certframe::textBox(this, QStringLiteral("txtInstNum"), kBox, 1920, 1695);
  label("Calibration Item:", 2280);
  u.txtCalItem = certframe::pickList(this, QStringLiteral("txtCalItem"), kBox, 2280, 2655,
                                     certframe::ListKind::CompleteSecondEnter);
  // The save button's 2415 is the delete button's 2280 plus its 135, so the save button starts
  // right where the delete button ends.
  u.cmdDelCalItem = control<Button>(this, QStringLiteral("cmdDelCalItem"), 6660, 2280, 195, 135, QString());
  u.cmdSaveCalItem = control<Button>(this, QStringLiteral("cmdSaveCalItem"), 6660, 2415, 195, 180, QString());
  // With Qt::ClickFocus these two buttons take focus only when clicked, so tabbing never lands on
  // them; they are also left out of the tab chain below.
  certs::styleListButtons(u.cmdDelCalItem, u.cmdSaveCalItem, Qt::ClickFocus);
  label("Reference Lab:", 2640);
  u.cmbRefStd = certframe::pickList(this, QStringLiteral("cmbRefStd"), kBox, 2640, 2655,
                                    certframe::ListKind::CompleteFirstEnter, true);
  label("Certificate Number:", 3000);
  u.txtProc = certframe::textBox(this, QStringLiteral("txtProc"), kBox, 3000, 2655);
  label("Calibration Freq:", 3360);
  u.txtCalFreq = certframe::pickList(this, QStringLiteral("txtCalFreq"), kBox, 3360, 615, certframe::ListKind::Plain);
  for (const QString& f : certs::calibrationFrequencies()) u.txtCalFreq->addItem(f);
  // A new master starts at frequency "3" unless showFields later puts a stored value over it.
  showListValue(u.txtCalFreq, QStringLiteral("3"));
  label("Last Test:", 3720);
  u.txtLastTest = certframe::textBox(this, QStringLiteral("txtLastTest"), kBox, 3720, 1215, 315,
                                     QString::fromLatin1(fmt::kEmptyDate));
  // The hint starts at kBox + 1275, 60 past the date box's right edge (kBox + 1215).
  u.Label14 = certframe::hintLabel(this, QStringLiteral("Label14"), QStringLiteral("dd/mm/yyyy"), kBox + 1275, 3780, 1200);
  label("Status:", 4080);
  // Wider than the other lists, so that the longest status, bold, fits.
  u.cmbStatus = certframe::pickList(this, QStringLiteral("cmbStatus"), kBox, 4080, 3555, certframe::ListKind::Plain);
  showListValue(u.cmbStatus, QString());

  connect(u.cmdCopy, &QPushButton::clicked, this, &FrmMasters::cmdCopy_Click);
  connect(u.cmdPaste, &QPushButton::clicked, this, &FrmMasters::cmdPaste_Click);
  connect(u.cmdPrint, &QPushButton::clicked, this, &FrmMasters::cmdPrint_Click);
  // QComboBox::activated fires only on a user's choice, not on showListValue. Values put in by
  // code get their look from afterItem instead.
  connect(u.cmbStatus, &QComboBox::activated, this, [this] { certframe::applyStatusLook(ui_->cmbStatus); });

  const QList<QWidget*> chain{u.txtInstNum, u.txtCalItem, u.cmbRefStd, u.txtProc, u.txtCalFreq,
                              u.txtLastTest, u.cmbStatus, frame().cmdSave, frame().cmdCancel};
  setTabChain(chain);
  u.changes = new certs::UserChanges(this);
  // The number box is not watched: fields() always takes it from the box, and fieldsToSave has no
  // entry for it.
  for (QLineEdit* box : {u.txtProc, u.txtLastTest}) u.changes->watch(box);
  // The cast gives the initializer list a single element type; each PickList is passed as its
  // QComboBox base.
  for (QComboBox* list : {static_cast<QComboBox*>(u.txtCalItem), static_cast<QComboBox*>(u.cmbRefStd),
                          static_cast<QComboBox*>(u.txtCalFreq), static_cast<QComboBox*>(u.cmbStatus)})
    u.changes->watch(list);
  // Focus leaving the date box is caught in eventFilter, which runs the date check there.
  u.txtLastTest->installEventFilter(this);
  fitCaptionsToBoxes(this);
}

void FrmMasters::beforeItem() {
  Ui& u = *ui_;
  store::Database& db = vel::state().OpenDb();
  // A signal to end the program ends the lists' reading, however long they
  // are: the window will not show.
  const EndingWatch& ending = opening();
  // Kept as a local so it lasts through both list reads below and ends with this function.
  const auto stop = stopListReadsAtTheEnding(db);
  try {
    // Read through one statement, not a row at a time by row id: a list of
    // millions opens in seconds.
    const auto rsStandards = db.openQuery(QStringLiteral("SELECT Standards FROM Standards ORDER BY Standards"));
    PickEntries standards;
    bool whole = true;
    // The condition re-tests the ending before each row. If it has ended, whole turns false and
    // the partial list is never set. An empty table skips the loop with whole still true, so the
    // list is set to no entries.
    for (; !rsStandards->eof() && (whole = !ending.ended()); rsStandards->moveNext())
      standards.append(rsStandards->text(0));
    if (whole) u.cmbRefStd->setEntries(std::move(standards));
  } catch (const store::StoreError&) {
    // A Standards table that cannot be read leaves the list empty; the box still takes what is typed.
  }
  fillStatusList(u.cmbStatus);
  try {
    u.rsCalItems = std::make_shared<certs::PickListTable>(db, certs::kCalItems);
    // When fillList reports failure, the table is dropped and no upkeep is made. pickListValues
    // then sees a null table, and the save and delete buttons stay unconnected.
    if (!certs::fillList(u.txtCalItem, *u.rsCalItems, false, ending)) {
      u.rsCalItems.reset();
      return;
    }
    showListValue(u.txtCalItem, QString());
    auto* upkeep = new certs::PickListUpkeep(u.txtCalItem, u.rsCalItems, false, {}, this);
    upkeep->connectButtons(u.cmdSaveCalItem, u.cmdDelCalItem);
    // Adding or removing an entry through the buttons sets the box. Marking it as a user change
    // makes fieldsToSave take the box's text rather than put_.
    connect(upkeep, &certs::PickListUpkeep::boxSet, this, [this] { ui_->changes->mark(ui_->txtCalItem); });
  } catch (const store::StoreError&) {
    // A list table that cannot be read leaves the list empty and its buttons without work; the box still takes what is
    // typed.
  }
}

std::optional<CertificateDialog::ItemShown> FrmMasters::showItem(qint64 rowId) {
  Ui& u = *ui_;
  const std::optional<MasterRecord> m = readMaster(vel::state().OpenDb(), rowId);
  // A row that can no longer be read leaves the boxes untouched and returns nothing.
  if (!m) return std::nullopt;
  // showFields skips the number, so it is set here.
  u.txtInstNum->setText(m->fields.number);
  showFields(m->fields);
  // put_ becomes the baseline that fieldsToSave falls back on, and asRead_ is checked again by
  // saveMaster and writeMasterMemo before they write.
  put_ = m->fields;
  asRead_ = m->row;
  return ItemShown{m->fields.number, m->memo};
}

void FrmMasters::showFields(const MasterFields& f) {
  Ui& u = *ui_;
  showListValue(u.txtCalItem, f.calItem);
  showListValue(u.cmbRefStd, f.refStd);
  u.txtProc->setText(f.certificate);
  showListValue(u.txtCalFreq, f.frequency);
  u.txtLastTest->setText(f.lastTest);
  showListValue(u.cmbStatus, f.status);
}

// Only the date is set here: a new master defaults to today.
void FrmMasters::showNewItem() { ui_->txtLastTest->setText(fmt::today()); }

// Status values set by code do not fire activated, so the status look is applied here once the
// item is shown.
void FrmMasters::afterItem() { certframe::applyStatusLook(ui_->cmbStatus); }

void FrmMasters::keepShown() {
  // The fields as read, whole; the number as its box shows it.
  shown_ = put_ ? *put_ : fields();
  shown_->number = ui_->txtInstNum->text();
  // Clearing the marks means only edits made after this point count as the user's.
  ui_->changes->forget();
}

CertificateDialog::ViewOnlyControls FrmMasters::viewOnlyControls() const {
  const Ui& u = *ui_;
  return {{u.cmdCopy, u.cmdPaste, u.cmdDelCalItem, u.cmdSaveCalItem}, {}};
}

MasterFields FrmMasters::fields() const {
  const Ui& u = *ui_;
  // The values must follow the order of MasterFields' members: number, item, lab, certificate,
  // frequency, date, status.
  return {u.txtInstNum->text(), u.txtCalItem->currentText(), u.cmbRefStd->currentText(), u.txtProc->text(),
          u.txtCalFreq->currentText(), u.txtLastTest->text(), u.cmbStatus->currentText()};
}

MasterFields FrmMasters::fieldsToSave() const {
  const Ui& u = *ui_;
  // Each pair ties a watched box to the member it fills. The number box is not listed because it
  // is never watched.
  const certs::BoxFields<MasterFields> boxes{{u.txtCalItem, &MasterFields::calItem},
                                             {u.cmbRefStd, &MasterFields::refStd},
                                             {u.txtProc, &MasterFields::certificate},
                                             {u.txtCalFreq, &MasterFields::frequency},
                                             {u.txtLastTest, &MasterFields::lastTest},
                                             {u.cmbStatus, &MasterFields::status}};
  return certs::valuesToSave(*u.changes, boxes, fields(), put_);
}

bool FrmMasters::eventFilter(QObject* watched, QEvent* event) {
  // The check runs on focus-out but does not consume the event; the base class still handles it.
  if (watched == ui_->txtLastTest && event->type() == QEvent::FocusOut)
    checkDateLeft(ui_->txtLastTest, static_cast<QFocusEvent*>(event)->reason(), isValidDate(ui_->txtLastTest->text()),
                  lastTestErrorText());
  return CertificateDialog::eventFilter(watched, event);
}

void FrmMasters::focusField(int field) {
  Ui& u = *ui_;
  // Only the five fields that checkMaster can refuse have cases. Any other value moves focus
  // nowhere.
  switch (MasterField(field)) {
    case MasterField::Number: u.txtInstNum->setFocus(); break;
    case MasterField::CalItem: u.txtCalItem->setFocus(); break;
    case MasterField::LastTest: u.txtLastTest->setFocus(); break;
    case MasterField::RefStd: u.cmbRefStd->setFocus(); break;
    case MasterField::Frequency: u.txtCalFreq->setFocus(); break;
  }
}

std::optional<CertificateDialog::Written> FrmMasters::writeItem() {
  const MasterFields f = fields();
  if (const auto refusal = checkMaster(f)) {
    // A malformed date gets the exclamation icon; every other refusal gets the information icon.
    const bool dateError = refusal->title == QLatin1String(kDateErrorTitle);
    MsgBox(refusal->message, (dateError ? vbExclamation : vbInformation) | vbOKOnly, refusal->title);
    focusField(refusal->field);
    return std::nullopt;
  }
  // The number saved may differ from the one typed, because the number rule can rewrite it.
  const QString number = certs::numberToSave(f.number, editing(), userEntry(), oldKey(),
                                             shown_ ? std::optional<QString>(shown_->number) : std::nullopt);
  // saveMaster returns false only when another master holds the number; other failures throw past
  // this call.
  if (!saveMaster(vel::state().OpenDb(),
                  {editing(), recordId(), number, fieldsToSave(), memo(), asRead_, shown_, memoChanged()})) {
    MsgBox(QStringLiteral("A Master with this number already exists!\nPlease enter another number."),
           vbCritical | vbOKOnly, QStringLiteral("Duplicate"));
    focusField(int(MasterField::Number));
    return std::nullopt;
  }
  // A master edited is noted under the number it was opened with.
  return Written{f.number, oldKey()};
}

QList<std::pair<certs::PickListTable*, QString>> FrmMasters::pickListValues() const {
  const Ui& u = *ui_;
  // After a failed list fill, rsCalItems is empty and the table pointer passed on is null.
  return {{u.rsCalItems.get(), certs::typedOrChosen(*u.changes, u.txtCalItem, u.txtCalItem->currentText())}};
}

void FrmMasters::writeMemo(qint64 rowId, const QString& memo) {
  // The memo update is guarded by the number the master was opened with (oldKey). A new master has
  // no row read, so it passes null.
  writeMasterMemo(vel::state().OpenDb(), rowId, oldKey(), memo, asRead_ ? &*asRead_ : nullptr);
}

void FrmMasters::cmdCopy_Click() {
  // Moving focus away first fires any pending focus-out, such as the date check when the date box
  // held focus.
  frame().banner->setFocus();
  // Boxes the user has not touched are copied whole, as put_ holds them, rather than as the boxes
  // display them.
  certs::copyItem(vel::state().MasterCopy, fieldsToSave(), memo());
}

void FrmMasters::cmdPaste_Click() {
  Ui& u = *ui_;
  frame().banner->setFocus();
  const auto copied = certs::copiedItem<MasterFields>(vel::state().MasterCopy);
  showFields(copied.fields);  // the number stays the window's own
  // The pasted fields become the baseline, and forget clears the change marks. Untouched boxes
  // therefore save exactly as pasted, not as the user's edits.
  put_ = copied.fields;
  u.changes->forget();
  setMemo(copied.memo);
  showTextsFromStart(this);
  // The number is selected so that typing replaces it, since a pasted master still needs its own
  // number.
  u.txtInstNum->setFocus();
  u.txtInstNum->selectAll();
}

void FrmMasters::cmdPrint_Click() {
  frame().banner->setFocus();
  // Prints what the boxes show now, with today's date.
  printSheet(masterSheetLines(fields(), fmt::today()));
}

}  // namespace vel
