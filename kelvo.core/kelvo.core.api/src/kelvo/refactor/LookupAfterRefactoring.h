#pragma once

// What a written name will name once a refactoring's operations are applied.
// A reference that keeps a short form may then reach a same-named member that
// the refactoring brings closer, or a renamed or moved member may take the
// form of a reference to another one. The documents' members are offered
// again as analysis offers them, under the names and namespaces they will
// have, and every candidate form of a reference is looked up among them.
//
// Among several members a form reaches, analysis picks by document order,
// and the editor decides where a moved document lands in that order. A form
// counts as reaching a member only when the member wins wherever the moved
// documents land.

#include <kelvo/Node.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo::Refactor {

class LookupAfterRefactoring {
public:
    // The namespace and the name a document member (a model, or an
    // assignment at document level) has after the refactoring.
    struct Placed {
        std::vector<std::string> ns;
        std::string name;
    };
    // Where the refactoring puts a member, given its declaring document and
    // its name now; nothing for a member that stays as it is.
    using PlaceMember =
        std::function<std::optional<Placed>(const NodePtr& member, const DocPtr& document, const std::string& name)>;

    // `documents`: every document the refactoring is worked out against.
    // Throws std::invalid_argument when a member the refactoring renames or
    // moves would have the qualified name of another member.
    LookupAfterRefactoring(const std::vector<DocPtr>& documents, const PlaceMember& place);

    // Whether the written `form` (namespace segments, then a name), in
    // `document` whose namespace will be `from_ns`, will name `member`. A
    // member of a document left out of them is judged by its form alone,
    // and a form that a member of such a document already takes counts as taken.
    // `named_now`: the caller looked the form up in `document` and found
    // `member`, which is not asked again.
    bool reaches(const DocPtr& document, const std::vector<std::string>& from_ns, const std::vector<std::string>& form,
                 const NodePtr& member, bool named_now = false) const;

    // The segments to write for `member` from `document`: the last
    // `preferred` namespace segments and the name when that form reaches it,
    // else the fully qualified form, else the longest shorter form that does.
    // Throws std::invalid_argument when no form reaches the member, saying
    // where the reference stands.
    std::vector<std::string> formFor(const DocPtr& document, const std::vector<std::string>& from_ns,
                                     const NodePtr& member, std::size_t preferred, const Token& at) const;

    // The place `member` will have; its current one for a member of a
    // document left out of them.
    Placed placeOf(const NodePtr& member) const;

    // Whether a member the refactoring renames or moves will be called
    // `name`: a reference whose own member and document stay where they are
    // can name something else only then.
    bool mayTake(const std::string& name) const { return changed_names.count(name) > 0; }

private:
    struct Offer {
        const Node* member;
        // The namespace it is offered from: its document's, or its place in `places`.
        const std::vector<std::string>* ns;
        // Whether the member's document moves: its place in document order is then unknown.
        bool moves;
    };
    bool isGiven(const NodePtr& member) const;
    // Whether `member` is the one analysis will pick for `key` from `from_ns`
    // among the given documents, wherever the moved documents land; no
    // member at all when `member` is null.
    bool picks(const std::vector<std::string>& from_ns, const std::vector<std::string>& key,
               const NodePtr& member) const;
    // The offers analysis chooses among for `form` from `from_ns`, and the
    // one it takes from them (null when there is none).
    std::pair<std::vector<const Offer*>, const Offer*> choice(const std::vector<std::string>& from_ns,
                                                              const std::vector<std::string>& form) const;
    void refuseClashes(const std::vector<std::pair<const Node*, std::string>>& changed) const;

    // The offers by name, in document order, then member order.
    std::unordered_map<std::string, std::vector<Offer>> offers;
    // The positions in `offers` of each name's offers, by the number of the
    // namespace they are offered from: a form is looked up in the few
    // namespaces it can reach, not among every member of its name.
    std::unordered_map<std::string, std::unordered_map<std::size_t, std::vector<std::size_t>>> offered_from;
    // Every leading part of an offered namespace, numbered (the empty one is
    // 0): the number of a part followed by a segment is found under the
    // part's number and the segment, so that the namespaces a form reaches
    // from a deep one are found a segment at a time, not each spelt whole.
    // Keyed by the part's number and the segment, found without spelling
    // either out: a form from a deep namespace tries a step per segment.
    struct Step {
        std::size_t part;
        std::string segment;
    };
    struct StepView {
        std::size_t part;
        std::string_view segment;
    };
    struct StepHash {
        using is_transparent = void;
        std::size_t operator()(const StepView& step) const {
            return std::hash<std::string_view>{}(step.segment) ^
                   (step.part * static_cast<std::size_t>(0x9E3779B97F4A7C15ULL));
        }
        std::size_t operator()(const Step& step) const { return (*this)(StepView{step.part, step.segment}); }
    };
    struct StepEqual {
        using is_transparent = void;
        template <typename One, typename Other>
        bool operator()(const One& one, const Other& other) const {
            return one.part == other.part && std::string_view(one.segment) == std::string_view(other.segment);
        }
    };
    std::unordered_map<Step, std::size_t, StepHash, StepEqual> namespace_parts;
    // The number of the part `part` followed by `segment`; nullopt when no
    // offered namespace begins so.
    std::optional<std::size_t> partAfter(std::size_t part, const std::string& segment) const;
    std::size_t numberNamespace(const std::vector<std::string>& ns);
    // The members the refactoring renames or moves (node-based, so offers may point into it).
    std::unordered_map<const Node*, Placed> places;
    std::unordered_set<const Node*> given_documents;
    std::unordered_set<std::string> changed_names;
    // The forms found, by member, document namespace, namespace written in and preferred depth.
    mutable std::unordered_map<std::string, std::vector<std::string>> forms;
};

// The written form of a member: the last `depth` segments of its namespace,
// then its name.
std::vector<std::string> formOf(const LookupAfterRefactoring::Placed& place, std::size_t depth);

// The names of a written path, without brackets.
std::vector<std::string> formWritten(const TokenVector& path);

// The position of the name in a written path (before any brackets); 0 for an empty path.
std::size_t nameIndexOf(const TokenVector& path);

}  // namespace Kelvo::Refactor
