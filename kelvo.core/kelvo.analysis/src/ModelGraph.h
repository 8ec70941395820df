#pragma once

#include "PointerTable.h"

#include <cstddef>
#include <vector>

namespace Kelvo {
class Document;
class ModelDeclaration;

namespace detail {

// Finds whether a model reaches itself through the edges to its nested models
// and its base model, starting from the document-level models of each
// document handed over. A model met once is not walked again, so every
// model's members are read once however the documents are handed over; a
// cycle is found whatever the order, as it is reached from its own models.
class ModelCycleFinder {
public:
    // Walks from every document-level model of `document` not met yet.
    void addRootsOf(Document& document);
    bool cycleFound() const { return cycle_found; }

private:
    enum class VisitState : unsigned char { Open, Done };
    // A model on the depth-first stack, with how far its successors are
    // taken: its nested models in member order, then its base model.
    struct Frame {
        ModelDeclaration* model;
        std::size_t member_at = 0;
        bool base_taken = false;
    };
    static ModelDeclaration* nextSuccessor(Frame& frame);
    bool noCycleReachedFrom(ModelDeclaration* root);

    // The table grows with the models met: room for every member would cost
    // more memory than the walk saves.
    PointerTable<ModelDeclaration, VisitState> state;
    std::vector<Frame> stack;
    bool cycle_found = false;
};

}  // namespace detail
}  // namespace Kelvo
