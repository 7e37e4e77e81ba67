#include "app/ui/printing/print_system.h"
#include "program/startup.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstring>

int main(int argc, char** argv) {
  // The program asking itself for the default printer: a process of its own,
  // which it ends when the spooler does not answer.
  if (argc == 2 && std::strcmp(argv[1], vel::kDefaultPrinterArgument) == 0) {
    QGuiApplication app(argc, argv);
    return vel::answerDefaultPrinter();
  }
  vel::tuneMemory();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Veltranor"));
  return vel::runProgram();
}
