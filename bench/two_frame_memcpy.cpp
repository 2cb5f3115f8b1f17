// The baseline of the scripts that measure the native programs from outside, run just before
// and after the program on the same machine: the Google benchmarks' two-frame memcpy
// (bench::TwoFrameMemcpy) at one screen size, medians of five repetitions. Its last line is
// what the scripts read, after the machine's caches as Google Benchmark finds them, and then
// the same copy after the timer's 100 ms pause, as the program meets its frame (the caches taken
// by others meanwhile; the Wine benchmark measures its baseline so):
//   cache: L1d 48 KiB x15, L2 1024 KiB x15, L3 32768 KiB x1
//   two-frame memcpy WxH: M ms (3 buffers of B MB)
//   two-frame memcpy after a 100 ms pause WxH: M ms
//     two_frame_memcpy WxH [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

namespace {

bool ReadSize(const char* text, int& width, int& height) {
    char end = 0;
    return std::sscanf(text, "%dx%d%c", &width, &height, &end) == 2 && width > 0 && height > 0 &&
           width <= 16384 && height <= 16384;
}

// The data caches, one entry a level: L1d, L2, L3, each with its size and how many there are.
void PrintCaches() {
    std::string line = "cache:";
    for (const auto& cache : benchmark::CPUInfo::Get().caches) {
        if (cache.type == "Instruction") continue;
        line += (line.size() > 6 ? ", L" : " L") + std::to_string(cache.level) +
                (cache.level == 1 ? "d " : " ") + std::to_string(cache.size / 1024) + " KiB x" +
                std::to_string(cache.num_sharing > 0
                                   ? benchmark::CPUInfo::Get().num_cpus / cache.num_sharing
                                   : 1);
    }
    std::printf("%s\n", line.c_str());
}

// Twenty copies, each after the timer's pause.
void TwoFrameMemcpyPaused(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) * state.range(1) * 4;
    std::vector<char> ground(bytes, 1), work(bytes, 2), window(bytes, 3);
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        state.ResumeTiming();
        std::memcpy(work.data(), ground.data(), bytes);
        std::memcpy(window.data(), work.data(), bytes);
        benchmark::ClobberMemory();
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    int width = 0, height = 0;
    if (argc != 2 || !ReadSize(argv[1], width, height)) {
        std::fprintf(stderr, "usage: two_frame_memcpy WxH (each 1..16384)\n");
        return 2;
    }
    benchmark::RegisterBenchmark("TwoFrameMemcpy", bench::TwoFrameMemcpy)
        ->Args({width, height})
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TwoFrameMemcpyPaused", TwoFrameMemcpyPaused)
        ->Args({width, height})
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
    // The table goes to stderr, so that stdout holds only the line the scripts read.
    bench::RatioReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto time = reporter.Time("TwoFrameMemcpy/" + std::to_string(width) + "/" +
                                    std::to_string(height) + "/repeats:5");
    const auto paused = reporter.Time("TwoFrameMemcpyPaused/" + std::to_string(width) + "/" +
                                      std::to_string(height) + "/iterations:20");
    if (!time || !paused || reporter.Failed()) return 1;
    PrintCaches();
    std::printf("two-frame memcpy %dx%d: %.3f ms (3 buffers of %.1f MB)\n", width, height, *time,
                static_cast<double>(width) * height * 4 / 1048576);
    std::printf("two-frame memcpy after a 100 ms pause %dx%d: %.3f ms\n", width, height, *paused);
    benchmark::Shutdown();
    return 0;
}
