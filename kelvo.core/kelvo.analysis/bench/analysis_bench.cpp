// Analysis throughput in model-text lines per second, over document sets of
// growing size; the complexity fit shows whether the passes grow linearly.
#include <kelvo/AnalysisContext.h>
#include <kelvo/Document.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Parser.h>

#include <kelvo/testing/BenchmarkScaling.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstddef>
#include <memory>
#include <string>

namespace {

// Documents fall into eight namespaces Lib.G<k>, as a large model set would
// group its files. One document: a trait, a base model, a derived
// model using both and the previous document's models, a const model, an
// operator overload and a global variable.
std::string documentText(std::size_t index, std::size_t& lines) {
    const std::string n = std::to_string(index);
    const std::string prev = index < 8 ? n : std::to_string(index - 8);
    std::string text;
    text += "trait Named" + n + ":\n  label is String: \"d" + n + "\"\n";
    text += "Part" + n + ":\n  size is Real: 1.5\n  count is Int: 2\n  fn scaled(f: Real) -> Real\n";
    text += "Unit" + n + " is Part" + n + ":\n  with Named" + n + "\n";
    text += "  inner is Part" + prev + "\n";
    text += "  size: 2.5\n  total is Real: size * count + inner.size\n";
    text += "  twice is Real: scaled(2)\n  flags is Bool[]: [true, false]\n";
    text += "  .unit: \"mm\"\n";
    text += "const Fixed" + n + " is Part" + n + ":\n  size: 3\n";
    text += "operator + (a: Part" + n + ", b: Part" + n + ") -> Part" + n + "\n";
    text += "limit" + n + " is Real: 4 + 2\n";
    for (char c : text) lines += c == '\n';
    return text;
}

struct DocumentSet {
    Kelvo::Core::Api::KelvoContext context;
    std::size_t lines = 0;
};

std::unique_ptr<DocumentSet> makeSet(std::size_t documents) {
    auto set = std::make_unique<DocumentSet>();
    for (std::size_t i = 0; i < documents; ++i) {
        auto entry = std::make_shared<Kelvo::DocumentContext>();
        entry->document = Kelvo::Parser::parse(documentText(i, set->lines), fmt::format("d{}.kelvo", i),
                                               *set->context.getErrorReporter());
        entry->document->appendToNamespace("Lib");
        entry->document->appendToNamespace(fmt::format("G{}", i % 8));
        entry->bundle.name = i % 2 == 0 ? "even" : "odd";
        set->context.getDocuments().push_back(entry);
    }
    return set;
}

void BM_AnalyzeDocumentSet(benchmark::State& state) {
    const auto documents = static_cast<std::size_t>(state.range(0));
    auto set = makeSet(documents);
    Kelvo::ModelDeclPtr chosen;
    for (auto& member : set->context.getDocuments().back()->document->getMembers()) {
        if (auto model = member->asModelDeclaration(); model && model->getName().rfind("Unit", 0) == 0) {
            chosen = model;
        }
    }
    for (auto _ : state) {
        auto analysis = Kelvo::Core::Api::analyze(set->context, chosen);
        benchmark::DoNotOptimize(analysis.get());
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(set->lines),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["errors"] = static_cast<double>(set->context.getErrorReporter()->getErrorCount());
    state.SetComplexityN(static_cast<benchmark::IterationCount>(set->lines));
}

}  // namespace

BENCHMARK(BM_AnalyzeDocumentSet)->RangeMultiplier(4)->Range(16, 1024)->Unit(benchmark::kMillisecond)->Complexity();

KELVO_BENCHMARK_MAIN()
