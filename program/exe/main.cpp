#include "program/startup.h"

#include <QApplication>

int main(int argc, char** argv) {
  vel::tuneMemory();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Veltranor"));
  return vel::runProgram();
}
