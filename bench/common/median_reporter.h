// A console reporter that also keeps each benchmark's time per iteration in
// nanoseconds, for the ratios: the median when the run is repeated.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace brevik::bench {

// Prints through the base class and files run times by function name, converted to nanoseconds so
// that benchmarks with different units compare directly. Single runs and medians go to separate
// maps; Times overlays the medians on a copy of the singles, so a median wins whatever order the
// runs arrived in.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred || run.iterations <= 0) continue;
            const std::string& name = run.run_name.function_name;
            // The adjusted time is per iteration in the run's own unit: 2.5 with kMicrosecond
            // becomes 2.5 * 1e3 = 2500 ns.
            const double ns = run.GetAdjustedRealTime() * Scale(run.time_unit);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") medians_[name] = ns;
            else if (run.run_type == Run::RT_Iteration) singles_[name] = ns;
        }
    }

    std::map<std::string, double> Times() const {
        auto times = singles_;
        for (const auto& [name, ns] : medians_) times[name] = ns;
        return times;
    }

private:
    static double Scale(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1;
        }
    }
    std::map<std::string, double> singles_, medians_;
};

}  // namespace brevik::bench
