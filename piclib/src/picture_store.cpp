#include "picture_store.h"

#include <turbojpeg.h>

#include <bit>
#include <new>

// The embedded JPEG files, one after another, and where each starts (PictureCount + 1 offsets, the last being the
// end of the data); written by the build from piclib/pictures.
extern "C" {
extern const unsigned char omblet_picture_data[];
extern const uint32_t omblet_picture_offsets[];
}

namespace omblet {
namespace {

// 0xAARRGGBB as a 32-bit value in memory order.
constexpr int kPixelFormat = std::endian::native == std::endian::little ? TJPF_BGRA : TJPF_ARGB;

// Our pictures are button-sized; anything far larger means the data is not what we built in.
constexpr int kMaxSide = 1024;

}  // namespace

std::span<const unsigned char> EmbeddedPicture(int index) {
    if (index < 1 || index > PictureCount) return {};
    const uint32_t begin = omblet_picture_offsets[index - 1];
    const uint32_t end = omblet_picture_offsets[index];
    return {omblet_picture_data + begin, end - begin};
}

std::atomic<long>& HandedOutPictureReferences() {
    static std::atomic<long> count{0};
    return count;
}

Picture::Picture(int32_t width, int32_t height, std::unique_ptr<uint32_t[]> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

com::HRESULT Picture::QueryInterface(const com::GUID& iid, void** out) {
    if (!out) return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == IID_IPicture) {
        *out = static_cast<IPicture*>(this);
        AddRef();
        return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
}

uint32_t Picture::AddRef() {
    HandedOutPictureReferences().fetch_add(1, std::memory_order_relaxed);
    return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t Picture::Release() {
    HandedOutPictureReferences().fetch_sub(1, std::memory_order_release);
    return Drop();
}

void Picture::ReleaseStoreReference() { Drop(); }

uint32_t Picture::Drop() {
    const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

std::unique_ptr<PictureStore> PictureStore::Create(std::string* error) {
    std::unique_ptr<PictureStore> store(new (std::nothrow) PictureStore);
    tjhandle decoder = tjInitDecompress();
    if (!store || !decoder) {
        if (decoder) tjDestroy(decoder);
        *error = "out of memory while creating the picture store";
        return nullptr;
    }
    for (int index = 1; index <= PictureCount; ++index) {
        const auto jpeg = EmbeddedPicture(index);
        int width = 0, height = 0, subsampling = 0, colourspace = 0;
        std::string why;
        std::unique_ptr<uint32_t[]> pixels;
        if (tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace) != 0)
            why = tjGetErrorStr2(decoder);
        else if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
            why = "its size " + std::to_string(width) + "x" + std::to_string(height) + " is not a picture's";
        else if (!(pixels = std::unique_ptr<uint32_t[]>(
                       new (std::nothrow) uint32_t[static_cast<size_t>(width) * static_cast<size_t>(height)])))
            why = "out of memory";
        else if (tjDecompress2(decoder, jpeg.data(), jpeg.size(), reinterpret_cast<unsigned char*>(pixels.get()),
                               width, 0, height, kPixelFormat, 0) != 0)
            why = tjGetErrorStr2(decoder);
        Picture* picture = why.empty() ? new (std::nothrow) Picture(width, height, std::move(pixels)) : nullptr;
        if (!picture) {
            *error = "picture " + std::to_string(index) + " of the library could not be decoded: " +
                     (why.empty() ? std::string("out of memory") : why);
            tjDestroy(decoder);
            return nullptr;  // the pictures decoded so far go with the store
        }
        store->pictures_[static_cast<size_t>(index - 1)] = picture;
    }
    tjDestroy(decoder);
    return store;
}

PictureStore::~PictureStore() {
    for (Picture* picture : pictures_)
        if (picture) picture->ReleaseStoreReference();
}

}  // namespace omblet
