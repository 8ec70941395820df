/*
 * Tests the expression node kinds: begin and end tokens set at creation, visitor dispatch and
 * downcasts, cloning, unbinding, and trees 200,000 levels deep. The helpers build tokens and
 * constants, list a node's direct children, render a tree as a structural string, flatten a tree
 * in preorder, build a tree holding one node of each kind, and set or check every analysis
 * binding. Most tests bind a tree, clone or unbind it, and then check two things. They compare
 * dump strings to show the syntax is unchanged, and they collect the nodes to show that no binding
 * survives and that a copy shares no node with its original.
 */
#include <kelvo/Array.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Call.h>
#include <kelvo/Constant.h>
#include <kelvo/Indexing.h>
#include <kelvo/Initializer.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/PrimitiveType.h>
#include <kelvo/Unary.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

using namespace Kelvo;

namespace {

// Line and column default to 1, so a token built here equals another only if both get the same
// positions; the clone tests rely on this when they rebuild expected tokens.
Token tok(TokenType type, std::string const& lexeme, line_t line = 1, col_t column = 1) {
    return Token(type, lexeme, line, column);
}
// Both helpers fix the line at 1 and vary only the column.
Token ident(std::string const& name, col_t column = 1) { return tok(TokenType::Identifier, name, 1, column); }
Token number(std::string const& text, col_t column = 1) { return tok(TokenType::Number, text, 1, column); }

// Names and number literals both become Constant leaves; only the token type differs.
ConstantPtr id(std::string const& name) { return Constant::create(ident(name)); }
ConstantPtr num(std::string const& text) { return Constant::create(number(text)); }

// The direct sub-expressions of any expression, in source order.
std::vector<ExprPtr> childrenOf(ExprPtr const& e) {
    // The order matters: front() is the left operand, operand, callee, target, object or first
    // element, which is the child each deep chain grows through. Constants and unknown kinds have
    // no children, so walks stop there.
    switch (e->getNodeType()) {
        case NodeType::Array: return e->asArray()->getElements();
        case NodeType::Initializer: return e->asInitializer()->getElements();
        case NodeType::BinaryOp: return {e->asBinaryOp()->getLhs(), e->asBinaryOp()->getRhs()};
        case NodeType::Unary: return {e->asUnary()->getOperand()};
        case NodeType::Call: {
            // The callee comes before the arguments so that front() follows a chain of calls.
            std::vector<ExprPtr> out{e->asCall()->getCallee()};
            auto& args = e->asCall()->getArguments();
            out.insert(out.end(), args.begin(), args.end());
            return out;
        }
        case NodeType::Indexing: return {e->asIndexing()->getTarget(), e->asIndexing()->getIndex()};
        case NodeType::MemberAccess: return {e->asMemberAccess()->getObject()};
        default: return {};
    }
}

// A textual dump of the syntax: kinds, tokens and structure.
std::string dump(ExprPtr const& e) {
    // Absent children, such as a missing operand, print as "null" instead of being dereferenced.
    if (!e) {
        return "null";
    }
    std::string text;
    switch (e->getNodeType()) {
        // Constants are leaves and print with no brackets, e.g. K(1).
        case NodeType::Constant: return "K(" + e->asConstant()->getToken().lexeme + ")";
        case NodeType::Array: text = "A"; break;
        case NodeType::Initializer: text = "I"; break;
        case NodeType::BinaryOp: text = "B" + e->asBinaryOp()->getOperator(); break;
        case NodeType::Unary: text = "U" + e->asUnary()->getOperator(); break;
        case NodeType::Call: text = "C"; break;
        case NodeType::Indexing: text = "X"; break;
        case NodeType::MemberAccess: text = "M." + e->asMemberAccess()->getMemberToken().lexeme; break;
        default: text = "?"; break;
    }
    // Every child is followed by a comma, the last one included, so a negated 1 renders as
    // "U-[K(1),]".
    text += "[";
    for (auto const& child : childrenOf(e)) {
        text += dump(child) + ",";
    }
    return text + "]";
}

// Preorder: the node comes first, then each child in childrenOf order. Null children are skipped,
// so absent operands are not counted. For everyKind this yields 11 nodes.
void collect(ExprPtr const& e, std::vector<ExprPtr>& out) {
    if (!e) {
        return;
    }
    out.push_back(e);
    for (auto const& child : childrenOf(e)) {
        collect(child, out);
    }
}

// f(a, -1).c[[{x}, 2]] : one node of every kind.
ExprPtr everyKind() {
    // The unary minus is argument 1, which the clone test reaches through getArguments()[1].
    auto call = Call::create(id("f"), {id("a"), Unary::create(tok(TokenType::Minus, "-"), num("1"))});
    auto access = MemberAccess::create(call, ident("c"));
    auto array = Array::create(
        {Initializer::create({id("x")}, tok(TokenType::LeftBrace, "{"), tok(TokenType::RightBrace, "}")), num("2")},
        tok(TokenType::LeftBracket, "[", 3, 4), tok(TokenType::RightBracket, "]", 3, 9));
    return Indexing::create(access, array);
}

// Sets every binding an analysis could set on every node of the tree.
void bindEverything(ExprPtr const& root, TypePtr const& type) {
    // The tree is flattened first so that leaves are bound as well as inner nodes.
    std::vector<ExprPtr> all;
    collect(root, all);
    // One overload and one method declaration are shared by all nodes. Only whether a binding is
    // present is checked later, not what it holds.
    auto overload = OperatorOverload::create(tok(TokenType::Minus, "-"), {}, {});
    auto method = MethodDeclaration::create(Token::None(), ident("f"), {}, {});
    // Each asX cast is empty for the other kinds, so a node gets a type plus only the bindings its
    // own kind supports.
    for (auto const& e : all) {
        e->setType(type);
        if (auto c = e->asConstant()) c->setDeclaration(method);
        if (auto m = e->asMemberAccess()) m->setDeclaration(method);
        if (auto u = e->asUnary()) u->setOverload(overload);
        if (auto b = e->asBinaryOp()) b->setOverload(overload);
        if (auto c = e->asCall()) c->setMethodDeclaration(method);
    }
}

// Mirrors bindEverything: it reports true while any binding that function can set is still
// present.
bool hasAnyBinding(ExprPtr const& e) {
    if (e->getType()) return true;
    if (auto c = e->asConstant(); c && c->getDeclaration()) return true;
    if (auto m = e->asMemberAccess(); m && m->getDeclaration()) return true;
    if (auto u = e->asUnary(); u && u->getOverload()) return true;
    if (auto b = e->asBinaryOp(); b && b->getOverload()) return true;
    if (auto c = e->asCall(); c && c->getMethodDeclaration()) return true;
    return false;
}

}  // namespace

// Array, Initializer, Constant and Unary take their positions from their tokens at creation. The
// other kinds start with uninitialized tokens until setBeginToken or setEndToken is called.
TEST(ExpressionTest, CreateSetsBeginAndEndTokens) {
    const Token open = tok(TokenType::LeftBracket, "[", 2, 3);
    const Token close = tok(TokenType::RightBracket, "]", 2, 7);
    const Token minus = tok(TokenType::Minus, "-", 4, 1);
    const Token five = number("5", 2);
    // The value expected for a position that was never set, including the end of a unary with no
    // operand.
    const Token uninit = Token::Uninitialized();

    struct Case {
        const char* name;
        ExprPtr expr;
        Token begin;
        Token end;
    } cases[] = {
        {"array", Array::create({}, open, close), open, close},
        {"initializer", Initializer::create({}, open, close), open, close},
        {"constant", Constant::create(five), five, five},
        {"unary", Unary::create(minus, Constant::create(five)), minus, five},
        {"unary without operand", Unary::create(minus, nullptr), minus, uninit},
        {"binary", BinaryOp::create(num("1"), num("2"), tok(TokenType::Plus, "+")), uninit, uninit},
        {"call", Call::create(id("f"), {}), uninit, uninit},
        {"indexing", Indexing::create(id("a"), num("0")), uninit, uninit},
        {"member access", MemberAccess::create(id("a"), ident("b")), uninit, uninit},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expr->getBeginToken(), c.begin);
        EXPECT_EQ(c.expr->getEndToken(), c.end);
        // A new node is valid and untyped, and an expression never answers asType.
        EXPECT_TRUE(c.expr->isValid());
        EXPECT_FALSE(c.expr->getType());
        EXPECT_FALSE(c.expr->asType());
    }
}

TEST(ExpressionTest, AcceptAndCastsAnswerTheOwnKind) {
    // Records the name and node of whichever visit method accept calls, so the test can check that
    // dispatch reached the node's own kind.
    struct Recorder : NodeVisitor {
        std::string seen;
        NodePtr node;
        void visitArray(ArrayPtr const& n) override { seen = "Array", node = n; }
        void visitInitializer(InitializerPtr const& n) override { seen = "Initializer", node = n; }
        void visitBinaryOp(BinaryOpPtr const& n) override { seen = "BinaryOp", node = n; }
        void visitUnary(UnaryPtr const& n) override { seen = "Unary", node = n; }
        void visitCall(CallPtr const& n) override { seen = "Call", node = n; }
        void visitConstant(ConstantPtr const& n) override { seen = "Constant", node = n; }
        void visitIndexing(IndexingPtr const& n) override { seen = "Indexing", node = n; }
        void visitMemberAccess(MemberAccessPtr const& n) override { seen = "MemberAccess", node = n; }
    };
    struct Case {
        std::string kind;
        ExprPtr expr;
        // Each case exposes one downcast as a NodePtr, so every kind's cast can be applied to
        // every node.
        std::function<NodePtr(Node&)> cast;
    } cases[] = {
        {"Array", Array::create({}, {}, {}), [](Node& n) -> NodePtr { return n.asArray(); }},
        {"Initializer", Initializer::create({}, {}, {}), [](Node& n) -> NodePtr { return n.asInitializer(); }},
        {"BinaryOp", BinaryOp::create(num("1"), num("2"), tok(TokenType::Plus, "+")),
         [](Node& n) -> NodePtr { return n.asBinaryOp(); }},
        {"Unary", Unary::create(tok(TokenType::Minus, "-"), num("1")), [](Node& n) -> NodePtr { return n.asUnary(); }},
        {"Call", Call::create(id("f"), {}), [](Node& n) -> NodePtr { return n.asCall(); }},
        {"Constant", num("1"), [](Node& n) -> NodePtr { return n.asConstant(); }},
        {"Indexing", Indexing::create(id("a"), num("0")), [](Node& n) -> NodePtr { return n.asIndexing(); }},
        {"MemberAccess", MemberAccess::create(id("a"), ident("b")),
         [](Node& n) -> NodePtr { return n.asMemberAccess(); }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.kind);
        Recorder recorder;
        c.expr->accept(recorder);
        EXPECT_EQ(recorder.seen, c.kind);
        EXPECT_EQ(recorder.node, c.expr);
        // The cast to the node's own kind returns the same object.
        EXPECT_EQ(c.cast(*c.expr), c.expr);
        // Casts of the other kinds are empty.
        for (auto const& other : cases) {
            if (other.kind != c.kind) {
                EXPECT_FALSE(other.cast(*c.expr)) << other.kind;
            }
        }
    }
}

// Operands are copied deeply with their tokens, but the type, the overload and the operand
// declarations are dropped.
TEST(ExpressionTest, CloneOfBinaryOpCopiesSyntaxOnly) {
    auto lhs = Constant::create(number("1", 1));
    auto rhs = Constant::create(number("2", 5));
    auto op = BinaryOp::create(lhs, rhs, tok(TokenType::Plus, "+", 1, 3));
    // BinaryOp gets no positions at creation, so they are set here to show that clone carries them
    // over.
    op->setBeginToken(lhs->getToken());
    op->setEndToken(rhs->getToken());
    // This binds the operator node and both constant operands.
    bindEverything(op, PrimitiveType::create(PrimitiveType::Int));

    auto copy = op->clone()->asBinaryOp();
    ASSERT_TRUE(copy);
    // The copy differs from the original at every level, not just at the root.
    EXPECT_NE(copy, op);
    EXPECT_NE(copy->getLhs(), lhs);
    EXPECT_NE(copy->getRhs(), rhs);
    EXPECT_EQ(copy->getOperatorToken(), op->getOperatorToken());
    EXPECT_EQ(copy->getLhs()->asConstant()->getToken(), lhs->getToken());
    EXPECT_EQ(copy->getRhs()->asConstant()->getToken(), rhs->getToken());
    EXPECT_FALSE(copy->getType());
    EXPECT_FALSE(copy->getOverload());
    EXPECT_FALSE(copy->getLhs()->asConstant()->getDeclaration());
    // A copy stands where its original is written: what is reported about it names that place.
    EXPECT_EQ(copy->getBeginToken(), lhs->getToken());
    EXPECT_EQ(copy->getEndToken(), rhs->getToken());
    // The copied left operand is a Constant, whose begin and end are both its own token.
    EXPECT_EQ(copy->getLhs()->getBeginToken(), lhs->getToken());
    EXPECT_EQ(copy->getLhs()->getEndToken(), lhs->getToken());
}

TEST(ExpressionTest, CloneOfEveryKindIsADistinctUnboundTree) {
    auto original = everyKind();
    bindEverything(original, PrimitiveType::create(PrimitiveType::Real));
    // Only the root is marked invalid. The check below expects every copied node to be valid, so
    // validity is not copied.
    original->setValid(false);

    auto copy = original->clone();
    // Equal dumps mean the same kinds, operators, tokens and child order throughout.
    EXPECT_EQ(dump(copy), dump(original));
    EXPECT_EQ(dump(copy), "X[M.c[C[K(f),K(a),U-[K(1),],],],A[I[K(x),],K(2),],]");

    std::vector<ExprPtr> before, after;
    collect(original, before);
    collect(copy, after);
    ASSERT_EQ(before.size(), after.size());
    // Raw addresses of the original nodes: a copied node found in this set would be shared rather
    // than copied.
    std::unordered_set<Expression*> originals;
    for (auto const& e : before) originals.insert(e.get());
    for (auto const& e : after) {
        EXPECT_EQ(originals.count(e.get()), 0u) << dump(e);
        EXPECT_FALSE(hasAnyBinding(e)) << dump(e);
        EXPECT_TRUE(e->isValid()) << dump(e);
    }
    // Array and initializer copies keep their bracket tokens; the unary its operator.
    auto array = copy->asIndexing()->getIndex();
    EXPECT_EQ(array->getBeginToken(), tok(TokenType::LeftBracket, "[", 3, 4));
    EXPECT_EQ(array->getEndToken(), tok(TokenType::RightBracket, "]", 3, 9));
    // The path runs from Indexing through the target MemberAccess and its object Call to argument
    // 1, the unary minus.
    auto unary = copy->asIndexing()->getTarget()->asMemberAccess()->getObject()->asCall()->getArguments()[1];
    EXPECT_EQ(unary->getBeginToken(), tok(TokenType::Minus, "-"));
    EXPECT_EQ(unary->getEndToken(), number("1"));
}

// A null left operand stays null in the copy, while the right operand is still copied.
TEST(ExpressionTest, CloneKeepsAbsentOperandsAbsent) {
    auto op = BinaryOp::create(nullptr, num("2"), tok(TokenType::Plus, "+"));
    auto copy = op->clone()->asBinaryOp();
    EXPECT_FALSE(copy->getLhs());
    ASSERT_TRUE(copy->getRhs());
    EXPECT_EQ(copy->getRhs()->asConstant()->getToken(), number("2"));
}

TEST(ExpressionTest, UnbindClearsEveryBindingOfTheTree) {
    auto root = everyKind();
    bindEverything(root, PrimitiveType::create(PrimitiveType::Real));
    // A single call on the root reaches every descendant.
    root->unbind();
    std::vector<ExprPtr> all;
    collect(root, all);
    // 11 matches the node count of everyKind, so the walk covered the whole tree.
    ASSERT_EQ(all.size(), 11u);
    for (auto const& e : all) {
        EXPECT_FALSE(hasAnyBinding(e)) << dump(e);
    }
    // Syntax stays.
    EXPECT_EQ(dump(root), "X[M.c[C[K(f),K(a),U-[K(1),],],],A[I[K(x),],K(2),],]");
}

// Unbinding a call clears its method declaration and type, and also the types of its callee and
// arguments.
TEST(ExpressionTest, UnbindOfCallClearsCalleeAndArguments) {
    auto type = PrimitiveType::create(PrimitiveType::Int);
    auto callee = MemberAccess::create(id("m"), ident("scale"));
    auto argument = num("3");
    auto call = Call::create(callee, {argument});
    call->setMethodDeclaration(MethodDeclaration::create(Token::None(), ident("scale"), {}, {}));
    call->setType(type);
    callee->setType(type);
    argument->setType(type);

    call->unbind();
    EXPECT_FALSE(call->getMethodDeclaration());
    EXPECT_FALSE(call->getType());
    EXPECT_FALSE(callee->getType());
    EXPECT_FALSE(argument->getType());
}

// A sum of many terms is a left-nested chain of binary operations whose depth
// is the number of terms; other postfix chains grow the same way.
TEST(ExpressionTest, VeryDeepTreesAreClonedUnboundAndReleasedWithoutRecursion) {
    // 200,000 levels would need a very deep call stack if clone, unbind or release called itself
    // once per level.
    constexpr int depth = 200'000;
    auto type = PrimitiveType::create(PrimitiveType::Int);
    struct Case {
        const char* name;
        std::function<ExprPtr(ExprPtr)> wrap;
    } cases[] = {
        {"binary", [](ExprPtr e) -> ExprPtr { return BinaryOp::create(e, num("1"), tok(TokenType::Plus, "+")); }},
        {"unary", [](ExprPtr e) -> ExprPtr { return Unary::create(tok(TokenType::Minus, "-"), e); }},
        {"call", [](ExprPtr e) -> ExprPtr { return Call::create(e, {}); }},
        {"indexing", [](ExprPtr e) -> ExprPtr { return Indexing::create(e, num("0")); }},
        {"member", [](ExprPtr e) -> ExprPtr { return MemberAccess::create(e, ident("m")); }},
        {"array", [](ExprPtr e) -> ExprPtr { return Array::create({e}, {}, {}); }},
        {"initializer", [](ExprPtr e) -> ExprPtr { return Initializer::create({e}, {}, {}); }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ExprPtr root = id("x");
        // The leaf is typed too, so the walk can confirm that unbind reached the bottom.
        root->setType(type);
        for (int i = 0; i < depth; ++i) {
            // Each wrap makes the previous root the first child, which is the child front()
            // follows below.
            root = c.wrap(root);
            root->setType(type);
        }
        // The clone is taken before unbind, so it is copied from a fully bound tree.
        ExprPtr copy = root->clone();
        root->unbind();
        EXPECT_FALSE(root->getType());

        // Walk to the bottom of both chains: same depth, bottom unbound.
        ExprPtr bottom = root;
        ExprPtr copy_bottom = copy;
        int levels = 0;
        // The walk is iterative, and the copy is walked in step with the original; reaching depth
        // levels shows the chain is complete.
        while (!childrenOf(bottom).empty()) {
            bottom = childrenOf(bottom).front();
            copy_bottom = childrenOf(copy_bottom).front();
            ++levels;
        }
        EXPECT_EQ(levels, depth);
        EXPECT_FALSE(bottom->getType());
        EXPECT_EQ(dump(copy_bottom), "K(x)");
        // The locals holding the leaves are dropped first, so resetting the roots releases each
        // chain down to its leaf.
        bottom.reset();
        copy_bottom.reset();
        root.reset();
        copy.reset();
    }
}

// Dropping a deep tree also drops a deep tree that only one of its bindings
// held; that one is freed while the first release is still running, and must
// not nest destructor calls either. A sub-tree held elsewhere stays whole.
TEST(ExpressionTest, ReleaseFreesWhatOnlyTheTreeHeldAndKeepsWhatOthersHold) {
    // Three chains are built. The x chain is also held by a local, the y chain is referenced only
    // as the declaration of bottom, and the root chain sits above bottom.
    constexpr int depth = 200'000;
    auto chain = [](ExprPtr bottom) {
        for (int i = 0; i < depth; ++i) {
            bottom = Unary::create(tok(TokenType::Minus, "-"), bottom);
        }
        return bottom;
    };
    ExprPtr held_elsewhere = chain(id("x"));
    ExprPtr only_bound = chain(id("y"));
    // Weak pointers observe when nodes are freed without keeping them alive.
    std::weak_ptr<Expression> only_bound_watch = only_bound;
    auto bottom = MemberAccess::create(held_elsewhere, ident("m"));
    bottom->setDeclaration(only_bound);
    // From here the y chain is reachable only through the declaration binding on bottom.
    only_bound.reset();
    ExprPtr root = chain(bottom);
    std::weak_ptr<Expression> bottom_watch = bottom;
    // Now only the root chain keeps bottom alive.
    bottom.reset();

    // Releasing the root frees the root chain, then bottom, then the y chain through bottom's
    // binding. The x chain survives because held_elsewhere still owns it.
    root.reset();
    EXPECT_TRUE(bottom_watch.expired());
    EXPECT_TRUE(only_bound_watch.expired());
    int levels = 0;
    // Counting the levels of the x chain shows that all 200,000 unary nodes are still linked.
    for (ExprPtr e = held_elsewhere; !childrenOf(e).empty(); e = childrenOf(e).front()) {
        ++levels;
    }
    EXPECT_EQ(levels, depth);
}
