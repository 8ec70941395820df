// End-to-end load of a large generated bundle: discovery, parsing, analysis,
// sorting and evaluation through loadModelFromFile; and of models that
// generators write long in one direction: one flat sum, one chain of
// document-level variables and one of document-level object values. Reports model-text lines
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
#include <vector>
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

// A model whose one value is a flat sum of `terms` terms, loaded from text:
// every stage walks the chain in a loop, so the cost per term stays flat.
std::string longChainModel(std::size_t terms) {
    std::string text = "M:\n  total is Real: 1";
    text.reserve(text.size() + terms * 6);
    for (std::size_t i = 1; i < terms; ++i) {
        text += i % 2 ? " + 2.5" : " * 1.5";
    }
    return text + "\n";
}

// A chain of `count` document-level variables, each using the one above twice
// (computed once per evaluation), used by one model.
std::string variableChainModel(std::size_t count) {
    std::string text = "x0 is Int: 1\n";
    for (std::size_t i = 1; i < count; ++i) {
        const std::string previous = std::to_string(i - 1);
        text.append("x").append(std::to_string(i)).append(" is Int: ");
        text.append("x").append(previous).append(" + x").append(previous).append(" - x").append(previous);
        text.append("\n");
    }
    text.append("M:\n  a is Int: x").append(std::to_string(count - 1)).append("\n");
    return text;
}

// A chain of `count` document-level object values, each reading two members
// of the one above (each computed once per evaluation, not at every read), the
// last kept whole by one model. Values nest when computed: 512 at most.
std::string objectValueChainModel(std::size_t count) {
    std::string text = "K:\n  a is Real\n  b is Real\ny0 is K: {1, 2}\n";
    for (std::size_t i = 1; i < count; ++i) {
        const std::string previous = std::to_string(i - 1);
        text.append("y").append(std::to_string(i)).append(" is K: {");
        text.append("y").append(previous).append(".a + 1, y").append(previous).append(".b}\n");
    }
    text.append("M:\n  a is K: y").append(std::to_string(count - 1)).append("\n");
    return text;
}

void loadText(benchmark::State& state, const std::string& text) {
    std::size_t errors = 0;
    for (auto _ : state) {
        Kelvo::Core::Api::KelvoContext context(std::vector<std::string>{});
        auto root = Kelvo::Core::Api::loadModelFromString(text, std::string("M"), context);
        benchmark::DoNotOptimize(root.get());
        errors = context.getErrors().size();
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["errors"] = static_cast<double>(errors);
    state.SetComplexityN(state.range(0));
}

void BM_LoadLongChain(benchmark::State& state) {
    loadText(state, longChainModel(static_cast<std::size_t>(state.range(0))));
}

void BM_LoadVariableChain(benchmark::State& state) {
    loadText(state, variableChainModel(static_cast<std::size_t>(state.range(0))));
}

void BM_LoadObjectValueChain(benchmark::State& state) {
    loadText(state, objectValueChainModel(static_cast<std::size_t>(state.range(0))));
}

BENCHMARK(BM_LoadObjectValueChain)->RangeMultiplier(4)->Range(32, 512)->Complexity(benchmark::oN);
BENCHMARK(BM_LoadLongChain)
    ->RangeMultiplier(4)
    ->Range(12500, 200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_LoadVariableChain)
    ->RangeMultiplier(4)
    ->Range(12500, 200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

KELVO_BENCHMARK_MAIN()
