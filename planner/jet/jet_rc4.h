// RC4, which Jet 4 uses to mask the header page's block and, in encrypted
// files, every data page. Shared by the reader and our writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace brevik::jet {

inline void Rc4(const uint8_t* key, size_t key_len, uint8_t* data, size_t len) {
    std::array<uint8_t, 256> s{};
    for (size_t i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
    size_t j = 0;
    for (size_t i = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % key_len]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    size_t a = 0;
    size_t b = 0;
    for (size_t n = 0; n < len; ++n) {
        a = (a + 1) & 0xFF;
        b = (b + s[a]) & 0xFF;
        std::swap(s[a], s[b]);
        data[n] ^= s[(s[a] + s[b]) & 0xFF];
    }
}

}  // namespace brevik::jet
