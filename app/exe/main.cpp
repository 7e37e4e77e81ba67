#include "app/datafiles.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Veltranor"));
  vel::EnsureDeliveredFiles();
  return 0;
}
