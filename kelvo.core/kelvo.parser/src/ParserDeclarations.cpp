// The grammar of documents and declarations: imports, operator overloads,
// models with their bodies, top-level values, attribute lines with nested
// blocks, methods, parameters, annotations, trait implementations, deletions.
// A construct lies on the line where it begins; its block is the run of
// following lines that stand right of its first column.

#include "ParserImpl.h"

#include "NodeAllocation.h"
#include "NodeArena.h"

#include <kelvo/Annotation.h>
#include <kelvo/Constant.h>
#include <kelvo/Deletion.h>
#include <kelvo/Document.h>
#include <kelvo/Expression.h>
#include <kelvo/Import.h>
#include <kelvo/MethodDeclaration.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/OperatorOverload.h>
#include <kelvo/Parameter.h>
#include <kelvo/TraitImpl.h>
#include <kelvo/Unary.h>
#include <kelvo/VarAssignment.h>

#include <stdexcept>
#include <utility>

namespace Kelvo {

namespace {

col_t endColumn(const TokenView& token) { return token.column + token.lexeme.size(); }

bool isNone(const TokenView& token) { return token.type == TokenType::None; }

// An annotation holds a literal: a string, number or truth value, or a
// negated number.
bool isLiteral(const ExprPtr& value) {
    if (value->isUnary()) {
        auto unary = value->asUnary();
        auto operand = unary->getOperand();
        return unary->getOperatorToken().type == TokenType::Minus && operand && operand->isConstant() &&
               operand->asConstant()->getToken().type == TokenType::Number;
    }
    if (value->isConstant()) {
        return value->asConstant()->getToken().type != TokenType::Identifier;
    }
    return false;
}

}  // namespace

detail::SegmentList ParserImpl::compact(const PathTokens& path) {
    if (path.empty()) {
        return {};
    }
    path_views.clear();
    for (std::size_t index = 0; index < path.size(); ++index) {
        path_views.push_back(tokens->view(path.tokenIndex(index)));
    }
    return detail::SegmentList(path_views.data(), path_views.size());
}

DocPtr ParserImpl::parseDocument() {
    // The nodes of the document and the tokens they keep share one storage.
    detail::ActiveNodeArena storage(static_cast<std::size_t>(last - first));
    std::vector<NodePtr> members;
    while (peekType() != TokenType::EndOfInput) {
        auto before = current;
        if (NodePtr declaration = parseDeclaration()) {
            members.push_back(std::move(declaration));
        }
        // Every declaration consumes at least one token; never loop in place.
        if (current == before) {
            advance();
        }
    }
    DocPtr document = Document::create(source_id, {});
    document->getMembers().swap(members);
    return document;
}

NodePtr ParserImpl::parseDeclaration() {
    if (peekColumn() > 1) {
        reportErrorAtCurrent(ErrorCodes::TopLevelNotInFirstColumn);
    }
    if (peekType() == TokenType::Import) {
        return skipToTopLevelUnlessMade(parseImport());
    }
    if (peekType() == TokenType::Operator) {
        return skipToTopLevelUnlessMade(parseOperatorOverload());
    }
    DeclarationHead head;
    const TokenType first_type = peekType();
    if ((first_type == TokenType::Const || first_type == TokenType::Trait) && !parseQualifier(head)) {
        return nullptr;
    }
    if (peekType() != TokenType::Identifier) {
        reportErrorAtCurrent(ErrorCodes::TokenNotAllowed);
        skipLineThenUntilColumn(1);
        return nullptr;
    }
    head.name = consume();
    // A name alone on its line declares an empty model.
    if (peekLine() > head.name.line) {
        return makeEmptyModel(head);
    }
    if (peekType() == TokenType::Is) {
        return parseDeclarationWithType(head);
    }
    if (match(TokenType::Colon, head.name.line)) {
        return parseModelBody(head);
    }
    reportErrorAtCurrent(peekType() == TokenType::EndOfInput ? ErrorCodes::UnexpectedEndOfInput
                                                             : ErrorCodes::TokenNotAllowed);
    skipLineThenUntilColumn(1);
    return makeEmptyModel(head);
}

NodePtr ParserImpl::skipToTopLevelUnlessMade(NodePtr declaration) {
    if (!declaration) {
        skipUntilColumn(1);
    }
    return declaration;
}

bool ParserImpl::parseQualifier(DeclarationHead& head) {
    head.qualifier = consume();
    if (peekLine() != head.qualifier.line) {
        reportErrorAtToken(ErrorCodes::MisplacedQualifier, head.qualifier);
        skipUntilColumn(1);
        return false;
    }
    return true;
}

NodePtr ParserImpl::parseDeclarationWithType(DeclarationHead& head) {
    TokenView is_token = consume();
    if (check(TokenType::External, is_token.line)) {
        head.extends_qualifier = consume();
    }
    ParsedPath base = parseTypePath(is_token.line);
    if (base.error) {
        skipUntilColumn(head.blockColumn());
        return makeEmptyModel(head);
    }
    if (base.segments.empty()) {
        reportErrorAt(ErrorCodes::ExpectedTypeAfterIs, is_token.line, is_token.column + 3);
        skipUntilColumn(head.blockColumn());
        return makeEmptyModel(head);
    }
    head.base = std::move(base.segments);
    const bool is_array = head.base.array;
    if (check(TokenType::Colon, is_token.line)) {
        TokenView colon = consume();
        // A value the tokenizer left out after the colon, with no body
        // below: the value is lost, not a body missing.
        const bool value_left_out = isNone(head.qualifier) && peekColumn() <= head.blockColumn() &&
                                    tokens->lostTokenBetween(current - 1, current);
        if (peekLine() > head.name.line && !is_array && !value_left_out) {
            return parseModelBody(head);
        }
        return parseTypedValue(head, is_token, colon);
    }
    // No value takes a qualifier: whatever follows, such a head stays a model.
    const bool qualified = !isNone(head.qualifier) || !isNone(head.extends_qualifier);
    // A value the tokenizer left out after the type, its own error given.
    const bool value_left_out = tokens->lostTokenOn(is_token.line) &&
                                tokens->lostTokenBetween(current - 1, atEnd() ? std::nullopt : std::optional(current));
    const bool value_follows = peekLine() == is_token.line && peekType() != TokenType::EndOfInput &&
                               (qualified || valueFollowsType());
    if (!is_array && (value_follows || value_left_out)) {
        return parseValueWithoutColon(head, is_token);
    }
    if (is_array) {
        TokenView bracket = lastSegment(head.base);
        reportErrorAt(ErrorCodes::ExpectedColon, bracket.line, bracket.column + 1);
        skipUntilColumn(head.blockColumn());
        return nullptr;
    }
    // A model that extends its base and adds nothing.
    return makeModel(head);
}

NodePtr ParserImpl::parseTypedValue(const DeclarationHead& head, const TokenView& is_token, const TokenView& colon) {
    if (isNone(head.qualifier)) {
        return parseValueDeclaration(head.name, is_token, head.base, colon);
    }
    reportErrorAtToken(ErrorCodes::MisplacedQualifier, head.qualifier);
    // Drop the rest of the broken line, but never a line that begins a
    // declaration of its own.
    if (peekLine() == head.name.line) {
        skipLineThenUntilColumn(1);
    } else {
        skipUntilColumn(1);
    }
    return nullptr;
}

NodePtr ParserImpl::parseValueWithoutColon(const DeclarationHead& head, const TokenView& is_token) {
    // Reported where the colon was expected, as on a member line; the value
    // is dropped with the lines its open brackets run over.
    reportErrorAtCurrent(ErrorCodes::TokenNotAllowed);
    if (peekLine() == is_token.line) {
        skipValueWithoutColon(head.blockColumn());
    } else {
        skipUntilColumn(head.blockColumn());
    }
    if (!isNone(head.qualifier) || !isNone(head.extends_qualifier)) {
        // No value takes a qualifier: the model is kept.
        return makeModel(head);
    }
    // The value written is lost, not missing: the name is not reported
    // again where it is read.
    VarAssignPtr made = detail::makeNode<VarAssignment>([&](void* memory) {
        new (memory) VarAssignment(detail::SegmentList(&head.name, 1), detail::TokenRef(is_token), compact(head.base),
                                   {}, {}, nullptr);
    });
    made->markValueLost();
    made->markColonMissing();
    return made;
}

ModelDeclPtr ParserImpl::makeEmptyModel(const DeclarationHead& head) {
    return detail::makeNode<ModelDeclaration>([&](void* memory) {
        new (memory) ModelDeclaration(detail::TokenRef(head.qualifier), detail::TokenRef(head.name),
                                      detail::TokenRef(noneToken()), {});
    });
}

ModelDeclPtr ParserImpl::makeModel(const DeclarationHead& head) {
    return detail::makeNode<ModelDeclaration>([&](void* memory) {
        new (memory) ModelDeclaration(detail::TokenRef(head.qualifier), detail::TokenRef(head.name),
                                      detail::TokenRef(head.extends_qualifier), compact(head.base));
    });
}

ModelDeclPtr ParserImpl::parseModelBody(const DeclarationHead& head) {
    const col_t block_column = head.blockColumn();
    if (peekColumn() <= block_column || peekLine() == head.name.line) {
        reportErrorAtCurrent(ErrorCodes::ExpectedIndentedBlock);
        skipUntilColumn(1);
        return nullptr;
    }
    Scratch<NodePtr> members(member_lists, member_lists_used);
    ModelBody body{{}, {}, {}, &*members};
    bool error_seen = false;
    while (peekType() != TokenType::EndOfInput && peekColumn() > block_column) {
        auto before = current;
        if (!parseModelLine(body)) {
            error_seen = true;
        }
        if (current == before) {
            advance();
        }
    }
    // Deletions alone do not make a body.
    if (members->empty() && body.annotations.empty() && body.traits.empty() && !error_seen) {
        reportErrorAtCurrent(ErrorCodes::EmptyBlock);
    }
    ModelDeclPtr model = makeModel(head);
    model->getAnnotations().swap(body.annotations);
    model->getTraits().swap(body.traits);
    model->getDeletions().swap(body.deletions);
    members.moveTo(model->getMembers());
    return model;
}

bool ParserImpl::parseModelLine(ModelBody& body) {
    const TokenType type = peekType();
    const TokenType next = peekNextType();
    if (type == TokenType::With) {
        return appendIfMade(body.traits, parsePathAfterKeyword<TraitImpl>());
    }
    if (type == TokenType::Delete) {
        return appendIfMade(body.deletions, parsePathAfterKeyword<Deletion>());
    }
    if (type == TokenType::Dot && next == TokenType::Identifier) {
        return appendIfMade(body.annotations, parseAnnotation());
    }
    if (type == TokenType::Identifier && beginsAssignment(next)) {
        return appendIfMade(*body.members, parseAssignment());
    }
    if (type == TokenType::Fn || type == TokenType::Static) {
        const col_t method_column = peekColumn();
        if (appendIfMade(*body.members, parseMethodDeclaration())) {
            return true;
        }
        skipUntilColumn(method_column);
        return false;
    }
    if (type != TokenType::Identifier) {
        reportErrorAtCurrent(ErrorCodes::TokenNotAllowed);
        skipLineThenUntilColumn(peekColumn());
        return false;
    }
    appendIfMade(*body.members, parseNameWithoutColon());
    return false;
}

VarAssignPtr ParserImpl::parseNameWithoutColon() {
    // A name followed by nothing that makes a line: most often its colon was
    // forgotten. The line is kept without its value, like any line whose
    // value could not be read, so the member is not also reported missing.
    // The same in a model body and in a nested block: reported where the
    // colon was expected, and the value written there goes with the line,
    // with the lines its open brackets run over.
    AssignmentLine assignment;
    assignment.line = peekLine();
    assignment.column = peekColumn();
    assignment.path.first = current;
    assignment.path.names = 1;
    TokenView identifier = consume();
    if (peekLine() == identifier.line && peekType() != TokenType::EndOfInput) {
        reportErrorAt(ErrorCodes::IncompleteMember, identifier.line, peekColumn());
        skipValueWithoutColon(identifier.column);
    } else {
        reportErrorAt(ErrorCodes::IncompleteMember, identifier.line, endColumn(identifier) + 1);
        skipUntilColumn(identifier.column);
    }
    return makeLineWithoutColon(assignment);
}

VarAssignPtr ParserImpl::parseValueDeclaration(const TokenView& name, const TokenView& is_token,
                                               const PathTokens& type_path, const TokenView& colon) {
    ExprPtr value;
    if (peekLine() > name.line && peekColumn() > name.column) {
        // A block where a value was expected.
        reportErrorAt(peekType() == TokenType::EndOfInput ? ErrorCodes::UnexpectedEndOfInput
                                                          : ErrorCodes::UnexpectedEndOfLine,
                      name.line, endColumn(name));
        skipUntilColumn(name.column);
    } else if (peekLine() == name.line) {
        value = parseLineValue(name.line, name.column);
    } else {
        reportErrorAt(ErrorCodes::ExpectedValueOrBlock, colon.line, colon.column + 2);
        skipUntilColumn(name.column);
    }
    return detail::makeNode<VarAssignment>([&](void* memory) {
        new (memory) VarAssignment(detail::SegmentList(&name, 1), detail::TokenRef(is_token), compact(type_path), {},
                                   {}, std::move(value));
    });
}

ExprPtr ParserImpl::parseLineValue(line_t line, col_t column) {
    ExprPtr value = parseValue(line);
    if (!value) {
        skipUntilColumn(column);
        return nullptr;
    }
    if (atEnd()) {
        return value;
    }
    // Most values are followed by a token on a later line than their last
    // one, which is no text over lines: nothing more to check.
    const line_t next_line = currentLine();
    const std::size_t end_token = current - 1;
    if (next_line > tokens->line(end_token) && tokens->type(end_token) != TokenType::MultilineString) {
        return value;
    }
    if (currentType() == TokenType::EndOfInput) {
        return value;
    }
    if (next_line == line) {
        reportErrorAt(ErrorCodes::UnexpectedToken, line, peekColumn());
        skipUntilColumn(column);
        return nullptr;
    }
    // A value that runs over lines ends on the line of its last token: a
    // token after it on that line is reported, right after the closing
    // quotes when a text ends the value, and the rest of that line is
    // dropped; the value, complete, is kept.
    const TokenView last_token = tokens->view(end_token);
    if (next_line == lastLineOf(last_token)) {
        if (last_token.type == TokenType::MultilineString) {
            reportUnexpectedAfterPrevious();
        } else {
            reportErrorAt(ErrorCodes::UnexpectedToken, next_line, peekColumn());
        }
        skipLineThenUntilColumn(column);
    }
    return value;
}

VarAssignPtr ParserImpl::parseAssignment() {
    AssignmentLine assignment;
    assignment.line = peekLine();
    assignment.column = peekColumn();
    // A line that names a member but cannot be read further, for a path
    // or type broken or a colon missing, is kept without its value: the
    // member it names was written, and is not also reported missing. What
    // was read of a broken type is left out.
    if (!parseAssignedPath(assignment) || !parseAssignedType(assignment)) {
        skipUntilColumn(assignment.column);
        return assignment.path.empty() ? nullptr : makeLineWithoutColon(assignment);
    }
    if (peekType() == TokenType::Colon) {
        return parseAssignmentContent(assignment);
    }
    if (peekLine() > assignment.line || peekType() == TokenType::EndOfInput) {
        return makeAssignment(assignment);
    }
    // A value where the colon is missing: the line is kept without it.
    reportErrorAt(ErrorCodes::TokenNotAllowed, assignment.line, peekColumn());
    skipValueWithoutColon(assignment.column);
    return makeLineWithoutColon(assignment);
}

bool ParserImpl::parseAssignedPath(AssignmentLine& assignment) {
    ParsedPath path = parseSymbolPath(assignment.line);
    if (path.error) {
        assignment.path = std::move(path.segments);
        return false;
    }
    if (path.segments.empty()) {
        throw std::runtime_error("Missing symbolref - should never happen");
    }
    // The end of the text may stand on the path's own line.
    if (peekLine() != assignment.line || peekType() == TokenType::EndOfInput) {
        reportErrorAt(peekType() == TokenType::EndOfInput ? ErrorCodes::UnexpectedEndOfInput
                                                          : ErrorCodes::UnexpectedEndOfLine,
                      assignment.line, endColumn(lastSegment(path.segments)));
        assignment.path = std::move(path.segments);
        return false;
    }
    assignment.path = std::move(path.segments);
    return true;
}

bool ParserImpl::parseAssignedType(AssignmentLine& assignment) {
    if (!check2(TokenType::Is, TokenType::Becomes, assignment.line)) {
        return true;
    }
    assignment.operator_token = consume();
    ParsedPath type = parseTypePath(assignment.line);
    if (type.error || type.segments.empty()) {
        const TokenView keyword = assignment.operator_token;
        assignment.operator_token = noneToken();
        if (!type.error) {
            reportErrorAt(ErrorCodes::ExpectedType, keyword.line, endColumn(keyword) + 1);
        }
        return false;
    }
    assignment.type_path = std::move(type.segments);
    return true;
}

VarAssignPtr ParserImpl::parseAssignmentContent(AssignmentLine& assignment) {
    const line_t line = assignment.line;
    const col_t column = assignment.column;
    bool value_lost = false;
    // A colon on a later line is not part of this line.
    if (peekLine() == line) {
        TokenView colon = consume();
        const TokenType type = peekType();
        if (type != TokenType::EndOfInput && peekLine() > line && peekColumn() > column &&
            (type == TokenType::Identifier || type == TokenType::Dot || blockLineFollows(column))) {
            parseNestedBlock(assignment);
            // A block none of whose lines could be read.
            value_lost = assignment.nested.empty() && assignment.annotations.empty();
        } else if (peekLine() == line) {
            assignment.value = parseLineValue(line, column);
            value_lost = !assignment.value;
        } else {
            reportErrorAt(ErrorCodes::ExpectedValueOrBlock, colon.line, colon.column + 2);
            skipUntilColumn(column);
            value_lost = true;
        }
    }
    // A line that gave a value which could not be read is kept all the same,
    // marked, with its error reported: the member it names was given a
    // value, and is not also reported missing one.
    if (value_lost) {
        return makeLostLine(assignment);
    }
    if (assignment.value || !assignment.nested.empty() || !assignment.annotations.empty() ||
        !assignment.type_path.empty() || !isNone(assignment.operator_token)) {
        return makeAssignment(assignment);
    }
    return nullptr;
}

void ParserImpl::parseNestedBlock(AssignmentLine& assignment) {
    const col_t column = assignment.column;
    const std::size_t begin = block_lines.size();
    while (peekType() != TokenType::EndOfInput && peekColumn() > column) {
        auto before = current;
        const TokenType type = peekType();
        const TokenType next = peekNextType();
        if (type == TokenType::Dot && next == TokenType::Identifier) {
            appendIfMade(assignment.annotations, parseAnnotation());
        } else if (type == TokenType::Identifier && beginsAssignment(next)) {
            parseNestedAssignment(assignment);
        } else if (type == TokenType::Identifier) {
            appendIfMade(block_lines, parseNameWithoutColon());
        } else {
            // Only the broken line goes; the lines beside it are still read.
            reportErrorAtCurrent(ErrorCodes::TokenNotAllowed);
            skipLineThenUntilColumn(peekColumn());
        }
        if (current == before) {
            advance();
        }
    }
    moveRunInto(block_lines, begin, assignment.nested);
}

bool ParserImpl::blockLineFollows(col_t column) const {
    // Each line looked at here is a broken one the block then skips. The
    // lines inside a bracket the first line leaves open go on a value
    // written below its colon: a name there begins a line of a block only
    // when an attribute line follows it.
    std::size_t index = current;
    std::size_t open = 0;
    bool in_value = true;
    while (index != last && tokens->type(index) != TokenType::EndOfInput && tokens->column(index) > column) {
        const TokenType type = tokens->type(index);
        const line_t line = tokens->line(index);
        const bool next_on_line = index + 1 != last && tokens->line(index + 1) == line;
        const TokenType next = next_on_line ? tokens->type(index + 1) : TokenType::None;
        if ((type == TokenType::Identifier || type == TokenType::Dot) &&
            (open == 0 || next == TokenType::Colon || next == TokenType::Is || next == TokenType::Becomes)) {
            return true;
        }
        for (; index != last && tokens->type(index) != TokenType::EndOfInput && tokens->line(index) == line; ++index) {
            if (!in_value) {
                continue;
            }
            switch (tokens->type(index)) {
                case TokenType::LeftParen:
                case TokenType::LeftBracket:
                case TokenType::LeftBrace: ++open; break;
                case TokenType::RightParen:
                case TokenType::RightBracket:
                case TokenType::RightBrace: open -= open == 0 ? 0 : 1; break;
                default: break;
            }
        }
        in_value = open != 0;
    }
    return false;
}

bool ParserImpl::valueFollowsType() const {
    // After `name is Type` a value: a model line goes on with words (`with`
    // and its traits, a stray name) or ends in the colon of its body, and
    // an argument list of a base names its members.
    if (atEnd()) {
        return false;
    }
    const line_t line = peekLine();
    std::size_t index = current;
    const TokenType first_type = tokens->type(index);
    const bool second_on_line = index + 1 != last && tokens->line(index + 1) == line;
    const TokenType second = second_on_line ? tokens->type(index + 1) : TokenType::None;
    switch (first_type) {
        case TokenType::EndOfInput:
        case TokenType::With: return false;
        case TokenType::Identifier:
            if (second != TokenType::Dot && second != TokenType::LeftParen) {
                return false;
            }
            break;
        case TokenType::LeftParen:
            if (second == TokenType::Identifier && index + 2 != last && tokens->line(index + 2) == line &&
                tokens->type(index + 2) == TokenType::Colon) {
                return false;
            }
            break;
        default: break;
    }
    while (index + 1 != last && tokens->type(index + 1) != TokenType::EndOfInput && tokens->line(index + 1) == line) {
        ++index;
    }
    return tokens->type(index) != TokenType::Colon;
}

void ParserImpl::parseNestedAssignment(AssignmentLine& assignment) {
    // Blocks nested beyond the bound are dropped whole.
    if (block_depth + 2 > max_nesting) {
        reportNestingTooDeep(peekLine(), peekColumn());
        skipUntilColumn(assignment.column);
        return;
    }
    ++block_depth;
    VarAssignPtr inner = parseAssignment();
    --block_depth;
    appendIfMade(block_lines, std::move(inner));
}

VarAssignPtr ParserImpl::makeLostLine(AssignmentLine& assignment) {
    VarAssignPtr made = makeAssignment(assignment);
    made->markValueLost();
    return made;
}

VarAssignPtr ParserImpl::makeLineWithoutColon(AssignmentLine& assignment) {
    VarAssignPtr made = makeLostLine(assignment);
    made->markColonMissing();
    return made;
}

VarAssignPtr ParserImpl::makeAssignment(AssignmentLine& assignment) {
    return detail::makeNode<VarAssignment>([&](void* memory) {
        new (memory) VarAssignment(compact(assignment.path), detail::TokenRef(assignment.operator_token),
                                   compact(assignment.type_path), std::move(assignment.annotations),
                                   std::move(assignment.nested), std::move(assignment.value));
    });
}

MethodDeclPtr ParserImpl::parseMethodDeclaration() {
    line_t line = peekLine();
    TokenView qualifier = noneToken();
    if (check(TokenType::Static, line)) {
        qualifier = consume();
    }
    if (peekLine() != line) {
        reportErrorAt(ErrorCodes::UnexpectedEndOfLine, line, endColumn(previous()));
        return nullptr;
    }
    if (peekType() != TokenType::Fn) {
        reportErrorAtCurrent(ErrorCodes::TokenNotAllowed);
        return nullptr;
    }
    TokenView fn = consume();
    if (!check(TokenType::Identifier, line)) {
        reportErrorAt(ErrorCodes::ExpectedName, line, fn.column + 3);
        return nullptr;
    }
    TokenView name = consume();
    if (!check(TokenType::LeftParen, line)) {
        reportErrorAt(ErrorCodes::TokenNotAllowed, line, endColumn(name));
        return nullptr;
    }
    std::vector<ParamPtr> parameters;
    PathTokens return_type;
    if (!parseSignatureTail(line, parameters, return_type)) {
        return nullptr;
    }
    return detail::makeNode<MethodDeclaration>([&](void* memory) {
        new (memory) MethodDeclaration(detail::TokenRef(qualifier), detail::TokenRef(name), std::move(parameters),
                                       compact(return_type));
    });
}

OpOverloadPtr ParserImpl::parseOperatorOverload() {
    line_t line = peekLine();
    TokenView keyword = consume();
    TokenType type = peekType();
    bool is_operator = type == TokenType::Minus || type == TokenType::Plus || type == TokenType::Slash ||
                       type == TokenType::Star;
    if (!is_operator || peekLine() != line) {
        reportErrorAt(ErrorCodes::ExpectedOperatorSymbol, line, keyword.column + 9);
        return nullptr;
    }
    TokenView symbol = consume();
    if (!check(TokenType::LeftParen, line)) {
        reportErrorAt(ErrorCodes::TokenNotAllowed, line, endColumn(symbol));
        return nullptr;
    }
    std::vector<ParamPtr> parameters;
    PathTokens return_type;
    if (!parseSignatureTail(line, parameters, return_type)) {
        return nullptr;
    }
    OpOverloadPtr overload = OperatorOverload::create(symbol.toToken(), {}, {});
    overload->getParameters().swap(parameters);
    overload->return_type_segments = compact(return_type);
    return overload;
}

bool ParserImpl::parseSignatureTail(line_t line, std::vector<ParamPtr>& parameters, PathTokens& return_type) {
    TokenView left_paren = consume();
    if (!parseParameters(left_paren, line, parameters)) {
        return false;
    }
    if (peekLine() != left_paren.line) {
        reportErrorAt(ErrorCodes::UnexpectedEndOfLine, left_paren.line, endColumn(previous()));
        return false;
    }
    if (peekType() == TokenType::EndOfInput) {
        reportErrorAt(ErrorCodes::UnexpectedEndOfInput, left_paren.line, peekColumn());
        return false;
    }
    if (peekType() != TokenType::RightParen) {
        reportErrorAt(ErrorCodes::TokenNotAllowed, left_paren.line, peekColumn());
        return false;
    }
    consume();
    // The return type may follow on a later line.
    if (peekType() == TokenType::Arrow) {
        TokenView arrow = consume();
        ParsedPath type = parseTypePath(arrow.line);
        if (type.error) {
            return false;
        }
        if (type.segments.empty()) {
            reportErrorAt(ErrorCodes::ExpectedReturnType, arrow.line, arrow.column + 4);
            return false;
        }
        return_type = std::move(type.segments);
    }
    return true;
}

bool ParserImpl::parseParameters(const TokenView& left_paren, line_t line, std::vector<ParamPtr>& parameters) {
    const std::size_t begin = signature_parameters.size();
    const bool read = parseParameterRun(left_paren, line);
    moveRunInto(signature_parameters, begin, parameters);
    return read;
}

bool ParserImpl::parseParameterRun(const TokenView& left_paren, line_t line) {
    for (;;) {
        if (peekType() == TokenType::EndOfInput || peekLine() != left_paren.line ||
            peekType() == TokenType::RightParen) {
            return true;
        }
        TokenView name = consume();
        if (name.type != TokenType::Identifier) {
            reportErrorAt(ErrorCodes::ExpectedName, line, name.column);
            return false;
        }
        if (!check(TokenType::Colon, left_paren.line)) {
            reportErrorAt(ErrorCodes::ExpectedColon, line, endColumn(name));
            return false;
        }
        TokenView colon = consume();
        ParsedPath type = parseTypePath(colon.line);
        if (type.error) {
            return false;
        }
        if (type.segments.empty()) {
            reportErrorAt(ErrorCodes::ExpectedType, line, colon.column + 1);
            return false;
        }
        signature_parameters.push_back(detail::makeNode<Parameter>(
            [&](void* memory) { new (memory) Parameter(detail::TokenRef(name), compact(type.segments)); }));
        // A trailing comma before ")" is accepted.
        if (!match(TokenType::Comma, left_paren.line)) {
            return true;
        }
    }
}

ImportPtr ParserImpl::parseImport() {
    line_t line = peekLine();
    consume();
    Token path;
    if (check(TokenType::String, line) || check(TokenType::RelativeString, line)) {
        path = consume().toToken();
        if (path.type == TokenType::RelativeString) {
            makeRelativeString(path);
        }
    } else {
        reportErrorAtCurrent(ErrorCodes::TokenNotAllowed);
        return nullptr;
    }

    PathTokens alias;
    if (check(TokenType::As, line)) {
        TokenView as = consume();
        ParsedPath parsed = parseSymbolPath(line);
        if (parsed.error) {
            return nullptr;
        }
        if (parsed.segments.empty()) {
            reportErrorAt(ErrorCodes::ExpectedName, as.line, endColumn(as) + 1);
            return nullptr;
        }
        alias = std::move(parsed.segments);
    }

    std::vector<AnnotationPtr> annotations;
    if (match(TokenType::Colon, line)) {
        // Annotation lines follow, one per line, in any column.
        while (peekType() == TokenType::Dot && peekNextType() == TokenType::Identifier && peekLine() > line) {
            auto before = current;
            if (AnnotationPtr annotation = parseAnnotation()) {
                line = annotation->getNameToken().line;
                annotations.push_back(annotation);
            }
            if (current == before) {
                advance();
            }
        }
    }
    ImportPtr import = Import::create(path, {}, {});
    import->alias = compact(alias);
    import->getAnnotations().swap(annotations);
    return import;
}

AnnotationPtr ParserImpl::parseAnnotation() {
    TokenView dot = consume();
    if (!check(TokenType::Identifier, dot.line)) {
        reportErrorAt(ErrorCodes::ExpectedName, dot.line, dot.column + 1);
        skipUntilColumn(dot.column);
        return nullptr;
    }
    TokenView name = consume();
    if (!check(TokenType::Colon, dot.line)) {
        reportErrorAt(ErrorCodes::ExpectedColon, dot.line, endColumn(name));
        skipUntilColumn(dot.column);
        return nullptr;
    }
    consume();
    ExprPtr value = parseLineValue(dot.line, dot.column);
    if (!value) {
        return nullptr;
    }
    if (!isLiteral(value)) {
        reportErrorAtToken(ErrorCodes::AnnotationValueNotLiteral, value->getBeginToken());
        return nullptr;
    }
    return detail::makeNode<Annotation>(
        [&](void* memory) { new (memory) Annotation(detail::TokenRef(name), std::move(value)); });
}

template <typename NodeT>
std::shared_ptr<NodeT> ParserImpl::parsePathAfterKeyword() {
    TokenView keyword = consume();
    if (!check(TokenType::Identifier, keyword.line)) {
        reportErrorAt(ErrorCodes::ExpectedName, keyword.line, endColumn(keyword) + 1);
        skipUntilColumn(keyword.column);
        return nullptr;
    }
    ParsedPath path = parseSymbolPath(keyword.line);
    if (path.error) {
        skipUntilColumn(keyword.column);
        return nullptr;
    }
    return detail::makeNode<NodeT>([&](void* memory) { new (memory) NodeT(compact(path.segments)); });
}

ParsedPath ParserImpl::parseSymbolPath(line_t line) {
    ParsedPath path;
    path.segments.first = current;
    while (check(TokenType::Identifier, line)) {
        ++current;
        ++path.segments.names;
        if (!check(TokenType::Dot, line)) {
            break;
        }
        TokenView dot = consume();
        if (!check(TokenType::Identifier, line)) {
            reportErrorAt(ErrorCodes::ExpectedName, dot.line, dot.column + 1);
            path.error = true;
            break;
        }
    }
    return path;
}

ParsedPath ParserImpl::parseTypePath(line_t line) {
    ParsedPath path = parseSymbolPath(line);
    // Only one pair of brackets is read: an array of the named type.
    if (check(TokenType::LeftBracket, line)) {
        const std::size_t left_bracket = current++;
        if (check(TokenType::RightBracket, line)) {
            ++current;
            path.segments.bracket = left_bracket;
            path.segments.array = true;
        } else {
            reportErrorAtCurrent(ErrorCodes::TokenNotAllowed);
            path.error = true;
        }
    }
    return path;
}

}  // namespace Kelvo
