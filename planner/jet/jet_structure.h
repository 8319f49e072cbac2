// Checks of a Jet 4 file's structure made before libmdb reads it.
#pragma once

#include <cstddef>
#include <string>

namespace brevik::jet {

// True when the header page says Jet 4 ("Standard Jet DB", version 1).
bool LooksLikeJet4(const unsigned char* bytes, size_t size);

// An empty text when the pages that the reading will walk hold together;
// otherwise what is wrong, as a phrase ("the table definition on page 3 runs past its page").
std::string CheckStructure(const unsigned char* bytes, size_t size);

}  // namespace brevik::jet
