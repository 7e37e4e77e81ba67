// The list of a table's values (EntryList): its rows, all of one size, are
// as wide as its widest entry as shown, wherever that entry stands; each
// entry is the value as it came.
#include "app/ui/entry_list.h"

#include "app/core/shown_text.h"
#include "app/ui/shown_start.h"
#include "tests/support/window_test.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>

#include <gtest/gtest.h>

using namespace vel;

namespace {

class EntryListTest : public testenv::WindowTest {
 protected:
  // The width of the rows once the list is on the screen with `entries`.
  int rowWidth(const QStringList& entries) {
    list.setEntries(entries);
    QApplication::processEvents();
    return list.entryRect(0).width();
  }
  int advance(const QString& text) const { return QFontMetrics(list.font()).horizontalAdvance(text); }
  // The width a row of its own, measured alone, would take to show the entry.
  int ownWidth(int row) {
    const ShownStartDelegate alone;
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.widget = &list;
    option.font = list.font();
    return alone.sizeHint(option, list.model()->index(row, 0)).width();
  }
  int margin() const { return list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1; }

  void SetUp() override {
    WindowTest::SetUp();
    list.resize(150, 120);
    list.show();
    QApplication::processEvents();
  }

  EntryList list;
};

const QString kWide(60, QLatin1Char('W'));
const QString kMany(90, QLatin1Char('i'));  // more characters, narrower

// Wherever the widest entry stands (the view measures one row only: the
// last), and whatever the entries of more characters beside it.
TEST_F(EntryListTest, ItsRowsAreAsWideAsItsWidestEntryAsShown) {
  ASSERT_GT(advance(kWide), advance(kMany));
  const QString longValue = QStringLiteral("L") + QString(20000, QLatin1Char('x'));
  const struct {
    const char* name;
    QStringList entries;
    int widest;      // its row
    QString beyond;  // a text wider than the rows ("": none)
  } cases[] = {
      {"the widest between others", {"a", kMany, kWide, "z"}, 2, ""},
      {"the widest first", {kWide, "a", kMany}, 0, ""},
      {"the widest last", {"a", kMany, kWide}, 2, ""},
      {"a long value, by its start", {"a", longValue, "b"}, 1, longValue},
      {"narrow entries after wide ones", {"ab", "a"}, 0, kMany},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int width = rowWidth(c.entries);
    for (int row = 0; row < c.entries.size(); ++row) EXPECT_GE(width, ownWidth(row)) << row;
    EXPECT_GE(width, advance(fmt::shownStart(c.entries[c.widest])) + margin());
    if (!c.beyond.isEmpty()) {
      EXPECT_LT(width, advance(c.beyond));
    }
  }
}

// The list scrolls sideways to the end of its widest entry.
TEST_F(EntryListTest, ItScrollsSidewaysToTheEndOfItsWidestEntry) {
  rowWidth({"a", kMany, kWide, "z"});
  QScrollBar* sideways = list.horizontalScrollBar();
  ASSERT_GT(sideways->maximum(), 0);
  sideways->triggerAction(QAbstractSlider::SliderToMaximum);
  QApplication::processEvents();
  EXPECT_LE(list.entryRect(2).left() + margin() + advance(kWide), list.viewport()->width());
}

// Each entry is the value as it came (a byte order mark at its start kept);
// the selected one is the current one, chosen as a click chooses it.
TEST_F(EntryListTest, EntriesAreTheValuesAsTheyCame) {
  const QString marked = QChar(0xFEFF) + QStringLiteral("bom");
  list.setEntries({"a", marked, " b "});
  EXPECT_EQ(list.entries(), (QStringList{"a", marked, " b "}));
  EXPECT_EQ(list.findEntry("bom"), -1);
  EXPECT_EQ(list.findEntry(marked), 1);
  EXPECT_EQ(list.currentRow(), -1);
  EXPECT_EQ(list.selectedText(), QString());
  list.setCurrentRow(1);
  EXPECT_EQ(list.selectedText(), marked);
  list.setCurrentRow(2);
  EXPECT_EQ(list.selectedText(), QStringLiteral(" b "));
  list.setEntries({"c"});
  EXPECT_EQ(list.currentRow(), -1);
  EXPECT_EQ(list.selectedText(), QString());
}

}  // namespace
