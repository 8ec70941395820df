// Writes a libFuzzer dictionary of the names the standard bundles declare:
// bundle and namespace names, model names (bare and qualified as a model text
// writes them), member, method and parameter names. The fuzzer splices them
// into its inputs so that hostile models refer to what the bundles hold.
//
//   kelvo_fuzz_bundle_dict <out.dict> (<BundleName> <bundle-dir>)...
#include <kelvo/Document.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Parameter.h>
#include <kelvo/Parser.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A dictionary entry: the text in double quotes, with quotes, backslashes
// and bytes outside printable ASCII written as \xNN.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\' || c < 0x20 || c > 0x7e) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void addDeclarations(const Kelvo::DocPtr& document, const std::vector<std::string>& ns, std::set<std::string>& names) {
    std::string prefix;
    for (const std::string& segment : ns) {
        prefix += segment + ".";
        names.insert(segment);
    }
    for (const Kelvo::NodePtr& member : document->getMembers()) {
        if (Kelvo::ModelDeclPtr model = member->asModelDeclaration()) {
            names.insert(model->getName());
            names.insert(prefix + model->getName());
            for (const Kelvo::NodePtr& inner : model->getMembers()) {
                if (Kelvo::VarAssignPtr assignment = inner->asVarAssignment()) {
                    for (const Kelvo::Token& segment : assignment->getSegments()) names.insert(segment.lexeme);
                } else if (Kelvo::MethodDeclPtr method = inner->asMethodDeclaration()) {
                    names.insert(method->getName());
                    for (const auto& parameter : method->getParameters()) {
                        if (parameter) names.insert(parameter->getName());
                    }
                }
            }
        } else if (Kelvo::VarAssignPtr assignment = member->asVarAssignment()) {
            for (const Kelvo::Token& segment : assignment->getSegments()) names.insert(segment.lexeme);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: kelvo_fuzz_bundle_dict <out.dict> (<BundleName> <bundle-dir>)...\n");
        return 2;
    }
    std::set<std::string> names;
    try {
        for (int i = 2; i + 1 < argc; i += 2) {
            const std::string bundle = argv[i];
            const fs::path dir = argv[i + 1];
            std::vector<fs::path> files;
            for (const auto& entry : fs::recursive_directory_iterator(dir)) {
                if (entry.is_regular_file() && entry.path().extension() == ".kelvo" &&
                    entry.path().filename() != "config.kelvo") {
                    files.push_back(entry.path());
                }
            }
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files) {
                // The namespace of a model file: the bundle, then its folders.
                std::vector<std::string> ns{bundle};
                for (const auto& part : fs::relative(file.parent_path(), dir)) {
                    if (part != ".") ns.push_back(part.string());
                }
                Kelvo::ErrorReporter reporter;
                addDeclarations(Kelvo::Parser::parse(Kelvo::Utils::readFile(file), file.string(), reporter), ns, names);
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kelvo_fuzz_bundle_dict: %s\n", error.what());
        return 1;
    }
    names.erase("");
    std::ofstream out(argv[1], std::ios::binary);
    out << "# Names declared by the standard bundles; generated at build time.\n";
    for (const std::string& name : names) out << quoted(name) << "\n";
    return out ? 0 : 1;
}
