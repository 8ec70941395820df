// Throughput of the tokenizer, of the parser on ready tokens and of the whole
// parse entry on generated model text of growing size, to show the rate
// (bytes per second) and that time grows linearly with the size of the text.
// Up to a few MiB the memory of the results is recycled from one iteration to
// the next; beyond, every iteration gets fresh pages from the system and pays
// for their clearing, as a single parse of a large text does.
#include <kelvo/ErrorReporter.h>
#include <kelvo/Parser.h>
#include <kelvo/Tokenizer.h>

#include "ParserImpl.h"

#include <kelvo/testing/BenchmarkScaling.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr std::size_t MiB = std::size_t(1) << 20;

// One model declaration of about 600 bytes that uses every kind of token:
// keywords, names, numbers, strings, comments, annotations, brackets,
// nested blocks, methods and multi-line bracketed values.
void appendModel(std::string& text, std::size_t index) {
    char buffer[1024];
    const int length = std::snprintf(buffer, sizeof buffer,
                                     "# generated model %zu\n"
                                     "Model%zu is base.Body:\n"
                                     "    .unit: \"m\"\n"
                                     "    with traits.Movable\n"
                                     "    mass is Real: 12.5 * factor%zu + 3\n"
                                     "    name is String: \"model number %zu\"\n"
                                     "    position is Vector: Vector(1.0, 2.5e-3, -4)\n"
                                     "    items: [1, 2, 3, 4, 5, 6, 7, 8]\n"
                                     "    mesh: @\"meshes/part%zu.obj\"\n"
                                     "    static fn scale(factor: Real, offset: Real) -> Real\n"
                                     "    child:\n"
                                     "        width: (frame.inner.width + 2) / 3 - .5\n"
                                     "        limits is Limit[]: [\n"
                                     "            Limit(0, 90),\n"
                                     "            Limit(-45, 45)\n"
                                     "        ]\n"
                                     "    speed becomes FastSpeed  # trailing comment\n"
                                     "    `odd name`: true\n"
                                     "\n",
                                     index, index, index % 97, index, index % 13);
    text.append(buffer, static_cast<std::size_t>(length));
}

// Model text of at least `size` bytes, built once per size.
const std::string& modelText(std::size_t size) {
    static std::map<std::size_t, std::string> texts;
    std::string& text = texts[size];
    if (text.empty()) {
        text.reserve(size + 1024);
        for (std::size_t index = 0; text.size() < size; ++index) appendModel(text, index);
    }
    return text;
}

// The tokenizer as the parse runs it: the compact token list.
void BM_Tokenize(benchmark::State& state) {
    const std::string& text = modelText(static_cast<std::size_t>(state.range(0)) * MiB);
    std::size_t tokens = 0;
    for (auto _ : state) {
        Kelvo::ErrorReporter reporter;
        Kelvo::detail::LexedText result = Kelvo::detail::lexText(text.data(), text.size(), "bench.kelvo", reporter);
        benchmark::DoNotOptimize(&result);
        // Releasing the tokens is the caller's cost, not the tokenizer's.
        state.PauseTiming();
        tokens = result.size();
        if (reporter.getErrorCount() != 0) state.SkipWithError("the generated text has errors");
        result = Kelvo::detail::LexedText(nullptr, 0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}

// The tokenizer's public entry, which hands out a list of Token objects.
void BM_TokenizeToTokens(benchmark::State& state) {
    const std::string& text = modelText(static_cast<std::size_t>(state.range(0)) * MiB);
    for (auto _ : state) {
        Kelvo::ErrorReporter reporter;
        Kelvo::TokenVector result = Kelvo::Tokenizer::tokenize(text.data(), text.size(), "bench.kelvo", reporter);
        benchmark::DoNotOptimize(result.data());
        state.PauseTiming();
        if (reporter.getErrorCount() != 0) state.SkipWithError("the generated text has errors");
        Kelvo::TokenVector().swap(result);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Tokens to tree: the parser alone, on a token list made once beforehand.
void BM_TokensToTree(benchmark::State& state) {
    const std::string& text = modelText(static_cast<std::size_t>(state.range(0)) * MiB);
    Kelvo::ErrorReporter token_reporter;
    const Kelvo::detail::LexedText tokens = Kelvo::detail::lexText(text.data(), text.size(), "bench.kelvo",
                                                                   token_reporter);
    for (auto _ : state) {
        Kelvo::ErrorReporter reporter;
        Kelvo::ParserImpl parser(tokens, "bench.kelvo", reporter);
        Kelvo::DocPtr document = parser.parseDocument();
        benchmark::DoNotOptimize(document.get());
        // Releasing the tree is the caller's cost, not the parser's.
        state.PauseTiming();
        if (reporter.getErrorCount() != 0) state.SkipWithError("the generated text has errors");
        document.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens.size()) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}

// The whole parse entry: text to tree, tokenizing included.
void BM_Parse(benchmark::State& state) {
    const std::string& text = modelText(static_cast<std::size_t>(state.range(0)) * MiB);
    for (auto _ : state) {
        Kelvo::ErrorReporter reporter;
        Kelvo::DocPtr document = Kelvo::Parser::parse(text, "bench.kelvo", reporter);
        benchmark::DoNotOptimize(document.get());
        state.PauseTiming();
        if (reporter.getErrorCount() != 0) state.SkipWithError("the generated text has errors");
        document.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Releasing a parsed tree, which the rows above leave out.
void BM_ReleaseTree(benchmark::State& state) {
    const std::string& text = modelText(static_cast<std::size_t>(state.range(0)) * MiB);
    for (auto _ : state) {
        state.PauseTiming();
        Kelvo::ErrorReporter reporter;
        Kelvo::DocPtr document = Kelvo::Parser::parse(text, "bench.kelvo", reporter);
        state.ResumeTiming();
        document.reset();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

// Sizes in MiB: each step is ten times the last, so a linear tokenizer or
// parser keeps the same bytes per second across the rows.
BENCHMARK(BM_Tokenize)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenizeToTokens)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokensToTree)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReleaseTree)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

KELVO_BENCHMARK_MAIN()
