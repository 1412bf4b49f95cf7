/*
 * Runs the small modal key-capture dialog that the preferences window opens. Each key press
 * becomes a code through keys, and a refused code leaves the dialog open. An accepted code is
 * written into the open Window2's selectedkey before the dialog accepts. Tab is routed to the key
 * handler so that it can be captured too.
 */
#include "prefs/window3.h"

#include "app/instance.h"
#include "app/keys.h"
#include "prefs/window2.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

Window3* Window3::instance() {
    return SingleInstance<Window3>::instance();
}

Window3::Window3() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
}

void Window3::Layout() {
    setWindowTitle(QStringLiteral("Select a key"));
    setModal(true);
    setFixedSize(348, 81);
    setFocusPolicy(Qt::StrongFocus);
    // Centred on the primary screen when there is one; otherwise left where Qt places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void Window3::CreateControls() {
    _CreateControls0();
}

void Window3::_CreateControls0() {
    StaticText1 = new QLabel(QStringLiteral("PRESS ANY KEY TO SELECT IT"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(20, 14, 308, 61);
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(24);
    StaticText1->setFont(font);
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText1->setWordWrap(true);
    QPalette pal = StaticText1->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    StaticText1->setPalette(pal);
}

bool Window3::Event_KeyDown(const QString& key) {
    const int code = keys::codeOfKeyText(key);
    // Refused codes, negative or 28 to 31, leave the dialog waiting for another key.
    if (code < 0 || (code >= 28 && code <= 31))
        return false;
    // With no preferences window open, the key is still accepted but stored nowhere.
    if (Window2* prefs = Window2::existing())
        prefs->selectedkey = code;
    accept();
    return false;
}

bool Window3::event(QEvent* e) {
    // Tab would otherwise move the focus and never arrive as a key.
    if (QKeyEvent* k = keys::tabPress(e)) {
        keyPressEvent(k);
        return true;
    }
    return QDialog::event(e);
}

void Window3::keyPressEvent(QKeyEvent* e) {
    // Every key is the operator's answer here; none may reach QDialog, whose Escape
    // would close the dialog without a key.
    const QString text = keys::keyText(e);
    if (!text.isEmpty())
        Event_KeyDown(text);
    // Accepted even when the key has no text, so nothing falls through to QDialog.
    e->accept();
}
