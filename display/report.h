// The plain-text report of a test run, as the output window shows, prints and saves it.
#pragma once

#include <QString>
#include <array>

namespace report {

// Which of the method radio buttons 1..4 are on, in that order.
using Methods = std::array<bool, 4>;

// Builds the report: heading, the date and time of the last START, the strategy line,
// one line per selected method (each followed by an empty line), "HISTORY:", the column
// header and the history rows. Every line ends with CR; `history` is taken as it
// stands (its rows already end with CR) and one CR follows it.
QString buildReport(const QString& mydate, const QString& mytime, const Methods& methods,
                    const QString& header, const QString& history);

} // namespace report
