/*
 * Keeps classes, type libraries, interfaces and programmatic identifiers as small text files of
 * key=value lines, one file per entry, in a folder per kind below Folder(). Writers turn an entry
 * into fields for WriteEntry, which puts the file in place by a rename; readers pick fields out of
 * the map that ReadEntry builds. EntryPath gives both sides the same path. Nothing is cached, so a
 * change of environment or files shows at the next call. Failed writes and removals leave an error
 * description, while failed reads just give an empty optional.
 */
#include <com/registry.h>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace com::registry {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Entries are tiny; anything bigger is not ours.
constexpr std::uintmax_t kMaxEntrySize = 64 * 1024;

std::optional<fs::path> HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with found null. pw_dir points into buffer, so it is copied
    // into a path before the buffer goes.
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return fs::path(found->pw_dir);
    return std::nullopt;
}

// The name is joined as it stands, so callers pass GUID text or a name that ValidProgID has
// accepted.
std::optional<fs::path> EntryPath(const char* kind, const std::string& name) {
    auto folder = Folder();
    if (!folder) return std::nullopt;
    return *folder / kind / name;
}

HRESULT NoFolder() {
    SetErrorDescription("no class registry folder: neither BREVIK_COM_REGISTRY nor a home folder is set");
    return REGDB_E_WRITEREGDB;
}

HRESULT WriteFailed(const fs::path& file, const std::string& why) {
    SetErrorDescription("cannot write registry entry " + file.string() + ": " + why);
    return REGDB_E_WRITEREGDB;
}

HRESULT WriteEntry(const fs::path& file, const Fields& fields) {
    std::string text;
    for (const auto& [key, value] : fields) {
        // ReadEntry would take the rest of such a value for a line of its own: a name of "a", a
        // line break and "ProgID=b" would add a ProgID field.
        if (value.find_first_of("\r\n") != std::string::npos)
            return WriteFailed(file, "the value of " + key + " holds a line break");
        text += key + "=" + value + "\n";
    }
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return WriteFailed(file, ec.message());
    // In the same folder, so the rename below stays within one file system and readers find either
    // the old entry or the whole new one. The process id keeps two processes apart:
    // Omblet.ZethTamsel written by process 42 goes to .Omblet.ZethTamsel.new42 first.
    const fs::path temp = file.parent_path() / ("." + file.filename().string() + ".new" + std::to_string(getpid()));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Brings write errors such as a full disk to light before the rename can replace a good
        // entry.
        out.flush();
        if (!out) {
            const std::string why = std::strerror(errno);
            fs::remove(temp, ec);
            return WriteFailed(file, why);
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        // A separate code, so that ec still holds the reason for the failed rename.
        std::error_code ignored;
        fs::remove(temp, ignored);
        return WriteFailed(file, ec.message());
    }
    return S_OK;
}

HRESULT RemoveEntry(const char* kind, const std::string& name) {
    auto file = EntryPath(kind, name);
    if (!file) return NoFolder();
    std::error_code ec;
    // A file that does not exist is no error, so removing an entry twice succeeds.
    fs::remove(*file, ec);
    if (ec) {
        SetErrorDescription("cannot remove registry entry " + file->string() + ": " + ec.message());
        return REGDB_E_WRITEREGDB;
    }
    return S_OK;
}

std::optional<std::map<std::string, std::string>> ReadEntry(const char* kind, const std::string& name) {
    auto file = EntryPath(kind, name);
    if (!file) return std::nullopt;
    std::error_code ec;
    // A file of exactly 65536 bytes still passes. On error file_size gives the largest possible
    // value, which is refused too.
    if (!fs::is_regular_file(*file, ec) || fs::file_size(*file, ec) > kMaxEntrySize || ec) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::map<std::string, std::string> fields;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        // The first = splits, so "Path=/a=b" gives the value /a=b; emplace keeps the first of two
        // lines with the same key.
        fields.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return fields;
}

std::string Field(const std::map<std::string, std::string>& fields, const std::string& key) {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
}

// Accepted text becomes a file name: without slashes it stays in its folder, and without a leading
// dot it can be neither ".." nor a temporary name of WriteEntry.
bool ValidProgID(const std::string& progId) {
    if (progId.empty() || progId.size() > 200 || progId[0] == '.') return false;
    for (char c : progId) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// "1.0" -> (1, 0)
bool ParseVersion(const std::string& text, uint16_t& major, uint16_t& minor) {
    const auto dot = text.find('.');
    if (dot == std::string::npos) return false;
    char* end = nullptr;
    const std::string a = text.substr(0, dot), b = text.substr(dot + 1);
    if (a.empty() || b.empty()) return false;
    const unsigned long ma = std::strtoul(a.c_str(), &end, 10);
    if (*end || ma > 0xFFFF) return false;
    const unsigned long mi = std::strtoul(b.c_str(), &end, 10);
    // Text left after the digits fails: "1.0.3" splits into "1" and "0.3", and the second stops at
    // its dot.
    if (*end || mi > 0xFFFF) return false;
    major = static_cast<uint16_t>(ma);
    minor = static_cast<uint16_t>(mi);
    return true;
}

}  // namespace

// BREVIK_COM_REGISTRY is taken as the folder itself, with nothing appended. With only HOME=/home/u
// set, the result is /home/u/.local/share/brevik/com-registry. The folder need not exist yet, as
// WriteEntry creates it.
std::optional<fs::path> Folder() {
    if (const char* own = std::getenv("BREVIK_COM_REGISTRY"); own && *own) return fs::path(own);
    fs::path data;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        data = xdg;
    } else {
        auto home = HomeFolder();
        if (!home) return std::nullopt;
        data = *home / ".local" / "share";
    }
    return data / "brevik" / "com-registry";
}

HRESULT WriteClass(const ClassEntry& entry) {
    const std::string id = entry.clsid.ToString();
    auto file = EntryPath("CLSID", id);
    if (!file) return NoFolder();
    // Checked before anything is written, so a bad identifier leaves no half-registered class.
    if (!entry.progId.empty() && !ValidProgID(entry.progId))
        return WriteFailed(*file, "\"" + entry.progId + "\" is not a programmatic identifier");
    Fields fields = {{"Name", entry.name},
                     {"InprocServer", entry.serverPath},
                     {"ThreadingModel", entry.threadingModel},
                     {"ProgID", entry.progId}};
    if (entry.typeLib) fields.emplace_back("TypeLib", entry.typeLib->ToString());
    if (HRESULT hr = WriteEntry(*file, fields); FAILED(hr)) return hr;
    // The class goes first, so a failed class write leaves the identifier as it was. An identifier
    // that named another class now names this one.
    if (!entry.progId.empty()) return WriteEntry(*EntryPath("ProgID", entry.progId), {{"CLSID", id}});
    return S_OK;
}

HRESULT RemoveClass(const GUID& clsid) {
    // The programmatic identifier goes with the class, but only while it still names this class.
    if (auto entry = ReadClass(clsid); entry && ValidProgID(entry->progId)) {
        // If classes A and B were written with the same identifier, B last, removing A leaves the
        // identifier to B.
        if (auto owner = ClassFromProgID(entry->progId); owner && *owner == clsid)
            if (HRESULT hr = RemoveEntry("ProgID", entry->progId); FAILED(hr)) return hr;
    }
    // Comes last because the class entry tells which identifier to remove; if that removal fails,
    // the entry stays and the call can be repeated.
    return RemoveEntry("CLSID", clsid.ToString());
}

HRESULT WriteTypeLib(const TypeLibEntry& entry) {
    auto file = EntryPath("TypeLib", entry.libid.ToString());
    if (!file) return NoFolder();
    // The file is named by libid alone, so writing another version of the same library replaces
    // this one.
    return WriteEntry(*file, {{"Name", entry.name},
                              {"Version", std::to_string(entry.majorVersion) + "." + std::to_string(entry.minorVersion)},
                              {"LCID", std::to_string(entry.lcid)},
                              {"Path", entry.path}});
}

HRESULT RemoveTypeLib(const GUID& libid) { return RemoveEntry("TypeLib", libid.ToString()); }

HRESULT WriteInterface(const InterfaceEntry& entry) {
    auto file = EntryPath("Interface", entry.iid.ToString());
    if (!file) return NoFolder();
    return WriteEntry(*file, {{"Name", entry.name},
                              {"ProxyStub", entry.proxyStub},
                              {"TypeLib", entry.typeLib.ToString()},
                              {"Version", entry.typeLibVersion}});
}

HRESULT RemoveInterface(const GUID& iid) { return RemoveEntry("Interface", iid.ToString()); }

// Missing text fields come back as empty strings instead of failing the read; CreateRegistered
// checks serverPath itself.
std::optional<ClassEntry> ReadClass(const GUID& clsid) {
    auto fields = ReadEntry("CLSID", clsid.ToString());
    if (!fields) return std::nullopt;
    ClassEntry entry;
    entry.clsid = clsid;
    entry.name = Field(*fields, "Name");
    entry.serverPath = Field(*fields, "InprocServer");
    entry.threadingModel = Field(*fields, "ThreadingModel");
    entry.progId = Field(*fields, "ProgID");
    entry.typeLib = GUID::Parse(Field(*fields, "TypeLib"));
    return entry;
}

std::optional<TypeLibEntry> ReadTypeLib(const GUID& libid) {
    auto fields = ReadEntry("TypeLib", libid.ToString());
    if (!fields) return std::nullopt;
    TypeLibEntry entry;
    entry.libid = libid;
    entry.name = Field(*fields, "Name");
    // Version is required, whereas a missing or non-numeric LCID gives 0.
    if (!ParseVersion(Field(*fields, "Version"), entry.majorVersion, entry.minorVersion)) return std::nullopt;
    entry.lcid = static_cast<uint32_t>(std::strtoul(Field(*fields, "LCID").c_str(), nullptr, 10));
    entry.path = Field(*fields, "Path");
    return entry;
}

std::optional<InterfaceEntry> ReadInterface(const GUID& iid) {
    auto fields = ReadEntry("Interface", iid.ToString());
    if (!fields) return std::nullopt;
    auto typeLib = GUID::Parse(Field(*fields, "TypeLib"));
    // Unlike a class, an interface must name its type library, so a TypeLib that does not parse
    // discards the whole entry.
    if (!typeLib) return std::nullopt;
    InterfaceEntry entry;
    entry.iid = iid;
    entry.name = Field(*fields, "Name");
    entry.proxyStub = Field(*fields, "ProxyStub");
    entry.typeLib = *typeLib;
    entry.typeLibVersion = Field(*fields, "Version");
    return entry;
}

// Tells what the identifier's file holds; the class it names may have no entry.
std::optional<GUID> ClassFromProgID(const std::string& progId) {
    if (!ValidProgID(progId)) return std::nullopt;
    auto fields = ReadEntry("ProgID", progId);
    if (!fields) return std::nullopt;
    return GUID::Parse(Field(*fields, "CLSID"));
}

}  // namespace com::registry
