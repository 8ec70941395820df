// The grammar of documents and declarations: imports, operator overloads,
// models with their bodies, top-level values, attribute lines with nested
// blocks, methods, parameters, annotations, trait implementations, deletions.
// A construct lies on the line where it begins; its block is the run of
// following lines that stand right of its first column.

#include "ParserImpl.h"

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
    return detail::SegmentList(path.data(), path.size());
}

ModelDeclPtr ParserImpl::withExtends(ModelDeclPtr model, const PathTokens& base_path) {
    model->parent_segments = compact(base_path);
    return model;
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
        ImportPtr import = parseImport();
        if (!import) {
            skipUntilColumn(1);
        }
        return import;
    }
    if (peekType() == TokenType::Operator) {
        OpOverloadPtr overload = parseOperatorOverload();
        if (!overload) {
            skipUntilColumn(1);
        }
        return overload;
    }

    Token qualifier = Token::None();
    if (peekType() == TokenType::Const || peekType() == TokenType::Trait) {
        qualifier = consume().toToken();
        if (peekLine() != qualifier.line) {
            reportErrorAtToken(ErrorCodes::MisplacedQualifier, qualifier);
            skipUntilColumn(1);
            return nullptr;
        }
    }
    if (peekType() != TokenType::Identifier) {
        reportErrorAtCurrent(ErrorCodes::TokenNotAllowed);
        skipLineThenUntilColumn(1);
        return nullptr;
    }

    TokenView name = consume();
    auto emptyModel = [&]() {
        return ModelDeclaration::create(qualifier, name.toToken(), Token::None(), {}, {}, {}, {}, {});
    };
    // A name alone on its line declares an empty model.
    if (peekLine() > name.line) {
        return emptyModel();
    }

    if (peekType() == TokenType::Is) {
        TokenView is_token = consume();
        Token extends_qualifier = Token::None();
        if (check(TokenType::External, is_token.line)) {
            extends_qualifier = consume().toToken();
        }
        ParsedPath base = parseTypePath(is_token.line);
        col_t recovery_column = isNone(qualifier) ? name.column : qualifier.column;
        if (base.error) {
            skipUntilColumn(recovery_column);
            return emptyModel();
        }
        if (base.segments.empty()) {
            reportErrorAt(ErrorCodes::ExpectedTypeAfterIs, is_token.line, is_token.column + 3);
            skipUntilColumn(recovery_column);
            return emptyModel();
        }
        bool is_array = base.segments.back().type == TokenType::RightBracket;
        if (check(TokenType::Colon, is_token.line)) {
            TokenView colon = consume();
            if (peekLine() > name.line && !is_array) {
                return parseModelBody(qualifier, name, extends_qualifier, base.segments);
            }
            if (isNone(qualifier)) {
                return parseValueDeclaration(name, is_token, base.segments, colon);
            }
            reportErrorAtToken(ErrorCodes::MisplacedQualifier, qualifier);
            // Drop the rest of the broken line, but never a line that begins a
            // declaration of its own.
            if (peekLine() == name.line) {
                skipLineThenUntilColumn(1);
            } else {
                skipUntilColumn(1);
            }
            return nullptr;
        }
        if (is_array) {
            TokenView bracket = base.segments.back();
            reportErrorAt(ErrorCodes::ExpectedColon, bracket.line, bracket.column + 1);
            skipUntilColumn(recovery_column);
            return nullptr;
        }
        // A model that extends its base and adds nothing.
        return withExtends(ModelDeclaration::create(qualifier, name.toToken(), extends_qualifier, {}, {}, {}, {}, {}),
                           base.segments);
    }

    if (match(TokenType::Colon, name.line)) {
        return parseModelBody(qualifier, name, Token::None(), {});
    }

    reportErrorAtCurrent(peekType() == TokenType::EndOfInput ? ErrorCodes::UnexpectedEndOfInput
                                                             : ErrorCodes::TokenNotAllowed);
    skipLineThenUntilColumn(1);
    return emptyModel();
}

ModelDeclPtr ParserImpl::parseModelBody(const TokenView& qualifier, const TokenView& name, TokenView extends_qualifier,
                                        const PathTokens& base_path) {
    col_t block_column = isNone(qualifier) ? name.column : qualifier.column;
    if (peekColumn() <= block_column || peekLine() == name.line) {
        reportErrorAtCurrent(ErrorCodes::ExpectedIndentedBlock);
        skipUntilColumn(1);
        return nullptr;
    }

    std::vector<AnnotationPtr> annotations;
    std::vector<TraitImplPtr> traits;
    std::vector<DeletionPtr> deletions;
    Scratch<NodePtr> members(member_lists, member_lists_used);
    bool error_seen = false;

    while (peekType() != TokenType::EndOfInput) {
        if (peekColumn() <= block_column) {
            break;
        }
        auto before = current;
        TokenType type = peekType();
        TokenType next = peekNextType();
        if (type == TokenType::With) {
            if (TraitImplPtr trait = parseTraitImpl()) {
                traits.push_back(std::move(trait));
            } else {
                error_seen = true;
            }
        } else if (type == TokenType::Delete) {
            if (DeletionPtr deletion = parseDeletion()) {
                deletions.push_back(std::move(deletion));
            } else {
                error_seen = true;
            }
        } else if (type == TokenType::Dot && next == TokenType::Identifier) {
            if (AnnotationPtr annotation = parseAnnotation()) {
                annotations.push_back(std::move(annotation));
            } else {
                error_seen = true;
            }
        } else if (type == TokenType::Identifier && (next == TokenType::Is || next == TokenType::Becomes ||
                                                     next == TokenType::Colon || next == TokenType::Dot)) {
            if (VarAssignPtr assignment = parseAssignment()) {
                members->push_back(std::move(assignment));
            } else {
                error_seen = true;
            }
        } else if (type == TokenType::Fn || type == TokenType::Static) {
            col_t method_column = peekColumn();
            if (MethodDeclPtr method = parseMethodDeclaration()) {
                members->push_back(std::move(method));
            } else {
                skipUntilColumn(method_column);
                error_seen = true;
            }
        } else if (type != TokenType::Identifier) {
            reportErrorAtCurrent(ErrorCodes::TokenNotAllowed);
            skipLineThenUntilColumn(peekColumn());
            error_seen = true;
        } else {
            // A name followed by nothing that makes a line of a model body.
            TokenView identifier = consume();
            if (peekLine() == identifier.line) {
                reportErrorAt(ErrorCodes::IncompleteMember, identifier.line, peekColumn());
            } else {
                reportErrorAt(ErrorCodes::IncompleteMember, identifier.line, endColumn(identifier) + 1);
            }
            skipUntilColumn(identifier.column);
            error_seen = true;
        }
        if (current == before) {
            advance();
        }
    }

    // Deletions alone do not make a body.
    if (members->empty() && annotations.empty() && traits.empty() && !error_seen) {
        reportErrorAtCurrent(ErrorCodes::EmptyBlock);
    }
    ModelDeclPtr model = withExtends(
        ModelDeclaration::create(qualifier.toToken(), name.toToken(), extends_qualifier.toToken(), {}, {}, {}, {}, {}),
        base_path);
    model->getAnnotations().swap(annotations);
    model->getTraits().swap(traits);
    model->getDeletions().swap(deletions);
    members.moveTo(model->getMembers());
    return model;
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
        value = parseValue(name.line);
        if (!value) {
            skipUntilColumn(name.column);
        } else if (peekType() != TokenType::EndOfInput && peekLine() == name.line) {
            reportErrorAt(ErrorCodes::UnexpectedToken, name.line, peekColumn());
            skipUntilColumn(name.column);
            value = nullptr;
        }
    } else {
        reportErrorAt(ErrorCodes::ExpectedValueOrBlock, colon.line, colon.column + 2);
        skipUntilColumn(name.column);
    }
    VarAssignPtr assignment = VarAssignment::create({}, is_token.toToken(), {}, {}, {}, std::move(value));
    assignment->segments = detail::SegmentList(&name, 1);
    assignment->type_segments = compact(type_path);
    return assignment;
}

VarAssignPtr ParserImpl::parseAssignment() {
    line_t line = peekLine();
    col_t column = peekColumn();
    ParsedPath path = parseSymbolPath(line);
    if (path.error) {
        skipUntilColumn(column);
        return nullptr;
    }
    if (path.segments.empty()) {
        throw std::runtime_error("Missing symbolref - should never happen");
    }
    if (peekLine() != line) {
        reportErrorAt(peekType() == TokenType::EndOfInput ? ErrorCodes::UnexpectedEndOfInput
                                                          : ErrorCodes::UnexpectedEndOfLine,
                      line, endColumn(path.segments.back()));
        skipUntilColumn(column);
        return nullptr;
    }

    Token operator_token = Token::None();
    PathTokens type_path;
    if (check2(TokenType::Is, TokenType::Becomes, line)) {
        operator_token = consume().toToken();
        ParsedPath type = parseTypePath(line);
        if (type.error) {
            skipUntilColumn(column);
            return nullptr;
        }
        if (type.segments.empty()) {
            reportErrorAt(ErrorCodes::ExpectedType, operator_token.line, endColumn(operator_token) + 1);
            skipUntilColumn(column);
            return nullptr;
        }
        type_path = std::move(type.segments);
    }

    std::vector<AnnotationPtr> annotations;
    std::vector<VarAssignPtr> nested;
    ExprPtr value;

    if (peekType() == TokenType::Colon) {
        // A colon on a later line is not part of this line.
        if (peekLine() == line) {
            TokenView colon = consume();
            TokenType type = peekType();
            if ((type == TokenType::Identifier || type == TokenType::Dot) && peekLine() > line &&
                peekColumn() > column) {
                while (peekType() != TokenType::EndOfInput) {
                    if (peekColumn() <= column) {
                        break;
                    }
                    auto before = current;
                    TokenType first_type = peekType();
                    TokenType next = peekNextType();
                    if (first_type == TokenType::Dot && next == TokenType::Identifier) {
                        if (AnnotationPtr annotation = parseAnnotation()) {
                            annotations.push_back(std::move(annotation));
                        }
                    } else if (first_type == TokenType::Identifier &&
                               (next == TokenType::Dot || next == TokenType::Colon || next == TokenType::Is ||
                                next == TokenType::Becomes)) {
                        // Blocks nested beyond the bound are dropped whole.
                        if (block_depth + 2 > max_nesting) {
                            reportErrorAtCurrent(ErrorCodes::UnexpectedToken);
                            skipUntilColumn(column);
                        } else {
                            ++block_depth;
                            VarAssignPtr inner = parseAssignment();
                            --block_depth;
                            if (inner) {
                                nested.push_back(std::move(inner));
                            }
                        }
                    } else {
                        reportErrorAtCurrent(ErrorCodes::TokenNotAllowed);
                        skipUntilColumn(column);
                    }
                    if (current == before) {
                        advance();
                    }
                }
            } else if (peekLine() == line) {
                value = parseValue(line);
                if (!value) {
                    skipUntilColumn(column);
                } else if (peekType() != TokenType::EndOfInput && peekLine() == line) {
                    reportErrorAt(ErrorCodes::UnexpectedToken, line, peekColumn());
                    skipUntilColumn(column);
                    value = nullptr;
                }
            } else {
                reportErrorAt(ErrorCodes::ExpectedValueOrBlock, colon.line, colon.column + 2);
                skipUntilColumn(column);
            }
        }
        if (value || !nested.empty() || !annotations.empty() || !type_path.empty() || !isNone(operator_token)) {
            VarAssignPtr assignment = VarAssignment::create({}, operator_token, {}, {}, {}, std::move(value));
            assignment->segments = compact(path.segments);
            assignment->type_segments = compact(type_path);
            assignment->getAnnotations().swap(annotations);
            assignment->getNestedAssignments().swap(nested);
            return assignment;
        }
        return nullptr;
    }

    if (peekLine() > line || peekType() == TokenType::EndOfInput) {
        VarAssignPtr assignment = VarAssignment::create({}, operator_token, {}, {}, {}, nullptr);
        assignment->segments = compact(path.segments);
        assignment->type_segments = compact(type_path);
        return assignment;
    }

    reportErrorAt(ErrorCodes::TokenNotAllowed, line, peekColumn());
    skipUntilColumn(column);
    return nullptr;
}

MethodDeclPtr ParserImpl::parseMethodDeclaration() {
    line_t line = peekLine();
    Token qualifier = Token::None();
    if (check(TokenType::Static, line)) {
        qualifier = consume().toToken();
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
    MethodDeclPtr method = MethodDeclaration::create(qualifier, name.toToken(), {}, {});
    method->getParameters().swap(parameters);
    method->return_type_segments = compact(return_type);
    return method;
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
        ParamPtr parameter = Parameter::create(name.toToken(), {});
        parameter->type_segments = compact(type.segments);
        parameters.push_back(std::move(parameter));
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
    ExprPtr value = parseValue(dot.line);
    if (!value) {
        skipUntilColumn(dot.column);
        return nullptr;
    }
    if (peekType() != TokenType::EndOfInput && peekLine() == dot.line) {
        reportErrorAt(ErrorCodes::UnexpectedToken, dot.line, peekColumn());
        skipUntilColumn(dot.column);
        return nullptr;
    }
    if (!isLiteral(value)) {
        reportErrorAtToken(ErrorCodes::AnnotationValueNotLiteral, value->getBeginToken());
        return nullptr;
    }
    return Annotation::create(name.toToken(), std::move(value));
}

TraitImplPtr ParserImpl::parseTraitImpl() {
    TokenView keyword = consume();
    if (check(TokenType::Identifier, keyword.line)) {
        ParsedPath path = parseSymbolPath(keyword.line);
        if (path.error) {
            skipUntilColumn(keyword.column);
            return nullptr;
        }
        TraitImplPtr trait = TraitImpl::create({});
        trait->segments = compact(path.segments);
        return trait;
    }
    reportErrorAt(ErrorCodes::ExpectedName, keyword.line, endColumn(keyword) + 1);
    skipUntilColumn(keyword.column);
    return nullptr;
}

DeletionPtr ParserImpl::parseDeletion() {
    TokenView keyword = consume();
    if (check(TokenType::Identifier, keyword.line)) {
        ParsedPath path = parseSymbolPath(keyword.line);
        if (path.error) {
            skipUntilColumn(keyword.column);
            return nullptr;
        }
        DeletionPtr deletion = Deletion::create({});
        deletion->segments = compact(path.segments);
        return deletion;
    }
    reportErrorAt(ErrorCodes::ExpectedName, keyword.line, endColumn(keyword) + 1);
    skipUntilColumn(keyword.column);
    return nullptr;
}

ParsedPath ParserImpl::parseSymbolPath(line_t line) {
    ParsedPath path;
    // The path goes into a node as it is: room for exactly its segments (and
    // a bracket pair that follows) spares regrowth and slack.
    std::size_t segments = 0;
    auto isAhead = [this, line](std::size_t at, TokenType type) {
        return at != last && tokens->type(at) == type && tokens->line(at) == line;
    };
    std::size_t ahead = current;
    while (isAhead(ahead, TokenType::Identifier)) {
        ++segments;
        ++ahead;
        if (!isAhead(ahead, TokenType::Dot)) {
            break;
        }
        ++ahead;
    }
    if (isAhead(ahead, TokenType::LeftBracket)) {
        segments += 2;
    }
    path.segments.reserve(segments);
    while (check(TokenType::Identifier, line)) {
        path.segments.push_back(consume());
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
        TokenView left_bracket = consume();
        if (check(TokenType::RightBracket, line)) {
            path.segments.push_back(left_bracket);
            path.segments.push_back(consume());
        } else {
            reportErrorAtCurrent(ErrorCodes::TokenNotAllowed);
            path.error = true;
        }
    }
    return path;
}

}  // namespace Kelvo
