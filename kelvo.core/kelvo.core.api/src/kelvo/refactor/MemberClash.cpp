#include "kelvo/refactor/MemberClash.h"

#include "kelvo/refactor/Declarations.h"

#include <kelvo/ModelDeclaration.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace Kelvo::Refactor {

namespace {

// The model and the models it extends, each once (a cyclic chain is an error
// analysis reports, and must not make this loop).
std::vector<ModelDeclPtr> chainOf(const ModelDeclPtr& model) {
    std::vector<ModelDeclPtr> chain;
    for (ModelDeclPtr link = model; link && std::find(chain.begin(), chain.end(), link) == chain.end();
         link = link->getExtends()) {
        chain.push_back(link);
    }
    return chain;
}

}  // namespace

void refuseMemberClash(const ModelDeclPtr& model, const MemberKind& kind, const std::string& old_name_with_path,
                       const std::string& new_name) {
    const std::vector<ModelDeclPtr> chain = chainOf(model);
    // The renamed member the chain holds: the declaration named by the
    // caller where the chain holds it, else the first.
    NodePtr renamed;
    for (const ModelDeclPtr& link : chain) {
        for (const NodePtr& member : link->getMembers()) {
            if (!member || !kind.is_renamed(member)) continue;
            if (!renamed || declarationName(member.get()) == old_name_with_path) renamed = member;
        }
    }
    if (!renamed) return;
    for (const ModelDeclPtr& link : chain) {
        for (const NodePtr& member : link->getMembers()) {
            if (!member || !kind.is_named(member) || kind.is_renamed(member)) continue;
            const std::string renamed_at = declarationPlace(renamed.get());
            throw std::invalid_argument(
                "Cannot rename " + old_name_with_path + " to " + new_name + ": " + describeDeclaration(renamed.get()) +
                (renamed_at.empty() ? std::string() : " at " + renamed_at) + " would take the name of " +
                describeDeclaration(member.get()) + " declared at " + declarationPlace(member.get()));
        }
    }
}

}  // namespace Kelvo::Refactor
