// The menu bar: its menus and items in order, its one instance, Quit and the
// standard editing items.
#include "app/menubar.h"
#include "printers.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// One menu entry as the tests compare it: shown text, object name and shortcut.
struct Item {
    QString text; // "-" for a separator
    QString name;
    QKeySequence shortcut;
};

// Separators are recorded as "-" so that they can stand in an expected table next to real items.
std::vector<Item> itemsOf(QMenu* menu) {
    std::vector<Item> items;
    for (QAction* a : menu->actions())
        items.push_back({a->isSeparator() ? QStringLiteral("-") : a->text(), a->objectName(), a->shortcut()});
    return items;
}

TEST(MenuBar, HasFileAndEditMenusInOrder) {
    // The bar must hold exactly two top-level actions, File then Edit, each tied to the public
    // menu member of the same name.
    MenuBar1* bar = MenuBar1::instance();
    const QList<QAction*> menus = bar->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(menus[0]->menu(), bar->FileMenu);
    EXPECT_EQ(bar->FileMenu->objectName(), QStringLiteral("FileMenu"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("&Edit"));
    EXPECT_EQ(menus[1]->menu(), bar->EditMenu);
    EXPECT_EQ(bar->EditMenu->objectName(), QStringLiteral("EditMenu"));

    const std::vector<Item> file = itemsOf(bar->FileMenu);
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0].text, QStringLiteral("Quit"));
    EXPECT_EQ(file[0].name, QStringLiteral("FileQuit"));
    EXPECT_EQ(file[0].shortcut, QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(bar->FileQuit->menuRole(), QAction::QuitRole);

    // The separator is expected to carry the object name "UntitledMenu0", so the name check covers
    // it as well.
    const std::vector<Item> expected = {
        {QStringLiteral("&Undo"), QStringLiteral("EditUndo"), QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {QStringLiteral("-"), QStringLiteral("UntitledMenu0"), QKeySequence()},
        {QStringLiteral("Cu&t"), QStringLiteral("EditCut"), QKeySequence(Qt::CTRL | Qt::Key_X)},
        {QStringLiteral("&Copy"), QStringLiteral("EditCopy"), QKeySequence(Qt::CTRL | Qt::Key_C)},
        {QStringLiteral("&Paste"), QStringLiteral("EditPaste"), QKeySequence(Qt::CTRL | Qt::Key_V)},
        {QStringLiteral("Clear"), QStringLiteral("EditClear"), QKeySequence()},
    };
    const std::vector<Item> edit = itemsOf(bar->EditMenu);
    ASSERT_EQ(edit.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(edit[i].text, expected[i].text) << i;
        EXPECT_EQ(edit[i].name, expected[i].name) << i;
        EXPECT_EQ(edit[i].shortcut, expected[i].shortcut) << i;
    }
    // These pointer checks tie the public members to positions: EditUndo must stay first and
    // EditClear sixth.
    EXPECT_EQ(bar->EditMenu->actions()[0], bar->EditUndo);
    EXPECT_EQ(bar->EditMenu->actions()[5], bar->EditClear);
}

TEST(MenuBar, IsOneSharedInstance) {
    MenuBar1* bar = MenuBar1::instance();
    EXPECT_EQ(MenuBar1::instance(), bar);
    // A window that installs it shows that same instance.
    QMainWindow window;
    // QMainWindow::setMenuBar makes the window the bar's parent, so the window would delete the
    // bar when it is destroyed.
    window.setMenuBar(MenuBar1::instance());
    EXPECT_EQ(window.menuBar(), bar);
    EXPECT_EQ(MenuBar1::instance(), bar);
    // Taking the bar back keeps the window's destructor at the end of this scope from deleting the
    // shared instance.
    bar->setParent(nullptr); // the bar outlives the window
}

// Should the instance be destroyed after all (a window that owned it went away),
// the next request builds a whole new one instead of handing out a dead pointer.
TEST(MenuBar, IsBuiltAgainOnceDestroyed) {
    // After this delete, instance() has to notice that the bar is gone and build one with both
    // menus and all six Edit entries again.
    QPointer<MenuBar1> old = MenuBar1::instance();
    delete old.data();
    MenuBar1* fresh = MenuBar1::instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(MenuBar1::instance(), fresh);
    EXPECT_EQ(itemsOf(fresh->EditMenu).size(), 6u);
    EXPECT_EQ(fresh->actions().size(), 2);
}

TEST(MenuBar, QuitEndsTheEventLoopWithCodeZero) {
    MenuBar1* bar = MenuBar1::instance();
    // The trigger is queued with a zero timeout, so it only fires once exec() below is running the
    // loop that Quit is meant to end.
    QTimer::singleShot(0, bar, [bar] { bar->FileQuit->trigger(); });
    // Only if Quit did nothing: end the loop with another code rather than hang.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    // After 60000 ms the guard ends the loop with 99, so a Quit that does nothing fails the check
    // below instead of hanging the run.
    guard.start(60000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

// --- the standard editing items on the focused text field -------------------------------

enum class Edit { Undo, Cut, Copy, Paste, Clear };

// One row of the table: the item to choose, whether the field is read-only, and the field text and
// clipboard text expected afterwards.
struct EditCase {
    const char* name;
    Edit item;
    bool readOnly;
    bool clearFirst;   // Clear before the item, so that Undo has something to undo
    QString text;      // the field's text afterwards
    QString clipboard; // the clipboard afterwards
};
// gtest prints the case name instead of the raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class EditItems : public ::testing::TestWithParam<EditCase> {
  protected:
    // The items act on the focused widget, so the field has to sit in an active window and hold
    // focus before each case. The clipboard starts as "XY", so each case can tell whether the item
    // changed it.
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window_);
        field_ = new QLineEdit(QStringLiteral("hello"), &window_);
        layout->addWidget(field_);
        window_.show();
        QApplication::setActiveWindow(&window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
        field_->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), field_);
        QGuiApplication::clipboard()->setText(QStringLiteral("XY"));
    }
    // As the operator does it: open the Edit menu, then choose the item.
    static void choose(QAction* item) {
        // Emitting aboutToShow lets the bar set each item's enabled state, as opening the menu
        // would. QAction::trigger on a disabled item does nothing.
        emit MenuBar1::instance()->EditMenu->aboutToShow();
        item->trigger();
    }
    QAction* action(Edit e) const {
        MenuBar1* bar = MenuBar1::instance();
        switch (e) {
        case Edit::Undo:
            return bar->EditUndo;
        case Edit::Cut:
            return bar->EditCut;
        case Edit::Copy:
            return bar->EditCopy;
        case Edit::Paste:
            return bar->EditPaste;
        case Edit::Clear:
            return bar->EditClear;
        }
        // Only a value outside the five enumerators reaches this line.
        return nullptr;
    }
    QWidget window_;
    QLineEdit* field_ = nullptr;
};

TEST_P(EditItems, ActOnTheFocusedField) {
    const EditCase& c = GetParam();
    // Clearing the selected "hello" gives Undo an edit to take back. So "undo" expects "hello"
    // again, while on a read-only field the cleared text stays empty.
    if (c.clearFirst) {
        field_->selectAll();
        choose(MenuBar1::instance()->EditClear);
    }
    field_->setReadOnly(c.readOnly);
    field_->selectAll();
    choose(action(c.item));
    if (c.readOnly) {
        // Even an item left enabled from before (its shortcut) leaves the field alone.
        action(c.item)->setEnabled(true);
        action(c.item)->trigger();
    }
    EXPECT_EQ(field_->text(), c.text);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
}

// The lambda turns each row's name into the test's suffix, as in
// Items/EditItems.ActOnTheFocusedField/cut.
INSTANTIATE_TEST_SUITE_P(
    Items, EditItems,
    ::testing::Values(EditCase{"cut", Edit::Cut, false, false, "", "hello"},
                      EditCase{"copy", Edit::Copy, false, false, "hello", "hello"},
                      EditCase{"paste", Edit::Paste, false, false, "XY", "XY"},
                      EditCase{"clear", Edit::Clear, false, false, "", "XY"},
                      EditCase{"undo", Edit::Undo, false, true, "hello", "XY"},
                      // A read-only field can be copied from, never changed.
                      EditCase{"cutReadOnly", Edit::Cut, true, false, "hello", "XY"},
                      EditCase{"copyReadOnly", Edit::Copy, true, false, "hello", "hello"},
                      EditCase{"pasteReadOnly", Edit::Paste, true, false, "hello", "XY"},
                      EditCase{"clearReadOnly", Edit::Clear, true, false, "hello", "XY"},
                      EditCase{"undoReadOnly", Edit::Undo, true, true, "", "XY"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// The items are enabled, when the menu opens, exactly where they can act.
TEST_F(EditItems, AreEnabledWhereTheyApply) {
    MenuBar1* bar = MenuBar1::instance();
    auto states = [bar] {
        emit bar->EditMenu->aboutToShow();
        return std::vector<bool>{bar->EditUndo->isEnabled(), bar->EditCut->isEnabled(),
                                 bar->EditCopy->isEnabled(), bar->EditPaste->isEnabled(),
                                 bar->EditClear->isEnabled()};
    };
    field_->selectAll();
    // The order is Undo, Cut, Copy, Paste and Clear. With "hello" selected and no edit made yet,
    // only Undo is off.
    EXPECT_EQ(states(), (std::vector<bool>{false, true, true, true, true}));
    bar->EditClear->trigger();
    // After Clear the field is empty. Undo now has an edit to take back, there is nothing left to
    // cut, copy or clear, and Paste stays on because the clipboard holds "XY".
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false, true, false}));
    field_->setText(QStringLiteral("hello"));
    field_->selectAll();
    field_->setReadOnly(true);
    // With a read-only field and a selection, Copy is the only item left on.
    EXPECT_EQ(states(), (std::vector<bool>{false, false, true, false, false}));
    field_->clearFocus();
    window_.setFocus();
    // Once no text field has focus, every item is off.
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false, false}));
}

TEST_F(EditItems, ReachAPlainTextFieldToo) {
    // The plain text field is parented to window_, so it goes away together with the fixture.
    auto* history = new QPlainTextEdit(QStringLiteral("row one"), &window_);
    window_.layout()->addWidget(history);
    history->show();
    history->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), history);
    history->selectAll();
    choose(MenuBar1::instance()->EditCopy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("row one"));
    history->setReadOnly(true);
    history->selectAll();
    // Forcing Cut and Clear on and triggering them on the read-only text must leave "row one" in
    // place.
    for (QAction* item : {MenuBar1::instance()->EditCut, MenuBar1::instance()->EditClear}) {
        item->setEnabled(true);
        item->trigger();
    }
    EXPECT_EQ(history->toPlainText(), QStringLiteral("row one"));
    history->setReadOnly(false);
    history->selectAll();
    choose(MenuBar1::instance()->EditClear);
    EXPECT_EQ(history->toPlainText(), QString());
}

} // namespace
