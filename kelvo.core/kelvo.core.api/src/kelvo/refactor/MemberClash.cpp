#include "kelvo/refactor/MemberClash.h"

#include "kelvo/refactor/RefactorSpans.h"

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
    const bool declares_renamed = std::any_of(chain.begin(), chain.end(), [&kind](const ModelDeclPtr& link) {
        const auto& members = link->getMembers();
        return std::any_of(members.begin(), members.end(), kind.is_renamed);
    });
    if (!declares_renamed) return;
    for (const ModelDeclPtr& link : chain) {
        for (const NodePtr& member : link->getMembers()) {
            if (!member || !kind.is_named(member) || kind.is_renamed(member)) continue;
            throw std::invalid_argument("Cannot rename " + old_name_with_path + " to " + new_name + ": " +
                                        qualifiedName(*link) + "." + new_name + " already has that name");
        }
    }
}

}  // namespace Kelvo::Refactor
