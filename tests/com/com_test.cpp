/*
 * Exercises the component layer from the outside: GUID text, result codes, per-thread error text,
 * ComPtr, the file-based class registry and object creation through a real shared library. Tests
 * that touch the registry hold a TempRegistry, which points the BREVIK_COM_REGISTRY variable at a
 * fresh folder. The creation tests register the fake server there, or write an entry by hand, then
 * create objects by class id and check when the library is loaded and unloaded. The last test
 * drives the register tool as a child process, which inherits the variable and so works on the
 * same folder.
 */
#include "fake_server.h"
#include "temp_registry.h"

#include <com/com.h>
#include <com/registry.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace com;

namespace {

constexpr GUID kSample = {0x6508392F, 0xE55A, 0x471E, {0xA3, 0x9D, 0xFF, 0x85, 0x04, 0x5C, 0xCF, 0xFC}};
static_assert(GUID::Parse("{6508392f-e55a-471e-a39d-ff85045ccffc}") == kSample);

// Asks the dynamic loader whether the library is already mapped. RTLD_NOLOAD yields a handle only
// for a resident library, so the question itself does not load it. Without the dlclose the extra
// reference would keep the library mapped and spoil later checks.
bool IsLoaded(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);  // RTLD_NOLOAD still counts a reference
    return handle != nullptr;
}

// Returns the whole file as text. A file that cannot be opened gives an empty string, so the
// caller's search for expected text fails rather than this helper.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(Guid, ParsesOnlyTheBracedForm) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"{6508392F-E55A-471E-A39D-FF85045CCFFC}", true},
        {"{6508392f-e55a-471e-a39d-ff85045ccffc}", true},
        {"6508392F-E55A-471E-A39D-FF85045CCFFC", false},    // no braces
        {"{6508392F-E55A-471E-A39D-FF85045CCFF}", false},   // a digit short
        {"{6508392F-E55A-471E-A39D-FF85045CCFFC0}", false}, // a digit over
        {"{6508392G-E55A-471E-A39D-FF85045CCFFC}", false},  // not hex
        {"{6508392F-E55A-471EA-39D-FF85045CCFFC}", false},  // dash moved
        {"{6508392F-E55A-471E-A39D-FF85045CCFF }", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto parsed = GUID::Parse(c.text);
        // Comparing with c.ok covers both directions: accepted text must parse and malformed text
        // must give an empty optional. The text is streamed so that a failure names its row.
        EXPECT_EQ(parsed.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(*parsed, kSample) << c.text;
        }
    }
}

TEST(Guid, FormatsBracedUpperCaseAndRoundTrips) {
    EXPECT_EQ(kSample.ToString(), "{6508392F-E55A-471E-A39D-FF85045CCFFC}");
    // Small values show the zero padding: 0x1 becomes eight digits, 0x2 and 0x3 four each, and the
    // final 0xA byte prints as 0A.
    const GUID small = {0x1, 0x2, 0x3, {0, 0, 0, 0, 0, 0, 0, 0xA}};
    EXPECT_EQ(small.ToString(), "{00000001-0002-0003-0000-00000000000A}");
    EXPECT_EQ(GUID::Parse(small.ToString()), small);
    EXPECT_NE(small, kSample);
}

TEST(Result, CodesAndPredicates) {
    EXPECT_TRUE(SUCCEEDED(S_OK));
    // S_FALSE is a success code although it is not S_OK, so success has to be tested with the
    // predicate and not by comparing with S_OK.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    for (HRESULT hr : {E_FAIL, E_NOINTERFACE, E_POINTER, REGDB_E_CLASSNOTREG, CLASS_E_NOAGGREGATION}) {
        EXPECT_TRUE(FAILED(hr));
        EXPECT_FALSE(SUCCEEDED(hr));
    }
    EXPECT_EQ(FormatResult(REGDB_E_CLASSNOTREG), "0x80040154");
}

// The second thread must start with an empty description and must not disturb the one set here.
TEST(ErrorDescription, IsPerThread) {
    SetErrorDescription("main thread");
    std::string seen = "unset";
    // The join comes before seen is read, so the two threads do not touch it at the same time.
    std::thread([&] {
        seen = LastErrorDescription();
        SetErrorDescription("other thread");
    }).join();
    EXPECT_EQ(seen, "");
    EXPECT_EQ(LastErrorDescription(), "main thread");
}

namespace {
// Counts references to show what ComPtr does with them.
struct Counted final : IUnknown {
    // Starts at 1 for the creator. Release merely counts down and deletes nothing, because the
    // test keeps the object on the stack and reads refs afterwards.
    int refs = 1;
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = this;
        ++refs;
        return S_OK;
    }
    uint32_t AddRef() override { return static_cast<uint32_t>(++refs); }
    uint32_t Release() override { return static_cast<uint32_t>(--refs); }
};
}  // namespace

// Follows the count through each ComPtr operation. The test's own reference accounts for 1, so a
// reading of 2 means that one pointer holds the object.
TEST(ComPtr, OwnsExactlyOneReference) {
    Counted object;  // starts with the test's own reference
    {
        ComPtr<IUnknown> a(&object);
        EXPECT_EQ(object.refs, 2);
        ComPtr<IUnknown> b = a;  // copy adds
        EXPECT_EQ(object.refs, 3);
        ComPtr<IUnknown> c = std::move(b);  // move does not
        EXPECT_EQ(object.refs, 3);
        EXPECT_FALSE(b);
        c.Reset();
        EXPECT_EQ(object.refs, 2);
        // The assignment goes through a reference to the same pointer, so it is a true
        // self-assignment without being written as a = a. Releasing before adding would be risky
        // here if this were the last reference.
        ComPtr<IUnknown>& alias = a;
        a = alias;  // self-assignment keeps the reference
        EXPECT_EQ(object.refs, 2);
        IUnknown* raw = a.Detach();  // the caller now owns it
        EXPECT_EQ(object.refs, 2);
        c.Attach(raw);  // and hands it back without adding
        EXPECT_EQ(object.refs, 2);
        *c.Put() = nullptr;  // Put releases what was held
        EXPECT_EQ(object.refs, 1);
        ComPtr<IUnknown> d(&object);
        ComPtr<IUnknown> e;
        // As queries the held object and stores the answer in e, adding a reference: the test's
        // own, d's and e's make 3.
        EXPECT_EQ(d.As(IID_IUnknown, e), S_OK);
        EXPECT_EQ(object.refs, 3);
    }
    // c was emptied through Put, a by Detach and b by the move, so leaving the scope releases just
    // d and e, taking 3 down to 1.
    EXPECT_EQ(object.refs, 1);
}

// The order of choice is the registry variable itself, then XDG_DATA_HOME, then HOME. An empty
// registry variable counts as unset.
TEST(RegistryFolder, FollowsTheEnvironment) {
    struct Case {
        const char* own;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/r/own", "/x", "/h", "/r/own"},
        {nullptr, "/x", "/h", "/x/brevik/com-registry"},
        {"", "/x", "/h", "/x/brevik/com-registry"},
        {nullptr, "relative", "/h", "/h/.local/share/brevik/com-registry"},  // XDG ignores relative paths
        {nullptr, nullptr, "/h", "/h/.local/share/brevik/com-registry"},
    };
    TempRegistry restore;  // puts BREVIK_COM_REGISTRY back afterwards
    // TempRegistry restores just its own variable, so the other two are copied here before the
    // loop overwrites them. They are copied into strings because setenv can invalidate the pointer
    // that getenv returned.
    const std::string xdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    // A null value removes the variable while "" sets it to empty text, so the table can tell
    // those two situations apart.
    auto set = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
    for (const auto& c : cases) {
        set("BREVIK_COM_REGISTRY", c.own);
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(registry::Folder(), fs::path(c.expected)) << (c.own ? c.own : "-") << " " << (c.xdg ? c.xdg : "-");
    }
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    if (xdg.empty()) unsetenv("XDG_DATA_HOME");
}

TEST(Registry, WritesReadsAndRemovesEntries) {
    TempRegistry reg;
    // The same GUID serves as class id and type library id, which is enough to see that both
    // fields survive the trip through the file.
    registry::ClassEntry entry{kSample, "Sample", "/opt/lib/libsample.so", "Apartment", "Sample.Class", kSample};
    ASSERT_EQ(registry::WriteClass(entry), S_OK);
    const auto read = registry::ReadClass(kSample);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->serverPath, "/opt/lib/libsample.so");
    EXPECT_EQ(read->threadingModel, "Apartment");
    EXPECT_EQ(read->progId, "Sample.Class");
    EXPECT_EQ(read->typeLib, kSample);
    EXPECT_EQ(registry::ClassFromProgID("Sample.Class"), kSample);
    // Confirms that the entries went to the temporary folder and that the checks below look in the
    // right place.
    EXPECT_EQ(reg.folder(), *registry::Folder());
    EXPECT_TRUE(fs::exists(reg.folder() / "CLSID" / kSample.ToString()));
    // No temporary files are left beside the entries.
    for (const auto& file : fs::recursive_directory_iterator(reg.folder()))
        EXPECT_NE(file.path().filename().string()[0], '.') << file.path();

    // A programmatic identifier that another class took over stays with that class.
    const GUID other = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // Writing a second class with the same programmatic identifier succeeds and moves the
    // identifier to the newcomer. Removing the first class must then leave it alone, or the lookup
    // of Sample.Class would break for the class that now has it.
    ASSERT_EQ(registry::WriteClass({other, "Other", "/opt/lib/libother.so", "Apartment", "Sample.Class", {}}), S_OK);
    EXPECT_EQ(registry::RemoveClass(kSample), S_OK);
    EXPECT_FALSE(registry::ReadClass(kSample));
    EXPECT_EQ(registry::ClassFromProgID("Sample.Class"), other);
    EXPECT_EQ(registry::RemoveClass(other), S_OK);
    EXPECT_FALSE(registry::ClassFromProgID("Sample.Class"));
    EXPECT_EQ(registry::RemoveClass(other), S_OK);  // nothing left to remove is no failure

    // Type libraries have entries of their own: the classes were removed above, yet this one is
    // written and read back under kSample.
    registry::TypeLibEntry lib{kSample, "Sample", 1, 0, 0, "/opt/lib/libsample.so"};
    ASSERT_EQ(registry::WriteTypeLib(lib), S_OK);
    const auto readLib = registry::ReadTypeLib(kSample);
    ASSERT_TRUE(readLib);
    EXPECT_EQ(readLib->majorVersion, 1);
    EXPECT_EQ(readLib->minorVersion, 0);
    EXPECT_EQ(readLib->path, "/opt/lib/libsample.so");
}

TEST(Registry, RefusesValuesThatWouldEscapeTheEntry) {
    TempRegistry reg;
    // A programmatic identifier names a file: no path separators or other specials.
    for (const char* progId : {"../../evil", "a/b", ".hidden", "with space"}) {
        EXPECT_EQ(registry::WriteClass({kSample, "Sample", "/x.so", "Apartment", progId, {}}), REGDB_E_WRITEREGDB)
            << progId;
        // The description must name the offending field, since the same code is also returned for
        // a line break in the path.
        EXPECT_NE(LastErrorDescription().find("programmatic identifier"), std::string::npos);
    }
    // A line break would add a field of its own.
    EXPECT_EQ(registry::WriteClass({kSample, "Sample", "/x.so\nInprocServer=/evil.so", "Apartment", "", {}}),
              REGDB_E_WRITEREGDB);
    EXPECT_FALSE(registry::ReadClass(kSample));
    // From a subfolder of the registry folder, "../../evil" leads to root()/evil, so that is where
    // an unchecked identifier would have left its file.
    EXPECT_FALSE(fs::exists(reg.root() / "evil"));
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty registry.
class CreateInstanceTest : public ::testing::Test {
protected:
    TempRegistry reg;

    // Writes an entry directly, without loading the library, which lets a test register paths that
    // could not register themselves. A failed ASSERT leaves just this helper and not the calling
    // test.
    void RegisterAt(const GUID& clsid, const std::string& path) {
        ASSERT_EQ(registry::WriteClass({clsid, "Fake", path, "Apartment", "", {}}), S_OK);
    }
};

TEST_F(CreateInstanceTest, CreatesThroughTheRegisteredServerAndUnloadsWhenIdle) {
    // The server writes its own entry from DllRegisterServer, so the path in the registry is the
    // one the loader reports for it.
    ASSERT_EQ(RegisterServer(FAKE_SERVER_PATH), S_OK) << LastErrorDescription();
    ComPtr<IFakeCounter> counter;
    ASSERT_EQ(CreateInstance(CLSID_FakeCounter, IID_IFakeCounter, counter.PutVoid()), S_OK) << LastErrorDescription();
    EXPECT_EQ(counter->Next(), 1);
    ComPtr<IFakeCounter> second;
    ASSERT_EQ(CreateInstance(CLSID_FakeCounter, IID_IFakeCounter, second.PutVoid()), S_OK);
    EXPECT_NE(second.Get(), counter.Get());  // each creation is a new object
    EXPECT_EQ(second->Next(), 1);

    FreeUnusedLibraries();  // objects alive: the library stays
    EXPECT_TRUE(IsLoaded(FAKE_SERVER_PATH));
    EXPECT_EQ(counter->Next(), 2);
    // Both objects must be released before the next call: while the server counts a live object
    // its DllCanUnloadNow answers S_FALSE.
    counter.Reset();
    second.Reset();
    FreeUnusedLibraries();
    EXPECT_FALSE(IsLoaded(FAKE_SERVER_PATH));

    // It loads again on demand.
    ASSERT_EQ(CreateInstance(CLSID_FakeCounter, IID_IFakeCounter, counter.PutVoid()), S_OK);
    counter.Reset();
    FreeUnusedLibraries();
}

// Each row causes one failure and checks the code, the cleared output pointer and a description
// that names both the cause and the class.
TEST_F(CreateInstanceTest, EachFailureSaysWhatFailed) {
    const std::string missing = (reg.root() / "gone" / "libfake.so").string();
    const std::string broken = (reg.root() / "libbroken.so").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before any
    // load is tried.
    std::ofstream(broken) << "not a library\n";
    const GUID unknownIid = {0xDEADBEEF, 0, 0, {}};
    const GUID unregistered = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

    struct Case {
        const char* name;
        GUID clsid;
        std::string serverPath;  // empty: leave the class unregistered
        GUID iid;
        HRESULT expected;
        std::string mentions;
    };
    // The relative path is accepted when the entry is written and refused when it is read for
    // creation, hence the read error in that row.
    const Case cases[] = {
        {"not registered", unregistered, "", IID_IUnknown, REGDB_E_CLASSNOTREG, "not registered"},
        {"library missing", unregistered, missing, IID_IUnknown, CO_E_DLLNOTFOUND, missing},
        {"not loadable", unregistered, broken, IID_IUnknown, CO_E_ERRORINDLL, broken + " could not be loaded"},
        {"no entry point", unregistered, NO_ENTRY_SERVER_PATH, IID_IUnknown, CO_E_ERRORINDLL, "DllGetClassObject"},
        {"relative path", unregistered, "libfake.so", IID_IUnknown, REGDB_E_READREGDB, "libfake.so"},
        {"server refuses", CLSID_FakeRefused, FAKE_SERVER_PATH, IID_IUnknown, CLASS_E_CLASSNOTAVAILABLE,
         "the fake server refuses this class"},
        {"no such interface", CLSID_FakeCounter, FAKE_SERVER_PATH, unknownIid, E_NOINTERFACE,
         "does not support interface " + unknownIid.ToString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Several rows share a class id, so the entry of the previous row has to go first.
        // Removing an absent class is harmless.
        registry::RemoveClass(c.clsid);
        if (!c.serverPath.empty()) RegisterAt(c.clsid, c.serverPath);
        // Starts as a non-null value that is not a usable pointer, so the null check below proves
        // that CreateInstance cleared it on failure.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(CreateInstance(c.clsid, c.iid, &out), c.expected);
        EXPECT_EQ(out, nullptr);
        EXPECT_NE(LastErrorDescription().find(c.mentions), std::string::npos) << LastErrorDescription();
        EXPECT_NE(LastErrorDescription().find(c.clsid.ToString()), std::string::npos) << LastErrorDescription();
    }
    EXPECT_EQ(CreateInstance(CLSID_FakeCounter, IID_IUnknown, nullptr), E_POINTER);
    FreeUnusedLibraries();
}

TEST_F(CreateInstanceTest, RegisterToolReportsOutcomeAndStatus) {
    auto run = [&](const std::string& args, std::string* output) {
        const fs::path log = reg.root() / "tool.log";
        // The paths are in single quotes for the shell, and stderr joins stdout in the log because
        // the tests look for messages without caring which stream carried them.
        const std::string command = std::string("'") + REGISTER_TOOL_PATH + "' " + args + " >'" + log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        *output = ReadFile(log);
        // The status from system is encoded, so the exit code has to be extracted. A tool ended by
        // a signal yields -1, which matches none of the expected codes.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string output;
    EXPECT_EQ(run(std::string("register '") + FAKE_SERVER_PATH + "'", &output), 0) << output;
    EXPECT_NE(output.find("Registered"), std::string::npos) << output;
    // The tool ran in another process, so finding the class here shows that the entry reached the
    // disk.
    EXPECT_TRUE(registry::ReadClass(CLSID_FakeCounter));

    EXPECT_EQ(run(std::string("unregister '") + FAKE_SERVER_PATH + "'", &output), 0) << output;
    EXPECT_FALSE(registry::ReadClass(CLSID_FakeCounter));

    const std::string missing = (reg.root() / "libmissing.so").string();
    EXPECT_EQ(run("register '" + missing + "'", &output), 1);
    EXPECT_NE(output.find(missing), std::string::npos) << output;

    EXPECT_EQ(run(std::string("register '") + NO_ENTRY_SERVER_PATH + "'", &output), 1);
    EXPECT_NE(output.find("does not export DllRegisterServer"), std::string::npos) << output;

    // Wrong usage exits with 2, which scripts can tell from 1, a library that could not be
    // registered.
    EXPECT_EQ(run("", &output), 2);
    EXPECT_NE(output.find("usage"), std::string::npos) << output;
}
