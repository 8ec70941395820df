#pragma once

#include <kelvo/Type.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Kelvo {

// One of the four built-in value types. Instances are not unique: two
// primitive types of the same kind are the same type.
class PrimitiveType : public Type, public std::enable_shared_from_this<PrimitiveType> {
public:
    enum Kind : std::int32_t {
        Real = 0,
        Int = 1,
        Bool = 2,
        String = 3,
    };

    explicit PrimitiveType(Kind kind);
    ~PrimitiveType() override;

    static PrimitiveTypePtr create(Kind kind);

    TypePtr asType() override;
    void accept(NodeVisitor& visitor) override;

    std::string toString() override;
    std::string toKey() override;
    // Same kind, or Int where Real is expected.
    bool isAssignableTo(TypePtr const& other) override;

    Kind getKind() const;

private:
    Kind kind;
};

}  // namespace Kelvo
