// Checks of a Jet 4 file's structure, made before libmdb reads the parts
// concerned. libmdb 1.0.0 trusts several of the file's own lengths and
// pointers (a usage map of no bytes, a long value whose chain of pages runs in
// a circle, a catalogue name longer than its buffer); a file damaged there
// must be refused here, in words, rather than crash or hang the planner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brevik::jet {

// True when the header page says Jet 4 ("Standard Jet DB", version 1).
bool LooksLikeJet4(const unsigned char* bytes, size_t size);

class JetStructure {
public:
    // `bytes` must stay alive as long as this object; size is a whole number of pages.
    JetStructure(const unsigned char* bytes, size_t size);

    size_t page_count() const { return page_count_; }

    // The catalogue (the table definition on page 2, as libmdb reads it for the
    // list of tables). Empty when sound, otherwise what is wrong, as a phrase.
    std::string CheckCatalog() const;

    // A user table about to be read whole.
    std::string CheckTable(uint32_t tdef_page) const;

private:
    struct Column;
    struct Definition;
    const unsigned char* Page(uint32_t n) const;
    std::string ReadDefinition(uint32_t tdef_page, Definition& def) const;
    std::string CheckRows(uint32_t tdef_page, const Definition& def, bool catalog) const;
    std::string CheckLongValue(const unsigned char* header) const;
    std::string CheckProperties(const unsigned char* field, unsigned len) const;

    const unsigned char* bytes_;
    size_t page_count_;
    std::vector<unsigned char> plain_;  // the pages decoded, for a file whose database key is set
};

}  // namespace brevik::jet
