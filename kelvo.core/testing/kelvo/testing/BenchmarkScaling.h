#pragma once

// The main function of the benchmarks: runs them as BENCHMARK_MAIN does and
// then prints, for every benchmark, the cost per unit of work at its largest
// size against its smallest size. A stage that grows linearly stays near 1.0x;
// anything well above shows non-linearity at a glance.
//
// The work of a run is its counter "lines" when it sets one, else its first
// argument (the size it was registered with). The cost is CPU time per
// iteration, which the other builders of a shared machine disturb less than
// wall time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace Kelvo::Testing {

class ScalingReporter : public benchmark::ConsoleReporter {
public:
    // Colours on a terminal only, as the library's own console output.
    ScalingReporter() : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) {
                continue;
            }
            const double work = workOf(run);
            if (work <= 0) {
                continue;
            }
            auto& sizes = families[run.run_name.function_name];
            sizes.emplace_back(work, run.GetAdjustedCPUTime() / work);
        }
    }

    void Finalize() override {
        benchmark::ConsoleReporter::Finalize();
        for (auto& [name, sizes] : families) {
            if (sizes.size() < 2) {
                continue;
            }
            auto smallest = sizes.front();
            auto largest = sizes.front();
            for (auto& size : sizes) {
                if (size.first < smallest.first) smallest = size;
                if (size.first > largest.first) largest = size;
            }
            if (smallest.second <= 0 || largest.first == smallest.first) {
                continue;
            }
            std::printf("%s: cost per unit at %g units is %.2fx that at %g units\n", name.c_str(), largest.first,
                        largest.second / smallest.second, smallest.first);
        }
        std::fflush(stdout);
    }

private:
    static double workOf(const Run& run) {
        if (auto lines = run.counters.find("lines"); lines != run.counters.end()) {
            return lines->second.value;
        }
        return std::strtod(run.run_name.args.c_str(), nullptr);
    }

    // Per benchmark: (units of work, CPU time per unit) of each size in order.
    std::map<std::string, std::vector<std::pair<double, double>>> families;
};

inline int runBenchmarksWithScaling(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    ScalingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace Kelvo::Testing

#define KELVO_BENCHMARK_MAIN() \
    int main(int argc, char** argv) { return Kelvo::Testing::runBenchmarksWithScaling(argc, argv); }
