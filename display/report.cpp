/*
 * Assembles the report as one string: fixed heading lines, the date and time, the strategy line,
 * the selected methods' lines and the history, in that fixed order, with each line closed by CR.
 */
#include "report.h"

namespace report {

QString buildReport(const QString& mydate, const QString& mytime, const Methods& methods,
                    const QString& header, const QString& history) {
    static const QString rule(48, QLatin1Char('_'));
    static const std::array<const char*, 4> methodLines = {
        "Estimation Method: THRESHOLD ESTIMATION WITHOUT A PRIORI INFORMATION",
        "Estimation Method: THRESHOLD ESTIMATION IN THE RANGE FROM 20% TO 80% STIMULATOR OUTPUT",
        "Estimation Method: REFINEMENT OF A RAW THRESHOLD ESTIMATE",
        "Estimation Method: CONFIRMATION OF A GOOD THRESHOLD ESTIMATE",
    };
    const QChar cr(u'\r');

    QString out;
    out += rule + cr + cr;
    out += QStringLiteral("TMS Quorvane (KOLV)") + cr;
    out += rule + cr + cr;
    out += mydate + cr;
    out += mytime + cr + cr;
    out += QStringLiteral("Maximum-Liklihood Strategy:") + cr;
    // Index m of methods picks line m of methodLines, so the order of that list must follow radio
    // buttons 1..4.
    for (std::size_t m = 0; m < methods.size(); ++m)
        if (methods[m])
            out += QLatin1String(methodLines[m]) + cr + cr;
    out += QStringLiteral("HISTORY:") + cr;
    out += header + cr;
    out += history + cr;
    return out;
}

} // namespace report
