// One shared instance per window class: the open window is shared, a closed one is
// built afresh on the next request.
#include "app/instance.h"
#include "printers.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// A dialog as the tool's dialogs are: a field that the operator types into, whose
// layout value is empty; each construction stands for "opening runs again".
class Dialog : public QDialog {
  public:
    Dialog() : field(new QLineEdit(this)) { ++built; }
    static Dialog* instance() { return SingleInstance<Dialog>::instance(); }
    QLineEdit* field;
    static int built;
};
int Dialog::built = 0;

// A window that asks to be deleted when it closes.
class SelfDeleting : public QWidget {
  public:
    SelfDeleting() {
        setAttribute(Qt::WA_DeleteOnClose);
        ++built;
    }
    static int built;
};
int SelfDeleting::built = 0;

void processDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

TEST(SingleInstance, SharesTheWindowUntilItCloses) {
    Dialog::built = 0;
    Dialog* first = Dialog::instance();
    EXPECT_EQ(Dialog::built, 1);
    // Built but not yet shown: still the one instance.
    EXPECT_EQ(Dialog::instance(), first);
    EXPECT_EQ(SingleInstance<Dialog>::existing(), first);
    first->show();
    EXPECT_EQ(Dialog::instance(), first);
    EXPECT_EQ(Dialog::built, 1);

    first->field->setText(QStringLiteral("57"));
    QPointer<Dialog> old = first;
    first->close();
    EXPECT_EQ(SingleInstance<Dialog>::existing(), nullptr);
    Dialog* second = Dialog::instance();
    EXPECT_NE(second, old.data());
    EXPECT_EQ(Dialog::built, 2);
    EXPECT_EQ(second->field->text(), QString()); // the layout's value, not what was typed
    EXPECT_EQ(Dialog::instance(), second);
    // The closed window does not linger.
    processDeferredDeletes();
    EXPECT_TRUE(old.isNull());
    delete second;
}

// Shown modally and closed by its own button, as the first-guess dialog is.
TEST(SingleInstance, ModalDialogIsNewOnEachShowing) {
    Dialog::built = 0;
    QPointer<Dialog> shown = Dialog::instance();
    QTimer::singleShot(0, shown, [&] {
        EXPECT_EQ(Dialog::instance(), shown.data()); // asked for while open: the same
        shown->field->setText(QStringLiteral("47.5"));
        shown->accept();
    });
    EXPECT_EQ(shown->exec(), QDialog::Accepted);
    Dialog* next = Dialog::instance();
    EXPECT_NE(next, shown.data());
    EXPECT_EQ(next->field->text(), QString());
    EXPECT_EQ(Dialog::built, 2);
    delete next;
}

TEST(SingleInstance, WindowThatDeletesItselfIsBuiltAgain) {
    SelfDeleting::built = 0;
    QPointer<SelfDeleting> first = SingleInstance<SelfDeleting>::instance();
    first->show();
    first->close();
    SelfDeleting* second = SingleInstance<SelfDeleting>::instance();
    EXPECT_NE(second, first.data());
    processDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(SingleInstance<SelfDeleting>::instance(), second);
    EXPECT_EQ(SelfDeleting::built, 2);
    delete second;
    // Deleted by someone else: the next request builds one.
    EXPECT_EQ(SingleInstance<SelfDeleting>::existing(), nullptr);
    SelfDeleting* third = SingleInstance<SelfDeleting>::instance();
    EXPECT_EQ(SelfDeleting::built, 3);
    delete third;
}

} // namespace
