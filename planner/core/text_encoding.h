// Windows-1252, the encoding of character files and version files.
#pragma once

#include <string>
#include <string_view>

namespace brevik {

// Every byte maps to a character; the five bytes that Windows-1252 leaves
// undefined map to the C1 control of the same number, as Windows does.
std::string Cp1252ToUtf8(std::string_view bytes);

// A character that Windows-1252 cannot hold becomes "?"; so does a byte that is
// not valid UTF-8. *lossy (when given) tells whether that happened.
std::string Utf8ToCp1252(std::string_view text, bool* lossy = nullptr);

}  // namespace brevik
