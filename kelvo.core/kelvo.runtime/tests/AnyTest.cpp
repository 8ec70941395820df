/*
 * Tests for the tagged value Any: the tag each constructor picks, the runtime_error each accessor
 * throws for the wrong kind, how equality treats kinds, signed zero, NaN and arrays, and that
 * copying, comparing and releasing arrays nested tens of thousands deep keeps each copy
 * independent and does not recurse on the native stack. Most tests loop over a table of cases,
 * with failures turned into message text by a small helper.
 */
#include <kelvo/Any.h>
#include <kelvo/Object.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using Kelvo::Core::Any;
using Kelvo::Core::AnyType;
using Kelvo::Core::Object;

namespace {

// Returns the message of the std::runtime_error that the action throws, or an empty string when it
// throws nothing.
std::string thrownBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

// Integers of any width or signedness become Int, float and double become Real, and a default Any
// is Undefined.
TEST(Any, LiteralsHoldTheKindTheyWrite) {
    EXPECT_EQ(Any(1).getType(), AnyType::Int);
    EXPECT_EQ(Any(1L).getType(), AnyType::Int);
    EXPECT_EQ(Any(2u).getType(), AnyType::Int);
    EXPECT_EQ(Any("x").getType(), AnyType::String);
    EXPECT_EQ(Any(true).getType(), AnyType::Bool);
    EXPECT_EQ(Any(1.5).getType(), AnyType::Real);
    EXPECT_EQ(Any(1.5f).getType(), AnyType::Real);
    EXPECT_EQ(Any().getType(), AnyType::Undefined);
    EXPECT_EQ(Any(Any::Array{}).getType(), AnyType::Array);
    EXPECT_EQ(Any(std::make_shared<Object>("o")).getType(), AnyType::Object);
    EXPECT_EQ(Any::fromString("s").asString(), "s");
    EXPECT_EQ(Any::fromArray({Any(1)}).asArray().size(), 1u);
}

// A null object pointer, however it is passed, is stored as Undefined, so asObject refuses it just
// as it refuses a default Any.
TEST(Any, EmptyObjectPointerIsUndefined) {
    for (const Any& value : {Any(Kelvo::Core::ObjectPtr()), Any::fromObject(nullptr), Any()}) {
        EXPECT_TRUE(value.isUndefined());
        EXPECT_FALSE(value.isObject());
        EXPECT_EQ(thrownBy([&] { value.asObject(); }), "Any does not represent an Object");
    }
}

// asReal widens an Int (3 gives 3.0) while isReal stays false and asInt refuses a Real, so the
// queries report the stored tag, not what can be converted.
TEST(Any, QueriesReadOnlyTheTag) {
    const Any i(3);
    EXPECT_TRUE(i.isInt());
    EXPECT_FALSE(i.isReal());
    EXPECT_DOUBLE_EQ(i.asReal(), 3.0);
    EXPECT_EQ(thrownBy([] { Any(3.0).asInt(); }), "Any does not represent an Int");
}

// Each message names the kind that was wanted, with its article: "an Int" but "a Real".
TEST(Any, AccessorMessages) {
    struct Case {
        Any value;
        std::function<void(const Any&)> read;
        const char* message;
    };
    const Case cases[] = {
        {Any("s"), [](const Any& a) { a.asInt(); }, "Any does not represent an Int"},
        {Any(true), [](const Any& a) { a.asReal(); }, "Any does not represent a Real"},
        {Any(1), [](const Any& a) { a.asBool(); }, "Any does not represent a Bool"},
        {Any(1), [](const Any& a) { a.asString(); }, "Any does not represent a String"},
        {Any(1), [](const Any& a) { a.asObject(); }, "Any does not represent an Object"},
        {Any(), [](const Any& a) { a.asArray(); }, "Any does not represent an Array"},
        {Any(), [](const Any& a) { a.asReal(); }, "Any does not represent a Real"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrownBy([&] { c.read(c.value); }), c.message) << c.value.typeAsString();
    }
}

// Equality needs the same tag, so Int 1 differs from both Real 1.0 and true. Reals compare as
// doubles, so 0.0 equals -0.0 and a NaN differs from its copy. Objects compare by identity and
// arrays compare element by element, in order and by length.
TEST(Any, Equality) {
    const auto object = std::make_shared<Object>("o");
    const Any nan(std::numeric_limits<double>::quiet_NaN());
    const Any nanCopy = nan;
    struct Case {
        Any a, b;
        bool equal;
    };
    const Case cases[] = {
        {Any(true), Any(true), true},
        {Any(true), Any(false), false},
        {Any(1), Any(true), false},
        {Any(1), Any(1.0), false},
        {Any(0.0), Any(-0.0), true},
        {Any(), Any(), true},
        {Any(), Any(0), false},
        {Any(object), Any(object), true},
        {Any(object), Any(std::make_shared<Object>("o")), false},
        {Any(Any::Array{Any(1), Any(Any::Array{Any(2), Any("x")})}),
         Any(Any::Array{Any(1), Any(Any::Array{Any(2), Any("x")})}), true},
        {Any(Any::Array{Any(1), Any(2)}), Any(Any::Array{Any(2), Any(1)}), false},
        {Any(Any::Array{Any(1)}), Any(Any::Array{Any(1), Any()}), false},
        {nan, nanCopy, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equal(c.b), c.equal) << c.a.typeAsString() << " vs " << c.b.typeAsString();
        EXPECT_EQ(c.a.unequal(c.b), !c.equal);
        EXPECT_EQ(c.a == c.b, c.equal);
    }
    EXPECT_TRUE(nan.equal(nan));  // the same storage
}

// Each of the 20000 rounds wraps both a and b one level deeper, so equal has to walk two chains of
// 20000 levels.
TEST(Any, DeeplyNestedArraysCompareWithoutRecursion) {
    Any a, b;
    for (int i = 0; i < 20000; ++i) {
        for (Any* v : {&a, &b}) {
            Any::Array wrapper;
            wrapper.push_back(std::move(*v));
            *v = Any(std::move(wrapper));
        }
    }
    EXPECT_TRUE(a.equal(b));
}

// A copy of an array is a value of its own: replacing the original, or the
// field it was read from, leaves the copy as it was.
TEST(Any, ArrayCopiesAreIndependentValues) {
    const Any::Array first{Any(1), Any(Any::Array{Any(2.5), Any("x")})};
    Any original(first);
    const Any copy = original;
    // inner is taken from the copy before the original is replaced, which shows that nested levels
    // are not shared either.
    const Any inner = copy.asArray()[1];
    original = Any(Any::Array{Any(7)});
    EXPECT_TRUE(copy == Any(first));
    EXPECT_EQ(copy.asArray().size(), 2u);
    EXPECT_TRUE(inner == Any(Any::Array{Any(2.5), Any("x")}));
    EXPECT_TRUE(original == Any(Any::Array{Any(7)}));

    Object holder("h");
    holder.setDynamic("a", Any(first));
    const Any read = holder.getDynamic("a");
    holder.setDynamic("a", Any(Any::Array{}));
    EXPECT_TRUE(read == Any(first));
    EXPECT_TRUE(holder.getDynamic("a").asArray().empty());
    // Copies that share their list still compare by value with one built apart.
    EXPECT_TRUE(read == copy);
    EXPECT_FALSE(read == Any(Any::Array{Any(1), Any(Any::Array{Any(2.5), Any("y")})}));
}

// Letting go of an array nested far deeper than the native stack could
// recurse, also when a copy of one of its levels outlives it.
TEST(Any, DeeplyNestedArraysAreReleasedWithoutRecursion) {
    // The block ends value's lifetime and releases the 100000 levels above depth/2, while kept
    // still holds the lower 100000.
    constexpr int depth = 200000;
    Any kept;
    {
        Any value(0.5);
        for (int i = 0; i < depth; ++i) {
            if (i == depth / 2) kept = value;
            value = Any(Any::Array{std::move(value)});
        }
    }
    int levels = 0;
    // Follows the first element down each level until it reaches the 0.5 Real at the bottom.
    for (const Any* at = &kept; at->isArray(); at = &at->asArray().front()) ++levels;
    EXPECT_EQ(levels, depth / 2);
}

// Indexes 0 to 6 name the seven kinds in enum order; any value outside that range, including a
// negative one, throws with the number in the message.
TEST(Any, TypeNames) {
    const char* names[] = {"Int", "Real", "Bool", "String", "Object", "Array", "Undefined"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Any::typeToString(static_cast<AnyType>(i)), names[i]);
    EXPECT_EQ(thrownBy([] { Any::typeToString(static_cast<AnyType>(7)); }), "typeToString called with unknown value 7");
    EXPECT_EQ(thrownBy([] { Any::typeToString(static_cast<AnyType>(-1)); }),
              "typeToString called with unknown value -1");
    EXPECT_EQ(Any(2.0).typeAsString(), "Real");
}

// The six bytes hold a NUL, 0xFF and a two-byte UTF-8 sequence; all of them survive a copy, and
// equality still compares after the NUL.
TEST(Any, TextIsByteExact) {
    const std::string bytes("a\0b\xff\xc3\xa9", 6);
    const Any value(bytes);
    const Any copy = value;
    EXPECT_EQ(copy.asString(), bytes);
    EXPECT_TRUE(copy.equal(value));
    EXPECT_FALSE(Any(std::string("a\0c", 3)).equal(Any(std::string("a\0b", 3))));
}

}  // namespace
