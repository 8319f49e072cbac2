// The interface and identifiers of the test server library (fake_server.cpp).
#pragma once

#include <com/com.h>

inline constexpr com::GUID CLSID_FakeCounter = *com::GUID::Parse("{0D7E6A51-3C42-4F7B-9E1A-6B2C1D0F4A11}");
// A class that the server's DllGetClassObject refuses, with a description of its own.
inline constexpr com::GUID CLSID_FakeRefused = *com::GUID::Parse("{0D7E6A51-3C42-4F7B-9E1A-6B2C1D0F4A12}");
inline constexpr com::GUID IID_IFakeCounter = *com::GUID::Parse("{0D7E6A51-3C42-4F7B-9E1A-6B2C1D0F4A13}");

struct IFakeCounter : com::IUnknown {
    virtual int32_t Next() = 0;

protected:
    ~IFakeCounter() = default;
};
