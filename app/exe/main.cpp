/*
 * Starts the Qt application, names it, and returns runProgram()'s result as the exit code.
 */
#include "app/main/startup.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Veltranor"));
  return vel::runProgram();
}
