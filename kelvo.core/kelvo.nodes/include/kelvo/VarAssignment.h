#pragma once

#include <kelvo/CompactToken.h>
#include <kelvo/Node.h>
#include <kelvo/Token.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kelvo {

// One attribute line of a model body, of a nested block or of a document. With
// `is` it declares the symbol its path names, with `becomes` it gives a symbol
// declared elsewhere a new declared type; without either keyword it gives a
// path a value, nested lines or annotations.
//
// The owning document, owning model and outer assignment are back links up the
// tree and are held without ownership: they answer empty once the node they
// name is gone. The other bindings are owned until `unbind`.
class VarAssignment : public Node, public std::enable_shared_from_this<VarAssignment> {
public:
    static VarAssignPtr create(TokenVector const& segments, Token const& operator_token,
                               TokenVector const& type_segments, std::vector<AnnotationPtr> const& annotations,
                               std::vector<VarAssignPtr> const& nested_assignments, ExprPtr value);
    ~VarAssignment() override;

    void accept(NodeVisitor& visitor) override;
    // Drops every binding of this line and of its annotations, nested lines and value.
    void unbind() override;

    TokenVector& getSegments();
#ifndef SWIG
    // The segments read in place, without building the list above.
    detail::SegmentList const& compactSegments() const { return segments; }
#endif
    TokenVector& getTypeSegments();
#ifndef SWIG
    detail::SegmentList const& compactTypeSegments() const { return type_segments; }
#endif
    Token getOperatorToken() const;
#ifndef SWIG
    // The operator's kind alone, read in place without building its token.
    TokenType operatorType() const { return operator_token.type(); }
#endif
    std::vector<AnnotationPtr>& getAnnotations();
    std::vector<VarAssignPtr>& getNestedAssignments();
    ExprPtr getValue() const;
#ifndef SWIG
    // The value read in place, for checks that do not keep it.
    ExprPtr const& valueRef() const { return value; }
#endif
    void setValue(ExprPtr value);
#ifndef SWIG
    // A line whose value the parser could not read (its error is reported):
    // the member it names was given a value, which is lost.
    bool isValueLost() const { return value_lost; }
    void markValueLost() { value_lost = true; }
    // A lost line read no further than before its colon: the colon is
    // missing, or the path or type before it is broken. What stands as its
    // type may be no type at all (words written without a comment mark), so
    // a type that is not found is not a fault of its own.
    bool isColonMissing() const { return colon_missing; }
    void markColonMissing() { colon_missing = true; }
#endif

    std::vector<VarAssignPtr>& getLhsDeclarations();
    void setLhsDeclarations(std::vector<VarAssignPtr> const& lhs_declarations);
#ifndef SWIG
    // The same, taking over a list the caller is done with.
    void setLhsDeclarations(std::vector<VarAssignPtr>&& lhs_declarations) {
        this->lhs_declarations = std::move(lhs_declarations);
    }
#endif
    TypePtr getType() const;
    void setType(TypePtr type);
    DocPtr getOwningDocument() const;
    void setOwningDocument(DocPtr owning_document);
    ModelDeclPtr getOwningModel() const;
    void setOwningModel(ModelDeclPtr owning_model);
    VarAssignPtr getOuterAssignment() const;
    void setOuterAssignment(VarAssignPtr outer_assignment);

    bool hasDeclaredType() const;
    bool isDocumentLevel() const;
    bool isModelMemberDeclaration() const;
    // True unless the line is bare: a line without outer assignment and with at
    // most one segment, or a line with neither keyword nor declared type.
    bool isMemberAssignment() const;
    // Whether some nested line, reached through bare lines only, is a member assignment.
    bool hasEffectiveNestedAssignments() const;
    // The `is` line that declared this line's symbol; empty when unknown.
    VarAssignPtr getDeclaration();
    // The `is` line of the member this line gives a value to, through its
    // left-hand declarations for a plain assignment; this line when unknown.
    VarAssignment const* declaringLine();
    // The bound type, else the type of the last left-hand declaration.
    TypePtr getResolvedType() const;
#ifndef SWIG
    // The same, read in place.
    TypePtr const& resolvedTypeRef() const;
#endif

    // Segments and left-hand declarations of the enclosing lines first, outermost first.
    void collectFullSegments(TokenVector& out) const;
    TokenVector getFullSegments() const;
    void collectFullLhsDeclarations(std::vector<VarAssignPtr>& out) const;
    std::vector<VarAssignPtr> getFullLhsDeclarations() const;
    std::string getFullPathAsString() const;
    std::string getFullPathAsStringSkipLast() const;
    std::string getSegmentsAsString() const;
    std::string getSegmentsUpToAsString(std::size_t index) const;
    // For a one-segment document-level line: the document's namespace, the
    // separator and the name; empty otherwise.
    std::string getNameWithNamespace(std::string const& separator) const;
    std::string getSourceIdOrDefault() const;
    // Whether the model this line's model extends records its full path as extended.
    bool isInheritedSymbol() const;

    // A deep copy for use in another model: annotations, nested lines and value
    // are copied, the bound type and owning document and model are shared.
    VarAssignPtr clone();

private:
    friend class ParserImpl;  // hands its paths over in the compact form
    VarAssignment(TokenVector const& segments, Token const& operator_token, TokenVector const& type_segments,
                  std::vector<AnnotationPtr> const& annotations, std::vector<VarAssignPtr> const& nested_assignments,
                  ExprPtr value);
    // A line as the parser reads it.
    VarAssignment(detail::SegmentList segments, detail::TokenRef operator_token, detail::SegmentList type_segments,
                  std::vector<AnnotationPtr>&& annotations, std::vector<VarAssignPtr>&& nested_assignments,
                  ExprPtr value);

    // This line and its enclosing lines, innermost first; stops at a line
    // already met so that a corrupted outer chain cannot loop.
    std::vector<VarAssignment const*> outerChain() const;

    // Every pass over a bundle asks each line for its type, value and owners:
    // those come first, next to the node's own fields, so that a pass touches
    // as few cache lines of a line as it can.
    TypePtr type;
    ExprPtr value;
    std::weak_ptr<ModelDeclaration> owning_model;
    std::weak_ptr<Document> owning_document;
    std::vector<VarAssignPtr> lhs_declarations;
    std::vector<VarAssignPtr> nested_assignments;
    detail::SegmentList segments;
    detail::TokenRef operator_token;
    detail::SegmentList type_segments;
    std::vector<AnnotationPtr> annotations;
    std::weak_ptr<VarAssignment> outer_assignment;
    bool value_lost = false;
    bool colon_missing = false;
};

}  // namespace Kelvo
