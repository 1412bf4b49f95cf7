// Arbitrary bytes as text to read a number from. The conversion must never crash, hang
// or read past the text; its result is always finite; and where the text starts with a
// decimal number it reads the same value as the C library's strtod in the C locale,
// except that a number too large for a double gives the largest double of its sign.
#include "app/numtext.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
void check(bool ok) {
    if (!ok)
        __builtin_trap();
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const double v = numtext::textToNumber(text);
    check(std::isfinite(v));

    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::size_t j = i;
    if (j < text.size() && (text[j] == '+' || text[j] == '-'))
        ++j;
    const bool startsNumber =
        j < text.size() && (isDigit(text[j]) || (text[j] == '.' && j + 1 < text.size() && isDigit(text[j + 1])));
    if (!startsNumber) {
        check(v == 0);
        return 0;
    }
    // strtod would read "0x..." as hexadecimal; the tool reads the "0" only.
    if (text[j] == '0' && j + 1 < text.size() && (text[j + 1] == 'x' || text[j + 1] == 'X'))
        return 0;
    const std::string rest = text.substr(i); // strtod stops at a NUL, as the tool stops at any non-digit
    char* end = nullptr;
    double expected = std::strtod(rest.c_str(), &end);
    check(end != rest.c_str());
    if (std::isinf(expected))
        expected = std::copysign(DBL_MAX, expected);
    // Below the smallest normal double the tool may give 0 instead of a subnormal.
    if (std::fabs(expected) < DBL_MIN && v == 0)
        return 0;
    check(v == expected);
    return 0;
}
