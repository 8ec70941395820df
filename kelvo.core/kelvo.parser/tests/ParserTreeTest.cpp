// The shape of the trees built from valid texts: documents, declarations,
// attribute lines with their blocks, and expressions.

#include "ParserTestSupport.h"

#include <kelvo/Annotation.h>
#include <kelvo/Deletion.h>
#include <kelvo/Import.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Kelvo::ParserTests {
namespace {

// Joins the directory named by KELVO_TEST_DATA_DIR with a file name to form the fixture's full
// path.
std::string fixture(const std::string& name) { return std::string(KELVO_TEST_DATA_DIR) + "/" + name; }

// The full fixture path is passed as the source id too, so relative imports and @ paths in a
// fixture resolve against the fixture's own directory.
Parsed parseFixture(const std::string& name) { return parseText(Utils::readFile(fixture(name)), fixture(name)); }

// The value of the single top-level value declaration "x is T: <text>".
ExprPtr valueOf(const std::string& expression_text) {
    // The prefix "x is T: " takes columns 1 to 8, so the first byte of expression_text is always
    // at column 9. The position tests below rely on this.
    Parsed parsed = parseText("x is T: " + expression_text + "\n");
    EXPECT_TRUE(parsed.errors.empty()) << expression_text;
    auto& members = parsed.document->getMembers();
    if (members.size() != 1 || !members[0]->isVarAssignment()) {
        ADD_FAILURE() << "no value declaration for " << expression_text;
        return nullptr;
    }
    return members[0]->asVarAssignment()->getValue();
}

TEST(ParserTree, BundleConfigurationIsOneModelWithItsLines) {
    Parsed parsed = parseFixture("bundle_config.kelvo");
    EXPECT_TRUE(parsed.errors.empty());
    // The document keeps the source id exactly as it was passed, here the full fixture path.
    EXPECT_EQ(parsed.document->getSourceId(), fixture("bundle_config.kelvo"));
    ASSERT_EQ(parsed.document->getMembers().size(), 1u);
    auto config = parsed.document->getMembers()[0]->asModelDeclaration();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getName(), "config");
    EXPECT_EQ(lexemes(config->getExtendsSegments()), "BundleConfig");
    // A model with no qualifier on its base stores TokenType::None there, not Uninitialized.
    EXPECT_EQ(config->getExtendsQualifierToken().type, TokenType::None);
    std::vector<std::string> names;
    for (const auto& member : config->getMembers()) {
        ASSERT_TRUE(member->isVarAssignment());
        auto line = member->asVarAssignment();
        // A plain ':' line stores None as its operator token; 'is' and 'becomes' lines store Is
        // and Becomes, as the robot tests below check.
        EXPECT_EQ(line->getOperatorToken().type, TokenType::None);
        EXPECT_NE(line->getValue(), nullptr);
        names.push_back(line->getSegmentsAsString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"name", "version", "dependencies"}));
    // The third line's value is an array of two string literals; show prints each literal by its
    // lexeme, quotes included.
    EXPECT_EQ(show(config->getMembers()[2]->asVarAssignment()->getValue()), "[\"core\" \"math\"]");
}

// Each test parses robot.kelvo afresh. A failing ASSERT in SetUp stops that test before its body
// runs, so the bodies may index members[0] to members[8] without bounds checks.
class RobotFixture : public ::testing::Test {
protected:
    void SetUp() override {
        parsed = parseFixture("robot.kelvo");
        ASSERT_TRUE(parsed.errors.empty()) << ::testing::PrintToString(parsed.errors);
        // Copies the node pointers. The document itself stays alive in parsed for the whole test.
        members = parsed.document->getMembers();
        ASSERT_EQ(members.size(), 9u);
    }

    Parsed parsed;
    std::vector<NodePtr> members;
};

// The other fixture tests look members up by index, so they depend on the order asserted here.
TEST_F(RobotFixture, DocumentMembersInTextOrder) {
    std::vector<NodeType> kinds;
    for (const auto& member : members) {
        kinds.push_back(member->getNodeType());
    }
    EXPECT_EQ(kinds,
              (std::vector<NodeType>{NodeType::Import, NodeType::Import, NodeType::OperatorOverload,
                                     NodeType::ModelDeclaration, NodeType::ModelDeclaration, NodeType::ModelDeclaration,
                                     NodeType::ModelDeclaration, NodeType::VarAssignment, NodeType::ModelDeclaration}));
}

TEST_F(RobotFixture, ImportsKeepPathAliasAndAnnotations) {
    auto shapes = members[0]->asImport();
    EXPECT_EQ(shapes->getPath(), "shapes.kelvo");
    // The alias is kept as separate segments: a two-part alias prints as "Geo Shapes".
    EXPECT_EQ(lexemes(shapes->getAlias()), "Geo Shapes");
    ASSERT_EQ(shapes->getAnnotations().size(), 2u);
    EXPECT_EQ(shapes->getAnnotations()[0]->getNameToken().lexeme, "version");
    EXPECT_EQ(show(shapes->getAnnotations()[1]->getValue()), "true");

    // A relative path is resolved against the directory of the importing file.
    auto wheel = members[1]->asImport();
    // The path token keeps its String type and raw lexeme, while getPath returns the path joined
    // to the importing file's directory.
    EXPECT_EQ(wheel->getPathToken().type, TokenType::String);
    EXPECT_EQ(wheel->getPath(), std::string(KELVO_TEST_DATA_DIR) + "/parts/wheel.kelvo");
    EXPECT_TRUE(wheel->getAlias().empty());
}

TEST_F(RobotFixture, OperatorOverloadHasParametersAndReturnType) {
    auto overload = members[2]->asOperatorOverload();
    EXPECT_EQ(overload->getOperatorToken().type, TokenType::Plus);
    ASSERT_EQ(overload->getParameters().size(), 2u);
    EXPECT_EQ(overload->getParameters()[1]->getName(), "b");
    EXPECT_EQ(lexemes(overload->getParameters()[1]->getTypeSegments()), "Vec");
    EXPECT_EQ(lexemes(overload->getReturnTypeSegments()), "Vec");
}

TEST_F(RobotFixture, QualifiedModels) {
    auto named = members[3]->asModelDeclaration();
    // A trait is a model declaration with a flag set, not a separate node type.
    EXPECT_TRUE(named->isTrait());
    ASSERT_EQ(named->getMembers().size(), 2u);
    auto name_line = named->getMembers()[0]->asVarAssignment();
    EXPECT_EQ(name_line->getOperatorToken().type, TokenType::Is);
    EXPECT_EQ(lexemes(name_line->getTypeSegments()), "String");
    // A line with 'is Type' and no ':' has a null value; its type segments alone describe it.
    EXPECT_EQ(name_line->getValue(), nullptr);
    EXPECT_TRUE(named->getMembers()[1]->isMethodDeclaration());

    auto origin = members[4]->asModelDeclaration();
    EXPECT_TRUE(origin->isConst());
    // The qualifier token keeps its position: 'const' is the first token on its line, at column 1.
    EXPECT_EQ(origin->getQualifierToken().column, 1u);
    EXPECT_EQ(lexemes(origin->getExtendsSegments()), "Vec");
    EXPECT_EQ(origin->getMembers().size(), 2u);
}

// A model body keeps annotations, traits, deletions and members in four separate lists. Only
// members are indexed as members; annotation, 'with' and 'delete' lines do not count toward
// getMembers().size().
TEST_F(RobotFixture, ModelBodyKeepsItsFourLists) {
    auto wheel = members[5]->asModelDeclaration();
    EXPECT_TRUE(wheel->isExternal());
    EXPECT_EQ(lexemes(wheel->getExtendsSegments()), "Geo Shapes Circle");
    ASSERT_EQ(wheel->getAnnotations().size(), 2u);
    EXPECT_EQ(show(wheel->getAnnotations()[0]->getValue()), "\"a wheel\"");
    // A negative literal is a unary node around the number, so -2.5 prints as (neg 2.5), not as a
    // single number token.
    EXPECT_EQ(show(wheel->getAnnotations()[1]->getValue()), "(neg 2.5)");
    ASSERT_EQ(wheel->getTraits().size(), 1u);
    EXPECT_EQ(lexemes(wheel->getTraits()[0]->getSegments()), "Named");
    ASSERT_EQ(wheel->getDeletions().size(), 1u);
    EXPECT_EQ(lexemes(wheel->getDeletions()[0]->getSegments()), "spokes");

    ASSERT_EQ(wheel->getMembers().size(), 3u);
    EXPECT_EQ(show(wheel->getMembers()[0]->asVarAssignment()->getValue()), "0.5");

    auto make = wheel->getMembers()[1]->asMethodDeclaration();
    ASSERT_NE(make, nullptr);
    EXPECT_TRUE(make->isStatic());
    EXPECT_EQ(make->getName(), "make");
    ASSERT_EQ(make->getParameters().size(), 2u);  // the trailing comma is accepted
    EXPECT_EQ(make->getParameters()[1]->getName(), "label");
    EXPECT_EQ(lexemes(make->getReturnTypeSegments()), "Wheel");

    // The return type may follow on the next line.
    auto rotate = wheel->getMembers()[2]->asMethodDeclaration();
    ASSERT_NE(rotate, nullptr);
    EXPECT_FALSE(rotate->isStatic());
    EXPECT_EQ(lexemes(rotate->getReturnTypeSegments()), "Wheel");
}

TEST_F(RobotFixture, AttributeLinesWithBlocks) {
    auto robot = members[6]->asModelDeclaration();
    // With no base type, the extends list is empty rather than holding a None token.
    EXPECT_EQ(robot->getExtendsSegments().size(), 0u);
    ASSERT_EQ(robot->getMembers().size(), 4u);

    auto wheels = robot->getMembers()[0]->asVarAssignment();
    // An array type keeps its brackets as separate segments, so Wheel[] joins to "Wheel [ ]".
    EXPECT_EQ(lexemes(wheels->getTypeSegments()), "Wheel [ ]");
    EXPECT_EQ(show(wheels->getValue()), "[(call (. Wheel make) 1.0 \"front\") (call (. Wheel make) 2.0 \"back\")]");

    auto body = robot->getMembers()[1]->asVarAssignment();
    // A line followed by an indented block gets no value. The block's lines become nested
    // assignments, and the annotation inside the block attaches to this line.
    EXPECT_EQ(body->getValue(), nullptr);
    ASSERT_EQ(body->getAnnotations().size(), 1u);
    EXPECT_EQ(body->getAnnotations()[0]->getNameToken().lexeme, "unit");
    ASSERT_EQ(body->getNestedAssignments().size(), 2u);
    EXPECT_EQ(show(body->getNestedAssignments()[0]->getValue()), "{1 2 3}");
    auto color = body->getNestedAssignments()[1];
    // Nested lines may use dotted paths; getSegmentsAsString joins the segments with dots, unlike
    // lexemes, which uses spaces.
    EXPECT_EQ(color->getSegmentsAsString(), "frame.color");
    EXPECT_EQ(color->getOperatorToken().type, TokenType::Becomes);
    EXPECT_EQ(show(color->getValue()), "\"red\"");

    auto speed = robot->getMembers()[2]->asVarAssignment();
    EXPECT_EQ(speed->getOperatorToken().type, TokenType::Becomes);
    // A 'becomes' line may also end without a value.
    EXPECT_EQ(speed->getValue(), nullptr);

    auto arm = robot->getMembers()[3]->asVarAssignment();
    EXPECT_EQ(arm->getSegmentsAsString(), "arm.length");
    EXPECT_EQ(show(arm->getValue()), "(* 2 (+ base 1))");
}

TEST_F(RobotFixture, TopLevelValueAndEmptyModel) {
    auto limit = members[7]->asVarAssignment();
    EXPECT_EQ(limit->getSegmentsAsString(), "limit");
    EXPECT_EQ(limit->getOperatorToken().type, TokenType::Is);
    EXPECT_EQ(lexemes(limit->getTypeSegments()), "Real");
    // The number keeps its lexeme as written, exponent included. The minus sign becomes a unary
    // node around it.
    EXPECT_EQ(show(limit->getValue()), "(neg 1.5e3)");

    auto empty = members[8]->asModelDeclaration();
    EXPECT_EQ(empty->getName(), "Empty");
    EXPECT_TRUE(empty->getMembers().empty());
}

// Binary minus and division group to the left. Unary minus binds tighter than '*' but looser than
// the postfix '.', call and index, so -a.b negates the member access. Calls and indexing chain to
// the left.
TEST(ParserTree, PrecedenceAndAssociativity) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1 + 2 * 3", "(+ 1 (* 2 3))"},
        {"8 - 4 - 2", "(- (- 8 4) 2)"},
        {"8 / 4 * 2", "(* (/ 8 4) 2)"},
        {"-a * b", "(* (neg a) b)"},
        {"-a.b", "(neg (. a b))"},
        {"- - x", "(neg (neg x))"},
        {"a - -b", "(- a (neg b))"},
        {"(a + b) * c", "(* (+ a b) c)"},
        {"f(a, b).c[0]", "(index (. (call f a b) c) 0)"},
        {"f()()", "(call (call f))"},
        {"m[1][2]", "(index (index m 1) 2)"},
        {"[] + {}", "(+ [] {})"},
        {"{a, [1, 2], {}}", "{a [1 2] {}}"},
        {"this.x", "(. this x)"},
        {"true - false", "(- true false)"},
    };
    // Each failing case prints its own source text beside the mismatch.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(show(valueOf(text)), expected) << text;
    }
}

TEST(ParserTree, BeginAndEndTokensSpanTheText) {
    // f(a, b).c[0]: from the f to the "]".
    ExprPtr postfix = valueOf("f(a, b).c[0]");
    ASSERT_NE(postfix, nullptr);
    EXPECT_EQ(postfix->getBeginToken().lexeme, "f");
    // The value starts at column 9 after "x is T: ". The text "f(a, b).c[0]" is 12 bytes long, so
    // its closing ']' is at 9 + 11 = 20.
    EXPECT_EQ(postfix->getBeginToken().column, 9u);
    EXPECT_EQ(postfix->getEndToken().type, TokenType::RightBracket);
    EXPECT_EQ(postfix->getEndToken().column, 20u);
    // Inner nodes end at their own last token: the member access ends at the name c, and the call
    // inside it ends at its ')'.
    auto access = postfix->asIndexing()->getTarget();
    EXPECT_EQ(access->getEndToken().lexeme, "c");
    auto call = access->asMemberAccess()->getObject();
    EXPECT_EQ(call->getEndToken().type, TokenType::RightParen);

    // Parentheses make no node; the inner sum spans them.
    ExprPtr sum = valueOf("(a + b)");
    ASSERT_TRUE(sum->isBinaryOp());
    EXPECT_EQ(sum->getBeginToken().type, TokenType::LeftParen);
    EXPECT_EQ(sum->getEndToken().type, TokenType::RightParen);

    ExprPtr chain = valueOf("1 - 2 + 3");
    // "1 - 2 + 3" starts at column 9, and its last byte, the 3, is 8 bytes further on, at column
    // 17.
    EXPECT_EQ(chain->getBeginToken().column, 9u);
    EXPECT_EQ(chain->getEndToken().column, 17u);

    ExprPtr negated = valueOf("-x.y");
    EXPECT_EQ(negated->getBeginToken().type, TokenType::Minus);
    EXPECT_EQ(negated->getEndToken().lexeme, "y");

    ExprPtr array = valueOf("[1, 2]");
    EXPECT_EQ(array->getBeginToken().type, TokenType::LeftBracket);
    EXPECT_EQ(array->getEndToken().type, TokenType::RightBracket);
}

// Inside brackets and parentheses, line breaks and indentation do not end the value. The "2," at
// column 1 does not close the model, and the multiline string inside g keeps its line feeds in the
// lexeme. "after" is still read as the model's third member, so each value ended at its closing
// bracket or parenthesis.
TEST(ParserTree, BracketsLetValuesRunOverLines) {
    Parsed parsed = parseText(
        "A:\n"
        "  list: [1,\n"
        "2,\n"
        "        3\n"
        "  ]\n"
        "  sum: f(a,\n"
        "         b) + g(\"\"\"one\n"
        "two\n"
        "three\"\"\", c)\n"
        "  after: 1\n");
    ASSERT_TRUE(parsed.errors.empty()) << ::testing::PrintToString(parsed.errors);
    auto model = parsed.document->getMembers()[0]->asModelDeclaration();
    ASSERT_EQ(model->getMembers().size(), 3u);
    EXPECT_EQ(show(model->getMembers()[0]->asVarAssignment()->getValue()), "[1 2 3]");
    EXPECT_EQ(show(model->getMembers()[1]->asVarAssignment()->getValue()),
              "(+ (call f a b) (call g \"\"\"one\ntwo\nthree\"\"\" c))");
    EXPECT_EQ(model->getMembers()[2]->asVarAssignment()->getSegmentsAsString(), "after");
}

// An @ string becomes a plain String constant whose lexeme names the file in the source's
// directory, using the separator style of the source id. With a bare file name as source id, the
// name stays as written. For example, "C:\\models\\robot.kelvo" gives "C:\\models\\mesh.obj".
TEST(ParserTree, RelativeStringLiteralNamesAPathBesideTheFile) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:/models/robot.kelvo", "\"C:/models/mesh.obj\""},
        {"C:\\models\\robot.kelvo", "\"C:\\models\\mesh.obj\""},
        {"robot.kelvo", "\"mesh.obj\""},
    };
    for (const auto& [source_id, expected] : cases) {
        // The text is the same in every round; only the source id changes the result.
        Parsed parsed = parseText("x is String: @\"mesh.obj\"\n", source_id);
        ASSERT_TRUE(parsed.errors.empty());
        auto value = parsed.document->getMembers()[0]->asVarAssignment()->getValue();
        ASSERT_TRUE(value->isConstant());
        EXPECT_EQ(value->asConstant()->getToken().type, TokenType::String);
        EXPECT_EQ(value->asConstant()->getToken().lexeme, expected) << source_id;
    }
}

// Annotation lines start with '.' and go to the model's annotation list, not its members; "x: 1"
// is the only member. Parentheses make no node, so the value of ".f" prints as 4.
TEST(ParserTree, AnnotationLiterals) {
    Parsed parsed = parseText(
        "A:\n"
        "  .a: \"text\"\n"
        "  .b: \"\"\"long\"\"\"\n"
        "  .c: 12\n"
        "  .d: false\n"
        "  .e: -3\n"
        "  .f: (4)\n"
        "  x: 1\n");
    ASSERT_TRUE(parsed.errors.empty()) << ::testing::PrintToString(parsed.errors);
    auto model = parsed.document->getMembers()[0]->asModelDeclaration();
    std::vector<std::string> values;
    for (const auto& annotation : model->getAnnotations()) {
        values.push_back(show(annotation->getValue()));
    }
    EXPECT_EQ(values, (std::vector<std::string>{"\"text\"", "\"\"\"long\"\"\"", "12", "false", "(neg 3)", "4"}));
}

// Indentation alone decides nesting. "inner" at 4 spaces belongs to outer, while "leaf" and
// ".note" at 6 belong to inner. "other" goes back to 4 and is outer's second nested line, and
// "next" at 2 is the model's second member.
TEST(ParserTree, NestedBlocksNestAssignments) {
    Parsed parsed = parseText(
        "A:\n"
        "  outer is Box:\n"
        "    inner:\n"
        "      leaf: 1\n"
        "      .note: \"n\"\n"
        "    other is Int: 2\n"
        "  next: 3\n");
    ASSERT_TRUE(parsed.errors.empty()) << ::testing::PrintToString(parsed.errors);
    auto model = parsed.document->getMembers()[0]->asModelDeclaration();
    ASSERT_EQ(model->getMembers().size(), 2u);
    auto outer = model->getMembers()[0]->asVarAssignment();
    ASSERT_EQ(outer->getNestedAssignments().size(), 2u);
    auto inner = outer->getNestedAssignments()[0];
    EXPECT_EQ(inner->getSegmentsAsString(), "inner");
    ASSERT_EQ(inner->getNestedAssignments().size(), 1u);
    EXPECT_EQ(show(inner->getNestedAssignments()[0]->getValue()), "1");
    ASSERT_EQ(inner->getAnnotations().size(), 1u);
    EXPECT_EQ(show(outer->getNestedAssignments()[1]->getValue()), "2");
    EXPECT_EQ(model->getMembers()[1]->asVarAssignment()->getSegmentsAsString(), "next");
}

// A declaration with no ':' still becomes a model. In "const C is B" the name follows "const ", so
// it is at column 7; "trait T" has no base and so an empty extends list.
TEST(ParserTree, QualifierAndNameTokensKeepTheirPositions) {
    Parsed parsed = parseText("x is Int: 1\nconst C is B\ntrait T\n");
    ASSERT_TRUE(parsed.errors.empty());
    auto& members = parsed.document->getMembers();
    ASSERT_EQ(members.size(), 3u);
    auto x = members[0]->asVarAssignment();
    EXPECT_EQ(x->getSegments()[0].line, 1u);
    auto c = members[1]->asModelDeclaration();
    EXPECT_TRUE(c->isConst());
    EXPECT_EQ(c->getNameToken().line, 2u);
    EXPECT_EQ(c->getNameToken().column, 7u);
    EXPECT_EQ(lexemes(c->getExtendsSegments()), "B");
    auto t = members[2]->asModelDeclaration();
    EXPECT_TRUE(t->isTrait());
    EXPECT_TRUE(t->getExtendsSegments().empty());
}

}  // namespace
}  // namespace Kelvo::ParserTests
