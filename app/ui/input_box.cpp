#include "app/ui/input_box.h"

#include "app/ui/placement.h"

#include "app/ui/ui_seam.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vel {

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
  QDialog box(QApplication::activeWindow());
  box.setObjectName(QStringLiteral("InputBox"));
  setWindowFrame(&box, {.controlBox = true});
  box.setWindowTitle(title.isEmpty() ? QString::fromLatin1(kAppTitle) : title);
  auto* layout = new QVBoxLayout(&box);
  auto* label = new QLabel(prompt, &box);
  label->setWordWrap(true);
  auto* line = new QLineEdit(defaultText, &box);
  line->setObjectName(QStringLiteral("txtInput"));
  line->selectAll();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  layout->addWidget(label);
  layout->addWidget(line);
  layout->addWidget(buttons);
  box.setMinimumWidth(360);
  return ShowModal(&box) == QDialog::Accepted ? line->text() : QString();
}

}  // namespace vel
