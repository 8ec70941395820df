#pragma once

#include <kelvo/Node.h>
#include <kelvo/Token.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kelvo::Analysis {
class AnalysisContext;
}

namespace Kelvo {

// Rejects operator overloads that duplicate another overload of the analysed
// documents: same operator, same arity, and parameter types that can stand in
// for each other position by position.
class Pass2Visitor : public NodeVisitor {
public:
    // The analysis context is not owned; it outlives the pass.
    explicit Pass2Visitor(Analysis::AnalysisContext* analysis_context, DocPtr current_document = nullptr,
                          ModelDeclPtr current_model = nullptr);
    ~Pass2Visitor() override;

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitOperatorOverload(OpOverloadPtr const& node) override;

    // A plain error at the token with the current document's source id.
    void reportError(std::int32_t error_code, Token const& token);

private:
    // The document-level overloads of one operator and arity. Two overloads can
    // only duplicate each other when their parameter types are pairwise in one
    // class of related types (see classKey), so each overload is compared with
    // its own class and with the overloads whose class cannot be told, instead
    // of with every overload of the operator.
    struct Bucket {
        std::vector<OpOverloadPtr> all;
        std::unordered_map<std::string, std::vector<OperatorOverload*>> by_class;
        std::vector<OperatorOverload*> unclassed;
    };

    void collectDocumentOverloads();
    static std::string bucketKey(OperatorOverload& overload);
    void joinRelatedModels(ModelDeclaration* model);
    ModelDeclaration* classRoot(ModelDeclaration* model);
    bool typeClass(TypePtr const& type, std::string& key);
    std::string classKey(OperatorOverload& overload);
    bool settleByAssignability(std::vector<OperatorOverload*> const& group);

    Analysis::AnalysisContext* analysis_context;
    DocPtr current_document;
    ModelDeclPtr current_model;
    // The document-level overloads of the analysis, grouped by arity and operator.
    bool overloads_collected = false;
    std::unordered_map<std::string, Bucket> overloads;
    // The class key of every document-level overload.
    std::unordered_map<const OperatorOverload*, std::string> overload_classes;
    // Whether an overload has a rival in its own class, for the classes
    // settled without comparing their overloads pair by pair.
    std::unordered_map<const OperatorOverload*, bool> rival_in_class;
    // Models linked by base models and implemented traits, joined into classes
    // (union-find): a model is assignable only to models of its own class.
    // Each model met points to its parent in a flat table of the pass's own.
    struct ModelParents;
    std::unique_ptr<ModelParents> model_parents;
};

}  // namespace Kelvo
