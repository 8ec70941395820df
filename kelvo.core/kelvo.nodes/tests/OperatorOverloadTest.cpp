/*
 * Checks the key an operator overload builds from its owning document's namespace, its operator
 * token and the types of its first two parameters. It also checks that unbinding drops the
 * document, the return type and the parameter types but keeps the parsed parameters and return
 * type segments. Helpers build identifier tokens, parameters whose type is already set, and
 * documents with a given namespace path. Each case makes a fresh overload and compares its key
 * before and after a document is bound.
 */
#include <kelvo/ArrayType.h>
#include <kelvo/Document.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/PrimitiveType.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kelvo;

namespace {

Token ident(std::string const& name) { return Token(TokenType::Identifier, name, 1, 1); }

ParamPtr typed(std::string const& name, TypePtr type) {
    // The segment T is only the written type; the key is built from the type set on the next line,
    // as the test with an unbound parameter shows.
    auto p = Parameter::create(ident(name), {ident("T")});
    p->setType(std::move(type));
    return p;
}

DocPtr documentIn(std::vector<std::string> const& ns) {
    auto document = Document::create("ops.kv", {});
    // Segments are appended in order, so {"Math", "Ops"} becomes the Math::Ops prefix of the key.
    for (auto const& segment : ns) document->appendToNamespace(segment);
    return document;
}

}  // namespace

TEST(OperatorOverloadTest, KeyNamesNamespaceOperatorAndOperandTypes) {
    auto real = PrimitiveType::create(PrimitiveType::Real);
    auto integer = PrimitiveType::create(PrimitiveType::Int);
    auto vector_doc = documentIn({"Geo"});
    // Vec's document has the namespace Geo, so as an operand it keys as Geo.Vec, joined by a dot
    // rather than by the :: between key parts.
    auto vec = ModelDeclaration::create(Token::None(), ident("Vec"), Token::None(), {}, {}, {}, {}, {});
    vec->setOwningDocument(vector_doc);

    // Expected keys join the namespace segments, operator_ with the operator text, and each
    // operand type with ::. Only the first two operands appear, and an empty namespace still
    // leaves the leading ::, so - on one Real gives ::operator_-::Real.
    struct Case {
        const char* name;
        std::vector<std::string> ns;
        Token op;
        std::vector<ParamPtr> parameters;
        std::string expected;
    } cases[] = {
        {"binary",
         {"Math", "Ops"},
         Token(TokenType::Plus, "+", 1, 10),
         {typed("a", real), typed("b", integer)},
         "Math::Ops::operator_+::Real::Int"},
        {"unary without namespace", {}, Token(TokenType::Minus, "-", 1, 10), {typed("a", real)}, "::operator_-::Real"},
        {"third operand ignored",
         {},
         Token(TokenType::Star, "*", 1, 10),
         {typed("a", real), typed("b", real), typed("c", integer)},
         "::operator_*::Real::Real"},
        {"model and array operands",
         {"M"},
         Token(TokenType::Star, "*", 1, 10),
         {typed("a", vec), typed("b", ArrayType::create(real))},
         "M::operator_*::Geo.Vec::Real[]"},
        {"no operands", {}, Token(TokenType::Plus, "+", 1, 10), {}, "::operator_+"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto overload = OperatorOverload::create(c.op, c.parameters, {ident("Real")});
        EXPECT_EQ(overload->toKey(), "");  // no document bound yet
        overload->setOwningDocument(documentIn(c.ns));
        EXPECT_EQ(overload->toKey(), c.expected);
    }
    vec->unbind();
}

TEST(OperatorOverloadTest, AParameterWithoutBoundTypeDoesNotCrashTheKey) {
    auto overload = OperatorOverload::create(Token(TokenType::Plus, "+", 1, 10),
                                             {Parameter::create(ident("a"), {ident("Nope")})}, {});
    overload->setOwningDocument(documentIn({}));
    // An operand with no bound type adds an empty part, so the key ends in a bare :: after the
    // operator.
    EXPECT_EQ(overload->toKey(), "::operator_+::");
}

TEST(OperatorOverloadTest, UnbindClearsDocumentReturnTypeAndParameterTypes) {
    auto real = PrimitiveType::create(PrimitiveType::Real);
    auto a = typed("a", real);
    auto overload = OperatorOverload::create(Token(TokenType::Minus, "-", 1, 10), {a}, {ident("Real")});
    overload->setOwningDocument(documentIn({"X"}));
    // The return type is set directly so that unbind has a bound return type to clear.
    overload->setReturnType(real);
    overload->unbind();
    EXPECT_FALSE(overload->getOwningDocument());
    EXPECT_FALSE(overload->getReturnType());
    EXPECT_FALSE(a->getType());
    EXPECT_EQ(overload->toKey(), "");
    // Unbind keeps the parsed structure: the one parameter and the one return type segment Real
    // are still there.
    EXPECT_EQ(overload->getParameters().size(), 1u);
    EXPECT_EQ(overload->getReturnTypeSegments().size(), 1u);
}
