#pragma once

#include <kelvo/BundleLookup.h>
#include <kelvo/CompactToken.h>
#include <kelvo/ErrorReporter.h>
#include <kelvo/Node.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Kelvo {
class SymbolTree;
}
using SymTreePtr = std::shared_ptr<Kelvo::SymbolTree>;

namespace Kelvo::Analysis {

// The state of one analysis over a set of parsed documents: the documents of
// every bundle, the reporter, the four primitive types and the symbol tree of
// the chosen model. Always held by shared pointer.
class AnalysisContext
#ifndef SWIG
    // The namespace index it builds names it as its origin.
    : public std::enable_shared_from_this<AnalysisContext>
#endif
{
public:
    AnalysisContext(std::vector<BundleLookup> bundles, std::shared_ptr<Kelvo::ErrorReporter> error_reporter);
    // Unbinds the document of every listed document context, and of every one
    // that release() let go (unless disown() handed them on since).
    ~AnalysisContext();

    AnalysisContext(const AnalysisContext&) = delete;
    AnalysisContext& operator=(const AnalysisContext&) = delete;

    Kelvo::PrimitiveTypePtr primitive_type_real();
    Kelvo::PrimitiveTypePtr primitive_type_string();
    Kelvo::PrimitiveTypePtr primitive_type_int();
    Kelvo::PrimitiveTypePtr primitive_type_bool();

    std::shared_ptr<Kelvo::ErrorReporter> getErrorReporter();
    std::vector<BundleLookup> getBundles();
    SymTreePtr getSymbolTree();

    // Lookups over all documents: bundles in order, each bundle's documents in order.
    std::vector<Kelvo::DocPtr> findAllDocuments();
    Kelvo::ModelDeclPtr findModelDeclarationByNameIn(const std::string& name, Kelvo::Document& document);
    std::vector<Kelvo::NodePtr> findMembersInAllDocuments(const Kelvo::Token& name_token, Kelvo::Document& document);
    std::vector<Kelvo::VarAssignPtr> findTypeOf(const std::vector<Kelvo::Token>& segments,
                                                Kelvo::ModelDeclaration& model);
    static Kelvo::Token findFirstMissingType(const std::vector<Kelvo::Token>& segments, Kelvo::ModelDeclaration& model);
    Kelvo::OpOverloadPtr findBinaryOperator(Kelvo::TokenType op_type, const Kelvo::TypePtr& lhs,
                                            const Kelvo::TypePtr& rhs);
    Kelvo::OpOverloadPtr findUnaryOperator(Kelvo::TokenType op_type, const Kelvo::TypePtr& operand);
    std::unordered_map<std::string, std::size_t> countSymbols();
    std::vector<Kelvo::NodePtr> findTopoNodesFor(const Kelvo::ModelDeclPtr& model_decl);

    // Builds a new symbol tree from the root nodes, replacing the previous one.
    void initSymbolTree(const std::vector<Kelvo::NodePtr>& root_nodes);
#ifndef SWIG
    // The same, the faults of `quiet_roots` not reported.
    void initSymbolTree(const std::vector<Kelvo::NodePtr>& root_nodes,
                        std::unordered_set<Kelvo::Node const*> quiet_roots);
    // The configurations of the bundles the host loaded, also of those with
    // no model file (no document context tells what such a bundle depends
    // on): a load follows them to find what its bundle reaches.
    void knowBundleConfigs(std::vector<Kelvo::Bundle::BundleConfig> configs);
    const std::vector<Kelvo::Bundle::BundleConfig>& bundleConfigs() const { return bundle_configs; }
    // The folders the host's loader searches for bundles and model files,
    // made absolute when the analysis was made.
    void knowSearchPaths(std::vector<std::string> paths) { search_paths = std::move(paths); }
    const std::vector<std::string>& searchPaths() const { return search_paths; }
#endif
    // Empties the bundle list: later searches see no documents. The documents
    // keep what this analysis bound while it lives (the host may still read
    // them through it); its destruction unbinds them.
    void release();
    // Empties the bundle list and forgets the documents: their bindings are no
    // longer this analysis's to undo (a newer analysis binds them).
    void disown();

    // Namespace resolution.
    void cacheNsLookups();
    void clearNsLookups();
    std::vector<std::string> resolveNsPaths(Kelvo::Document& target, Kelvo::Document& source);
    Kelvo::TypePtr findType(Kelvo::Document& document, const std::vector<Kelvo::Token>& fullname);
    Kelvo::ModelDeclPtr findModelDeclaration(Kelvo::Document& document, const std::vector<Kelvo::Token>& fullname);
#ifndef SWIG
    // The same for a node's path read in place.
    Kelvo::TypePtr findType(Kelvo::Document& document, const Kelvo::detail::SegmentList& fullname);

    // The members declared with a type that was not found, by model and
    // path: a line that names one is that error alone, not one naming
    // nothing as well. Noted on the model, as its fault is reported by the
    // first analysis of its document alone.
    void noteMemberOfUnknownType(Kelvo::ModelDeclaration& model, std::string const& path);
    bool isMemberOfUnknownType(Kelvo::ModelDeclaration const* model, std::string const& path) const;
    // The same of `model`, a base model of it or a trait it takes on. Only
    // the first models of a long chain are asked: the answer spares an
    // error, and a chain is walked once per line that asks.
    bool declaresMemberOfUnknownType(Kelvo::ModelDeclaration* model, std::string const& path) const;
    // Whether any model asked above notes such a member at all: a caller
    // with a path still to build asks this first.
    bool mayDeclareMemberOfUnknownType(Kelvo::ModelDeclaration* model) const;
    // While one lives, the two above keep, for each model taking many traits
    // on, which of its trait models note a member of unknown type, until
    // another is noted: a line asking from that model does not walk all its
    // traits. For passes that change no traits while it lives.
    class TraitsWithUnknownTypes {
    public:
        explicit TraitsWithUnknownTypes(AnalysisContext& context);
        ~TraitsWithUnknownTypes();
        TraitsWithUnknownTypes(TraitsWithUnknownTypes const&) = delete;
        TraitsWithUnknownTypes& operator=(TraitsWithUnknownTypes const&) = delete;

    private:
        friend class AnalysisContext;
        struct Noting {
            std::size_t notes = 0;
            std::vector<Kelvo::ModelDeclaration*> trait_models;
        };
        AnalysisContext& context;
        TraitsWithUnknownTypes* outer;
        std::unordered_map<Kelvo::ModelDeclaration const*, Noting> by_model;
    };
    // The members declared again, by a line that gave a value and was
    // refused, by model and path: that value is refused, not missing.
    void noteValueRefusedOnRedeclaration(Kelvo::ModelDeclaration& model, std::string const& path);
    bool isValueRefusedOnRedeclaration(Kelvo::ModelDeclaration const* model, std::string const& path) const;
#endif

private:
    // The primitive type a one-segment name stands for; empty for any other name.
    Kelvo::TypePtr primitiveType(std::string_view name) const;
#ifndef SWIG
    // The trait models of `model` noting a member of unknown type, from the
    // live index; null where all its traits are asked.
    std::vector<Kelvo::ModelDeclaration*> const* traitModelsNotingUnknownTypes(Kelvo::ModelDeclaration& model) const;
    // How many members of unknown type were noted through this context.
    std::size_t unknown_type_notes = 0;
    TraitsWithUnknownTypes* traits_with_unknown_types = nullptr;
#endif

    Kelvo::PrimitiveTypePtr real_type;
    Kelvo::PrimitiveTypePtr string_type;
    Kelvo::PrimitiveTypePtr bool_type;
    Kelvo::PrimitiveTypePtr int_type;
    std::vector<BundleLookup> bundles;
    // What release() let go: unbound at destruction.
    std::vector<BundleLookup> released;
    std::vector<Kelvo::Bundle::BundleConfig> bundle_configs;
    std::vector<std::string> search_paths;
    std::shared_ptr<Kelvo::ErrorReporter> error_reporter;
    SymTreePtr symbol_tree;
};

}  // namespace Kelvo::Analysis
