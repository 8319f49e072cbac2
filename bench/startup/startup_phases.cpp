// The planner's start-up, step by step: the program's own start-up code
// (RunPlanner, which main() calls), built with the same libraries, with a time
// mark after each step written to the probe's file descriptor (BREVIK_SHOWN_PROBE_FD).
// startup_bench --phases runs it beside the real binary and prints how long
// each step takes; the real binary's figures are the ones that count.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <unistd.h>

#include "jet_database.h"
#include "qt_planner.h"

namespace {

void Mark(const char* step) {
    static const int fd = [] {
        const char* v = std::getenv("BREVIK_SHOWN_PROBE_FD");
        return v && *v ? std::atoi(v) : -1;
    }();
    if (fd < 0) return;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%s %lld\n", step,
                                static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    if (n > 0 && write(fd, line, static_cast<size_t>(n)) < 0) {
        // The benchmark then shows the step as missing.
    }
}

}  // namespace

int main(int argc, char** argv) {
    Mark("1-main");
    return brevik::qt::RunPlanner(argc, argv, &brevik::jet::OpenSkillsDatabase, &Mark);
}
