#pragma once

// What a written name will name once a refactoring's operations are applied.
// A reference that keeps a short form may then reach a same-named member that
// the refactoring brings closer, or a renamed or moved member may take the
// form of a reference to another one. The documents' members are offered
// again as analysis offers them, under the names and namespaces they will
// have, and every candidate form of a reference is looked up among them.

#include <kelvo/NamespaceIndex.h>
#include <kelvo/Node.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo::Refactor {

class LookupAfterRefactoring {
public:
    // The namespace and the name a document member (a model, or an
    // assignment at document level) has after the refactoring, given its
    // declaring document and its name now.
    struct Placed {
        std::vector<std::string> ns;
        std::string name;
    };
    using PlaceMember = std::function<Placed(const NodePtr& member, const DocPtr& document, std::string name)>;

    LookupAfterRefactoring(const std::vector<DocPtr>& documents, const PlaceMember& place);

    // Whether the dotted `key`, written in `document` whose namespace will be
    // `from_ns`, will name `member`. A member of a document left out of the
    // list is judged by its form alone, and a form that a member of such a
    // document already takes counts as taken.
    bool reaches(const DocPtr& document, const std::vector<std::string>& from_ns, const std::string& key,
                 const NodePtr& member) const;

    // The segments to write for `member` from `document`: the last
    // `preferred` namespace segments and the name when that form reaches it,
    // else the fully qualified form, else the longest shorter form that does.
    // Throws std::invalid_argument when no form reaches the member, saying
    // where the reference stands.
    std::vector<std::string> formFor(const DocPtr& document, const std::vector<std::string>& from_ns,
                                     const NodePtr& member, std::size_t preferred, const Token& at) const;

    // The place `member` will have; its current one for a member of a
    // document left out of the list.
    Placed placeOf(const NodePtr& member) const;

private:
    bool isGiven(const NodePtr& member) const;

    NamespaceIndex index;
    std::unordered_map<const Node*, Placed> places;
    std::unordered_set<const Node*> given_documents;
};

// The written form of a member: the last `depth` segments of its namespace,
// then its name.
std::vector<std::string> formOf(const LookupAfterRefactoring::Placed& place, std::size_t depth);

}  // namespace Kelvo::Refactor
