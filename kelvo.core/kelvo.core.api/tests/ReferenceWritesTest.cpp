// Lines written below a member that holds an object held elsewhere as well
// (one that a name, a dotted path, a document-level value or an array element
// names, or a const model's one instance) would change that object for every
// holder. Each is refused, once, at the line that writes it, and none of them
// changes the object: read through another holder, it keeps its values and
// carries no annotation of theirs.

#include "LoadedValues.h"
#include "TestSupport.h"

#include <kelvo/Any.h>
#include <kelvo/Error.h>
#include <kelvo/KelvoContext.h>
#include <kelvo/KelvoCoreApi.h>
#include <kelvo/Object.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Kelvo;
using namespace Kelvo::Core::Api;
using namespace Kelvo::Testing;
using namespace Kelvo::Testing::LoadedValues;

namespace {

const char* const parts =
    "Q:\n    x is Int: 1\nQ2 is Q:\n    y is Int: 2\n"
    "P:\n    gear is Int: 1\n    name is String: \"a\"\n    on is Bool: true\n    ns is Int[]: [1]\n    q is Q\n";

// An element of an array is an object held by the array: a member given it
// holds a reference, whatever road the array is reached by.
TEST(ReferenceWrites, AnElementOfAnArrayIsAReferenceOnEveryRoad) {
    const Case cases[] = {
        {"ElementOfAMemberArrayDotted",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "Car:\n    all is P[]: [{1, \"a\", true, [1], {1}}]\n    k is P: all[0]\n    k.gear: 5\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 5, "Car.Car.k"}},
         {{"all.0.gear", "1"}, {"k.gear", "1"}}},
        {"ElementOfAMemberArrayInASeparateBlock",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "Car:\n    all is P[]: [{1, \"a\", true, [1], {1}}, {2, \"b\", true, [2], {2}}]\n    r is P: all[1]\n"
           "    r:\n        gear: 5\n        name: \"c\"\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 5, "Car.Car.r"}},
         {{"all.1.gear", "2"}, {"all.1.name", "\"b\""}}},
        {"ElementOfADocumentLevelArrayInAnotherFile",
         {{"Car/parts.kelvo", parts},
          {"Car/values.kelvo", "gs is P[]: [{1, \"a\", true, [1], {1}}]\n"},
          {"Car/car.kelvo", "Car:\n    r is P: gs[0]\n    r.q.x: 5\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.r"}},
         {{"r.q.x", "1"}}},
        {"ElementOfAnArrayOfAnotherMember",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "C:\n    xs is P[]: [{1, \"a\", true, [1], {1}}]\nCar:\n    c is C\n    r is P: c.xs[0]\n    r:\n"
           "        q:\n            x: 5\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 6, 5, "Car.Car.r"}},
         {{"c.xs.0.q.x", "1"}}},
        {"ElementGivenInATraitInAnotherFile",
         {{"Car/parts.kelvo", parts},
          {"Car/kept.kelvo", "trait Kept:\n    all is P[]: [{1, \"a\", true, [1], {1}}]\n    k is P: all[0]\n"},
          {"Car/car.kelvo", "Car:\n    with Kept\n    k.gear: 5\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.k"}},
         {{"all.0.gear", "1"}}},
        {"ElementGivenInABaseInAnotherFileWrittenInADerivedModel",
         {{"Car/parts.kelvo", parts},
          {"Car/base.kelvo", "B:\n    all is P[]: [{1, \"a\", true, [1], {1}}]\n    k is P: all[0]\n"},
          {"Car/car.kelvo", "Car is B:\n    k:\n        gear: 5\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 2, 5, "Car.Car.k"}},
         {{"all.0.gear", "1"}}},
        {"ElementGivenAndWrittenInANestedBlock",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "H:\n    all is P[]: [{1, \"a\", true, [1], {1}}]\n    k is P: all[0]\nCar:\n    h is H:\n"
           "        k.gear: 5\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 6, 9, "Car.Car.h.k"}},
         {{"h.all.0.gear", "1"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A line of a body below a member to which a derived model, an enclosing
// block or a trait's user gives a reference would write into the object
// referred to: refused at the line's segment that names the member, once,
// and the object keeps its values. A whole object of the member's own
// replaces the line as before.
TEST(ReferenceWrites, ALineBelowAMemberThatAnotherBodyMakesAReferenceIsRefused) {
    const char* const parts_c = "C:\n    x is Int: 1\n    y is Int: 2\n";
    const Case cases[] = {
        {"DottedInABaseInAnotherFile",
         {{"Car/parts.kelvo", parts_c},
          {"Car/base.kelvo", "B:\n    c is C\n    r is C: {3, 4}\n    r.x: 5\n"},
          {"Car/car.kelvo", "D is B:\n    r: c\n"}},
         "D",
         {{20019, "Car/base.kelvo", 4, 5, "Car.D.r"}},
         {{"c.x", "1"}, {"r.x", "1"}, {"r.y", "2"}}},
        {"SeparateBlockInABaseTwoModelsUp",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo",
           "B:\n    c is C\n    r is C\n    r:\n        x: 5\n        y: 6\nD is B:\n    z is Int: 0\nE is D:\n"
           "    r: c\n"}},
         "E",
         {{20019, "Car/car.kelvo", 4, 5, "Car.E.r"}},
         {{"c.x", "1"}, {"c.y", "2"}}},
        {"BlockUnderTheDeclarationInABase",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo", "B:\n    c is C\n    r is C:\n        x: 5\nD is B:\n    r: c\n"}},
         "D",
         {{20019, "Car/car.kelvo", 3, 5, "Car.D.r"}},
         {{"c.x", "1"}}},
        {"EveryValueKindAndDepth",
         {{"Car/parts.kelvo",
           "Q:\n    z is Int: 1\nC:\n    s is String: \"a\"\n    b is Bool: true\n    ns is Int[]: [1]\n    q is "
           "Q\n"},
          {"Car/car.kelvo",
           "B:\n    c is C\n    r is C\n    r.s: \"b\"\n    r.b: false\n    r.ns: [2]\n    r.q: {5}\n    r:\n"
           "        q:\n            z: 6\nD is B:\n    r: c\n"}},
         "D",
         {{20019, "Car/car.kelvo", 4, 5, "Car.D.r"},
          {20019, "Car/car.kelvo", 5, 5, "Car.D.r"},
          {20019, "Car/car.kelvo", 6, 5, "Car.D.r"},
          {20019, "Car/car.kelvo", 7, 5, "Car.D.r"},
          {20019, "Car/car.kelvo", 8, 5, "Car.D.r"}},
         {{"c.s", "\"a\""}, {"c.b", "true"}, {"c.ns", "[1]"}, {"c.q.z", "1"}}},
        // The same line below the references of two holders: one error.
        {"NestedBlocksOfTwoHolders",
         {{"Car/parts.kelvo", parts_c},
          {"Car/holder.kelvo", "H:\n    r is C\n    r.x: 5\n    q is Int: r.x\n"},
          {"Car/car.kelvo", "Car:\n    c is C\n    h is H:\n        r: c\n    j is H:\n        r: c\n    k is H\n"}},
         "Car",
         {{20019, "Car/holder.kelvo", 3, 5, "Car.Car.h.r"}},
         {{"c.x", "1"}, {"h.q", "1"}, {"j.r.x", "1"}, {"k.r.x", "5"}}},
        {"DottedInTheHoldersModelTwoLevelsDown",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo",
           "H:\n    r is C\n    r:\n        x: 5\nG:\n    h is H\nCar:\n    c is C\n    g is G\n    g.h.r: c\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.g.h.r"}},
         {{"c.x", "1"}}},
        {"ThroughATraitInAnotherFile",
         {{"Car/parts.kelvo", parts_c},
          {"Car/kept.kelvo", "trait T:\n    r is C\n    r.x: 5\n"},
          {"Car/car.kelvo", "Car:\n    with T\n    c is C\n    r: c\n"}},
         "Car",
         {{20019, "Car/kept.kelvo", 3, 5, "Car.Car.r"}},
         {{"c.x", "1"}}},
        {"AConstModelsMemberAndAnArrayElement",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo",
           "const S:\n    k is C\nH:\n    all is C[]: [{1, 2}]\n    r is C\n    r.x: 5\nCar:\n    h is H:\n"
           "        r: S.k\n    j is H\n    j.r: j.all[0]\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 6, 5, "Car.Car.h.r"}},
         {{"h.r.x", "1"}, {"j.all.0.x", "1"}}},
        // A line whose own value a more derived body overrides is refused
        // all the same: nothing reaches the member through a reference, and
        // no line written below one is dropped without an error, whichever
        // body gives the reference.
        {"OverriddenBelowAReferenceOfADerivedModel",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo", "H0:\n    c is C\n    r is C\n    r.x: 5\nH1 is H0:\n    r: c\nH2 is H1:\n    r.x: 7\n"}},
         "H2",
         {{20019, "Car/car.kelvo", 4, 5, "Car.H2.r"}, {20019, "Car/car.kelvo", 8, 5, "Car.H2.r"}},
         {{"c.x", "1"}, {"r.x", "1"}}},
        {"OverriddenBelowAReferenceOfItsOwnBodyByADottedLine",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo", "H0:\n    c is C\n    r is C: c\n    r.x: 5\nH1 is H0:\n    r.x: 7\n"}},
         "H1",
         {{20019, "Car/car.kelvo", 4, 5, "Car.H1.r"}, {20019, "Car/car.kelvo", 6, 5, "Car.H1.r"}},
         {{"c.x", "1"}, {"r.x", "1"}}},
        {"OverriddenBelowAReferenceOfItsOwnBodyByABlock",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo", "H0:\n    c is C\n    r is C: c\n    r.x: 5\nH1 is H0:\n    r:\n        x: 7\n"}},
         "H1",
         {{20019, "Car/car.kelvo", 4, 5, "Car.H1.r"}, {20019, "Car/car.kelvo", 6, 5, "Car.H1.r"}},
         {{"c.x", "1"}, {"r.x", "1"}}},
        {"OverriddenBelowAReferenceOfItsOwnBodyByAnEnclosingBlock",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo", "H0:\n    c is C\n    r is C: c\n    r.x: 5\nCar:\n    h is H0:\n        r.x: 7\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 5, "Car.Car.h.r"}, {20019, "Car/car.kelvo", 7, 9, "Car.Car.h.r"}},
         {{"h.c.x", "1"}, {"h.r.x", "1"}}},
        // A line that assigns the member again in its body is that error.
        {"OverriddenTwiceInItsOwnBody",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo", "H0:\n    c is C\n    r is C: c\n    r.x: 5\n    r.x: 6\nH1 is H0:\n    r.x: 7\n"}},
         "H1",
         {{20019, "Car/car.kelvo", 4, 5, "Car.H1.r"},
          {20007, "Car/car.kelvo", 5, 7, "x"},
          {20019, "Car/car.kelvo", 7, 5, "Car.H1.r"}},
         {{"c.x", "1"}, {"r.x", "1"}}},
        // Without a reference the derived line replaces the base one.
        {"OverriddenWithoutAReference",
         {{"Car/parts.kelvo", parts_c}, {"Car/car.kelvo", "H0:\n    r is C\n    r.x: 5\nH1 is H0:\n    r.x: 7\n"}},
         "H1",
         {},
         {{"r.x", "7"}}},
        // A value refused where it is written names no object: its error
        // alone, the lines below the member are no writes through it.
        {"BelowAValueNamingNothing",
         {{"Car/parts.kelvo", parts_c}, {"Car/car.kelvo", "B:\n    r is C\n    r.x: 5\nD is B:\n    r: nosuch[0]\n"}},
         "D",
         {{20002, "Car/car.kelvo", 5, 8, "nosuch"}},
         {}},
        {"BelowAnIndexedArrayLiteral",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo", "B:\n    c is C\n    r is C\n    r.x: 5\nD is B:\n    r: [c][0]\n"}},
         "D",
         {{20005, "Car/car.kelvo", 6, 8, "an array literal is indexed"}},
         {{"c.x", "1"}}},
        {"BelowAnIndexedText",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo", "B:\n    cs is String: \"s\"\n    r is C\n    r.x: 5\nD is B:\n    r: cs[\"a\"]\n"}},
         "D",
         {{20005, "Car/car.kelvo", 6, 8, "a value of type String is indexed"},
          {20005, "Car/car.kelvo", 6, 11, "an index of type String"}},
         {}},
        {"BelowAValueNamingNothingInAnEnclosingBlock",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo", "H:\n    r is C\n    r.x: 5\nCar:\n    h is H:\n        r: nosuch[0]\n"}},
         "Car",
         {{20002, "Car/car.kelvo", 6, 12, "nosuch"}},
         {}},
        // Not a reference: the derived whole value replaces the line.
        {"AnObjectOfItsOwnReplacesTheLine",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo", "B:\n    c is C\n    r is C\n    r.x: 5\nD is B:\n    r: {7, 8}\n"}},
         "D",
         {},
         {{"r.x", "7"}, {"c.x", "1"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A refused line changes nothing, whatever it writes and however deep.
TEST(ReferenceWrites, ARefusedLineChangesNothingWhateverItWrites) {
    const char* const settings = "const Settings:\n    gear is Int: 1\n";
    const Case cases[] = {
        {"EveryValueKindOnDottedLines",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "Car:\n    a is P\n    k is P: a\n    k.name: \"b\"\n    k.on: false\n    k.ns: [2, 3]\n    k.q: {7}\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 5, "Car.Car.k"},
          {20019, "Car/car.kelvo", 5, 5, "Car.Car.k"},
          {20019, "Car/car.kelvo", 6, 5, "Car.Car.k"},
          {20019, "Car/car.kelvo", 7, 5, "Car.Car.k"}},
         {{"a.name", "\"a\""}, {"a.on", "true"}, {"a.ns", "[1]"}, {"a.q.x", "1"}}},
        // One block, one error, at the line that names the reference.
        {"EveryDepthInOneSeparateBlock",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "Car:\n    a is P\n    k is P: a\n    k:\n        gear: 5\n        q:\n            x: 6\n"
           "        name: \"c\"\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 5, "Car.Car.k"}},
         {{"a.gear", "1"}, {"a.q.x", "1"}, {"a.name", "\"a\""}}},
        {"DeepDottedLineThroughAReferenceOfAReference",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "Car:\n    a is P\n    k is P: a\n    m is P: k\n    m.q.x: 5\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 5, 5, "Car.Car.m"}},
         {{"a.q.x", "1"}}},
        {"MembersDeclaredBelowAReference",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "Car:\n    a is P\n    k is P: a\n    k.f is Q\n    k.g is Int: 4\n    k:\n        h is Int\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 5, "Car.Car.k"},
          {20019, "Car/car.kelvo", 6, 5, "Car.Car.k"},
          {20019, "Car/car.kelvo", 5, 5, "Car.Car.k"}},
         {{"a.f", "undefined"}, {"a.g", "undefined"}, {"a.h", "undefined"}}},
        {"NarrowingWithAValueBelowAReference",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "Car:\n    a is P\n    k is P: a\n    k.q becomes Q2: {1, 2}\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 5, "Car.Car.k"}},
         {{"a.q.y", "undefined"}}},
        // The one instance of a const model, read through another member.
        {"ConstModelOnADottedLine",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo", "Car:\n    k is Settings\n    k.gear: 5\n    j is Settings\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.k"}},
         {{"j.gear", "1"}}},
        {"ConstModelInASeparateBlock",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo", "Car:\n    k is Settings\n    k:\n        gear: 5\n    j is Settings\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.k"}},
         {{"j.gear", "1"}}},
        {"ConstModelInABlockUnderTheDeclaration",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo", "Car:\n    k is Settings:\n        gear: 5\n        f is Int\n    j is Settings\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 2, 5, "Car.Car.k"}},
         {{"j.gear", "1"}, {"j.f", "undefined"}}},
        // A member declared in a nested block gets no value of its own: it
        // holds the instance all the same.
        {"ConstModelDeclaredInANestedBlock",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo",
           "P:\n    y is Int: 1\nCar:\n    p is P:\n        k is Settings\n    p.k.gear: 5\n    j is Settings\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 6, 7, "Car.Car.p.k"}},
         {{"j.gear", "1"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A const model's member declared in a nested block is made by no line of its
// own: with every line below it refused, it is there all the same, holding
// the model's values.
TEST(ReferenceWrites, AConstMemberOfANestedBlockIsThereWhenEveryLineBelowItIsRefused) {
    const char* const settings = "const Settings:\n    gear is Int: 1\n    name is String: \"a\"\n";
    const char* const holder = "P:\n    y is Int: 1\n";
    const Case cases[] = {
        {"EveryMemberInASeparateBlock",
         {{"Car/settings.kelvo", settings},
          {"Car/parts.kelvo", holder},
          {"Car/car.kelvo",
           "Car:\n    p is P:\n        k is Settings\n    p.k:\n        gear: 5\n        name: \"b\"\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 7, "Car.Car.p.k"}},
         {{"p.k.gear", "1"}, {"p.k.name", "\"a\""}, {"p.y", "1"}}},
        {"EveryMemberInABlockUnderTheDeclaration",
         {{"Car/settings.kelvo", settings},
          {"Car/parts.kelvo", holder},
          {"Car/car.kelvo",
           "Car:\n    p is P:\n        k is Settings:\n            gear: 5\n            name: \"b\"\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 9, "Car.Car.p.k"}},
         {{"p.k.gear", "1"}, {"p.k.name", "\"a\""}}},
        {"EveryMemberOnDottedLinesOfADerivedModel",
         {{"Car/settings.kelvo", settings},
          {"Car/parts.kelvo", holder},
          {"Car/base.kelvo", "B:\n    p is P:\n        k is Settings\n"},
          {"Car/car.kelvo", "Car is B:\n    p.k.gear: 5\n    p.k.name: \"b\"\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 2, 7, "Car.Car.p.k"}, {20019, "Car/car.kelvo", 3, 7, "Car.Car.p.k"}},
         {{"p.k.gear", "1"}, {"p.k.name", "\"a\""}}},
        {"DeclaredInATraitsNestedBlock",
         {{"Car/settings.kelvo", settings},
          {"Car/parts.kelvo", holder},
          {"Car/kept.kelvo", "trait Kept:\n    p is P:\n        k is Settings\n"},
          {"Car/car.kelvo", "Car:\n    with Kept\n    p.k:\n        gear: 5\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 7, "Car.Car.p.k"}},
         {{"p.k.gear", "1"}}},
        // A member declared or an annotation below it: refused the same.
        {"AMemberDeclaredAndAnAnnotationBelowIt",
         {{"Car/settings.kelvo", settings},
          {"Car/parts.kelvo", holder},
          {"Car/car.kelvo",
           "Car:\n    p is P:\n        k is Settings\n    q is P:\n        k is Settings\n    p.k:\n"
           "        f is Int\n    q.k:\n        .colour: \"red\"\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 6, 7, "Car.Car.p.k"}, {20012, "Car/car.kelvo", 9, 10, ""}},
         {{"p.k.gear", "1"}, {"q.k.gear", "1"}, {"q.k.@", "0"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// An annotation below a reference would be carried by the object referred
// to: refused at the annotation, in a block under the declaration or a
// separate one, in the model or one derived from it.
TEST(ReferenceWrites, AnAnnotationBelowAReferenceIsRefusedAtTheAnnotation) {
    const char* const settings = "const Settings:\n    gear is Int: 1\n";
    const char* const parts_q = "Q:\n    z is Int: 1\nC:\n    x is Int: 1\n    q is Q\n";
    const Case cases[] = {
        {"BelowAConstModelsDeclaration",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo", "Car:\n    k is Settings:\n        .colour: \"red\"\n    j is Settings\n"}},
         "Car",
         {{20012, "Car/car.kelvo", 3, 10, ""}},
         {{"j.@", "0"}}},
        {"InASeparateBlockOfADerivedModelInAnotherFile",
         {{"Car/parts.kelvo", parts},
          {"Car/base.kelvo", "B:\n    a is P\n    k is P: a\n"},
          {"Car/car.kelvo", "Car is B:\n    k:\n        .colour: \"red\"\n        .size: 2\n"}},
         "Car",
         {{20012, "Car/car.kelvo", 3, 10, ""}, {20012, "Car/car.kelvo", 4, 10, ""}},
         {{"a.@", "0"}}},
        {"BelowAnElementOfAnArray",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "Car:\n    all is P[]: [{1, \"a\", true, [1], {1}}]\n    k is P: all[0]\n    k:\n        .colour: "
           "\"red\"\n"}},
         "Car",
         {{20012, "Car/car.kelvo", 5, 10, ""}},
         {{"all.0.@", "0"}}},
        // Values and an annotation in one block: each refused once.
        {"BesideValuesInOneBlock",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo",
           "Car:\n    k is Settings:\n        gear: 4\n        .colour: \"red\"\n    j is Settings\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 2, 5, "Car.Car.k"}, {20012, "Car/car.kelvo", 4, 10, ""}},
         {{"j.gear", "1"}, {"j.@", "0"}}},
        // A line of annotations alone below a member that another body
        // makes a reference writes no value: the annotation's error alone.
        {"OnADottedLineBelowAReferenceOfADerivedModel",
         {{"Car/parts.kelvo", parts_q},
          {"Car/car.kelvo", "B:\n    c is C\n    r is C\n    r.q:\n        .unit: \"m\"\nD is B:\n    r: c\n"}},
         "D",
         {{20012, "Car/car.kelvo", 5, 10, ""}},
         {{"c.q.@", "0"}}},
        {"InABlockBelowAReferenceOfADerivedModel",
         {{"Car/parts.kelvo", parts_q},
          {"Car/car.kelvo",
           "B:\n    c is C\n    r is C\n    r:\n        q:\n            .unit: \"m\"\nD is B:\n    r: c\n"}},
         "D",
         {{20012, "Car/car.kelvo", 6, 14, ""}},
         {{"c.q.@", "0"}}},
        {"OnANumberBelowAReferenceOfADerivedModel",
         {{"Car/parts.kelvo", parts_q},
          {"Car/car.kelvo", "B:\n    c is C\n    r is C\n    r.x:\n        .unit: \"m\"\nD is B:\n    r: c\n"}},
         "D",
         {{20020, "Car/car.kelvo", 5, 10, "annotations belong to objects, not to r.x is Int"}},
         {{"c.x", "1"}}},
        {"BelowAReferenceOfAnEnclosingBlock",
         {{"Car/parts.kelvo", parts_q},
          {"Car/car.kelvo",
           "H:\n    r is C\n    r.q:\n        .unit: \"m\"\nCar:\n    c is C\n    h is H:\n        r: c\n"}},
         "Car",
         {{20012, "Car/car.kelvo", 4, 10, ""}},
         {{"c.q.@", "0"}}},
        {"BesideAValueInABlockBelowAReferenceOfADerivedModel",
         {{"Car/parts.kelvo", parts_q},
          {"Car/car.kelvo",
           "B:\n    c is C\n    r is C\n    r:\n        q:\n            .unit: \"m\"\n        x: 3\nD is B:\n    r: "
           "c\n"}},
         "D",
         {{20019, "Car/car.kelvo", 4, 5, "Car.D.r"}, {20012, "Car/car.kelvo", 6, 14, ""}},
         {{"c.x", "1"}, {"c.q.@", "0"}}},
        // A member holding its own object takes annotations as before.
        {"BelowAnObjectOfItsOwn",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "Car:\n    k is P:\n        .colour: \"red\"\n    m is P: {2, \"b\", true, [2], {2}}\n    m:\n        "
           ".size: "
           "2\n"}},
         "Car",
         {},
         {{"k.@", "1"}, {"m.@", "1"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A const model has one instance, held by every member of its type: the
// instance carries each annotation of the model, and of the objects in it,
// once, whatever the number of holders and the road they come by.
TEST(ReferenceWrites, AConstModelsAnnotationsAreCarriedOnceWhateverTheHolders) {
    const char* const settings =
        "P:\n    y is Int: 1\nconst S:\n    g is Int: 1\n    .tag: 1\n    p is P:\n        .unit: \"m\"\n";
    const char* const lib_config =
        "config is BundleConfig:\n    name: \"Lib\"\n    version: \"1.0\"\n    dependencies: []\n";
    const char* const car_on_lib =
        "config is BundleConfig:\n    name: \"Car\"\n    version: \"1.0\"\n    dependencies: [\"Lib\"]\n";
    const Case cases[] = {
        {"ThreeHoldersInOneModel",
         {{"Car/settings.kelvo", settings}, {"Car/car.kelvo", "Car:\n    k is S\n    j is S\n    i is S\n"}},
         "Car",
         {},
         {{"k.@", "1"}, {"j.@", "1"}, {"k.p.@", "1"}, {"j.p.@", "1"}, {"k.@json", "2"}, {"i.@json", "2"}}},
        {"HeldByNestedMembers",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo", "N:\n    s is S\nO:\n    n is N\nCar:\n    n is N\n    o is O\n    k is S\n"}},
         "Car",
         {},
         {{"n.s.@", "1"}, {"o.n.s.@", "1"}, {"k.p.@", "1"}, {"k.@json", "2"}}},
        {"HeldThroughABaseInAnotherFile",
         {{"Car/settings.kelvo", settings},
          {"Car/base.kelvo", "B:\n    k is S\n"},
          {"Car/car.kelvo", "Car is B:\n    j is S\n"}},
         "Car",
         {},
         {{"k.@", "1"}, {"j.@", "1"}, {"j.@json", "2"}}},
        {"HeldThroughATrait",
         {{"Car/settings.kelvo", settings}, {"Car/car.kelvo", "trait T:\n    k is S\nCar:\n    with T\n    j is S\n"}},
         "Car",
         {},
         {{"k.@", "1"}, {"j.@", "1"}, {"j.@json", "2"}}},
        {"HeldByAnotherConstModel",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo", "const T:\n    s is S\n    .mark: true\nCar:\n    t is T\n    u is T\n    k is S\n"}},
         "Car",
         {},
         {{"t.@", "1"}, {"u.@", "1"}, {"t.s.@", "1"}, {"k.@", "1"}, {"t.@json", "3"}}},
        // Document-level values are built afresh for each use; the holder
        // in each copy is the one instance all the same.
        {"HeldInDocumentLevelValuesAndArrays",
         {{"Car/settings.kelvo", settings},
          {"Car/values.kelvo", "H:\n    n is Int: 0\n    s is S\nhs is H[]: [{1, S}, {2, S}]\none is H: {3, S}\n"},
          {"Car/car.kelvo", "Car:\n    a is H: one\n    b is H: one\n    xs is H[]: hs\n    k is S\n"}},
         "Car",
         {},
         {{"a.s.@", "1"}, {"b.s.@", "1"}, {"xs.0.s.@", "1"}, {"xs.1.s.p.@", "1"}, {"k.@", "1"}, {"@json", "10"}}},
        {"FromAnotherBundle",
         {{"Lib/config.kelvo", lib_config},
          {"Lib/settings.kelvo", settings},
          {"Car/config.kelvo", car_on_lib},
          {"Car/car.kelvo", "Car:\n    k is Lib.S\n    j is Lib.S\n"}},
         "Car",
         {},
         {{"k.@", "1"}, {"j.p.@", "1"}, {"j.@json", "2"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// An object of a plain model named as the value of other members is the one
// object they all hold: it carries its model's annotations, and those of the
// objects in it, once, whatever the number of members naming it and the road
// they come by.
TEST(ReferenceWrites, AnObjectNamedByOtherMembersCarriesItsAnnotationsOnce) {
    const char* const parts_with_notes =
        "P:\n    y is Int: 1\n    .unit: \"m\"\nC0:\n    p is P\n    .note: 0\nC1 is C0:\n    .note: 1\n";
    const char* const lib_config =
        "config is BundleConfig:\n    name: \"Lib\"\n    version: \"1.0\"\n    dependencies: []\n";
    const char* const car_on_lib =
        "config is BundleConfig:\n    name: \"Car\"\n    version: \"1.0\"\n    dependencies: [\"Lib\"]\n";
    std::string many = "Car:\n    b is C0\n";
    for (int i = 0; i < 40; ++i) {
        many += "    c" + std::to_string(i) + " is C0: b\n";
    }
    const Case cases[] = {
        {"ManyMembersNameIt",
         {{"Car/parts.kelvo", parts_with_notes}, {"Car/car.kelvo", many.c_str()}},
         "Car",
         {},
         {{"b.@", "1"}, {"b.p.@", "1"}, {"c39.@", "1"}, {"b.@json", "2"}, {"c0.@json", "2"}}},
        {"ModelOfTwoLevelsNamedInAnotherFile",
         {{"Car/parts.kelvo", parts_with_notes},
          {"Car/base.kelvo", "H:\n    h is C1\n"},
          {"Car/car.kelvo", "Car:\n    x is H\n    y is C1: x.h\n    z is C0: y\n    ps is P[]: [x.h.p, z.p]\n"}},
         "Car",
         {},
         {{"x.h.@", "2"}, {"y.@", "2"}, {"z.p.@", "1"}, {"ps.1.@", "1"}, {"x.@json", "3"}}},
        {"FromAnotherBundle",
         {{"Lib/config.kelvo", lib_config},
          {"Lib/parts.kelvo", parts_with_notes},
          {"Car/config.kelvo", car_on_lib},
          {"Car/car.kelvo", "Car:\n    b is Lib.C0\n    c is Lib.C0: b\n    q is Lib.P: c.p\n"}},
         "Car",
         {},
         {{"b.@", "1"}, {"c.@", "1"}, {"q.@", "1"}, {"c.@json", "2"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// Each load in one context finds the const instance with its annotations
// once.
TEST(ReferenceWrites, AConstModelsAnnotationsAreCarriedOnceOverLoadsInOneContext) {
    ScratchDir dir;
    dir.write("Car/config.kelvo", car_config);
    dir.write("Car/car.kelvo", "const S:\n    g is Int: 1\n    .tag: 1\nCar:\n    k is S\n    j is S\n");
    KelvoContext context({dir.root.string()});
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(load);
        const auto root = loadModelFromFile((dir.root / "Car/car.kelvo").string(), std::string("Car"), context);
        ASSERT_TRUE(root);
        EXPECT_TRUE(context.getErrors().empty());
        EXPECT_EQ(read(root, "k.@"), "1");
        EXPECT_EQ(read(root, "j.@json"), "1");
    }
}

// A member declared below a reference is refused there; a read of it is no
// second fault, in every spelling and for a const holder too.
TEST(ReferenceWrites, AReadOfAMemberRefusedBelowAReferenceIsNotReportedAgain) {
    const char* const parts_c = "C:\n    x is Int: 1\n    y is Int: 2\n";
    const char* const settings = "const S:\n    g is Int: 1\n";
    const Case cases[] = {
        {"DottedLine",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo", "Car:\n    c is C\n    r is C: c\n    r.z is Int: 7\n    q is Int: r.z\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 5, "Car.Car.r"}},
         {{"q", "undefined"}, {"c.x", "1"}}},
        {"SeparateBlock",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo", "Car:\n    c is C\n    r is C: c\n    r:\n        z is Int: 7\n    q is Int: r.z\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 5, "Car.Car.r"}},
         {{"q", "undefined"}}},
        {"ObjectMemberReadThrough",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo", "Car:\n    c is C\n    r is C: c\n    r.n is C: {4, 5}\n    q is Int: r.n.x\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 5, "Car.Car.r"}},
         {{"q", "undefined"}}},
        {"DeclaredWithoutValue",
         {{"Car/parts.kelvo", parts_c},
          {"Car/car.kelvo", "Car:\n    c is C\n    r is C: c\n    r.z is Int\n    q is Int: r.z\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 5, "Car.Car.r"}},
         {{"q", "undefined"}}},
        {"WrittenInADerivedModelInAnotherFile",
         {{"Car/parts.kelvo", parts_c},
          {"Car/base.kelvo", "B:\n    c is C\n    r is C: c\n"},
          {"Car/car.kelvo", "Car is B:\n    r.z is Int: 7\n    q is Int: r.z\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 2, 5, "Car.Car.r"}},
         {{"q", "undefined"}}},
        {"InANestedBlockAndThroughATrait",
         {{"Car/parts.kelvo", parts_c},
          {"Car/kept.kelvo", "H:\n    c is C\n    r is C: c\ntrait T:\n    c2 is C\n    r2 is C: c2\n"},
          {"Car/car.kelvo",
           "Car:\n    with T\n    h is H:\n        r.z is Int: 7\n    q is Int: h.r.z\n    r2:\n        w is Int: "
           "3\n    q2 is Int: r2.w\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 9, "Car.Car.h.r"}, {20019, "Car/car.kelvo", 6, 5, "Car.Car.r2"}},
         {{"q", "undefined"}, {"q2", "undefined"}}},
        {"ConstHolderInANestedMember",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo",
           "P:\n    y is Int: 1\nCar:\n    p is P:\n        k is S\n    p.k.z is Int: 5\n    q is Int: p.k.z\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 6, 7, "Car.Car.p.k"}},
         {{"q", "undefined"}}},
        {"ConstHolderBlockUnderTheDeclaration",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo", "Car:\n    k is S:\n        z is Int: 5\n    q is Int: k.z\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 2, 5, "Car.Car.k"}},
         {{"q", "undefined"}}},
        {"ConstHolderDottedLine",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo", "Car:\n    k is S\n    k.z is Int: 5\n    q is Int: k.z\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.k"}},
         {{"q", "undefined"}}},
        {"ConstHolderSeparateBlock",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo", "Car:\n    k is S\n    k:\n        z is Int: 5\n    q is Int: k.z\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.k"}},
         {{"q", "undefined"}}},
        // Holders of the same lines, some holding a reference and some an
        // object of their own, in either order: a read is silent only in a
        // holder where the line was refused; in the others the member has
        // no value, which is their own fault.
        {"HoldersOfAReferenceAndOfAnObjectOfTheirOwn",
         {{"Car/parts.kelvo", parts_c},
          {"Car/holder.kelvo", "H:\n    c is C\n    r is C: c\n    r.z is Int\n    q is Int: r.z\n"},
          {"Car/car.kelvo", "Car:\n    a is H\n    b is H:\n        r: {2, 3}\n    d is H\n"}},
         "Car",
         {{20019, "Car/holder.kelvo", 4, 5, "Car.Car.a.r"}, {30002, "Car/holder.kelvo", 5, 17, "r.z"}},
         {{"a.q", "undefined"}, {"b.q", "undefined"}, {"d.q", "undefined"}, {"b.r.x", "2"}}},
        {"ReadThroughTheHolders",
         {{"Car/parts.kelvo", parts_c},
          {"Car/holder.kelvo", "H:\n    c is C\n    r is C: c\n    r:\n        z is Int\n"},
          {"Car/car.kelvo",
           "Car:\n    b is H:\n        r: {2, 3}\n    a is H\n    qa is Int: a.r.z\n    qb is Int: b.r.z\n"}},
         "Car",
         {{20019, "Car/holder.kelvo", 4, 5, "Car.Car.a.r"}, {30002, "Car/car.kelvo", 6, 20, "b.r.z"}},
         {{"qa", "undefined"}, {"qb", "undefined"}}},
        // A document-level value held two levels down, with lines two levels
        // below it: each holder's instance is silent, named by its own path,
        // and the holder whose object is its own reports its read.
        {"DeepHoldersOfADocumentLevelValue",
         {{"Car/parts.kelvo", "C:\n    x is Int: 1\n    y is Int: 2\nD is C: {5, 6}\n"},
          {"Car/holder.kelvo",
           "G:\n    r is C: D\n    r.n is C\n    r.n.z is Int\n    q is Int: r.n.z\nH:\n    g is G\n"},
          {"Car/car.kelvo",
           "Car:\n    a is H\n    b is H\n    e is H:\n        g.r: {2, 3}\n    k is Int: a.g.r.n.z\n"}},
         "Car",
         {{20019, "Car/holder.kelvo", 3, 5, "Car.Car.a.g.r"},
          {20019, "Car/holder.kelvo", 4, 5, "Car.Car.a.g.r"},
          {30002, "Car/holder.kelvo", 5, 17, "r.n"}},
         {{"k", "undefined"}, {"a.g.q", "undefined"}, {"b.g.q", "undefined"}, {"a.g.r.x", "5"}, {"e.g.r.x", "2"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

}  // namespace

// An initializer whose model is a const model would write that model's one
// instance, which every other holder shares: refused at its opening brace,
// naming the const model, on every road that reaches one, whichever
// namespace writes it, and the instance keeps its values for every reader.
TEST(ReferenceWrites, AnInitializerOfAConstModelIsRefusedOnEveryRoad) {
    const char* const settings = "const Settings:\n    gear is Int: 1\n    name is String: \"a\"\n";
    const Case cases[] = {
        {"InTheConstModelsNamespace",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo",
           "Car:\n    j is Settings\n    k is Settings: {5, \"b\"}\n    g is Int: Settings.gear\n"
           "    h is Int: j.gear\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 20, "Car.Settings"}},
         {{"j.gear", "1"}, {"j.name", "\"a\""}, {"g", "1"}, {"h", "1"}, {"k", "undefined"}}},
        {"InAnotherNamespace",
         {{"Car/K/settings.kelvo", settings},
          {"Car/car.kelvo",
           "Car:\n    j is Car.K.Settings\n    k is Car.K.Settings: {5, \"b\"}\n    g is Int: Car.K.Settings.gear\n"
           "    h is Int: j.gear\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 26, "Car.K.Settings"}},
         {{"j.gear", "1"}, {"j.name", "\"a\""}, {"g", "1"}, {"h", "1"}, {"k", "undefined"}}},
        {"InAnotherBundle",
         {{"Car/config.kelvo",
           "config is BundleConfig:\n    name: \"Car\"\n    version: \"1.0\"\n    dependencies: [\"Lib==1.0\"]\n"},
          {"Lib/config.kelvo", "config is BundleConfig:\n    name: \"Lib\"\n    version: \"1.0\"\n"},
          {"Lib/settings.kelvo", settings},
          {"Car/car.kelvo",
           "Car:\n    j is Lib.Settings\n    k is Lib.Settings: {5, \"b\"}\n    g is Int: Lib.Settings.gear\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 24, "Lib.Settings"}},
         {{"j.gear", "1"}, {"g", "1"}, {"k", "undefined"}}},
        {"ElementOfAnArray",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo", "Car:\n    ks is Settings[]: [{5, \"b\"}]\n    j is Settings\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 2, 24, "Car.Settings"}},
         {{"j.gear", "1"}, {"ks", "undefined"}}},
        {"InsideAnInitializerOfAPlainModel",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo",
           "W:\n    s is Settings\n    n is Int\nCar:\n    w is W: {{5, \"b\"}, 2}\n    j is Settings\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 5, 14, "Car.Settings"}},
         {{"j.gear", "1"}, {"w", "undefined"}}},
        {"InANestedBlock",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo",
           "P:\n    y is Int: 1\nCar:\n    p is P:\n        k is Settings: {5, \"b\"}\n    j is Settings\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 5, 24, "Car.Settings"}},
         {{"j.gear", "1"}, {"p.y", "1"}}},
        {"OnADottedLine",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo", "P:\n    k is Settings\nCar:\n    p is P\n    p.k: {5, \"b\"}\n    j is Settings\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 5, 10, "Car.Settings"}},
         {{"j.gear", "1"}}},
        {"GivenInATraitInAnotherFile",
         {{"Car/settings.kelvo", settings},
          {"Car/kept.kelvo", "trait Kept:\n    k is Settings: {5, \"b\"}\n"},
          {"Car/car.kelvo", "Car:\n    with Kept\n    j is Settings\n"}},
         "Car",
         {{20019, "Car/kept.kelvo", 2, 20, "Car.Settings"}},
         {{"j.gear", "1"}}},
        {"GivenInABaseInAnotherFile",
         {{"Car/settings.kelvo", settings},
          {"Car/base.kelvo", "B:\n    k is Settings: {5, \"b\"}\n"},
          {"Car/car.kelvo", "Car is B:\n    j is Settings\n"}},
         "Car",
         {{20019, "Car/base.kelvo", 2, 20, "Car.Settings"}},
         {{"j.gear", "1"}}},
        {"InAHolderOfAHolder",
         {{"Car/settings.kelvo", settings},
          {"Car/car.kelvo",
           "H:\n    k is Settings: {5, \"b\"}\nG:\n    h is H\nCar:\n    g is G\n    j is Settings\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 2, 20, "Car.Settings"}},
         {{"j.gear", "1"}}},
        // Computed where it is used, and refused once however often it is.
        {"DocumentLevelValueReadTwice",
         {{"Car/settings.kelvo", settings},
          {"Car/values.kelvo", "v is Settings: {5, \"b\"}\n"},
          {"Car/car.kelvo", "Car:\n    a is Int: v.gear\n    b is Int: v.gear\n    j is Settings\n"}},
         "Car",
         {{20019, "Car/values.kelvo", 1, 16, "Car.Settings"}},
         {{"j.gear", "1"}, {"a", "undefined"}, {"b", "undefined"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}
