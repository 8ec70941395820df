// End-to-end load of a large generated bundle: discovery, parsing, analysis,
// sorting and evaluation through loadModelFromFile. Reports model-text lines
// per second, the peak resident memory against the source size, and (through
// the complexity fit over growing bundles) how the time grows with size.
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/Object.h>

#include <kelvo/testing/BenchmarkScaling.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One generated model file: a base model, a derived model that uses the
// previous file's model, a const model and a document-level value.
std::string fileText(std::size_t index) {
    const std::string n = std::to_string(index);
    const std::string prev = index == 0 ? n : std::to_string(index - 1);
    std::string text;
    text += "Part" + n + ":\n  size is Real: 1.5\n  count is Int: 2\n  label is String: \"p" + n + "\"\n";
    text += "Unit" + n + " is Part" + n + ":\n";
    text += "  inner is Part" + prev + "\n";
    text += "  size: 2.5\n";
    text += "  total is Real: size * count + inner.size\n";
    text += "  flags is Bool[]: [true, false]\n";
    text += "  scale is Real: limit" + n + " * 2\n";
    text += "const Fixed" + n + " is Part" + n + ":\n  size: 3\n";
    text += "limit" + n + " is Real: 4 + 2\n";
    return text;
}

struct Bundle {
    fs::path directory;
    fs::path main_file;
    std::size_t lines = 0;
    std::size_t bytes = 0;
};

std::size_t countLines(const std::string& text) {
    std::size_t lines = 0;
    for (char c : text) {
        lines += c == '\n';
    }
    return lines;
}

void writeFile(const fs::path& path, const std::string& text, Bundle& bundle) {
    std::ofstream(path) << text;
    bundle.lines += countLines(text);
    bundle.bytes += text.size();
}

// Writes a bundle of about `target_lines` lines below the temporary directory.
Bundle makeBundle(std::size_t target_lines) {
    Bundle bundle;
    bundle.directory = fs::temp_directory_path() /
                       ("kelvo_eval_bench_" + std::to_string(::getpid()) + "_" + std::to_string(target_lines));
    fs::remove_all(bundle.directory);
    fs::create_directories(bundle.directory);
    writeFile(bundle.directory / "config.kelvo", "config is BundleConfig:\n  name: \"Bench\"\n  version: \"1.0\"\n",
              bundle);
    const std::size_t per_file = countLines(fileText(0)) + 1;  // and one line in the root model
    const std::size_t files = target_lines / per_file + 1;
    std::string root = "Root:\n";
    for (std::size_t i = 0; i < files; ++i) {
        writeFile(bundle.directory / ("part" + std::to_string(i) + ".kelvo"), fileText(i), bundle);
        root += "  u" + std::to_string(i) + " is Unit" + std::to_string(i) + "\n";
    }
    bundle.main_file = bundle.directory / "main.kelvo";
    writeFile(bundle.main_file, root, bundle);
    return bundle;
}

std::size_t peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            std::size_t kilobytes = 0;
            fields >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

void BM_LoadBundleEndToEnd(benchmark::State& state) {
    const Bundle bundle = makeBundle(static_cast<std::size_t>(state.range(0)));
    std::size_t errors = 0;
    std::size_t objects = 0;
    for (auto _ : state) {
        Kelvo::Core::Api::KelvoContext context({bundle.directory.string()});
        auto root = Kelvo::Core::Api::loadModelFromFile(bundle.main_file, std::string("Root"), context);
        benchmark::DoNotOptimize(root.get());
        errors = context.getErrors().size();
        objects = context.getRegisteredObjects().size();
    }
    const std::size_t peak = peakResidentBytes();
    state.counters["lines"] = static_cast<double>(bundle.lines);
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(bundle.lines),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["peak/source"] = static_cast<double>(peak) / static_cast<double>(bundle.bytes);
    state.counters["errors"] = static_cast<double>(errors);
    state.counters["objects"] = static_cast<double>(objects);
    state.SetComplexityN(static_cast<benchmark::IterationCount>(bundle.lines));
    fs::remove_all(bundle.directory);
}

// Sizes grow, so the process's peak memory is that of the largest bundle so far.
BENCHMARK(BM_LoadBundleEndToEnd)
    ->RangeMultiplier(2)
    ->Range(12500, 200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

KELVO_BENCHMARK_MAIN()
