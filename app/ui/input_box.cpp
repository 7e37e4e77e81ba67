#include "app/ui/input_box.h"

#include "app/ui/placement.h"

#include "app/ui/seams/ui_seam.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vel {

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText, QWidget* owner) {
  QDialog box(owner ? owner->window() : QApplication::activeWindow());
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
  // Centred over the window it belongs to (then kept on the screen as it is
  // shown); a window manager places a box only where the program gives it
  // no place.
  if (const QWidget* over = box.parentWidget()) {
    box.adjustSize();
    box.move(over->geometry().center() - box.rect().center());
  }
  return ShowModal(&box) == QDialog::Accepted ? line->text() : QString();
}

}  // namespace vel
