// The widget layer's own foundation: the file copy with its progress dialog
// and overwrite question, the message box and modal window seam, and the
// reset of the window hooks and the main-window pointer between tests.
#include "app/ui/input/entry_cell.h"
#include "app/ui/input/event_rules.h"
#include "app/ui/file_copy.h"
#include "app/ui/input_box.h"
#include "app/ui/main_window.h"
#include "app/ui/placement.h"
#include "app/ui/seams/ui_seam.h"
#include "app/ui/seams/window_hooks.h"
#include "tests/support/ending.h"
#include "tests/support/test_env.h"
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

namespace seam = vel::seam;

namespace {

using testenv::readFile;
using testenv::writeFile;

class Foundation : public testenv::Fresh {};

// A main window that answers nothing: only its registration counts.
class StubMain : public vel::MainWindow {
 public:
  vel::lists::Kind kindShown() const override { return vel::lists::kNoKind; }
  vel::lists::Kind kindTab() const override { return vel::lists::kNoKind; }
  QRect geometryTwips() const override { return {}; }
  void showCustomer() override {}
  void reloadKind(vel::lists::Kind) override {}
  void selectKind(int) override {}
  vel::FlexGrid* reportGrid() const override { return nullptr; }
  void setReportToolTip(const QString&) override {}
  QImage letterheadPicture() const override { return {}; }
  QSizeF letterheadTwips() const override { return {}; }
};

// Records the text of each key press a widget receives.
class KeyTexts : public QObject {
 public:
  explicit KeyTexts(QStringList* out) : out_(out) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Shift && k->key() != Qt::Key_Control) *out_ << k->text();
    return false;
  }

 private:
  QStringList* out_;
};

}  // namespace

class FileCopy : public testenv::CopyFiles {};

TEST_F(FileCopy, CopiesAndFailsOnMissingSource) {
  EXPECT_TRUE(vel::ShellFileCopy(source, dest, true, true));
  EXPECT_EQ(readFile(dest), content);
  EXPECT_FALSE(vel::ShellFileCopy(dir->path() + QStringLiteral("/none.mdb"), dest + QStringLiteral("2"), true, true));
  EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("2")));
  EXPECT_FALSE(vel::ShellFileCopy(source, dir->path() + QStringLiteral("/no folder/x.mdb"), false, false));
  EXPECT_TRUE(seam::shown().isEmpty());
}

TEST_F(FileCopy, CancelLeavesNoDestination) {
  seam::setCancelProgress(true);
  EXPECT_FALSE(vel::ShellFileCopy(source, dest, true, true));
  EXPECT_FALSE(QFileInfo::exists(dest));
  writeFile(source, QByteArray());  // an empty file is cancelled as well
  EXPECT_FALSE(vel::ShellFileCopy(source, dest, true, true));
  EXPECT_FALSE(QFileInfo::exists(dest));
  EXPECT_EQ(QDir(dir->path()).entryList(QDir::Files), QStringList{"source.mdb"});
  // Without a progress dialog there is nothing to cancel.
  EXPECT_TRUE(vel::ShellFileCopy(source, dest, true, false));
}

TEST_F(FileCopy, ConfirmBeforeReplacing) {
  writeFile(dest, "old");
  seam::queueAnswer(vel::vbNo);
  EXPECT_FALSE(vel::ShellFileCopy(source, dest, true, true));
  EXPECT_EQ(readFile(dest), QByteArray("old"));
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().style & 7, vel::vbYesNo);

  seam::queueAnswer(vel::vbYes);
  EXPECT_TRUE(vel::ShellFileCopy(source, dest, true, true));
  EXPECT_EQ(readFile(dest), content);

  // Without confirm an existing file is replaced with no question.
  writeFile(dest, "old");
  EXPECT_TRUE(vel::ShellFileCopy(source, dest, false, true));
  EXPECT_EQ(readFile(dest), content);
  EXPECT_EQ(seam::shown().size(), 2);
}

// Shown for real, the dialog of a copy says what it copies, and goes when
// the copy ends.
TEST_F(FileCopy, TheProgressDialogNamesTheSourceAndGoesWithTheCopy) {
  auto dialogs = [] {
    QStringList out;  // title, label and value of each
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QProgressDialog*>(w))
        out << QStringLiteral("%1|%2|%3").arg(d->windowTitle(), d->labelText()).arg(d->value());
    return out;
  };
  seam::setScripted(false);
  vel::CopyDialog dialog;
  const bool going = dialog.step(source, 1000, 4000);
  const QStringList shown = dialogs();
  dialog.ended();
  const QStringList after = dialogs();
  seam::setScripted(true);
  EXPECT_TRUE(going);
  EXPECT_EQ(shown, QStringList{QStringLiteral("Copying...|Copying source.mdb|250")});
  EXPECT_TRUE(after.isEmpty());
}

// ---------------------------------------------------------------- the seam

TEST_F(Foundation, MessageBoxesAnswerFromTheQueueOrTheDefaultButton) {
  seam::queueAnswer(vel::vbCancel);
  EXPECT_EQ(vel::MsgBox(QStringLiteral("Sure?"), vel::vbOKCancel, QStringLiteral("Delete")), vel::vbCancel);
  const struct {
    int style;
    int expected;
  } defaults[] = {
      {vel::vbOKOnly, vel::vbOK},
      {vel::vbYesNo, vel::vbYes},
      {vel::vbYesNo | vel::vbDefaultButton2, vel::vbNo},
      {vel::vbYesNoCancel | vel::vbDefaultButton3, vel::vbCancel},
      {vel::vbOKCancel | vel::vbCritical, vel::vbOK},
      {vel::vbOKOnly | vel::vbDefaultButton2, vel::vbOK},  // no second button
  };
  seam::expectBoxes();  // the rest answer with their default button
  for (const auto& d : defaults) EXPECT_EQ(vel::MsgBox(QStringLiteral("q"), d.style), d.expected) << d.style;

  ASSERT_EQ(seam::shown().size(), 7);
  EXPECT_EQ(seam::shown()[0].prompt, QStringLiteral("Sure?"));
  EXPECT_EQ(seam::shown()[0].title, QStringLiteral("Delete"));
  EXPECT_EQ(seam::shown()[0].answer, vel::vbCancel);
  EXPECT_EQ(seam::last().title, QStringLiteral("Veltranor"));
  EXPECT_EQ(vel::errorText(3021, QStringLiteral("No current record.")), QStringLiteral("3021\nNo current record."));
}

TEST_F(Foundation, ModalWindowsGoToTheirHandlerAndNeverBlock) {
  QDialog dialog;
  dialog.setObjectName(QStringLiteral("frmMemo"));
  QString seen;
  seam::pushModalHandler(QStringLiteral("frmMemo"), [&seen](QWidget* w) {
    seen = w->objectName();
    EXPECT_TRUE(w->isVisible());
    static_cast<QDialog*>(w)->accept();
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(vel::ShowModal(&dialog), QDialog::Accepted);
  EXPECT_EQ(seen, QStringLiteral("frmMemo"));
  EXPECT_FALSE(dialog.isVisible());

  // No handler for the name: the strict seam fails the test; the window is
  // shown and closed at once, with no block.
  QDialog other;
  other.setObjectName(QStringLiteral("frmOther"));
  int result = -1;
  EXPECT_NONFATAL_FAILURE(result = vel::ShowModal(&other), "unexpected modal window \"frmOther\"");
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_FALSE(other.isVisible());
  EXPECT_EQ(seam::shownModals(), (QStringList{"frmMemo", "frmOther"}));
}

// The strict seam: a box nobody expected fails the test that showed it, and a
// queued answer or modal handler left unused is reported.
TEST_F(Foundation, StrictSeamReportsUnexpectedBoxesAndLeftovers) {
  EXPECT_NONFATAL_FAILURE(vel::MsgBox("Nobody asked", vel::vbYesNo, "Surprise"), "\"Surprise\": Nobody asked");
  EXPECT_NONFATAL_FAILURE(vel::InputBox("Name?", "Ask"), "unexpected input box \"Ask\"");
  seam::queueAnswer(vel::vbNo);
  EXPECT_EQ(vel::MsgBox("Asked", vel::vbYesNo), vel::vbNo);
  seam::expectBoxes();
  EXPECT_EQ(vel::MsgBox("Expected", vel::vbYesNo), vel::vbYes);
  seam::queueAnswer(vel::vbOK);
  seam::pushModalHandler("frmNever", [](QWidget*) { return 0; });
  EXPECT_EQ(seam::leftovers(), (QStringList{"queued answer 1 never used", "modal handler for \"frmNever\" never called"}));
  seam::clearModalHandlers();
  EXPECT_NONFATAL_FAILURE(testenv::finishSeam(), "queued answer 1 never used");
  EXPECT_TRUE(seam::leftovers().isEmpty());
}

// Whatever hooks and main window a test set, the reset before the next test
// leaves none: a hook set by one test never opens its window (or calls into
// a finished test) in another.
TEST_F(Foundation, TheResetLeavesNoWindowHookAndNoMainWindow) {
  StubMain main;
  vel::setMainWindow(&main);
  vel::hooks::WindowHooks& set = vel::hooks::windowHooks();
  set.certificate = [](const vel::hooks::CertificateRequest&) { return vel::hooks::CertificateResult{}; };
  set.admin = set.history = set.duplicateReadings = set.bulkRename = [] {};
  set.recycle = [](vel::lists::Kind) { return vel::hooks::RecycleResult{}; };
  set.report = [](vel::lists::Kind, const QString&) {};
  set.graph = [](const vel::graph::GraphFeed&) {};
  set.rr = [](const QString&) {};

  testenv::resetAll();
  EXPECT_EQ(vel::mainWindow(), nullptr);
  const vel::hooks::WindowHooks& h = vel::hooks::windowHooks();
  EXPECT_FALSE(h.certificate);
  EXPECT_FALSE(h.admin || h.history || h.duplicateReadings || h.bulkRename);
  EXPECT_FALSE(h.recycle);
  EXPECT_FALSE(h.report);
  EXPECT_FALSE(h.graph);
  EXPECT_FALSE(h.rr);
}

// The real-input helper: keys reach the focused box with the platform's text,
// and Tab / Shift+Tab move the focus as the platform moves it.
TEST_F(Foundation, RealInputTypesIntoTheFocusedBoxAndMovesTheFocus) {
  QWidget window;
  window.setObjectName("window");
  auto* layout = new QVBoxLayout(&window);
  auto* first = new QLineEdit(&window);
  first->setObjectName("first");
  auto* second = new QLineEdit(&window);
  second->setObjectName("second");
  layout->addWidget(first);
  layout->addWidget(second);
  ASSERT_TRUE(realinput::showActive(&window));
  first->setFocus();
  QStringList texts;
  KeyTexts recorder(&texts);
  first->installEventFilter(&recorder);
  realinput::type("aBc");
  realinput::key(Qt::Key_Home);
  realinput::del();
  EXPECT_EQ(first->text(), "Bc");
  EXPECT_EQ(texts, (QStringList{"a", "B", "c", "", "\x7f"}));
  realinput::tab();
  EXPECT_EQ(realinput::focusedName(), "second");
  realinput::type("x1/");
  EXPECT_EQ(second->text(), "x1/");
  realinput::backtab();
  EXPECT_EQ(realinput::focusedName(), "first");
}

// The real-input helper's click goes through the window at the control's
// place, as a user's does: a click on a control no user could reach fails
// the test, naming the control, and presses nothing.
TEST_F(Foundation, RealInputClicksOnlyWhatAUserCouldClick) {
  QWidget window;
  window.setObjectName("window");
  window.resize(300, 200);
  auto button = [&window](const char* name, QRect at) {
    auto* b = new QPushButton(QString::fromLatin1(name), &window);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(at);
    return b;
  };
  QPushButton* shown = button("cmdShown", {10, 10, 80, 30});
  QPushButton* hidden = button("cmdHidden", {100, 10, 80, 30});
  hidden->hide();
  QPushButton* off = button("cmdOff", {190, 10, 80, 30});
  off->setEnabled(false);
  QPushButton* under = button("cmdUnder", {10, 60, 80, 30});
  auto* cover = new QLabel(QStringLiteral("cover"), &window);
  cover->setObjectName("lblCover");
  cover->setGeometry(0, 50, 120, 60);
  QPushButton* beyond = button("cmdBeyond", {260, 180, 80, 60});
  ASSERT_TRUE(realinput::showActive(&window));

  QSignalSpy pressed(shown, &QPushButton::clicked);
  realinput::click(shown);
  EXPECT_EQ(pressed.count(), 1);

  const struct {
    QPushButton* button;
    const char* failure;
  } cases[] = {
      {hidden, "\"cmdHidden\" is hidden"},
      {off, "\"cmdOff\" is disabled"},
      {under, "\"cmdUnder\" is covered by \"lblCover\""},
      {beyond, "\"cmdBeyond\" is beyond the edge of its window"},
  };
  for (const auto& c : cases) {
    QSignalSpy spy(c.button, &QPushButton::clicked);
    EXPECT_NONFATAL_FAILURE(realinput::click(c.button), c.failure);
    EXPECT_EQ(spy.count(), 0) << c.failure;
  }

  // A modal window in front blocks the rest of the program.
  QDialog modal;
  modal.setObjectName("frmModal");
  ASSERT_TRUE(realinput::showActive(&modal, true));
  EXPECT_NONFATAL_FAILURE(realinput::click(shown), "\"cmdShown\" is blocked by the modal window \"frmModal\"");
  EXPECT_EQ(pressed.count(), 1);
}

// A box closed by a key: the box closes on the key's press, and the rest of
// that keystroke (its release) never reaches the control that has the focus
// once the box has gone, where Enter would move on (and, from a checked date
// box, bring the box back without end). The next keystroke is a new one.
class KeyClosedBox : public Foundation {
 protected:
  void SetUp() override {
    Foundation::SetUp();
    auto* layout = new QVBoxLayout(&window);
    first = new vel::EntryCell(&window);
    first->setObjectName("first");
    second = new vel::EntryCell(&window);
    second->setObjectName("second");
    layout->addWidget(first);
    layout->addWidget(second);
    ASSERT_TRUE(realinput::showActive(&window));
    first->setFocus();
    ASSERT_EQ(realinput::focusedName(), "first");
  }
  QWidget window;
  vel::EntryCell* first = nullptr;
  vel::EntryCell* second = nullptr;
};

TEST_F(KeyClosedBox, ScriptedBoxAnsweredByEnterSwallowsTheRelease) {
  seam::queueAnswerByKey(vel::vbOK, Qt::Key_Return);
  EXPECT_EQ(vel::MsgBox("The date you have entered is not a\nvalid date.", vel::vbOKOnly, "Date Error"), vel::vbOK);
  realinput::settle();
  EXPECT_EQ(realinput::focusedName(), "first");
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().answer, vel::vbOK);
  realinput::enter();  // a keystroke of its own
  EXPECT_EQ(realinput::focusedName(), "second");
}

TEST_F(KeyClosedBox, RealBoxClosedByEnterSwallowsTheRelease) {
  struct Unscripted {
    Unscripted() { seam::setScripted(false); }
    ~Unscripted() { seam::setScripted(true); }
  } unscripted;
  QTimer::singleShot(0, &window, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    ASSERT_TRUE(realinput::activate(box));
    realinput::press(Qt::Key_Return);  // closes the box; the key is still down
  });
  EXPECT_EQ(vel::MsgBox("Not a date", vel::vbOKOnly, "Date Error"), vel::vbOK);
  ASSERT_TRUE(realinput::activate(&window));
  realinput::release(Qt::Key_Return);
  EXPECT_EQ(realinput::focusedName(), "first");
  realinput::enter();
  EXPECT_EQ(realinput::focusedName(), "second");
}

// A real box, its keys sent as the platform sends them once it is active.
class RealBox : public KeyClosedBox {
 protected:
  void SetUp() override {
    KeyClosedBox::SetUp();
    seam::setScripted(false);
  }
  void TearDown() override {
    seam::setScripted(true);
    KeyClosedBox::TearDown();
  }
  // What a test of two boxes answers first, or runs, before the second box.
  enum class First { Question, ModalWindow, TheStep };
  struct FirstWay {
    First first;
    const char* name;
  };
  static constexpr FirstWay kFirsts[] = {
      {First::Question, "a question"}, {First::ModalWindow, "a modal window"}, {First::TheStep, "the step"}};
  // The step's button, in the window.
  QPushButton* addAsk(const QString& text) {
    auto* ask = new QPushButton(text, &window);
    ask->setObjectName("cmdAsk");
    window.layout()->addWidget(ask);
    ask->show();
    return ask;
  }
  // The modal window: one default button that accepts it.
  static void fillDialog(QDialog& dialog, const QString& okText) {
    dialog.setObjectName("dlgFirst");
    auto* ok = new QPushButton(okText, &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    (new QVBoxLayout(&dialog))->addWidget(ok);
  }
  // The first step: a question asked, `dialog` shown, or the click of `ask`
  // (the step itself), answered or run by answerFirst (given the box, the
  // dialog or the window); on Yes, Accepted or the click, askSecond. A
  // button pressed by its access key clicks a moment after the key.
  void firstThenSecond(First first, QPushButton* ask, QDialog& dialog,
                       const std::function<void(QWidget*)>& answerFirst, const std::function<void()>& askSecond) {
    switch (first) {
      case First::Question:
        QTimer::singleShot(0, &window, [&] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          ASSERT_TRUE(box);
          answerFirst(box);
        });
        if (vel::MsgBox("Are you sure you want to copy the data to disk?", vel::vbYesNo | vel::vbQuestion,
                        "Copy Data") == vel::vbYes)
          askSecond();
        break;
      case First::ModalWindow:
        QTimer::singleShot(0, &window, [&] { answerFirst(&dialog); });
        if (vel::ShowModal(&dialog) == QDialog::Accepted) askSecond();
        break;
      case First::TheStep: {
        QSignalSpy clicked(ask, &QPushButton::clicked);
        const QMetaObject::Connection asks = QObject::connect(ask, &QPushButton::clicked, &window, askSecond);
        answerFirst(&window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; }, 2000));
        QObject::disconnect(asks);
        break;
      }
    }
  }
  // Runs `work` on the box once it is up; the box must be closed by it.
  void onBox(const std::function<void(QMessageBox*)>& work) {
    QTimer::singleShot(0, &window, [work] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_TRUE(box);
      ASSERT_TRUE(realinput::activate(box));
      work(box);
    });
  }
};

// A question answered by Enter or Space, pressed and released as fingers
// do (the release a tenth of a second later), and the next box opened at
// once, while the key may still be down: the release (and a repeat, had the
// key been held a little longer) is no answer to the next box, which stays
// on the screen until its user answers it. So too when the key answered a
// modal window, or ran the step that asks.
TEST_F(RealBox, TheKeyThatAnsweredOneBoxNeverAnswersTheNext) {
  vel::installEventRules();
  QPushButton* ask = addAsk(QStringLiteral("Ask"));
  ask->setAutoDefault(true);
  QDialog dialog(&window);
  fillDialog(dialog, QStringLiteral("OK"));
  for (const auto& f : kFirsts) {
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space)}) {
      // Held, the key repeats: as the platform marks repeats, and as it
      // sends them to a busy program, a release and a press at one instant.
      enum class Held { No, Repeats, RepeatsUnmarked };
      for (const Held repeats : {Held::No, Held::Repeats, Held::RepeatsUnmarked}) {
        if (key == Qt::Key_Space && repeats != Held::No) continue;  // Space answers as it comes up
        SCOPED_TRACE(std::string(f.name) + (key == Qt::Key_Space ? " by Space" : " by Enter") +
                     (repeats == Held::Repeats ? ", held" : repeats == Held::RepeatsUnmarked ? ", held, unmarked" : ""));
        bool secondStayed = false;
        QString secondText;
        const QString second = QStringLiteral("Nothing was copied, replaced or deleted.");
        // The second box, asked at once; once it is up, the rest of the
        // keystroke comes.
        auto askSecond = [&, key, repeats] {
          QTimer::singleShot(0, &window, [&, key, repeats] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            ASSERT_TRUE(realinput::activate(box));
            if (repeats == Held::Repeats) realinput::repeat(key);
            if (repeats == Held::RepeatsUnmarked) {
              for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
                QKeyEvent half(type, key, Qt::NoModifier, QStringLiteral("\r"));
                half.setTimestamp(1000000);
                QApplication::sendEvent(box->windowHandle(), &half);
              }
              realinput::settle();
            }
            if (key == Qt::Key_Return) realinput::release(key);
            secondStayed = box->isVisible();
            secondText = box->text();
            if (box->isVisible()) realinput::click(box->button(QMessageBox::Ok));
          });
          vel::MsgBox(second, vel::vbOKOnly | vel::vbCritical, "Copy Data");
        };
        // Enter answers as it goes down, Space as it comes up.
        auto answerFirst = [&, key](QWidget* first) {
          ASSERT_TRUE(realinput::activate(first));
          if (first == &window) ask->setFocus();
          realinput::press(key);
          if (key == Qt::Key_Space) realinput::release(key);
        };
        firstThenSecond(f.first, ask, dialog, answerFirst, askSecond);
        EXPECT_TRUE(secondStayed);
        EXPECT_EQ(secondText, second);
        ASSERT_TRUE(realinput::activate(&window));
      }
    }
  }
}

// An access key (Alt and a letter) that answered a question, a modal
// window's OK or ran the step, held: the letter repeats once the next box is
// up, as the platform marks repeats and as it sends them to a busy program
// (a release and the next step of the key at one instant). The key was taken
// as a shortcut and never came as a press; its repeats are no answer to the
// next box, even where that box's default button has the same access key.
TEST_F(RealBox, AnAccessKeyHeldAnswersOnlyWhatItWasPressedOn) {
  vel::installEventRules();
  QPushButton* ask = addAsk(QStringLiteral("&Yes, ask"));
  QDialog dialog(&window);
  fillDialog(dialog, QStringLiteral("&Yes"));
  const Qt::KeyboardModifiers alt = Qt::AltModifier;
  for (const auto& f : kFirsts) {
    for (const bool unmarked : {false, true}) {
      SCOPED_TRACE(std::string(f.name) + (unmarked ? ", unmarked repeats" : ", repeats"));
      bool secondStayed = false;
      bool shortcutTried = false;
      const QString second = QStringLiteral("This folder already contains a file named 'Veltranor.mdb'.");
      // The second box asks Yes or No, Yes its default (Alt+Y its access
      // key). Once it is up, the letter repeats, then the keys come up.
      auto askSecond = [&, unmarked] {
        QTimer::singleShot(0, &window, [&, unmarked] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          ASSERT_TRUE(box);
          ASSERT_TRUE(realinput::activate(box));
          if (!unmarked) {
            realinput::repeat(Qt::Key_Y, alt);
          } else {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Y, alt, QStringLiteral("y"));
            release.setTimestamp(3000000);
            QApplication::sendEvent(box->windowHandle(), &release);
            // The next step of the key: the override of shortcuts first. Not
            // taken by the window, the key would be tried as a shortcut.
            QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Y, alt, QStringLiteral("y"));
            override.setTimestamp(3000000);
            QApplication::sendEvent(box->windowHandle(), &override);
            shortcutTried = !override.isAccepted();
            if (override.isAccepted()) {
              QKeyEvent press(QEvent::KeyPress, Qt::Key_Y, alt, QStringLiteral("y"));
              press.setTimestamp(3000000);
              QApplication::sendEvent(box->windowHandle(), &press);
            }
            realinput::settle();
          }
          realinput::release(Qt::Key_Y, alt);
          realinput::release(Qt::Key_Alt, alt);
          // A button its access key pressed is down at once and clicks a
          // moment later.
          secondStayed = box->isVisible() && !box->button(QMessageBox::Yes)->isDown();
          if (box->isVisible()) realinput::click(box->button(QMessageBox::No));
        });
        vel::MsgBox(second, vel::vbYesNo | vel::vbQuestion, "Confirm File Replace");
      };
      auto answerFirst = [&](QWidget* first) {
        ASSERT_TRUE(realinput::activate(first));
        realinput::press(Qt::Key_Alt, alt);
        realinput::press(Qt::Key_Y, alt);
      };
      firstThenSecond(f.first, ask, dialog, answerFirst, askSecond);
      EXPECT_TRUE(secondStayed) << "the held access key answered the box after it";
      EXPECT_FALSE(shortcutTried) << "a repeat of the held access key was tried as a shortcut";
      ASSERT_TRUE(realinput::activate(&window));
    }
  }
}

// Enter on the button that opens a modal window, held a little longer than
// a tap: its repeats and its release come while the window shows, and are
// no keys of the window's (they would press its OK on empty fields). The
// window then takes its user's own keys.
TEST_F(RealBox, TheKeyThatOpenedAModalWindowNeverActsInIt) {
  vel::installEventRules();
  auto* open = new QPushButton("Open", &window);
  open->setObjectName("cmdOpen");
  open->setAutoDefault(true);
  window.layout()->addWidget(open);
  open->show();
  QDialog dialog(&window);
  dialog.setObjectName("dlgOpened");
  auto* name = new QLineEdit(&dialog);
  auto* ok = new QPushButton("OK", &dialog);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(name);
  layout->addWidget(ok);
  enum class Held { No, Repeats, RepeatsUnmarked };
  for (const Held held : {Held::No, Held::Repeats, Held::RepeatsUnmarked}) {
    SCOPED_TRACE(held == Held::No ? "a tap" : held == Held::Repeats ? "held" : "held, unmarked repeats");
    bool stayed = false;
    QString typed;
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    const QMetaObject::Connection opens = QObject::connect(open, &QPushButton::clicked, &window, [&, held] {
      QTimer::singleShot(0, &dialog, [&, held] {
        ASSERT_TRUE(realinput::activate(&dialog));
        if (held == Held::Repeats) realinput::repeat(Qt::Key_Return);
        if (held == Held::RepeatsUnmarked) {
          for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
            QKeyEvent half(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            half.setTimestamp(2000000);
            QApplication::sendEvent(dialog.windowHandle(), &half);
          }
          realinput::settle();
        }
        realinput::release(Qt::Key_Return);
        stayed = dialog.isVisible();
        if (!stayed) return;
        realinput::type("ab");
        typed = name->text();
        realinput::enter();
      });
      vel::ShowModal(&dialog);
    });
    ASSERT_TRUE(realinput::activate(&window));
    open->setFocus();
    realinput::press(Qt::Key_Return);
    QObject::disconnect(opens);
    EXPECT_TRUE(stayed) << "the key that opened the window pressed its OK";
    EXPECT_EQ(typed, QStringLiteral("ab"));
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
    name->clear();
  }
}

TEST_F(RealBox, EscapeChoosesNoAnswerOnAYesNoBoxAndCancelsWhereThereIsCancel) {
  for (int style : {int(vel::vbYesNo), vel::vbYesNo | vel::vbDefaultButton2, int(vel::vbAbortRetryIgnore)}) {
    const auto last = style == vel::vbAbortRetryIgnore ? QMessageBox::Ignore : QMessageBox::No;
    onBox([last](QMessageBox* box) {
      realinput::escape();
      EXPECT_TRUE(box->isVisible()) << "Escape closed the box";
      // Nor does the close request of the title bar answer for the user.
      box->close();
      EXPECT_TRUE(box->isVisible()) << "the close request closed the box";
      realinput::click(box->button(last));
    });
    EXPECT_EQ(vel::MsgBox("Do you wish to save the values of this page before moving on to page 2 ?",
                          style | vel::vbQuestion, "Save"),
              last == QMessageBox::Ignore ? vel::vbIgnore : vel::vbNo);
  }
  onBox([](QMessageBox*) { realinput::escape(); });
  EXPECT_EQ(vel::MsgBox("Delete?", vel::vbYesNoCancel, "Delete"), vel::vbCancel);
  onBox([](QMessageBox*) { realinput::escape(); });
  EXPECT_EQ(vel::MsgBox("Not a date", vel::vbOKOnly, "Date Error"), vel::vbOK);
}

// Enter closes a box as it goes down; the window system gives the window
// under it the focus, and a release read in the same pass as the press
// (a busy program reads them together) goes to that window before the box's
// loop has returned: it is the rest of the keystroke that closed the box,
// and never moves the focus on from the control the box left it in.
TEST_F(RealBox, AReleaseReadWithThePressThatClosedTheBoxNeverReachesTheWindow) {
  vel::installEventRules();
  onBox([this](QMessageBox*) {
    realinput::press(Qt::Key_Return);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(window.windowHandle(), &release);
  });
  EXPECT_EQ(vel::MsgBox("Not a date", vel::vbOKOnly, "Date Error"), vel::vbOK);
  ASSERT_TRUE(realinput::activate(&window));
  EXPECT_EQ(realinput::focusedName(), "first");
  realinput::enter();  // a keystroke of its own
  EXPECT_EQ(realinput::focusedName(), "second");
}

TEST_F(RealBox, TheWindowUnderABoxOrModalWindowIsActiveAgainOnceItCloses) {
  onBox([](QMessageBox*) { realinput::enter(); });
  EXPECT_EQ(vel::MsgBox("Not a date", vel::vbOKOnly, "Date Error"), vel::vbOK);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
  realinput::type("12");
  EXPECT_EQ(first->text(), "12");

  QDialog dialog(&window);
  dialog.setObjectName("dialog");
  QTimer::singleShot(0, &dialog, [&dialog] {
    ASSERT_TRUE(realinput::activate(&dialog));
    dialog.accept();
  });
  EXPECT_EQ(vel::ShowModal(&dialog), QDialog::Accepted);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
  realinput::type("3");  // the box takes the focus back with its text selected
  EXPECT_EQ(first->text(), "3");
}

// The system ends the program (SIGTERM, SIGHUP as at log-out, SIGINT) while
// a question is open. Nobody answered it: it answers as Escape, No or Cancel
// would, whatever its default button, so the caller does nothing it asked
// about; a box the caller shows after it answers so too; and the program
// ends as Quit does.
class EndedWhileAsked : public RealBox {
 protected:
  void SetUp() override {
    RealBox::SetUp();
    vel::setQuitHook([this] {
      ++quits;
      QCoreApplication::exit(0);
    });
  }
  int quits = 0;
  // Boxes of every kind, each with the answer that goes on with nothing.
  struct UnansweredBox {
    int style;
    int answer;
  };
  static constexpr UnansweredBox kBoxes[] = {
      {vel::vbOKCancel | vel::vbQuestion, vel::vbCancel},
      {vel::vbYesNo | vel::vbQuestion, vel::vbNo},
      {vel::vbYesNo | vel::vbQuestion | vel::vbDefaultButton2, vel::vbNo},
      {vel::vbYesNoCancel | vel::vbQuestion, vel::vbCancel},
      {vel::vbRetryCancel | vel::vbExclamation, vel::vbCancel},
      {vel::vbAbortRetryIgnore, vel::vbAbort},
      {vel::vbOKOnly | vel::vbCritical, vel::vbOK},
  };
};

TEST_F(EndedWhileAsked, TheOpenBoxAndEveryLaterOneAnswerAsNobodyChoseAndTheProgramEnds) {
  vel::installEventRules();  // as the program and the test support have them: once is enough
  EXPECT_FALSE(vel::ProgramEnding());
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    for (const auto& b : kBoxes) {
      SCOPED_TRACE(std::to_string(signal) + " style " + std::to_string(b.style));
      const int quitsBefore = quits;
      onBox([signal](QMessageBox* box) {
        EXPECT_TRUE(box->isVisible());
        ASSERT_EQ(::raise(signal), 0);
      });
      EXPECT_EQ(vel::MsgBox("Are you sure you want to delete the customer [ ACME ]?", b.style, "Delete"), b.answer);
      EXPECT_EQ(quits, quitsBefore + 1);
      EXPECT_TRUE(vel::ProgramEnding());  // the caller can tell that nobody answered
      // The caller's next question, asked before its step ends.
      EXPECT_EQ(vel::MsgBox("Delete it all?", b.style, "Delete"), b.answer);
      EXPECT_EQ(quits, quitsBefore + 1);
      testenv::runLoopsAgain();
    }
  }
  ASSERT_TRUE(realinput::activate(&window));
}

// A modal window open when the system ends the program goes as its Cancel
// takes it: the call returns, the window leaves the screen, a dialog answers
// Rejected even when a click that came in with the ending chose its OK, and
// a window shown afterwards returns at once the same way. The program ends
// once.
TEST_F(EndedWhileAsked, AModalWindowOpenAtTheEndingClosesUnacceptedAndEveryLaterOneReturnsAtOnce) {
  vel::installEventRules();
  QDialog dialog(&window);
  dialog.setObjectName("dlgEnded");
  auto* layout = new QVBoxLayout(&dialog);
  auto* ok = new QPushButton("OK", &dialog);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  layout->addWidget(new QLineEdit(&dialog));
  layout->addWidget(ok);
  QWidget plain(&window, Qt::Window);
  plain.setObjectName("frmEnded");
  const struct {
    QWidget* open;
    bool okClickedWithTheEnding;
  } windows[] = {{&dialog, true}, {&dialog, false}, {&plain, false}};
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    for (const auto& c : windows) {
      SCOPED_TRACE(std::to_string(signal) + " " + c.open->objectName().toStdString() +
                   (c.okClickedWithTheEnding ? " with OK clicked" : ""));
      const int quitsBefore = quits;
      bool shown = false;
      QTimer::singleShot(0, &window, [&] {
        ASSERT_EQ(QApplication::activeModalWidget(), c.open);
        ASSERT_TRUE(realinput::activate(c.open));
        shown = true;
        ASSERT_EQ(::raise(signal), 0);
        if (!c.okClickedWithTheEnding) return;
        // The ending is read, and in the same pass of the window's loop a
        // click the user gave just then comes to OK.
        QCoreApplication::processEvents();
        ASSERT_EQ(quits, quitsBefore + 1);
        realinput::click(ok);
      });
      EXPECT_EQ(vel::ShowModal(c.open), QDialog::Rejected);
      EXPECT_TRUE(shown);
      EXPECT_FALSE(c.open->isVisible());
      EXPECT_EQ(dialog.result(), QDialog::Rejected);
      EXPECT_EQ(quits, quitsBefore + 1);
      // The caller's next window, opened before its step ends.
      QDialog later(&window);
      EXPECT_EQ(vel::ShowModal(&later), QDialog::Rejected);
      EXPECT_FALSE(later.isVisible());
      QWidget laterPlain(&window, Qt::Window);
      EXPECT_EQ(vel::ShowModal(&laterPlain), 0);
      EXPECT_FALSE(laterPlain.isVisible());
      EXPECT_EQ(quits, quitsBefore + 1);
      testenv::runLoopsAgain();
    }
  }
  // Once the program runs its loop again, a window's own OK is its answer.
  QTimer::singleShot(0, &window, [&] {
    ASSERT_TRUE(realinput::activate(&dialog));
    realinput::click(ok);
  });
  EXPECT_EQ(vel::ShowModal(&dialog), QDialog::Accepted);
  ASSERT_TRUE(realinput::activate(&window));
}

// A box or modal window asked once the program is ending, whether its loop
// has read the system's signal yet or not, never goes on the screen: a box
// answers as one the ending closed (the question that would replace a file
// No, so the file is kept), a window Rejected.
TEST_F(EndedWhileAsked, NothingAskedOnceTheProgramIsEndingGoesOnTheScreen) {
  vel::installEventRules();
  // Every window put on the screen meanwhile.
  class ShownWindows : public QObject {
   public:
    QStringList names;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
        names << QString::fromLatin1(o->metaObject()->className());
      return false;
    }
  };
  const QString from = QDir(testenv::home()).filePath("new.dat"), to = QDir(testenv::home()).filePath("kept.dat");
  writeFile(from, "new");
  writeFile(to, "kept");
  for (const int signal : testenv::kEndingSignals) {
    for (const bool readByTheLoop : {false, true}) {
      SCOPED_TRACE(std::to_string(signal) + (readByTheLoop ? " read by the loop" : " not yet read"));
      seam::clearShown();
      const qsizetype modalsBefore = seam::shownModals().size();
      const int quitsBefore = quits;
      QWidgetList before = QApplication::topLevelWidgets();
      ShownWindows shown;
      qApp->installEventFilter(&shown);
      bool copied = true;
      QList<int> answers;
      int dialogResult = -1, windowResult = -1;
      QTimer::singleShot(0, &window, [&] {
        ASSERT_EQ(::raise(signal), 0);
        if (readByTheLoop) {
          QCoreApplication::processEvents();
          ASSERT_EQ(quits, quitsBefore + 1);
        }
        copied = vel::ShellFileCopy(from, to, /*confirm=*/true, /*showProgress=*/false);
        for (const auto& b : kBoxes) answers << vel::MsgBox("Delete it all?", b.style, "Delete");
        QDialog dialog(&window);
        dialog.setObjectName("dlgLater");
        dialogResult = vel::ShowModal(&dialog);
        QWidget plain(&window, Qt::Window);
        plain.setObjectName("frmLater");
        windowResult = vel::ShowModal(&plain);
      });
      QCoreApplication::exec();
      qApp->removeEventFilter(&shown);
      EXPECT_EQ(shown.names, QStringList());
      QWidgetList after = QApplication::topLevelWidgets();
      std::sort(before.begin(), before.end());
      std::sort(after.begin(), after.end());
      EXPECT_EQ(after, before);
      EXPECT_EQ(quits, quitsBefore + 1);
      EXPECT_FALSE(copied);
      EXPECT_EQ(readFile(to), "kept");
      ASSERT_EQ(seam::shown().size(), qsizetype(std::size(kBoxes)) + 1);
      EXPECT_EQ(seam::shown().first().title, "Confirm File Replace");
      EXPECT_EQ(seam::shown().first().answer, vel::vbNo);
      for (const seam::ShownMessage& m : seam::shown()) EXPECT_FALSE(m.onScreen) << m.prompt.toStdString();
      QList<int> expected;
      for (const auto& b : kBoxes) expected << b.answer;
      EXPECT_EQ(answers, expected);
      EXPECT_EQ(seam::shownModals().mid(modalsBefore), (QStringList{"dlgLater", "frmLater"}));  // asked, not shown
      EXPECT_EQ(dialogResult, QDialog::Rejected);
      EXPECT_EQ(windowResult, 0);
      testenv::runLoopsAgain();
    }
  }
  // Once the program runs again its boxes show.
  QTimer::singleShot(0, &window, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    ASSERT_TRUE(realinput::activate(box));
    realinput::key(Qt::Key_Return);
  });
  seam::clearShown();
  EXPECT_TRUE(vel::ShellFileCopy(from, to, true, false));
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_TRUE(seam::last().onScreen);
  EXPECT_EQ(readFile(to), "new");
  ASSERT_TRUE(realinput::activate(&window));
}

TEST_F(Foundation, AScriptedEscapeMustBeAnAnswerEscapeGives) {
  seam::queueAnswerByKey(vel::vbCancel, Qt::Key_Escape);
  EXPECT_EQ(vel::MsgBox("Delete?", vel::vbYesNoCancel, "Delete"), vel::vbCancel);
  seam::queueAnswerByKey(vel::vbNo, Qt::Key_Escape);
  EXPECT_NONFATAL_FAILURE(vel::MsgBox("Save?", vel::vbYesNo, "Save"), "Escape does not answer");
  realinput::settle();
}

// A refused customer name of one long unbroken run: the box shows on the
// screen, and its text, broken into lines where the run is too wide, shows
// every character up to the run's "END".
TEST_F(KeyClosedBox, ARealBoxWithALongUnbrokenRunFitsTheScreenAndShowsItWhole) {
  struct Unscripted {
    Unscripted() { seam::setScripted(false); }
    ~Unscripted() { seam::setScripted(true); }
  } unscripted;
  const QString run = QString(30, 'W') + QStringLiteral("-Müller&Söhne-\"Werk-Süd\"-") + QString(200, 'M') + "END";
  const QString prompt = "\"" + run + "\" cannot be a customer's name.";
  bool looked = false;
  QTimer::singleShot(0, &window, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    const QRect screen = box->screen()->availableGeometry();
    EXPECT_LE(box->frameGeometry().width(), screen.width());
    const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_TRUE(label);
    const QFontMetrics fm(label->font());
    for (const QString& run : label->text().split(QRegularExpression("\\s+")))
      EXPECT_LE(fm.horizontalAdvance(run), label->contentsRect().width()) << run.toStdString();
    EXPECT_EQ(QString(label->text()).remove('\n'), QString(prompt).remove('\n'));
    looked = true;
    ASSERT_TRUE(realinput::activate(box));
    realinput::press(Qt::Key_Return);
  });
  EXPECT_EQ(vel::MsgBox(prompt, vel::vbOKOnly, "Customer"), vel::vbOK);
  EXPECT_TRUE(looked);
  ASSERT_TRUE(realinput::activate(&window));
  realinput::release(Qt::Key_Return);
}

// A box of many long lines (a repair's count of every table) that would
// wrap past the bottom of the screen at a box's usual width is widened:
// the whole box, its button too, stays on the screen.
TEST_F(KeyClosedBox, ARealBoxOfManyLongLinesStaysOnTheScreen) {
  struct Unscripted {
    Unscripted() { seam::setScripted(false); }
    ~Unscripted() { seam::setScripted(true); }
  } unscripted;
  QStringList lines{"The database was damaged and has been rebuilt from what could be read:"};
  for (int i = 1; i <= 26; ++i)
    lines << QStringLiteral("Table%1: 1,234,567 kept, at least 1,234,567 could not be read").arg(i, 2, 10, QLatin1Char('0'));
  const QString prompt = lines.join('\n');
  bool looked = false;
  QTimer::singleShot(0, &window, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    const QRect screen = box->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(box->frameGeometry())) << box->frameGeometry().width() << "x" << box->frameGeometry().height();
    auto* ok = box->button(QMessageBox::Ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    looked = true;
    ASSERT_TRUE(realinput::activate(box));
    realinput::press(Qt::Key_Return);
  });
  EXPECT_EQ(vel::MsgBox(prompt, vel::vbOKOnly, "Repair Database"), vel::vbOK);
  EXPECT_TRUE(looked);
  ASSERT_TRUE(realinput::activate(&window));
  realinput::release(Qt::Key_Return);
}

// The box of a printout kept in the temporary folder: the box breaks none
// of the prompt's lines itself, and each folder's path stands whole on one
// line.
TEST_F(KeyClosedBox, ARealBoxKeepsAFoldersPathWholeOnItsLine) {
  struct Unscripted {
    Unscripted() { seam::setScripted(false); }
    ~Unscripted() { seam::setScripted(true); }
  } unscripted;
  const QString folder = "/home/calibration/Veltranor/printouts/2026";
  const QString file = "/tmp/veltranor-print-Ab12Cd.pdf";
  const QString prompt = "The printer Office did not take the printout (the queue is stopped). The folder for "
                         "printouts " + folder + " cannot be used: the printout was saved in the temporary folder "
                         "as\n" + file;
  bool looked = false;
  QTimer::singleShot(0, &window, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_TRUE(label);
    const QFontMetrics fm(label->font());
    const QStringList lines = label->text().split('\n');
    for (const QString& line : lines)
      EXPECT_LE(fm.horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
    const auto lineWith = [&](const QString& path) {
      return std::count_if(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.contains(path); });
    };
    EXPECT_EQ(lineWith(folder), 1) << label->text().toStdString();
    EXPECT_EQ(lineWith(file), 1) << label->text().toStdString();
    EXPECT_EQ(QString(label->text()).remove('\n'), QString(prompt).remove('\n'));
    looked = true;
    ASSERT_TRUE(realinput::activate(box));
    realinput::press(Qt::Key_Return);
  });
  EXPECT_EQ(vel::MsgBox(prompt, vel::vbCritical, "Printout"), vel::vbOK);
  EXPECT_TRUE(looked);
  ASSERT_TRUE(realinput::activate(&window));
  realinput::release(Qt::Key_Return);
}

TEST(BoxText, LongRunsBreakWhereTheyPassTheWidthAndNothingIsLost) {
  const QFont font;
  const QFontMetrics fm(font);
  const int width = fm.horizontalAdvance(QString(10, 'x'));
  const struct {
    QString in, out;
  } cases[] = {
      {"short words stay", "short words stay"},
      {QString(25, 'x'), QString(10, 'x') + "\n" + QString(10, 'x') + "\n" + QString(5, 'x')},
      {"a " + QString(12, 'x') + " b\nc", "a " + QString(10, 'x') + "\nxx b\nc"},
      // A closing quote and stop that would start a line alone take the last letter with them.
      {QString(10, 'x') + "').", QString(9, 'x') + "\nx')."},
      {"a " + QString(10, 'x') + "' b", "a " + QString(9, 'x') + "\nx' b"},
  };
  for (const auto& c : cases) EXPECT_EQ(vel::breakLongRuns(c.in, fm, width), c.out) << c.in.toStdString();
}

// A prompt that names a path, in a fixed-pitch face, in lines of at most 20
// characters: broken at blanks, each path whole on its line, or after a "/"
// when it is longer than a line.
TEST(BoxText, APromptNamingAPathKeepsThePathWholeOnItsLine) {
  const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QFontMetrics fm(font);
  ASSERT_EQ(fm.horizontalAdvance("/"), fm.horizontalAdvance("x"));
  const int width = fm.horizontalAdvance(QString(20, 'x'));
  const struct {
    QString in, out;
  } cases[] = {
      {"folder /home/abc/pdfs gone", "folder \n/home/abc/pdfs gone"},
      {"folder /aaaa/bbbb/cccc is gone", "folder \n/aaaa/bbbb/cccc is \ngone"},
      {"the words of /a go on to the next line", "the words of /a go \non to the next line"},
      {"a/b " + QString(25, 'x'), "a/b \n" + QString(20, 'x') + "\n" + QString(5, 'x')},
      // Longer than a line: broken after a "/".
      {"at /aaaa/bbbb/cccc/dddd/eeee end", "at \n/aaaa/bbbb/cccc/\ndddd/eeee end"},
      {"in\n/" + QString(24, 'y'), "in\n/" + QString(19, 'y') + "\n" + QString(5, 'y')},
      // Dates are no paths: the box breaks the lines.
      {"due on 01/01/2026 and 02/02/2026 it was", "due on 01/01/2026 and 02/02/2026 it was"},
  };
  for (const auto& c : cases) EXPECT_EQ(vel::breakLongRuns(c.in, fm, width), c.out) << c.in.toStdString();
}

// A window placed over the main window with its frame below it: moved up
// and left as far as it reaches past the screen, never past its top left.
TEST(OnScreen, AWindowMovesBackInsideTheAvailableArea) {
  const QRect screen(0, 0, 800, 600);
  const struct {
    QRect frame;
    QPoint to;
  } cases[] = {
      {QRect(0, 20, 778, 593), QPoint(0, 7)},     // 13 px past the bottom
      {QRect(100, 50, 200, 100), QPoint(100, 50)},  // inside: stays
      {QRect(700, 0, 200, 100), QPoint(600, 0)},    // past the right edge
      {QRect(0, 0, 900, 700), QPoint(0, 0)},        // larger: its top left shows
      {QRect(-30, -10, 100, 100), QPoint(0, 0)},    // past the top left
  };
  for (const auto& c : cases) EXPECT_EQ(vel::positionOnScreen(c.frame, screen), c.to) << c.frame.x() << "," << c.frame.y();
}

// Shown through the seam, a window reaching past the screen comes back on it.
TEST_F(Foundation, AModalWindowIsShownOnTheScreen) {
  QDialog dialog;
  dialog.setObjectName("frmFar");
  dialog.resize(300, 200);
  const QRect screen = dialog.screen()->availableGeometry();
  dialog.move(screen.right() - 100, screen.bottom() - 50);
  QRect shown;
  seam::pushModalHandler("frmFar", [&](QWidget* w) {
    shown = w->frameGeometry();
    return 0;
  });
  vel::ShowModal(&dialog);
  EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height()
                                      << " screen " << screen.width() << "x" << screen.height();
}
