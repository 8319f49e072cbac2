// The interface of the Omblet skill picture library (libomblet.so). Clients include this header and create the
// class ZethTamsel by its class identifier through the component layer; they never link the library.
//
//   com::ComPtr<omblet::_ZethTamsel> pics;
//   com::CreateInstance(omblet::CLSID_ZethTamsel, omblet::IID__ZethTamsel, pics.PutVoid());
//   int16_t index = 42;
//   com::ComPtr<omblet::IPicture> picture;
//   pics->GetPic(&index, picture.Put());
#pragma once

#include <com/com.h>

#include <cstdint>

namespace omblet {

// Type library Omblet, version 1.0, language neutral.
inline constexpr com::GUID LIBID_Omblet = {0xFB256025, 0xFA1D, 0x423E, {0xB2, 0x3B, 0x63, 0x19, 0xAE, 0x00, 0x52, 0x8C}};
inline constexpr uint16_t LIBID_Omblet_Major = 1;
inline constexpr uint16_t LIBID_Omblet_Minor = 0;

// The class ZethTamsel ("Omblet.ZethTamsel", apartment-threaded) and its default interface _ZethTamsel.
inline constexpr com::GUID CLSID_ZethTamsel = {0x6508392F, 0xE55A, 0x471E, {0xA3, 0x9D, 0xFF, 0x85, 0x04, 0x5C, 0xCF, 0xFC}};
inline constexpr com::GUID IID__ZethTamsel = {0x75D962EA, 0xA8F6, 0x4DFE, {0xB3, 0xC7, 0x48, 0xE1, 0x9A, 0x8B, 0xF8, 0xC2}};

// The picture objects that GetPic hands out.
inline constexpr com::GUID IID_IPicture = {0xB105EC47, 0x9789, 0x4922, {0xAF, 0xC6, 0xFD, 0x6F, 0xC9, 0x02, 0x17, 0x7E}};

inline constexpr int32_t DISPID_GetPic = 0x60030000;

// Pictures 1 to PictureCount exist, one per skill record position.
inline constexpr int16_t PictureCount = 453;

// A decoded picture; valid while any reference to it lives.
struct IPicture : com::IUnknown {
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Width() * Height() pixels, row-major, each 0xAARRGGBB with alpha 0xFF: the layout of QImage::Format_RGB32.
    virtual const uint32_t* Pixels() const = 0;

protected:
    ~IPicture() = default;
};

// Dual interface: the seven IUnknown and IDispatch slots, then GetPic.
struct _ZethTamsel : com::IDispatch {
    // Gives a new reference to the picture of skill record position *DBIndex (1 to 453); *DBIndex is left as it is.
    // Any other index fails with DISP_E_BADINDEX, *result null and an error description.
    virtual com::HRESULT GetPic(int16_t* DBIndex, IPicture** result) = 0;

protected:
    ~_ZethTamsel() = default;
};

}  // namespace omblet
