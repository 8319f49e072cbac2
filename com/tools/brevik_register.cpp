// brevik-register: adds a component server library to the per-user class registry, or takes it out again, by
// calling the library's own DllRegisterServer or DllUnregisterServer.

#include <com/com.h>
#include <com/registry.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Usage(FILE* to) {
    std::fputs("usage: brevik-register register PATH\n"
               "       brevik-register unregister PATH\n"
               "Calls the server library's DllRegisterServer or DllUnregisterServer; the class registry is\n"
               "$BREVIK_COM_REGISTRY, or else $XDG_DATA_HOME/brevik/com-registry.\n",
               to);
    // Help that was asked for is a success; usage shown for a wrong command line exits with 2,
    // which scripts can tell from the 1 of a failed registration.
    return to == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return Usage(stdout);
    if (argc != 3) return Usage(stderr);
    const std::string command = argv[1];
    const std::string path = argv[2];
    const bool add = command == "register";
    if (!add && command != "unregister") {
        std::fprintf(stderr, "brevik-register: unknown command \"%s\"\n", command.c_str());
        return Usage(stderr);
    }

    // The path may be relative, as CallEntry resolves it against the working directory. The
    // server's own code runs inside this process, so it sees the same environment variables.
    const com::HRESULT hr = add ? com::RegisterServer(path) : com::UnregisterServer(path);
    if (com::FAILED(hr)) {
        std::fprintf(stderr, "brevik-register: could not %s %s: %s (%s)\n", command.c_str(), path.c_str(),
                     com::LastErrorDescription().c_str(), com::FormatResult(hr).c_str());
        return 1;
    }
    // Looked up just for the message; without a folder the name is left blank and the exit code is
    // still 0.
    const auto folder = com::registry::Folder();
    std::printf("%s %s %s the class registry %s\n", add ? "Registered" : "Unregistered", path.c_str(),
                add ? "in" : "from", folder ? folder->c_str() : "");
    return 0;
}
