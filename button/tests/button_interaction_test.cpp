// The button under the pointer and the keyboard: hover, press, leave, the
// option button, sounds, keys, focus, the tool tip, the description line
// and the about box.
#include "button/tests/button_fixture.h"

#include "button/about_box.h"
#include "button/button_geometry.h"
#include "tests/support/real_input.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace buttontest;
using vel::Button;
using vel::ToolTipWindow;

namespace {

// Each test gets a button of 81 by 25 pixels with both sounds named, so the FakePlayer installed
// by ButtonFixture::SetUp can report which of the two a step plays.
class ButtonInteraction : public ButtonFixture {
 protected:
  void SetUp() override {
    ButtonFixture::SetUp();
    b.resize(81, 25);
    b.setSoundClick(QStringLiteral("click.wav"));
    b.setSoundOver(QStringLiteral("over.wav"));
  }
  // As a member it is built before SetUp runs and destroyed after TearDown has reset the sound
  // player.
  Button b;
};

// Writes down the events a button raises, as a host's handlers see them
// (their arguments are references, which QSignalSpy cannot record). The
// connections end with the log.
class EventLog : public QObject {
 public:
  // Every handler appends one line here, so a test compares the whole sequence of events, in
  // order, with one list.
  QStringList events;
  // Coordinates arrive in twips, so a press at pixel (10, 5) logs "down 1 150 75"; the handler
  // ignores the shift argument.
  void mouseDown(int& button, int&, float& x, float& y) {
    events << QStringLiteral("down %1 %2 %3").arg(button).arg(x).arg(y);
  }
  void mouseUp(int& button, int&, float&, float&) { events << QStringLiteral("up %1").arg(button); }
  void click() { events << QStringLiteral("click"); }
  void dblClick() { events << QStringLiteral("dblclick"); }
  void keyDown(int& code, int& shift) { events << QStringLiteral("down %1 %2").arg(code).arg(shift); }
  // Clearing ascii shows a handler may write through the reference; the log keeps the value it
  // received.
  void keyPress(int& ascii) {
    events << QStringLiteral("press %1").arg(ascii);
    ascii = 0;  // what the host does with it does not matter
  }
  void keyUp(int& code, int&) { events << QStringLiteral("up %1").arg(code); }
};

// The pointer steps the tables drive: MoveInHeld moves with the left button down, and MoveInAgain
// moves to a second point on the face.
enum class Ev { MoveIn, MoveInHeld, MoveInAgain, MoveOut, LeftDown, RightDown, Up };

// Arguments are button, shift, x and y in twips at 15 per pixel: (300, 150) is pixel (20, 10) on
// the 81 by 25 face, (600, 200) is about (40, 13), and x 1300 is about pixel 87, past the right
// edge, so MoveOut leaves the face.
void fire(Button& b, Ev ev) {
  switch (ev) {
    case Ev::MoveIn: b.faceMouseMove(0, 0, 300, 150); break;
    case Ev::MoveInAgain: b.faceMouseMove(0, 0, 600, 200); break;
    case Ev::MoveInHeld: b.faceMouseMove(1, 0, 300, 150); break;
    case Ev::MoveOut: b.faceMouseMove(0, 0, 1300, 150); break;
    case Ev::LeftDown: b.faceMouseDown(1, 0, 300, 150); break;
    case Ev::RightDown: b.faceMouseDown(2, 0, 300, 150); break;
    case Ev::Up: b.faceMouseUp(1, 0, 300, 150); break;
  }
}

// One row of a state table: the event, then what the button must report straight after it.
struct Step {
  Ev ev;
  bool over, pressed;
  const char* sound;  // played by this step, "" for none
  bool clickPlayed;
  // True when the event must raise redrawCount, false when the count must stay as it was.
  bool redraws;
};

TEST_F(ButtonInteraction, PointerStateTable) {
  // Read across the runs: the over sound plays on the first entry and again only after a MoveOut,
  // not after a release; a right click plays the click sound and sets clickPlayed without pressing
  // or redrawing, and clickPlayed holds until the next entry; entering with the left button held
  // shows the press at once and plays nothing.
  const std::vector<std::pair<const char*, std::vector<Step>>> runs = {
      {"hover, press, release, re-enter",
       {{Ev::MoveIn, true, false, "over.wav", false, true},
        {Ev::MoveInAgain, true, false, "", false, false},  // nothing while over
        {Ev::LeftDown, true, true, "click.wav", true, true},
        {Ev::Up, false, false, "", true, true},
        {Ev::MoveIn, true, false, "", false, true},  // enters again, no over sound
        {Ev::MoveOut, false, false, "", false, true},
        {Ev::MoveIn, true, false, "over.wav", false, true}}},
      {"right click",
       {{Ev::MoveIn, true, false, "over.wav", false, true},
        {Ev::RightDown, true, false, "click.wav", true, false},
        {Ev::MoveOut, false, false, "", true, true},
        {Ev::MoveIn, true, false, "", false, true}}},
      {"enter with the left button held",
       {{Ev::MoveInHeld, true, true, "", false, true},
        {Ev::MoveOut, false, false, "", false, true},
        {Ev::MoveIn, true, false, "over.wav", false, true}}},
  };
  for (const auto& [name, steps] : runs) {
    // A fresh button for each run, so no hover, press or clickPlayed carries from one run into the
    // next.
    Button fresh;
    fresh.resize(81, 25);
    fresh.setSoundClick(QStringLiteral("click.wav"));
    fresh.setSoundOver(QStringLiteral("over.wav"));
    // Sounds left by a previous run must not count against this run's first step.
    sounds.played.clear();
    int i = 0;
    for (const Step& s : steps) {
      // Taken before the event, so the check below sees only this step's redraws.
      const int redraws = fresh.redrawCount();
      fire(fresh, s.ev);
      EXPECT_EQ(fresh.isOver(), s.over) << name << " step " << i;
      EXPECT_EQ(fresh.isPressed(), s.pressed) << name << " step " << i;
      // takeLast empties the list, so each step sees only the sound it caused; an expected ""
      // compares equal to the empty string returned when nothing played.
      EXPECT_EQ(sounds.takeLast(), QString::fromLatin1(s.sound)) << name << " step " << i;
      EXPECT_EQ(fresh.clickPlayed(), s.clickPlayed) << name << " step " << i;
      EXPECT_EQ(fresh.redrawCount() > redraws, s.redraws) << name << " step " << i;
      ++i;
    }
  }
}

// The picture shown tracks the state: over, then down while pressed, normal once the pointer
// leaves even with the button still down, down again on re-entering held, and normal after the
// release. Equal cacheKeys prove the very pixmap that was set is returned.
TEST_F(ButtonInteraction, StatePictures) {
  const QPixmap normal = solid(4, 4, Qt::red), over = solid(4, 4, Qt::green), down = solid(4, 4, Qt::blue);
  b.setPicture(normal);
  b.setPictureOver(over);
  b.setPictureMouseDown(down);
  fire(b, Ev::MoveIn);
  EXPECT_EQ(b.currentPicture().cacheKey(), over.cacheKey());
  fire(b, Ev::LeftDown);
  EXPECT_EQ(b.currentPicture().cacheKey(), down.cacheKey());
  fire(b, Ev::MoveOut);
  EXPECT_EQ(b.currentPicture().cacheKey(), normal.cacheKey());
  fire(b, Ev::MoveInHeld);
  EXPECT_EQ(b.currentPicture().cacheKey(), down.cacheKey());
  fire(b, Ev::Up);
  EXPECT_EQ(b.currentPicture().cacheKey(), normal.cacheKey());
}

// A selected button shows PictureSelectedOver under the pointer without a counted redraw and
// without the over sound, yet a left press still presses and redraws it; leaving puts
// PictureSelected back, again without a redraw.
TEST_F(ButtonInteraction, SelectedButton) {
  const QPixmap sel = solid(4, 4, Qt::red), selOver = solid(4, 4, Qt::green);
  b.setPictureSelected(sel);
  b.setPictureSelectedOver(selOver);
  b.setSelected(true);
  int redraws = b.redrawCount();
  fire(b, Ev::MoveIn);
  EXPECT_TRUE(b.isOver());
  EXPECT_EQ(b.currentPicture().cacheKey(), selOver.cacheKey());
  EXPECT_EQ(b.redrawCount(), redraws);
  EXPECT_TRUE(sounds.played.isEmpty());
  fire(b, Ev::LeftDown);  // still presses a normal button
  EXPECT_TRUE(b.isPressed());
  EXPECT_GT(b.redrawCount(), redraws);
  redraws = b.redrawCount();
  fire(b, Ev::MoveOut);
  EXPECT_EQ(b.currentPicture().cacheKey(), sel.cacheKey());
  EXPECT_EQ(b.redrawCount(), redraws);
}

// Type 1 acts as an option button: a left press toggles selected instead of pressing, plays the
// click sound and counts no redraw; a second press, after the release, turns it off again.
TEST_F(ButtonInteraction, OptionButtonFlipsSelected) {
  b.setButtonType(1);
  fire(b, Ev::MoveIn);
  const int redraws = b.redrawCount();
  fire(b, Ev::LeftDown);
  EXPECT_TRUE(b.selected());
  EXPECT_FALSE(b.isPressed());
  EXPECT_EQ(b.redrawCount(), redraws);
  EXPECT_EQ(sounds.takeLast(), QStringLiteral("click.wav"));
  fire(b, Ev::Up);
  fire(b, Ev::LeftDown);
  EXPECT_FALSE(b.selected());
}

// Type 2 is never shown pressed, yet the press still counts as a played click.
TEST_F(ButtonInteraction, HyperlinkIsNotPressed) {
  b.setButtonType(2);
  fire(b, Ev::MoveIn);
  fire(b, Ev::LeftDown);
  EXPECT_FALSE(b.isPressed());
  EXPECT_TRUE(b.clickPlayed());
}

// While disabled, entering and pressing change no state, play nothing, load no tool tip and do not
// redraw.
TEST_F(ButtonInteraction, DisabledButtonDoesNothing) {
  b.setToolTipTextEx(QStringLiteral("Tip"));
  b.setEnabled(false);
  const int redraws = b.redrawCount();
  fire(b, Ev::MoveIn);
  fire(b, Ev::LeftDown);
  EXPECT_FALSE(b.isOver());
  EXPECT_FALSE(b.isPressed());
  EXPECT_FALSE(b.clickPlayed());
  EXPECT_TRUE(sounds.played.isEmpty());
  EXPECT_EQ(ToolTipWindow::loaded(), nullptr);
  EXPECT_EQ(b.redrawCount(), redraws);
}

// Disabling a hovered, pressed button clears both flags, unloads its tool tip and wipes the
// description label.
TEST_F(ButtonInteraction, DisabledUnderThePointerLosesItsHover) {
  QWidget host;
  auto* status = new QLabel(&host);
  status->setObjectName(QStringLiteral("picStatus"));
  auto* btn = new Button(&host);
  btn->setToolTipTextEx(QStringLiteral("Tip"));
  btn->setButDscrpCtrl(QStringLiteral("picStatus"));
  btn->setButDescription(QStringLiteral("Saves"));
  // 30 twips is pixel 2, well inside the face.
  btn->faceMouseMove(0, 0, 30, 30);
  btn->faceMouseDown(1, 0, 30, 30);
  // ASSERT, because the later check that the tip is gone proves nothing if it never loaded.
  ASSERT_NE(ToolTipWindow::loaded(), nullptr);
  btn->setEnabled(false);
  EXPECT_FALSE(btn->isOver());
  EXPECT_FALSE(btn->isPressed());
  EXPECT_EQ(ToolTipWindow::loaded(), nullptr);
  EXPECT_TRUE(status->text().isEmpty());
  // Enabled again, the next move enters afresh.
  btn->setEnabled(true);
  // Because disabling cleared the hover, this move counts as a fresh entry.
  btn->faceMouseMove(0, 0, 30, 30);
  EXPECT_TRUE(btn->isOver());
}

// Real Qt mouse events sent to the widget raise MouseDown, MouseUp, Click and DblClick in the
// orders each expectation lists.
TEST_F(ButtonInteraction, MouseEventsRaiseEventsAndClick) {
  EventLog log;
  QStringList& events = log.events;
  QObject::connect(&b, &Button::MouseDown, &log, &EventLog::mouseDown);
  QObject::connect(&b, &Button::MouseUp, &log, &EventLog::mouseUp);
  QObject::connect(&b, &Button::Click, &log, &EventLog::click);
  QObject::connect(&b, &Button::DblClick, &log, &EventLog::dblClick);

  mouse(&b, QEvent::MouseButtonPress, {10, 5}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(b.isPressed());
  mouse(&b, QEvent::MouseButtonRelease, {10, 5}, Qt::LeftButton);
  // Pixel (10, 5) is reported as 150, 75 twips; Click follows MouseUp only when the release lands
  // on the face.
  EXPECT_EQ(events, (QStringList{"down 1 150 75", "up 1", "click"}));

  // Released away from the face: no click.
  events.clear();
  mouse(&b, QEvent::MouseButtonPress, {10, 5}, Qt::LeftButton, Qt::LeftButton);
  // x 200 lies outside the 81 pixel width, so MouseUp is raised but Click is not.
  mouse(&b, QEvent::MouseButtonRelease, {200, 5}, Qt::LeftButton);
  EXPECT_EQ(events, (QStringList{"down 1 150 75", "up 1"}));

  // A double click: the second press raises DblClick and clicks no more.
  events.clear();
  mouse(&b, QEvent::MouseButtonPress, {10, 5}, Qt::LeftButton, Qt::LeftButton);
  mouse(&b, QEvent::MouseButtonRelease, {10, 5}, Qt::LeftButton);
  mouse(&b, QEvent::MouseButtonDblClick, {10, 5}, Qt::LeftButton, Qt::LeftButton);
  mouse(&b, QEvent::MouseButtonRelease, {10, 5}, Qt::LeftButton);
  // The expected list holds no MouseDown and no second click for the double click: DblClick stands
  // in for the second press, and its release raises MouseUp only.
  EXPECT_EQ(events, (QStringList{"down 1 150 75", "up 1", "click", "dblclick", "up 1"}));

  // The host's handler may change the button before the control looks at it.
  Button other;
  // The handler sets the button to 2 through its reference before the control acts on it, so a
  // left press is handled as a right one and leaves the button unpressed.
  QObject::connect(&other, &Button::MouseDown, [](int& button, int&, float&, float&) { button = 2; });
  other.faceMouseDown(1, 0, 30, 30);
  EXPECT_FALSE(other.isPressed());
}

// Key events sent straight to the button: every key raises KeyDown and KeyUp, KeyPress only when
// the key carries text and Alt is not held, and Click only for Return and Space, between KeyPress
// and KeyUp.
TEST_F(ButtonInteraction, OnlySpaceAndEnterClickButEveryCharacterIsRaised) {
  EventLog log;
  QStringList& events = log.events;
  QObject::connect(&b, &Button::KeyDown, &log, &EventLog::keyDown);
  QObject::connect(&b, &Button::KeyPress, &log, &EventLog::keyPress);
  QObject::connect(&b, &Button::KeyUp, &log, &EventLog::keyUp);
  QObject::connect(&b, &Button::Click, &log, &EventLog::click);

  key(&b, Qt::Key_Return, QStringLiteral("\r"));
  key(&b, Qt::Key_Space, QStringLiteral(" "));
  key(&b, Qt::Key_A, QStringLiteral("a"));
  key(&b, Qt::Key_Escape, QStringLiteral("\x1b"));
  key(&b, Qt::Key_F5, QString());                                    // no character
  key(&b, Qt::Key_S, QStringLiteral("s"), Qt::AltModifier);          // an access key, not a character
  // KeyPress reports the typed character (97 for "a") while KeyDown and KeyUp report the key code
  // (65); with Alt held the shift argument is 4 and no KeyPress follows, and F5, having no text,
  // raises none either.
  EXPECT_EQ(events, (QStringList{"down 13 0", "press 13", "click", "up 13",  //
                                 "down 32 0", "press 32", "click", "up 32",  //
                                 "down 65 0", "press 97", "up 65",           //
                                 "down 27 0", "press 27", "up 27",           //
                                 "down 116 0", "up 116",                    //
                                 "down 83 4", "up 83"}));
}

// Tabbed to, a button shows the focus; Escape or a letter typed at it runs
// nothing, Space and Enter click it.
TEST_F(ButtonInteraction, AButtonTabbedToShowsTheFocusAndOnlySpaceOrEnterClicksIt) {
  // Real input goes to an active window, so the focus truly moves from the line edit to the button
  // by Tab and away again by Backtab.
  QWidget window;
  auto* box = new QLineEdit(&window);
  box->setObjectName("box");
  auto* ok = new Button(QStringLiteral("Ok"), &window);
  ok->setObjectName("cmdOk");
  ok->move(0, 40);
  QSignalSpy clicks(ok, &Button::Click);
  // ASSERT, since real key strokes reach the window only once it is shown and active.
  ASSERT_TRUE(realinput::showActive(&window));
  box->setFocus();
  realinput::tab();
  ASSERT_EQ(realinput::focusedName(), "cmdOk");
  EXPECT_TRUE(ok->showsFocus());
  // Escape and a typed letter reach the focused button but must not click it.
  realinput::escape();
  realinput::type("x");
  EXPECT_EQ(clicks.count(), 0);
  realinput::key(Qt::Key_Space);
  EXPECT_EQ(clicks.count(), 1);
  realinput::enter();
  EXPECT_EQ(clicks.count(), 2);
  realinput::backtab();
  EXPECT_FALSE(ok->showsFocus());
}

// faceGotFocus and faceLostFocus drive the focus directly; losing the focus also unloads a tool
// tip the hover had shown.
TEST_F(ButtonInteraction, FocusRectangleFollowsTheFocus) {
  b.setToolTipTextEx(QStringLiteral("Tip"));
  b.faceGotFocus();
  EXPECT_TRUE(b.showsFocus());
  fire(b, Ev::MoveIn);
  ASSERT_NE(ToolTipWindow::loaded(), nullptr);
  b.faceLostFocus();
  EXPECT_FALSE(b.showsFocus());
  EXPECT_EQ(ToolTipWindow::loaded(), nullptr);
}

// ---------------------------------------------------------------- tool tip

TEST_F(ButtonInteraction, ToolTipShownUnderThePointer) {
  // The host sits at a known place on screen, so the tip's position can be checked against
  // placeToolTip.
  QWidget host;
  host.setGeometry(100, 100, 300, 200);
  auto* btn = new Button(&host);
  btn->setGeometry(20, 20, 81, 25);
  host.show();
  btn->setToolTipTextEx(QStringLiteral("Saves the instrument"));
  btn->setToolTipSeconds(10);
  // Colours are stored as given; the label colour check below shows the low byte is red, as
  // 0x000000FF yields QColor(255, 0, 0).
  btn->setToolTipBackCol(0x0000FFFF);
  btn->setToolTipForeCol(0x000000FF);
  btn->setToolTipHighlightCol(0x00FF0000);
  btn->setToolTipShadowCol(0x0000FF00);
  QFont face(QStringLiteral("DejaVu Serif"));
  face.setPointSize(20);
  // Only this font's family reaches the tip; the size stays the label's own 9.75 points, as
  // checked below.
  btn->setToolTipFont(face);

  btn->faceMouseMove(0, 0, 150, 75);  // pixel (10, 5)
  ToolTipWindow* tip = ToolTipWindow::loaded();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->objectName(), QStringLiteral("frmToolTips"));
  EXPECT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->lblTip->text(), QStringLiteral("Saves the instrument"));
  EXPECT_EQ(tip->lblTip->font().family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(tip->lblTip->font().pointSizeF(), 9.75);  // the label's own size
  EXPECT_EQ(tip->backColor(), 0x0000FFFFu);
  EXPECT_EQ(tip->lblTip->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(tip->LTop->borderColor, 0x00FF0000u);
  EXPECT_EQ(tip->LLeft->borderColor, 0x00FF0000u);
  EXPECT_EQ(tip->LRight->borderColor, 0x0000FF00u);
  EXPECT_EQ(tip->LBottom->borderColor, 0x0000FF00u);
  // ToolTipSeconds 10 starts the unload timer at 10000 ms.
  EXPECT_TRUE(tip->tmrUnload->isActive());
  EXPECT_EQ(tip->tmrUnload->interval(), 10000);

  // The tip's size in twips is the label's pixel size times 15, plus 120 across and 30 down; the
  // right and bottom border lines sit 10 twips in from that size, and the left line runs its full
  // height.
  const double w = tip->lblTip->width() * 15.0 + 120, h = tip->lblTip->height() * 15.0 + 30;
  EXPECT_EQ(tip->widthTwips(), w);
  EXPECT_EQ(tip->heightTwips(), h);
  EXPECT_EQ(tip->LRight->x1, int(w) - 10);
  EXPECT_EQ(tip->LBottom->y1, int(h) - 10);
  EXPECT_EQ(tip->LLeft->y2, int(h));
  // The expected place comes from the placement function fed the screen's available area, 15 twips
  // per pixel both ways, the pointer's global position and the tip size, so the tip's left and top
  // must match what it returns.
  const QPoint pointer = btn->mapToGlobal(QPoint(10, 5));
  const QRect area = btn->screen()->availableGeometry();
  const auto at = vel::btn::placeToolTip({area.left(), area.top(), area.left() + area.width(),
                                          area.top() + area.height()},
                                         15, 15, pointer, w, h);
  EXPECT_EQ(tip->leftTwips(), at.left);
  EXPECT_EQ(tip->topTwips(), at.top);
  // Spelled out once: the tip's top sits 30 pixels below the pointer, in twips.
  EXPECT_EQ(tip->topTwips(), (pointer.y() + 30) * 15.0);

  // Moving on the face leaves the tip where it is; leaving unloads it.
  btn->faceMouseMove(0, 0, 600, 200);
  EXPECT_EQ(ToolTipWindow::loaded(), tip);
  // x -15 twips is pixel -1, left of the face, so this move leaves.
  btn->faceMouseMove(0, 0, -15, 200);
  EXPECT_EQ(ToolTipWindow::loaded(), nullptr);
}

// A blank-only text loads no tip; with ToolTipSeconds 0 the tip's timer is not started, and a
// release unloads the tip.
TEST_F(ButtonInteraction, ToolTipLifeAndBlankTexts) {
  b.setToolTipTextEx(QStringLiteral("   "));
  fire(b, Ev::MoveIn);
  EXPECT_EQ(ToolTipWindow::loaded(), nullptr);
  fire(b, Ev::MoveOut);

  b.setToolTipTextEx(QStringLiteral("Tip"));
  b.setToolTipSeconds(0);
  fire(b, Ev::MoveIn);
  ASSERT_NE(ToolTipWindow::loaded(), nullptr);
  EXPECT_FALSE(ToolTipWindow::loaded()->tmrUnload->isActive());  // stays until unloaded otherwise
  fire(b, Ev::Up);
  EXPECT_EQ(ToolTipWindow::loaded(), nullptr);

  // When its timer ticks the tip goes, and the next one starts from the design.
  fire(b, Ev::MoveIn);
  ToolTipWindow* tip = ToolTipWindow::loaded();
  ASSERT_NE(tip, nullptr);
  // Starting the timer at 0 ms makes it fire on the next turns of the event loop; up to five turns
  // are allowed for the unload.
  tip->tmrUnload->start(0);
  for (int i = 0; i < 5 && ToolTipWindow::loaded(); ++i) QCoreApplication::processEvents();
  EXPECT_EQ(ToolTipWindow::loaded(), nullptr);
  // The unloaded tip is deleted later; flushing the deferred deletes makes sure the old tip object
  // is gone before load() is called.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A tip loaded afresh shows its design's text, colour and interval, not the values the button
  // set earlier.
  ToolTipWindow* fresh = ToolTipWindow::load();
  EXPECT_EQ(fresh->lblTip->text(), QStringLiteral("Start"));
  EXPECT_EQ(fresh->backColor(), 0x00C0C0C0u);
  EXPECT_EQ(fresh->tmrUnload->interval(), 0);
}

// ---------------------------------------------------------------- description

TEST_F(ButtonInteraction, DescriptionPrintedIntoTheNamedControl) {
  // The label sits in the same host and is found by the name given to ButDscrpCtrl.
  QWidget host;
  auto* status = new QLabel(QStringLiteral("ready"), &host);
  status->setObjectName(QStringLiteral("picStatus"));
  auto* btn = new Button(&host);
  btn->setButDscrpCtrl(QStringLiteral("picStatus"));
  btn->setButDescription(QStringLiteral("Saves the item"));
  btn->faceMouseMove(0, 0, 30, 30);
  EXPECT_EQ(status->text(), QStringLiteral("Saves the item"));
  // Leaving the face empties the label instead of putting back its earlier text.
  btn->faceMouseMove(0, 0, -15, 30);
  EXPECT_TRUE(status->text().isEmpty());

  // Blank descriptions print nothing on entering; leaving still wipes.
  status->setText(QStringLiteral("ready"));
  btn->setButDescription(QStringLiteral("   "));
  btn->faceMouseMove(0, 0, 30, 30);
  EXPECT_EQ(status->text(), QStringLiteral("ready"));
  // Losing the focus wipes the label too.
  btn->faceLostFocus();
  EXPECT_TRUE(status->text().isEmpty());

  // The name must match with its letter case.
  status->setText(QStringLiteral("ready"));
  // A lower-case name finds no control, so nothing is printed.
  btn->setButDscrpCtrl(QStringLiteral("picstatus"));
  btn->setButDescription(QStringLiteral("Saves the item"));
  // Moving off first makes the next move an entry, which is when the description is printed.
  btn->faceMouseMove(0, 0, -15, 30);
  btn->faceMouseMove(0, 0, 30, 30);
  EXPECT_EQ(status->text(), QStringLiteral("ready"));
}

// ---------------------------------------------------------------- about box

TEST_F(ButtonInteraction, AboutBoxClosesOnAClick) {
  // Set by the handler, so the test can prove the modal handler actually ran.
  bool checked = false;
  // The seam hands the about box to this handler by its name; the handler checks the box's design
  // and that a press on the label hides the box.
  vel::seam::pushModalHandler(QStringLiteral("dlgAbout"), [&](QWidget* w) {
    auto* label = w->findChild<QLabel*>(QStringLiteral("Label3"));
    EXPECT_NE(label, nullptr);
    if (!label) return 0;
    EXPECT_EQ(label->text(), QStringLiteral("Vandrel"));
    EXPECT_EQ(label->font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(label->font().pointSizeF(), 14.25);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(0x06, 0x4F, 0x80));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(w->size(), QSize(298, 131));
    EXPECT_TRUE(w->isVisible());
    mouse(label, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    checked = true;
    return 0;
  });
  b.ShowAboutBox();
  EXPECT_TRUE(checked);
  // The seam records each modal shown; here that is only the about box.
  EXPECT_EQ(vel::seam::shownModals(), QStringList{QStringLiteral("dlgAbout")});

  // Outside the seam, a press on the box itself, away from the label, hides it as well.
  vel::AboutBox box;
  box.show();
  mouse(&box, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(box.isVisible());
}

// ---------------------------------------------------------------- sounds

TEST(ButtonSounds, RealPlayerIsSilentWithoutAFileOrADevice) {
  // With no player set, PlayWave goes to the real player; the test passes by not crashing on an
  // empty path, a missing file or a file that is not a wave.
  vel::setSoundPlayer(nullptr);
  vel::PlayWave(QString());
  vel::PlayWave(QStringLiteral("/no/such/file.wav"));
  // The temporary folder and its file are removed when dir goes out of scope.
  auto dir = std::make_unique<QTemporaryDir>();
  QFile junk(dir->filePath(QStringLiteral("junk.wav")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a wave file");
  junk.close();
  vel::PlayWave(junk.fileName());
  // Runs queued events before the test ends, so anything PlayWave queued also runs.
  QCoreApplication::processEvents();
  SUCCEED();
}

// Unset sound paths are never passed to the player, yet the press still records a played click.
TEST(ButtonSounds, EmptyPathsNeverReachThePlayer) {
  FakePlayer fake;
  vel::setSoundPlayer(&fake);
  Button b;  // no SoundClick or SoundOver, as on every window
  b.faceMouseMove(0, 0, 30, 30);
  b.faceMouseDown(1, 0, 30, 30);
  vel::setSoundPlayer(nullptr);
  EXPECT_TRUE(fake.played.isEmpty());
  EXPECT_TRUE(b.clickPlayed());
}

}  // namespace
