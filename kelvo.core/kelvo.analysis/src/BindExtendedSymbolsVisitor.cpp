/*
 * Walks a document's members, each model's members and each assignment's nested lines, skipping
 * null entries at every level. For each member assignment that has an owning model, it records on
 * that model the assignment's full path without its last name.
 */
#include <kelvo/BindExtendedSymbolsVisitor.h>

#include <kelvo/Document.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/VarAssignment.h>

#include <vector>

namespace Kelvo {

void BindExtendedSymbolsVisitor::visitDocument(DocPtr const& node) {
    auto const& members = node->getMembers();
    for (auto const& member : members) {
        if (member) {
            member->accept(*this);
        }
    }
}

void BindExtendedSymbolsVisitor::visitModelDeclaration(ModelDeclPtr const& node) {
    auto const& members = node->getMembers();
    for (auto const& member : members) {
        if (member) {
            member->accept(*this);
        }
    }
}

void BindExtendedSymbolsVisitor::visitVarAssignment(VarAssignPtr const& node) {
    // A member assignment at document level has no model to record into.
    if (node->isMemberAssignment()) {
        if (ModelDeclPtr owner = node->getOwningModel()) {
            owner->setIsExtendedSymbol(node->getFullPathAsStringSkipLast());
        }
    }
    // Nested lines are visited after the line itself, so member assignments written inside a block
    // are recorded as well.
    auto const& nested = node->getNestedAssignments();
    for (auto const& assignment : nested) {
        if (assignment) {
            assignment->accept(*this);
        }
    }
}

}  // namespace Kelvo
