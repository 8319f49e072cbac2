// The character file: 207 lines, one value a line, every line ended by CR LF.
//
//   1 race (text)        2 tree code         3 name (text)      4 available XP
//   5 credits spent      6 level             7 total XP
//   8 + 4i, 9 + 4i, 10 + 4i, 11 + 4i: slot i (0 to 49): skill, skill level, XP spent, dependents
//
// A text is written between two double quotes exactly as held (nothing escaped);
// a number in plain decimal. Texts are stored in Windows-1252 and held in memory
// as UTF-8. Bonus levels are not stored: they are worked out again when shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "planner_window.h"

namespace brevik {

inline constexpr int kCharacterFileLines = 207;

// What a character file holds.
struct CharacterRecord {
    std::string Race;
    int16_t CurTree = 0;
    brevik::Player Player;   // every Bonus 0 when read
    bool operator==(const CharacterRecord&) const = default;
};

// The exact bytes of the file. A character that Windows-1252 cannot hold becomes
// "?"; a line break inside a text becomes a blank, so the file keeps its lines.
std::string WriteCharacterFile(const CharacterRecord& record);

// Reads a file's content into a record. Only the first 207 lines count; each
// number must fit its field, and the level and credits spent must give credit
// figures that fit 16 bits. False with a sentence saying what is wrong (naming
// the line) otherwise; *record is then left as it was.
bool ParseCharacterFile(std::string_view content, CharacterRecord* record, std::string* error);

// Reads and parses the file at path; the error then says why it cannot be used.
bool ReadCharacterFile(const std::string& path, CharacterRecord* record, std::string* error);

}  // namespace brevik
