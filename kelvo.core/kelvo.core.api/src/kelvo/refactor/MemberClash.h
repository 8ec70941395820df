#pragma once

#include <kelvo/Node.h>

#include <functional>
#include <string>

namespace Kelvo::Refactor {

// Members of one kind: `is_renamed` tells the member a rename is given (its
// declaration or a line that narrows it), `is_named` a member of that kind
// that is called by the new name.
struct MemberKind {
    std::function<bool(const NodePtr&)> is_renamed;
    std::function<bool(const NodePtr&)> is_named;
};

// Throws std::invalid_argument when `model` or a model it extends declares
// the renamed member while one of them also has another member of its kind
// under `new_name`: uses of the member, looked up from the model down its
// extends chain, would find the other one, or the name would be declared twice.
void refuseMemberClash(const ModelDeclPtr& model, const MemberKind& kind, const std::string& old_name_with_path,
                       const std::string& new_name);

}  // namespace Kelvo::Refactor
