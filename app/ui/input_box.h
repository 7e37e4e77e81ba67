// The input box: a prompt, one line to type into, OK and Cancel. Shown
// through the modal seam, so tests answer it by the window's object name
// "InputBox" (fill its line "txtInput", then accept or reject it).
#pragma once

#include <QString>

namespace vel {

// The typed text after OK; an empty text after Cancel. An empty title gives
// the program's own title.
QString InputBox(const QString& prompt, const QString& title = QString(), const QString& defaultText = QString());

}  // namespace vel
