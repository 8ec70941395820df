#pragma once

#include <kelvo/CompactToken.h>
#include <kelvo/Node.h>
#include <kelvo/Token.h>

#include <memory>
#include <string>
#include <vector>

namespace Kelvo {

// An operator defined for given operand types: two parameters for a binary
// operator, one for a unary one. Its native implementation is registered
// under `toKey`.
class OperatorOverload : public Node, public std::enable_shared_from_this<OperatorOverload> {
public:
    static OpOverloadPtr create(Token operator_token, std::vector<ParamPtr> const& parameters,
                                TokenVector const& return_type_segments);
    ~OperatorOverload() override;

    void accept(NodeVisitor& visitor) override;
    void unbind() override;

    Token getOperatorToken() const;
    std::vector<ParamPtr>& getParameters();
    TokenVector& getReturnTypeSegments();
    TypePtr getReturnType() const;
    void setReturnType(TypePtr return_type);
    DocPtr getOwningDocument() const;
    void setOwningDocument(DocPtr owning_document);

    // The key of the native implementation: the document's namespace joined
    // by "::", "::operator_" and the operator, then "::" and the type text of
    // the first and of the second parameter. Empty while no document is bound.
    std::string toKey() const;

private:
    friend class ParserImpl;  // hands its paths over in the compact form
    OperatorOverload(Token operator_token, std::vector<ParamPtr> const& parameters,
                     TokenVector const& return_type_segments);

    detail::TokenRef operator_token;
    std::vector<ParamPtr> parameters;
    detail::SegmentList return_type_segments;
    TypePtr return_type;
    DocPtr owning_document;
};

}  // namespace Kelvo
