/*
 * Collects text replacements that rename one attribute, named by its owning model's qualified name
 * and member path, at its declarations, assignments, `delete` lines and uses in expressions.
 * visitDocument keeps the visited document current, so each operation and error points into it.
 * visitModelDeclaration runs the member clash checks and then walks the members. Each written name
 * is judged through the declaration analysis bound to it: matches follows `becomes` chains back to
 * their `is` line through declarationOf, whose answers stay in is_lines for the whole visit. The
 * checks that refuse the rename throw std::invalid_argument as soon as the walk meets the
 * conflict.
 */
#include "kelvo/refactor/RenameAttributeVisitor.h"

#include "kelvo/refactor/Declarations.h"
#include "kelvo/refactor/MemberClash.h"
#include "kelvo/refactor/RefactorSpans.h"

#include <kelvo/Array.h>
#include <kelvo/BinaryOp.h>
#include <kelvo/Call.h>
#include <kelvo/Constant.h>
#include <kelvo/Deletion.h>
#include <kelvo/Document.h>
#include <kelvo/Indexing.h>
#include <kelvo/Initializer.h>
#include <kelvo/MemberAccess.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Type.h>
#include <kelvo/Unary.h>
#include <kelvo/VarAssignment.h>

#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace Kelvo::Refactor {

RenameAttributeVisitor::RenameAttributeVisitor(std::string old_name_with_path, std::string new_name,
                                               std::shared_ptr<const TraitBodies> bodies)
    : old_name_with_path(std::move(old_name_with_path)), new_name(std::move(new_name)), bodies(std::move(bodies)) {}

// Returns a copy and leaves the list in place, so a further visit appends to it; takeReplaceOps
// empties it instead.
std::vector<ReplaceOp> RenameAttributeVisitor::getReplaceOps() const { return replace_ops; }

bool RenameAttributeVisitor::matches(const VarAssignPtr& bound) const {
    if (!bound) return false;
    // A `becomes` line narrows an attribute that a base model declares; a
    // chain of them leads back to the `is` line whose member path counts.
    const VarAssignPtr original = declarationOf(bound);
    // When no `is` line ends the chain, the bound line itself is compared, by its own owner and
    // path.
    const VarAssignPtr& declaration = original ? original : bound;
    const ModelDeclPtr owner = declaration->getOwningModel();
    if (!owner) return false;
    // Example: an owner qualified as geo.Circle with path radius gives geo.Circle.radius, which
    // must equal old_name_with_path exactly.
    return qualifiedName(*owner) + "." + declaration->getFullPathAsString() == old_name_with_path;
}

VarAssignPtr RenameAttributeVisitor::declarationOf(const VarAssignPtr& line) const {
    // path records every line walked so that all of them get the final answer; seen stops a loop
    // of `becomes` lines.
    std::vector<const VarAssignment*> path;
    std::unordered_set<const VarAssignment*> seen;
    VarAssignPtr answer;
    for (VarAssignPtr next = line; next;) {
        // A line answered before, in this call or an earlier one, ends the walk with its kept
        // answer, which may be null.
        if (const auto known = is_lines.find(next.get()); known != is_lines.end()) {
            answer = known->second;
            break;
        }
        // A chain that comes back to a line already seen declares nothing.
        if (!seen.insert(next.get()).second) break;
        path.push_back(next.get());
        const TokenType kind = next->getOperatorToken().type;
        if (kind == TokenType::Is) {
            answer = next;
            break;
        }
        if (kind != TokenType::Becomes) break;
        // A dotted `becomes` line binds each name of its path: the attribute
        // it narrows is the last (a member the type takes from a trait, say).
        // In a trait's own body analysis binds no names of the path: the
        // trait looks the narrowed attribute up.
        const std::vector<VarAssignPtr>& narrowed = next->getLhsDeclarations();
        const ModelDeclPtr owner = next->getOwningModel();
        // Outside a trait body, the last bound declaration on the left side is the attribute being
        // narrowed.
        VarAssignPtr narrows = narrowed.empty() ? nullptr : narrowed.back();
        const TokenVector segments = narrowed.empty() && owner && owner->isTrait() ? next->getFullSegments()
                                                                                   : TokenVector{};
        // For a trait line written a.b.c, segments 0 to 1 (a.b) are looked up in the trait, and c
        // is then looked up in the model that a.b's type names. A one-name path looks nothing up
        // here, so its chain ends.
        if (segments.size() > 1) {
            const VarAssignPtr held = owner->lookupDeclarationFromSegments(segments, 0, segments.size() - 2);
            const TypePtr type = held ? held->getType() : nullptr;
            const ModelDeclPtr model = type ? type->asModelDeclaration() : nullptr;
            if (model)
                narrows = model->lookupDeclarationFromSegments(segments, segments.size() - 1, segments.size() - 1);
        }
        if (!narrows || narrows == next) break;
        next = narrows;
    }
    // emplace keeps an answer already stored. Null answers are stored too, so a chain that ends
    // nowhere is not walked again.
    for (const VarAssignment* walked : path) is_lines.emplace(walked, answer);
    return answer;
}

bool RenameAttributeVisitor::matchesNode(const NodePtr& declaration) const {
    return declaration && matches(declaration->asVarAssignment());
}

void RenameAttributeVisitor::visitDocument(DocPtr const& node) {
    current_document = node;
    for (const auto& member : node->getMembers()) {
        if (member) member->accept(*this);
    }
    current_document.reset();
}

void RenameAttributeVisitor::visitModelDeclaration(ModelDeclPtr const& node) {
    // The first predicate picks out the renamed attribute among a model's members, and the second
    // any member already named new_name. The clash checks use both, and they share the clashes
    // memo from one model to the next.
    const MemberKind attributes{[this](const NodePtr& member) { return matchesNode(member); },
                                [this](const NodePtr& member) { return declaresMember(member, new_name); }};
    refuseMemberClash(node, attributes, old_name_with_path, new_name, clashes);
    refuseAddedMemberClash(node, attributes, old_name_with_path, new_name, clashes);
    // A `delete` line names an attribute that a base model or a trait declares.
    for (const auto& deletion : node->getDeletions()) {
        if (!deletion) continue;
        const TokenVector& segments = deletion->getSegments();
        // Each prefix of the deleted path is tried. For `delete a.b`, i = 0 looks up a and i = 1
        // looks up a.b, so whichever segment names the renamed attribute is replaced, even one in
        // the middle.
        for (std::size_t i = 0; i < segments.size(); ++i) {
            if (matches(node->lookupDeclarationFromSegments(segments, 0, i))) {
                replace_ops.push_back(tokenSpanOp(current_document, segments[i], new_name));
            }
        }
    }
    // With bodies given, it supplies the members to walk, so a trait's members come with their
    // names bound; otherwise the model's own members are walked.
    for (const auto& member : bodies ? bodies->membersOf(node) : node->getMembers()) {
        if (member) member->accept(*this);
    }
}

// A `becomes` line declares nothing: the path written on it names the
// attribute it narrows only under that attribute's own name.
void RenameAttributeVisitor::refuseNarrowingLine(const VarAssignPtr& line) const {
    const ModelDeclPtr owner = line->getOwningModel();
    const TokenVector& segments = line->getSegments();
    if (!owner || segments.empty() || line->getOperatorToken().type != TokenType::Becomes) return;
    // Refuses only when the written path spells old_name_with_path but matches, following the
    // chain, does not: the old name then points at a narrowing line rather than at a declaration.
    if (qualifiedName(*owner) + "." + line->getFullPathAsString() != old_name_with_path || matches(line)) return;
    const VarAssignPtr narrowed = declarationOf(line);
    const Token& at = segments.back();
    throw std::invalid_argument(
        "Cannot rename " + writtenName(old_name_with_path) + " to " + writtenName(new_name) + ": the becomes line at " +
        placeText(sourceIdOf(current_document), at.line, at.column) + " declares nothing; it narrows " +
        (narrowed ? describeDeclaration(narrowed.get()) + " declared at " + declarationPlace(narrowed.get())
                  : std::string("an attribute no model declares")));
}

void RenameAttributeVisitor::visitVarAssignment(VarAssignPtr const& node) {
    // Checked first, so a refused rename throws before this line or its value adds any operation.
    refuseNarrowingLine(node);
    const TokenVector& segments = node->getSegments();
    const std::vector<VarAssignPtr>& declarations = node->getLhsDeclarations();
    // Segments and bound declarations pair by index. Each segment whose declaration matches is
    // replaced, and extra entries on either side are ignored.
    for (std::size_t i = 0; i < segments.size() && i < declarations.size(); ++i) {
        if (matches(declarations[i])) {
            replace_ops.push_back(tokenSpanOp(current_document, segments[i], new_name));
        }
    }
    // Analysis binds no left-hand declarations in a trait's own body: there
    // an `is` line is the declaration by itself, and another line names what
    // the trait or a trait it extends declares.
    const ModelDeclPtr owner = node->getOwningModel();
    // With no declarations bound, the loop above finds nothing, so a trait's lines are matched
    // here from their owner instead.
    if (declarations.empty() && !segments.empty() && owner && owner->isTrait()) {
        // A line with a declared type is matched as its own declaration, and only its last segment
        // is renamed.
        if (node->hasDeclaredType()) {
            if (matches(node)) replace_ops.push_back(tokenSpanOp(current_document, segments.back(), new_name));
        } else {
            // Other lines try each prefix in the trait, as `delete` lines do, so in a.b either a
            // or b is renamed, whichever is the attribute.
            for (std::size_t i = 0; i < segments.size(); ++i) {
                if (matches(owner->lookupDeclarationFromSegments(segments, 0, i))) {
                    replace_ops.push_back(tokenSpanOp(current_document, segments[i], new_name));
                }
            }
        }
    }
    if (auto value = node->getValue()) value->accept(*this);
    for (const auto& nested : node->getNestedAssignments()) {
        if (nested) nested->accept(*this);
    }
}

void RenameAttributeVisitor::visitConstant(ConstantPtr const& node) {
    if (matchesNode(node->getDeclaration())) {
        // A bare name is looked up at document level first, so a document-level new_name would
        // change what the use means; this check throws before the operation is added.
        refuseDocumentLevelName(new_name, node->getToken());
        replace_ops.push_back(tokenSpanOp(current_document, node->getToken(), new_name));
    }
}

// A name in an expression is looked up among the document-level names before
// the members of the model it stands in.
void RenameAttributeVisitor::refuseDocumentLevelName(const std::string& written, const Token& at) const {
    const NodePtr found = current_document ? current_document->nsLookupConstOrVar(written) : nullptr;
    if (!found) return;
    throw std::invalid_argument("Cannot rename " + writtenName(old_name_with_path) + " to " + writtenName(new_name) +
                                ": the reference at " + placeText(sourceIdOf(current_document), at.line, at.column) +
                                " would name " + describeDeclaration(found.get()) + " instead of the attribute " +
                                writtenName(old_name_with_path));
}

void RenameAttributeVisitor::visitCall(CallPtr const& node) {
    if (auto callee = node->getCallee()) callee->accept(*this);
    for (const auto& argument : node->getArguments()) {
        if (argument) argument->accept(*this);
    }
}

void RenameAttributeVisitor::visitMemberAccess(MemberAccessPtr const& node) {
    // The object is walked first, so operations inside it come before the one for this member.
    if (auto object = node->getObject()) object->accept(*this);
    if (matchesNode(node->getDeclaration())) {
        // Example: for an identifier path cfg.size renamed to len, the text after the rename is
        // cfg.len, which must not name anything at document level.
        if (node->isIdentifierPath()) {
            TokenVector path;
            node->getSegments(path, false);
            path.pop_back();  // the member name
            refuseDocumentLevelName(Node::segmentsAsString(path) + "." + new_name, node->getMemberToken());
        }
        replace_ops.push_back(tokenSpanOp(current_document, node->getMemberToken(), new_name));
    }
}

void RenameAttributeVisitor::visitArray(ArrayPtr const& node) {
    for (const auto& element : node->getElements()) {
        if (element) element->accept(*this);
    }
}

void RenameAttributeVisitor::visitUnary(UnaryPtr const& node) {
    if (auto operand = node->getOperand()) operand->accept(*this);
}

void RenameAttributeVisitor::visitBinaryOp(BinaryOpPtr const& node) { BinaryOp::acceptOperands(node, *this); }

void RenameAttributeVisitor::visitIndexing(IndexingPtr const& node) {
    if (auto target = node->getTarget()) target->accept(*this);
    if (auto index = node->getIndex()) index->accept(*this);
}

void RenameAttributeVisitor::visitInitializer(InitializerPtr const& node) {
    for (const auto& element : node->getElements()) {
        if (element) element->accept(*this);
    }
}

}  // namespace Kelvo::Refactor
