#pragma once

#include <kelvo/Node.h>

#include <memory>
#include <string>

namespace Kelvo {

// A named literal attached to a model, an assignment or an import.
class Annotation : public Node, public std::enable_shared_from_this<Annotation> {
public:
    Annotation(Token name_token, ExprPtr value);
    ~Annotation() override;

    static AnnotationPtr create(Token name_token, ExprPtr value);

    void accept(NodeVisitor& visitor) override;
    // Unbinds the value only.
    void unbind() override;

    Token getNameToken() const;
    ExprPtr getValue() const;

    // The owning links point up the tree, which owns this annotation; they are
    // held without ownership so that a tree is freed once released.
    DocPtr getOwningDocument() const;
    ModelDeclPtr getOwningModel() const;
    VarAssignPtr getOwningAssignment() const;
    void setOwningDocument(DocPtr owning_document);
    void setOwningModel(ModelDeclPtr owning_model);
    void setOwningAssignment(VarAssignPtr owning_assignment);

    bool isString() const;
    bool isNumber() const;
    bool isTrue() const;
    bool isFalse() const;
    // Throws std::runtime_error when the value is not a number.
    double asNumber() const;
    // Throws std::runtime_error when the value is missing or not a constant.
    std::string asString() const;

    // A copy with a deep copy of the value and the same owning links.
    AnnotationPtr clone() const;

private:
    friend class ParserImpl;  // builds annotations from kept tokens
    Annotation(detail::TokenRef name_token, ExprPtr value);

    detail::TokenRef name_token;
    ExprPtr value;
    std::weak_ptr<Document> owning_document;
    std::weak_ptr<ModelDeclaration> owning_model;
    std::weak_ptr<VarAssignment> owning_assignment;
};

}  // namespace Kelvo
