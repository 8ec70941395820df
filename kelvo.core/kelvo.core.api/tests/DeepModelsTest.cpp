// Models that contain, extend and implement each other thousands of levels
// deep: that depth is not nesting in the text, so a load must neither exhaust
// a small stack nor lose a value or an error on the way down. Each load runs
// in a thread with a quarter of a megabyte of stack, far less than one frame
// per level of the old recursive walks needed.
#include "TestSupport.h"

#include <kelvo/Error.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/Object.h>
#include <kelvo/ObjectName.h>

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace Kelvo;
using namespace Kelvo::Core::Api;
using namespace Kelvo::Testing;

namespace {

constexpr int depth = 3000;

// Runs `work` to its end in a thread with a small stack.
void onSmallStack(std::function<void()> work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

std::string n(int i) { return std::to_string(i); }

// C0 holds v; every C_i holds a C_{i-1} as c; M holds the deepest one.
std::string containment(std::string const& bottom_line) {
    std::string text = "C0:\n    v is Int: 1\n";
    for (int i = 1; i < depth; ++i) text += "C" + n(i) + ":\n    c is C" + n(i - 1) + "\n";
    text += "M:\n    c is C" + n(depth - 1) + "\n" + bottom_line;
    return text;
}

// "c.c.….c." down to the innermost C.
std::string dottedPrefix() {
    std::string path;
    for (int i = 0; i < depth; ++i) path += "c.";
    return path;
}

std::string inheritance(std::string const& last_line) {
    std::string text = "A0:\n    m0 is Int: 0\n";
    for (int i = 1; i < depth; ++i)
        text += "A" + n(i) + " is A" + n(i - 1) + ":\n    m" + n(i) + " is Int: " + n(i) + "\n";
    text += "M is A" + n(depth - 1) + ":\n" + last_line;
    return text;
}

std::string traitChain() {
    std::string text = "trait T0:\n    t0 is Int: 0\n";
    for (int i = 1; i < depth; ++i) {
        text += "trait T" + n(i) + " is T" + n(i - 1) + ":\n    t" + n(i) + " is Int: " + n(i) + "\n";
    }
    text += "M:\n    with T" + n(depth - 1) + "\n    z is Int: 1\n";
    return text;
}

std::string traitsPerModel() {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "trait T" + n(i) + ":\n    t" + n(i) + " is Int: " + n(i) + "\n";
    text += "M:\n";
    for (int i = 0; i < depth; ++i) text += "    with T" + n(i) + "\n";
    return text;
}

// The object at the end of `depth` steps through member c.
Core::ObjectPtr innermost(Core::ObjectPtr object) {
    for (int i = 0; i < depth && object; ++i) {
        Core::Any member = object->getDynamic("c");
        object = member.isObject() ? member.asObject() : nullptr;
    }
    return object;
}

struct DeepCase {
    const char* name;
    std::string text;
    // The member read and its value: through c down to the innermost object
    // when `through_c` is set, else on M itself.
    bool through_c;
    std::string member;
    int expected;
};

}  // namespace

TEST(DeepModels, LoadOnASmallStackWithEveryValue) {
    const std::vector<DeepCase> cases = {
        {"containment", containment(""), true, "v", 1},
        {"dotted assignment path", containment("    " + dottedPrefix() + "v: 5\n"), true, "v", 5},
        {"inheritance, deepest member", inheritance("    z is Int: 1\n"), false, "m0", 0},
        {"inheritance, nearest member", inheritance("    z is Int: 1\n"), false, "m" + n(depth - 1), depth - 1},
        {"trait chain", traitChain(), false, "t0", 0},
        {"traits per model", traitsPerModel(), false, "t" + n(depth - 1), depth - 1},
    };
    for (auto const& deep : cases) {
        SCOPED_TRACE(deep.name);
        onSmallStack([&] {
            KelvoContext context(std::vector<std::string>{});
            Core::ObjectPtr root = loadModelFromString(deep.text, std::string("M"), context);
            ASSERT_TRUE(root);
            EXPECT_EQ(errorsOf(context.getErrors()), std::vector<ErrorAt>{});
            Core::ObjectPtr holder = deep.through_c ? innermost(root) : root;
            ASSERT_TRUE(holder);
            Core::Any value = holder->getDynamic(deep.member);
            ASSERT_TRUE(value.isInt());
            EXPECT_EQ(value.asInt(), deep.expected);
        });
    }
}

// Every object down a deep containment is named by its whole dotted place,
// however its members were made: declared in each model, along one dotted
// assignment path from M, or by the walks to a value at every level.
TEST(DeepModels, NamesDownADeepContainmentAreWhole) {
    std::string valued = "C0:\n    v is Int: 0\n";
    for (int i = 1; i < depth; ++i) {
        valued += "C" + n(i) + ":\n    c is C" + n(i - 1) + "\n    v is Int: " + n(i) + "\n";
    }
    valued += "M:\n    c is C" + n(depth - 1) + "\n";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"containment", containment("")},
        {"dotted assignment path", containment("    " + dottedPrefix() + "v: 5\n")},
        {"a value at every level", valued},
    };
    for (auto const& [name, text] : cases) {
        SCOPED_TRACE(name);
        onSmallStack([&text = text] {
            KelvoContext context(std::vector<std::string>{});
            Core::ObjectPtr object = loadModelFromString(text, std::string("M"), context);
            ASSERT_TRUE(object);
            std::string expected = "M";
            int wrong = 0;
            for (int level = 0; level < depth; ++level) {
                Core::Any member = object->getDynamic("c");
                ASSERT_TRUE(member.isObject());
                object = member.asObject();
                expected += ".c";
                wrong += object->getName() != expected;
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(object->getName(), expected);
        });
    }
}

// A name as long as a chain of a hundred thousand members is read and
// released in a thread with a small stack: neither walks its links by
// recursion.
TEST(DeepModels, AVeryLongNameIsReadAndReleasedOnASmallStack) {
    onSmallStack([] {
        auto object = std::make_shared<Core::Object>();
        {
            Core::ObjectName name("M");
            for (int i = 0; i < 100000; ++i) name = Core::ObjectName(name, "c");
            object->setNameChain(std::move(name));
        }
        const std::string text = object->getName();
        EXPECT_EQ(text.size(), 1u + 2u * 100000u);
        EXPECT_EQ(text.substr(0, 5), "M.c.c");
        EXPECT_EQ(text.find_first_not_of(".c", 1), std::string::npos);
        object.reset();
    });
}

// The same for the objects themselves: a hundred thousand objects, each
// holding the next as a member, go once the first is let go of.
TEST(DeepModels, AVeryLongChainOfObjectsIsReleasedOnASmallStack) {
    onSmallStack([] {
        auto first = std::make_shared<Core::Object>("M");
        std::weak_ptr<Core::Object> last;
        {
            Core::ObjectPtr object = first;
            for (int i = 0; i < 100000; ++i) {
                auto member = std::make_shared<Core::Object>();
                member->setNameChain(Core::ObjectName(object->getNameChain(), "c"));
                object->setDynamic("c", Core::Any(member));
                object = member;
            }
            last = object;
        }
        EXPECT_FALSE(last.expired());
        first.reset();
        EXPECT_TRUE(last.expired());
    });
}

TEST(DeepModels, ErrorsAtTheBottomOfADeepChainKeepTheirPlace) {
    // The line after "M:", which stands below two lines per model.
    const line_t m_line = 2 * depth + 2;
    const std::vector<std::pair<std::string, std::vector<ErrorAt>>> cases = {
        // The last segment names nothing in the innermost C (the line after M's c).
        {containment("    " + dottedPrefix() + "w: 5\n"),
         {{20002, m_line + 1, static_cast<col_t>(5 + 2 * depth), "<no file>"}}},
        // M declares again what the deepest base declares.
        {inheritance("    m0 is Int: 3\n"), {{20006, m_line, 5, "<no file>"}}},
    };
    for (auto const& [text, expected] : cases) {
        onSmallStack([&] {
            KelvoContext context(std::vector<std::string>{});
            loadModelFromString(text, std::string("M"), context);
            EXPECT_EQ(errorsOf(context.getErrors()), expected);
        });
    }
}

// Every level holds a value of its own beside the level below: each of the
// thousands of values reaches its own object, however deep, and a dotted
// assignment from the top reaches the innermost one past all of them.
TEST(DeepModels, EveryLevelOfADeepContainmentKeepsItsOwnValue) {
    std::string text = "C0:\n    v is Int: 0\n";
    for (int i = 1; i < depth; ++i) {
        text += "C" + n(i) + ":\n    c is C" + n(i - 1) + "\n    v is Int: " + n(i) + "\n";
    }
    text += "M:\n    c is C" + n(depth - 1) + "\n    " + dottedPrefix() + "v: -1\n";
    onSmallStack([&] {
        KelvoContext context(std::vector<std::string>{});
        Core::ObjectPtr object = loadModelFromString(text, std::string("M"), context);
        ASSERT_TRUE(object);
        EXPECT_EQ(errorsOf(context.getErrors()), std::vector<ErrorAt>{});
        // After k steps through c the object is a C_{depth - k}; the last one was set from M.
        for (int k = 1; k <= depth; ++k) {
            Core::Any member = object->getDynamic("c");
            ASSERT_TRUE(member.isObject()) << "level " << k;
            object = member.asObject();
            Core::Any value = object->getDynamic("v");
            ASSERT_TRUE(value.isInt()) << "level " << k;
            ASSERT_EQ(value.asInt(), k == depth ? -1 : depth - k) << "level " << k;
        }
    });
}

// Every model holds two members of the one above: forty lines ask for 2^41
// objects. The load stops once, where the object limit is passed, and leaves
// no other error behind.
TEST(DeepModels, DoublingContainmentStopsAtTheObjectLimit) {
    std::string text = "L0:\n    x is Real: 0.0\n";
    for (int i = 1; i <= 40; ++i) {
        text += "L" + n(i) + ":\n    a is L" + n(i - 1) + "\n    b is L" + n(i - 1) + "\n";
    }
    text += "M:\n    top is L40\n";
    onSmallStack([&] {
        KelvoContext context(std::vector<std::string>{});
        loadModelFromString(text, std::string("M"), context);
        // The millionth object is met deep down, at a member of L2.
        EXPECT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{30012, 7, 5, "<no file>"}}));
        ASSERT_FALSE(context.getErrors().empty());
        auto limit = std::dynamic_pointer_cast<StringParameterError>(context.getErrors()[0]);
        ASSERT_TRUE(limit);
        EXPECT_EQ(limit->getStringParameter(), "object limit 1000000 exceeded");
    });
}

namespace {

// The value of `member` on `object`, or a number no case expects.
std::int64_t intMember(Core::ObjectPtr const& object, std::string const& member) {
    Core::Any value = object ? object->getDynamic(member) : Core::Any();
    return value.isInt() ? value.asInt() : -999999;
}

// A deep model whose every level carries a value, and where each level's
// value is expected: `expected(level)` for the value of level `level`.
struct ValuedCase {
    const char* name;
    std::string text;
    std::string model;
    // Reads the value of level `level` (0 the deepest) from the root.
    std::function<std::int64_t(Core::ObjectPtr const&, int)> read;
    std::function<std::int64_t(int)> expected;
};

// C_i holds a C_{i-1} as c and a value v_i; `line(i)` gives the lines of C_i past c.
std::string valuedContainment(std::function<std::string(int)> const& line) {
    std::string text = "C0:\n    v0 is Int: 0\n";
    for (int i = 1; i < depth; ++i) text += "C" + n(i) + ":\n    c is C" + n(i - 1) + "\n" + line(i);
    return text;
}

// A_i extends A_{i-1} and adds m_i; `line(i)` gives the lines of A_i past m_i.
std::string valuedInheritance(std::function<std::string(int)> const& line, std::string const& tail) {
    std::string text = "A0:\n    m0 is Int: 0\n";
    for (int i = 1; i < depth; ++i) {
        text += "A" + n(i) + " is A" + n(i - 1) + ":\n    m" + n(i) + " is Int: " + n(i) + "\n" + line(i);
    }
    return text + tail;
}

// The v_level of the object `depth - 1 - level` steps through c from the root.
std::int64_t containedValue(Core::ObjectPtr object, int level) {
    for (int k = depth - 1; k > level && object; --k) {
        Core::Any member = object->getDynamic("c");
        object = member.isObject() ? member.asObject() : nullptr;
    }
    return intMember(object, "v" + n(level));
}

}  // namespace

// Deep types whose every level carries a value, whose members are typed by a
// deeply inherited model, or that override at every level: every level keeps
// the value that the nearest override or its own declaration gives it.
TEST(DeepModels, EveryLevelOfADeepTypeWithValuesKeepsItsValue) {
    const int top = depth - 1;
    auto member_of_a = [](Core::ObjectPtr const& root, int level) {
        Core::Any a = root->getDynamic("a");
        return intMember(a.isObject() ? a.asObject() : nullptr, "m" + n(level));
    };
    auto own_member = [](Core::ObjectPtr const& root, int level) { return intMember(root, "m" + n(level)); };
    const std::vector<ValuedCase> cases = {
        {"containment with a value at every level",
         valuedContainment([](int i) { return "    v" + n(i) + " is Int: " + n(i) + "\n"; }), "C" + n(top),
         containedValue, [](int level) { return level; }},
        // Each level sets the value below it to twice its level: only the
        // top level's own value is computed from the one below.
        {"containment with a value from below and a dotted override at every level", valuedContainment([](int i) {
             return "    v" + n(i) + " is Int: c.v" + n(i - 1) + " + 1\n    c.v" + n(i - 1) + ": " + n(2 * (i - 1)) +
                    "\n";
         }),
         "C" + n(top), containedValue, [top](int level) { return level == top ? 2 * (top - 1) + 1 : 2 * level; }},
        {"member typed by a deeply inherited model",
         valuedInheritance([](int) { return ""; }, "M:\n    a is A" + n(top) + "\n"), "M", member_of_a,
         [](int level) { return level; }},
        {"member typed by a deeply inherited model, its deepest member overridden",
         valuedInheritance([](int) { return ""; }, "M:\n    a is A" + n(top) + "\n    a.m0: 5\n"), "M", member_of_a,
         [](int level) { return level == 0 ? 5 : level; }},
        // The most derived override wins: m_{i-1} is m_i + 1 down from the
        // top, and m0 is what the top sets.
        {"inheritance overriding the member above and m0 at every level",
         valuedInheritance(
             [](int i) {
                 return "    m" + n(i - 1) + ": m" + n(i) + " + 1\n" + (i > 1 ? "    m0: " + n(i) + "\n" : "");
             },
             ""),
         "A" + n(top), own_member, [top](int level) { return level == 0 ? top : 2 * top - level; }},
    };
    for (auto const& deep : cases) {
        SCOPED_TRACE(deep.name);
        onSmallStack([&] {
            KelvoContext context(std::vector<std::string>{});
            Core::ObjectPtr root = loadModelFromString(deep.text, deep.model, context);
            ASSERT_TRUE(root);
            EXPECT_EQ(errorsOf(context.getErrors()), std::vector<ErrorAt>{});
            int wrong = 0;
            for (int level = 0; level < depth; ++level) {
                const std::int64_t value = deep.read(root, level);
                if (value != deep.expected(level) && wrong++ < 3) {
                    ADD_FAILURE() << "level " << level << ": " << value << " instead of " << deep.expected(level);
                }
            }
            EXPECT_EQ(wrong, 0);
        });
    }
}

// A chain of models each holding the next as s, every one extending a base
// that carries values: a member t typed by a model with a value of its own.
// Each level also computes w from what it inherits and takes t again as u,
// and may set t.a to its level. Every level keeps its own values.
TEST(DeepModels, EveryLevelOfAChainThroughABaseWithValuesKeepsItsValues) {
    struct Case {
        const char* name;
        bool override_per_level;
    };
    for (Case const& chain : {Case{"inherited values alone", false}, Case{"t.a set at every level", true}}) {
        SCOPED_TRACE(chain.name);
        std::string text = "T:\n    a is Int: 7\nBase:\n    t is T\n    x is Int: 1\n";
        for (int i = 0; i < depth; ++i) {
            text += "M" + n(i) + " is Base:\n    s is M" + n(i + 1) + "\n";
            if (chain.override_per_level) text += "    t.a: " + n(i) + "\n";
            text += "    w is Int: t.a + x\n    u is T: t\n";
        }
        text += "M" + n(depth) + " is Base:\n    y is Int: 2\n";
        onSmallStack([&] {
            KelvoContext context(std::vector<std::string>{});
            Core::ObjectPtr object = loadModelFromString(text, std::string("M0"), context);
            ASSERT_TRUE(object);
            EXPECT_EQ(errorsOf(context.getErrors()), std::vector<ErrorAt>{});
            int wrong = 0;
            std::string name = "M0";
            for (int level = 0; level <= depth && object; ++level) {
                const int a = chain.override_per_level && level < depth ? level : 7;
                Core::Any t = object->getDynamic("t");
                Core::ObjectPtr t_object = t.isObject() ? t.asObject() : nullptr;
                const bool right = t_object && intMember(t_object, "a") == a && t_object->getName() == name + ".t" &&
                                   (level == depth ||
                                    (intMember(object, "w") == a + 1 &&
                                     intMember(object->getDynamic("u").isObject() ? object->getDynamic("u").asObject()
                                                                                  : nullptr,
                                               "a") == a));
                if (!right && wrong++ < 3) ADD_FAILURE() << "level " << level;
                Core::Any s = object->getDynamic("s");
                object = s.isObject() ? s.asObject() : nullptr;
                name += ".s";
                if (level < depth && !object) ADD_FAILURE() << "no s at level " << level;
            }
            EXPECT_EQ(wrong, 0);
        });
    }
}

// Every level of a containment chain takes a trait that carries values (a
// member typed by a model with a value), and computes w from them.
TEST(DeepModels, EveryLevelOfAChainTakingATraitWithValuesKeepsItsValues) {
    std::string text = "T:\n    a is Int: 7\ntrait R:\n    r is Int: 1\n    t is T\n";
    for (int i = 0; i < depth; ++i) {
        text += "M" + n(i) + ":\n    with R\n    s is M" + n(i + 1) + "\n    w is Int: t.a + r\n";
    }
    text += "M" + n(depth) + ":\n    y is Int: 2\n";
    onSmallStack([&] {
        KelvoContext context(std::vector<std::string>{});
        Core::ObjectPtr object = loadModelFromString(text, std::string("M0"), context);
        ASSERT_TRUE(object);
        EXPECT_EQ(errorsOf(context.getErrors()), std::vector<ErrorAt>{});
        int wrong = 0;
        for (int level = 0; level < depth && object; ++level) {
            Core::Any t = object->getDynamic("t");
            const bool right = intMember(object, "w") == 8 && intMember(object, "r") == 1 &&
                               intMember(t.isObject() ? t.asObject() : nullptr, "a") == 7;
            if (!right && wrong++ < 3) ADD_FAILURE() << "level " << level;
            Core::Any s = object->getDynamic("s");
            object = s.isObject() ? s.asObject() : nullptr;
        }
        ASSERT_TRUE(object);
        EXPECT_EQ(intMember(object, "y"), 2);
        EXPECT_EQ(wrong, 0);
    });
}

// Containment and inheritance by turns: an even level holds the one below
// as c and computes its value from it, an odd level extends the one below
// and names its own value in r. Every v_j is j and every r_j is j + 1.
TEST(DeepModels, EveryLevelOfAChainOfContainmentAndInheritanceByTurnsKeepsItsValues) {
    static_assert(depth % 2 == 0);
    std::string text = "L0:\n    v0 is Int: 0\n";
    for (int i = 1; i <= depth; ++i) {
        text += i % 2
                    ? "L" + n(i) + " is L" + n(i - 1) + ":\n    v" + n(i) + " is Int: " + n(i) + "\n    r" + n(i) +
                          " is Int: v" + n(i) + " + 1\n"
                    : "L" + n(i) + ":\n    c is L" + n(i - 1) + "\n    v" + n(i) + " is Int: c.v" + n(i - 1) + " + 1\n";
    }
    onSmallStack([&] {
        KelvoContext context(std::vector<std::string>{});
        Core::ObjectPtr object = loadModelFromString(text, "L" + n(depth), context);
        ASSERT_TRUE(object);
        EXPECT_EQ(errorsOf(context.getErrors()), std::vector<ErrorAt>{});
        EXPECT_EQ(intMember(object, "v" + n(depth)), depth);
        int wrong = 0;
        // After k steps through c the object is an L_{depth - 2k + 1}.
        for (int k = 1; k <= depth / 2; ++k) {
            Core::Any c = object->getDynamic("c");
            ASSERT_TRUE(c.isObject()) << "step " << k;
            object = c.asObject();
            const int odd = depth - 2 * k + 1;
            const bool right = intMember(object, "v" + n(odd)) == odd && intMember(object, "r" + n(odd)) == odd + 1 &&
                               intMember(object, "v" + n(odd - 1)) == odd - 1;
            if (!right && wrong++ < 3) ADD_FAILURE() << "step " << k;
        }
        EXPECT_EQ(wrong, 0);
    });
}

// A document-level object value and a whole value given to a member at every
// level of a deep containment: each level gets objects of its own, owned by
// that level and named after their place.
TEST(DeepModels, EveryLevelOfADeepContainmentOwnsItsObjectValues) {
    std::string text = "P:\n    a is Int: 0\n    b is Int: 0\nX is P: {3, 4}\n";
    text += "C0:\n    p is P: X\n    q is P: {5, 6}\n";
    for (int i = 1; i < depth; ++i) {
        text += "C" + n(i) + ":\n    c is C" + n(i - 1) + "\n    p is P: X\n    q is P: {5, 6}\n";
    }
    text += "M:\n    c is C" + n(depth - 1) + "\n";
    onSmallStack([&] {
        KelvoContext context(std::vector<std::string>{});
        Core::ObjectPtr object = loadModelFromString(text, std::string("M"), context);
        ASSERT_TRUE(object);
        EXPECT_EQ(errorsOf(context.getErrors()), std::vector<ErrorAt>{});
        std::string name = "M";
        Core::ObjectPtr p_above;
        int wrong = 0;
        for (int level = 0; level < depth; ++level) {
            Core::Any c = object->getDynamic("c");
            ASSERT_TRUE(c.isObject()) << "level " << level;
            object = c.asObject();
            name += ".c";
            Core::Any p = object->getDynamic("p");
            Core::Any q = object->getDynamic("q");
            ASSERT_TRUE(p.isObject() && q.isObject()) << "level " << level;
            const bool right = intMember(p.asObject(), "a") == 3 && intMember(p.asObject(), "b") == 4 &&
                               intMember(q.asObject(), "a") == 5 && intMember(q.asObject(), "b") == 6 &&
                               p.asObject()->getOwner() == object && q.asObject()->getOwner() == object &&
                               p.asObject() != p_above && p.asObject()->getName() == name + ".p" &&
                               q.asObject()->getName() == name + ".q";
            if (!right && wrong++ < 3) ADD_FAILURE() << "level " << level;
            p_above = p.asObject();
        }
        EXPECT_EQ(wrong, 0);
    });
}

// Values read through a dotted name as long as the nesting limit allows, down
// a containment as deep, and many members of one child each read once: every
// value arrives.
TEST(DeepModels, LongDottedReadsAndManyReadsOfOneChildKeepTheirValues) {
    constexpr int length = 240;
    std::string chain = "C0:\n    v is Int: 7\n";
    for (int i = 1; i < length; ++i) chain += "C" + n(i) + ":\n    c is C" + n(i - 1) + "\n";
    std::string through = "c.";
    for (int i = 1; i < length; ++i) through += "c.";
    chain += "M:\n    c is C" + n(length - 1) + "\n";
    for (int j = 0; j < 8; ++j) chain += "    r" + n(j) + " is Int: " + through + "v + " + n(j) + "\n";

    std::string wide = "W:\n";
    for (int j = 0; j < depth; ++j) wide += "    v" + n(j) + " is Int: " + n(j) + "\n";
    wide += "M:\n    w is W\n";
    for (int j = 0; j < depth; ++j) wide += "    r" + n(j) + " is Int: w.v" + n(j) + " + 1\n";

    const std::vector<std::tuple<const char*, std::string, int, int>> cases = {
        // name, text, reads, value of read j less j
        {"long dotted reads", chain, 8, 7},
        {"many reads of one child", wide, depth, 1},
    };
    for (auto const& [name, text, reads, base] : cases) {
        SCOPED_TRACE(name);
        KelvoContext context(std::vector<std::string>{});
        Core::ObjectPtr object = loadModelFromString(text, std::string("M"), context);
        ASSERT_TRUE(object);
        EXPECT_EQ(errorsOf(context.getErrors()), std::vector<ErrorAt>{});
        int wrong = 0;
        for (int j = 0; j < reads; ++j) {
            if (intMember(object, "r" + n(j)) != base + j && wrong++ < 3) ADD_FAILURE() << "read " << j;
        }
        EXPECT_EQ(wrong, 0);
    }
}
