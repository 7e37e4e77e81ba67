// The entry cell, the completing pick list, the key codes and Enter moving
// on: what the certificate and R&R windows build their fields from.
#include "app/core/clock.h"
#include "app/core/shown_text.h"
#include "app/ui/input/entry_cell.h"
#include "app/ui/pick_list.h"
#include "app/ui/placement.h"
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

using namespace vel;

namespace {

void press(QWidget* w, int key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent down(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &up);
}

void type(QWidget* w, const QString& text) {
  for (QChar c : text) press(w, c.toUpper().unicode(), QString(c));
}

void focus(QWidget* w, bool in) {
  QFocusEvent e(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w, &e);
}

class EntryWidgets : public testenv::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window.resize(400, 300);
    first = new EntryCell(&window);
    first->setObjectName("first");
    list = new PickList(&window);
    list->setObjectName("list");
    last = new EntryCell(&window);
    last->setObjectName("last");
    // One under the other, as a user sees them: each can be clicked.
    list->move(0, 40);
    last->move(0, 100);
    ASSERT_TRUE(realinput::showActive(&window));
  }
  // The window's own focus, where its keys go once it has the keyboard, once
  // the queued moves have run.
  QString focused() {
    QApplication::processEvents();
    return window.focusWidget() ? window.focusWidget()->objectName() : QString();
  }
  QWidget window;
  EntryCell* first;
  PickList* list;
  EntryCell* last;
};

TEST(KeyCodes, FullStopIsNeverTheDeleteCode) {
  const struct {
    int key;
    Qt::KeyboardModifiers mods;
    int code;
  } cases[] = {
      {Qt::Key_Period, Qt::NoModifier, keys::kPeriod},
      {Qt::Key_Period, Qt::KeypadModifier, keys::kDecimal},
      {Qt::Key_Delete, Qt::NoModifier, keys::kDelete},
      {Qt::Key_Return, Qt::NoModifier, keys::kEnter},
      {Qt::Key_Enter, Qt::KeypadModifier, keys::kEnter},
      {Qt::Key_D, Qt::ControlModifier, keys::kD},
      {Qt::Key_5, Qt::NoModifier, 53},
      {Qt::Key_5, Qt::KeypadModifier, 101},
  };
  for (const auto& c : cases) {
    QKeyEvent e(QEvent::KeyRelease, c.key, c.mods);
    EXPECT_EQ(keys::keyCode(&e), c.code) << c.key;
  }
  QKeyEvent ctrlShift(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(keys::shiftState(&ctrlShift), keys::kCtrlMask | keys::kShiftMask);
  EXPECT_EQ(twipsRect(150, 300, 1500, 15), QRect(10, 20, 100, 1));
}

TEST_F(EntryWidgets, FiltersTakeOnlyTheirCharacters) {
  first->setFilter(EntryCell::Filter::Reading);
  type(first, "1a2.-5/x");
  EXPECT_EQ(first->text(), "12.-5");
  press(first, Qt::Key_Backspace, "\b");
  EXPECT_EQ(first->text(), "12.-");
  last->setFilter(EntryCell::Filter::Date);
  type(last, "1/2.a-2026");
  EXPECT_EQ(last->text(), "1/22026");
  press(last, Qt::Key_C, "\x03", Qt::ControlModifier);  // Ctrl+C copies: it types nothing
  EXPECT_EQ(last->text(), "1/22026");
}

TEST_F(EntryWidgets, CtrlDPutsTodayAndLeavingFormatsNumbers) {
  last->setFilter(EntryCell::Filter::Date);
  last->setTodayKey(true);
  last->setText("garbage");
  press(last, Qt::Key_D, "\x04", Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(last->text(), "14/12/2026");  // the fixed clock of the window tests
  press(first, Qt::Key_D, "\x04", Qt::ControlModifier);  // not asked for: nothing
  EXPECT_EQ(first->text(), "");

  QSignalSpy leaves(first, &EntryCell::left);
  const struct {
    EntryCell::Format format;
    const char* typed;
    const char* after;
  } cases[] = {
      {EntryCell::Format::Fixed4, "5", "5.0000"},
      {EntryCell::Format::Fixed4, " 0.1234567 ", "0.1235"},
      {EntryCell::Format::Fixed4, "12.5", "12.5000"},
      {EntryCell::Format::Fixed4, "-0.00005", "-0.0001"},
      {EntryCell::Format::Fixed4, "abc", "abc"},
      {EntryCell::Format::Fixed4, "   ", ""},
      {EntryCell::Format::Fixed4KeepBlank, "   ", "   "},
      {EntryCell::Format::None, "5", "5"},
  };
  for (const auto& c : cases) {
    first->setFormat(c.format);
    first->setText(c.typed);
    first->setModified(true);  // as the user typed it
    focus(first, false);
    EXPECT_EQ(first->text(), c.after) << c.typed;
    EXPECT_TRUE(first->leftEdited());
  }
  EXPECT_EQ(leaves.count(), int(std::size(cases)));
  // A value the program put in, left as it was, stays as it reads.
  first->setFormat(EntryCell::Format::Fixed4);
  for (const char* stored : {"5.001", "   "}) {
    first->setText(stored);
    focus(first, false);
    EXPECT_EQ(first->text(), stored);
    EXPECT_FALSE(first->leftEdited());
  }

  first->setText("0000.0000");
  focus(first, true);
  EXPECT_EQ(first->selectedText(), "0000.0000");
}

TEST_F(EntryWidgets, ASecondDecimalPointComesOffAsItsKeyComesUp) {
  first->setFilter(EntryCell::Filter::Reading);
  first->setSingleDecimalPoint(true);
  type(first, "1.5.");
  EXPECT_EQ(first->text(), "1.5");
  EXPECT_EQ(first->cursorPosition(), 3);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier, ".");
  QApplication::sendEvent(first, &down);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Period, Qt::KeypadModifier, ".");
  QApplication::sendEvent(first, &up);
  EXPECT_EQ(first->text(), "1.5");
  // Delete (46) is no decimal point: nothing is taken off.
  first->setText("2.");
  first->setCursorPosition(0);
  QKeyEvent del(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(first, &del);
  EXPECT_EQ(first->text(), "2.");
}

// A "," (the comma key, or the keypad's decimal key under a comma locale) in
// a number cell is the decimal point, under the same one-point rule.
TEST_F(EntryWidgets, ACommaTypedIntoANumberCellIsTheDecimalPoint) {
  first->setFilter(EntryCell::Filter::Reading);  // a reading cell of the instrument window
  first->setFormat(EntryCell::Format::Fixed4);
  first->setSingleDecimalPoint(true);
  last->setFormat(EntryCell::Format::Fixed4KeepBlank);  // a number box of the gauge window
  ASSERT_TRUE(realinput::activate(&window));
  realinput::click(first);
  realinput::type("10,25,");
  EXPECT_EQ(first->text(), "10.25");
  realinput::ctrl(Qt::Key_A);
  realinput::type("10");
  realinput::key(Qt::Key_Comma, Qt::KeypadModifier);
  realinput::type("5");
  realinput::key(Qt::Key_Comma, Qt::KeypadModifier);
  EXPECT_EQ(first->text(), "10.5");
  realinput::click(last);
  EXPECT_EQ(first->text(), "10.5000");
  realinput::type("10,25");
  realinput::click(first);
  EXPECT_EQ(last->text(), "10.2500");
}

TEST_F(EntryWidgets, EnterMovesOnAndNeverReachesTheBox) {
  first->setFocus();
  ASSERT_EQ(focused(), "first");
  first->setText("7");
  press(first, Qt::Key_Return, "\r");
  EXPECT_EQ(first->text(), "7");
  EXPECT_EQ(focused(), "list");

  QLineEdit plain(&window);
  plain.setObjectName("plain");
  plain.show();
  enterMovesOn(&plain);
  plain.setFocus();
  press(&plain, Qt::Key_Enter, "\r", Qt::KeypadModifier);
  EXPECT_EQ(focused(), "first");  // round the tab order
}

// An entry longer than a list shows drops down by its start (what the list
// lays out and sizes stays short); chosen, it is taken whole.
TEST_F(EntryWidgets, APickListShowsALongEntryByItsStartAndTakesItWhole) {
  const QString longEntry = "S" + QString(20000, QLatin1Char('s'));
  list->setEntries({"short", longEntry});
  auto* d = qobject_cast<QStyledItemDelegate*>(list->itemDelegate());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->displayText(longEntry, QLocale()), longEntry.left(vel::fmt::kShownCharacters) + QChar(0x2026));
  EXPECT_EQ(d->displayText(QStringLiteral("short"), QLocale()), QStringLiteral("short"));
  list->setCurrentIndex(1);
  EXPECT_EQ(list->currentText(), longEntry);
  EXPECT_EQ(list->entries().value(1), longEntry);
}

TEST_F(EntryWidgets, PickListSearchStartsAtTheSecondEntryAndTriesTheFirstLast) {
  const QStringList entries{"Bore", "Bar", "bolt", "Gap"};
  EXPECT_EQ(PickList::findEntry(entries, "bo"), 2);
  EXPECT_EQ(PickList::findEntry(entries, "BOR"), 0);
  EXPECT_EQ(PickList::findEntry(entries, "b"), 1);
  EXPECT_EQ(PickList::findEntry(entries, "x"), -1);
  EXPECT_EQ(PickList::findEntry({}, "x"), -1);

  list->setSortedEntries(true);
  list->setEntries({"mm", "Inch", "cm"});
  EXPECT_EQ(list->entries(), (QStringList{"cm", "Inch", "mm"}));
}

namespace {

// The order a sorted list keeps, one comparison at a time: what each entry
// added on its own gets.
QStringList sortedOneByOne(QStringList entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  return entries;
}

}  // namespace

// A sorted list is sorted once, by its entries folded once: the order is
// that of QString::compare() with the letter case ignored, entries equal so
// in the order they came, for letters that fold to other letters (Kelvin
// sign, long s, sharp s), surrogate pairs that fold (Deseret) and lone
// surrogates; and entries added one by one take the same places.
TEST_F(EntryWidgets, ASortedListKeepsTheOrderOfTheComparisonWithTheLetterCaseIgnored) {
  const QString bmp[] = {"a", "A", "k", "K", "s", "S", "z", " ", "0", "\u00e9", "\u00c9", "\u00df", "\u1e9e",
                         "\u212a", "\u017f", "\ufeff", "\u0130", "\u0131", "\uffff"};
  const QString beyond[] = {QString::fromUcs4(U"\U00010400"), QString::fromUcs4(U"\U00010428"),
                            QString(QChar(0xD801)), QString(QChar(0xDC00)), QString::fromUcs4(U"\U0001F600")};
  for (const bool pairs : {false, true}) {
    QRandomGenerator rng(pairs ? 7 : 3);
    for (int round = 0; round < 40; ++round) {
      QStringList entries;
      for (int e = 0; e < 60; ++e) {
        QString t;
        for (int n = int(rng.bounded(4)); n >= 0; --n)
          t += pairs && rng.bounded(3) == 0 ? beyond[rng.bounded(int(std::size(beyond)))]
                                             : bmp[rng.bounded(int(std::size(bmp)))];
        entries << t;
      }
      SCOPED_TRACE(entries.join(QLatin1Char('|')).toStdString());
      const QStringList expected = sortedOneByOne(entries);
      EXPECT_EQ(PickList::sortedEntries(entries), expected);
      PickList oneByOne;
      oneByOne.setSortedEntries(true);
      for (const QString& e : entries) oneByOne.addEntry(e);
      EXPECT_EQ(oneByOne.entries(), expected);
    }
  }
}

// A sorted list finds by halving what a search of its entries in turn
// finds: the entry that typing a text completes to (the first from the
// second on that begins with it, letter case ignored, the first tried last),
// and a text whole, in its letter case or any; so it does after entries are
// added one by one, and after the box's own calls put entries out of order.
TEST_F(EntryWidgets, ASortedListFindsByHalvingWhatASearchInTurnFinds) {
  const QString units[] = {"a", "A", "b", "B", "k", "K", "s", "S", " ", "0", "\u00df", "\u1e9e", "\u212a", "\u017f",
                           "\ufeff", "\u0130", "\u0131", "\u00e9", "\u00c9", QString::fromUcs4(U"\U00010400"),
                           QString::fromUcs4(U"\U00010428"), QString(QChar(0xD801))};
  const Qt::MatchFlags flags[] = {Qt::MatchExactly | Qt::MatchCaseSensitive, Qt::MatchFixedString,
                                  Qt::MatchFixedString | Qt::MatchCaseSensitive};
  QRandomGenerator rng(5);
  auto randomText = [&](int most) {
    QString t;
    for (int n = int(rng.bounded(most)); n >= 0; --n) t += units[rng.bounded(int(std::size(units)))];
    return t;
  };
  for (int round = 0; round < 30; ++round) {
    PickList sorted;
    sorted.setSortedEntries(true);
    QStringList entries;
    for (int e = int(rng.bounded(40)); e >= 0; --e) entries << randomText(4);
    if (round % 3 == 1) {
      for (const QString& e : entries) sorted.addEntry(e);
    } else {
      sorted.setEntries(entries);
    }
    if (round % 3 == 2)  // out of order now
      for (int k = 0; k < 5; ++k) sorted.insertItem(int(rng.bounded(sorted.count() + 1)), randomText(3));
    SCOPED_TRACE(sorted.entries().join(QLatin1Char('|')).toStdString());
    QComboBox items;
    items.addItems(sorted.entries());
    for (int probe = 0; probe < 40; ++probe) {
      QString text = randomText(3);
      if (probe % 2 && sorted.count()) {
        // The start of an entry, in another letter case.
        const QString entry = sorted.itemText(int(rng.bounded(sorted.count())));
        text = entry.left(qsizetype(rng.bounded(int(entry.size()) + 1)));
        text = rng.bounded(2) ? text.toUpper() : text.toLower();
      }
      SCOPED_TRACE(text.toStdString());
      EXPECT_EQ(sorted.entryBeginningWith(text), PickList::findEntry(sorted.entries(), text));
      for (const Qt::MatchFlags f : flags) EXPECT_EQ(sorted.findText(text, f), items.findText(text, f)) << int(f);
    }
  }
}

// 200,000 entries fill a sorted list in one pass: sorted with n log n
// comparisons (an entry placed by a scan of the list would take some
// 10,000,000,000), and, arriving in order, with one look at each.
TEST_F(EntryWidgets, ASortedListOfManyEntriesFillsWithNLogNComparisons) {
  constexpr int n = 200000;
  QStringList entries;
  entries.reserve(n);
  for (int i = 0; i < n; ++i) {
    const int k = int((qint64(i) * 7919) % n);
    const QString t = QStringLiteral("Std %1").arg(k, 6, 10, QLatin1Char('0'));
    entries << (k % 2 ? t.toUpper() : t);
  }
  list->setSortedEntries(true);
  list->setEditText("std 100000");
  quint64 before = PickList::comparisonsSoFar();
  list->setEntries(entries);
  const quint64 compared = PickList::comparisonsSoFar() - before;
  EXPECT_LE(compared, quint64(2 * n * std::log2(double(n))));
  const QStringList sorted = sortedOneByOne(entries);
  ASSERT_EQ(list->count(), n);
  EXPECT_EQ(list->itemText(0), sorted.first());
  EXPECT_EQ(list->itemText(n / 2), sorted.at(n / 2));
  EXPECT_EQ(list->itemText(n - 1), sorted.last());
  EXPECT_EQ(list->currentText(), "std 100000");  // the value shown is kept
  before = PickList::comparisonsSoFar();
  list->setEntries(sorted);
  EXPECT_EQ(PickList::comparisonsSoFar() - before, quint64(n - 1));
  EXPECT_EQ(list->itemText(n - 1), sorted.last());
}

// A pick list holds its entries in one compact store of their texts: through
// the box's own calls (items added, put between, renamed, taken out, the
// list emptied) it holds what a box of one item per entry holds, and finds
// a text (whole, in its letter case or any, from a row on and round) as
// that box finds it; an entry longer than a block of the store, and empty
// entries, are held whole.
TEST_F(EntryWidgets, APickListHoldsAndFindsItsEntriesAsABoxOfItemsDoes) {
  const QString texts[] = {"", "a", "A", "ab", "Ab", "aB", "b", "STD 1", "std 1", "\u00df", "\u1e9e", "s", "\u017f",
                           "\ufeffa", "\u212a", "k", "K"};
  const QString longTexts[] = {QString(1100000, QLatin1Char('L')), QString(1100000, QLatin1Char('l'))};
  const Qt::MatchFlags flags[] = {Qt::MatchExactly, Qt::MatchExactly | Qt::MatchCaseSensitive, Qt::MatchFixedString,
                                  Qt::MatchFixedString | Qt::MatchCaseSensitive, Qt::MatchFixedString | Qt::MatchWrap,
                                  Qt::MatchExactly | Qt::MatchWrap};
  QComboBox items;
  items.setEditable(true);
  PickList pick;
  auto rows = [](const QComboBox& box) {
    QStringList out;
    for (int i = 0; i < box.count(); ++i) out << box.itemText(i);
    return out;
  };
  QRandomGenerator rng(11);
  auto text = [&] { return texts[rng.bounded(int(std::size(texts)))]; };
  for (int step = 0; step < 300; ++step) {
    const QString t = text();
    const int at = int(rng.bounded(items.count() + 1));
    switch (rng.bounded(12)) {
      case 0: items.insertItem(at, t); pick.insertItem(at, t); break;
      case 1:
        if (items.count()) {
          items.removeItem(at % items.count());
          pick.removeItem(at % pick.count());
        }
        break;
      case 2:
        if (items.count()) {
          items.setItemText(at % items.count(), t);
          pick.setItemText(at % pick.count(), t);
        }
        break;
      case 3: {
        const QStringList some{t, text(), text()};
        items.addItems(some);
        pick.addItems(some);
        break;
      }
      case 4:
        if (rng.bounded(4) == 0) {
          items.clear();
          pick.clear();
        }
        break;
      default: items.addItem(t); pick.addItem(t);
    }
    ASSERT_EQ(rows(pick), rows(items)) << step;
    const QString probe = text();
    for (const Qt::MatchFlags f : flags) {
      EXPECT_EQ(pick.findText(probe, f), items.findText(probe, f)) << step << " flags " << int(f);
      if (items.count() == 0) continue;
      const int from = int(rng.bounded(items.count()));
      auto found = [&](const QComboBox& box) {
        QList<int> out;
        for (const QModelIndex& i : box.model()->match(box.model()->index(from, 0), Qt::DisplayRole, probe, -1, f))
          out << i.row();
        return out;
      };
      EXPECT_EQ(found(pick), found(items)) << step << " flags " << int(f) << " from " << from;
    }
  }
  EXPECT_EQ(pick.entries(), rows(items));
  // Texts longer than a block of the store, between short ones.
  const QStringList withLong{"a", longTexts[0], "", "b", longTexts[1], "c"};
  pick.setEntries(withLong);
  EXPECT_TRUE(pick.entries() == withLong);
  EXPECT_EQ(pick.findText(longTexts[1], Qt::MatchExactly | Qt::MatchCaseSensitive), 4);
  EXPECT_EQ(pick.findText(longTexts[1], Qt::MatchFixedString), 1);
  EXPECT_EQ(pick.findText("c", Qt::MatchFixedString), 5);
}

TEST_F(EntryWidgets, TypingCompletesFromTheListWhileItHasTheFocus) {
  list->setEntries({"Assembly", "Press shop", "Paint"});
  list->setFocus();
  ASSERT_EQ(focused(), "list");
  EXPECT_TRUE(list->autoFill());
  EXPECT_TRUE(list->view()->isVisible());  // dropped down on the focus
  // A key typed into the dropped list goes to the text.
  QKeyEvent p(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, "p");
  QApplication::sendEvent(list->view(), &p);
  EXPECT_FALSE(list->view()->isVisible());
  EXPECT_EQ(list->currentText(), "press shop");
  // The focus coming back from the closed drop-down does not drop it again.
  QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
  QApplication::sendEvent(list, &back);
  EXPECT_FALSE(list->view()->isVisible());
  list->setEditText("p");
  type(list, "a");
  EXPECT_EQ(list->currentText(), "paint");  // typed part as typed, the rest from the entry
  EXPECT_EQ(list->lineEdit()->selectedText(), "int");
  type(list, "x");
  EXPECT_EQ(list->currentText(), "pax");  // no entry: the text stays as typed
  press(list, Qt::Key_Backspace, "\b");
  EXPECT_EQ(list->currentText(), "pa");
}

// Typed through the platform: a completed value takes the entry's own text
// once it is completed (on Tab, Enter or leaving), not the letter case typed.
TEST_F(EntryWidgets, ACompletedValueTakesTheEntrysOwnText) {
  list->setEntries({"Assembly", "FIT FOR USE", "Micrometer", "SCRAP", "Scrap"});
  ASSERT_TRUE(realinput::showActive(&window));
  const struct {
    const char* typed;
    int finish;  // the key that completes it
    const char* whileTyping;
    const char* value;
    const char* focusAfter;
  } cases[] = {
      {"fit", Qt::Key_Tab, "fit FOR USE", "FIT FOR USE", "last"},
      {"mic", Qt::Key_Return, "micrometer", "Micrometer", "list"},  // the first Enter ends completion
      {"assembly", Qt::Key_Tab, "assembly", "Assembly", "last"},
      {"scr", Qt::Key_Tab, "scrAP", "SCRAP", "last"},  // the entry the search found
      {"pax", Qt::Key_Tab, "pax", "pax", "last"},  // no entry: as typed
  };
  for (const auto& c : cases) {
    first->setFocus();
    ASSERT_EQ(realinput::focusedName(), "first");
    realinput::tab();
    ASSERT_TRUE(list->view()->isVisible()) << c.typed << " " << realinput::focusedName().toStdString();
    realinput::type(QString::fromLatin1(c.typed));
    EXPECT_EQ(list->currentText(), QString::fromLatin1(c.whileTyping)) << c.typed;
    realinput::key(c.finish);
    EXPECT_EQ(list->currentText(), QString::fromLatin1(c.value)) << c.typed;
    EXPECT_EQ(realinput::focusedName(), QString::fromLatin1(c.focusAfter)) << c.typed;
  }
}

// The window losing the keyboard and getting it back while a value is typed
// (another window in front a moment; the platform telling the window late
// that it has the keyboard again, a key typed at once coming first, as after
// a dropped list closed on a busy machine): each key lands where it was
// typed, and leaving the list keeps the value typed.
TEST_F(EntryWidgets, TypingGoesOnWhereItWasWhenTheWindowGetsTheKeyboardBack) {
  list->setEntries({"Assembly", "FIT FOR USE", "Micrometer", "Scrap"});
  QWidget other;
  other.setObjectName("other");
  other.resize(200, 100);
  ASSERT_TRUE(realinput::showActive(&other));
  ASSERT_TRUE(realinput::activate(&window));
  enum class Leave { Tab, Enter, Click };
  const struct {
    const char* before;  // typed before the window loses the keyboard
    bool keyFirst;       // the next key reaches the window before it hears it is back
    const char* after;
    Leave leave;
    const char* value;
    const char* focusAfter;
  } cases[] = {
      {"pa", false, "x", Leave::Tab, "pax", "last"},
      {"p", true, "ax", Leave::Tab, "pax", "last"},
      {"qu", true, "ip", Leave::Enter, "quip", "list"},  // the first Enter ends completion
      {"xy", true, "zw", Leave::Click, "xyzw", "last"},
  };
  for (const auto& c : cases) {
    first->setFocus();
    ASSERT_EQ(realinput::focusedName(), "first");
    realinput::tab();
    ASSERT_TRUE(list->view()->isVisible()) << c.before;
    realinput::type(QString::fromLatin1(c.before));
    ASSERT_TRUE(realinput::activate(&other)) << c.before;
    QString after = QString::fromLatin1(c.after);
    if (c.keyFirst) {
      realinput::keyToWindow(&window, Qt::Key_A + (after[0].unicode() - 'a'));
      after.remove(0, 1);
    }
    ASSERT_TRUE(realinput::activate(&window)) << c.before;
    ASSERT_EQ(realinput::focusedName(), "list") << c.before;
    realinput::type(after);
    switch (c.leave) {
      case Leave::Tab: realinput::tab(); break;
      case Leave::Enter: realinput::enter(); break;
      case Leave::Click: realinput::click(last); break;
    }
    EXPECT_EQ(list->currentText(), QString::fromLatin1(c.value)) << c.before << "|" << c.after;
    EXPECT_EQ(realinput::focusedName(), QString::fromLatin1(c.focusAfter)) << c.before << "|" << c.after;
  }
}

// A value the window puts in while the user is not in the list shows from
// its start: the window hidden with the focus in the list, or the focus
// moved on while another window was in front.
TEST_F(EntryWidgets, AValuePutInWhileTheListIsNotVisitedShowsFromItsStart) {
  list->setEntries({"Assembly", "Paint"});
  QWidget other;
  other.setObjectName("other");
  other.resize(200, 100);
  for (const bool hidden : {false, true}) {  // the window hidden last
    ASSERT_TRUE(realinput::activate(&window));
    first->setFocus();
    realinput::tab();
    realinput::escape();
    ASSERT_EQ(realinput::focusedName(), "list");
    if (hidden) {
      window.hide();
    } else {
      ASSERT_TRUE(realinput::showActive(&other));
      last->setFocus();
    }
    showListValue(list, QStringLiteral("Paint and lacquer shop, second floor"));
    EXPECT_EQ(list->lineEdit()->cursorPosition(), 0) << hidden;
  }
}

// While the list is down: Tab closes it and moves on (Shift+Tab back), the
// editing keys edit the text, and the text is whole selected whether the list
// was entered by Tab or by a click, so that typing replaces it.
TEST_F(EntryWidgets, TabLeavesADroppedListAndTypingReplacesItsText) {
  list->setEntries({"Quality", "Assembly", "Paint"});
  list->setEditText("Quality");
  ASSERT_TRUE(realinput::activate(&window));
  first->setFocus();
  realinput::tab();
  ASSERT_TRUE(list->view()->isVisible());
  EXPECT_EQ(list->lineEdit()->selectedText(), "Quality");
  realinput::tab();
  EXPECT_EQ(realinput::focusedName(), "last");
  EXPECT_FALSE(list->view()->isVisible());
  realinput::backtab();
  ASSERT_TRUE(list->view()->isVisible());
  realinput::backtab();
  EXPECT_EQ(realinput::focusedName(), "first");

  realinput::tab();
  realinput::key(Qt::Key_End);
  realinput::backspace();
  realinput::key(Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(list->lineEdit()->selectedText(), "Qualit");
  realinput::del();
  EXPECT_EQ(list->currentText(), "");

  list->setEditText("Quality");
  realinput::click(last);
  realinput::click(list->lineEdit());
  ASSERT_TRUE(list->view()->isVisible());  // entered, it drops
  EXPECT_EQ(list->lineEdit()->selectedText(), "Quality");
  realinput::ctrl(Qt::Key_A);
  realinput::type("ass");
  EXPECT_EQ(list->currentText(), "assembly");
  realinput::tab();
  EXPECT_EQ(list->currentText(), "Assembly");
  EXPECT_EQ(realinput::focusedName(), "last");
}

// The list drops when the focus is brought to it, not when its window is
// activated again with the focus still in it (the user coming back from
// another window): the keys typed then go to the text.
TEST_F(EntryWidgets, TheListDropsWhenTheFocusIsBroughtNotWhenItsWindowComesBack) {
  list->setEntries({"Assembly", "Paint"});
  first->setFocus();
  ASSERT_EQ(realinput::focusedName(), "first");
  realinput::tab();
  ASSERT_TRUE(list->view()->isVisible());
  realinput::escape();
  ASSERT_FALSE(list->view()->isVisible());
  ASSERT_EQ(realinput::focusedName(), "list");

  QWidget other;
  other.setObjectName("other");
  other.resize(200, 100);
  ASSERT_TRUE(realinput::showActive(&other));
  ASSERT_TRUE(realinput::activate(&window));
  EXPECT_EQ(realinput::focusedName(), "list");
  EXPECT_FALSE(list->view()->isVisible());
}

// Typed through the platform: the first Enter after the focus is brought to
// the list ends completion and stays, what is typed next is not completed,
// and the second Enter moves on; in FirstEnter mode the first Enter moves on.
// The window losing the keyboard and getting it back in between (the user
// going to another window and back; the platform handing it back a moment
// after the dropped list has closed) is no new visit: completion stays ended.
TEST_F(EntryWidgets, SecondEnterMovesOnFirstEnterModeMovesAtOnce) {
  list->setEntries({"Assembly", "Paint"});
  const struct {
    const char* name;
    bool windowLeftAndBack;
  } cases[] = {{"straight on", false}, {"the window left and come back", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list->setEditText(QString());
    first->setFocus();
    ASSERT_EQ(focused(), "first");
    realinput::tab();
    ASSERT_TRUE(list->view()->isVisible());
    realinput::enter();  // closes the list, ends completion, stays
    EXPECT_FALSE(list->view()->isVisible());
    EXPECT_EQ(focused(), "list");
    EXPECT_FALSE(list->autoFill());
    if (c.windowLeftAndBack) {
      QWidget other;
      other.resize(200, 100);
      ASSERT_TRUE(realinput::showActive(&other));
      ASSERT_TRUE(realinput::activate(&window));
      ASSERT_EQ(focused(), "list");
    }
    realinput::type("as");
    EXPECT_EQ(list->currentText(), "as");  // no completion after that Enter
    realinput::enter();
    EXPECT_EQ(focused(), "last");
  }

  list->setEnterMode(PickList::EnterMode::FirstEnter);
  first->setFocus();
  ASSERT_EQ(focused(), "first");
  realinput::tab();
  ASSERT_TRUE(list->view()->isVisible());
  realinput::enter();
  EXPECT_EQ(focused(), "last");
  EXPECT_FALSE(list->autoFill());
}

}  // namespace
