/*
 * Checks the text report assembled from a date, a time, the chosen estimation methods, the history
 * header and the history rows, comparing whole strings byte for byte. Lines end in carriage
 * returns; head() rebuilds the fixed title block up to the strategy line and kHistoryTail holds
 * the history heading with its column header, so each test spells out only the parts that vary.
 */
#include "display/readouts.h"
#include "display/report.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const char* const kRule = "________________________________________________";

// The readouts' own history header is passed in, so these tests follow any change to that header.
std::string build(const char* date, const char* time, const report::Methods& methods, const char* history) {
    return report::buildReport(QString::fromLatin1(date), QString::fromLatin1(time), methods,
                               readouts::historyHeader(), QString::fromLatin1(history))
        .toStdString();
}

std::string head(const char* date, const char* time) {
    return std::string(kRule) + "\r\rTMS Quorvane (KOLV)\r" + kRule + "\r\r" + date + "\r" + time +
           "\r\rMaximum-Liklihood Strategy:\r";
}

const char* const kHistoryTail = "HISTORY:\r#   SETTING TMSIE  LCI     UCI\r";

} // namespace

// Only the second method flag is set, so exactly one method line appears; the history rows are
// copied as given, newest first, and one empty line closes the report.
TEST(Report, WholeRunByteForByte) {
    const char* history = "03  062.00  0.0   000.00  000.00\r"
                          "02  075.00  1.0   000.00  000.00\r"
                          "01  050.00  1.0   000.00  000.00\r";
    const std::string expected =
        "________________________________________________\r"
        "\r"
        "TMS Quorvane (KOLV)\r"
        "________________________________________________\r"
        "\r"
        "Tuesday, March 4, 2025\r"
        "10:15:30 AM\r"
        "\r"
        "Maximum-Liklihood Strategy:\r"
        "Estimation Method: THRESHOLD ESTIMATION IN THE RANGE FROM 20% TO 80% STIMULATOR OUTPUT\r"
        "\r"
        "HISTORY:\r"
        "#   SETTING TMSIE  LCI     UCI\r"
        "03  062.00  0.0   000.00  000.00\r"
        "02  075.00  1.0   000.00  000.00\r"
        "01  050.00  1.0   000.00  000.00\r"
        "\r";
    EXPECT_EQ(build("Tuesday, March 4, 2025", "10:15:30 AM", {false, true, false, false}, history), expected);
}

TEST(Report, BeforeAnyStart) {
    // Empty date and time lines; the history part is "HISTORY:", the header and one empty line.
    EXPECT_EQ(build("", "", {true, false, false, false}, ""),
              head("", "") + "Estimation Method: THRESHOLD ESTIMATION WITHOUT A PRIORI INFORMATION\r\r" +
                  kHistoryTail + "\r");
}

TEST(Report, NoMethodGoesStraightToHistory) {
    EXPECT_EQ(build("d", "t", {false, false, false, false}, ""), head("d", "t") + kHistoryTail + "\r");
}

// Methods 1, 3 and 4 appear in flag order, each followed by its own empty line, before the
// history.
TEST(Report, SeveralMethodsInOrderEachWithAnEmptyLine) {
    EXPECT_EQ(build("d", "t", {true, false, true, true}, "01  050.00  1.0   000.00  000.00\r"),
              head("d", "t") +
                  "Estimation Method: THRESHOLD ESTIMATION WITHOUT A PRIORI INFORMATION\r\r"
                  "Estimation Method: REFINEMENT OF A RAW THRESHOLD ESTIMATE\r\r"
                  "Estimation Method: CONFIRMATION OF A GOOD THRESHOLD ESTIMATE\r\r" +
                  kHistoryTail + "01  050.00  1.0   000.00  000.00\r\r");
}
