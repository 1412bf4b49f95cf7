/*
 * std::round already rounds halves away from zero, as the rule asks.
 */
#include "rounding.h"

#include <cmath>

double roundHalfAway(double v) {
    return std::round(v);
}
