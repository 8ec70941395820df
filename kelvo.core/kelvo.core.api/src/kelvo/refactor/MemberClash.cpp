#include "kelvo/refactor/MemberClash.h"

#include "kelvo/refactor/Declarations.h"

#include <kelvo/ModelDeclaration.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace Kelvo::Refactor {

namespace {

// What a model's own members hold.
MemberClashMemo::Chain ownOf(const ModelDeclaration* model, const MemberKind& kind,
                             const std::string& old_name_with_path) {
    MemberClashMemo::Chain own;
    for (const NodePtr& member : const_cast<ModelDeclaration*>(model)->getMembers()) {
        if (!member) continue;
        if (kind.is_renamed(member)) {
            if (!own.first_renamed) own.first_renamed = member.get();
            if (declarationName(member.get()) == old_name_with_path) own.named_renamed = member.get();
        } else if (!own.named && kind.is_named(member)) {
            own.named = member.get();
        }
    }
    return own;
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

void refuseMemberClash(const ModelDeclPtr& model, const MemberKind& kind, const std::string& old_name_with_path,
                       const std::string& new_name, MemberClashMemo& memo) {
    const MemberClashMemo::Chain& chain = memo.chainOf(model.get(), kind, old_name_with_path);
    // The renamed member the chain holds: the declaration named by the
    // caller where the chain holds it, else the first.
    const Node* renamed = chain.named_renamed ? chain.named_renamed : chain.first_renamed;
    if (!renamed || !chain.named) return;
    const std::string renamed_at = declarationPlace(renamed);
    throw std::invalid_argument(
        "Cannot rename " + old_name_with_path + " to " + new_name + ": " + describeDeclaration(renamed) +
        (renamed_at.empty() ? std::string() : " at " + renamed_at) + " would take the name of " +
        describeDeclaration(chain.named) + " declared at " + declarationPlace(chain.named));
}

}  // namespace Kelvo::Refactor
