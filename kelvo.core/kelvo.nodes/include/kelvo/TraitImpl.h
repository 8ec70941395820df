#pragma once

#include <kelvo/CompactToken.h>
#include <kelvo/Node.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Kelvo {

// One trait that a model implements, as named in the model's declaration.
// Analysis binds the trait's model and fills the implementation with copies of
// the trait's members and annotations.
class TraitImpl : public Node, public std::enable_shared_from_this<TraitImpl> {
public:
    explicit TraitImpl(TokenVector const& segments);
    ~TraitImpl() override;

    static TraitImplPtr create(TokenVector const& segments);

    void accept(NodeVisitor& visitor) override;
    // Releases the trait model and the bindings of the copied members and
    // annotations (which stay in place), here and along the extends chain.
    void unbind() override;

    TokenVector& getSegments();
    ModelDeclPtr getTraitModel() const;
    void setTraitModel(ModelDeclPtr trait_model);
    TraitImplPtr getExtends() const;
    void setExtends(TraitImplPtr extends);
    // The implementing model; held without ownership, since that model owns
    // this implementation.
    ModelDeclPtr getOwningModel() const;
    void setOwningModel(ModelDeclPtr owning_model);
    std::vector<AnnotationPtr>& getAnnotations();
    std::vector<NodePtr>& getMembers();
    void appendToAnnotations(AnnotationPtr annotation);
    void appendToMembers(NodePtr member);
    std::string getSourceIdOrDefault() const;
    // A line of the trait (or of a trait it extends) whose copy here was
    // refused: lookups through this implementation find the refused copy,
    // while the trait's line itself stays as written for every other model.
    void refuseWrittenLine(VarAssignment const* line, VarAssignPtr copy);
    // The refused copy of `line`, or `line` itself.
    VarAssignPtr asSeenHere(VarAssignPtr line) const;
    void forgetRefusedLines();
    // A line of the trait (or of a trait up its chain) declaring a member
    // that the implementing model holds already with another type: refused
    // in this taking, it declares nothing here, and lookups through this
    // implementation pass it by to the member's first declaration.
    void refuseDeclaration(VarAssignment const* line) {
        refused_declarations.insert(line);
        detail::traitLinesChanged();
    }
    bool isDeclarationRefused(VarAssignment const* line) const {
        return !refused_declarations.empty() && refused_declarations.count(line) != 0;
    }
    // Whether a base model of the implementing model takes the same trait on:
    // the trait's lines then stand once, where the chain first takes it, and
    // this implementation adds none.
    bool isTakenByABase() const { return taken_by_a_base; }
    void setTakenByABase(bool taken) {
        taken_by_a_base = taken;
        detail::traitLinesChanged();
        stands_for.reset();
        written_between.reset();
    }
#ifndef SWIG
    // Taken by a base, the implementation still stands at this model's level
    // of the walk, for the lines of the base's implementation (the one that
    // stands for itself) that no body met between the two writes: `names`
    // holds the first names of the lines, and "@" before the names of the
    // annotations, those bodies write; their lines stand where the base
    // takes the trait, under those bodies.
    void standFor(TraitImplPtr const& base_impl, std::shared_ptr<std::unordered_set<std::string> const> names) {
        stands_for = base_impl;
        written_between = std::move(names);
    }
    TraitImplPtr standsFor() const { return stands_for.lock(); }
    std::shared_ptr<std::unordered_set<std::string> const> const& writtenBetween() const { return written_between; }
#endif

private:
    friend class ParserImpl;  // hands its paths over in the compact form
    explicit TraitImpl(detail::SegmentList segments);
    void unbindOwn();

    detail::SegmentList segments;
    ModelDeclPtr trait_model;
    TraitImplPtr extends;
    std::vector<AnnotationPtr> annotations;
    std::vector<NodePtr> members;
    std::weak_ptr<ModelDeclaration> owning_model;
    std::unordered_map<VarAssignment const*, VarAssignPtr> refused_lines;
    std::unordered_set<VarAssignment const*> refused_declarations;
    bool taken_by_a_base = false;
    std::weak_ptr<TraitImpl> stands_for;
    std::shared_ptr<std::unordered_set<std::string> const> written_between;
};

}  // namespace Kelvo
