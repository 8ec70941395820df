// Faults of a line against the type of the member it writes: a member
// declared below a value that holds no object, a whole value checked against
// the type a narrowing gives the member, and the texts that name what does
// not fit. Each is one error at the line the user fixes; the values beside
// it are loaded as written.

#include "LoadedValues.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Kelvo::Testing::LoadedValues;

namespace {

// The configurations of a bundle Car that depends on a bundle Lib.
const char* const car_on_lib =
    "config is BundleConfig:\n    name: \"Car\"\n    version: \"1.0\"\n    dependencies: [\"Lib\"]\n";
// Lib declares no dependencies. Together with car_on_lib, it lets the dependency-bundle cases put
// files under Lib/ and name its models from Car as Lib.X. Errors in Lib's lines keep Lib's file
// path.
const char* const lib_config =
    "config is BundleConfig:\n    name: \"Lib\"\n    version: \"1.0\"\n    dependencies: []\n";

// A member declared below a number, text, truth value or array has nothing
// to hold it, in every spelling: the line is refused at its segment that
// names the member holding the value, as a line giving a value there is.
TEST(MemberTypeFaults, AMemberDeclaredBelowAValueThatIsNoObjectIsRefused) {
    // The Car of the first case without its refused lines, written in a base file. M, derived from
    // Car in another file, then finds x and s with their values.
    const char* const values =
        "Car:\n    x is Int: 1\n    s is String: \"a\"\n    b is Bool: true\n    xs is Int[]: [1]\n";
    // Each case gives a name, its files as path and text, the model loaded, the expected errors as
    // code, file, line, column and text, and member paths with their expected values. Columns
    // count from 1. In "    p.y.f is Int" the error falls at column 7 on y, the member holding an
    // Int, not on p. In the block below, "        y.g is Int" puts y at column 9. Expected values
    // keep the written spelling: the String is "\"a\"" and the array "[1]".
    const Case cases[] = {
        {"DottedBelowEveryValueKind",
         {{"Car/car.kelvo",
           "Car:\n    x is Int: 1\n    s is String: \"a\"\n    b is Bool: true\n    xs is Int[]: [1]\n"
           "    x.f is Int\n    s.f is Int: 2\n    b.f is Real\n    xs.f is Int\n"}},
         "Car",
         // Lines that only declare are refused by analysis, before the
         // line that gives a value is evaluated.
         {{30002, "Car/car.kelvo", 6, 5, "x"},
          {30002, "Car/car.kelvo", 8, 5, "b"},
          {30002, "Car/car.kelvo", 9, 5, "xs"},
          {30002, "Car/car.kelvo", 7, 5, "s"}},
         {{"x", "1"}, {"s", "\"a\""}, {"b", "true"}, {"xs", "[1]"}}},
        {"InASeparateBlockOfADerivedModel",
         {{"Car/base.kelvo", values},
          {"Car/car.kelvo", "M is Car:\n    x:\n        f is Int\n    s:\n        g is Int: 2\n"}},
         "M",
         {{30002, "Car/car.kelvo", 2, 5, "x"}, {30002, "Car/car.kelvo", 4, 5, "s"}},
         {{"x", "1"}, {"s", "\"a\""}}},
        {"InABlockUnderTheDeclaration",
         {{"Car/car.kelvo", "Car:\n    x is Int:\n        f is Int\n    x: 2\n"}},
         "Car",
         {{30002, "Car/car.kelvo", 2, 5, "x"}},
         {{"x", "2"}}},
        {"BelowAMemberOfAMemberInAnotherFile",
         {{"Car/parts.kelvo", "P:\n    y is Int: 1\n"},
          {"Car/car.kelvo", "Car:\n    p is P\n    p.y.f is Int\n    p:\n        y.g is Int\n"}},
         "Car",
         {{30002, "Car/car.kelvo", 3, 7, "y"}, {30002, "Car/car.kelvo", 5, 9, "y"}},
         {{"p.y", "1"}}},
        {"InATraitInAnotherFile",
         {{"Car/kept.kelvo", "trait Kept:\n    x is Int: 1\n    x.f is Int\n"},
          {"Car/car.kelvo", "Car:\n    with Kept\n    y is Int: 2\n"}},
         "Car",
         {{30002, "Car/kept.kelvo", 3, 5, "x"}},
         {{"x", "1"}, {"y", "2"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A line that gives a value through a member whose type is not found, or a
// value that reads it, is that error alone, on every road to the member: the
// member is declared, and what is missing is its type.
TEST(MemberTypeFaults, ALineThroughAMemberOfAnUnknownTypeIsThatErrorAlone) {
    const Case cases[] = {
        {"SeparateBlockAndDottedLine",
         {{"Car/car.kelvo", "Car:\n    p is Nope\n    p:\n        x: 1.0\n    p.y: 2\n    z is Int: 3\n"}},
         "Car",
         {{20001, "Car/car.kelvo", 2, 10, "Nope"}},
         {{"z", "3"}}},
        {"ArrayOfAnUnknownType",
         {{"Car/car.kelvo", "Car:\n    ps is Nope[]\n    ps: []\n    z is Int: 3\n"}},
         "Car",
         {{20001, "Car/car.kelvo", 2, 11, "Nope"}},
         {{"z", "3"}}},
        {"DeclaredInABaseInAnotherFile",
         {{"Car/base.kelvo", "B:\n    p is Nope\n"}, {"Car/car.kelvo", "Car is B:\n    p.x: 1.0\n    z is Int: 3\n"}},
         "Car",
         {{20001, "Car/base.kelvo", 2, 10, "Nope"}},
         {{"z", "3"}}},
        {"DeclaredInTheTypeOfANestedBlockAndOfADottedLine",
         {{"Car/holder.kelvo", "H:\n    p is Nope\n"},
          {"Car/car.kelvo", "Car:\n    h is H:\n        p.x: 1.0\n    k is H\n    k.p:\n        x: 2.0\n"}},
         "Car",
         {{20001, "Car/holder.kelvo", 2, 10, "Nope"}},
         {}},
        {"DeclaredInATraitInAnotherFile",
         {{"Car/kept.kelvo", "trait Kept:\n    p is Nope\n"},
          {"Car/car.kelvo", "Car:\n    with Kept\n    p:\n        x: 1\n"}},
         "Car",
         {{20001, "Car/kept.kelvo", 2, 10, "Nope"}},
         {}},
        {"ReadInAValueOfItsModelAndThroughAnotherMember",
         {{"Car/holder.kelvo", "H:\n    p is Nope\n"},
          {"Car/car.kelvo",
           "Car:\n    p is Nope\n    q is Real: p.x + 1\n    h is H\n    r is Real: h.p.x\n    z is Int: 3\n"}},
         "Car",
         {{20001, "Car/car.kelvo", 2, 10, "Nope"}, {20001, "Car/holder.kelvo", 2, 10, "Nope"}},
         {{"z", "3"}, {"q", "undefined"}}},
        // Read through an element of an array of that type, however deep,
        // in the model, through a base in another file and a trait.
        {"ReadThroughAnElementOfAnArray",
         {{"Car/car.kelvo",
           "Car:\n    ps is Nope[]\n    ps: [1]\n    q is Real: ps[0].x\n    r is Real: ps[0].x.y\n    s is Real: "
           "ps[1].x * 2\n    z is Int: 3\n"}},
         "Car",
         {{20001, "Car/car.kelvo", 2, 11, "Nope"}},
         {{"z", "3"}}},
        {"ReadThroughAnElementOfAnArrayOfABaseAndATrait",
         {{"Car/base.kelvo", "B:\n    ps is Nope[]\n"},
          {"Car/kept.kelvo", "trait Kept:\n    qs is Nope[]\n"},
          {"Car/car.kelvo", "Car is B:\n    with Kept\n    q is Real: ps[0].x\n    r is Real: qs[0].x\n"}},
         "Car",
         {{20001, "Car/base.kelvo", 2, 11, "Nope"}, {20001, "Car/kept.kelvo", 2, 11, "Nope"}},
         {}},
        // Declared in a nested block or on a dotted line: read there, from
        // a block below, and from a model that holds the declaring one.
        {"DeclaredInANestedBlockOrOnADottedLineAndRead",
         {{"Car/holder.kelvo", "H:\n    a is Int: 1\nG:\n    h is H\n"},
          {"Car/car.kelvo",
           "M:\n    h is H:\n        p is Nope\n    q is Real: h.p.x\n    h.p.x: 3\n    k is H\n    k.p is "
           "Nope\n    r is Real: k.p.x.y\n    g is G:\n        h:\n            p is Nope\n    s is Real: "
           "g.h.p.x\nCar:\n    m is M\n    t is Real: m.h.p.x + m.g.h.p.x\n    z is Int: 3\n"}},
         "Car",
         {{20001, "Car/car.kelvo", 3, 14, "Nope"},
          {20001, "Car/car.kelvo", 7, 12, "Nope"},
          {20001, "Car/car.kelvo", 11, 18, "Nope"}},
         {{"z", "3"}}},
        // Declared in two of the many traits a model takes on and in its
        // base: each line through one is that error alone, the undeclared
        // name beside them its own.
        {"DeclaredInTwoOfManyTraitsAndInABase",
         {{"Car/base.kelvo", "B:\n    b is Nope\n"},
          {"Car/kept.kelvo",
           "trait K0:\n    k0 is Int: 0\ntrait K1:\n    k1 is Int: 1\ntrait K2:\n    k2 is Int: 2\n    qs is "
           "Nope[]\ntrait K3:\n    k3 is Int: 3\ntrait K4:\n    k4 is Int: 4\ntrait K5:\n    k5 is Int: 5\ntrait "
           "K6:\n    k6 is Int: 6\ntrait K7:\n    k7 is Int: 7\n    p is Nope\ntrait K8:\n    k8 is Int: 8\ntrait "
           "K9:\n    k9 is Int: 9\n"},
          {"Car/car.kelvo",
           "Car is B:\n    with K0\n    with K1\n    with K2\n    with K3\n    with K4\n    with K5\n    with K6\n "
           "   with K7\n    with K8\n    with K9\n    p:\n        x: 1\n    p.y: 2\n    q is Real: qs[0].x\n    r "
           "is Real: p.x\n    s is Real: b.x\n    u.x: 1\n    z is Int: k9\n"}},
         "Car",
         {{20001, "Car/base.kelvo", 2, 10, "Nope"},
          {20001, "Car/kept.kelvo", 7, 11, "Nope"},
          {20001, "Car/kept.kelvo", 18, 10, "Nope"},
          {20002, "Car/car.kelvo", 18, 5, "u"}},
         {{"z", "9"}}},
        // Another name that is not found is reported as before.
        {"AnUndeclaredNameBesideIt",
         {{"Car/car.kelvo", "Car:\n    p is Nope\n    q.x: 1.0\n"}},
         "Car",
         {{20001, "Car/car.kelvo", 2, 10, "Nope"}, {20002, "Car/car.kelvo", 3, 5, "q"}},
         {}},
        {"AnUndeclaredNameReadBesideIt",
         {{"Car/car.kelvo", "Car:\n    p is Nope\n    r is Real: nope\n    s is Real: p.x\n"}},
         "Car",
         {{20001, "Car/car.kelvo", 2, 10, "Nope"}, {20002, "Car/car.kelvo", 3, 16, "nope"}},
         {}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A whole value written for a member that a derived model narrows is
// checked against the narrower type, on every road that gives it.
TEST(MemberTypeFaults, AWholeValueIsCheckedAgainstTheNarrowedType) {
    // A holds x with 1; A2 adds y with 2; s is an A {7} and s2 an A2 {7, 8}. B declares a as A
    // with {3}, and D narrows a to A2. So a plain A given for D's a is refused, while s2 fits and
    // gives y 8.
    const char* const narrowed =
        "A:\n    x is Int: 1\nA2 is A:\n    y is Int: 2\ns is A: {7}\ns2 is A2: {7, 8}\nB:\n    a is A: {3}\n"
        "D is B:\n    a becomes A2\n";
    // In "    d is D: {s}" the initializer brace sits at column 13, where the error is expected;
    // with D3, one letter longer, it moves to 14. An initializer {{4}} builds the inner value as
    // the narrowed A2 and misses y, while {{4, 5}} gives x 4 and y 5. In the holder case, the
    // refused writes at columns 10 and 12 still leave b.a.y and c.a.y reading 2, the value A2
    // itself gives y.
    const Case cases[] = {
        {"AReferenceInAnInitializer",
         {{"Car/parts.kelvo", narrowed}, {"Car/car.kelvo", "Car:\n    d is D: {s}\n    e is D: {s2}\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 2, 13, "Car.D.a is Car.A2 but is given a value of type Car.A"}},
         {{"e.a.y", "8"}}},
        {"AnInitializerInAnInitializer",
         {{"Car/parts.kelvo", narrowed}, {"Car/car.kelvo", "Car:\n    d is D: {{4}}\n    e is D: {{4, 5}}\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 2, 13, "Car.A2 is given no value for y"}},
         {{"e.a.x", "4"}, {"e.a.y", "5"}}},
        {"ThroughADerivedModel",
         {{"Car/parts.kelvo", narrowed},
          {"Car/car.kelvo", "D3 is D:\n    z is Int: 0\nCar:\n    d is D3: {s, 1}\n    e is D3: {s2, 1}\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 4, 14, "Car.D3.a is Car.A2 but is given a value of type Car.A"}},
         {{"e.a.y", "8"}, {"e.z", "1"}}},
        {"AHolderNarrowedOnADottedLineOrInItsBlockGivenAnObjectOfTheWiderType",
         {{"Car/parts.kelvo", "A:\n    x is Int: 1\nA2 is A:\n    y is Int: 2\nB:\n    a is A\n"},
          {"Car/car.kelvo",
           "Car:\n    ax is A\n    b is B\n    b.a becomes A2\n    b.a: ax\n    c is B:\n        a becomes A2\n"
           "    c:\n        a: ax\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 5, 10, "b.a is Car.A2 but is given a value of type Car.A"},
          {20005, "Car/car.kelvo", 9, 12, "c.a is Car.A2 but is given a value of type Car.A"}},
         {{"b.a.y", "2"}, {"c.a.y", "2"}}},
        {"DottedAndInASeparateBlock",
         {{"Car/parts.kelvo", narrowed},
          {"Car/car.kelvo",
           "Car:\n    d is D\n    d.a: s\n    e is D\n    e:\n        a: {5}\n    f is D\n    f.a: s2\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 3, 10, "d.a is Car.A2 but is given a value of type Car.A"},
          {20005, "Car/car.kelvo", 6, 12, "Car.A2 is given no value for y"}},
         {{"f.a.y", "8"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// The same through a narrowing of a trait's member and of an array.
TEST(MemberTypeFaults, AValueIsCheckedAgainstATraitsOrAnArraysNarrowedType) {
    // The trait's a is A with {3}. D takes Kept and narrows a to A2 with {3, 4}, so e, left as D
    // gives it, reads y as 4, while d.a: s is refused against A2. In the array case D narrows xs
    // from A[] to A2[]. The expected path f.xs.0.y reaches element 0 by its index as a segment and
    // gives 5 from {4, 5}.
    const Case cases[] = {
        {"NarrowedFromATraitInAnotherFile",
         {{"Car/parts.kelvo", "A:\n    x is Int: 1\nA2 is A:\n    y is Int: 2\ns is A: {7}\n"},
          {"Car/kept.kelvo", "trait Kept:\n    a is A: {3}\n"},
          {"Car/car.kelvo", "D:\n    with Kept\n    a becomes A2: {3, 4}\nCar:\n    d is D\n    d.a: s\n    e is D\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 6, 10, "d.a is Car.A2 but is given a value of type Car.A"}},
         {{"e.a.y", "4"}}},
        {"AnArrayNarrowedInADerivedModel",
         {{"Car/parts.kelvo",
           "A:\n    x is Int: 1\nA2 is A:\n    y is Int: 2\ns is A: {7}\nB:\n    xs is A[]: [{1}]\nD is B:\n"
           "    xs becomes A2[]\n"},
          {"Car/car.kelvo", "Car:\n    d is D: {[s]}\n    e is D\n    e.xs: [s]\n    f is D: {[{4, 5}]}\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 2, 13, "Car.D.xs is Car.A2[] but is given an array whose elements do not fit"},
          {20005, "Car/car.kelvo", 4, 11, ""}},
         {{"f.xs.0.y", "5"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A value that does not fit is named: the member an initializer leaves out
// or gives the wrong type, the count it misses by, and what is indexed.
TEST(MemberTypeFaults, AValueThatDoesNotFitIsNamed) {
    // Q's z and W's gear have no value, so each initializer must give every member. W takes gear
    // first, then q, as {1, {2}} shows by giving v.q.z 2.
    const char* const parts = "Q:\n    z is Int\nW:\n    gear is Int\n    q is Q\n";
    // "    w.q: {1, 2}" puts the initializer at column 10, where Q's one member meets two values;
    // "    x is Int: {1}" puts it at column 15. In the indexing case, the first two errors sit at
    // column 15 on what is indexed, and the third at column 18 on the index r inside "xs[r]". A
    // value inside a nested initializer is named by its model and member, Car.Q.z, not by its path
    // from Car.
    const Case cases[] = {
        {"InitializerLeavesOutAMemberOfAModelType",
         {{"Car/parts.kelvo", parts}, {"Car/car.kelvo", "Car:\n    w is W: {1}\n    v is W: {1, {2}}\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 2, 13, "Car.W is given no value for q"}},
         {{"v.q.z", "2"}}},
        {"InitializerWithTooManyValuesOnADottedLine",
         {{"Car/parts.kelvo", parts}, {"Car/car.kelvo", "Car:\n    w is W\n    w.q: {1, 2}\n    w.gear: 1\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 3, 10, "Car.Q has 1 members but is given 2 values"}},
         {{"w.gear", "1"}}},
        {"InitializerWithAValueOfAnotherType",
         {{"Car/parts.kelvo", parts}, {"Car/car.kelvo", "Car:\n    w is W: {\"a\", {2}}\n    v is W: {1, {\"b\"}}\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 2, 13, "Car.W.gear is Int but is given a value of type String"},
          {20005, "Car/car.kelvo", 3, 13, "Car.Q.z is Int but is given a value of type String"}},
         {}},
        {"InitializerForAValueThatIsNoObject",
         {{"Car/car.kelvo", "Car:\n    x is Int: {1}\n    y is Int: 2\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 2, 15, "Int is given an initializer"}},
         {{"y", "2"}}},
        {"IndexingAnArrayLiteralAndAValueThatIsNoArray",
         {{"Car/car.kelvo",
           "Car:\n    a is Int: 1\n    b is Int: 2\n    c is Int: [a, b][1]\n    r is Real: 1.5\n    d is Int: r[0]\n"
           "    xs is Int[]: [1]\n    e is Int: xs[r]\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 4, 15, "an array literal is indexed"},
          {20005, "Car/car.kelvo", 6, 15, "a value of type Real is indexed"},
          {20005, "Car/car.kelvo", 8, 18, "an index of type Real"}},
         {{"a", "1"}, {"b", "2"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A read sees the type a holder narrows the member to, wherever the
// narrowing is written: on a dotted line or in a nested block of the
// reading model, in the body of a model it holds, one or two holders up, in
// a base model, a trait or another file. A member the narrowing does not
// give is still not found.
TEST(MemberTypeFaults, AReadSeesTheTypeAHolderNarrowsItsMemberTo) {
    // L1 adds w with 2 to L0. M2 narrows M's b to L1, B2 does it on the dotted line a.b, B3
    // declares a and narrows below it, and trait T narrows in a block and is taken by B4. Every
    // accepted narrowing lets a read of b.w give 2.
    const char* const parts =
        "L0:\n    z is Int: 1\nL1 is L0:\n    w is Int: 2\nM:\n    b is L0\nM2 is M:\n    b becomes L1\nB:\n"
        "    a is M\nG:\n    bb is B\nB2 is B:\n    a.b becomes L1\nB3:\n    a is M\n    a.b becomes L1\n"
        "trait T:\n    a is M\n    a:\n        b becomes L1\nB4:\n    with T\n";
    // Only the last case expects an error. A sum of three narrowed reads is 6 and of two is 4. In
    // the last case, "    r is Int: bb.a.b.nope" puts nope at column 22: 14 characters come before
    // the expression and 7 for "bb.a.b.". So the read still resolves b as L1, and only the missing
    // member is reported.
    const Case cases[] = {
        {"DottedLineOfTheReader",
         {{"Car/parts.kelvo", parts}, {"Car/car.kelvo", "Car:\n    a is M\n    a.b becomes L1\n    r is Int: a.b.w\n"}},
         "Car",
         {},
         {{"r", "2"}}},
        {"NestedBlockOfTheReader",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "Car:\n    a is M:\n        b becomes L1\n    r is Int: a.b.w\n"}},
         "Car",
         {},
         {{"r", "2"}}},
        {"BlockOfAHolder",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "Car:\n    bb is B:\n        a becomes M2\n    r is Int: bb.a.b.w\n"}},
         "Car",
         {},
         {{"r", "2"}}},
        {"TwoHoldersUpOnADottedLineABlockAndNestedBlocks",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "Car:\n    g is G\n    g.bb.a.b becomes L1\n    h is G:\n        bb.a becomes M2\n    k is G:\n        bb:\n"
           "            a becomes M2\n    r is Int: g.bb.a.b.w + h.bb.a.b.w + k.bb.a.b.w\n"}},
         "Car",
         {},
         {{"r", "6"}}},
        {"InTheBodyOfAHeldModelABaseModelAndATrait",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "Car:\n    b2 is B2\n    b3 is B3\n    b4 is B4\n    r is Int: b2.a.b.w + b3.a.b.w + b4.a.b.w\n"}},
         "Car",
         {},
         {{"r", "6"}}},
        {"ThroughAHolderOfAHolderInAnotherFile",
         {{"Car/parts.kelvo", parts},
          {"Car/x.kelvo", "X:\n    bb is B:\n        a becomes M2\n"},
          {"Car/car.kelvo", "Car:\n    x is X\n    r is Int: x.bb.a.b.w\n"}},
         "Car",
         {},
         {{"r", "2"}}},
        {"OverADependencyBundle",
         {{"Car/config.kelvo", car_on_lib},
          {"Lib/config.kelvo", lib_config},
          {"Lib/parts.kelvo", parts},
          {"Car/car.kelvo",
           "Car:\n    g is Lib.G:\n        bb.a becomes Lib.M2\n    b3 is Lib.B3\n    r is Int: g.bb.a.b.w + "
           "b3.a.b.w\n"}},
         "Car",
         {},
         {{"r", "4"}}},
        {"AMemberTheNarrowingDoesNotGive",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "Car:\n    bb is B:\n        a becomes M2\n    r is Int: bb.a.b.nope\n"}},
         "Car",
         {{20004, "Car/car.kelvo", 4, 22, "nope"}},
         {}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A member narrowed to a model that narrows its own members gives those
// members their narrower types on every road to the narrowing line: the
// reads typed through them have the values evaluation gives, and nothing is
// reported missing that the narrower model assigns.
TEST(MemberTypeFaults, ANarrowedModelsOwnNarrowingsHoldOnEveryRoad) {
    // H2 narrows w to W2, which gives g 7, and W4 narrows W2 further with g2 8. G0 and K hold H
    // one and two levels down, so narrowing h0 to H2 from outside must carry H2's own narrowing of
    // w.
    const char* const parts =
        "W:\n    f1 is Int: 1\nW2 is W:\n    g is Int: 7\nW4 is W2:\n    g2 is Int: 8\nH:\n    w is W\n"
        "H2 is H:\n    w becomes W2\nG0:\n    h0 is H\nK:\n    g0 is G0\n";
    // With no read at all, DottedLineWithoutARead still expects g0.h0.w.g to load as 7. When an
    // outer line narrows w again to W4, g and g2 add to 7 + 8 = 15. In the last case g2 is
    // declared only by W4, so the read is refused at column 23 (14 plus the 8 characters of
    // "g0.h0.w."), while g0.h0.w.g still loads as 7.
    const Case cases[] = {
        {"DottedLineOfTheReader",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "Car:\n    g0 is G0\n    g0.h0 becomes H2\n    r is Int: g0.h0.w.g\n"}},
         "Car",
         {},
         {{"r", "7"}}},
        {"DottedLineWithoutARead",
         {{"Car/parts.kelvo", parts}, {"Car/car.kelvo", "Car:\n    g0 is G0\n    g0.h0 becomes H2\n"}},
         "Car",
         {},
         {{"g0.h0.w.g", "7"}}},
        {"DottedLineInANestedBlock",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "Car:\n    k is K:\n        g0.h0 becomes H2\n    r is Int: k.g0.h0.w.g\n"}},
         "Car",
         {},
         {{"r", "7"}}},
        {"TwoHoldersUp",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "Car:\n    k is K\n    k.g0.h0 becomes H2\n    r is Int: k.g0.h0.w.g\n"}},
         "Car",
         {},
         {{"r", "7"}}},
        {"InATrait",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "trait T:\n    g0 is G0\n    g0.h0 becomes H2\nCar:\n    with T\n    r is Int: g0.h0.w.g\n"}},
         "Car",
         {},
         {{"r", "7"}}},
        {"InABaseModel",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "B:\n    g0 is G0\n    g0.h0 becomes H2\nCar is B:\n    r is Int: g0.h0.w.g\n"}},
         "Car",
         {},
         {{"r", "7"}}},
        {"InAHolderInAnotherFile",
         {{"Car/parts.kelvo", parts},
          {"Car/x.kelvo", "X:\n    g0 is G0\n    g0.h0 becomes H2\n"},
          {"Car/car.kelvo", "Car:\n    x is X\n    r is Int: x.g0.h0.w.g\n"}},
         "Car",
         {},
         {{"r", "7"}}},
        {"OverADependencyBundle",
         {{"Car/config.kelvo", car_on_lib},
          {"Lib/config.kelvo", lib_config},
          {"Lib/parts.kelvo", parts},
          {"Car/car.kelvo", "Car:\n    g0 is Lib.G0\n    g0.h0 becomes Lib.H2\n    r is Int: g0.h0.w.g\n"}},
         "Car",
         {},
         {{"r", "7"}}},
        {"AnOuterLineNarrowsFurther",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "Car:\n    g0 is G0\n    g0.h0 becomes H2\n    g0.h0.w becomes W4\n    r is Int: g0.h0.w.g + "
           "g0.h0.w.g2\n"}},
         "Car",
         {},
         {{"r", "15"}}},
        {"AMemberTheNarrowedModelDoesNotGive",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "Car:\n    g0 is G0\n    g0.h0 becomes H2\n    r is Int: g0.h0.w.g2\n"}},
         "Car",
         {{20004, "Car/car.kelvo", 4, 23, "g2"}},
         {{"g0.h0.w.g", "7"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A narrowing refused as no narrowing of the member's type gives the member
// no type for the reads through it, wherever it is written: the reads see the
// type evaluation gives, a value is checked against that type, and a
// refused line further out does not hide an accepted one further in.
TEST(MemberTypeFaults, ARefusedNarrowingDoesNotTypeTheReadsThroughIt) {
    // Z is no W but has a g with 3, so a read of g after a refused narrowing to Z would find that
    // g if the refused type were used. H also carries an array ws and a Real v, and H2 narrows w
    // to W2 with g 7.
    const char* const parts =
        "W:\n    f1 is Int: 1\nW2 is W:\n    g is Int: 7\nW3 is W:\n    q is Int: 9\nZ:\n    g is Int: 3\n"
        "H:\n    w is W\n    ws is W[]: []\n    v is Real: 1.5\nH2 is H:\n    w becomes W2\nK:\n    h is H\n";
    // A refused narrowing leaves the member with the type it had before that line. In the sibling
    // case, g0.k.h.w stays W, so its g is not found at column 24. A whole value of the member is a
    // W given to a Z. Over h declared as H2, a refusal to W still reads g as 7. In
    // FurtherOutThanAnAcceptedOne, GK's accepted W2 stays, so r is 7 and q, found only in W3, is
    // not found. Refusal texts give the path from the line's own model: k.h.w within G0, g1.k.h.w
    // within M.
    const Case cases[] = {
        {"ASiblingHolderRefusedTheSameWay",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "G0:\n    k is K\n    k.h.w becomes Z\nM:\n    g0 is G0\n    g1 is G0\n"
           "    g1.k.h.w becomes Z\n    r is Int: g0.k.h.w.g\n"}},
         "M",
         {{20005, "Car/car.kelvo", 3, 19, "k.h.w becomes Car.Z, which is no Car.W"},
          {20005, "Car/car.kelvo", 7, 22, "g1.k.h.w becomes Car.Z, which is no Car.W"},
          {20004, "Car/car.kelvo", 8, 24, "g"}},
         {}},
        {"AWholeValueInTheReadersModel",
         {{"Car/parts.kelvo", parts}, {"Car/car.kelvo", "M:\n    h0 is H\n    h0.w becomes Z\n    x is Z: h0.w\n"}},
         "M",
         {{20005, "Car/car.kelvo", 3, 18, "h0.w becomes Car.Z, which is no Car.W"},
          {20005, "Car/car.kelvo", 4, 13, "x is Car.Z but is given a value of type Car.W"}},
         {{"h0.w.f1", "1"}}},
        {"AWholeValueThroughAHolder",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "GZ:\n    h0 is H\n    h0.w becomes Z\nM:\n    g is GZ\n    x is Z: g.h0.w\n"}},
         "M",
         {{20005, "Car/car.kelvo", 3, 18, "h0.w becomes Car.Z, which is no Car.W"},
          {20005, "Car/car.kelvo", 6, 13, "x is Car.Z but is given a value of type Car.W"}},
         {}},
        {"ABaseOfTheNarrowedTypeInTheReadersModel",
         {{"Car/parts.kelvo", parts}, {"Car/car.kelvo", "M:\n    h is H2\n    h.w becomes W\n    r is Int: h.w.g\n"}},
         "M",
         {{20005, "Car/car.kelvo", 3, 17, "h.w becomes Car.W, which is no Car.W2"}},
         {{"r", "7"}}},
        {"AnotherModelInAHolderOverTheHeldModelsNarrowing",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "G2:\n    h0 is H2\n    h0.w becomes W3\nM:\n    g is G2\n    r is Int: g.h0.w.q\n"
           "    s is Int: g.h0.w.g\n"}},
         "M",
         {{20005, "Car/car.kelvo", 3, 18, "h0.w becomes Car.W3, which is no Car.W2"},
          {20004, "Car/car.kelvo", 6, 22, "q"}},
         {{"s", "7"}}},
        {"FurtherOutThanAnAcceptedOne",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "GK:\n    k is K\n    k.h.w becomes W2\nN:\n    g is GK\n    g.k.h.w becomes W3\nM:\n"
           "    n is N\n    r is Int: n.g.k.h.w.g\n    s is Int: n.g.k.h.w.q\n"}},
         "M",
         {{20005, "Car/car.kelvo", 6, 21, "g.k.h.w becomes Car.W3, which is no Car.W2"},
          {20004, "Car/car.kelvo", 10, 25, "q"}},
         {{"r", "7"}}},
        {"AnArrayAndARealMember",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "M:\n    h0 is H\n    h0.ws becomes W2\n    h0.v becomes W2\n    r is Int: h0.ws.g\n    s is Int: "
           "h0.v.g\n"}},
         "M",
         {{20005, "Car/car.kelvo", 3, 19, "h0.ws becomes Car.W2, which is no Car.W[]"},
          {20005, "Car/car.kelvo", 4, 18, "h0.v becomes Car.W2, which is no Real"},
          {20004, "Car/car.kelvo", 5, 21, "g"},
          {20004, "Car/car.kelvo", 6, 20, "g"}},
         {}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A trait's narrowing is refused as the same line written in the model that
// takes the trait on: to a type that is no narrowing of the member, or of a
// member its holder does not have. It is one error at the trait's line however
// many models take the trait on, and the member keeps its declared type.
TEST(MemberTypeFaults, ATraitsNarrowingIsRefusedAsTheTakersOwnLineIs) {
    // Z has a g but is no W; H reads w.f1 into y2, and K holds H one level down. Each refused line
    // must leave w a W, so f1, f2 and y2 all read 1.
    const char* const parts =
        "W:\n    f1 is Int: 1\n    f2 is Int: 1\nW2 is W:\n    g is Int: 7\nZ:\n    g is Int: 3\nH:\n    w is W\n"
        "    y2 is Int: w.f1\nK:\n    h is H\n";
    const Case cases[] = {
        {"AnUnrelatedModelOnADottedLine",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "trait T:\n    h0 is H\n    h0.w becomes Z\nCar:\n    with T\n    r is Int: h0.w.g\n    x is Z: h0.w\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 3, 18, "h0.w becomes Car.Z, which is no Car.W"},
          {20004, "Car/car.kelvo", 6, 20, "g"},
          {20005, "Car/car.kelvo", 7, 13, "x is Car.Z but is given a value of type Car.W"}},
         {{"h0.w.f1", "1"}, {"h0.w.f2", "1"}, {"h0.y2", "1"}}},
        {"InTheTraitsBlockTakenByTwoModels",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "trait T:\n    h0 is H:\n        w becomes Z\nN:\n    with T\nCar:\n    with T\n    s is Int: h0.y2\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 3, 19, "h0.w becomes Car.Z, which is no Car.W"}},
         {{"h0.w.f1", "1"}, {"s", "1"}}},
        {"APrimitiveTwoLevelsDownInAnotherFile",
         {{"Car/parts.kelvo", parts},
          {"Car/t.kelvo", "trait T:\n    k is K\n    k.h.w becomes Int\n"},
          {"Car/car.kelvo", "Car:\n    with T\n    s is Int: k.h.w.f2\n"}},
         "Car",
         {{20005, "Car/t.kelvo", 3, 19, "k.h.w becomes Int, which is no Car.W"}},
         {{"k.h.w.f1", "1"}, {"s", "1"}}},
        {"ThroughAHolderAndADerivedTaker",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "trait T:\n    h0 is H\n    h0.w becomes Z\nG:\n    with T\nB:\n    with T\nCar is B:\n    g is G\n"
           "    r is Int: g.h0.w.f1\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 3, 18, "h0.w becomes Car.Z, which is no Car.W"}},
         {{"h0.w.f2", "1"}, {"g.h0.w.f2", "1"}, {"r", "1"}}},
        {"OverADependencyBundle",
         {{"Car/config.kelvo", car_on_lib},
          {"Lib/config.kelvo", lib_config},
          {"Lib/parts.kelvo",
           "W:\n    f1 is Int: 1\nZ:\n    g is Int: 3\nH:\n    w is W\ntrait T:\n    h0 is H\n"
           "    h0.w becomes Z\n"},
          {"Car/car.kelvo", "Car:\n    with Lib.T\n    r is Int: h0.w.f1\n"}},
         "Car",
         {{20005, "Lib/parts.kelvo", 9, 18, "h0.w becomes Lib.Z, which is no Lib.W"}},
         {{"r", "1"}}},
        {"AMemberTheHolderLacksOnADottedLine",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "trait T:\n    h0 is H\n    h0.nope becomes W2\nCar:\n    with T\n    r is Int: h0.nope.g\n"}},
         "Car",
         {{20002, "Car/car.kelvo", 3, 8, "h0.nope"}},
         {{"h0.w.f1", "1"}, {"h0.y2", "1"}}},
        {"AMemberTheHolderLacksInABlockTwoLevelsDown",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "trait T:\n    k is K:\n        h.nope becomes W2\nN:\n    with T\nCar:\n    with T\n"}},
         "Car",
         {{20002, "Car/car.kelvo", 3, 11, "h.nope"}},
         {{"k.h.w.f1", "1"}, {"k.h.y2", "1"}}},
        {"AMemberTheHolderLacksInADerivedTaker",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "trait T:\n    h0 is H\n    h0.nope becomes W2\nB:\n    with T\nCar is B:\n    s is Int: h0.w.f2\n"}},
         "Car",
         {{20002, "Car/car.kelvo", 3, 8, "h0.nope"}},
         {{"h0.y2", "1"}, {"s", "1"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A trait's line narrowing a member that the model taking the trait on
// declares (or its base does) types the member and gives it its values alike:
// what the narrower type gives is read, and what it leaves without a value is
// reported missing, on every road to the member.
TEST(MemberTypeFaults, ATraitsNarrowingOfTheTakersMemberIsEvaluatedAsTyped) {
    // W3 adds q with no value, so narrowing to it leaves q missing; H reads w.f1 into y2. Here the
    // trait narrows h0 without declaring it; the model taking T, or that model's base, declares
    // h0.
    const char* const parts =
        "W:\n    f1 is Int: 1\nW2 is W:\n    g is Int: 7\nW3 is W:\n    q is Int\nH:\n    w is W\n"
        "    y2 is Int: w.f1\nK:\n    h is H\n";
    const Case cases[] = {
        {"ADottedLine",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "trait T:\n    h0.w becomes W2\nCar:\n    h0 is H\n    with T\n    r is Int: h0.w.g\n"}},
         "Car",
         {},
         {{"r", "7"}, {"h0.w.f1", "1"}, {"h0.y2", "1"}}},
        {"ABlockTwoLevelsDown",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "trait T:\n    k:\n        h.w becomes W2\nCar:\n    with T\n    k is K\n    r is Int: k.h.w.g\n"}},
         "Car",
         {},
         {{"r", "7"}, {"k.h.w.f1", "1"}}},
        {"DeclaredByTheTakersBase",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "trait T:\n    h0.w becomes W2\nB:\n    h0 is H\nCar is B:\n    with T\n    r is Int: h0.w.g\n"}},
         "Car",
         {},
         {{"r", "7"}}},
        {"LeavingAMemberMissingInATraitInAnotherFileTakenByAHolder",
         {{"Car/parts.kelvo", parts},
          {"Car/t.kelvo", "trait T:\n    h0.w becomes W3\n"},
          {"Car/car.kelvo", "G:\n    h0 is H\n    with T\nCar:\n    g is G\n    r is Int: g.h0.w.f1\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 5, 5, "Car.Car.g.h0.w.q"}},
         {{"r", "1"}}},
        {"ToATypeThatIsNoNarrowing",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "trait T:\n    h0.w becomes K\nCar:\n    h0 is H\n    with T\n    r is Int: h0.w.f1\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 2, 18, "h0.w becomes Car.K, which is no Car.W"}},
         {{"r", "1"}}},
        {"OfAMemberTheHolderLacks",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "trait T:\n    h0.nope becomes W2\nCar:\n    h0 is H\n    with T\n    r is Int: h0.w.f1\n"}},
         "Car",
         {{20002, "Car/car.kelvo", 2, 8, "h0.nope"}},
         {{"r", "1"}}},
        // Another model taking the trait on refuses the line: only that model's
        // copy is refused, whichever comes first in the text.
        {"WhileAnotherTakerRefusesItWrittenBefore",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "trait T:\n    h0.w becomes W2\nN:\n    with T\n    h0 is K\nCar:\n    h0 is H\n    with T\n"
           "    r is Int: h0.w.g\n    x is W2: h0.w\n"}},
         "Car",
         {{20002, "Car/car.kelvo", 2, 8, "h0.w"}},
         {{"r", "7"}, {"x.g", "7"}, {"h0.w.f1", "1"}}},
        {"WhileAnotherTakerRefusesItsTypeWrittenAfter",
         {{"Car/parts.kelvo", parts},
          {"Car/more.kelvo", "Z:\n    g is Int: 3\nHZ:\n    w is Z\nW4 is W2:\n    g: 9\n"},
          {"Car/car.kelvo",
           "trait T:\n    h0.w becomes W4\nCar:\n    h0 is H\n    with T\n    r is Int: h0.w.g\n"
           "    x is W4: h0.w\nN:\n    with T\n    h0 is HZ\n    s is Int: h0.w.g\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 2, 18, "h0.w becomes Car.W4, which is no Car.Z"}},
         {{"r", "9"}, {"x.g", "9"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A narrowing refused further out than an accepted one leaves the member the
// accepted type: what that type gives no value is still reported missing,
// on every road the refused line is written.
TEST(MemberTypeFaults, ARefusedNarrowingDoesNotHideWhatTheAcceptedOneLeavesMissing) {
    // G0 narrows h0.w to W3, whose q has no value. W4 narrows W2, not W3, so each line below that
    // narrows to W4 or W2 is refused. X puts G0 one level further down.
    const char* const parts =
        "W:\n    f1 is Int: 1\nW2 is W:\n    g is Int: 7\nW3 is W:\n    q is Int\nW4 is W2:\n    g2 is Int: 8\n"
        "H:\n    w is W\nG0:\n    h0 is H\n    h0.w becomes W3\nX:\n    g is G0\n";
    const Case cases[] = {
        {"DottedInTheRoot",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "Car:\n    g1 is G0\n    g1.h0.w becomes W4\n    r is Int: g1.h0.w.q\n    s is Int: g1.h0.w.f1\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 3, 21, "g1.h0.w becomes Car.W4, which is no Car.W3"},
          {30003, "Car/car.kelvo", 2, 5, "Car.Car.g1.h0.w.q"}},
         {{"s", "1"}}},
        {"InABlockUnderTheDeclaration",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "Car:\n    g1 is G0:\n        h0.w becomes W4\n    s is Int: g1.h0.w.f1\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 3, 22, "g1.h0.w becomes Car.W4, which is no Car.W3"},
          {30003, "Car/car.kelvo", 2, 5, "Car.Car.g1.h0.w.q"}},
         {{"s", "1"}}},
        {"InASeparateNestedBlock",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "Car:\n    g1 is G0\n    g1:\n        h0:\n            w becomes W2\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 5, 23, "g1.h0.w becomes Car.W2, which is no Car.W3"},
          {30003, "Car/car.kelvo", 2, 5, "Car.Car.g1.h0.w.q"}},
         {{"g1.h0.w.f1", "1"}}},
        {"InADerivedRootTwoLevelsDown",
         {{"Car/parts.kelvo", parts}, {"Car/car.kelvo", "B:\n    x is X\nCar is B:\n    x.g.h0.w becomes W4\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 4, 22, "x.g.h0.w becomes Car.W4, which is no Car.W3"},
          {30003, "Car/car.kelvo", 3, 8, "Car.Car.x.g.h0.w.q"}},
         {{"x.g.h0.w.f1", "1"}}},
        {"InATrait",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "trait T:\n    g1 is G0\n    g1.h0.w becomes W4\nCar:\n    with T\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 3, 21, "g1.h0.w becomes Car.W4, which is no Car.W3"},
          {30003, "Car/car.kelvo", 5, 10, "Car.Car.g1.h0.w.q"}},
         {{"g1.h0.w.f1", "1"}}},
        {"OverAHoldersRefusedNarrowingWrittenLater",
         {{"Car/parts.kelvo", "W:\n    f1 is Int: 1\nZ:\n    g is Int: 3\nH:\n    w is W\nK:\n    h is H\n"},
          {"Car/car.kelvo",
           "Car:\n    g1 is G0\n    g1.k.h.w becomes Z\n    r is Int: g1.k.h.w.f1\nG0:\n    k is K\n"
           "    k.h.w becomes Z\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 3, 22, "g1.k.h.w becomes Car.Z, which is no Car.W"},
          {20005, "Car/car.kelvo", 7, 19, "k.h.w becomes Car.Z, which is no Car.W"}},
         {{"r", "1"}}},
        {"ToAPrimitive",
         {{"Car/parts.kelvo", parts}, {"Car/car.kelvo", "Car:\n    g1 is G0\n    g1.h0.w becomes Int\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 3, 21, "g1.h0.w becomes Int, which is no Car.W3"},
          {30003, "Car/car.kelvo", 2, 5, "Car.Car.g1.h0.w.q"}},
         {{"g1.h0.w.f1", "1"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A member narrowed on a dotted `becomes` line of a holder, or of a trait it
// takes, and reported missing there is not reported again where the held
// model's body reads it, on every road to the holder's line.
TEST(MemberTypeFaults, AMissingMemberOfADottedNarrowingIsReportedOnce) {
    // W's f1 has no value and H's y2 reads it. So any narrowing of w leaves f1 missing in two
    // places, the narrowed member and H's own line, and only the first is expected.
    const char* const held =
        "W:\n    f1 is Int\n    f2 is Int: 1\nW2 is W:\n    g is Int: 1\nH:\n    w is W\n"
        "    y2 is Int: w.f1\nG:\n    h is H\n";
    // Each missing f1 is expected at the line in the loaded model that brings the holder in: a
    // declaration at column 5, or "    with T" or "    with Lib.T" at column 10. For M in another
    // file, h0 and h1 are both reported at Car's m, one error each. Text paths start at Car.Car
    // even when the narrowing is written in Lib.
    const Case cases[] = {
        {"ToTheSameType",
         {{"Car/car.kelvo", "Car:\n    h0 is H\n    h0.w becomes W\n"}, {"Car/held.kelvo", held}},
         "Car",
         {{30003, "Car/car.kelvo", 2, 5, "Car.Car.h0.w.f1"}},
         {{"h0.w.f2", "1"}}},
        {"ToADerivedTypeTwoLevelsUp",
         {{"Car/car.kelvo", "Car:\n    g0 is G\n    g0.h.w becomes W2\n"}, {"Car/held.kelvo", held}},
         "Car",
         {{30003, "Car/car.kelvo", 2, 5, "Car.Car.g0.h.w.f1"}},
         {{"g0.h.w.g", "1"}}},
        {"InTwoHoldersOfAHolderInAnotherFile",
         {{"Car/m.kelvo", "M:\n    h0 is H\n    h0.w becomes W2\n    h1 is H\n    h1.w becomes W\n"},
          {"Car/car.kelvo", "Car:\n    m is M\n"},
          {"Car/held.kelvo", held}},
         "Car",
         {{30003, "Car/car.kelvo", 2, 5, "Car.Car.m.h0.w.f1"}, {30003, "Car/car.kelvo", 2, 5, "Car.Car.m.h1.w.f1"}},
         {}},
        {"OverADependencyBundle",
         {{"Car/config.kelvo", car_on_lib},
          {"Lib/config.kelvo", lib_config},
          {"Lib/held.kelvo", held},
          {"Car/car.kelvo", "Car:\n    h0 is Lib.H\n    h0.w becomes Lib.W2\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 2, 5, "Car.Car.h0.w.f1"}},
         {}},
        {"InATraitOnADottedLine",
         {{"Car/car.kelvo", "trait T:\n    h0 is H\n    h0.w becomes W2\nCar:\n    with T\n"},
          {"Car/held.kelvo", held}},
         "Car",
         {{30003, "Car/car.kelvo", 5, 10, "Car.Car.h0.w.f1"}},
         {{"h0.w.g", "1"}}},
        {"InATraitsBlock",
         {{"Car/car.kelvo", "trait U:\n    h1 is H:\n        w becomes W2\nCar:\n    with U\n"},
          {"Car/held.kelvo", held}},
         "Car",
         {{30003, "Car/car.kelvo", 5, 10, "Car.Car.h1.w.f1"}},
         {{"h1.w.g", "1"}}},
        {"InATraitTakenByAHolder",
         {{"Car/car.kelvo", "trait T:\n    h0 is H\n    h0.w becomes W2\nG2:\n    with T\nCar:\n    g is G2\n"},
          {"Car/held.kelvo", held}},
         "Car",
         {{30003, "Car/car.kelvo", 7, 5, "Car.Car.g.h0.w.f1"}},
         {}},
        {"InATraitOfADependencyBundle",
         {{"Car/config.kelvo", car_on_lib},
          {"Lib/config.kelvo", lib_config},
          {"Lib/held.kelvo", held},
          {"Lib/t.kelvo", "trait T:\n    h0 is H\n    h0.w becomes W2\n"},
          {"Car/car.kelvo", "Car:\n    with Lib.T\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 2, 10, "Car.Car.h0.w.f1"}},
         {}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A member a trait's narrowing leaves missing is reported once, at the line
// that takes the trait on, and not again where the taker reads it: every
// kind of value, one and two holders down, on a dotted line or in a block,
// in a model derived from the taker and from a dependency bundle.
TEST(MemberTypeFaults, AMissingMemberOfATraitsNarrowingIsNotReportedAgainWhereTheTakerReadsIt) {
    // H's v is a Real with no value and n has 4. Narrowing v to Int leaves it without a value, and
    // H2 adds x, which also has none.
    const char* const real_held =
        "W:\n    f1 is Int: 1\nW2 is W:\n    g is Int: 2\nH:\n    v is Real\n    n is Int: 4\nK:\n    h is H\n"
        "H2 is H:\n    x is Real\n";
    // Each case reads the narrowed member once or more from Car, yet only one error is expected
    // per missing member. It falls at the line taking T (column 10 of "    with T") or, in the
    // derived case, at column 8 of "Car is B:". Narrowing k.h to H2 and then x to Int reports both
    // x and v, x first, and n keeps 4 throughout.
    const Case cases[] = {
        {"RealToIntReadTwice",
         {{"Car/held.kelvo", real_held},
          {"Car/car.kelvo",
           "trait T:\n    h0 is H\n    h0.v becomes Int\nCar:\n    with T\n    s is Real: h0.v\n    t is Real: h0.v + "
           "1\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 5, 10, "Car.Car.h0.v"}},
         {{"h0.n", "4"}}},
        {"IntToTheSameType",
         {{"Car/held.kelvo", "W:\n    f1 is Int: 1\nW2 is W:\n    g is Int: 2\nH:\n    k is Int\n    n is Int: 4\n"},
          {"Car/car.kelvo", "trait T:\n    h0 is H\n    h0.k becomes Int\nCar:\n    with T\n    s is Int: h0.k * 2\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 5, 10, "Car.Car.h0.k"}},
         {{"h0.n", "4"}}},
        {"AnArrayReadWholeAndByElement",
         {{"Car/held.kelvo", "W:\n    f1 is Int: 1\nW2 is W:\n    g is Int: 2\nH:\n    ws is W[]\n    n is Int: 4\n"},
          {"Car/car.kelvo",
           "trait T:\n    h0 is H\n    h0.ws becomes W2[]\nCar:\n    with T\n    s is W2[]: h0.ws\n"
           "    t is Int: h0.ws[0].g\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 5, 10, "Car.Car.h0.ws"}},
         {{"h0.n", "4"}}},
        {"AModelWithAMemberAfterIt",
         {{"Car/held.kelvo", "W:\n    f1 is Int\nH:\n    w is W\n    n is Int: 4\n"},
          {"Car/car.kelvo", "trait T:\n    h0 is H\n    h0.w becomes W\nCar:\n    with T\n    s is Int: h0.w.f1\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 5, 10, "Car.Car.h0.w.f1"}},
         {{"h0.n", "4"}}},
        {"TwoHoldersDownOnADottedLine",
         {{"Car/held.kelvo", real_held},
          {"Car/car.kelvo", "trait T:\n    k is K\n    k.h.v becomes Int\nCar:\n    with T\n    s is Real: k.h.v\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 5, 10, "Car.Car.k.h.v"}},
         {{"k.h.n", "4"}}},
        {"TwoHoldersDownInABlock",
         {{"Car/held.kelvo", real_held},
          {"Car/car.kelvo",
           "trait T:\n    k is K:\n        h.v becomes Int\nCar:\n    with T\n    s is Real: k.h.v\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 5, 10, "Car.Car.k.h.v"}},
         {{"k.h.n", "4"}}},
        {"AMemberOnlyTheHoldersNarrowerTypeDeclares",
         {{"Car/held.kelvo", real_held},
          {"Car/car.kelvo",
           "trait T:\n    k is K\n    k.h becomes H2\n    k.h.x becomes Int\nCar:\n    with T\n"
           "    s is Real: k.h.x\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 6, 10, "Car.Car.k.h.x"}, {30003, "Car/car.kelvo", 6, 10, "Car.Car.k.h.v"}},
         {{"k.h.n", "4"}}},
        {"AMemberOnlyTheHoldersNarrowerTypeDeclaresInNestedBlocks",
         {{"Car/held.kelvo", real_held},
          {"Car/car.kelvo",
           "trait T:\n    k is K:\n        h becomes H2:\n            x becomes Int\nCar:\n    with T\n"
           "    s is Real: k.h.x\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 6, 10, "Car.Car.k.h.x"}, {30003, "Car/car.kelvo", 6, 10, "Car.Car.k.h.v"}},
         {{"k.h.n", "4"}}},
        {"InAModelDerivedFromTheTaker",
         {{"Car/held.kelvo", real_held},
          {"Car/car.kelvo",
           "trait T:\n    h0 is H\n    h0.v becomes Int\nB:\n    with T\nCar is B:\n    s is Real: h0.v\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 6, 8, "Car.Car.h0.v"}},
         {{"h0.n", "4"}}},
        {"FromADependencyBundle",
         {{"Car/config.kelvo", car_on_lib},
          {"Lib/config.kelvo", lib_config},
          {"Lib/held.kelvo", real_held},
          {"Lib/t.kelvo", "trait T:\n    h0 is H\n    h0.v becomes Int\n"},
          {"Car/car.kelvo", "Car:\n    with Lib.T\n    s is Real: h0.v\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 2, 10, "Car.Car.h0.v"}},
         {{"h0.n", "4"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// The members a narrowing leaves missing are listed in one order however the
// narrowing is spelled: as for a member declared of the narrower type, its
// own members before those it inherits.
TEST(MemberTypeFaults, TheMembersANarrowingLeavesMissingAreListedInOneOrderOnEveryRoad) {
    // f0 has no value in W, and W3 adds q with none. So W3 leaves two members missing: q, its own,
    // and f0, inherited.
    const char* const held =
        "W:\n    f1 is Int: 1\n    f0 is Int\nW3 is W:\n    q is Int\nH:\n    w is W\nG0:\n    h0 is H\n";
    const Case cases[] = {
        {"DeclaredOfTheNarrowerType",
         {{"Car/held.kelvo", held}, {"Car/car.kelvo", "Car:\n    w is W3\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 2, 5, "Car.Car.w.q"}, {30003, "Car/car.kelvo", 2, 5, "Car.Car.w.f0"}},
         {{"w.f1", "1"}}},
        {"OnADottedLine",
         {{"Car/held.kelvo", held}, {"Car/car.kelvo", "Car:\n    h0 is H\n    h0.w becomes W3\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 2, 5, "Car.Car.h0.w.q"}, {30003, "Car/car.kelvo", 2, 5, "Car.Car.h0.w.f0"}},
         {{"h0.w.f1", "1"}}},
        {"OnADottedLineTwoHoldersDown",
         {{"Car/held.kelvo", held}, {"Car/car.kelvo", "Car:\n    g0 is G0\n    g0.h0.w becomes W3\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 2, 5, "Car.Car.g0.h0.w.q"}, {30003, "Car/car.kelvo", 2, 5, "Car.Car.g0.h0.w.f0"}},
         {{"g0.h0.w.f1", "1"}}},
        {"InTheDeclarationsBlock",
         {{"Car/held.kelvo", held}, {"Car/car.kelvo", "Car:\n    g0 is G0:\n        h0.w becomes W3\n"}},
         "Car",
         {{30003, "Car/car.kelvo", 2, 5, "Car.Car.g0.h0.w.q"}, {30003, "Car/car.kelvo", 2, 5, "Car.Car.g0.h0.w.f0"}},
         {{"g0.h0.w.f1", "1"}}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A member of an unknown type declared on one long dotted line of a model
// and read through a holder of it is that error alone at any depth: the
// line is flat text, however many holders it walks down.
TEST(MemberTypeFaults, AMemberOfAnUnknownTypeOnALongDottedLineIsThatErrorAloneAtAnyDepth) {
    // Each depth builds a chain of models H0 to H<depth>, each holding the one below it as h.
    for (const int depth : {15, 16, 17, 40}) {
        // H0 has q with 1 and ends the chain.
        std::string held = "H0:\n    q is Int: 1\n";
        std::string path;
        // For depth 2, held gains H1 holding H0 and H2 holding H1, and path becomes "h.h.". M's
        // dotted line then reads "    t.h.h.x is Nope".
        for (int i = 1; i <= depth; ++i) {
            held += "H" + std::to_string(i) + ":\n    h is H" + std::to_string(i - 1) + "\n";
            path += "h.";
        }
        // M declares x of the unknown type at the bottom of t's chain, and Car reads m.t.<path>x.r
        // through it. z gives a value the load must still yield.
        const std::string car = "M:\n    t is H" + std::to_string(depth) + "\n    t." + path +
                                "x is Nope\nCar:\n    m is M\n    y is Int: m.t." + path + "x.r\n    z is Int: 3\n";
        const std::string name = "Depth" + std::to_string(depth);
        // The case keeps the pointers from c_str, so name, held and car must live until check
        // returns; they are locals of this loop pass. Nope follows 4 spaces, "t.", 2 characters
        // per "h." and "x is ", so it sits at column 12 + 2 × depth: 42 for depth 15, 92 for depth
        // 40.
        const Case c{name.c_str(),
                     {{"Car/held.kelvo", held.c_str()}, {"Car/car.kelvo", car.c_str()}},
                     "Car",
                     {{20001, "Car/car.kelvo", 3, static_cast<Kelvo::col_t>(12 + 2 * depth), "Nope"}},
                     {{"z", "3"}}};
        check(c);
    }
}

// A narrowing holds whatever the spelling of its lines and their order: in a
// separate block after the declaration, in a nested block, on dotted lines
// of different depth (the shorter first or last), in a holder, a trait or a
// derived model. Of two narrowings of one path the first written is kept
// and evaluated; a refused narrowing hides nothing the kept one leaves
// missing.
TEST(MemberTypeFaults, ANarrowingHoldsWhateverTheSpellingAndOrderOfItsLines) {
    // W5 narrows W2 with a g5 that has no value, H4 narrows H2's w again to W4, and G2 narrows
    // G0's h0 to H2. X and K hold G0 and H one level down, so lines on paths of different depth
    // can meet.
    const char* const parts =
        "W:\n"
        "    f1 is Int: 1\n"
        "W2 is W:\n"
        "    g is Int: 7\n"
        "W3 is W:\n"
        "    q is Int: 9\n"
        "W4 is W2:\n"
        "    g2 is Int: 8\n"
        "W5 is W2:\n"
        "    g5 is Int\n"
        "H:\n"
        "    w is W\n"
        "H2 is H:\n"
        "    w becomes W2\n"
        "H4 is H2:\n"
        "    w becomes W4\n"
        "G0:\n"
        "    h0 is H\n"
        "G2 is G0:\n"
        "    h0 becomes H2\n"
        "X:\n"
        "    g is G0\n"
        "K:\n"
        "    h is H\n";
    // Of two narrowings of one path, the second is expected as an error at the path's last segment
    // w: column 11 in a block, column 9 on a dotted line. The kept W5 leaves g5 missing at the
    // holder's declaration, while g reads W2's 7 through W5. Lines to G2 and to H4 give g2 8 in
    // either order. A line between them to W2 is refused as no W4, though the H4 line comes after
    // it. A refused line with a block gets one more error for each line in the block.
    const Case cases[] = {
        {"SeparateBlock",
         {{"Car/car.kelvo", "Car:\n    g0 is G0\n    g0:\n        h0 becomes H2\n    r is Int: g0.h0.w.g\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {},
         {{"r", "7"}}},
        {"SeparateBlockWithARefusedLine",
         {{"Car/car.kelvo",
           "Car:\n    g0 is G0\n    g0:\n        h0 becomes H2\n        h0.w becomes W3\n    r is Int: g0.h0.w.g\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20005, "Car/car.kelvo", 5, 22, "g0.h0.w becomes Car.W3, which is no Car.W2"}},
         {{"r", "7"}}},
        {"SeparateBlockNestedTwice",
         {{"Car/car.kelvo",
           "Car:\n    g0 is G0\n    g0:\n        h0 becomes H2:\n            w becomes W3\n    r is Int: g0.h0.w.g\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20005, "Car/car.kelvo", 5, 23, "g0.h0.w becomes Car.W3, which is no Car.W2"}},
         {{"r", "7"}}},
        {"SeparateBlockInAHolderInAnotherFile",
         {{"Car/q.kelvo", "Q:\n    g0 is G0\n    g0:\n        h0 becomes H2\n"},
          {"Car/car.kelvo", "Car:\n    q is Q\n    r is Int: q.g0.h0.w.g\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {},
         {{"r", "7"}}},
        {"SeparateBlockInATrait",
         {{"Car/car.kelvo",
           "trait T:\n    g0 is G0\n    g0:\n        h0 becomes H2\nCar:\n    with T\n    r is Int: g0.h0.w.g\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {},
         {{"r", "7"}}},
        {"DottedLineInASeparateBlock",
         {{"Car/car.kelvo", "Car:\n    x is X\n    x:\n        g.h0 becomes H2\n    r is Int: x.g.h0.w.g\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {},
         {{"r", "7"}}},
        {"ShorterDottedLineFirst",
         {{"Car/car.kelvo", "Car:\n    x is X\n    x.g becomes G2\n    x.g.h0 becomes H4\n    r is Int: x.g.h0.w.g2\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {},
         {{"r", "8"}}},
        {"LongerDottedLineFirst",
         {{"Car/car.kelvo", "Car:\n    x is X\n    x.g.h0 becomes H4\n    x.g becomes G2\n    r is Int: x.g.h0.w.g2\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {},
         {{"r", "8"}}},
        {"ShorterFirstWithARefusedLineBetween",
         {{"Car/car.kelvo",
           "Car:\n    x is X\n    x.g becomes G2\n    x.g.h0.w becomes W2\n    x.g.h0 becomes H4\n    r is Int: "
           "x.g.h0.w.g2\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20005, "Car/car.kelvo", 4, 22, "x.g.h0.w becomes Car.W2, which is no Car.W4"}},
         {{"r", "8"}}},
        {"ShorterFirstInADerivedModel",
         {{"Car/car.kelvo",
           "B:\n    x is X\nCar is B:\n    x.g becomes G2\n    x.g.h0 becomes H4\n    r is Int: x.g.h0.w.g2\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {},
         {{"r", "8"}}},
        {"ShorterFirstInAHolder",
         {{"Car/car.kelvo",
           "Q:\n    x is X\n    x.g becomes G2\n    x.g.h0 becomes H4\nCar:\n    q is Q\n    r is Int: "
           "q.x.g.h0.w.g2\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {},
         {{"r", "8"}}},
        {"DottedThenBlockKeepsTheDotted",
         {{"Car/car.kelvo",
           "Car:\n    k is K\n    k.h.w becomes W5\n    k:\n        h.w becomes W2\n    r is Int: k.h.w.g\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20006, "Car/car.kelvo", 5, 11, "k.h.w"}, {30003, "Car/car.kelvo", 2, 5, "Car.Car.k.h.w.g5"}},
         {{"r", "7"}}},
        {"DottedThenBlockInAHolder",
         {{"Car/car.kelvo",
           "G:\n    k is K\n    k.h.w becomes W5\n    k:\n        h.w becomes W2\nCar:\n    g1 is G\n    r is Int: "
           "g1.k.h.w.g5\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20006, "Car/car.kelvo", 5, 11, "k.h.w"}, {30003, "Car/car.kelvo", 7, 5, "Car.Car.g1.k.h.w.g5"}},
         {}},
        // A refused line hides nothing the kept line leaves missing, whatever
        // its block holds: the block's lines are refused with it, each
        // reported at its place.
        {"ARefusedLineWithABlockInASeparateBlock",
         {{"Car/car.kelvo",
           "Car:\n    k is K\n    k.h.w becomes W5\n    k:\n        h.w becomes W2:\n            g: 3\n    r is Int: "
           "k.h.w.g\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20006, "Car/car.kelvo", 5, 11, "k.h.w"},
          {20002, "Car/car.kelvo", 6, 13, "g"},
          {30003, "Car/car.kelvo", 2, 5, "Car.Car.k.h.w.g5"}},
         {{"r", "7"}}},
        {"ARefusedDottedLineWithABlock",
         {{"Car/car.kelvo",
           "Car:\n    k is K\n    k.h.w becomes W5\n    k.h.w becomes W2:\n        g: 3\n    r is Int: k.h.w.g\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20006, "Car/car.kelvo", 4, 9, "k.h.w"},
          {20002, "Car/car.kelvo", 5, 9, "g"},
          {30003, "Car/car.kelvo", 2, 5, "Car.Car.k.h.w.g5"}},
         {{"r", "7"}}},
        {"ARefusedUnrelatedTypeWithABlockInADerivedModel",
         {{"Car/car.kelvo",
           "B:\n    k is K\n    k.h.w becomes W5\nCar is B:\n    k.h.w becomes G0:\n        h0.w becomes W2\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20005, "Car/car.kelvo", 5, 19, "k.h.w becomes Car.G0, which is no Car.W5"},
          // The refused narrowing's block writes nothing: its line is reported.
          {20002, "Car/car.kelvo", 6, 12, "h0.w"},
          {30003, "Car/car.kelvo", 4, 8, "Car.Car.k.h.w.g5"}},
         {}},
        {"BlockThenDottedKeepsTheBlock",
         {{"Car/car.kelvo",
           "Car:\n    k is K\n    k:\n        h.w becomes W5\n    k.h.w becomes W2\n    r is Int: k.h.w.g\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20006, "Car/car.kelvo", 5, 9, "k.h.w"}, {30003, "Car/car.kelvo", 2, 5, "Car.Car.k.h.w.g5"}},
         {{"r", "7"}}},
        {"ShorterFirstOverADependencyBundle",
         {{"Car/config.kelvo", car_on_lib},
          {"Lib/config.kelvo", lib_config},
          {"Lib/parts.kelvo", parts},
          {"Car/car.kelvo",
           "Car:\n    x is Lib.X\n    x.g becomes Lib.G2\n    x.g.h0 becomes Lib.H4\n    r is Int: x.g.h0.w.g2\n"}},
         "Car",
         {},
         {{"r", "8"}}},
        {"SeparateBlockInATraitOfADependencyBundle",
         {{"Car/config.kelvo", car_on_lib},
          {"Lib/config.kelvo", lib_config},
          {"Lib/parts.kelvo", parts},
          {"Lib/t.kelvo", "trait T:\n    g0 is G0\n    g0:\n        h0 becomes H2\n"},
          {"Car/car.kelvo", "Car:\n    with Lib.T\n    r is Int: g0.h0.w.g\n"}},
         "Car",
         {},
         {{"r", "7"}}},
        {"AnArrayNarrowedInASeparateBlock",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "HA:\n    ws is W[]: []\nHA2 is HA:\n    ws becomes W2[]\nGA:\n    h0 is HA\nCar:\n    g0 is GA\n"
           "    g0:\n        h0 becomes HA2\n    g0.h0.ws: [{1, 2}]\n    r is Int: g0.h0.ws[0].g\n"}},
         "Car",
         {},
         {{"r", "2"}}},
        {"ARefusedOuterLineKeepsTheHoldersMissingMember",
         {{"Car/car.kelvo",
           "G:\n    h0 is H\n    h0.w becomes W5\nCar:\n    g1 is G\n    g1.h0.w becomes W3\n    r is Int: "
           "g1.h0.w.g5\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20005, "Car/car.kelvo", 6, 21, "g1.h0.w becomes Car.W3, which is no Car.W5"},
          {30003, "Car/car.kelvo", 5, 5, "Car.Car.g1.h0.w.g5"}},
         {}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A narrowing written below a member that holds a reference (a const
// model's, or an object another member names) is refused as a write through
// it, in every spelling, and nothing more: the reads of the object referred
// to add no error. One that the object already agrees with holds. A number
// narrowed to a type that leaves it without a value is that member's one
// error, whatever the spelling, and its reads add none.
TEST(MemberTypeFaults, ANarrowingBelowAReferenceIsOneRefusalAndANumberNarrowedIsOneError) {
    // CH is a const model holding w as W. N and H are plain holders, H with a Real v that has no
    // value. In own, N2 narrows w to W2, and const CG, derived from G0, sets n0.w.f1 to 2.
    const char* const parts =
        "W:\n"
        "    f1 is Int: 1\n"
        "W2 is W:\n"
        "    g is Int: 7\n"
        "const CH:\n"
        "    w is W\n"
        "N:\n"
        "    w is W\n"
        "H:\n"
        "    w is W\n"
        "    v is Real\n";
    // A type that narrows a member of its own, and a holder of it.
    const char* const own =
        "N2 is N:\n"
        "    w becomes W2\n"
        "G0:\n"
        "    n0 is N\n"
        "const CG is G0:\n"
        "    n0.w.f1: 2\n";
    // The refusal is expected at the narrowing's line when it is dotted or in a separate block,
    // but at the declaration, column 5, when the block sits under it. Its text names the reference
    // member by whole path, as Car.Car.c or Car.Car.q.c. Reads then see the object referred to:
    // c.w.f1 gives 1, and through CG, g0.n0.w.f1 gives 2. Narrowing w to W, the type it already
    // has, is not refused. A Real narrowed to Int is one missing-value error, at the holder's
    // declaration or at the line taking T.
    const Case cases[] = {
        {"ConstDotted",
         {{"Car/car.kelvo", "Car:\n    c is CH\n    c.w becomes W2\n    r is Int: c.w.f1\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.c"}},
         {{"r", "1"}}},
        {"ConstInTheDeclarationsBlock",
         {{"Car/car.kelvo", "Car:\n    c is CH:\n        w becomes W2\n    r is Int: c.w.f1\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20019, "Car/car.kelvo", 2, 5, "Car.Car.c"}},
         {{"r", "1"}}},
        {"ConstInASeparateBlock",
         {{"Car/car.kelvo", "Car:\n    c is CH\n    c:\n        w becomes W2\n    r is Int: c.w.f1\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.c"}},
         {{"r", "1"}}},
        {"ConstInADerivedModel",
         {{"Car/car.kelvo", "B:\n    c is CH\nCar is B:\n    c.w becomes W2\n    r is Int: c.w.f1\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 5, "Car.Car.c"}},
         {{"r", "1"}}},
        {"ConstInAHolder",
         {{"Car/car.kelvo", "Q:\n    c is CH\n    c.w becomes W2\nCar:\n    q is Q\n    r is Int: q.c.w.f1\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.q.c"}},
         {{"r", "1"}}},
        {"NamedObjectDotted",
         {{"Car/car.kelvo", "Car:\n    a is N\n    b is N: a\n    b.w becomes W2\n    r is Int: b.w.f1\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 5, "Car.Car.b"}},
         {{"r", "1"}}},
        {"NamedObjectInASeparateBlock",
         {{"Car/car.kelvo", "Car:\n    a is N\n    b is N: a\n    b:\n        w becomes W2\n    r is Int: b.w.f1\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 5, "Car.Car.b"}},
         {{"r", "1"}}},
        {"AReadOfWhatOnlyTheNarrowingGives",
         {{"Car/car.kelvo", "Car:\n    c is CH\n    c.w becomes W2\n    r is Int: c.w.g\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.c"}},
         {}},
        // The narrowed type narrows a member of its own: that line is never
        // reached, the object referred to keeps its type.
        {"NamedObjectOfATypeThatNarrowsInASeparateBlock",
         {{"Car/car.kelvo",
           "Car:\n    o is G0\n    g0 is G0: o\n    g0:\n        n0 becomes N2\n    r is Int: g0.n0.w.f1\n"},
          {"Car/parts.kelvo", parts},
          {"Car/own.kelvo", own}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 5, "Car.Car.g0"}},
         {{"r", "1"}}},
        {"NamedObjectOfATypeThatNarrowsDotted",
         {{"Car/car.kelvo", "Car:\n    o is G0\n    g0 is G0: o\n    g0.n0 becomes N2\n    r is Int: g0.n0.w.f1\n"},
          {"Car/parts.kelvo", parts},
          {"Car/own.kelvo", own}},
         "Car",
         {{20019, "Car/car.kelvo", 4, 5, "Car.Car.g0"}},
         {{"r", "1"}}},
        {"NamedObjectOfATypeThatNarrowsDottedBeforeTheDeclaration",
         {{"Car/car.kelvo", "Car:\n    o is G0\n    g0.n0 becomes N2\n    g0 is G0: o\n    r is Int: g0.n0.w.f1\n"},
          {"Car/parts.kelvo", parts},
          {"Car/own.kelvo", own}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.g0"}},
         {{"r", "1"}}},
        {"ConstValueOfATypeThatNarrowsInAHolder",
         {{"Car/car.kelvo",
           "Q:\n    g0 is G0: CG\n    g0.n0 becomes N2\nCar:\n    q is Q\n    r is Int: q.g0.n0.w.f1\n"},
          {"Car/parts.kelvo", parts},
          {"Car/own.kelvo", own}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.q.g0"}},
         {{"r", "2"}}},
        {"ConstModelAsTheTypeInASeparateBlock",
         {{"Car/car.kelvo", "Car:\n    g0 is CG\n    g0:\n        n0 becomes N2\n    r is Int: g0.n0.w.f1\n"},
          {"Car/parts.kelvo", parts},
          {"Car/own.kelvo", own}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.g0"}},
         {{"r", "2"}}},
        {"ConstModelAsTheTypeDottedBeforeTheDeclaration",
         {{"Car/car.kelvo", "Car:\n    g0.n0 becomes N2\n    g0 is CG\n    r is Int: g0.n0.w.f1\n"},
          {"Car/parts.kelvo", parts},
          {"Car/own.kelvo", own}},
         "Car",
         {{20019, "Car/car.kelvo", 2, 5, "Car.Car.g0"}},
         {{"r", "2"}}},
        {"ConstModelOfADependencyAsTheType",
         {{"Car/config.kelvo", car_on_lib},
          {"Lib/config.kelvo", lib_config},
          {"Lib/parts.kelvo", parts},
          {"Lib/own.kelvo", own},
          {"Car/car.kelvo", "Car:\n    g0 is Lib.CG\n    g0.n0 becomes Lib.N2\n    r is Int: g0.n0.w.f1\n"}},
         "Car",
         {{20019, "Car/car.kelvo", 3, 5, "Car.Car.g0"}},
         {{"r", "2"}}},
        {"ANarrowingTheObjectAgreesWith",
         {{"Car/car.kelvo", "Car:\n    c is CH\n    c.w becomes W\n    r is Int: c.w.f1\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {},
         {{"r", "1"}}},
        {"NumberNarrowedDotted",
         {{"Car/car.kelvo", "Car:\n    h0 is H\n    h0.v becomes Int\n    s is Real: h0.v\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{30003, "Car/car.kelvo", 2, 5, "Car.Car.h0.v"}},
         {}},
        {"NumberNarrowedInTheDeclarationsBlock",
         {{"Car/car.kelvo", "Car:\n    h0 is H:\n        v becomes Int\n    s is Real: h0.v * 2\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{30003, "Car/car.kelvo", 2, 5, "Car.Car.h0.v"}},
         {}},
        {"NumberNarrowedInASeparateBlock",
         {{"Car/car.kelvo", "Car:\n    h0 is H\n    h0:\n        v becomes Int\n    s is Real: h0.v\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{30003, "Car/car.kelvo", 2, 5, "Car.Car.h0.v"}},
         {}},
        {"NumberNarrowedInATrait",
         {{"Car/car.kelvo",
           "trait T:\n    h0 is H\n    h0.v becomes Int\nCar:\n    with T\n    s is Real: h0.v\n    t is Real: h0.v + "
           "1\n"},
          {"Car/parts.kelvo", parts}},
         "Car",
         {{30003, "Car/car.kelvo", 5, 10, "Car.Car.h0.v"}},
         {}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

}  // namespace

// A member that a base narrows below it, given a const model by a narrowing:
// the narrowings agree when the const's member has the narrower type, and
// then hold without an error; otherwise the narrowing is named at its type.
TEST(MemberTypeFaults, ANarrowingToAConstModelMeetsTheNarrowingsBelowIt) {
    // Q2 adds w with 3 and Q3 adds v with 4; C3 and C4 narrow C's q to them. Const S, S4 and S0
    // are built on C3, C4 and C. So S agrees with a base's narrowing of k.q to Q2, while S4 gives
    // Q3 and S0 leaves plain Q.
    const char* const parts =
        "Q:\n    z is Int: 1\nQ2 is Q:\n    w is Int: 3\nQ3 is Q:\n    v is Int: 4\nC:\n    x is Int: 1\n    q is "
        "Q\nC3 is C:\n    q becomes Q2\nC4 is C:\n    q becomes Q3\nconst S is C3:\n    s is Int: 1\nconst S4 is "
        "C4:\n    s is Int: 2\nconst S0 is C:\n    s is Int: 0\n";
    // A disagreement is expected at the const type in "    k becomes S4", column 15. When S
    // agrees, k.q.w reads 3 and S's own s reads 1. A whole value k: S under a base that narrows
    // k.q is refused at its value, column 8.
    const Case cases[] = {
        {"AgreesOnADottedLine",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "B:\n    k is C\n    k.q becomes Q2\nCar is B:\n    k becomes S\n    r is Int: k.q.w\n"}},
         "Car",
         {},
         {{"r", "3"}, {"k.q.w", "3"}, {"k.s", "1"}}},
        {"AgreesInABlockAndThroughAHolder",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo",
           "B:\n    k is C:\n        q becomes Q2\nD is B:\n    k becomes S\nCar:\n    d is D\n    r is Int: "
           "d.k.q.w\n"}},
         "Car",
         {},
         {{"r", "3"}}},
        {"GivesAnotherNarrowerType",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "B:\n    k is C\n    k.q becomes Q2\nCar is B:\n    k becomes S4\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 5, 15, "k.q becomes Car.Q2 but Car.S4 gives it type Car.Q3"}},
         {}},
        {"GivesTheWiderType",
         {{"Car/parts.kelvo", parts},
          {"Car/car.kelvo", "B:\n    k is C\n    k.q becomes Q2\nCar is B:\n    k becomes S0\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 5, 15, "k.q becomes Car.Q2 but Car.S0 gives it type Car.Q"}},
         {}},
        // A narrowing to a type that is none of the member's, and a whole
        // value given below which a base narrows: named at the line.
        {"NarrowsToATypeOutsideTheMembers",
         {{"Car/parts.kelvo", parts}, {"Car/car.kelvo", "B:\n    k is C\n    k.x: 4\nCar is B:\n    k becomes Q2\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 5, 15, "k becomes Car.Q2, which is no Car.C"}},
         {}},
        {"WholeValueBelowWhichABaseNarrows",
         {{"Car/parts.kelvo", parts}, {"Car/car.kelvo", "B:\n    k is C\n    k.q becomes Q2\nCar is B:\n    k: S\n"}},
         "Car",
         {{20005, "Car/car.kelvo", 5, 8, "k is given a whole value but a base model has lines below it"}},
         {}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A trait's line refused in one model that takes the trait on leaves the line
// as written for the others: loading the models in turn in one context, each
// gives the same object every time, and the refusal is reported at the
// trait's line alone.
TEST(MemberTypeFaults, ARefusalInOneTakerChangesNoOtherLoadOfTheContext) {
    // The files are written under a scratch directory so that loadModelFromFile can find them,
    // with Car depending on Lib.
    Kelvo::Testing::ScratchDir dir;
    dir.write("Car/config.kelvo", car_on_lib);
    dir.write("Lib/config.kelvo", lib_config);
    dir.write("Lib/lib.kelvo",
              "W:\n    f1 is Int: 1\nW2 is W:\n    g is Int: 7\nZ:\n    g is Int: 3\nH:\n    w is W\nHZ:\n"
              "    w is Z\ntrait T:\n    h0.w becomes W2\nLM:\n    with T\n    h0 is H\n    r is Int: h0.w.g\n");
    dir.write("Car/car.kelvo", "Car:\n    with Lib.T\n    h0 is Lib.HZ\n    s is Int: h0.w.g\n");
    // One context, with the scratch root as its only path, serves every load, so its error list
    // grows across loads.
    Kelvo::Core::Api::KelvoContext context({dir.root.string()});
    // Each load names a file, the model to load from it, a member path and the value that path
    // must read. LM and Car alternate, so a later LM load shows whether Car's refusal changed LM.
    const struct {
        const char* file;
        const char* model;
        const char* path;
        const char* value;
    } loads[] = {{"Lib/lib.kelvo", "LM", "r", "7"},
                 {"Car/car.kelvo", "Car", "s", "3"},
                 {"Lib/lib.kelvo", "LM", "r", "7"},
                 {"Lib/lib.kelvo", "LM", "h0.w.g", "7"},
                 {"Car/car.kelvo", "Car", "s", "3"}};
    for (const auto& load : loads) {
        // Labels any failure with the model and path of the load.
        SCOPED_TRACE(std::string(load.model) + " " + load.path);
        // Only the errors this load adds are checked: the count before it is kept, and the loop
        // below runs from there to the new end.
        const std::size_t before = context.getErrors().size();
        const auto root = Kelvo::Core::Api::loadModelFromFile((dir.root / load.file).string(), std::string(load.model),
                                                              context);
        ASSERT_TRUE(root);
        EXPECT_EQ(read(root, load.path), load.value);
        const std::size_t added = context.getErrors().size() - before;
        for (std::size_t i = before; i < context.getErrors().size(); ++i) {
            EXPECT_EQ(static_cast<int>(context.getErrors()[i]->getErrorCode()), 20005);
            EXPECT_EQ(context.getErrors()[i]->getLine(), 12u);
        }
        EXPECT_LE(added, 1u);
    }
}
