// The output window's face and size: Courier (or the face with Courier's metrics that
// the system puts in its place) at 12 pixels on screen, like the other windows' sizes,
// and at 12 points on paper.
#include "display/readouts.h"
#include "display/report.h"
#include "display/window4.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// What a program run with `args` writes, or a null string when it is not installed.
QString output(const QString& program, const QStringList& args) {
    const QString tool = QStandardPaths::findExecutable(program);
    if (tool.isEmpty())
        return QString();
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The face that the system's font matcher gives for Courier.
QString systemCourier() {
    return output(QStringLiteral("fc-match"),
                  {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), QStringLiteral("Courier")});
}

class Window4Face : public ::testing::Test {
  protected:
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Window4*>(w))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(Window4Face, FieldShowsTheSystemsCourierAtTwelvePixels) {
    const QString expected = systemCourier();
    if (expected.isEmpty())
        GTEST_SKIP() << "fc-match (fontconfig) is not installed";
    showReport(QString());
    const QFontInfo shown(Window4::instance()->EditField1()->font());
    // Qt adds the foundry ("Nimbus Mono PS [urw]") when two foundries make the family.
    QString family = shown.family();
    family.remove(QRegularExpression(QStringLiteral(" \\[[^\\]]*\\]$")));
    EXPECT_EQ(family.toStdString(), expected.toStdString());
    EXPECT_EQ(shown.pixelSize(), 12);
    EXPECT_TRUE(shown.fixedPitch());
}

// The longest method line, 68 characters, stands on one line of the 550-pixel field.
TEST_F(Window4Face, LongestMethodLineDoesNotWrap) {
    const QString method1 =
        QStringLiteral("Estimation Method: THRESHOLD ESTIMATION WITHOUT A PRIORI INFORMATION");
    ASSERT_EQ(method1.size(), 68);
    showReport(report::buildReport(QStringLiteral("Tuesday, March 4, 2025"), QStringLiteral("10:15:30 AM"),
                                   {true, false, false, false}, readouts::historyHeader(),
                                   readouts::historyRow(1, 37, 0, 86.13, 89.81)));
    QTextEdit* field = Window4::instance()->EditField1();
    field->document()->documentLayout(); // laid out for the field's width
    bool found = false;
    for (QTextBlock b = field->document()->begin(); b.isValid(); b = b.next()) {
        if (b.text() != method1)
            continue;
        found = true;
        ASSERT_NE(b.layout(), nullptr);
        EXPECT_EQ(b.layout()->lineCount(), 1) << "the method line wraps";
    }
    EXPECT_TRUE(found) << "no method line in the report";
}

// On paper: the same face, embedded in the printed file, and 12 points, so that ten
// characters of a Courier-metric face (0.6 of the size each) span 72 points.
TEST(PrintFace, SystemsCourierAtTwelvePoints) {
    const QString expected = systemCourier();
    if (expected.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "fc-match (fontconfig) or pdffonts/pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("face.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        ASSERT_TRUE(printText(printer, QStringLiteral("ABCDEFGHIJ\r0123456789\r")));
    }

    // pdffonts: two heading lines, then one row per font, its name first.
    QStringList fonts =
        output(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(fonts.size(), 2) << "no font in the printed file";
    fonts = fonts.mid(2);
    QString face = expected;
    face.remove(QLatin1Char(' '));
    for (const QString& row : fonts)
        EXPECT_TRUE(row.contains(face))
            << "printed in " << row.toStdString() << ", not " << face.toStdString();

    // pdftotext -bbox: each word with its box in points.
    const QString boxes =
        output(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\""
                       " yMax=\"[0-9.]+\">([^<]+)</word>"));
    int words = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const auto m = it.next();
        ++words;
        EXPECT_NEAR(m.captured(2).toDouble() - m.captured(1).toDouble(), 72.0, 0.5)
            << m.captured(3).toStdString();
    }
    EXPECT_EQ(words, 2);
}

} // namespace
