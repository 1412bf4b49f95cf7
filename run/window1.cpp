/*
 * Runs the main window of a threshold run. It builds fixed-position controls and seeds the
 * estimator on START. Each answer key then becomes an estimator step that redraws the graph,
 * history, read-outs and quick reference, and three chained timers speak the next output digit by
 * digit. START, each answer and its 30-tick wait set busy_ and mark a busy stretch in keyGate_, so
 * keys pressed meanwhile are dropped whenever they arrive, while keysDown_ lets only the first
 * press of a held key through. Preferences are read one second after opening and after the Prefs
 * dialog, but never while busy.
 */
#include "window1.h"

#include "answerrules.h"
#include "canvas.h"
#include "placement.h"
#include "window5.h"

#include "app/instance.h"
#include "app/keys.h"
#include "app/menubar.h"
#include "app/numtext.h"
#include "app/resources.h"
#include "app/sound.h"
#include "app/ticks.h"
#include "display/graph.h"
#include "display/readouts.h"
#include "display/report.h"
#include "display/window4.h"
#include "prefs/prefsfile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <chrono>

namespace {

// Colours of reliability levels 0, 1 and 2, indexed by level when answerCycle recolours the
// read-outs.
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 220, 56);
const QColor kGreen(0, 255, 0);

// Text sizes are screen pixels: the layout's sizes were chosen for 72-dpi points.
QFont fontOf(const char* family, int size, bool bold = false, bool underline = false) {
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(size);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

// Both roles are set because labels draw with WindowText and edit fields with Text, so one call
// serves either kind.
void setTextColour(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    w->setPalette(pal);
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

Window1* Window1::instance() {
    return SingleInstance<Window1>::instance();
}

// The three function members wrap the yield, the wall clock and a steady millisecond clock. The
// last one times both busy stretches and key arrivals, so KeyGate compares them on one scale.
Window1::Window1()
    : QMainWindow(nullptr), yield_([] { ticks::yield(); }),
      clock_([] { return QDateTime::currentDateTime(); }), inputClock_([] {
          using namespace std::chrono;
          return static_cast<std::int64_t>(
              duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
      }) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Every key the program receives, wherever it goes, helps to map the window
    // system's time of a press onto the program's clock.
    QCoreApplication::instance()->installEventFilter(this);
    // The estimate takes a while on a long list: timers and painting go on meanwhile.
    est.setYield([this] { yield_(); });
    // The per-answer arrays and the response list are sized by their members.
    Layout();
    // The controls must exist first: the popup fillers fill PopupMenu1 to 3 and Event_Open starts
    // Timer5, all of which are made here.
    CreateControls();
    PopupMenu3_Open();
    PopupMenu1_Open();
    PopupMenu2_Open();
    Event_Open();
    // Points the preferences dialog at this window; the destructor takes it back only if it still
    // points here.
    Window2::setPrefsTarget(this);
    show();
}

Window1::~Window1() {
    if (Window2::prefsTarget() == this)
        Window2::setPrefsTarget(nullptr);
    // The menu bar is the program's, shared with the application object: take it out
    // before the window deletes its children. Replacing it through setMenuBar() would
    // schedule it for deletion and leave the shared instance dangling.
    MenuBar1* bar = MenuBar1::instance();
    if (bar->parent() == this)
        bar->setParent(nullptr);
}

void Window1::Layout() {
    MenuBar1* bar = MenuBar1::instance();
    // The shared bar becomes this window's child here, which is why the destructor detaches it
    // again.
    setMenuBar(bar);
    setWindowTitle(QStringLiteral("Adaptive PEST Procedure "));
    // A document window without a close box, minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    content->setFixedSize(789, 602);
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, Qt::white);
    content->setPalette(pal);
    setCentralWidget(content);
    // With a fixed size, the window takes exactly the 789 by 602 content plus the menu bar and
    // cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Every key pressed while the window is active must reach the key handler.
    setFocusPolicy(Qt::StrongFocus);
    // Centred as a whole: the content and the menu bar above it.
    layout()->activate();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(centredTopLeft(size(), screen->availableGeometry()));
}

void Window1::CreateControls() {
    _CreateControls0();
    _CreateControls1();
    // No control takes the keyboard focus: a space or an arrow must never press a
    // button or move a slider, and every key is the key handler's.
    for (QWidget* w : centralWidget()->findChildren<QWidget*>())
        w->setFocusPolicy(Qt::NoFocus);
}

void Window1::_CreateControls0() {
    QWidget* c = centralWidget();
    // These helpers give each control an object name and an absolute geometry in the content
    // widget. No layout moves them, so their positions are fixed pixels.
    auto place = [](QWidget* w, const char* name, int x, int y, int width, int height) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(x, y, width, height);
    };
    // Labels fill their own background, so a new text paints over the old one; vertical centring
    // is always added to the given alignment.
    auto label = [&](const char* name, int x, int y, int w, int h, const char* text, QFont font,
                     Qt::Alignment align) {
        auto* l = new QLabel(QString::fromLatin1(text), c);
        place(l, name, x, y, w, h);
        l->setFont(font);
        l->setAlignment(align | Qt::AlignVCenter);
        l->setAutoFillBackground(true);
        setTextColour(l, Qt::black);
        return l;
    };
    auto popup = [&](const char* name, int x, int y) {
        auto* m = new QComboBox(c);
        place(m, name, x, y, 90, 20);
        m->setFont(fontOf("Times", 14));
        m->setEnabled(false);
        return m;
    };
    auto button = [&](const char* name, int x, int y, int w, int h, const char* text, QFont font) {
        auto* b = new QPushButton(QString::fromLatin1(text), c);
        place(b, name, x, y, w, h);
        b->setFont(font);
        b->setAutoDefault(false);
        return b;
    };
    // Volume sliders run from 0 to 100 and start at 85. Slider1 sets the spoken digits, Slider2
    // the level tone and Slider3 the click, as speakStage and answerCycle read them.
    auto slider = [&](const char* name, int x, int y) {
        auto* s = new QSlider(Qt::Horizontal, c);
        place(s, name, x, y, 173, 16);
        s->setRange(0, 100);
        s->setValue(85);
        s->setSingleStep(1);
        s->setPageStep(20);
        s->setTickPosition(QSlider::NoTicks);
        return s;
    };
    auto radio = [&](const char* name, int x, int y, int w, const char* text) {
        auto* r = new QRadioButton(QString::fromLatin1(text), c);
        place(r, name, x, y, w, 20);
        r->setFont(fontOf("Arial", 10, true));
        return r;
    };

    GroupBox2 = new QGroupBox(QStringLiteral("Quick Reference"), c);
    place(GroupBox2, "GroupBox2", 429, 621, 337, 132);
    GroupBox2->setFont(fontOf("Times", 12, true));
    GroupBox2->setEnabled(false);
    const QFont ciFont = fontOf("Arial", 14);
    StaticText3 = label("StaticText3", 635, 644, 120, 20, "CI: ###-###", ciFont, Qt::AlignLeft);
    StaticText23 = label("StaticText23", 635, 677, 120, 20, "CI: ###-###", ciFont, Qt::AlignLeft);
    StaticText24 = label("StaticText24", 635, 710, 120, 20, "CI: ###-###", ciFont, Qt::AlignLeft);
    // Each quick-reference row pairs a menu with a value label and a limits label, as updateguides
    // fills them. PopupMenu1 goes with StaticText7 and StaticText3, PopupMenu2 with StaticText8
    // and StaticText23, and PopupMenu3 with StaticText9 and StaticText24.
    PopupMenu3 = popup("PopupMenu3", 439, 710);
    const QFont valueFont = fontOf("Times", 18, true);
    StaticText9 = label("StaticText9", 570, 709, 50, 21, "###", valueFont, Qt::AlignLeft);
    StaticText8 = label("StaticText8", 570, 677, 50, 21, "###", valueFont, Qt::AlignLeft);
    StaticText7 = label("StaticText7", 570, 645, 50, 21, "###", valueFont, Qt::AlignLeft);
    for (QLabel* l : {StaticText3, StaticText23, StaticText24, StaticText9, StaticText8, StaticText7})
        setTextColour(l, Qt::white);
    PopupMenu1 = popup("PopupMenu1", 439, 644);
    PopupMenu2 = popup("PopupMenu2", 439, 676);

    GroupBox1 = new QGroupBox(QStringLiteral("Getting Started"), c);
    place(GroupBox1, "GroupBox1", 408, 14, 372, 250);
    GroupBox1->setFont(fontOf("Times", 12, true));
    PushButton3 = button("PushButton3", 587, 205, 80, 20, "Reset", fontOf("Times", 12));
    Slider1 = slider("Slider1", 572, 139);
    PushButton4 = button("PushButton4", 681, 205, 80, 20, "Print/Save", fontOf("Times", 12));
    PushButton6 = button("PushButton6", 587, 234, 80, 20, "Prefs", fontOf("Times", 12));
    Slider2 = slider("Slider2", 572, 159);
    Slider3 = slider("Slider3", 572, 180);
    StaticText10 =
        label("StaticText10", 467, 135, 100, 20, "Voice Volume:", fontOf("Times", 12), Qt::AlignRight);
    StaticText11 =
        label("StaticText11", 467, 156, 100, 20, "Signal Volume:", fontOf("Times", 12), Qt::AlignRight);
    StaticText12 =
        label("StaticText12", 467, 176, 100, 20, "Click Volume:", fontOf("Times", 12), Qt::AlignRight);
    RadioButton1 = radio("RadioButton1", 418, 48, 327, "Threshold estimation without a priori information");
    RadioButton2 = radio("RadioButton2", 418, 68, 362,
                         "Threshold estimation in the range from 20% to 80% stimulator output");
    RadioButton3 = radio("RadioButton3", 418, 88, 327, "Refinement of a raw threshold estimate");
    RadioButton4 = radio("RadioButton4", 418, 108, 327, "Confirmation of a good threshold estimate");
    // Method 2 stays selected until the preferences, read a second after opening, apply their
    // choice.
    RadioButton2->setChecked(true);
    RadioButton2->setEnabled(false);
    RadioButton3->setEnabled(false);
    RadioButton4->setEnabled(false);
    StaticText20 = label("StaticText20", 418, 30, 178, 20,
                         "CHOOSE AN ESTIMATION METHOD:", fontOf("Arial", 10, false, true), Qt::AlignLeft);
    PushButton1 = button("PushButton1", 424, 206, 143, 48, "START", fontOf("Times", 16, true));
    PushButton1->setDefault(true);

    // The canvas paints the graphic as its backdrop, then p from Canvas1_Paint on top. p starts as
    // the same graphic on white and is later replaced by the graph.
    Canvas1 = new Canvas(c, [this](QPainter& g) { Canvas1_Paint(g); });
    place(Canvas1, "Canvas1", 15, 13, 378, 198);
    Canvas1->setBackdrop(resources::newPESTGraphic());

    EditField2 = new QPlainTextEdit(c);
    place(EditField2, "EditField2", 15, 243, 378, 260);
    EditField2->setFont(fontOf("courier", 16));
    EditField2->setReadOnly(true);
    EditField2->setEnabled(false);
    // Disabled, but read at the stimulator: black on white like every edit field, not
    // the toolkit's greyed-out colours.
    QPalette history = EditField2->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        history.setColor(group, QPalette::Base, Qt::white);
        history.setColor(group, QPalette::Text, Qt::black);
    }
    EditField2->setPalette(history);
    // Rows line up under the fixed-width heading in EditField5, which has the same x, width and
    // font, so lines must not wrap.
    EditField2->setLineWrapMode(QPlainTextEdit::NoWrap);
    EditField2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EditField2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EditField2->setTabChangesFocus(true);

    // Shows the big number of the next output to try, set after START and after each answer.
    StaticText4 = label("StaticText4", 467, 443, 260, 166, "", fontOf("Times", 180, true), Qt::AlignHCenter);
    StaticText5 = label("StaticText5", 424, 428, 337, 23, "Next Output to Try:", fontOf("Times", 20, true),
                        Qt::AlignHCenter);

    connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
    connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Action(); });
    connect(PushButton6, &QPushButton::clicked, this, [this] { PushButton6_Action(); });
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PopupMenu3, &QComboBox::currentIndexChanged, this, [this] { PopupMenu3_Change(); });
    connect(PopupMenu1, &QComboBox::currentIndexChanged, this, [this] { PopupMenu1_Change(); });
    connect(PopupMenu2, &QComboBox::currentIndexChanged, this, [this] { PopupMenu2_Change(); });
}

void Window1::_CreateControls1() {
    QWidget* c = centralWidget();
    StaticText6 = new QLabel(c);
    StaticText6->setObjectName(QStringLiteral("StaticText6"));
    StaticText6->setGeometry(405, 403, 375, 22);
    StaticText6->setFont(fontOf("Times", 20));
    StaticText6->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    StaticText6->setWordWrap(true);
    StaticText6->setAutoFillBackground(true);
    setTextColour(StaticText6, Qt::black);

    PushButton2 = new QPushButton(QStringLiteral("Quit"), c);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(681, 233, 80, 20);
    PushButton2->setFont(fontOf("Times", 12));
    PushButton2->setAutoDefault(false);
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });

    // A read-only column heading for the history rows, which is also handed to the report.
    EditField5 = new QLineEdit(QStringLiteral("#   SETTING TMSIE  LCI     UCI"), c);
    EditField5->setObjectName(QStringLiteral("EditField5"));
    EditField5->setGeometry(15, 223, 378, 23);
    EditField5->setFont(fontOf("courier", 16));
    EditField5->setReadOnly(true);

    auto timer = [this](const char* name, int period) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(period);
        return t;
    };
    // A period of 0 would poll as fast as the loop turns and keep a core busy;
    // 10 ms is far below what a listener can tell apart.
    Timer1 = timer("Timer1", 10);
    Timer2 = timer("Timer2", 10);
    Timer3 = timer("Timer3", 10);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Action(); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2_Action(); });
    connect(Timer3, &QTimer::timeout, this, [this] { Timer3_Action(); });

    auto hiddenField = [c](const char* name, int x, int y, const char* text) {
        auto* e = new QLineEdit(QString::fromLatin1(text), c);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(x, y, 34, 20);
        e->setFont(fontOf("Times", 16));
        e->setEnabled(false);
        e->setVisible(false);
        return e;
    };
    // These seed fields are never shown: EditField8 holds the lower bound, EditField10 the upper
    // and EditField9 the spread. Their start text equals method 2's fixed row.
    EditField8 = hiddenField("EditField8", 763, 33, "20");
    EditField9 = hiddenField("EditField9", 763, 88, "7");
    EditField10 = hiddenField("EditField10", 763, 56, "80");

    // Estimate and CI read-outs, filled from the fourth answer on.
    StaticText1 = new QLabel(QStringLiteral("MT Estimate:"), c);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(15, 509, 373, 38);
    StaticText2 = new QLabel(QStringLiteral("CI:"), c);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    StaticText2->setGeometry(14, 544, 373, 38);
    for (QLabel* l : {StaticText1, StaticText2}) {
        l->setFont(fontOf("Arial", 30, true));
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->setAutoFillBackground(true);
        setTextColour(l, Qt::black);
    }

    // Made repeating here, but Event_Open turns it single-shot, so the preferences are read once,
    // a second after opening.
    Timer5 = timer("Timer5", 1000);
    connect(Timer5, &QTimer::timeout, this, [this] { Timer5_Action(); });
}

QImage Window1::startPicture() const {
    QImage img(550, 387, QImage::Format_ARGB32);
    img.fill(Qt::white);
    if (const QImage* graphic = resources::newPESTGraphic()) {
        QPainter painter(&img);
        painter.drawImage(QPoint(0, 0), *graphic);
    }
    return img;
}

void Window1::Event_Open() {
    p = startPicture();
    // Digit sounds 0 to 9 for the spoken read-out. An entry may be null when its sound failed to
    // load, which speakStage allows for.
    for (int d = 0; d <= 9; ++d)
        sss[static_cast<std::size_t>(d)] = resources::digit(d);
    // Default answer key codes, used until the preferences, read a second later, replace them.
    successkey = 49;
    failkey = 48;
    // Fills ci's tables, which answerCycle, updateguides and the graph read.
    ci.fill();
    Timer5->setSingleShot(true);
    Timer5->start();
}

// Method numbers 1 to 4 map to the four radio buttons; any other number counts as not selected.
bool Window1::methodOn(int method) const {
    switch (method) {
    case 1:
        return RadioButton1->isChecked();
    case 2:
        return RadioButton2->isChecked();
    case 3:
        return RadioButton3->isChecked();
    case 4:
        return RadioButton4->isChecked();
    default:
        return false;
    }
}

std::array<bool, 4> Window1::selectedMethods() const {
    return {methodOn(1), methodOn(2), methodOn(3), methodOn(4)};
}

void Window1::setHistoryText(const QString& text) {
    historyText_ = text;
    // The field shows the rows one per line; the CR-separated text stays exact.
    QString shown = text;
    // A trailing CR would show as an empty last line: "b\ra\r" becomes "b\na" after the replace
    // and the chop.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    EditField2->setPlainText(shown);
}

// ---------------------------------------------------------------------------
// Test run control

void Window1::resetvariables() {
    // With stepnum at 0 the next answer is number 1, and updateguides and updategraph stay idle
    // until the fourth answer.
    stepnum = 0;
    p = startPicture();
    Canvas1->update();
    setHistoryText(QString());
    for (QLabel* l : {StaticText4, StaticText2, StaticText1})
        setTextColour(l, Qt::black);
    StaticText5->setText(QStringLiteral("Next Output to Try:"));
    for (QLabel* l : {StaticText7, StaticText8, StaticText9})
        l->setText(QStringLiteral("00"));
}

void Window1::PushButton1_Action() {
    // The estimate below yields; nothing that the yield lets run may answer or read
    // the preferences until the run is seeded.
    beginBusy();
    const QDateTime now = clock_();
    // The localised date and time of START, kept for the report's heading and title.
    mydate = QLocale::system().toString(now.date(), QLocale::LongFormat);
    mytime = QLocale::system().toString(now.time(), QLocale::LongFormat);
    resetvariables();
    // The method and the seed fields are locked for the run; Reset unlocks them.
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        r->setEnabled(false);
    StaticText5->setText(QStringLiteral("Next Output to Try:"));
    for (QLineEdit* e : {EditField8, EditField10, EditField9})
        e->setReadOnly(true);
    // The legend shows ANY for a side that takes every key, and otherwise that key's name.
    const QString s = successall ? QStringLiteral("ANY") : keys::keyname(successkey);
    const QString f = failall ? QStringLiteral("ANY") : keys::keyname(failkey);
    StaticText6->setText(QStringLiteral("Success = ") + s + QStringLiteral("     Failure = ") + f);
    // START stays off until Reset, so a run is seeded only once.
    PushButton1->setEnabled(false);

    // With no method selected, the loop does nothing and the seed fields keep their current text.
    for (int method = 1; method <= 4; ++method) {
        if (!methodOn(method))
            continue;
        if (method <= 2) {
            const auto row = answerrules::fixedSeedRow(method);
            EditField8->setText(QString::fromLatin1(row.lower));
            EditField10->setText(QString::fromLatin1(row.upper));
            EditField9->setText(QString::fromLatin1(row.spread));
        } else {
            // Opens a modal dialog. pass1 and pass2 are read after it closes as the lower and
            // upper bounds, with the spread fixed at 7.
            Window5::instance()->exec();
            // Takes the keyboard back from the closed dialog, so answer keys reach this window.
            activateWindow();
            setFocus();
            EditField8->setText(q(numtext::defaultNumberText(pass1)));
            EditField10->setText(q(numtext::defaultNumberText(pass2)));
            EditField9->setText(QStringLiteral("7"));
        }
    }

    const double lower = numtext::textToNumber(EditField8->text().toStdString());
    const double upper = numtext::textToNumber(EditField10->text().toStdString());
    const double spread = numtext::textToNumber(EditField9->text().toStdString());
    // The estimator starts afresh from the two bounds. finalThreshold with the spread gives the
    // first output, which becomes presentstim, the output the first answer refers to.
    est.clear();
    est.startBestPest(lower, upper);
    teststim = est.finalThreshold(spread);
    myspread = spread;
    presentstim = teststim;
    StaticText4->setText(readouts::bigNumberText(teststim));
    // Keys pressed between beginBusy and this point are dropped by keyGate_ whenever they arrive.
    endBusy();
}

void Window1::PushButton3_Action() {
    resetvariables();
    for (QLineEdit* e : {EditField8, EditField10, EditField9})
        e->setReadOnly(false);
    PushButton1->setEnabled(true);
    StaticText4->setText(QString());
    StaticText1->setText(QStringLiteral("MT Estimate:"));
    StaticText2->setText(QStringLiteral("CI:"));
    for (QLabel* l : {StaticText7, StaticText8, StaticText9})
        l->setText(QStringLiteral("00"));
    for (QLabel* l : {StaticText3, StaticText23, StaticText24})
        l->setText(QStringLiteral("CI: 00-00"));
    // Each level tone sounds again, once, in the next run.
    mybeep1 = mybeep2 = mybeep3 = false;
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        r->setEnabled(true);
}

void Window1::PushButton2_Action() {
    // Quit ends the event loop with code 0; closeEvent refuses every other close.
    QCoreApplication::exit(0);
}

// ---------------------------------------------------------------------------
// Answers

bool Window1::event(QEvent* e) {
    // Tab would move the focus; here it is a key like any other.
    if (QKeyEvent* k = keys::tabPress(e)) {
        // The Tab press goes straight to the answer handler, and returning true keeps Qt from
        // moving the focus.
        keyPressEvent(k);
        return true;
    }
    return QMainWindow::event(e);
}

bool Window1::eventFilter(QObject* watched, QEvent* e) {
    // Installed on the application, the filter sees each key event before its target does,
    // including key events meant for dialogs.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
        keyGate_.keySeen(static_cast<QKeyEvent*>(e)->timestamp(), inputClock_());
    return QMainWindow::eventFilter(watched, e);
}

void Window1::keyPressEvent(QKeyEvent* e) {
    e->accept();
    // A held key repeats: only its first press can be an answer. Every press is
    // counted, also one dropped below, so that the key is known to be down. A key
    // pressed while START or an answer was worked out, or during the wait, is dropped,
    // whenever it arrives: the yield held it back, and it was never meant for the
    // output shown now.
    const bool newPress =
        keysDown_.pressed(KeysDown::keyOf(e->nativeScanCode(), e->key()), e->timestamp(), e->isAutoRepeat());
    // A press is dropped for one of three reasons: it is a repeat, it arrives while busy_ is set,
    // or it is a held-back press stamped inside the last busy stretch.
    if (!newPress || busy_ || keyGate_.pressedWhileBusy(e->timestamp()))
        return;
    const QString text = keys::keyText(e);
    if (text.isEmpty())
        return;
    // The press's stamp reaches beginBusy through pressInHand_, so the stretch counts from the
    // press itself. It is cleared afterwards, so other callers start stretches without a key.
    pressInHand_ = e->timestamp();
    Event_KeyDown(text);
    pressInHand_ = 0;
}

void Window1::keyReleaseEvent(QKeyEvent* e) {
    e->accept();
    // Every release is recorded, including the first half of an X repeat, which the next press
    // then recognises by its stamp.
    keysDown_.released(KeysDown::keyOf(e->nativeScanCode(), e->key()), e->timestamp(), e->isAutoRepeat());
}

void Window1::focusOutEvent(QFocusEvent* e) {
    // Keys let go from now on are released in the window that has the keyboard.
    keysDown_.forgetAll();
    QMainWindow::focusOutEvent(e);
}

bool Window1::Event_KeyDown(const QString& key) {
    if (busy_)
        return true;
    beginBusy(pressInHand_);
    // decodeKey returns -1 for a non-answer key, which skips the cycle but still gets the wait.
    const int r = answerrules::decodeKey(key, successkey, failkey, successall, failall);
    // The per-answer arrays hold 51 answers; a further key only waits.
    if (r >= 0 && stepnum < answerrules::kMaxAnswers)
        answerCycle(r);
    // The 30-tick wait is part of the busy stretch, so keys pressed during it are dropped too.
    delay(30);
    endBusy();
    return true;
}

void Window1::beginBusy(std::uint64_t startedBy) {
    // The stretch start is read on the input clock, the same clock that keySeen maps stamps
    // against.
    busy_ = true;
    keyGate_.busyFrom(inputClock_(), startedBy);
}

void Window1::endBusy() {
    // The end is recorded before busy_ clears, so the stretch covers the whole busy time.
    keyGate_.busyUntil(inputClock_());
    busy_ = false;
}

void Window1::answerCycle(int r) {
    // While this is set, speakStage holds off, because clippedThresh is about to change.
    answering_ = true;
    if (Sound* click = resources::Click()) {
        click->setVolume(Slider3->value());
        click->play();
    }
    // stepnum counts answers from 1; n indexes the per-answer arrays and the CI tables.
    ++stepnum;
    const int n = stepnum;
    // The answer belongs to presentstim, the output shown when the key was pressed; the estimator
    // then gives the next output, x.
    est.insertstimulus(presentstim, r);
    laststim = presentstim;
    lastsetting = laststim;
    const double x = est.finalThreshold(myspread);
    presentstim = x;
    mysetting = x;

    // The limits come from the selected method's CI tables at n; with no method selected, both
    // stay 0.
    double lower = 0.0;
    double upper = 0.0;
    for (int method = 1; method <= 4; ++method) {
        if (!methodOn(method))
            continue;
        lower = lowerLimit(x, CiTables::at(ci.lower(method), n));
        upper = upperLimit(x, CiTables::at(ci.upper(method), n));
    }
    uciarray[static_cast<std::size_t>(n)] = upper;
    lciarray[static_cast<std::size_t>(n)] = lower;
    estimate[static_cast<std::size_t>(n)] = x;

    updategraph(n);
    StaticText5->setText(QStringLiteral("Next Output to Try: "));
    if (n > 3) {
        StaticText1->setText(QStringLiteral("MT Estimate: ") +
                             q(numtext::displayNumberText(readouts::displayMapping(x))));
        StaticText2->setText(
            QStringLiteral("CI: ") + q(numtext::formatMask(readouts::displayMapping(lower), "00.00")) +
            QStringLiteral(" - ") + q(numtext::formatMask(readouts::displayMapping(upper), "00.00")));
    }

    // Each level, once passed, sounds its tone once per run and recolours the three read-outs.
    // Levels are tried in order, so the highest level passed sets the final colour. With method 2,
    // n = 5 passes level 0 (above 4) and turns them red, n = 16 turns them yellow and n = 30 turns
    // them green.
    bool* flags[3] = {&mybeep1, &mybeep2, &mybeep3};
    const QColor colours[3] = {kRed, kYellow, kGreen};
    for (int method = 1; method <= 4; ++method) {
        if (!methodOn(method))
            continue;
        for (int level = 0; level < 3; ++level) {
            if (n <= answerrules::levelThreshold(method, level))
                continue;
            if (!*flags[level]) {
                if (Sound* tone = resources::ding2()) {
                    tone->setVolume(Slider2->value());
                    tone->play();
                }
                *flags[level] = true;
            }
            for (QLabel* l : {StaticText4, StaticText1, StaticText2})
                setTextColour(l, colours[level]);
        }
    }

    updatescreen(x, r, lower, upper);
    updateguides();
    // The output is rounded for the spoken read-out; Timer1 then starts the digit chain once
    // answering_ is off.
    clippedThresh = numtext::roundToInt32(x);
    answering_ = false;
    Timer1->start();
}

void Window1::delay(double ticksToWait) {
    // c starts at 0, so the loop runs at least once. It ends at the first reading past t +
    // ticksToWait; for example, t = 1000 with a wait of 30 stops at a reading above 1030.
    const double t = ticks::now();
    double c = 0;
    while (!(t + ticksToWait < c)) {
        c = ticks::now();
        // Each turn lets pending events and timers run, then pauses.
        yield_();
        ticks::pause();
    }
}

// ---------------------------------------------------------------------------
// Spoken read-out

void Window1::Timer1_Action() {
    speakStage(1);
}
void Window1::Timer2_Action() {
    speakStage(2);
}
void Window1::Timer3_Action() {
    speakStage(3);
}

void Window1::speakStage(int k) {
    // While an answer is being worked out the number to speak is about to change:
    // the stage waits for it rather than read out a digit of the old one.
    if (answering_)
        return;
    // A digit starts only when no digit sound plays; a sound that failed to load
    // cannot play and does not hold the chain.
    for (int d = 0; d <= 9; ++d) {
        Sound* s = sss[static_cast<std::size_t>(d)];
        if (s && s->isPlaying())
            return;
    }
    // k is the stage: 1 for the hundreds, 2 for the tens and 3 for the units of the output,
    // clamped to 0..999 and padded, so 47 gives "047".
    const std::string text = numtext::formatMask(qBound(0, clippedThresh, 999), "000");
    const int d = text[static_cast<std::size_t>(k - 1)] - '0';
    // The hundreds digit sounds only when it is 1, while the tens and units always do. So 147
    // speaks 1, 4, 7, 47 speaks 4, 7, and 105 speaks 1, 0, 5.
    if (k != 1 || d == 1) {
        if (Sound* s = sss[static_cast<std::size_t>(d)]) {
            s->setVolume(Slider1->value());
            // At volume 0 no digit plays, yet the chain still moves on.
            if (Slider1->value() > 0)
                s->play();
        }
    }
    // Each stage stops its own timer and starts the next, and Timer3's stage ends the chain. A
    // stage that returned early keeps its timer running and retries 10 ms later.
    QTimer* stages[3] = {Timer1, Timer2, Timer3};
    stages[k - 1]->stop();
    if (k < 3)
        stages[k]->start();
}

// ---------------------------------------------------------------------------
// Read-outs, graph, report

void Window1::updatescreen(double, int response, double lower, double upper) {
    const QString old = historyText_;
    StaticText4->setText(readouts::bigNumberText(mysetting));
    // The newest row goes first: this answer's row is prepended to the kept history.
    const QString row = readouts::historyRow(stepnum, lastsetting, response, lower, upper);
    setHistoryText(row + old);
}

void Window1::updateguides() {
    if (stepnum < 4)
        return;
    const double e = estimate[static_cast<std::size_t>(stepnum)];
    // Both bounds come from ci's lre2 and hre2 tables at the current answer count, whatever the
    // method.
    const double L = CiTables::at(ci.lre2, stepnum);
    const double H = CiTables::at(ci.hre2, stepnum);
    struct Row {
        QComboBox* menu;
        QLabel* value;
        QLabel* limits;
    };
    for (const Row& row :
         {Row{PopupMenu1, StaticText7, StaticText3}, Row{PopupMenu2, StaticText8, StaticText23},
          Row{PopupMenu3, StaticText9, StaticText24}}) {
        // A menu's index equals its percentage, since item i reads i%.
        const auto ref = readouts::quickReferenceRow(e, row.menu->currentIndex(), L, H);
        row.value->setText(ref.value);
        row.limits->setText(ref.ci);
    }
}

void Window1::PopupMenu3_Open() {
    // There are 201 items, from 0% to 200%; menus 1, 2 and 3 start at 80%, 100% and 120%.
    for (int i = 0; i <= 200; ++i)
        PopupMenu3->addItem(QString::number(i) + QLatin1Char('%'));
    PopupMenu3->setCurrentIndex(120);
}
void Window1::PopupMenu1_Open() {
    for (int i = 0; i <= 200; ++i)
        PopupMenu1->addItem(QString::number(i) + QLatin1Char('%'));
    PopupMenu1->setCurrentIndex(80);
}
void Window1::PopupMenu2_Open() {
    for (int i = 0; i <= 200; ++i)
        PopupMenu2->addItem(QString::number(i) + QLatin1Char('%'));
    PopupMenu2->setCurrentIndex(100);
}
void Window1::PopupMenu3_Change() {
    updateguides();
}
void Window1::PopupMenu1_Change() {
    updateguides();
}
void Window1::PopupMenu2_Change() {
    updateguides();
}

void Window1::updategraph(int n) {
    if (n <= 3)
        return;
    // drawGraph yields while it draws, so timers and painting go on; the canvas then repaints with
    // the new p.
    p = graph::drawGraph(estimate, lciarray, uciarray, n, selectedMethods(), ci, [this] { yield_(); });
    Canvas1->update();
}

void Window1::Canvas1_Paint(QPainter& g) {
    g.drawImage(QPoint(0, 0), p);
}

void Window1::PushButton4_Action() {
    myoutput = report::buildReport(mydate, mytime, selectedMethods(), EditField5->text(), historyText_);
    // The report is titled by date and time; before any START both are empty, so the title is
    // empty.
    showReport(myoutput, QStringList{mydate, mytime}.join(QLatin1Char(' ')).trimmed());
}

// ---------------------------------------------------------------------------
// Preferences

void Window1::Timer5_Action() {
    // Never in the middle of START or of an answer: reading the preferences may
    // change the method and the keys that they are being worked out with.
    if (busy_) {
        // Retried every 50 ms until the busy stretch ends.
        QTimer::singleShot(50, this, [this] { Timer5_Action(); });
        return;
    }
    loadprefs();
}

void Window1::PushButton6_Action() {
    // The dialog is modal, and the preferences are read back after it closes, whatever it did.
    Window2::instance()->exec();
    loadprefs();
}

void Window1::loadprefs() {
    // A missing file opens the preferences window, which writes it; the reader tells
    // the operator once when the file still cannot be read or written.
    const PrefsReadResult read = loadPrefsForMainWindow(this);
    // Values apply only when the file was read; otherwise the window keeps its current settings.
    if (read.status == PrefsFileStatus::Ok)
        applyPrefs(read.values);
}

void Window1::applyPrefs(const PrefsValues& v) {
    Slider1->setValue(v.voice);
    Slider2->setValue(v.signal);
    Slider3->setValue(v.click);
    // The keys and ANY flags take effect at the next key and show in the legend at the next START.
    successkey = v.successkey;
    failkey = v.failkey;
    successall = v.successall;
    failall = v.failall;
    // Set in file order as exclusive buttons: a later "1" turns an earlier one off,
    // and with no "1" every button ends up off.
    QRadioButton* buttons[4] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    // For example, flags 1, 0, 1, 0 leave last = 2, so only RadioButton3 ends up checked.
    const bool on[4] = {v.method1, v.method2, v.method3, v.method4};
    int last = -1;
    for (int i = 0; i < 4; ++i)
        if (on[i])
            last = i;
    // Exclusivity is off while setting, since an auto-exclusive group would refuse to uncheck its
    // checked button.
    for (QRadioButton* b : buttons)
        b->setAutoExclusive(false);
    for (int i = 0; i < 4; ++i)
        buttons[i]->setChecked(i == last);
    for (QRadioButton* b : buttons)
        b->setAutoExclusive(true);
}

void Window1::closeEvent(QCloseEvent* e) {
    // The main window has no close box: only Quit ends the program.
    e->ignore();
}
