// A model rename over a large generated document set that refers to the
// model from every document, and an attribute rename over a world of up to
// 40,000 documents with every document passed, each measured per thousand
// model-text lines next to the analysis of the same documents; then, in one
// document each, a model that every other model holds and reads renamed, a
// base member overridden at every level of a containment chain renamed, and
// the first member of a deep extends chain renamed, also below a `becomes`
// line at every level, and a member every level of a deep chain hanging off
// a circle of two models overrides; a method path of many names that no model declares;
// a trait that models
// of many bundles take renamed, with one bundle depending on all of them;
// along a chain of bundles each depending on the one before, a trait
// renamed and a const model every level reads moved into the first bundle;
// and a namespace renamed above documents nested one deeper each. A refactoring checks its
// edits by parsing and analysing the unedited and the edited texts afresh
// and comparing what every name binds, so it costs a few analyses; it should
// grow no faster than the analysis does.
#include <kelvo/AnalysisContext.h>
#include <kelvo/Document.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/Parser.h>
#include <kelvo/RefactorToolkit.h>

#include <kelvo/testing/BenchmarkScaling.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Document 0 declares Lib.G0.Target; every document refers to it through
// declared types, an extends clause, parameter and return types and static
// calls, next to models and expressions that do not name it.
std::string documentText(std::size_t index, std::size_t& lines) {
    const std::string n = std::to_string(index);
    std::string text;
    if (index == 0) text += "Target:\n  size is Real: 1\n  static fn make(s: Real) -> Target\n";
    text += "Part" + n + ":\n  size is Real: 1.5\n  count is Int: 2\n  fn scaled(f: Real) -> Real\n";
    text += "User" + n + " is Lib.G0.Target:\n";
    text += "  t is Lib.G0.Target: Lib.G0.Target.make(2)\n";
    text += "  ts is Lib.G0.Target[]\n";
    text += "  p is Part" + n + "\n";
    text += "  total is Real: p.size * p.count + t.size\n";
    text += "  fn convert(a: Lib.G0.Target, b: Real) -> Lib.G0.Target\n";
    for (char c : text) lines += c == '\n';
    return text;
}

// Documents of generated text, each also stored in a file of its own: a
// refactoring refuses edits for a file that no longer holds the text they
// stand on, so the texts must be on disk as a host's would be.
struct DocumentSet {
    Kelvo::Core::Api::KelvoContext context{std::vector<std::string>{}};
    std::vector<Kelvo::DocPtr> documents;
    std::size_t lines = 0;
    std::filesystem::path folder;
    ~DocumentSet() {
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
};

// Stores `text` as the file `name` of the set, parses it and adds it to the
// set's context and documents; the caller places it in its namespace.
Kelvo::DocumentContext& addDocument(DocumentSet& set, const std::string& name, std::string text) {
    static std::size_t sets = 0;
    if (set.folder.empty()) {
        set.folder = std::filesystem::temp_directory_path() /
                     fmt::format("kelvo-refactor-bench-{}-set{}", getpid(), ++sets);
        std::filesystem::create_directories(set.folder);
    }
    auto entry = std::make_shared<Kelvo::DocumentContext>();
    entry->source = std::move(text);
    entry->path = set.folder / name;
    std::ofstream(entry->path, std::ios::binary) << entry->source;
    entry->document = Kelvo::Parser::parse(entry->source, entry->path.string(), *set.context.getErrorReporter());
    set.context.getDocuments().push_back(entry);
    set.documents.push_back(entry->document);
    return *entry;
}

std::unique_ptr<DocumentSet> makeSet(std::size_t count) {
    auto set = std::make_unique<DocumentSet>();
    for (std::size_t i = 0; i < count; ++i) {
        Kelvo::DocumentContext& entry = addDocument(*set, fmt::format("d{}.kelvo", i), documentText(i, set->lines));
        entry.document->appendToNamespace("Lib");
        entry.document->appendToNamespace(fmt::format("G{}", i % 8));
        entry.bundle.name = "Lib";
    }
    return set;
}

void perThousandLines(benchmark::State& state, DocumentSet& set) {
    state.counters["lines"] = static_cast<double>(set.lines);
    state.counters["per_kline"] = benchmark::Counter(static_cast<double>(set.lines) / 1000.0,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
    state.counters["errors"] = static_cast<double>(set.context.getErrorReporter()->getErrorCount());
}

// Runs a rename with two new names in turn (the same edits asked again would
// reuse the last check) and counts the edits of the last run.
template <typename Operation>
void renameInTurns(benchmark::State& state, Operation operation, const char* first = "Renamed",
                   const char* second = "Other") {
    std::size_t operations = 0;
    bool other = false;
    for (auto _ : state) {
        other = !other;
        auto ops = operation(other ? first : second);
        operations = ops.size();
        benchmark::DoNotOptimize(ops.data());
    }
    state.counters["operations"] = static_cast<double>(operations);
}

void BM_AnalyzeDocumentSet(benchmark::State& state) {
    auto set = makeSet(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto analysis = Kelvo::Core::Api::analyze(set->context, nullptr);
        benchmark::DoNotOptimize(analysis.get());
    }
    perThousandLines(state, *set);
}

void BM_RenameModel(benchmark::State& state) {
    auto set = makeSet(static_cast<std::size_t>(state.range(0)));
    auto analysis = Kelvo::Core::Api::analyze(set->context, nullptr);
    renameInTurns(state, [&](const char* name) {
        return Kelvo::Refactor::Toolkit::renameModel(set->documents, "Lib.G0.Target", name);
    });
    perThousandLines(state, *set);
}

// A world of documents in ten folders: document 0 declares Lib.F0.Target,
// and each document's model refers to the model of the document before it
// and reads the target's attribute, which the rename below renames.
std::string chainText(std::size_t index, std::size_t& lines) {
    std::string text;
    if (index == 0) text += "Target:\n  size is Real: 1\n";
    text += fmt::format("M{}:\n  t is Lib.F0.Target\n  v is Real: t.size * 2\n", index);
    if (index > 0)
        text += fmt::format("  prev is Lib.F{}.M{}\n  w is Real: prev.v + t.size\n", (index - 1) % 10, index - 1);
    for (char c : text) lines += c == '\n';
    return text;
}

std::unique_ptr<DocumentSet> makeChain(std::size_t count) {
    auto set = std::make_unique<DocumentSet>();
    for (std::size_t i = 0; i < count; ++i) {
        Kelvo::DocumentContext& entry = addDocument(*set, fmt::format("c{}.kelvo", i), chainText(i, set->lines));
        entry.document->appendToNamespace("Lib");
        entry.document->appendToNamespace(fmt::format("F{}", i % 10));
        entry.bundle.name = "Lib";
    }
    return set;
}

void BM_AnalyzeWorld(benchmark::State& state) {
    auto set = makeChain(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto analysis = Kelvo::Core::Api::analyze(set->context, nullptr);
        benchmark::DoNotOptimize(analysis.get());
    }
    perThousandLines(state, *set);
}

// An attribute every document reads renamed, with every document passed.
void BM_RenameAttributeAllDocuments(benchmark::State& state) {
    auto set = makeChain(static_cast<std::size_t>(state.range(0)));
    auto analysis = Kelvo::Core::Api::analyze(set->context, nullptr);
    renameInTurns(
        state,
        [&](const char* name) {
            return Kelvo::Refactor::Toolkit::renameAttribute(set->documents, "Lib.F0.Target.size", name);
        },
        "width", "height");
    perThousandLines(state, *set);
}

// Documents each one namespace deeper than the one before (Lib.N, Lib.N.N,
// ...), each declaring a model named like the shared Lib.Shared.P and
// reading P by its short name and the shared one by its full name: the
// shared P moved. The namespaces grow as the square of their count, and
// so should the move, no faster.
std::unique_ptr<DocumentSet> makeNestedShadows(std::size_t count) {
    auto set = std::make_unique<DocumentSet>();
    for (std::size_t i = 0; i <= count; ++i) {
        std::string text = i == 0 ? std::string("P:\n  v is Real: 0\n")
                                  : fmt::format(
                                        "P:\n  v is Real: {0}\nX{0}:\n  p is P\n  s is Lib.Shared.P\n"
                                        "  t is Real: p.v + s.v\n",
                                        i);
        for (char c : text) set->lines += c == '\n';
        Kelvo::DocumentContext& entry = addDocument(*set, fmt::format("n{}.kelvo", i), std::move(text));
        entry.document->appendToNamespace("Lib");
        if (i == 0) entry.document->appendToNamespace("Shared");
        for (std::size_t k = 0; k < i; ++k) entry.document->appendToNamespace("N");
        entry.bundle.name = "Lib";
    }
    return set;
}

void BM_MoveSharedModelPastNestedShadows(benchmark::State& state) {
    auto set = makeNestedShadows(static_cast<std::size_t>(state.range(0)));
    auto analysis = Kelvo::Core::Api::analyze(set->context, nullptr);
    renameInTurns(
        state,
        [&](const char* name) { return Kelvo::Refactor::Toolkit::moveModel(set->documents, "Lib.Shared.P", name); },
        "Lib.Moved", "Lib.Other");
    perThousandLines(state, *set);
}

// Documents each one namespace deeper than the one before (Lib.N, Lib.N.N,
// ...), each reading the shared Lib.Shared.P by its full name from a few
// places: the namespace Lib.N renamed, every document moving with it. Each
// reference is looked up from its document's namespace; the namespaces grow
// as the square of their count, and so should the rename, no faster.
std::unique_ptr<DocumentSet> makeNestedReaders(std::size_t count) {
    auto set = std::make_unique<DocumentSet>();
    for (std::size_t i = 0; i <= count; ++i) {
        std::string text = i == 0 ? std::string("P:\n  v is Real: 0\n  static fn make(a: Real) -> P\n")
                                  : fmt::format(
                                        "X{0}:\n  a is Lib.Shared.P\n  b is Lib.Shared.P: Lib.Shared.P.make({0})\n"
                                        "  fn f(p: Lib.Shared.P) -> Lib.Shared.P\n  t is Real: a.v + b.v\n",
                                        i);
        for (char c : text) set->lines += c == '\n';
        Kelvo::DocumentContext& entry = addDocument(*set, fmt::format("r{}.kelvo", i), std::move(text));
        entry.document->appendToNamespace("Lib");
        if (i == 0) entry.document->appendToNamespace("Shared");
        for (std::size_t k = 0; k < i; ++k) entry.document->appendToNamespace("N");
        entry.bundle.name = "Lib";
    }
    return set;
}

void BM_RenameNamespaceAboveNestedReaders(benchmark::State& state) {
    auto set = makeNestedReaders(static_cast<std::size_t>(state.range(0)));
    auto analysis = Kelvo::Core::Api::analyze(set->context, nullptr);
    renameInTurns(
        state,
        [&](const char* name) { return Kelvo::Refactor::Toolkit::renameNamespace(set->documents, "Lib.N", name); },
        "Lib.M", "Lib.O");
    perThousandLines(state, *set);
}

// One document of generated text with no namespace, analysed.
std::unique_ptr<DocumentSet> makeText(const std::string& text) {
    auto set = std::make_unique<DocumentSet>();
    addDocument(*set, "shape.kelvo", text);
    for (char c : text) set->lines += c == '\n';
    return set;
}

// A model that n others hold and read, renamed: one edit per holder.
std::string heldModelText(std::size_t count) {
    std::string text = "P:\n  v is Real: 1\n";
    for (std::size_t i = 0; i < count; ++i) text += fmt::format("X{}:\n  p is P\n  q is Real: p.v\n", i);
    return text;
}

// A base member that every level of a containment chain overrides from the
// level below, renamed: one edit per level and one per read.
std::string overriddenMemberText(std::size_t count) {
    std::string text = "B:\n  v is Real: 0\nC0 is B:\n  v: 1\n";
    for (std::size_t i = 1; i < count; ++i) text += fmt::format("C{} is B:\n  c is C{}\n  v: c.v + 1\n", i, i - 1);
    return text;
}

// An extends chain n models deep whose every level overrides the base's
// member, renamed: n overrides, each sharing the name with every other.
std::string overrideChainText(std::size_t count) {
    std::string text = "B:\n  v is Real: 0\nC0 is B:\n  v: 1\n";
    for (std::size_t i = 1; i < count; ++i) text += fmt::format("C{} is C{}:\n  v: {}\n", i, i - 1, i + 1);
    return text;
}

// An extends chain n models deep, each adding a member, whose first model's
// member is renamed: every model's chain is checked for the new name.
std::string inheritanceChainText(std::size_t count) {
    std::string text = "C0:\n  v is Real: 0\n";
    for (std::size_t i = 1; i < count; ++i) text += fmt::format("C{} is C{}:\n  x{} is Real: v + {}\n", i, i - 1, i, i);
    return text;
}

// An extends chain n models deep whose every level adds a member under the
// new name to the block of another attribute its top declares: what the
// chain adds to each block is looked up for every level.
std::string blockChainText(std::size_t count) {
    std::string text = "Z:\n  k is Real: 0\nP:\n  k is Real: 1\nC:\n";
    for (std::size_t i = 0; i < count; ++i) text += fmt::format("  p{} is P\n", i);
    for (std::size_t i = 0; i < count; ++i) {
        text += fmt::format("L{} is {}:\n  p{}.other is Real: {}\n", i, i == 0 ? "C" : fmt::format("L{}", i - 1), i, i);
    }
    return text;
}

// An extends chain n models deep whose every level narrows a base member
// with `becomes` and reads it: a member of the base renamed.
std::string becomesChainText(std::size_t count) {
    std::string text =
        "P:\n  v is Real: 1\nPS is P:\n  s is Real: 2\nB:\n  h is P\n  v is Real: 0\nC0 is B:\n  h becomes PS\n";
    for (std::size_t i = 1; i < count; ++i) {
        text += fmt::format("C{} is C{}:\n  h becomes PS\n  r{} is Real: h.s + v\n", i, i - 1, i);
    }
    return text;
}

// An extends chain n traits long, each trait reading the one below, taken
// on by one model: the bottom trait renamed, every trait's body read.
std::string traitChainText(std::size_t count) {
    std::string text = "trait T0:\n  t0 is Real: 0\n";
    for (std::size_t i = 1; i < count; ++i) {
        text += fmt::format("trait T{} is T{}:\n  t{} is Real: t{} + 1\n", i, i - 1, i, i - 1);
    }
    return text + fmt::format("M:\n  with T{}\n", count - 1);
}

// An extends chain n models deep, each declaring a member, whose top gives
// a value below every one of them with a dotted line: a member of the
// bottom model's type renamed.
std::string dottedChainText(std::size_t count) {
    std::string text = "P:\n  v is Real: 1\nC0:\n  h0 is P\n";
    for (std::size_t i = 1; i < count; ++i) text += fmt::format("C{} is C{}:\n  h{} is P\n", i, i - 1, i);
    text += fmt::format("Top is C{}:\n", count - 1);
    for (std::size_t i = 0; i < count; ++i) text += fmt::format("  h{}.v: {}\n", i, i);
    return text;
}

// Two models extending each other (a circle, which analysis reports) and an
// extends chain n models deep hanging off it, every level overriding the
// circle's member: that member renamed, one edit per level.
std::string circleTailText(std::size_t count) {
    std::string text = "C0 is C1:\n  v is Real: 0\nC1 is C0:\n  w is Real: 1\n";
    for (std::size_t i = 0; i < count; ++i) {
        text += fmt::format("D{} is {}:\n  d{} is Real: 1\n  v: 2\n", i, i == 0 ? "C0" : fmt::format("D{}", i - 1), i);
    }
    return text + fmt::format("R:\n  c is D{}\n", count - 1);
}

template <typename Operation>
void refactorText(benchmark::State& state, const std::string& text, Operation operation) {
    auto set = makeText(text);
    auto analysis = Kelvo::Core::Api::analyze(set->context, nullptr);
    renameInTurns(
        state, [&](const char* name) { return operation(set->documents, name); }, "Renamed", "other");
    perThousandLines(state, *set);
}

// n bundles of one model each, every model taking a trait of bundle L, and
// bundle App depending on all of them with a model that holds one of each:
// the references from App cross into n bundles.
struct BundleWorld {
    std::filesystem::path root;
    std::unique_ptr<Kelvo::Core::Api::KelvoContext> context;
    std::vector<Kelvo::DocPtr> documents;
    std::size_t lines = 0;
    ~BundleWorld() { std::filesystem::remove_all(root); }
};

void writeFile(const std::filesystem::path& path, const std::string& text, std::size_t& lines) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    for (char c : text) lines += c == '\n';
}

std::string bundleConfig(const std::string& name, const std::vector<std::string>& dependencies) {
    std::string text = fmt::format("config is BundleConfig:\n    name: \"{}\"\n    version: \"1.0\"\n", name);
    if (!dependencies.empty()) text += fmt::format("    dependencies: [\"{}\"]\n", fmt::join(dependencies, "\", \""));
    return text;
}

std::unique_ptr<BundleWorld> makeBundleWorld(std::size_t count) {
    auto world = std::make_unique<BundleWorld>();
    world->root = std::filesystem::temp_directory_path() / fmt::format("kelvo-refactor-bench-{}-{}", getpid(), count);
    writeFile(world->root / "L/config.kelvo", bundleConfig("L", {}), world->lines);
    writeFile(world->root / "L/t.kelvo", "trait T:\n    t is Real: 1\n", world->lines);
    std::vector<std::string> all{"L"};
    std::string app = "R:\n";
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = fmt::format("B{}", i);
        writeFile(world->root / name / "config.kelvo", bundleConfig(name, {"L"}), world->lines);
        writeFile(world->root / name / "m.kelvo", fmt::format("M:\n    with L.T\n    v is Real: t + {}\n", i),
                  world->lines);
        all.push_back(name);
        app += fmt::format("    m{} is B{}.M\n", i, i);
    }
    writeFile(world->root / "App/config.kelvo", bundleConfig("App", all), world->lines);
    writeFile(world->root / "App/main.kelvo", app, world->lines);
    world->context = std::make_unique<Kelvo::Core::Api::KelvoContext>(std::vector<std::string>{world->root.string()});
    Kelvo::Core::Api::parseFromFile(world->root / "App/main.kelvo", *world->context);
    if (auto analysis = Kelvo::Core::Api::analyze(*world->context, nullptr)) {
        world->documents = analysis->findAllDocuments();
    }
    return world;
}

void BM_AnalyzeAcrossBundles(benchmark::State& state) {
    auto world = makeBundleWorld(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Kelvo::Core::Api::analyze(*world->context, nullptr).get());
    state.counters["lines"] = static_cast<double>(world->lines);
}

// The trait every bundle takes renamed: App's references cross into every bundle.
void BM_RenameAcrossBundles(benchmark::State& state) {
    auto world = makeBundleWorld(static_cast<std::size_t>(state.range(0)));
    renameInTurns(
        state, [&](const char* name) { return Kelvo::Refactor::Toolkit::renameModel(world->documents, "L.T", name); });
    state.counters["lines"] = static_cast<double>(world->lines);
    state.counters["errors"] = static_cast<double>(world->context->getErrorReporter()->getErrorCount());
}

// n bundles in a chain, each depending on the one before it and on L: every
// level takes L's trait, reads L's const model and holds a model of the
// first bundle, which it reaches through every bundle below it, and App
// depends on the last. The references into the first bundle are judged by
// the whole chain, each of them, whatever the operation.
std::unique_ptr<BundleWorld> makeBundleChain(std::size_t count) {
    auto world = std::make_unique<BundleWorld>();
    world->root = std::filesystem::temp_directory_path() /
                  fmt::format("kelvo-refactor-bench-{}-chain{}", getpid(), count);
    writeFile(world->root / "L/config.kelvo", bundleConfig("L", {}), world->lines);
    writeFile(world->root / "L/t.kelvo", "trait T:\n    t is Real: 1\nconst Q:\n    q is Real: 2\n", world->lines);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = fmt::format("B{}", i);
        std::vector<std::string> dependencies{"L"};
        std::string text = fmt::format(
            "N:\n    k is Real: {}\nM:\n    with L.T\n    z is B0.N\n    v is Real: t + L.Q.q\n", i);
        if (i > 0) {
            dependencies.push_back(fmt::format("B{}", i - 1));
            text += fmt::format("    p is B{}.N\n", i - 1);
        }
        writeFile(world->root / name / "config.kelvo", bundleConfig(name, dependencies), world->lines);
        writeFile(world->root / name / "m.kelvo", text, world->lines);
    }
    writeFile(world->root / "App/config.kelvo", bundleConfig("App", {fmt::format("B{}", count - 1)}), world->lines);
    writeFile(world->root / "App/main.kelvo", fmt::format("R:\n    m is B{}.M\n", count - 1), world->lines);
    world->context = std::make_unique<Kelvo::Core::Api::KelvoContext>(std::vector<std::string>{world->root.string()});
    Kelvo::Core::Api::parseFromFile(world->root / "App/main.kelvo", *world->context);
    if (auto analysis = Kelvo::Core::Api::analyze(*world->context, nullptr)) {
        world->documents = analysis->findAllDocuments();
    }
    return world;
}

void BM_AnalyzeBundleChain(benchmark::State& state) {
    auto world = makeBundleChain(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Kelvo::Core::Api::analyze(*world->context, nullptr).get());
    state.counters["lines"] = static_cast<double>(world->lines);
}

// L's trait renamed: the references into the first bundle stay as they are.
void BM_RenameAlongBundleChain(benchmark::State& state) {
    auto world = makeBundleChain(static_cast<std::size_t>(state.range(0)));
    renameInTurns(
        state, [&](const char* name) { return Kelvo::Refactor::Toolkit::renameModel(world->documents, "L.T", name); });
    state.counters["lines"] = static_cast<double>(world->lines);
    state.counters["errors"] = static_cast<double>(world->context->getErrorReporter()->getErrorCount());
}

// L's const model moved into the first bundle (then into a namespace of
// it): every level's read of it comes to reach down the whole chain.
void BM_MoveDownBundleChain(benchmark::State& state) {
    auto world = makeBundleChain(static_cast<std::size_t>(state.range(0)));
    renameInTurns(
        state, [&](const char* ns) { return Kelvo::Refactor::Toolkit::moveModel(world->documents, "L.Q", ns); }, "B0",
        "B0.S");
    state.counters["lines"] = static_cast<double>(world->lines);
    state.counters["errors"] = static_cast<double>(world->context->getErrorReporter()->getErrorCount());
}

void BM_AnalyzeHeldModel(benchmark::State& state) {
    auto set = makeText(heldModelText(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(Kelvo::Core::Api::analyze(set->context, nullptr).get());
    perThousandLines(state, *set);
}

void BM_RenameHeldModel(benchmark::State& state) {
    refactorText(state, heldModelText(static_cast<std::size_t>(state.range(0))),
                 [](const auto& documents, const char* name) {
                     return Kelvo::Refactor::Toolkit::renameModel(documents, "P", name);
                 });
}

void BM_RenameMemberOfDeepBase(benchmark::State& state) {
    refactorText(state, inheritanceChainText(static_cast<std::size_t>(state.range(0))),
                 [](const auto& documents, const char* name) {
                     return Kelvo::Refactor::Toolkit::renameAttribute(documents, "C0.v", name);
                 });
}

void BM_RenameNextToBlocksOfDeepChain(benchmark::State& state) {
    refactorText(state, blockChainText(static_cast<std::size_t>(state.range(0))),
                 [](const auto& documents, const char* name) {
                     return Kelvo::Refactor::Toolkit::renameAttribute(documents, "Z.k", name);
                 });
}

void BM_RenameThroughBecomesChain(benchmark::State& state) {
    refactorText(state, becomesChainText(static_cast<std::size_t>(state.range(0))),
                 [](const auto& documents, const char* name) {
                     return Kelvo::Refactor::Toolkit::renameAttribute(documents, "B.v", name);
                 });
}

void BM_RenameOverriddenAtEveryLevel(benchmark::State& state) {
    refactorText(state, overrideChainText(static_cast<std::size_t>(state.range(0))),
                 [](const auto& documents, const char* name) {
                     return Kelvo::Refactor::Toolkit::renameAttribute(documents, "B.v", name);
                 });
}

void BM_RenameBottomOfTraitChain(benchmark::State& state) {
    refactorText(state, traitChainText(static_cast<std::size_t>(state.range(0))),
                 [](const auto& documents, const char* name) {
                     return Kelvo::Refactor::Toolkit::renameModel(documents, "T0", name);
                 });
}

void BM_RenameMemberSetByDottedLinesOfDeepChain(benchmark::State& state) {
    refactorText(state, dottedChainText(static_cast<std::size_t>(state.range(0))),
                 [](const auto& documents, const char* name) {
                     return Kelvo::Refactor::Toolkit::renameAttribute(documents, "P.v", name);
                 });
}

void BM_RenameOverriddenBelowCircle(benchmark::State& state) {
    refactorText(state, circleTailText(static_cast<std::size_t>(state.range(0))),
                 [](const auto& documents, const char* name) {
                     return Kelvo::Refactor::Toolkit::renameAttribute(documents, "C0.v", name);
                 });
}

// The same circle with both of its models declaring v: renaming one of them
// is refused (the models of the circle have both), whatever the tail.
void BM_RefuseRenameDeclaredTwiceOnCircle(benchmark::State& state) {
    std::string text = circleTailText(static_cast<std::size_t>(state.range(0)));
    text.replace(text.find("w is Real: 1"), 1, "v");
    auto set = makeText(text);
    auto analysis = Kelvo::Core::Api::analyze(set->context, nullptr);
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(Kelvo::Refactor::Toolkit::renameAttribute(set->documents, "C0.v", "u"));
            state.SkipWithError("the rename was accepted");
            break;
        } catch (const std::invalid_argument&) {
        }
    }
    perThousandLines(state, *set);
}

// A circle of two models that both declare v, with n models on each side of
// it that declare v too; renaming A.v is refused. Shapes (second argument):
// 0 a fan of overriding takers below each circle model; 1 the same circle of
// traits with a fan of models taking on each; 2 a chain overriding below A
// and n unrelated models declaring v; 3 the chain and an unrelated chain
// overriding v; 4 a circle of three declaring models, the chain below A and a
// fan below B.
std::string circleNeighboursText(std::int64_t shape, std::size_t n) {
    std::string text;
    const auto chainBelow = [&](const char* first) {
        text += "C0 is " + std::string(first) + ":\n    v: 0\n";
        for (std::size_t i = 1; i < n; ++i) text += fmt::format("C{} is C{}:\n    v: {}\n", i, i - 1, i);
    };
    const auto fan = [&](const char* prefix, const char* base) {
        for (std::size_t i = 0; i < n; ++i) text += fmt::format("{}{} is {}:\n    v: {}\n", prefix, i, base, i);
    };
    if (shape == 1) {
        text = "trait A is B:\n    v is Real: 0\ntrait B is A:\n    v is Real: 1\n";
        for (std::size_t i = 0; i < n; ++i) text += fmt::format("C{}:\n    with A\n    v: {}\n", i, i);
        for (std::size_t i = 0; i < n; ++i) text += fmt::format("D{}:\n    with B\n    v: {}\n", i, i);
        return text;
    }
    if (shape == 4) {
        text = "A is B:\n    v is Real: 0\nB is E:\n    v is Real: 1\nE is A:\n    v is Real: 2\n";
        chainBelow("A");
        fan("D", "B");
        return text;
    }
    text = "A is B:\n    v is Real: 0\nB is A:\n    v is Real: 1\n";
    if (shape == 0) {
        fan("C", "A");
        fan("D", "B");
        return text;
    }
    chainBelow("A");
    if (shape == 2) {
        for (std::size_t j = 0; j < n; ++j) text += fmt::format("X{}:\n    v is Real: {}\n", j, j);
    } else {
        text += "X0:\n    v is Real: 0\n";
        for (std::size_t j = 1; j < n; ++j) text += fmt::format("X{} is X{}:\n    v: {}\n", j, j - 1, j);
    }
    return text;
}

void BM_RefuseRenameOnCircleWithNeighbours(benchmark::State& state) {
    auto set = makeText(circleNeighboursText(state.range(1), static_cast<std::size_t>(state.range(0))));
    auto analysis = Kelvo::Core::Api::analyze(set->context, nullptr);
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(Kelvo::Refactor::Toolkit::renameAttribute(set->documents, "A.v", "w"));
            state.SkipWithError("the rename was accepted");
            break;
        } catch (const std::invalid_argument&) {
        }
    }
    perThousandLines(state, *set);
}

// A method path of n names through a const model's attribute: no model
// declares it, and the refusal walks the path once.
void BM_RenameMethodOnLongPath(benchmark::State& state) {
    auto set = makeText("const Y:\n  z is Real: 1\n\nP:\n  k is Real: 1\n  fn g() -> Real\n");
    auto analysis = Kelvo::Core::Api::analyze(set->context, nullptr);
    std::string path = "Y";
    for (std::int64_t i = 0; i < state.range(0); ++i) path += ".z";
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(Kelvo::Refactor::Toolkit::renameMethod(set->documents, path, "w"));
            state.SkipWithError("the rename was accepted");
            break;
        } catch (const std::invalid_argument&) {
        }
    }
}

void BM_RenameOverriddenMember(benchmark::State& state) {
    refactorText(state, overriddenMemberText(static_cast<std::size_t>(state.range(0))),
                 [](const auto& documents, const char* name) {
                     return Kelvo::Refactor::Toolkit::renameAttribute(documents, "B.v", name);
                 });
}

}  // namespace

BENCHMARK(BM_AnalyzeWorld)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameAttributeAllDocuments)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeDocumentSet)->Arg(64)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameModel)->Arg(64)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AnalyzeHeldModel)->Arg(2048)->Arg(8192)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameHeldModel)->Arg(2048)->Arg(8192)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameOverriddenMember)->Arg(2048)->Arg(8192)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeAcrossBundles)->Arg(128)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameAcrossBundles)->Arg(128)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeBundleChain)->Arg(128)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameAlongBundleChain)->Arg(128)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveDownBundleChain)->Arg(128)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameThroughBecomesChain)->Arg(512)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameOverriddenAtEveryLevel)->Arg(512)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameNextToBlocksOfDeepChain)->Arg(512)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameMemberOfDeepBase)->Arg(512)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameBottomOfTraitChain)->Arg(200)->Arg(800)->Arg(3200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameMemberSetByDottedLinesOfDeepChain)->Arg(512)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameOverriddenBelowCircle)->Arg(512)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseRenameDeclaredTwiceOnCircle)->Arg(512)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseRenameOnCircleWithNeighbours)
    ->ArgsProduct({{512, 2048, 8192}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveSharedModelPastNestedShadows)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameNamespaceAboveNestedReaders)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameMethodOnLongPath)->Arg(20000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond);

KELVO_BENCHMARK_MAIN()
