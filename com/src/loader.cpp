// Creation by class identifier and the libraries it keeps loaded.

#include <com/com.h>
#include <com/registry.h>
#include <com/server.h>

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace com {
namespace detail {
// Gives the setter that OpenLibrary passes on. When this copy is itself attached to a host, it is
// that host's setter, so descriptions from nested servers go straight to the outermost slot.
BrevikComErrorSink HostErrorSink();
}

namespace {

// AcquireLibrary hands out copies of these, in which creating is just a snapshot; the count that
// matters is the one in Libraries(). A null getClassObject is reported when a creation needs it,
// and a null canUnloadNow keeps the library loaded.
struct LoadedLibrary {
    std::string path;
    void* handle = nullptr;
    DllGetClassObjectFn* getClassObject = nullptr;
    DllCanUnloadNowFn* canUnloadNow = nullptr;
    int creating = 0;  // creations under way; such a library is never unloaded
};

// Guards the list and its counts. It is held while a library loads and while DllCanUnloadNow runs,
// so such code must not come back into this copy's CreateInstance or FreeUnusedLibraries. It is
// free while a class factory works.
std::mutex g_mutex;
std::vector<LoadedLibrary>& Libraries() {
    static std::vector<LoadedLibrary> libraries;
    return libraries;
}

HRESULT Fail(HRESULT hr, std::string description) {
    SetErrorDescription(std::move(description));
    return hr;
}

template <class Fn>
Fn* Symbol(void* handle, const char* name) {
    return reinterpret_cast<Fn*>(dlsym(handle, name));
}

// Opens a server library and joins its error descriptions to ours.
HRESULT OpenLibrary(const std::string& path, void** handle) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return Fail(CO_E_DLLNOTFOUND, "server library not found: " + path);
    // Drops an older loader error, so that the text read below belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes unresolved functions fail here instead of in the middle of a later call;
    // RTLD_LOCAL keeps the server's symbols from satisfying those of libraries loaded afterwards.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = dlerror();
        return Fail(CO_E_ERRORINDLL,
                    "server library " + path + " could not be loaded: " + (why ? why : "unknown loader error"));
    }
    // Attached before a Dll* entry point is called, so that even the first failure is described to
    // the host. A library without the export still loads.
    if (auto attach = Symbol<BrevikComAttachHostFn>(h, "BrevikComAttachHost")) attach(detail::HostErrorSink());
    *handle = h;
    return S_OK;
}

// Runs a server call; a failure that the server did not describe gets a description of ours.
template <class Call>
HRESULT CallServer(Call call, const std::string& what) {
    // A description left by an earlier call would otherwise pass for the server's own, and the
    // test for an empty one below would miss a silent failure.
    SetErrorDescription({});
    const HRESULT hr = call();
    if (FAILED(hr) && LastErrorDescription().empty()) SetErrorDescription(what + " failed with " + FormatResult(hr));
    return hr;
}

// Finds or loads the library and marks a creation under way.
HRESULT AcquireLibrary(const std::string& path, LoadedLibrary& out) {
    // Search and load share one lock, so two threads asking for the same path cannot both open and
    // list it.
    std::lock_guard lock(g_mutex);
    for (auto& lib : Libraries()) {
        if (lib.path == path) {
            ++lib.creating;
            out = lib;
            return S_OK;
        }
    }
    void* handle = nullptr;
    if (HRESULT hr = OpenLibrary(path, &handle); FAILED(hr)) return hr;
    LoadedLibrary lib;
    lib.path = path;
    lib.handle = handle;
    lib.getClassObject = Symbol<DllGetClassObjectFn>(handle, "DllGetClassObject");
    lib.canUnloadNow = Symbol<DllCanUnloadNowFn>(handle, "DllCanUnloadNow");
    // Counted before the lock is let go, so FreeUnusedLibraries cannot close the library before
    // CreateFromLibrary has used it.
    lib.creating = 1;
    Libraries().push_back(lib);
    out = lib;
    return S_OK;
}

// Searches by path again because the vector may have moved its elements while the creation ran;
// the count kept the entry itself from being erased.
void ReleaseLibrary(const std::string& path) {
    std::lock_guard lock(g_mutex);
    for (auto& lib : Libraries())
        if (lib.path == path) --lib.creating;
}

HRESULT CreateFromLibrary(const LoadedLibrary& lib, const GUID& clsid, const GUID& iid, void** out) {
    if (!lib.getClassObject)
        return Fail(CO_E_ERRORINDLL, "server library " + lib.path + " does not export DllGetClassObject");

    // This factory and the object below are let go when the function returns, while the library's
    // creating count is still up, so their Release code is still loaded.
    ComPtr<IClassFactory> factory;
    HRESULT hr = CallServer([&] { return lib.getClassObject(clsid, IID_IClassFactory, factory.PutVoid()); },
                            "DllGetClassObject of " + lib.path);
    if (FAILED(hr)) return hr;
    if (!factory) return Fail(E_UNEXPECTED, "DllGetClassObject of " + lib.path + " gave no class factory");

    ComPtr<IUnknown> object;
    hr = CallServer([&] { return factory->CreateInstance(nullptr, IID_IUnknown, object.PutVoid()); },
                    "the class factory");
    if (FAILED(hr)) return hr;
    if (!object) return Fail(E_UNEXPECTED, "the class factory gave no object");

    // Creating through IUnknown first tells an unsupported interface apart from a failed creation.
    // Success with a null pointer counts as E_NOINTERFACE.
    hr = object->QueryInterface(iid, out);
    if (FAILED(hr) || !*out) {
        *out = nullptr;
        return Fail(FAILED(hr) ? hr : E_NOINTERFACE, "the object does not support interface " + iid.ToString());
    }
    return S_OK;
}

HRESULT CreateRegistered(const GUID& clsid, const GUID& iid, void** out) {
    const auto entry = registry::ReadClass(clsid);
    if (!entry) {
        const auto folder = registry::Folder();
        return Fail(REGDB_E_CLASSNOTREG, "not registered (class registry " +
                                             (folder ? folder->string() : std::string("not found")) + ")");
    }
    if (entry->serverPath.empty() || entry->serverPath[0] != '/')
        return Fail(REGDB_E_READREGDB, "the registry entry names no absolute server path: \"" + entry->serverPath + "\"");

    LoadedLibrary lib;
    if (HRESULT hr = AcquireLibrary(entry->serverPath, lib); FAILED(hr)) return hr;
    const HRESULT hr = CreateFromLibrary(lib, clsid, iid, out);
    ReleaseLibrary(lib.path);
    return hr;
}

HRESULT CallEntry(const std::string& libraryPath, const char* entryName) {
    if (libraryPath.empty()) return Fail(E_INVALIDARG, "no server library named");
    std::error_code ec;
    const fs::path absolute = fs::absolute(libraryPath, ec);
    if (ec || !fs::exists(absolute, ec)) return Fail(CO_E_DLLNOTFOUND, "server library not found: " + libraryPath);
    fs::path canonical = fs::weakly_canonical(absolute, ec);
    const std::string path = ec ? absolute.string() : canonical.string();
    void* handle = nullptr;
    if (HRESULT hr = OpenLibrary(path, &handle); FAILED(hr)) return hr;
    HRESULT hr;
    if (auto entry = Symbol<DllRegisterServerFn>(handle, entryName))
        hr = CallServer(entry, std::string(entryName) + " of " + path);
    else
        hr = Fail(CO_E_ERRORINDLL, "server library " + path + " does not export " + entryName);
    // Drops just the reference taken above; a library that CreateInstance has loaded stays in
    // memory.
    dlclose(handle);
    return hr;
}

}  // namespace

HRESULT CreateInstance(const GUID& clsid, const GUID& iid, void** out) {
    if (!out) return Fail(E_POINTER, "CreateInstance was given no place for the object");
    *out = nullptr;
    const HRESULT hr = CreateRegistered(clsid, iid, out);
    // Every description names the class it is about.
    if (FAILED(hr)) SetErrorDescription("class " + clsid.ToString() + ": " + LastErrorDescription());
    return hr;
}

void FreeUnusedLibraries() {
    std::lock_guard lock(g_mutex);
    auto& libraries = Libraries();
    for (auto it = libraries.begin(); it != libraries.end();) {
        // DllCanUnloadNow says no with S_FALSE, which is also a success code, hence the comparison
        // with S_OK.
        if (it->creating == 0 && it->canUnloadNow && it->canUnloadNow() == S_OK) {
            dlclose(it->handle);
            it = libraries.erase(it);
        } else {
            ++it;
        }
    }
}

HRESULT RegisterServer(const std::string& libraryPath) { return CallEntry(libraryPath, "DllRegisterServer"); }

HRESULT UnregisterServer(const std::string& libraryPath) { return CallEntry(libraryPath, "DllUnregisterServer"); }

}  // namespace com
