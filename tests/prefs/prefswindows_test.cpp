// The preferences window, the key-capture dialog and the main window's side of PREFS,
// on the offscreen platform. Modal windows are answered by a watcher that polls for
// the active modal widget while the code under test waits in exec().
#include "prefs/window2.h"
#include "prefs/window3.h"
#include "prefstestvalues.h"
#include "tests/common/filefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

// Label text colour the window uses while the matching "all other keys" box is ticked; kBlack is
// used while it is clear.
const QColor kGrey(200, 200, 200);
const QColor kBlack(0, 0, 0);
// Exact text of the message box shown when both "all other keys" boxes would end up ticked; tests
// compare whole strings, so any wording change must be made here too.
const QString kBothBoxes = "You cannot have both successes AND failures represented by all keys.";

// Answers modal windows while the test waits inside exec(): every message box is
// recorded and closed; any other modal widget goes to `onWindow`, once. A click that
// ends the window it was given goes through clickLater(), so the handler returns first.
class ModalWatcher : public QObject {
  public:
    // Called once for each modal widget that is not a message box; the `seen` list is what keeps
    // it from being called again on later polls while that widget is still open.
    std::function<void(QWidget*)> onWindow;
    std::function<void()> onMessage; // runs before a message box is closed
    // Texts of every message box answered, in the order they appeared, so a test can count them
    // and check their wording.
    QStringList messages;
    // Held as QPointer so a deleted window reads as null: a new window that gets the same address
    // is then not mistaken for one already handled.
    QList<QPointer<QWidget>> seen;

    // Polling every 5 ms works because QTimer fires inside any event loop on this thread,
    // including the nested loops of exec() and of message boxes.
    ModalWatcher() {
        connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start(5);
    }

  private:
    // A member, so polling stops as soon as the watcher goes out of scope at the end of a test.
    QTimer timer;
    // Message boxes are checked before `seen`, so each one is answered every time it appears, even
    // if an earlier box had the same address.
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            if (onMessage)
                onMessage();
            // The text is taken before accept(), while the box still exists.
            messages << box->text();
            // Accepting ends the box's exec(), so the code that opened it carries on as if the
            // operator had pressed its button.
            box->accept();
            return;
        }
        // Skips a window already handed over; without this, each 5 ms poll would call onWindow
        // again while its queued click is still pending.
        for (const QPointer<QWidget>& p : seen)
            if (p == w)
                return;
        seen << w;
        // Run from its own timer, so that a handler that opens a modal window of its
        // own still has this watcher answering that one.
        QPointer<QWidget> p(w);
        // The QPointer check drops the call if the window closed before the zero-delay timer ran.
        QTimer::singleShot(0, this, [this, p] {
            if (p && onWindow)
                onWindow(p);
        });
    }
};

// Queues `f` on the event loop with qApp as context, so it runs after the current handler returns
// rather than inside it.
void later(std::function<void()> f) {
    QTimer::singleShot(0, qApp, std::move(f));
}
// The button is guarded by QPointer: if its window is deleted before the queued click runs,
// nothing is clicked.
void clickLater(QAbstractButton* b) {
    QPointer<QAbstractButton> p(b);
    later([p] {
        if (p)
            p->click();
    });
}

// The main window as far as PREFS goes: its eleven values, and what OK wrote into it.
struct FakeMain : PrefsTarget {
    // Opening values: all three volumes 50, success key '1' (49) and fail key '0' (48); they
    // differ from the first file, so a test can tell whether a load replaced them.
    PrefsValues v;
    // One line per setter call, such as "successkey 9", in the order the values arrived.
    QStringList calls;
    FakeMain() {
        v.voice = v.signal = v.click = 50;
        v.successkey = '1', v.failkey = '0';
        // Registers this object as the receiver of OK's values; the destructor clears the
        // registration so Window2 is not left pointing at a destroyed object.
        Window2::setPrefsTarget(this);
    }
    ~FakeMain() override { Window2::setPrefsTarget(nullptr); }
    // Lets a test look at the disk at the moment each value arrives, before the call returns.
    std::function<void()> onCall; // runs as each value arrives
    void record(const QString& call) {
        calls << call;
        if (onCall)
            onCall();
    }
    void setSuccessKey(std::int32_t c) override {
        v.successkey = c;
        record(QString("successkey %1").arg(c));
    }
    void setFailKey(std::int32_t c) override {
        v.failkey = c;
        record(QString("failkey %1").arg(c));
    }
    void setSuccessAll(bool on) override {
        v.successall = on;
        record(QString("successall %1").arg(on));
    }
    void setFailAll(bool on) override {
        v.failall = on;
        record(QString("failall %1").arg(on));
    }

    // Only an Ok read replaces `v`; any other status keeps the current values. With no file the
    // load itself shows the preferences window (see firstStart), so this call may block inside a
    // modal loop.
    void loadprefs() {
        const PrefsReadResult r = loadPrefsForMainWindow();
        if (r.status == PrefsFileStatus::Ok)
            v = r.values;
    }
    // Waits in the window's exec(), then reads the file again, so after Cancel the values come
    // back from disk and not from the window.
    void prefsButton() {
        Window2::instance()->exec();
        loadprefs();
    }
};

// One character per method radio button, in order 1 to 4; only the first checked gives "1000".
QString radios(const Window2* w) {
    QString s;
    for (const QRadioButton* r : {w->RadioButton1, w->RadioButton2, w->RadioButton3, w->RadioButton4})
        s += r->isChecked() ? '1' : '0';
    return s;
}

// Reads the label's WindowText palette colour, which is what the window changes to grey or black.
QColor textColour(const QLabel* l) {
    return l->palette().color(QPalette::WindowText);
}

// Five spaces after "=": keyLabel("y") gives "KEY =     y". The layout's first success label and
// the labels after Reset Defaults use six, so those tests spell the text out.
QString keyLabel(const QString& name) {
    return "KEY =     " + name;
}

} // namespace

// Each test runs in a fresh temporary folder that the prefs code is pointed at, starting with no
// PREFS file and no Window2 instance.
class PrefsWindowsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString prefsPath() const { return dir.filePath("PREFS"); }
    // Overwrites PREFS with exactly `bytes`; a failing QVERIFY here returns only from this helper,
    // but the failure is still recorded for the test.
    void writeFile(const QByteArray& bytes) {
        QFile f(prefsPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // Gives "<missing>" when the file cannot be opened, so a comparison with expected bytes fails
    // with a readable value.
    QByteArray fileBytes() const {
        QFile f(prefsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

  private slots:
    void init() {
        QVERIFY(dir.isValid());
        // Clears files left by the last test, then recreates the folder, since some tests put a
        // folder or a plain file where prefs are looked for.
        QDir(dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(dir.path()));
        setPrefsFolderForTesting(dir.path());
        // A good read clears any failure an earlier test left told.
        writeFile(firstFile());
        QCOMPARE(loadPrefsForMainWindow().status, PrefsFileStatus::Ok);
        // Removed after the good read so that a test which writes nothing starts with no PREFS
        // file, the first-start case.
        QVERIFY(QFile::remove(prefsPath()));
    }
    void cleanup() {
        // Window2 is kept as one instance; deleting it makes the next instance() build a new
        // window that reads the file again.
        delete Window2::existing();
        QVERIFY(!Window2::existing());
    }
    // An empty folder hands the prefs code back its normal location once all tests have run.
    void cleanupTestCase() { setPrefsFolderForTesting(QString()); }

    // "FOREIGN" is not a prefs file, so the window keeps the values its layout gives it.
    void windowRecords() {
        writeFile("FOREIGN");
        Window2* w = Window2::instance();
        QCOMPARE(w->windowTitle(), QString("Preferences"));
        QCOMPARE(w->size(), QSize(550, 343));
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QVERIFY(w->isModal());
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        // Neither a close button nor minimise/maximise buttons may be requested in the window
        // flags.
        const Qt::WindowFlags noCloseBox = Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint;
        QVERIFY(!(w->windowFlags() & noCloseBox));
        QVERIFY(w->windowFlags() & Qt::CustomizeWindowHint);
        // No push button may be default or auto-default, so Return cannot press one;
        // escapeAndReturnDoNotCloseWindow relies on this.
        for (const QPushButton* b : w->findChildren<QPushButton*>())
            QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
        for (const QSlider* s : w->findChildren<QSlider*>()) {
            QCOMPARE(s->orientation(), Qt::Horizontal);
            QCOMPARE(s->minimum(), 0);
            QCOMPARE(s->maximum(), 100);
            QCOMPARE(s->singleStep(), 1);
            QCOMPARE(s->pageStep(), 20);
        }
        for (const QLabel* l : w->findChildren<QLabel*>()) {
            QVERIFY(l->autoFillBackground());
            QVERIFY(!l->wordWrap());
            QVERIFY(!(l->textInteractionFlags() & Qt::TextSelectableByMouse));
        }

        // The key-capture dialog is deleted by hand below, since cleanup only removes Window2.
        Window3* d = Window3::instance();
        QCOMPARE(d->windowTitle(), QString("Select a key"));
        QCOMPARE(d->size(), QSize(348, 81));
        QCOMPARE(d->minimumSize(), d->maximumSize());
        QVERIFY(d->isModal());
        QVERIFY(d->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!(d->windowFlags() & noCloseBox));
        // The dialog must sit centred on the primary screen.
        QCOMPARE(d->geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
        QCOMPARE(d->StaticText1->geometry(), QRect(20, 14, 308, 61));
        QCOMPARE(d->StaticText1->text(), QString("PRESS ANY KEY TO SELECT IT"));
        QCOMPARE(d->StaticText1->font().family(), QString("Liberation Serif"));
        QCOMPARE(d->StaticText1->font().pixelSize(), 24);
        QVERIFY(!d->StaticText1->font().bold());
        QCOMPARE(d->StaticText1->alignment(), Qt::AlignCenter);
        QVERIFY(d->StaticText1->wordWrap());
        delete d;
    }

    // One row per control, named by the control's object name; `rect` is in window coordinates,
    // and an empty `family` means no font checks.
    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("state"); // slider value, or 1/0 for ticked/on; -1 none
        QTest::addColumn<bool>("enabled");
        const QString serif = "Liberation Serif", sans = "Liberation Sans";
        // The row name doubles as the object name that findChild looks up.
        const auto row = [](const char* name, const char* kind, QRect r, const QString& text,
                            const QString& family, int pt, bool bold, int state, bool enabled) {
            QTest::newRow(name) << QString(name) << QString(kind) << r << text << family << pt << bold
                                << state << enabled;
        };
        row("PushButton1", "QPushButton", {246, 304, 125, 20}, "Reset Defaults", serif, 12, false, -1, true);
        row("Slider1", "QSlider", {29, 198, 189, 16}, "", "", 0, false, 0, true);
        row("StaticText4", "QLabel", {29, 180, 100, 20}, "Speech Volume:", serif, 12, false, -1, true);
        row("GroupBox3", "QGroupBox", {278, 13, 255, 131}, "Select key to indicate success (MEP):", serif, 12,
            true, -1, true);
        row("PushButton2", "QPushButton", {289, 43, 228, 22}, "Click here to select a key", serif, 12, false,
            -1, true);
        row("CheckBox1", "QCheckBox", {289, 74, 228, 19}, "OR use all other keys", serif, 12, false, 0, true);
        // Six spaces after "=" here, against five in StaticText6 below; the test checks each as
        // laid out.
        row("StaticText5", "QLabel", {294, 110, 212, 20}, "KEY =      y", serif, 16, true, -1, true);
        row("GroupBox4", "QGroupBox", {278, 161, 255, 131}, "Select key to indicate failure (no MEP)", serif,
            12, true, -1, true);
        row("PushButton3", "QPushButton", {289, 191, 228, 22}, "Click here to select a key", serif, 12, false,
            -1, true);
        row("CheckBox2", "QCheckBox", {289, 222, 228, 19}, "OR use all other keys", serif, 12, false, 0,
            true);
        row("StaticText6", "QLabel", {294, 260, 212, 20}, "KEY =     n", serif, 16, true, -1, true);
        row("PushButton4", "QPushButton", {464, 304, 69, 20}, "OK", serif, 12, false, -1, true);
        row("PushButton5", "QPushButton", {383, 304, 69, 20}, "Cancel", serif, 12, false, -1, true);
        row("Slider2", "QSlider", {29, 238, 189, 16}, "", "", 0, false, 100, true);
        row("StaticText7", "QLabel", {29, 220, 100, 20}, "Signal Volume:", serif, 12, false, -1, true);
        row("Slider3", "QSlider", {29, 276, 189, 16}, "", "", 0, false, 100, true);
        row("StaticText8", "QLabel", {29, 258, 100, 20}, "Click Volume:", serif, 12, false, -1, true);
        row("GroupBox2", "QGroupBox", {20, 12, 240, 164}, "Default PEST Procedure", serif, 12, true, -1,
            true);
        // Only RadioButton1 is enabled; rows 2 to 4 expect disabled buttons.
        row("RadioButton1", "QRadioButton", {29, 29, 226, 34},
            "Threshold estimation without a priori information", sans, 10, true, 1, true);
        row("RadioButton2", "QRadioButton", {29, 64, 226, 34},
            "Threshold estimation in the range from 20% to 80% stimulator output", sans, 10, true, 0, false);
        row("RadioButton3", "QRadioButton", {29, 98, 226, 32}, "Refinement of a raw threshold estimate", sans,
            10, true, 0, false);
        row("RadioButton4", "QRadioButton", {29, 130, 226, 30}, "Confirmation of a good threshold estimate",
            sans, 10, true, 0, false);
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, rect);
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(bool, bold);
        QFETCH(int, state);
        QFETCH(bool, enabled);

        writeFile("FOREIGN"); // nothing is applied: the layout's own values show
        Window2* w = Window2::instance();
        QWidget* c = w->findChild<QWidget*>(name);
        QVERIFY(c);
        QVERIFY(c->inherits(kind.toLatin1()));
        // mapTo gives the position relative to the window even for controls inside a group box,
        // matching the rect column.
        QCOMPARE(QRect(c->mapTo(w, QPoint(0, 0)), c->size()), rect);
        QVERIFY(c->isVisibleTo(w));
        QCOMPARE(c->isEnabled(), enabled);
        if (!family.isEmpty()) {
            QCOMPARE(c->font().family(), family);
            // QFontInfo reports the family actually resolved, so this fails when the font is not
            // installed, not only when another one is requested.
            QCOMPARE(QFontInfo(c->font()).family(), family);
            QCOMPARE(c->font().pixelSize(), points);
            QCOMPARE(c->font().bold(), bold);
        }
        // Push, check and radio buttons all pass here; state -1 skips the checked test for push
        // buttons.
        if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            QCOMPARE(b->text(), text);
            if (state >= 0)
                QCOMPARE(int(b->isChecked()), state);
        } else if (auto* l = qobject_cast<QLabel*>(c)) {
            QCOMPARE(l->text(), text);
            QCOMPARE(textColour(l), kBlack);
        } else if (auto* g = qobject_cast<QGroupBox*>(c)) {
            QCOMPARE(g->title(), text);
        } else if (auto* s = qobject_cast<QSlider*>(c)) {
            QCOMPARE(s->value(), state);
        }
        // The control accessor names the same control.
        const QList<QWidget*> accessors = {
            w->PushButton1,  w->Slider1,      w->StaticText4,  w->GroupBox3,   w->PushButton2, w->CheckBox1,
            w->StaticText5,  w->GroupBox4,    w->PushButton3,  w->CheckBox2,   w->StaticText6, w->PushButton4,
            w->PushButton5,  w->Slider2,      w->StaticText7,  w->Slider3,     w->StaticText8, w->GroupBox2,
            w->RadioButton1, w->RadioButton2, w->RadioButton3, w->RadioButton4};
        // The named accessor must be one of the window's public controls, so code using the
        // accessors reaches the same widget.
        QVERIFY(accessors.contains(c));
        // 121 and 110 are the character codes of 'y' and 'n', the keys the layout's labels show.
        QCOMPARE(w->tempsuccesskey, 121);
        QCOMPARE(w->tempfailkey, 110);
    }

    void firstStart_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    // Starts with no PREFS file. The handler snapshots what the window shows and what is on disk
    // while it is open, then presses OK or Cancel.
    void firstStart() {
        QFETCH(bool, ok);
        FakeMain main;
        ModalWatcher watch;
        QByteArray whileShown;
        PrefsValues shown = zeroPrefs();
        QStringList labels;
        watch.onWindow = [&](QWidget* m) {
            auto* w = qobject_cast<Window2*>(m);
            if (!w)
                return;
            // Read while the window is open: the first file must already be on disk before the
            // operator answers.
            whileShown = fileBytes();
            shown.voice = w->Slider1->value(), shown.signal = w->Slider2->value(),
            shown.click = w->Slider3->value();
            shown.successkey = w->tempsuccesskey, shown.failkey = w->tempfailkey;
            shown.successall = w->CheckBox1->isChecked(), shown.failall = w->CheckBox2->isChecked();
            const QString r = radios(w);
            shown.method1 = r[0] == '1', shown.method2 = r[1] == '1', shown.method3 = r[2] == '1',
            shown.method4 = r[3] == '1';
            labels << w->StaticText5->text() << w->StaticText6->text();
            // Queued, so this handler returns before OK or Cancel ends the window's exec().
            clickLater(ok ? w->PushButton4 : w->PushButton5);
        };

        main.loadprefs(); // the first load, one second after the main window opened

        QCOMPARE(watch.seen.size(), 1);
        QCOMPARE(whileShown, firstFile());
        // PrefsValues{} is expected to hold the first file's values: volumes 0, 100, 100, keys 121
        // and 110, method 1.
        QCOMPARE(shown, PrefsValues{});
        QCOMPARE(labels, QStringList({keyLabel("y"), keyLabel("n")}));
        QCOMPARE(main.v, PrefsValues{});
        QCOMPARE(fileBytes(), firstFile());
        QCOMPARE(main.calls.size(), ok ? 2 : 0); // both keys written, no all-keys flag
        QVERIFY(watch.messages.isEmpty());
        // The window deletes itself on close, so no instance is left behind.
        QVERIFY(!Window2::existing());

        // Later starts read the file silently.
        FakeMain nextStart;
        // The file now exists, so this load opens no window and `seen` stays at one.
        nextStart.loadprefs();
        QCOMPARE(watch.seen.size(), 1);
        QCOMPARE(nextStart.v, PrefsValues{});
    }

    // `file` wraps eleven tab-separated fields between the mark and ENDOFFILE, in the order voice,
    // signal, click, success key, fail key, success-all, fail-all, methods 1 to 4.
    void opensWithFileValues_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("sliders");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("boxes"); // ticked: success, failure
        QTest::addColumn<QString>("methods");
        QTest::addColumn<int>("messages");
        const auto file = [](const char* middle) {
            return "PESTPREFS\t" + QByteArray(middle) + "\tENDOFFILE";
        };
        const QString del = keyLabel("DELETE");

        // Codes 8 and 127 both show as DELETE.
        QTest::newRow("keys 8 and 127")
            << file("10\t20\t30\t8\t127\t0\t0\t1\t0\t0\t0") << QList<int>{10, 20, 30} << QList<int>{8, 127}
            << QStringList{del, del} << "00"
            << "1000" << 0;
        QTest::newRow("ENTER and SPACE")
            << file("0\t0\t0\t13\t32\t0\t0\t1\t0\t0\t0") << QList<int>{0, 0, 0} << QList<int>{13, 32}
            << QStringList{keyLabel("ENTER"), keyLabel("SPACE")} << "00"
            << "1000" << 0;
        QTest::newRow("TAB and upper-case Y")
            << file("0\t0\t0\t9\t89\t0\t0\t1\t0\t0\t0") << QList<int>{0, 0, 0} << QList<int>{9, 89}
            << QStringList{keyLabel("TAB"), keyLabel("Y")} << "00"
            << "1000" << 0;
        QTest::newRow("success box ticked")
            << file("1\t2\t3\t121\t110\t1\t0\t1\t0\t0\t0") << QList<int>{1, 2, 3} << QList<int>{121, 110}
            << QStringList{keyLabel("y"), keyLabel("n")} << "10"
            << "1000" << 0;
        QTest::newRow("failure box ticked")
            << file("1\t2\t3\t121\t110\t0\t1\t1\t0\t0\t0") << QList<int>{1, 2, 3} << QList<int>{121, 110}
            << QStringList{keyLabel("y"), keyLabel("n")} << "01"
            << "1000" << 0;
        // Both flags set in the file: the failure box stays clear and one message is shown while
        // the window is being built.
        QTest::newRow("both boxes ticked: message, failure box refused")
            << file("1\t2\t3\t121\t110\t1\t1\t1\t0\t0\t0") << QList<int>{1, 2, 3} << QList<int>{121, 110}
            << QStringList{keyLabel("y"), keyLabel("n")} << "10"
            << "1000" << 1;
        QTest::newRow("method 3") << file("0\t0\t0\t121\t110\t0\t0\t0\t0\t1\t0") << QList<int>{0, 0, 0}
                                  << QList<int>{121, 110} << QStringList{keyLabel("y"), keyLabel("n")} << "00"
                                  << "0010" << 0;
        // Methods 1, 2 and 4 set: the last one read wins, giving "0001".
        QTest::newRow("several methods: the last one")
            << file("0\t0\t0\t121\t110\t0\t0\t1\t1\t0\t1") << QList<int>{0, 0, 0} << QList<int>{121, 110}
            << QStringList{keyLabel("y"), keyLabel("n")} << "00"
            << "0001" << 0;
        // Volumes are held to the slider range 0 to 100: 150 shows as 100, -5 as 0 and 99999999999
        // as 100.
        QTest::newRow("volumes out of range and too large")
            << file("150\t-5\t99999999999\t121\t110\t0\t0\t1\t0\t0\t0") << QList<int>{100, 0, 100}
            << QList<int>{121, 110} << QStringList{keyLabel("y"), keyLabel("n")} << "00"
            << "1000" << 0;
        // A negative key code is kept as -5, while 99999999999 reads as 2147483647, the largest
        // 32-bit int; neither has a name, so both labels end after the spaces.
        QTest::newRow("negative and huge key codes")
            << file("0\t0\t0\t-5\t99999999999\t0\t0\t1\t0\t0\t0") << QList<int>{0, 0, 0}
            << QList<int>{-5, 2147483647} << QStringList{keyLabel(""), keyLabel("")} << "00"
            << "1000" << 0;
        // Only the mark and a TAB: every missing field reads as 0, so both keys are code 0, labels
        // hold a NUL character and no method is checked.
        QTest::newRow("mark and one TAB: zeros, no method")
            << QByteArray("PESTPREFS\t") << QList<int>{0, 0, 0} << QList<int>{0, 0}
            << QStringList{keyLabel(QString(QChar(0))), keyLabel(QString(QChar(0)))} << "00"
            << "0000" << 0;
    }
    void opensWithFileValues() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, sliders);
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, labels);
        QFETCH(QString, boxes);
        QFETCH(QString, methods);
        QFETCH(int, messages);
        writeFile(bytes);
        // Built before instance(), because the both-boxes message appears while the window is
        // being constructed and must be answered then.
        ModalWatcher watch;

        Window2* w = Window2::instance();

        QCOMPARE(QList<int>({w->Slider1->value(), w->Slider2->value(), w->Slider3->value()}), sliders);
        QCOMPARE(QList<int>({w->tempsuccesskey, w->tempfailkey}), keys);
        QCOMPARE(QStringList({w->StaticText5->text(), w->StaticText6->text()}), labels);
        QCOMPARE(QString("%1%2").arg(int(w->CheckBox1->isChecked())).arg(int(w->CheckBox2->isChecked())),
                 boxes);
        // A ticked box turns its key label grey; a clear one leaves it black.
        QCOMPARE(textColour(w->StaticText5), boxes[0] == '1' ? kGrey : kBlack);
        QCOMPARE(textColour(w->StaticText6), boxes[1] == '1' ? kGrey : kBlack);
        QCOMPARE(radios(w), methods);
        // Whatever method the file names, only the first radio button can be used.
        QCOMPARE(w->RadioButton1->isEnabled(), true);
        QVERIFY(!w->RadioButton2->isEnabled() && !w->RadioButton3->isEnabled() &&
                !w->RadioButton4->isEnabled());
        // A list of `messages` copies of kBothBoxes, that is none or one.
        QCOMPARE(watch.messages, QStringList(QList<QString>(messages, kBothBoxes)));
        QCOMPARE(fileBytes(), bytes); // opening never rewrites a file that is there
    }

    void foreignFileShowsLayoutValues_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // Lower-case mark with the first two volumes changed to 7: if the file were read, the
        // sliders would show 7, not the layout's 0 and 100.
        QTest::newRow("lower-case mark") << firstFile().toLower().replace("\t0\t100", "\t7\t7");
        // 3000 bytes in a repeating pattern with no zero bytes.
        QByteArray binary(3000, '\0');
        for (int i = 0; i < binary.size(); ++i)
            binary[i] = char(i * 13 + 1);
        QTest::newRow("binary") << binary;
    }
    // A foreign file leaves the main window's values alone and opens no window, while the
    // preferences window shows its layout values.
    void foreignFileShowsLayoutValues() {
        QFETCH(QByteArray, bytes);
        writeFile(bytes);
        FakeMain main;
        const PrefsValues before = main.v;
        ModalWatcher watch;
        watch.onWindow = [&](QWidget*) { QFAIL("no window may open for a foreign file"); };

        main.loadprefs();
        QCOMPARE(main.v, before);

        Window2* w = Window2::instance();
        QCOMPARE(w->StaticText5->text(), QString("KEY =      y"));
        QCOMPARE(w->StaticText6->text(), QString("KEY =     n"));
        QCOMPARE(QList<int>({w->tempsuccesskey, w->tempfailkey}), QList<int>({121, 110}));
        QCOMPARE(QList<int>({w->Slider1->value(), w->Slider2->value(), w->Slider3->value()}),
                 QList<int>({0, 100, 100}));
        QCOMPARE(radios(w), QString("1000"));
        QCOMPARE(fileBytes(), bytes);
        QVERIFY(watch.messages.isEmpty());

        w->PushButton4->click(); // OK replaces the foreign file
        QCOMPARE(fileBytes(), firstFile());
    }

    // Each file must come back byte for byte after OK, including key codes 0 and -5 and a file
    // with no method set.
    void okRoundTrip_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("first file") << firstFile();
        QTest::newRow("method 2, success box, TAB and ENTER")
            << QByteArray("PESTPREFS\t37\t55\t1\t9\t13\t1\t0\t0\t1\t0\t0\tENDOFFILE");
        QTest::newRow("method 4, failure box, Escape and DELETE")
            << QByteArray("PESTPREFS\t100\t0\t99\t27\t127\t0\t1\t0\t0\t0\t1\tENDOFFILE");
        QTest::newRow("no method, keys 0 and -5")
            << QByteArray("PESTPREFS\t5\t6\t7\t0\t-5\t0\t0\t0\t0\t0\t0\tENDOFFILE");
    }
    void okRoundTrip() {
        QFETCH(QByteArray, bytes);
        writeFile(bytes);
        Window2* w = Window2::instance();
        w->PushButton4->click();
        QCOMPARE(fileBytes(), bytes);
    }

    // `calls` lists the setter order: a flag call only for a ticked box, then failkey, then
    // successkey.
    void okWritesMainWindowThenSaves_data() {
        QTest::addColumn<bool>("successBox");
        QTest::addColumn<bool>("failureBox");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("no box") << false << false << QStringList{"failkey 13", "successkey 9"};
        QTest::newRow("success box") << true << false
                                     << QStringList{"successall 1", "failkey 13", "successkey 9"};
        QTest::newRow("failure box") << false << true
                                     << QStringList{"failall 1", "failkey 13", "successkey 9"};
    }
    void okWritesMainWindowThenSaves() {
        QFETCH(bool, successBox);
        QFETCH(bool, failureBox);
        QFETCH(QStringList, calls);
        writeFile(firstFile());
        FakeMain main;
        main.v.successall = main.v.failall = true; // flags from an earlier load
        QList<QByteArray> fileDuringCalls;
        // Records the disk at each setter call, to show the file is still the old one when the
        // main window is told.
        main.onCall = [&] { fileDuringCalls << fileBytes(); };
        ModalWatcher watch;
        watch.onWindow = [&](QWidget* m) {
            auto* w = qobject_cast<Window2*>(m);
            // The temporary keys are set directly, skipping the key-capture dialog.
            w->tempsuccesskey = 9;
            w->tempfailkey = 13;
            w->setCheckBox1(successBox);
            w->setCheckBox2(failureBox);
            w->Slider1->setValue(64);
            clickLater(w->PushButton4);
        };

        // exec() without prefsButton, so no read follows and the main window's flags stay as OK
        // left them.
        Window2::instance()->exec();

        QCOMPARE(main.calls, calls);
        QCOMPARE(fileDuringCalls, QList<QByteArray>(calls.size(), firstFile())); // saved only after
        // An unticked box leaves the main window's flag; the reading that follows sets it.
        QCOMPARE(main.v.successall, true);
        QCOMPARE(main.v.failall, true);
        // Fields not set here keep PrefsValues{}, the first file's values, which the window also
        // started with.
        PrefsValues saved;
        saved.voice = 64, saved.successkey = 9, saved.failkey = 13;
        saved.successall = successBox, saved.failall = failureBox;
        QCOMPARE(fileBytes(), encodePrefs(saved));
        QVERIFY(!Window2::existing());

        // A read now replaces the flags with the ones just saved.
        main.loadprefs();
        QCOMPARE(main.v, saved);
    }

    void cancelRestoresStoredValues() {
        // Volumes 30, 40, 50, keys 65 and 66, failure box ticked, method 1.
        const QByteArray stored("PESTPREFS\t30\t40\t50\t65\t66\t0\t1\t1\t0\t0\t0\tENDOFFILE");
        writeFile(stored);
        FakeMain main;
        main.loadprefs();
        const PrefsValues storedValues = main.v;
        main.v.voice = 99, main.v.signal = 1,
        main.v.click = 2; // the operator moved the main window's sliders
        ModalWatcher watch;
        watch.onWindow = [&](QWidget* m) {
            auto* w = qobject_cast<Window2*>(m);
            w->Slider1->setValue(11);
            w->setCheckBox2(false);
            w->PushButton1->click(); // Reset Defaults, then Cancel: nothing is stored
            // Cancel after Reset Defaults must write nothing to the file and send nothing to the
            // main window.
            clickLater(w->PushButton5);
        };

        main.prefsButton();

        // The read that follows the window undoes the operator's slider changes too, bringing back
        // the stored values.
        QCOMPARE(main.v, storedValues);
        QVERIFY(main.calls.isEmpty());
        QCOMPARE(fileBytes(), stored);
    }

    void resetDefaults() {
        // The success box is ticked in this file, so its label starts grey.
        writeFile("PESTPREFS\t30\t40\t50\t9\t13\t1\t0\t0\t1\t0\t0\tENDOFFILE");
        ModalWatcher watch;
        Window2* w = Window2::instance();
        QCOMPARE(textColour(w->StaticText5), kGrey);

        w->PushButton1->click();

        QCOMPARE(QList<int>({w->Slider1->value(), w->Slider2->value(), w->Slider3->value()}),
                 QList<int>({0, 100, 100}));
        QCOMPARE(w->StaticText5->text(), QString("KEY =      y"));
        // Six spaces after Reset Defaults, one more than the same label in the layout.
        QCOMPARE(w->StaticText6->text(), QString("KEY =      n"));
        QCOMPARE(QList<int>({w->tempsuccesskey, w->tempfailkey}), QList<int>({121, 110}));
        QCOMPARE(radios(w), QString("1000"));
        QVERIFY(!w->CheckBox1->isChecked() && !w->CheckBox2->isChecked());
        QCOMPARE(textColour(w->StaticText5), kBlack);
        QCOMPARE(textColour(w->StaticText6), kBlack);
        QVERIFY(watch.messages.isEmpty());
    }

    void tickingBothBoxes_data() {
        QTest::addColumn<bool>("successFirst");
        QTest::newRow("success box, then failure box") << true;
        QTest::newRow("failure box, then success box") << false;
    }
    void tickingBothBoxes() {
        QFETCH(bool, successFirst);
        writeFile(firstFile());
        ModalWatcher watch;
        Window2* w = Window2::instance();
        // Shown and exposed so QTest::mouseClick reaches a real on-screen checkbox.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCheckBox* first = successFirst ? w->CheckBox1 : w->CheckBox2;
        QCheckBox* second = successFirst ? w->CheckBox2 : w->CheckBox1;
        QLabel* firstLabel = successFirst ? w->StaticText5 : w->StaticText6;
        QLabel* secondLabel = successFirst ? w->StaticText6 : w->StaticText5;

        QTest::mouseClick(first, Qt::LeftButton);
        QVERIFY(first->isChecked());
        QCOMPARE(textColour(firstLabel), kGrey);
        QVERIFY(watch.messages.isEmpty());

        // The message box's exec() runs inside this click; the watcher closes it and the click
        // returns.
        QTest::mouseClick(second, Qt::LeftButton); // waits in the message box until the watcher closes it

        QCOMPARE(watch.messages, QStringList{kBothBoxes});
        QVERIFY(first->isChecked());
        // The second tick is refused; the first box and its grey label stay as they were.
        QVERIFY(!second->isChecked());
        QCOMPARE(textColour(firstLabel), kGrey);
        QCOMPARE(textColour(secondLabel), kBlack);

        QTest::mouseClick(first, Qt::LeftButton); // unticking gives the label back its black
        QCOMPARE(textColour(firstLabel), kBlack);
        QCOMPARE(watch.messages.size(), 1);
    }

    // Named keys map to single codes: Return and keypad Enter to 13, Backspace to 8 and Delete to
    // 127 (both shown as DELETE), Page Up 11, Page Down 12, F5 16, Home 1, End 4, Insert 5; arrow
    // keys and Shift alone are passed over.
    void keyCapture_data() {
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("boxTicked");
        QTest::addColumn<QList<int>>("keys"); // below 128 a typed character, else a Qt::Key
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("upper-case Y") << true << false << QList<int>{'Y'} << 89 << "Y";
        QTest::newRow("lower-case y for failure too") << false << false << QList<int>{'y'} << 121 << "y";
        QTest::newRow("Return") << true << false << QList<int>{Qt::Key_Return} << 13 << "ENTER";
        QTest::newRow("keypad Enter") << false << false << QList<int>{Qt::Key_Enter} << 13 << "ENTER";
        QTest::newRow("Tab") << true << false << QList<int>{Qt::Key_Tab} << 9 << "TAB";
        QTest::newRow("Delete") << false << false << QList<int>{Qt::Key_Delete} << 127 << "DELETE";
        QTest::newRow("Backspace") << true << false << QList<int>{Qt::Key_Backspace} << 8 << "DELETE";
        QTest::newRow("Escape") << false << false << QList<int>{Qt::Key_Escape} << 27 << "ESC";
        QTest::newRow("Page Up") << true << false << QList<int>{Qt::Key_PageUp} << 11 << "PAGE UP";
        QTest::newRow("Page Down") << false << false << QList<int>{Qt::Key_PageDown} << 12 << "PAGE DOWN";
        QTest::newRow("F5") << true << false << QList<int>{Qt::Key_F5} << 16 << "F-KEY";
        QTest::newRow("Home") << false << false << QList<int>{Qt::Key_Home} << 1 << "HOME";
        QTest::newRow("End") << true << false << QList<int>{Qt::Key_End} << 4 << "END";
        QTest::newRow("Insert") << false << false << QList<int>{Qt::Key_Insert} << 5 << "INSERT";
        QTest::newRow("space") << true << false << QList<int>{' '} << 32 << "SPACE";
        QTest::newRow("arrows refused, next key taken")
            << false << false << QList<int>{Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, 'a'} << 97
            << "a";
        QTest::newRow("Shift alone waits") << true << false << QList<int>{Qt::Key_Shift, '1'} << 49 << "1";
        QTest::newRow("box ticked: label stays grey") << true << true << QList<int>{'k'} << 107 << "k";
    }
    // Presses the chosen key button, types `keys` into the dialog that opens, then checks what the
    // window holds and what OK saves.
    void keyCapture() {
        QFETCH(bool, success);
        QFETCH(bool, boxTicked);
        QFETCH(QList<int>, keys);
        QFETCH(int, code);
        QFETCH(QString, name);
        writeFile(firstFile());
        ModalWatcher watch;
        int stillOpenAfter = 0;
        watch.onWindow = [&](QWidget* m) {
            auto* d = qobject_cast<Window3*>(m);
            QVERIFY(d);
            // Keys go to the dialog's QWindow, the target QTest::keyClick needs here.
            QWindow* win = d->windowHandle();
            for (int k : keys) {
                // Codes below 128 are typed as characters; larger ones are sent as Qt::Key values.
                if (k < 128)
                    QTest::keyClick(win, char(k));
                else
                    QTest::keyClick(win, Qt::Key(k));
                // Counts keys after which the dialog is still the active modal widget, so refused
                // keys can be told apart from the one that closes it.
                if (QApplication::activeModalWidget() == d)
                    ++stillOpenAfter;
            }
        };
        Window2* w = Window2::instance();
        // Ticking first shows that choosing a key does not turn a greyed label black.
        if (boxTicked)
            (success ? w->CheckBox1 : w->CheckBox2)->click();
        QLabel* label = success ? w->StaticText5 : w->StaticText6;
        QLabel* other = success ? w->StaticText6 : w->StaticText5;
        const QString otherText = other->text();

        (success ? w->PushButton2 : w->PushButton3)->click(); // waits in the key-capture dialog

        QCOMPARE(watch.seen.size(), 1);
        QCOMPARE(stillOpenAfter, keys.size() - 1); // only the last key closed the dialog
        QCOMPARE(w->selectedkey, code);
        QCOMPARE(success ? w->tempsuccesskey : w->tempfailkey, code);
        // The other key keeps the first file's value: 110 ('n') or 121 ('y').
        QCOMPARE(success ? w->tempfailkey : w->tempsuccesskey, success ? 110 : 121);
        QCOMPARE(label->text(), keyLabel(name));
        QCOMPARE(other->text(), otherText);
        QCOMPARE(textColour(label), boxTicked ? kGrey : kBlack);

        w->PushButton4->click();
        // Read straight from disk, without the main window, to check OK stored the captured code.
        const PrefsReadResult saved = readPrefsFile();
        QCOMPARE(success ? saved.values.successkey : saved.values.failkey, code);
    }

    // Escape, Return and keypad Enter must neither close nor accept the window; the slider change
    // then goes away with Cancel.
    void escapeAndReturnDoNotCloseWindow() {
        writeFile(firstFile());
        FakeMain main;
        ModalWatcher watch;
        int openAfterKeys = -1;
        watch.onWindow = [&](QWidget* m) {
            auto* w = qobject_cast<Window2*>(m);
            w->Slider1->setValue(33);
            QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
            QTest::keyClick(w->windowHandle(), Qt::Key_Return);
            QTest::keyClick(w->windowHandle(), Qt::Key_Enter);
            // Stored as 1 or 0; the -1 start shows if the handler never ran.
            openAfterKeys = QApplication::activeModalWidget() == w;
            clickLater(w->PushButton5);
        };
        main.prefsButton();
        QCOMPARE(openAfterKeys, 1);
        QVERIFY(main.calls.isEmpty());
        QCOMPARE(fileBytes(), firstFile());
    }

    void methodChosenInPrefsReachesMainWindow_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    // The file names method 2, so the window opens with that disabled button checked; clicking a
    // disabled button does nothing, so there is no way back to it.
    void methodChosenInPrefsReachesMainWindow() {
        QFETCH(bool, ok);
        writeFile("PESTPREFS\t0\t100\t100\t121\t110\t0\t0\t0\t1\t0\t0\tENDOFFILE");
        FakeMain main;
        main.loadprefs();
        QVERIFY(main.v.method2 && !main.v.method1);
        ModalWatcher watch;
        QString shown;
        watch.onWindow = [&](QWidget* m) {
            auto* w = qobject_cast<Window2*>(m);
            shown = radios(w);
            w->RadioButton1->click();
            w->RadioButton2->click(); // disabled: no way back to method 2
            clickLater(ok ? w->PushButton4 : w->PushButton5);
        };

        main.prefsButton(); // during a run as at any other time

        // The window shows the stored method even though its button cannot be chosen.
        QCOMPARE(shown, QString("0100"));
        QCOMPARE(main.v.method1, ok);
        // After Cancel the re-read keeps method 2; after OK method 1 has replaced it.
        QCOMPARE(main.v.method2, !ok);
        QVERIFY(!main.v.method3 && !main.v.method4);
    }

    void saveFailureIsToldAndLosesNothing_data() {
        QTest::addColumn<bool>("diskFull"); // else the folder cannot be made
        QTest::newRow("disk full, earlier file kept") << true;
        QTest::newRow("folder cannot be made, no file") << false;
    }
    // Pressing OK with the disk full, or with a folder that cannot be made, must show one message
    // and leave the stored file untouched.
    void saveFailureIsToldAndLosesNothing() {
        QFETCH(bool, diskFull);
        const QByteArray stored("PESTPREFS\t30\t40\t50\t65\t66\t0\t0\t1\t0\t0\t0\tENDOFFILE");
        if (diskFull) {
            writeFile(stored);
        } else {
            QFile plain(dir.filePath("plainfile"));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            // "plainfile" is a regular file, so no folder can be made beneath it.
            setPrefsFolderForTesting(dir.filePath("plainfile/prefs"));
        }
        FakeMain main;
        if (diskFull)
            main.loadprefs();
        const PrefsValues before = main.v;

        // The disk is full from the moment OK is pressed until the message about it.
        std::optional<filefaults::DiskFull> full;
        ModalWatcher watch;
        // The fault is lifted as the message appears, so the read after the window works again.
        watch.onMessage = [&] { full.reset(); };
        int windows = 0;
        watch.onWindow = [&](QWidget* m) {
            auto* w = qobject_cast<Window2*>(m);
            if (++windows == 1) {
                w->tempsuccesskey = 'a';
                w->Slider1->setValue(77);
                QPointer<QPushButton> okButton = w->PushButton4;
                // Queued so the handler returns first; the fault starts just before OK so the
                // window's own opening is not affected.
                later([&, okButton] {
                    if (diskFull)
                        full.emplace();
                    okButton->click();
                });
            } else {
                // With no file the main window's reader shows the window once more.
                clickLater(w->PushButton5);
            }
        };

        main.prefsButton();
        // Points the code back at the test folder before the checks and the second round.
        setPrefsFolderForTesting(dir.path());

        QCOMPARE(watch.messages.size(), 1);
        QVERIFY2(watch.messages[0].startsWith("The preferences were not saved"),
                 qPrintable(watch.messages[0]));
        QVERIFY(!Window2::existing());
        QCOMPARE(windows, diskFull ? 1 : 2);
        if (diskFull) {
            // The system's own reason, not a guess.
            QVERIFY2(watch.messages[0].contains("File too large"), qPrintable(watch.messages[0]));
            QCOMPARE(fileBytes(), stored);
            QCOMPARE(main.v, before); // the stored values, read again
            // Only PREFS is left in the folder: no other file, hidden or not, remains beside it
            // after the failed save.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"PREFS"});
        } else {
            QCOMPARE(main.v.voice, before.voice); // nothing to read: it goes on with what it has
            // 'a' is 97, the key the handler set before OK.
            QCOMPARE(main.v.successkey, 'a');     // what OK wrote into it
        }

        // Once the file can be written again, OK works and says nothing.
        watch.onWindow = [&](QWidget* m) { clickLater(qobject_cast<Window2*>(m)->PushButton4); };
        main.prefsButton();
        QCOMPARE(watch.messages.size(), 1);
        QVERIFY(readPrefsFile().status == PrefsFileStatus::Ok);
    }

    void unreadableOrUnwritableIsToldOnce_data() {
        QTest::addColumn<bool>("prefsIsFolder"); // else no file can be made at all
        QTest::newRow("PREFS is a folder") << true;
        QTest::newRow("no file can be made") << false;
    }
    // A PREFS that is a folder, or a folder that cannot be made: two loads in a row must report
    // the problem once in total.
    void unreadableOrUnwritableIsToldOnce() {
        QFETCH(bool, prefsIsFolder);
        if (prefsIsFolder) {
            QVERIFY(QDir(dir.path()).mkdir("PREFS"));
        } else {
            QFile plain(dir.filePath("plainfile"));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            setPrefsFolderForTesting(dir.filePath("plainfile/prefs"));
        }
        FakeMain main;
        const PrefsValues opening = main.v;
        ModalWatcher watch;
        int windows = 0;
        watch.onWindow = [&](QWidget* m) {
            // Counts windows shown; each is cancelled so the load can finish.
            ++windows;
            clickLater(qobject_cast<Window2*>(m)->PushButton5);
        };

        main.loadprefs();
        main.loadprefs();
        setPrefsFolderForTesting(dir.path());

        // No good read happened, so the opening values are unchanged.
        QCOMPARE(main.v, opening);
        QCOMPARE(watch.messages.size(), 1);
        QCOMPARE(windows, prefsIsFolder ? 0 : 2); // each load reads at most twice
    }
};

int main(int argc, char** argv) {
    // Runs offscreen unless a platform is already chosen, so the tests need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Test mode gives QStandardPaths separate test locations, so the tests do not touch the user's
    // own folders.
    QStandardPaths::setTestModeEnabled(true);
    PrefsWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "prefswindows_test.moc"
