/*
 * Decodes file bytes as UTF-8, or else as Windows-1252 for the whole file, and builds the
 * program's number and date texts. Rounding works on a scaled value with binary noise removed;
 * number() and scientific3() round half away from zero, while roundToInt() and the twip and pixel
 * conversions round half to even. Leading numbers and whole numbers are read by regular
 * expressions. Dates are read with a two-digit-year window, and dates and times for today and now
 * come from the program's clock.
 */
#include "app/core/textfmt.h"

#include "app/core/clock.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace vel::fmt {

// Only U+0020 counts, unlike QString::trimmed(); an all-space text leaves begin equal to end and
// gives an empty result.
QString trimSpaces(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
  while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
  return text.mid(begin, end - begin);
}

namespace {

// Windows-1252 from 0x80 to 0x9F; 0 where the code page assigns nothing.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Bytes below 0x80 or from 0xA0 on are never unassigned, since they stand for the code point of
// the same value.
bool unassignedIn1252(unsigned char c) { return c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] == 0; }

}  // namespace

QString fromWindows1252(const QByteArray& bytes) {
  // One UTF-16 unit per byte, because every byte maps to a single BMP character; the loop writes
  // every position.
  QString out(bytes.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    char16_t u = c;
    if (c >= 0x80 && c < 0xA0) u = unassignedIn1252(c) ? char16_t(0xFFFD) : kCp1252High[c - 0x80];
    out[i] = QChar(u);
  }
  return out;
}

qsizetype firstUnassignedIn1252(const QByteArray& bytes) {
  for (qsizetype i = 0; i < bytes.size(); ++i)
    if (unassignedIn1252(static_cast<unsigned char>(bytes[i]))) return i;
  return -1;
}

QString textOfFile(const QByteArray& bytes) {
  // Stateless, so one decode() call judges the whole array; any invalid sequence sends the entire
  // file to Windows-1252 instead of mixing the two decodings.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  return fromWindows1252(bytes);
}

namespace {

// v scaled to the decimals kept, with binary representation noise removed so
// that 2.675 * 100 counts as the half it shows.
double scaled(double v, int decimals) {
  const double x = v * std::pow(10.0, decimals);
  // Example: 2.675 * 100 is 267.49999999999997; rounded at six decimals it is 267.5, within 1e-9 *
  // 267.5 of x, so 267.5 is used and the tie rules below see an exact half.
  const double nearest = std::nearbyint(x * 1e6) / 1e6;
  return std::fabs(nearest - x) < 1e-9 * std::max(1.0, std::fabs(x)) ? nearest : x;
}

// Every double from 2^52 on is a whole number: rounding leaves it as it is
// (and scaling it could run past the largest double, -1e308 to -inf).
bool isWhole(double v) { return std::fabs(v) >= 0x1p52; }

}  // namespace

double roundHalfEven(double v, int decimals) {
  // Skips the scaling, which for magnitudes near the largest double could overflow.
  if (isWhole(v)) return v;
  const double x = scaled(v, decimals);
  const double fl = std::floor(x);
  const double diff = x - fl;
  double r;
  // Ties go to the even floor: x = 2.5 has fl 2 and gives 2, and x = 3.5 has fl 3 and gives 4. For
  // x = -2.5, fl is -3 and fmod(-3, 2) is -1, so r = -2.
  if (diff > 0.5) r = fl + 1;
  else if (diff < 0.5) r = fl;
  else r = (std::fmod(fl, 2.0) == 0.0) ? fl : fl + 1;
  return r / std::pow(10.0, decimals);
}

double roundHalfAway(double v, int decimals) {
  if (isWhole(v)) return v;
  const double x = scaled(v, decimals);
  // Rounds the magnitude and restores the sign, so -2.5 becomes -3, where floor(-2.5 + 0.5) would
  // give -2.
  const double r = x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
  return r / std::pow(10.0, decimals);
}

// The 'g' 7 text drops the float's binary tail: 1.0005f widened to double is about 1.00049996,
// prints as 1.0005 and reads back as that.
double singleValue(float v) { return QString::number(double(v), 'g', 7).toDouble(); }

// The cast cannot truncate a fraction, because the value is already whole.
long long roundToInt(double v) { return static_cast<long long>(roundHalfEven(v, 0)); }

QString number(double v, const QString& pattern) {
  if (!std::isfinite(v)) return notFiniteText(v);
  // Any E in either case selects the scientific form; the rest of the pattern is then ignored.
  if (pattern.contains(QLatin1Char('E'), Qt::CaseInsensitive)) return scientific3(v);
  const int dot = pattern.indexOf(QLatin1Char('.'));
  // Example: "0000.0000" gives 4 decimals and 4 integer digits, and "0" gives 0 decimals and 1
  // integer digit.
  const int decimals = dot < 0 ? 0 : int(pattern.size()) - dot - 1;
  const int intDigits = dot < 0 ? int(pattern.size()) : dot;
  const double r = roundHalfAway(v, decimals);
  // The absolute value is written so that zero padding goes between the sign and the digits: 5.25
  // with "0000.0000" becomes "0005.2500".
  QString s = QString::number(std::fabs(r), 'f', decimals);
  int curInt = s.indexOf(QLatin1Char('.'));
  if (curInt < 0) curInt = int(s.size());
  if (curInt < intDigits) s.prepend(QString(intDigits - curInt, QLatin1Char('0')));
  // A minus sign is added only for a result below zero whose text holds a nonzero digit, so an
  // all-zero text carries no sign.
  const bool negative = r < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]")));
  return negative ? QLatin1Char('-') + s : s;
}

QString notFiniteText(double v) {
  if (std::isnan(v)) return QStringLiteral("Not a number");
  return v < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

QString fixed4(double v) { return number(v, QStringLiteral("0.0000")); }
QString fixed3(double v) { return number(v, QStringLiteral("0.000")); }
QString fixed5(double v) { return number(v, QStringLiteral("0.00000")); }

QString scientific3(double v) {
  if (!std::isfinite(v)) return notFiniteText(v);
  if (v == 0.0) return QStringLiteral("0.00E+00");
  // Rounding the mantissa can reach 10: 9.996 has exponent 0 and mantissa 10.00, which becomes
  // 1.00 with exponent 1, giving "1.00E+01".
  int exp = int(std::floor(std::log10(std::fabs(v))));
  double mant = roundHalfAway(v / std::pow(10.0, exp), 2);
  if (std::fabs(mant) >= 10.0) {
    mant /= 10.0;
    ++exp;
  }
  QString s = QString::number(mant, 'f', 2);
  s += exp < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
  // The exponent is padded to at least two digits: -5 becomes "E-05", and 308 keeps all three
  // digits.
  s += QStringLiteral("%1").arg(std::abs(exp), 2, 10, QLatin1Char('0'));
  return s;
}

std::optional<double> leadingNumber(const QString& text) {
  // The pattern is anchored only at the start, so "12 months" gives 12. Spaces and tabs may come
  // first, "1." and ".5" are read, and a lone "-" matches nothing.
  static const QRegularExpression re(QStringLiteral("^[ \\t]*([-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?)"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toDouble();
}

double val(const QString& text) { return leadingNumber(text).value_or(0.0); }

bool HasDecimalPoint(const QString& text) { return text.contains(QLatin1Char('.')); }

bool isNumeric(const QString& text) {
  // trimmed() strips every kind of whitespace here, not only spaces as trimSpaces() does; the
  // number must then fill the whole text.
  static const QRegularExpression re(QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$"));
  return re.match(text.trimmed()).hasMatch();
}

QString date(const QDate& d) { return d.toString(QString::fromLatin1(kDateFormat)); }
QString time(const QTime& t) { return t.toString(QString::fromLatin1(kTimeFormat)); }
QString today() { return date(clock::today()); }
QString now() {
  const QDateTime n = clock::now();
  return date(n.date()) + QLatin1Char(' ') + time(n.time());
}

std::optional<QDate> parseDate(const QString& text) {
  // A three-digit year, or text around the date, fails the match.
  static const QRegularExpression re(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})$"));
  const QRegularExpressionMatch m = re.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  int year = m.captured(3).toInt();
  // A two-digit year: 00 to 29 are this century, 30 to 99 the last.
  if (m.capturedLength(3) == 2) year += year < 30 ? 2000 : 1900;
  // QDate rejects impossible dates such as 31/02/2024, so they give nullopt rather than a
  // rolled-over date.
  const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
  if (!d.isValid()) return std::nullopt;
  return d;
}

bool isDate(const QString& text) { return parseDate(text).has_value(); }

std::optional<QString> normaliseDate(const QString& text) {
  const auto d = parseDate(text);
  if (!d) return std::nullopt;
  return date(*d);
}

QDate addMonths(const QDate& d, int months) { return d.addMonths(months); }

// Half-even rounding: 37.5 twips is 2.5 pixels and gives 2, while 52.5 twips is 3.5 pixels and
// gives 4.
int twipsToPixels(double twips) { return int(roundToInt(twips / kTwipsPerPixel)); }
int pixelsToTwips(double pixels) { return int(roundToInt(pixels * kTwipsPerPixel)); }

}  // namespace vel::fmt
