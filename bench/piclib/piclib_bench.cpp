// The picture library's two costs: making a thread's store (decoding all 453 pictures) and GetPic.
//
//   DecodeFloor   a bare turbojpeg loop over the same 453 embedded JPEGs, into one reused buffer
//   StoreCreate   PictureStore::Create, what the first GetPic of a thread does
//   GetPicFloor   an indexed load and an atomic increment and decrement: a lookup and a reference, nothing else
//   GetPic        GetPic and Release through the real libomblet.so, created by class identifier
//
// At the end it prints the ratios against the floors (goals: store within 1.2x of its floor, GetPic under 100 ns).
// The class registry is a temporary folder of its own.

#include "picture_store.h"
#include "median_reporter.h"
#include "temp_registry.h"

#include <com/com.h>
#include <omblet/omblet.h>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

void DecodeFloor(benchmark::State& state) {
    tjhandle tj = tjInitDecompress();
    std::vector<uint32_t> pixels(64 * 64);
    for (auto _ : state) {
        for (int index = 1; index <= omblet::PictureCount; ++index) {
            const auto jpeg = omblet::EmbeddedPicture(index);
            int width = 0, height = 0, subsampling = 0, colourspace = 0;
            tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace);
            tjDecompress2(tj, jpeg.data(), jpeg.size(), reinterpret_cast<unsigned char*>(pixels.data()), width, 0,
                          height, TJPF_BGRA, 0);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(tj);
}
BENCHMARK(DecodeFloor)->Unit(benchmark::kMillisecond);

void StoreCreate(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        auto store = omblet::PictureStore::Create(&error);
        if (!store) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(store.get());
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(StoreCreate)->Unit(benchmark::kMillisecond);

void GetPicFloor(benchmark::State& state) {
    struct Slot {
        std::atomic<uint32_t> refs{1};
    };
    static Slot slots[omblet::PictureCount];
    int16_t index = 1;
    for (auto _ : state) {
        Slot* slot = &slots[index - 1];
        slot->refs.fetch_add(1, std::memory_order_relaxed);
        benchmark::DoNotOptimize(slot);
        slot->refs.fetch_sub(1, std::memory_order_acq_rel);
        index = index == omblet::PictureCount ? 1 : static_cast<int16_t>(index + 1);
    }
}
BENCHMARK(GetPicFloor);

void GetPic(benchmark::State& state) {
    com::ComPtr<omblet::_ZethTamsel> pics;
    if (com::FAILED(com::CreateInstance(omblet::CLSID_ZethTamsel, omblet::IID__ZethTamsel, pics.PutVoid()))) {
        state.SkipWithError(com::LastErrorDescription().c_str());
        return;
    }
    int16_t first = 1;
    omblet::IPicture* warm = nullptr;
    pics->GetPic(&first, &warm);  // the store is made outside the timing
    if (warm) warm->Release();
    int16_t index = 1;
    for (auto _ : state) {
        omblet::IPicture* picture = nullptr;
        pics->GetPic(&index, &picture);
        benchmark::DoNotOptimize(picture);
        picture->Release();
        index = index == omblet::PictureCount ? 1 : static_cast<int16_t>(index + 1);
    }
}
BENCHMARK(GetPic);


}  // namespace

int main(int argc, char** argv) {
    TempRegistry reg;
    if (com::FAILED(com::RegisterServer(OMBLET_PATH))) {
        std::fprintf(stderr, "cannot register %s: %s\n", OMBLET_PATH, com::LastErrorDescription().c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    brevik::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto t = reporter.Times();
    std::printf("\n");
    if (t.count("DecodeFloor") && t.count("StoreCreate"))
        std::printf("store: %.2f ms, floor %.2f ms, ratio %.3f (goal <= 1.2)\n", t["StoreCreate"] / 1e6,
                    t["DecodeFloor"] / 1e6, t["StoreCreate"] / t["DecodeFloor"]);
    if (t.count("GetPic") && t.count("GetPicFloor"))
        std::printf("GetPic: %.1f ns (goal < 100 ns), floor %.1f ns, ratio %.2f\n", t["GetPic"], t["GetPicFloor"],
                    t["GetPic"] / t["GetPicFloor"]);
    return 0;
}
