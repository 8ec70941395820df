#include <kelvo/TopologicalPath.h>

#include <kelvo/BaseRuns.h>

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
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kelvo {

// ---- elements --------------------------------------------------------------

Token TopologicalPath::Element::getToken() const {
    if (!node) {
        return Token::None();
    }
    switch (node->getNodeType()) {
        case NodeType::ModelDeclaration: return node->asModelDeclaration()->getNameToken();
        case NodeType::TraitImpl:
            if (ModelDeclPtr trait = node->asTraitImpl()->getTraitModel()) {
                return trait->getNameToken();
            }
            return Token::None();
        case NodeType::VarAssignment: {
            detail::SegmentList const& segments = static_cast<VarAssignment&>(*node).compactSegments();
            return index < segments.size() ? segments[index].toToken() : Token::None();
        }
        case NodeType::Annotation: return node->asAnnotation()->getNameToken();
        default: return Token::None();
    }
}

DocPtr TopologicalPath::Element::getOwningDocument() const {
    if (!node) {
        return nullptr;
    }
    switch (node->getNodeType()) {
        case NodeType::ModelDeclaration: return node->asModelDeclaration()->getOwningDocument();
        case NodeType::TraitImpl:
            // The document of the implementing model, not of the trait's model.
            if (ModelDeclPtr owner = node->asTraitImpl()->getOwningModel()) {
                return owner->getOwningDocument();
            }
            return nullptr;
        case NodeType::VarAssignment: {
            // A nested line of a document-level value has no link of its own:
            // it lies in the file of the line around it.
            auto const& own = static_cast<VarAssignment const&>(*node);
            if (DocPtr document = own.getOwningDocument()) {
                return document;
            }
            for (VarAssignPtr line = own.getOuterAssignment(); line; line = line->getOuterAssignment()) {
                if (DocPtr document = line->getOwningDocument()) {
                    return document;
                }
            }
            return nullptr;
        }
        case NodeType::Annotation: return node->asAnnotation()->getOwningDocument();
        default: return nullptr;
    }
}

std::string TopologicalPath::Element::getSourceId() const {
    // A nested line knows its file through the lines around it.
    if (node && node->getNodeType() == NodeType::VarAssignment) {
        std::string source_id = static_cast<VarAssignment&>(*node).getSourceIdOrDefault();
        return source_id.empty() ? std::string("<null>") : source_id;
    }
    DocPtr document = getOwningDocument();
    return document ? document->getSourceId() : std::string("<null>");
}

TypePtr TopologicalPath::Element::getType() const {
    if (!node) {
        return nullptr;
    }
    switch (node->getNodeType()) {
        case NodeType::ModelDeclaration: return node->asModelDeclaration();
        case NodeType::TraitImpl: return node->asTraitImpl()->getTraitModel();
        case NodeType::VarAssignment: {
            // The kind says what the node is: no shared handle is needed to read it.
            auto& assignment = static_cast<VarAssignment&>(*node);
            if (TypePtr type = assignment.getType()) {
                return type;
            }
            auto& declarations = assignment.getLhsDeclarations();
            if (index < declarations.size() && declarations[index]) {
                return declarations[index]->getType();
            }
            return nullptr;
        }
        case NodeType::Annotation: {
            ExprPtr value = node->asAnnotation()->getValue();
            return value ? value->getType() : nullptr;
        }
        default: return nullptr;
    }
}

ExprPtr TopologicalPath::Element::getValue() const {
    if (node && node->getNodeType() == NodeType::VarAssignment) {
        return static_cast<VarAssignment const&>(*node).getValue();
    }
    return nullptr;
}

bool TopologicalPath::Element::isConstModel() const {
    return node && node->isModelDeclaration() && node->asModelDeclaration()->isConst();
}

bool TopologicalPath::Element::isModelOrTrait() const {
    if (!node) {
        return false;
    }
    const NodeType type = node->getNodeType();
    return type == NodeType::ModelDeclaration || type == NodeType::TraitImpl;
}

bool TopologicalPath::Element::isMember() const { return !isModelOrTrait(); }

std::string TopologicalPath::Element::getNameWithNamespace() const {
    if (node && node->isModelDeclaration()) {
        return node->asModelDeclaration()->getNameWithNamespace(".");
    }
    return name;
}

bool TopologicalPath::Element::matches(Element const& other) const {
    const bool both_models = node && other.node && node->isModelDeclaration() && other.node->isModelDeclaration();
    const bool both_traits = node && other.node && node->isTraitImpl() && other.node->isTraitImpl();
    if (both_models || both_traits) {
        return node == other.node;
    }
    return name == other.name;
}

// ---- factories -------------------------------------------------------------

std::size_t TopologicalPath::expandNode(std::vector<Element>& elements, NodePtr const& node) {
    if (!node) {
        return 0;
    }
    switch (node->getNodeType()) {
        case NodeType::VarAssignment: {
            // The kind says what the node is: no shared handle is needed to read it.
            detail::SegmentList const& segments = static_cast<VarAssignment&>(*node).compactSegments();
            for (std::size_t i = 0; i < segments.size(); ++i) {
                elements.push_back(Element{node, nullptr, std::string(segments[i].lexeme), i});
            }
            return segments.size();
        }
        case NodeType::ModelDeclaration:
        case NodeType::TraitImpl: elements.push_back(Element{node, nullptr, std::string(), 0}); return 0;
        case NodeType::Annotation:
            elements.push_back(Element{node, nullptr, node->asAnnotation()->getNameToken().lexeme, 1});
            return 1;
        default: return 0;
    }
}

namespace {

// Drops `next` and every link of its chain that nothing else holds, one after
// another. A link is never changed once shared; only its last owner, about to
// destroy it, takes its parent from it.
template <typename Link>
void releaseChain(std::shared_ptr<Link const> next) {
    while (next && next.use_count() == 1) {
        std::shared_ptr<Link const> after = std::move(const_cast<Link&>(*next).parent);
        next = std::move(after);
    }
}

}  // namespace

// Elements that chunks hold, never changed once made; several chunks may
// hold the same run (the bases a model passes through, the same for every
// holder of the model).
struct TopologicalPath::Steps {
    std::vector<Element> elements;
    // In a long run, the place within the run of the last member and of the
    // last type step up to and with each element (all ones: none in the run
    // so far): a path finds its owner without walking back over long runs.
    // A short run, as most are, is walked back over instead, and keeps no
    // list. Positions are held in 32 bits, as no path comes near that many
    // elements, and the list only where there is one: a load makes chunks by
    // the hundred thousand.
    // The third entry of each is the number of member elements up to and
    // with the element: a prefix that ends within a long run counts its
    // members without walking back over it.
    std::unique_ptr<std::array<std::uint32_t, 3>[]> last_kinds;
    // The number of member elements, counted once for a run that many paths
    // hold (not kept for a chunk's own elements).
    std::size_t members = 0;
    // The elements as chunks read them: the list above, or a stretch of a
    // store that runs along a chain of bases share (kept alive by `store`).
    std::span<Element const> view;
    std::array<std::uint32_t, 3> const* kinds = nullptr;
    std::shared_ptr<void const> store;
    // In a short run, bit k is set when element k is a member: the members
    // are listed without a look at each element.
    std::uint32_t member_bits = 0;

    Steps() = default;
    explicit Steps(std::vector<Element>&& list);
    Steps(Steps const&) = delete;
    Steps& operator=(Steps const&) = delete;

    // The member bits of a short list, or the kinds list of a long one.
    static void indexList(std::vector<Element> const& list, std::uint32_t& bits,
                          std::unique_ptr<std::array<std::uint32_t, 3>[]>& kinds);
};

struct TopologicalPath::Chunk {
    // The chunk of the elements in front of these (null when there are none)
    // and how many of its elements come first.
    ChunkPtr parent;
    std::size_t parent_length = 0;
    // The elements: the chunk's own, made with it in one allocation (as most
    // are), with the kinds list of a long one, or a run held with other
    // chunks. A load makes chunks by the hundred thousand: the chunk keeps
    // only what its own elements need.
    std::vector<Element> own;
    std::unique_ptr<std::array<std::uint32_t, 3>[]> own_kinds;
    StepsPtr held;
    std::span<Element const> elements;
    std::array<std::uint32_t, 3> const* last_kinds;
    // Of a short chunk, which elements are members, as its run gives them.
    std::uint32_t member_bits;
    // The typing last made for this chunk: sibling paths mostly agree on the
    // types of what they hold in common, and then share it.
    mutable TypingPtr last_typing;
    // The first element of the whole chain: the root of every path that
    // holds this chunk, read often, found without walking the chain.
    Element const* first = nullptr;
    // The second element of the whole chain (null while it has only one):
    // the root's member, through which every report about a path is placed.
    Element const* second = nullptr;
    // The number of chunks before this one: two chains meet where they
    // first hold the same chunk, found by stepping the deeper one back.
    std::uint32_t depth = 0;
    // The position in the whole chain of the last member element and of the
    // last type step before this chunk (npos: none).
    std::uint32_t member_before = ~std::uint32_t(0);
    std::uint32_t type_step_before = ~std::uint32_t(0);
    // The number of member elements before this chunk's (in the first
    // `parent_length` elements of the chain).
    std::uint32_t members_before = 0;

    explicit Chunk(std::vector<Element>&& list) : own(std::move(list)), elements(own), member_bits(0) {
        Steps::indexList(own, member_bits, own_kinds);
        last_kinds = own_kinds.get();
    }
    explicit Chunk(StepsPtr run)
        : held(std::move(run)), elements(held->view), last_kinds(held->kinds), member_bits(held->member_bits) {}
    Chunk(Chunk const&) = delete;
    Chunk& operator=(Chunk const&) = delete;
    // Chunks chain as deep as the models contain each other: the chain is
    // released in a loop, not by nested destructors.
    ~Chunk() { releaseChain(std::move(parent)); }
};

struct TopologicalPath::Typing {
    // The typing of the chunk before (null when there is none).
    TypingPtr parent;
    // One per element of the chunk; none where they are the chunk's own
    // (a run held by many chunks is not listed again for each).
    std::vector<TypePtr> types;

    TypePtr const& at(std::size_t k, Chunk const& chunk) const {
        return types.empty() ? chunk.elements[k].outer_type : types[k];
    }

    Typing() = default;
    Typing(Typing const&) = delete;
    Typing& operator=(Typing const&) = delete;
    ~Typing() { releaseChain(std::move(parent)); }
};

TopoPathPtr TopologicalPath::makeEmpty() {
    // A sort makes a path per symbol and more; path and count in one block.
    return detail::makeNode<TopologicalPath>([](void* memory) { new (memory) TopologicalPath(); });
}

namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// Chunks up to this length are walked back over when a position's last
// member or type step is asked for; longer ones keep a list by element.
constexpr std::size_t short_chunk = 16;
static_assert(short_chunk < 32, "a short run marks its members in 32 bits");

// The last position up to and with `position`, which `chunk` holds, whose
// element is a member (or a type step); npos when none. (A template only
// because the chunk's type is private to the path.)
template <typename ChunkType>
[[gnu::always_inline]] inline std::size_t lastInChunk(ChunkType const& chunk, std::size_t position, bool member) {
    auto wide = [](std::uint32_t at) { return at == ~std::uint32_t(0) ? npos : std::size_t(at); };
    const std::size_t k = position - chunk.parent_length;
    if (chunk.last_kinds) {
        const std::uint32_t at = chunk.last_kinds[k][member ? 0 : 1];
        if (at != ~std::uint32_t(0)) {
            return chunk.parent_length + at;
        }
    } else {
        for (std::size_t i = k + 1; i-- > 0;) {
            if (chunk.elements[i].isMember() == member) {
                return chunk.parent_length + i;
            }
        }
    }
    return wide(member ? chunk.member_before : chunk.type_step_before);
}

// The number of member elements of the chain up to and with `position`,
// which `chunk` holds: read from the chunk's count before it and, within the
// chunk, from the list of a long run or by a walk over a short one.
template <typename ChunkType>
std::size_t membersThroughInChunk(ChunkType const& chunk, std::size_t position) {
    const std::size_t k = position - chunk.parent_length;
    if (chunk.last_kinds) {
        return chunk.members_before + chunk.last_kinds[k][2];
    }
    std::size_t members = chunk.members_before;
    for (std::size_t i = 0; i <= k; ++i) {
        members += chunk.elements[i].isMember() ? 1 : 0;
    }
    return members;
}

std::uint32_t narrow(std::size_t position) {
    return position == npos ? ~std::uint32_t(0) : static_cast<std::uint32_t>(position);
}

}  // namespace

TopologicalPath::Chunk const* TopologicalPath::chunkHolding(Chunk const* chunk, std::size_t position) {
    while (position < chunk->parent_length) {
        chunk = chunk->parent.get();
    }
    return chunk;
}

TopologicalPath::Steps::Steps(std::vector<Element>&& list) : elements(std::move(list)), view(elements) {
    indexList(elements, member_bits, last_kinds);
    kinds = last_kinds.get();
}

void TopologicalPath::Steps::indexList(std::vector<Element> const& list, std::uint32_t& bits,
                                       std::unique_ptr<std::array<std::uint32_t, 3>[]>& kinds) {
    if (list.size() <= short_chunk) {
        for (std::size_t k = 0; k < list.size(); ++k) {
            bits |= list[k].isMember() ? std::uint32_t(1) << k : 0;
        }
        return;
    }
    std::uint32_t member = ~std::uint32_t(0);
    std::uint32_t type_step = ~std::uint32_t(0);
    std::uint32_t members = 0;
    kinds = std::make_unique<std::array<std::uint32_t, 3>[]>(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
        const bool is_member = list[k].isMember();
        (is_member ? member : type_step) = static_cast<std::uint32_t>(k);
        members += is_member ? 1 : 0;
        kinds[k] = {member, type_step, members};
    }
}

void TopologicalPath::indexKinds(Chunk& chunk) {
    std::size_t member = npos;
    std::size_t type_step = npos;
    if (chunk.parent_length > 0) {
        Chunk const* below = chunkHolding(chunk.parent.get(), chunk.parent_length - 1);
        member = lastInChunk(*below, chunk.parent_length - 1, true);
        type_step = lastInChunk(*below, chunk.parent_length - 1, false);
        chunk.members_before = static_cast<std::uint32_t>(membersThroughInChunk(*below, chunk.parent_length - 1));
    }
    chunk.member_before = narrow(member);
    chunk.type_step_before = narrow(type_step);
}

std::size_t TopologicalPath::lastAtOrBefore(std::size_t position, bool member) const {
    for (std::size_t i = position + 1; i-- > head_length;) {
        if (elements[i - head_length].isMember() == member) {
            return i;
        }
    }
    if (head_length == 0) {
        return npos;
    }
    const std::size_t last = std::min(position, head_length - 1);
    return lastInChunk(*chunkHolding(head.get(), last), last, member);
}

template <typename Held>
TopologicalPath::ChunkPtr TopologicalPath::chunkAbove(ChunkPtr const& below, std::size_t below_length, Held&& held) {
    auto chunk = std::make_shared<Chunk>(std::forward<Held>(held));
    chunk->parent = below;
    chunk->parent_length = below_length;
    chunk->depth = below ? below->depth + 1 : 0;
    chunk->first = chunk->parent_length > 0 ? chunk->parent->first : &chunk->elements.front();
    if (chunk->parent_length >= 2) {
        chunk->second = chunk->parent->second;
    } else if (chunk->elements.size() > 1 - chunk->parent_length) {
        chunk->second = &chunk->elements[1 - chunk->parent_length];
    }
    indexKinds(*chunk);
    return chunk;
}

TopologicalPath::ChunkPtr TopologicalPath::share() const {
    if (elements.empty()) {
        return head;
    }
    if (handed_out) {
        // The vector handed out stays this path's own: share a copy of it.
        return chunkAbove(head, head_length, std::vector<Element>(elements));
    }
    ChunkPtr chunk = chunkAbove(head, head_length, std::move(elements));
    elements.clear();
    if (head_types) {
        // The handed-over elements carry their outer types in place.
        auto typing = std::make_shared<Typing>();
        typing->parent = head_types;
        for (Element const& element : chunk->elements) {
            typing->types.push_back(element.outer_type);
        }
        head_types = std::move(typing);
    }
    head_length += chunk->elements.size();
    head = chunk;
    return head;
}

TopologicalPath::StepsPtr TopologicalPath::makeSteps(std::vector<NodePtr> const& nodes) {
    std::vector<Element> list;
    for (NodePtr const& node : nodes) {
        expandNode(list, node);
    }
    if (list.empty()) {
        return nullptr;
    }
    auto steps = std::make_shared<Steps>(std::move(list));
    for (Element const& element : steps->elements) {
        steps->members += element.isMember() ? 1 : 0;
    }
    return steps;
}

TopoPathPtr TopologicalPath::extendBySteps(TopoPathPtr const& path, StepsPtr const& steps) {
    TopoPathPtr result = path ? makePrefix(*path, path->size()) : makeEmpty();
    if (!steps) {
        return result;
    }
    // The path's own elements go to a chunk of their own first, so that the
    // run lies above them, held and not copied.
    result->head = result->share();
    result->head = chunkAbove(result->head, result->head_length, steps);
    result->head_length += steps->view.size();
    result->member_count += steps->members;
    if (result->head_types) {
        // The run's elements carry their own outer types: a typing that
        // lists none.
        auto typing = std::make_shared<Typing>();
        typing->parent = result->head_types;
        result->head_types = std::move(typing);
    }
    return result;
}

TopoPathPtr TopologicalPath::create(NodePtr const& node) {
    TopoPathPtr path = makeEmpty();
    path->member_count = expandNode(path->elements, node);
    return path;
}

TopoPathPtr TopologicalPath::extend(TopoPathPtr const& path, NodePtr const& node) {
    if (!path) {
        return create(node);
    }
    TopoPathPtr result = makePrefix(*path, path->size());
    result->appendElements(node);
    return result;
}

TopoPathPtr TopologicalPath::makePrefix(TopologicalPath const& path, std::size_t count) {
    TopoPathPtr result = makeEmpty();
    count = std::min(count, path.size());
    if (count == 0) {
        return result;
    }
    result->head = path.share();
    result->head_length = count;
    result->head_types = path.head_types;
    result->fitHead();
    if (count == path.size()) {
        result->member_count = path.member_count;
    } else {
        // Read from the counts the chunk holding the last kept element
        // keeps: no walk back over the kept elements.
        result->member_count = membersThroughInChunk(*result->head, count - 1);
    }
    return result;
}

TopoPathPtr TopologicalPath::prefixOf(TopoPathPtr const& path, std::size_t count) {
    if (!path) {
        return makeEmpty();
    }
    return makePrefix(*path, count == 0 ? path->size() : count);
}

TopoPathPtr TopologicalPath::fromElements(TopoPathPtr const& path, std::size_t count) {
    if (!path) {
        return makeEmpty();
    }
    return makePrefix(*path, count);
}

TopoPathPtr TopologicalPath::commonPrefix(std::unordered_set<TopoPathPtr> const& paths) {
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
    return makePrefix(*earliestPrefixOwner(paths, agreed), agreed);
}

// Member elements match by name, so paths that agree on a prefix may still
// reach it through different assignments. The set's own order is the order of
// pointer hashes; the prefix is taken from the path whose elements come first
// in the text, so that positions reported from it never depend on that order.
TopologicalPath const* TopologicalPath::earliestPrefixOwner(std::unordered_set<TopoPathPtr> const& paths,
                                                            std::size_t length) {
    TopologicalPath const* earliest = nullptr;
    std::vector<std::pair<line_t, col_t>> earliest_positions;
    std::vector<Element const*> elements;
    std::vector<std::pair<line_t, col_t>> positions;
    for (auto const& path : paths) {
        if (!path) {
            continue;
        }
        elements.clear();
        path->elementsInto(elements);
        positions.clear();
        for (std::size_t k = 0; k < length; ++k) {
            const Token token = elements[k]->getToken();
            positions.emplace_back(token.line, token.column);
        }
        if (earliest == nullptr || positions < earliest_positions) {
            earliest = path.get();
            earliest_positions.swap(positions);
        }
    }
    return earliest;
}

TopoPathPtr TopologicalPath::getOwnerPath() const {
    const std::size_t length = getOwnerLength();
    return length == 0 ? makeEmpty() : makePrefix(*this, length);
}

template <typename Visit>
void TopologicalPath::visitBackward(Visit&& visit) const {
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

std::size_t TopologicalPath::getOwnerLength() const {
    const std::size_t n = size();
    if (n == 0 || (n == 1 && elementAt(0).node && elementAt(0).node->isVarAssignment())) {
        return 0;
    }
    // A path whose only member is its last element (an inherited attribute
    // set on the root, however many models down) answers without a walk: the
    // type step before that member, or the root.
    if (n >= 2 && onlyLastIsMember()) {
        return n >= 3 ? n - 1 : 1;
    }
    // From the end: the first type step after a member, then the first
    // member before that step; the first element takes no part. Each is
    // read from the index of the kinds, not found by a walk back.
    auto last = [this](std::size_t position, bool member) {
        const std::size_t found = lastAtOrBefore(position, member);
        return found == npos ? 0 : found;
    };
    const std::size_t last_member = last(n - 1, true);
    if (last_member == 0) {
        return n;
    }
    const std::size_t stop = last_member > 1 ? last(last_member - 1, false) : 0;
    if (stop == 0) {
        return 1;
    }
    const std::size_t owner_member = stop > 1 ? last(stop - 1, true) : 0;
    return owner_member != 0 ? owner_member + 1 : stop + 1;
}

// ---- path operations -------------------------------------------------------

std::vector<TopologicalPath::Element>& TopologicalPath::getElements() {
    ownAll();
    handed_out = true;
    return elements;
}

void TopologicalPath::ownAll() {
    if (head) {
        std::vector<Element const*> all;
        elementsInto(all);
        std::vector<TypePtr const*> types;
        outerTypesInto(types);
        std::vector<Element> owned;
        owned.reserve(all.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            owned.push_back(*all[i]);
            owned.back().outer_type = *types[i];
        }
        elements = std::move(owned);
        head.reset();
        head_length = 0;
    }
    head_types.reset();
}

TopologicalPath::Element const& TopologicalPath::elementInChunks(std::size_t i) const {
    // The root and its member are read for every path; the elements after
    // them are mostly near the end, in the last chunks.
    if (i == 0) {
        return *head->first;
    }
    if (i == 1) {
        return *head->second;
    }
    Chunk const* chunk = head.get();
    while (i < chunk->parent_length) {
        chunk = chunk->parent.get();
    }
    return chunk->elements[i - chunk->parent_length];
}

TypePtr TopologicalPath::outerTypeAt(std::size_t i) const {
    if (i >= head_length) {
        return elements[i - head_length].outer_type;
    }
    Chunk const* chunk = head.get();
    Typing const* typing = head_types.get();
    while (i < chunk->parent_length) {
        chunk = chunk->parent.get();
        typing = typing ? typing->parent.get() : nullptr;
    }
    const std::size_t k = i - chunk->parent_length;
    return typing ? typing->at(k, *chunk) : chunk->elements[k].outer_type;
}

void TopologicalPath::outerTypesInto(std::vector<TypePtr const*>& out) const {
    out.assign(size(), nullptr);
    outerTypesInto(out, 0);
}

void TopologicalPath::outerTypesInto(std::vector<TypePtr const*>& out, std::size_t from) const {
    if (out.size() < size()) {
        out.resize(size(), nullptr);
    }
    // The chunks are stepped from the bottom up, and no higher than the
    // first one that holds `from`.
    std::size_t end = head_length;
    Typing const* typing = head_types.get();
    for (Chunk const* chunk = head.get(); chunk && end > from; chunk = chunk->parent.get()) {
        for (std::size_t i = std::max(chunk->parent_length, from); i < end; ++i) {
            const std::size_t k = i - chunk->parent_length;
            out[i] = typing ? &typing->at(k, *chunk) : &chunk->elements[k].outer_type;
        }
        end = std::min(end, chunk->parent_length);
        typing = typing ? typing->parent.get() : nullptr;
    }
    for (std::size_t i = from > head_length ? from - head_length : 0; i < elements.size(); ++i) {
        out[head_length + i] = &elements[i].outer_type;
    }
}

namespace {

// Whether `types` from `begin` on agree with `own`, one by one, for `count` entries.
template <typename Own>
bool typesAgree(std::vector<TypePtr const*> const& types, std::size_t begin, std::size_t count, Own own) {
    for (std::size_t k = 0; k < count; ++k) {
        if (*types[begin + k] != own(k)) {
            return false;
        }
    }
    return true;
}

}  // namespace

TopologicalPath::TypingPtr TopologicalPath::typingOf(std::vector<TypePtr const*> const& types) const {
    // A missing typing stands for the types the chunk's elements hold
    // themselves, down to the first chunk. Mostly the head's last typing
    // agrees all the way down.
    if (TypingPtr const& last = head->last_typing) {
        std::size_t reach = head_length;
        Typing const* typing = last.get();
        bool agrees = true;
        for (Chunk const* chunk = head.get(); chunk && agrees; chunk = chunk->parent.get()) {
            const std::size_t begin = chunk->parent_length;
            const std::size_t used = std::max(begin, reach) - begin;
            agrees = typing ? typesAgree(types, begin, used,
                                         [&](std::size_t k) -> TypePtr const& { return typing->at(k, *chunk); })
                            : typesAgree(types, begin, used, [&](std::size_t k) -> TypePtr const& {
                                  return chunk->elements[k].outer_type;
                              });
            typing = typing ? typing->parent.get() : nullptr;
            reach = std::min(reach, begin);
        }
        if (agrees) {
            return last;
        }
    }
    // The head chunks from the first, each with the end of the part this path uses.
    thread_local std::vector<std::pair<Chunk const*, std::size_t>> chain;
    chain.clear();
    std::size_t end = head_length;
    for (Chunk const* chunk = head.get(); chunk; chunk = chunk->parent.get()) {
        chain.emplace_back(chunk, end);
        end = std::min(end, chunk->parent_length);
    }
    TypingPtr typing;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Chunk const& chunk = *it->first;
        const std::size_t begin = chunk.parent_length;
        const std::size_t used = std::max(begin, it->second) - begin;
        TypingPtr const& last = chunk.last_typing;
        // Only the part this path uses has to agree.
        if (last && last->parent == typing &&
            typesAgree(types, begin, used, [&](std::size_t k) -> TypePtr const& { return last->at(k, chunk); })) {
            typing = last;
            continue;
        }
        const bool own = typesAgree(types, begin, used,
                                    [&](std::size_t k) -> TypePtr const& { return chunk.elements[k].outer_type; });
        if (!typing && own) {
            continue;  // the elements' own types, as below
        }
        auto made = std::make_shared<Typing>();
        made->parent = typing;
        // The elements' own types are not listed again.
        for (std::size_t k = 0; !own && k < chunk.elements.size(); ++k) {
            made->types.push_back(k < used ? *types[begin + k] : chunk.elements[k].outer_type);
        }
        chunk.last_typing = made;
        typing = std::move(made);
    }
    return typing;
}

void TopologicalPath::elementsInto(std::vector<Element const*>& out) const {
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

inline std::size_t TopologicalPath::commonChunksWith(TopologicalPath const* previous) const {
    // The two chains are stepped back to the first chunk both hold: the
    // steps are as many as the chunks that differ. Up to where both use that
    // chunk, the entries are the same elements.
    std::size_t common = 0;
    if (previous && previous->head && head) {
        Chunk const* mine = head.get();
        std::size_t my_end = head_length;
        Chunk const* theirs = previous->head.get();
        std::size_t their_end = previous->head_length;
        while (mine && theirs && mine != theirs) {
            if (mine->depth >= theirs->depth) {
                my_end = std::min(my_end, mine->parent_length);
                mine = mine->parent.get();
            } else {
                their_end = std::min(their_end, theirs->parent_length);
                theirs = theirs->parent.get();
            }
        }
        if (mine && mine == theirs) {
            common = std::min(my_end, their_end);
        }
    }
    return common;
}

std::size_t TopologicalPath::elementsFollowing(TopologicalPath const* previous,
                                               std::vector<Element const*>& out) const {
    const std::size_t common = previous && previous->head_length <= out.size() ? commonChunksWith(previous)
                                                                               : std::size_t(0);
    out.resize(size());
    std::size_t end = head_length;
    for (Chunk const* chunk = head.get(); chunk && end > common; chunk = chunk->parent.get()) {
        for (std::size_t i = std::max(chunk->parent_length, common); i < end; ++i) {
            out[i] = &chunk->elements[i - chunk->parent_length];
        }
        end = std::min(end, chunk->parent_length);
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        out[head_length + i] = &elements[i];
    }
    return common;
}

std::size_t TopologicalPath::membersFollowing(TopologicalPath const* previous, std::vector<MemberAt>& out,
                                              std::size_t* kept) const {
    const std::size_t common = previous ? commonChunksWith(previous) : std::size_t(0);
    while (!out.empty() && out.back().position >= common) {
        out.pop_back();
    }
    if (kept) {
        *kept = out.size();
    }
    // The members of the first `end` elements of a chain's chunk, from
    // position `common` on.
    auto listChunk = [&](Chunk const& chunk, std::size_t end) {
        const std::size_t begin = std::max(chunk.parent_length, common);
        if (chunk.last_kinds) {
            // A long run: its members are found back from the end by its list.
            const std::size_t first = out.size();
            for (std::size_t at = end; at > begin;) {
                const std::size_t member = lastInChunk(chunk, at - 1, true);
                if (member == npos || member < begin) {
                    break;
                }
                out.push_back(MemberAt{member, &chunk.elements[member - chunk.parent_length]});
                at = member;
            }
            std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
            return;
        }
        // A short run: its members by their bits, those from `begin` to the end used.
        const std::size_t from = begin - chunk.parent_length;
        const std::size_t used = end - chunk.parent_length;
        std::uint32_t bits = chunk.member_bits & ((std::uint32_t(1) << used) - 1) & ~((std::uint32_t(1) << from) - 1);
        for (; bits != 0; bits &= bits - 1) {
            const auto k = static_cast<std::size_t>(std::countr_zero(bits));
            out.push_back(MemberAt{chunk.parent_length + k, &chunk.elements[k]});
        }
    };
    Chunk const* top = head.get();
    if (top && head_length > common && top->parent_length <= common) {
        // Mostly the paths differ in the head chunk alone.
        if (!(top->held && top->held->members == 0)) {
            listChunk(*top, head_length);
        }
    } else if (top && head_length > common) {
        // The chunks past the common part, stepped from the bottom up, are
        // listed from the first one down.
        thread_local std::vector<std::pair<Chunk const*, std::size_t>> past;
        past.clear();
        std::size_t end = head_length;
        for (Chunk const* chunk = top; chunk && end > common; chunk = chunk->parent.get()) {
            if (!(chunk->held && chunk->held->members == 0)) {
                past.emplace_back(chunk, end);
            }
            end = std::min(end, chunk->parent_length);
        }
        for (auto it = past.rbegin(); it != past.rend(); ++it) {
            listChunk(*it->first, it->second);
        }
    }
    for (std::size_t k = common > head_length ? common - head_length : 0; k < elements.size(); ++k) {
        if (elements[k].isMember()) {
            out.push_back(MemberAt{head_length + k, &elements[k]});
        }
    }
    return common;
}

TopologicalPath::Element const& TopologicalPath::lastElement() const { return elementAt(size() - 1); }

std::size_t TopologicalPath::getMemberCount() const { return member_count; }

bool TopologicalPath::onlyLastIsMember() const {
    // The count holds while the elements have not been handed out for change.
    return !handed_out && member_count == 1 && size() != 0 && lastElement().isMember();
}

void TopologicalPath::appendElements(NodePtr const& node) {
    const std::size_t before = elements.size();
    // Room for the node's elements alone: an assignment adds one per segment.
    const std::size_t added = node && node->isVarAssignment()
                                  ? static_cast<VarAssignment&>(*node).compactSegments().size()
                                  : 1;
    // Grown by doubling: a path appended to once per level of a deep tree
    // must not be copied whole at each level.
    if (elements.capacity() < before + added) {
        elements.reserve(std::max(before + added, 2 * elements.capacity()));
    }
    member_count += expandNode(elements, node);
}

void TopologicalPath::append(NodePtr const& node) { appendElements(node); }

void TopologicalPath::trimTrailingRepeats() {
    if (size() == 0) {
        return;
    }
    // Compared by address: the nodes are the document's, and none is made
    // while the repeats are dropped.
    Node const* const last = lastElement().node.get();
    while (size() > 0 && lastElement().node.get() == last) {
        if (lastElement().isMember()) {
            --member_count;
        }
        if (!elements.empty()) {
            elements.pop_back();
        } else {
            --head_length;
            fitHead();
        }
    }
    fitHead();
}

void TopologicalPath::fitHead() {
    if (head_length == 0) {
        head.reset();
        head_types.reset();
        return;
    }
    // The head is the chunk that holds the last head element, the typing
    // stepped along: a path trimmed and shared over and over would otherwise
    // hang below a chain of chunks it no longer reaches, walked on every read.
    while (head && head_length <= head->parent_length) {
        head = head->parent;
        head_types = head_types ? head_types->parent : nullptr;
    }
}

bool TopologicalPath::hasLoop() const {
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

ExprPtr const& TopologicalPath::lastValueRef() const {
    static ExprPtr const none;
    if (size() == 0) {
        return none;
    }
    NodePtr const& node = lastElement().node;
    return node && node->getNodeType() == NodeType::VarAssignment ? static_cast<VarAssignment const&>(*node).valueRef()
                                                                  : none;
}

bool TopologicalPath::lastHasDeclaredType() const {
    if (size() == 0) {
        return false;
    }
    NodePtr const& node = lastElement().node;
    return node && node->isVarAssignment() && static_cast<VarAssignment const&>(*node).hasDeclaredType();
}

void TopologicalPath::setOuterTypes(std::vector<TypePtr> const& types) {
    if (types.size() != member_count) {
        SPDLOG_ERROR("Mismatching length in TopologicalPath::setOuterTypes ({} != {}) for {}", types.size(),
                     member_count, toString());
        return;
    }
    // Only the last element, one of this path's own, takes a type: the
    // elements held in common keep theirs and need not be listed.
    if (onlyLastIsMember() && !elements.empty()) {
        elements.back().outer_type = types.front();
        return;
    }
    if (!head) {
        std::size_t next = 0;
        for (auto& element : elements) {
            if (element.isMember() && next < types.size()) {
                element.outer_type = types[next++];
            }
        }
        return;
    }
    // The head elements are held in common and stay as they are: their
    // types go to a typing of the head, the own elements take theirs in place.
    // Every sorted path comes here: the lists are kept for the next one.
    thread_local std::vector<Element const*> all;
    thread_local std::vector<TypePtr const*> values;
    elementsInto(all);
    outerTypesInto(values);
    std::size_t next = 0;
    for (std::size_t i = 0; i < all.size() && next < types.size(); ++i) {
        if (all[i]->isMember()) {
            values[i] = &types[next++];
        }
    }
    // The typing is made before the own elements change: the entries may point at them.
    TypingPtr typing = typingOf(values);
    for (std::size_t k = 0; k < elements.size(); ++k) {
        elements[k].outer_type = *values[head_length + k];
    }
    head_types = std::move(typing);
}

void TopologicalPath::setOuterTypes(std::vector<TypePtr> const& types, TopologicalPath const* previous,
                                    std::size_t known) {
    if (types.size() != member_count || !previous || previous == this || !head || !previous->head ||
        onlyLastIsMember()) {
        setOuterTypes(types);
        return;
    }
    // Both chains are stepped back to the first chunk both hold, the typing
    // of `previous` along with its chunks. The chunks of this path above the
    // meeting one are kept, bottom last.
    thread_local std::vector<std::pair<Chunk const*, std::size_t>> above;
    above.clear();
    Chunk const* mine = head.get();
    std::size_t my_end = head_length;
    Chunk const* theirs = previous->head.get();
    std::size_t their_end = previous->head_length;
    TypingPtr const* their_typing = &previous->head_types;
    while (mine && theirs && mine != theirs) {
        if (mine->depth >= theirs->depth) {
            above.emplace_back(mine, my_end);
            my_end = std::min(my_end, mine->parent_length);
            mine = mine->parent.get();
        } else {
            their_end = std::min(their_end, theirs->parent_length);
            their_typing = *their_typing ? &(*their_typing)->parent : their_typing;
            theirs = theirs->parent.get();
        }
    }
    // The meeting chunk and those below it type as they do for `previous`
    // when this path uses no more of them than `previous` does, and no more
    // than the elements known to agree; or when what it uses beyond those
    // holds no member element, as a run of bases holds type steps alone:
    // type steps keep their own types in every typing.
    if (!mine || mine != theirs) {
        setOuterTypes(types);
        return;
    }
    const std::size_t agreed = std::min(their_end, known);
    if (my_end > agreed) {
        auto members_through = [mine](std::size_t position) {
            return membersThroughInChunk(*chunkHolding(mine, position), position);
        };
        if (members_through(my_end - 1) != (agreed > 0 ? members_through(agreed - 1) : 0)) {
            setOuterTypes(types);
            return;
        }
    }
    // The outer types of the members past the meeting chunk's used part,
    // from the last one back: members take theirs from the list, counted
    // back from its end (every other element keeps its own). A run of type
    // steps held in common (the bases of a model) holds none and is passed
    // over unread, so that a path costs what differs from `previous`.
    thread_local std::vector<std::pair<std::size_t, TypePtr const*>> past_members;
    past_members.clear();
    std::size_t next = types.size();
    for (std::size_t k = elements.size(); k-- > 0 && head_length + k >= my_end && next > 0;) {
        if (elements[k].isMember()) {
            past_members.emplace_back(head_length + k, &types[--next]);
        }
    }
    {
        std::size_t end = head_length;
        for (Chunk const* chunk = head.get(); chunk && end > my_end && next > 0; chunk = chunk->parent.get()) {
            if (!(chunk->held && chunk->held->members == 0)) {
                for (std::size_t i = end; i-- > std::max(chunk->parent_length, my_end) && next > 0;) {
                    if (chunk->elements[i - chunk->parent_length].isMember()) {
                        past_members.emplace_back(i, &types[--next]);
                    }
                }
            }
            end = std::min(end, chunk->parent_length);
        }
    }
    // The types of the first `used` elements of a chunk from `begin` on.
    thread_local std::vector<TypePtr const*> local;
    auto pastOf = [&](Chunk const& chunk, std::size_t used) {
        local.resize(used);
        for (std::size_t k = 0; k < used; ++k) {
            local[k] = &chunk.elements[k].outer_type;
        }
        const std::size_t begin = chunk.parent_length;
        // The list runs from the last position back.
        auto it = std::lower_bound(past_members.begin(), past_members.end(), begin + used,
                                   [](auto const& entry, std::size_t at) { return entry.first >= at; });
        for (; it != past_members.end() && it->first >= begin; ++it) {
            local[it->first - begin] = it->second;
        }
    };
    // Types of the chunks above, from the lowest up, as typingOf makes them.
    TypingPtr typing = mine ? *their_typing : nullptr;
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        Chunk const& chunk = *it->first;
        const std::size_t begin = chunk.parent_length;
        const std::size_t used = std::max(begin, it->second) - begin;
        TypingPtr const& last = chunk.last_typing;
        if (chunk.held && chunk.held->members == 0) {
            // Type steps alone: each keeps its own type.
            if (last && last->parent == typing && last->types.empty()) {
                typing = last;
                continue;
            }
            if (!typing) {
                continue;
            }
            auto made = std::make_shared<Typing>();
            made->parent = typing;
            chunk.last_typing = made;
            typing = std::move(made);
            continue;
        }
        pastOf(chunk, used);
        auto agrees = [&](auto own) {
            for (std::size_t k = 0; k < used; ++k) {
                if (*local[k] != own(k)) {
                    return false;
                }
            }
            return true;
        };
        if (last && last->parent == typing &&
            agrees([&](std::size_t k) -> TypePtr const& { return last->at(k, chunk); })) {
            typing = last;
            continue;
        }
        const bool own = agrees([&](std::size_t k) -> TypePtr const& { return chunk.elements[k].outer_type; });
        if (!typing && own) {
            continue;
        }
        auto made = std::make_shared<Typing>();
        made->parent = typing;
        for (std::size_t k = 0; !own && k < chunk.elements.size(); ++k) {
            made->types.push_back(k < used ? *local[k] : chunk.elements[k].outer_type);
        }
        chunk.last_typing = made;
        typing = std::move(made);
    }
    // The own elements past the members listed keep their own types.
    for (auto const& [position, type] : past_members) {
        if (position < head_length) {
            break;
        }
        elements[position - head_length].outer_type = *type;
    }
    head_types = std::move(typing);
    // The lists hold types: they must not keep them past the call.
    past_members.clear();
    local.clear();
}

std::string TopologicalPath::toString() const {
    std::vector<Element const*> all;
    elementsInto(all);
    std::string result;
    for (Element const* element : all) {
        // A trait implementation is a step without a name of its own.
        std::string name = element->getNameWithNamespace();
        if (name.empty()) {
            continue;
        }
        if (!result.empty()) {
            result += '.';
        }
        result += name;
    }
    return result;
}

std::string TopologicalPath::toStringEnding(std::size_t named) const {
    NameMemo names;
    return toStringEnding(named, names);
}

std::string TopologicalPath::toStringEnding(std::size_t named, NameMemo& names) const {
    auto const name_of = [&names](Element const& element) -> std::string const& {
        if (!element.node || !element.node->isModelDeclaration()) {
            return element.name;
        }
        auto found = names.find(element.node.get());
        if (found == names.end()) {
            found = names.emplace(element.node.get(), element.getNameWithNamespace()).first;
        }
        return found->second;
    };
    // The last named elements, from the end back, up to the one before them.
    std::vector<std::string const*> last;
    last.reserve(std::min(named, size()));
    std::size_t left_out = npos;
    visitBackward([&](std::size_t i, Element const& element) {
        std::string const& name = name_of(element);
        if (name.empty()) {
            return true;
        }
        if (last.size() == named) {
            left_out = i;
            return false;
        }
        last.push_back(&name);
        return true;
    });
    // The first element (the root, always named) is the only one left out:
    // the whole text is as short.
    std::string const* root = left_out == npos ? nullptr : &name_of(elementAt(0));
    std::size_t length = root ? root->size() + 3 : 0;
    for (std::string const* name : last) {
        length += name->size() + 1;
    }
    std::string result;
    result.reserve(length);
    if (root) {
        result += *root;
        if (left_out != 0) {
            result += "...";
        }
    }
    for (auto it = last.rbegin(); it != last.rend(); ++it) {
        if (left_out == 0 || it != last.rbegin()) {
            result += '.';
        }
        result += **it;
    }
    return result;
}

std::string TopologicalPath::toMemberPathString() const {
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

void TopologicalPath::addDependent(TopoPathPtr const& other) {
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
    if (!dependents) {
        dependents = std::make_unique<DependentPaths>();
    }
    dependents->add(other);
}

std::unordered_set<TopoPathPtr>& TopologicalPath::getDependents() {
    if (!dependents) {
        dependents = std::make_unique<DependentPaths>();
    }
    return dependents->set();
}

TopologicalPath::DependentPaths* TopologicalPath::recordedDependents() {
    if (dependents) {
        dependents->settle();
    }
    return dependents.get();
}

void TopologicalPath::DependentPaths::add(TopoPathPtr const& path) {
    if (members.insert(path).second) {
        in_order.push_back(path);
    }
}

void TopologicalPath::DependentPaths::settle() {
    // Drops what left the set (and repeats of a path taken out and put back),
    // then appends what was put in directly.
    std::unordered_set<TopoPathPtr> listed;
    std::vector<TopoPathPtr> settled;
    settled.reserve(members.size());
    for (auto const& path : in_order) {
        if (members.count(path) && listed.insert(path).second) {
            settled.push_back(path);
        }
    }
    for (auto const& path : members) {
        if (!listed.count(path)) {
            settled.push_back(path);
        }
    }
    in_order = std::move(settled);
}

void TopologicalPath::DependentPaths::clear() {
    members.clear();
    in_order.clear();
}

std::int64_t TopologicalPath::getInDegree() const { return in_degree; }
void TopologicalPath::addToInDegree(std::int64_t delta) { in_degree += delta; }

bool TopologicalPath::isEvaluable() const { return evaluable; }
void TopologicalPath::setEvaluable(bool value) { evaluable = value; }

// ---- runs of bases -----------------------------------------------------------

// A chain of bases laid out in one store, top first: the run below a model is
// a stretch of it. Places are counted from the chain's first element, so that
// they stay when the store grows at either end.
struct BaseRuns::Runs {
    using Element = TopologicalPath::Element;
    struct Store {
        std::unique_ptr<Element[]> slots;
        // Every element is a type step: the place of the last type step up
        // to and with element k of a run is k, and there is no member (none
        // listed for a store too short to hold a long run).
        std::unique_ptr<std::array<std::uint32_t, 3>[]> kinds;
        std::size_t capacity = 0;
    };
    struct Chain {
        std::shared_ptr<Store> store;
        // The slot of place p is p + offset; places [begin, end) are used.
        std::ptrdiff_t offset = 0;
        std::ptrdiff_t begin = 0;
        std::ptrdiff_t end = 0;

        Element& at(std::ptrdiff_t place) const { return store->slots[static_cast<std::size_t>(place + offset)]; }
    };
    std::vector<std::unique_ptr<Chain>> chains;
    // The chain and place of each model laid out (the first one met).
    std::unordered_map<Node const*, std::pair<Chain*, std::ptrdiff_t>> places;

    // Room for `front` more places before the chain and `back` after it; a
    // store that lacks it is replaced by one twice as large, so that a chain
    // grown one model at a time is copied a bounded number of times per
    // element. Runs made before keep the store they view.
    static void makeRoom(Chain& chain, std::size_t front, std::size_t back) {
        const std::size_t size = static_cast<std::size_t>(chain.end - chain.begin);
        const std::ptrdiff_t first_slot = chain.begin + chain.offset;
        if (chain.store && first_slot >= static_cast<std::ptrdiff_t>(front) &&
            static_cast<std::size_t>(chain.end + chain.offset) + back <= chain.store->capacity) {
            return;
        }
        auto store = std::make_shared<Store>();
        store->capacity = 2 * (size + front + back);
        store->slots = std::make_unique<Element[]>(store->capacity);
        // A short run is walked back over, as a short chunk is.
        if (store->capacity > short_chunk) {
            store->kinds = std::make_unique<std::array<std::uint32_t, 3>[]>(store->capacity);
            for (std::size_t k = 0; k < store->capacity; ++k) {
                store->kinds[k] = {~std::uint32_t(0), static_cast<std::uint32_t>(k), 0};
            }
        }
        const std::size_t spare = store->capacity - size - front - back;
        const std::ptrdiff_t new_first = static_cast<std::ptrdiff_t>(front + spare / 2);
        for (std::size_t k = 0; k < size; ++k) {
            store->slots[static_cast<std::size_t>(new_first) + k] = chain.at(chain.begin +
                                                                             static_cast<std::ptrdiff_t>(k));
        }
        chain.store = std::move(store);
        chain.offset = new_first - chain.begin;
    }

    void place(Chain& chain, std::ptrdiff_t at, ModelDeclPtr const& model) {
        chain.at(at) = Element{model, nullptr, std::string(), 0};
        places.emplace(model.get(), std::make_pair(&chain, at));
    }

    // Lays out `model` and the bases below it that are not laid out yet, up
    // to `count` models: above the chain that holds the first base met when
    // that base is the chain's top, in a chain of their own otherwise.
    void layOut(ModelDeclPtr const& model, std::size_t count) {
        std::vector<ModelDeclPtr> fresh;
        Chain* joined = nullptr;
        std::ptrdiff_t joined_at = 0;
        for (ModelDeclPtr at = model; at && fresh.size() < count; at = at->getExtends()) {
            if (auto found = places.find(at.get()); found != places.end()) {
                std::tie(joined, joined_at) = found->second;
                break;
            }
            fresh.push_back(at);
        }
        if (joined && joined_at == joined->begin) {
            makeRoom(*joined, fresh.size(), 0);
            for (std::size_t i = fresh.size(); i-- > 0;) {
                place(*joined, --joined->begin, fresh[i]);
            }
            return;
        }
        chains.push_back(std::make_unique<Chain>());
        Chain& chain = *chains.back();
        makeRoom(chain, 0, fresh.size());
        for (ModelDeclPtr const& at : fresh) {
            place(chain, chain.end++, at);
        }
    }

    TopologicalPath::StepsPtr below(ModelDeclaration const& model, std::size_t count) {
        ModelDeclPtr first = model.getExtends();
        if (count == 0 || !first) {
            return nullptr;
        }
        auto found = places.find(first.get());
        if (found == places.end()) {
            layOut(first, count);
            found = places.find(first.get());
        }
        auto [chain, at] = found->second;
        // The chain is continued down to the last base the run takes.
        std::size_t missing = at + static_cast<std::ptrdiff_t>(count) > chain->end
                                  ? static_cast<std::size_t>(at + static_cast<std::ptrdiff_t>(count) - chain->end)
                                  : 0;
        if (missing > 0) {
            makeRoom(*chain, 0, missing);
            for (; missing > 0; --missing) {
                NodePtr const& last = chain->at(chain->end - 1).node;
                ModelDeclPtr next = last->asModelDeclaration()->getExtends();
                if (!next) {
                    break;
                }
                chain->at(chain->end) = Element{next, nullptr, std::string(), 0};
                places.emplace(next.get(), std::make_pair(chain, chain->end));
                ++chain->end;
            }
        }
        const std::size_t length = std::min(count, static_cast<std::size_t>(chain->end - at));
        auto steps = std::make_shared<TopologicalPath::Steps>();
        steps->view = std::span<Element const>(&chain->at(at), length);
        steps->kinds = length > short_chunk ? chain->store->kinds.get() : nullptr;
        steps->store = chain->store;
        return steps;
    }
};

BaseRuns::BaseRuns() = default;
BaseRuns::~BaseRuns() = default;

TopologicalPath::StepsPtr BaseRuns::below(ModelDeclaration const& model, std::size_t count) {
    if (count <= short_chunk) {
        // A short run costs no more to list than to find in a chain: most
        // models have few bases, and keep no store.
        std::vector<NodePtr> nodes;
        ModelDeclPtr at = model.getExtends();
        for (std::size_t k = 0; k < count && at; ++k, at = at->getExtends()) {
            nodes.push_back(at);
        }
        return TopologicalPath::makeSteps(nodes);
    }
    if (!runs) {
        runs = std::make_unique<Runs>();
    }
    return runs->below(model, count);
}

}  // namespace Kelvo
