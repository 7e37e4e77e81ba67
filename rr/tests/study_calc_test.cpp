// The study arithmetic: shown form, part ranges, an operator's figures and
// average, CountReadings, the reading cells' key rule and the results.
#include "rr/study.h"

#include <gtest/gtest.h>

using namespace rr;

namespace {

const std::array<bool, kTrials> kThreeTrials = enabledTrials("3");
const std::array<bool, kTrials> kTwoTrials = enabledTrials("2");

// Readings with every cell "0".
Readings zeros() {
  Readings r;
  for (TrialCells& t : r) t.fill(QStringLiteral("0"));
  return r;
}

OperatorData withFigures(const QString& rA, const QString& xA, const QString& rB, const QString& xB,
                         const QString& rC = QString(), const QString& xC = QString()) {
  OperatorData d;
  d[0].RBar = rA;
  d[0].XBar = xA;
  d[1].RBar = rB;
  d[1].XBar = xB;
  d[2].RBar = rC;
  d[2].XBar = xC;
  return d;
}

// Captions as the window starts them, with the constants of the choices.
ResultCaptions startCaptions(const QString& trials, const QString& operators) {
  ResultCaptions c;
  c.fill(QStringLiteral("0.0"));
  c[kD4] = trialConstants(trials).d4;
  c[kK1] = trialConstants(trials).k1;
  c[kK2] = operatorConstant(operators);
  return c;
}

}  // namespace

TEST(RRShownForm, RoundsToThreeSignificantDigitsThenFourDecimals) {
  const struct {
    double value;
    const char* shown;
  } cases[] = {
      {12345.678, "12300.0000"}, {0.00012, "0.0001"}, {1.125, "1.1300"},  {0.013266, "0.0133"},
      {0.034572, "0.0346"},      {0.0, "0.0000"},     {100.47, "100.0000"}, {0.123456, "0.1230"},
      {0.00004, "0.0000"},       {0.047436, "0.0474"},
  };
  for (const auto& c : cases) EXPECT_EQ(displayForm(c.value), QString::fromLatin1(c.shown)) << c.value;
}

// A figure beyond the whole numbers a double holds exactly (a percentage of
// a tolerance near zero) shows its three digits and zeros, not the binary
// remainder of the double: the label's tool tip shows it whole.
TEST(RRShownForm, AHugeFigureShowsItsThreeDigitsAndZeros) {
  const struct {
    double value;
    const char* shown;
  } cases[] = {
      {5.24e22, "52400000000000000000000.0000"}, {-1.2345e19, "-12300000000000000000.0000"},
      {1.5e25, "15000000000000000000000000.0000"},
      {999.6, "1000.0000"}, {-524.4, "-524.0000"}, {123.0, "123.0000"}, {99.96, "100.0000"},
  };
  for (const auto& c : cases) EXPECT_EQ(displayForm(c.value), QString::fromLatin1(c.shown)) << c.value;
}

TEST(RRShownForm, ReadsTheLeadingNumberOfAText) {
  EXPECT_EQ(numberValue("12abc"), 12);
  EXPECT_EQ(numberValue(" 1 2.5"), 12.5);
  EXPECT_EQ(numberValue("0,5"), 0);
  EXPECT_EQ(numberValue(""), 0);
  EXPECT_EQ(numberValue("."), 0);
  EXPECT_DOUBLE_EQ(numberValue("1.02E+00"), 1.02);
}

TEST(RRPartRange, TakesTheEnabledReadingsOfTheRowFromTheFirstOne) {
  using Row = std::array<QString, kTrials>;
  EXPECT_EQ(partRange(Row{"10.002", "10.005", "0", "9", "9"}, kTwoTrials), "0.0030");
  // A reading of 0 is a reading: it is the low end.
  EXPECT_EQ(partRange(Row{"10.002", "0", "0", "0", "0"}, kTwoTrials), "10.0000");
  // Readings beyond a million range from the smallest of them.
  EXPECT_EQ(partRange(Row{"1000005", "1000002", "1000003", "0", "0"}, kThreeTrials), "3.0000");
  // The third column counts only while three trials are in use.
  EXPECT_EQ(partRange(Row{"1.000", "1.001", "1.009", "0", "0"}, kThreeTrials), "0.0090");
  EXPECT_EQ(partRange(Row{"1.000", "1.001", "1.009", "0", "0"}, kTwoTrials), "0.0010");
  EXPECT_EQ(partRange(Row{"5", "5", "5", "5", "5"}, {false, false, false, false, false}), "0.0000");
}

TEST(RROperator, TotalsRangesAndRBarOfTheGrid) {
  Readings r = zeros();
  OperatorFigures f = operatorFigures(r, kThreeTrials);
  for (const QString& t : f.totals) EXPECT_EQ(t, "0.0000");
  EXPECT_EQ(f.rangeSum, "0.0000");
  EXPECT_EQ(f.rBar, "0.0000");

  // Column total 100.47 is shown to three significant digits.
  r[0][0] = "50.47";
  r[0][1] = "50";
  r[1][0] = "50.47";
  r[1][1] = "50";
  f = operatorFigures(r, kTwoTrials);
  EXPECT_EQ(f.totals[0], "100.0000");
  EXPECT_EQ(f.totals[1], "100.0000");

  // Ranges in parts 1 to 5 only, summing to 0.0347: R-bar is still a tenth.
  r = zeros();
  const char* second[] = {"10.0100", "10.0050", "10.0080", "10.0070", "10.0047"};
  for (int p = 0; p < 5; ++p) {
    r[0][size_t(p)] = "10";
    r[1][size_t(p)] = second[p];
  }
  f = operatorFigures(r, kTwoTrials);
  EXPECT_EQ(f.ranges[0], "0.0100");
  EXPECT_EQ(f.ranges[4], "0.0047");
  EXPECT_EQ(f.ranges[5], "0.0000");
  EXPECT_EQ(f.rangeSum, "0.0347");
  EXPECT_EQ(f.rBar, "0.0035");
}

TEST(RROperator, StoresTheGridAndAFullPrecisionAverage) {
  OperatorRecord rec;
  rec.Name = "Kim";
  Readings r = zeros();
  storeOperator(rec, r, operatorFigures(r, kThreeTrials));
  EXPECT_EQ(rec.XBar, "");  // no reading: the average keeps its text
  EXPECT_EQ(rec.RBar, "0.0000");
  EXPECT_EQ(rec.Name, "Kim");

  r[0][0] = "10.003";
  r[1][0] = "10.004";
  r[2][0] = "0.0";   // counts as a reading of 0
  r[3][0] = "";      // not a reading
  storeOperator(rec, r, operatorFigures(r, kThreeTrials));
  EXPECT_EQ(countReadings(rec), 3);
  EXPECT_DOUBLE_EQ(numberValue(rec.XBar), 20.007 / 3);
  EXPECT_EQ(rec.Values[2][0], "0.0");
  EXPECT_EQ(rec.Ranges[0], "10.0000");
  EXPECT_TRUE(rec.Values[0][10].isEmpty());  // totals are never stored
}

TEST(RROperator, CloseAveragesStillGiveAReproducibility) {
  // Two operators whose averages agree to three significant digits.
  OperatorData d;
  const char* means[] = {"10.0030", "10.0060"};
  for (int o = 0; o < 2; ++o) {
    Readings r = zeros();
    for (int t = 0; t < 2; ++t)
      for (int p = 0; p < kParts; ++p) r[size_t(t)][size_t(p)] = means[o];
    storeOperator(d[size_t(o)], r, operatorFigures(r, kTwoTrials));
  }
  ResultCaptions c = startCaptions("2", "2");
  calcResults(c, d, "2", "0.5");
  EXPECT_EQ(c[kXbarDiff], "0.0030");
  EXPECT_EQ(c[kAv], "0.0128");
}

TEST(RRCountReadings, CountsEveryTextButEmptyAndZero) {
  OperatorData d;
  clearRRData(d);
  EXPECT_EQ(countReadings(d[0]), 0);
  d[0].Values[0][0] = "0.0";
  d[0].Values[0][1] = ".";
  d[0].Values[0][2] = "00";
  d[0].Values[0][3] = "";
  d[0].Values[4][9] = "7";  // a disabled column counts too
  EXPECT_EQ(countReadings(d[0]), 4);

  // Three trials typed, then two chosen: all thirty readings still count.
  Readings r = zeros();
  for (int t = 0; t < 3; ++t)
    for (int p = 0; p < kParts; ++p) r[size_t(t)][size_t(p)] = "1.5";
  storeOperator(d[1], r, operatorFigures(r, kTwoTrials));
  EXPECT_EQ(countReadings(d[1]), 30);
}

TEST(RRReadingCell, AcceptsDigitsOnePointAndEditingKeys) {
  EXPECT_TRUE(readingKeyAccepted('5', "0"));
  EXPECT_TRUE(readingKeyAccepted('.', "12"));
  EXPECT_FALSE(readingKeyAccepted('.', "12."));
  EXPECT_FALSE(readingKeyAccepted('.', "0.5"));  // even when all of it is selected
  for (QChar c : {QChar('-'), QChar(','), QChar(' '), QChar('a'), QChar('E')})
    EXPECT_FALSE(readingKeyAccepted(c, "1")) << int(c.unicode());
  // The characters of editing keys: Backspace, Tab, Enter, Escape, Delete, Ctrl+A.
  for (QChar c : {QChar(8), QChar(9), QChar(13), QChar(27), QChar(0x7f), QChar(1)})
    EXPECT_TRUE(readingKeyAccepted(c, "1.5")) << int(c.unicode());
}

TEST(RRResults, TwoOperatorsThreeTrials) {
  ResultCaptions c = startCaptions("3", "2");
  calcResults(c, withFigures("0.0123", "1.02E+00", "0.0145", "1.05E+00"), "2", "0.5");
  const char* expected[] = {"0.0134", "0.0300", "0.0346", "0.0474", "9.4800",  "0.1280",  "25.6000", "0.1360",
                            "27.2000", "2.58",  "3.54",   "4.26",   "9.4800", "25.6000", "27.2000"};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(c[size_t(i)], QString::fromLatin1(expected[i])) << "row " << i;
}

TEST(RRResults, ThreeOperators) {
  ResultCaptions c = startCaptions("3", "3");
  calcResults(c, withFigures("0.0123", "1.02E+00", "0.0145", "1.05E+00", "0.0130", ""), "3", "0.5");
  EXPECT_EQ(c[kRbar], "0.0133");
  EXPECT_EQ(c[kXbarDiff], "0.0300");  // C's empty average is passed over
  EXPECT_EQ(c[kK2], "3.14");

  calcResults(c, withFigures("0.0123", "", "0.0145", "1.05E+00", "0.0130", "1.02E+00"), "3", "0.5");
  EXPECT_EQ(c[kXbarDiff], "1.0500");  // A's 0 is always the starting minimum

  // With two operators C is not read.
  calcResults(c, withFigures("0.0123", "1.02E+00", "0.0145", "1.05E+00", "9", "9"), "2", "0.5");
  EXPECT_EQ(c[kRbar], "0.0134");
  EXPECT_EQ(c[kXbarDiff], "0.0300");
}

TEST(RRResults, ToleranceThatReadsAsZeroKeepsThePercentages) {
  for (const char* tol : {"0", "", "0,5"}) {
    ResultCaptions c = startCaptions("3", "2");
    calcResults(c, withFigures("0.0123", "1.02E+00", "0.0145", "1.05E+00"), "2", tol);
    EXPECT_EQ(c[kEv], "0.0474") << tol;
    EXPECT_EQ(c[kRR], "0.1360") << tol;
    for (int row : {kEvPct, kAvPct, kRRPct, 12, 13, 14}) EXPECT_EQ(c[size_t(row)], "0.0") << tol << " row " << row;
  }
}

TEST(RRResults, NoNumberOfOperatorsChosen) {
  ResultCaptions c = startCaptions("", "");
  calcResults(c, withFigures("0.0123", "1.02E+00", "0.0145", "1.05E+00"), "", "0.5");
  EXPECT_EQ(c[kRbar], "");
  EXPECT_EQ(c[kXbarDiff], "");
  for (int row : {kUclr, kEv, kEvPct, kAv, kAvPct, kRR, kRRPct}) EXPECT_EQ(c[size_t(row)], "0.0000") << row;
}

TEST(RRResults, AveragesOfTheOperators) {
  EXPECT_EQ(maxAverage(1, 3, 5, "2"), 3);
  EXPECT_EQ(maxAverage(1, 3, 5, "3"), 5);
  EXPECT_EQ(minAverage(2, 0, 1, "3"), 1);
  EXPECT_EQ(minAverage(0, 2, 1, "3"), 0);
  EXPECT_EQ(minAverage(2, 3, 1, "2"), 2);
}

TEST(RRConstants, ForTheChosenCounts) {
  EXPECT_EQ(trialConstants("2").d4, "3.27");
  EXPECT_EQ(trialConstants("2").k1, "5.32");
  EXPECT_EQ(trialConstants("3").d4, "2.58");
  EXPECT_EQ(trialConstants("3").k1, "3.54");
  EXPECT_TRUE(trialConstants("").d4.isEmpty());
  EXPECT_EQ(operatorConstant("2"), "4.26");
  EXPECT_EQ(operatorConstant("3"), "3.14");
  EXPECT_TRUE(operatorConstant("").isEmpty());
}

namespace {

const QString kOut = QString::fromLatin1(kOutOfRange);

TEST(RRRange, WhichInputsLieWithinTheRangeOfNumbers) {
  const struct {
    QString text;
    bool inRange;
  } cases[] = {
      {QString(320, '9'), false},  {"1e309", false},  {"1e-323", false}, {"0." + QString(330, '0') + "1", false},
      {QString(300, '9'), true},   {"1e-300", true},  {"0.000", true},   {"0e-999", true},
      {"", true},                  {"abc", true},     {"-2.5", true},    {"12 345", true},
  };
  for (const auto& c : cases) EXPECT_EQ(inNumberRange(c.text), c.inRange) << c.text.left(40).toStdString();
}

// A reading beyond the range of numbers is never read as 0: the figures it
// goes into show "Out of range", those of the other readings stay as they
// are, and the operator's average is out of range too, never 0.
TEST(RRRange, AReadingBeyondTheRangeOfNumbers) {
  Readings r = zeros();
  for (int t = 0; t < 3; ++t)
    for (int p = 0; p < kParts; ++p) r[size_t(t)][size_t(p)] = "10";
  r[0][3] = QString(320, '9');
  const OperatorFigures f = operatorFigures(r, kThreeTrials);
  EXPECT_EQ(f.ranges[3], kOut);
  EXPECT_EQ(f.ranges[2], "0.0000");
  EXPECT_EQ(f.totals[0], kOut);
  EXPECT_EQ(f.totals[1], "100.0000");
  EXPECT_EQ(f.rangeSum, kOut);
  EXPECT_EQ(f.rBar, kOut);
  OperatorData d;
  clearRRData(d);
  storeOperator(d[0], r, f);
  EXPECT_EQ(d[0].XBar, kOut);
  EXPECT_EQ(d[0].RBar, kOut);

  // With the other operator's figures in range, every result from A's is out
  // of range (not %Reprod. 62800 from an average of 0); the constants stay.
  d[1].RBar = "0.0145";
  d[1].XBar = "10";
  for (const char* operators : {"2", "3"}) {
    SCOPED_TRACE(operators);
    d[2].RBar = "0.0130";
    d[2].XBar = "10.01";
    ResultCaptions c = startCaptions("3", operators);
    calcResults(c, d, operators, "0.5");
    for (int row : {kRbar, kXbarDiff, kUclr, kEv, kEvPct, kAv, kAvPct, kRR, kRRPct, 12, 13, 14})
      EXPECT_EQ(c[size_t(row)], kOut) << row;
    EXPECT_EQ(c[kD4], "2.58");
  }
  // Another operator's average out of range is not passed over as a 0 is.
  ResultCaptions c = startCaptions("3", "3");
  calcResults(c, withFigures("0.0123", "10", "0.0145", "10.02", "0.0130", kOut), "3", "0.5");
  EXPECT_EQ(c[kRbar], "0.0133");
  EXPECT_EQ(c[kXbarDiff], kOut);
  EXPECT_EQ(c[kEv], "0.0471");
}

// A tolerance beyond the range of numbers shows the percentages out of
// range, never the figures of the tolerance before it; so does a percentage
// that comes out beyond the range itself.
TEST(RRRange, AToleranceBeyondTheRangeOfNumbers) {
  ResultCaptions c = startCaptions("3", "2");
  calcResults(c, withFigures("0.0123", "1.02E+00", "0.0145", "1.05E+00"), "2", "1e-32");
  EXPECT_EQ(c[kEvPct], "474000000000000000000000000000000.0000");
  for (const char* tolerance : {"1e-323", "1e999", "1e-308"}) {
    SCOPED_TRACE(tolerance);
    calcResults(c, withFigures("0.0123", "1.02E+00", "0.0145", "1.05E+00"), "2", tolerance);
    EXPECT_EQ(c[kEv], "0.0474");
    EXPECT_EQ(c[kRR], "0.1360");
    for (int row : {kEvPct, kAvPct, kRRPct, 12, 13, 14}) EXPECT_EQ(c[size_t(row)], kOut) << row;
  }
  calcResults(c, withFigures("1e300", "1", "1e300", "1"), "2", "1e-10");
  EXPECT_TRUE(c[kEv].startsWith("354000")) << c[kEv].toStdString();
  EXPECT_EQ(c[kEvPct], kOut);
  EXPECT_EQ(c[kAvPct], "0.0000");
}

}  // namespace
