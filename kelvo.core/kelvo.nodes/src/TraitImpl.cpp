/*
 * Implements the node for a trait implementation. It holds its path segments, the trait model it
 * resolves to, a chain of base implementations reached through extends, its annotations and
 * members, and copies of lines it refuses. Setting the trait model or the base calls
 * detail::traitLinesChanged, and so does any change to the refused lines. unbind resets each
 * implementation along the extends chain through unbindOwn, which also unbinds its annotations and
 * members. asSeenHere shows a refused line's stored copy in place of the written line.
 */
#include <kelvo/TraitImpl.h>

#include "MemberCycle.h"
#include "NodeAllocation.h"

#include <kelvo/Annotation.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/VisitedSet.h>

namespace Kelvo {

TraitImpl::TraitImpl(TokenVector const& segments) : Node(NodeType::TraitImpl), segments(segments) {}

TraitImpl::TraitImpl(detail::SegmentList s) : Node(NodeType::TraitImpl), segments(std::move(s)) {}

TraitImpl::~TraitImpl() {
    // A chain of base implementations is as long as the trait's chain of
    // base traits: it is released in a loop, not by nested destructors.
    TraitImplPtr next = std::move(extends);
    // The loop goes on only while this chain holds the last reference, so a base shared with
    // another owner stops it and is left to that owner. Each node's extends is moved out first, so
    // the node released on reassignment has an empty link and its own destructor does no work.
    while (next && next.use_count() == 1) {
        TraitImplPtr after = std::move(next->extends);
        next = std::move(after);
    }
}

TraitImplPtr TraitImpl::create(TokenVector const& segments) {
    return detail::makeNode<TraitImpl>([&](void* memory) { new (memory) TraitImpl(segments); });
}

void TraitImpl::unbind() {
    // The implementations made for base traits hang off this one; walk them
    // without recursion and stop at one met before. The chain is short: the
    // set keeps it without allocating.
    VisitedSet<TraitImpl> visited;
    for (TraitImpl* impl = this; impl && visited.insert(impl); impl = impl->extends.get()) {
        impl->unbindOwn();
    }
}

void TraitImpl::refuseWrittenLine(VarAssignment const* line, VarAssignPtr copy) {
    refused_lines.emplace(line, std::move(copy));
    detail::traitLinesChanged();
}

// A refused line comes back as the copy stored for it; a null line, or one never refused, comes
// back as given.
VarAssignPtr TraitImpl::asSeenHere(VarAssignPtr line) const {
    if (refused_lines.empty() || !line) {
        return line;
    }
    auto refused = refused_lines.find(line.get());
    return refused == refused_lines.end() ? line : refused->second;
}

void TraitImpl::forgetRefusedLines() {
    refused_lines.clear();
    refused_declarations.clear();
    detail::traitLinesChanged();
}

void TraitImpl::unbindOwn() {
    setValid(true);
    trait_model.reset();
    refused_lines.clear();
    refused_declarations.clear();
    detail::traitLinesChanged();
    for (auto& annotation : annotations) {
        if (annotation) {
            annotation->unbind();
        }
    }
    for (auto& member : members) {
        if (member) {
            member->unbind();
        }
    }
}

TokenVector& TraitImpl::getSegments() { return segments.tokens(); }

ModelDeclPtr TraitImpl::getTraitModel() const { return trait_model; }

void TraitImpl::setTraitModel(ModelDeclPtr model) {
    trait_model = std::move(model);
    detail::traitLinesChanged();
}

TraitImplPtr TraitImpl::getExtends() const { return extends; }

void TraitImpl::setExtends(TraitImplPtr base) {
    extends = std::move(base);
    detail::traitLinesChanged();
}

ModelDeclPtr TraitImpl::getOwningModel() const { return owning_model.lock(); }

void TraitImpl::setOwningModel(ModelDeclPtr model) { owning_model = model; }

std::vector<AnnotationPtr>& TraitImpl::getAnnotations() { return annotations; }

std::vector<NodePtr>& TraitImpl::getMembers() { return members; }

void TraitImpl::appendToAnnotations(AnnotationPtr annotation) { annotations.push_back(std::move(annotation)); }

void TraitImpl::appendToMembers(NodePtr member) {
    // The member is passed to refuseMemberCycle before it is stored.
    detail::refuseMemberCycle(*this, member);
    members.push_back(std::move(member));
}

std::string TraitImpl::getSourceIdOrDefault() const {
    ModelDeclPtr model = owning_model.lock();
    return model ? model->getSourceIdOrDefault() : std::string();
}

}  // namespace Kelvo
