// The input box: a prompt, one line to type into, OK and Cancel. Shown
// through the modal seam, so tests answer it by the window's object name
// "InputBox" (fill its line "txtInput", then accept or reject it).
#pragma once

#include <QString>

class QWidget;

namespace vel {

// The typed text after OK; an empty text after Cancel. An empty title gives
// the program's own title. The box stands centred over the owner's window;
// without an owner, over the window active when it opens (none may be, for
// a moment after a click, while the window manager has yet to activate the
// window clicked: a box with no window under it opens where the manager
// puts it).
QString InputBox(const QString& prompt, const QString& title = QString(), const QString& defaultText = QString(),
                 QWidget* owner = nullptr);

}  // namespace vel
