#pragma once

#include <kelvo/Node.h>

#include <string>

namespace Kelvo {

// Abstract base of every type: primitive, array, initializer, model and method.
class Type : public Node {
public:
    explicit Type(NodeType node_type);
    ~Type() override;

    // The type as written for people.
    virtual std::string toString() = 0;
    // The identifier-safe key of the type, used in lookup tables.
    virtual std::string toKey() = 0;
    // True when a value of this type may be stored where `other` is expected.
    virtual bool isAssignableTo(TypePtr const& other) = 0;
};

}  // namespace Kelvo
