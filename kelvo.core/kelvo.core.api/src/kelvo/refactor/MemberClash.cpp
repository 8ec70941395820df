#include "kelvo/refactor/MemberClash.h"

#include "kelvo/refactor/Declarations.h"
#include "kelvo/refactor/RefactorSpans.h"

#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Type.h>
#include <kelvo/VarAssignment.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo::Refactor {

namespace {

// What members hold: `members` are a model's own members, or the members
// a nested or dotted block adds on top of the model its attribute is
// declared with.
MemberClashMemo::Chain ownOfMembers(const std::vector<NodePtr>& members, const MemberKind& kind,
                                    const std::string& old_name_with_path, bool added) {
    MemberClashMemo::Chain own;
    for (const NodePtr& member : members) {
        if (!member) continue;
        // A dotted line among a model's members declares a member of another attribute's block.
        const VarAssignPtr assignment = member->asVarAssignment();
        if (!added && assignment && assignment->compactSegments().size() > 1) continue;
        if (kind.is_renamed(member)) {
            if (!own.first_renamed) own.first_renamed = member.get();
            if (declarationName(member.get()) == old_name_with_path) own.named_renamed = member.get();
        } else if (!own.named && kind.is_named(member)) {
            own.named = member.get();
        }
    }
    return own;
}

// Whether `line` declares a member: an `is` line does, a `becomes` line
// narrows one declared elsewhere.
bool declaresByIs(const VarAssignment& line) {
    return line.hasDeclaredType() && line.getOperatorToken().type != TokenType::Becomes;
}

MemberClashMemo::Chain ownOf(const ModelDeclaration* model, const MemberKind& kind,
                             const std::string& old_name_with_path) {
    return ownOfMembers(const_cast<ModelDeclaration*>(model)->getMembers(), kind, old_name_with_path, false);
}

// A link's own members, then those of the chain above it.
MemberClashMemo::Chain joined(const MemberClashMemo::Chain& own, const MemberClashMemo::Chain& above) {
    MemberClashMemo::Chain chain = own;
    if (!chain.first_renamed) chain.first_renamed = above.first_renamed;
    if (above.named_renamed) chain.named_renamed = above.named_renamed;
    if (!chain.named) chain.named = above.named;
    return chain;
}

}  // namespace

// The attributes whose blocks add members, in the order met, with the
// members each block adds and the models that hold the attribute where a
// line reaches it through other attributes (`m.p.c` reaches `p` in the type
// of `m`, and what that type's extends chain adds to `p` comes with it).
struct MemberClashMemo::AddedLines {
    std::vector<const VarAssignment*> order;
    std::unordered_map<const VarAssignment*, std::vector<NodePtr>> added;
    std::unordered_map<const VarAssignment*, std::vector<const ModelDeclaration*>> holders;
    std::set<std::pair<const VarAssignment*, const ModelDeclaration*>> held;

    // `scope` holds the attributes the line's segments pass through: the
    // first `passed` of them lead to the block's attribute.
    void add(const VarAssignment* block, const VarAssignPtr& line, const std::vector<const VarAssignment*>& scope,
             std::size_t passed) {
        auto [entry, is_new] = added.try_emplace(block);
        if (is_new) order.push_back(block);
        entry->second.push_back(line);
        for (std::size_t i = 0; i < passed; ++i) {
            const TypePtr type = scope[i] ? scope[i]->getType() : nullptr;
            const ModelDeclPtr holder = type ? type->asModelDeclaration() : nullptr;
            if (holder && held.emplace(block, holder.get()).second) holders[block].push_back(holder.get());
        }
    }

    // Set for a trait: analysis binds no left-hand declarations in a trait's
    // own body, so the attributes a line there names are looked up.
    ModelDeclaration* trait = nullptr;

    // The attributes the segments of `line` name, from the trait or from the
    // type of the block holding the line; a declaring line's last segment is
    // the line itself. Stops at the first segment not found.
    const std::vector<VarAssignPtr>& lookUp(const VarAssignment& line, const std::vector<const VarAssignment*>& scope,
                                            std::vector<VarAssignPtr>& named) const {
        TokenVector& segments = const_cast<VarAssignment&>(line).getSegments();
        const std::size_t count = declaresByIs(line) && !segments.empty() ? segments.size() - 1 : segments.size();
        const auto modelOf = [](const VarAssignment* attribute) -> ModelDeclaration* {
            const TypePtr type = attribute ? attribute->getType() : nullptr;
            return type ? type->asModelDeclaration().get() : nullptr;
        };
        ModelDeclaration* from = scope.empty() ? trait : modelOf(scope.back());
        for (std::size_t i = 0; from && i < count; ++i) {
            // The whole path from where the line stands, else the next segment in the type of the last one found.
            VarAssignPtr found = from->lookupDeclarationFromSegments(segments, 0, i);
            if (!found && i > 0) {
                ModelDeclaration* step = modelOf(named.back().get());
                found = step ? step->lookupDeclarationFromSegments(segments, i, i) : nullptr;
            }
            if (!found) break;
            named.push_back(found);
        }
        return named;
    }

    // `scope` holds the attributes, from the model down, whose blocks hold
    // `line`: empty for a model's own member.
    void collect(const VarAssignPtr& line, std::vector<const VarAssignment*>& scope) {
        const std::size_t length = line->compactSegments().size();
        std::vector<VarAssignPtr> looked_up;
        const std::vector<VarAssignPtr>& named = trait && line->getLhsDeclarations().empty()
                                                     ? lookUp(*line, scope, looked_up)
                                                     : line->getLhsDeclarations();
        const std::size_t depth = scope.size();
        for (std::size_t i = 0; i + 1 < length && i < named.size(); ++i) scope.push_back(named[i].get());
        if (declaresByIs(*line)) {
            if (length > 1 && named.size() + 1 >= length && named[length - 2]) {
                add(named[length - 2].get(), line, scope, scope.size() - 1);
            } else if (length == 1 && depth > 0 && scope.back()) {
                add(scope.back(), line, scope, depth - 1);
            }
        }
        // The nested lines of a line that declares nothing add to the block of what it names.
        scope.push_back(line->hasDeclaredType() ? line.get() : named.empty() ? nullptr : named.back().get());
        for (const VarAssignPtr& nested : line->getNestedAssignments()) {
            if (nested) collect(nested, scope);
        }
        scope.resize(depth);
    }
};

MemberClashMemo::MemberClashMemo() = default;
MemberClashMemo::~MemberClashMemo() = default;
MemberClashMemo::MemberClashMemo(MemberClashMemo&&) noexcept = default;
MemberClashMemo& MemberClashMemo::operator=(MemberClashMemo&&) noexcept = default;

bool declaresMember(const NodePtr& member, const std::string& name) {
    if (const MethodDeclPtr method = member ? member->asMethodDeclaration() : nullptr) {
        return method->getName() == name;
    }
    const VarAssignPtr assignment = member ? member->asVarAssignment() : nullptr;
    if (!assignment || !declaresByIs(*assignment)) return false;
    const auto& segments = assignment->compactSegments();
    return !segments.empty() && segments.back().lexeme == name;
}

const MemberClashMemo::Chain& MemberClashMemo::chainOf(const ModelDeclaration* model, const MemberKind& kind,
                                                       const std::string& old_name_with_path) {
    if (const auto known = chains.find(model); known != chains.end()) return known->second;
    // Up the extends chain to a link already known, to its end, or to a link
    // met twice (a cyclic chain is an error analysis reports).
    std::vector<const ModelDeclaration*> path;
    std::vector<Chain> own;
    std::unordered_map<const ModelDeclaration*, std::size_t> index;
    const ModelDeclaration* link = model;
    while (link && !chains.count(link) && index.emplace(link, path.size()).second) {
        path.push_back(link);
        own.push_back(ownOf(link, kind, old_name_with_path));
        link = link->getExtends().get();
    }
    std::size_t end = path.size();
    if (link && !chains.count(link)) {
        // Every link of a cycle has the whole cycle for its chain, starting with itself.
        const std::size_t start = index.at(link);
        const Node* named_renamed = nullptr;
        for (std::size_t k = start; k < end; ++k) {
            if (own[k].named_renamed) named_renamed = own[k].named_renamed;
        }
        Chain around;
        for (int round = 0; round < 2; ++round) {
            for (std::size_t k = end; k-- > start;) {
                around = joined(own[k], around);
                around.named_renamed = named_renamed;
                if (round == 1) chains[path[k]] = around;
            }
        }
        end = start;
    }
    for (std::size_t k = end; k-- > 0;) {
        const ModelDeclaration* next = k + 1 < path.size() ? path[k + 1] : link;
        const auto above = next ? chains.find(next) : chains.end();
        chains[path[k]] = above != chains.end() ? joined(own[k], above->second) : own[k];
    }
    return chains.at(model);
}

namespace {

// The last name of a member path.
std::string lastName(const std::string& path) { return path.substr(path.rfind('.') + 1); }

// Members of the kind under the old name that the rename is not given.
MemberKind sharingKind(const MemberKind& kind, const std::string& old_name_with_path) {
    return MemberKind{kind.is_renamed,
                      [is_renamed = kind.is_renamed, old = lastName(old_name_with_path)](const NodePtr& member) {
                          return !is_renamed(member) && declaresMember(member, old);
                      }};
}

}  // namespace

const MemberClashMemo::Chain& MemberClashMemo::havingOf(const ModelDeclaration* model, const MemberKind& kind,
                                                        const std::string& old_name_with_path) {
    return takenOnOf(having, model, kind, old_name_with_path);
}

const MemberClashMemo::Chain& MemberClashMemo::sharingOf(const ModelDeclaration* model, const MemberKind& kind,
                                                         const std::string& old_name_with_path) {
    return takenOnOf(sharing, model, sharingKind(kind, old_name_with_path), old_name_with_path);
}

const MemberClashMemo::Chain& MemberClashMemo::takenOnOf(std::unordered_map<const ModelDeclaration*, Chain>& having,
                                                         const ModelDeclaration* model, const MemberKind& kind,
                                                         const std::string& old_name_with_path) {
    if (const auto known = having.find(model); known != having.end()) return known->second;
    // The models a model takes on, in the order a lookup asks them: its
    // traits, then its base.
    const auto takenOn = [](const ModelDeclaration* link) {
        ModelDeclaration* declaration = const_cast<ModelDeclaration*>(link);
        std::vector<const ModelDeclaration*> taken;
        for (const TraitImplPtr& trait : declaration->getTraits()) {
            if (const ModelDeclPtr trait_model = trait ? trait->getTraitModel() : nullptr) {
                taken.push_back(trait_model.get());
            }
        }
        if (const ModelDeclPtr base = declaration->getExtends()) taken.push_back(base.get());
        return taken;
    };
    // Each model after the models it takes on, by a stack of (model, taken on
    // done); a model met again while open (a cycle, which analysis reports)
    // adds nothing a second time.
    std::unordered_set<const ModelDeclaration*> open;
    std::vector<std::pair<const ModelDeclaration*, bool>> pending{{model, false}};
    while (!pending.empty()) {
        const auto [link, done] = pending.back();
        pending.pop_back();
        if (!done) {
            if (having.count(link) || !open.insert(link).second) continue;
            pending.emplace_back(link, true);
            for (const ModelDeclaration* taken : takenOn(link)) {
                if (!having.count(taken) && !open.count(taken)) pending.emplace_back(taken, false);
            }
            continue;
        }
        Chain chain = ownOf(link, kind, old_name_with_path);
        for (const ModelDeclaration* taken : takenOn(link)) {
            if (const auto above = having.find(taken); above != having.end()) chain = joined(chain, above->second);
        }
        open.erase(link);
        having.emplace(link, chain);
    }
    return having.at(model);
}

namespace {

void refuseChain(const MemberClashMemo::Chain& chain, const std::string& old_name_with_path,
                 const std::string& new_name, const char* change = " would take the name of ") {
    // The renamed member the chain holds: the declaration named by the
    // caller where the chain holds it, else the first.
    const Node* renamed = chain.named_renamed ? chain.named_renamed : chain.first_renamed;
    if (!renamed || !chain.named) return;
    const std::string renamed_at = declarationPlace(renamed);
    throw std::invalid_argument("Cannot rename " + writtenName(old_name_with_path) + " to " + writtenName(new_name) +
                                ": " + describeDeclaration(renamed) +
                                (renamed_at.empty() ? std::string() : " at " + renamed_at) + change +
                                describeDeclaration(chain.named) + " declared at " + declarationPlace(chain.named));
}

}  // namespace

void refuseMemberClash(const ModelDeclPtr& model, const MemberKind& kind, const std::string& old_name_with_path,
                       const std::string& new_name, MemberClashMemo& memo) {
    refuseChain(memo.chainOf(model.get(), kind, old_name_with_path), old_name_with_path, new_name);
}

void refuseAddedMemberClash(const ModelDeclPtr& model, const MemberKind& kind, const std::string& old_name_with_path,
                            const std::string& new_name, MemberClashMemo& memo) {
    const MemberClashMemo::AddedLines& blocks = memo.linesOf(model.get());
    const MemberKind sharing = sharingKind(kind, old_name_with_path);
    for (const VarAssignment* block : blocks.order) {
        const TypePtr type = block->getType();
        const ModelDeclPtr declared = type ? type->asModelDeclaration() : nullptr;
        // What the models on the way to the block add to it comes with it:
        // the model's extends chain, the models holding the attribute on the
        // way and theirs, and the model declaring the attribute.
        std::vector<const ModelDeclaration*> adding{model.get()};
        if (const auto holders = blocks.holders.find(block); holders != blocks.holders.end()) {
            adding.insert(adding.end(), holders->second.begin(), holders->second.end());
        }
        if (const ModelDeclPtr owner = block->getOwningModel()) adding.push_back(owner.get());
        const auto addedBy = [&](const MemberKind& which, bool is_sharing) {
            MemberClashMemo::Chain lines;
            for (const ModelDeclaration* adder : adding) {
                lines = joined(lines, memo.blockChainOf(adder, block, which, old_name_with_path, is_sharing));
            }
            return lines;
        };
        // A pair of members only the type has is the type's own matter.
        const MemberClashMemo::Chain own = addedBy(kind, false);
        if (own.first_renamed || own.named) {
            refuseChain(declared ? joined(own, memo.havingOf(declared.get(), kind, old_name_with_path)) : own,
                        old_name_with_path, new_name, " would take the name of ");
        }
        const MemberClashMemo::Chain shared = addedBy(sharing, true);
        if (shared.first_renamed || shared.named) {
            refuseChain(declared ? joined(shared, memo.sharingOf(declared.get(), kind, old_name_with_path)) : shared,
                        old_name_with_path, new_name, " would stop sharing its name with ");
        }
    }
}

const MemberClashMemo::AddedLines& MemberClashMemo::linesOf(const ModelDeclaration* model) {
    std::unique_ptr<AddedLines>& lines = added[model];
    if (!lines) {
        lines = std::make_unique<AddedLines>();
        if (model->isTrait()) lines->trait = const_cast<ModelDeclaration*>(model);
        if (!lookups) lookups = std::make_unique<ModelDeclaration::LookupMemo>(ModelDeclaration::LookupMemo::Kept{});
        ModelDeclaration::LookupMemo::Use in_use(*lookups);
        std::vector<const VarAssignment*> scope;
        for (const NodePtr& member : const_cast<ModelDeclaration*>(model)->getMembers()) {
            if (const VarAssignPtr line = member ? member->asVarAssignment() : nullptr) lines->collect(line, scope);
        }
    }
    return *lines;
}

// A map from the attribute of a block to what lines add to it, shared by a
// model and the models extending it: a model's map is its base's with its
// own blocks put in, copying only the nodes on the way to each, so that a
// chain of any depth costs its length, whatever blocks its levels add to.
class MemberClashMemo::BlockMap {
public:
    const Chain* find(const VarAssignment* key) const {
        const std::uint64_t hash = hashOf(key);
        for (const Node *node = root.get(), *next = nullptr; node; node = next) {
            const Slot& slot = node->slots[hash >> node->shift & 15];
            if (slot.key == key) return &slot.value;
            next = slot.child.get();
        }
        return nullptr;
    }

    BlockMap with(const VarAssignment* key, const Chain& value) const {
        BlockMap map;
        map.root = put(root, 60, key, hashOf(key), value);
        return map;
    }

private:
    struct Node;
    struct Slot {
        const VarAssignment* key = nullptr;
        Chain value;
        std::shared_ptr<const Node> child;
    };
    struct Node {
        int shift = 60;
        std::array<Slot, 16> slots;
    };

    // Pointers differ, so their odd multiples do: at most sixteen levels.
    static std::uint64_t hashOf(const VarAssignment* key) {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ULL;
    }

    static std::shared_ptr<const Node> put(const std::shared_ptr<const Node>& from, int shift, const VarAssignment* key,
                                           std::uint64_t hash, const Chain& value) {
        auto node = from ? std::make_shared<Node>(*from) : std::make_shared<Node>();
        node->shift = shift;
        Slot& slot = node->slots[hash >> shift & 15];
        if (slot.key == key || (!slot.key && !slot.child)) {
            slot.key = key;
            slot.value = value;
        } else if (slot.child) {
            slot.child = put(slot.child, shift - 4, key, hash, value);
        } else {
            // Another key holds the slot: it moves one level down (two keys
            // never share every bit of their hashes, so this stops).
            slot.child = put(nullptr, shift - 4, slot.key, hashOf(slot.key), slot.value);
            slot.key = nullptr;
            slot.child = put(slot.child, shift - 4, key, hash, value);
        }
        return node;
    }

    std::shared_ptr<const Node> root;
};

MemberClashMemo::Chain MemberClashMemo::blockChainOf(const ModelDeclaration* model, const VarAssignment* block,
                                                     const MemberKind& kind, const std::string& old_name_with_path,
                                                     bool is_sharing) {
    auto& known = block_maps[is_sharing ? 1 : 0];
    if (!known.count(model)) {
        // Up the extends chain to a link already known, to its end, or to a
        // link met twice (a cyclic chain is an error analysis reports).
        std::vector<const ModelDeclaration*> path;
        std::unordered_set<const ModelDeclaration*> seen;
        const ModelDeclaration* link = model;
        while (link && !known.count(link) && seen.insert(link).second) {
            path.push_back(link);
            link = link->getExtends().get();
        }
        const auto top = link ? known.find(link) : known.end();
        std::shared_ptr<const BlockMap> above = top != known.end() ? top->second : std::make_shared<const BlockMap>();
        for (std::size_t k = path.size(); k-- > 0;) {
            // Only the blocks where the lines hold a member of the kind change the map.
            std::shared_ptr<const BlockMap> map = above;
            const AddedLines& lines = linesOf(path[k]);
            for (const VarAssignment* added_to : lines.order) {
                const Chain own = ownOfMembers(lines.added.at(added_to), kind, old_name_with_path, true);
                if (!own.first_renamed && !own.named) continue;
                const Chain* inherited = above->find(added_to);
                map = std::make_shared<const BlockMap>(map->with(added_to, inherited ? joined(own, *inherited) : own));
            }
            known.emplace(path[k], map);
            above = map;
        }
    }
    const Chain* chain = known.at(model)->find(block);
    return chain ? *chain : Chain{};
}

}  // namespace Kelvo::Refactor
