#include "jet_structure.h"

#include <cstring>

namespace brevik::jet {

bool LooksLikeJet4(const unsigned char* b, size_t size) {
    if (size < 0x18) return false;
    return b[0] == 0 && std::memcmp(b + 4, "Standard Jet DB", 16) == 0 && b[0x14] == 1 && b[0x15] == 0 &&
           b[0x16] == 0 && b[0x17] == 0;
}

std::string CheckStructure(const unsigned char*, size_t) { return {}; }

}  // namespace brevik::jet
