#pragma once

#include <kelvo/ErrorReporter.h>
#include <kelvo/Node.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Kelvo {

// Expands every valid trait implementation of a model that is not a trait:
// builds the chain of implementations for the trait's base traits and copies
// the trait's members and annotations into each of them. A base-trait chain
// that runs in a circle is reported once and its traits are marked invalid.
class BindTraitsVisitor : public NodeVisitor {
public:
    explicit BindTraitsVisitor(std::shared_ptr<ErrorReporter> reporter);
    // Takers in the `quiet` documents (of bundles the loaded model's bundle
    // does not reach) are expanded without a report and leave the traits they
    // take valid: what they find is no fault of the load, and must not change
    // what the takers of the reached bundles see.
    BindTraitsVisitor(std::shared_ptr<ErrorReporter> reporter, std::unordered_set<Document const*> quiet);
    ~BindTraitsVisitor() override;

    void visitDocument(DocPtr const& node) override;
    void visitModelDeclaration(ModelDeclPtr const& node) override;
    void visitTraitImpl(TraitImplPtr const& node) override;

    // `chain` holds the trait models met so far on this implementation's base
    // chain, in the order they were met.
    void bindTraitImpl(TraitImplPtr const& impl, std::vector<ModelDeclPtr>& chain);
    // The namespaced names of the traits on the chain joined with ", "; marks
    // each of them invalid.
    static std::string cyclicNodesAsString(std::vector<ModelDeclPtr> const& chain);

private:
    // The base chain of a trait: its models up to the last one, or up to
    // the first one met again (then `repeated`).
    struct TraitWalk {
        std::vector<ModelDeclPtr> models;
        ModelDeclPtr repeated;
    };
    // The walk from `trait`, made once for all the takers of a pass: no base
    // changes while the pass runs.
    TraitWalk const& walkFrom(ModelDeclPtr const& trait);

    std::shared_ptr<ErrorReporter> reporter;
    std::unordered_set<Document const*> quiet_documents;
    bool quiet = false;
    std::unordered_map<ModelDeclaration const*, TraitWalk> walks;
};

}  // namespace Kelvo
