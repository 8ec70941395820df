// After a syntax error the parser skips only the broken construct: the rest of
// a model body and the later declarations are still built.

#include "ParserTestSupport.h"

#include <kelvo/Annotation.h>
#include <kelvo/Deletion.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Utils.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Kelvo::ParserTests {
namespace {

std::vector<std::string> memberNames(const ModelDeclPtr& model) {
    std::vector<std::string> names;
    for (const auto& member : model->getMembers()) {
        if (auto line = member->asVarAssignment()) {
            names.push_back(line->getSegmentsAsString());
        }
    }
    return names;
}

std::vector<std::string> topLevelNames(const DocPtr& document) {
    std::vector<std::string> names;
    for (const auto& member : document->getMembers()) {
        if (auto model = member->asModelDeclaration()) {
            names.push_back(model->getName());
        } else if (auto line = member->asVarAssignment()) {
            names.push_back(line->getSegmentsAsString());
        }
    }
    return names;
}

// A text, its errors and the names of the declarations read from it.
struct ReadDeclarations {
    const char* text;
    std::vector<Reported> errors;
    std::vector<std::string> names;
};

template <std::size_t N>
void expectReadDeclarations(const ReadDeclarations (&cases)[N]) {
    for (const ReadDeclarations& c : cases) {
        Parsed parsed = parseText(c.text);
        EXPECT_EQ(parsed.errors, c.errors) << c.text;
        EXPECT_EQ(topLevelNames(parsed.document), c.names) << c.text;
    }
}

// A text, its errors and the member lines read from its first model, the
// last of which keeps its value.
struct ReadMembers {
    const char* text;
    std::vector<Reported> errors;
    std::vector<std::string> members;
};

template <std::size_t N>
void expectReadMembers(const ReadMembers (&cases)[N]) {
    for (const ReadMembers& c : cases) {
        Parsed parsed = parseText(c.text);
        EXPECT_EQ(parsed.errors, c.errors) << c.text;
        ASSERT_FALSE(parsed.document->getMembers().empty()) << c.text;
        auto model = parsed.document->getMembers()[0]->asModelDeclaration();
        ASSERT_NE(model, nullptr) << c.text;
        EXPECT_EQ(memberNames(model), c.members) << c.text;
        auto last = model->getMembers().back()->asVarAssignment();
        ASSERT_NE(last, nullptr) << c.text;
        EXPECT_NE(last->getValue(), nullptr) << c.text;
    }
}

TEST(ParserRecovery, BrokenLinesDoNotEndTheModelBody) {
    Parsed parsed = parseText(Utils::readFile(std::string(KELVO_TEST_DATA_DIR) + "/broken_body.kelvo"));
    EXPECT_EQ(parsed.errors,
              (std::vector<Reported>{{10016, 3, 11}, {10012, 5, 10}, {10007, 7, 3}, {10013, 9, 8}, {10005, 11, 8}}));
    EXPECT_EQ(topLevelNames(parsed.document), (std::vector<std::string>{"Machine", "Other"}));
    auto machine = parsed.document->getMembers()[0]->asModelDeclaration();
    // A line whose value could not be read, whose name stands without its
    // colon, or whose type is missing, is kept, marked, without value.
    EXPECT_EQ(memberNames(machine),
              (std::vector<std::string>{"first", "bad", "second", "lonely", "third", "fourth", "x", "fifth", "sixth"}));
    for (const auto& member : machine->getMembers()) {
        auto line = member->asVarAssignment();
        const std::string name = line->getSegmentsAsString();
        const bool lost = name == "bad" || name == "lonely" || name == "x";
        EXPECT_EQ(line->isValueLost(), lost) << line->getSegmentsAsString();
        if (lost) {
            EXPECT_EQ(line->getValue(), nullptr);
        }
    }
    auto other = parsed.document->getMembers()[1]->asModelDeclaration();
    EXPECT_EQ(memberNames(other), (std::vector<std::string>{"z"}));
}

TEST(ParserRecovery, BrokenBlockLineKeepsItsSiblings) {
    Parsed parsed = parseText(
        "A:\n"
        "  box:\n"
        "    a: (1\n"
        "    b: 2\n"
        "  c: 3\n");
    EXPECT_EQ(parsed.errors, (std::vector<Reported>{{10016, 3, 10}}));
    auto model = parsed.document->getMembers()[0]->asModelDeclaration();
    EXPECT_EQ(memberNames(model), (std::vector<std::string>{"box", "c"}));
    auto box = model->getMembers()[0]->asVarAssignment();
    ASSERT_EQ(box->getNestedAssignments().size(), 2u);
    EXPECT_EQ(box->getNestedAssignments()[0]->getSegmentsAsString(), "a");
    EXPECT_TRUE(box->getNestedAssignments()[0]->isValueLost());
    EXPECT_EQ(box->getNestedAssignments()[0]->getValue(), nullptr);
    EXPECT_EQ(box->getNestedAssignments()[1]->getSegmentsAsString(), "b");
    EXPECT_FALSE(box->getNestedAssignments()[1]->isValueLost());
}

// Every way a line's value can be missing after its colon keeps the line,
// marked; a line that gives no value (a declaration, a block) is not marked.
TEST(ParserRecovery, LineWhoseValueIsLostIsKeptMarked) {
    struct Case {
        const char* text;
        std::vector<Reported> errors;
        bool lost;
    };
    const Case cases[] = {
        {"A:\n  p.x: (1\n", {{10016, 2, 10}}, true},
        {"A:\n  p.x: 1 2\n", {{10016, 2, 10}}, true},
        {"A:\n  p.x:\n  y is Int: 1\n", {{10011, 2, 8}}, true},
        {"A:\n  p.x: [1,\n", {{10016, 3, 1}}, true},
        // A colon forgotten: the name, dotted or typed, is kept.
        {"A:\n  x 1.0\n", {{10012, 2, 5}}, true},
        {"A:\n  x\n", {{10012, 2, 5}}, true},
        {"A:\n  x (1\n", {{10012, 2, 5}}, true},
        {"A:\n  p.x 1.0\n", {{10007, 2, 7}}, true},
        {"A:\n  p.x\n", {{10014, 2, 6}}, true},
        {"A:\n  p.x\n  y: 1\n", {{10008, 2, 6}}, true},
        // The end of the text on the line itself, without a line feed.
        {"A:\n  p.x", {{10014, 2, 6}}, true},
        {"A:\n  x", {{10012, 2, 5}}, true},
        // The value after a forgotten colon goes with the lines its open
        // brackets run over.
        {"A:\n  x (1 +\n  2)\n", {{10012, 2, 5}}, true},
        {"A:\n  x is Real (1 +\n  2)\n", {{10007, 2, 13}}, true},
        {"A:\n  p.x [1,\n2]\n", {{10007, 2, 7}}, true},
        {"A:\n  x f(1,\n  {2,\n  3})\n  y: 1\n", {{10012, 2, 5}}, true},
        // A value written on the line below its colon is one fault, whatever
        // the lines of its brackets begin with.
        {"A:\n  x is Real[]:\n    [1.5,\n    y]\n  y: 2\n", {{10011, 2, 16}}, true},
        {"A:\n  x is Int:\n    (1 +\n    y)\n  y: 2\n", {{10011, 2, 13}}, true},
        {"A:\n  x:\n    [1,\n    a,\n    b,\n    a]\n", {{10011, 2, 6}}, true},
        {"A:\n  p.xs:\n    {a,\n    (b),\n    c}\n", {{10011, 2, 9}}, true},
        {"A:\n  x is Real 1.0\n", {{10007, 2, 13}}, true},
        {"A:\n  x becomes B 1.0\n", {{10007, 2, 15}}, true},
        // A path or type that cannot be read: the name is kept.
        {"A:\n  x is: 1.0\n", {{10013, 2, 8}}, true},
        {"A:\n  x becomes: 1.0\n", {{10013, 2, 13}}, true},
        {"A:\n  x is B.: 1.0\n", {{10005, 2, 10}}, true},
        {"A:\n  x is B[: 1.0\n", {{10007, 2, 10}}, true},
        {"A:\n  p.: 1.0\n", {{10005, 2, 5}}, true},
        // A token the tokenizer left out is its line's only error.
        {"A:\n  p.x: \"abc\n", {{10017, 2, 12}}, true},
        {"A:\n  p.x: \xc3\xa4\n", {{10004, 2, 9}}, true},
        {"A:\n  p.x: $\n", {{10004, 2, 9}}, true},
        {"A:\n  p.x: @\n", {{10004, 2, 9}}, true},
        {"A:\n  p.x: @\"m\n", {{10017, 2, 11}}, true},
        {"A:\n  p.x: \"\"\"abc\n  y: 1\n", {{10017, 4, 1}}, true},
        {"A:\n  x is Int: \"abc\n", {{10017, 2, 17}}, true},
        {"A:\n  p.x: 1\n", {}, false},
        {"A:\n  x is Int\n", {}, false},
        {"A:\n  p:\n    x: 1\n", {}, false},
    };
    for (const Case& c : cases) {
        Parsed parsed = parseText(c.text);
        EXPECT_EQ(parsed.errors, c.errors) << c.text;
        auto model = parsed.document->getMembers()[0]->asModelDeclaration();
        ASSERT_FALSE(model->getMembers().empty()) << c.text;
        auto line = model->getMembers()[0]->asVarAssignment();
        EXPECT_EQ(line->isValueLost(), c.lost) << c.text;
        if (c.lost) {
            EXPECT_EQ(line->getValue(), nullptr) << c.text;
        }
    }
}

// In a block, a line whose colon is missing or that holds a stray token goes
// alone: the name is kept without its value and the lines beside it are read.
TEST(ParserRecovery, BrokenLinesOfABlockLeaveTheirSiblings) {
    struct Case {
        const char* text;
        std::vector<Reported> errors;
        std::vector<std::string> nested;
        std::vector<bool> lost;
    };
    const Case cases[] = {
        // A forgotten colon: the same code and place as in a model body.
        {"A:\n  p:\n    x 1.0\n    y: 2\n", {{10012, 3, 7}}, {"x", "y"}, {true, false}},
        {"A:\n  p is P:\n    x (1\n    y: 2\n", {{10012, 3, 7}}, {"x", "y"}, {true, false}},
        {"A:\n  p:\n    y: 2\n    x\n      z: 1\n    w: 3\n", {{10012, 4, 7}}, {"y", "x", "w"}, {false, true, false}},
        {"A:\n  p:\n    x (1 +\n    2)\n    y: 2\n", {{10012, 3, 7}}, {"x", "y"}, {true, false}},
        // A stray first line goes alone, like any other.
        {"A:\n  p:\n    )\n    x: 1\n    y: 2\n", {{10007, 3, 5}}, {"x", "y"}, {false, false}},
        {"A:\n  p is P:\n    5 6\n    .doc: 1\n    x: 1\n", {{10007, 3, 5}}, {"x"}, {false}},
        {"A:\n  p:\n    ]\n    [\n    x 1\n", {{10007, 3, 5}, {10007, 4, 5}, {10012, 5, 7}}, {"x"}, {true}},
        {"A:\n  p:\n    q:\n      (\n      x: 1\n", {{10007, 4, 7}}, {"q"}, {false}},
        {"A:\n  p:\n    y: 2\n    )\n    w: 3\n", {{10007, 4, 5}}, {"y", "w"}, {false, false}},
        {"A:\n  p:\n    q.x 1\n", {{10007, 3, 9}}, {"q.x"}, {true}},
        // A bracket left open after a forgotten colon takes in no line below.
        {"A:\n  p:\n    a f(\n    b: 5\n", {{10012, 3, 7}}, {"a", "b"}, {true, false}},
        {"A:\n  p:\n    a [1,\n    b: 5\n", {{10012, 3, 7}}, {"a", "b"}, {true, false}},
        {"A:\n  p:\n    q.a {\n    q.b: 5\n", {{10007, 3, 9}}, {"q.a", "q.b"}, {true, false}},
        {"A:\n  p:\n    a is Int ((\n    b: 5\n", {{10007, 3, 14}}, {"a", "b"}, {true, false}},
        // Lines of a value written below its colon are no lines of a block.
        {"A:\n  p:\n    q:\n      [1,\n      z]\n    y: 2\n", {{10011, 3, 8}}, {"q", "y"}, {true, false}},
    };
    for (const Case& c : cases) {
        Parsed parsed = parseText(c.text);
        EXPECT_EQ(parsed.errors, c.errors) << c.text;
        auto model = parsed.document->getMembers()[0]->asModelDeclaration();
        ASSERT_EQ(model->getMembers().size(), 1u) << c.text;
        auto block = model->getMembers()[0]->asVarAssignment();
        EXPECT_FALSE(block->isValueLost()) << c.text;
        std::vector<std::string> nested;
        std::vector<bool> lost;
        for (const auto& line : block->getNestedAssignments()) {
            nested.push_back(line->getSegmentsAsString());
            lost.push_back(line->isValueLost());
        }
        EXPECT_EQ(nested, c.nested) << c.text;
        EXPECT_EQ(lost, c.lost) << c.text;
    }
}

// A token the tokenizer left out silences only the error it causes where
// the parser meets the gap it left; an error of a construct that ends before
// it, or of a bracket left open across it, is still reported.
TEST(ParserRecovery, LeftOutTokenSilencesOnlyTheErrorItCauses) {
    struct Case {
        const char* text;
        std::vector<Reported> errors;
    };
    const Case cases[] = {
        // What the gap causes.
        {"M:\n    x: 1 \xc3\xa4 2\n", {{10004, 2, 11}}},
        {"M:\n    x: [1, \xc3\xa4]\n", {{10004, 2, 13}}},
        {"M:\n    x: 1 + $\n    y: 2\n", {{10004, 2, 13}}},
        {"M:\n    x: 2e 3\n", {{10016, 2, 10}}},
        {"M:\n    y i$s Int: 2\n", {{10004, 2, 9}}},
        {"M:\n    s: \"\"\"a\nb\"\"\" 2e+1\n", {{10016, 3, 8}}},
        // A model with no body, a body of deletions only: placed at the
        // next line's first token, before the left-out one.
        {"Base:\nW\xc3\xa4gen is Base:\n    x is Int: 1\n", {{10004, 2, 3}, {10003, 2, 1}}},
        {"B:\n    x is Int: 1\nM is B:\n    delete x\nN: \xc3\xa4\n", {{10004, 5, 5}, {10002, 5, 1}}},
        // A bracket left open past the line of the left-out token.
        {"M:\n    x: [1, \xc3\xa4\nK:\n    y: 1\n", {{10004, 2, 13}, {10016, 2, 11}}},
        {"M:\n    x: [1, \xc3\xa4\n", {{10004, 2, 13}, {10016, 3, 1}}},
        {"M:\n    x: [1 \xc3\xa4\nK:\n    y: 1\n", {{10004, 2, 12}, {10016, 2, 10}}},
        {"M:\n    x: f(1 \xc3\xa4\nK:\n    y: 1\n", {{10004, 2, 13}, {10016, 2, 11}}},
        {"M:\n    x: (1 + \xc3\xa4\nK:\n    y: 1\n", {{10004, 2, 14}, {10016, 2, 12}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseText(c.text).errors, c.errors) << c.text;
    }
}

// A block none of whose lines can be read still gave its member a value:
// the line is kept, marked.
TEST(ParserRecovery, BlockWithoutAReadableLineIsKeptMarked) {
    Parsed parsed = parseText("A:\n  p:\n    .doc: 1 2\n  q: 1\n");
    EXPECT_EQ(parsed.errors, (std::vector<Reported>{{10016, 3, 13}}));
    auto model = parsed.document->getMembers()[0]->asModelDeclaration();
    EXPECT_EQ(memberNames(model), (std::vector<std::string>{"p", "q"}));
    EXPECT_TRUE(model->getMembers()[0]->asVarAssignment()->isValueLost());
}

// A bracket left open runs over lines, but not into a line in the first
// column that begins a declaration: the value ends before it, reported where
// the closing bracket is missing, and the declaration is read.
TEST(ParserRecovery, BracketLeftOpenEndsBeforeTheNextDeclaration) {
    const ReadDeclarations cases[] = {
        {"A:\n  p.x: [1,\nB:\n  y: 1\n", {{10016, 2, 11}}, {"A", "B"}},
        {"A:\n  p.x: [1\nB:\n  y: 1\n", {{10016, 2, 10}}, {"A", "B"}},
        {"A:\n  x is Int: (1 +\nB is C\n", {{10016, 2, 17}}, {"A", "B"}},
        {"A:\n  x: f(1,\n     2,\nconst B:\n  y: 1\n", {{10016, 3, 8}}, {"A", "B"}},
        {"A:\n  x: {1,\ntrait T:\n  y: 1\n", {{10016, 2, 9}}, {"A", "T"}},
        {"A:\n  x: [1,\nimport \"m.kelvo\"\nB\n", {{10016, 2, 9}}, {"A", "B"}},
        {"v is Int: (1 +\nB:\n  y: 1\n", {{10016, 1, 15}}, {"v", "B"}},
        // The same after a forgotten colon.
        {"A:\n  x (1 +\nB:\n  y: 1\n", {{10012, 2, 5}}, {"A", "B"}},
        {"A:\n  p.x [1,\nconst B:\n  y: 1\n", {{10007, 2, 7}}, {"A", "B"}},
        // Placed just past a literal that runs over lines.
        {"A:\n  xs: [\"\"\"a\nbc\"\"\"\nB:\n  y: 1\n", {{10016, 3, 6}}, {"A", "B"}},
        {"A:\n  x: (\"\"\"a\nbc\"\"\" 5\n", {{10016, 3, 6}}, {"A"}},
        // A name alone, or in a column right of the first, can be an element.
        {"A:\n  x: [1,\nB]\n", {}, {"A"}},
        {"A:\n  x: [1,\n  B]\nC:\n  y: 1\n", {}, {"A", "C"}},
    };
    expectReadDeclarations(cases);
}

// A triple-quoted text that is not closed ends before the next line that
// begins a declaration in the first column, and is reported there (at the
// line feed before it), from every place a value stands; lines that begin
// none are its text.
TEST(ParserRecovery, UnclosedTripleQuotedTextEndsBeforeTheNextDeclaration) {
    const ReadDeclarations cases[] = {
        {"A:\n  p.x: \"\"\"abc\nB:\n  y is R: 1\n", {{10017, 2, 14}}, {"A", "B"}},
        {"s is String: \"\"\"abc\nM:\n  y is R: 1\n", {{10017, 1, 20}}, {"s", "M"}},
        {"A:\n  p:\n    x: \"\"\"abc\n    more\nconst K:\n  y is R: 1\n", {{10017, 4, 9}}, {"A", "K"}},
        {"A:\n  s: \"\"\"first\nplain words\n- list\nB is C\nC:\n  y is R: 1\n", {{10017, 4, 7}}, {"A", "B", "C"}},
        {"A:\n  s is String: \"\"\"x\n  y: 1\ntrait T:\n  z: 1\n", {{10017, 3, 7}}, {"A", "T"}},
        {"A:\n  s: \"\"\"x\nimport \"m.kelvo\"\n`B c` is D\n", {{10017, 3, 17}}, {"A", "B c"}},
        {"A:\n  s: \"\"\"abc\n  y: 1\n", {{10017, 4, 1}}, {"A"}},
        {"s is String: \"abc\nM:\n  y is R: 1\n", {{10017, 1, 18}}, {"s", "M"}},
        {"s is String: \xc3\xa4\nM:\n  y is R: 1\n", {{10004, 1, 15}}, {"s", "M"}},
        // A bracket left open around it is closed by the cut, with the text.
        {"A:\n  s: f(\"\"\"abc\n", {{10017, 3, 1}}, {"A"}},
        {"A:\n  xs: [\"\"\"abc\nB:\n  y is R: 1\n", {{10017, 2, 14}}, {"A", "B"}},
    };
    expectReadDeclarations(cases);
}

// Sentences of the shape `X is Y` in an unclosed triple-quoted text, where
// Y is no type the file declares and no primitive one, stay text, however
// many stand in a row and wherever the text stands in its holder (first,
// last, a top-level value, a nested block). Where Y is declared (before or
// after), the line is a model and ends the text.
TEST(ParserRecovery, UnclosedTripleQuotedTextKeepsRunsOfIsSentences) {
    const ReadDeclarations cases[] = {
        {"Pump:\n    .doc: \"\"\"Pumps fluid.\nThis is fine\nThat is all\nMode is auto\n    flow is Real: 1.0\n"
         "Pipe:\n    d is Real: 0.1\n",
         {{10017, 6, 22}},
         {"Pump", "Pipe"}},
        {"Pump:\n    .doc: \"\"\"Pumps fluid.\nThis is fine\nThat is all\nMode is auto\nKind is plain\n"
         "    flow is Real: 1.0\nPipe:\n    d is Real: 0.1\n",
         {{10017, 7, 22}},
         {"Pump", "Pipe"}},
        {"Pump:\n    flow is Real: 1.0\n    .doc: \"\"\"Pumps fluid.\nStatus is optional\nPipe:\n    d is Real: 0.1\n",
         {{10017, 4, 19}},
         {"Pump", "Pipe"}},
        {"Pump:\n    flow is Real: 1.0\n    .doc: \"\"\"Pumps fluid.\nStatus is optional\nDefault is none\nPipe:\n"
         "    d is Real: 0.1\n",
         {{10017, 5, 16}},
         {"Pump", "Pipe"}},
        {"Pump:\n    flow is Real: 1.0\n    .doc: \"\"\"Pumps fluid.\nStatus is optional\nDefault is none\n"
         "Mode is auto\nPipe:\n    d is Real: 0.1\n",
         {{10017, 6, 13}},
         {"Pump", "Pipe"}},
        {"s is String: \"\"\"x\nStatus is optional\nPipe:\n    d is Real: 0.1\n", {{10017, 2, 19}}, {"s", "Pipe"}},
        {"Pump:\n    p:\n        q: \"\"\"x\nStatus is optional\nPipe:\n    d is Real: 0.1\n",
         {{10017, 4, 19}},
         {"Pump", "Pipe"}},
        {"Pump:\n    flow is Real: 1.0\n    .doc: \"\"\"Pumps fluid.\nStatus is optional\n", {{10017, 5, 1}}, {"Pump"}},
        // A base the file declares, before or after, or a primitive type.
        {"Pipe:\n    d is Real: 0.1\nPump:\n    .doc: \"\"\"x\nValve is Pipe\nTap:\n    k is Real: 1\n",
         {{10017, 4, 15}},
         {"Pipe", "Pump", "Valve", "Tap"}},
        {"Pump:\n    .doc: \"\"\"x\nValve is Pipe\nPipe:\n    d is Real: 0.1\n",
         {{10017, 2, 15}},
         {"Pump", "Valve", "Pipe"}},
        {"Pump:\n    .doc: \"\"\"x\nrate is Real\nPipe:\n    d is Real: 0.1\n",
         {{10017, 2, 15}},
         {"Pump", "rate", "Pipe"}},
    };
    expectReadDeclarations(cases);
}

// A text left unclosed inside a bracket (an array element, a call argument,
// parentheses, an initializer), in a member, a top-level value or a nested
// block, is one error: the text took in the closing bracket. The declaration
// after the cut, an empty model too, is read.
TEST(ParserRecovery, UnclosedTripleQuotedTextInABracketIsOneError) {
    const ReadDeclarations cases[] = {
        {"H:\n    xs is String[]: [\"a\", \"\"\"unclosed\nNote.\n    y is Int: 1\nPipe:\n    d is Real: 0.1\n",
         {{10017, 4, 16}},
         {"H", "Pipe"}},
        {"H:\n    x is Real: f(\"\"\"unclosed\nNote.\n    y is Int: 1\nPipe:\n    d is Real: 0.1\n",
         {{10017, 4, 16}},
         {"H", "Pipe"}},
        {"H:\n    xs is String[]: [\"a\", \"\"\"unclosed\nNote.\n    y is Int: 1\nMarker\nPipe:\n    d is Real: 0.1\n",
         {{10017, 4, 16}},
         {"H", "Marker", "Pipe"}},
        {"H:\n    x is Real: f(1, \"\"\"unclosed\nMarker\nPipe:\n    d is Real: 0.1\n",
         {{10017, 2, 32}},
         {"H", "Marker", "Pipe"}},
        {"H:\n    x is Real: (1 + \"\"\"unclosed\nPipe:\n    d is Real: 0.1\n", {{10017, 2, 32}}, {"H", "Pipe"}},
        {"H:\n    p is P: {1, \"\"\"unclosed\nPipe:\n    d is Real: 0.1\n", {{10017, 2, 28}}, {"H", "Pipe"}},
        {"xs is String[]: [\"\"\"unclosed\nMarker\nPipe:\n    d is Real: 0.1\n",
         {{10017, 1, 29}},
         {"xs", "Marker", "Pipe"}},
        {"H:\n    p:\n        q: [\"\"\"unclosed\nPipe:\n    d is Real: 0.1\n", {{10017, 3, 24}}, {"H", "Pipe"}},
        {"A:\n  s: f(\"\"\"abc\n", {{10017, 3, 1}}, {"A"}},
        {"A:\n  s: f(\"\"\"abc\r\nB:\r\n  y is R: 1\r\n", {{10017, 2, 15}}, {"A", "B"}},
    };
    expectReadDeclarations(cases);
}

// A model with a name the language does not allow (a letter beyond ASCII)
// after a sound model in an unclosed text: the sound model ends the text and
// is read, and the faulty name is the parser's to report (the model under
// what remains of it is read, as anywhere else).
TEST(ParserRecovery, UnclosedTripleQuotedTextEndsBeforeAModelWithAForeignName) {
    const std::string head =
        "Pump:\n    .doc: \"\"\"Pumps fluid.\nNote.\n    flow is Real: 1.0\nPipe:\n    d is Real: 0.1\n";
    struct Case {
        std::string tail;
        std::vector<Reported> errors;
        std::vector<std::string> declared;
    } cases[] = {
        {"Gr\xc3\xb6\xc3\x9f"
         "e:\n    k is Real: 1.0\nValve:\n    k is Real: 1.0\n",
         {{10017, 4, 22}, {10004, 7, 4}, {10004, 7, 6}},
         {"Pump", "Pipe", "Gr", "Valve"}},
        {"Stra\xc3\x9f"
         "e:\n    k is Real: 1.0\n",
         {{10017, 4, 22}, {10004, 7, 6}},
         {"Pump", "Pipe", "Stra"}},
        {"\xc3\x84rger is Pipe:\n    k: 1.0\nValve:\n    k is Real: 1.0\n",
         {{10017, 4, 22}, {10004, 7, 2}},
         {"Pump", "Pipe", "Valve"}},
    };
    for (const Case& c : cases) {
        Parsed parsed = parseText(head + c.tail);
        EXPECT_EQ(parsed.errors, c.errors) << c.tail;
        EXPECT_EQ(topLevelNames(parsed.document), c.declared) << c.tail;
    }
}

// Prose in an unclosed triple-quoted text that only starts like a
// declaration stays text: the text ends before a first-column line only where
// that line and the indented lines below it read as a whole declaration. An
// import is never read from such a text.
TEST(ParserRecovery, UnclosedTripleQuotedTextKeepsProseThatStartsLikeADeclaration) {
    const ReadDeclarations cases[] = {
        {"Pump:\n    .doc: \"\"\"Pumps fluid.\nNote: the rate is in l/s.\nExample: rate is 2\n    flow is Real: 1.0\n"
         "    rate is Real: 2.0\nPipe:\n    d is Real: 0.1\n",
         {{10017, 6, 22}},
         {"Pump", "Pipe"}},
        {"A:\n  .doc: \"\"\"x\nThis is a centrifugal pump.\nIt is driven by a shaft.\nM:\n  y is R: 1\n",
         {{10017, 4, 25}},
         {"A", "M"}},
        {"A:\n  s: \"\"\"x\nimport \"other.kelvo\"\nconst K: the gain\ntrait T is fine by me\noperator "
         "precedence\nB:\n  y is R: 1\n",
         {{10017, 6, 20}},
         {"A", "B"}},
        // A head without its body, or with a body that is no body.
        {"A:\n  s: \"\"\"x\nNotes:\n\nExample:\n  rate is 2 per second\nTodo:\nfix it\nB:\n  y is R: 1\n",
         {{10017, 8, 7}},
         {"A", "B"}},
        {"A:\n  s: \"\"\"x\nResult is Real: (1 +\nB is C\nC:\n  y is R: 1\n", {{10017, 3, 21}}, {"A", "B", "C"}},
        {"A:\n  s: \"\"\"x\nSee is X\n  and more\nB is C\nC:\n  y is R: 1\n", {{10017, 4, 11}}, {"A", "B", "C"}},
        {"A:\n  s: \"\"\"x\nUse is X[]\nB is C[]:\n  y: 1\nC\n", {{10017, 5, 7}}, {"A", "C"}},
        // A sound declaration followed by prose is prose too.
        {"A:\n  s: \"\"\"x\noperator + (a: R) -> R\n`tick`\n  indented: 3\nB:\n  y is R: 1\n",
         {{10017, 5, 14}},
         {"A", "B"}},
        // Nested block and dotted line, line feeds with carriage returns.
        {"A:\n  p:\n    q.r: \"\"\"x\nThis is prose.\nB is C\nC:\n  y is R: 1\n", {{10017, 4, 15}}, {"A", "B", "C"}},
        {"A:\r\n  s: \"\"\"x\r\nNote: a\r\nB:\r\n  y is R: 1\r\n", {{10017, 3, 9}}, {"A", "B"}},
        // Sound declarations of every kind still end it.
        {"A:\n  s: \"\"\"x\nx is Real: (1 +\n  2)\n", {{10017, 2, 10}}, {"A", "x"}},
        {"A:\n  s: \"\"\"x\noperator + (a: R, b: R) -> R\n", {{10017, 2, 10}}, {"A"}},
        {"A:\n  s: \"\"\"x\nB is external P.Q:\n  # c\n\n  with T\n  delete u\n  .doc: \"d\"\n  fn f(a: R) -> R\n"
         "  p.q is R[]\n  v becomes W: [1,\n    2]\n  n:\n    m: \"#(\"\n",
         {{10017, 2, 10}},
         {"A", "B"}},
        {"A:\n  s: \"\"\"x\n`B c`:\n  y is R: 1\n", {{10017, 2, 10}}, {"A", "B c"}},
    };
    expectReadDeclarations(cases);
}

// Prose shaped like sections of key and value, or like short sentences of
// the form "X is Y", stays in an unclosed triple-quoted text: one error, and
// no model is made of it. A body that gives values to members its model
// never declares, with no base or trait to bring them, is prose; so is a
// value of words side by side, a declaration complete on its line followed
// by indented lines that are not its own, and an operator whose parameters
// are followed by words. What stays a declaration is in the second table.
TEST(ParserRecovery, UnclosedTripleQuotedTextKeepsSectionsAndSentencesOfProse) {
    const ReadDeclarations cases[] = {
        {"Pump:\n    .doc: \"\"\"Pumps fluid.\nArgs:\n    rate: the flow rate\nReturns:\n    nothing\n"
         "    flow is Real: 1.0\nPipe:\n    d is Real: 0.1\n",
         {{10017, 7, 22}},
         {"Pump", "Pipe"}},
        {"Pump:\n    .doc: \"\"\"Pumps fluid.\nStatus is optional\nDefault is none\n    flow is Real: 1.0\n"
         "    head is Real: 2.0\nPipe:\n    d is Real: 0.1\n",
         {{10017, 6, 22}},
         {"Pump", "Pipe"}},
        {"Pump:\n    .doc: \"\"\"Pumps fluid.\nLimits:\n    max: 10\n    min: 0\nDefaults:\n    max: 5\n"
         "    flow is Real: 1.0\nPipe:\n    d is Real: 0.1\n",
         {{10017, 8, 22}},
         {"Pump", "Pipe"}},
        {"Pump:\n    .doc: \"\"\"Pumps fluid.\nNote:\n    see: below\nExample:\n    rate: 2\n    flow is Real: 1.0\n"
         "Pipe:\n    d is Real: 0.1\n",
         {{10017, 7, 22}},
         {"Pump", "Pipe"}},
        {"Pump:\n    .doc: \"\"\"Pumps fluid.\nThis is fine\nThat is all\n    flow is Real: 1.0\nPipe:\n    d is Real: "
         "0.1\n",
         {{10017, 5, 22}},
         {"Pump", "Pipe"}},
        {"Pump:\n    .doc: \"\"\"Pumps fluid.\nPump is old.\nFlow is Real\n    flow is Real: 1.0\nPipe:\n    d is "
         "Real: 0.1\n",
         {{10017, 5, 22}},
         {"Pump", "Pipe"}},
        {"Pump:\n    .doc: \"\"\"Pumps fluid.\noperator + (a, b) adds two vectors\noperator - (a, b) subtracts them\n"
         "    flow is Real: 1.0\nPipe:\n    d is Real: 0.1\n",
         {{10017, 5, 22}},
         {"Pump", "Pipe"}},
        {"Pump:\n    .doc: \"\"\"Pumps fluid.\nRate is Real: 2 per second\nGain is Real: (the gain)\nPipe:\n    d is "
         "Real: 0.1\n",
         {{10017, 4, 25}},
         {"Pump", "Pipe"}},
        // Sections through a dotted line, a narrowing, a nested block.
        {"Pump:\n    .doc: \"\"\"Pumps fluid.\nSetup:\n    pump.rate: 2\nUsage:\n    pump becomes Fast\nTuning:\n    "
         "gain:\n"
         "        p: 1\nPipe:\n    d is Real: 0.1\n",
         {{10017, 9, 13}},
         {"Pump", "Pipe"}},
        // What follows a declaration must be one too: a body that uses only
        // what it declares, then a line that may start a declaration.
        {"Pump:\n    .doc: \"\"\"Pumps fluid.\nInputs:\n    flow is measured\nExample:\n    Pump:\n        flow: 2.0\n"
         "    v is Real: 1.0\nPipe:\n    d is Real: 0.1\n",
         {{10017, 8, 19}},
         {"Pump", "Pipe"}},
        {"Pump:\n    .doc: \"\"\"Pumps fluid.\nInputs:\n    flow is measured\nReturns:\n    nothing\nPipe:\n    d is "
         "Real: 0.1\n",
         {{10017, 6, 12}},
         {"Pump", "Pipe"}},
        {"Pump:\n    .doc: \"\"\"Pumps fluid.\nrate is Real\nPump is fine\n- item one\n    v is Real: 1.0\nPipe:\n"
         "    d is Real: 0.1\n",
         {{10017, 6, 19}},
         {"Pump", "Pipe"}},
        {"Pump:\n    .doc: \"\"\"Pumps fluid.\nPump is fine\nDefault is none\noperator precedence\n    v is Real: 1.0\n"
         "Pipe:\n    d is Real: 0.1\n",
         {{10017, 6, 19}},
         {"Pump", "Pipe"}},
        // Every place the text can open: a typed member, a top-level value,
        // a const body, a nested block.
        {"Pump:\n    s is String: \"\"\"x\nArgs:\n    rate: the rate\nPipe:\n    d is Real: 0.1\n",
         {{10017, 4, 19}},
         {"Pump", "Pipe"}},
        {"s is String: \"\"\"x\nArgs:\n    rate: 2\nPipe:\n    d is Real: 0.1\n", {{10017, 3, 12}}, {"s", "Pipe"}},
        {"const K:\n    s: \"\"\"x\nLimits:\n    max: 10\nPipe:\n    d is Real: 0.1\n",
         {{10017, 4, 12}},
         {"K", "Pipe"}},
        {"Pump:\n    p:\n        q: \"\"\"x\nThis is fine\nThat is all\n        r: 2\n    flow is Real: 1.0\nPipe:\n"
         "    d is Real: 0.1\n",
         {{10017, 7, 22}},
         {"Pump", "Pipe"}},
    };
    expectReadDeclarations(cases);
    // The same shapes with what a declaration has end the text there.
    const ReadDeclarations sound[] = {
        {"A:\n  s: \"\"\"x\nLimits:\n    max is Int\n    max: 10\nPipe:\n    d is Real: 0.1\n",
         {{10017, 2, 10}},
         {"A", "Limits", "Pipe"}},
        {"A:\n  s: \"\"\"x\nLimits is Range:\n    max: 10\nPipe:\n    d is Real: 0.1\n",
         {{10017, 2, 10}},
         {"A", "Limits", "Pipe"}},
        {"A:\n  s: \"\"\"x\nLimits:\n    with Range\n    max: 10\nPipe:\n    d is Real: 0.1\n",
         {{10017, 2, 10}},
         {"A", "Limits", "Pipe"}},
        {"A:\n  s: \"\"\"x\nSetup:\n    p is P\n    p.rate: 2\n    p:\n        q: 1 + f(a, b)\n    p becomes Q\n"
         "Pipe:\n    d is Real: 0.1\n",
         {{10017, 2, 10}},
         {"A", "Setup", "Pipe"}},
        {"A:\n  s: \"\"\"x\nFlow is Real\nRate is Real: -a.b[0] * (2 + c)\nPipe:\n    d is Real: 0.1\n",
         {{10017, 2, 10}},
         {"A", "Flow", "Rate", "Pipe"}},
        {"A:\n  s: \"\"\"x\noperator + (a: V, b: V) -> V\nPipe:\n    d is Real: 0.1\n",
         {{10017, 2, 10}},
         {"A", "Pipe"}},
        // A body line with a fault of its own in the declaration that follows
        // is the parser's to report.
        {"A:\n  s: \"\"\"x\nP:\n  d is R: 1\nV:\n  k is Real 1.0\n", {{10017, 2, 10}, {10007, 6, 13}}, {"A", "P", "V"}},
        // A one-word line and the empty model right after the text's first
        // line are empty models where a declaration follows; a name that is
        // no identifier never is.
        {"A:\n  s: \"\"\"x\nMarker\nPipe:\n    d is Real: 0.1\n", {{10017, 2, 10}}, {"A", "Marker", "Pipe"}},
        {"A:\n  s: \"\"\"x\n  more text\nSummary\nPipe:\n    d is Real: 0.1\n",
         {{10017, 3, 12}},
         {"A", "Summary", "Pipe"}},
        {"A:\n  s: \"\"\"x\nGr\xc3\xb6\xc3\x9f"
         "e\nPipe:\n    d is Real: 0.1\n",
         {{10017, 3, 8}},
         {"A", "Pipe"}},
        {"A:\n  s: \"\"\"x\nGr\xc3\xb6\xc3\x9f"
         "e:\n    d is Real: 0.1\nPipe:\n    d is Real: 0.1\n",
         {{10017, 4, 19}},
         {"A", "Pipe"}},
    };
    expectReadDeclarations(sound);
}

// Every valid declaration ends an unclosed triple-quoted text: an empty model
// (a name alone on its line, quoted, commented or qualified) before or after
// another declaration, a method whose return type stands on a later line, a
// bracketed value that goes on in the first column. A declaration followed by
// one whose first line has a fault of its own still ends the text, and that
// fault is reported.
TEST(ParserRecovery, UnclosedTripleQuotedTextEndsBeforeEveryValidDeclaration) {
    const ReadDeclarations cases[] = {
        {"A:\n  s: \"\"\"x\nNote.\nP:\n  d is R: 1\nMarker\nV:\n  k is R: 1\n",
         {{10017, 3, 6}},
         {"A", "P", "Marker", "V"}},
        {"A:\n  s: \"\"\"x\nNote.\nP:\n  d is R: 1\n`Mark er`\nV:\n  k is R: 1\n",
         {{10017, 3, 6}},
         {"A", "P", "Mark er", "V"}},
        {"A:\n  s: \"\"\"x\nNote.\nP:\n  d is R: 1\nMarker  # tag\n", {{10017, 3, 6}}, {"A", "P", "Marker"}},
        {"A:\n  s: \"\"\"x\nNote.\nP:\n  d is R: 1\nconst Marker\nV:\n  k is R: 1\n",
         {{10017, 3, 6}},
         {"A", "P", "Marker", "V"}},
        {"A:\n  s: \"\"\"x\nNote.\nP:\n  d is R: 1\ntrait Tag\n", {{10017, 3, 6}}, {"A", "P", "Tag"}},
        {"A:\n  s: \"\"\"x\nNote.\nP is Q\nMarker\nQ:\n  y is R: 1\n", {{10017, 3, 6}}, {"A", "P", "Marker", "Q"}},
        {"A:\n  s: \"\"\"x\nNote.\nMarker\nP:\n  d is R: 1\n", {{10017, 3, 6}}, {"A", "Marker", "P"}},
        {"A:\n  s: \"\"\"x\nNote.\nE2\nE3\nE4\n", {{10017, 3, 6}}, {"A", "E2", "E3", "E4"}},
        {"A:\n  s: \"\"\"x\nNote.\n  end\nE5\n", {{10017, 4, 6}}, {"A", "E5"}},
        {"A:\n  s: \"\"\"x\nNote.\nP:\n  d is R: 1\nV is Q with T:\n  k: 1\nW:\n  v is R: 1\n",
         {{10017, 3, 6}, {10006, 6, 8}, {10007, 6, 8}},
         {"A", "P", "V", "W"}},
        {"A:\n  s: \"\"\"x\nNote.\nP:\n  fn area(a: R)\n    -> R\n  d is R: 1\nV:\n  k is R: 1\n",
         {{10017, 3, 6}},
         {"A", "P", "V"}},
        {"A:\n  s: \"\"\"x\nNote.\nP:\n  static fn make()\n-> P\n  d is R: 1\n", {{10017, 3, 6}}, {"A", "P"}},
        {"A:\n  s: \"\"\"x\nNote.\nP:\n  fn all()\n\n  # list\n    -> R [ ]\nV:\n  k is R: 1\n",
         {{10017, 3, 6}},
         {"A", "P", "V"}},
        {"A:\n  s: \"\"\"x\nNote.\noperator + (a: R, b: R)\n  -> R\nB:\n  y is R: 1\n", {{10017, 3, 6}}, {"A", "B"}},
        {"A:\n  s: \"\"\"x\nNote.\nxs is R[]: [1,\n2]\nM:\n  y is R: xs[0]\n", {{10017, 3, 6}}, {"A", "xs", "M"}},
        {"A:\n  s: \"\"\"x\nNote.\nM:\n  xs is R[]: [1,\n2]\n  y is R: 1\nN:\n  z is R: 1\n",
         {{10017, 3, 6}},
         {"A", "M", "N"}},
        // Lines that only look like these stay in the text.
        {"A:\n  s: \"\"\"x\nNote.\nP:\n  d is R: 1\n  -> R\nB:\n  y is R: 1\n", {{10017, 6, 7}}, {"A", "B"}},
        {"A:\n  s: \"\"\"x\nNote.\nExample\n  indented\nB:\n  y is R: 1\n", {{10017, 5, 11}}, {"A", "B"}},
        {"A:\n  s: \"\"\"x\nNote.\nP:\n  d is R: 1\nThanks\n  Bob\n", {{10017, 8, 1}}, {"A"}},
        {"A:\n  s: \"\"\"x\nNote.\nThanks\n", {{10017, 5, 1}}, {"A"}},
        {"A:\n  s: \"\"\"x\nNote.\nP:\n  d is R: 1\nThis is a pump.\nB:\n  y is R: 1\n", {{10017, 6, 16}}, {"A", "B"}},
        {"A:\n  s: \"\"\"x\nNote.\nP:\n  d is R: 1\nSee: http://x.org:\nB:\n  y is R: 1\n",
         {{10017, 6, 19}},
         {"A", "B"}},
        {"A:\n  s: \"\"\"x\nThanks\n", {{10017, 4, 1}}, {"A"}},
    };
    expectReadDeclarations(cases);
}

// A declaration after an unclosed triple-quoted text ends it even where one
// of its lines has a fault of its own: a member set that its model never
// declared (a misspelt name, the analysis's to report), through a plain,
// nested or dotted line, in a model or a const; or a value with a stray
// token or a bracket that closes nothing, the parser's to report. The models before and after the fault are
// read, in the first declaration after the cut, the one after it, a
// top-level value, and with carriage returns.
TEST(ParserRecovery, UnclosedTripleQuotedTextEndsBeforeADeclarationWithAFaultyLine) {
    const std::string head = "Pump:\n    .doc: \"\"\"Pumps fluid.\nNote.\n    flow is Real: 1.0\n";
    const std::string valve = "Valve:\n    k is Real: 1.0\n";
    struct Case {
        std::string tail;
        std::vector<Reported> errors;
        std::vector<std::string> declared;
    };
    const Case cases[] = {
        // Members set that their model never declared.
        {"Pipe:\n    d is Real: 0.1\n    dd: 0.2\n" + valve, {{10017, 4, 22}}, {"Pump", "Pipe", "Valve"}},
        {"Pipe:\n    d is Real: 0.1\n" + valve + "    kk: 2.0\n", {{10017, 4, 22}}, {"Pump", "Pipe", "Valve"}},
        {"Pipe:\n    d is Real: 0.1\n    q:\n        z: 1\n" + valve, {{10017, 4, 22}}, {"Pump", "Pipe", "Valve"}},
        {"Pipe:\n    d is Real: 0.1\n" + valve + "    q:\n        z: 1\n", {{10017, 4, 22}}, {"Pump", "Pipe", "Valve"}},
        {"Pipe:\n    d is Real: 0.1\n    p.x: 2\n" + valve, {{10017, 4, 22}}, {"Pump", "Pipe", "Valve"}},
        {"Pipe:\n    d is Real: 0.1\n" + valve + "    p.x: 2\n", {{10017, 4, 22}}, {"Pump", "Pipe", "Valve"}},
        {"const Pipe:\n    d is Real: 1.0\n    dd: 2\n" + valve, {{10017, 4, 22}}, {"Pump", "Pipe", "Valve"}},
        {"Pipe:\n    d is Real: 0.1\nconst Valve:\n    k is Real: 1.0\n    kk: 2\n",
         {{10017, 4, 22}},
         {"Pump", "Pipe", "Valve"}},
        // Values with a stray token.
        {"Pipe:\n    d is Real: 0.1 0.2\n    e is Real: 1.0\n" + valve,
         {{10017, 4, 22}, {10016, 6, 20}},
         {"Pump", "Pipe", "Valve"}},
        {"Pipe:\n    a is Real: 1.0\n    d is Real: a 2.0\n" + valve,
         {{10017, 4, 22}, {10016, 7, 18}},
         {"Pump", "Pipe", "Valve"}},
        {"Pipe:\n    s is String: \"abc\" x\n    e is Real: 1.0\n" + valve,
         {{10017, 4, 22}, {10016, 6, 24}},
         {"Pump", "Pipe", "Valve"}},
        {"Pipe:\n    d is Real: 0.1\nValve:\n    k is Real: 1.0 2.0\n",
         {{10017, 4, 22}, {10016, 8, 20}},
         {"Pump", "Pipe", "Valve"}},
        {"Pipe:\n    d is Real: 0.1\nx is Real: 1.0 2.0\n" + valve,
         {{10017, 4, 22}, {10016, 7, 16}},
         {"Pump", "Pipe", "x", "Valve"}},
        {"Pipe:\n    d is Real: 0.1\nx is Real: 1.0 2.0\n", {{10017, 4, 22}, {10016, 7, 16}}, {"Pump", "Pipe", "x"}},
        {"x is Real: 1.0 2.0\n" + valve, {{10017, 4, 22}, {10016, 5, 16}}, {"Pump", "x", "Valve"}},
        {"Pipe:\n    d is Real: (0.1))\n    e is Real: 1.0\n" + valve,
         {{10017, 4, 22}, {10016, 6, 21}},
         {"Pump", "Pipe", "Valve"}},
        {"x is Real: (1.0))\n" + valve, {{10017, 4, 22}, {10016, 5, 17}}, {"Pump", "x", "Valve"}},
    };
    for (const Case& c : cases) {
        Parsed parsed = parseText(head + c.tail);
        EXPECT_EQ(parsed.errors, c.errors) << c.tail;
        EXPECT_EQ(topLevelNames(parsed.document), c.declared) << c.tail;
        // With carriage returns the cut moves one column on.
        std::string crlf;
        for (char ch : head + c.tail) {
            crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        }
        std::vector<Reported> errors = c.errors;
        errors[0].column += 1;
        Parsed parsed_crlf = parseText(crlf);
        EXPECT_EQ(parsed_crlf.errors, errors) << c.tail;
        EXPECT_EQ(topLevelNames(parsed_crlf.document), c.declared) << c.tail;
    }
}

// A token after a text that closes on a later line, outside brackets, is
// reported right after its closing quotes, on every road a value takes.
TEST(ParserRecovery, TokenAfterAMultiLineTextIsReportedAfterItsQuotes) {
    const ReadDeclarations cases[] = {
        {"s is String: \"\"\"a\nbc\"\"\" 5\nM:\n  y: 1\n", {{10016, 2, 6}}, {"s", "M"}},
        {"A:\n  s: \"\"\"a\nbc\"\"\" 5 6\n  y: 1\n", {{10016, 3, 6}}, {"A"}},
        {"A:\n  s is String: \"\"\"a\n\"\"\"x\n  y: 1\n", {{10016, 3, 4}}, {"A"}},
        {"A:\n  p:\n    q.r: \"\"\"a\nbc\"\"\" z\n    y: 1\n", {{10016, 4, 6}}, {"A"}},
        {"A:\n  .doc: \"\"\"a\r\nbc\"\"\" 5\r\n  y: 1\n", {{10016, 3, 6}}, {"A"}},
        {"import \"m.kelvo\":\n  .doc: \"\"\"a\nbc\"\"\" 5\nM:\n  y: 1\n", {{10016, 3, 6}}, {"M"}},
        {"A:\n  xs: [\"\"\"a\nbc\"\"\", 1] 5\n  y: 1\n", {{10016, 3, 11}}, {"A"}},
    };
    expectReadDeclarations(cases);
}

// Every line of a document that keeps a value, by its path through models,
// blocks and annotations ("M.s", "M.p.q", "M..doc").
void collectValued(const std::string& prefix, const VarAssignPtr& line, std::vector<std::string>& out) {
    const std::string name = prefix + line->getSegmentsAsString();
    if (line->getValue()) {
        out.push_back(name);
    }
    for (const auto& annotation : line->getAnnotations()) {
        if (annotation->getValue()) {
            out.push_back(name + ".." + annotation->getNameToken().lexeme);
        }
    }
    for (const auto& nested : line->getNestedAssignments()) {
        collectValued(name + ".", nested, out);
    }
}

std::vector<std::string> valuedLines(const DocPtr& document) {
    std::vector<std::string> out;
    for (const auto& member : document->getMembers()) {
        if (auto line = member->asVarAssignment()) {
            collectValued("", line, out);
        } else if (auto model = member->asModelDeclaration()) {
            for (const auto& annotation : model->getAnnotations()) {
                if (annotation->getValue()) {
                    out.push_back(model->getName() + ".." + annotation->getNameToken().lexeme);
                }
            }
            for (const auto& inner : model->getMembers()) {
                if (auto line = inner->asVarAssignment()) {
                    collectValued(model->getName() + ".", line, out);
                }
            }
        }
    }
    return out;
}

// A value that runs over lines and closes before another token on its last
// line keeps its value: that token and the rest of its line are one error,
// right after the value, on every road a value takes.
TEST(ParserRecovery, ValueClosedBeforeAnotherTokenOnItsLastLineKeepsItsValue) {
    struct Case {
        const char* text;
        std::vector<Reported> errors;
        std::vector<std::string> valued;
    };
    const Case cases[] = {
        {"M:\n    s is String: \"\"\"a\n    b\"\"\" y is Int: 1\n    z is Int: 2\n", {{10016, 3, 9}}, {"M.s", "M.z"}},
        {"M:\n    x is Real: (1.0 +\n        2.0) y is Int: 1\n    z is Int: 2\n", {{10016, 3, 14}}, {"M.x", "M.z"}},
        {"M:\n    s: \"\"\"a\nb\"\"\" y: 1 z: 2\n    z: 2\n", {{10016, 3, 5}}, {"M.s", "M.z"}},
        {"M:\n    xs: [1,\n2] y: 1\n    z: 2\n", {{10016, 3, 4}}, {"M.xs", "M.z"}},
        {"M:\n    p.s: \"\"\"a\nb\"\"\" y\n    z: 2\n", {{10016, 3, 5}}, {"M.p.s", "M.z"}},
        {"M:\n    p:\n        q: \"\"\"a\nb\"\"\" r: 1\n        t: 2\n", {{10016, 4, 5}}, {"M.p.q", "M.p.t"}},
        {"M:\n    .doc: \"\"\"a\nb\"\"\" y is Int: 1\n    z: 2\n", {{10016, 3, 5}}, {"M..doc", "M.z"}},
        {"s is String: \"\"\"a\nb\"\"\" y is Int: 1\nt is Int: 2\n", {{10016, 2, 5}}, {"s", "t"}},
        {"x is Real: f(1,\n  2) y is Int: 1\nt is Int: 2\n", {{10016, 2, 6}}, {"x", "t"}},
        {"M:\r\n    s: \"\"\"a\r\nb\"\"\" y: 1\r\n    z: 2\r\n", {{10016, 3, 5}}, {"M.s", "M.z"}},
    };
    for (const Case& c : cases) {
        Parsed parsed = parseText(c.text);
        EXPECT_EQ(parsed.errors, c.errors) << c.text;
        EXPECT_EQ(valuedLines(parsed.document), c.valued) << c.text;
    }
}

// A multi-line text written without the colon before it is one error, where
// the colon was expected; the text is skipped whole and the lines after it
// are read, on every road of a body line.
TEST(ParserRecovery, MultiLineTextWithoutItsColonIsOneError) {
    const ReadMembers cases[] = {
        {"A:\n  s is String \"\"\"abc\nmore\"\"\"\n  y: 1\n", {{10007, 2, 15}}, {"s", "y"}},
        {"A:\n  s is String \"\"\"abc\r\n  y: 2\r\nmore\"\"\"\r\n  y: 1\r\n", {{10007, 2, 15}}, {"s", "y"}},
        {"A:\n  p.s is String \"\"\"abc\nmore\"\"\"\n  y: 1\n", {{10007, 2, 17}}, {"p.s", "y"}},
        {"A:\n  s \"\"\"abc\nmore\"\"\"\n  y: 1\n", {{10012, 2, 5}}, {"s", "y"}},
        {"A:\n  p:\n    s is String \"\"\"abc\nmore\"\"\"\n    t: 2\n  y: 1\n", {{10007, 3, 17}}, {"p", "y"}},
    };
    expectReadMembers(cases);
    // Not closed: the text runs to the next declaration.
    const ReadDeclarations unclosed[] = {
        {"A:\n  s is String \"\"\"abc\n  y: 1\nB:\n  z is R: 2\n", {{10017, 3, 7}}, {"A", "B"}},
    };
    expectReadDeclarations(unclosed);
    Parsed nested = parseText("A:\n  p:\n    s is String \"\"\"abc\nmore\"\"\"\n    t: 2\n");
    auto p = nested.document->getMembers()[0]->asModelDeclaration()->getMembers()[0]->asVarAssignment();
    ASSERT_EQ(p->getNestedAssignments().size(), 2u);
    EXPECT_EQ(p->getNestedAssignments()[1]->getSegmentsAsString(), "t");
}

// A top-level value whose colon is forgotten is kept without its value,
// reported once where the colon was expected; a model keeps its qualifier.
TEST(ParserRecovery, TopLevelValueWithoutItsColonIsKept) {
    struct Case {
        const char* text;
        std::vector<Reported> errors;
        std::vector<std::string> names;
        bool value;
    };
    const Case cases[] = {
        {"x is Real 1.0\nM:\n  y is Real: x\n", {{10007, 1, 11}}, {"x", "M"}, true},
        {"x is Real (1 +\n  2)\nM:\n  y: 1\n", {{10007, 1, 11}}, {"x", "M"}, true},
        {"x is Real {1,\n2}\nB\n", {{10007, 1, 11}}, {"x", "B"}, true},
        {"x is Real (1 +\nB:\n  y: 1\n", {{10007, 1, 11}}, {"x", "B"}, true},
        {"const K is P 1\nB\n", {{10007, 1, 14}}, {"K", "B"}, false},
        {"A is external B C\n", {{10007, 1, 17}}, {"A"}, false},
        // A value the tokenizer left out after the type: its own error only.
        {"x is Real @x\nM:\n  y is Real: x\n", {{10004, 1, 12}}, {"x", "M"}, true},
        {"x is Real $\nM:\n  y is Real: x\n", {{10004, 1, 12}}, {"x", "M"}, true},
        {"x is Real \"abc\nM:\n  y is Real: x\n", {{10017, 1, 15}}, {"x", "M"}, true},
        {"x is Real \"\"\"abc\nM:\n  y is Real: x\n", {{10017, 1, 17}}, {"x", "M"}, true},
        {"const K is P @\nB\n", {{10004, 1, 15}}, {"K", "B"}, false},
        {"x is Real f(\nB\nM:\n  b is B\n", {{10007, 1, 11}}, {"x", "B", "M"}, true},
        {"x is Real {1,\nB:\n  y: 1\n", {{10007, 1, 11}}, {"x", "B"}, true},
        {"x is Real a.b (\nB is C\n", {{10007, 1, 11}}, {"x", "B"}, true},
    };
    for (const Case& c : cases) {
        Parsed parsed = parseText(c.text);
        EXPECT_EQ(parsed.errors, c.errors) << c.text;
        EXPECT_EQ(topLevelNames(parsed.document), c.names) << c.text;
        auto line = parsed.document->getMembers()[0]->asVarAssignment();
        ASSERT_EQ(line != nullptr, c.value) << c.text;
        if (line) {
            EXPECT_TRUE(line->isValueLost()) << c.text;
            EXPECT_TRUE(line->isColonMissing()) << c.text;
            EXPECT_EQ(line->getValue(), nullptr) << c.text;
            EXPECT_EQ(lexemes(line->getTypeSegments()), "Real") << c.text;
        }
    }
}

// After a forgotten colon a bracket that is never closed drops only its own
// line: the lines written below it are read, on every kind of member line.
TEST(ParserRecovery, BracketLeftOpenAfterAForgottenColonTakesInNoLine) {
    const ReadMembers cases[] = {
        {"D is B:\n  x f(\n  y: 5\n", {{10012, 2, 5}}, {"x", "y"}},
        {"D is B:\n  x [1,\n  y: 5\n", {{10012, 2, 5}}, {"x", "y"}},
        {"D is B:\n  x {\n  y: 5\n", {{10012, 2, 5}}, {"x", "y"}},
        {"D is B:\n  x ((\n  y: 5\n", {{10012, 2, 5}}, {"x", "y"}},
        {"D is B:\n  x f(\n    1,\n  y: 5\n", {{10012, 2, 5}}, {"x", "y"}},
        {"M:\n  x is Int (1 +\n  y is Int: 1\n", {{10007, 2, 12}}, {"x", "y"}},
        {"M:\n  x is Int f(\n  y: 1\n", {{10007, 2, 12}}, {"x", "y"}},
        {"D is B:\n  p.a f(\n  p.b: 5\n", {{10007, 2, 7}}, {"p.a", "p.b"}},
        {"D is B:\n  p.a [\n  p.b: 5\n", {{10007, 2, 7}}, {"p.a", "p.b"}},
    };
    expectReadMembers(cases);
}

// A model line that goes on after its base with words, an argument list of
// names or the colon of its body is a model, reported as before; only a
// value after the type is taken for a value whose colon was forgotten.
TEST(ParserRecovery, ModelLineWithStrayTokensStaysAModel) {
    struct Case {
        const char* text;
        std::vector<Reported> errors;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"B is C with T:\n  y: 1\n", {{10006, 1, 8}, {10007, 1, 8}}, {"B", "D"}},
        {"B is C with T\n", {{10006, 1, 8}, {10007, 1, 8}}, {"B", "D"}},
        {"B is Lib.C with Lib.T:\n  y: 1\n", {{10006, 1, 12}, {10007, 1, 12}}, {"B", "D"}},
        {"B is C (q: 1)\n", {{10006, 1, 8}, {10007, 1, 8}}, {"B", "D"}},
        {"B is C 5:\n  y: 1\n", {{10006, 1, 8}, {10007, 1, 8}}, {"B", "D"}},
        // The stray name is read as a declaration of its own.
        {"B is C extra\n", {{10006, 1, 8}}, {"B", "extra", "D"}},
        {"B is C extra words:\n  y: 1\n", {{10006, 1, 8}, {10007, 1, 14}}, {"B", "extra", "D"}},
    };
    for (const Case& c : cases) {
        Parsed parsed = parseText(std::string(c.text) + "D is B:\n  w: 2\n");
        EXPECT_EQ(parsed.errors, c.errors) << c.text;
        EXPECT_EQ(topLevelNames(parsed.document), c.names) << c.text;
        EXPECT_NE(parsed.document->getMembers()[0]->asModelDeclaration(), nullptr) << c.text;
    }
}

TEST(ParserRecovery, TopLevelValueIsKeptWithoutItsValue) {
    Parsed parsed = parseText("x is Int: 1 +\ny is Int: 2\n");
    EXPECT_EQ(parsed.errors, (std::vector<Reported>{{10016, 1, 14}}));
    EXPECT_EQ(topLevelNames(parsed.document), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(parsed.document->getMembers()[0]->asVarAssignment()->getValue(), nullptr);
    EXPECT_NE(parsed.document->getMembers()[1]->asVarAssignment()->getValue(), nullptr);
}

TEST(ParserRecovery, LineWithTypeKeepsItsDeclarationWithoutValue) {
    Parsed parsed = parseText("A:\n  x is Int: 1 2\n  y: 3 4\n  z: 5\n");
    EXPECT_EQ(parsed.errors, (std::vector<Reported>{{10016, 2, 15}, {10016, 3, 8}}));
    auto model = parsed.document->getMembers()[0]->asModelDeclaration();
    // The typed line survives without its value; the bare line is kept,
    // marked as having lost its value.
    EXPECT_EQ(memberNames(model), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(model->getMembers()[0]->asVarAssignment()->getValue(), nullptr);
    EXPECT_TRUE(model->getMembers()[0]->asVarAssignment()->isValueLost());
    EXPECT_TRUE(model->getMembers()[1]->asVarAssignment()->isValueLost());
    EXPECT_EQ(model->getMembers()[1]->asVarAssignment()->getValue(), nullptr);
}

TEST(ParserRecovery, BrokenHeadersStillDeclareTheirModels) {
    Parsed parsed = parseText("A is\nB 5\nC is D.\nE is F\n");
    EXPECT_EQ(parsed.errors, (std::vector<Reported>{{10010, 1, 6}, {10007, 2, 3}, {10005, 3, 8}}));
    EXPECT_EQ(topLevelNames(parsed.document), (std::vector<std::string>{"A", "B", "C", "E"}));
}

TEST(ParserRecovery, DroppedDeclarationsLeaveTheNextOnes) {
    Parsed parsed = parseText(
        "A:\n"
        "B\n"
        "const x is Int: 5\n"
        "trait t is Int[]:\n"
        "C\n"
        "import 5\n"
        "operator x\n"
        "D\n");
    EXPECT_EQ(parsed.errors,
              (std::vector<Reported>{{10003, 2, 1}, {10020, 3, 1}, {10020, 4, 1}, {10007, 6, 8}, {10018, 7, 10}}));
    EXPECT_EQ(topLevelNames(parsed.document), (std::vector<std::string>{"B", "C", "D"}));
}

TEST(ParserRecovery, IndentedTopLevelLineIsParsedAsADeclaration) {
    Parsed parsed = parseText("  A:\n    x: 1\nB\n");
    EXPECT_EQ(parsed.errors, (std::vector<Reported>{{10006, 1, 3}}));
    EXPECT_EQ(topLevelNames(parsed.document), (std::vector<std::string>{"A", "B"}));
    auto a = parsed.document->getMembers()[0]->asModelDeclaration();
    EXPECT_EQ(memberNames(a), (std::vector<std::string>{"x"}));
}

TEST(ParserRecovery, ModelOfDeletionsIsStillBuilt) {
    Parsed parsed = parseText("A:\n  delete x\n  delete y.z\n");
    EXPECT_EQ(parsed.errors, (std::vector<Reported>{{10002, 4, 1}}));
    auto a = parsed.document->getMembers()[0]->asModelDeclaration();
    EXPECT_EQ(a->getDeletions().size(), 2u);
    EXPECT_EQ(lexemes(a->getDeletions()[1]->getSegments()), "y z");
}

}  // namespace
}  // namespace Kelvo::ParserTests
