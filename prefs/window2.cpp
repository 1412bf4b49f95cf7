/*
 * Runs the modal preferences window and the main window's start-up reading of PREFS. Each opening
 * builds the window: Layout, then the controls, then Event_Open, which fills the controls from the
 * file, or writes the file from their starting values when it is missing. Edits stay in the
 * controls and in tempsuccesskey and tempfailkey until OK hands the keys and any ticked all-keys
 * box to the registered PrefsTarget and writes the file; Cancel drops them. Key capture goes
 * through Window3, which writes selectedkey back here. A shared told flag links the OK path and
 * loadPrefsForMainWindow, so one failure is reported once.
 */
#include "prefs/window2.h"

#include "app/instance.h"
#include "app/keys.h"
#include "prefs/window3.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// Text colour of a success or failure key label while its all-keys box is ticked.
const QColor kTickedGrey(200, 200, 200);

// One slot for the whole program, shared by every window instance; it outlives each window, which
// deletes itself on close.
PrefsTarget*& targetSlot() {
    static PrefsTarget* target = nullptr;
    return target;
}

// Whether the operator has been told of a failure since the file was last written or
// read: the main window's reader then stays quiet, so that one problem (an unwritable
// folder, say) gives one message and not one from every window that runs into it.
bool& failureTold() {
    static bool told = false;
    return told;
}

// Plain text, so a path or error string containing markup characters is shown as written.
void showMessage(QWidget* parent, const QString& text) {
    QMessageBox box(parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

// Every failure shown to the operator goes through here, so that the main window's reader knows
// one was told.
void tellFailure(QWidget* parent, const QString& text) {
    failureTold() = true;
    showMessage(parent, text);
}

// Falls back to the bare file name when there is no folder to name.
QString shownPath() {
    const QString path = prefsFilePath();
    return path.isEmpty() ? QStringLiteral("PREFS") : QDir::toNativeSeparators(path);
}

// "Times" and "Arial" of the layout, by their metric-compatible free faces. The
// sizes are screen pixels, as in the main window: the layout was made for 72-dpi
// points, and at 96 dpi its captions would not fit their controls.
QFont serif(int points, bool bold = false) {
    QFont f(QStringLiteral("Liberation Serif"));
    f.setPixelSize(points);
    f.setBold(bold);
    return f;
}

QFont sans(int points, bool bold = false) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(points);
    f.setBold(bold);
    return f;
}

QString keyLabel(std::int32_t code) {
    return QStringLiteral("KEY =     ") + keys::keyname(code);
}

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

// Switches one of a set of exclusive radio buttons on or off. Qt refuses to switch the
// checked button of an exclusive set off, but a file may leave every method off.
void setRadio(QRadioButton* button, bool on) {
    // Switching a button on, or switching off one that is already off, is a plain setChecked. Only
    // turning off the checked button needs exclusivity lifted for that moment. Example: a file
    // with all four method flags at 0 turns each off in turn and leaves none selected.
    if (on || !button->isChecked()) {
        button->setChecked(on);
        return;
    }
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

// The method captions are two lines long in their boxes; QRadioButton draws one.
class WrappingRadioButton : public QRadioButton {
  public:
    using QRadioButton::QRadioButton;

  protected:
    // Draws the indicator with an empty caption, then draws the caption word-wrapped into the
    // contents rectangle the style gives, greyed when disabled.
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        const QString caption = opt.text;
        opt.text.clear();
        p.drawControl(QStyle::CE_RadioButton, opt);
        const QRect textRect = style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, this);
        p.drawItemText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, palette(), isEnabled(),
                       caption, QPalette::WindowText);
    }
    // The whole widget rectangle, wrapped second line included, counts as a click on the button.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

} // namespace

PrefsTarget::~PrefsTarget() = default;

Window2* Window2::instance() {
    return SingleInstance<Window2>::instance();
}
Window2* Window2::existing() {
    return SingleInstance<Window2>::existing();
}

void Window2::setPrefsTarget(PrefsTarget* target) {
    targetSlot() = target;
}
PrefsTarget* Window2::prefsTarget() {
    return targetSlot();
}

// Order matters: Event_Open writes into the controls, so they must exist first. The window deletes
// itself on close, so a later instance() builds a fresh one that rereads PREFS.
Window2::Window2() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    Event_Open();
}

void Window2::Layout() {
    setWindowTitle(QStringLiteral("Preferences"));
    setModal(true);
    setFixedSize(550, 343);
}

void Window2::CreateControls() {
    _CreateControls0();
}

void Window2::_CreateControls0() {
    const auto place = [](QWidget* w, const char* name, int left, int top, int width, int height) {
        w->setObjectName(QLatin1String(name));
        w->setGeometry(left, top, width, height);
    };
    const auto button = [&](const char* name, const char* text, int l, int t, int w, int h) {
        auto* b = new QPushButton(QLatin1String(text), this);
        place(b, name, l, t, w, h);
        b->setFont(serif(12));
        b->setAutoDefault(false); // the window has no default button
        return b;
    };
    const auto slider = [&](const char* name, int l, int t, int value) {
        auto* s = new QSlider(Qt::Horizontal, this);
        place(s, name, l, t, 189, 16);
        s->setRange(0, 100);
        s->setSingleStep(1);
        s->setPageStep(20);
        s->setValue(value);
        return s;
    };
    const auto label = [&](const char* name, const char* text, int l, int t, int w, int h,
                           const QFont& font) {
        auto* lab = new QLabel(QLatin1String(text), this);
        place(lab, name, l, t, w, h);
        lab->setFont(font);
        lab->setTextFormat(Qt::PlainText);
        lab->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        lab->setAutoFillBackground(true);
        setTextColour(lab, Qt::black);
        return lab;
    };
    const auto group = [&](const char* name, const char* title, int l, int t, int w, int h) {
        auto* g = new QGroupBox(QLatin1String(title), this);
        place(g, name, l, t, w, h);
        g->setFont(serif(12, true));
        return g;
    };
    const auto check = [&](const char* name, int l, int t) {
        auto* c = new QCheckBox(QStringLiteral("OR use all other keys"), this);
        place(c, name, l, t, 228, 19);
        c->setFont(serif(12));
        return c;
    };
    // Each button is enabled only if it is created checked, and no code here changes that later.
    const auto radio = [&](const char* name, const char* text, int t, int h, bool on) {
        auto* r = new WrappingRadioButton(QLatin1String(text), this);
        place(r, name, 29, t, 226, h);
        r->setFont(sans(10, true));
        r->setChecked(on);
        r->setEnabled(on);
        return r;
    };

    // Creation order is also stacking order: each group box is made before the controls placed
    // over its area, so those draw above its frame.
    PushButton1 = button("PushButton1", "Reset Defaults", 246, 304, 125, 20);
    Slider1 = slider("Slider1", 29, 198, 0);
    StaticText4 = label("StaticText4", "Speech Volume:", 29, 180, 100, 20, serif(12));
    GroupBox3 = group("GroupBox3", "Select key to indicate success (MEP):", 278, 13, 255, 131);
    PushButton2 = button("PushButton2", "Click here to select a key", 289, 43, 228, 22);
    CheckBox1 = check("CheckBox1", 289, 74);
    StaticText5 = label("StaticText5", "KEY =      y", 294, 110, 212, 20, serif(16, true));
    GroupBox4 = group("GroupBox4", "Select key to indicate failure (no MEP)", 278, 161, 255, 131);
    PushButton3 = button("PushButton3", "Click here to select a key", 289, 191, 228, 22);
    CheckBox2 = check("CheckBox2", 289, 222);
    StaticText6 = label("StaticText6", "KEY =     n", 294, 260, 212, 20, serif(16, true));
    PushButton4 = button("PushButton4", "OK", 464, 304, 69, 20);
    PushButton5 = button("PushButton5", "Cancel", 383, 304, 69, 20);
    Slider2 = slider("Slider2", 29, 238, 100);
    StaticText7 = label("StaticText7", "Signal Volume:", 29, 220, 100, 20, serif(12));
    Slider3 = slider("Slider3", 29, 276, 100);
    StaticText8 = label("StaticText8", "Click Volume:", 29, 258, 100, 20, serif(12));
    GroupBox2 = group("GroupBox2", "Default PEST Procedure", 20, 12, 240, 164);
    RadioButton1 = radio("RadioButton1", "Threshold estimation without a priori information", 29, 34, true);
    RadioButton2 = radio(
        "RadioButton2", "Threshold estimation in the range from 20% to 80% stimulator output", 64, 34, false);
    RadioButton3 = radio("RadioButton3", "Refinement of a raw threshold estimate", 98, 32, false);
    RadioButton4 = radio("RadioButton4", "Confirmation of a good threshold estimate", 130, 30, false);

    // clicked fires only for operator clicks, not for setChecked, which is why setCheckBox1 and
    // setCheckBox2 call the actions themselves.
    connect(PushButton1, &QPushButton::clicked, this, &Window2::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &Window2::PushButton2_Action);
    connect(CheckBox1, &QCheckBox::clicked, this, &Window2::CheckBox1_Action);
    connect(PushButton3, &QPushButton::clicked, this, &Window2::PushButton3_Action);
    connect(CheckBox2, &QCheckBox::clicked, this, &Window2::CheckBox2_Action);
    connect(PushButton4, &QPushButton::clicked, this, &Window2::PushButton4_Action);
    connect(PushButton5, &QPushButton::clicked, this, &Window2::PushButton5_Action);
}

// Resets only the controls and the two edited keys to the PrefsValues defaults; nothing is written
// until OK. Once RadioButton1 is switched on, auto-exclusivity has already cleared 3 and 4, so the
// two calls after it change nothing.
void Window2::PushButton1_Action() {
    Slider1->setValue(0);
    Slider2->setValue(100);
    Slider3->setValue(100);
    StaticText5->setText(QStringLiteral("KEY =      y"));
    StaticText6->setText(QStringLiteral("KEY =      n"));
    tempsuccesskey = 121;
    tempfailkey = 110;
    setRadio(RadioButton2, false);
    setRadio(RadioButton1, true);
    setRadio(RadioButton4, false);
    setRadio(RadioButton3, false);
    setCheckBox1(false);
    setCheckBox2(false);
}

// Window3 stores the captured code in selectedkey of this open window before accepting. Any other
// ending leaves the old key and its label.
void Window2::PushButton2_Action() {
    // The dialog closes with Accepted only through a captured key.
    if (Window3::instance()->exec() != QDialog::Accepted)
        return;
    tempsuccesskey = selectedkey;
    StaticText5->setText(keyLabel(selectedkey));
}

void Window2::PushButton3_Action() {
    if (Window3::instance()->exec() != QDialog::Accepted)
        return;
    tempfailkey = selectedkey;
    StaticText6->setText(keyLabel(selectedkey));
}

// When both boxes would be on, the box just ticked is the one unticked, so the earlier choice
// stands. The key label is grey while its box is ticked.
void Window2::CheckBox1_Action() {
    if (CheckBox1->isChecked() && CheckBox2->isChecked()) {
        showMessage(this,
                    QStringLiteral("You cannot have both successes AND failures represented by all keys."));
        CheckBox1->setChecked(false);
    }
    setTextColour(StaticText5, CheckBox1->isChecked() ? kTickedGrey : QColor(Qt::black));
}

void Window2::CheckBox2_Action() {
    if (CheckBox2->isChecked() && CheckBox1->isChecked()) {
        showMessage(this,
                    QStringLiteral("You cannot have both successes AND failures represented by all keys."));
        CheckBox2->setChecked(false);
    }
    setTextColour(StaticText6, CheckBox2->isChecked() ? kTickedGrey : QColor(Qt::black));
}

// Running the action keeps the both-ticked rule for code as for clicks. Example: a file with both
// flags at 1 ticks box 1; box 2 then shows the message and is unticked.
void Window2::setCheckBox1(bool ticked) {
    CheckBox1->setChecked(ticked);
    CheckBox1_Action();
}

void Window2::setCheckBox2(bool ticked) {
    CheckBox2->setChecked(ticked);
    CheckBox2_Action();
}

// The target is updated before the write, and the window closes even when the write fails. That
// failure is told here and marked as told, so the main window's next reading does not tell it
// again.
void Window2::PushButton4_Action() {
    if (PrefsTarget* target = prefsTarget()) {
        // An unticked box leaves the main window's flag alone; its reading of the
        // file after this window has closed sets both flags.
        if (CheckBox1->isChecked())
            target->setSuccessAll(true);
        if (CheckBox2->isChecked())
            target->setFailAll(true);
        target->setFailKey(tempfailkey);
        target->setSuccessKey(tempsuccesskey);
    }
    const PrefsWriteResult written = saveprefs();
    if (!written.ok)
        tellFailure(this, QStringLiteral("The preferences were not saved: \"%1\" could not be written (%2).")
                              .arg(shownPath(), written.error));
    accept();
}

void Window2::PushButton5_Action() {
    reject();
}

// The defaults go in first, so when the file is not Ok the keys still match the y and n labels
// given at creation.
void Window2::Event_Open() {
    tempsuccesskey = 121;
    tempfailkey = 110;
    loadprefsfromfile();
}

// A missing file is written from the controls as just created, which equal the PrefsValues
// defaults. The controls change only on an Ok read; for NotPrefs or Unreadable they keep their
// starting values, and the file is not overwritten here.
void Window2::loadprefsfromfile() {
    PrefsReadResult read = readPrefsFile();
    if (read.status == PrefsFileStatus::Missing) {
        // Whether this worked shows in the reading below; a failure is told when the
        // operator presses OK or when the main window finds no file.
        saveprefs();
        read = readPrefsFile();
    }
    if (read.status != PrefsFileStatus::Ok)
        return;
    const PrefsValues& v = read.values;
    // QSlider clamps to its 0 to 100 range, so a stored 150 shows as 100, and OK then writes back
    // 100.
    Slider1->setValue(v.voice);
    Slider2->setValue(v.signal);
    Slider3->setValue(v.click);
    tempsuccesskey = v.successkey;
    StaticText5->setText(keyLabel(tempsuccesskey));
    tempfailkey = v.failkey;
    StaticText6->setText(keyLabel(tempfailkey));
    setCheckBox1(v.successall);
    setCheckBox2(v.failall);
    setRadio(RadioButton1, v.method1);
    setRadio(RadioButton2, v.method2);
    setRadio(RadioButton3, v.method3);
    setRadio(RadioButton4, v.method4);
}

// A snapshot of what OK would save. The method flags are the buttons' states, so at most one is
// on.
PrefsValues Window2::shownValues() const {
    PrefsValues v;
    v.voice = Slider1->value();
    v.signal = Slider2->value();
    v.click = Slider3->value();
    v.successkey = tempsuccesskey;
    v.failkey = tempfailkey;
    v.successall = CheckBox1->isChecked();
    v.failall = CheckBox2->isChecked();
    v.method1 = RadioButton1->isChecked();
    v.method2 = RadioButton2->isChecked();
    v.method3 = RadioButton3->isChecked();
    v.method4 = RadioButton4->isChecked();
    return v;
}

// A successful write clears the told flag, so a later failure is reported again; a failed write
// leaves it to the caller to report.
PrefsWriteResult Window2::saveprefs() {
    const PrefsWriteResult written = writePrefsFile(shownValues());
    if (written.ok)
        failureTold() = false;
    return written;
}

void Window2::keyPressEvent(QKeyEvent* event) {
    // OK and Cancel are the only ways out: Escape must not close the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Opening the window writes a missing file, so the read after exec normally finds it; a second
// Missing means that write failed. Example: the folder is unwritable, so the window writes nothing
// and says nothing, this read is Missing again, and the message below is shown once.
PrefsReadResult loadPrefsForMainWindow(QWidget* messageParent) {
    PrefsReadResult read = readPrefsFile();
    if (read.status == PrefsFileStatus::Missing) {
        Window2::instance()->exec();
        read = readPrefsFile(); // once, never again: the folder may be unwritable
    }
    // Ok and NotPrefs both mean a file was read, and both clear the told flag; only Ok carries
    // values to apply.
    if (read.status == PrefsFileStatus::Ok || read.status == PrefsFileStatus::NotPrefs) {
        failureTold() = false;
        return read;
    }
    // A failure was already told, by an OK press whose write failed, so nothing more is said.
    if (failureTold())
        return read;
    if (read.status == PrefsFileStatus::Missing)
        tellFailure(messageParent,
                    QStringLiteral("The preferences could not be stored: \"%1\" could not be written. "
                                   "The tool goes on with its present settings.")
                        .arg(shownPath()));
    else
        tellFailure(messageParent, QStringLiteral("The preferences could not be read from \"%1\" (%2). "
                                                  "The tool goes on with its present settings.")
                                       .arg(shownPath(), read.error));
    return read;
}
