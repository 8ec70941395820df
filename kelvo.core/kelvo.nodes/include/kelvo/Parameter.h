#pragma once

#include <kelvo/CompactToken.h>
#include <kelvo/Node.h>
#include <kelvo/Token.h>

#include <memory>
#include <string>

namespace Kelvo {

// One typed parameter of a method or of an operator overload.
class Parameter : public Node, public std::enable_shared_from_this<Parameter> {
public:
    static ParamPtr create(Token name_token, TokenVector const& type_segments);
    ~Parameter() override;

    void accept(NodeVisitor& visitor) override;
    // Drops the resolved type.
    void unbind() override;

    std::string getName() const;
    Token getNameToken() const;
    TokenVector& getTypeSegments();
    TypePtr getType() const;
    void setType(TypePtr type);

private:
    friend class ParserImpl;  // hands its paths over in the compact form
    Parameter(Token name_token, TokenVector const& type_segments);
    Parameter(detail::TokenRef name_token, detail::SegmentList type_segments);

    detail::TokenRef name_token;
    detail::SegmentList type_segments;
    TypePtr type;
};

}  // namespace Kelvo
