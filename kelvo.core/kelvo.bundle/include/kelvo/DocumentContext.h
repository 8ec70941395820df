#pragma once

#include <kelvo/BundleConfig.h>
#include <kelvo/Error.h>
#include <kelvo/Node.h>

#include <filesystem>
#include <string>
#include <utility>

namespace Kelvo {

// One loaded text: the bundle it belongs to, where it came from, the text
// itself and, once parsed, its document with the errors its parse and its
// imports reported: every load that reaches the document reports them again.
struct DocumentContext {
    DocumentContext() = default;
    DocumentContext(std::string s, std::filesystem::path p, Kelvo::Bundle::BundleConfig b)
        : bundle(std::move(b)), path(std::move(p)), source(std::move(s)) {}
    DocumentContext(std::string s, std::filesystem::path p, Kelvo::Bundle::BundleConfig b, const DocPtr& document)
        : bundle(std::move(b)), path(std::move(p)), source(std::move(s)), document(document) {}

    Kelvo::Bundle::BundleConfig bundle;
    std::filesystem::path path;
    std::string source;
    DocPtr document;
    Kelvo::Errors parse_errors;
    Kelvo::Errors import_errors;
};

}  // namespace Kelvo
