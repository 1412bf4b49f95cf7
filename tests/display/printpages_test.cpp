// Where the printed pages of a long text break, read back from the PDF that the print
// path writes: each line's place on its page, in points, as pdftotext finds it.
#include "display/window4.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The height of every page's text area, in points.
constexpr double kHeight = 720;

struct PrintedLine {
    double top = 0; // of its box, in points from the page's top
    QString text;   // its words, one blank between them
};

using Page = std::vector<PrintedLine>;

// The lines of each page of `pdf`, top to bottom, as pdftotext lays them out (with
// their bounding boxes in points); empty when pdftotext is not there.
std::vector<Page> printedPages(const QString& pdf) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    std::vector<Page> pages;
    if (tool.isEmpty())
        return pages;
    QProcess p;
    p.start(tool, {QStringLiteral("-bbox-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(-1);
    QXmlStreamReader xml(p.readAllStandardOutput());
    PrintedLine* line = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        const auto at = xml.attributes();
        if (name == QLatin1String("page")) {
            pages.emplace_back();
            line = nullptr;
        } else if (name == QLatin1String("line") && !pages.empty()) {
            pages.back().push_back({at.value(QLatin1String("yMin")).toDouble(), {}});
            line = &pages.back().back();
        } else if (name == QLatin1String("word") && line) {
            if (!line->text.isEmpty())
                line->text += QLatin1Char(' ');
            line->text += xml.readElementText();
        }
    }
    for (Page& page : pages)
        std::sort(page.begin(), page.end(),
                  [](const PrintedLine& a, const PrintedLine& b) { return a.top < b.top; });
    return pages;
}

// The height of one line of Courier 12 on the printer, in points.
double lineHeight() {
    QPrinter printer(QPrinter::HighResolution);
    QBuffer nowhere;
    QPdfWriter device(&nowhere);
    device.setResolution(printer.resolution());
    QFont courier(QStringLiteral("Courier"));
    courier.setPointSize(12);
    return QFontMetricsF(courier, &device).height() * 72.0 / printer.resolution();
}

bool printToPdf(const QString& text, const QString& pdf) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return printText(printer, text);
}

// The distance from one line to the next: the smallest gap between two lines of the
// first page.
double pitchOf(const std::vector<Page>& pages) {
    double pitch = 0;
    if (!pages.empty())
        for (std::size_t i = 1; i < pages.front().size(); ++i) {
            const double gap = pages.front()[i].top - pages.front()[i - 1].top;
            if (pitch == 0 || gap < pitch)
                pitch = gap;
        }
    return pitch;
}

// How many lines stand on a page when the last one's bottom may not go below the text
// area: lines `pitch` apart, each `height` high.
int linesPerPage(double pitch, double height) {
    return int(std::floor((kHeight - height) / pitch + 1e-9)) + 1;
}

using Slots = std::vector<std::vector<std::pair<int, std::string>>>; // per page: slot, text

// Each page's lines by their slot: the place counted in lines of `pitch` from the top
// of the text area, where the first page's first line stands (which must be a line of
// text). Fails the test when a line stands between two slots, or ends below the text
// area.
Slots slotsOf(const std::vector<Page>& pages, double pitch, double height) {
    Slots out;
    if (pages.empty() || pages.front().empty() || pitch <= 0) {
        ADD_FAILURE() << "nothing was printed";
        return out;
    }
    const double top0 = pages.front().front().top;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        out.emplace_back();
        for (const PrintedLine& line : pages[p]) {
            const double at = (line.top - top0) / pitch;
            const int slot = int(std::lround(at));
            EXPECT_NEAR(at, slot, 0.01) << "a line between two slots: " << line.text.toStdString();
            EXPECT_LE(slot * pitch + height, kHeight + 1e-6)
                << "page " << p + 1 << ": a line ends below the text area: " << line.text.toStdString();
            out.back().emplace_back(slot, line.text.toStdString());
        }
    }
    return out;
}

class PrintPages : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        height = lineHeight();
    }
    // Prints `text` to a PDF file through the print path, reads its pages back and
    // places their lines in slots.
    Slots print(const QString& text) {
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        EXPECT_TRUE(printToPdf(text, pdf));
        const std::vector<Page> pages = printedPages(pdf);
        pitch = pitchOf(pages);
        // Lines follow each other one line height apart, give or take the font's leading.
        EXPECT_NEAR(pitch, height, 0.1 * height);
        perPage = linesPerPage(pitch, height);
        return slotsOf(pages, pitch, height);
    }
    QTemporaryDir dir;
    double height = 0;
    double pitch = 0;
    int perPage = 0;
};

// Report-like rows, some of them empty: row i (from 0) goes to page i / perPage, in
// slot i % perPage, so that every page is filled to the last line that fits.
TEST_F(PrintPages, RowsFillEachPageToTheLastLineThatFits) {
    // How many rows there are does not depend on how many fit: about four pages and a
    // bit of a fifth.
    const int rows = int(4.2 * kHeight / height);
    QString text;
    for (int i = 0; i < rows; ++i) {
        // Every 7th row is empty, as between the report's parts.
        if ((i + 1) % 7 != 0)
            text += QStringLiteral("row %1 of the report").arg(i + 1, 3, 10, QLatin1Char('0'));
        text += QLatin1Char('\r');
    }
    const Slots placed = print(text);
    Slots expected;
    const QStringList lines = text.split(QLatin1Char('\r'));
    for (int i = 0; i < rows; ++i) {
        if (i % perPage == 0)
            expected.emplace_back();
        if (!lines[i].isEmpty())
            expected.back().emplace_back(i % perPage, lines[i].toStdString());
    }
    EXPECT_EQ(placed, expected) << perPage << " lines of " << height << " points, " << pitch
                                << " points apart, per page";
}

// One paragraph that wraps over several pages: every page but the last holds exactly
// the lines that fit, one under the other from the top, and no word is lost.
TEST_F(PrintPages, LongParagraphBreaksLineByLine) {
    QStringList words;
    for (int i = 0; i < 1500; ++i)
        words << QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
    const Slots placed = print(words.join(QLatin1Char(' ')));
    ASSERT_GE(placed.size(), std::size_t(3));
    QStringList printedWords;
    for (std::size_t p = 0; p < placed.size(); ++p) {
        const auto& page = placed[p];
        if (p + 1 < placed.size()) {
            EXPECT_EQ(int(page.size()), perPage)
                << "page " << p + 1 << "; lines of " << height << " points, " << pitch << " points apart";
        }
        for (std::size_t i = 0; i < page.size(); ++i) {
            EXPECT_EQ(page[i].first, int(i)) << "page " << p + 1;
            printedWords << QString::fromStdString(page[i].second).split(QLatin1Char(' '));
        }
    }
    EXPECT_EQ(printedWords, words);
}

} // namespace
