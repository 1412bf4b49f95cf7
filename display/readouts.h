// Texts of the main window's read-outs: the big next-output number, a history row and
// a quick-reference row. Pure functions; the main window puts their results on show.
#pragma once

#include <QString>

namespace readouts {

// The display mapping D(v) = (v - 0) * 84 / 100 + 20, worked in exactly that order.
double displayMapping(double v);

// The big next-output number: D(v) rounded to a whole number (halves away from zero)
// with the mask "##0". 0 -> "20", 37 -> "51", 101 -> "105".
QString bigNumberText(double v);

// One history row: answer number "00", output tested "000.00", the answer (1 or 0)
// "0.0", lower and upper limit "000.00", separated by 2, 2, 3 and 2 blanks and ended
// by CR; 32 characters and the CR for every value a run produces.
QString historyRow(int stepnum, double lastsetting, int response, double lower, double upper);

// The column header that stands above the history rows.
inline QString historyHeader() { return QStringLiteral("#   SETTING TMSIE  LCI     UCI"); }

// One quick-reference row: the value label and the CI label.
struct QuickReference {
    QString value; // v with "#00.00"
    QString ci;    // "CI: " lower " - " upper, each with "#00.00"
};

// v = estimate * (percent / 100); the limits follow the confidence-limit rule with
// the given lower and upper table entries (the caller passes lre2 / hre2 at stepnum).
QuickReference quickReferenceRow(double estimate, int percent, double lre, double hre);

} // namespace readouts
