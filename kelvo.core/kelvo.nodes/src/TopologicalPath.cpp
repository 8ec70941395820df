#include <kelvo/TopologicalPath.h>

#include "NodeAllocation.h"

#include <kelvo/Annotation.h>
#include <kelvo/Document.h>
#include <kelvo/Expression.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Type.h>
#include <kelvo/VarAssignment.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

namespace Kelvo {

// ---- elements --------------------------------------------------------------

Token TopologicalPath::Element::getToken() const
{
    if (!node) {
        return Token::None();
    }
    switch (node->getNodeType()) {
    case NodeType::ModelDeclaration:
        return node->asModelDeclaration()->getNameToken();
    case NodeType::TraitImpl:
        if (ModelDeclPtr trait = node->asTraitImpl()->getTraitModel()) {
            return trait->getNameToken();
        }
        return Token::None();
    case NodeType::VarAssignment: {
        TokenVector& segments = node->asVarAssignment()->getSegments();
        return index < segments.size() ? segments[index] : Token::None();
    }
    case NodeType::Annotation:
        return node->asAnnotation()->getNameToken();
    default:
        return Token::None();
    }
}

DocPtr TopologicalPath::Element::getOwningDocument() const
{
    if (!node) {
        return nullptr;
    }
    switch (node->getNodeType()) {
    case NodeType::ModelDeclaration:
        return node->asModelDeclaration()->getOwningDocument();
    case NodeType::TraitImpl:
        // The document of the implementing model, not of the trait's model.
        if (ModelDeclPtr owner = node->asTraitImpl()->getOwningModel()) {
            return owner->getOwningDocument();
        }
        return nullptr;
    case NodeType::VarAssignment:
        return node->asVarAssignment()->getOwningDocument();
    case NodeType::Annotation:
        return node->asAnnotation()->getOwningDocument();
    default:
        return nullptr;
    }
}

std::string TopologicalPath::Element::getSourceId() const
{
    DocPtr document = getOwningDocument();
    return document ? document->getSourceId() : std::string("<null>");
}

TypePtr TopologicalPath::Element::getType() const
{
    if (!node) {
        return nullptr;
    }
    switch (node->getNodeType()) {
    case NodeType::ModelDeclaration:
        return node->asModelDeclaration();
    case NodeType::TraitImpl:
        return node->asTraitImpl()->getTraitModel();
    case NodeType::VarAssignment: {
        VarAssignPtr assignment = node->asVarAssignment();
        if (TypePtr type = assignment->getType()) {
            return type;
        }
        auto& declarations = assignment->getLhsDeclarations();
        if (index < declarations.size() && declarations[index]) {
            return declarations[index]->getType();
        }
        return nullptr;
    }
    case NodeType::Annotation: {
        ExprPtr value = node->asAnnotation()->getValue();
        return value ? value->getType() : nullptr;
    }
    default:
        return nullptr;
    }
}

ExprPtr TopologicalPath::Element::getValue() const
{
    if (node && node->isVarAssignment()) {
        return node->asVarAssignment()->getValue();
    }
    return nullptr;
}

bool TopologicalPath::Element::isConstModel() const
{
    return node && node->isModelDeclaration() && node->asModelDeclaration()->isConst();
}

bool TopologicalPath::Element::isModelOrTrait() const
{
    if (!node) {
        return false;
    }
    const NodeType type = node->getNodeType();
    return type == NodeType::ModelDeclaration || type == NodeType::TraitImpl;
}

bool TopologicalPath::Element::isMember() const { return !isModelOrTrait(); }

std::string TopologicalPath::Element::getNameWithNamespace() const
{
    if (node && node->isModelDeclaration()) {
        return node->asModelDeclaration()->getNameWithNamespace(".");
    }
    return name;
}

bool TopologicalPath::Element::matches(Element const& other) const
{
    const bool both_models = node && other.node && node->isModelDeclaration() && other.node->isModelDeclaration();
    const bool both_traits = node && other.node && node->isTraitImpl() && other.node->isTraitImpl();
    if (both_models || both_traits) {
        return node == other.node;
    }
    return name == other.name;
}

// ---- factories -------------------------------------------------------------

std::size_t TopologicalPath::expandNode(std::vector<Element>& elements, NodePtr const& node)
{
    if (!node) {
        return 0;
    }
    switch (node->getNodeType()) {
    case NodeType::VarAssignment: {
        // The kind says what the node is: no shared handle is needed to read it.
        TokenVector& segments = static_cast<VarAssignment&>(*node).getSegments();
        for (std::size_t i = 0; i < segments.size(); ++i) {
            elements.push_back(Element{node, nullptr, segments[i].lexeme, i});
        }
        return segments.size();
    }
    case NodeType::ModelDeclaration:
    case NodeType::TraitImpl:
        elements.push_back(Element{node, nullptr, std::string(), 0});
        return 0;
    case NodeType::Annotation:
        elements.push_back(Element{node, nullptr, node->asAnnotation()->getNameToken().lexeme, 1});
        return 1;
    default:
        return 0;
    }
}

TopoPathPtr TopologicalPath::makeEmpty()
{
    // A sort makes a path per symbol and more; path and count in one block.
    return detail::makeNode<TopologicalPath>([](void* memory) { new (memory) TopologicalPath(); });
}

TopoPathPtr TopologicalPath::create(NodePtr const& node)
{
    TopoPathPtr path = makeEmpty();
    path->member_count = expandNode(path->elements, node);
    return path;
}

TopoPathPtr TopologicalPath::extend(TopoPathPtr const& path, NodePtr const& node)
{
    TopoPathPtr result = makeEmpty();
    if (path) {
        // Room for the node's elements too: an assignment adds one per segment.
        const std::size_t added =
            node && node->isVarAssignment() ? static_cast<VarAssignment&>(*node).getSegments().size() : 1;
        result->elements.reserve(path->elements.size() + added);
        result->elements.insert(result->elements.end(), path->elements.begin(), path->elements.end());
        result->member_count = path->member_count;
    }
    result->member_count += expandNode(result->elements, node);
    return result;
}

TopoPathPtr TopologicalPath::makePrefix(TopologicalPath const& path, std::size_t count)
{
    TopoPathPtr result = makeEmpty();
    count = std::min(count, path.elements.size());
    result->elements.assign(path.elements.begin(), path.elements.begin() + static_cast<std::ptrdiff_t>(count));
    result->member_count = static_cast<std::size_t>(
        std::count_if(result->elements.begin(), result->elements.end(), [](Element const& e) { return e.isMember(); }));
    return result;
}

TopoPathPtr TopologicalPath::prefixOf(TopoPathPtr const& path, std::size_t count)
{
    if (!path) {
        return makeEmpty();
    }
    return makePrefix(*path, count == 0 ? path->elements.size() : count);
}

TopoPathPtr TopologicalPath::fromElements(TopoPathPtr const& path, std::size_t count)
{
    if (!path) {
        return makeEmpty();
    }
    return makePrefix(*path, count);
}

TopoPathPtr TopologicalPath::commonPrefix(std::unordered_set<TopoPathPtr> const& paths)
{
    TopologicalPath const* first = nullptr;
    std::size_t shortest = 0;
    for (auto const& path : paths) {
        if (!path) {
            continue;
        }
        if (first == nullptr) {
            first = path.get();
            shortest = path->elements.size();
        } else {
            shortest = std::min(shortest, path->elements.size());
        }
    }
    if (first == nullptr) {
        return makeEmpty();
    }
    std::size_t agreed = 0;
    for (; agreed < shortest; ++agreed) {
        Element const& reference = first->elements[agreed];
        const bool all_match = std::all_of(paths.begin(), paths.end(), [&](TopoPathPtr const& path) {
            return !path || path->elements[agreed].matches(reference);
        });
        if (!all_match) {
            break;
        }
    }
    return makePrefix(*first, agreed);
}

TopoPathPtr TopologicalPath::getOwnerPath() const
{
    const std::size_t length = getOwnerLength();
    return length == 0 ? makeEmpty() : makePrefix(*this, length);
}

std::size_t TopologicalPath::getOwnerLength() const
{
    const std::size_t n = elements.size();
    if (n == 0 || (n == 1 && elements[0].node && elements[0].node->isVarAssignment())) {
        return 0;
    }
    bool member_seen = false;
    std::size_t stop = 0;  // 0: the scan found no type step after a member
    for (std::size_t k = n - 1; k >= 1; --k) {
        if (elements[k].isModelOrTrait() && member_seen) {
            stop = k;
            break;
        }
        if (elements[k].isMember()) {
            member_seen = true;
        }
    }
    if (stop == 0) {
        return member_seen ? 1 : n;
    }
    for (std::size_t j = stop; j >= 1; --j) {
        if (elements[j].isMember()) {
            return j + 1;
        }
    }
    return stop + 1;
}

// ---- path operations -------------------------------------------------------

std::vector<TopologicalPath::Element>& TopologicalPath::getElements() { return elements; }

std::size_t TopologicalPath::getMemberCount() const { return member_count; }

void TopologicalPath::append(NodePtr const& node) { member_count += expandNode(elements, node); }

void TopologicalPath::trimTrailingRepeats()
{
    if (elements.empty()) {
        return;
    }
    const NodePtr last = elements.back().node;
    while (!elements.empty() && elements.back().node == last) {
        if (elements.back().isMember()) {
            --member_count;
        }
        elements.pop_back();
    }
}

bool TopologicalPath::hasLoop() const
{
    if (elements.empty()) {
        return false;
    }
    NodePtr const& last = elements.back().node;
    return std::any_of(elements.begin(), elements.end() - 1, [&](Element const& e) { return e.node == last; });
}

TypePtr TopologicalPath::getLastType() const { return elements.empty() ? nullptr : elements.back().getType(); }

ExprPtr TopologicalPath::getLastValue() const { return elements.empty() ? nullptr : elements.back().getValue(); }

bool TopologicalPath::lastHasDeclaredType() const
{
    if (elements.empty()) {
        return false;
    }
    NodePtr const& node = elements.back().node;
    return node && node->isVarAssignment() && node->asVarAssignment()->hasDeclaredType();
}

void TopologicalPath::setOuterTypes(std::vector<TypePtr> const& types)
{
    if (types.size() != member_count) {
        SPDLOG_ERROR("Mismatching length in TopologicalPath::setOuterTypes ({} != {}) for {}", types.size(),
                     member_count, toString());
        return;
    }
    std::size_t next = 0;
    for (auto& element : elements) {
        if (element.isMember() && next < types.size()) {
            element.outer_type = types[next++];
        }
    }
}

std::string TopologicalPath::toString() const
{
    std::string result;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) {
            result += '.';
        }
        result += elements[i].getNameWithNamespace();
    }
    return result;
}

std::string TopologicalPath::toMemberPathString() const
{
    std::string result;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        Element const& element = elements[i];
        if (i == 0 && element.isModelOrTrait()) {
            result = element.getNameWithNamespace();
        } else if (element.isMember()) {
            if (i > 0) {
                result += '.';
            }
            result += element.name;
        }
    }
    return result;
}

void TopologicalPath::addDependent(TopoPathPtr const& other)
{
    if (!other) {
        return;
    }
    if (other.get() == this) {
        // A symbol whose value names a model refers to an object, not to its
        // own value, so it does not depend on itself.
        ExprPtr value = getLastValue();
        if (value && value->isModelReference()) {
            return;
        }
    }
    dependents.insert(other);
}

std::unordered_set<TopoPathPtr>& TopologicalPath::getDependents() { return dependents; }

std::int64_t TopologicalPath::getInDegree() const { return in_degree; }
void TopologicalPath::addToInDegree(std::int64_t delta) { in_degree += delta; }

bool TopologicalPath::isEvaluable() const { return evaluable; }
void TopologicalPath::setEvaluable(bool value) { evaluable = value; }

}  // namespace Kelvo
