#include "graph.h"

#include "app/numtext.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace graph {

namespace {

constexpr int kCentre = 99;

// A vertical position worked out as a double becomes a pixel row by truncation.
// Rows beyond the picture are pulled in to just outside it: what is seen stays the
// same, and the painter never meets coordinates it cannot represent. A position that
// is not a number comes from a zero distance times an infinite scale (the fourth
// answer's estimate equal to its lower limit); it is taken as no distance at all.
int pixelRow(double y) {
    if (std::isnan(y))
        return kCentre;
    return std::clamp<int>(numtext::truncToInt32(y), -1, kHeight);
}

int column(int i) { return (i - 2) * 12; }

// Fills the oval inscribed in `box` with the pixels whose centres lie inside it, row by
// row. QPainter's aliased ellipse drops a row of a box this small and sits off centre;
// spans keep the dot symmetric about the middle of its box.
void fillOval(QPainter& g, const QRect& box, const QColor& colour) {
    const double a = box.width() / 2.0;
    const double b = box.height() / 2.0;
    for (int r = 0; r < box.height(); ++r) {
        const double dy = (r + 0.5 - b) / b;
        const double half = a * std::sqrt(std::max(0.0, 1.0 - dy * dy));
        const int first = static_cast<int>(std::ceil(a - half - 0.5));
        const int last = static_cast<int>(std::floor(a + half - 0.5));
        if (first <= last)
            g.fillRect(box.left() + first, box.top() + r, last - first + 1, 1, colour);
    }
}

// Answer counts at which each method's guide lines read its tables: red, yellow, green.
const std::array<std::array<int, 3>, 4> kGuideCounts = {{{11, 16, 31}, {12, 16, 30}, {10, 15, 29}, {9, 14, 28}}};

const std::array<QColor, 3> kGuideColours = {QColor(255, 0, 0), QColor(255, 220, 56), QColor(0, 255, 0)};

// 72 dots per inch, so that the text size in points is the size in pixels, as on the
// screens the graph's proportions were laid out for.
constexpr int kDotsPerMeter72Dpi = 2835;

} // namespace

QImage drawGraph(const PerAnswer& estimate, const PerAnswer& lciarray, const PerAnswer& uciarray, int n,
                 const Methods& methods, const CiTables& tables, const std::function<void()>& yield) {
    if (n < 4)
        return QImage();
    n = std::min(n, static_cast<int>(estimate.size()) - 1);

    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.setDotsPerMeterX(kDotsPerMeter72Dpi);
    picture.setDotsPerMeterY(kDotsPerMeter72Dpi);
    picture.fill(Qt::white);

    QPainter g(&picture);
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setRenderHint(QPainter::TextAntialiasing, false);
    QPen pen(Qt::black, 1);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::SquareCap);
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);

    // The outline of a rectangle 378 wide covers columns 0..377: QPainter strokes one
    // pixel further than the width it is given.
    g.drawRect(0, 0, kWidth - 1, kHeight - 1);

    const double s = 90.0 / (estimate[4] - lciarray[4]);

    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPointSize(8);
    labelFont.setStyleStrategy(QFont::NoAntialias);
    g.setFont(labelFont);
    for (int i = 4; i <= n; ++i) {
        const int x = column(i);
        fillOval(g, QRect(x - 3, 96, 6, 6), pen.color());
        g.drawText(x - 5, 95, QString::fromStdString(numtext::formatMask(estimate[i], "00")));
        if (yield)
            yield();
    }

    for (int i = 4; i <= n; ++i) {
        const int x = column(i);
        const int yl = pixelRow(kCentre + (estimate[i] - lciarray[i]) * s);
        const int yu = pixelRow(kCentre - std::fabs(estimate[i] - uciarray[i]) * s);
        g.drawLine(x, kCentre, x, yl);
        g.drawLine(x, 85, x, yu);
        g.drawLine(x - 2, yl, x + 2, yl);
        g.drawLine(x - 2, yu, x + 2, yu);
        if (yield)
            yield();
    }

    const double e = estimate[n];
    for (int m = 0; m < 4; ++m) {
        if (!methods[m])
            continue;
        const CiTables::Table& lower = tables.lower(m + 1);
        const CiTables::Table& upper = tables.upper(m + 1);
        for (int k = 0; k < 3; ++k) {
            const int j = kGuideCounts[m][k];
            pen.setColor(kGuideColours[k]);
            g.setPen(pen);
            const int yL = pixelRow(kCentre + (e - lowerLimit(e, CiTables::at(lower, j))) * s);
            const int yU = pixelRow(kCentre - std::fabs(e - upperLimit(e, CiTables::at(upper, j))) * s);
            g.drawLine(0, yL, kWidth, yL);
            g.drawLine(0, yU, kWidth, yU);
        }
    }
    g.end();
    return picture;
}

} // namespace graph
