/*
 * Builds the modal first-guess dialog and turns the operator's typed guess into the main window's
 * pass1 and pass2 seed bounds. Enter parses the field and applies the rule of each method whose
 * radio button is checked on the main window; Cancel writes fixed bounds of 20 and 80. Both
 * buttons end in finish, which sets closing_ so that closeEvent lets the close through; until then
 * every close request is ignored.
 */
#include "window5.h"

#include "window1.h"

#include "app/instance.h"
#include "app/numtext.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// Method 3 gives a band of 15 either side of the guess; method 4 gives 80% to 120%, rounded half
// away from zero, and overrides method 3 because it is applied second. Example: guess 47 with both
// on gives 0.8*47 = 37.6 → 38 and 1.2*47 = 56.4 → 56. With neither on, current comes back
// unchanged.
SeedBounds seedBoundsFromGuess(double guess, bool method3, bool method4, SeedBounds current) {
    if (method3)
        current = {guess - 15, guess + 15};
    if (method4)
        current = {numtext::roundHalfAway(0.8 * guess), numtext::roundHalfAway(1.2 * guess)};
    return current;
}

Window5* Window5::instance() {
    return SingleInstance<Window5>::instance();
}

Window5::Window5() : QDialog(nullptr) {
    // The dialog is deleted after it closes, so the shared instance builds a new one, with an
    // empty field, on the next request.
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
}

void Window5::Layout() {
    setWindowTitle(QStringLiteral("Motor Threshold"));
    // CustomizeWindowHint with only the title hint leaves the frame without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(249, 97);
    setModal(true);
}

void Window5::CreateControls() {
    _CreateControls0();
}

void Window5::_CreateControls0() {
    auto arial = [](int size, bool bold = false) {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(size);
        f.setBold(bold);
        return f;
    };
    EditField1 = new QLineEdit(this);
    EditField1->setObjectName(QStringLiteral("EditField1"));
    EditField1->setGeometry(20, 60, 49, 22);
    EditField1->setFont(arial(10));

    PushButton1 = new QPushButton(QStringLiteral("Enter"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(83, 60, 69, 20);
    PushButton1->setFont(arial(10));
    // As the default button, Enter is pressed by Return typed in the field; Cancel is kept from
    // taking Return over when it has focus.
    PushButton1->setDefault(true);

    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(162, 60, 69, 20);
    PushButton2->setFont(arial(10));
    PushButton2->setAutoDefault(false);

    StaticText1 = new QLabel(
        QStringLiteral("Please enter your best guess of the subject's true motor threshold:"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(20, 9, 212, 43);
    StaticText1->setFont(arial(12, true));
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    setTabOrder(EditField1, PushButton1);
    setTabOrder(PushButton1, PushButton2);
    EditField1->setFocus();

    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
}

void Window5::PushButton1_Action() {
    Window1* main = Window1::instance();
    const double guess = numtext::textToNumber(EditField1->text().toStdString());
    // The current bounds are passed in so that with neither method 3 nor 4 on, pass1 and pass2
    // stay as they were.
    const SeedBounds b = seedBoundsFromGuess(guess, main->RadioButton3->isChecked(),
                                             main->RadioButton4->isChecked(), {main->pass1, main->pass2});
    main->pass1 = b.pass1;
    main->pass2 = b.pass2;
    finish();
}

void Window5::PushButton2_Action() {
    Window1* main = Window1::instance();
    main->pass1 = 20;
    main->pass2 = 80;
    finish();
}

void Window5::finish() {
    // Set before done so that a close event arriving while the dialog finishes is not ignored.
    closing_ = true;
    done(QDialog::Accepted);
}

void Window5::closeEvent(QCloseEvent* e) {
    if (closing_)
        QDialog::closeEvent(e);
    else
        e->ignore();
}
