// Number forms of the window: XP figures, two-digit numbers, printed 16-bit
// numbers, the leading number of a text, banker's rounding and range checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brevik {

// "###,###,###": digits grouped by threes with the user's thousands separator,
// "-" for a negative number, more than nine digits kept; 0 gives "".
std::string FormatXP(int32_t XP);

// The thousands separator FormatXP uses. It follows the user's locale (LC_NUMERIC
// as the program found it at start); tests may set it.
std::string_view ThousandsSeparator();
void SetThousandsSeparator(std::string separator);

// "00": at least two digits ("02", "10", "123").
std::string FormatTwoDigits(int32_t n);

// A whole number as the window prints it on its drawing: a blank (or "-") in
// the place of the sign, the digits, and a trailing blank: " 7 ", "-7 ".
std::string PrintedNumber(int32_t n);

// The leading number of a text: blanks skipped, an optional sign, digits with
// "." as the decimal point and an optional exponent; reading stops at the first
// other character. A text without a leading number gives 0.
double LeadingNumber(std::string_view text);

// Whether the text is a number as a whole (blanks around it allowed), and its value.
std::optional<double> WholeTextNumber(std::string_view text);

// Rounds to the nearest whole number, a half to the even neighbour.
double RoundHalfEven(double value);

// Range checks for the window's 16- and 32-bit numbers.
inline bool Fits16(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }
inline bool Fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// A number brought to a 16- or 32-bit whole number the way the window's
// conversions do (rounded half to even); nothing when it does not fit.
std::optional<int16_t> ToInt16(double value);
std::optional<int32_t> ToInt32(double value);

// Plain decimal text of a whole number ("-12", "0").
inline std::string Decimal(int64_t n) { return std::to_string(n); }

}  // namespace brevik
