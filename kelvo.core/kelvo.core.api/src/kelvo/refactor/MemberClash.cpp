#include "kelvo/refactor/MemberClash.h"

#include "kelvo/refactor/RefactorSpans.h"

#include <kelvo/ModelDeclaration.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace Kelvo::Refactor {

namespace {

// What a model's own members hold.
MemberClashMemo::Chain ownOf(const ModelDeclaration* model, const MemberKind& kind) {
    MemberClashMemo::Chain own;
    for (const NodePtr& member : const_cast<ModelDeclaration*>(model)->getMembers()) {
        if (!member) continue;
        const bool renamed = kind.is_renamed(member);
        own.declares_renamed = own.declares_renamed || renamed;
        if (!own.named && !renamed && kind.is_named(member)) own.named = model;
    }
    return own;
}

}  // namespace

const MemberClashMemo::Chain& MemberClashMemo::chainOf(const ModelDeclaration* model, const MemberKind& kind) {
    if (const auto known = chains.find(model); known != chains.end()) return known->second;
    // Up the extends chain to a link already known, to its end, or to a link
    // met twice (a cyclic chain is an error analysis reports).
    std::vector<const ModelDeclaration*> path;
    std::vector<Chain> own;
    std::unordered_map<const ModelDeclaration*, std::size_t> index;
    const ModelDeclaration* link = model;
    while (link && !chains.count(link) && index.emplace(link, path.size()).second) {
        path.push_back(link);
        own.push_back(ownOf(link, kind));
        link = link->getExtends().get();
    }
    std::size_t end = path.size();
    if (link && !chains.count(link)) {
        // Every link of a cycle has the whole cycle for its chain, starting with itself.
        const std::size_t start = index.at(link);
        bool declares = false;
        for (std::size_t k = start; k < end; ++k) declares = declares || own[k].declares_renamed;
        const ModelDeclaration* named = nullptr;
        for (int round = 0; round < 2; ++round) {
            for (std::size_t k = end; k-- > start;) {
                if (own[k].named) named = own[k].named;
                if (round == 1) chains[path[k]] = Chain{declares, named};
            }
        }
        end = start;
    }
    for (std::size_t k = end; k-- > 0;) {
        const ModelDeclaration* next = k + 1 < path.size() ? path[k + 1] : link;
        const auto above = next ? chains.find(next) : chains.end();
        Chain chain = own[k];
        if (above != chains.end()) {
            chain.declares_renamed = chain.declares_renamed || above->second.declares_renamed;
            if (!chain.named) chain.named = above->second.named;
        }
        chains[path[k]] = chain;
    }
    return chains.at(model);
}

void refuseMemberClash(const ModelDeclPtr& model, const MemberKind& kind, const std::string& old_name_with_path,
                       const std::string& new_name, MemberClashMemo& memo) {
    const MemberClashMemo::Chain& chain = memo.chainOf(model.get(), kind);
    if (!chain.declares_renamed || !chain.named) return;
    throw std::invalid_argument("Cannot rename " + old_name_with_path + " to " + new_name + ": " +
                                qualifiedName(*chain.named) + "." + new_name + " already has that name");
}

}  // namespace Kelvo::Refactor
