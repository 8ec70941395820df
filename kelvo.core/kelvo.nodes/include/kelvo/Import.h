#pragma once

#include <kelvo/CompactToken.h>
#include <kelvo/Node.h>
#include <kelvo/Token.h>

#include <memory>
#include <string>
#include <vector>

namespace Kelvo {

// An import statement: the path of another file, an optional dotted alias, the
// import's annotations, and the document the path was resolved to.
class Import : public Node, public std::enable_shared_from_this<Import> {
public:
    static ImportPtr create(Token path_token, TokenVector const& alias, std::vector<AnnotationPtr> const& annotations);
    ~Import() override;

    void accept(NodeVisitor& visitor) override;
    // Drops the bound document; the annotations are left as they are.
    void unbind() override;

    Token getPathToken() const;
    TokenVector& getAlias();
    std::vector<AnnotationPtr>& getAnnotations();

    // The path without its quotes when the token is a string literal.
    std::string getPath() const;
    DocPtr getDocument() const;
    void setDocument(DocPtr document);
    // The bound document's source identifier; empty when none is bound.
    std::string getSourceId() const;

private:
    friend class ParserImpl;  // hands its paths over in the compact form
    Import(Token path_token, TokenVector const& alias, std::vector<AnnotationPtr> const& annotations);

    detail::TokenRef path_token;
    detail::SegmentList alias;
    std::vector<AnnotationPtr> annotations;
    // The importing document holds the import among its members: a strong
    // link back would keep the two alive together.
    std::weak_ptr<Document> document;
};

}  // namespace Kelvo
