// The class ZethTamsel, its class factory and the server exports of libomblet.so.

#include "picture_store.h"

#include <com/registry.h>
#include <com/server.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

// Serves numbered pictures through a COM-style object and gives the loader the C-named entry
// points it looks up. DllGetClassObject hands out the single factory, whose CreateInstance makes a
// ZethTamsel. Callers reach GetPic directly, or by name through GetIDsOfNames and then Invoke,
// which ends in the same GetPic. GetPic takes the picture from a store belonging to the calling
// thread. Objects, locks and handed-out picture references are counted separately, and
// DllCanUnloadNow agrees to unloading when all three counts are zero.
#define OMBLET_EXPORT extern "C" __attribute__((visibility("default")))

namespace omblet {
namespace {

// Live ZethTamsel objects; locks taken with LockServer plus references to the class factory.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

// Each thread has its own store, made on its first GetPic and kept until the library is unloaded.
thread_local std::unique_ptr<PictureStore> t_store;

// A failed Create leaves t_store null, so the next call on this thread tries again. The store
// keeps ownership of what is returned; callers must not delete it.
PictureStore* ThreadStore() {
    if (!t_store) {
        std::string error;
        t_store = PictureStore::Create(&error);
        if (!t_store) com::SetErrorDescription(error);
    }
    return t_store.get();
}

// A null name matches nothing, so GetIDsOfNames reports it as unknown and never passes it to
// strcasecmp.
bool SameNameIgnoringCase(const char* a, const char* b) { return a && strcasecmp(a, b) == 0; }

class ZethTamsel final : public _ZethTamsel {
public:
    ZethTamsel() { g_objects.fetch_add(1, std::memory_order_relaxed); }

    com::HRESULT QueryInterface(const com::GUID& iid, void** out) override {
        if (!out) return com::E_POINTER;
        if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == IID__ZethTamsel) {
            *out = static_cast<_ZethTamsel*>(this);
            // The pointer handed out carries its own reference, which the caller must give back
            // with Release.
            AddRef();
            return com::S_OK;
        }
        *out = nullptr;
        return com::E_NOINTERFACE;
    }

    uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

    uint32_t Release() override {
        // fetch_sub returns the old count, hence the - 1. The acquire-release order makes other
        // threads' earlier use of the object visible to the thread that deletes it. The result
        // sits in a local because refs_ is gone after the delete.
        const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

    // No type information objects: the interface is described by omblet.h.
    com::HRESULT GetTypeInfoCount(uint32_t* count) override {
        if (!count) return com::E_POINTER;
        *count = 0;
        return com::S_OK;
    }

    com::HRESULT GetTypeInfo(uint32_t, uint32_t, com::IUnknown** typeInfo) override {
        if (typeInfo) *typeInfo = nullptr;
        return com::DISP_E_BADINDEX;
    }

    com::HRESULT GetIDsOfNames(const com::GUID&, const char* const* names, uint32_t count, uint32_t,
                               int32_t* dispIds) override {
        if (!names || !dispIds || count == 0) return com::E_INVALIDARG;
        // The first name is the operation; GetPic's parameters are not looked up by name.
        dispIds[0] = SameNameIgnoringCase(names[0], "GetPic") ? DISPID_GetPic : -1;
        // Every entry of dispIds is filled even when the call fails. For GetPic plus one parameter
        // name the ids are DISPID_GetPic and -1, and the result is DISP_E_UNKNOWNNAME because
        // count is not 1.
        for (uint32_t i = 1; i < count; ++i) dispIds[i] = -1;
        return dispIds[0] == DISPID_GetPic && count == 1 ? com::S_OK : com::DISP_E_UNKNOWNNAME;
    }

    com::HRESULT Invoke(int32_t dispId, const com::GUID&, uint32_t, uint16_t flags, com::DispParams* params,
                        com::Variant* result, uint32_t* argError) override {
        // Property-get is accepted beside method call, so a late-bound caller may use either form
        // for GetPic.
        if (dispId != DISPID_GetPic || !(flags & (com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET)))
            return com::DISP_E_MEMBERNOTFOUND;
        if (!params || params->count != 1 || !params->args) return com::DISP_E_BADPARAMCOUNT;
        com::Variant& arg = params->args[0];
        int16_t byValue = 0;
        int16_t* index = nullptr;
        // GetPic takes a pointer, so a by-value argument is copied to a local and its address
        // used. Other kinds leave index null, and so does a reference that holds null; both end as
        // a type mismatch on argument 0.
        if (arg.kind == com::Variant::Kind::Int16Ref) {
            index = arg.int16Ref;
        } else if (arg.kind == com::Variant::Kind::Int16) {
            byValue = arg.int16;
            index = &byValue;
        }
        if (!index) {
            if (argError) *argError = 0;
            return com::DISP_E_TYPEMISMATCH;
        }
        IPicture* picture = nullptr;
        const com::HRESULT hr = GetPic(index, &picture);
        if (com::FAILED(hr)) return hr;
        // GetPic has already added a reference for its caller. It passes to result without another
        // AddRef; with nowhere to put it, it must be released here or the picture count would
        // never return to zero.
        if (result) {
            result->kind = com::Variant::Kind::Unknown;
            result->unknown = picture;
        } else {
            picture->Release();
        }
        return com::S_OK;
    }

    com::HRESULT GetPic(int16_t* DBIndex, IPicture** result) override {
        if (!result) {
            com::SetErrorDescription("GetPic was given no place for the picture");
            return com::E_POINTER;
        }
        *result = nullptr;
        if (!DBIndex) {
            com::SetErrorDescription("GetPic was given no index");
            return com::E_POINTER;
        }
        const int index = *DBIndex;
        // Valid numbers run from 1 to PictureCount inclusive, so 0 and negative values fail here.
        // The check comes before ThreadStore, so a bad index never causes a store to be built.
        if (index < 1 || index > PictureCount) {
            com::SetErrorDescription("Index out of bounds: there is no picture " + std::to_string(index) +
                                     " (the pictures are 1 to " + std::to_string(PictureCount) + ")");
            return com::DISP_E_BADINDEX;
        }
        PictureStore* store = ThreadStore();
        // ThreadStore has already set the error description, so only the code is returned here.
        if (!store) return com::E_FAIL;
        Picture* picture = store->Get(index);
        // The reference added here belongs to the caller, separate from the store's own hold on
        // the picture.
        picture->AddRef();
        *result = picture;
        return com::S_OK;
    }

private:
    // Private, so an object can end only through Release. The release order pairs with the acquire
    // load in DllCanUnloadNow.
    ~ZethTamsel() { g_objects.fetch_sub(1, std::memory_order_release); }

    // Starts at 1 for the creator, which CreateInstance gives up once QueryInterface has run.
    std::atomic<uint32_t> refs_{1};
};

// One factory for the life of the library; its references count as locks.
class ClassFactory final : public com::IClassFactory {
public:
    com::HRESULT QueryInterface(const com::GUID& iid, void** out) override {
        if (!out) return com::E_POINTER;
        if (iid == com::IID_IUnknown || iid == com::IID_IClassFactory) {
            *out = static_cast<com::IClassFactory*>(this);
            AddRef();
            return com::S_OK;
        }
        *out = nullptr;
        return com::E_NOINTERFACE;
    }

    // Counts in g_locks, not in the factory itself, so a client that holds the factory keeps the
    // library loaded.
    uint32_t AddRef() override { return static_cast<uint32_t>(g_locks.fetch_add(1, std::memory_order_relaxed) + 1); }

    uint32_t Release() override {
        // Reaching zero deletes nothing, because g_factory is a static object.
        return static_cast<uint32_t>(g_locks.fetch_sub(1, std::memory_order_release) - 1);
    }

    com::HRESULT CreateInstance(com::IUnknown* outer, const com::GUID& iid, void** out) override {
        if (!out) return com::E_POINTER;
        *out = nullptr;
        if (outer) return com::CLASS_E_NOAGGREGATION;
        auto* object = new (std::nothrow) ZethTamsel;
        if (!object) return com::E_OUTOFMEMORY;
        // The new object has count 1; a successful QueryInterface makes it 2 and the Release below
        // leaves 1 for the caller. If the interface is refused, the same Release drops the count
        // to 0 and deletes the object, so no separate cleanup is needed.
        const com::HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }

    // Shares its counter with the factory references, so each lock needs a matching unlock before
    // the library can count as idle.
    com::HRESULT LockServer(bool lock) override {
        if (lock)
            g_locks.fetch_add(1, std::memory_order_relaxed);
        else
            g_locks.fetch_sub(1, std::memory_order_release);
        return com::S_OK;
    }
};

ClassFactory g_factory;

std::string ThisLibraryPath() {
    Dl_info info{};
    // Looks up which loaded module contains this very function, which gives the library's path
    // whatever program loaded it. The result is empty only when that lookup fails; if the path
    // cannot be made canonical, the loader's own spelling is used.
    if (!dladdr(reinterpret_cast<void*>(&ThisLibraryPath), &info) || !info.dli_fname) return {};
    std::error_code ec;
    auto path = std::filesystem::weakly_canonical(info.dli_fname, ec);
    return ec ? std::string(info.dli_fname) : path.string();
}

// Version information, in a section of its own so that it can be read from the file:
//   readelf -p .omblet_version libomblet.so
__attribute__((section(".omblet_version"), used)) const char kVersionInfo[] =
    "FileVersion=1.0.0.0\0"
    "VersionText=1.00\0"
    "Comments=For use with Varnek's Zeth Brevik\0"
    "OLESelfRegister=\0";

}  // namespace
}  // namespace omblet

OMBLET_EXPORT com::HRESULT DllGetClassObject(const com::GUID& clsid, const com::GUID& iid, void** out) {
    if (!out) return com::E_POINTER;
    *out = nullptr;
    if (clsid != omblet::CLSID_ZethTamsel) {
        com::SetErrorDescription("Omblet serves class ZethTamsel only, not " + clsid.ToString());
        return com::CLASS_E_CLASSNOTAVAILABLE;
    }
    // On success the caller holds a factory reference, counted in g_locks; an unsupported iid adds
    // none.
    return omblet::g_factory.QueryInterface(iid, out);
}

OMBLET_EXPORT com::HRESULT DllCanUnloadNow() {
    // Acquire loads pair with the release decrements, so work done before a count fell is visible
    // once zero is seen.
    const bool idle = omblet::g_objects.load(std::memory_order_acquire) == 0 &&
                      omblet::g_locks.load(std::memory_order_acquire) == 0 &&
                      omblet::HandedOutPictureReferences().load(std::memory_order_acquire) == 0;
    return idle ? com::S_OK : com::S_FALSE;
}

OMBLET_EXPORT com::HRESULT DllRegisterServer() {
    namespace reg = com::registry;
    const std::string path = omblet::ThisLibraryPath();
    if (path.empty()) {
        com::SetErrorDescription("Omblet cannot tell where its library file is");
        return com::SELFREG_E_CLASS;
    }
    reg::TypeLibEntry typeLib{omblet::LIBID_Omblet, "Omblet", omblet::LIBID_Omblet_Major, omblet::LIBID_Omblet_Minor,
                              0, path};
    // Stops at the first failure, and the code tells which stage failed: type library and
    // interface share SELFREG_E_TYPELIB. Entries already written stay in place.
    if (com::FAILED(reg::WriteTypeLib(typeLib))) return com::SELFREG_E_TYPELIB;
    reg::InterfaceEntry iface{omblet::IID__ZethTamsel, "_ZethTamsel", "TypeLib", omblet::LIBID_Omblet, "1.0"};
    if (com::FAILED(reg::WriteInterface(iface))) return com::SELFREG_E_TYPELIB;
    reg::ClassEntry cls{omblet::CLSID_ZethTamsel, "ZethTamsel", path, "Apartment", "Omblet.ZethTamsel",
                        omblet::LIBID_Omblet};
    if (com::FAILED(reg::WriteClass(cls))) return com::SELFREG_E_CLASS;
    return com::S_OK;
}

OMBLET_EXPORT com::HRESULT DllUnregisterServer() {
    namespace reg = com::registry;
    // Remove all three even if one fails, and report the first failure.
    const com::HRESULT cls = reg::RemoveClass(omblet::CLSID_ZethTamsel);
    const com::HRESULT iface = reg::RemoveInterface(omblet::IID__ZethTamsel);
    const com::HRESULT typeLib = reg::RemoveTypeLib(omblet::LIBID_Omblet);
    if (com::FAILED(cls)) return com::SELFREG_E_CLASS;
    if (com::FAILED(iface) || com::FAILED(typeLib)) return com::SELFREG_E_TYPELIB;
    return com::S_OK;
}

// The value of one version field ("FileVersion", "VersionText", "Comments", "OLESelfRegister"), or null.
OMBLET_EXPORT const char* OmbletVersionInfo(const char* field) {
    if (!field) return nullptr;
    const size_t length = std::strlen(field);
    // Entries are NUL-terminated strings laid end to end; the literal's own final NUL forms an
    // empty entry that stops the walk.
    for (const char* entry = omblet::kVersionInfo; *entry; entry += std::strlen(entry) + 1) {
        // The '=' test demands a whole field name: "File" matches the first four letters of
        // FileVersion but is followed by 'V', so it is refused. "FileVersion" has length 11, finds
        // '=' at entry[11] and returns the text from entry[12]. The pointer is into static data
        // and must not be freed.
        if (std::strncmp(entry, field, length) == 0 && entry[length] == '=') return entry + length + 1;
    }
    return nullptr;
}
