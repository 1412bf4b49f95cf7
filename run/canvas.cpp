/*
 * Draws a white ground, then the backdrop picture at the top-left if one is set, then the
 * handler's drawing, in that order.
 */
#include "canvas.h"

#include <QImage>
#include <QPainter>

Canvas::Canvas(QWidget* parent, PaintHandler onPaint) : QWidget(parent), onPaint_(std::move(onPaint)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Canvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (backdrop_)
        painter.drawImage(QPoint(0, 0), *backdrop_);
    if (onPaint_)
        onPaint_(painter);
}
