#include "numtext.h"

#include "engine/rounding.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

namespace numtext {

double roundHalfAway(double v) {
    return ::roundHalfAway(v);
}

namespace {
std::int32_t clampToInt32(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}
} // namespace

std::int32_t roundToInt32(double v) {
    return clampToInt32(roundHalfAway(v));
}

std::int32_t truncToInt32(double v) {
    return clampToInt32(std::trunc(v));
}

namespace {
// The shortest decimal digits that read back as exactly |v| (v finite), and the
// number of those digits that stand before the decimal point (may be <= 0).
void shortestDigits(double v, std::string& digits, int& pointPos) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    const auto e = text.find('e');
    digits.clear();
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits += text[i];
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    pointPos = exponent + 1;
}
} // namespace

std::string formatMask(double v, const std::string& mask) {
    const auto dot = mask.find('.');
    const std::string intPart = mask.substr(0, dot);
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(mask.size() - dot - 1);
    int minIntDigits = 0;
    for (char c : intPart)
        if (c == '0')
            ++minIntDigits;

    if (!std::isfinite(v))
        v = std::isnan(v) ? 0.0 : (v > 0 ? DBL_MAX : -DBL_MAX);

    // Round the decimal text of the value rather than a scaled binary product, so
    // that a value that reads as an exact half (1.005, 2.675) always rounds away
    // from zero instead of going either way with the product's rounding error.
    std::string digits;
    int pointPos = 0;
    shortestDigits(v, digits, pointPos);
    if (pointPos <= 0) {
        digits.insert(0, static_cast<std::size_t>(1 - pointPos), '0');
        pointPos = 1;
    }
    const std::size_t keep = static_cast<std::size_t>(pointPos + decimals);
    if (digits.size() <= keep)
        digits.append(keep + 1 - digits.size(), '0');
    const bool roundUp = digits[keep] >= '5';
    digits.resize(keep);
    if (roundUp) {
        std::size_t i = keep;
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(0, 1, '1');
        else
            ++digits[i - 1];
    }

    std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
    const std::string frac = digits.substr(digits.size() - static_cast<std::size_t>(decimals));
    // Strip leading zeros, then pad back to the mask's count of '0' digits.
    const std::size_t firstNonZero = whole.find_first_not_of('0');
    whole = firstNonZero == std::string::npos ? std::string() : whole.substr(firstNonZero);
    if (static_cast<int>(whole.size()) < minIntDigits)
        whole.insert(0, static_cast<std::size_t>(minIntDigits) - whole.size(), '0');

    const bool isZero =
        whole.find_first_not_of('0') == std::string::npos && frac.find_first_not_of('0') == std::string::npos;
    std::string out;
    if (v < 0 && !isZero)
        out += '-';
    out += whole;
    if (dot != std::string::npos) {
        out += '.';
        out += frac;
    }
    return out;
}

namespace {
// The general form with a given number of significant digits. std::to_chars ignores
// the C locale, so a decimal-comma locale cannot turn "32.5" into "32,5".
// NaN gives "0", an infinity the largest double of its sign.
std::string generalForm(double v, int precision) {
    if (std::isnan(v) || v == 0.0)
        return "0";
    if (std::isinf(v))
        v = v > 0 ? DBL_MAX : -DBL_MAX;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
    return std::string(buf, res.ptr);
}
} // namespace

std::string defaultNumberText(double v) {
    if (!std::isfinite(v) || v == 0.0)
        return generalForm(v, 17);
    // The shortest digits always read back as the same double.
    std::string digits;
    int pointPos = 0;
    shortestDigits(v, digits, pointPos);
    int precision = static_cast<int>(digits.size());
    // Whole numbers of up to 17 digits in full ("110", not "1.1e+02").
    if (pointPos > precision && pointPos <= 17)
        precision = pointPos;
    return generalForm(v, precision);
}

std::string displayNumberText(double v) { return generalForm(v, 15); }

double textToNumber(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t numStart = i;
    std::size_t intDigits = 0, fracDigits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++intDigits;
    }
    if (i < n && text[i] == '.') {
        std::size_t j = i + 1;
        while (j < n && text[j] >= '0' && text[j] <= '9') {
            ++j;
            ++fracDigits;
        }
        if (intDigits + fracDigits > 0)
            i = j;
    }
    if (intDigits + fracDigits == 0)
        return 0.0;
    // Exponent only when at least one digit follows it.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        std::size_t expDigits = 0;
        while (j < n && text[j] >= '0' && text[j] <= '9') {
            ++j;
            ++expDigits;
        }
        if (expDigits > 0)
            i = j;
    }
    double value = 0.0;
    const char* first = text.data() + numStart;
    const char* last = text.data() + i;
    auto res = std::from_chars(first, last, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves value untouched: tell overflow from underflow by the
        // decimal magnitude of the text.
        long long magnitude = 0;
        std::size_t k = numStart;
        while (k < n && text[k] == '0')
            ++k;
        if (k < n && text[k] >= '1' && text[k] <= '9') {
            while (k < n && text[k] >= '0' && text[k] <= '9') {
                ++magnitude;
                ++k;
            }
        } else if (k < n && text[k] == '.') {
            ++k;
            while (k < n && text[k] == '0') {
                --magnitude;
                ++k;
            }
        }
        const std::string s(first, last);
        const auto e = s.find_first_of("eE");
        if (e != std::string::npos) {
            // Saturate rather than stop reading: every digit of the exponent counts,
            // or a long mantissa could outweigh a cut-off exponent and flip the sign.
            constexpr long long kExpCap = 1000000000000LL;
            long long expValue = 0;
            std::size_t j = e + 1;
            bool expNegative = false;
            if (j < s.size() && (s[j] == '+' || s[j] == '-'))
                expNegative = s[j++] == '-';
            for (; j < s.size(); ++j)
                expValue = expValue >= kExpCap ? kExpCap : expValue * 10 + (s[j] - '0');
            magnitude += expNegative ? -expValue : expValue;
        }
        value = magnitude > 0 ? DBL_MAX : 0.0;
    } else if (res.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

} // namespace numtext
