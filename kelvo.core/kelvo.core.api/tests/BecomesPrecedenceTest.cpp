// A derived model that narrows an inherited member (`a becomes A2`) keeps
// what its base models assign to the member or below it: those lines are
// outer to the member's type, whichever type it becomes, so they win over the
// narrower type's own defaults. A whole value from a base is kept when it is
// of the narrower type and reported at the narrowing line when it is not.
#include "TestSupport.h"

#include <kelvo/Any.h>
#include <kelvo/Error.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/ModelDeclaration.h>
#include <kelvo/Object.h>

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace Kelvo;
using namespace Kelvo::Core;
using namespace Kelvo::Core::Api;
using namespace Kelvo::Testing;

namespace {

std::string fixture(const std::string& name) { return (dataDir() / "becomes" / name).string(); }

// The value reached from `root` by the dotted names.
Any valueAt(const ObjectPtr& root, const std::string& dotted) {
    std::istringstream names(dotted);
    std::string name;
    Any value(root);
    while (std::getline(names, name, '.')) {
        if (!value.isObject() || !value.asObject()) return Any();
        value = value.asObject()->getDynamic(name);
    }
    return value;
}

struct BecomesCase {
    const char* name;
    const char* file;
    const char* model;
    // What the load gives at `path`: the Int `value`, or, when `same_as` is
    // set, the very object found at that path; `type`, when set, is the model
    // of the object at `path`.
    const char* path;
    long value;
    const char* same_as;
    const char* type;
    // The errors of the load, in the fixture file.
    std::vector<ErrorAt> errors;
};

void PrintTo(const BecomesCase& c, std::ostream* out) { *out << c.name; }

class BecomesPrecedence : public testing::TestWithParam<BecomesCase> {};

TEST_P(BecomesPrecedence, KeepsWhatTheBaseAssigns) {
    const BecomesCase& c = GetParam();
    KelvoContext context(std::vector<std::string>{});
    const std::string file = fixture(c.file);
    ObjectPtr root = loadModelFromFile(file, std::string(c.model), context);
    ASSERT_TRUE(root);
    std::vector<ErrorAt> expected = c.errors;
    for (ErrorAt& error : expected) error.source_id = file;
    EXPECT_EQ(errorsOf(context.getErrors()), expected);
    if (!c.path) return;
    Any found = valueAt(root, c.path);
    if (c.same_as) {
        ASSERT_TRUE(found.isObject()) << c.path;
        Any other = valueAt(root, c.same_as);
        ASSERT_TRUE(other.isObject()) << c.same_as;
        EXPECT_EQ(found.asObject(), other.asObject());
    } else if (c.type) {
        ASSERT_TRUE(found.isObject() && found.asObject()) << c.path;
        ASSERT_TRUE(found.asObject()->getType());
        EXPECT_EQ(found.asObject()->getType()->getName(), c.type);
    } else {
        ASSERT_TRUE(found.isInt()) << c.path;
        EXPECT_EQ(found.asInt(), c.value);
    }
}

const std::vector<BecomesCase> kCases = {
    // A base assigns below the member; the narrower type has a default there.
    {"MemberValueInBase", "member_value.kelvo", "B", "a.x", 5, nullptr, nullptr, {}},
    {"MemberValueNarrowed", "member_value.kelvo", "D", "a.x", 5, nullptr, nullptr, {}},
    {"MemberValueNarrowedIsOfTheNarrowerType", "member_value.kelvo", "D", "a", 0, nullptr, "A2", {}},
    {"MemberValueNarrowedTwoLevelsDown", "member_value.kelvo", "D2", "a.x", 5, nullptr, nullptr, {}},
    {"MemberValueBelowTheNarrowingModel", "member_value.kelvo", "E", "a.x", 5, nullptr, nullptr, {}},
    {"MemberValueWithoutNarrowing", "member_value.kelvo", "Plain", "a.x", 5, nullptr, nullptr, {}},
    {"MemberValueOfTheNarrowingModelItself", "member_value.kelvo", "Own", "a.x", 6, nullptr, nullptr, {}},
    // A base gives the member a whole value by an initializer, which builds
    // the narrower type when it fits it.
    {"WholeValueInBase", "whole_value.kelvo", "B", "a.x", 5, nullptr, nullptr, {}},
    {"WholeValueNarrowed", "whole_value.kelvo", "D", "a.x", 5, nullptr, nullptr, {}},
    {"WholeValueNarrowedTwoLevelsDown", "whole_value.kelvo", "D2", "a.x", 5, nullptr, nullptr, {}},
    {"WholeValueBelowTheNarrowingModel", "whole_value.kelvo", "E", "a.x", 5, nullptr, nullptr, {}},
    {"WholeValueThatDoesNotFitTheNarrowerType",
     "whole_value.kelvo",
     "Wider",
     nullptr,
     0,
     nullptr,
     nullptr,
     {{20005, 19, 15, ""}}},
    // A member typed by a trait, narrowed to a model that implements it.
    {"TraitMemberInBase", "trait_member.kelvo", "B", "t.v", 5, nullptr, nullptr, {}},
    {"TraitMemberNarrowed", "trait_member.kelvo", "D", "t.v", 5, nullptr, nullptr, {}},
    {"TraitMemberNarrowedTwoLevelsDown", "trait_member.kelvo", "D2", "t.v", 5, nullptr, nullptr, {}},
    {"TraitMemberBelowTheNarrowingModel", "trait_member.kelvo", "E", "t.v", 5, nullptr, nullptr, {}},
    // A base makes the member a reference to another member.
    {"ReferenceInBase", "reference.kelvo", "B", "m", 0, "o", nullptr, {}},
    {"ReferenceOfTheWiderType", "reference.kelvo", "D", nullptr, 0, nullptr, nullptr, {{20005, 10, 15, ""}}},
    {"ReferenceOfTheWiderTypeTwoLevelsDown",
     "reference.kelvo",
     "D2",
     nullptr,
     0,
     nullptr,
     nullptr,
     {{20005, 14, 15, ""}}},
    {"ReferenceOfTheWiderTypeBelowTheNarrowingModel",
     "reference.kelvo",
     "E",
     nullptr,
     0,
     nullptr,
     nullptr,
     {{20005, 10, 15, ""}}},
    {"ReferenceOfTheNarrowerType", "reference.kelvo", "Kept", "m", 0, "s", nullptr, {}},
    {"ReferenceOfTheNarrowerTypeKeepsItsValues", "reference.kelvo", "Kept", "m.y", 3, nullptr, nullptr, {}},
    // A member below a member narrowed by a dotted line or in a block.
    {"DottedInBase", "dotted.kelvo", "B", "q.p.y", 5, nullptr, nullptr, {}},
    {"DottedNarrowed", "dotted.kelvo", "D", "q.p.y", 5, nullptr, nullptr, {}},
    {"DottedNarrowedIsOfTheNarrowerType", "dotted.kelvo", "D", "q.p", 0, nullptr, "P2", {}},
    {"DottedNarrowedTwoLevelsDown", "dotted.kelvo", "D2", "q.p.y", 5, nullptr, nullptr, {}},
    {"NarrowedInABlock", "dotted.kelvo", "Nested", "q.p.y", 5, nullptr, nullptr, {}},
    // The narrowing line comes with a trait that the derived model implements.
    {"NarrowedByATrait", "in_trait.kelvo", "D", "a.x", 5, nullptr, nullptr, {}},
    {"NarrowedByATraitIsOfTheNarrowerType", "in_trait.kelvo", "D", "a", 0, nullptr, "A2", {}},
    // The model that declares the member (A declares b) is outer to the
    // member's type, wherever a derived container narrows it.
    {"HolderValueInBase", "holder.kelvo", "B", "a.b.x", 6, nullptr, nullptr, {}},
    {"HolderValueNarrowedByDottedLine", "holder.kelvo", "D", "a.b.x", 6, nullptr, nullptr, {}},
    {"HolderValueNarrowedIsOfTheNarrowerType", "holder.kelvo", "D", "a.b", 0, nullptr, "B2", {}},
    {"HolderValueInABlock", "holder.kelvo", "DBlock", "a.b.x", 6, nullptr, nullptr, {}},
    {"HolderValueInheritedByTheHolder", "holder.kelvo", "DInherits", "a.b.x", 6, nullptr, nullptr, {}},
    {"HolderValueOfATraitMember", "holder.kelvo", "DTrait", "h.t.v", 6, nullptr, nullptr, {}},
    {"HolderWholeValueOfTheNarrowerType", "holder.kelvo", "DWhole", "a.b", 0, "a.g.s", nullptr, {}},
    {"HolderWholeValueKeepsItsValues", "holder.kelvo", "DWhole", "a.g.s.x", 6, nullptr, nullptr, {}},
    // A narrowing whose new type itself narrows a member of its base, and
    // two narrowings on one path, in either order or after a repeated one.
    {"NarrowedTypeNarrowsItsBase", "chain.kelvo", "T", "d.a.x", 5, nullptr, nullptr, {}},
    {"TwoNarrowingsHolderFirst", "chain.kelvo", "First", "m.b.x", 9, nullptr, nullptr, {}},
    {"TwoNarrowingsMemberFirst", "chain.kelvo", "Second", "m.b.x", 9, nullptr, nullptr, {}},
    {"TwoNarrowingsIsOfTheNarrowestType", "chain.kelvo", "Second", "m.b", 0, nullptr, "L3", {}},
    {"NarrowingBelowAnInheritedNarrowing", "chain.kelvo", "Again", "m.b.x", 9, nullptr, nullptr, {}},
    {"NarrowingBelowARepeatedNarrowing", "chain.kelvo", "AgainRepeated", "m.b.x", 9, nullptr, nullptr, {}},
    // A whole value kept above a narrowed member: the value's own member
    // must already be of the narrower type.
    // Written below a member that holds a reference (here an object another
    // member names), the narrowing would change the object referred to: it
    // is refused as a write through the reference, at the member's name.
    {"WholeValueAboveTheNarrowing", "prefix_value.kelvo", "D", "a", 0, "s", nullptr, {{20019, 13, 5, ""}}},
    {"WholeValueAboveTheNarrowingInABlock", "prefix_value.kelvo", "Nested", "a", 0, "s", nullptr, {{20019, 15, 5, ""}}},
    {"WholeValueAboveTheNarrowingThatFits", "prefix_value.kelvo", "DFits", "a.b.x", 7, nullptr, nullptr, {}},
    // The narrowing is written in the member's type: the value is the
    // container's line to fix, and is reported there.
    {"WholeValueAboveTheNarrowingFromAContainer",
     "prefix_value.kelvo",
     "Outer",
     "d.a",
     0,
     "s",
     nullptr,
     {{20005, 25, 10, ""}}},
    // A refused value of a plain type is one fault, reported once; a kept
    // initializer builds the narrower type.
    {"PlainValueOfTheWiderType", "scalar.kelvo", "D", nullptr, 0, nullptr, nullptr, {{20005, 4, 15, ""}}},
    {"InitializerBuildsTheNarrowerType", "scalar.kelvo", "DInit", "m", 0, nullptr, "Sub0", {}},
    {"InitializerOfTheNarrowerTypeKeepsItsValues", "scalar.kelvo", "DInit", "m.x", 5, nullptr, nullptr, {}},
    // A member whose type shares a base with the model holding it gets that
    // base's values too.
    {"MemberSharesABaseWithItsHolder", "shared_base.kelvo", "Device", "flag.level", 3, nullptr, nullptr, {}},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, BecomesPrecedence, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BecomesCase>& info) { return info.param.name; });

// The error names the member and both types.
TEST(BecomesPrecedence, ReportNamesTheMemberAndBothTypes) {
    KelvoContext context(std::vector<std::string>{});
    loadModelFromFile(fixture("reference.kelvo"), std::string("D"), context);
    ASSERT_EQ(context.getErrors().size(), 1u);
    auto error = std::dynamic_pointer_cast<StringParameterError>(context.getErrors()[0]);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->getStringParameter(), "m becomes Sub but is given a value of type Base");
}

// The whole value above a narrowed member is named with the type its own
// member has (the narrowing written in the member's type, the value given
// by its container).
TEST(BecomesPrecedence, ReportBelowAWholeValueNamesTheKeptType) {
    KelvoContext context(std::vector<std::string>{});
    loadModelFromFile(fixture("prefix_value.kelvo"), std::string("Outer"), context);
    ASSERT_EQ(context.getErrors().size(), 1u);
    auto error = std::dynamic_pointer_cast<StringParameterError>(context.getErrors()[0]);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->getStringParameter(), "a.b becomes B2 but keeps a value of type Bx");
}

// A model narrowed in many places reports each refused value once.
TEST(BecomesPrecedence, RefusedValueIsReportedOnce) {
    KelvoContext context(std::vector<std::string>{});
    const std::string file = fixture("reference.kelvo");
    loadModelFromFile(file, std::string("Twice"), context);
    EXPECT_EQ(errorsOf(context.getErrors()), (std::vector<ErrorAt>{{20005, 10, 15, file}}));
}

}  // namespace
