/*
 * Exercises VarAssignment, a line with a left-hand path, an optional Is or Becomes keyword, a type
 * path, nested lines, a value and annotations. Helpers build each kind of line, and bindOuter
 * links nested lines to their outer line the way the owning-model pass does. Several checks need
 * those outer links and lhs declarations set first: classification, declaration lookup through
 * chains of becomes lines, full paths, resolved types and inherited-symbol checks. Other tests
 * cover namespaced names, source-id precedence, clone and unbind. Cyclic links must end, not loop,
 * and back links must not keep their targets alive.
 */
#include <kelvo/Annotation.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/VarAssignment.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace Kelvo;

namespace {

Token ident(std::string const& name) { return Token(TokenType::Identifier, name, 1, 1); }

// For example, {"a", "b"} gives two identifier tokens, printed as "a.b".
TokenVector path(std::initializer_list<const char*> names) {
    TokenVector segments;
    for (const char* name : names) segments.push_back(ident(name));
    return segments;
}

// Turns tokens into their text so token vectors can be compared by content.
std::vector<std::string> lexemes(TokenVector const& tokens) {
    std::vector<std::string> out;
    for (auto const& t : tokens) out.push_back(t.lexeme);
    return out;
}

// The general builder: a None keyword gives an empty operator token, and annotations are passed to
// create before the nested lines.
VarAssignPtr line(TokenVector segments, TokenType keyword, TokenVector type_segments,
                  std::vector<VarAssignPtr> const& nested = {}, ExprPtr value = nullptr,
                  std::vector<AnnotationPtr> const& annotations = {}) {
    Token op = keyword == TokenType::None ? Token::None() : Token::Keyword(keyword);
    return VarAssignment::create(segments, op, type_segments, annotations, nested, std::move(value));
}

VarAssignPtr isLine(TokenVector segments, const char* type = "Real") {
    return line(segments, TokenType::Is, path({type}));
}
VarAssignPtr becomesLine(TokenVector segments, const char* type = "Real") {
    return line(segments, TokenType::Becomes, path({type}));
}
// A value line has no operator and no type path, only segments, an optional value and nested
// lines.
VarAssignPtr valueLine(TokenVector segments, ExprPtr value, std::vector<VarAssignPtr> const& nested = {}) {
    return line(segments, TokenType::None, {}, nested, std::move(value));
}

ModelDeclPtr model(std::string const& name) {
    return ModelDeclaration::create(Token::None(), ident(name), Token::None(), {}, {}, {}, {}, {});
}

ConstantPtr number(const char* text) { return Constant::create(Token(TokenType::Number, text, 1, 1)); }

// Binds nested lines to their outer line, as the owning-model pass does.
void bindOuter(VarAssignPtr const& outer) {
    // The recursion sets the link at every depth, so a line two levels down sees both enclosing
    // paths.
    for (auto const& nested : outer->getNestedAssignments()) {
        nested->setOuterAssignment(outer);
        bindOuter(nested);
    }
}

}  // namespace

TEST(VarAssignmentTest, KindsOfLinesInAModel) {
    auto m = model("M");
    auto declared = isLine(path({"x"}));
    auto valued = valueLine(path({"x"}), number("5"));
    auto member = becomesLine(path({"a", "b"}));
    for (auto const& l : {declared, valued, member}) {
        l->setOwningModel(m);
    }

    // A one-segment Is line inside a model is its own declaration and a member declaration of the
    // model.
    EXPECT_EQ(declared->getDeclaration(), declared);
    EXPECT_TRUE(declared->isModelMemberDeclaration());
    EXPECT_FALSE(declared->isMemberAssignment());
    EXPECT_FALSE(declared->isDocumentLevel());
    EXPECT_TRUE(declared->hasDeclaredType());

    EXPECT_FALSE(valued->isModelMemberDeclaration());
    EXPECT_FALSE(valued->isMemberAssignment());
    EXPECT_FALSE(valued->getDeclaration());
    EXPECT_FALSE(valued->hasDeclaredType());

    EXPECT_FALSE(member->isModelMemberDeclaration());
    // A two-segment Becomes line counts as assigning a member rather than declaring one.
    EXPECT_TRUE(member->isMemberAssignment());

    auto top = isLine(path({"g"}));
    // With no owning model the line sits at document level.
    EXPECT_TRUE(top->isDocumentLevel());
    EXPECT_FALSE(top->isModelMemberDeclaration());
}

TEST(VarAssignmentTest, BecomesLinesLeadToTheirDeclaration) {
    auto declared = isLine(path({"x"}));
    auto first = becomesLine(path({"x"}));
    auto second = becomesLine(path({"x"}));
    EXPECT_FALSE(first->getDeclaration());  // not yet bound

    // The chain second -> first -> declared is followed until it reaches the Is line.
    first->setLhsDeclarations({declared});
    second->setLhsDeclarations({first});
    EXPECT_EQ(first->getDeclaration(), declared);
    EXPECT_EQ(second->getDeclaration(), declared);

    auto two_segments = becomesLine(path({"a", "x"}));
    two_segments->setLhsDeclarations({isLine(path({"a"}), "T"), declared});
    // With a two-segment path no declaration is returned, even though the last lhs declaration is
    // an Is line.
    EXPECT_FALSE(two_segments->getDeclaration());
}

TEST(VarAssignmentTest, BecomesLinesThatReferToEachOtherDeclareNothing) {
    auto first = becomesLine(path({"x"}));
    auto second = becomesLine(path({"x"}));
    first->setLhsDeclarations({second});
    second->setLhsDeclarations({first});
    // Mutual references and self-references yield no declaration instead of looping.
    EXPECT_FALSE(first->getDeclaration());
    auto self = becomesLine(path({"y"}));
    self->setLhsDeclarations({self});
    EXPECT_FALSE(self->getDeclaration());
    // Break the cycles so the lines are freed.
    first->unbind();
    self->unbind();
}

TEST(VarAssignmentTest, EffectiveNestedAssignments) {
    struct Case {
        const char* name;
        VarAssignPtr outer;
        bool expected;
    } cases[] = {
        {"nested becomes line", valueLine(path({"a", "b"}), nullptr, {becomesLine(path({"c"}))}), true},
        {"nested path-only lines",
         valueLine(path({"a", "b"}), nullptr,
                   {valueLine(path({"c"}), number("1")), valueLine(path({"d"}), number("2"))}),
         false},
        {"member assignment below a path-only line",
         valueLine(path({"a"}), nullptr,
                   {valueLine(path({"c"}), nullptr, {valueLine(path({"d"}), number("1")), isLine(path({"e"}))})}),
         true},
        {"no nested lines", valueLine(path({"a"}), number("1")), false},
    };
    // The table pairs outer lines with the expected answer: a nested Becomes line or a declaration
    // below a path-only line counts, while nested one-segment value lines alone or no nested lines
    // do not.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        bindOuter(c.outer);
        EXPECT_EQ(c.outer->hasEffectiveNestedAssignments(), c.expected);
    }
    // Before the outer links are bound a nested one-segment line counts as bare.
    auto unbound = valueLine(path({"a"}), nullptr, {isLine(path({"c"}))});
    EXPECT_FALSE(unbound->hasEffectiveNestedAssignments());
}

TEST(VarAssignmentTest, FullPathsJoinTheEnclosingLines) {
    auto c = isLine(path({"c"}));
    auto cd = isLine(path({"c", "d"}));
    auto outer = valueLine(path({"a", "b"}), nullptr, {c, cd});
    bindOuter(outer);
    auto decl_a = isLine(path({"a"}), "T");
    auto decl_b = isLine(path({"b"}), "U");
    auto decl_c = isLine(path({"c"}));
    outer->setLhsDeclarations({decl_a, decl_b});
    c->setLhsDeclarations({decl_c});

    // The outer path "a.b" plus the line's own "c" gives "a.b.c", and the SkipLast form drops the
    // final segment to give "a.b".
    EXPECT_EQ(c->getFullPathAsString(), "a.b.c");
    EXPECT_EQ(c->getFullPathAsStringSkipLast(), "a.b");
    EXPECT_EQ(lexemes(c->getFullSegments()), (std::vector<std::string>{"a", "b", "c"}));
    // The outer line's declarations (decl_a, decl_b) come first, then the line's own (decl_c).
    EXPECT_EQ(c->getFullLhsDeclarations(), (std::vector<VarAssignPtr>{decl_a, decl_b, decl_c}));
    EXPECT_EQ(cd->getFullPathAsString(), "a.b.c.d");
    EXPECT_EQ(cd->getFullPathAsStringSkipLast(), "a.b.c");
    EXPECT_EQ(outer->getFullPathAsString(), "a.b");
    EXPECT_EQ(outer->getFullPathAsStringSkipLast(), "a");
    EXPECT_EQ(cd->getSegmentsAsString(), "c.d");
    // Only the line's own segments are counted here, so taking one of "c.d" gives "c".
    EXPECT_EQ(cd->getSegmentsUpToAsString(1), "c");
}

TEST(VarAssignmentTest, CorruptOuterChainsEndInsteadOfLooping) {
    auto a = valueLine(path({"a"}), nullptr);
    auto b = valueLine(path({"b"}), nullptr);
    a->setOuterAssignment(b);
    b->setOuterAssignment(a);
    // In the loop a -> b -> a the walk stops on revisiting, so b is prefixed once and the path is
    // "b.a".
    EXPECT_EQ(a->getFullPathAsString(), "b.a");
    EXPECT_EQ(lexemes(a->getFullSegments()), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(a->getSourceIdOrDefault(), "");
}

TEST(VarAssignmentTest, NameWithNamespaceOfDocumentLevelLines) {
    auto document = Document::create("file.kv", {});
    document->appendToNamespace("A");
    document->appendToNamespace("B");
    auto x = isLine(path({"x"}));
    x->setOwningDocument(document);
    // The namespace parts and the name are joined with the separator: "A" "::" "B" "::" "x".
    EXPECT_EQ(x->getNameWithNamespace("::"), "A::B::x");

    auto two = isLine(path({"x", "y"}));
    two->setOwningDocument(document);
    EXPECT_EQ(two->getNameWithNamespace("::"), "");

    auto m = model("M");
    auto member = isLine(path({"x"}));
    member->setOwningDocument(document);
    member->setOwningModel(m);
    EXPECT_EQ(member->getNameWithNamespace("::"), "");

    auto plain = Document::create("plain.kv", {});
    auto y = isLine(path({"y"}));
    y->setOwningDocument(plain);
    // A document with no namespace still yields the separator before the name, "::y", while a line
    // with no document yields "".
    EXPECT_EQ(y->getNameWithNamespace("::"), "::y");
    EXPECT_EQ(isLine(path({"z"}))->getNameWithNamespace("::"), "");
}

TEST(VarAssignmentTest, SourceIdComesFromTheNearestBinding) {
    auto document = Document::create("doc.kv", {});
    auto model_document = Document::create("model.kv", {});
    auto m = model("M");
    m->setOwningDocument(model_document);

    auto nested = isLine(path({"c"}));
    auto outer = valueLine(path({"a"}), nullptr, {nested});
    bindOuter(outer);
    // Unbound, the nested line has no source id; binding the outer line to a model then gives the
    // model's document id.
    EXPECT_EQ(nested->getSourceIdOrDefault(), "");
    outer->setOwningModel(m);
    EXPECT_EQ(nested->getSourceIdOrDefault(), "model.kv");
    nested->setOwningDocument(document);
    // The line's own document wins over the one reached through the outer line and model.
    EXPECT_EQ(nested->getSourceIdOrDefault(), "doc.kv");
    m->unbind();
}

TEST(VarAssignmentTest, ResolvedTypeFallsBackToTheLastLeftHandDeclaration) {
    auto real = PrimitiveType::create(PrimitiveType::Real);
    auto integer = PrimitiveType::create(PrimitiveType::Int);
    auto declared = isLine(path({"b"}));
    declared->setType(real);
    auto assignment = valueLine(path({"a", "b"}), number("1"));
    // With no type and no lhs declarations, nothing resolves.
    EXPECT_FALSE(assignment->getResolvedType());
    assignment->setLhsDeclarations({isLine(path({"a"}), "T"), declared});
    // The last lhs declaration, declared with Real, supplies the type until the line gets its own
    // Int type.
    EXPECT_EQ(assignment->getResolvedType(), real);
    assignment->setType(integer);
    EXPECT_EQ(assignment->getResolvedType(), integer);
}

TEST(VarAssignmentTest, InheritedSymbolsAreAskedOfTheExtendedModel) {
    auto base = model("B");
    auto derived = model("D");
    auto nested = isLine(path({"y"}));
    auto x = valueLine(path({"x"}), nullptr, {nested});
    bindOuter(x);
    nested->setOwningModel(derived);
    // Without an extended model the answer is false, whatever the base records.
    EXPECT_FALSE(nested->isInheritedSymbol());  // no base model

    derived->setExtends(base);
    EXPECT_FALSE(nested->isInheritedSymbol());
    base->setIsExtendedSymbol("x.y");
    // The base is asked for the full path "x.y", built from the outer line x and the nested y.
    EXPECT_TRUE(nested->isInheritedSymbol());

    // A circle of bases ends.
    base->setExtends(derived);
    EXPECT_FALSE(isLine(path({"z"}))->isInheritedSymbol());
    auto z = isLine(path({"z"}));
    z->setOwningModel(derived);
    // The derived -> base -> derived circle must end with false rather than recursing.
    EXPECT_FALSE(z->isInheritedSymbol());
    // Unbinding both models cuts the extends circle so they can be freed.
    base->unbind();
    derived->unbind();
}

TEST(VarAssignmentTest, CloneCopiesSyntaxAndSharesTheBoundContext) {
    auto document = Document::create("doc.kv", {});
    auto m = model("M");
    auto type = PrimitiveType::create(PrimitiveType::Real);
    auto first = isLine(path({"c"}));
    auto second = valueLine(path({"d"}), number("2"));
    auto annotation = Annotation::create(ident("unit"), Constant::create(Token(TokenType::String, "\"m\"", 1, 1)));
    auto source = line(path({"a"}), TokenType::Is, path({"Real"}), {first, second},
                       BinaryOp::create(number("1"), number("2"), Token(TokenType::Plus, "+", 1, 1)), {annotation});
    bindOuter(source);
    source->setType(type);
    source->setOwningDocument(document);
    source->setOwningModel(m);
    source->setLhsDeclarations({source});

    auto copy = source->clone();
    EXPECT_NE(copy, source);
    EXPECT_EQ(lexemes(copy->getSegments()), lexemes(source->getSegments()));
    EXPECT_EQ(copy->getOperatorToken(), source->getOperatorToken());
    EXPECT_EQ(lexemes(copy->getTypeSegments()), lexemes(source->getTypeSegments()));
    // The type, document and model bindings are shared with the source.
    EXPECT_EQ(copy->getType(), type);
    EXPECT_EQ(copy->getOwningDocument(), document);
    EXPECT_EQ(copy->getOwningModel(), m);
    // The outer link and lhs declarations are not carried over to the copy.
    EXPECT_FALSE(copy->getOuterAssignment());
    EXPECT_TRUE(copy->getLhsDeclarations().empty());
    ASSERT_TRUE(copy->getValue());
    // The value, nested lines and annotations are fresh objects, so the source and copy share no
    // syntax nodes.
    EXPECT_NE(copy->getValue(), source->getValue());
    EXPECT_TRUE(copy->getValue()->isBinaryOp());

    ASSERT_EQ(copy->getNestedAssignments().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        auto const& nested_copy = copy->getNestedAssignments()[i];
        EXPECT_NE(nested_copy, source->getNestedAssignments()[i]);
        // Nested copies point back to the copy, so their full path is rebuilt as "a.c".
        EXPECT_EQ(nested_copy->getOuterAssignment(), copy);
        EXPECT_EQ(nested_copy->getSegmentsAsString(), source->getNestedAssignments()[i]->getSegmentsAsString());
    }
    EXPECT_NE(copy->getNestedAssignments()[1]->getValue(), second->getValue());
    EXPECT_EQ(copy->getFullPathAsString(), "a");
    EXPECT_EQ(copy->getNestedAssignments()[0]->getFullPathAsString(), "a.c");

    ASSERT_EQ(copy->getAnnotations().size(), 1u);
    EXPECT_NE(copy->getAnnotations()[0], annotation);
    EXPECT_EQ(copy->getAnnotations()[0]->getNameToken(), annotation->getNameToken());
    source->unbind();
}

TEST(VarAssignmentTest, UnbindDropsEveryBindingDownTheTree) {
    auto document = Document::create("doc.kv", {});
    auto m = model("M");
    auto type = PrimitiveType::create(PrimitiveType::Real);
    auto value = number("1");
    auto annotation_value = number("3");
    auto nested = line(path({"c"}), TokenType::Is, path({"Real"}), {}, value,
                       {Annotation::create(ident("max"), annotation_value)});
    auto outer = valueLine(path({"a"}), nullptr, {nested});
    bindOuter(outer);
    for (auto const& l : {outer, nested}) {
        l->setOwningDocument(document);
        l->setOwningModel(m);
        l->setType(type);
        // Both lines list nested as a declaration, so unbind must drop a self-reference and a
        // reference down the tree.
        l->setLhsDeclarations({nested});
    }
    value->setType(type);
    annotation_value->setType(type);

    // One call on the outer line reaches the nested line, its value and the annotation value.
    outer->unbind();
    for (auto const& l : {outer, nested}) {
        EXPECT_FALSE(l->getOwningDocument());
        EXPECT_FALSE(l->getOwningModel());
        EXPECT_FALSE(l->getOuterAssignment());
        EXPECT_FALSE(l->getType());
        EXPECT_TRUE(l->getLhsDeclarations().empty());
    }
    EXPECT_FALSE(value->getType());
    EXPECT_FALSE(annotation_value->getType());
    // Syntax stays.
    EXPECT_EQ(nested->getValue(), value);
    EXPECT_EQ(outer->getNestedAssignments().size(), 1u);
}

TEST(VarAssignmentTest, BackLinksDoNotKeepTheirTargetsAlive) {
    auto nested = isLine(path({"c"}));
    std::weak_ptr<ModelDeclaration> weak_model;
    std::weak_ptr<VarAssignment> weak_outer;
    {
        auto outer = valueLine(path({"a"}), nullptr, {nested});
        auto m = model("M");
        // The model owns the outer line through its members and the outer line owns nested, while
        // nested only points back to both.
        m->appendToMembers(outer);
        bindOuter(outer);
        outer->setOwningModel(m);
        nested->setOwningModel(m);
        weak_model = m;
        weak_outer = outer;
        EXPECT_EQ(nested->getOuterAssignment(), outer);
    }
    EXPECT_TRUE(weak_model.expired());
    EXPECT_TRUE(weak_outer.expired());
    EXPECT_FALSE(nested->getOwningModel());
    EXPECT_FALSE(nested->getOuterAssignment());
    // With its outer line gone, the full path falls back to the line's own segment, "c".
    EXPECT_EQ(nested->getFullPathAsString(), "c");
}
