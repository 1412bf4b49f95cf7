/*
 * Centres a window in the available area; when the window is larger, the clamp keeps its top-left
 * inside that area.
 */
#include "placement.h"

#include <algorithm>

QPoint centredTopLeft(const QSize& window, const QRect& available) {
    const int x = available.left() + (available.width() - window.width()) / 2;
    const int y = available.top() + (available.height() - window.height()) / 2;
    return {std::max(x, available.left()), std::max(y, available.top())};
}
