/*
 * Tests Import nodes: how the path is read from the import token, binding and unbinding the
 * imported document, and visitor dispatch.
 */
#include <kelvo/Document.h>
#include <kelvo/Import.h>

#include <gtest/gtest.h>

#include <string>

using namespace Kelvo;

// Only a String token has its first and last characters removed; identifier and relative-string
// lexemes come back exactly as written.
TEST(ImportTest, PathDropsTheQuotesOfAStringLiteralOnly) {
    struct Case {
        Token token;
        std::string expected;
    } cases[] = {
        {Token(TokenType::String, "\"lib/geo.kv\"", 1, 8), "lib/geo.kv"},
        {Token(TokenType::String, "\"\"", 1, 8), ""},
        {Token::String("x"), ""},  // a factory string carries no quotes
        {Token(TokenType::Identifier, "geo", 1, 8), "geo"},
        {Token(TokenType::RelativeString, "@\"geo.kv\"", 1, 8), "@\"geo.kv\""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.token.lexeme);
        EXPECT_EQ(Import::create(c.token, {}, {})->getPath(), c.expected);
    }
}

TEST(ImportTest, BindingTheImportedDocument) {
    TokenVector alias{Token(TokenType::Identifier, "g", 1, 20)};
    auto import = Import::create(Token(TokenType::String, "\"geo.kv\"", 1, 8), alias, {});
    EXPECT_EQ(import->getAlias().size(), 1u);
    EXPECT_FALSE(import->getDocument());
    // The source id stays empty until a document is bound, and then reports that document's path.
    EXPECT_EQ(import->getSourceId(), "");

    auto document = Document::create("/models/geo.kv", {});
    import->setDocument(document);
    EXPECT_EQ(import->getDocument(), document);
    EXPECT_EQ(import->getSourceId(), "/models/geo.kv");

    import->unbind();
    // Unbind drops the document, but the path is still derived from the token.
    EXPECT_FALSE(import->getDocument());
    EXPECT_EQ(import->getPath(), "geo.kv");
}

TEST(ImportTest, AcceptVisitsTheImport) {
    struct Recorder : NodeVisitor {
        ImportPtr seen;
        void visitImport(ImportPtr const& node) override { seen = node; }
    } recorder;
    auto import = Import::create(Token(TokenType::String, "\"geo.kv\"", 1, 8), {}, {});
    import->accept(recorder);
    EXPECT_EQ(recorder.seen, import);
    // An import answers only its own downcast.
    EXPECT_EQ(import->asImport(), import);
    EXPECT_FALSE(import->asVarAssignment());
}
