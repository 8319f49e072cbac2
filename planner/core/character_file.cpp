/*
 * Turns a character record into the bytes of its file and back. Writing appends the fields in line
 * order; reading splits the content into lines, fills a local record field by field and checks the
 * credit figures. Only a record that passes everything is moved to the caller, so a failure leaves
 * the caller's record alone. The write order and the line numbers used in parsing must stay in
 * step, as nothing in the file labels a value.
 */
#include "character_file.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "sequential_file.h"
#include "text_encoding.h"

namespace brevik {
namespace {

constexpr const char* kLineEnd = "\r\n";

void WriteText(std::string& out, std::string_view utf8) {
    std::string bytes = Utf8ToCp1252(utf8);
    // Breaks are replaced in the converted bytes, one for one, so a CR LF inside a name becomes
    // two blanks.
    for (char& c : bytes) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    out += '"';
    out += bytes;
    out += '"';
    out += kLineEnd;
}

// Takes 64 bits so that the 16-bit and 32-bit fields can share it without loss.
void WriteNumber(std::string& out, int64_t n) {
    out += std::to_string(n);
    out += kLineEnd;
}

// The file's lines, at most the first 207: a line ends with CR LF, LF or CR alone.
std::vector<std::string_view> SplitLines(std::string_view content) {
    // The views point into content, which must outlive them. A line end at the very end of the
    // content adds no further empty line.
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < content.size() && lines.size() < static_cast<size_t>(kCharacterFileLines)) {
        size_t end = pos;
        while (end < content.size() && content[end] != '\r' && content[end] != '\n') ++end;
        lines.push_back(content.substr(pos, end - pos));
        if (end < content.size()) {
            // CR LF is stepped over as one end; otherwise each such line would be followed by a
            // false empty one and all later line numbers would shift.
            if (content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n') ++end;
            ++end;
        }
        pos = end;
    }
    return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A text line: what stands between its first and its last double quote, so a
// name holding quotes comes back as it was written; an unquoted line as it stands.
std::string ReadText(std::string_view line) {
    std::string_view s = Trim(line);
    if (!s.empty() && s.front() == '"') {
        const size_t last = s.rfind('"');
        // For "Al "Ox" B" the last quote is at position 10, so 9 characters from position 1 give
        // Al "Ox" B. If the opening quote is the only one, last is 0 and the rest of the line is
        // taken. Blanks inside the quotes survive, since only the outside was trimmed.
        s = last == 0 ? s.substr(1) : s.substr(1, last - 1);
    }
    return Cp1252ToUtf8(s);
}

std::string Quoted(std::string_view raw) {
    constexpr size_t kShown = 40;
    // The cut is made before conversion, while each character is still one byte, so it cannot
    // split a UTF-8 sequence.
    std::string shown = Cp1252ToUtf8(raw.substr(0, kShown));
    if (raw.size() > kShown) shown += "...";
    return "\"" + shown + "\"";
}

// What a line is for, in the words of a message.
std::string LineMeaning(int line) {
    switch (line) {
    case 1: return "race";
    case 2: return "tree code";
    case 3: return "name";
    case 4: return "available XP";
    case 5: return "credits spent";
    case 6: return "level";
    case 7: return "total XP";
    default: break;
    }
    static const char* const kSlotFields[4] = {"skill", "skill level", "XP spent", "dependents"};
    const int k = line - 8;
    return std::string(kSlotFields[k % 4]) + " of slot " + std::to_string(k / 4);
}

std::string LineLabel(int line) { return "line " + std::to_string(line) + " (" + LineMeaning(line) + ")"; }

// A number line: one whole number, as the program reads values (blanks and
// surrounding quotes dropped), within [low, high].
bool ReadNumber(std::string_view line, int lineNo, int64_t low, int64_t high, int64_t* out, std::string* error) {
    ValueReader reader(line);
    const std::optional<std::string> value = reader.Next();
    if (!value || value->empty()) {
        *error = LineLabel(lineNo) + " is empty where a whole number belongs.";
        return false;
    }
    // A second value on the line is refused rather than ignored, because each line holds exactly
    // one.
    if (reader.Next()) {
        *error = LineLabel(lineNo) + " holds " + Quoted(line) + ", more than one value.";
        return false;
    }
    std::string_view digits = *value;
    const bool negative = digits.front() == '-';
    if (negative || digits.front() == '+') digits.remove_prefix(1);
    // A sign with nothing after it leaves digits empty and is refused here.
    bool allDigits = !digits.empty();
    for (char c : digits) allDigits = allDigits && c >= '0' && c <= '9';
    if (!allDigits) {
        *error = LineLabel(lineNo) + " holds " + Quoted(*value) + " where a whole number belongs.";
        return false;
    }
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    int64_t n = 0;
    // Eighteen digits always fit in 64 bits, so the loop below cannot overflow. Leading zeros are
    // dropped first so that they do not count towards the limit: "-042" becomes 42 and then -42.
    bool inRange = digits.size() <= 18;
    if (inRange) {
        for (char c : digits) n = n * 10 + (c - '0');
        if (negative) n = -n;
        inRange = n >= low && n <= high;
    }
    if (!inRange) {
        *error = LineLabel(lineNo) + " holds " + Quoted(*value) + ", which is outside the range " +
                 std::to_string(low) + " to " + std::to_string(high) + ".";
        return false;
    }
    *out = n;
    return true;
}

}  // namespace

std::string WriteCharacterFile(const CharacterRecord& record) {
    const Player& p = record.Player;
    std::string out;
    out.reserve(700 + record.Race.size() + p.CharName.size());
    WriteText(out, record.Race);
    WriteNumber(out, record.CurTree);
    WriteText(out, p.CharName);
    WriteNumber(out, p.AvailXP);
    WriteNumber(out, p.CreditsSpent);
    WriteNumber(out, p.Level);
    WriteNumber(out, p.TotalXP);
    // Seven lines are out before this loop, and 50 slots of four lines bring the total to 207.
    // Bonus is left out.
    for (const TrainedSkill& slot : p.TrainedSkills) {
        WriteNumber(out, slot.SkillID);
        WriteNumber(out, slot.SkillLevel);
        WriteNumber(out, slot.XPSpent);
        WriteNumber(out, slot.Dependents);
    }
    return out;
}

bool ParseCharacterFile(std::string_view content, CharacterRecord* record, std::string* error) {
    std::string why;
    const std::vector<std::string_view> lines = SplitLines(content);
    if (lines.size() < static_cast<size_t>(kCharacterFileLines)) {
        why = lines.empty() ? std::string("the file is empty; a character file has 207 lines.")
                            : "the file ends after line " + std::to_string(lines.size()) +
                                  "; a character file has 207 lines.";
        if (error) *error = why;
        return false;
    }

    // Filled in place of *record, which is touched only after the last check.
    CharacterRecord r;
    auto line = [&](int n) { return lines[static_cast<size_t>(n - 1)]; };
    // Shared scratch for both readers below. ReadNumber has already held the value to the field's
    // range, so the narrowing casts lose nothing.
    int64_t v = 0;
    auto num16 = [&](int n, int16_t* field) {
        if (!ReadNumber(line(n), n, INT16_MIN, INT16_MAX, &v, &why)) return false;
        *field = static_cast<int16_t>(v);
        return true;
    };
    auto num32 = [&](int n, int32_t* field) {
        if (!ReadNumber(line(n), n, INT32_MIN, INT32_MAX, &v, &why)) return false;
        *field = static_cast<int32_t>(v);
        return true;
    };

    r.Race = ReadText(line(1));
    r.Player.CharName = ReadText(line(3));
    // The && chain stops at the first bad line, so why describes that one and is not overwritten
    // by later lines. The two texts above cannot fail.
    bool ok = num16(2, &r.CurTree) && num32(4, &r.Player.AvailXP) && num16(5, &r.Player.CreditsSpent) &&
              num16(6, &r.Player.Level) && num32(7, &r.Player.TotalXP);
    for (int i = 0; ok && i < kSlotCount; ++i) {
        TrainedSkill& slot = r.Player.TrainedSkills[static_cast<size_t>(i)];
        const int first = 8 + 4 * i;
        ok = num16(first, &slot.SkillID) && num16(first + 1, &slot.SkillLevel) && num32(first + 2, &slot.XPSpent) &&
             num16(first + 3, &slot.Dependents);
    }
    if (ok) {
        // The window shows available, spent and total credits as 16-bit numbers.
        const int32_t total = int32_t{r.Player.Level} - 1;
        // Worked in 32 bits so that the check itself cannot wrap. Level 50 with 10 spent gives 49
        // and 39; level -32768 gives a total of -32769 and is refused.
        const int32_t available = total - r.Player.CreditsSpent;
        if (!Fits16(total) || !Fits16(available)) {
            why = "the level (" + std::to_string(r.Player.Level) + ") and the credits spent (" +
                  std::to_string(r.Player.CreditsSpent) + ") give credit figures outside the range -32768 to 32767.";
            ok = false;
        }
    }
    if (!ok) {
        if (error) *error = why;
        return false;
    }
    *record = std::move(r);
    return true;
}

bool ReadCharacterFile(const std::string& path, CharacterRecord* record, std::string* error) {
    std::error_code ec;
    // If the path cannot be examined this yields false, and ReadWholeFile is left to report the
    // reason.
    if (std::filesystem::is_directory(path, ec)) {
        if (error) *error = "it is a folder, not a file.";
        return false;
    }
    std::string content;
    std::string why;
    if (!ReadWholeFile(path, &content, &why)) {
        if (error) *error = why + ".";
        return false;
    }
    return ParseCharacterFile(content, record, error);
}

}  // namespace brevik
