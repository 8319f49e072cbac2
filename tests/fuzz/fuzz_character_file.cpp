// libFuzzer target: the character-file reader takes any bytes without failing,
// and whatever it accepts is written back and read again to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "character_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    brevik::CharacterRecord record;
    std::string error;
    if (!brevik::ParseCharacterFile(content, &record, &error)) {
        if (error.empty()) std::abort();   // a refusal always says why
        return 0;
    }
    // Texts come back as UTF-8 of Windows-1252 bytes, so writing them is lossless,
    // and a text read from one line never holds a line break.
    const std::string written = brevik::WriteCharacterFile(record);
    brevik::CharacterRecord again;
    if (!brevik::ParseCharacterFile(written, &again, &error) || !(again == record)) std::abort();
    if (brevik::WriteCharacterFile(again) != written) std::abort();
    return 0;
}
