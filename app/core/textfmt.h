// Number, date and time texts as the program shows, takes and stores them.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

namespace vel::fmt {

inline constexpr const char* kDateFormat = "dd/MM/yyyy";
inline constexpr const char* kTimeFormat = "HH:mm:ss";
inline constexpr const char* kEmptyDate = "00/00/0000";

// Removes leading and trailing space characters only (tabs and line breaks
// stay).
QString trimSpaces(const QString& text);

// The text of a file the lab writes by hand or carries over: UTF-8 when its
// bytes are valid UTF-8, else the single-byte Western code page the earlier
// program wrote (Windows-1252, fromWindows1252()).
QString textOfFile(const QByteArray& bytes);
// The bytes as the Windows-1252 code page reads them: 0x80 to 0x9F are its
// typographic characters (0x85 the ellipsis, 0x92 the right quote, 0x80 the
// euro sign), not control characters. Its five unassigned bytes (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) stand for no character and come out as U+FFFD;
// firstUnassignedIn1252() finds them for a caller that must refuse them.
QString fromWindows1252(const QByteArray& bytes);
// The place of the first byte the code page leaves unassigned, or -1.
qsizetype firstUnassignedIn1252(const QByteArray& bytes);

// Rounds half to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2): how a
// fractional value becomes a whole number (pixels, twips, counts).
double roundHalfEven(double v, int decimals = 0);
long long roundToInt(double v);
// Rounds half away from zero (2.5 -> 3, -2.5 -> -3): how the number formats
// below round in their last place.
double roundHalfAway(double v, int decimals = 0);
// A 32-bit float's value as the program shows it (7 significant digits), so
// that 1.0005f formats as the 1.0005 it stands for.
double singleValue(float v);

// Formats with a fixed pattern: "0.0000", "0000.0000", "0.000", "0.00000",
// "0.00", "0", and the scientific "0.00E+00" (three significant digits); a
// half in the last place goes away from zero. Every finite value is
// written in full with its sign (-1e308 as its 309 digits); a value that
// is no finite number says so (notFiniteText()).
QString number(double v, const QString& pattern);
// "Infinity", "-Infinity" or "Not a number": what a value that no pattern
// can write shows.
QString notFiniteText(double v);
QString fixed4(double v);       // "0.0000"
QString fixed3(double v);       // "0.000"
QString fixed5(double v);       // "0.00000"
QString scientific3(double v);  // "0.00E+00"

// The leading number of a text, as the program's Val reads it: leading blanks
// skipped, digits with one decimal point and an optional exponent; 0 when
// the text does not begin with a number.
double val(const QString& text);
// The same leading number, or nullopt when the text begins with none.
std::optional<double> leadingNumber(const QString& text);
// True when the whole trimmed text is a number.
bool isNumeric(const QString& text);
// True when the text holds a decimal point anywhere.
bool HasDecimalPoint(const QString& text);

// Dates in "dd/MM/yyyy". Parsing takes a one- or two-digit day and month and
// a two- or four-digit year (00-29 are 2000-2029, 30-99 are 1930-1999), and
// refuses impossible dates (31/02/2003).
QString date(const QDate& d);
QString time(const QTime& t);
// Today and now from the program's clock (app/core/clock.h, which tests fix).
QString today();
QString now();  // "dd/MM/yyyy HH:mm:ss"
std::optional<QDate> parseDate(const QString& text);
bool isDate(const QString& text);
// A typed date rewritten as "dd/MM/yyyy", or nullopt when it is no date.
std::optional<QString> normaliseDate(const QString& text);

// Calendar months added, keeping the day of the month or taking the last day
// of a shorter month (31/01/2024 + 1 = 29/02/2024).
QDate addMonths(const QDate& d, int months);

// Screen units: 15 twips to the pixel.
inline constexpr int kTwipsPerPixel = 15;
int twipsToPixels(double twips);
int pixelsToTwips(double pixels);

}  // namespace vel::fmt
