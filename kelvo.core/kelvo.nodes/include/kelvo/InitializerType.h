#pragma once

#include <kelvo/Type.h>

#include <memory>
#include <string>

namespace Kelvo {

// The type of a `{ ... }` initializer expression.
class InitializerType : public Type, public std::enable_shared_from_this<InitializerType> {
public:
    explicit InitializerType(InitializerPtr initializer);
    ~InitializerType() override;

    static InitializerTypePtr create(InitializerPtr initializer);

    TypePtr asType() override;
    void accept(NodeVisitor& visitor) override;
    // Clears the initializer.
    void unbind() override;

    std::string toString() override;
    std::string toKey() override;
    // Assignable to a trait-free model whose attributes, in order, take the
    // initializer's elements.
    bool isAssignableTo(TypePtr const& other) override;

private:
    InitializerPtr initializer;
};

}  // namespace Kelvo
