// The frame step at full-HD and 4K with every object shown, against the bytes a frame must
// move at the least: the ground copy and the presentation copy, as memcpy of two whole frames,
// measured in the same run. Prints the ratio frame step / baseline per size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scene/flight_scene.h"
#include "scene/memory_platform.h"
#include "scene/scene_setup.h"

namespace {

void FrameStep(benchmark::State& state) {
    const auto width = static_cast<int32_t>(state.range(0));
    const auto height = static_cast<int32_t>(state.range(1));
    scene::FlightScene flight(scene::FullSceneSettings(),
                              scene::MakeMemoryPlatform(width, height, 1700000000),
                              scene::LoadPictureFolder(std::string(VZ_SOURCE_DIR) + "/resources"));
    flight.SetUp();
    for (auto _ : state) {
        flight.Step();
        benchmark::ClobberMemory();
    }
}

void TwoFrameMemcpy(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) * state.range(1) * 4;
    std::vector<char> ground(bytes, 1), work(bytes, 2), window(bytes, 3);
    for (auto _ : state) {
        std::memcpy(work.data(), ground.data(), bytes);
        std::memcpy(window.data(), work.data(), bytes);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(TwoFrameMemcpy)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(FrameStep)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration (the median of repetitions, when repeated) so
// that main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Iteration) {
                samples_[name].push_back(run.GetAdjustedRealTime());
            } else if (run.aggregate_name == "median") {
                medians_[name] = run.GetAdjustedRealTime();
            }
        }
    }

    std::optional<double> Time(const std::string& name) {
        if (const auto median = medians_.find(name); median != medians_.end()) {
            return median->second;
        }
        auto found = samples_.find(name);
        if (found == samples_.end()) return std::nullopt;
        std::vector<double>& times = found->second;
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> samples_;
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"1920/1080", "3840/2160"}) {
        const auto step = reporter.Time(std::string("FrameStep/") + size);
        const auto base = reporter.Time(std::string("TwoFrameMemcpy/") + size);
        if (step && base) {
            std::printf("ratio frame step / two-frame memcpy at %s: %.2f\n", size, *step / *base);
        }
    }
    benchmark::Shutdown();
    return 0;
}
