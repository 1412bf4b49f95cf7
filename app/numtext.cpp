#include "numtext.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

namespace numtext {

double roundHalfAway(double v) { return std::round(v); }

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

std::int32_t roundToInt32(double v) { return clampToInt32(roundHalfAway(v)); }

std::int32_t truncToInt32(double v) { return clampToInt32(std::trunc(v)); }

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

    const double scale = std::pow(10.0, decimals);
    double scaled = std::fabs(v) * scale;
    std::string digits;
    if (scaled < 9.0e15) {
        const auto units = static_cast<long long>(std::round(scaled));
        digits = std::to_string(units);
    } else {
        // Beyond exact integers: let printf place the digits.
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.0f", std::round(scaled));
        digits = buf;
    }
    // Split into whole and decimal digits.
    if (static_cast<int>(digits.size()) <= decimals)
        digits.insert(0, static_cast<std::size_t>(decimals + 1 - static_cast<int>(digits.size())), '0');
    std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
    const std::string frac = digits.substr(digits.size() - static_cast<std::size_t>(decimals));
    // Strip leading zeros, then pad back to the mask's count of '0' digits.
    std::size_t firstNonZero = whole.find_first_not_of('0');
    whole = firstNonZero == std::string::npos ? std::string() : whole.substr(firstNonZero);
    if (static_cast<int>(whole.size()) < minIntDigits)
        whole.insert(0, static_cast<std::size_t>(minIntDigits) - whole.size(), '0');

    bool isZero = whole.find_first_not_of('0') == std::string::npos &&
                  frac.find_first_not_of('0') == std::string::npos;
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

std::string defaultNumberText(double v) {
    if (std::isnan(v))
        return "0";
    if (std::isinf(v))
        v = v > 0 ? DBL_MAX : -DBL_MAX;
    if (v == 0.0)
        return "0";
    char buf[64];
    for (int p = 1; p <= 15; ++p) {
        std::snprintf(buf, sizeof buf, "%.*g", p, v);
        if (textToNumber(buf) == v)
            return buf;
    }
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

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
            long long expValue = 0;
            std::size_t j = e + 1;
            bool expNegative = false;
            if (j < s.size() && (s[j] == '+' || s[j] == '-'))
                expNegative = s[j++] == '-';
            for (; j < s.size() && expValue < 100000; ++j)
                expValue = expValue * 10 + (s[j] - '0');
            magnitude += expNegative ? -expValue : expValue;
        }
        value = magnitude > 0 ? DBL_MAX : 0.0;
    } else if (res.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

} // namespace numtext
