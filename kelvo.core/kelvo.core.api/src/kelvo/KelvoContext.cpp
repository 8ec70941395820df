#include <kelvo/KelvoContext.h>

#include <kelvo/AnalysisContext.h>
#include <kelvo/EvaluatorContext.h>
#include <kelvo/Utils.h>

#include <spdlog/spdlog.h>

#include <cstdlib>

namespace Kelvo::Core::Api {

KelvoContext::KelvoContext() : internal(std::make_unique<KelvoContextInternal>(deriveBundlePaths())) {}

KelvoContext::KelvoContext(const std::vector<std::string>& paths)
    : internal(std::make_unique<KelvoContextInternal>(paths)) {}

KelvoContext::~KelvoContext() = default;

std::vector<std::string> KelvoContext::deriveBundlePaths() {
    const char* value = std::getenv("KELVO_BUNDLE_PATH");
    if (value == nullptr) {
        SPDLOG_ERROR("KELVO_BUNDLE_PATH must be set");
        return {};
    }
    return deriveBundlePaths(value);
}

std::vector<std::string> KelvoContext::deriveBundlePaths(const std::string& path) {
    SPDLOG_DEBUG("Will load bundles from: {}", path);
    return Kelvo::Utils::split(path, ";");
}

Kelvo::Errors KelvoContext::getErrors() { return internal->getErrorReporter()->getErrors(); }

bool KelvoContext::hasErrors() { return internal->getErrorReporter()->getErrorCount() != 0; }

std::vector<std::shared_ptr<Kelvo::Core::Object>> KelvoContext::getRegisteredObjects() const {
    const auto& objects = internal->getRegisteredObjects();
    return {objects.begin(), objects.end()};
}

void KelvoContext::release() {
    if (auto analysis_context = internal->getAnalysisContext()) {
        analysis_context->release();
    }
}

void KelvoContext::setNestedDeclarationsAllowed(bool allow_nested) {
    internal->setNestedDeclarationsAllowed(allow_nested);
}

bool KelvoContext::isNestedDeclarationsAllowed() const { return internal->isNestedDeclarationsAllowed(); }

}  // namespace Kelvo::Core::Api
