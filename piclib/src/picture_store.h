// The picture objects and the store that decodes the library's 453 built-in JPEG pictures.
#pragma once

#include <omblet/omblet.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace omblet {

// The JPEG bytes of picture index (1 to PictureCount), as built into the library.
std::span<const unsigned char> EmbeddedPicture(int index);

// References to pictures held outside the library; while there are any, the library must stay loaded.
std::atomic<long>& HandedOutPictureReferences();

// The pixels of all pictures of one store, in one allocation. Pictures share it, so that a picture stays valid
// after its store has gone; the last one to go frees it.
class PixelBlock {
public:
    // A block of at least `pixels` pixels, with the caller's reference; null when out of memory.
    static PixelBlock* Create(size_t pixels);
    uint32_t* Data() const { return data_; }
    void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release();

private:
    explicit PixelBlock(uint32_t* data) : data_(data) {}
    ~PixelBlock();
    uint32_t* data_;
    std::atomic<uint32_t> refs_{1};
};

class Picture final : public IPicture {
public:
    // Takes a reference to the block that holds its pixels.
    Picture(int32_t width, int32_t height, const uint32_t* pixels, PixelBlock* block);

    com::HRESULT QueryInterface(const com::GUID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    const uint32_t* Pixels() const override { return pixels_; }

    // The store's own reference, which HandedOutPictureReferences does not count.
    void ReleaseStoreReference();

private:
    ~Picture();
    uint32_t Drop();

    std::atomic<uint32_t> refs_{1};
    int32_t width_;
    int32_t height_;
    const uint32_t* pixels_;
    PixelBlock* block_;
};

// All pictures of the library, decoded once.
class PictureStore {
public:
    // Decodes every built-in picture; on failure gives null and says why in *error.
    static std::unique_ptr<PictureStore> Create(std::string* error);
    ~PictureStore();
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;

    // The store's picture for index 1 to PictureCount (not a new reference); null for any other index.
    Picture* Get(int index) const {
        return index >= 1 && index <= PictureCount ? pictures_[static_cast<size_t>(index - 1)] : nullptr;
    }

private:
    PictureStore() = default;
    std::array<Picture*, PictureCount> pictures_{};
};

}  // namespace omblet
