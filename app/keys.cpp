/*
 * Turns Qt key presses into the one-character key texts that the tool's windows compare, and
 * converts between those texts, integer codes and display names. keyText builds each mapped code
 * through textOfCode, codeOfKeyText reads the code back, and keyname names every code that keyText
 * can produce, so the three stay in step.
 */
#include "keys.h"

#include <QKeyEvent>

namespace keys {

QString keyText(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        return textOfCode(28);
    case Qt::Key_Right:
        return textOfCode(29);
    case Qt::Key_Up:
        return textOfCode(30);
    case Qt::Key_Down:
        return textOfCode(31);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return textOfCode(13);
    case Qt::Key_Backspace:
        return textOfCode(8);
    case Qt::Key_Delete:
        return textOfCode(127);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return textOfCode(9);
    case Qt::Key_Escape:
        return textOfCode(27);
    // Keys without text, as foot switches and presentation clickers send them, take
    // the codes of the same older desktop convention as the arrows.
    case Qt::Key_Home:
        return textOfCode(1);
    case Qt::Key_End:
        return textOfCode(4);
    case Qt::Key_Insert:
    case Qt::Key_Help:
        return textOfCode(5);
    case Qt::Key_PageUp:
        return textOfCode(11);
    case Qt::Key_PageDown:
        return textOfCode(12);
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        // A modifier or lock key pressed alone gives no key text, so a bare Shift is not taken as
        // a key.
        return QString();
    default:
        // Every function key from F1 to F24 gives the same code 16, so they cannot be told apart
        // later; keyname shows it as "F-KEY".
        if (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F24)
            return textOfCode(16);
        // Any other key gives Qt's typed text, which may be empty or hold more than one character.
        return event->text();
    }
}

QKeyEvent* tabPress(QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return nullptr;
    auto* k = static_cast<QKeyEvent*>(e);
    return k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab ? k : nullptr;
}

int codeOfKeyText(const QString& keyText) {
    if (keyText.isEmpty())
        return -1;
    // Taking two UTF-16 units keeps a surrogate pair whole, so U+1F600 gives 128512 rather than
    // half a pair.
    const auto ucs4 = keyText.left(2).toUcs4();
    return ucs4.isEmpty() ? -1 : static_cast<int>(ucs4.front());
}

QString textOfCode(int code) {
    // Negative codes, codes above U+10FFFF and surrogate halves are not characters and give an
    // empty string, which codeOfKeyText reads back as -1.
    if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return QString();
    const char32_t c = static_cast<char32_t>(code);
    return QString::fromUcs4(&c, 1);
}

QString keyname(int code) {
    switch (code) {
    case 13:
        return QStringLiteral("ENTER");
    case 9:
        return QStringLiteral("TAB");
    case 32:
        return QStringLiteral("SPACE");
    case 8:
    case 127:
        return QStringLiteral("DELETE");
    case 29:
        return QStringLiteral("RIGHT");
    case 28:
        return QStringLiteral("LEFT");
    case 30:
        return QStringLiteral("UP");
    case 31:
        return QStringLiteral("DOWN");
    case 1:
        return QStringLiteral("HOME");
    case 4:
        return QStringLiteral("END");
    case 5:
        return QStringLiteral("INSERT");
    case 11:
        return QStringLiteral("PAGE UP");
    case 12:
        return QStringLiteral("PAGE DOWN");
    case 16:
        return QStringLiteral("F-KEY");
    case 27:
        return QStringLiteral("ESC");
    default:
        // Codes without a name show as their own character, for example 65 as "A".
        return textOfCode(code);
    }
}

} // namespace keys
