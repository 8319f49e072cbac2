/*
 * Converts text between Windows-1252 and UTF-8, going through one Unicode code point at a time.
 * Both directions share one table for bytes 0x80 to 0x9F: reading bytes indexes it, writing them
 * searches it. Outside that range the byte and the code point are the same number.
 */
#include "text_encoding.h"

#include <array>
#include <cstdint>

namespace brevik {
namespace {

// Code points of the bytes 0x80 to 0x9F.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The lead byte tells the length and each later byte carries six bits: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when invalid.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t* cp) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    size_t len;
    char32_t value;
    if (b0 < 0x80) { *cp = b0; return 1; }
    if ((b0 & 0xE0) == 0xC0) { len = 2; value = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; value = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; value = b0 & 0x07; }
    else return 0;
    // Tested before the loop, so a sequence cut off by the end of the text is never read past it.
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        value = (value << 6) | (b & 0x3F);
    }
    // Smallest code point per length, which rejects overlong forms: C0 80 decodes to 0, below
    // 0x80. Surrogates are refused too.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMin[len] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *cp = value;
    return len;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // Where char is signed, a high byte would be negative and miss the range test below.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0x9F) AppendUtf8(out, kHigh[b - 0x80]);
        else AppendUtf8(out, b);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text, bool* lossy) {
    std::string out;
    out.reserve(text.size());
    bool lost = false;
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t len = DecodeUtf8(text, i, &cp);
        // Skips just one byte, so what follows a broken sequence survives: E2 41 gives "?A".
        if (len == 0) { out += '?'; lost = true; ++i; continue; }
        i += len;
        // 0x80 to 0x9F is left to the search: 0x81 is in the table and maps to itself, 0x80 is not
        // and becomes "?".
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) { out += static_cast<char>(cp); continue; }
        // Zero can stand for "not found", since a match is at least 0x80.
        char mapped = 0;
        for (size_t k = 0; k < kHigh.size(); ++k) {
            if (kHigh[k] == cp) { mapped = static_cast<char>(0x80 + k); break; }
        }
        if (mapped) out += mapped;
        else { out += '?'; lost = true; }
    }
    if (lossy) *lossy = lost;
    return out;
}

}  // namespace brevik
