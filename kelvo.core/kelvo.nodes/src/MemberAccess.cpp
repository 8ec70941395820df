/*
 * A member access expression node for object.member, plus helpers that read a chain of such
 * accesses as a dotted identifier path. Each path helper follows the object links down to the
 * innermost expression and accepts the chain only if it ends in an identifier constant.
 * lookupDeclarationFromSegments instead walks the chain and asks the model type at each level for
 * a declaration of the given segments. unbindOwn clears the declaration link.
 */
#include <kelvo/MemberAccess.h>

#include "NodeAllocation.h"

#include <kelvo/Constant.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/VarAssignment.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

namespace Kelvo {

namespace {

const char* const kThis = "this";

// Gives null for a missing expression, an expression with no type, or one whose type is not a
// model.
ModelDeclPtr modelTypeOf(Expression const* expression) {
    if (expression == nullptr) {
        return nullptr;
    }
    TypePtr type = expression->getType();
    if (!type || !type->isModelDeclaration()) {
        return nullptr;
    }
    return std::static_pointer_cast<ModelDeclaration>(type);
}

}  // namespace

MemberAccess::MemberAccess(ExprPtr o, Token m)
    : Expression(NodeType::MemberAccess), member_token(m), object(std::move(o)) {}
MemberAccess::MemberAccess(ExprPtr o, detail::TokenRef m)
    : Expression(NodeType::MemberAccess), member_token(std::move(m)), object(std::move(o)) {}

MemberAccess::~MemberAccess() { releaseChildren(); }

MemberAccessPtr MemberAccess::create(ExprPtr object, Token member_token) {
    return detail::makeNode<MemberAccess>(
        [&](void* memory) { new (memory) MemberAccess(std::move(object), std::move(member_token)); });
}

ExprPtr MemberAccess::clone() { return cloneTree(); }

bool MemberAccess::isModelReference() {
    const TypePtr type = getType();
    // A model-typed access counts as a model reference only when its whole chain is a plain
    // identifier path, such as a.b.c.
    return type && type->isModelDeclaration() && isIdentifierPath();
}

ExprPtr MemberAccess::getObject() const { return object; }
Token MemberAccess::getMemberToken() const { return member_token.get(); }

NodePtr MemberAccess::getDeclaration() const { return declaration; }
void MemberAccess::setDeclaration(NodePtr d) { declaration = std::move(d); }

bool MemberAccess::identifierPath(Token& root, TokenVector& members) const {
    // Chains may be arbitrarily long, so they are walked in a loop.
    TokenVector collected{member_token.get()};
    Expression const* current = object.get();
    // collected gathers the member tokens outermost first; for a.b.c it holds c, then b.
    while (current != nullptr && current->isMemberAccess()) {
        auto access = static_cast<MemberAccess const*>(current);
        collected.push_back(access->member_token.get());
        current = access->object.get();
    }
    if (current == nullptr || !current->isConstant()) {
        return false;
    }
    Token root_token = static_cast<Constant const*>(current)->getToken();
    if (root_token.type != TokenType::Identifier) {
        return false;
    }
    root = std::move(root_token);
    // Reversed into source order, so a.b.c gives root a and members b, c.
    std::reverse(collected.begin(), collected.end());
    members = std::move(collected);
    return true;
}

bool MemberAccess::isIdentifierPath() const {
    Expression const* current = object.get();
    while (current != nullptr && current->isMemberAccess()) {
        current = static_cast<MemberAccess const*>(current)->object.get();
    }
    return current != nullptr && current->isConstant() &&
           static_cast<Constant const*>(current)->tokenType() == TokenType::Identifier;
}

bool MemberAccess::isIdentifierPathWithin(std::size_t most_dots) const {
    Expression const* current = object.get();
    // dots counts this access's own dot as 1. For a.b.c with most_dots 2, the loop passes one
    // inner access and ends at a; with most_dots 1 it returns false at that inner access.
    for (std::size_t dots = 1; current != nullptr && current->isMemberAccess(); ++dots) {
        if (dots >= most_dots) {
            return false;
        }
        current = static_cast<MemberAccess const*>(current)->object.get();
    }
    // most_dots of 0 rejects every chain, since an access has at least one dot.
    return most_dots > 0 && current != nullptr && current->isConstant() &&
           static_cast<Constant const*>(current)->tokenType() == TokenType::Identifier;
}

void MemberAccess::getSegments(TokenVector& out, bool skip_this) const {
    Token root;
    TokenVector members;
    if (!identifierPath(root, members)) {
        return;
    }
    // With skip_this, a leading this is dropped, so this.x yields only x.
    if (!(skip_this && root.lexeme == kThis)) {
        out.push_back(std::move(root));
    }
    out.insert(out.end(), members.begin(), members.end());
}

void MemberAccess::getSegmentNames(std::vector<std::string>& out) const {
    Token root;
    TokenVector members;
    if (!identifierPath(root, members)) {
        return;
    }
    out.push_back(root.lexeme);
    for (auto const& member : members) {
        out.push_back(member.lexeme);
    }
}

std::string MemberAccess::toPathString(bool object_only, bool skip_this) const {
    Token root;
    TokenVector members;
    if (!identifierPath(root, members)) {
        return std::string();
    }
    if (object_only) {
        // object_only drops the last member, so a.b.c gives a.b. members is never empty here,
        // because identifierPath always puts this access's own member token in it.
        members.pop_back();
    }
    std::string result;
    bool first = true;
    // first records whether a dot is needed yet; for this.x with skip_this the result is just x.
    if (!(skip_this && root.lexeme == kThis)) {
        result = root.lexeme;
        first = false;
    }
    for (auto const& member : members) {
        if (!first) {
            result += '.';
        }
        result += member.lexeme;
        first = false;
    }
    return result;
}

VarAssignPtr MemberAccess::lookupDeclarationFromSegments(TokenVector const& segments, std::size_t offset) {
    if (segments.empty()) {
        return nullptr;  // there is no last segment to look up
    }
    const std::size_t last = segments.size() - 1;

    // The accesses from this one inwards, each with its offset. The innermost
    // ones are asked first; a chain that runs out of offset stops there.
    struct Level {
        MemberAccess* access;
        std::size_t offset;
    };
    // Each inner level's offset is one less than the level outside it; a.b.c with offset 2 gives
    // the .c access at 2 and the a.b access at 1.
    std::vector<Level> levels{{this, offset}};
    bool exhausted = false;
    while (true) {
        Level const& level = levels.back();
        Expression* inner = level.access->object.get();
        if (inner == nullptr || !inner->isMemberAccess()) {
            break;
        }
        // An inner access exists but no offset is left for it, so the walk stops and marks this
        // level as exhausted.
        if (level.offset == 0) {
            SPDLOG_ERROR("Invalid offset");
            exhausted = true;
            break;
        }
        levels.push_back({static_cast<MemberAccess*>(inner), level.offset - 1});
    }

    // The innermost level that ran out of offset answers empty without trying
    // its own models; every level above it tries its models in turn.
    std::size_t count = levels.size();
    if (exhausted) {
        --count;
    }
    // Innermost level first, so the deepest object's model is asked before the outer accesses.
    for (std::size_t i = count; i-- > 0;) {
        MemberAccess* access = levels[i].access;
        const std::size_t level_offset = levels[i].offset;
        if (level_offset != 0) {
            // Where offset remains, the object's model is asked from one segment earlier; after
            // that, the access's own model is asked from the level's offset.
            if (ModelDeclPtr model = modelTypeOf(access->object.get())) {
                if (VarAssignPtr found = model->lookupDeclarationFromSegments(segments, level_offset - 1, last)) {
                    return found;
                }
            }
        }
        if (ModelDeclPtr model = modelTypeOf(access)) {
            if (VarAssignPtr found = model->lookupDeclarationFromSegments(segments, level_offset, last)) {
                return found;
            }
        }
    }
    return nullptr;
}

void MemberAccess::appendChildren(std::vector<ExprPtr>& out) const { out.push_back(object); }

ExprPtr MemberAccess::copyWith(std::vector<ExprPtr> child_copies) {
    // The member token is reused from this node; only the object comes from the copies.
    return create(std::move(child_copies[0]), member_token.get());
}

void MemberAccess::takeChildren(std::vector<ExprPtr>& out) { out.push_back(std::move(object)); }

void MemberAccess::unbindOwn() {
    // The declaration is dropped before the base's own unbinding runs.
    declaration.reset();
    Expression::unbindOwn();
}

}  // namespace Kelvo
