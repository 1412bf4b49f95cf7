#include "menubar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
// The standard editing items act on the text field that has the focus.
template <class Fn> void onFocusedText(Fn fn) {
    QWidget* w = QApplication::focusWidget();
    if (auto* le = qobject_cast<QLineEdit*>(w))
        fn(le);
    else if (auto* te = qobject_cast<QTextEdit*>(w))
        fn(te);
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
        fn(pe);
}

bool isReadOnly(QLineEdit* w) { return w->isReadOnly(); }
bool isReadOnly(QTextEdit* w) { return w->isReadOnly(); }
bool isReadOnly(QPlainTextEdit* w) { return w->isReadOnly(); }
void clearSelection(QLineEdit* w) { w->del(); }
void clearSelection(QTextEdit* w) { w->textCursor().removeSelectedText(); }
void clearSelection(QPlainTextEdit* w) { w->textCursor().removeSelectedText(); }
} // namespace

MenuBar1* MenuBar1::instance() {
    static MenuBar1* bar = nullptr;
    if (!bar)
        bar = new MenuBar1();
    return bar;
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
    FileQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    FileQuit->setMenuRole(QAction::QuitRole);
    connect(FileQuit, &QAction::triggered, qApp, [] { QCoreApplication::exit(0); });
}

void MenuBar1::Untitled2() {
    EditMenu = addMenu(QStringLiteral("&Edit"));
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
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
    EditClear = item("EditClear", "Clear", QKeySequence());

    connect(EditUndo, &QAction::triggered, this, [] {
        onFocusedText([](auto* w) {
            if (!isReadOnly(w))
                w->undo();
        });
    });
    connect(EditCut, &QAction::triggered, this, [] { onFocusedText([](auto* w) { w->cut(); }); });
    connect(EditCopy, &QAction::triggered, this, [] { onFocusedText([](auto* w) { w->copy(); }); });
    connect(EditPaste, &QAction::triggered, this, [] { onFocusedText([](auto* w) { w->paste(); }); });
    connect(EditClear, &QAction::triggered, this, [] {
        onFocusedText([](auto* w) {
            if (!isReadOnly(w))
                clearSelection(w);
        });
    });
    // Enabled only while a text field has the focus: the items have nothing else to act on.
    connect(EditMenu, &QMenu::aboutToShow, this, [this] {
        bool anyText = false;
        onFocusedText([&](auto*) { anyText = true; });
        for (QAction* a : {EditUndo, EditCut, EditCopy, EditPaste, EditClear})
            a->setEnabled(anyText);
    });
}
