#pragma once

#include <kelvo/ModelDeclaration.h>
#include <kelvo/Node.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace Kelvo::Refactor {

// Members of one kind: `is_renamed` tells the member a rename is given (its
// declaration or a line that narrows it), `is_named` a member of that kind
// that is called by the new name.
struct MemberKind {
    std::function<bool(const NodePtr&)> is_renamed;
    std::function<bool(const NodePtr&)> is_named;
};

// Whether `member` declares an attribute or a method called `name`: the
// two share the names of a model.
bool declaresMember(const NodePtr& member, const std::string& name);

// What the extends chains of the models met so far hold, for one kind of
// member: a chain shared by many models (every level of a deep inheritance)
// is walked once, not once per model.
class MemberClashMemo {
public:
    MemberClashMemo();
    ~MemberClashMemo();
    MemberClashMemo(MemberClashMemo&&) noexcept;
    MemberClashMemo& operator=(MemberClashMemo&&) noexcept;

    // The lines of one model that add members to the blocks of attributes,
    // by attribute.
    struct AddedLines;

    struct Chain {
        // The first member of the chain the rename is given.
        const Node* first_renamed = nullptr;
        // The last of them that is the declaration the caller named.
        const Node* named_renamed = nullptr;
        // The first other member of the kind under the new name.
        const Node* named = nullptr;
    };

    // `old_name_with_path` is the caller's name of the renamed member: the
    // same for every call on one memo.
    const Chain& chainOf(const ModelDeclaration* model, const MemberKind& kind, const std::string& old_name_with_path);

    // The same over every model whose members `model` has: its extends chain,
    // the traits each of them takes on, and the traits those extend.
    const Chain& havingOf(const ModelDeclaration* model, const MemberKind& kind, const std::string& old_name_with_path);
    // The same with `named` another member of the kind under the old name.
    const Chain& sharingOf(const ModelDeclaration* model, const MemberKind& kind,
                           const std::string& old_name_with_path);

private:
    // The chain over every model `model` takes on, at any remove, kept in `having`.
    static const Chain& takenOnOf(std::unordered_map<const ModelDeclaration*, Chain>& having,
                                  const ModelDeclaration* model, const MemberKind& kind,
                                  const std::string& old_name_with_path);

    std::unordered_map<const ModelDeclaration*, Chain> chains;
    std::unordered_map<const ModelDeclaration*, Chain> having;
    std::unordered_map<const ModelDeclaration*, Chain> sharing;
    std::unordered_map<const ModelDeclaration*, std::unique_ptr<AddedLines>> added;
    // What the lines' paths name along chains, kept from one model's lines
    // to the next: the lines of a long chain of traits each look down it.
    std::unique_ptr<ModelDeclaration::LookupMemo> lookups;
    // What the lines of a model and the models it extends add to the blocks
    // of attributes, by model: for the kind, then for the members sharing
    // the old name.
    class BlockMap;
    std::unordered_map<const ModelDeclaration*, std::shared_ptr<const BlockMap>> block_maps[2];

    // The lines of one model that add members to blocks, collected once.
    const AddedLines& linesOf(const ModelDeclaration* model);
    // The members of the kind that `model`'s extends chain adds to `block`.
    Chain blockChainOf(const ModelDeclaration* model, const VarAssignment* block, const MemberKind& kind,
                       const std::string& old_name_with_path, bool is_sharing);

    friend void refuseAddedMemberClash(const ModelDeclPtr&, const MemberKind&, const std::string&, const std::string&,
                                       MemberClashMemo&);
};

// Throws std::invalid_argument when `model` or a model it extends declares
// the renamed member while one of them also has another member of its kind
// under `new_name`: uses of the member, looked up from the model down its
// extends chain, would find the other one, or the name would be declared twice.
void refuseMemberClash(const ModelDeclPtr& model, const MemberKind& kind, const std::string& old_name_with_path,
                       const std::string& new_name, MemberClashMemo& memo);

// The same for the attributes a model's members declare: an attribute whose
// nested block, or a dotted line, declares new members on top of the model
// it is declared with is a model of its own that extends that type: its
// members clash with those the type has, its traits' included, and with
// those the model declaring the attribute adds to it (a block on an
// attribute of the attribute's type, or of a base, reaches that one). A
// block's member that shares its name with one of these now may not stop.
void refuseAddedMemberClash(const ModelDeclPtr& model, const MemberKind& kind, const std::string& old_name_with_path,
                            const std::string& new_name, MemberClashMemo& memo);

}  // namespace Kelvo::Refactor
