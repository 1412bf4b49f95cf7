// Number <-> text conversions of the tool, independent of the user's locale.
#pragma once

#include <cstdint>
#include <string>

namespace numtext {

// The engine's rounding rule: to the nearest whole number, halves away from zero
// (32.5 -> 33, -2.5 -> -3).
double roundHalfAway(double v);

// The same rounding, as a 32-bit integer: clamped to the int32 range, NaN gives 0.
std::int32_t roundToInt32(double v);

// A double turned into a 32-bit integer by truncation toward zero, clamped to the
// int32 range; NaN gives 0. Used wherever a drawing position leaves double arithmetic.
std::int32_t truncToInt32(double v);

// Formats v with a digit mask such as "00", "##0", "0.0", "#00.00" or "000.00".
// '0' is a digit always shown, '#' a digit shown only when significant; the count
// of mask characters after '.' is the number of decimals. The value's shortest
// decimal text (the digits defaultNumberText shows) is rounded to those decimals
// half away from zero, so 2.675 with "0.00" is "2.68" and -2.5 with "##0" is "-3";
// a negative result gets a leading '-', one that rounds to zero does not.
// Digits beyond the mask's integer width are always shown (123 with "00" is "123").
// NaN is shown as 0, an infinity as the largest double of its sign.
std::string formatMask(double v, const std::string& mask);

// The default number-to-text form: the fewest significant digits (at most 17) that
// textToNumber reads back as exactly v, whatever the locale, written like printf's
// %g. Whole numbers of up to 17 digits are written in full, without a decimal point
// ("37", "-15", "110"); "32.5", "51.08", "1e+20", "1.5e-07"; 0.1 + 0.2 is
// "0.30000000000000004". NaN gives "0", an infinity the largest double of its sign.
std::string defaultNumberText(double v);

// The same form for a read-out, with at most 15 significant digits: the noise that
// double arithmetic leaves in the last two digits never shows ("21.2096", not
// "21.209600000000002"). Not for text that is read back: use defaultNumberText.
std::string displayNumberText(double v);

// Text to number: leading blanks and tabs are skipped, then the longest leading
// decimal number is read (optional sign, digits, optional '.' and digits, optional
// exponent); whatever follows it is ignored. Text that does not start with a number
// reads as 0; so do "inf", "nan" and hex ("0x1A" is 0). Only '.' separates the
// decimals, whatever the locale ("32,5" is 32). Results are always finite: a number
// too large for a double reads as the largest double of its sign, one too small as 0.
// "12abc" -> 12, "  7" -> 7, "abc" -> 0, "-.5" -> -0.5. Safe on any bytes.
double textToNumber(const std::string& text);

} // namespace numtext
