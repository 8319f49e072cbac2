// The per-user class registry: one small text file per entry under
//   $BREVIK_COM_REGISTRY, or else $XDG_DATA_HOME/brevik/com-registry (XDG_DATA_HOME defaulting to ~/.local/share)
// with the folders CLSID/, ProgID/, TypeLib/ and Interface/. Servers write and remove their entries from their
// DllRegisterServer and DllUnregisterServer; CreateInstance reads the class entries.
//
// Each file holds "Key=Value" lines. Files are replaced whole (written beside the target, then renamed), so a
// reader never sees half an entry.
#pragma once

#include <com/com.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace com::registry {

struct ClassEntry {
    GUID clsid;
    std::string name;            // the class name, e.g. "ZethTamsel"
    std::string serverPath;      // absolute path of the in-process server library
    std::string threadingModel;  // "Apartment", "Free", "Both"
    std::string progId;          // "Library.Class"; may be empty
    std::optional<GUID> typeLib;
};

struct TypeLibEntry {
    GUID libid;
    std::string name;
    uint16_t majorVersion = 1;
    uint16_t minorVersion = 0;
    uint32_t lcid = 0;
    std::string path;
};

struct InterfaceEntry {
    GUID iid;
    std::string name;
    std::string proxyStub = "TypeLib";  // how calls are marshalled: through the type library
    GUID typeLib;
    std::string typeLibVersion = "1.0";
};

// The registry's folder from the environment; nullopt when neither it nor a home folder can be found.
std::optional<std::filesystem::path> Folder();

// Writers return S_OK or REGDB_E_WRITEREGDB (description set); removers also succeed when there is nothing to
// remove. A programmatic identifier must be letters, digits, '.', '_' or '-'.
HRESULT WriteClass(const ClassEntry& entry);
HRESULT RemoveClass(const GUID& clsid);
HRESULT WriteTypeLib(const TypeLibEntry& entry);
HRESULT RemoveTypeLib(const GUID& libid);
HRESULT WriteInterface(const InterfaceEntry& entry);
HRESULT RemoveInterface(const GUID& iid);

// Readers give nullopt for a missing or unreadable entry.
std::optional<ClassEntry> ReadClass(const GUID& clsid);
std::optional<TypeLibEntry> ReadTypeLib(const GUID& libid);
std::optional<InterfaceEntry> ReadInterface(const GUID& iid);
std::optional<GUID> ClassFromProgID(const std::string& progId);

}  // namespace com::registry
