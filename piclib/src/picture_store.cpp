#include "picture_store.h"

#include <turbojpeg.h>

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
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

PixelBlock* PixelBlock::Create(size_t pixels) {
    // Filling a few megabytes of fresh memory page by page costs hundreds of page faults; aligned to huge pages and
    // marked for them, the block takes a handful where the system offers transparent huge pages.
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t bytes = std::max<size_t>(pixels, 1) * sizeof(uint32_t);
    const bool huge = bytes >= kHugePage;
    const size_t alignment = huge ? kHugePage : alignof(std::max_align_t);
    const size_t size = (bytes + alignment - 1) / alignment * alignment;
    void* memory = std::aligned_alloc(alignment, size);
    if (!memory) return nullptr;
    if (huge) madvise(memory, size, MADV_HUGEPAGE);  // only a hint: without it the block works the same
    auto* block = new (std::nothrow) PixelBlock(static_cast<uint32_t*>(memory));
    if (!block) std::free(memory);
    return block;
}

void PixelBlock::Release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

PixelBlock::~PixelBlock() { std::free(data_); }

Picture::Picture(int32_t width, int32_t height, const uint32_t* pixels, PixelBlock* block)
    : width_(width), height_(height), pixels_(pixels), block_(block) {
    block_->AddRef();
}

Picture::~Picture() { block_->Release(); }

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
    auto fail = [&](int index, const std::string& why) {
        *error = index ? "picture " + std::to_string(index) + " of the library could not be decoded: " + why : why;
        return nullptr;
    };
    std::unique_ptr<PictureStore> store(new (std::nothrow) PictureStore);
    if (!store) return fail(0, "out of memory while creating the picture store");
    std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), &tjDestroy);
    if (!decoder) return fail(0, "the JPEG decoder could not be started");

    // First the sizes, so that one block can hold every picture.
    struct Size {
        int width = 0, height = 0;
        size_t offset = 0;
    };
    std::array<Size, PictureCount> sizes;
    size_t total = 0;
    for (int index = 1; index <= PictureCount; ++index) {
        const auto jpeg = EmbeddedPicture(index);
        Size& size = sizes[static_cast<size_t>(index - 1)];
        int subsampling = 0, colourspace = 0;
        if (tjDecompressHeader3(decoder.get(), jpeg.data(), jpeg.size(), &size.width, &size.height, &subsampling,
                                &colourspace) != 0)
            return fail(index, tjGetErrorStr2(decoder.get()));
        if (size.width <= 0 || size.height <= 0 || size.width > kMaxSide || size.height > kMaxSide)
            return fail(index, "its size " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                                   " is not a picture's");
        size.offset = total;
        total += static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
    }
    PixelBlock* block = PixelBlock::Create(total);
    if (!block) return fail(0, "out of memory while creating the picture store");
    // The pictures hold the block from here on; this reference goes when the filling is done.
    struct Holder {
        PixelBlock* block;
        ~Holder() { block->Release(); }
    } holder{block};

    for (int index = 1; index <= PictureCount; ++index) {
        const auto jpeg = EmbeddedPicture(index);
        const Size& size = sizes[static_cast<size_t>(index - 1)];
        uint32_t* pixels = block->Data() + size.offset;
        if (tjDecompress2(decoder.get(), jpeg.data(), jpeg.size(), reinterpret_cast<unsigned char*>(pixels),
                          size.width, 0, size.height, kPixelFormat, 0) != 0)
            return fail(index, tjGetErrorStr2(decoder.get()));  // the pictures made so far go with the store
        Picture* picture = new (std::nothrow) Picture(size.width, size.height, pixels, block);
        if (!picture) return fail(index, "out of memory");
        store->pictures_[static_cast<size_t>(index - 1)] = picture;
    }
    return store;
}

PictureStore::~PictureStore() {
    for (Picture* picture : pictures_)
        if (picture) picture->ReleaseStoreReference();
}

}  // namespace omblet
