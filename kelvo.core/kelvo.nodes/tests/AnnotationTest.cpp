/*
 * Checks how an Annotation classifies and reads its value expression, what clone copies, what
 * unbind clears, and that its owning links do not keep their owners alive. Helpers build tokens,
 * constants, negated numbers and annotations named "note", and errorOf captures a thrown
 * exception's what() text so exact error messages can be compared.
 */
#include <kelvo/Annotation.h>
#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/Unary.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace Kelvo;

namespace {

Token ident(std::string const& lexeme) { return Token(TokenType::Identifier, lexeme, 1, 1); }

ExprPtr constant(TokenType type, std::string const& lexeme) { return Constant::create(Token(type, lexeme, 1, 7)); }

// Builds a unary minus over a number constant, the form a negative literal takes; the tests expect
// the annotation to count it as a number and to apply the sign in asNumber.
ExprPtr negative(std::string const& lexeme) {
    return Unary::create(Token(TokenType::Minus, "-", 1, 6), constant(TokenType::Number, lexeme));
}

AnnotationPtr annotation(ExprPtr value) { return Annotation::create(ident("note"), std::move(value)); }

// Returns the what() text of any std::exception the call throws, or an empty string when the call
// returns normally; anything not derived from std::exception passes through uncaught.
template <typename F>
std::string errorOf(F&& call) {
    try {
        call();
    } catch (std::exception const& e) {
        return e.what();
    }
    return "";
}

}  // namespace

// Each row gives the four predicates' expected results, with at most one of them true; an
// identifier, a minus over an identifier and a missing value make all four false.
TEST(AnnotationTest, KindTests) {
    struct Case {
        std::string name;
        ExprPtr value;
        bool is_string, is_number, is_true, is_false;
    };
    const Case cases[] = {
        {"string", constant(TokenType::String, "\"abc\""), true, false, false, false},
        {"multiline", constant(TokenType::MultilineString, "\"\"\"abc\"\"\""), true, false, false, false},
        {"number", constant(TokenType::Number, "2.5"), false, true, false, false},
        {"negative", negative("2.5"), false, true, false, false},
        {"true", constant(TokenType::True, "true"), false, false, true, false},
        {"false", constant(TokenType::False, "false"), false, false, false, true},
        {"identifier", constant(TokenType::Identifier, "x"), false, false, false, false},
        {"minus over identifier",
         Unary::create(Token(TokenType::Minus, "-", 1, 1), constant(TokenType::Identifier, "x")), false, false, false,
         false},
        {"no value", nullptr, false, false, false, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = annotation(c.value);
        EXPECT_EQ(a->isString(), c.is_string);
        EXPECT_EQ(a->isNumber(), c.is_number);
        EXPECT_EQ(a->isTrue(), c.is_true);
        EXPECT_EQ(a->isFalse(), c.is_false);
    }
}

TEST(AnnotationTest, Numbers) {
    EXPECT_DOUBLE_EQ(annotation(constant(TokenType::Number, "2.5"))->asNumber(), 2.5);
    EXPECT_DOUBLE_EQ(annotation(negative("2.5"))->asNumber(), -2.5);
    EXPECT_DOUBLE_EQ(annotation(constant(TokenType::Number, "1e3"))->asNumber(), 1000.0);

    // A non-number value and a null value fail the same way, with the same message text.
    EXPECT_EQ(errorOf([] { annotation(constant(TokenType::True, "true"))->asNumber(); }), "token xxx was not a number");
    EXPECT_EQ(errorOf([] { annotation(nullptr)->asNumber(); }), "token xxx was not a number");
    // Values past double range throw std::out_of_range with or without a leading minus, and a lone
    // "." throws std::invalid_argument; these are the exceptions std::stod raises.
    EXPECT_THROW(annotation(constant(TokenType::Number, "1e999"))->asNumber(), std::out_of_range);
    EXPECT_THROW(annotation(negative("1e999"))->asNumber(), std::out_of_range);
    EXPECT_THROW(annotation(constant(TokenType::Number, "."))->asNumber(), std::invalid_argument);
    // The texts are the toolchain's own, whatever this C++ library writes.
    EXPECT_EQ(errorOf([] { annotation(constant(TokenType::Number, "1e999"))->asNumber(); }),
              "stod argument out of range");
    EXPECT_EQ(errorOf([] { annotation(negative("1e999"))->asNumber(); }), "stod argument out of range");
    EXPECT_EQ(errorOf([] { annotation(constant(TokenType::Number, "."))->asNumber(); }), "invalid stod argument");
}

TEST(AnnotationTest, Strings) {
    EXPECT_EQ(annotation(constant(TokenType::String, "\"abc\""))->asString(), "abc");
    EXPECT_EQ(annotation(constant(TokenType::MultilineString, "\"\"\"a\nb\"\"\""))->asString(), "a\nb");
    // No type test here: callers ask isString first.
    EXPECT_EQ(annotation(constant(TokenType::Number, "1"))->asString(), "");

    // A null value and a negated number both throw here, while a Number constant only gives an
    // empty string.
    EXPECT_EQ(errorOf([] { annotation(nullptr)->asString(); }), "token xxx was not a string");
    EXPECT_EQ(errorOf([] { annotation(negative("1"))->asString(); }), "token xxx was not a string");
}

// The clone must be a separate annotation with its own value expression, share the name token and
// the owning links, and leave the copied value untyped.
TEST(AnnotationTest, CloneCopiesValueAndLinks) {
    auto model = ModelDeclaration::create(Token::None(), ident("M"), Token::None(), {}, {}, {}, {}, {});
    auto doc = Document::create("d.kelvo", {model});
    auto line = VarAssignment::create({ident("x")}, Token::Keyword(TokenType::Is), {ident("Real")}, {}, {}, nullptr);
    auto value = constant(TokenType::Number, "3");
    value->setType(PrimitiveType::create(PrimitiveType::Int));
    auto original = annotation(value);
    original->setOwningDocument(doc);
    original->setOwningModel(model);
    original->setOwningAssignment(line);

    auto copy = original->clone();
    ASSERT_NE(copy, original);
    ASSERT_NE(copy->getValue(), nullptr);
    EXPECT_NE(copy->getValue(), value);
    EXPECT_EQ(copy->getValue()->getType(), nullptr);
    EXPECT_EQ(copy->getNameToken(), original->getNameToken());
    EXPECT_DOUBLE_EQ(copy->asNumber(), 3.0);
    EXPECT_EQ(copy->getOwningDocument(), doc);
    EXPECT_EQ(copy->getOwningModel(), model);
    EXPECT_EQ(copy->getOwningAssignment(), line);
}

// unbind clears the value's type but keeps the owning model link; an annotation without a value
// must also unbind without throwing.
TEST(AnnotationTest, UnbindUnbindsValueOnly) {
    auto model = ModelDeclaration::create(Token::None(), ident("M"), Token::None(), {}, {}, {}, {}, {});
    auto value = constant(TokenType::Number, "3");
    value->setType(PrimitiveType::create(PrimitiveType::Int));
    auto a = annotation(value);
    a->setOwningModel(model);
    a->unbind();
    EXPECT_EQ(value->getType(), nullptr);
    EXPECT_EQ(a->getOwningModel(), model);
    annotation(nullptr)->unbind();
}

// Once the model and document leave scope, the owning getters return null, while the annotation
// and its value stay usable.
TEST(AnnotationTest, OwningLinksDoNotKeepOwnersAlive) {
    auto a = annotation(constant(TokenType::True, "true"));
    {
        // The model lists the annotation among its members, so the annotation's link back to the
        // model must not hold the model alive.
        auto model = ModelDeclaration::create(Token::None(), ident("M"), Token::None(), {}, {a}, {}, {}, {});
        auto doc = Document::create("d.kelvo", {model});
        a->setOwningDocument(doc);
        a->setOwningModel(model);
    }
    EXPECT_EQ(a->getOwningDocument(), nullptr);
    EXPECT_EQ(a->getOwningModel(), nullptr);
    EXPECT_EQ(a->getOwningAssignment(), nullptr);
    EXPECT_TRUE(a->isTrue());
}
