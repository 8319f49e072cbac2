// Opening the skills database and loading both tables, against the floor of a
// bare libmdb read of the same tables (every column bound as text, every row
// fetched, nothing kept) in the same run. Prints the ratio; the goal is 1.2.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glib.h>
#include <mdbtools.h>

#include "jet_database.h"

namespace {

// Times two ways of reading the same database file and divides one by the other. Both benchmarks
// open the file afresh in each iteration and stop with an error if the read fails, so a broken
// load cannot pass for a fast one. RatioReporter picks up the times as the runs are reported and
// prints the ratio once the runs are over.
const char* const kPath = BREVIK_SAMPLE_DATABASE;

void LoadSkillsDatabase(benchmark::State& state) {
    for (auto _ : state) {
        // The result lives for one iteration, so destroying the loaded database is part of the
        // measured time.
        brevik::jet::LoadResult r = brevik::jet::LoadSkillsDatabase(kPath);
        if (!r.database) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(r);
    }
}

// What any libmdb program must do to read the two tables.
size_t BareRead(size_t bind_size) {
    MdbHandle* mdb = mdb_open(kPath, MDB_NOFLAGS);
    // Zero rows fails the caller's row check, so an unopened file ends the benchmark with an
    // error.
    if (!mdb) return 0;
    mdb_set_bind_size(mdb, bind_size);
    size_t rows = 0;
    if (mdb_read_catalog(mdb, MDB_TABLE)) {
        for (const char* name : {"Skills", "XPTrees"}) {
            MdbCatalogEntry* entry = mdb_get_catalogentry_by_name(mdb, name);
            MdbTableDef* table = entry ? mdb_read_table(entry) : nullptr;
            if (!table) continue;
            mdb_read_columns(table);
            // libmdb writes into these buffers and lengths on each fetch, so both must outlive the
            // fetch loop; lengths gets its full size first, because growing it would move the
            // bound addresses.
            std::vector<std::unique_ptr<char[]>> buffers;
            std::vector<int> lengths(table->num_cols);
            for (unsigned i = 0; i < table->num_cols; ++i) {
                buffers.emplace_back(new char[bind_size]);
                // libmdb counts columns from 1, hence i + 1.
                mdb_bind_column(table, static_cast<int>(i + 1), buffers.back().get(), &lengths[i]);
            }
            mdb_rewind_table(table);
            while (mdb_fetch_row(table)) ++rows;
            mdb_free_tabledef(table);
        }
    }
    mdb_close(mdb);
    return rows;
}

void BareLibmdbRead(benchmark::State& state) {
    for (auto _ : state) {
        const size_t rows = BareRead(MDB_BIND_SIZE);
        if (rows != 504) {
            state.SkipWithError("the bare read did not see 454 + 50 rows");
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
}

BENCHMARK(BareLibmdbRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadSkillsDatabase)->Unit(benchmark::kMicrosecond);

// Compares the two times without converting them, which holds because both benchmarks are
// registered in microseconds. A repeated run overwrites the earlier time of the same name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto floor = times_.find("BareLibmdbRead");
        const auto ours = times_.find("LoadSkillsDatabase");
        // A filter on the command line can leave one of the two out; then there is no ratio to
        // print.
        if (floor != times_.end() && ours != times_.end() && floor->second > 0) {
            std::printf("LoadSkillsDatabase / BareLibmdbRead = %.2f (goal: at most 1.20)\n", ours->second / floor->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
