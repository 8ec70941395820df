// The native side of the complexity search: loads one generated model and
// runs the measured stages one after the other, each between callgrind
// client requests, so that the instruction counts of a stage are its own and
// not those of the interpreter or of the set-up around it. Outside callgrind
// the requests do nothing and the driver merely runs the stages.
//
//   kelvo_complexity_driver FILE MODEL SEARCH_PATH [OPERATION ...]
//
// The stages: "load" (parse, analyse, evaluate and initialise the model of
// FILE), "json" (its root object written as JSON), then on a fresh parse of
// the same file "analysis" (one analysis of every document) and one stage
// per OPERATION on that analysis. An operation is written
// NAME=ARGUMENT,ARGUMENT with NAME one of renameModel, moveModel,
// moveAndRenameModel, renameNamespace, renameAttribute, renameMethod and the
// arguments those of the toolkit's function after the documents.
//
// Each stage prints one line, "STAGE MICROSECONDS RESULT" (processor time,
// which callgrind stretches; outside it, a rough measure): the number of errors and
// whether a root object came out, the length of the JSON text, or the number
// of edits of an operation or the first line of its refusal.
#include <kelvo/AnalysisContext.h>
#include <kelvo/Document.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Object.h>
#include <kelvo/RefactorToolkit.h>
#include <kelvo/Utils.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <utility>
#include <vector>

using Kelvo::Refactor::ReplaceOp;
using Kelvo::Refactor::Toolkit;

namespace {

// Runs `stage` alone under the counters and prints its result line.
template <typename Stage>
void measured(const std::string& name, Stage stage) {
    std::string result;
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    const std::clock_t start = std::clock();
    try {
        result = stage();
    } catch (const std::exception& error) {
        result = std::string("refused ") + error.what();
    }
    const std::clock_t end = std::clock();
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT(name.c_str());
    const long micros = static_cast<long>(static_cast<double>(end - start) * 1e6 / CLOCKS_PER_SEC);
    std::printf("%s %ld %s\n", name.c_str(), micros, result.substr(0, result.find('\n')).c_str());
    std::fflush(stdout);
}

std::vector<ReplaceOp> operation(const std::string& name, const std::vector<std::string>& arguments,
                                 const std::vector<Kelvo::DocPtr>& documents) {
    const auto argument = [&](std::size_t i) { return i < arguments.size() ? arguments[i] : std::string(); };
    if (name == "renameModel") return Toolkit::renameModel(documents, argument(0), argument(1));
    if (name == "moveModel") return Toolkit::moveModel(documents, argument(0), argument(1));
    if (name == "moveAndRenameModel")
        return Toolkit::moveAndRenameModel(documents, argument(0), argument(1), argument(2));
    if (name == "renameNamespace") return Toolkit::renameNamespace(documents, argument(0), argument(1));
    if (name == "renameAttribute") return Toolkit::renameAttribute(documents, argument(0), argument(1));
    if (name == "renameMethod") return Toolkit::renameMethod(documents, argument(0), argument(1));
    throw std::invalid_argument("unknown operation " + name);
}

Kelvo::ModelDeclPtr modelNamed(const Kelvo::DocPtr& document, const std::string& name) {
    for (const Kelvo::NodePtr& member : document ? document->getMembers() : std::vector<Kelvo::NodePtr>{}) {
        const Kelvo::ModelDeclPtr model = member ? member->asModelDeclaration() : nullptr;
        if (model && model->getName() == name) return model;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FILE MODEL SEARCH_PATH [NAME=ARGUMENT,... ...]\n", argv[0]);
        return 2;
    }
    const std::string file = argv[1];
    const std::string model = argv[2];
    const std::vector<std::string> paths{argv[3]};
    {
        Kelvo::Core::Api::KelvoContext context(paths);
        std::shared_ptr<Kelvo::Core::Object> root;
        measured("load", [&] {
            root = Kelvo::Core::Api::loadModelFromFile(file, model, context);
            return std::to_string(context.getErrors().size()) + " errors" + (root ? "" : ", no root");
        });
        if (root) measured("json", [&] { return std::to_string(root->toJson().size()) + " bytes"; });
    }
    Kelvo::Core::Api::KelvoContext context(paths);
    const auto parsed = Kelvo::Core::Api::parseFromFile(file, context);
    std::vector<Kelvo::DocPtr> documents;
    measured("analysis", [&] {
        const auto analysis = Kelvo::Core::Api::analyze(context, modelNamed(parsed.first, model));
        if (analysis) documents = analysis->findAllDocuments();
        return std::to_string(documents.size()) + " documents";
    });
    for (int i = 4; i < argc; ++i) {
        const std::string written = argv[i];
        const std::size_t equals = written.find('=');
        const std::string name = written.substr(0, equals);
        const std::vector<std::string> arguments = equals == std::string::npos
                                                       ? std::vector<std::string>{}
                                                       : Kelvo::Utils::split(written.substr(equals + 1), ",");
        measured(name, [&] { return std::to_string(operation(name, arguments, documents).size()) + " edits"; });
    }
    return 0;
}
