/*
 * Works out the average-and-range figures of an R&R study from text. Inputs are parsed with
 * numberValue and screened by inNumberRange, and an input out of range becomes NaN, so every
 * figure worked out from it shows kOutOfRange. operatorFigures builds one operator's totals, part
 * ranges and R-bar, and storeOperator copies them with the readings into the record and adds the
 * average. calcResults then combines the records' R-bars and averages with the constants already
 * in the captions. Each figure is written by displayForm and read back from that text by the next
 * step, so later figures are built from rounded ones.
 */
#include "rr/study.h"

#include "app/core/textfmt.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace rr {

void clearRRData(OperatorData& data) {
  for (OperatorRecord& r : data) {
    r.RBar = QStringLiteral("0");
    r.Name.clear();
    r.Ranges.fill(QStringLiteral("0"));
    for (TrialCells& t : r.Values) t.fill(QStringLiteral("0"));
  }
}

double numberValue(const QString& text) {
  QString s = text;
  s.remove(QLatin1Char(' '));
  return vel::fmt::val(s);
}

bool inNumberRange(const QString& text) {
  QString s = text;
  s.remove(QLatin1Char(' '));
  static const QRegularExpression leading(QStringLiteral("^[\\t]*([-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?)"));
  const QRegularExpressionMatch m = leading.match(s);
  // A text with no leading number reads as 0, so it counts as in range.
  if (!m.hasMatch()) return true;
  const double v = m.captured(1).toDouble();
  // A value that is not finite, such as one of 320 nines, is refused.
  if (!std::isfinite(v)) return false;
  static const QRegularExpression notZero(QStringLiteral("[1-9]"));
  // Only a number with a nonzero digit must come out normal: 1e-323 is subnormal and refused,
  // while 0e-400 stays 0 and passes.
  return !m.captured(2).contains(notZero) || std::fpclassify(v) == FP_NORMAL;
}

namespace {

// The number of an input or a figure shown; not a number when it is out of
// range, so that nothing worked out from it reads as a figure.
double rrFigureValue(const QString& text) {
  // NaN carries through every sum, product and quotient, so rrShownFigure turns any figure that
  // takes it in into kOutOfRange.
  if (text == QLatin1String(kOutOfRange) || !inNumberRange(text)) return std::numeric_limits<double>::quiet_NaN();
  return numberValue(text);
}

// A figure as shown, or kOutOfRange when it cannot be.
QString rrShownFigure(double value) {
  return std::isfinite(value) ? displayForm(value) : QString::fromLatin1(kOutOfRange);
}

}  // namespace

QString displayForm(double value) {
  if (!std::isfinite(value)) return QString();
  const QString sci = vel::fmt::scientific3(value);  // "-5.24E+22"
  const qsizetype e = sci.indexOf(QLatin1Char('E'));
  const int exponent = sci.mid(e + 1).toInt();
  // From a hundred up the three figures are a whole number: the digits and
  // their zeros, as the figure was rounded, however far beyond the whole
  // numbers a double holds exactly.
  if (exponent >= 2) {
    // Example: "-5.24E+22" gives the digits 524, then 22 - 2 = 20 zeros, and ".0000" after them.
    QString digits = sci.left(e);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    digits.remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    return (negative ? QStringLiteral("-") : QString()) + digits + QString(exponent - 2, QLatin1Char('0')) +
           QStringLiteral(".0000");
  }
  // Below a hundred, the value is parsed back from the three-figure text, so fixed4 writes the
  // rounded figure: 0.0123456 becomes "1.23E-02", then 0.0123.
  return vel::fmt::fixed4(numberValue(sci));
}

QString partRange(const std::array<QString, kTrials>& row, const std::array<bool, kTrials>& enabled) {
  std::optional<double> low, high;
  for (int t = 0; t < kTrials; ++t) {
    if (!enabled[size_t(t)]) continue;
    const double v = rrFigureValue(row[size_t(t)]);
    // Returns at once, because a later comparison with NaN is false and would pass the reading
    // over.
    if (std::isnan(v)) return QString::fromLatin1(kOutOfRange);
    if (!low || v < *low) low = v;
    if (!high || v > *high) high = v;
  }
  // When no column is enabled, low stays empty and the range is 0. Example: 1.000, 1.001 and 1.009
  // give 0.0090 with three trials and 0.0010 with two.
  return rrShownFigure(low ? *high - *low : 0.0);
}

std::array<bool, kTrials> enabledTrials(const QString& trialsText) {
  const bool two = trialsText == QLatin1String("2");
  return {true, true, !two, false, false};
}

bool readingKeyAccepted(QChar ch, const QString& text) {
  if (!ch.isPrint()) return true;  // an editing key: Delete, Backspace, Tab, Enter, Ctrl+letters

  if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) return true;
  return ch == QLatin1Char('.') && !text.contains(QLatin1Char('.'));
}

int countReadings(const OperatorRecord& record) {
  int n = 0;
  // Counts over all five trials and all eleven cells, so readings kept in a column that is not in
  // use count too.
  for (const TrialCells& t : record.Values)
    for (const QString& cell : t)
      if (!cell.isEmpty() && cell != QLatin1String("0")) ++n;
  return n;
}

OperatorFigures operatorFigures(const Readings& readings, const std::array<bool, kTrials>& enabled) {
  OperatorFigures f;
  for (int t = 0; t < kTrials; ++t) {
    double sum = 0;
    // A total takes every part of every trial, enabled or not, and one reading out of range makes
    // the whole total NaN.
    for (int p = 0; p < kParts; ++p) sum += rrFigureValue(readings[size_t(t)][size_t(p)]);
    f.totals[size_t(t)] = rrShownFigure(sum);
  }
  double rangeSum = 0;
  for (int p = 0; p < kParts; ++p) {
    std::array<QString, kTrials> row;
    for (int t = 0; t < kTrials; ++t) row[size_t(t)] = readings[size_t(t)][size_t(p)];
    f.ranges[size_t(p)] = partRange(row, enabled);
    // Adds each range as shown: a range of 0.00404 adds 0.004.
    rangeSum += rrFigureValue(f.ranges[size_t(p)]);
  }
  f.rangeSum = rrShownFigure(rangeSum);
  // Ten ranges of 0.0040 give a shown sum of 0.0400 and an R-bar of 0.0040.
  f.rBar = rrShownFigure(rrFigureValue(f.rangeSum) / kParts);
  return f;
}

void storeOperator(OperatorRecord& record, const Readings& readings, const OperatorFigures& figures) {
  for (int t = 0; t < kTrials; ++t)
    for (int p = 0; p < kParts; ++p) record.Values[size_t(t)][size_t(p)] = readings[size_t(t)][size_t(p)];
  for (int p = 0; p < kParts; ++p) record.Ranges[size_t(p)] = figures.ranges[size_t(p)];
  record.RBar = figures.rBar;

  const int n = countReadings(record);
  // With no reading that counts, XBar keeps its earlier text and no division by zero takes place.
  if (n == 0) return;
  // Sums parts 0 to 9 of all five trials; one reading out of range makes the sum, and so the
  // average, kOutOfRange.
  double sum = 0;
  for (int t = 0; t < kTrials; ++t)
    for (int p = 0; p < kParts; ++p) sum += rrFigureValue(record.Values[size_t(t)][size_t(p)]);
  // Full precision: the spread between operators is often far below the
  // third significant digit of their averages.
  record.XBar = std::isfinite(sum / n) ? QString::number(sum / n, 'g', 17) : QString::fromLatin1(kOutOfRange);
}

TrialConstants trialConstants(const QString& trialsText) {
  if (trialsText == QLatin1String("2")) return {QStringLiteral("3.27"), QStringLiteral("5.32")};
  if (trialsText == QLatin1String("3")) return {QStringLiteral("2.58"), QStringLiteral("3.54")};
  return {};
}

QString operatorConstant(const QString& operatorsText) {
  if (operatorsText == QLatin1String("2")) return QStringLiteral("4.26");
  if (operatorsText == QLatin1String("3")) return QStringLiteral("3.14");
  return QString();
}

double maxAverage(double a, double b, double c, const QString& operatorsText) {
  double m = a;
  if (b > m) m = b;
  if (operatorsText == QLatin1String("3") && c > m) m = c;
  return m;
}

double minAverage(double a, double b, double c, const QString& operatorsText) {
  double m = a;
  // A 0 average of B or C is passed over, while A's is the starting point even when it is 0.
  if (b != 0 && b < m) m = b;
  if (operatorsText == QLatin1String("3") && c != 0 && c < m) m = c;
  return m;
}

namespace {

// Writes the shown form of a figure into a caption (kOutOfRange when it
// cannot be worked out).
void put(ResultCaptions& captions, int row, double value) { captions[size_t(row)] = rrShownFigure(value); }

double shownValue(const ResultCaptions& captions, int row) { return rrFigureValue(captions[size_t(row)]); }

}  // namespace

void calcResults(ResultCaptions& c, const OperatorData& data, const QString& operatorsText,
                 const QString& tolerance) {
  const double rA = rrFigureValue(data[0].RBar), rB = rrFigureValue(data[1].RBar);
  const double xA = rrFigureValue(data[0].XBar), xB = rrFigureValue(data[1].XBar);
  if (operatorsText == QLatin1String("2")) {
    put(c, kRbar, (rA + rB) / 2);
    put(c, kXbarDiff, std::fabs(xA - xB));
  } else if (operatorsText == QLatin1String("3")) {
    const double rC = rrFigureValue(data[2].RBar), xC = rrFigureValue(data[2].XBar);
    put(c, kRbar, (rA + rB + rC) / 3);
    // An average out of range takes part, never passed over as a 0 is.
    const bool outOfRange = std::isnan(xA) || std::isnan(xB) || std::isnan(xC);
    // NaN is checked for here because maxAverage and minAverage compare with < and >, which are
    // false for NaN and would pass an out-of-range average over.
    put(c, kXbarDiff, outOfRange ? std::numeric_limits<double>::quiet_NaN()
                                 : maxAverage(xA, xB, xC, operatorsText) - minAverage(xA, xB, xC, operatorsText));
  } else {
    c[kRbar].clear();
    c[kXbarDiff].clear();
  }
  // A tolerance out of range is NaN, not 0, so the percentages below show kOutOfRange instead of
  // being skipped.
  const double tol = rrFigureValue(tolerance);
  // Each step reads the caption before it back, so UCLR is the shown R-bar times the shown D4.
  put(c, kUclr, shownValue(c, kRbar) * shownValue(c, kD4));
  put(c, kEv, shownValue(c, kRbar) * shownValue(c, kK1));
  // With a tolerance of 0, the percentage caption keeps its earlier text.
  if (tol != 0) put(c, kEvPct, shownValue(c, kEv) / tol * 100);
  put(c, kAv, shownValue(c, kXbarDiff) * shownValue(c, kK2));
  if (tol != 0) put(c, kAvPct, shownValue(c, kAv) / tol * 100);
  put(c, kRR, std::sqrt(std::pow(shownValue(c, kAv), 2) + std::pow(shownValue(c, kEv), 2)));
  if (tol != 0) put(c, kRRPct, shownValue(c, kRR) / tol * 100);
  // Rows 12 to 14 repeat the three percentages.
  c[12] = c[kEvPct];
  c[13] = c[kAvPct];
  c[14] = c[kRRPct];
}

}  // namespace rr
