// How the master and gauge windows take what is typed: readings, dates and
// the date cells' check.
#include "certificates/common/entry_rules.h"

#include <gtest/gtest.h>

using namespace vel::certs;

TEST(FieldEntry, ReadingsAndDatesAreRewrittenOrLeftAsTyped) {
  // Each pair is what was typed and what the field then shows. A number is rounded to four
  // decimals, so 0.1234567 shows as 0.1235. Text that does not parse, such as abc or 1.2.3, comes
  // back unchanged, and -0.0000 loses its sign.
  const std::pair<const char*, const char*> readings[] = {
      {"5", "5.0000"},       {"12.5", "12.5000"},   {"0.1234567", "0.1235"}, {"-.25", "-0.2500"},
      {"2.34567", "2.3457"}, {"0000.0000", "0.0000"}, {"abc", "abc"},       {"", ""},
      {" 7 ", "7.0000"},     {"1.2.3", "1.2.3"},      {"-0.0000", "0.0000"}, {"00.1000", "0.1000"},
      {"-12.3456", "-12.3456"}, {"1.23456", "1.2346"}, {"1e2", "100.0000"}};
  for (const auto& [typed, shown] : readings) EXPECT_EQ(formatReading(typed), shown) << typed;

  struct DateCase {
    const char* typed;
    bool accepted;
    const char* formatted;
  };
  // Day and month are checked against the calendar, so 29/02/2024 is accepted and 29/02/2023 is
  // not. A one-digit day or month is padded to two digits. 0 is accepted even with blanks around
  // it, and is kept as typed.
  const DateCase dates[] = {{"1/2/2003", true, "01/02/2003"},   {"01/02/2003", true, "01/02/2003"},
                            {"0", true, "0"},                   {" 0 ", true, " 0 "},
                            {"31/02/2003", false, "31/02/2003"}, {"32/01/2020", false, "32/01/2020"},
                            {"00/00/0000", false, "00/00/0000"}, {"", false, ""},
                            {"29/02/2024", true, "29/02/2024"},  {"12/13/2020", false, "12/13/2020"},
                            {"29/02/2023", false, "29/02/2023"}, {"00/01/2020", false, "00/01/2020"}};
  for (const DateCase& c : dates) {
    EXPECT_EQ(dateCellAccepts(c.typed), c.accepted) << c.typed;
    EXPECT_EQ(formatDate(c.typed), c.formatted) << c.typed;
  }
}
