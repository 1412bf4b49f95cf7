// The output window: shows the text report in an editable field, prints it and saves
// it as a text file. The field's text is the report: Print and Save take it as it
// stands, the operator's changes included.
#pragma once

#include <QString>
#include <QWidget>

class QPrinter;
class QPushButton;
class QTextEdit;

class Window4 : public QWidget
{
    Q_OBJECT

public:
    // The open output window, or a new one when none is open.
    static Window4* instance();

    QTextEdit* EditField1() const { return editField1_; }
    QPushButton* PushButton1() const { return pushButton1_; }
    QPushButton* PushButton2() const { return pushButton2_; }
    QPushButton* PushButton3() const { return pushButton3_; }

    // The field's text with CR line ends, character for character as it was set or
    // as the operator has edited it.
    QString text() const;
    void setText(const QString& text);

    // The name a print is queued under: the window's title and when the run started,
    // so that the operator can tell the report's job in the print queue.
    QString jobName() const;
    void setRunStarted(const QString& runStarted) { runStarted_ = runStarted; }

public slots:
    void PushButton1_Action(); // Print
    void PushButton2_Action(); // Save
    void PushButton3_Action(); // Close

private:
    Window4();
    template <class T> friend class SingleInstance;

    QTextEdit* editField1_ = nullptr;
    QPushButton* pushButton1_ = nullptr;
    QPushButton* pushButton2_ = nullptr;
    QPushButton* pushButton3_ = nullptr;
    QString runStarted_;
};

// Brings the output window to the front (opening it when it is closed) and replaces
// its text with the report; what the operator had typed into it is dropped.
// `runStarted`, the date and time of the run's START (empty before the first), names
// the report's print job.
void showReport(const QString& report, const QString& runStarted = QString());

// Prints `text` in Courier 12, laid out 540 points wide from (50, 50) on each page,
// each page taking the lines that fit into 720 points. A print to a PDF file goes
// through saveFile(), so that a file that cannot be written whole keeps what it held.
// A print to a printer of the print system (CUPS) is sent as a PDF job named after
// the printer's document name, with the options the print dialog set; it counts as
// printed once the print system has taken the job, even when it holds it.
// False, with the reason in `error` when given, when the printer cannot be drawn on,
// reports an error, the file was not written whole, or the print system refused the
// job, could not be reached or did not answer in time (cupsjob::kTimeoutMs).
bool printText(QPrinter& printer, const QString& text, QString* error = nullptr);

// Writes exactly the characters of `text` (UTF-8, line ends as they stand, nothing
// added) to `path` through saveFile(). On failure returns false and, when `error` is
// given, says why; what the file held is kept, but for the in-place case that the
// error names.
bool saveText(const QString& path, const QString& text, QString* error);
