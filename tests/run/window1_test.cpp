// The main window as it opens: its controls and timers, its opening values, its one
// instance, its keyboard (no control takes the focus) and the two ways to quit.
#include "runsupport.h"

#include "app/menubar.h"
#include "app/resources.h"
#include "display/readouts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

namespace {

// One expected control: its object name, its exact Qt class name, its geometry inside the central
// widget, the text it shows, its font (checked only when family is non-empty) and whether it is
// enabled and not hidden.
struct ControlRow {
    const char* name;
    const char* kind;
    int x, y, width, height;
    const char* text;
    const char* family; // "" for controls without text
    int size;
    bool bold;
    bool enabled;
    bool visible;
};

// Makes GoogleTest print a failing row by its control name instead of as raw bytes.
void PrintTo(const ControlRow& c, std::ostream* os) {
    *os << c.name;
}

// The layout, in the order the controls are made; positions relative to the content.
const ControlRow kLayout[] = {
    {"GroupBox2", "QGroupBox", 429, 621, 337, 132, "Quick Reference", "Times", 12, true, false, true},
    {"StaticText3", "QLabel", 635, 644, 120, 20, "CI: ###-###", "Arial", 14, false, true, true},
    {"StaticText23", "QLabel", 635, 677, 120, 20, "CI: ###-###", "Arial", 14, false, true, true},
    {"StaticText24", "QLabel", 635, 710, 120, 20, "CI: ###-###", "Arial", 14, false, true, true},
    {"PopupMenu3", "QComboBox", 439, 710, 90, 20, "", "Times", 14, false, false, true},
    {"StaticText9", "QLabel", 570, 709, 50, 21, "###", "Times", 18, true, true, true},
    {"StaticText8", "QLabel", 570, 677, 50, 21, "###", "Times", 18, true, true, true},
    {"StaticText7", "QLabel", 570, 645, 50, 21, "###", "Times", 18, true, true, true},
    {"PopupMenu1", "QComboBox", 439, 644, 90, 20, "", "Times", 14, false, false, true},
    {"PopupMenu2", "QComboBox", 439, 676, 90, 20, "", "Times", 14, false, false, true},
    {"GroupBox1", "QGroupBox", 408, 14, 372, 250, "Getting Started", "Times", 12, true, true, true},
    {"PushButton3", "QPushButton", 587, 205, 80, 20, "Reset", "Times", 12, false, true, true},
    {"Slider1", "QSlider", 572, 139, 173, 16, "", "", 0, false, true, true},
    {"PushButton4", "QPushButton", 681, 205, 80, 20, "Print/Save", "Times", 12, false, true, true},
    {"PushButton6", "QPushButton", 587, 234, 80, 20, "Prefs", "Times", 12, false, true, true},
    {"Slider2", "QSlider", 572, 159, 173, 16, "", "", 0, false, true, true},
    {"Slider3", "QSlider", 572, 180, 173, 16, "", "", 0, false, true, true},
    {"StaticText10", "QLabel", 467, 135, 100, 20, "Voice Volume:", "Times", 12, false, true, true},
    {"StaticText11", "QLabel", 467, 156, 100, 20, "Signal Volume:", "Times", 12, false, true, true},
    {"StaticText12", "QLabel", 467, 176, 100, 20, "Click Volume:", "Times", 12, false, true, true},
    {"RadioButton1", "QRadioButton", 418, 48, 327, 20, "Threshold estimation without a priori information",
     "Arial", 10, true, true, true},
    {"RadioButton2", "QRadioButton", 418, 68, 362, 20,
     "Threshold estimation in the range from 20% to 80% stimulator output", "Arial", 10, true, false, true},
    {"RadioButton3", "QRadioButton", 418, 88, 327, 20, "Refinement of a raw threshold estimate", "Arial", 10,
     true, false, true},
    {"RadioButton4", "QRadioButton", 418, 108, 327, 20, "Confirmation of a good threshold estimate", "Arial",
     10, true, false, true},
    {"StaticText20", "QLabel", 418, 30, 178, 20, "CHOOSE AN ESTIMATION METHOD:", "Arial", 10, false, true,
     true},
    {"PushButton1", "QPushButton", 424, 206, 143, 48, "START", "Times", 16, true, true, true},
    {"Canvas1", "Canvas", 15, 13, 378, 198, "", "", 0, false, true, true},
    {"EditField2", "QPlainTextEdit", 15, 243, 378, 260, "", "courier", 16, false, false, true},
    {"StaticText4", "QLabel", 467, 443, 260, 166, "", "Times", 180, true, true, true},
    {"StaticText5", "QLabel", 424, 428, 337, 23, "Next Output to Try:", "Times", 20, true, true, true},
    {"StaticText6", "QLabel", 405, 403, 375, 22, "", "Times", 20, false, true, true},
    {"PushButton2", "QPushButton", 681, 233, 80, 20, "Quit", "Times", 12, false, true, true},
    {"EditField5", "QLineEdit", 15, 223, 378, 23, "#   SETTING TMSIE  LCI     UCI", "courier", 16, false,
     true, true},
    {"EditField8", "QLineEdit", 763, 33, 34, 20, "20", "Times", 16, false, false, false},
    {"EditField9", "QLineEdit", 763, 88, 34, 20, "7", "Times", 16, false, false, false},
    {"EditField10", "QLineEdit", 763, 56, 34, 20, "80", "Times", 16, false, false, false},
    {"StaticText1", "QLabel", 15, 509, 373, 38, "MT Estimate:", "Arial", 30, true, true, true},
    {"StaticText2", "QLabel", 14, 544, 373, 38, "CI:", "Arial", 30, true, true, true},
};

// Reads the text a control shows, whatever its kind: a label's text, a push or radio button's
// text, a group box's title, a line edit's text or a plain-text edit's contents. Sliders, the
// canvas and anything else give an empty string, which is what their "" rows expect.
QString textOf(const QWidget* c) {
    if (auto* l = qobject_cast<const QLabel*>(c))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(c))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(c))
        return g->title();
    if (auto* e = qobject_cast<const QLineEdit*>(c))
        return e->text();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(c))
        return p->toPlainText();
    return QString();
}

// Runs the RunTest fixture once for each kLayout row.
class Layout : public RunTest, public ::testing::WithParamInterface<ControlRow> {};

TEST_P(Layout, ControlStandsAsLaidOut) {
    const ControlRow& row = GetParam();
    // findChild searches all descendants. The next check then requires a direct child, so a
    // control nested inside a group box fails even though it is found.
    auto* c = w->centralWidget()->findChild<QWidget*>(QString::fromLatin1(row.name));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parentWidget(), w->centralWidget());
    // className is the most-derived class. A subclass of QLabel fails against "QLabel", and the
    // canvas row needs a class actually named Canvas.
    EXPECT_STREQ(c->metaObject()->className(), row.kind);
    // geometry is relative to the parent. Since the parent is the central widget, the table's
    // positions exclude the menu bar.
    EXPECT_EQ(c->geometry(), QRect(row.x, row.y, row.width, row.height));
    EXPECT_EQ(textOf(c), QString::fromLatin1(row.text));
    // An empty family marks a control with no text font, such as a slider or the canvas. Size and
    // bold are then skipped as well. pixelSize is -1 for a font sized in points, so these fonts
    // must be set in pixels.
    if (*row.family) {
        EXPECT_EQ(c->font().family(), QString::fromLatin1(row.family));
        EXPECT_EQ(c->font().pixelSize(), row.size);
        EXPECT_EQ(c->font().bold(), row.bold);
    }
    EXPECT_EQ(c->isEnabled(), row.enabled);
    // isHidden reads only the control's own hidden flag. The result therefore does not depend on
    // the window being shown, and EditField8 to EditField10 must have been hidden explicitly.
    EXPECT_EQ(!c->isHidden(), row.visible);
}

// Each row becomes its own test, named after the control, for example
// AllControls/Layout.ControlStandsAsLaidOut/PushButton1.
INSTANTIATE_TEST_SUITE_P(AllControls, Layout, ::testing::ValuesIn(kLayout),
                         [](const ::testing::TestParamInfo<ControlRow>& info) {
                             // Test names must be unique and made of letters, digits and
                             // underscores. The object names in kLayout meet that.
                             return std::string(info.param.name);
                         });

TEST_F(RunTest, ControlsAreMadeInLayoutOrderAndThereAreNoOthers) {
    // children() lists direct children in the order they were added. Non-widget children such as
    // the timers are skipped, so only controls are compared with the table's order.
    QStringList made;
    for (QObject* o : w->centralWidget()->children())
        if (o->isWidgetType())
            made << o->objectName();
    QStringList expected;
    for (const ControlRow& row : kLayout)
        expected << QString::fromLatin1(row.name);
    EXPECT_EQ(made, expected);
    // kLayout has 38 rows. Adding a control means adding a row and changing this count.
    EXPECT_EQ(made.size(), 38);
}

TEST_F(RunTest, ControlSettingsBeyondTheirPlaceAndText) {
    for (QSlider* s : {w->Slider1, w->Slider2, w->Slider3}) {
        EXPECT_EQ(s->minimum(), 0);
        EXPECT_EQ(s->maximum(), 100);
        EXPECT_EQ(s->singleStep(), 1);
        EXPECT_EQ(s->pageStep(), 20);
        EXPECT_EQ(s->tickPosition(), QSlider::NoTicks);
        EXPECT_EQ(s->orientation(), Qt::Horizontal);
    }
    // START is the only default button. With autoDefault off on all five, no other button becomes
    // the default.
    EXPECT_TRUE(w->PushButton1->isDefault());
    for (QPushButton* b : {w->PushButton1, w->PushButton2, w->PushButton3, w->PushButton4, w->PushButton6})
        EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
    // The quick reference is written in white and lies below the window's bottom edge.
    for (const char* name :
         {"StaticText3", "StaticText23", "StaticText24", "StaticText7", "StaticText8", "StaticText9"})
        EXPECT_EQ(textColour(label(name)), QColor(Qt::white)) << name;
    // GroupBox2 starts at y 621 and the content is 602 high. Because 621 >= 602, the quick
    // reference is laid out but never seen.
    EXPECT_GE(w->GroupBox2->geometry().top(), w->centralWidget()->height());
    for (const char* name :
         {"StaticText1", "StaticText2", "StaticText4", "StaticText5", "StaticText6", "StaticText10"})
        EXPECT_EQ(textColour(label(name)), QColor(Qt::black)) << name;
    EXPECT_TRUE(w->EditField2->isReadOnly());
    // The history field never scrolls sideways, but it may show a vertical scroll bar.
    EXPECT_EQ(w->EditField2->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_NE(w->EditField2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(w->EditField5->isReadOnly());
    for (QLineEdit* e : {w->EditField8, w->EditField9, w->EditField10})
        EXPECT_FALSE(e->isReadOnly());
    EXPECT_TRUE(w->StaticText6->wordWrap());
    // Alignment holds horizontal and vertical flags together, so each check masks out the one flag
    // it needs.
    EXPECT_TRUE(label("StaticText4")->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(label("StaticText10")->alignment() & Qt::AlignRight);
    EXPECT_TRUE(label("StaticText20")->font().underline());
    EXPECT_TRUE(label("StaticText1")->alignment() & Qt::AlignLeft);
}

TEST_F(RunTest, TimersHaveTheirPeriodsAndModes) {
    // The three digit timers poll at a small period rather than as fast as the loop turns.
    for (QTimer* t : {w->Timer1, w->Timer2, w->Timer3}) {
        // The digit timers start idle and repeat every 10 ms once started.
        EXPECT_EQ(t->interval(), 10) << t->objectName().toStdString();
        EXPECT_FALSE(t->isSingleShot());
        EXPECT_FALSE(t->isActive());
    }
    EXPECT_EQ(w->Timer5->interval(), 1000);
    // Timer5 fires once, one second after it is started. Whether opening started it is read from
    // the fixture's timer5WasRunning flag, since isActive turns false once it has fired.
    EXPECT_TRUE(w->Timer5->isSingleShot());
    EXPECT_TRUE(timer5WasRunning);
}

TEST_F(RunTest, WindowRecord) {
    // The trailing space is part of the expected title.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Adaptive PEST Procedure "));
    EXPECT_EQ(w->centralWidget()->size(), QSize(789, 602));
    EXPECT_TRUE(w->isVisible());
    // Not resizable, and no close, minimise or maximise button.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // The window uses the program's single menu bar rather than one of its own.
    EXPECT_EQ(w->menuBar(), MenuBar1::instance());
    EXPECT_EQ(w->centralWidget()->palette().color(QPalette::Window), QColor(Qt::white));
    // Closing it from outside does nothing: only Quit ends the program.
    w->close();
    EXPECT_TRUE(w->isVisible());
}

TEST_F(RunTest, OpeningValues) {
    EXPECT_EQ(w->successkey, 49);
    EXPECT_EQ(w->failkey, 48);
    // Both flags start off. LetterCaseDoesNotCount shows that successall turns every key except
    // the fail key into a success.
    EXPECT_FALSE(w->successall);
    EXPECT_FALSE(w->failall);
    // At opening, method 2 is the checked choice yet disabled; method 1 is the only enabled radio
    // button.
    EXPECT_FALSE(w->RadioButton1->isChecked());
    EXPECT_TRUE(w->RadioButton1->isEnabled());
    EXPECT_TRUE(w->RadioButton2->isChecked());
    EXPECT_FALSE(w->RadioButton2->isEnabled());
    for (QRadioButton* r : {w->RadioButton3, w->RadioButton4}) {
        EXPECT_FALSE(r->isChecked());
        EXPECT_FALSE(r->isEnabled());
    }
    for (QSlider* s : {w->Slider1, w->Slider2, w->Slider3})
        EXPECT_EQ(s->value(), 85);
    // Digits 0 to 9 each have a sound named s0 to s9. The cast relies on the fixture installing
    // FakeSound objects.
    for (int d = 0; d <= 9; ++d) {
        ASSERT_NE(w->digitSound(d), nullptr) << d;
        EXPECT_EQ(static_cast<FakeSound*>(w->digitSound(d))->name(), QStringLiteral("s%1").arg(d));
    }
    // Indexes past 9 give null rather than a sound.
    EXPECT_EQ(w->digitSound(10), nullptr);
    EXPECT_EQ(w->digitSound(11), nullptr);
    EXPECT_EQ(label("StaticText4")->text(), QString());
    EXPECT_EQ(label("StaticText6")->text(), QString());
    EXPECT_EQ(w->answerCount(), 0);
    EXPECT_EQ(w->spokenNumber(), 0);
    EXPECT_EQ(w->est.nrstimulus, 0);
    EXPECT_TRUE(w->historyText().isEmpty());
    // The CI bound tables are filled, and read 0 outside 1..50.
    EXPECT_DOUBLE_EQ(w->ci.lre1[1], -407.94);
    EXPECT_DOUBLE_EQ(w->ci.hre4[50], 35.63);
    EXPECT_DOUBLE_EQ(w->ci.lre2[51], 0.0);
    // The start picture: 550 x 387 with the graphic at its top-left corner.
    const QImage& p = w->picture();
    EXPECT_EQ(p.size(), QSize(550, 387));
    const QImage* graphic = resources::newPESTGraphic();
    ASSERT_NE(graphic, nullptr);
    // The picture is compared with the graphic at three points: its origin, an inner point, and
    // the graphic's bottom-right pixel, which pins the graphic to the top-left corner.
    for (QPoint at : {QPoint(0, 0), QPoint(100, 50), QPoint(graphic->width() - 1, graphic->height() - 1)})
        EXPECT_EQ(p.pixel(at), graphic->pixel(at));
    // The three quick-reference pop-ups: 0% to 200%, at 80, 100 and 120.
    for (QComboBox* m : {w->PopupMenu1, w->PopupMenu2, w->PopupMenu3}) {
        // There are 201 entries because both ends are included, so index i reads "i%". Index 80
        // therefore shows "80%".
        ASSERT_EQ(m->count(), 201);
        EXPECT_EQ(m->itemText(0), QStringLiteral("0%"));
        EXPECT_EQ(m->itemText(200), QStringLiteral("200%"));
    }
    EXPECT_EQ(w->PopupMenu1->currentIndex(), 80);
    EXPECT_EQ(w->PopupMenu2->currentIndex(), 100);
    EXPECT_EQ(w->PopupMenu3->currentIndex(), 120);
}

TEST_F(RunTest, TheMainWindowIsOneSharedInstance) {
    // A field is changed first. If instance() built or reopened the window again, successkey would
    // be back at its opening value.
    w->successkey = 'q';
    Window1* again = Window1::instance();
    EXPECT_EQ(again, w);
    // Its opening did not run again.
    EXPECT_EQ(again->successkey, 'q');
    EXPECT_FALSE(w->Timer5->isActive());
}

TEST_F(RunTest, TheSharedMenuBarOutlivesAMainWindowThatIsDeleted) {
    // Tests build a main window per test; the menu bar is the program's and survives.
    QPointer<MenuBar1> bar = MenuBar1::instance();
    ASSERT_EQ(w->menuBar(), bar.data());
    reopen();
    // Flushes deleteLater calls so the window replaced by reopen() is really destroyed before the
    // bar is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(1);
    ASSERT_FALSE(bar.isNull());
    EXPECT_EQ(w->menuBar(), bar.data());
    // This deletes the window directly. The bar must survive with no parent, meaning it was
    // released from the window rather than destroyed with it.
    delete w;
    w = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(bar.isNull());
    EXPECT_EQ(bar->parent(), nullptr);
    reopen();
    EXPECT_EQ(w->menuBar(), bar.data());
    // isVisibleTo checks that the bar is shown again relative to the new window, not just attached
    // to it.
    EXPECT_TRUE(bar->isVisibleTo(w));
    EXPECT_EQ(bar->actions().size(), 2);
}

TEST_F(RunTest, NoControlTakesTheFocus) {
    // findChildren is recursive and includes popup menus and combo lists, which are top-level
    // windows of their own.
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (c->isWindow())
            continue; // menus pop up as windows of their own
        EXPECT_EQ(c->focusPolicy(), Qt::NoFocus)
            << c->metaObject()->className() << " " << c->objectName().toStdString();
    }
    // Clicks must not give focus either. Afterwards the focus is either nothing or the window
    // itself.
    click(w->RadioButton1);
    click(w->PushButton1);
    click(w->PushButton3);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == nullptr || focus == w) << focus->metaObject()->className();
}

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    // Several keys share a code: Tab and Backtab give 9, Return and keypad Enter give 13, and F1
    // and F12 both give 16.
    int code; // what the key handler is given
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyText : public RunTest, public ::testing::WithParamInterface<KeyCase> {};

// Each key reaches the key handler with its code: made the success key, it is an answer.
TEST_P(KeyText, ReachesTheKeyHandlerAsItsCode) {
    const KeyCase& c = GetParam();
    // The success key is set to the expected code and the fail key to a code none of these keys
    // gives. One answer is therefore counted only if the handler receives exactly c.code.
    w->successkey = c.code;
    w->failkey = 0x2603; // a code no key here gives
    press(c.key, c.mods);
    ASSERT_EQ(w->answerCount(), 1);
    // Characters 12 to 14 of the history's newest row read "1.0" for a success.
    EXPECT_EQ(w->historyText().mid(12, 3), QStringLiteral("1.0"));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyText,
                         ::testing::Values(KeyCase{"Tab", Qt::Key_Tab, Qt::NoModifier, 9},
                                           KeyCase{"Backtab", Qt::Key_Backtab, Qt::ShiftModifier, 9},
                                           KeyCase{"Space", Qt::Key_Space, Qt::NoModifier, 32},
                                           KeyCase{"Left", Qt::Key_Left, Qt::NoModifier, 28},
                                           KeyCase{"Right", Qt::Key_Right, Qt::NoModifier, 29},
                                           KeyCase{"Up", Qt::Key_Up, Qt::NoModifier, 30},
                                           KeyCase{"Down", Qt::Key_Down, Qt::NoModifier, 31},
                                           KeyCase{"Delete", Qt::Key_Delete, Qt::NoModifier, 127},
                                           KeyCase{"Backspace", Qt::Key_Backspace, Qt::NoModifier, 8},
                                           KeyCase{"Return", Qt::Key_Return, Qt::NoModifier, 13},
                                           KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, 13},
                                           KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, 27},
                                           KeyCase{"Home", Qt::Key_Home, Qt::NoModifier, 1},
                                           KeyCase{"End", Qt::Key_End, Qt::NoModifier, 4},
                                           KeyCase{"Insert", Qt::Key_Insert, Qt::NoModifier, 5},
                                           KeyCase{"PageUp", Qt::Key_PageUp, Qt::NoModifier, 11},
                                           KeyCase{"PageDown", Qt::Key_PageDown, Qt::NoModifier, 12},
                                           KeyCase{"F1", Qt::Key_F1, Qt::NoModifier, 16},
                                           KeyCase{"F12", Qt::Key_F12, Qt::NoModifier, 16},
                                           KeyCase{"Y", Qt::Key_Y, Qt::NoModifier, 'y'},
                                           KeyCase{"One", Qt::Key_1, Qt::NoModifier, '1'}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

// Caps Lock or Shift changes the text of a letter key, not the answer it gives.
TEST_F(RunTest, LetterCaseDoesNotCount) {
    // Trace: with keys y/n, 'Y' counts as a success (1) and 'N' as a failure (0). With success key
    // 'Y', 'y' counts as a success (1). With successall on, 'N' still counts as a failure (0).
    w->successkey = 'y';
    w->failkey = 'n';
    pressChar('Y');
    pressChar('N');
    w->successkey = 'Y';
    pressChar('y');
    // With every other key a success, the failure key in capitals stays a failure.
    w->successall = true;
    pressChar('N');
    ASSERT_EQ(w->answerCount(), 4);
    QString responses;
    // Rows are separated by '\r' and listed newest first. Prepending each row's character 12
    // restores answer order, giving "1010".
    for (const QString& row : w->historyText().split(QLatin1Char('\r'), Qt::SkipEmptyParts))
        responses.prepend(row.mid(12, 1));
    EXPECT_EQ(responses, QStringLiteral("1010"));
}

TEST_F(RunTest, AltAloneDoesNotTakeTheKeysAway) {
    w->successkey = 'y';
    w->failkey = 'n';
    // Alt pressed alone must not move the keys to the menu bar. The key that follows must still
    // answer, and Alt then Down must open no popup.
    press(Qt::Key_Alt);
    pressChar('y');
    EXPECT_EQ(w->answerCount(), 1);
    press(Qt::Key_Alt);
    press(Qt::Key_Down);
    pressChar('n');
    EXPECT_EQ(w->answerCount(), 2);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Quitting must end the application's event loop with 0. The loop runs here under a
// time-out that would end it with another code.
int runEventLoopWhile(const std::function<void()>& action) {
    // The action is queued on a zero-delay timer so that it runs inside exec().
    QTimer act;
    act.setSingleShot(true);
    QObject::connect(&act, &QTimer::timeout, action);
    act.start(0);
    QTimer guard;
    guard.setSingleShot(true);
    // If quitting never ends the loop, exec() returns 99 after 30 seconds and the test fails
    // instead of hanging.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(30000);
    // exec() returns the code that was passed to exit() or quit().
    return QCoreApplication::exec();
}

TEST_F(RunTest, QuitButtonEndsTheProgramWithCodeZero) {
    // A run is started with method 1 first, so Quit is tested while a run is in progress.
    selectMethod(1);
    click(w->PushButton1); // also while a run is on
    EXPECT_EQ(runEventLoopWhile([this] { click(w->PushButton2); }), 0);
}

TEST_F(RunTest, FileQuitEndsTheProgramWithCodeZero) {
    MenuBar1* bar = MenuBar1::instance();
    // The File menu's Quit action is triggered directly, without opening the menu.
    ASSERT_NE(bar->FileQuit, nullptr);
    EXPECT_EQ(bar->FileQuit->text(), QStringLiteral("Quit"));
    EXPECT_EQ(runEventLoopWhile([bar] { bar->FileQuit->trigger(); }), 0);
}

} // namespace
