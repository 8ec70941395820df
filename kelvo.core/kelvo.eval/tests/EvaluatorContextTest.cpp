/*
 * Tests the registries of an evaluator context. Factories, static methods and unary and binary
 * operators are each found only by the exact key they were registered under, and a later
 * registration under the same key replaces the earlier one. Null functions or keys throw
 * std::runtime_error and leave every registry empty. Each object pointer is registered once, in
 * registration order, and initialisation reaches each registered object once, however often it is
 * requested.
 */
#include <kelvo/EvaluatorContext.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using Kelvo::Core::Any;
using Kelvo::Core::EvaluatorContext;
using Kelvo::Core::Object;
using Kelvo::Core::ObjectPtr;

ObjectPtr makeFirst() { return std::make_shared<Object>("first"); }
ObjectPtr makeSecond() { return std::make_shared<Object>("second"); }
// Reads its two operands from the vector with at(), which throws std::out_of_range if fewer than
// two are passed; {Any(2), Any(3)} gives 5.
Any sum(std::vector<Any> args) { return Any(args.at(0).asInt() + args.at(1).asInt()); }
Any minus(Any lhs, Any rhs) { return Any(lhs.asInt() - rhs.asInt()); }
Any negate(Any operand) { return Any(-operand.asInt()); }

TEST(EvaluatorContext, RegistriesReplaceByExactKey) {
    EvaluatorContext context;
    context.registerFactory("A::B::M", makeFirst);
    // The second registration under the same key replaces the first, so the factory found builds
    // an object named "second".
    context.registerFactory("A::B::M", makeSecond);
    auto factory = context.lookup("A::B::M");
    ASSERT_TRUE(factory.has_value());
    EXPECT_EQ((*factory)()->getName(), "second");
    // Lookup is case-sensitive and matches the whole key, so neither a lowercase spelling nor the
    // last segment alone finds the factory.
    EXPECT_FALSE(context.lookup("a::b::m").has_value());
    EXPECT_FALSE(context.lookup("M").has_value());

    context.registerStaticMethod("M::sum", sum);
    context.registerBinaryOperatorMethod("::operator_-::V::V", minus);
    context.registerUnaryOperatorMethod("::operator_-::V", negate);
    EXPECT_EQ(context.callStaticMethod("M::sum", {Any(2), Any(3)}).asInt(), 5);
    // The binary operator receives 7 and 2 as separate operands and gives 7 - 2 = 5.
    EXPECT_EQ(context.callBinaryOperator("::operator_-::V::V", Any(7), Any(2)).asInt(), 5);
    EXPECT_EQ(context.callUnaryOperator("::operator_-::V", Any(4)).asInt(), -4);
    // The binary key does not serve the unary registry.
    EXPECT_TRUE(context.callUnaryOperator("::operator_-::V::V", Any(4)).isUndefined());
}

TEST(EvaluatorContext, NewContextIsEmpty) {
    EvaluatorContext context;
    // An unknown key gives an undefined Any instead of throwing.
    EXPECT_TRUE(context.callStaticMethod("M::f", {}).isUndefined());
    EXPECT_TRUE(context.callBinaryOperator("k", Any(1), Any(2)).isUndefined());
    EXPECT_TRUE(context.callUnaryOperator("k", Any(1)).isUndefined());
    EXPECT_TRUE(context.getRegisteredObjects().empty());
}

TEST(EvaluatorContext, RegisteredObjectsByIdentity) {
    EvaluatorContext context;
    auto one = std::make_shared<Object>("same");
    auto other = std::make_shared<Object>("same");
    context.registerObject(one);
    // The same pointer registered twice keeps one entry, while two distinct objects with the same
    // name are both kept, in registration order.
    context.registerObject(one);
    context.registerObject(other);
    EXPECT_EQ(context.getRegisteredObjects(), (std::vector<ObjectPtr>{one, other}));
}

// Counts the initialisations it is asked for; the first one initialises it.
class CountingObject : public Object {
public:
    using Object::Object;
    // Counts each call, then passes it on to Object, whose state the test reads through
    // isInitialized().
    void triggerOnInit() override {
        ++triggered;
        Object::triggerOnInit();
    }
    int triggered = 0;
};

TEST(EvaluatorContext, InitialisationReachesEachNewObjectOnce) {
    EvaluatorContext context;
    auto first = std::make_shared<CountingObject>("first");
    context.registerObject(first);
    context.initialiseRegisteredObjects();
    EXPECT_TRUE(first->isInitialized());

    auto second = std::make_shared<CountingObject>("second");
    context.registerObject(second);
    // first is registered again after it was initialised; the next two initialisations must reach
    // only second, so each counter ends at 1.
    context.registerObject(first);
    context.initialiseRegisteredObjects();
    context.initialiseRegisteredObjects();
    EXPECT_TRUE(second->isInitialized());
    EXPECT_EQ(first->triggered, 1);
    EXPECT_EQ(second->triggered, 1);
}

TEST(EvaluatorContext, NullRegistrationIsRefusedAndChangesNothing) {
    EvaluatorContext context;
    EXPECT_THROW(context.registerFactory("M", nullptr), std::runtime_error);
    EXPECT_THROW(context.registerStaticMethod("M::f", nullptr), std::runtime_error);
    EXPECT_THROW(context.registerBinaryOperatorMethod("k", nullptr), std::runtime_error);
    EXPECT_THROW(context.registerUnaryOperatorMethod("k", nullptr), std::runtime_error);
    // A null key is refused in the same way as a null function.
    EXPECT_THROW(context.registerFactory(nullptr, makeFirst), std::runtime_error);
    // The registries are read directly to show that no failed registration left a partial entry.
    EXPECT_TRUE(context.factories.empty());
    EXPECT_TRUE(context.static_methods.empty());
    EXPECT_TRUE(context.binary_operator_methods.empty());
    EXPECT_TRUE(context.unary_operator_methods.empty());
}

}  // namespace
