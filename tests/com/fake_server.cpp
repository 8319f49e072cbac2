// A minimal server library for the component layer's tests: one class, FakeCounter, registered with its own path.

#include "fake_server.h"

#include <com/registry.h>
#include <com/server.h>

#include <dlfcn.h>

#include <atomic>
#include <new>

namespace {

// Live FakeCounter objects, counted by constructor and destructor. Together with g_locks it
// decides whether the library may be unloaded.
std::atomic<long> g_objects{0};
// References to the factory and LockServer calls share this count, so a client holding either one
// keeps the library in memory.
std::atomic<long> g_locks{0};

class FakeCounter final : public IFakeCounter {
public:
    FakeCounter() { ++g_objects; }
    com::HRESULT QueryInterface(const com::GUID& iid, void** out) override {
        if (iid == com::IID_IUnknown || iid == IID_IFakeCounter) {
            *out = static_cast<IFakeCounter*>(this);
            AddRef();
            return com::S_OK;
        }
        *out = nullptr;
        return com::E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        // The result is kept in a local because refs_ must not be read once the object has deleted
        // itself.
        const uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    int32_t Next() override { return ++value_; }

private:
    // Private, so that objects end through Release and not through a plain delete or a stack
    // variable.
    ~FakeCounter() { --g_objects; }
    // Starts at 1, the reference of whoever created the object.
    std::atomic<uint32_t> refs_{1};
    int32_t value_ = 0;
};

// One static factory serves all requests. Its Release deletes nothing; it just lowers g_locks.
class Factory final : public com::IClassFactory {
public:
    com::HRESULT QueryInterface(const com::GUID& iid, void** out) override {
        if (iid == com::IID_IUnknown || iid == com::IID_IClassFactory) {
            *out = static_cast<com::IClassFactory*>(this);
            AddRef();
            return com::S_OK;
        }
        *out = nullptr;
        return com::E_NOINTERFACE;
    }
    uint32_t AddRef() override { return static_cast<uint32_t>(++g_locks); }
    uint32_t Release() override { return static_cast<uint32_t>(--g_locks); }
    com::HRESULT CreateInstance(com::IUnknown* outer, const com::GUID& iid, void** out) override {
        *out = nullptr;
        if (outer) return com::CLASS_E_NOAGGREGATION;
        auto* object = new FakeCounter;
        const com::HRESULT hr = object->QueryInterface(iid, out);
        // Drops the creation reference. After a successful query the count goes from 2 to 1, the
        // caller's; after a failed one it goes from 1 to 0 and the object is deleted.
        object->Release();
        return hr;
    }
    com::HRESULT LockServer(bool lock) override {
        lock ? ++g_locks : --g_locks;
        return com::S_OK;
    }
} g_factory;

}  // namespace

extern "C" com::HRESULT DllGetClassObject(const com::GUID& clsid, const com::GUID& iid, void** out) {
    *out = nullptr;
    if (clsid == CLSID_FakeRefused) {
        com::SetErrorDescription("the fake server refuses this class");
        return com::CLASS_E_CLASSNOTAVAILABLE;
    }
    if (clsid != CLSID_FakeCounter) return com::CLASS_E_CLASSNOTAVAILABLE;
    // The query adds the caller's reference, which raises g_locks until the factory is released.
    return g_factory.QueryInterface(iid, out);
}

extern "C" com::HRESULT DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? com::S_OK : com::S_FALSE; }

extern "C" com::HRESULT DllRegisterServer() {
    Dl_info info{};
    // Looks up the library that contains this very function, so the entry records the path it was
    // loaded from.
    dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info);
    return com::registry::WriteClass({CLSID_FakeCounter, "FakeCounter", info.dli_fname, "Apartment", "Fake.Counter", {}});
}

extern "C" com::HRESULT DllUnregisterServer() { return com::registry::RemoveClass(CLSID_FakeCounter); }
