// Key codes and key texts as the tool's windows see them.
#pragma once

#include <QString>

class QEvent;
class QKeyEvent;

namespace keys {

// The key text of a key press: the typed text, with the keys that Qt leaves without
// text (or delivers differently) mapped to the codes the tool uses: left 28, right 29,
// up 30, down 31, Return and keypad Enter 13, Backspace 8, Delete 127, Tab and
// Backtab 9, Escape 27, Home 1, End 4, Insert and Help 5, Page Up 11, Page Down 12,
// F1 to F24 16. Modifier keys alone, and other keys with no text, give "".
QString keyText(const QKeyEvent* event);

// The key event when e is a press of Tab or Backtab, else nullptr. Windows whose
// every key is the operator's take Tab from here before Qt moves the focus with it.
QKeyEvent* tabPress(QEvent* e);

// The code of the first character of a key text (UCS-4, case as typed); -1 for "".
int codeOfKeyText(const QString& keyText);

// The one-character text of a code; "" for a code that is no character.
QString textOfCode(int code);

// Display name of a key code: 13 "ENTER", 9 "TAB", 32 "SPACE", 8 and 127 "DELETE",
// 29 "RIGHT", 28 "LEFT", 30 "UP", 31 "DOWN", 1 "HOME", 4 "END", 5 "INSERT",
// 11 "PAGE UP", 12 "PAGE DOWN", 16 "F-KEY", 27 "ESC", any other code its one character.
QString keyname(int code);

} // namespace keys
