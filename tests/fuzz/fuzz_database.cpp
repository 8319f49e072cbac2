// libFuzzer target: opening any file as the skills database either loads it or
// says what is wrong, and never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include "jet_database.h"

namespace {

const std::string& InputPath() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/brevik-fuzz-db-XXXXXX";
        const int fd = mkstemp(p.data());
        if (fd < 0) std::abort();
        ::close(fd);
        std::atexit([] { std::remove(InputPath().c_str()); });
        return p;
    }();
    return path;
}

}  // namespace

// The reader keeps libmdb's messages off stderr while it works, and so would
// keep a sanitizer's report of a crash there; send reports to a copy of stderr.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const int fd = ::dup(STDERR_FILENO);
    if (fd >= 0) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = InputPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    const brevik::jet::LoadResult r = brevik::jet::LoadSkillsDatabase(path);
    if (!r.database && r.error.empty()) std::abort();  // a refusal always says why
    if (r.database && (r.database->skills->rows.size() < 454 || r.database->xptrees->rows.size() < 50)) std::abort();
    return 0;
}
