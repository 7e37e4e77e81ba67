// How a failed check prints Qt's texts: a QString as its text in quotes, a
// QStringList as its texts in braces, not as bytes or an address. Every test
// program takes this header before its own (vel test programs are compiled
// with -include of it), so each printer is the same wherever gtest uses it.
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

inline void PrintTo(const QStringList& texts, std::ostream* os) {
  *os << '{';
  for (qsizetype i = 0; i < texts.size(); ++i) {
    if (i) *os << ", ";
    PrintTo(texts[i], os);
  }
  *os << '}';
}
