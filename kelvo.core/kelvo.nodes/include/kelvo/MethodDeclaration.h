#pragma once

#include <kelvo/Token.h>
#include <kelvo/Type.h>

#include <memory>
#include <string>
#include <vector>

namespace Kelvo {

// A method of a model, possibly static. It has no body: its implementation is
// a native function registered under `toKey`. A member access that names a
// method has the method as its type, yet a method is never assignable and its
// `asType` is empty.
class MethodDeclaration : public Type, public std::enable_shared_from_this<MethodDeclaration> {
public:
    static MethodDeclPtr create(Token qualifier_token, Token name_token, std::vector<ParamPtr> const& parameters,
                                TokenVector const& return_type_segments);
    ~MethodDeclaration() override;

    void accept(NodeVisitor& visitor) override;
    void unbind() override;

    // The method's name.
    std::string toString() override;
    // The owning model's key, "_" and the name; the name alone while unbound.
    std::string toKey() override;
    bool isAssignableTo(TypePtr const& other) override;

    Token getQualifierToken() const;
    Token getNameToken() const;
    std::string getName() const;
    std::vector<ParamPtr>& getParameters();
    TokenVector& getReturnTypeSegments();
    TypePtr getReturnType() const;
    void setReturnType(TypePtr return_type);
    ModelDeclPtr getOwningModel() const;
    void setOwningModel(ModelDeclPtr owning_model);

    bool isStatic() const;
    std::string getSourceIdOrDefault() const;

private:
    friend class ParserImpl;  // hands its paths over in the compact form
    MethodDeclaration(Token qualifier_token, Token name_token, std::vector<ParamPtr> const& parameters,
                      TokenVector const& return_type_segments);
    MethodDeclaration(detail::TokenRef qualifier_token, detail::TokenRef name_token, std::vector<ParamPtr>&& parameters,
                      detail::SegmentList return_type_segments);

    detail::TokenRef qualifier_token;
    detail::TokenRef name_token;
    std::vector<ParamPtr> parameters;
    detail::SegmentList return_type_segments;
    TypePtr return_type;
    ModelDeclPtr owning_model;
};

}  // namespace Kelvo
