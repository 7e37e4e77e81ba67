/*
 * Holds a page's text grid and the helpers that work on it without the window. Date and reading
 * checks run before a save. WorkOut gives the mean and range of five readings, and rowLabels gives
 * the row labels from an instrument type's Dimensions. The remaining helpers convert between
 * stored values, page numbers and the texts the window shows.
 */
#include "certificates/instruments/readings.h"

#include "app/core/textfmt.h"
#include "certificates/common/number_rule.h"

namespace vel::inst {

// Column index 0 is never touched.
void PageGrid::clear(int fromCol) {
  for (int r = 1; r <= kRows; ++r)
    for (int c = fromCol; c <= kCols; ++c) at(r, c).clear();
}

void PageGrid::setLabels(const QStringList& labels) {
  // value() gives an empty label past the list's end, so a shorter list blanks the remaining rows.
  for (int r = 1; r <= kRows; ++r) at(r, cLabel) = labels.value(r - 1);
}

namespace {
// Blank and non-numeric texts count 0.
float readingValue(const QString& text) {
  const QString t = certs::trim(text);
  if (t.isEmpty() || !fmt::isNumeric(t)) return 0.0f;
  return float(fmt::val(t));
}
}  // namespace

std::optional<int> firstMistypedDate(const PageGrid& grid) {
  for (int r = 1; r <= kRows; ++r) {
    const QString date = certs::trim(grid.at(r, cDate));
    if (!date.isEmpty() && !fmt::isDate(date)) return r;
  }
  return std::nullopt;
}

std::optional<CellAt> firstUnreadableReading(const PageGrid& grid, const PageGrid* shown) {
  for (int r = 1; r <= kRows; ++r) {
    // Undated rows are skipped, as the page store leaves them out.
    if (!fmt::isDate(certs::trim(grid.at(r, cDate)))) continue;
    // Only the five readings are checked; Mean and Range are worked out, not typed.
    for (int c = cOne; c <= cFive; ++c) {
      // Compared untrimmed: a shown cell the user only padded with spaces is checked anew.
      if (shown && grid.at(r, c) == shown->at(r, c)) continue;
      const QString t = certs::trim(grid.at(r, c));
      if (!t.isEmpty() && !fmt::isNumeric(t)) return CellAt{r, c};
    }
  }
  return std::nullopt;
}

MeanRange WorkOut(const std::array<QString, 5>& readings) {
  std::array<float, 5> v{};
  for (size_t i = 0; i < 5; ++i) v[i] = readingValue(readings[i]);
  // Summed in double, divided as float: {"1","","","",""} gives 1 / 5 = 0.2, shown "0.200", and
  // range 1 - 0, shown "1.0000".
  double sum = 0;
  for (float x : v) sum += x;
  const float mean = float(sum) / 5.0f;
  float hi = v[0], lo = v[0];
  for (size_t i = 1; i < 5; ++i) {
    if (v[i] > hi) hi = v[i];
    if (v[i] < lo) lo = v[i];
  }
  const float range = hi - lo;
  // The tests show half away from zero: five readings of 1.0005 give a mean of "1.001".
  return {fmt::fixed3(fmt::singleValue(mean)), fmt::fixed4(fmt::singleValue(range))};
}

QStringList plainLabels() {
  QStringList out;
  for (int r = 1; r <= kRows; ++r) out << QString::number(r);
  return out;
}

std::optional<QStringList> rowLabels(const QVariant& dimensions) {
  if (!dimensions.isValid() || dimensions.isNull()) return std::nullopt;
  const QString text = dimensions.toString();
  if (!fmt::isNumeric(text)) return plainLabels();
  const double d = fmt::val(text);
  static const char* const kAxes = "xyz";
  // d is compared as a double, so "2.5" or "0" gives nullopt and the labels stay.
  if (d == 1) return plainLabels();
  if (d != 2 && d != 3) return std::nullopt;
  const int axes = int(d);
  QStringList out;
  // r / axes + 1 numbers the point and r % axes picks its letter: with 2 axes r = 3 gives "2y";
  // with 3 axes r = 29 gives "10z".
  for (int r = 0; r < kRows; ++r)
    out << QString::number(r / axes + 1) + QLatin1Char(kAxes[r % axes]);
  return out;
}

QString cellText(const QVariant& stored) {
  if (!stored.isValid() || stored.isNull()) return QString();
  bool ok = false;
  // Anything that converts to a double shows four decimals; any other stored value shows as its
  // own text.
  const double v = stored.toDouble(&ok);
  return ok ? fmt::fixed4(v) : stored.toString();
}

std::optional<int> pageOfText(const QString& comboText) {
  // Only the last two characters count: "P 10" reads "10", "Px" reads "Px" and fails.
  const QString t = certs::trim(comboText.right(2));
  bool ok = false;
  const int p = t.toInt(&ok);
  if (!ok) return std::nullopt;
  return p;
}

// Pads to two places: 1 gives "P 1", 10 gives "P10".
QString pageText(int page) { return QStringLiteral("P") + QString::number(page).rightJustified(2, QLatin1Char(' ')); }

}  // namespace vel::inst
