#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// The baseline: the bytes a frame must move at the least, the ground copy and the
// presentation copy, as memcpy of two whole 32-bit frames of range(0) x range(1).
inline void TwoFrameMemcpy(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) * state.range(1) * 4;
    std::vector<char> ground(bytes, 1), work(bytes, 2), window(bytes, 3);
    for (auto _ : state) {
        std::memcpy(work.data(), ground.data(), bytes);
        std::memcpy(window.data(), work.data(), bytes);
        benchmark::ClobberMemory();
    }
}

// Keeps each benchmark's time per iteration (the median of repetitions, when repeated) so
// that main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.error_occurred) {
                failed_ = true;
                continue;
            }
            if (run.run_type == Run::RT_Iteration) {
                samples_[name].push_back(run.GetAdjustedRealTime());
                cpuSamples_[name].push_back(run.GetAdjustedCPUTime());
            } else if (run.aggregate_name == "median") {
                medians_[name] = run.GetAdjustedRealTime();
                cpuMedians_[name] = run.GetAdjustedCPUTime();
            }
        }
    }

    // The real time per iteration; CpuTime the process's CPU time.
    std::optional<double> Time(const std::string& name) { return Median(medians_, samples_, name); }
    std::optional<double> CpuTime(const std::string& name) {
        return Median(cpuMedians_, cpuSamples_, name);
    }

    // Whether any run stopped with an error.
    bool Failed() const { return failed_; }

    // Prints "ratio <label> at WxH: R" for measured/W/H against baseline/W/H, when both ran.
    void PrintRatio(const std::string& measured, const std::string& baseline,
                    const std::string& label, const std::string& size) {
        const auto time = Time(measured + "/" + size);
        const auto base = Time(baseline + "/" + size);
        if (time && base)
            std::printf("ratio %s at %s: %.2f\n", label.c_str(), size.c_str(), *time / *base);
    }

private:
    static std::optional<double> Median(const std::map<std::string, double>& medians,
                                        std::map<std::string, std::vector<double>>& samples,
                                        const std::string& name) {
        if (const auto median = medians.find(name); median != medians.end()) {
            return median->second;
        }
        auto found = samples.find(name);
        if (found == samples.end()) return std::nullopt;
        std::vector<double>& times = found->second;
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    }

    std::map<std::string, std::vector<double>> samples_, cpuSamples_;
    std::map<std::string, double> medians_, cpuMedians_;
    bool failed_ = false;
};

}  // namespace bench
