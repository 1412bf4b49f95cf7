// Where the main window goes on the screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The top-left corner that centres a window of `window` size, menu bar included, in
// `available` (the screen less its panels). A window larger than that area keeps its
// top-left corner on the screen, so its menu bar can always be reached.
QPoint centredTopLeft(const QSize& window, const QRect& available);
