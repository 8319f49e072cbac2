// The picture library through the component layer, as the planner uses it, plus the server's own exports.

#include "temp_registry.h"

#include <com/com.h>
#include <omblet/omblet.h>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using com::ComPtr;
using namespace omblet;

namespace {

// Tests the picture library from inside one process. The OmbletTest fixture registers it and
// creates an object before each test, and Create and Get supply further objects and pictures.
// Pixels are compared with the committed JPEG files, which DecodeCommitted decodes without the
// library. The other fixture tests cover bad indexes, lifetimes, the store each thread has, the
// conditions for unloading and calls by name. Two tests need no registration: one checks the order
// of the virtual functions, the other reads the version text from the ELF file and through an
// exported function.
std::vector<unsigned char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One uint32_t per pixel, row after row without padding.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// The committed picture file, decoded straight with turbojpeg.
Decoded DecodeCommitted(int index) {
    char name[16];
    // Three digits with leading zeros: index 1 reads 001.jpg.
    std::snprintf(name, sizeof name, "%03d.jpg", index);
    const auto jpeg = ReadBytes(fs::path(PICTURES_DIR) / name);
    Decoded out;
    tjhandle tj = tjInitDecompress();
    int subsampling = 0, colourspace = 0;
    // The header has to be read first, because the pixel buffer is sized from it.
    EXPECT_EQ(tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &out.width, &out.height, &subsampling, &colourspace), 0);
    EXPECT_EQ(colourspace, TJCS_YCbCr) << name << " is not a colour JPEG";
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    // The 0 after the width is the pitch and means rows without gaps. On a little-endian machine
    // the bytes B, G, R, A read as 0xAARRGGBB, the layout the pixel checks below rely on.
    EXPECT_EQ(tjDecompress2(tj, jpeg.data(), jpeg.size(), reinterpret_cast<unsigned char*>(out.pixels.data()),
                            out.width, 0, out.height, TJPF_BGRA, 0),
              0);
    tjDestroy(tj);
    return out;
}

// The library is registered in a registry of the test's own and created by class identifier.
class OmbletTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration must come before Create, which finds the library through the class
        // identifier in the registry.
        ASSERT_EQ(com::RegisterServer(OMBLET_PATH), com::S_OK) << com::LastErrorDescription();
        pics = Create();
        ASSERT_TRUE(pics);
    }

    // ASSERT can't be used in a function that returns a value, so a failure is recorded with
    // EXPECT and an empty pointer comes back. Callers have to test it before use.
    static ComPtr<_ZethTamsel> Create() {
        ComPtr<_ZethTamsel> object;
        EXPECT_EQ(com::CreateInstance(CLSID_ZethTamsel, IID__ZethTamsel, object.PutVoid()), com::S_OK)
            << com::LastErrorDescription();
        return object;
    }

    // index is a copy, so the address given to GetPic is that of a local and the caller's variable
    // stays untouched.
    static ComPtr<IPicture> Get(_ZethTamsel* from, int16_t index) {
        ComPtr<IPicture> picture;
        EXPECT_EQ(from->GetPic(&index, picture.Put()), com::S_OK) << index << ": " << com::LastErrorDescription();
        return picture;
    }

    // Declared before pics so that it is destroyed after it: members go in reverse order, and the
    // object is released while the registry still stands.
    TempRegistry reg;
    ComPtr<_ZethTamsel> pics;
};

TEST_F(OmbletTest, FirstAndLastPictureMatchTheCommittedFiles) {
    // Both values have to be int16_t for the braced list to have a single element type.
    for (int16_t index : {int16_t{1}, PictureCount}) {
        SCOPED_TRACE(index);
        const ComPtr<IPicture> picture = Get(pics.Get(), index);
        ASSERT_TRUE(picture);
        const Decoded expected = DecodeCommitted(index);
        // The sizes are asserted before memcmp, which reads count pixels from both buffers.
        ASSERT_EQ(picture->Width(), expected.width);
        ASSERT_EQ(picture->Height(), expected.height);
        const size_t count = expected.pixels.size();
        EXPECT_EQ(std::memcmp(picture->Pixels(), expected.pixels.data(), count * sizeof(uint32_t)), 0);
        // The top byte is alpha, and every pixel has to be opaque.
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(picture->Pixels()[i] >> 24, 0xFFu) << "pixel " << i;
    }
}

TEST_F(OmbletTest, EveryPositionHasAButtonSizedColourPicture) {
    int standard = 0;
    for (int16_t index = 1; index <= PictureCount; ++index) {
        const ComPtr<IPicture> picture = Get(pics.Get(), index);
        ASSERT_TRUE(picture);
        EXPECT_GE(picture->Width(), 34) << index;
        EXPECT_LE(picture->Width(), 37) << index;
        EXPECT_GE(picture->Height(), 48) << index;
        EXPECT_LE(picture->Height(), 52) << index;
        // 36 by 50 is the usual size; more than three quarters of the pictures must have it, while
        // the others may differ within the limits above.
        if (picture->Width() == 36 && picture->Height() == 50) ++standard;
        // Not grey: somewhere red, green and blue differ (the family's background).
        const uint32_t p = picture->Pixels()[static_cast<size_t>(picture->Width()) * 2 + 2];
        // p is the pixel in column 2 of row 2, at offset 74 in a picture 36 wide. It counts as
        // grey only when red and green both equal blue.
        EXPECT_FALSE(((p >> 16) & 0xFF) == (p & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF)) << index;
    }
    EXPECT_GT(standard, PictureCount * 3 / 4);
}

TEST_F(OmbletTest, IndexOutsideTheStoreFailsAndLeavesItUsable) {
    // The values just below and just above the valid range, then a negative one and the two ends
    // of the type.
    for (int16_t bad : {int16_t{0}, int16_t{454}, int16_t{-1}, int16_t{INT16_MIN}, int16_t{INT16_MAX}}) {
        SCOPED_TRACE(bad);
        int16_t index = bad;
        // A pointer that is not null to begin with shows that GetPic itself clears it on failure.
        // It is a raw pointer because a ComPtr would try to release the made-up address.
        IPicture* picture = reinterpret_cast<IPicture*>(0x1);
        const com::HRESULT hr = pics->GetPic(&index, &picture);
        EXPECT_TRUE(com::FAILED(hr));
        EXPECT_EQ(hr, com::DISP_E_BADINDEX);
        EXPECT_EQ(picture, nullptr);
        // The index is passed by address, yet a failed call must not change it.
        EXPECT_EQ(index, bad);
        EXPECT_NE(com::LastErrorDescription().find("Index out of bounds"), std::string::npos)
            << com::LastErrorDescription();
        // After each failure a valid index must still give a picture.
        EXPECT_TRUE(Get(pics.Get(), 5));
    }
    int16_t index = 5;
    // A null argument is reported as E_POINTER, whichever of the two it is.
    EXPECT_EQ(pics->GetPic(&index, nullptr), com::E_POINTER);
    IPicture* picture = nullptr;
    EXPECT_EQ(pics->GetPic(nullptr, &picture), com::E_POINTER);
}

TEST_F(OmbletTest, SameIndexGivesSamePictureThatOutlivesOneReference) {
    int16_t index = 77;
    ComPtr<IPicture> first = Get(pics.Get(), index);
    ComPtr<IPicture> second = Get(pics.Get(), index);
    EXPECT_EQ(index, 77);
    ASSERT_EQ(first.Get(), second.Get());
    // Copied while both references live, to compare with after the first one and the object are
    // gone.
    const std::vector<uint32_t> copy(first->Pixels(), first->Pixels() + first->Width() * first->Height());
    first.Reset();
    pics.Reset();  // nor does the object's end take the picture away
    ASSERT_EQ(static_cast<size_t>(second->Width() * second->Height()), copy.size());
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), second->Pixels()));

    ComPtr<IPicture> asPicture;
    ComPtr<com::IUnknown> asUnknown;
    EXPECT_EQ(second.As(IID_IPicture, asPicture), com::S_OK);
    EXPECT_EQ(second.As(com::IID_IUnknown, asUnknown), com::S_OK);
    // The picture is a separate object from the one that hands it out and doesn't answer for that
    // one's interface.
    EXPECT_EQ(second.As(IID__ZethTamsel, asUnknown), com::E_NOINTERFACE);
}

TEST_F(OmbletTest, ObjectsOfOneThreadShareOneStoreAndAnotherThreadHasItsOwn) {
    // Holding the picture keeps its address from being reused, so a second store could not hand out the same one.
    const ComPtr<IPicture> held = Get(pics.Get(), 10);
    // From here on no object exists until the loop makes one, so the same address coming back
    // shows that the store is not tied to an object.
    pics.Reset();
    for (int i = 0; i < 3; ++i) {
        ComPtr<_ZethTamsel> another = Create();
        ASSERT_TRUE(another);
        EXPECT_EQ(Get(another.Get(), 10).Get(), held.Get());
    }

    ComPtr<IPicture> fromThread;
    // ASSERT inside the lambda leaves only the lambda; the check of fromThread after the join then
    // ends the test. Joining at once also means that fromThread is never touched by two threads
    // together.
    std::thread([&] {
        ComPtr<_ZethTamsel> object = Create();
        ASSERT_TRUE(object);
        fromThread = Get(object.Get(), 10);
    }).join();
    // The thread's store went with the thread; the picture it handed out lives on with its pixels.
    ASSERT_TRUE(fromThread);
    // Both pictures are alive, so different addresses prove that they are two pictures, though
    // with equal pixels.
    EXPECT_NE(fromThread.Get(), held.Get());
    ASSERT_EQ(fromThread->Width(), held->Width());
    ASSERT_EQ(fromThread->Height(), held->Height());
    EXPECT_EQ(std::memcmp(fromThread->Pixels(), held->Pixels(), sizeof(uint32_t) * held->Width() * held->Height()), 0);
}

TEST_F(OmbletTest, CanUnloadOnlyWhenNoObjectPictureOrLockLives) {
    // RTLD_NOLOAD gives a handle only if the library is already loaded, as it is once the fixture
    // has created its object. The handle counts as a reference, which dlclose at the end gives
    // back.
    void* lib = dlopen(OMBLET_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    auto canUnload = reinterpret_cast<com::DllCanUnloadNowFn*>(dlsym(lib, "DllCanUnloadNow"));
    auto getClassObject = reinterpret_cast<com::DllGetClassObjectFn*>(dlsym(lib, "DllGetClassObject"));
    ASSERT_TRUE(canUnload && getClassObject);

    EXPECT_EQ(canUnload(), com::S_FALSE);  // the fixture's object
    ComPtr<IPicture> picture = Get(pics.Get(), 3);
    pics.Reset();
    EXPECT_EQ(canUnload(), com::S_FALSE);  // a picture handed out
    picture.Reset();
    EXPECT_EQ(canUnload(), com::S_OK);

    ComPtr<com::IClassFactory> factory;
    ASSERT_EQ(getClassObject(CLSID_ZethTamsel, com::IID_IClassFactory, factory.PutVoid()), com::S_OK);
    EXPECT_EQ(canUnload(), com::S_FALSE);  // a factory reference
    // The lock is held by the library and not by this factory: it still counts after the factory
    // is released, and a newly fetched factory can undo it.
    ASSERT_EQ(factory->LockServer(true), com::S_OK);
    factory.Reset();
    EXPECT_EQ(canUnload(), com::S_FALSE);  // the lock alone
    ASSERT_EQ(getClassObject(CLSID_ZethTamsel, com::IID_IClassFactory, factory.PutVoid()), com::S_OK);
    // Balances the earlier LockServer(true); without it the library would never again report that
    // it can be unloaded.
    ASSERT_EQ(factory->LockServer(false), com::S_OK);

    ComPtr<_ZethTamsel> fresh;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID__ZethTamsel, fresh.PutVoid()), com::S_OK);
    // An outer object asks for aggregation, which the factory refuses. Neither this failure nor
    // the next may leave a reference behind, since the library has to be free to unload a few
    // lines below.
    EXPECT_EQ(factory->CreateInstance(fresh.Get(), com::IID_IUnknown, picture.PutVoid()), com::CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, com::IID_IClassFactory, picture.PutVoid()), com::E_NOINTERFACE);
    fresh.Reset();
    factory.Reset();
    EXPECT_EQ(canUnload(), com::S_OK);

    void* out = nullptr;
    // An interface identifier in place of a class identifier stands for a class the library
    // doesn't have.
    EXPECT_EQ(getClassObject(IID__ZethTamsel, com::IID_IClassFactory, &out), com::CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    dlclose(lib);
}

// Clients call through the table of operations, so its slots are part of the contract: GetPic must be the eighth,
// after IUnknown's three and IDispatch's four. (The Itanium C++ ABI encodes a virtual member pointer as 1 + the
// byte offset of its slot.)
template <class F>
size_t SlotOf(F member) {
    // A member pointer takes two words in this ABI, the function and an adjustment of the object's
    // address. Only the first is needed.
    static_assert(sizeof(F) == 2 * sizeof(uintptr_t));
    uintptr_t encoded;
    std::memcpy(&encoded, &member, sizeof encoded);
    // For GetPic the word is 57, that is 1 + 7 * 8 with pointers of 8 bytes, and (57 - 1) / 8
    // gives slot 7.
    return (encoded - 1) / sizeof(void*);
}

TEST(OmbletLayout, GetPicIsTheEighthSlot) {
    EXPECT_EQ(SlotOf(&_ZethTamsel::QueryInterface), 0u);
    EXPECT_EQ(SlotOf(&_ZethTamsel::Release), 2u);
    EXPECT_EQ(SlotOf(&_ZethTamsel::GetTypeInfoCount), 3u);
    EXPECT_EQ(SlotOf(&_ZethTamsel::Invoke), 6u);
    EXPECT_EQ(SlotOf(&_ZethTamsel::GetPic), 7u);
    // A picture has its own table; Pixels comes two places after the three functions of IUnknown.
    EXPECT_EQ(SlotOf(&IPicture::Pixels), 5u);
}

TEST_F(OmbletTest, LateBoundGetPicGivesTheSamePicture) {
    // Lower case on purpose: names are matched without regard to case.
    const char* names[] = {"getpic"};
    int32_t id = 0;
    ASSERT_EQ(pics->GetIDsOfNames(com::IID_IUnknown, names, 1, 0, &id), com::S_OK);
    EXPECT_EQ(id, DISPID_GetPic);
    const char* unknown[] = {"GetPicture"};
    EXPECT_EQ(pics->GetIDsOfNames(com::IID_IUnknown, unknown, 1, 0, &id), com::DISP_E_UNKNOWNNAME);

    int16_t index = 12;
    com::Variant arg;
    arg.kind = com::Variant::Kind::Int16Ref;
    // The argument refers to index rather than holding its value, so setting index to 0 further
    // down changes the next call without new parameters.
    arg.int16Ref = &index;
    com::DispParams params{&arg, 1};
    com::Variant result;
    ASSERT_EQ(pics->Invoke(DISPID_GetPic, com::IID_IUnknown, 0, com::DISPATCH_METHOD, &params, &result, nullptr),
              com::S_OK);
    ASSERT_EQ(result.kind, com::Variant::Kind::Unknown);
    ComPtr<com::IUnknown> late;
    // Attach takes over the reference that Invoke put in result, rather than adding another.
    late.Attach(result.unknown);
    ComPtr<IPicture> early = Get(pics.Get(), 12);
    // Both sides are compared as IUnknown pointers, since a COM object is identified by its
    // IUnknown address.
    EXPECT_EQ(static_cast<com::IUnknown*>(early.Get()), late.Get());

    index = 0;
    EXPECT_EQ(pics->Invoke(DISPID_GetPic, com::IID_IUnknown, 0, com::DISPATCH_METHOD, &params, &result, nullptr),
              com::DISP_E_BADINDEX);
    arg.kind = com::Variant::Kind::Int32;
    // 99 can't be a valid position, so the 0 checked below must have been written by Invoke: it is
    // the index of the argument with the wrong type.
    uint32_t argError = 99;
    EXPECT_EQ(pics->Invoke(DISPID_GetPic, com::IID_IUnknown, 0, com::DISPATCH_METHOD, &params, &result, &argError),
              com::DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argError, 0u);
    EXPECT_EQ(pics->Invoke(DISPID_GetPic + 1, com::IID_IUnknown, 0, com::DISPATCH_METHOD, &params, &result, nullptr),
              com::DISP_E_MEMBERNOTFOUND);
    // Starts at 1 so that the 0, meaning no type information, must come from the call.
    uint32_t count = 1;
    EXPECT_EQ(pics->GetTypeInfoCount(&count), com::S_OK);
    EXPECT_EQ(count, 0u);
}

// The version information, read back from the file and through the library's accessor.
TEST(OmbletFile, CarriesItsVersionInformation) {
    const auto file = ReadBytes(OMBLET_PATH);
    // The file must be large enough for the ELF header before it is copied out.
    ASSERT_GE(file.size(), sizeof(Elf64_Ehdr));
    Elf64_Ehdr header;
    std::memcpy(&header, file.data(), sizeof header);
    ASSERT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
    // The whole section table must lie within the file, since section() reads from it without a
    // check of its own.
    ASSERT_LE(header.e_shoff + static_cast<size_t>(header.e_shnum) * sizeof(Elf64_Shdr), file.size());
    auto section = [&](size_t i) {
        Elf64_Shdr s;
        // Copied rather than read through a cast pointer, as the bytes in the buffer need not be
        // aligned for the struct.
        std::memcpy(&s, file.data() + header.e_shoff + i * sizeof(Elf64_Shdr), sizeof s);
        return s;
    };
    // This section holds the names of all the others; sh_name is an offset into it.
    const Elf64_Shdr names = section(header.e_shstrndx);
    std::string text;
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr s = section(i);
        if (std::strcmp(reinterpret_cast<const char*>(file.data() + names.sh_offset + s.sh_name), ".omblet_version") == 0)
            text.assign(reinterpret_cast<const char*>(file.data() + s.sh_offset), s.sh_size);
    }
    ASSERT_FALSE(text.empty()) << "no .omblet_version section";
    for (const char* field : {"FileVersion=1.0.0.0", "VersionText=1.00", "Comments=For use with Varnek's Zeth Brevik",
                              "OLESelfRegister="})
        EXPECT_NE(text.find(std::string(field) + '\0'), std::string::npos) << field;

    void* lib = dlopen(OMBLET_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using VersionFn = const char*(const char*);
    auto info = reinterpret_cast<VersionFn*>(dlsym(lib, "OmbletVersionInfo"));
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info("FileVersion"), "1.0.0.0");
    EXPECT_STREQ(info("VersionText"), "1.00");
    EXPECT_STREQ(info("Comments"), "For use with Varnek's Zeth Brevik");
    // "File" is only the start of a key, so keys must match in full. An unknown key and a null one
    // both give null.
    EXPECT_EQ(info("File"), nullptr);
    EXPECT_EQ(info(nullptr), nullptr);
    // Only the server's own entry points leave the library.
    EXPECT_EQ(dlsym(lib, "_ZN3com19SetErrorDescriptionENSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"), nullptr);
    dlclose(lib);
}

}  // namespace
