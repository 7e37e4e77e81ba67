// The box every window shows when the log-on level may not use a command:
// "Access Denied".
#pragma once

#include <QString>

namespace vel::cmds {

QString accessDeniedText();
void showAccessDenied();

}  // namespace vel::cmds
