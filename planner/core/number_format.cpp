/*
 * Converts whole numbers to display text and typed or stored text back to numbers. Formatters
 * widen to 64 bits before dropping the sign, because the lowest 32-bit value has no positive
 * counterpart in 32 bits. Both readers share ScanNumber: LeadingNumber takes what it can and falls
 * back to 0, while WholeTextNumber rejects text with anything left over. Their doubles then go
 * through ToInt16 or ToInt32, which round first and return nothing when the result does not fit.
 */
#include "number_format.h"

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace brevik {
namespace {

std::string InitialSeparator() {
    // Read once from the locale the program started with; Qt and libmdb may
    // change LC_NUMERIC later, so this is not looked up per call.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the next setlocale call may overwrite the text behind the pointer.
    std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "");
    const lconv* lc = std::localeconv();
    // Also copied before the old locale returns, since localeconv's data may change with it. A
    // locale without a separator, such as "C", gets a comma.
    std::string sep = (lc && lc->thousands_sep && *lc->thousands_sep) ? lc->thousands_sep : ",";
    std::setlocale(LC_NUMERIC, saved.c_str());
    return sep;
}

std::string& Separator() {
    static std::string separator = InitialSeparator();
    return separator;
}

}  // namespace

// The view points into the stored string, so it must not be kept across SetThousandsSeparator.
std::string_view ThousandsSeparator() { return Separator(); }

void SetThousandsSeparator(std::string separator) { Separator() = std::move(separator); }

std::string FormatXP(int32_t XP) {
    // Zero becomes empty text, which leaves a caption such as "Avail XP: " without a figure.
    if (XP == 0) return {};
    const int64_t wide = XP;
    const std::string digits = std::to_string(wide < 0 ? -wide : wide);
    const std::string_view sep = ThousandsSeparator();
    std::string out;
    if (wide < 0) out += '-';
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever a multiple of three digits remains: 1234567 gets one at i =
        // 1 and i = 4, giving 1,234,567. The test i > 0 keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

// Pads the digits, not the sign: 7 gives "07" and -5 gives "-05". TensDigit relies on the first
// character being the tens digit for 0 to 99.
std::string FormatTwoDigits(int32_t n) {
    const int64_t wide = n;
    std::string digits = std::to_string(wide < 0 ? -wide : wide);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return wide < 0 ? "-" + digits : digits;
}

std::string PrintedNumber(int32_t n) {
    const int64_t wide = n;
    // A blank stands in for the missing minus sign, so 7 prints as " 7 ". PrintSkillLvl erases a
    // mark by printing it again, so equal numbers must give equal text.
    return (wide < 0 ? "-" : " ") + std::to_string(wide < 0 ? -wide : wide) + " ";
}

namespace {

// Length of the number at the start of text (after blanks) and its value.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the number at text[start]; with skipBlanks, blanks between its characters
// are passed over, as the window's leading-number reading does ("1 2" reads 12).
size_t ScanNumber(std::string_view text, size_t start, double* value, bool skipBlanks = false) {
    size_t i = start;
    std::string buf;
    auto skip = [&] { while (skipBlanks && i < text.size() && IsBlank(text[i])) ++i; };
    auto isDigit = [&](size_t k) { return k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])); };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) { buf += text[i++]; skip(); }
    size_t digits = 0;
    while (isDigit(i)) { buf += text[i++]; ++digits; skip(); }
    if (i < text.size() && text[i] == '.') {
        buf += text[i++];
        skip();
        while (isDigit(i)) { buf += text[i++]; ++digits; skip(); }
    }
    // Length 0 tells the caller there was no number, as for "-" or ".", which a value of 0 alone
    // could not.
    if (digits == 0) { *value = 0; return 0; }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exp += text[j++];
        size_t expDigits = 0;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) { exp += text[j++]; ++expDigits; }
        // An exponent counts only with digits after it; "5e" reads as 5 and leaves the "e" unread.
        if (expDigits > 0) { buf += exp; i = j; }
    }
    *value = std::strtod(buf.c_str(), nullptr);
    // strtod follows LC_NUMERIC; our texts always use ".", so parse by hand if the locale disagrees.
    if (buf.find('.') != std::string::npos && std::localeconv()->decimal_point[0] != '.') {
        // Under a comma locale the first strtod stops at the point and reads "2.5" as 2; this copy
        // becomes "2,5" and is read whole.
        std::string local = buf;
        local[local.find('.')] = std::localeconv()->decimal_point[0];
        *value = std::strtod(local.c_str(), nullptr);
    }
    return i - start;
}

}  // namespace

double LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    double value = 0;
    ScanNumber(text, i, &value, true);
    return value;
}

std::optional<double> WholeTextNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    double value = 0;
    const size_t len = ScanNumber(text, i, &value);
    if (len == 0) return std::nullopt;
    i += len;
    while (i < text.size() && IsBlank(text[i])) ++i;
    // Trailing text rejects the whole input, so "3 levels" gives nothing here but 3 from
    // LeadingNumber.
    if (i != text.size()) return std::nullopt;
    return value;
}

// In the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double RoundHalfEven(double value) { return std::nearbyint(value); }

std::optional<int16_t> ToInt16(double value) {
    // NaN would pass both range comparisons below, and text such as "1e999" reads as infinity.
    if (!std::isfinite(value)) return std::nullopt;
    const double r = RoundHalfEven(value);
    if (r < INT16_MIN || r > INT16_MAX) return std::nullopt;
    return static_cast<int16_t>(r);
}

std::optional<int32_t> ToInt32(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double r = RoundHalfEven(value);
    // Checked after rounding, because rounding can cross the limit: 2147483647.5 becomes
    // 2147483648 and is refused, while 2147483647.4 still fits.
    if (r < INT32_MIN || r > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(r);
}

}  // namespace brevik
