#pragma once

#include <kelvo/Error.h>
#include <kelvo/KelvoContextInternal.h>

#include <memory>
#include <string>
#include <vector>

namespace Kelvo::Core::Api {

// The host's handle on one set of models: bundle search paths, plugins, every
// loaded document, the accumulated errors and the evaluated objects. Pass it
// to every load; it only grows over its calls.
class KelvoContext {
public:
    // Search paths from KELVO_BUNDLE_PATH (none when it is unset).
    KelvoContext();
    // Exactly these search paths.
    explicit KelvoContext(const std::vector<std::string>& paths);
    ~KelvoContext();

    KelvoContext(const KelvoContext&) = delete;
    KelvoContext& operator=(const KelvoContext&) = delete;

    // KELVO_BUNDLE_PATH split at every ";", empty pieces kept.
    static std::vector<std::string> deriveBundlePaths();
    static std::vector<std::string> deriveBundlePaths(const std::string& path);

    // Every error reported into this context so far, in report order.
    Kelvo::Errors getErrors();
    bool hasErrors();
    std::vector<std::shared_ptr<Kelvo::Core::Object>> getRegisteredObjects() const;
    // Empties the current analysis context's bundle list: later searches of it
    // see no documents; nothing before the first analysis. The documents stay
    // as it bound them while the host holds it, and are unbound when its last
    // holder lets go (this context, or the host after this context went),
    // released or not.
    void release();
    void setNestedDeclarationsAllowed(bool allow_nested);
    bool isNestedDeclarationsAllowed() const;

#ifndef SWIG
    KelvoContextInternal& getInternal() { return *internal; }
    const KelvoContextInternal& getInternal() const { return *internal; }

    // Shortcuts to the internal state, for analysis and tests.
    std::vector<std::shared_ptr<Kelvo::DocumentContext>>& getDocuments() { return internal->getDocuments(); }
    std::shared_ptr<Kelvo::ErrorReporter> getErrorReporter() { return internal->getErrorReporter(); }
    std::shared_ptr<Kelvo::Analysis::AnalysisContext> getAnalysisContext() { return internal->getAnalysisContext(); }
    void createAnalysisContext() { internal->createAnalysisContext(); }
#endif

private:
    std::unique_ptr<KelvoContextInternal> internal;
};

}  // namespace Kelvo::Core::Api
