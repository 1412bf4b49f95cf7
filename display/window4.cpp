#include "window4.h"

#include "app/filetypes.h"
#include "app/instance.h"
#include "app/savefile.h"
#include "app/ticks.h"
#include "cupsjob.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

namespace {

// Courier, or the face with Courier's metrics that the system puts in its place
// (Liberation Mono). No style hint: with one, the font matcher takes the hint's generic
// monospace face (DejaVu Sans Mono) over the family asked for.
QFont courier() {
    return QFont(QStringLiteral("Courier"));
}

// On paper: 12 points.
QFont courier12() {
    QFont f = courier();
    f.setPointSize(12);
    return f;
}

// On screen the size counts pixels, as in the other windows: the layout's 72-dpi points,
// so that the report's longest line fits the field's width.
QFont courier12OnScreen() {
    QFont f = courier();
    f.setPixelSize(12);
    return f;
}

QFont times12() {
    QFont f(QStringLiteral("Times"));
    f.setStyleHint(QFont::Times);
    f.setPointSize(12);
    return f;
}

// The report's lines end with CR. A text document keeps lines as paragraphs: CR goes
// in as a paragraph break and the paragraph separator comes back out as CR, and so
// does the line separator that Shift+Return types. The raw text is read, not
// toPlainText(), which would also turn no-break spaces into blanks.
QString fromDocument(const QTextDocument& doc) {
    QString t = doc.toRawText();
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
    t.replace(QChar::LineSeparator, QLatin1Char('\r'));
    return t;
}

void toDocument(QTextEdit* field, const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\r'), QChar::ParagraphSeparator);
    field->setPlainText(t);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, int top) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFont(times12());
    b->setGeometry(562, top, 69, 20);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

Window4::Window4()
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Output"));
    resize(640, 480);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    editField1_ = new QTextEdit(this);
    editField1_->setObjectName(QStringLiteral("EditField1"));
    editField1_->setFont(courier12OnScreen());
    editField1_->setGeometry(0, 0, 550, 480);
    editField1_->setAcceptRichText(false);
    editField1_->setTabChangesFocus(true);
    editField1_->setLineWrapMode(QTextEdit::WidgetWidth);
    editField1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editField1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pal = editField1_->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    editField1_->setPalette(pal);

    pushButton1_ = makeButton(this, "PushButton1", QStringLiteral("Print"), 14);
    pushButton2_ = makeButton(this, "PushButton2", QStringLiteral("Save"), 46);
    pushButton3_ = makeButton(this, "PushButton3", QStringLiteral("Close"), 78);
    connect(pushButton1_, &QPushButton::clicked, this, &Window4::PushButton1_Action);
    connect(pushButton2_, &QPushButton::clicked, this, &Window4::PushButton2_Action);
    connect(pushButton3_, &QPushButton::clicked, this, &Window4::PushButton3_Action);
}

Window4* Window4::instance() { return SingleInstance<Window4>::instance(); }

QString Window4::text() const { return fromDocument(*editField1_->document()); }

void Window4::setText(const QString& text) { toDocument(editField1_, text); }

QString Window4::jobName() const {
    return runStarted_.isEmpty() ? windowTitle() : windowTitle() + QStringLiteral(" - ") + runStarted_;
}

void Window4::PushButton1_Action() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName());
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    if (printText(printer, text(), &error))
        return;
    // A printer that cannot be drawn on (an output file that cannot be written, a
    // print system that refused the job) would otherwise leave the operator waiting
    // for pages that never come. The field keeps the report for another try or a save.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Output"), QStringLiteral("The report was not printed."),
                    QMessageBox::Ok, this);
    box.setInformativeText(error);
    box.exec();
}

void Window4::PushButton2_Action() {
    const QString path = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("Untitled.txt"),
                                                      FileTypes::instance().pText.dialogFilter());
    if (path.isEmpty())
        return;
    QString error;
    if (saveText(path, text(), &error))
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Output"),
                    QStringLiteral("The report was not saved to \"%1\".").arg(QDir::toNativeSeparators(path)),
                    QMessageBox::Ok, this);
    box.setInformativeText(error);
    box.exec();
}

void Window4::PushButton3_Action() { close(); }

void showReport(const QString& report, const QString& runStarted) {
    Window4* w = Window4::instance();
    w->show();
    w->raise();
    w->activateWindow();
    w->setText(report);
    w->setRunStarted(runStarted);
}

namespace {

// Lays `text` out and draws it page by page onto `printer`, a printer or a PDF writer.
bool drawPages(QPagedPaintDevice& printer, const QString& text) {
    // The layout's figures are points; the printer's surface counts its own dots.
    const double kx = printer.logicalDpiX() / 72.0;
    const double ky = printer.logicalDpiY() / 72.0;
    const double left = 50 * kx;
    const double top = 50 * ky;
    const double pageHeight = 720 * ky;

    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&printer);
    doc.setDefaultFont(courier12());
    doc.setDocumentMargin(0);
    doc.setTextWidth(540 * kx);
    QString t = text;
    t.replace(QLatin1Char('\r'), QChar::ParagraphSeparator);
    doc.setPlainText(t);

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Each page takes whole lines from where the last page ended until the next line
    // would reach below its height; a paragraph longer than a page goes on over the
    // break line by line.
    double pageStart = 0; // document position of the current page's top
    bool pageHasLines = false;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        const QPointF origin = doc.documentLayout()->blockBoundingRect(block).topLeft();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double lineTop = origin.y() + line.y();
            if (pageHasLines && lineTop + line.height() - pageStart > pageHeight) {
                ticks::yield();
                if (!printer.newPage())
                    return false;
                pageStart = lineTop;
                pageHasLines = false;
            }
            line.draw(&painter, QPointF(left + origin.x(), top + origin.y() - pageStart));
            pageHasLines = true;
        }
    }
    ticks::yield();
    return painter.end();
}

// The pages as a PDF in memory, laid out as `printer` would lay them out.
bool drawPdf(const QPrinter& printer, const QString& text, QByteArray* out) {
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPdfVersion(printer.pdfVersion());
    pdf.setResolution(printer.resolution());
    pdf.setPageLayout(printer.pageLayout());
    pdf.setTitle(printer.docName());
    pdf.setCreator(printer.creator());
    return drawPages(pdf, text);
}

// The job options that the print dialog set on `printer`, as Qt's own CUPS printing
// sends them: paper, copies, collation, sides, orientation, and the options of the
// dialog's CUPS pages (page range, pages per sheet, banners, hold, priority, the
// printer's own settings).
cupsjob::Options jobOptions(QPrinter& printer) {
    cupsjob::Options o;
    const QPageLayout layout = printer.pageLayout();
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    o.emplaceBack("media", layout.pageSize().key().toLocal8Bit());
    const int copies = printer.copyCount();
    if (copies > 1) {
        o.emplaceBack("copies", QByteArray::number(copies));
        if (printer.collateCopies())
            o.emplaceBack("Collate", "True");
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        o.emplaceBack("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        o.emplaceBack("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
        break;
    case QPrinter::DuplexLongSide:
        o.emplaceBack("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        o.emplaceBack("sides", "two-sided-short-edge");
        break;
    }
    if (landscape)
        o.emplaceBack("landscape", "");
    // Qt's CUPS print engine keeps these as name, value, name, value... under a
    // property key of its own that it does not publish.
    constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    if (QPrintEngine* engine = printer.printEngine()) {
        const QStringList pairs = engine->property(kCupsOptions).toStringList();
        for (int i = 0; i + 1 < pairs.size(); i += 2)
            o.emplaceBack(pairs[i].toLocal8Bit(), pairs[i + 1].toLocal8Bit());
    }
    return o;
}

} // namespace

bool printText(QPrinter& printer, const QString& text, QString* error) {
    QString why;
    const QString file = printer.outputFileName();
    if (printer.outputFormat() == QPrinter::PdfFormat && !file.isEmpty()) {
        // Qt's own PDF output truncates the file first and ignores failed writes, so
        // that a full disk leaves an empty PDF and says nothing. The PDF is made in
        // memory with the printer's page settings and then saved like any other file.
        QByteArray pdf;
        if (!drawPdf(printer, text, &pdf)) {
            why = QStringLiteral("The PDF could not be made.");
        } else {
            const SaveFileResult saved = saveFile(file, pdf);
            if (saved.ok)
                return true;
            why = QStringLiteral("\"%1\" could not be written: %2.")
                      .arg(QDir::toNativeSeparators(file), saved.error);
        }
    } else if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty()) {
        // Qt's CUPS printing submits the job inside QPainter::end(), says nothing when
        // the print system refuses it and may wait minutes for one that hangs. The
        // pages are made here and handed over by the tool itself, every step checked
        // and every wait bounded.
        QByteArray pdf;
        if (!drawPdf(printer, text, &pdf)) {
            why = QStringLiteral("The pages could not be made.");
        } else {
            const cupsjob::Result sent =
                cupsjob::submitPdf(printer.printerName(), printer.docName(), jobOptions(printer), pdf);
            if (sent.ok)
                return true;
            why = sent.error;
        }
    } else if (!drawPages(printer, text)) {
        why = QStringLiteral("The printer could not be used.");
    } else if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        why = QStringLiteral("The printer reported an error.");
    } else {
        return true;
    }
    if (error)
        *error = why;
    return false;
}

bool saveText(const QString& path, const QString& text, QString* error) {
    const SaveFileResult saved = saveFile(path, text.toUtf8());
    if (!saved.ok && error)
        *error = saved.error;
    return saved.ok;
}
