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

struct TopologicalPath::Chunk {
    // The chunk of the elements in front of these (null when there are none)
    // and how many of its elements come first.
    ChunkPtr parent;
    std::size_t parent_length = 0;
    std::vector<Element> elements;
};

TopoPathPtr TopologicalPath::makeEmpty()
{
    // A sort makes a path per symbol and more; path and count in one block.
    return detail::makeNode<TopologicalPath>([](void* memory) { new (memory) TopologicalPath(); });
}

TopologicalPath::ChunkPtr TopologicalPath::share() const
{
    if (elements.empty()) {
        return head;
    }
    auto chunk = std::make_shared<Chunk>();
    chunk->parent = head;
    chunk->parent_length = head_length;
    if (handed_out) {
        // The vector handed out stays this path's own: share a copy of it.
        chunk->elements = elements;
        return chunk;
    }
    chunk->elements = std::move(elements);
    elements.clear();
    head_length += chunk->elements.size();
    head = chunk;
    return head;
}

TopoPathPtr TopologicalPath::create(NodePtr const& node)
{
    TopoPathPtr path = makeEmpty();
    path->member_count = expandNode(path->elements, node);
    return path;
}

TopoPathPtr TopologicalPath::extend(TopoPathPtr const& path, NodePtr const& node)
{
    if (!path) {
        return create(node);
    }
    TopoPathPtr result = makePrefix(*path, path->size());
    result->appendElements(node);
    return result;
}

TopoPathPtr TopologicalPath::makePrefix(TopologicalPath const& path, std::size_t count)
{
    TopoPathPtr result = makeEmpty();
    count = std::min(count, path.size());
    if (count == 0) {
        return result;
    }
    result->head = path.share();
    result->head_length = count;
    if (path.outer_types) {
        result->outer_types = std::make_unique<std::vector<TypePtr>>(
            path.outer_types->begin(), path.outer_types->begin() + static_cast<std::ptrdiff_t>(count));
    }
    if (count == path.size()) {
        result->member_count = path.member_count;
    } else {
        std::vector<Element const*> kept;
        result->elementsInto(kept);
        result->member_count = static_cast<std::size_t>(
            std::count_if(kept.begin(), kept.end(), [](Element const* e) { return e->isMember(); }));
    }
    return result;
}

TopoPathPtr TopologicalPath::prefixOf(TopoPathPtr const& path, std::size_t count)
{
    if (!path) {
        return makeEmpty();
    }
    return makePrefix(*path, count == 0 ? path->size() : count);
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
            shortest = path->size();
        } else {
            shortest = std::min(shortest, path->size());
        }
    }
    if (first == nullptr) {
        return makeEmpty();
    }
    std::vector<std::vector<Element const*>> lists;
    for (auto const& path : paths) {
        if (path) {
            lists.emplace_back();
            path->elementsInto(lists.back());
        }
    }
    std::vector<Element const*> reference;
    first->elementsInto(reference);
    std::size_t agreed = 0;
    for (; agreed < shortest; ++agreed) {
        const bool all_match = std::all_of(lists.begin(), lists.end(), [&](std::vector<Element const*> const& list) {
            return list[agreed]->matches(*reference[agreed]);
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

template <typename Visit>
void TopologicalPath::visitBackward(Visit&& visit) const
{
    for (std::size_t k = elements.size(); k-- > 0;) {
        if (!visit(head_length + k, elements[k])) {
            return;
        }
    }
    std::size_t end = head_length;
    for (Chunk const* chunk = head.get(); chunk && end > 0; chunk = chunk->parent.get()) {
        for (std::size_t i = end; i-- > chunk->parent_length;) {
            if (!visit(i, chunk->elements[i - chunk->parent_length])) {
                return;
            }
        }
        end = std::min(end, chunk->parent_length);
    }
}

std::size_t TopologicalPath::getOwnerLength() const
{
    const std::size_t n = size();
    if (n == 0 || (n == 1 && elementAt(0).node && elementAt(0).node->isVarAssignment())) {
        return 0;
    }
    // From the end: the first type step after a member, then the first
    // member before that step; the first element takes no part.
    bool member_seen = false;
    std::size_t stop = 0;  // 0: no type step after a member
    std::size_t owner_member = 0;
    visitBackward([&](std::size_t k, Element const& element) {
        if (k == 0) {
            return false;
        }
        if (stop == 0) {
            if (element.isModelOrTrait() && member_seen) {
                stop = k;
            } else if (element.isMember()) {
                member_seen = true;
            }
            return true;
        }
        if (element.isMember()) {
            owner_member = k;
            return false;
        }
        return true;
    });
    if (stop == 0) {
        return member_seen ? 1 : n;
    }
    return owner_member != 0 ? owner_member + 1 : stop + 1;
}

// ---- path operations -------------------------------------------------------

std::vector<TopologicalPath::Element>& TopologicalPath::getElements()
{
    ownAll();
    handed_out = true;
    return elements;
}

void TopologicalPath::ownAll()
{
    if (head) {
        std::vector<Element const*> all;
        elementsInto(all);
        std::vector<Element> owned;
        owned.reserve(all.size());
        for (Element const* element : all) {
            owned.push_back(*element);
        }
        elements = std::move(owned);
        head.reset();
        head_length = 0;
    }
    if (outer_types) {
        for (std::size_t i = 0; i < elements.size(); ++i) {
            elements[i].outer_type = (*outer_types)[i];
        }
        outer_types.reset();
    }
}

std::size_t TopologicalPath::size() const { return head_length + elements.size(); }

TopologicalPath::Element const& TopologicalPath::elementAt(std::size_t i) const
{
    if (i >= head_length) {
        return elements[i - head_length];
    }
    Chunk const* chunk = head.get();
    while (i < chunk->parent_length) {
        chunk = chunk->parent.get();
    }
    return chunk->elements[i - chunk->parent_length];
}

TypePtr TopologicalPath::outerTypeAt(std::size_t i) const
{
    return outer_types ? (*outer_types)[i] : elementAt(i).outer_type;
}

void TopologicalPath::elementsInto(std::vector<Element const*>& out) const
{
    out.assign(size(), nullptr);
    std::size_t end = head_length;
    for (Chunk const* chunk = head.get(); chunk && end > 0; chunk = chunk->parent.get()) {
        for (std::size_t i = chunk->parent_length; i < end; ++i) {
            out[i] = &chunk->elements[i - chunk->parent_length];
        }
        end = std::min(end, chunk->parent_length);
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        out[head_length + i] = &elements[i];
    }
}

TopologicalPath::Element const& TopologicalPath::lastElement() const { return elementAt(size() - 1); }

std::size_t TopologicalPath::getMemberCount() const { return member_count; }

void TopologicalPath::appendElements(NodePtr const& node)
{
    const std::size_t before = elements.size();
    // Room for the node's elements alone: an assignment adds one per segment.
    const std::size_t added =
        node && node->isVarAssignment() ? static_cast<VarAssignment&>(*node).getSegments().size() : 1;
    elements.reserve(before + added);
    member_count += expandNode(elements, node);
    if (outer_types) {
        outer_types->resize(outer_types->size() + elements.size() - before);
    }
}

void TopologicalPath::append(NodePtr const& node) { appendElements(node); }

void TopologicalPath::trimTrailingRepeats()
{
    if (size() == 0) {
        return;
    }
    const NodePtr last = lastElement().node;
    while (size() > 0 && lastElement().node == last) {
        if (lastElement().isMember()) {
            --member_count;
        }
        if (!elements.empty()) {
            elements.pop_back();
        } else {
            --head_length;
        }
        if (outer_types) {
            outer_types->pop_back();
        }
    }
    if (head_length == 0) {
        head.reset();
    }
}

bool TopologicalPath::hasLoop() const
{
    const std::size_t n = size();
    if (n == 0) {
        return false;
    }
    NodePtr const& last = lastElement().node;
    bool found = false;
    visitBackward([&](std::size_t i, Element const& element) {
        found = i + 1 < n && element.node == last;
        return !found;
    });
    return found;
}

TypePtr TopologicalPath::getLastType() const { return size() == 0 ? nullptr : lastElement().getType(); }

ExprPtr TopologicalPath::getLastValue() const { return size() == 0 ? nullptr : lastElement().getValue(); }

bool TopologicalPath::lastHasDeclaredType() const
{
    if (size() == 0) {
        return false;
    }
    NodePtr const& node = lastElement().node;
    return node && node->isVarAssignment() && node->asVarAssignment()->hasDeclaredType();
}

void TopologicalPath::setOuterTypes(std::vector<TypePtr> const& types)
{
    if (types.size() != member_count) {
        SPDLOG_ERROR("Mismatching length in TopologicalPath::setOuterTypes ({} != {}) for {}", types.size(),
                     member_count, toString());
        return;
    }
    if (!head && !outer_types) {
        std::size_t next = 0;
        for (auto& element : elements) {
            if (element.isMember() && next < types.size()) {
                element.outer_type = types[next++];
            }
        }
        return;
    }
    // Elements held in common stay as they are: the types are kept apart.
    std::vector<Element const*> all;
    elementsInto(all);
    if (!outer_types) {
        outer_types = std::make_unique<std::vector<TypePtr>>(all.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            (*outer_types)[i] = all[i]->outer_type;
        }
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < all.size() && next < types.size(); ++i) {
        if (all[i]->isMember()) {
            (*outer_types)[i] = types[next++];
        }
    }
}

std::string TopologicalPath::toString() const
{
    std::vector<Element const*> all;
    elementsInto(all);
    std::string result;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0) {
            result += '.';
        }
        result += all[i]->getNameWithNamespace();
    }
    return result;
}

std::string TopologicalPath::toMemberPathString() const
{
    std::vector<Element const*> all;
    elementsInto(all);
    std::string result;
    for (std::size_t i = 0; i < all.size(); ++i) {
        Element const& element = *all[i];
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
    getDependents().insert(other);
}

std::unordered_set<TopoPathPtr>& TopologicalPath::getDependents()
{
    if (!dependents) {
        dependents = std::make_unique<std::unordered_set<TopoPathPtr>>();
    }
    return *dependents;
}

std::unordered_set<TopoPathPtr>* TopologicalPath::recordedDependents() { return dependents.get(); }

std::int64_t TopologicalPath::getInDegree() const { return in_degree; }
void TopologicalPath::addToInDegree(std::int64_t delta) { in_degree += delta; }

bool TopologicalPath::isEvaluable() const { return evaluable; }
void TopologicalPath::setEvaluable(bool value) { evaluable = value; }

}  // namespace Kelvo
