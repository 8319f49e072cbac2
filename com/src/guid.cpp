/*
 * Turns identifiers and result codes into fixed-width uppercase hex text.
 */
#include <com/com.h>

#include <cstdio>

namespace com {

std::string GUID::ToString() const {
    // Braces and hyphens included, 38 characters plus the terminating null.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", Data1, Data2, Data3,
                  Data4[0], Data4[1], Data4[2], Data4[3], Data4[4], Data4[5], Data4[6], Data4[7]);
    return text;
}

std::string FormatResult(HRESULT hr) {
    // Two for "0x", eight digits, one null.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(hr));
    return text;
}

}  // namespace com
