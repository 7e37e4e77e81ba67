// An R&R study in memory and the average-and-range arithmetic over it: part
// ranges, an operator's totals, R-bar and average, and the study's results.
// Everything is kept as text, exactly as typed or as shown; every derived
// figure is shown rounded to three significant digits with four decimals,
// and each step reads the shown text of the step before it back.
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace rr {

inline constexpr int kOperators = 3;  // A, B, C
inline constexpr int kTrials = 5;     // columns of the grid; 2 or 3 are ever in use
inline constexpr int kParts = 10;
inline constexpr int kCells = 11;     // parts 1 to 10 and the column total

using TrialCells = std::array<QString, kCells>;
using Readings = std::array<TrialCells, kTrials>;  // [trial][cell]

// One operator's record: name, average range, average, readings and ranges.
struct OperatorRecord {
  QString Name;
  QString RBar;
  QString XBar;
  Readings Values;
  std::array<QString, kCells> Ranges;
};
using OperatorData = std::array<OperatorRecord, kOperators>;

// ClearRRData: empty names, "0" in every reading, range and R-bar; XBar kept.
void clearRRData(OperatorData& data);

// The number a text stands for: its leading number, 0 when there is none.
double numberValue(const QString& text);

// What a figure shows when an input it is worked out from lies beyond the
// range of numbers (a reading of 320 digits, a tolerance of 1e-323), or when
// it would itself: never a figure worked out from other inputs in its place.
inline constexpr const char* kOutOfRange = "Out of range";
// Whether the number a text stands for can be worked with: not beyond the
// largest number, and not so small, though not 0, that it reads as 0 or
// loses its digits. A text that stands for no number reads as 0, as ever.
bool inNumberRange(const QString& text);
// A figure as shown: rounded to three significant digits (halves away from
// zero), then written with exactly four decimals: 12345.678 -> 12300.0000.
// A figure of a hundred or more is written from its three digits, zeros
// after them: 5.24E+22 -> 52400000000000000000000.0000, never the binary
// remainder of the double nearest to it.
QString displayForm(double value);

// The readings of one part row (one per trial column) with the columns that
// are in use; the range is the largest less the smallest of the enabled
// readings, starting from the first enabled one; 0.0000 when none is enabled;
// kOutOfRange when an enabled reading is out of range.
QString partRange(const std::array<QString, kTrials>& row, const std::array<bool, kTrials>& enabled);

// Which trial columns take part in the ranges for a number-of-trials text:
// "2" the first two, anything else the first three (columns 4 and 5 never).
std::array<bool, kTrials> enabledTrials(const QString& trialsText);

// A character typed into a reading cell holding `text`: digits pass, a point
// only while the whole text holds none; every other typed character (minus,
// comma, blank, letters) is refused. The characters of editing keys (Delete,
// Backspace, Tab, Enter, Escape, Ctrl+letters) always pass.
bool readingKeyAccepted(QChar ch, const QString& text);

// CountReadings: the entries of the record's readings (all trials, all
// cells) whose text is neither empty nor exactly "0".
int countReadings(const OperatorRecord& record);

// What the grid shows for one operator, worked out from the readings alone;
// a figure that takes in a reading out of range, or that is itself, shows
// kOutOfRange.
struct OperatorFigures {
  std::array<QString, kTrials> totals;  // column totals, shown form
  std::array<QString, kParts> ranges;   // part ranges, shown form
  QString rangeSum;                     // sum of the shown ranges, shown form
  QString rBar;                         // rangeSum / 10, shown form
};
OperatorFigures operatorFigures(const Readings& readings, const std::array<bool, kTrials>& enabled);

// CalcOperator's store into the record: readings (cells 0 to 9), part ranges
// and R-bar, then the average. The average is the mean of the readings that
// count (CountReadings), kept at full precision (kOutOfRange when one of
// them is out of range); with no reading it keeps its text. The totals cells and Ranges(10) are never written.
void storeOperator(OperatorRecord& record, const Readings& readings, const OperatorFigures& figures);

// The constants for a number of trials ("2" / "3", else empty): D4 and K1.
struct TrialConstants {
  QString d4;
  QString k1;
};
TrialConstants trialConstants(const QString& trialsText);
// K2 for a number of operators ("2" / "3", else empty).
QString operatorConstant(const QString& operatorsText);

// MaxAverage / MinAverage of the averages of A, B and C; C takes part only
// with three operators. The minimum starts from A's average and passes over
// an average of 0 of B or C.
double maxAverage(double a, double b, double c, const QString& operatorsText);
double minAverage(double a, double b, double c, const QString& operatorsText);

// The result rows of the "Results" frame, index as the value labels: 0 Rbar,
// 1 Xbardiff, 2 UCLR, 3 EV, 4 %EV, 5 AV, 6 %AV, 7 R&R, 8 %R&R, 9 D4, 10 K1,
// 11 K2, 12 to 14 copies of 4, 6 and 8.
using ResultCaptions = std::array<QString, 15>;
inline constexpr int kRbar = 0, kXbarDiff = 1, kUclr = 2, kEv = 3, kEvPct = 4, kAv = 5, kAvPct = 6, kRR = 7,
                     kRRPct = 8, kD4 = 9, kK1 = 10, kK2 = 11;

// CalcResults: from the records' RBar and XBar, the number of operators, the
// constants in `captions` (9 to 11) and the tolerance. A step with a
// tolerance of 0 keeps its caption; one that takes in an average, an R-bar,
// a tolerance or a step before it that is out of range, or that comes out
// beyond the range of numbers itself, shows kOutOfRange.
void calcResults(ResultCaptions& captions, const OperatorData& data, const QString& operatorsText,
                 const QString& tolerance);

}  // namespace rr
