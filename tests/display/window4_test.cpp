/*
 * Tests the report output window and the save and print routines behind it. Each window test opens
 * the window with showReport, drives it through its fields and buttons, and answers every dialog
 * it opens with the ordered Modals steps. Those steps come from helpers that choose a file,
 * cancel, print to a file, or read a message. The fixture closes any window left open and gives
 * each test a scratch folder. Printed output is read back from a PDF with pdftotext when that tool
 * is installed. The failure tests limit writes with filefaults and compare folder snapshots, to
 * show that no file is lost or left behind.
 */
#include "display/readouts.h"
#include "display/report.h"
#include "display/window4.h"
#include "tests/common/filefaults.h"
#include "tests/common/modals.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Chooses `path` in a file dialog the way an operator would and confirms it.
void choose(QFileDialog* d, const QString& path) {
    // selectFile() leaves the name field alone while it has the focus.
    if (QWidget* f = d->focusWidget())
        f->clearFocus();
    // The file is accepted only if the dialog reports exactly this one path. Otherwise the test
    // fails, and rejecting the dialog means nothing is written somewhere else.
    d->selectFile(path);
    if (d->selectedFiles() != QStringList{path}) {
        ADD_FAILURE() << "the dialog did not take " << path.toStdString();
        d->reject();
        return;
    }
    static_cast<QDialog*>(d)->accept(); // QFileDialog's own accept(), as its Save button does
}

// This is a Modals step for the common case: the next modal must be a file dialog, and it is
// answered with `path`.
Modals::Step saveAs(const QString& path) {
    return expect<QFileDialog>([path](QFileDialog* d) { choose(d, path); });
}

Modals::Step cancel() {
    // The step closes whatever modal comes up, whatever its type, as an operator dismissing it
    // would.
    return [](QWidget* w) { w->close(); };
}

// "Print to File" into `file` through the print dialog's own file field; a dialog
// without one is declined, and `hasFileField` tells the test which it was.
Modals::Step printTo(const QString& file, bool* hasFileField) {
    return expect<QPrintDialog>([file, hasFileField](QPrintDialog* d) {
        // The field is found by its object name. When no line edit has that name, `hasFileField`
        // keeps the caller's value, so the test can tell a declined dialog from a printed one.
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("filename"))) {
            *hasFileField = true;
            edit->setText(file);
            d->accept();
        } else {
            d->reject();
        }
    });
}

// Builds the rows newest first, from `rows` down to 1, with values derived from the row number.
// For example, row 4 gives 31.0, 0, 20.5 and 59.5.
QString historyOf(int rows) {
    QString h;
    for (int i = rows; i >= 1; --i)
        h += readouts::historyRow(i, 30 + i * 0.25, i % 2, 20 + i * 0.125, 60 - i * 0.125);
    return h;
}

// The date and time are fixed, so the same row count always gives the same text and tests can
// rebuild their expected value.
QString reportOf(int rows) {
    return report::buildReport(QStringLiteral("Tuesday, March 4, 2025"), QStringLiteral("10:15:30 AM"),
                               {true, false, false, false}, readouts::historyHeader(), historyOf(rows));
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // The placeholder on an open failure means an unreadable file never matches expected bytes,
    // not even the empty bytes of an emptied report.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A fatal assertion here ends only this helper, not the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every test starts and ends without an output window.
class Window4Test : public ::testing::Test {
protected:
    // Flushing deferred deletes destroys a window closed with WA_DeleteOnClose before the next
    // test starts.
    void TearDown() override {
        if (Window4* w = SingleInstanceOpen())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Returns the first visible output window, or null when there is none.
    static Window4* SingleInstanceOpen() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* o = qobject_cast<Window4*>(w); o && o->isVisible())
                return o;
        return nullptr;
    }
    // Hidden windows count too, so a window that was only hidden and not destroyed would show up
    // as a second one.
    static int windowCount() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Window4*>(w))
                ++n;
        return n;
    }
    // Each test gets its own folder, which is removed when the fixture ends.
    QTemporaryDir dir;
};

} // namespace

TEST_F(Window4Test, WindowRecordAndControls) {
    // An empty report is enough to create and show the window.
    showReport(QString());
    Window4* w = Window4::instance();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Output"));
    EXPECT_EQ(w->size(), QSize(640, 480));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(w->isModal());

    QTextEdit* field = w->EditField1();
    EXPECT_EQ(field->geometry(), QRect(0, 0, 550, 480));
    EXPECT_FALSE(field->isReadOnly());
    EXPECT_TRUE(field->tabChangesFocus());
    EXPECT_EQ(field->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(field->font().pixelSize(), 12);
    EXPECT_TRUE(QFontInfo(field->font()).fixedPitch());

    // The three buttons share x 562 and a 69x20 size, and each top is 32 pixels below the one
    // before it.
    const std::vector<std::tuple<QPushButton*, const char*, int>> buttons = {
        {w->PushButton1(), "Print", 14}, {w->PushButton2(), "Save", 46}, {w->PushButton3(), "Close", 78}};
    for (const auto& [button, text, top] : buttons) {
        EXPECT_EQ(button->text(), QLatin1String(text));
        EXPECT_EQ(button->geometry(), QRect(562, top, 69, 20)) << text;
        EXPECT_EQ(button->font().pointSize(), 12) << text;
        EXPECT_FALSE(button->isDefault()) << text;
    }
}

struct FieldCase {
    const char* name;
    QString text;
};

// Lets gtest name a failing case by its label instead of printing the QString.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class FieldText : public Window4Test, public ::testing::WithParamInterface<FieldCase> {};

// text() must return exactly what showReport was given, CR line ends and empty text included.
TEST_P(FieldText, ReadsBackExactly) {
    showReport(GetParam().text);
    EXPECT_EQ(Window4::instance()->text(), GetParam().text);
}

// The cases cover a full report, no text, a lone CR, consecutive CRs, a missing final line end,
// and tab, no-break space and non-ASCII characters. The name lambda uses each label as the test
// suffix, so the labels must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Window4, FieldText,
    ::testing::Values(FieldCase{"Report", reportOf(12)}, FieldCase{"Empty", QString()},
                      FieldCase{"OneLineEnd", QStringLiteral("\r")}, FieldCase{"EmptyLines", QStringLiteral("a\r\r\rb")},
                      FieldCase{"NoLineEnd", QStringLiteral("no line end")},
                      FieldCase{"TabNoBreakSpaceNonAscii",
                                QString::fromUtf8("tab\there, no-break\u00a0space, \u00e9x\r")}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST_F(Window4Test, OperatorEditsAreKeptWithCrLineEnds) {
    const QString text = reportOf(3);
    showReport(text);
    Window4* w = Window4::instance();
    QTextEdit* field = w->EditField1();
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, "ok");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, "signed");
    // Tab moves on to the buttons; it is not typed into the report.
    QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
    // keyClicks sends keys straight to the field, so "!" is typed at the cursor even after Tab has
    // moved the focus.
    QTest::keyClicks(field, "!");
    field->moveCursor(QTextCursor::Start);
    // Deleting at the start removes the report's first character, which is why the expected text
    // starts at `text.mid(1)`.
    QTest::keyClick(field, Qt::Key_Delete);
    // Return is read back as "\r", so the typed lines share the report's CR line ends.
    EXPECT_EQ(w->text(), text.mid(1) + QStringLiteral("ok\rsigned!"));
}

TEST_F(Window4Test, SaveWritesExactlyTheFieldsCharacters) {
    showReport(reportOf(5));
    Window4* w = Window4::instance();
    w->EditField1()->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->EditField1(), "checked");
    const QByteArray expected = (reportOf(5) + QStringLiteral("checked")).toLatin1();
    // Checking the field first means a wrong field is not blamed on the save.
    ASSERT_EQ(w->text().toLatin1(), expected);

    const QString path = dir.filePath(QStringLiteral("report.txt"));
    QString offeredName, offeredFilter;
    // Records the name and filter the dialog offers before the path is chosen.
    Modals modals({expect<QFileDialog>([&](QFileDialog* d) {
        offeredName = QFileInfo(d->selectedFiles().value(0)).fileName();
        offeredFilter = d->selectedNameFilter();
        choose(d, path);
    })});
    w->PushButton2_Action();
    EXPECT_EQ(modals.answered(), 1u);
    EXPECT_EQ(offeredName, QStringLiteral("Untitled.txt"));
    EXPECT_EQ(offeredFilter, QStringLiteral("text (*)"));
    EXPECT_EQ(readAll(path), expected);
    // Saving must leave the field's text as it was.
    EXPECT_EQ(w->text().toLatin1(), expected);
}

TEST_F(Window4Test, EmptiedFieldIsSavedAsAnEmptyFile) {
    showReport(reportOf(2));
    Window4* w = Window4::instance();
    w->EditField1()->selectAll();
    QTest::keyClick(w->EditField1(), Qt::Key_Delete);
    const QString path = dir.filePath(QStringLiteral("empty.txt"));
    Modals modals({saveAs(path)});
    w->PushButton2_Action();
    // An emptied field must still produce a file, with zero bytes in it.
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST_F(Window4Test, CancelledSaveWritesNothing) {
    // The save dialog starts in the working folder with "Untitled.txt": make that
    // folder the scratch one, so that any file a cancelled save left would be seen.
    const QString before = QDir::currentPath();
    // The working folder is restored before the checks, so later tests do not run inside this
    // scratch folder.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    showReport(reportOf(2));
    QString offeredFolder;
    Modals modals({expect<QFileDialog>([&](QFileDialog* d) {
        offeredFolder = d->directory().absolutePath();
        d->reject();
    })});
    Window4::instance()->PushButton2_Action();
    QDir::setCurrent(before);
    EXPECT_EQ(modals.answered(), 1u);
    EXPECT_EQ(offeredFolder, QDir(dir.path()).absolutePath());
    // Hidden entries are listed as well, so any leftover file counts.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(Window4Test, FailedSaveTellsTheOperatorAndKeepsTheText) {
    // Tests may run as root, whom permission bits do not stop: a file cannot be made
    // inside a regular file whatever the user.
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    // A regular file standing where a folder is needed makes the chosen path impossible to create.
    writeFile(blocker, "x");
    const QString path = blocker + QStringLiteral("/report.txt");
    const QString text = reportOf(4);
    showReport(text);
    Window4* w = Window4::instance();
    QString message;
    Modals modals({saveAs(path), expect<QMessageBox>([&](QMessageBox* box) {
                       message = box->text();
                       box->accept();
                   })});
    w->PushButton2_Action();
    // Two steps are answered: first the file dialog, then the message box.
    EXPECT_EQ(modals.answered(), 2u);
    EXPECT_TRUE(message.contains(QStringLiteral("not saved"))) << message.toStdString();
    EXPECT_EQ(w->text(), text);
    EXPECT_TRUE(w->isVisible());
    // The blocking file must still hold its one byte.
    EXPECT_EQ(readAll(blocker), QByteArray("x"));
}

struct SaveCase {
    const char* name;
    QString text;
    // When `before` is empty, the file does not exist before the save.
    QByteArray before; // what the file held, empty for none
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

// saveText is called directly here, so no window or fixture is needed.
class SaveText : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveText, WritesTheCharactersAndNothingElse) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    if (!GetParam().before.isEmpty())
        writeFile(path, GetParam().before);
    QString error;
    ASSERT_TRUE(saveText(path, GetParam().text, &error)) << error.toStdString();
    // The expected bytes are the text's UTF-8 encoding, and nothing of a longer old file may
    // remain after it.
    EXPECT_EQ(readAll(path), GetParam().text.toUtf8());
}

INSTANTIATE_TEST_SUITE_P(
    Window4, SaveText,
    ::testing::Values(SaveCase{"Report", reportOf(51), {}}, SaveCase{"Empty", QString(), {}},
                      SaveCase{"ReplacesALongerFile", QStringLiteral("01\r"), QByteArray(5000, 'z')},
                      SaveCase{"EmptyReplaces", QString(), QByteArray("old\r")},
                      SaveCase{"NonAscii", QString::fromUtf8("\u00e9t\u00e9\r"), {}}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST(SaveTextFailure, SaysWhy) {
    QTemporaryDir dir;
    QString error;
    // The missing subfolder makes the save fail, and the error string must say why.
    EXPECT_FALSE(saveText(dir.filePath(QStringLiteral("missing/out.txt")), QStringLiteral("x"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(Window4Test, ShowingTwiceKeepsOneWindowWithTheSecondReport) {
    showReport(QStringLiteral("first\r"));
    // QPointer becomes null once the window is destroyed, which the test checks later.
    QPointer<Window4> first = Window4::instance();
    first->EditField1()->moveCursor(QTextCursor::End);
    QTest::keyClicks(first->EditField1(), "typed");
    showReport(QStringLiteral("second\r"));
    EXPECT_EQ(Window4::instance(), first.data());
    EXPECT_EQ(windowCount(), 1);
    EXPECT_TRUE(first->isVisible());
    // The second report replaces the text typed into the first.
    EXPECT_EQ(first->text(), QStringLiteral("second\r"));

    // Close destroys the window; the next report opens a new one.
    first->PushButton3()->click();
    // The Close click only queues the deletion; flushing it lets `first` become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    showReport(QStringLiteral("third\r"));
    EXPECT_EQ(windowCount(), 1);
    EXPECT_EQ(Window4::instance()->text(), QStringLiteral("third\r"));
}

// --- printing, read back from a PDF ---

namespace {

// The text of a PDF with its layout, or a null string when pdftotext is not there.
QString pdfText(const QString& pdf) {
    // The caller can tell "tool missing" from "no text" by the null string this returns.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return QString();
    QProcess p;
    // "-layout" keeps the page layout, and "-" sends the text to standard output. Pages come out
    // separated by form feeds.
    p.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString withoutBlanks(QString s) {
    // Removes every kind of whitespace, so the comparison checks only the characters and their
    // order, whatever the wrapping.
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// The lines that hold text, blanks runs made one blank (pdftotext's layout does not
// keep the count of blanks between words).
std::vector<std::string> nonEmptyLines(const QString& s) {
    // Splits on CR, LF and form feed, drops blank lines, and collapses inner runs of whitespace.
    // For example, "a   b" becomes "a b".
    std::vector<std::string> out;
    for (const QString& l : s.split(QRegularExpression(QStringLiteral("[\r\n\f]"))))
        if (!l.trimmed().isEmpty())
            out.push_back(l.simplified().toStdString());
    return out;
}

} // namespace

struct PrintCase {
    const char* name;
    QString text;
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

// Prints through a PDF printer, as the print dialog's "Print to File (PDF)" does.
bool printToPdf(const QString& text, const QString& pdf) {
    // HighResolution and PdfFormat write to the given file instead of a real printer. The result
    // is whatever printText returns.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return printText(printer, text);
}

class PrintText : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintText, WholeAndInOrderOverSeveralPages) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    ASSERT_TRUE(printToPdf(GetParam().text, pdf));

    const QString printed = pdfText(pdf);
    // Both sides lose their whitespace, so wrapping and page breaks do not matter, but a lost or
    // reordered character does.
    EXPECT_EQ(withoutBlanks(printed), withoutBlanks(GetParam().text));
    // At least three form feeds in the output means the text ran over several pages.
    EXPECT_GE(printed.count(QLatin1Char('\f')), 3) << "expected several pages";
    // Every page holds what fits in 720 points of 12-point lines, about 50 lines.
    for (const QString& page : printed.split(QLatin1Char('\f')))
        EXPECT_LE(page.count(QLatin1Char('\n')), 56);
}

INSTANTIATE_TEST_SUITE_P(
    Window4, PrintText,
    ::testing::Values(PrintCase{"LongReport", reportOf(200)},
                      // One paragraph that wraps over more lines than a page holds.
                      PrintCase{"OneLongParagraph", [] {
                                    QString s;
                                    // Each word is "w", four zero-padded digits and a space, so
                                    // 1500 words give 9000 characters with no line end. Only
                                    // wrapping can split this text into pages.
                                    for (int i = 0; i < 1500; ++i)
                                        s += QStringLiteral("w%1 ").arg(i, 4, 10, QLatin1Char('0'));
                                    return s;
                                }()}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

TEST(PrintTextLines, ReportRowsComeOutAsLinesInOrder) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const QString text = reportOf(200);
    ASSERT_TRUE(printToPdf(text, pdf));
    // Unlike the whitespace-free check, this shows that every report row comes out as a line of
    // its own, in order.
    EXPECT_EQ(nonEmptyLines(pdfText(pdf)), nonEmptyLines(text));
}

TEST_F(Window4Test, PrintButtonPrintsTheFieldAsEditedAndCancelPrintsNothing) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    showReport(reportOf(3));
    Window4* w = Window4::instance();
    w->EditField1()->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->EditField1(), "EDITED");
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));

    bool hasFileField = false;

    {
        // The scope ends this Modals before the next one is set up, so the two print attempts are
        // answered separately.
        Modals modals({cancel()});
        w->PushButton1_Action();
        EXPECT_EQ(modals.answered(), 1u);
    }
    {
        Modals modals({printTo(pdf, &hasFileField)});
        w->PushButton1_Action();
    }
    // The cancel check above has already run; only the printing part depends on a file field.
    if (!hasFileField)
        GTEST_SKIP() << "this print dialog has no file field to print to";
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("EDITED")));

    // A file that cannot be written: the operator is told.
    QString message;
    // A folder that does not exist makes the PDF unwritable, so a message box must follow the
    // print dialog.
    Modals modals({printTo(dir.filePath(QStringLiteral("missing/printed.pdf")), &hasFileField),
                   expect<QMessageBox>([&](QMessageBox* box) {
                       message = box->text();
                       box->accept();
                   })});
    w->PushButton1_Action();
    EXPECT_EQ(modals.answered(), 2u);
    EXPECT_TRUE(message.contains(QStringLiteral("not printed"))) << message.toStdString();
}

// --- failures: nothing is lost, the operator is told why ---

namespace {

// The one message box the operator is shown, read and closed.
struct Told {
    QString text;
    QString detail;
};

// `first` runs before the box is read, which lets a test lift a write limit before anything else
// writes. `told` is captured by reference and must outlive the step.
Modals::Step readMessage(Told& told, const std::function<void()>& first = {}) {
    return expect<QMessageBox>([&told, first](QMessageBox* box) {
        if (first)
            first();
        told.text = box->text();
        told.detail = box->informativeText();
        box->accept();
    });
}

// Chooses an existing file to save over; the operator's "Replace" is taken as given.
Modals::Step saveOver(const QString& path) {
    return expect<QFileDialog>([path](QFileDialog* d) {
        // With no overwrite question, only the two expected modals appear.
        d->setOption(QFileDialog::DontConfirmOverwrite);
        choose(d, path);
    });
}

// The limit lets small files through and stops a long report or a PDF part-way, as a
// full disk would.
constexpr rlim_t kRoomLeft = 4096;

// The file dialog stores its history with QSettings when it closes, under the limit:
// point that at the scratch folder so that no file of the user's can be cut short.
class SettingsIn {
public:
    explicit SettingsIn(const QString& folder) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    }
    // Points the user settings back at the generic config location when the guard ends.
    ~SettingsIn() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
};
// A two-row report written as the old file that a failed save must leave intact.
const QByteArray kOldFile = reportOf(2).toLatin1();

} // namespace

TEST_F(Window4Test, SaveOnAFullDiskKeepsTheOldFileAndSaysWhy) {
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    writeFile(path, kOldFile);
    const QString text = reportOf(300);
    // Guarantees the report cannot fit under the limit, so the save must fail part-way.
    ASSERT_GT(text.size(), 2 * int(kRoomLeft));
    showReport(text);
    Window4* w = Window4::instance();
    const auto before = filefaults::snapshot(dir.path());

    Told told;
    {
        QTemporaryDir settings;
        SettingsIn isolated(settings.path());
        filefaults::DiskFull full(kRoomLeft);
        // The message step lifts the limit first, so the dialog's own settings writes are not cut
        // short.
        Modals modals({saveOver(path), readMessage(told, [&] { full.stop(); })});
        w->PushButton2_Action();
        EXPECT_EQ(modals.answered(), 2u);
    }
    // The message must quote the chosen path in full.
    EXPECT_EQ(told.text, QStringLiteral("The report was not saved to \"%1\".").arg(path));
    EXPECT_TRUE(told.detail.contains(QStringLiteral("File too large"))) << told.detail.toStdString();
    // An equal snapshot means the old file is unchanged and no partial or temporary file was left.
    EXPECT_EQ(filefaults::snapshot(dir.path()), before);
    EXPECT_EQ(w->text(), text);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(Window4Test, SaveOntoADeviceNodeWritesIntoItAndKeepsIt) {
    // A node like /dev/full made in the scratch folder; the real one is never touched.
    const QString device = dir.filePath(QStringLiteral("full"));
    // makeCharDevice returns an empty string on success, and otherwise a reason that is used to
    // skip the test.
    if (const QString cannot = filefaults::makeCharDevice(device, 1, 7); !cannot.isEmpty())
        GTEST_SKIP() << cannot.toStdString();
    const QString link = dir.filePath(QStringLiteral("report.txt"));
    ASSERT_TRUE(QFile::link(device, link));
    showReport(reportOf(3));
    Window4* w = Window4::instance();
    const auto before = filefaults::snapshot(dir.path());

    // Each save goes both straight to the node and through a symbolic link to it. Neither the node
    // nor the link may be replaced by a regular file.
    for (const QString& path : {device, link}) {
        Told told;
        Modals modals({saveOver(path), readMessage(told)});
        w->PushButton2_Action();
        EXPECT_EQ(modals.answered(), 2u);
        EXPECT_TRUE(told.text.contains(QStringLiteral("not saved"))) << told.text.toStdString();
        EXPECT_TRUE(told.detail.contains(QStringLiteral("No space left on device"))) << told.detail.toStdString();
        EXPECT_EQ(filefaults::snapshot(dir.path()), before) << path.toStdString();
    }
    EXPECT_EQ(w->text(), reportOf(3));
}

TEST_F(Window4Test, LineAndParagraphSeparatorsAreSavedAsCr) {
    // Both the line separator and the paragraph separator in the shown text must be saved as CR.
    showReport(QString::fromUtf8("set\u2028line\u2029para\r"));
    Window4* w = Window4::instance();
    QTextEdit* field = w->EditField1();
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, "soft");
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier); // a line break within the paragraph
    QTest::keyClicks(field, "break");
    // Makes sure Shift+Return really inserted a line separator, so the test covers that case.
    ASSERT_TRUE(field->document()->toRawText().contains(QChar::LineSeparator));

    const QString path = dir.filePath(QStringLiteral("report.txt"));
    Modals modals({saveAs(path)});
    w->PushButton2_Action();
    // Every kind of break becomes a single CR, and the file has no final line end because the
    // field has none.
    EXPECT_EQ(readAll(path), QByteArray("set\rline\rpara\rsoft\rbreak"));
}

TEST(PrintTextFailure, FullDiskKeepsTheOldPdfAndSaysWhy) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    writeFile(pdf, "%PDF old\n");
    const auto before = filefaults::snapshot(dir.path());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QString error;
    bool printed = true;
    {
        // The scope lifts the limit before the checks and the snapshot read.
        filefaults::DiskFull full(kRoomLeft);
        printed = printText(printer, reportOf(60), &error);
    }
    EXPECT_FALSE(printed);
    EXPECT_TRUE(error.contains(QStringLiteral("File too large"))) << error.toStdString();
    EXPECT_EQ(filefaults::snapshot(dir.path()), before);
}

TEST_F(Window4Test, PrintToAFullDiskTellsTheOperatorAndKeepsTheOldPdf) {
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    writeFile(pdf, "%PDF old\n");
    const auto before = filefaults::snapshot(dir.path());
    showReport(reportOf(60));
    Window4* w = Window4::instance();

    bool hasFileField = false;
    Told told;
    {
        QTemporaryDir settings;
        SettingsIn isolated(settings.path());
        filefaults::DiskFull full(kRoomLeft);
        Modals modals({printTo(pdf, &hasFileField), readMessage(told, [&] { full.stop(); })});
        w->PushButton1_Action();
        // Skipping leaves the scope, so the limit and settings guards are undone by their
        // destructors.
        if (!hasFileField)
            GTEST_SKIP() << "this print dialog has no file field to print to";
        EXPECT_EQ(modals.answered(), 2u);
    }
    EXPECT_EQ(told.text, QStringLiteral("The report was not printed."));
    EXPECT_TRUE(told.detail.contains(QStringLiteral("File too large"))) << told.detail.toStdString();
    // The detail must name the PDF path that could not be written.
    EXPECT_TRUE(told.detail.contains(pdf)) << told.detail.toStdString();
    EXPECT_EQ(filefaults::snapshot(dir.path()), before);
}
