/*
 * Answers questions about an annotation's value: whether it is a string, a number, true or false,
 * and its value as a number or a string. The is-checks read a constant value, and isNumber also
 * reads a unary over a number constant. The owning document, model and assignment are weak links
 * that clones carry over. unbind marks the annotation valid and unbinds its value.
 */
#include <kelvo/Annotation.h>

#include "NodeAllocation.h"

#include <kelvo/Constant.h>
#include <kelvo/Document.h>
#include <kelvo/Expression.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Unary.h>
#include <kelvo/VarAssignment.h>

#include <stdexcept>
#include <string>

namespace Kelvo {

namespace {

// The constant of a value, or of a unary expression over a constant.
Constant* constantOf(Expression* value) {
    // Only a constant itself is returned; a unary expression is looked into by
    // unaryOperandConstant.
    return value && value->isConstant() ? static_cast<Constant*>(value) : nullptr;
}

// A null or non-constant value gives TokenType::None, so every is-check below answers false for
// it.
TokenType constantTokenType(Expression* value) {
    Constant* constant = constantOf(value);
    return constant ? constant->getToken().type : TokenType::None;
}

// The standard string-to-double conversion with the texts callers read for its
// two failures (this C++ library writes only "stod" for either).
double numberOf(const std::string& lexeme) {
    // Failures are rethrown as the same exception types with fixed texts, so callers can read the
    // message whichever library is in use.
    try {
        return std::stod(lexeme);
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stod argument out of range");
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stod argument");
    }
}

// Null unless the value is a unary whose operand is a constant; the operator itself is not
// checked.
Constant* unaryOperandConstant(Expression* value) {
    if (!value || !value->isUnary()) {
        return nullptr;
    }
    ExprPtr operand = static_cast<Unary*>(value)->getOperand();
    return constantOf(operand.get());
}

}  // namespace

Annotation::Annotation(Token name_token, ExprPtr value)
    : Node(NodeType::Annotation), name_token(name_token), value(std::move(value)) {}

Annotation::Annotation(detail::TokenRef name_token, ExprPtr value)
    : Node(NodeType::Annotation), name_token(std::move(name_token)), value(std::move(value)) {}

Annotation::~Annotation() = default;

AnnotationPtr Annotation::create(Token name_token, ExprPtr value) {
    return detail::makeNode<Annotation>(
        [&](void* memory) { new (memory) Annotation(std::move(name_token), std::move(value)); });
}

void Annotation::unbind() {
    // The annotation is marked valid again before the bindings inside its value are dropped.
    setValid(true);
    if (value) {
        value->unbind();
    }
}

Token Annotation::getNameToken() const { return name_token.get(); }

ExprPtr Annotation::getValue() const { return value; }

DocPtr Annotation::getOwningDocument() const { return owning_document.lock(); }
ModelDeclPtr Annotation::getOwningModel() const { return owning_model.lock(); }
VarAssignPtr Annotation::getOwningAssignment() const { return owning_assignment.lock(); }

void Annotation::setOwningDocument(DocPtr document) { owning_document = document; }
void Annotation::setOwningModel(ModelDeclPtr model) { owning_model = model; }
void Annotation::setOwningAssignment(VarAssignPtr assignment) { owning_assignment = assignment; }

bool Annotation::isString() const {
    const TokenType type = constantTokenType(value.get());
    return type == TokenType::String || type == TokenType::MultilineString;
}

bool Annotation::isNumber() const {
    if (constantTokenType(value.get()) == TokenType::Number) {
        return true;
    }
    // A written "-3" is a unary over the number constant 3, so it counts as a number too.
    Constant* operand = unaryOperandConstant(value.get());
    return operand && operand->getToken().type == TokenType::Number;
}

bool Annotation::isTrue() const { return constantTokenType(value.get()) == TokenType::True; }

bool Annotation::isFalse() const { return constantTokenType(value.get()) == TokenType::False; }

double Annotation::asNumber() const {
    if (!isNumber()) {
        throw std::runtime_error("token xxx was not a number");
    }
    // A unary is read as the unary minus: for "-2.5" the operand lexeme "2.5" gives 2.5, returned
    // as -2.5.
    if (Constant* operand = unaryOperandConstant(value.get())) {
        return -numberOf(operand->getToken().lexeme);
    }
    // isNumber passed and no unary was found, so the value is a number constant here.
    return numberOf(constantOf(value.get())->getToken().lexeme);
}

std::string Annotation::asString() const {
    Constant* constant = constantOf(value.get());
    if (!constant) {
        throw std::runtime_error("token xxx was not a string");
    }
    return constant->asString();
}

AnnotationPtr Annotation::clone() const {
    // The value is copied deeply and the owner links are shared, so the copy names the same owners
    // while they live.
    AnnotationPtr copy = create(name_token.get(), value ? value->clone() : nullptr);
    copy->owning_document = owning_document;
    copy->owning_model = owning_model;
    copy->owning_assignment = owning_assignment;
    return copy;
}

}  // namespace Kelvo
