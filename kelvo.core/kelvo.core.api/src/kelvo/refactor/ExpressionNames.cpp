#include "kelvo/refactor/ExpressionNames.h"

#include <kelvo/Array.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Call.h>
#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/Indexing.h>
#include <kelvo/Initializer.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Unary.h>
#include <kelvo/VarAssignment.h>

#include <string>
#include <vector>

namespace Kelvo::Refactor {

namespace {

// Resolves names in the order of the expression typing of analysis, so that
// a name is taken for a document member exactly where analysis takes it so.
class NamedMemberFinder : public NodeVisitor {
public:
    NamedMemberFinder(const Document& document, const NamedMemberFound& found) : document(document), found(found) {}

    void walk(const ExprPtr& expression) {
        if (expression) expression->accept(*this);
    }

    void visitConstant(ConstantPtr const& node) override {
        const Token token = node->getToken();
        if (token.type != TokenType::Identifier || token.lexeme == "this") return;
        if (const NodePtr member = document.nsLookupConstOrVar(token.lexeme)) found(TokenVector{token}, member);
    }

    void visitMemberAccess(MemberAccessPtr const& node) override {
        // The chain is walked once down to its first part: a dotted name
        // names a document member only through its start.
        ExprPtr root = node->getObject();
        while (root && root->isMemberAccess()) root = root->asMemberAccess()->getObject();
        const ConstantPtr first = root ? root->asConstant() : nullptr;
        if (!first || first->getToken().type != TokenType::Identifier) {
            walk(root);
            return;
        }
        TokenVector path;
        node->getSegments(path, false);
        std::vector<std::string> names;
        names.reserve(path.size());
        for (const Token& segment : path) names.emplace_back(segment.lexeme);
        Document::PathStart start = document.resolvePathStart(names);
        if (start.declaration) {
            path.resize(start.used);
            found(path, start.declaration);
        }
    }

    void visitCall(CallPtr const& node) override {
        const ExprPtr callee = node->getCallee();
        // A callee without a dot calls a method of the model it stands in.
        if (const MemberAccessPtr access = callee ? callee->asMemberAccess() : nullptr) {
            if (!foundStaticQualifier(*access)) walk(access->getObject());
        }
        for (const auto& argument : node->getArguments()) walk(argument);
    }

    void visitArray(ArrayPtr const& node) override {
        for (const auto& element : node->getElements()) walk(element);
    }

    void visitInitializer(InitializerPtr const& node) override {
        for (const auto& element : node->getElements()) walk(element);
    }

    void visitIndexing(IndexingPtr const& node) override {
        walk(node->getTarget());
        walk(node->getIndex());
    }

    void visitUnary(UnaryPtr const& node) override { walk(node->getOperand()); }

    void visitBinaryOp(BinaryOpPtr const& node) override { BinaryOp::acceptOperands(node, *this); }

private:
    // A dotted callee whose part before the method name names a model calls
    // a static method of that model, whatever the model is.
    bool foundStaticQualifier(const MemberAccess& callee) {
        if (!callee.isIdentifierPath()) return false;
        TokenVector qualifier;
        callee.getSegments(qualifier, false);
        qualifier.pop_back();  // the method name; a dotted path has two segments at least
        const NodePtr member = document.nsLookup(Node::segmentsAsString(qualifier));
        if (!member || !member->isModelDeclaration()) return false;
        found(qualifier, member);
        return true;
    }

    const Document& document;
    const NamedMemberFound& found;
};

}  // namespace

void forEachNamedMember(const ExprPtr& expression, const DocPtr& document, const NamedMemberFound& found) {
    // A value analysis supplied (a const model's instance for a line that
    // assigns none) is written nowhere: there is nothing to rewrite.
    if (!document || !expression || expression->getBeginToken().line == 0) return;
    NamedMemberFinder(*document, found).walk(expression);
}

DocPtr declaringDocument(const NodePtr& member) {
    if (const ModelDeclPtr model = member ? member->asModelDeclaration() : nullptr) {
        return model->getOwningDocument();
    }
    if (const VarAssignPtr assignment = member ? member->asVarAssignment() : nullptr) {
        return assignment->getOwningDocument();
    }
    return nullptr;
}

}  // namespace Kelvo::Refactor
