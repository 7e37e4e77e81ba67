#include "certificates/common/info_sheet.h"

#include "app/ui/ui_seam.h"
#include "certificates/common/number_rule.h"

#include <exception>

namespace vel::certs::sheet {

PrintFont font() {
  PrintFont f;
  f.name = QStringLiteral("Courier New");
  f.size = 10;
  f.bold = true;
  return f;
}

QString rule() { return QString(kRuleLength, QChar(0x00AF)); }

QString title(const QString& kind, const QString& today, const QString& additions) {
  return kind + QStringLiteral(" Information (Printed: ") + today + additions + QLatin1Char(')');
}

QString label(const QString& name, int width, const QString& value) {
  return name.leftJustified(width, QLatin1Char(' ')) + QStringLiteral(":      ") + trim(value);
}

QList<Line> head(const QString& kind, const QString& today, const QString& additions) {
  return {{QStringLiteral("VELTRANOR")}, {title(kind, today, additions)}, {rule()}};
}

bool print(PrinterDevice& printer, const QList<Line>& lines, const std::function<void(bool)>& busy) {
  auto failed = [&](int number, const QString& description) {
    if (busy) busy(false);
    try {
      printer.killDoc();
    } catch (...) {
    }
    MsgBox(QStringLiteral("Number: ") + QString::number(number) + QLatin1Char('\n') + QStringLiteral("Description: ") +
               description,
           vbOKOnly);
    return false;
  };
  if (busy) busy(true);
  try {
    printer.font = font();
    for (const Line& line : lines) {
      printer.font.underline = line.underline;
      printer.currentX = kLeft;
      printer.print(line.text);
    }
    printer.font.underline = false;
    printer.endDoc();
  } catch (const store::StoreError& e) {
    return failed(e.number(), e.description());
  } catch (const std::exception& e) {
    return failed(store::errGeneric, QString::fromLocal8Bit(e.what()));
  }
  if (busy) busy(false);
  return true;
}

}  // namespace vel::certs::sheet
