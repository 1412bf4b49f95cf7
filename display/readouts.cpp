/*
 * Builds each read-out text by turning numbers into strings with numtext::formatMask, through the
 * local masked helper, and joining the pieces with fixed runs of blanks; nothing here keeps state
 * between calls.
 */
#include "readouts.h"

#include "app/numtext.h"
#include "engine/citables.h"

namespace readouts {

namespace {
QString masked(double v, const char* mask) { return QString::fromStdString(numtext::formatMask(v, mask)); }
} // namespace

double displayMapping(double v) { return (v - 0.0) * 84.0 / 100.0 + 20.0; }

QString bigNumberText(double v) { return masked(numtext::roundHalfAway(displayMapping(v)), "##0"); }

QString historyRow(int stepnum, double lastsetting, int response, double lower, double upper) {
    QString row;
    row.reserve(33);
    row += masked(stepnum, "00");
    row += QLatin1String("  ");
    row += masked(lastsetting, "000.00");
    row += QLatin1String("  ");
    row += masked(response, "0.0");
    row += QLatin1String("   ");
    row += masked(lower, "000.00");
    row += QLatin1String("  ");
    row += masked(upper, "000.00");
    row += QLatin1Char('\r');
    return row;
}

QuickReference quickReferenceRow(double estimate, int percent, double lre, double hre) {
    // percent / 100.0 divides in double, so a percent of 80 stays 0.8 instead of falling to 0 as
    // integer division would; an estimate of 50 then gives v = 40.
    const double v = estimate * (percent / 100.0);
    QuickReference r;
    r.value = masked(v, "#00.00");
    r.ci = QStringLiteral("CI: ") + masked(lowerLimit(v, lre), "#00.00") + QStringLiteral(" - ") +
           masked(upperLimit(v, hre), "#00.00");
    return r;
}

} // namespace readouts
