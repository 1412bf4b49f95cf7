/*
 * Builds the single menu bar with File and Edit menus; the Edit items act on whichever line edit,
 * rich text edit or plain text edit has the focus. Overloaded helpers give those three widget
 * classes a common interface, so each generic lambda passed to onFocusedText compiles once per
 * class. The bar is held in a guarded pointer that turns null when Qt deletes it, and instance()
 * then builds a new one. Item enabled states are worked out again each time the Edit menu is about
 * to show.
 */
#include "menubar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>

namespace {
// The standard editing items act on the text field that has the focus.
template <class Fn> void onFocusedText(Fn fn) {
    QWidget* w = QApplication::focusWidget();
    // Focus on any other widget, or on none, makes the call do nothing.
    if (auto* le = qobject_cast<QLineEdit*>(w))
        fn(le);
    else if (auto* te = qobject_cast<QTextEdit*>(w))
        fn(te);
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
        fn(pe);
}

bool isReadOnly(QLineEdit* w) {
    return w->isReadOnly();
}
bool isReadOnly(QTextEdit* w) {
    return w->isReadOnly();
}
bool isReadOnly(QPlainTextEdit* w) {
    return w->isReadOnly();
}
bool hasSelection(QLineEdit* w) {
    return w->hasSelectedText();
}
bool hasSelection(QTextEdit* w) {
    return w->textCursor().hasSelection();
}
bool hasSelection(QPlainTextEdit* w) {
    return w->textCursor().hasSelection();
}
bool canUndo(QLineEdit* w) {
    return w->isUndoAvailable();
}
bool canUndo(QTextEdit* w) {
    return w->document()->isUndoAvailable();
}
bool canUndo(QPlainTextEdit* w) {
    return w->document()->isUndoAvailable();
}
void clearSelection(QLineEdit* w) {
    // QLineEdit::del removes the selection when there is one; Clear is enabled only when the menu
    // found a selection.
    w->del();
}
void clearSelection(QTextEdit* w) {
    // textCursor() hands back a cursor on the field's own document, so removing through it changes
    // the field's text.
    w->textCursor().removeSelectedText();
}
void clearSelection(QPlainTextEdit* w) {
    w->textCursor().removeSelectedText();
}
} // namespace

namespace {
// A window that installs the bar becomes its parent, and Qt deletes a window's menu
// bar with the window or when another bar replaces it: never hand out a dead one.
QPointer<MenuBar1>& theBar() {
    static QPointer<MenuBar1> bar;
    return bar;
}
} // namespace

MenuBar1* MenuBar1::instance() {
    // After Qt deletes the bar along with its window, the guarded pointer reads null and a fresh
    // bar is built here.
    if (!theBar())
        theBar() = new MenuBar1();
    return theBar();
}

MenuBar1* MenuBar1::existing() {
    // Returns null rather than building a bar, so the exit clean-up deletes one only if it exists.
    return theBar();
}

MenuBar1::MenuBar1() : QMenuBar(nullptr) {
    setObjectName(QStringLiteral("MenuBar1"));
    Constructor();
}

void MenuBar1::Constructor() {
    Untitled1();
    Untitled2();
}

void MenuBar1::Untitled1() {
    FileMenu = addMenu(QStringLiteral("&File"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    FileQuit = FileMenu->addAction(QStringLiteral("Quit"));
    FileQuit->setObjectName(QStringLiteral("FileQuit"));
    // QuitRole lets a platform with an application menu move this item into that menu.
    FileQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    FileQuit->setMenuRole(QAction::QuitRole);
    // This ends the event loop with code 0 straight away rather than closing windows; main then
    // runs the exit clean-up.
    connect(FileQuit, &QAction::triggered, qApp, [] { QCoreApplication::exit(0); });
}

void MenuBar1::Untitled2() {
    EditMenu = addMenu(QStringLiteral("&Edit"));
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    // Each item gets an object name so it can be found by name; the texts must be Latin-1.
    auto item = [this](const char* name, const char* text, QKeySequence shortcut) {
        QAction* a = EditMenu->addAction(QString::fromLatin1(text));
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(shortcut);
        return a;
    };
    EditUndo = item("EditUndo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    UntitledMenu0 = EditMenu->addSeparator();
    UntitledMenu0->setObjectName(QStringLiteral("UntitledMenu0"));
    EditCut = item("EditCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X));
    EditCopy = item("EditCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    EditPaste = item("EditPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    // An empty key sequence leaves Clear without a shortcut.
    EditClear = item("EditClear", "Clear", QKeySequence());

    // A read-only field can be copied from but never changed, as with its own keys.
    connect(EditUndo, &QAction::triggered, this, [] {
        onFocusedText([](auto* w) {
            if (!isReadOnly(w))
                w->undo();
        });
    });
    connect(EditCut, &QAction::triggered, this, [] {
        onFocusedText([](auto* w) {
            if (!isReadOnly(w))
                w->cut();
        });
    });
    // Copy needs no read-only check, because copying never changes the field.
    connect(EditCopy, &QAction::triggered, this, [] { onFocusedText([](auto* w) { w->copy(); }); });
    connect(EditPaste, &QAction::triggered, this, [] {
        onFocusedText([](auto* w) {
            if (!isReadOnly(w))
                w->paste();
        });
    });
    connect(EditClear, &QAction::triggered, this, [] {
        onFocusedText([](auto* w) {
            if (!isReadOnly(w))
                clearSelection(w);
        });
    });
    // Each item is enabled while it has something to act on in the focused field.
    connect(EditMenu, &QMenu::aboutToShow, this, [this] {
        // Everything starts false, so with no text field focused every item is disabled.
        bool undo = false, cut = false, copy = false, paste = false;
        onFocusedText([&](auto* w) {
            const bool editable = !isReadOnly(w);
            const bool selection = hasSelection(w);
            undo = editable && canUndo(w);
            cut = editable && selection;
            copy = selection;
            // Paste needs text on the clipboard; clipboard content without text leaves it
            // disabled.
            paste = editable && !QGuiApplication::clipboard()->text().isEmpty();
        });
        EditUndo->setEnabled(undo);
        EditCut->setEnabled(cut);
        EditCopy->setEnabled(copy);
        EditPaste->setEnabled(paste);
        // Clear follows Cut's rule: an editable field with a selection.
        EditClear->setEnabled(cut);
    });
}
