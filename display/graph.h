// The convergence graph: one column per answer from the fourth on (dot, rounded
// estimate, whiskers to both confidence limits) and the guide lines of the selected
// methods, drawn from scratch into a new picture the size of the graph area.
#pragma once

#include "app/ticks.h"
#include "engine/citables.h"

#include <QImage>
#include <array>
#include <functional>

namespace graph {

constexpr int kWidth = 378;
constexpr int kHeight = 198;

// Per-answer values, used from index 1; index n holds the value after answer n.
using PerAnswer = std::array<double, 52>;
// Which of the method radio buttons 1..4 are on, in that order.
using Methods = std::array<bool, 4>;

// Draws the graph for answers 4..n. Returns a null image when n < 4: the graph area
// keeps the picture it shows. n above 51 is taken as 51, the last answer the arrays
// hold. `yield` runs once per pass of the dot loop and once per pass of the whisker loop.
QImage drawGraph(const PerAnswer& estimate, const PerAnswer& lciarray, const PerAnswer& uciarray, int n,
                 const Methods& methods, const CiTables& tables,
                 const std::function<void()>& yield = ticks::yield);

} // namespace graph
