// The number conversions do not follow the user's locale: a decimal-comma locale
// changes nothing that is shown, read or written.
#include "app/numtext.h"
#include "printers.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <random>
#include <string>

namespace {

class DecimalCommaLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        // The current C locale's name is copied into a std::string, because the pointer that
        // setlocale returns may be overwritten by the next setlocale call, and TearDown needs the
        // name intact.
        savedC_ = std::setlocale(LC_ALL, nullptr);
        savedQt_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // As the tool runs for a German user: QApplication takes LC_ALL from the
        // environment, so printf-style conversions would write "32,5".
        const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
        // The C locale only counts if de_DE.UTF-8 is installed and really writes a comma.
        // Otherwise the test still runs, with only Qt's default locale German, and is marked
        // skipped at the end.
        haveCLocale_ = set && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    }
    void TearDown() override {
        std::setlocale(LC_ALL, savedC_.c_str());
        QLocale::setDefault(savedQt_);
    }
    bool haveCLocale_ = false;

  private:
    std::string savedC_;
    QLocale savedQt_;
};

TEST_F(DecimalCommaLocale, ChangesNoConversion) {
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));

    EXPECT_EQ(numtext::formatMask(51.08, "00.00"), "51.08");
    EXPECT_EQ(numtext::formatMask(5.55, "0.0"), "5.6");
    EXPECT_EQ(numtext::formatMask(7.5, "#00.00"), "07.50");
    EXPECT_EQ(numtext::formatMask(1e20, "##0"), "100000000000000000000");
    EXPECT_EQ(numtext::defaultNumberText(32.5), "32.5");
    EXPECT_EQ(numtext::defaultNumberText(0.8 * 57), "45.6");
    EXPECT_EQ(numtext::defaultNumberText(-511.96000000000004), "-511.96000000000004");
    EXPECT_EQ(numtext::defaultNumberText(1.5e-7), "1.5e-07");
    EXPECT_EQ(numtext::textToNumber("32.5"), 32.5);
    // Reading stops at the comma, so "32,5" gives 32: the German separator is never taken as a
    // decimal point.
    EXPECT_EQ(numtext::textToNumber("32,5"), 32);
    EXPECT_EQ(numtext::textToNumber("1.5e3"), 1500);

    std::mt19937 rng(3);
    std::uniform_real_distribution<double> dist(-1000.0, 1000.0);
    for (int i = 0; i < 20000; ++i) {
        const double v = dist(rng);
        const std::string text = numtext::defaultNumberText(v);
        ASSERT_EQ(text.find(','), std::string::npos) << text;
        // Under the German locale, the default text of every value must contain no comma and read
        // back to the very same double.
        ASSERT_EQ(numtext::textToNumber(text), v) << text;
    }
    // The skip comes after every check, so the checks still run when only Qt's locale could be
    // changed.
    if (!haveCLocale_)
        GTEST_SKIP() << "no decimal-comma C locale (de_DE.UTF-8) here: only Qt's default locale was German";
}

} // namespace
