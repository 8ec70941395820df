#include "kelvo/refactor/KnownDocuments.h"

#include "kelvo/refactor/ExpressionNames.h"

#include <kelvo/Document.h>
#include <kelvo/NamespaceIndex.h>

#include <unordered_set>

namespace Kelvo::Refactor {

std::vector<DocPtr> knownDocuments(const std::vector<DocPtr>& documents) {
    std::vector<DocPtr> known;
    std::unordered_set<const Document*> seen;
    std::unordered_set<const NamespaceIndex*> indexes;
    const auto add = [&](const DocPtr& document) {
        if (document && seen.insert(document.get()).second) known.push_back(document);
    };
    for (const DocPtr& document : documents) {
        if (!document) continue;
        const auto index = document->nsIndex();
        if (!index) {
            add(document);
            continue;
        }
        // A document sharing an index already walked is known all the same,
        // whether or not it offers a member.
        if (!indexes.insert(index.get()).second) {
            add(document);
            continue;
        }
        index->forEachOffer(
            [&](const NodePtr& member, const std::vector<std::string>&) { add(declaringDocument(member)); });
        // A document that offers no named member (imports alone) is still known.
        add(document);
    }
    return known;
}

}  // namespace Kelvo::Refactor
