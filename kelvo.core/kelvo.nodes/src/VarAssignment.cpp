#include <kelvo/VarAssignment.h>

#include "NodeAllocation.h"
#include "SegmentText.h"

#include <kelvo/Annotation.h>
#include <kelvo/Document.h>
#include <kelvo/Expression.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Type.h>
#include <kelvo/VisitedSet.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace Kelvo {

VarAssignment::VarAssignment(TokenVector const& s, Token const& op, TokenVector const& ts,
                             std::vector<AnnotationPtr> const& a, std::vector<VarAssignPtr> const& n, ExprPtr v)
    : Node(NodeType::VarAssignment),
      value(std::move(v)),
      nested_assignments(n),
      segments(s),
      operator_token(op),
      type_segments(ts),
      annotations(a) {}

VarAssignment::VarAssignment(detail::SegmentList s, detail::TokenRef op, detail::SegmentList ts,
                             std::vector<AnnotationPtr>&& a, std::vector<VarAssignPtr>&& n, ExprPtr v)
    : Node(NodeType::VarAssignment),
      value(std::move(v)),
      nested_assignments(std::move(n)),
      segments(std::move(s)),
      operator_token(std::move(op)),
      type_segments(std::move(ts)),
      annotations(std::move(a)) {}

VarAssignment::~VarAssignment() = default;

VarAssignPtr VarAssignment::create(TokenVector const& segments, Token const& operator_token,
                                   TokenVector const& type_segments, std::vector<AnnotationPtr> const& annotations,
                                   std::vector<VarAssignPtr> const& nested_assignments, ExprPtr value) {
    return detail::makeNode<VarAssignment>([&](void* memory) {
        new (memory)
            VarAssignment(segments, operator_token, type_segments, annotations, nested_assignments, std::move(value));
    });
}

void VarAssignment::unbind() {
    // Whether the line holds is the next analysis's to find.
    setValid(true);
    owning_document.reset();
    owning_model.reset();
    outer_assignment.reset();
    lhs_declarations.clear();
    setType(nullptr);
    for (auto const& annotation : annotations) {
        if (annotation) {
            annotation->unbind();
        }
    }
    for (auto const& nested : nested_assignments) {
        if (nested) {
            nested->unbind();
        }
    }
    if (value) {
        value->unbind();
    }
}

TokenVector& VarAssignment::getSegments() { return segments.tokens(); }
TokenVector& VarAssignment::getTypeSegments() { return type_segments.tokens(); }
Token VarAssignment::getOperatorToken() const { return operator_token.get(); }
std::vector<AnnotationPtr>& VarAssignment::getAnnotations() { return annotations; }
std::vector<VarAssignPtr>& VarAssignment::getNestedAssignments() { return nested_assignments; }
ExprPtr VarAssignment::getValue() const { return value; }
void VarAssignment::setValue(ExprPtr v) { value = std::move(v); }

std::vector<VarAssignPtr>& VarAssignment::getLhsDeclarations() { return lhs_declarations; }
void VarAssignment::setLhsDeclarations(std::vector<VarAssignPtr> const& l) { lhs_declarations = l; }
TypePtr VarAssignment::getType() const { return type; }
void VarAssignment::setType(TypePtr t) {
    if (read_by_trait_search && t != type) {
        detail::traitLinesChanged();
    }
    type = std::move(t);
}
DocPtr VarAssignment::getOwningDocument() const { return owning_document.lock(); }
void VarAssignment::setOwningDocument(DocPtr d) { owning_document = d; }
ModelDeclPtr VarAssignment::getOwningModel() const { return owning_model.lock(); }
void VarAssignment::setOwningModel(ModelDeclPtr m) { owning_model = m; }
VarAssignPtr VarAssignment::getOuterAssignment() const { return outer_assignment.lock(); }
void VarAssignment::setOuterAssignment(VarAssignPtr o) { outer_assignment = o; }

bool VarAssignment::hasDeclaredType() const { return !type_segments.empty(); }

// Asked of every sorted path during evaluation: a look at the weak link says
// the same as locking it, without taking a reference.
bool VarAssignment::isDocumentLevel() const { return owning_model.expired(); }

bool VarAssignment::isModelMemberDeclaration() const {
    return getOwningModel() && !getOuterAssignment() && segments.size() == 1 && !type_segments.empty();
}

bool VarAssignment::isMemberAssignment() const {
    const bool bare = (!getOuterAssignment() && segments.size() <= 1) ||
                      (operator_token.type() == TokenType::None && type_segments.empty());
    return !bare;
}

bool VarAssignment::hasEffectiveNestedAssignments() const {
    // Every line is either a member assignment or bare, so this is a search of
    // the nested lines reachable through bare lines.
    std::vector<VarAssignment const*> pending;
    auto push_nested = [&pending](VarAssignment const* line) {
        for (auto it = line->nested_assignments.rbegin(); it != line->nested_assignments.rend(); ++it) {
            if (*it) {
                pending.push_back(it->get());
            }
        }
    };
    push_nested(this);
    while (!pending.empty()) {
        VarAssignment const* line = pending.back();
        pending.pop_back();
        if (line->isMemberAssignment()) {
            return true;
        }
        push_nested(line);
    }
    return false;
}

VarAssignPtr VarAssignment::getDeclaration() {
    // Follows a chain of `becomes` lines to the `is` line; a chain that comes
    // back to a line already seen declares nothing.
    std::unordered_set<VarAssignment const*> seen;
    VarAssignment* line = this;
    while (line != nullptr && seen.insert(line).second) {
        if (line->operator_token.type() == TokenType::Is) {
            return line->shared_from_this();
        }
        if (line->operator_token.type() != TokenType::Becomes || line->lhs_declarations.size() != 1) {
            return nullptr;
        }
        line = line->lhs_declarations.front().get();
    }
    return nullptr;
}

namespace {
// The `is` line of the member a path of a trait's own line ends in: the
// path's holder as the trait declares it (a line of its own, as a narrowing
// of the holder, or else the trait's member the path starts with) gives the
// type in which the rest is looked up, member by member. Each step reads
// the path once: a long line costs no more than its length.
VarAssignment const* memberThroughTrait(ModelDeclaration& trait, TokenVector const& path) {
    if (path.size() < 2) {
        return nullptr;
    }
    std::string holder;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        if (i != 0) {
            holder += '.';
        }
        holder += path[i].lexeme;
    }
    std::size_t next = path.size() - 1;
    VarAssignPtr at = trait.lookupDeclaration(holder);
    if (!at && next > 1) {
        next = 1;
        at = trait.lookupDeclaration(std::string(path.front().lexeme));
    }
    for (; at && next < path.size(); ++next) {
        TypePtr type = at->getResolvedType();
        ModelDeclPtr held = type ? type->asModelDeclaration() : nullptr;
        at = held ? held->lookupDeclaration(std::string(path[next].lexeme)) : nullptr;
    }
    VarAssignPtr declared = at ? at->getDeclaration() : nullptr;
    return declared.get();
}
}  // namespace

VarAssignment const* VarAssignment::declaringLine() {
    VarAssignment* line = this;
    const TokenType op = operator_token.type();
    // A line without keyword stands for the member its path ends in; so does
    // a dotted `becomes` line (`h.w becomes W2`), which narrows that member.
    const bool dotted_becomes = op == TokenType::Becomes && lhs_declarations.size() > 1;
    if (((op != TokenType::Is && op != TokenType::Becomes) || dotted_becomes) && !lhs_declarations.empty() &&
        lhs_declarations.back()) {
        line = lhs_declarations.back().get();
    }
    VarAssignPtr declared = line->getDeclaration();
    VarAssignment* found = declared ? declared.get() : line;
    // A trait's `becomes` line, copied into a model that takes the trait on,
    // ends in the trait's own line, which declares nothing: the member it
    // narrows is the one its holder's type declares, the holder being the
    // line's previous segment (`h0.w becomes W2`) or the line whose block
    // holds it (`h0 is H:` over `w becomes W2`).
    if (!declared && op == TokenType::Becomes && !segments.empty()) {
        TypePtr holder_type;
        if (dotted_becomes) {
            VarAssignPtr const& holder = lhs_declarations[lhs_declarations.size() - 2];
            holder_type = holder ? holder->getType() : nullptr;
        } else if (VarAssignPtr outer = getOuterAssignment()) {
            holder_type = outer->getResolvedType();
        }
        ModelDeclPtr held = holder_type ? holder_type->asModelDeclaration() : nullptr;
        VarAssignPtr member = held ? held->lookupDeclaration(getSegments().back().lexeme) : nullptr;
        if (VarAssignPtr member_declared = member ? member->getDeclaration() : nullptr) {
            return member_declared.get();
        }
    }
    // A trait's own narrowing line is bound only in its copies: the member it
    // narrows is found through the types of the trait's members it passes,
    // so that a read naming the trait's line meets the copies' member.
    ModelDeclPtr own_model = getOwningModel();
    if (!declared && op == TokenType::Becomes && lhs_declarations.empty() && own_model && own_model->isTrait()) {
        if (VarAssignment const* member = memberThroughTrait(*own_model, getFullSegments())) {
            return member;
        }
    }
    // A trait's line is copied into each model that takes the trait on; the
    // copies keep the trait as their model, and its own line stands for all.
    ModelDeclPtr trait = found->getOwningModel();
    if (trait && trait->isTrait()) {
        VarAssignPtr own = trait->lookupDeclaration(found->getFullPathAsString());
        VarAssignPtr own_declared = own ? own->getDeclaration() : nullptr;
        if (own_declared) {
            return own_declared.get();
        }
    }
    return found;
}

TypePtr VarAssignment::getResolvedType() const { return resolvedTypeRef(); }

TypePtr const& VarAssignment::resolvedTypeRef() const {
    static TypePtr const none;
    if (type) {
        return type;
    }
    if (!lhs_declarations.empty() && lhs_declarations.back()) {
        return lhs_declarations.back()->type;
    }
    return none;
}

std::vector<VarAssignment const*> VarAssignment::outerChain() const {
    // Plain pointers suffice: every line of the chain has an owner (its weak
    // link could be locked) and nothing is released while the caller uses it.
    std::vector<VarAssignment const*> chain;
    VisitedSet<VarAssignment> seen;
    for (VarAssignment const* line = this; line != nullptr && seen.insert(line);) {
        chain.push_back(line);
        line = line->getOuterAssignment().get();
    }
    return chain;
}

void VarAssignment::collectFullSegments(TokenVector& out) const {
    auto chain = outerChain();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const detail::SegmentList& line_segments = (*it)->segments;
        for (std::size_t i = 0; i < line_segments.size(); ++i) {
            out.push_back(line_segments[i].toToken());
        }
    }
}

TokenVector VarAssignment::getFullSegments() const {
    TokenVector out;
    collectFullSegments(out);
    return out;
}

void VarAssignment::collectFullLhsDeclarations(std::vector<VarAssignPtr>& out) const {
    auto chain = outerChain();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        out.insert(out.end(), (*it)->lhs_declarations.begin(), (*it)->lhs_declarations.end());
    }
}

std::vector<VarAssignPtr> VarAssignment::getFullLhsDeclarations() const {
    std::vector<VarAssignPtr> out;
    collectFullLhsDeclarations(out);
    return out;
}

std::string VarAssignment::getFullPathAsString() const {
    auto chain = outerChain();
    std::string result;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin()) {
            result += '.';
        }
        detail::appendSegments(result, (*it)->segments, (*it)->segments.size());
    }
    return result;
}

std::string VarAssignment::getFullPathAsStringSkipLast() const {
    VarAssignPtr outer = getOuterAssignment();
    if (!outer) {
        return detail::joinSegments(segments, segments.empty() ? 0 : segments.size() - 1);
    }
    std::string result = outer->getFullPathAsString();
    if (segments.size() > 1) {
        result += '.';
    }
    detail::appendSegments(result, segments, segments.empty() ? 0 : segments.size() - 1);
    return result;
}

std::string VarAssignment::getSegmentsAsString() const { return detail::joinSegments(segments, segments.size()); }

std::string VarAssignment::getSegmentsUpToAsString(std::size_t index) const {
    return detail::joinSegments(segments, index);
}

std::string VarAssignment::getNameWithNamespace(std::string const& separator) const {
    DocPtr document = getOwningDocument();
    if (getOwningModel() || !document || segments.size() != 1) {
        return std::string();
    }
    std::string name = document->joinNamespace(separator) + separator;
    name += segments.front().lexeme;
    return name;
}

std::string VarAssignment::getSourceIdOrDefault() const {
    for (VarAssignment const* line : outerChain()) {
        if (DocPtr document = line->getOwningDocument()) {
            return document->getSourceId();
        }
        if (ModelDeclPtr model = line->getOwningModel()) {
            return model->getSourceIdOrDefault();
        }
    }
    return std::string();
}

bool VarAssignment::isInheritedSymbol() const {
    const std::string path = getFullPathAsString();
    ModelDeclPtr model = getOwningModel();
    if (!model) {
        return false;
    }
    ModelDeclPtr base = model->getExtends();
    return base && base->isExtendedSymbol(path);
}

VarAssignPtr VarAssignment::clone() {
    VarAssignPtr copy = create({}, operator_token.get(), {}, {}, {}, nullptr);
    copy->segments = segments.copy();
    copy->type_segments = type_segments.copy();
    for (auto const& annotation : annotations) {
        if (annotation) {
            copy->annotations.push_back(annotation->clone());
        }
    }
    for (auto const& nested : nested_assignments) {
        if (nested) {
            VarAssignPtr nested_copy = nested->clone();
            // A line refused within its block (declared twice there) stays
            // refused in the copy: it gives the copy's member no type.
            nested_copy->setValid(nested->isValid());
            nested_copy->setOuterAssignment(copy);
            copy->nested_assignments.push_back(std::move(nested_copy));
        }
    }
    copy->type = type;
    copy->owning_document = owning_document;
    copy->owning_model = owning_model;
    copy->value_lost = value_lost;
    copy->colon_missing = colon_missing;
    if (value) {
        copy->value = value->clone();
    }
    return copy;
}

}  // namespace Kelvo
