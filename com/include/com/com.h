// The in-process component layer: class identifiers, result codes, reference-counted interfaces, class factories and
// creation of a registered class by its identifier. Servers are shared libraries that export DllGetClassObject,
// DllCanUnloadNow, DllRegisterServer and DllUnregisterServer; the per-user class registry records which library
// serves which class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace com {

// ---------------------------------------------------------------------------------------------------------------
// Identifiers

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    // Reads the braced form "{6508392F-E55A-471E-A39D-FF85045CCFFC}" (hex digits in either case); nothing else.
    static constexpr std::optional<GUID> Parse(std::string_view text);
    // The braced form with upper-case digits.
    std::string ToString() const;

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
};

namespace detail {
constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
constexpr bool ReadHex(std::string_view text, size_t at, size_t digits, uint32_t& out) {
    out = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int v = HexValue(text[at + i]);
        if (v < 0) return false;
        out = out << 4 | static_cast<uint32_t>(v);
    }
    return true;
}
}  // namespace detail

constexpr std::optional<GUID> GUID::Parse(std::string_view text) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return std::nullopt;
    GUID g;
    uint32_t v = 0;
    if (!detail::ReadHex(text, 1, 8, v)) return std::nullopt;
    g.Data1 = v;
    if (!detail::ReadHex(text, 10, 4, v)) return std::nullopt;
    g.Data2 = static_cast<uint16_t>(v);
    if (!detail::ReadHex(text, 15, 4, v)) return std::nullopt;
    g.Data3 = static_cast<uint16_t>(v);
    constexpr size_t bytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (size_t i = 0; i < 8; ++i) {
        if (!detail::ReadHex(text, bytes[i], 2, v)) return std::nullopt;
        g.Data4[i] = static_cast<uint8_t>(v);
    }
    return g;
}

// ---------------------------------------------------------------------------------------------------------------
// Result codes: negative values are failures.

using HRESULT = int32_t;

constexpr HRESULT MakeCode(uint32_t value) { return static_cast<HRESULT>(value); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeCode(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeCode(0x80004002);
inline constexpr HRESULT E_POINTER = MakeCode(0x80004003);
inline constexpr HRESULT E_FAIL = MakeCode(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = MakeCode(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = MakeCode(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = MakeCode(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeCode(0x80070057);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeCode(0x80020003);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeCode(0x80020006);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeCode(0x80020005);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeCode(0x8002000E);
inline constexpr HRESULT DISP_E_BADINDEX = MakeCode(0x8002000B);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeCode(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeCode(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeCode(0x80040154);
inline constexpr HRESULT REGDB_E_WRITEREGDB = MakeCode(0x80040151);
inline constexpr HRESULT REGDB_E_READREGDB = MakeCode(0x80040150);
inline constexpr HRESULT SELFREG_E_TYPELIB = MakeCode(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = MakeCode(0x80040201);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeCode(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeCode(0x800401F9);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// "0x80040154", for messages.
std::string FormatResult(HRESULT hr);

// ---------------------------------------------------------------------------------------------------------------
// Error descriptions: one per thread, the description of the last failure. Every failing call of this layer sets
// it, and servers set theirs with SetErrorDescription; it is meaningful right after a call that failed.

std::string LastErrorDescription();
void SetErrorDescription(std::string description);

// ---------------------------------------------------------------------------------------------------------------
// Interfaces. The destructors are protected and not virtual so that the table of operations holds exactly the
// declared operations, in declaration order: the slots are part of the binary contract between client and server.

inline constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// A value passed through IDispatch::Invoke. An Unknown result carries a reference that the caller releases.
struct Variant {
    enum class Kind : uint16_t { Empty, Int16, Int16Ref, Int32, Unknown };
    Kind kind = Kind::Empty;
    union {
        int16_t int16;
        int16_t* int16Ref;
        int32_t int32;
        IUnknown* unknown = nullptr;
    };
};

// Arguments of an Invoke call, in the order of the operation's parameters.
struct DispParams {
    Variant* args = nullptr;
    uint32_t count = 0;
};

inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;

// The late-bound half of a dual interface: its own operations follow these seven slots.
struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, uint32_t lcid, IUnknown** typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(const GUID& iid, const char* const* names, uint32_t count, uint32_t lcid,
                                  int32_t* dispIds) = 0;
    virtual HRESULT Invoke(int32_t dispId, const GUID& iid, uint32_t lcid, uint16_t flags, DispParams* params,
                           Variant* result, uint32_t* argError) = 0;

protected:
    ~IDispatch() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// ---------------------------------------------------------------------------------------------------------------
// Owning interface pointer.

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference to p.
    explicit ComPtr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(const ComPtr& other) {
        if (this != &other) ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    ~ComPtr() { Reset(); }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // For out parameters: releases what is held and gives the slot to be filled with a new reference.
    T** Put() {
        Reset();
        return &p_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    T** operator&() { return Put(); }

    void Reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    // Takes over a reference the caller owns.
    void Attach(T* p) {
        Reset();
        p_ = p;
    }
    // Gives the reference to the caller, who then owns it.
    [[nodiscard]] T* Detach() { return std::exchange(p_, nullptr); }
    void Swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

    template <class U>
    HRESULT As(const GUID& iid, ComPtr<U>& out) const {
        if (!p_) return E_POINTER;
        return p_->QueryInterface(iid, out.PutVoid());
    }

private:
    T* p_ = nullptr;
};

// ---------------------------------------------------------------------------------------------------------------
// Creation, registration, unloading.

// Looks the class up in the registry, loads its server library, takes the class factory from DllGetClassObject,
// creates the object and asks it for iid. On failure *out is null and LastErrorDescription() says what failed.
HRESULT CreateInstance(const GUID& clsid, const GUID& iid, void** out);

// Unloads every server library loaded by CreateInstance whose DllCanUnloadNow answers S_OK.
void FreeUnusedLibraries();

// Load a server library and call its DllRegisterServer / DllUnregisterServer.
HRESULT RegisterServer(const std::string& libraryPath);
HRESULT UnregisterServer(const std::string& libraryPath);

// The signatures of the server exports (declared extern "C" by each server).
using DllGetClassObjectFn = HRESULT(const GUID& clsid, const GUID& iid, void** out);
using DllCanUnloadNowFn = HRESULT();
using DllRegisterServerFn = HRESULT();
using DllUnregisterServerFn = HRESULT();

}  // namespace com
