// Every syntax error of the parse entry, at its exact position, by a table of
// small model texts.

#include "ParserTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Kelvo::ParserTests {
namespace {

struct ErrorCase {
    const char* name;
    std::string text;
    std::vector<Reported> expected;
};

std::ostream& operator<<(std::ostream& out, const ErrorCase& c) { return out << c.name; }

class ParserErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParserErrors, ReportsCodesAtTheirPositions) {
    const ErrorCase& c = GetParam();
    Parsed parsed = parseText(c.text);
    ASSERT_NE(parsed.document, nullptr);
    EXPECT_EQ(parsed.errors, c.expected) << "text:\n" << c.text;
}

// clang-format off
const std::vector<ErrorCase> error_cases = {
    // Texts without errors.
    {"EmptyText", "", {}},
    {"OnlyCommentsAndBlankLines", "# one\n\n   # two\n\n", {}},
    {"NameAloneDeclaresEmptyModel", "A\nB\n", {}},

    // 10002: a body with nothing that makes a member; deletions do not count.
    {"BodyOfDeletionsOnly", "A:\n  delete x\n", {{10002, 3, 1}}},

    // 10003: ":" after a model is not followed by an indented block.
    {"ColonThenSameColumn", "A:\nB\n", {{10003, 2, 1}}},
    {"ColonThenTextOnSameLine", "A: x\n", {{10003, 1, 4}}},
    {"ColonAtEndOfText", "A:", {{10003, 1, 3}}},

    // 10005: a name was expected.
    {"AnnotationNameOnNextLine", "A:\n  x: 1\n  .\n  y: 2\n", {{10005, 3, 4}}},
    {"PathEndsWithDot", "A:\n  a.: 1\n", {{10005, 2, 5}}},
    {"WithWithoutTrait", "A:\n  with\n  x: 1\n", {{10005, 2, 8}}},
    {"DeleteWithoutPath", "A:\n  delete 5\n  x: 1\n", {{10005, 2, 10}}},
    {"MethodWithoutName", "A:\n  fn (x: Int)\n", {{10005, 2, 6}}},
    {"ParameterNotAName", "A:\n  fn f(1: Int)\n", {{10005, 2, 8}}},
    {"ImportAliasMissing", "import \"a.kelvo\" as\n", {{10005, 1, 21}}},
    {"ImportAliasEndsWithDot", "import \"a.kelvo\" as x.\n", {{10005, 1, 23}}},

    // 10006: a top-level declaration not in column 1; it is parsed all the same.
    {"IndentedTopLevel", "  A\n", {{10006, 1, 3}}},

    // 10007: a token the grammar does not allow.
    {"TopLevelNumber", "5\n", {{10007, 1, 1}}},
    {"QualifierThenNumber", "const 5\n", {{10007, 1, 7}}},
    {"NameThenNumber", "A 5\n", {{10007, 1, 3}}},
    {"BodyLineStartsWithNumber", "A:\n  5\n  x: 1\n", {{10007, 2, 3}}},
    {"BodyDotWithoutName", "A:\n  . 5\n  x: 1\n", {{10007, 2, 3}}},
    {"TokenAfterDeclaredType", "A:\n  x is Int y\n", {{10007, 2, 12}}},
    {"ImportPathTripleQuoted", "import \"\"\"a\"\"\"\n", {{10007, 1, 8}}},
    {"ImportPathIdentifier", "import a\n", {{10007, 1, 8}}},
    {"ArrayTypeNotClosed", "A:\n  x is Int[5]\n", {{10007, 2, 12}}},
    {"MethodNameWithoutParen", "A:\n  fn f x\n", {{10007, 2, 7}}},
    {"MethodParametersNotClosed", "A:\n  fn f(x: Int y)\n", {{10007, 2, 15}}},
    {"OperatorSymbolWithoutParen", "operator + x\n", {{10007, 1, 11}}},
    {"NestedBlockLineStartsWithNumber", "A:\n  x:\n    y: 1\n    5\n", {{10007, 4, 5}}},
    {"IndexFollowedByAnotherToken", "x is Int: a[1 2]\n", {{10007, 1, 15}}},

    // 10008: the line ends where the construct needs more.
    {"AttributePathAloneOnLine", "A:\n  a.b\n  c: 1\n", {{10008, 2, 6}}},
    {"ArrayValueGivenAsBlock", "x is Int[]:\n  5\n", {{10008, 1, 2}}},
    {"StaticAloneOnLine", "A:\n  static\n  x: 1\n", {{10008, 2, 9}}},
    {"ParameterListBrokenAfterComma", "A:\n  fn f(x: Int,\n    )\n", {{10008, 2, 15}}},

    // 10009: "->" without a return type.
    {"ArrowWithoutType", "operator + (a: A, b: B) ->\n", {{10009, 1, 29}}},
    {"MethodArrowWithoutType", "A:\n  fn f() -> 5\n", {{10009, 2, 14}}},
    {"ArrowOnNextLineWithoutType", "A:\n  fn f()\n    ->\n  x: 1\n", {{10009, 3, 9}}},

    // 10010: "is" at top level without a type; the model is still built.
    {"TopLevelIsWithoutType", "A is\n", {{10010, 1, 6}}},

    // 10011: ":" followed neither by a value nor by a block.
    {"AttributeColonAlone", "A:\n  x:\n  y: 1\n", {{10011, 2, 6}}},
    {"TopLevelArrayValueMissing", "x is Int[]:\n", {{10011, 1, 13}}},

    // 10012: a name in a body followed by none of "is", "becomes", ":" or ".".
    {"NameAloneInBody", "A:\n  b\n  c: 1\n", {{10012, 2, 5}}},
    {"NameFollowedByNumberInBody", "A:\n  bb 5\n", {{10012, 2, 6}}},

    // 10013: "is", "becomes" or a parameter's ":" without a type.
    {"IsWithoutType", "A:\n  x is\n", {{10013, 2, 8}}},
    {"BecomesWithoutType", "A:\n  x becomes: 1\n", {{10013, 2, 13}}},
    {"ParameterWithoutType", "A:\n  fn f(x:)\n", {{10013, 2, 10}}},

    // 10014: the text ends where the construct needs more.
    {"NameAtEndOfText", "A is B\nC", {{10014, 2, 2}}},
    {"AttributePathBeforeEndOfText", "A:\n  a.b\n", {{10014, 2, 6}}},
    {"ArrayValueBlockAtEndOfText", "x is Int[]:\n  ", {{10014, 1, 2}}},
    {"ParametersAtEndOfText", "operator + (a: A", {{10014, 1, 17}}},
    {"AtSignAtEndOfText", "A:\n  x: @", {{10014, 2, 7}}},

    // 10015: ":" was expected.
    {"AnnotationWithoutColon", "A:\n  .doc 5\n  x: 1\n", {{10015, 2, 7}}},
    {"ArrayTypeWithoutColon", "x is Int[]\n", {{10015, 1, 11}}},
    {"ParameterWithoutColon", "A:\n  fn f(x Int)\n", {{10015, 2, 9}}},

    // 10016: tokens an expression does not allow.
    {"ValueFollowedByMoreTokens", "A:\n  x: 1 2\n", {{10016, 2, 8}}},
    {"TopLevelValueFollowedByMoreTokens", "x is Int: 1 2\n", {{10016, 1, 13}}},
    {"AnnotationValueFollowedByMoreTokens", "A:\n  .doc: 1 2\n", {{10016, 2, 11}}},
    {"MissingOperandAtEndOfLine", "x is Int: 1 +\n", {{10016, 1, 14}}},
    {"OperandOnNextLine", "x is Int: 1 +\n  2\n", {{10016, 1, 14}}},
    {"UnclosedParenthesis", "x is Int: (1\n", {{10016, 1, 13}}},
    {"ParenthesisClosedByBracket", "x is Int: (1]\n", {{10016, 1, 13}}},
    {"ArrayClosedByParenthesis", "x is Int: [1)\n", {{10016, 1, 13}}},
    {"UnaryPlus", "x is Int: +1\n", {{10016, 1, 11}}},
    {"TrailingCommaInCall", "x is Int: f(a,)\n", {{10016, 1, 15}}},
    {"TrailingCommaInArray", "x is Int: [1, 2,]\n", {{10016, 1, 17}}},
    {"TrailingCommaInInitializer", "x is Int: {1,}\n", {{10016, 1, 14}}},
    {"TrailingCommaInMultilineArray", "x is Int: [1,\n  2,\n]\n", {{10016, 3, 1}, {10007, 3, 1}}},
    {"MemberNameOnNextLine", "x is Int: (a.\n b)\n", {{10016, 1, 14}}},
    {"CommaOnNextLineInCall", "x is Int: f(a\n, b)\n", {{10016, 1, 14}, {10007, 2, 1}}},
    {"IndexContinuesOnNextLine", "x is Int: a[\n1]\n", {{10016, 1, 13}, {10007, 2, 1}}},
    {"KeywordAsOperand", "A:\n  x: fn\n", {{10016, 2, 6}}},
    {"ValueMissingAtEndOfText", "A:\n  x:", {{10016, 2, 5}}},

    // 10018: "operator" without one of + - * /.
    {"OperatorWithoutSymbol", "operator x(a: A)\n", {{10018, 1, 10}}},
    {"OperatorSymbolOnNextLine", "operator\n+ (a: A)\n", {{10018, 1, 10}, {10007, 2, 1}}},

    // 10019: an annotation value that is not a literal.
    {"AnnotationValueIdentifier", "A:\n  .doc: x\n  y: 1\n", {{10019, 2, 9}}},
    {"AnnotationValueSum", "A:\n  .doc: 1 + 2\n  y: 1\n", {{10019, 2, 9}}},
    {"AnnotationValueNegatedName", "A:\n  .doc: -x\n  y: 1\n", {{10019, 2, 9}}},

    // 10020: a qualifier alone, or before a top-level value.
    {"QualifierAlone", "const\nA\n", {{10020, 1, 1}}},
    {"QualifierBeforeValue", "const x is Int: 5\n", {{10020, 1, 1}}},
    {"QualifierBeforeArrayBlock", "trait x is Int[]:\nB\n", {{10020, 1, 1}}},

    // Tokenizer codes, through the parse entry.
    {"ByteThatStartsNoToken", "A:\n  x: $1\n  y: 2\n", {{10004, 2, 7}}},
    {"AtSignWithoutQuote", "A:\n  x: @a\n  y: 2\n", {{10004, 2, 7}}},
    {"ExponentWithoutDigits", "x is Real: 2e+3\n", {{10016, 1, 14}}},
    {"StringReachesLineEnd", "A:\n  s: \"abc\n  t: 1\n", {{10017, 2, 10}}},
    {"TripleQuotedStringNotClosed", "x is String: \"\"\"abc", {{10017, 1, 20}}},
    {"EmptyBacktickName", "A:\n  ``: 1\n", {{10021, 2, 3}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, ParserErrors, ::testing::ValuesIn(error_cases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Kelvo::ParserTests
