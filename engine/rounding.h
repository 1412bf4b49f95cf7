// The tool's one rule for rounding to a whole number: outputs entering the response
// list, the big number, the spoken number and the seed bounds all follow it.
#pragma once

// Rounds to the nearest whole number, halves away from zero (32.5 -> 33, -2.5 -> -3).
double roundHalfAway(double v);
