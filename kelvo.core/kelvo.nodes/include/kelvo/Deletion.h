#pragma once

#include <kelvo/CompactToken.h>
#include <kelvo/Node.h>

#include <memory>

namespace Kelvo {

// A member path listed for deletion in a model's declaration.
class Deletion : public Node, public std::enable_shared_from_this<Deletion> {
public:
    explicit Deletion(TokenVector const& segments);
    ~Deletion() override;

    static DeletionPtr create(TokenVector const& segments);

    void accept(NodeVisitor& visitor) override;

    TokenVector& getSegments();

private:
    friend class ParserImpl;  // hands its paths over in the compact form
    explicit Deletion(detail::SegmentList segments);
    detail::SegmentList segments;
};

}  // namespace Kelvo
