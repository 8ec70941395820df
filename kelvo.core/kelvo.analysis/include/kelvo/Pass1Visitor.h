#pragma once

#include <kelvo/Node.h>
#include <kelvo/ReusedLists.h>
#include <kelvo/Token.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kelvo::Analysis {
class AnalysisContext;
}

namespace Kelvo {

class ErrorReporter;

// Resolves every written type path: base models, trait models, return types,
// parameter types and declared attribute types. Records the new symbols of
// each model, rejects malformed overloads and parameter lists, and finally
// drops the members that are invalid by now from every model and document.
class Pass1Visitor : public NodeVisitor {
public:
    // The analysis context is not owned; it outlives the pass.
    explicit Pass1Visitor(Analysis::AnalysisContext* analysis_context, DocPtr current_document = nullptr,
                          ModelDeclPtr current_model = nullptr);
    ~Pass1Visitor() override;

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitTraitImpl(TraitImplPtr const& node) override;
    void visitMethodDeclaration(MethodDeclPtr const& node) override;
    void visitOperatorOverload(OpOverloadPtr const& node) override;
    void visitParameter(ParamPtr const& node) override;
    void visitVarAssignment(VarAssignPtr const& node) override;

    // SymbolAlreadyDefined becomes that error class, naming the token; every other code
    // a plain error at the token. Both carry the current document's source id.
    void reportError(std::int32_t error_code, Token const& token);

    // Sends the errors of the pass to `reporter` instead of the analysis
    // context's reporter (still nothing is reported when the context has none),
    // so that the caller can hand them on later.
    void collectErrorsIn(std::shared_ptr<ErrorReporter> reporter);

private:
    ErrorReporter* errorTarget() const;
    void reportTypeNotFound(TokenVector const& path, std::string const& source_id);
    // `path` is a TokenVector or a node's path read in place.
    template <typename Path>
    TypePtr findType(Path const& path);
    void visitParameters(std::vector<ParamPtr> const& parameters);
    // Visits a copy of `nodes`, made in the list kept for the depth of the
    // visit: a change to the node's own list does not disturb the walk, and
    // the copy allocates nothing once the list has grown.
    template <typename List>
    void visitCopyOf(List const& nodes);

    Analysis::AnalysisContext* analysis_context;
    DocPtr current_document;
    ModelDeclPtr current_model;
    std::shared_ptr<ErrorReporter> collected_errors;
    // The names of the parameters of the list being checked, reused from list
    // to list so that a short list costs no allocation.
    std::vector<std::string> parameter_names;
    ReusedLists<NodePtr> visit_copies;
};

}  // namespace Kelvo
