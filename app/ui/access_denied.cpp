/*
 * Supplies the access-denied message and shows it in an information box with only an OK button.
 */
#include "app/ui/access_denied.h"

#include "app/ui/seams/ui_seam.h"

namespace vel::cmds {

QString accessDeniedText() {
  return QStringLiteral("You do not have enough security clearance\nto access this option.");
}

void showAccessDenied() {
  MsgBox(accessDeniedText(), vbOKOnly | vbInformation, QStringLiteral("Access Denied"));
}

}  // namespace vel::cmds
