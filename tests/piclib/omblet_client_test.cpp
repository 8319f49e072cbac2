// A client as the planner is one: it links only the component layer and includes the library's interface header.
// Registration, creation by class identifier, unregistration, and a registry entry left behind by a removed build.

#include "temp_registry.h"

#include <com/com.h>
#include <com/registry.h>
#include <omblet/omblet.h>

#include <gtest/gtest.h>

using com::ComPtr;
using namespace omblet;

namespace {

// Follows the library through registration, use and removal. The first test registers it in a
// temporary registry, reads back the class, type library and interface entries, creates an object
// and gets a picture, then unregisters and checks that the entries are gone. The second writes a
// class entry by hand for a file that does not exist. Together they keep two failures apart: a
// class that is not registered, and one whose library cannot be found. TempRegistry comes first in
// each test, before anything is registered.
TEST(OmbletClient, RegisterCreateUnregister) {
    TempRegistry reg;
    ASSERT_EQ(com::RegisterServer(OMBLET_PATH), com::S_OK) << com::LastErrorDescription();

    const auto cls = com::registry::ReadClass(CLSID_ZethTamsel);
    ASSERT_TRUE(cls);
    // The stored path is absolute with symbolic links resolved, so OMBLET_PATH has to be made
    // canonical before the two can match.
    EXPECT_EQ(cls->serverPath, std::filesystem::canonical(OMBLET_PATH).string());
    EXPECT_EQ(cls->threadingModel, "Apartment");
    EXPECT_EQ(cls->progId, "Omblet.ZethTamsel");
    EXPECT_EQ(cls->typeLib, LIBID_Omblet);
    EXPECT_EQ(com::registry::ClassFromProgID("Omblet.ZethTamsel"), CLSID_ZethTamsel);
    const auto lib = com::registry::ReadTypeLib(LIBID_Omblet);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->name, "Omblet");
    EXPECT_EQ(lib->majorVersion, 1);
    EXPECT_EQ(lib->minorVersion, 0);
    EXPECT_EQ(lib->lcid, 0u);
    // The type library entry points at the server file itself.
    EXPECT_EQ(lib->path, cls->serverPath);
    const auto iface = com::registry::ReadInterface(IID__ZethTamsel);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->proxyStub, "TypeLib");
    EXPECT_EQ(iface->typeLib, LIBID_Omblet);

    {
        // The inner block releases the object, the picture and the dispatch pointer before the
        // library is unregistered.
        ComPtr<_ZethTamsel> pics;
        ASSERT_EQ(com::CreateInstance(CLSID_ZethTamsel, IID__ZethTamsel, pics.PutVoid()), com::S_OK)
            << com::LastErrorDescription();
        // GetPic takes the index by address, so a literal won't do.
        int16_t index = 1;
        ComPtr<IPicture> picture;
        ASSERT_EQ(pics->GetPic(&index, picture.Put()), com::S_OK) << com::LastErrorDescription();
        EXPECT_GT(picture->Width(), 0);
        EXPECT_GT(picture->Height(), 0);
        ComPtr<com::IDispatch> dispatch;
        EXPECT_EQ(pics.As(com::IID_IDispatch, dispatch), com::S_OK);
    }

    ASSERT_EQ(com::UnregisterServer(OMBLET_PATH), com::S_OK) << com::LastErrorDescription();
    EXPECT_FALSE(com::registry::ReadClass(CLSID_ZethTamsel));
    EXPECT_FALSE(com::registry::ReadTypeLib(LIBID_Omblet));
    EXPECT_FALSE(com::registry::ReadInterface(IID__ZethTamsel));
    // The lookup by name must go too, or it would still lead to a class that no longer has an
    // entry.
    EXPECT_FALSE(com::registry::ClassFromProgID("Omblet.ZethTamsel"));

    ComPtr<_ZethTamsel> pics;
    EXPECT_EQ(com::CreateInstance(CLSID_ZethTamsel, IID__ZethTamsel, pics.PutVoid()), com::REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(pics);
    EXPECT_NE(com::LastErrorDescription().find("not registered"), std::string::npos) << com::LastErrorDescription();
    // The message has to carry the class identifier, so that a user can tell which class is
    // missing.
    EXPECT_NE(com::LastErrorDescription().find(CLSID_ZethTamsel.ToString()), std::string::npos);
}

TEST(OmbletClient, EntryOfARemovedLibraryNamesItsPath) {
    TempRegistry reg;
    // A path in a folder that this test never creates.
    const std::string gone = (reg.root() / "old-build" / "bin" / "libomblet.so").string();
    ASSERT_EQ(com::registry::WriteClass({CLSID_ZethTamsel, "ZethTamsel", gone, "Apartment", "Omblet.ZethTamsel",
                                         LIBID_Omblet}),
              com::S_OK);
    ComPtr<_ZethTamsel> pics;
    // The class entry is found but its file is not, hence a different code from
    // REGDB_E_CLASSNOTREG.
    EXPECT_EQ(com::CreateInstance(CLSID_ZethTamsel, IID__ZethTamsel, pics.PutVoid()), com::CO_E_DLLNOTFOUND);
    EXPECT_FALSE(pics);
    EXPECT_NE(com::LastErrorDescription().find(gone), std::string::npos) << com::LastErrorDescription();
}

}  // namespace
