"""Refactoring never changes what a model means.

One row per road of name lookup: a small bundle, an operation, and either the
refusal it must give (a RuntimeError whose text names the place and what the
name would come to mean) or, when it is accepted, the edited bundle must
reload with no new error and the same values, and the inverse operation must
give back the original text.
"""
import os
import pathlib
import re
import shutil

import pytest

from kelvo import core_native as k
from test_refactor_library import Analysed, same_up_to_qualification

T = k.RefactorToolkit
CONFIG = 'config is BundleConfig:\n    name: "{name}"\n    version: "1.0"\n{deps}'
BOM = "\ufeff"

TRAIT = (
    "trait Weighed:\n"
    "    mass is Real: 1.0\n"
    "\n"
    "Box:\n"
    "    with Weighed\n"
    "    mass: 2.5\n"
    "\n"
    "Gear:\n"
    "    with Weighed\n"
    "    teeth is Int: 20\n"
    "    weight is Real: 3.0\n"
    "\n"
    "Scene:\n"
    "    b is Box\n"
    "    t is Real: b.mass * 2.0\n"
    "    g is Gear\n"
    "    load is Real: g.mass * 10.0\n"
)
EXTENDED_TRAIT = (
    "trait Weighed:\n"
    "    mass is Real: 1.0\n"
    "\n"
    "trait Heavy is Weighed:\n"
    "    mass: 5.0\n"
    "\n"
    "Crate:\n"
    "    with Heavy\n"
    "\n"
    "Big is Crate:\n"
    "    mass: 7.0\n"
    "\n"
    "Scene:\n"
    "    c is Crate\n"
    "    d is Big\n"
    "    t is Real: c.mass + d.mass\n"
)
PART = (
    "Part:\n"
    "    size is Real: 2\n"
    "    fn grow(f: Real) -> Real\n"
    "\n"
    "Big is Part:\n"
    "    width is Real: 4\n"
    "    fn widen(f: Real) -> Real\n"
)
CAPTURE = (
    "const Unit:\n"
    "    size is Real: 100\n"
    "\n"
    "Part:\n"
    "    size is Real: 2\n"
    "    double is Real: size * 2\n"
    "\n"
    "Car:\n"
    "    p is Part\n"
    "    s is Real: p.size\n"
    "    u is Real: Unit.size\n"
)
CALL = (
    "Part:\n"
    "    fn grow(f: Real) -> Real\n"
    "\n"
    "Tool:\n"
    "    static fn grow(f: Real) -> Real\n"
    "\n"
    "Car:\n"
    "    p is Part\n"
    "    q is Real: p.grow(2)\n"
)
NESTED = (
    "Part:\n"
    "    size is Real: 2\n"
    "\n"
    "Car:\n"
    "    p is Part:\n"
    "        extra is Real: 3\n"
    "    s is Real: p.extra + p.size\n"
)
ELSEWHERE = {
    "Shop/Extra/consts.kelvo": "const p:\n    size is Real: 100\n",
    "Shop/Other/values.kelvo": "p is Real: 5.0\n",
}
LAYERED = {  # App depends on Lib
    "Lib/Core/part.kelvo": "Part:\n    size is Real: 2\n",
    "Lib/uses.kelvo": "UsesPart:\n    p is Lib.Core.Part\n",
    "App/car.kelvo": "Car:\n    speed is Real: 5\n",
    "App/Extra/gadget.kelvo": "Gadget:\n    c is App.Car\n    part is Lib.Core.Part\n",
}
WEIGHED = (
    "trait Weighed:\n"
    "    w is Real: 1.0\n"
    "    mass is Real: w * 2.0\n"
)
WEIGHED_USE = (
    "Box:\n"
    "    with {trait}\n"
    "\n"
    "Scene:\n"
    "    b is Box\n"
    "    t is Real: b.mass\n"
)
TWICE = (
    "trait W:\n"
    "    mass is Real: 1.0\n"
    "    twice is Real: mass * 2.0\n"
    "\n"
    "G:\n"
    "    with W\n"
    "    mass: 4.0\n"
    "\n"
    "S:\n"
    "    g is G\n"
    "    t is Real: g.twice\n"
)
DANGLING = (
    "const Unit:\n"
    "    size is Real: 100\n"
    "\n"
    "Car:\n"
    "    x is {written}\n"
    "    s is Real: x.size\n"
)
BUNDLE_USER = {  # App depends on Lib
    "Lib/Core/part.kelvo": "Part:\n    size is Real: 2\n",
    "App/car.kelvo": "Car:\n    p is Lib.Core.Part\n    s is Real: p.size\n",
}
UNITS = {  # Mid depends on Base
    "Base/Units/units.kelvo": "const Unit:\n    size is Real: 1.5\n",
    "Base/Geo/circle.kelvo": "Circle:\n    radius is Real: Units.Unit.size * 2\n",
    "Mid/m.kelvo": "M:\n    x is Real: 1\n",
}
TRAIT_METHOD = "trait W:\n    fn a() -> Real\n\nG:\n    with W\n    fn b() -> Real\n"
CONST_AND_TRAIT = (
    "const Unit:\n"
    "    size is Real: 100\n"
    "\n"
    "trait W:\n"
    "    mass is Real: 1.0\n"
    "\n"
    "G:\n"
    "    with W\n"
    "    k is Unit\n"
    "    u is Real: k.size + Unit.size\n"
)
# A trait body that reads its own member, and a model that reads it through an implementer.
READS_X = "trait W:\n    x is Real: 1\n    s is Real: x * 10\n"
READER = "\nS:\n    g is G\n    t is Real: g.s\n"
TWO_TRAITS = (
    "trait W1:\n    x is Real: 1\n    a is Real: x\n\n"
    "trait W2:\n    y is Real: 2\n    b is Real: y\n\n"
    "G:\n    with W1\n    with W2\n"
)
TWO_TRAIT_METHODS = (
    "trait W1:\n    fn a() -> Real\n    x is Real: 1\n\n"
    "trait W2:\n    fn b() -> Real\n\n"
    "G:\n    with W1\n    with W2\n"
)
SIZED = "Part:\n    size is Real: 2\n\n"
# A bundle model named from its own bundle, which an operation may put in the empty namespace.
CAR = {"Shop/car.kelvo": "Car:\n    q is A.Q\n    s is Real: q.z\n", "Shop/A/q.kelvo": "Q:\n    z is Real: 1\n"}
# A const model and a document-level value read in a value of another folder.
CONST_READ = {"Shop/Units/units.kelvo": "const Unit:\n    size is Real: 1.5\n",
              "Shop/Geo/circle.kelvo": "Circle:\n    radius is Real: Units.Unit.size * 2\n"}
VALUE_READ = {"Shop/Units/units.kelvo": "scale is Real: 1.5\n",
              "Shop/Geo/circle.kelvo": "Circle:\n    radius is Real: Units.scale * 2\n"}
EMPTY_NAMESPACE = r"no bundle depends on the empty namespace"
# Old depends on version 2.0 of Lib, which is of version 1.0.
PINNED = {"Old/car.kelvo": "Car:\n    q is A.Q\n    s is Real: q.z\n", "Old/A/q.kelvo": "Q:\n    z is Real: 1\n",
          "Lib/l.kelvo": "L:\n    k is Real: 1\n"}
OTHER_VERSION = r'bundle Old depends on version "2\.0" of bundle Lib, which is of version "1\.0"$'
# A namespace holding a nested one, a file in each: a const model read in a
# value, or a model given as a type, from the folder above (with the column
# of the reference).
NESTED_NAMESPACE = {
    "const model": ({"App/A/B/C/o.kelvo": "const O:\n    size is Real: 8\n",
                     "App/A/B/n.kelvo": "N:\n    a is Real: C.O.size\n"}, 16),
    "model": ({"App/A/B/C/o.kelvo": "O:\n    size is Real: 8\n",
               "App/A/B/n.kelvo": "N:\n    o is C.O\n    a is Real: o.size\n"}, 10),
}
# A const model and its reader in one document.
OWN_DOCUMENT = "const O:\n    size is Real: 8\n\nN:\n    a is Real: O.size\n"
# A world that already reports an error: a member declared twice.
DECLARED_TWICE = (
    "Tool:\n"
    "    s is Real: 1\n"
    "    s is Real: 1\n"
    "\n"
    "U:\n"
    "    t is Tool\n"
    "    x is Real: t.s\n"
)
METHOD_TWICE = (
    "Tool:\n"
    "    fn f(a: Real) -> Real\n"
    "    fn f(b: Real) -> Real\n"
    "{use}"
)
# A trait member, a trait extending it in a bundle that depends on its bundle, and a model taking that on.
EXTENDED_ELSEWHERE = {
    "Base/w.kelvo": "trait W:\n    x is Real: 1\n    fn f() -> Real\n",
    "Mid/h.kelvo": "trait H is Base.W:\n    x: 5\n    fn f() -> Real\n",
    "Mid/g.kelvo": "G:\n    with H\n    m is Real: 2\n    fn n() -> Real\n",
}
# A trait that only gives a value to the member it takes on, read before
# the trait that declares it.
GIVEN_ELSEWHERE = {
    "Lib/w.kelvo": "trait W:\n    x is Real: 1\n",
    "App/h.kelvo": "trait H is Lib.W:\n    x: 5\n",
    "App/g.kelvo": "G:\n    with H\n    m is Real: 2\n",
}
# An attribute whose block declares members of its own on top of its type:
# the block is a model of its own that extends the type.
ADDED = "P:\n    k is Real: 1\n    fn f() -> Real\n\nM:\n    p is P:\n        a is Real: 7\n"
ADDED_DOTTED = "P:\n    k is Real: 1\n\nM:\n    p is P\n    p.a is Real: 7\n"
ADDED_TAKEN = "trait W:\n    k is Real: 1\n\nB:\n    j is Real: 1\n\nP is B:\n    with W\n\nM:\n    p is P:\n        a is Real: 7\n"
# A trait member and an implementer's member of another type: the one
# renamed onto the other would come to implement it, and the two do not fit.
MISFIT = "trait W:\n    y is Real: 1\n\nP:\n    k is Real: 1\n\nG:\n    with W\n    p is P\n    ps is P[]\n    t is Real: p.k + y\n"
MISFIT_BASE = "trait W:\n    y is Real: 1\n\nP:\n    k is Real: 1\n\nB:\n    ps is P[]\n\nG is B:\n    with W\n"
ADDED_DEEP = "Q:\n    k is Real: 1\n\nP:\n    r is Real: 1\n\nM:\n    p is P:\n        q is Q:\n            a is Real: 7\n"
# Blocks on the same attribute from other models: one on an attribute of
# its type, and a derived model's dotted line.
ADDED_ELSEWHERE = (
    "P:\n    k is Real: 1\n\nM:\n    p is P:\n        a is Real: 6\n\n"
    "E:\n    n is M:\n        p:\n            b is Real: 8\n\nD is M:\n    p.c is Real: 9\n"
)
# A nested block that declares again a member its type has, from a trait or its own.
REDECLARED = "trait T:\n    k is Real: 1\n\nP:\n    with T\n    j is Real: 2\n\nM:\n    p is P:\n        k is Real: 7\n        j is Real: 8\n    s is Real: p.k + p.j\n"
MODEL_TWICE = {"Shop/a.kelvo": "P:\n    k is Real: 1\n", "Shop/b.kelvo": "P:\n    k is Real: 2\n",
               "Shop/u.kelvo": "U:\n    p is P\n"}
TAKEN_ELSEWHERE = {
    "Base/w.kelvo": "trait W:\n    x is Real: 1\n    fn f() -> Real\n",
    "Mid/h.kelvo": "trait H is Base.W:\n    k is Real: 5\n    fn g() -> Real\n",
}
DELETE = (
    "Base:\n"
    "    size is Real: 1\n"
    "    keep is Real: 2\n"
    "\n"
    "Derived is Base:\n"
    "    delete size\n"
    "    extra is Real: keep * 2\n"
)


def shop(text, **more):
    return {"Shop/shop.kelvo": text, **more}


# Members a trait body adds to a held attribute, by each form of block, in
# the trait, in a trait extending it, or in a trait a base model takes on.
def in_trait(body, tail="G:\n    with W\n"):
    return shop("P:\n    k is Real: 1\n    fn f() -> Real\n\nQ:\n    p is P\n\ntrait W:\n    p is P\n    q is Q\n" + body
                + "\n" + tail)


TRAIT_ADDED = {
    "dotted": (in_trait("    p.a is Real: 7\n"), "Shop.W.p.a", "11:7"),
    "separate block": (in_trait("    p:\n        a is Real: 7\n"), "Shop.W.p.a", "12:9"),
    "dotted two levels": (in_trait("    q.p.a is Real: 7\n"), "Shop.W.q.p.a", "11:9"),
    "dotted in a separate block": (in_trait("    q:\n        p.a is Real: 7\n"), "Shop.W.q.p.a", "12:11"),
    "separate blocks two levels": (in_trait("    q:\n        p:\n            a is Real: 7\n"), "Shop.W.q.p.a", "13:13"),
    "dotted in an extending trait": (in_trait("", "trait H is W:\n    p.a is Real: 7\n\nG:\n    with H\n"),
                                     "Shop.H.p.a", "13:7"),
    "separate block in an extending trait":
        (in_trait("", "trait H is W:\n    p:\n        a is Real: 7\n\nG:\n    with H\n"), "Shop.H.p.a", "14:9"),
    "dotted in a trait a base takes on": (in_trait("    p.a is Real: 7\n", "B:\n    with W\n\nG is B:\n    s is Real: 1\n"),
                                          "Shop.W.p.a", "11:7"),
}
# A trait body that declares again members its type has, from a trait or its own.
TRAIT_REDECLARED = ("trait T:\n    k is Real: 1\n\nP:\n    with T\n    j is Real: 2\n\ntrait W:\n    p is P\n"
                    "    p.k is Real: 7\n    p:\n        j is Real: 8\n    s is Real: p.k + p.j\n\nG:\n    with W\n")
# A dotted `becomes` line narrows an attribute of the type: it declares nothing.
DOTTED_BECOMES = ("B0:\n    x is Real: 1\n\nB1 is B0:\n    y is Real: 2\n\nP:\n    q is B0\n\n"
                  "M:\n    p is P\n    p.q becomes B1\n    s is Real: p.q.x\n")


# A const model read through the namespace of its own name from another
# folder, in each form a value can take, and by the value a const-model type
# gives; an operation may put a const model or a document-level value named
# like that namespace where the first name of the path is looked up.
READ_FORMS = {
    "value": "N:\n    a is Real: Y.U.size\n",
    "nested block": "N:\n    p is Y.P:\n        b is Real: Y.U.size\n    a is Real: p.b\n",
    "dotted line": "N:\n    p is Y.P\n    p.b is Real: Y.U.size\n    a is Real: p.b\n",
    "separate block": "N:\n    p is Y.P\n    p:\n        b is Real: Y.U.size\n    a is Real: p.b\n",
    "fully qualified": "N:\n    a is Real: App.Y.U.size\n",
    "type": "N:\n    c is Y.U\n    d is Real: c.size\n",
}


def const_beside_namespace(text, **more):
    return {"App/Y/u.kelvo": "const U:\n    size is Real: 30\n", "App/Y/p.kelvo": "P:\n    k is Real: 1\n",
            "App/X/n.kelvo": text, "App/Q/y.kelvo": "const Y:\n    z is Real: 1\n",
            "App/Q/w.kelvo": "const W:\n    w is Real: 2\n", "App/X/k.kelvo": "const K:\n    w is Real: 3\n",
            "App/R/v.kelvo": "Y is Real: 4\n", **more}


# Each operation that can put a declaration named Y (or App) where the
# first names of those paths are looked up, and the files an editor moves
# with it. A path reads its value through its longest start that names a
# const model or a document-level value, so a shorter start named like the
# namespace it goes through takes nothing from it: every one is accepted.
READ_OPERATIONS = {
    "moveModel": (lambda d: T.moveModel(d, "App.Q.Y", "App"), {"App/Q/y.kelvo": "App/y.kelvo"}),
    "moveAndRenameModel": (lambda d: T.moveAndRenameModel(d, "App.Q.W", "App", "Y"), {"App/Q/w.kelvo": "App/w.kelvo"}),
    "renameModel": (lambda d: T.renameModel(d, "App.X.K", "Y"), {}),
    "renameNamespace": (lambda d: T.renameNamespace(d, "App.Q", "App.X"),
                        {"App/Q/y.kelvo": "App/X/y.kelvo", "App/Q/w.kelvo": "App/X/w.kelvo"}),
    "renameNamespace of a document-level value": (lambda d: T.renameNamespace(d, "App.R", "App"),
                                                  {"App/R/v.kelvo": "App/v.kelvo"}),
    "moveAndRenameModel onto the bundle's name": (lambda d: T.moveAndRenameModel(d, "App.Q.Y", "App", "App"),
                                                  {"App/Q/y.kelvo": "App/y.kelvo"}),
}


# A method written in a block is not kept (the parser reports it).
METHOD_IN_BLOCK = {
    "nested block": "P:\n    k is Real: 1\n\nM:\n    p is P:\n        fn g() -> Real\n",
    "separate block": "P:\n    k is Real: 1\n\nM:\n    p is P\n    p:\n        fn g() -> Real\n",
}


# A `becomes` line in a trait body (or a model body) that narrows a member
# the type takes from a trait, in each form of block.
def becomes_in(owner, form):
    lines = {"dotted": "    p is P\n    p.q becomes B1\n", "separate block": "    p is P\n    p:\n        q becomes B1\n",
             "nested block": "    p is P:\n        q becomes B1\n"}[form]
    head = "B0:\n    x is Real: 1\n\nB1 is B0:\n    y is Real: 2\n\ntrait T:\n    q is B0\n\nP:\n    with T\n\n"
    if owner == "trait":
        return shop(head + "trait M:\n" + lines + "    s is Real: p.q.x\n\nG:\n    with M\n")
    return shop(head + "M:\n" + lines + "    s is Real: p.q.x\n")


BECOMES_FORMS = ["dotted", "separate block", "nested block"]
# Where the narrowed name stands on the becomes line of each form.
BECOMES_PLACES = [("dotted", 15, 7), ("separate block", 16, 9), ("nested block", 15, 9)]
SPACED = "P:\n    k is Real: 1\n\nM:\n    p is P:\n        `my b` is Real: 7\n"


# id, files, operation, then either the pattern the reason of the refusal
# matches, or the (model, attribute) values that must stay the same and the
# inverse operation.
# A model whose trait reference names nothing until the trait is moved where
# it looks; the model overrides a member of the trait.
UNBOUND_TRAIT = {"S/Y/t.kelvo": "trait T:\n    d is Real: 3.0\n    a is Real: 1.0\n", "S/Y/b.kelvo": "B:\n    c is Real: 5.0\n",
                 "S/X/m.kelvo": "M is S.Y.B:\n    with T\n    d: 6.0\n"}

SHARED_PATH = {"Shop/m.kelvo": "M:\n    v is Real: 1\n    fn f() -> Real\n",
               "Shop/M/v.kelvo": "v is Real: 5\n\nf is Real: 6\n",
               "Shop/n.kelvo": "N:\n    c is M\n    k is Real: c.v + M.v + M.f\n"}
# Namespaces nested in one another, each declaring a model named like the
# shared Shop.Lib.P and reading P by its short name, by a partly written
# name and by the shared one's name: every form is looked up through the
# namespaces it can reach from deep ones.
SHADOWED_NESTED = {
    "Shop/Lib/p.kelvo": "P:\n    v is Real: 100\n",
    "Shop/A/p.kelvo": "P:\n    v is Real: 1\nRa:\n    p is P\n    q is B.P\n    r is Lib.P\n"
                      "    t is Real: p.v + q.v * 10 + r.v * 1000\n",
    "Shop/A/B/p.kelvo": "P:\n    v is Real: 2\nRb:\n    p is P\n    q is C.P\n    u is A.P\n    r is Lib.P\n"
                        "    t is Real: p.v + q.v * 10 + u.v * 100 + r.v * 1000\n",
    "Shop/A/B/C/p.kelvo": "P:\n    v is Real: 3\nRc:\n    p is P\n    q is B.P\n    u is A.B.C.P\n"
                          "    r is Shop.Lib.P\n    t is Real: p.v + q.v * 10 + u.v * 100 + r.v * 1000\n",
}
SHADOWED_VALUES = [("Ra", "t"), ("Rb", "t"), ("Rc", "t")]
# A namespace named like its bundle inside it: a name written from the
# bundle's first segment on reaches both models, and the inner one shares more
# of the reader's namespace.
BUNDLE_NAMED_INSIDE = {
    "Shop/p.kelvo": "P:\n    v is Real: 1\n",
    "Shop/Shop/p.kelvo": ("P:\n    v is Real: 2\nX:\n    p is Shop.P\n    q is Shop.Shop.P\n"
                          "    t is Real: p.v * 10 + q.v\n"),
}

CASES = [
    *[(f"shadowing nested namespaces: {what}", SHADOWED_NESTED, forward, SHADOWED_VALUES, inverse)
      for what, forward, inverse in [
          ("shared model renamed", lambda d: T.renameModel(d, "Shop.Lib.P", "Q"),
           lambda d: T.renameModel(d, "Shop.Lib.Q", "P")),
          ("middle model renamed", lambda d: T.renameModel(d, "Shop.A.B.P", "Q"),
           lambda d: T.renameModel(d, "Shop.A.B.Q", "P")),
          ("deepest model renamed", lambda d: T.renameModel(d, "Shop.A.B.C.P", "Q"),
           lambda d: T.renameModel(d, "Shop.A.B.C.Q", "P")),
          ("outer model renamed", lambda d: T.renameModel(d, "Shop.A.P", "Q"),
           lambda d: T.renameModel(d, "Shop.A.Q", "P")),
      ]],
    *[(f"namespace named like its bundle: {what}", BUNDLE_NAMED_INSIDE, forward, [("X", "t")], inverse)
      for what, forward, inverse in [
          ("inner model renamed", lambda d: T.renameModel(d, "Shop.Shop.P", "Q"),
           lambda d: T.renameModel(d, "Shop.Shop.Q", "P")),
          ("outer model renamed", lambda d: T.renameModel(d, "Shop.P", "Q"),
           lambda d: T.renameModel(d, "Shop.Q", "P")),
      ]],
    ("trait member renamed where declared", shop(TRAIT),
     lambda d: T.renameAttribute(d, "Shop.Weighed.mass", "heft"),
     [("Scene", "t"), ("Scene", "load")], lambda d: T.renameAttribute(d, "Shop.Weighed.heft", "mass")),
    ("trait member assigned in an extending trait and a derived model", shop(EXTENDED_TRAIT),
     lambda d: T.renameAttribute(d, "Shop.Weighed.mass", "heft"), [("Scene", "t")],
     lambda d: T.renameAttribute(d, "Shop.Weighed.heft", "mass")),
    ("attribute onto a trait member", shop(TRAIT),
     lambda d: T.renameAttribute(d, "Shop.Gear.teeth", "mass"), r"shop\.kelvo:\d+:\d+"),
    ("trait member onto an implementing model's attribute", shop(TRAIT),
     lambda d: T.renameAttribute(d, "Shop.Weighed.mass", "weight"), r"shop\.kelvo:\d+:\d+"),
    ("method onto a trait method",
     shop("trait Named:\n    fn a() -> Real\n\nG:\n    with Named\n    fn b() -> Real\n\n"
          "Use:\n    g is G\n    x is Real: g.a()\n    y is Real: g.b()\n"),
     lambda d: T.renameMethod(d, "Shop.G.b", "a"), r"shop\.kelvo:\d+:\d+"),
    ("attribute onto a method", shop(PART),
     lambda d: T.renameAttribute(d, "Shop.Part.size", "grow"),
     r"the attribute Shop\.Part\.size at \S*shop\.kelvo:2:5 would take the name of the method Shop\.Part\.grow "
     r"declared at \S*shop\.kelvo:3:8$"),
    ("method onto an attribute", shop(PART),
     lambda d: T.renameMethod(d, "Shop.Part.grow", "size"),
     r"the method Shop\.Part\.grow at \S*shop\.kelvo:3:8 would take the name of the attribute Shop\.Part\.size "
     r"declared at \S*shop\.kelvo:2:5$"),
    ("derived attribute onto a base method", shop(PART),
     lambda d: T.renameAttribute(d, "Shop.Big.width", "grow"), r"shop\.kelvo:\d+:\d+"),
    ("derived method onto a base attribute", shop(PART),
     lambda d: T.renameMethod(d, "Shop.Big.widen", "size"), r"shop\.kelvo:\d+:\d+"),
    ("model onto an attribute name a path starts with", shop(CAPTURE),
     lambda d: T.renameModel(d, "Shop.Unit", "p"), r"shop\.kelvo:10:16 would name the const model Shop\.p instead of "
     r"the attribute Shop\.Car\.p"),
    ("const model moved next to a member of its name", shop(CAPTURE, **ELSEWHERE),
     lambda d: T.moveModel(d, "Shop.Extra.p", "Shop"), r"shop\.kelvo:10:16 would name the const model Shop\.p instead "
     r"of the attribute Shop\.Car\.p"),
    ("document-level value moved next to a member of its name", shop(CAPTURE, **ELSEWHERE),
     lambda d: T.renameNamespace(d, "Shop.Other", "Shop"), r"shop\.kelvo:\d+:\d+"),
    ("attribute onto a model with a static method of the call's name", shop(CALL),
     lambda d: T.renameAttribute(d, "Shop.Car.p", "Tool"), r"shop\.kelvo:9:16 would name the model Shop\.Tool instead "
     r"of the attribute Shop\.Car\.p"),
    ("model onto the attribute a call is made on", shop(CALL),
     lambda d: T.renameModel(d, "Shop.Tool", "p"), r"shop\.kelvo:9:16 would name the model Shop\.p instead of the "
     r"attribute Shop\.Car\.p"),
    ("attribute onto a model without the method", shop(CALL),
     lambda d: T.renameAttribute(d, "Shop.Car.p", "Part"), r"shop\.kelvo:\d+:\d+"),
    ("attribute onto this", shop(CAPTURE),
     lambda d: T.renameAttribute(d, "Shop.Part.size", "this"), r"shop\.kelvo:\d+:\d+"),
    ("attribute onto this in backticks", shop(CAPTURE),
     lambda d: T.renameAttribute(d, "Shop.Part.size", "`this`"), r"shop\.kelvo:\d+:\d+"),
    ("nested declaration onto a member of its type", shop(NESTED),
     lambda d: T.renameAttribute(d, "Shop.Car.p.extra", "size"), 
     r"the attribute Shop\.Car\.p\.extra at \S*shop\.kelvo:6:9 would take the name of the attribute "
     r"Shop\.Part\.size declared at \S*shop\.kelvo:2:5$"),
    ("model moved into a bundle that does not depend on its references", LAYERED,
     lambda d: T.moveModel(d, "App.Extra.Gadget", "Lib"), 
     r"gadget\.kelvo:2:\d+ would stand in bundle Lib and name the model App\.Car of bundle App: bundle Lib does not "
     r"depend on bundle App"),
    ("namespace moved into a bundle that depends on its referrer", LAYERED,
     lambda d: T.renameNamespace(d, "Lib.Core", "App.Core"), 
     r"uses\.kelvo:2:\d+ would name the model App\.Core\.Part of bundle App instead of the model Lib\.Core\.Part: "
     r"bundle Lib does not depend on bundle App"),
    ("file with a byte-order mark", shop(BOM + CAPTURE),
     lambda d: T.renameModel(d, "Shop.Part", "Piece"), [("Car", "s")],
     lambda d: T.renameModel(d, "Shop.Piece", "Part")),
    ("delete line of a renamed base attribute", shop(DELETE),
     lambda d: T.renameAttribute(d, "Shop.Base.size", "width"), [("Derived", "extra")],
     lambda d: T.renameAttribute(d, "Shop.Base.width", "size")),
    # A trait's own body is read as the models that take the trait on read it.
    ("document value moved next to a name a trait body uses",
     shop(WEIGHED + "\n" + WEIGHED_USE.format(trait="Weighed"), **{"Shop/Other/values.kelvo": "w is Real: 50.0\n"}),
     lambda d: T.renameNamespace(d, "Shop.Other", "Shop"),
     r"shop\.kelvo:3:19 would name the document-level value Shop\.w instead of the attribute Shop\.Weighed\.w"),
    ("trait moved next to a document value of a name its body uses",
     shop(WEIGHED_USE.format(trait="T.Weighed"), **{"Shop/T/weighed.kelvo": WEIGHED,
                                                    "Shop/Other/values.kelvo": "w is Real: 50.0\n"}),
     lambda d: T.moveModel(d, "Shop.T.Weighed", "Shop.Other"),
     r"weighed\.kelvo:3:19 would name the document-level value Shop\.Other\.w instead of the attribute "
     r"Shop\.T\.Weighed\.w"),
    ("trait member used in its own trait", shop(WEIGHED + "\n" + WEIGHED_USE.format(trait="Weighed")),
     lambda d: T.renameAttribute(d, "Shop.Weighed.w", "weight"), [("Scene", "t")],
     lambda d: T.renameAttribute(d, "Shop.Weighed.weight", "w")),
    ("trait member used in its own trait and assigned by an implementer", shop(TWICE),
     lambda d: T.renameAttribute(d, "Shop.W.mass", "heft"), [("S", "t")],
     lambda d: T.renameAttribute(d, "Shop.W.heft", "mass")),
    ("trait member used in a trait nothing implements", shop(WEIGHED),
     lambda d: T.renameAttribute(d, "Shop.Weighed.w", "weight"), [],
     lambda d: T.renameAttribute(d, "Shop.Weighed.weight", "w")),
    # A reference to nothing stays one.
    ("model onto a name a value uses that names nothing", shop(DANGLING.format(written="Unit: One")),
     lambda d: T.renameModel(d, "Shop.Unit", "One"),
     r"shop\.kelvo:5:16 would name the const model Shop\.One instead of nothing, "
     r"where the unedited models report VariableNotFound \(One\)"),
    ("model onto a type that names nothing", shop(DANGLING.format(written="One")),
     lambda d: T.renameModel(d, "Shop.Unit", "One"),
     r"shop\.kelvo:5:10 would name the const model Shop\.One instead of nothing, "
     r"where the unedited models report TypeNotFound \(One\)"),
    # Nothing depends on a bundle an operation creates.
    ("namespace moved into a new bundle", BUNDLE_USER,
     lambda d: T.renameNamespace(d, "Lib.Core", "Other.Core"),
     r"car\.kelvo:2:10 would name the model Other\.Core\.Part of bundle Other instead of the model Lib\.Core\.Part: "
     r"the edits would make bundle Other, which no configuration file names"),
    ("bundle namespace renamed", BUNDLE_USER,
     lambda d: T.renameNamespace(d, "Lib", "Base"),
     r"the namespace Lib is the whole bundle that \S*Lib/config\.kelvo:2:11 names; a bundle is renamed in its "
     r"configuration file, and the namespace Base would belong to no bundle"),
    ("bundle without dependants renamed", {"Lib/Core/part.kelvo": "Part:\n    size is Real: 2\n"},
     lambda d: T.renameNamespace(d, "Lib", "Base"),
     r"the namespace Lib is the whole bundle that \S*config\.kelvo:2:11 names"),
    ("method onto the name of a trait method it did not implement", shop(TRAIT_METHOD),
     lambda d: T.renameMethod(d, "Shop.G.b", "a"),
     r"shop\.kelvo:6:8 the method Shop\.G\.b would come to implement or override the method Shop\.W\.a"),
    ("trait method renamed with its implementations and the calls to them",
     shop("trait W:\n    fn a() -> Real\n\nB:\n    with W\n    fn a() -> Real\n\nG is B:\n    k is Real: 1\n\n"
          "Use:\n    g is G\n    x is Real: g.a()\n"),
     lambda d: T.renameMethod(d, "Shop.W.a", "c"), [], lambda d: T.renameMethod(d, "Shop.W.c", "a")),
    ("trait method that an attribute implements",
     shop("trait W:\n    fn a() -> Real\n\nG:\n    with W\n    a is Real: 1\n"),
     lambda d: T.renameMethod(d, "Shop.W.a", "c"),
     r"shop\.kelvo:2:8 the method Shop\.W\.a would stop implementing or overriding the attribute Shop\.G\.a"),
    # The value analysis gives a line of a const model's type is written nowhere.
    ("implementation of a trait method renamed away", shop("trait W:\n    fn a() -> Real\n\nG:\n    with W\n    fn a() -> Real\n"),
     lambda d: T.renameMethod(d, "Shop.G.a", "b"),
     r"shop\.kelvo:6:8 the method Shop\.G\.a would stop implementing or overriding the method Shop\.W\.a"),
    # What a trait member's value reports in a model that takes the trait on stands where the trait writes it.
    ("document value that does not fit moved next to a name a trait body uses",
     shop("trait Weighed:\n    w is Real: 1.0\n    mass is Real: w\n\n" + WEIGHED_USE.format(trait="Weighed"),
          **{"Shop/Other/values.kelvo": 'w is String: "x"\n'}),
     lambda d: T.renameNamespace(d, "Shop.Other", "Shop"), r"would report TypeMismatch at \S*shop\.kelvo:3:19"),
    ("const model onto a trait member's name", shop(CONST_AND_TRAIT),
     lambda d: T.renameModel(d, "Shop.Unit", "mass"), [("G", "u")], lambda d: T.renameModel(d, "Shop.mass", "Unit")),
    # A const model read in a value is seen only where its bundle is.
    ("const model read in a value moved to a bundle its reader does not depend on", UNITS,
     lambda d: T.moveModel(d, "Base.Units.Unit", "Mid"),
     r"circle\.kelvo:2:21 would name the const model Mid\.Unit of bundle Mid instead of the const model "
     r"Base\.Units\.Unit: bundle Base does not depend on bundle Mid"),
    ("const model read in a value moved and renamed", UNITS,
     lambda d: T.moveAndRenameModel(d, "Base.Units.Unit", "Mid", "Measure"),
     r"circle\.kelvo:2:21 would name the const model Mid\.Measure of bundle Mid instead of the const model "
     r"Base\.Units\.Unit: bundle Base does not depend on bundle Mid"),
    ("document-level value read in a value moved to a bundle its reader does not depend on",
     {**UNITS, "Base/Units/units.kelvo": "scale is Real: 1.5\n",
      "Base/Geo/circle.kelvo": "Circle:\n    radius is Real: Units.scale * 2\n"},
     lambda d: T.renameNamespace(d, "Base.Units", "Mid.Units"),
     r"circle\.kelvo:2:21 would name the document-level value Mid\.Units\.scale of bundle Mid instead of the "
     r"document-level value Base\.Units\.scale: bundle Base does not depend on bundle Mid"),
    # A trait an unbound reference comes to name brings members into one world
    # only: refused at that reference, whatever follows it in the walk.
    ("trait moved to where a model's unbound trait reference finds it", UNBOUND_TRAIT,
     lambda d: T.moveModel(d, "S.Y.T", "S"),
     r"Cannot move S\.Y\.T to S: the reference at \S*/S/X/m\.kelvo:2:10 would name the trait S\.T instead of nothing, "
     r"where the unedited models report TypeNotFound \(T\)$"),
    ("trait moved and renamed to where a model's unbound trait reference finds it", UNBOUND_TRAIT,
     lambda d: T.moveAndRenameModel(d, "S.Y.T", "S", "T"),
     r"Cannot move S\.Y\.T to S\.T: the reference at \S*/S/X/m\.kelvo:2:10 would name the trait S\.T instead of "
     r"nothing, where the unedited models report TypeNotFound \(T\)$"),
    ("namespace of a trait renamed to where a model's unbound trait reference finds it", UNBOUND_TRAIT,
     lambda d: T.renameNamespace(d, "S.Y", "S.X"),
     r"the reference at \S*/S/X/m\.kelvo:2:10 would name the trait S\.X\.T instead of nothing, "
     r"where the unedited models report TypeNotFound \(T\)$"),
    ("trait moved next to the model one of its attributes names, which takes the trait on",
     {"Ab/f1.kelvo": "trait Ba:\n    a is M\n", "Ab/Y/Ab/f0.kelvo": "M:\n    with Ba\n    a is Real: 1.0\n    q is Real: 2.0\n",
      "Ab/X/f2.kelvo": "w is Real: 1.0\n"},
     lambda d: T.moveModel(d, "Ab.Ba", "Ab.Y.Ab"),
     r"the reference at \S*/Ab/f1\.kelvo:2:10 would name the model Ab\.Y\.Ab\.M instead of nothing, "
     r"where the unedited models report TypeNotFound \(M\)$"),
    # A member may not come to implement, override or clash with a member of
    # a base or trait it did not before, through any chain, nor stop.
    ("implementer's attribute onto a trait attribute its body reads",
     shop(READS_X + "\nG:\n    with W\n    y is Real: 2\n" + READER),
     lambda d: T.renameAttribute(d, "Shop.G.y", "x"),
     r"shop\.kelvo:7:5 the attribute Shop\.G\.y would come to implement or override the attribute Shop\.W\.x"),
    ("trait attribute onto an implementer's attribute",
     shop(READS_X + "\nG:\n    with W\n    y is Real: 2\n" + READER),
     lambda d: T.renameAttribute(d, "Shop.W.x", "y"),
     r"shop\.kelvo:2:5 the attribute Shop\.W\.x would come to implement or override the attribute Shop\.G\.y"),
    ("trait attribute onto the attribute of an implementer's base",
     shop("B:\n    y is Real: 2\n\n" + READS_X + "\nG is B:\n    with W\n\nS:\n    g is G\n    t is Real: g.y\n"),
     lambda d: T.renameAttribute(d, "Shop.W.x", "y"),
     r"shop\.kelvo:5:5 the attribute Shop\.W\.x would come to implement or override the attribute Shop\.B\.y"),
    ("derived attribute onto the attribute of its base's trait",
     shop(READS_X + "\nB:\n    with W\n\nG is B:\n    y is Real: 2\n" + READER),
     lambda d: T.renameAttribute(d, "Shop.G.y", "x"),
     r"shop\.kelvo:9:5 the attribute Shop\.G\.y would come to implement or override the attribute Shop\.W\.x"),
    ("attribute onto the attribute of an extended trait",
     shop(READS_X + "\ntrait H is W:\n    k is Real: 3\n\nG:\n    with H\n    y is Real: 2\n" + READER),
     lambda d: T.renameAttribute(d, "Shop.G.y", "x"),
     r"shop\.kelvo:10:5 the attribute Shop\.G\.y would come to implement or override the attribute Shop\.W\.x"),
    ("attribute of one trait onto the attribute of another", shop(TWO_TRAITS),
     lambda d: T.renameAttribute(d, "Shop.W2.y", "x"),
     r"shop\.kelvo:6:5 the attribute Shop\.W2\.y would come to implement or override the attribute Shop\.W1\.x"),
    ("trait method onto an implementer's method", shop(TRAIT_METHOD),
     lambda d: T.renameMethod(d, "Shop.W.a", "b"),
     r"shop\.kelvo:2:8 the method Shop\.W\.a would come to implement or override the method Shop\.G\.b"),
    ("method onto the method of its base's trait",
     shop("trait W:\n    fn a() -> Real\n\nB:\n    with W\n\nG is B:\n    fn b() -> Real\n"),
     lambda d: T.renameMethod(d, "Shop.G.b", "a"),
     r"shop\.kelvo:8:8 the method Shop\.G\.b would come to implement or override the method Shop\.W\.a"),
    ("method onto the method of an extended trait",
     shop("trait W:\n    fn a() -> Real\n\ntrait H is W:\n    x is Real: 1\n\nG:\n    with H\n    fn b() -> Real\n"),
     lambda d: T.renameMethod(d, "Shop.G.b", "a"),
     r"shop\.kelvo:9:8 the method Shop\.G\.b would come to implement or override the method Shop\.W\.a"),
    ("method of one trait onto the method of another", shop(TWO_TRAIT_METHODS),
     lambda d: T.renameMethod(d, "Shop.W2.b", "a"),
     r"shop\.kelvo:6:8 the method Shop\.W2\.b would come to implement or override the method Shop\.W1\.a"),
    ("method of one trait onto the attribute of another", shop(TWO_TRAIT_METHODS),
     lambda d: T.renameMethod(d, "Shop.W2.b", "x"),
     r"shop\.kelvo:6:8 the method Shop\.W2\.b would come to implement or override the attribute Shop\.W1\.x"),
    # The left-hand paths of a trait's body are renamed as in a model.
    ("attribute assigned in a nested line of a trait body",
     shop(SIZED + "trait W:\n    p is Part:\n        size: 5\n    s is Real: p.size\n\nG:\n    with W\n" + READER),
     lambda d: T.renameAttribute(d, "Shop.Part.size", "z"), [("S", "t")],
     lambda d: T.renameAttribute(d, "Shop.Part.z", "size")),
    ("attribute assigned by a dotted line of a trait body",
     shop(SIZED + "trait W:\n    p is Part\n    p.size: 5\n    s is Real: p.size\n\nG:\n    with W\n" + READER),
     lambda d: T.renameAttribute(d, "Shop.Part.size", "z"), [("S", "t")],
     lambda d: T.renameAttribute(d, "Shop.Part.z", "size")),
    # A bundle an operation creates depends on nothing.
    ("trait moved into a new bundle while a model of its old one takes it on",
     {"Lib/units.kelvo": "const Unit:\n    size is Real: 2\n", "Lib/w.kelvo": "trait W:\n    s is Real: Unit.size\n",
      "Lib/g.kelvo": "G:\n    with W\n"},
     lambda d: T.moveModel(d, "Lib.W", "New"),
     r"g\.kelvo:2:10 would name the trait New\.W of bundle New instead of the trait Lib\.W: "
     r"the edits would make bundle New, which no configuration file names"),
    # A reason names the reference that changes, not one that follows it.
    ("model onto a return type that names nothing",
     shop("const Unit:\n    size is Real: 1\n\nCar:\n    fn h(a: Real) -> One\n"),
     lambda d: T.renameModel(d, "Shop.Unit", "One"),
     r"shop\.kelvo:5:22 would name the const model Shop\.One instead of nothing, "
     r"where the unedited models report TypeNotFound \(One\)"),
    ("model onto a parameter type that names nothing",
     shop("const Unit:\n    size is Real: 1\n\nCar:\n    fn h(a: One, b: Real) -> Real\n"),
     lambda d: T.renameModel(d, "Shop.Unit", "One"),
     r"shop\.kelvo:5:13 would name the const model Shop\.One instead of nothing, "
     r"where the unedited models report TypeNotFound \(One\)"),
    ("model onto an array element type that names nothing",
     shop("const Unit:\n    size is Real: 1\n\nCar:\n    fn h(a: Real) -> One[]\n    xs is One[]\n"),
     lambda d: T.renameModel(d, "Shop.Unit", "One"), r"shop\.kelvo:5:22 would name an array of the const model "
     r"Shop\.One instead of nothing"),
    ("model onto an operator's return type that names nothing",
     shop("const Unit:\n    size is Real: 1\n\noperator +(a: Real, b: Real) -> One\n"),
     lambda d: T.renameModel(d, "Shop.Unit", "One"),
     r"shop\.kelvo:4:33 would name the const model Shop\.One instead of nothing, "
     r"where the unedited models report TypeNotFound \(One\)"),
    # A dependency on another version of a bundle than the one there is
    # not satisfied: the loader leaves that bundle out.
    ("model moved into a bundle of another version than its reader's dependency asks for", PINNED,
     lambda d: T.moveModel(d, "Old.A.Q", "Lib"),
     r"car\.kelvo:2:10 would name the model Lib\.Q of bundle Lib instead of the model Old\.A\.Q: " + OTHER_VERSION),
    ("namespace renamed into a bundle of another version than its reader's dependency asks for", PINNED,
     lambda d: T.renameNamespace(d, "Old.A", "Lib.A"),
     r"car\.kelvo:2:10 would name the model Lib\.A\.Q of bundle Lib instead of the model Old\.A\.Q: " + OTHER_VERSION),
    ("model moved and renamed into a bundle of another version than its reader's dependency asks for", PINNED,
     lambda d: T.moveAndRenameModel(d, "Old.A.Q", "Lib", "R"),
     r"car\.kelvo:2:10 would name the model Lib\.R of bundle Lib instead of the model Old\.A\.Q: " + OTHER_VERSION),
    ("trait moved into a bundle of another version than its reader's dependency asks for",
     {"Old/car.kelvo": "Car:\n    with A.W\n", "Old/A/w.kelvo": "trait W:\n    z is Real: 1\n", "Lib/l.kelvo": PINNED["Lib/l.kelvo"]},
     lambda d: T.moveModel(d, "Old.A.W", "Lib"),
     r"car\.kelvo:2:10 would name the trait Lib\.W of bundle Lib instead of the trait Old\.A\.W: " + OTHER_VERSION),
    ("const model read in a value renamed into a bundle of another version than its reader's dependency asks for",
     {"Old/Geo/circle.kelvo": CONST_READ["Shop/Geo/circle.kelvo"], "Old/Units/units.kelvo": CONST_READ["Shop/Units/units.kelvo"],
      "Lib/l.kelvo": PINNED["Lib/l.kelvo"]},
     lambda d: T.renameNamespace(d, "Old.Units", "Lib.Units"),
     r"circle\.kelvo:2:21 would name the const model Lib\.Units\.Unit of bundle Lib instead of the const model "
     r"Old\.Units\.Unit: " + OTHER_VERSION),
    # The empty namespace is outside every bundle, and no bundle depends on it.
    ("model moved into the empty namespace", CAR, lambda d: T.moveModel(d, "Shop.A.Q", ""),
     r"Cannot move Shop\.A\.Q to the empty namespace: the reference at \S*Shop/car\.kelvo:2:10 would name the "
     r"model Q outside every bundle instead of the model Shop\.A\.Q: " + EMPTY_NAMESPACE),
    ("model moved and renamed into the empty namespace", CAR, lambda d: T.moveAndRenameModel(d, "Shop.A.Q", "", "R"),
     r"car\.kelvo:2:10 would name the model R outside every bundle instead of the model Shop\.A\.Q: "
     + EMPTY_NAMESPACE),
    ("namespace renamed to the empty namespace", CAR, lambda d: T.renameNamespace(d, "Shop.A", ""),
     r"Cannot rename the namespace Shop\.A to the empty namespace: the reference at \S*car\.kelvo:2:10 would name "
     r"the model Q outside every bundle instead of the model Shop\.A\.Q: " + EMPTY_NAMESPACE),
    ("base model moved into the empty namespace",
     {"Shop/car.kelvo": "Car is A.Q:\n    s is Real: z\n", "Shop/A/q.kelvo": "Q:\n    z is Real: 1\n"},
     lambda d: T.moveModel(d, "Shop.A.Q", ""),
     r"car\.kelvo:1:8 would name the model Q outside every bundle instead of the model Shop\.A\.Q: " + EMPTY_NAMESPACE),
    ("trait moved into the empty namespace",
     {"Shop/car.kelvo": "Car:\n    with A.W\n", "Shop/A/w.kelvo": "trait W:\n    z is Real: 1\n"},
     lambda d: T.moveModel(d, "Shop.A.W", ""),
     r"car\.kelvo:2:10 would name the trait W outside every bundle instead of the trait Shop\.A\.W: "
     + EMPTY_NAMESPACE),
    ("model whose static method is called moved into the empty namespace",
     {"Shop/car.kelvo": "Car:\n    s is Real: A.Q.make(1)\n",
      "Shop/A/q.kelvo": "Q:\n    static fn make(a: Real) -> Real\n"},
     lambda d: T.moveModel(d, "Shop.A.Q", ""),
     r"car\.kelvo:2:16 would name the model Q outside every bundle instead of the model Shop\.A\.Q: "
     + EMPTY_NAMESPACE),
    ("const model read in a value moved into the empty namespace", CONST_READ,
     lambda d: T.moveModel(d, "Shop.Units.Unit", ""),
     r"circle\.kelvo:2:21 would name the const model Unit outside every bundle instead of the const model "
     r"Shop\.Units\.Unit: " + EMPTY_NAMESPACE),
    ("document-level value read in a value moved into the empty namespace", VALUE_READ,
     lambda d: T.renameNamespace(d, "Shop.Units", ""),
     r"circle\.kelvo:2:21 would name the document-level value scale outside every bundle instead of the "
     r"document-level value Shop\.Units\.scale: " + EMPTY_NAMESPACE),
    # What a namespace renamed onto the empty one or a new first name holds
    # lands in a bundle the edits make: no file names what it holds from another.
    *[(f"namespace with a nested one renamed to {to or 'the empty namespace'}, {kind} read from it", files,
       lambda d, old=old, to=to: T.renameNamespace(d, old, to),
       rf"n\.kelvo:2:{column} would name the {kind} {re.escape(name)} of bundle {name.split('.')[0]} instead of the "
       rf"{kind} App\.A\.B\.C\.O: the edits would make bundle {name.split('.')[0]}, which no configuration file "
       r"names, so only a short name in its own document reaches what it holds$")
      for kind, (files, column) in NESTED_NAMESPACE.items()
      for old, to, name in [("App.A.B", "", "C.O"), ("App.A", "", "B.C.O"), ("App.A", "Zed", "Zed.B.C.O"),
                            ("App.A.B", "Zed", "Zed.C.O")]],
    *[(f"{kind} of a nested namespace {what}", files, operation, rf"n\.kelvo:2:{column} would " + told.replace("KIND", kind))
      for kind, (files, column) in NESTED_NAMESPACE.items() for what, operation, told in [
          ("moved into the empty namespace", lambda d: T.moveModel(d, "App.A.B.C.O", ""),
           r"name the KIND O outside every bundle instead of the KIND App\.A\.B\.C\.O: " + EMPTY_NAMESPACE),
          ("moved and renamed into the empty namespace", lambda d: T.moveAndRenameModel(d, "App.A.B.C.O", "", "P"),
           r"name the KIND P outside every bundle instead of the KIND App\.A\.B\.C\.O: " + EMPTY_NAMESPACE),
          ("renamed onto the empty namespace", lambda d: T.renameNamespace(d, "App.A.B.C", ""),
           r"name the KIND O outside every bundle instead of the KIND App\.A\.B\.C\.O: " + EMPTY_NAMESPACE),
          ("moved to a new first name", lambda d: T.moveModel(d, "App.A.B.C.O", "Zed"),
           r"name the KIND Zed\.O of bundle Zed instead of the KIND App\.A\.B\.C\.O: the edits would make bundle "
           r"Zed, which no configuration file names")]],
    ("namespace renamed to a new first name, a qualified name of the same document rewritten",
     {"App/A/B/n.kelvo": OWN_DOCUMENT + "    b is Real: App.A.B.O.size\n"},
     lambda d: T.renameNamespace(d, "App.A", "Zed"),
     r"n\.kelvo:6:16 would name the const model Zed\.B\.O of bundle Zed instead of the const model App\.A\.B\.O: "
     r"the edits would make bundle Zed"),
    ("namespace renamed to a new first name, a reader in another file of the same folder",
     {"App/A/B/o.kelvo": "const O:\n    size is Real: 8\n", "App/A/B/n.kelvo": "N:\n    a is Real: O.size\n"},
     lambda d: T.renameNamespace(d, "App.A", "Zed"),
     r"n\.kelvo:2:16 would name the const model Zed\.B\.O of bundle Zed instead of the const model App\.A\.B\.O: "
     r"the edits would make bundle Zed"),
    # A refusal in a world that already reports errors says so, and never names one thing twice.
    ("attribute renamed where a member is declared twice", shop(DECLARED_TWICE),
     lambda d: T.renameAttribute(d, "Shop.Tool.s", "h"),
     r"the unedited models already report SymbolAlreadyDefined \(s\) at \S*shop\.kelvo:3:5, and from the model Shop\.U "
     r"declared at \S*shop\.kelvo:5:1 on, the analysis keeps other declarations in the edited models than in the "
     r"unedited ones \(6 against 5\), so the check cannot tell which declaration of the one is which of the other$"),
    ("method declared twice renamed with a call",
     shop(METHOD_TWICE.format(use="\nU:\n    t is Tool\n    x is Real: t.f(1)\n")),
     lambda d: T.renameMethod(d, "Shop.Tool.f", "g"),
     r"already report SymbolAlreadyDefined \(f\) at \S*shop\.kelvo:3:8, and from .* on, the analysis keeps .* "
     r"\(8 against 6\), "
     r"so the check cannot tell which declaration"),
    ("method declared twice renamed without a call", shop(METHOD_TWICE.format(use="")),
     lambda d: T.renameMethod(d, "Shop.Tool.f", "g"),
     r"already report SymbolAlreadyDefined \(f\) at \S*shop\.kelvo:3:8, after which the analysis binds nothing at "
     r"the reference at \S*shop\.kelvo:3:13; with the edits, it would name the type Real$"),
    ("attribute renamed where a member and, later, a model are declared twice",
     shop(DECLARED_TWICE + "\nP:\n    k is Real: 1\n\nP:\n    k is Real: 2\n"),
     lambda d: T.renameAttribute(d, "Shop.Tool.s", "h"),
     r"the unedited models already report SymbolAlreadyDefined \(s\) at \S*shop\.kelvo:3:5, and from the model Shop\.U "
     r"declared at \S*shop\.kelvo:5:1 on"),
    ("attribute onto a const model's name",
     shop("const String:\n    size is Real: 1\n\nFoo:\n    a is Real: 1\n    s is Real: a\n"),
     lambda d: T.renameAttribute(d, "Shop.Foo.a", "String"),
     r"the reference at \S*shop\.kelvo:6:16 would name the const model Shop\.String instead of the attribute "
     r"Shop\.Foo\.a$"),
    # A change of what implements what is told at the declaration renamed.
    ("trait attribute onto an attribute of a model taking on an extending trait", EXTENDED_ELSEWHERE,
     lambda d: T.renameAttribute(d, "Base.W.x", "m"),
     r"at \S*Base/w\.kelvo:2:5 the attribute Base\.W\.x would come to implement or override the attribute Mid\.G\.m"),
    ("trait method onto a method of a model taking on an extending trait", EXTENDED_ELSEWHERE,
     lambda d: T.renameMethod(d, "Base.W.f", "n"),
     r"at \S*Base/w\.kelvo:3:8 the method Base\.W\.f would come to implement or override the method Mid\.G\.n"),
    # A clash names both declarations where they stand.
    ("trait attribute onto an attribute of an extending trait", TAKEN_ELSEWHERE,
     lambda d: T.renameAttribute(d, "Base.W.x", "k"),
     r"Cannot rename Base\.W\.x to k: the attribute Base\.W\.x at \S*Base/w\.kelvo:2:5 would take the name of the "
     r"attribute Mid\.H\.k declared at \S*Mid/h\.kelvo:2:5$"),
    ("trait method onto a method of an extending trait", TAKEN_ELSEWHERE,
     lambda d: T.renameMethod(d, "Base.W.f", "g"),
     r"Cannot rename Base\.W\.f to g: the method Base\.W\.f at \S*Base/w\.kelvo:3:8 would take the name of the "
     r"method Mid\.H\.g declared at \S*Mid/h\.kelvo:3:8$"),
    # That a member comes to implement another is told before the errors that follow from it.
    ("trait attribute onto an implementer's attribute of another type", shop(MISFIT),
     lambda d: T.renameAttribute(d, "Shop.W.y", "ps"),
     r"^Cannot rename Shop\.W\.y to ps: at \S*shop\.kelvo:2:5 the attribute Shop\.W\.y would come to implement or "
     r"override the attribute Shop\.G\.ps, or the other way round, in the models that have both$"),
    ("implementer's attribute of another type onto a trait attribute", shop(MISFIT),
     lambda d: T.renameAttribute(d, "Shop.G.ps", "y"),
     r"^Cannot rename Shop\.G\.ps to y: at \S*shop\.kelvo:10:5 the attribute Shop\.G\.ps would come to implement or "
     r"override the attribute Shop\.W\.y"),
    ("trait attribute onto an attribute of another type of the implementer's base", shop(MISFIT_BASE),
     lambda d: T.renameAttribute(d, "Shop.W.y", "ps"),
     r"^Cannot rename Shop\.W\.y to ps: at \S*shop\.kelvo:2:5 the attribute Shop\.W\.y would come to implement or "
     r"override the attribute Shop\.B\.ps"),
    ("base attribute of another type onto the attribute of a derived model's trait", shop(MISFIT_BASE),
     lambda d: T.renameAttribute(d, "Shop.B.ps", "y"),
     r"^Cannot rename Shop\.B\.ps to y: at \S*shop\.kelvo:8:5 the attribute Shop\.B\.ps would come to implement or "
     r"override the attribute Shop\.W\.y"),
    # Members a nested or dotted block adds clash with those of its type.
    ("type's attribute onto an attribute a nested block adds", shop(ADDED),
     lambda d: T.renameAttribute(d, "Shop.P.k", "a"),
     r"Cannot rename Shop\.P\.k to a: the attribute Shop\.P\.k at \S*shop\.kelvo:2:5 would take the name of the "
     r"attribute Shop\.M\.p\.a declared at \S*shop\.kelvo:7:9$"),
    ("attribute a nested block adds onto an attribute of its type", shop(ADDED),
     lambda d: T.renameAttribute(d, "Shop.M.p.a", "k"),
     r"Cannot rename Shop\.M\.p\.a to k: the attribute Shop\.M\.p\.a at \S*shop\.kelvo:7:9 would take the name "
     r"of the attribute Shop\.P\.k declared at \S*shop\.kelvo:2:5$"),
    ("type's method onto an attribute a nested block adds", shop(ADDED),
     lambda d: T.renameMethod(d, "Shop.P.f", "a"),
     r"the method Shop\.P\.f at \S*shop\.kelvo:3:8 would take the name of the attribute Shop\.M\.p\.a declared "
     r"at \S*shop\.kelvo:7:9$"),
    ("attribute a nested block adds onto a method of its type", shop(ADDED),
     lambda d: T.renameAttribute(d, "Shop.M.p.a", "f"),
     r"the attribute Shop\.M\.p\.a at \S*shop\.kelvo:7:9 would take the name of the method Shop\.P\.f declared "
     r"at \S*shop\.kelvo:3:8$"),
    ("type's attribute onto an attribute a dotted line adds", shop(ADDED_DOTTED),
     lambda d: T.renameAttribute(d, "Shop.P.k", "a"),
     r"the attribute Shop\.P\.k at \S*shop\.kelvo:2:5 would take the name of the attribute Shop\.M\.p\.a declared "
     r"at \S*shop\.kelvo:6:7$"),
    ("attribute a dotted line adds onto an attribute of its type", shop(ADDED_DOTTED),
     lambda d: T.renameAttribute(d, "Shop.M.p.a", "k"),
     r"the attribute Shop\.M\.p\.a at \S*shop\.kelvo:6:7 would take the name of the attribute Shop\.P\.k declared "
     r"at \S*shop\.kelvo:2:5$"),
    ("base attribute of the type onto an attribute a nested block adds", shop(ADDED_TAKEN),
     lambda d: T.renameAttribute(d, "Shop.B.j", "a"),
     r"the attribute Shop\.B\.j at \S*shop\.kelvo:5:5 would take the name of the attribute Shop\.M\.p\.a declared "
     r"at \S*shop\.kelvo:12:9$"),
    ("attribute a nested block adds onto a base attribute of the type", shop(ADDED_TAKEN),
     lambda d: T.renameAttribute(d, "Shop.M.p.a", "j"),
     r"the attribute Shop\.M\.p\.a at \S*shop\.kelvo:12:9 would take the name of the attribute Shop\.B\.j"),
    ("attribute onto an attribute a block two levels down adds", shop(ADDED_DEEP),
     lambda d: T.renameAttribute(d, "Shop.Q.k", "a"),
     r"the attribute Shop\.Q\.k at \S*shop\.kelvo:2:5 would take the name of the attribute Shop\.M\.p\.q\.a declared "
     r"at \S*shop\.kelvo:10:13$"),
    ("attribute of another bundle's type onto an attribute a nested block adds",
     {"Lib/p.kelvo": "P:\n    k is Real: 1\n", "App/m.kelvo": "M:\n    p is Lib.P:\n        a is Real: 7\n"},
     lambda d: T.renameAttribute(d, "Lib.P.k", "a"),
     r"the attribute Lib\.P\.k at \S*Lib/p\.kelvo:2:5 would take the name of the attribute App\.M\.p\.a declared "
     r"at \S*App/m\.kelvo:3:9$"),
    ("attribute onto a method of its model",
     shop("M:\n    x is Real: 1\n    fn g() -> Real\n"), lambda d: T.renameAttribute(d, "Shop.M.x", "g"),
     r"the attribute Shop\.M\.x at \S*shop\.kelvo:2:5 would take the name of the method Shop\.M\.g declared at "
     r"\S*shop\.kelvo:3:8$"),
    ("method onto an attribute of a derived model in another bundle",
     {"Lib/g.kelvo": "G:\n    fn n() -> Real\n", "App/car.kelvo": "Car is Lib.G:\n    u is Real: 1\n"},
     lambda d: T.renameMethod(d, "Lib.G.n", "u"),
     r"the method Lib\.G\.n at \S*Lib/g\.kelvo:2:8 would take the name of the attribute App\.Car\.u declared at "
     r"\S*App/car\.kelvo:2:5$"),
    ("attribute a block on an attribute of the type adds onto one its declaring model adds", shop(ADDED_ELSEWHERE),
     lambda d: T.renameAttribute(d, "Shop.E.n.p.b", "a"),
     r"^Cannot rename Shop\.E\.n\.p\.b to a: the attribute Shop\.E\.n\.p\.b at \S*shop\.kelvo:11:13 would take the "
     r"name of the attribute Shop\.M\.p\.a declared at \S*shop\.kelvo:6:9$"),
    ("attribute a nested block adds onto one a block on an attribute of the type adds", shop(ADDED_ELSEWHERE),
     lambda d: T.renameAttribute(d, "Shop.M.p.a", "b"),
     r"^Cannot rename Shop\.M\.p\.a to b: the attribute Shop\.M\.p\.a at \S*shop\.kelvo:6:9 would take the name of "
     r"the attribute Shop\.E\.n\.p\.b declared at \S*shop\.kelvo:11:13$"),
    ("attribute a derived model's dotted line adds onto one its base adds", shop(ADDED_ELSEWHERE),
     lambda d: T.renameAttribute(d, "Shop.D.p.c", "a"),
     r"^Cannot rename Shop\.D\.p\.c to a: the attribute Shop\.D\.p\.c at \S*shop\.kelvo:14:7 would take the name of "
     r"the attribute Shop\.M\.p\.a declared at \S*shop\.kelvo:6:9$"),
    ("attribute a nested block adds onto one a derived model's dotted line adds", shop(ADDED_ELSEWHERE),
     lambda d: T.renameAttribute(d, "Shop.M.p.a", "c"),
     r"the attribute Shop\.M\.p\.a at \S*shop\.kelvo:6:9 would take the name of the attribute Shop\.D\.p\.c declared "
     r"at \S*shop\.kelvo:14:7$"),
    ("accepted rename of an attribute a block on an attribute of the type adds",
     shop(ADDED_ELSEWHERE.replace("E:", "E:\n    s is Real: n.p.b + n.p.a", 1)),
     lambda d: T.renameAttribute(d, "Shop.E.n.p.b", "c"), [("E", "s")],
     lambda d: T.renameAttribute(d, "Shop.E.n.p.c", "b")),
    # A block's member that shares its name with a member of its type keeps sharing it.
    ("trait member a nested block declares again", shop(REDECLARED), lambda d: T.renameAttribute(d, "Shop.T.k", "m"),
     r"^Cannot rename Shop\.T\.k to m: the attribute Shop\.T\.k at \S*shop\.kelvo:2:5 would stop sharing its name with "
     r"the attribute Shop\.M\.p\.k declared at \S*shop\.kelvo:10:9$"),
    ("type's attribute a nested block declares again", shop(REDECLARED), lambda d: T.renameAttribute(d, "Shop.P.j", "m"),
     r"^Cannot rename Shop\.P\.j to m: the attribute Shop\.P\.j at \S*shop\.kelvo:6:5 would stop sharing its name with "
     r"the attribute Shop\.M\.p\.j declared at \S*shop\.kelvo:11:9$"),
    ("nested block's attribute declared again onto a free name", shop(REDECLARED),
     lambda d: T.renameAttribute(d, "Shop.M.p.k", "m"),
     r"^Cannot rename Shop\.M\.p\.k to m: the attribute Shop\.M\.p\.k at \S*shop\.kelvo:10:9 would stop sharing its "
     r"name with the attribute Shop\.T\.k declared at \S*shop\.kelvo:2:5$"),
    ("accepted rename of a trait member of the type a nested block adds to",
     shop(ADDED_TAKEN.replace("M:", "M:\n    s is Real: p.k + p.a\n", 1)),
     lambda d: T.renameAttribute(d, "Shop.W.k", "b"), [("M", "s")], lambda d: T.renameAttribute(d, "Shop.W.b", "k")),
    ("accepted rename of an attribute a nested block adds", shop(ADDED.replace("M:", "M:\n    s is Real: p.a\n", 1)),
     lambda d: T.renameAttribute(d, "Shop.M.p.a", "b"), [("M", "s")],
     lambda d: T.renameAttribute(d, "Shop.M.p.b", "a")),
    ("accepted rename of an attribute a middle model of the extends chain adds to a block",
     shop("P:\n    k is Real: 1\n\nM:\n    p is P\n\nD2 is M:\n    p.b is Real: 2\n\nD3 is D2:\n    p.c is Real: 3\n"
          "    s is Real: p.b + 10 * p.c\n"),
     lambda d: T.renameAttribute(d, "Shop.D2.p.b", "a"), [("D3", "s")], lambda d: T.renameAttribute(d, "Shop.D2.p.a", "b")),
    *[row for form, (files, added, at) in TRAIT_ADDED.items() for row in [
        (f"type's attribute onto an attribute a trait body adds, {form}", files,
         lambda d: T.renameAttribute(d, "Shop.P.k", "a"),
         rf"^Cannot rename Shop\.P\.k to a: the attribute Shop\.P\.k at \S*shop\.kelvo:2:5 would take the name of the "
         rf"attribute {re.escape(added)} declared at \S*shop\.kelvo:{at}$"),
        (f"type's method onto an attribute a trait body adds, {form}", files,
         lambda d: T.renameMethod(d, "Shop.P.f", "a"),
         rf"^Cannot rename Shop\.P\.f to a: the method Shop\.P\.f at \S*shop\.kelvo:3:8 would take the name of the "
         rf"attribute {re.escape(added)} declared at \S*shop\.kelvo:{at}$"),
        (f"attribute a trait body adds onto an attribute of its type, {form}", files,
         lambda d, added=added: T.renameAttribute(d, added, "k"),
         rf"^Cannot rename {re.escape(added)} to k: the attribute {re.escape(added)} at \S*shop\.kelvo:{at} would take "
         rf"the name of the attribute Shop\.P\.k declared at \S*shop\.kelvo:2:5$"),
    ]],
    ("trait member a trait body's dotted line declares again", shop(TRAIT_REDECLARED),
     lambda d: T.renameAttribute(d, "Shop.T.k", "m"),
     r"^Cannot rename Shop\.T\.k to m: the attribute Shop\.T\.k at \S*shop\.kelvo:2:5 would stop sharing its name with "
     r"the attribute Shop\.W\.p\.k declared at \S*shop\.kelvo:10:7$"),
    ("type's attribute a trait body's separate block declares again", shop(TRAIT_REDECLARED),
     lambda d: T.renameAttribute(d, "Shop.P.j", "m"),
     r"^Cannot rename Shop\.P\.j to m: the attribute Shop\.P\.j at \S*shop\.kelvo:6:5 would stop sharing its name with "
     r"the attribute Shop\.W\.p\.j declared at \S*shop\.kelvo:12:9$"),
    ("trait body's dotted attribute declared again onto a free name", shop(TRAIT_REDECLARED),
     lambda d: T.renameAttribute(d, "Shop.W.p.k", "m"),
     r"^Cannot rename Shop\.W\.p\.k to m: the attribute Shop\.W\.p\.k at \S*shop\.kelvo:10:7 would stop sharing its "
     r"name with the attribute Shop\.T\.k declared at \S*shop\.kelvo:2:5$"),
    ("trait body's separate block's attribute declared again onto a free name", shop(TRAIT_REDECLARED),
     lambda d: T.renameAttribute(d, "Shop.W.p.j", "m"),
     r"^Cannot rename Shop\.W\.p\.j to m: the attribute Shop\.W\.p\.j at \S*shop\.kelvo:12:9 would stop sharing its "
     r"name with the attribute Shop\.P\.j declared at \S*shop\.kelvo:6:5$"),
    ("accepted rename of an attribute a trait body's dotted line adds",
     in_trait("    p.a is Real: 7\n    s is Real: p.a + p.k\n", "G:\n    with W\n    t is Real: s\n"),
     lambda d: T.renameAttribute(d, "Shop.W.p.a", "b"), [("G", "t")], lambda d: T.renameAttribute(d, "Shop.W.p.b", "a")),
    *[(f"accepted rename of a trait member a becomes line narrows in a {owner} body, {form}", becomes_in(owner, form),
       lambda d: T.renameAttribute(d, "Shop.T.q", "z"), [("G" if owner == "trait" else "M", "s")],
       lambda d: T.renameAttribute(d, "Shop.T.z", "q")) for owner in ["trait", "model"] for form in BECOMES_FORMS],
    *[(f"accepted rename of the attribute holding a becomes line in a trait body, {form}", becomes_in("trait", form),
       lambda d: T.renameAttribute(d, "Shop.M.p", "r"), [("G", "s")], lambda d: T.renameAttribute(d, "Shop.M.r", "p"))
      for form in BECOMES_FORMS],
    *[(f"path of a becomes line in a {owner} body, {form}", becomes_in(owner, form),
       lambda d: T.renameAttribute(d, "Shop.M.p.q", "z"),
       rf"^Cannot rename Shop\.M\.p\.q to z: the becomes line at \S*shop\.kelvo:{line}:{column} declares nothing; "
       r"it narrows the attribute Shop\.T\.q declared at \S*shop\.kelvo:8:5$")
      for owner in ["trait", "model"] for form, line, column in BECOMES_PLACES],
    *[(f"method written in a {form}", shop(text), lambda d: T.renameMethod(d, "Shop.M.p.g", "h"),
       r"^Cannot rename Shop\.M\.p\.g to h: no model declares the method Shop\.M\.p\.g: it would stand in a block of "
       r"the model Shop\.M declared at \S*shop\.kelvo:4:1, where a method is not kept$")
      for form, text in METHOD_IN_BLOCK.items()],
    ("names with a space quoted in the reason", shop(SPACED), lambda d: T.renameAttribute(d, "Shop.P.k", "my b"),
     r"^Cannot rename Shop\.P\.k to `my b`: the attribute Shop\.P\.k at \S*shop\.kelvo:2:5 would take the name of the "
     r"attribute Shop\.M\.p\.`my b` declared at \S*shop\.kelvo:6:9$"),
    ("names with a space quoted in the reason, the other way", shop(SPACED),
     lambda d: T.renameAttribute(d, "Shop.M.p.my b", "k"),
     r"^Cannot rename Shop\.M\.p\.`my b` to k: the attribute Shop\.M\.p\.`my b` at \S*shop\.kelvo:6:9 would take the "
     r"name of the attribute Shop\.P\.k declared at \S*shop\.kelvo:2:5$"),
    ("accepted rename of the attribute a dotted becomes line narrows", shop(DOTTED_BECOMES),
     lambda d: T.renameAttribute(d, "Shop.P.q", "z"), [("M", "s")], lambda d: T.renameAttribute(d, "Shop.P.z", "q")),
    # A model declared twice: the refusal says the world already reports it.
    ("model declared twice in one file renamed",
     shop("P:\n    k is Real: 1\n\nP:\n    k is Real: 2\n\nU:\n    p is P\n    v is Real: p.k\n"),
     lambda d: T.renameModel(d, "Shop.P", "Q"),
     r"Cannot rename Shop\.P to Q: the unedited models already report SymbolAlreadyDefined \(P\) at "
     r"\S*shop\.kelvo:4:1, so the check cannot tell which declaration of the model Shop\.P is meant$"),
    ("model declared in two files moved", MODEL_TWICE, lambda d: T.moveModel(d, "Shop.P", "Shop.A"),
     r"already report SymbolAlreadyDefined \(P\) at \S*Shop/b\.kelvo:1:1, so the check cannot tell which "
     r"declaration of the model Shop\.P is meant$"),
    ("model declared in two files moved and renamed", MODEL_TWICE,
     lambda d: T.moveAndRenameModel(d, "Shop.P", "Shop.A", "Q"), r"already report SymbolAlreadyDefined \(P\) at "
     r"\S*Shop/b\.kelvo:1:1"),
    # A path naming a member a model declares is taken as that member, though
    # a document-level value in the namespace of the model's name shares it.
    ("attribute sharing its path with a document-level value", SHARED_PATH,
     lambda d: T.renameAttribute(d, "Shop.M.v", "h"), [("N", "k")],
     lambda d: T.renameAttribute(d, "Shop.M.h", "v")),
    ("method sharing its path with a document-level value", SHARED_PATH,
     lambda d: T.renameMethod(d, "Shop.M.f", "h"), [("N", "k")],
     lambda d: T.renameMethod(d, "Shop.M.h", "f")),
    ("document given twice", shop(CAPTURE),
     lambda d: T.renameAttribute(d + d, "Shop.Part.size", "width"), [("Car", "s")],
     lambda d: T.renameAttribute(d, "Shop.Part.width", "size")),
]
# Each bundle's dependency as its configuration writes it; Old asks for a
# version of Lib that Lib is not of.
DEPENDS = {"App": "Lib==1.0", "Mid": "Base==1.0", "Old": "Lib==2.0"}


def write_tree(root, files):
    bundles = {relative.split("/")[0] for relative in files}
    for bundle in bundles:
        deps = f'    dependencies: ["{DEPENDS[bundle]}"]\n' if bundle in DEPENDS else ""
        (root / bundle).mkdir(parents=True, exist_ok=True)
        (root / bundle / "config.kelvo").write_text(CONFIG.format(name=bundle, deps=deps))
    for relative, text in files.items():
        path = root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(text.encode())


def apply_ops(root, ops):
    """Applies the operations at the byte columns of the files as stored."""
    by_file = {}
    for op in ops:
        by_file.setdefault(op.source_id, []).append(op)
    for source_id, mine in by_file.items():
        text = pathlib.Path(source_id).read_bytes()
        starts = [0] + [i + 1 for i, byte in enumerate(text) if byte == 0x0A]
        for op in sorted(mine, key=lambda o: (o.from_line, o.from_column), reverse=True):
            start = starts[op.from_line - 1] + op.from_column - 1
            end = starts[op.end_line - 1] + op.end_column - 1
            text = text[:start] + op.new_content.encode() + text[end:]
        pathlib.Path(source_id).write_bytes(text)


def value(root, model, attribute):
    context = k.KelvoContext([str(root)])
    files = [p for p in root.rglob("*.kelvo") if p.name != "config.kelvo"
             and re.search(rf"^{model}( is [^:]*)?:", p.read_text(encoding="utf-8-sig"), re.M)]
    assert files, model
    loaded = k.loadModelFromFile(str(files[0]), model, context)
    assert loaded is not None, [(e.getErrorCode(), e.getSourceId(), e.getLine()) for e in context.getErrors()]
    return loaded.getDynamic(attribute).asReal()


def texts(root):
    return {p.relative_to(root).as_posix(): p.read_bytes() for p in sorted(root.rglob("*.kelvo"))}


@pytest.mark.parametrize("case", CASES, ids=[case[0] for case in CASES])
def test_operation_is_refused_or_keeps_the_meaning(tmp_path, case):
    _, files, forward, *expect = case
    root = tmp_path / "bundles"
    write_tree(root, files)
    original = Analysed(root)
    if isinstance(expect[0], str):
        with pytest.raises(RuntimeError, match=expect[0]):
            forward(original.documents)
        return
    values, inverse = expect
    assert original.errors == []
    before = {key: value(root, *key) for key in values}
    before_texts = texts(root)
    ops = forward(original.documents)
    assert len(ops) > 0
    del original
    apply_ops(root, ops)
    edited = Analysed(root)
    assert edited.errors == [], edited.errors
    assert {key: value(root, *key) for key in values} == before
    apply_ops(root, inverse(edited.documents))
    # The inverse may leave a reference written more qualified.
    assert all(same_up_to_qualification(before_texts[name], text) for name, text in texts(root).items())


@pytest.mark.parametrize("form", READ_FORMS)
@pytest.mark.parametrize("operation", READ_OPERATIONS)
def test_declaration_put_where_a_path_starts_is_refused_or_keeps_the_value(tmp_path, operation, form):
    run, moves = READ_OPERATIONS[operation]
    text = READ_FORMS[form]
    root = tmp_path / "bundles"
    write_tree(root, const_beside_namespace(text))
    original = Analysed(root)
    assert original.errors == []
    attribute = "d" if form == "type" else "a"
    applied_with_moves_keeps_the_value(root, original, run, moves, attribute)


def applied_with_moves_keeps_the_value(root, original, run, moves, attribute):
    """Applies the operation, moves the files as an editor does, and reloads: N keeps its value."""
    before = value(root, "N", attribute)
    apply_ops(root, run(original.documents))
    for old, new in moves.items():
        (root / new).parent.mkdir(parents=True, exist_ok=True)
        shutil.move(str(root / old), str(root / new))
    assert Analysed(root).errors == []
    assert value(root, "N", attribute) == before


# Accepted where what moves leaves its bundle: applied with the editor's file
# moves and reloaded, the value stays.
# Mid depends on Base, which holds no model file.
EMPTY_DEPENDENCY = {"Mid/q.kelvo": "const Q:\n    z is Real: 1\n", "Mid/n.kelvo": "N:\n    c is Q\n    a is Real: c.z\n",
                    "Base/readme.txt": ""}
LEAVING_BUNDLE = {
    "reader moved into the empty namespace": (NESTED_NAMESPACE["const model"][0],
                                              lambda d: T.moveModel(d, "App.A.B.N", ""),
                                              {"App/A/B/n.kelvo": "n.kelvo"}),
    "reader moved and renamed into the empty namespace": (NESTED_NAMESPACE["model"][0],
                                                          lambda d: T.moveAndRenameModel(d, "App.A.B.N", "", "N"),
                                                          {"App/A/B/n.kelvo": "n.kelvo"}),
    "namespace renamed to a new first name, read by a short name in its document": (
        {"App/A/B/n.kelvo": OWN_DOCUMENT}, lambda d: T.renameNamespace(d, "App.A", "Zed"),
        {"App/A/B/n.kelvo": "Zed/B/n.kelvo"}),
    "namespace renamed onto the empty namespace, read by a short name in its document": (
        {"App/A/B/n.kelvo": OWN_DOCUMENT}, lambda d: T.renameNamespace(d, "App.A", ""),
        {"App/A/B/n.kelvo": "B/n.kelvo"}),
    # A folder no configuration names is no bundle: its files see every
    # bundle, as those outside every bundle do.
    **{f"reader of a {kind} moved to a folder no configuration names": (
        NESTED_NAMESPACE[kind][0], lambda d: T.moveModel(d, "App.A.B.N", "Zed"), {"App/A/B/n.kelvo": "Zed/n.kelvo"})
       for kind in NESTED_NAMESPACE},
    "reader moved and renamed to a folder no configuration names": (
        NESTED_NAMESPACE["model"][0], lambda d: T.moveAndRenameModel(d, "App.A.B.N", "Zed.S", "N"),
        {"App/A/B/n.kelvo": "Zed/S/n.kelvo"}),
    "reader of its old bundle's model moved to a folder no configuration names": (
        {"Lib/Core/n.kelvo": "N:\n    p is Lib.Core.Q\n    a is Real: p.k\n", "Lib/Core/q.kelvo": "Q:\n    k is Real: 3\n"},
        lambda d: T.moveModel(d, "Lib.Core.N", "New"), {"Lib/Core/n.kelvo": "New/n.kelvo"}),
    "reader of its old bundle's const model by a short name moved to a folder no configuration names": (
        {"Lib/units.kelvo": "const Unit:\n    size is Real: 2\n", "Lib/n.kelvo": "N:\n    a is Real: Unit.size\n"},
        lambda d: T.moveModel(d, "Lib.N", "New"), {"Lib/n.kelvo": "New/n.kelvo"}),
    # A configured bundle that holds no model file yet is a bundle all the
    # same, seen by the bundles that depend on it.
    "const model moved into a configured bundle with no model file": (
        EMPTY_DEPENDENCY, lambda d: T.moveModel(d, "Mid.Q", "Base"), {"Mid/q.kelvo": "Base/q.kelvo"}),
    "const model moved into a namespace of a configured bundle with no model file": (
        EMPTY_DEPENDENCY, lambda d: T.moveModel(d, "Mid.Q", "Base.S"), {"Mid/q.kelvo": "Base/S/q.kelvo"}),
    "const model moved and renamed into a configured bundle with no model file": (
        EMPTY_DEPENDENCY, lambda d: T.moveAndRenameModel(d, "Mid.Q", "Base", "R"), {"Mid/q.kelvo": "Base/q.kelvo"}),
    "namespace renamed into a configured bundle with no model file": (
        {"Mid/A/q.kelvo": EMPTY_DEPENDENCY["Mid/q.kelvo"], "Mid/n.kelvo": "N:\n    c is A.Q\n    a is Real: c.z\n",
         "Base/readme.txt": ""},
        lambda d: T.renameNamespace(d, "Mid.A", "Base.A"), {"Mid/A/q.kelvo": "Base/A/q.kelvo"}),
}


@pytest.mark.parametrize("operation", LEAVING_BUNDLE)
def test_what_leaves_its_bundle_keeps_the_value(tmp_path, operation):
    files, run, moves = LEAVING_BUNDLE[operation]
    root = tmp_path / "bundles"
    write_tree(root, files)
    original = Analysed(root)
    assert original.errors == []
    applied_with_moves_keeps_the_value(root, original, run, moves, "a")


# A dotted name reads its first names as the longest start that names a
# const model or a document-level value; with none, as a member of the
# enclosing scope. Worlds with a const model or a document-level value
# named like the first name of a path: beside the bundle's own name, in
# the reader's namespace, and like the attribute the path starts with; the
# operations through every road that could change what that start reads.
# An accepted one is applied, its files moved as an editor moves them, and
# the world reloaded: the value stays. A refused one names the reference,
# what it names now and what it would name; the world its edits would leave,
# written out here, reloads with another value.
NEXT_TO_BUNDLE_CONST = {"App/d3.kelvo": "const App:\n    size is Real: 13\n",
                        "App/B/d5.kelvo": "const A:\n    size is Real: 15\n",
                        "App/A/d2.kelvo": "const K:\n    size is Real: 12\n",
                        "App/n0.kelvo": "N0:\n    a is Real: A.K.size + App.B.A.size\n"}
NEXT_TO_READER = {"App/Y/d0.kelvo": "const Lib:\n    size is Real: 10\n", "App/A/Y/d2.kelvo": "Y is Real: 52\n",
                  "App/A/Y/n0.kelvo": "N0:\n    a is Real: Y.Lib.size\n",
                  "App/Q/k.kelvo": "const K:\n    size is Real: 7\n"}
NEXT_TO_READER_CONST = {**NEXT_TO_READER, "App/A/Y/d2.kelvo": "const Y:\n    w is Real: 52\n"}
CAPTOR_HAS_THE_MEMBER = const_beside_namespace(READ_FORMS["value"] + "    c is Y.U\n    d is Real: c.size\n",
                                               **{"App/X/k.kelvo": "H:\n    size is Real: 55\n\nconst K:\n    U is H\n"})
ATTRIBUTE_START = {"App/Y/u.kelvo": "const U:\n    size is Real: 30\n", "App/Y/p.kelvo": "P:\n    size is Real: 0\n",
                   "App/X/k.kelvo": "const K:\n    size is Real: 3\n",
                   "App/X/n.kelvo": "N:\n    c is App.Y.U\n    d is Real: c.size\n",
                   "App/Q/c.kelvo": "const c:\n    size is Real: 4\n", "App/R/w.kelvo": "const W:\n    size is Real: 5\n",
                   "App/S/v.kelvo": "c is App.Y.P: {6}\n"}
CONST_C_IN_X = {"App/Q/c.kelvo": None, "App/X/c.kelvo": "const c:\n    size is Real: 4\n"}


def would_name(what, now):
    return (rf"^Cannot [^:]*: the reference at \S*App/X/n\.kelvo:3:16 would name {re.escape(what)} "
            rf"instead of {re.escape(now)}$")


# id: world, operation, files moved, the model and attribute read, and for a
# refusal its text and the files its edits would leave (None: removed).
PATH_STARTS = {
    "renameNamespace sorting after the bundle's const": (
        NEXT_TO_BUNDLE_CONST, lambda d: T.renameNamespace(d, "App.A", "App.Y"),
        {"App/A/d2.kelvo": "App/Y/d2.kelvo"}, ("N0", "a"), None),
    "moveModel to the same place": (
        NEXT_TO_BUNDLE_CONST, lambda d: T.moveModel(d, "App.A.K", "App.Y"),
        {"App/A/d2.kelvo": "App/Y/d2.kelvo"}, ("N0", "a"), None),
    "moveModel of the bundle's const": (
        NEXT_TO_BUNDLE_CONST, lambda d: T.moveModel(d, "App.App", "App.Z"),
        {"App/d3.kelvo": "App/Z/d3.kelvo"}, ("N0", "a"), None),
    "renameModel of the bundle's const": (
        NEXT_TO_BUNDLE_CONST, lambda d: T.renameModel(d, "App.App", "Z"), {}, ("N0", "a"), None),
    "renameNamespace into the reader's namespace, beside a value": (
        NEXT_TO_READER, lambda d: T.renameNamespace(d, "App.Y", "App.A.Y"),
        {"App/Y/d0.kelvo": "App/A/Y/d0.kelvo"}, ("N0", "a"), None),
    "renameNamespace into the reader's namespace, beside a const": (
        NEXT_TO_READER_CONST, lambda d: T.renameNamespace(d, "App.Y", "App.A.Y"),
        {"App/Y/d0.kelvo": "App/A/Y/d0.kelvo"}, ("N0", "a"), None),
    "moveModel into the reader's namespace, beside a value": (
        NEXT_TO_READER, lambda d: T.moveModel(d, "App.Y.Lib", "App.A.Y"),
        {"App/Y/d0.kelvo": "App/A/Y/d0.kelvo"}, ("N0", "a"), None),
    "renameNamespace beside the reader's namespace": (
        NEXT_TO_READER, lambda d: T.renameNamespace(d, "App.Y", "App.A.Z"),
        {"App/Y/d0.kelvo": "App/A/Z/d0.kelvo"}, ("N0", "a"), None),
    "moveAndRenameModel into the namespace of the value's name": (
        NEXT_TO_READER_CONST, lambda d: T.moveAndRenameModel(d, "App.Q.K", "App.A.Y.Y", "Lib"),
        {"App/Q/k.kelvo": "App/A/Y/Y/k.kelvo"}, ("N0", "a"), None),
    "renameModel onto the start's name, the captor having the member": (
        CAPTOR_HAS_THE_MEMBER, lambda d: T.renameModel(d, "App.X.K", "Y"), {}, ("N", "a"), None),
    "renameAttribute onto a namespace's name": (
        ATTRIBUTE_START, lambda d: T.renameAttribute(d, "App.X.N.c", "Y"), {}, ("N", "d"), None),
    "renameModel onto the attribute's name": (
        ATTRIBUTE_START, lambda d: T.renameModel(d, "App.X.K", "c"), {}, ("N", "d"),
        (would_name("the const model App.X.c", "the attribute App.X.N.c"),
         {"App/X/k.kelvo": "const c:\n    size is Real: 3\n"})),
    "moveModel beside the attribute": (
        ATTRIBUTE_START, lambda d: T.moveModel(d, "App.Q.c", "App.X"), {}, ("N", "d"),
        (would_name("the const model App.X.c", "the attribute App.X.N.c"), CONST_C_IN_X)),
    "moveAndRenameModel beside the attribute": (
        ATTRIBUTE_START, lambda d: T.moveAndRenameModel(d, "App.R.W", "App.X", "c"), {}, ("N", "d"),
        (would_name("the const model App.X.c", "the attribute App.X.N.c"),
         {"App/R/w.kelvo": None, "App/X/w.kelvo": "const c:\n    size is Real: 5\n"})),
    "renameNamespace of a const beside the attribute": (
        ATTRIBUTE_START, lambda d: T.renameNamespace(d, "App.Q", "App.X"), {}, ("N", "d"),
        (would_name("the const model App.X.c", "the attribute App.X.N.c"), CONST_C_IN_X)),
    "renameNamespace of a value beside the attribute": (
        ATTRIBUTE_START, lambda d: T.renameNamespace(d, "App.S", "App.X"), {}, ("N", "d"),
        (would_name("the document-level value App.X.c", "the attribute App.X.N.c"),
         {"App/S/v.kelvo": None, "App/X/v.kelvo": "c is App.Y.P: {6}\n"})),
    "renameAttribute onto a const's name": (
        ATTRIBUTE_START, lambda d: T.renameAttribute(d, "App.X.N.c", "K"), {}, ("N", "d"),
        (would_name("the const model App.X.K", "the attribute App.X.N.c"),
         {"App/X/n.kelvo": "N:\n    K is App.Y.U\n    d is Real: K.size\n"})),
}


def reread(root, model, attribute):
    """The attribute's value after a fresh load; None when it has none."""
    context = k.KelvoContext([str(root)])
    files = [p for p in root.rglob("*.kelvo") if p.name != "config.kelvo"
             and re.search(rf"^{model}( is [^:]*)?:", p.read_text(encoding="utf-8-sig"), re.M)]
    loaded = k.loadModelFromFile(str(files[0]), model, context)
    read = loaded.getDynamic(attribute) if loaded is not None else None
    return None if read is None or read.isUndefined() else read.asReal()


@pytest.mark.parametrize("case", PATH_STARTS)
def test_what_a_path_start_reads_is_kept_or_the_operation_refused(tmp_path, case):
    files, run, moves, (model, attribute), refusal = PATH_STARTS[case]
    root = tmp_path / "bundles"
    write_tree(root, files)
    original = Analysed(root)
    assert original.errors == []
    before = reread(root, model, attribute)
    assert before is not None
    if refusal:
        reason, left = refusal
        with pytest.raises(RuntimeError, match=reason):
            run(original.documents)
        del original
        for relative, text in left.items():
            if text is None:
                (root / relative).unlink()
            else:
                (root / relative).parent.mkdir(parents=True, exist_ok=True)
                (root / relative).write_text(text)
        assert Analysed(root).errors == []
        assert reread(root, model, attribute) not in (None, before)
        return
    ops = run(original.documents)
    del original
    apply_ops(root, ops)
    for old, new in moves.items():
        (root / new).parent.mkdir(parents=True, exist_ok=True)
        shutil.move(str(root / old), str(root / new))
    assert Analysed(root).errors == []
    assert reread(root, model, attribute) == before


# A world where blocks and a trait share names with the type's members, and
# a model in a folder: every operation onto the name (and place) it has.
OWN_NAME = {"Shop/s.kelvo": "trait T:\n    k is Real: 1\n    fn f() -> Real\n\nP:\n    with T\n    j is Real: 2\n"
                            "    fn g() -> Real\n\nM:\n    p is P:\n        a is Real: 7\n    p.j is Real: 3\n"
                            "    s is Real: p.j + p.a\n",
            "Shop/A/q.kelvo": "Q:\n    z is Real: 1\n\nU:\n    q is Q\n"}
OWN_NAME_OPERATIONS = {
    "attribute a dotted line declares again": lambda d: T.renameAttribute(d, "Shop.M.p.j", "j"),
    "attribute a block declares again": lambda d: T.renameAttribute(d, "Shop.P.j", "j"),
    "attribute a block adds": lambda d: T.renameAttribute(d, "Shop.M.p.a", "a"),
    "trait attribute": lambda d: T.renameAttribute(d, "Shop.T.k", "k"),
    "method": lambda d: T.renameMethod(d, "Shop.P.g", "g"),
    "trait method": lambda d: T.renameMethod(d, "Shop.T.f", "f"),
    "model": lambda d: T.renameModel(d, "Shop.P", "P"),
    "model in a folder": lambda d: T.renameModel(d, "Shop.A.Q", "Q"),
    "namespace": lambda d: T.renameNamespace(d, "Shop.A", "Shop.A"),
    "model moved to its own namespace": lambda d: T.moveModel(d, "Shop.A.Q", "Shop.A"),
    "model moved and renamed to its own place and name": lambda d: T.moveAndRenameModel(d, "Shop.A.Q", "Shop.A", "Q"),
    "name written in backticks": lambda d: T.renameAttribute(d, "Shop.M.`p`.j", "`j`"),
}


@pytest.mark.parametrize("operation", OWN_NAME_OPERATIONS)
def test_operation_onto_the_name_it_has_is_accepted_with_no_edits(tmp_path, operation):
    root = tmp_path / "bundles"
    write_tree(root, OWN_NAME)
    loaded = Analysed(root)
    assert loaded.errors == []
    assert list(OWN_NAME_OPERATIONS[operation](loaded.documents)) == []


# A path that names a declaration of another kind than the operation works
# on is refused, saying what it names; one that names nothing has no edits.
OTHER_KIND = dict(OWN_NAME, **{"Shop/R/v.kelvo": "Y is Real: 4\n"})
VALUE_NAMED = r"the path Shop\.R\.Y names the document-level value Shop\.R\.Y declared at \S*Shop/R/v\.kelvo:1:1, and no "
OTHER_KIND_REFUSED = {
    "model renamed": (lambda d: T.renameModel(d, "Shop.R.Y", "Z"), VALUE_NAMED + "model"),
    "model moved": (lambda d: T.moveModel(d, "Shop.R.Y", "Shop"), VALUE_NAMED + "model"),
    "model moved and renamed": (lambda d: T.moveAndRenameModel(d, "Shop.R.Y", "Shop", "Z"), VALUE_NAMED + "model"),
    "attribute renamed": (lambda d: T.renameAttribute(d, "Shop.R.Y", "Z"), VALUE_NAMED + "attribute of a model"),
    "attribute renamed, a method named": (
        lambda d: T.renameAttribute(d, "Shop.P.g", "h"),
        r"the path Shop\.P\.g names the method Shop\.P\.g declared at \S*Shop/s\.kelvo:8:8, and no attribute of a model"),
    "method renamed, an attribute named": (
        lambda d: T.renameMethod(d, "Shop.M.s", "h"),
        r"the path Shop\.M\.s names the attribute Shop\.M\.s declared at \S*Shop/s\.kelvo:14:5, and no method"),
    "method renamed through an attribute, the type's own method": (
        lambda d: T.renameMethod(d, "Shop.M.p.g", "h"),
        r"no model declares the method Shop\.M\.p\.g: the path goes through the attribute Shop\.M\.p declared at "
        r"\S*Shop/s\.kelvo:11:5, and a method is renamed by the path of the model that declares it$"),
    "method renamed through an attribute of a built-in type": (
        lambda d: T.renameMethod(d, "Shop.A.Q.z.w", "h"),
        r"no model declares the method Shop\.A\.Q\.z\.w: the path goes through the attribute Shop\.A\.Q\.z declared "
        r"at \S*Shop/A/q\.kelvo:2:5, and a method"),
    # Every operation told of every other kind its path may name.
    **{f"{operation} of {'an' if kind[0] in 'aeiou' else 'a'} {kind}": (run, rf"the path {re.escape(path)} names the {kind} {re.escape(path)} declared at "
                                         rf"\S*Shop/{place}, and no {wanted}")
       for operation, wanted, run_of in [
           ("model renamed", "model", lambda p: lambda d: T.renameModel(d, p, "Z")),
           ("model moved", "model", lambda p: lambda d: T.moveModel(d, p, "Shop")),
           ("model moved and renamed", "model", lambda p: lambda d: T.moveAndRenameModel(d, p, "Shop", "Z")),
           ("attribute renamed", "attribute of a model", lambda p: lambda d: T.renameAttribute(d, p, "z2")),
           ("method renamed", "method", lambda p: lambda d: T.renameMethod(d, p, "z2"))]
       for kind, path, place in [("model", "Shop.A.Q", r"A/q\.kelvo:1:1"), ("attribute", "Shop.A.U.q", r"A/q\.kelvo:5:5"),
                                 ("method", "Shop.P.g", r"s\.kelvo:8:8"),
                                 ("document-level value", "Shop.R.Y", r"R/v\.kelvo:1:1")]
       if not wanted.startswith(kind) for run in [run_of(path)]},
    **{f"{operation} of an attribute reached through an attribute": (
        run, r"the path Shop\.A\.U\.q\.z names the attribute Shop\.A\.Q\.z declared at \S*Shop/A/q\.kelvo:2:5, "
             r"reached through the attribute Shop\.A\.U\.q declared at \S*Shop/A/q\.kelvo:5:5, and no " + wanted)
       for operation, wanted, run in [
           ("model renamed", "model", lambda d: T.renameModel(d, "Shop.A.U.q.z", "Z")),
           ("model moved", "model", lambda d: T.moveModel(d, "Shop.A.U.q.z", "Shop")),
           ("attribute renamed", "attribute of a model", lambda d: T.renameAttribute(d, "Shop.A.U.q.z", "h"))]},
}
NAMES_NOTHING = {
    "attribute": lambda d: T.renameAttribute(d, "Shop.P.nope", "zz"),
    "method": lambda d: T.renameMethod(d, "Shop.P.nope", "zz"),
    "method past a member that is not there": lambda d: T.renameMethod(d, "Shop.P.nope.g", "zz"),
    "attribute past a member that is not there": lambda d: T.renameAttribute(d, "Shop.A.U.q.nope", "zz"),
    "model past a member that is not there": lambda d: T.moveModel(d, "Shop.A.U.nope.z", "Shop"),
    "model moved": lambda d: T.moveModel(d, "Shop.Nope", "Shop.A"),
    "model renamed from the empty name": lambda d: T.renameModel(d, "", "Zz"),
    "namespace": lambda d: T.renameNamespace(d, "Shop.Nope", "Shop.B"),
    "attribute past an attribute whose type takes on other members": lambda d: T.renameAttribute(d, "Shop.H.e.nope",
                                                                                                 "zz"),
    "model past a parameter a model takes on": lambda d: T.moveModel(d, "Shop.F.v.zz", "Shop"),
    "model past a taken-on method with no such parameter": lambda d: T.renameModel(d, "Shop.F.f.a", "Zz"),
    "namespace past a taken-on parameter reached through an attribute": lambda d: T.renameNamespace(
        d, "Shop.H.f.v.zz", "Shop.B"),
}


# A member a model takes on from a base or a trait, a method's parameter, a
# namespace, and a member reached through an array-typed attribute: each is
# refused by every operation that does not work on it, naming what the path
# names and where; a path of no namespace given for a namespace is refused
# naming the declaration it names.
NAMED_ELSEWHERE_FILES = dict(OTHER_KIND, **{
    "Shop/e.kelvo": "E is P:\n    w is Real: 2\n\nN:\n    arr is P[]\n    fn f(a: Real) -> Real\n",
    "Shop/h.kelvo": "trait V:\n    fn v(b: Real) -> Real\n\nF is E:\n    with V\n\nG is N:\n    x is Real: 1\n\nH:\n"
                    "    e is E\n    es is E[]\n    f is F\n",
    # Lines that only give a value to a member taken on (`j: 3`) declare nothing.
    "Shop/o.kelvo": "trait TV is T:\n    k: 5\n\nKT:\n    with TV\n\nO is E:\n    j: 3\n    k: 4\n    w: 6\n\n"
                    "Z:\n    o is O\n    os is O[]\n\nW1 is KT:\n    n is Real: 1\n    fn h(c: Real) -> Real\n\n"
                    "wv is W1: {2}\n"})

NAMED_ELSEWHERE_OPERATIONS = [
    ("model renamed", "model", lambda p: lambda d: T.renameModel(d, p, "Z")),
    ("model moved", "model", lambda p: lambda d: T.moveModel(d, p, "Shop.K")),
    ("model moved and renamed", "model", lambda p: lambda d: T.moveAndRenameModel(d, p, "Shop", "Z")),
    ("attribute renamed", "attribute of a model", lambda p: lambda d: T.renameAttribute(d, p, "z2")),
    ("method renamed", "method", lambda p: lambda d: T.renameMethod(d, p, "z2")),
    ("namespace renamed", "namespace", lambda p: lambda d: T.renameNamespace(d, p, "Shop.K")),
]
TAKEN_ON = r", which the {taker} takes on from the {giver}, and no {{wanted}} declared there: a member is renamed by"
NAMED_ELSEWHERE_PATHS = [
    ("attribute of a trait", "Shop.P.k", r"the attribute Shop\.T\.k declared at \S*Shop/s\.kelvo:2:5" +
     TAKEN_ON.format(taker=r"model Shop\.P", giver=r"trait Shop\.T")),
    ("method of a trait", "Shop.P.f", r"the method Shop\.T\.f declared at \S*Shop/s\.kelvo:3:8" +
     TAKEN_ON.format(taker=r"model Shop\.P", giver=r"trait Shop\.T")),
    ("attribute of a base", "Shop.E.j", r"the attribute Shop\.P\.j declared at \S*Shop/s\.kelvo:7:5" +
     TAKEN_ON.format(taker=r"model Shop\.E", giver=r"model Shop\.P")),
    ("method of a base", "Shop.E.g", r"the method Shop\.P\.g declared at \S*Shop/s\.kelvo:8:8" +
     TAKEN_ON.format(taker=r"model Shop\.E", giver=r"model Shop\.P")),
    ("attribute of a trait of a base", "Shop.E.k", r"the attribute Shop\.T\.k declared at \S*Shop/s\.kelvo:2:5" +
     TAKEN_ON.format(taker=r"model Shop\.E", giver=r"trait Shop\.T")),
    ("parameter", "Shop.N.f.a", r"the parameter a of the method Shop\.N\.f, declared at \S*Shop/e\.kelvo:6:10, and no "
     r"{wanted}: the operation would change nothing"),
    ("namespace", "Shop.R", r"the namespace Shop\.R, which holds the document-level value Shop\.R\.Y declared at "
     r"\S*Shop/R/v\.kelvo:1:1, and no {wanted}: the operation would change nothing"),
    ("bundle", "Shop", r"the namespace Shop, which holds the \S+ [^ ,]+ declared at \S*Shop/\S+\.kelvo:\d+:\d+, and "
     r"no {wanted}: the operation would change nothing"),
    ("attribute through an array-typed attribute", "Shop.N.arr.j",
     r"the attribute Shop\.P\.j declared at \S*Shop/s\.kelvo:7:5, reached through the attribute Shop\.N\.arr "
     r"declared at \S*Shop/e\.kelvo:5:5, and no {wanted}: a member is renamed by"),
    ("method through an array-typed attribute", "Shop.N.arr.g",
     r"the method Shop\.P\.g declared at \S*Shop/s\.kelvo:8:8, reached through the attribute Shop\.N\.arr "
     r"declared at \S*Shop/e\.kelvo:5:5, and no {wanted}: a member is renamed by"),
    # A taken-on member that a line of the model or trait only gives a value,
    # by the path of that model or trait, or through an attribute of its type.
    *[(f"{kind} given a value by {taker}", path, rf"the attribute {member} declared at \S*Shop/{place}" +
       TAKEN_ON.format(taker=taker.replace(".", r"\."), giver=giver.replace(".", r"\.")))
      for kind, path, member, place, taker, giver in [
          ("attribute of a base", "Shop.O.j", r"Shop\.P\.j", r"s\.kelvo:7:5", "model Shop.O", "model Shop.P"),
          ("attribute of a base's base", "Shop.O.w", r"Shop\.E\.w", r"e\.kelvo:2:5", "model Shop.O", "model Shop.E"),
          ("attribute of a trait of a base", "Shop.O.k", r"Shop\.T\.k", r"s\.kelvo:2:5", "model Shop.O", "trait Shop.T"),
          ("attribute of a trait", "Shop.TV.k", r"Shop\.T\.k", r"s\.kelvo:2:5", "trait Shop.TV", "trait Shop.T"),
          ("attribute of a trait's trait", "Shop.KT.k", r"Shop\.T\.k", r"s\.kelvo:2:5", "model Shop.KT",
           "trait Shop.T")]],
    *[(f"attribute given a value by the type of {through}", path, rf"the attribute {member} declared at "
       rf"\S*Shop/s\.kelvo:{line}:5, reached through the attribute {re.escape(path.rsplit('.', 1)[0])} declared at "
       rf"\S*Shop/o\.kelvo:{at}:5, and no {{wanted}}: a member is renamed by")
      for through, path, member, line, at in [("an attribute", "Shop.Z.o.k", r"Shop\.T\.k", 2, 13),
                                              ("an array-typed attribute", "Shop.Z.os.j", r"Shop\.P\.j", 7, 14)]],
    # Members of the model type of a document-level value, reached through it.
    *[(f"{kind} through a document-level value", path, rf"the {member} declared at \S*Shop/{place}, reached "
       r"through the document-level value Shop\.wv declared at \S*Shop/o\.kelvo:20:1, and no {wanted}: a member is "
       r"renamed by")
      for kind, path, member, place in [("attribute", "Shop.wv.n", r"attribute Shop\.W1\.n", r"o\.kelvo:17:5"),
                                        ("method", "Shop.wv.h", r"method Shop\.W1\.h", r"o\.kelvo:18:8"),
                                        ("attribute of a trait", "Shop.wv.k", r"attribute Shop\.T\.k", r"s\.kelvo:2:5")]],
    ("parameter of a method through a document-level value", "Shop.wv.h.c",
     r"the parameter c of the method Shop\.W1\.h, declared at \S*Shop/o\.kelvo:18:10, and no {wanted}: the "
     r"operation would change nothing"),
    # What a model takes on, reached through an attribute (plain or array-typed) whose type takes it on.
    *[(f"{kind} through {through}", path, rf"the {member} declared at \S*Shop/{place}, reached through the "
       rf"attribute {re.escape(path.rsplit('.', 1)[0])} declared at \S*Shop/h\.kelvo:{line}:5, and no {{wanted}}: "
       r"a member is renamed by")
      for kind, through, path, member, place, line in [
          ("attribute of a base", "an attribute", "Shop.H.e.j", r"attribute Shop\.P\.j", r"s\.kelvo:7:5", 11),
          ("attribute of a trait of a base", "an attribute", "Shop.H.e.k", r"attribute Shop\.T\.k",
           r"s\.kelvo:2:5", 11),
          ("attribute of a trait of a base", "an array-typed attribute", "Shop.H.es.k", r"attribute Shop\.T\.k",
           r"s\.kelvo:2:5", 12),
          ("method of a base", "an attribute", "Shop.H.e.g", r"method Shop\.P\.g", r"s\.kelvo:8:8", 11),
          ("attribute of a base of a base", "an attribute", "Shop.H.f.w", r"attribute Shop\.E\.w", r"e\.kelvo:2:5", 13),
          ("method of a trait of a base", "an attribute", "Shop.H.f.f", r"method Shop\.T\.f", r"s\.kelvo:3:8", 13)]],
    # A parameter of a method a model takes on, by the model's path or through an attribute.
    *[(f"parameter of a method of {giver}{road}", path, rf"the parameter {path[-1]} of the method {method}, declared "
       rf"at \S*Shop/{place}, and no {{wanted}}: the operation would change nothing")
      for giver, road, path, method, place in [
          ("a trait", "", "Shop.F.v.b", r"Shop\.V\.v", r"h\.kelvo:2:10"),
          ("a base", "", "Shop.G.f.a", r"Shop\.N\.f", r"e\.kelvo:6:10"),
          ("a trait", " through an attribute", "Shop.H.f.v.b", r"Shop\.V\.v", r"h\.kelvo:2:10")]],
    *[(f"{kind} {path}, given for a namespace", path, rf"the {kind} {re.escape(path)} declared at \S*Shop/{place}, "
       r"and no {wanted}: the operation would change nothing")
      for kind, path, place in [("model", "Shop.P", r"s\.kelvo:5:1"), ("model", "Shop.A.Q", r"A/q\.kelvo:1:1"),
                                ("trait", "Shop.T", r"s\.kelvo:1:7"), ("attribute", "Shop.M.s", r"s\.kelvo:14:5"),
                                ("method", "Shop.P.g", r"s\.kelvo:8:8"),
                                ("document-level value", "Shop.R.Y", r"R/v\.kelvo:1:1")]],
]
# Renaming a method by a path through an attribute tells it in its own words.
THROUGH_FOR_A_METHOD = (r"no model declares the method {path}: the path goes through the attribute {through} "
                        r"declared at \S*Shop/{place}, and a method is renamed by")
THROUGH = {"Shop.N.arr": r"e\.kelvo:5:5", "Shop.H.e": r"h\.kelvo:11:5", "Shop.H.es": r"h\.kelvo:12:5",
           "Shop.H.f": r"h\.kelvo:13:5", "Shop.Z.o": r"o\.kelvo:13:5", "Shop.Z.os": r"o\.kelvo:14:5"}


def named_elsewhere_reason(wanted, path, reason):
    through = next((start for start in THROUGH if path.startswith(start + ".")), None)
    if wanted == "method" and through:
        return THROUGH_FOR_A_METHOD.format(path=re.escape(path), through=re.escape(through), place=THROUGH[through])
    return r"the path [^ ]+ names " + reason.format(wanted=wanted)


NAMED_ELSEWHERE = {
    f"{operation}, {kind}": (run_of(path), named_elsewhere_reason(wanted, path, reason))
    for operation, wanted, run_of in NAMED_ELSEWHERE_OPERATIONS
    for kind, path, reason in NAMED_ELSEWHERE_PATHS
    # A namespace is what renameNamespace works on; the other operations are
    # told of the declarations it is given in their place elsewhere.
    if (kind not in ("namespace", "bundle") if wanted == "namespace" else not kind.endswith("given for a namespace"))
}


ANOTHER_KIND = {**{case: (OTHER_KIND, *row) for case, row in OTHER_KIND_REFUSED.items()},
                **{case: (NAMED_ELSEWHERE_FILES, *row) for case, row in NAMED_ELSEWHERE.items()}}


@pytest.mark.parametrize("operation", ANOTHER_KIND)
def test_path_naming_another_kind_is_refused(tmp_path, operation):
    files, run, reason = ANOTHER_KIND[operation]
    root = tmp_path / "bundles"
    write_tree(root, files)
    loaded = Analysed(root)
    assert loaded.errors == []
    with pytest.raises(RuntimeError, match=r"^Cannot [^:]*: " + reason):
        run(loaded.documents)


@pytest.mark.parametrize("operation", NAMES_NOTHING)
def test_path_naming_nothing_has_no_edits(tmp_path, operation):
    root = tmp_path / "bundles"
    write_tree(root, NAMED_ELSEWHERE_FILES)
    loaded = Analysed(root)
    assert list(NAMES_NOTHING[operation](loaded.documents)) == []


# A model declared twice put where it is under its own name: no edits,
# whichever declaration is meant.
@pytest.mark.parametrize("operation", [lambda d: T.renameModel(d, "Shop.P", "P"),
                                       lambda d: T.moveModel(d, "Shop.P", "Shop"),
                                       lambda d: T.moveAndRenameModel(d, "Shop.P", "Shop", "P")],
                         ids=["renamed", "moved", "moved and renamed"])
def test_model_declared_twice_onto_its_own_place_has_no_edits(tmp_path, operation):
    root = tmp_path / "bundles"
    write_tree(root, MODEL_TWICE)
    loaded = Analysed(root)
    assert loaded.errors != []
    assert list(operation(loaded.documents)) == []


def test_byte_order_mark_is_in_front_of_the_first_line(tmp_path):
    root = tmp_path / "bundles"
    write_tree(root, shop(BOM + CAPTURE))
    loaded = Analysed(root)
    ops = T.renameModel(loaded.documents, "Shop.Unit", "One")
    apply_ops(root, ops)
    assert (root / "Shop" / "shop.kelvo").read_bytes().startswith((BOM + "const One:\n").encode())


# A file changed on disk after the analysis: the edits stand on the analysed
# text, so they are refused where the file first differs (a character of
# many bytes changed in its last byte at the column where it starts), also
# after the same operation was answered (and its answer kept) before the
# change, and also when the change keeps the file's size and modification
# time; the file analysed again in a new context is accepted. The file
# changed is the declaring one, or a reader in another folder that starts
# with a byte-order mark. Each ends with a comment of characters of two,
# three and four bytes.
WIDE_COMMENT = "# \u00e9 \u20ac \U0001d11e\n"
CHANGED_ON_DISK = {
    "line put in front": (lambda text: "# note\n" + text, {"shop": "1:1", "reader": "1:1"}),
    "last digit changed in place": (lambda text: text[::-1].replace("\n2", "\n3", 1)[::-1],
                                    {"shop": "6:28", "reader": "3:25"}),
    "character of two bytes changed in its last byte": (lambda text: text.replace("\u00e9", "\u00e8"),
                                                        {"shop": "12:3", "reader": "4:3"}),
    "character of three bytes changed in its last byte": (lambda text: text.replace("\u20ac", "\u20ad"),
                                                          {"shop": "12:6", "reader": "4:6"}),
    "character of four bytes changed in its last byte": (lambda text: text.replace("\U0001d11e", "\U0001d11f"),
                                                         {"shop": "12:10", "reader": "4:10"}),
    "file removed": (None, None),
}
CHANGED_FILES = {"shop": ("Shop/shop.kelvo", CAPTURE + WIDE_COMMENT),
                 "reader": ("Shop/Extra/reader.kelvo",
                            BOM + "Reader:\n    p is Shop.Part\n    s is Real: p.size * 2\n" + WIDE_COMMENT)}
CHANGED_OPERATIONS = {
    "renameAttribute": lambda d: T.renameAttribute(d, "Shop.Part.size", "width"),
    "renameModel": lambda d: T.renameModel(d, "Shop.Part", "Piece"),
    "moveModel": lambda d: T.moveModel(d, "Shop.Part", "Shop.Sub"),
}


@pytest.mark.parametrize("changed", CHANGED_FILES)
@pytest.mark.parametrize("operation", CHANGED_OPERATIONS)
@pytest.mark.parametrize("change", CHANGED_ON_DISK)
def test_file_changed_on_disk_after_the_analysis_is_refused(tmp_path, change, operation, changed):
    root = tmp_path / "bundles"
    write_tree(root, dict(CHANGED_FILES.values()))
    loaded = Analysed(root)
    run = CHANGED_OPERATIONS[operation]
    relative, _ = CHANGED_FILES[changed]
    path = root / relative
    assert any(op.source_id == str(path) for op in run(loaded.documents))
    edit, places = CHANGED_ON_DISK[change]
    if edit is None:
        path.unlink()
        refusal = rf"{re.escape(path.name)} cannot be read any more"
    else:
        stamp = path.stat()
        path.write_bytes(edit(path.read_text(encoding="utf-8-sig")).encode("utf-8-sig" if changed == "reader" else "utf-8"))
        os.utime(path, ns=(stamp.st_atime_ns, stamp.st_mtime_ns))
        refusal = (rf"{re.escape(path.name)}:{places[changed]} differs from the text the file was analysed with, "
                   r"on which the edits stand: the file changed on disk since the analysis; analyse it again in a new "
                   r"context$")
    with pytest.raises(RuntimeError, match=refusal):
        run(loaded.documents)
    if edit is not None:
        again = Analysed(root)
        assert any(op.source_id == str(path) for op in run(again.documents))


def test_delete_line_follows_the_rename(tmp_path):
    root = tmp_path / "bundles"
    write_tree(root, shop(DELETE))
    loaded = Analysed(root)
    apply_ops(root, T.renameAttribute(loaded.documents, "Shop.Base.size", "width"))
    assert "    delete width\n" in (root / "Shop" / "shop.kelvo").read_text()


def test_old_name_in_backticks_gives_the_plain_form_edits(tmp_path):
    root = tmp_path / "bundles"
    write_tree(root, shop("`my part`:\n    `my size` is Real: 2\n\nCar:\n    p is `my part`\n    s is Real: p.`my size`\n"))
    loaded = Analysed(root)
    documents = loaded.documents
    as_tuples = lambda ops: [(o.from_line, o.from_column, o.end_line, o.end_column, o.new_content) for o in ops]
    for quoted, plain, run in [("Shop.`my part`", "Shop.my part", lambda d, n: T.renameModel(d, n, "Piece")),
                               ("Shop.`my part`.`my size`", "Shop.my part.my size",
                                lambda d, n: T.renameAttribute(d, n, "width"))]:
        expected = as_tuples(run(documents, plain))
        assert expected and as_tuples(run(documents, quoted)) == expected


def test_documents_without_an_analysis_are_refused(tmp_path):
    root = tmp_path / "bundles"
    write_tree(root, shop(CAPTURE))
    first, second = Analysed(root), Analysed(root)
    with pytest.raises(RuntimeError, match="different analyses"):
        T.renameModel([first.documents[0], second.documents[0]], "Shop.Part", "Piece")
    documents = first.documents
    first.context.release()
    for run in [lambda: T.renameModel(documents, "Shop.Part", "Piece"),
                lambda: T.renameAttribute(documents, "Shop.Part.size", "width")]:
        with pytest.raises(RuntimeError, match="released"):
            run()


# The roads by which the type of a held attribute has a trait's attribute k
# and method f (the trait files' text, the type's text), and the forms of a
# block that adds the attribute a on top of that type (the text, where a stands).
TAKES_ON = {
    "the type": ("trait T:\n    k is Real: 1\n    fn f() -> Real\n", "P:\n    with T\n"),
    "the type's base": ("trait T:\n    k is Real: 1\n    fn f() -> Real\n\nB:\n    with T\n", "P is B:\n    x is Real: 0\n"),
    "a trait extending the type's trait":
        ("trait T:\n    k is Real: 1\n    fn f() -> Real\n\ntrait H is T:\n    k: 2\n", "P:\n    with H\n"),
}
ADDS = {
    "nested block": ("M:\n    p is {type}:\n        a is Real: 7\n", 3, 9),
    "dotted line": ("M:\n    p is {type}\n    p.a is Real: 7\n", 3, 7),
    "separate block": ("M:\n    p is {type}\n    p:\n        a is Real: 7\n", 4, 9),
}


@pytest.mark.parametrize("layout", ["one file", "two bundles"])
@pytest.mark.parametrize("adds", ADDS)
@pytest.mark.parametrize("takes_on", TAKES_ON)
def test_member_a_block_adds_clashes_with_a_trait_member_of_its_type(tmp_path, takes_on, adds, layout):
    traits, type_text = TAKES_ON[takes_on]
    block, line, column = ADDS[adds]
    if layout == "one file":
        lib = app = "Shop"
        head = traits + "\n" + type_text + "\n"
        files = shop(head + block.format(type="P"))
        t_at, m_at, line = r"\S*shop\.kelvo:", r"\S*shop\.kelvo:", line + head.count("\n")
    else:
        lib, app = "Lib", "App"
        files = {"Lib/t.kelvo": traits, "Lib/p.kelvo": type_text, "App/m.kelvo": block.format(type="Lib.P")}
        t_at, m_at = r"\S*Lib/t\.kelvo:", r"\S*App/m\.kelvo:"
    # Each declaration as a refusal names it, and where it stands.
    added = (rf"the attribute {app}\.M\.p\.a", rf"{m_at}{line}:{column}")
    trait_attribute = (rf"the attribute {lib}\.T\.k", rf"{t_at}2:5")
    trait_method = (rf"the method {lib}\.T\.f", rf"{t_at}3:8")
    refused_as_clashes(tmp_path / "bundles", files, [
        (T.renameAttribute, f"{app}.M.p.a", "k", added, trait_attribute),
        (T.renameAttribute, f"{lib}.T.k", "a", trait_attribute, added),
        (T.renameAttribute, f"{app}.M.p.a", "f", added, trait_method),
        (T.renameMethod, f"{lib}.T.f", "a", trait_method, added),
    ])


def refused_as_clashes(root, files, refusals):
    """Writes the files and checks each (operation, old, new, renamed, named) is
    refused naming the two declarations, as (description, place) patterns;
    returns the analysed world."""
    write_tree(root, files)
    loaded = Analysed(root)
    assert loaded.errors == []
    for run, old, new, (renamed, renamed_at), (named, named_at) in refusals:
        reason = (rf"^Cannot rename {re.escape(old)} to {new}: {renamed} at {renamed_at} would take the name of "
                  rf"{named} declared at {named_at}$")
        with pytest.raises(RuntimeError, match=reason):
            run(loaded.documents, old, new)
    return loaded


# The roads by which a middle model adds to the block of an attribute that
# another model's line adds to as well: the type and the model declaring
# the attribute with the middle model (the base library's text), and the
# model adding the other member (its text, with the type prefix where
# `{lib}` stands): the member that model adds and the middle one's, as
# (path, line, column) in each one's file.
MIDDLE_LIB = "P:\n    k is Real: 1\n    fn f() -> Real\n\nM:\n    p is P\n\n{middle} is M:\n    p.b is Real: 2\n"
MIDDLE_ROADS = {
    "a middle model of the extends chain": (
        "D2", "D3 is {lib}D2:\n    p.c is Real: 3\n    s is Real: p.b + p.c\n", ("D3.p.c", 2, 7)),
    "the derived type of a held attribute, by a dotted line": (
        "M2", "H:\n    m is {lib}M2\n    m.p.c is Real: 3\n    s is Real: m.p.b + m.p.c\n", ("H.m.p.c", 3, 9)),
    "the derived type of a held attribute, by a nested block": (
        "M2", "H:\n    m is {lib}M2:\n        p.c is Real: 3\n    s is Real: m.p.b + m.p.c\n", ("H.m.p.c", 3, 11)),
}


@pytest.mark.parametrize("layout", ["one file", "two bundles"])
@pytest.mark.parametrize("road", MIDDLE_ROADS)
def test_member_a_middle_model_adds_to_a_block_clashes_with_the_others(tmp_path, road, layout):
    middle, adder, (added_path, line, column) = MIDDLE_ROADS[road]
    lib_text = MIDDLE_LIB.format(middle=middle)
    if layout == "one file":
        lib = app = "Shop"
        files = shop(lib_text + "\n" + adder.format(lib=""))
        lib_at = app_at = r"\S*shop\.kelvo:"
        line += lib_text.count("\n") + 1
    else:
        lib, app = "Lib", "App"
        files = {"Lib/m.kelvo": lib_text, "App/a.kelvo": adder.format(lib="Lib.")}
        lib_at, app_at = r"\S*Lib/m\.kelvo:", r"\S*App/a\.kelvo:"
    added = (rf"the attribute {re.escape(f'{app}.{added_path}')}", rf"{app_at}{line}:{column}")
    in_middle = (rf"the attribute {lib}\.{middle}\.p\.b", rf"{lib_at}9:7")
    method = (rf"the method {lib}\.P\.f", rf"{lib_at}3:8")
    root = tmp_path / "bundles"
    loaded = refused_as_clashes(root, files, [
        (T.renameAttribute, f"{app}.{added_path}", "b", added, in_middle),
        (T.renameAttribute, f"{lib}.{middle}.p.b", "c", in_middle, added),
        (T.renameMethod, f"{lib}.P.f", "c", method, added),
    ])
    # A free name is taken, and the values stay.
    before = value(root, "D3" if middle == "D2" else "H", "s")
    ops = T.renameAttribute(loaded.documents, f"{app}.{added_path}", "d")
    del loaded
    apply_ops(root, ops)
    assert Analysed(root).errors == []
    assert value(root, "D3" if middle == "D2" else "H", "s") == before


def test_each_block_a_middle_model_adds_to_keeps_its_own_members(tmp_path):
    # Many blocks on one chain: each block's members meet only those the
    # other levels add to that block.
    count = 40
    text = ("P:\n    k is Real: 1\n\nM:\n" + "".join(f"    p{i} is P\n" for i in range(count)) + "\nD2 is M:\n"
            + "".join(f"    p{i}.b is Real: {i}\n" for i in range(count)) + "\nD3 is D2:\n"
            + "".join(f"    p{i}.c is Real: {i}\n" for i in range(0, count, 2)))
    root = tmp_path / "bundles"
    write_tree(root, shop(text))
    loaded = Analysed(root)
    assert loaded.errors == []
    d2_line, d3_line = count + 7, 2 * count + 9
    for i in range(count):
        column = len(f"    p{i}.") + 1
        if i % 2 == 0:
            reason = (rf"^Cannot rename Shop\.D3\.p{i}\.c to b: the attribute Shop\.D3\.p{i}\.c at "
                      rf"\S*shop\.kelvo:{d3_line + i // 2}:{column} would take the name of the attribute "
                      rf"Shop\.D2\.p{i}\.b declared at \S*shop\.kelvo:{d2_line + i}:{column}$")
            with pytest.raises(RuntimeError, match=reason):
                T.renameAttribute(loaded.documents, f"Shop.D3.p{i}.c", "b")
        else:
            assert len(T.renameAttribute(loaded.documents, f"Shop.D2.p{i}.b", "c")) == 1


@pytest.mark.parametrize("trait_body, renamed", [
    ("    p is Part:\n        size: 5\n    s is Real: p.size\n", [(2, 5), (6, 9), (7, 18)]),
    ("    p is Part\n    p.size: 5\n    s is Real: p.size\n", [(2, 5), (6, 7), (7, 18)]),
], ids=["nested line", "dotted line"])
def test_left_hand_paths_of_a_trait_nothing_implements_are_renamed(tmp_path, trait_body, renamed):
    root = tmp_path / "bundles"
    write_tree(root, shop(SIZED + "trait W:\n" + trait_body))
    loaded = Analysed(root)
    ops = T.renameAttribute(loaded.documents, "Shop.Part.size", "z")
    assert sorted((o.from_line, o.from_column) for o in ops) == renamed


def test_trait_nothing_implements_is_renamed_with_its_uses(tmp_path):
    root = tmp_path / "bundles"
    write_tree(root, shop(WEIGHED))
    loaded = Analysed(root)
    ops = T.renameAttribute(loaded.documents, "Shop.Weighed.w", "weight")
    assert sorted((o.from_line, o.from_column, o.new_content) for o in ops) == [(2, 5, "weight"), (3, 19, "weight")]
    del loaded
    apply_ops(root, ops)
    # The first model that takes the trait on finds the renamed member.
    path = root / "Shop" / "shop.kelvo"
    path.write_text(path.read_text() + "\n" + WEIGHED_USE.format(trait="Weighed"))
    assert Analysed(root).errors == []
    assert value(root, "Scene", "t") == 2.0


# Two folders of one namespace put into a folder no configuration file names:
# the loader reads both outside every bundle.
LOOSE_TWICE = {"App/A/b.kelvo": "const B:\n    size is Real: 13\n", "App/A/S/b.kelvo": "const B:\n    size is Real: 12\n"}


def configuration_beside(text, run):
    """The operation, run once the configuration stands beside the bundles (in folder Bad)."""
    def written(documents):
        root = next(p for p in pathlib.Path(documents[0].getSourceId()).parents if p.name == "bundles")
        (root / "Bad").mkdir(exist_ok=True)
        (root / "Bad" / "config.kelvo").write_text(text)
        return run(documents)
    return written


# One fixture for every reason the toolkit gives when it refuses an operation
# on documents it can check: the phrase that tells the reason, the files and
# the operation. (A new name that model text cannot write, and documents
# without an analysis, are refused before any document is looked at.)
REFUSALS = [
    ("every form of it would name another declaration",
     {"Lib/B/foo.kelvo": "Foo:\n    n is Int: 1\n", "App/Lib/B/bar.kelvo": "Bar:\n    m is Int: 2\n",
      "App/user.kelvo": "User:\n    f is Lib.B.Foo\n"},
     lambda d: T.renameModel(d, "Lib.B.Foo", "Bar")),
    ("has it", {"Shop/foo.kelvo": "Foo:\n    n is Int: 1\n", "Shop/bar.kelvo": "Bar:\n    m is Int: 2\n"},
     lambda d: T.renameModel(d, "Shop.Foo", "Bar")),
    ("would take the name of", TAKEN_ELSEWHERE, lambda d: T.renameAttribute(d, "Base.W.x", "k")),
    ("would name the document-level value Shop.k instead of",
     shop("k is Real: 5\nFoo:\n    a is Real: 1\n    s is Real: a\n"),
     lambda d: T.renameAttribute(d, "Shop.Foo.a", "k")),
    ("the edited models would report",
     shop("trait Weighed:\n    w is Real: 1.0\n    mass is Real: w\n\n" + WEIGHED_USE.format(trait="Weighed"),
          **{"Shop/Other/values.kelvo": 'w is String: "x"\n'}),
     lambda d: T.renameNamespace(d, "Shop.Other", "Shop")),
    ("where the reference names", shop(CAPTURE, **ELSEWHERE), lambda d: T.renameNamespace(d, "Shop.Other", "Shop")),
    ("would name the const model Shop.p instead of", shop(CAPTURE), lambda d: T.renameModel(d, "Shop.Unit", "p")),
    ("instead of nothing, where the unedited models report", shop(DANGLING.format(written="One")),
     lambda d: T.renameModel(d, "Shop.Unit", "One")),
    ("so the check cannot tell which declaration of the one is which of the other", shop(DECLARED_TWICE),
     lambda d: T.renameAttribute(d, "Shop.Tool.s", "h")),
    ("would name the document-level value App.X.c instead of the attribute App.X.N.c", ATTRIBUTE_START,
     lambda d: T.renameNamespace(d, "App.S", "App.X")),
    ("no model declares the method", shop(METHOD_IN_BLOCK["nested block"]),
     lambda d: T.renameMethod(d, "Shop.M.p.g", "h")),
    ("is meant", MODEL_TWICE, lambda d: T.renameModel(d, "Shop.P", "Q")),
    ("; with the edits,", shop(METHOD_TWICE.format(use="")), lambda d: T.renameMethod(d, "Shop.Tool.f", "g")),
    ("would stop sharing its name with", shop(REDECLARED), lambda d: T.renameAttribute(d, "Shop.T.k", "m")),
    ("would come to implement or override", EXTENDED_ELSEWHERE, lambda d: T.renameAttribute(d, "Base.W.x", "m")),
    ("would stop implementing or overriding",
     shop("trait W:\n    fn a() -> Real\n\nG:\n    with W\n    a is Real: 1\n"),
     lambda d: T.renameMethod(d, "Shop.W.a", "c")),
    ("does not depend on bundle", dict(BUNDLE_USER, **{"Base/b.kelvo": "B:\n    k is Real: 1\n"}),
     lambda d: T.renameNamespace(d, "Lib.Core", "Base.Core")),
    ("would stand in bundle",
     {"Base/m.kelvo": "M:\n    p is Base.Q\n", "Base/q.kelvo": "Q:\n    k is Real: 3\n", "Lib/l.kelvo": "L:\n    k is Real: 1\n"},
     lambda d: T.moveModel(d, "Base.M", "Lib")),
    ("of bundle New instead of",
     {"Lib/Core/m.kelvo": "M:\n    p is Q\n", "Lib/Core/q.kelvo": "Q:\n    k is Real: 3\n"},
     lambda d: T.moveModel(d, "Lib.Core.Q", "New")),
    ("reached through the attribute", OTHER_KIND, lambda d: T.renameAttribute(d, "Shop.A.U.q.z", "h")),
    ("and no method: the operation would change nothing", OTHER_KIND, lambda d: T.renameMethod(d, "Shop.P", "h")),
    ("outside every bundle", CAR, lambda d: T.moveModel(d, "Shop.A.Q", "")),
    ("which is of version", PINNED, lambda d: T.moveModel(d, "Old.A.Q", "Lib")),
    ("which no configuration file names", NESTED_NAMESPACE["model"][0], lambda d: T.renameNamespace(d, "App.A.B", "")),
    ("and no model: the operation would change nothing", OTHER_KIND, lambda d: T.renameModel(d, "Shop.R.Y", "Z")),
    ("the path goes through the attribute", OTHER_KIND, lambda d: T.renameMethod(d, "Shop.M.p.g", "h")),
    ("is the whole bundle that", BUNDLE_USER, lambda d: T.renameNamespace(d, "Lib", "Base")),
    ("takes on from", NAMED_ELSEWHERE_FILES, lambda d: T.renameAttribute(d, "Shop.E.k", "h")),
    ("the parameter a of", NAMED_ELSEWHERE_FILES, lambda d: T.renameMethod(d, "Shop.N.f.a", "h")),
    ("names the namespace", NAMED_ELSEWHERE_FILES, lambda d: T.moveModel(d, "Shop.R", "Shop.K")),
    ("and no namespace", NAMED_ELSEWHERE_FILES, lambda d: T.renameNamespace(d, "Shop.P", "Shop.K")),
    ("the files put there are loaded outside every bundle", LOOSE_TWICE,
     lambda d: T.renameNamespace(d, "App.A", "Loose")),
    # Two declarations that would clash are both named by their present
    # paths, with the name both would have, a document-level value of the
    # empty namespace by its plain name.
    ("where the const model App.A.S.B is declared, which would clash with the const model App.A.B declared at", LOOSE_TWICE,
     lambda d: T.renameNamespace(d, "App.A", "Loose")),
    ("(with the edits, both would be the const model B)", LOOSE_TWICE, lambda d: T.renameNamespace(d, "App.A", "")),
    # Declarations of different kinds keep their own kinds.
    ("(with the edits, they would be the const model B and the model B)",
     {"App/A/b.kelvo": "B:\n    size is Real: 13\n", "App/A/S/b.kelvo": "const B:\n    size is Real: 12\n"},
     lambda d: T.renameNamespace(d, "App.A", "")),
    ("(with the edits, they would be the model B and the trait B)",
     {"App/A/b.kelvo": "trait B:\n    size is Real: 13\n", "App/A/S/b.kelvo": "B:\n    size is Real: 12\n"},
     lambda d: T.renameNamespace(d, "App.A", "")),
    # A trait that only gives a taken-on member a value is named as giving
    # it, with the declaration it gives a value to.
    ("would come to implement or override the attribute Lib.W.x declared at", GIVEN_ELSEWHERE,
     lambda d: T.renameAttribute(d, "App.G.m", "x")),
    ("(given a value by the trait App.H at", GIVEN_ELSEWHERE, lambda d: T.renameAttribute(d, "App.G.m", "x")),
    ("report SymbolAlreadyDefined (k) at", {"App/A/k.kelvo": "k is Real: 12\n", "App/A/S/k.kelvo": "k is Real: 14\n"},
     lambda d: T.renameNamespace(d, "App.A", "Loose")),
    ("which would clash with the document-level value App.A.k declared at",
     {"App/A/k.kelvo": "k is Real: 12\n", "App/A/S/k.kelvo": "k is Real: 14\n"},
     lambda d: T.renameNamespace(d, "App.A", "Loose")),
    ("the namespace Shop.E, whose document at", {"Shop/m.kelvo": "M:\n    v is Real: 1\n",
                                                  "Shop/E/e.kelvo": "# nothing here\n"},
     lambda d: T.renameModel(d, "Shop.E", "Z")),
    ("the namespace Shop.E, whose document", {"Shop/m.kelvo": "M:\n    v is Real: 1\n", "Shop/E/e.kelvo": "\n \t\n"},
     lambda d: T.moveModel(d, "Shop.E", "Shop.K")),
    ("reached through the document-level value Shop.wv", NAMED_ELSEWHERE_FILES,
     lambda d: T.renameAttribute(d, "Shop.wv.k", "h")),
    ("declares nothing; it narrows the attribute Shop.M.q",
     shop("P:\n    y is Real: 2\n\nP2 is P:\n    z is Real: 3\n\nM:\n    q is P\n\nM2 is M:\n    q becomes P2\n"),
     lambda d: T.renameAttribute(d, "Shop.M2.q", "h")),
    ("takes on from the trait Shop.T",
     {"Shop/t.kelvo": "trait T:\n    t is Real: 5\n\nM:\n    with T\n    t: 7\n"},
     lambda d: T.renameAttribute(d, "Shop.M.t", "u")),
    ("so the check cannot tell whether bundle", {"App/q.kelvo": "Q:\n    z is Real: 1\n", "App/n.kelvo": "N:\n    c is Q\n"},
     configuration_beside('config is BundleConfig:\n    name: "Ext"\n    dependencies: "A"\n',
                          lambda d: T.moveModel(d, "App.Q", "Ext"))),
]
PLACE = re.compile(r"(/[^\s:]+\.kelvo):(\d+):(\d+)")
BLANK_FILE = re.compile(r"(/[^\s:]+\.kelvo) holds no text")
KINDS = "model|const model|trait|attribute|method|document-level value|parameter|namespace|type|operator"
THING = re.compile(rf"\bthe (?:{KINDS}) [^\s,:;]+|\bnothing\b|\bno error\b|\breport [A-Z]\w+(?: \([^)]*\))?|"
                   r"\bbundle \w+")
SAME_TWICE = re.compile(rf"(the (?:{KINDS}) [^\s,:;]+) instead of \1(?![\w.])")


@pytest.mark.parametrize("phrase, files, operation", REFUSALS, ids=[refusal[0] for refusal in REFUSALS])
def test_every_refusal_names_a_place_and_two_different_things(tmp_path, phrase, files, operation):
    root = tmp_path / "bundles"
    write_tree(root, files)
    analysed = Analysed(root)
    with pytest.raises(RuntimeError) as refused:
        operation(analysed.documents)
    reason = str(refused.value)
    assert phrase in reason, reason
    places = PLACE.findall(reason)
    # A file that holds no text has no line and column: it is named alone.
    empty = BLANK_FILE.findall(reason)
    assert places or empty, reason
    for path in empty:
        assert pathlib.Path(path).read_bytes().strip() == b"", reason
    for path, line, column in places:
        # The place is in a file that holds it: a name starts there.
        lines = pathlib.Path(path).read_bytes().split(b"\n")
        assert int(line) <= len(lines), reason
        text = lines[int(line) - 1]
        assert 1 <= int(column) <= len(text) and not text[int(column) - 1:int(column)].isspace(), (reason, text)
    assert len(set(THING.findall(reason))) >= 2, reason
    assert not SAME_TWICE.search(reason), reason


# A bundle the edits create has no configuration file: only a short name in
# the document of what it names reaches what it holds. A name that starts
# with a namespace, left as written in that very document, is refused.
PARTIAL_READERS = {
    "type": ("    c is A.Q\n", 10, "the const model New{to}.Q", "the const model Shop.A.Q"),
    "value through a const model": ("    w is Real: A.Q.z\n", 16, "the const model New{to}.Q",
                                    "the const model Shop.A.Q"),
    "document-level value": ("    u is Real: A.k\n", 16, "the document-level value New{to}.k",
                             "the document-level value Shop.A.k"),
}


@pytest.mark.parametrize("to", [".A", ".S.A"])
@pytest.mark.parametrize("reader", PARTIAL_READERS)
def test_partial_name_in_its_own_document_does_not_reach_a_created_bundle(tmp_path, reader, to):
    line, column, will, was = PARTIAL_READERS[reader]
    root = tmp_path / "bundles"
    write_tree(root, {"Shop/car.kelvo": "Car:\n    v is Real: 2\n",
                      "Shop/A/q.kelvo": "const Q:\n    z is Real: 1\n\nk is Real: 4\n\nR:\n" + line})
    loaded = Analysed(root)
    assert loaded.errors == []
    with pytest.raises(RuntimeError, match=(
            rf"^Cannot rename the namespace Shop\.A to New{re.escape(to)}: the reference at \S*Shop/A/q\.kelvo:7:"
            rf"{column} would name {re.escape(will.format(to=to))} of bundle New instead of {re.escape(was)}: "
            r"the edits would make bundle New, which no configuration file names")):
        T.renameNamespace(loaded.documents, "Shop.A", "New" + to)


# Files outside every bundle that an operation puts into a bundle the edits
# create: a reference from another of those files no longer reaches what it
# names, whether the world has a configured bundle or none.
ROOT_FILES = {"car.kelvo": "Car:\n    c is Q\n    v is Real: c.z\n", "q.kelvo": "Q:\n    z is Real: 1\n"}
ROOT_REFUSED = {
    "model moved": (lambda d: T.moveModel(d, "Q", "New"), r"Cannot move Q to New", "New.Q"),
    "model moved and renamed": (lambda d: T.moveAndRenameModel(d, "Q", "New.S", "W"), r"Cannot move Q to New\.S\.W",
                                "New.S.W"),
    "empty namespace renamed": (lambda d: T.renameNamespace(d, "", "New"),
                                r"Cannot rename the empty namespace to New", "New.Q"),
    "empty namespace renamed to a nested one": (lambda d: T.renameNamespace(d, "", "New.S"),
                                                r"Cannot rename the empty namespace to New\.S", "New.S.Q"),
}


def analysed_with_root_files(root, files, bundles):
    for name in bundles:
        (root / name).mkdir(parents=True)
        (root / name / "config.kelvo").write_text(CONFIG.format(name=name, deps=""))
        (root / name / "x.kelvo").write_text("X:\n    k is Real: 1\n")
    for relative, text in files.items():
        (root / relative).write_text(text)
    context = k.KelvoContext([str(root)])
    for path in sorted(root.glob("*.kelvo")):
        k.parseFromFile(str(path), context)
    analysis = k.analyze(kelvo_context=context, model=None)
    assert list(context.getErrors()) == []
    return context, [d for d in analysis.findAllDocuments() if d.getSourceId() != "<no file>"]


@pytest.mark.parametrize("bundles", [[], ["Shop"]], ids=["no configured bundle", "a configured bundle"])
@pytest.mark.parametrize("operation", ROOT_REFUSED)
def test_root_file_put_into_a_created_bundle_is_refused_for_its_readers(tmp_path, operation, bundles):
    run, what, will = ROOT_REFUSED[operation]
    context, documents = analysed_with_root_files(tmp_path, ROOT_FILES, bundles)
    with pytest.raises(RuntimeError, match=(
            rf"^{what}: the reference at \S*car\.kelvo:2:10 would name the model {re.escape(will)} of bundle New "
            r"instead of the model Q: the edits would make bundle New, which no configuration file names")):
        run(documents)


def test_empty_namespace_read_by_short_names_in_their_own_document_is_renamed(tmp_path):
    context, documents = analysed_with_root_files(
        tmp_path, {"car.kelvo": ROOT_FILES["q.kelvo"] + "\n" + ROOT_FILES["car.kelvo"]}, [])
    assert list(T.renameNamespace(documents, "", "New")) == []
    del documents, context
    (tmp_path / "New").mkdir()
    shutil.move(str(tmp_path / "car.kelvo"), str(tmp_path / "New" / "car.kelvo"))
    assert value(tmp_path, "Car", "v") == 1


# A file outside every bundle sees every bundle; a file of a bundle never
# sees one outside every bundle. A const model of such a file that shares its
# name with a namespace a bundle's reader reads through neither captures that
# reading where it is, nor when it moves next to the namespace, nor keeps its
# own renames and moves from being done.
ROOT_NAMED_LIKE_A_NAMESPACE = {"App/A/B/y.kelvo": "const Y:\n    size is Real: 14\n",
                               "App/A/n.kelvo": "N:\n    a is Real: B.Y.size\n", "Lib/l.kelvo": "L:\n    k is Real: 1\n"}
ROOT_NAMED_OPERATIONS = {
    "moved next to the namespace": (lambda d: T.moveModel(d, "B", "App.A"), {"b.kelvo": "App/A/b.kelvo"}),
    "moved and renamed next to the namespace": (lambda d: T.moveAndRenameModel(d, "B", "App.A", "B"),
                                                {"b.kelvo": "App/A/b.kelvo"}),
    "moved into the reader's bundle": (lambda d: T.moveModel(d, "B", "App"), {"b.kelvo": "App/b.kelvo"}),
    "moved into another bundle": (lambda d: T.moveModel(d, "B", "Lib"), {"b.kelvo": "Lib/b.kelvo"}),
    "renamed": (lambda d: T.renameModel(d, "B", "C"), {}),
}


@pytest.mark.parametrize("operation", ROOT_NAMED_OPERATIONS)
def test_model_outside_every_bundle_named_like_a_namespace_keeps_the_readers_value(tmp_path, operation):
    run, moves = ROOT_NAMED_OPERATIONS[operation]
    root = tmp_path / "bundles"
    write_tree(root, ROOT_NAMED_LIKE_A_NAMESPACE)
    (root / "b.kelvo").write_text("const B:\n    size is Real: 13\n")
    context = k.KelvoContext([str(root)])
    k.parseFromFile(str(root / "b.kelvo"), context)
    analysis = k.analyze(kelvo_context=context, model=None)
    assert list(context.getErrors()) == []
    documents = [d for d in analysis.findAllDocuments() if d.getSourceId() != "<no file>"]
    assert value(root, "N", "a") == 14
    apply_ops(root, run(documents))
    del documents, analysis, context
    for old, new in moves.items():
        (root / new).parent.mkdir(parents=True, exist_ok=True)
        shutil.move(str(root / old), str(root / new))
    assert Analysed(root).errors == []
    assert value(root, "N", "a") == 14


# Models that take one another on in a circle (an error analysis reports)
# each have the members of all of them: which members share a name is judged
# over the whole circle and the models hanging off it, whether the circle
# runs through bases, traits, const models or a model taking itself on.
CIRCLE_TAIL = ("C0 is C1:\n    v is Real: 0\nC1 is C0:\n    w is Real: 1\nD0 is C0:\n    v: 2\nD1 is D0:\n    v: 3\n"
               "    d is Real: v + w\nR:\n    c is D1\n")
CIRCLE_BOTH = "C0 is C1:\n    v is Real: 0\nC1 is C0:\n    v is Real: 1\nD0 is C1:\n    v: 2\nR:\n    c is D0\n"
CIRCLE_SELF = "trait C0 is C0:\n    v is Real: 0\nD0:\n    with C0\n    w is Real: 0\nD1:\n    with C0\n    v: 1\n"
CIRCLE_TRAITS = ("trait C0 is C1:\n    v is Real: 0\n    w is Real: 0\ntrait C1 is C0:\n    x is Real: 1\nD0:\n"
                 "    with C0\n    v is Real: 0\n    x: 0\n")
CIRCLE_METHODS = "C0 is C1:\n    fn f() -> Real\nC1 is C0:\n    fn g() -> Real\nD0 is C0:\n    fn f() -> Real\n"
CIRCLE_CONST = ("const C0 is C1:\n    v is Real: 0\nconst C1 is C0:\n    w is Real: 1\nconst D0 is C0:\n    v: 2\n"
                "R:\n    c is Real: D0.v\n")
# Both models of the circle declare v, and a tail overrides it: renaming one
# of the two is refused however long the tail is.
CIRCLE_BOTH_TAIL = ("C0 is C1:\n    v is Real: 0\nC1 is C0:\n    v is Real: 1\nD0 is C0:\n    v: 2\nD1 is D0:\n"
                    "    v: 3\n    d is Real: v\nR:\n    c is D1\n")
CIRCLE_TRAITS_BOTH_TAIL = ("trait C0 is C1:\n    v is Real: 0\ntrait C1 is C0:\n    v is Real: 1\nD0:\n    with C0\n"
                           "    z is Real: 0\nD1 is D0:\n    v: 3\nD2 is D1:\n    v: 4\n")
TAKE = "would take the name of"
COME = "would come to implement or override"
STOP = "would stop implementing or overriding"
CIRCLE_ROWS = [
    ("tail overrides", CIRCLE_TAIL, T.renameAttribute, "Shop.C0.v", "ww", [(2, 5), (6, 5), (8, 5), (9, 16)]),
    ("tail into the circle", CIRCLE_TAIL, T.renameAttribute, "Shop.C1.w", "v",
     ("the attribute Shop.C1.w at 4:5", TAKE, "the attribute Shop.C0.v declared at 2:5")),
    ("tail member onto a circle member", CIRCLE_TAIL, T.renameAttribute, "Shop.D1.d", "w",
     ("the attribute Shop.D1.d at 9:5", TAKE, "the attribute Shop.C1.w declared at 4:5")),
    ("circle model renamed", CIRCLE_TAIL, T.renameModel, "Shop.C0", "Z", [(1, 1), (3, 7), (5, 7)]),
    ("two circle members share a name", CIRCLE_BOTH, T.renameAttribute, "Shop.C0.v", "w",
     ("at 2:5 the attribute Shop.C0.v", STOP, "the attribute Shop.C1.v")),
    ("the other of the two", CIRCLE_BOTH, T.renameAttribute, "Shop.C1.v", "w",
     ("at 4:5 the attribute Shop.C1.v", STOP, "the attribute Shop.C0.v")),
    ("trait taking itself on", CIRCLE_SELF, T.renameAttribute, "Shop.C0.v", "w",
     ("at 2:5 the attribute Shop.C0.v", COME, "the attribute Shop.D0.w")),
    ("taker onto the self circle", CIRCLE_SELF, T.renameAttribute, "Shop.D0.w", "v",
     ("at 5:5 the attribute Shop.D0.w", COME, "the attribute Shop.C0.v")),
    ("free name beside the self circle", CIRCLE_SELF, T.renameAttribute, "Shop.C0.v", "u", [(2, 5), (8, 5)]),
    ("taker onto a trait of the circle", CIRCLE_TRAITS, T.renameAttribute, "Shop.D0.v", "w",
     ("at 8:5 the attribute Shop.D0.v", COME, "the attribute Shop.C0.w")),
    ("trait circle member overridden", CIRCLE_TRAITS, T.renameAttribute, "Shop.C1.x", "u", [(5, 5), (9, 5)]),
    ("method onto a circle method", CIRCLE_METHODS, T.renameMethod, "Shop.C0.f", "g",
     ("the method Shop.C0.f at 2:8", TAKE, "the method Shop.C1.g declared at 4:8")),
    ("method overridden off the circle", CIRCLE_METHODS, T.renameMethod, "Shop.C0.f", "h",
     ("at 2:8 the method Shop.C0.f", STOP, "the method Shop.D0.f")),
    ("both circle members overridden by a tail", CIRCLE_BOTH_TAIL, T.renameAttribute, "Shop.C0.v", "w",
     ("at 2:5 the attribute Shop.C0.v", STOP, "the attribute Shop.C1.v")),
    ("the other of the two, overridden by a tail", CIRCLE_BOTH_TAIL, T.renameAttribute, "Shop.C1.v", "w",
     ("at 4:5 the attribute Shop.C1.v", STOP, "the attribute Shop.C0.v")),
    ("tail member onto both circle members", CIRCLE_BOTH_TAIL, T.renameAttribute, "Shop.D1.d", "v",
     ("the attribute Shop.D1.d at 9:5", TAKE, "the attribute Shop.C0.v declared at 2:5")),
    ("both trait circle members overridden by a tail", CIRCLE_TRAITS_BOTH_TAIL, T.renameAttribute, "Shop.C1.v", "u",
     ("at 4:5 the attribute Shop.C1.v", STOP, "the attribute Shop.C0.v")),
    ("taker member onto both trait circle members", CIRCLE_TRAITS_BOTH_TAIL, T.renameAttribute, "Shop.D0.z", "v",
     ("at 7:5 the attribute Shop.D0.z", COME, "the attribute Shop.C0.v")),
    ("const circle with a tail", CIRCLE_CONST, T.renameAttribute, "Shop.C0.v", "ww", [(2, 5), (6, 5), (8, 19)]),
    ("const circle member onto another", CIRCLE_CONST, T.renameAttribute, "Shop.C0.v", "w",
     ("the attribute Shop.C0.v at 2:5", TAKE, "the attribute Shop.C1.w declared at 4:5")),
]


@pytest.mark.parametrize("row", CIRCLE_ROWS, ids=[row[0] for row in CIRCLE_ROWS])
def test_rename_beside_a_circle_keeps_which_members_share_a_name(tmp_path, row):
    _, text, run, old, new, expect = row
    root = tmp_path / "bundles"
    write_tree(root, shop(text))
    loaded = Analysed(root)
    if isinstance(expect, tuple):
        first, change, second = (re.sub(r"(\d+:\d+)", r"\\S*shop\\.kelvo:\1", re.escape(part)) for part in expect)
        # A clash names where the other member is declared; a change of which
        # members share a name holds in the models that have both.
        ending = "$" if expect[1] == TAKE else ", or the other way round, in the models that have both$"
        reason = rf"^Cannot rename {re.escape(old)} to {new}: {first} {change} {second}{ending}"
        with pytest.raises(RuntimeError, match=reason):
            run(loaded.documents, old, new)
        return
    ops = run(loaded.documents, old, new)
    assert sorted((op.from_line, op.from_column) for op in ops) == expect
    assert {op.new_content.split(".")[-1] for op in ops} == {new}


# A configured bundle is judged by its own configuration, with or without a
# model file: what moves into it may read only the bundles it depends on, and
# only bundles that depend on it may read what moves there. A dependency name
# no configuration file on the search path carries makes no bundle.
# Each world: the dependencies of each configured bundle, then its files.
X_READER = {"App/x.kelvo": "const X:\n    k is Real: 7\n",
            "App/q.kelvo": "const Q:\n    z is Real: 1\n    c is X\n    w is Real: c.k\n"}
Q_READER = {"App/q.kelvo": "const Q:\n    z is Real: 1\n", "App/n.kelvo": "N:\n    c is Q\n    a is Real: c.z\n"}
LIB_READER = {"App/a.kelvo": "A:\n    b is Real: 1\n", "Lib/q.kelvo": "const Q:\n    z is Real: 1\n",
              "Lib/n.kelvo": "N:\n    c is Q\n    a is Real: c.z\n"}
MID_WORLD = {"App": ["Mid", "Lib"], "Mid": ["Lib"], "Lib": []}
CONFIGURED_EMPTY = {
    # Refused: the reference, what it would name, and the true reason.
    "moved model reads a bundle the empty one does not depend on": (
        {"App": ["Empty"], "Empty": []}, dict(X_READER, **{"App/n.kelvo": Q_READER["App/n.kelvo"]}),
        lambda d: T.moveModel(d, "App.Q", "Empty"),
        r"q\.kelvo:3:10 would stand in bundle Empty and name the const model App\.X of bundle App: bundle Empty does "
        r"not depend on bundle App"),
    "moved model with no reader reads a bundle the empty one does not depend on": (
        {"App": ["Empty"], "Empty": []}, X_READER, lambda d: T.moveAndRenameModel(d, "App.Q", "Empty.S", "W"),
        r"q\.kelvo:3:10 would stand in bundle Empty and name the const model App\.X of bundle App: bundle Empty does "
        r"not depend on bundle App"),
    "namespace whose model reads its old bundle renamed into the empty one": (
        {"App": ["Empty"], "Empty": []}, {"App/x.kelvo": X_READER["App/x.kelvo"],
                                          "App/A/q.kelvo": X_READER["App/q.kelvo"].replace("c is X", "c is App.X")},
        lambda d: T.renameNamespace(d, "App.A", "Empty.A"),
        r"q\.kelvo:3:10 would stand in bundle Empty and name the const model App\.X of bundle App: bundle Empty does "
        r"not depend on bundle App"),
    **{f"reader in a bundle that does not depend on the empty one, {name}": (
        MID_WORLD, LIB_READER, run,
        rf"Lib/n\.kelvo:2:10 would name the const model Mid\.{short} of bundle Mid instead of the const model Lib\.Q: "
        r"bundle Lib does not depend on bundle Mid")
       for name, run, short in [("model moved", lambda d: T.moveModel(d, "Lib.Q", "Mid"), "Q"),
                                ("model moved and renamed", lambda d: T.moveAndRenameModel(d, "Lib.Q", "Mid", "W"),
                                 "W")]},
    "reader in a bundle that does not depend on the empty one, namespace renamed": (
        MID_WORLD, {"App/a.kelvo": LIB_READER["App/a.kelvo"], "Lib/A/q.kelvo": LIB_READER["Lib/q.kelvo"],
                    "Lib/n.kelvo": "N:\n    c is A.Q\n    a is Real: c.z\n"},
        lambda d: T.renameNamespace(d, "Lib.A", "Mid.A"),
        r"Lib/n\.kelvo:2:10 would name the const model Mid\.A\.Q of bundle Mid instead of the const model Lib\.A\.Q: "
        r"bundle Lib does not depend on bundle Mid"),
    "reader in a bundle that depends on no bundle at all": (
        {"App": [], "Empty": []}, Q_READER, lambda d: T.moveModel(d, "App.Q", "Empty"),
        r"App/n\.kelvo:2:10 would name the const model Empty\.Q of bundle Empty instead of the const model App\.Q: "
        r"bundle App does not depend on bundle Empty"),
    "model moved to a dependency no bundle on the search path carries": (
        {"App": ["Ghost"]}, Q_READER, lambda d: T.moveModel(d, "App.Q", "Ghost"),
        r"App/n\.kelvo:2:10 would name the const model Ghost\.Q of bundle Ghost instead of the const model App\.Q: "
        r"the edits would make bundle Ghost, which no configuration file names"),
    "namespace renamed to a dependency no bundle on the search path carries": (
        {"App": ["Ghost"]}, {"App/A/q.kelvo": Q_READER["App/q.kelvo"], "App/n.kelvo": "N:\n    c is A.Q\n    a is Real: c.z\n"},
        lambda d: T.renameNamespace(d, "App.A", "Ghost.A"),
        r"App/n\.kelvo:2:10 would name the const model Ghost\.A\.Q of bundle Ghost instead of the const model "
        r"App\.A\.Q: the edits would make bundle Ghost, which no configuration file names"),
    # Accepted: applied with the editor's file moves and reloaded, the value stays.
    "moved model reads a bundle the empty one depends on back": (
        {"App": ["Empty"], "Empty": ["App"]}, dict(X_READER, **{"App/n.kelvo": Q_READER["App/n.kelvo"]}),
        lambda d: T.moveModel(d, "App.Q", "Empty"), {"App/q.kelvo": "Empty/q.kelvo"}),
    "reader in a bundle that depends on the empty one through another": (
        {"App": ["Mid"], "Mid": ["Empty"], "Empty": []}, Q_READER,
        lambda d: T.moveAndRenameModel(d, "App.Q", "Empty.S", "W"), {"App/q.kelvo": "Empty/S/q.kelvo"}),
    "model nothing reads moved into an empty bundle nobody depends on": (
        {"App": [], "Empty": []}, {"App/q.kelvo": Q_READER["App/q.kelvo"], "App/n.kelvo": "N:\n    a is Real: 1\n"},
        lambda d: T.moveModel(d, "App.Q", "Empty"), {"App/q.kelvo": "Empty/q.kelvo"}),
    "namespace whose models read each other renamed into the empty one": (
        {"App": ["Empty"], "Empty": []},
        {"App/A/r.kelvo": "const R:\n    z is Real: 2\n", "App/A/s.kelvo": "S:\n    c is R\n    t is Real: c.z\n",
         "App/n.kelvo": "N:\n    c is A.S\n    a is Real: c.t\n"},
        lambda d: T.renameNamespace(d, "App.A", "Empty.A"),
        {"App/A/r.kelvo": "Empty/A/r.kelvo", "App/A/s.kelvo": "Empty/A/s.kelvo"}),
}


def unreadable_configuration_beside(run):
    """The operation, run while a configuration the reader cannot take stands
    beside the bundles (in folder Bad), which is taken away afterwards."""
    def beside(documents):
        try:
            return configuration_beside('config is BundleConfig:\n    name: "Bad\n', run)(documents)
        finally:
            root = next(p for p in pathlib.Path(documents[0].getSourceId()).parents if p.name == "bundles")
            (root / "Bad" / "config.kelvo").unlink()
    return beside


# Beside a configuration that cannot be read, each bundle is judged by its own
# configuration just the same; only a bundle that no readable configuration
# names may be the unread one's.
@pytest.mark.parametrize("unreadable", [False, True], ids=["alone", "beside an unreadable configuration"])
@pytest.mark.parametrize("case", CONFIGURED_EMPTY)
def test_configured_bundle_with_no_model_file_is_judged_by_its_configuration(tmp_path, case, unreadable):
    configured, files, run, expect = CONFIGURED_EMPTY[case]
    if unreadable:
        run = unreadable_configuration_beside(run)
        if isinstance(expect, str) and "no configuration file names" in expect:
            expect = (expect.split(" would name ")[0] + r" would stand in bundle App and name the const model \S+ of "
                      r"bundle Ghost, and the configuration file \S*Bad/config\.kelvo:2:5 cannot be read \([^)]+\), "
                      r"so the check cannot tell whether bundle App may name what bundle Ghost holds$")
    root = tmp_path / "bundles"
    write_configured(root, configured, files)
    original = Analysed(root)
    if isinstance(expect, str):
        with pytest.raises(RuntimeError, match=expect):
            run(original.documents)
        return
    assert original.errors == []
    applied_with_moves_keeps_the_value(root, original, run, expect, "a")


def write_configured(root, configured, files):
    """Writes each configured bundle with the dependencies given, then the files."""
    for name, depends in configured.items():
        (root / name).mkdir(parents=True)
        deps = "    dependencies: [" + ", ".join(f'"{d}==1.0"' for d in depends) + "]\n" if depends else ""
        (root / name / "config.kelvo").write_text(CONFIG.format(name=name, deps=deps))
    for relative, text in files.items():
        (root / relative).parent.mkdir(parents=True, exist_ok=True)
        (root / relative).write_text(text)


# A bundle sees what the bundles it depends on see, at every remove: many
# references from many bundles into one, or from one bundle into many, are
# each judged by the whole chain. B0 <- B1 <- B2 <- B3 <- App; Top depends on
# B3, Low on B1, neither holds a model file.
CHAIN_OF_BUNDLES = {"App": ["B3"], "B3": ["B2"], "B2": ["B1"], "B1": ["B0"], "B0": [], "Top": ["B3"], "Low": ["B1"]}
CHAIN_FILES = {
    "B0/t.kelvo": "T0:\n    k is Real: 4\n", "B1/s.kelvo": "S1:\n    k is Real: 3\n",
    "B2/q.kelvo": "const Q:\n    z is Real: 1\n", "B2/r.kelvo": "R2:\n    c is Q\n    a is Real: c.z\n",
    "B3/r.kelvo": "R3:\n    c is B2.Q\n    a is Real: c.z\n",
    "App/n.kelvo": "N:\n    c is B2.Q\n    r is B3.R3\n    a is Real: c.z + r.a\n",
    # Read from the bottom of the chain up: the last reference is the one a
    # bundle below the top does not see.
    "App/A/u.kelvo": "U:\n    t is B0.T0\n    s is B1.S1\n    q is B2.Q\n    r is B3.R3\n"
                     "    a is Real: t.k + s.k + q.z + r.a\n",
}
CHAIN_CASES = {
    "model read from three bundles moved to the bottom of their chain": (
        lambda d: T.moveModel(d, "B2.Q", "B0"), {"B2/q.kelvo": "B0/q.kelvo"}),
    "model read from three bundles moved into the middle of their chain": (
        lambda d: T.moveAndRenameModel(d, "B2.Q", "B1.S", "W"), {"B2/q.kelvo": "B1/S/q.kelvo"}),
    "namespace reading four bundles renamed into a bundle that depends on the top of their chain": (
        lambda d: T.renameNamespace(d, "App.A", "Top.A"), {"App/A/u.kelvo": "Top/A/u.kelvo"}),
    "model read from three bundles moved above one of them": (
        lambda d: T.moveModel(d, "B2.Q", "B3"),
        r"B2/r\.kelvo:2:10 would name the const model B3\.Q of bundle B3 instead of the const model B2\.Q: "
        r"bundle B2 does not depend on bundle B3$"),
    "namespace reading four bundles renamed into a bundle that depends on the middle of their chain": (
        lambda d: T.renameNamespace(d, "App.A", "Low.A"),
        r"u\.kelvo:4:10 would stand in bundle Low and name the const model B2\.Q of bundle B2: bundle Low does not "
        r"depend on bundle B2$"),
}


@pytest.mark.parametrize("case", CHAIN_CASES)
def test_references_along_a_chain_of_bundles_are_judged_at_every_remove(tmp_path, case):
    run, expect = CHAIN_CASES[case]
    root = tmp_path / "bundles"
    write_configured(root, CHAIN_OF_BUNDLES, CHAIN_FILES)
    original = Analysed(root)
    assert original.errors == []
    if isinstance(expect, str):
        with pytest.raises(RuntimeError, match=expect):
            run(original.documents)
        return
    applied_with_moves_keeps_the_value(root, original, run, expect, "a")


# A file outside every bundle sees every configured bundle, one with no model
# file included: what moves there from it keeps its readers.
ROOT_INTO_EMPTY = {"model moved": (lambda d: T.moveModel(d, "Q", "Empty"), "Empty/q.kelvo"),
                   "model moved and renamed": (lambda d: T.moveAndRenameModel(d, "Q", "Empty.S", "Q"),
                                               "Empty/S/q.kelvo")}


@pytest.mark.parametrize("operation", ROOT_INTO_EMPTY)
def test_root_file_moved_into_a_configured_bundle_with_no_model_file_keeps_the_value(tmp_path, operation):
    run, moved = ROOT_INTO_EMPTY[operation]
    (tmp_path / "Empty").mkdir()
    (tmp_path / "Empty" / "config.kelvo").write_text(CONFIG.format(name="Empty", deps=""))
    context, documents = analysed_with_root_files(tmp_path, ROOT_FILES, [])
    apply_ops(tmp_path, run(documents))
    del documents, context
    (tmp_path / moved).parent.mkdir(parents=True, exist_ok=True)
    shutil.move(str(tmp_path / "q.kelvo"), str(tmp_path / moved))
    assert value(tmp_path, "Car", "v") == 1


# A folder that no configuration file names holds files the loader reads
# outside every bundle, in the empty namespace, however deep: what an
# operation puts there meets the files outside every bundle, and is judged
# where the loader will read it. Each row: the bundles' files, the files
# outside every bundle, the operation, and the refusal, or the editor's file
# moves with the model, attribute and value read after them.
LOOSE_APP = {"App/q.kelvo": "const Q:\n    size is Real: 12\n", "App/o.kelvo": "O:\n    b is Real: 1\n",
             "App/A/b.kelvo": "const B:\n    size is Real: 13\n"}
LOOSE_ROOT = {"b.kelvo": "const B:\n    size is Real: 14\n"}
LOOSE_CLASH = (r"the edited models would report SymbolAlreadyDefined \(B\) at \S*{at}, where the const model \S+ is "
               r"declared, which would clash with the const model \S+ declared at \S*/[bq]\.kelvo:1:7"
               r"(?: \(with the edits, both would be the const model B\))?, "
               r"and the unedited models report no error; no configuration file names bundle Loose, so the files put "
               r"there are loaded outside every bundle$")
LOOSE = {
    "model moved and renamed onto a name outside every bundle": (
        LOOSE_APP, LOOSE_ROOT, lambda d: T.moveAndRenameModel(d, "App.Q", "Loose", "B"), r"Cannot move App\.Q to Loose\.B"),
    "model moved and renamed into a folder nested in it": (
        LOOSE_APP, LOOSE_ROOT, lambda d: T.moveAndRenameModel(d, "App.Q", "Loose.S", "B"),
        r"Cannot move App\.Q to Loose\.S\.B"),
    "model moved": (LOOSE_APP, LOOSE_ROOT, lambda d: T.moveModel(d, "App.A.B", "Loose"), r"Cannot move App\.A\.B to Loose"),
    "namespace renamed": (LOOSE_APP, LOOSE_ROOT, lambda d: T.renameNamespace(d, "App.A", "Loose.S"),
                          r"Cannot rename the namespace App\.A to Loose\.S"),
    "model outside every bundle moved and renamed onto a bundle's value": (
        {"Lib/d.kelvo": "Lib is Real: 51\n", "Lib/n.kelvo": "N:\n    a is Real: Lib + 1\n"},
        {"q.kelvo": "const Q:\n    size is Real: 14\n"}, lambda d: T.moveAndRenameModel(d, "Q", "Loose", "Lib"),
        r"Cannot move Q to Loose\.Lib: .*; no configuration file names bundle Loose, so the files put there are loaded "
        r"outside every bundle$"),
    "model of a file in such a folder renamed onto a name outside every bundle": (
        LOOSE_APP, dict(LOOSE_ROOT, **{"Loose/q.kelvo": "const Q:\n    size is Real: 12\n"}),
        lambda d: T.renameModel(d, "Q", "B"),
        r"Cannot give the const model Q at \S*Loose/q\.kelvo:1:7 the name B: the const model B declared at "
        r"\S*/b\.kelvo:1:7 has it$"),
    # Accepted where nothing meets it.
    "model moved with no name outside every bundle": (
        LOOSE_APP, LOOSE_ROOT, lambda d: T.moveModel(d, "App.Q", "Loose"), ({"App/q.kelvo": "Loose/q.kelvo"}, "Q", "size", 12)),
    "model moved and renamed into a nested folder": (
        LOOSE_APP, LOOSE_ROOT, lambda d: T.moveAndRenameModel(d, "App.Q", "Loose.S", "W"),
        ({"App/q.kelvo": "Loose/S/q.kelvo"}, "W", "size", 12)),
    "namespace of two folders declaring one name": (
        LOOSE_TWICE, {}, lambda d: T.renameNamespace(d, "App.A", "Loose"),
        r"Cannot rename the namespace App\.A to Loose: " + LOOSE_CLASH.format(at=r"App/A/(S/)?b\.kelvo:1:7")),
    "namespace renamed with no name outside every bundle": (
        {"App/o.kelvo": LOOSE_APP["App/o.kelvo"], "App/A/c.kelvo": "const C:\n    size is Real: 13\n"}, LOOSE_ROOT,
        lambda d: T.renameNamespace(d, "App.A", "Loose"), ({"App/A/c.kelvo": "Loose/c.kelvo"}, "C", "size", 13)),
}


@pytest.mark.parametrize("case", LOOSE)
def test_folder_no_configuration_names_holds_what_moves_there_outside_every_bundle(tmp_path, case):
    files, outside, run, expect = LOOSE[case]
    root = tmp_path / "bundles"
    write_tree(root, files)
    for relative, text in outside.items():
        (root / relative).parent.mkdir(parents=True, exist_ok=True)
        (root / relative).write_text(text)
    context = k.KelvoContext([str(root)])
    k.parseFromString(kelvo_string="", kelvo_context=context)
    for relative in outside:
        k.parseFromFile(str(root / relative), context)
    analysis = k.analyze(kelvo_context=context, model=None)
    assert list(context.getErrors()) == []
    documents = [d for d in analysis.findAllDocuments() if d.getSourceId() != "<no file>"]
    if isinstance(expect, str):
        with pytest.raises(RuntimeError, match=expect if expect.endswith("$") else
                           expect + ": " + LOOSE_CLASH.format(at=r"(q|b)\.kelvo:1:7")):
            run(documents)
        return
    moves, model, attribute, read = expect
    apply_ops(root, run(documents))
    del documents, analysis, context
    for old, new in moves.items():
        (root / new).parent.mkdir(parents=True, exist_ok=True)
        shutil.move(str(root / old), str(root / new))
    # Loaded beside the files outside every bundle, as the check saw them.
    context = k.KelvoContext([str(root)])
    for relative in outside:
        k.parseFromFile(str(root / relative), context)
    loaded = k.loadModelFromFile(str(root / next(iter(moves.values()))), model, context)
    assert [(e.getErrorCode(), e.getSourceId()) for e in context.getErrors()] == []
    assert loaded.getDynamic(attribute).asReal() == read


# A configuration beside the documents' bundles that the reader cannot take,
# written after the analysis: an operation whose answer does not depend on it
# gives its result; one whose answer does is refused, naming the file, line
# and column where the reader stopped and what it found there.
BAD_CONFIGURATIONS = {
    "no model at all": ("x is Real: 1\n", 1, 1),
    "no name": ('config is BundleConfig:\n    version: "1.0"\n', 1, 1),
    "a name that is no literal": ("config is BundleConfig:\n    name: 5 + 1\n", 2, 11),
    "a version that is no literal": ('config is BundleConfig:\n    name: "Bad"\n    version: 1 + 2\n', 3, 14),
    "dependencies that are no array": ('config is BundleConfig:\n    name: "Bad"\n    dependencies: "App"\n', 3, 19),
    "a dependency that is no text": ('config is BundleConfig:\n    name: "Bad"\n    dependencies: [App]\n', 3, 20),
}
BAD_CONFIGURATION_WORLD = dict(Q_READER, **{"App/A/r.kelvo": "const R:\n    z is Real: 2\n",
                                            "App/m.kelvo": "M:\n    c is A.R\n    a is Real: c.z\n"})
BAD_CONFIGURATION_REFUSED = {
    "model moved": (lambda d: T.moveModel(d, "App.Q", "Ext"), r"Cannot move App\.Q to Ext", "n", 10, r"Ext\.Q"),
    "model moved and renamed": (lambda d: T.moveAndRenameModel(d, "App.Q", "Ext.S", "W"),
                                r"Cannot move App\.Q to Ext\.S\.W", "n", 10, r"Ext\.S\.W"),
    "namespace renamed": (lambda d: T.renameNamespace(d, "App.A", "Ext.A"),
                          r"Cannot rename the namespace App\.A to Ext\.A", "m", 10, r"Ext\.A\.R"),
}


@pytest.mark.parametrize("operation", BAD_CONFIGURATION_REFUSED)
@pytest.mark.parametrize("fault", BAD_CONFIGURATIONS)
def test_configuration_the_reader_cannot_take_is_named_where_the_answer_needs_it(tmp_path, fault, operation):
    text, line, column = BAD_CONFIGURATIONS[fault]
    run, what, reader, at, will = BAD_CONFIGURATION_REFUSED[operation]
    root = tmp_path / "bundles"
    write_tree(root, BAD_CONFIGURATION_WORLD)
    loaded = Analysed(root)
    assert loaded.errors == []
    # A configuration whose name can be read is that bundle's alone: here it
    # names the bundle the operation reaches into.
    text = text.replace('"Bad"', '"Ext"')
    with pytest.raises(RuntimeError, match=(
            rf"^{what}: the reference at \S*App/{reader}\.kelvo:2:{at} would stand in bundle App and name the const "
            rf"model {will} of bundle Ext, and the configuration file \S*Bad/config\.kelvo:{line}:{column} cannot be "
            r"read \([^)]+\), so the check cannot tell whether bundle App may name what bundle Ext holds$")):
        configuration_beside(text, run)(loaded.documents)


@pytest.mark.parametrize("fault", BAD_CONFIGURATIONS)
def test_configuration_the_reader_cannot_take_leaves_other_answers_as_they_are(tmp_path, fault):
    root = tmp_path / "bundles"
    write_tree(root, BAD_CONFIGURATION_WORLD)
    operations = [lambda d: T.renameModel(d, "App.Q", "W"), lambda d: T.renameNamespace(d, "App.A", "App.B"),
                  lambda d: T.moveModel(d, "App.A.R", "App"), lambda d: T.renameAttribute(d, "App.Q.z", "y")]
    texts = lambda ops: sorted((o.source_id, o.from_line, o.from_column, o.end_line, o.end_column, o.new_content)
                               for o in ops)
    fresh = Analysed(root)
    expected = [texts(run(fresh.documents)) for run in operations]
    assert all(expected)
    loaded = Analysed(root)
    configuration_beside(BAD_CONFIGURATIONS[fault][0], lambda d: None)(loaded.documents)
    assert [texts(run(loaded.documents)) for run in operations] == expected


# A configuration that cannot be read leaves unknown only the bundle it may be
# the configuration of: one whose documents were analysed with it, or a
# readable one beside it, is judged as before; what moves into a folder no
# configuration names is refused only while the unread one may name it.
LOOSE_READER = {"Lib/Y/a.kelvo": "const A:\n    z is Real: 3\n",
                "App/A/n.kelvo": "N:\n    c is Lib.Y.A\n    a is Real: c.z\n", "App/q.kelvo": "Q:\n    b is Real: 1\n"}
INTO_LOOSE = {"namespace renamed": (lambda d: T.renameNamespace(d, "App.A", "Loose"), []),
              "model moved": (lambda d: T.moveModel(d, "App.A.N", "Loose"), ["N"])}


@pytest.mark.parametrize("folder,known", [("App", True), ("Lib", True), ("Bad", False)])
@pytest.mark.parametrize("operation", INTO_LOOSE)
def test_unreadable_configuration_leaves_unknown_only_the_bundle_it_may_name(tmp_path, operation, folder, known):
    run, edits = INTO_LOOSE[operation]
    root = tmp_path / "bundles"
    write_tree(root, LOOSE_READER)
    fresh = Analysed(root)
    assert [o.new_content for o in run(fresh.documents)] == edits
    loaded = Analysed(root)
    config = root / folder / "config.kelvo"
    config.parent.mkdir(exist_ok=True)
    config.write_text('config is BundleConfig:\n    name: "X\n')
    if known:
        assert [o.new_content for o in run(loaded.documents)] == edits
        return
    with pytest.raises(RuntimeError, match=(
            rf"App/A/n\.kelvo:2:10 would stand in bundle Loose and name the const model Lib\.Y\.A of bundle Lib, and "
            rf"the configuration file \S*{folder}/config\.kelvo:2:5 cannot be read \([^)]+\), so the check cannot "
            r"tell whether bundle Loose may name what bundle Lib holds$")):
        run(loaded.documents)


# A namespace whose documents declare nothing (a comment, a blank line, no
# text at all) is named with the place of the first text of its document by
# every operation that does not work on namespaces, whichever of its
# documents comes first; a document with no text at all has no place, and is
# named as one that holds no text.
DECLARES_NOTHING = {"a comment": ("# nothing here\n", r" at \S*Shop/E/F/e\.kelvo:1:1"),
                    "a comment after blank lines": ("\n \t\n  # nothing\n", r" at \S*Shop/E/F/e\.kelvo:3:3"),
                    "a byte-order mark and a comment": ("\ufeff  # nothing\n", r" at \S*Shop/E/F/e\.kelvo:1:3"),
                    "a blank line": ("\n", r" \S*Shop/E/F/e\.kelvo holds no text and"),
                    "no text": ("", r" \S*Shop/E/F/e\.kelvo holds no text and")}


@pytest.mark.parametrize("path", ["Shop.E", "Shop.E.F"])
@pytest.mark.parametrize("operation,wanted", [(lambda d, p: T.renameModel(d, p, "Z"), "model"),
                                              (lambda d, p: T.moveModel(d, p, "Shop.K"), "model"),
                                              (lambda d, p: T.renameAttribute(d, p, "z"), "attribute of a model")],
                         ids=["model renamed", "model moved", "attribute renamed"])
@pytest.mark.parametrize("text", DECLARES_NOTHING)
def test_namespace_whose_documents_declare_nothing_is_refused_with_their_place(tmp_path, text, operation, wanted,
                                                                                path):
    written, place = DECLARES_NOTHING[text]
    root = tmp_path / "bundles"
    write_tree(root, {"Shop/m.kelvo": "M:\n    v is Real: 1\n", "Shop/E/F/e.kelvo": written,
                      "Shop/E/F/g.kelvo": written})
    loaded = Analysed(root)
    with pytest.raises(RuntimeError, match=(
            rf": the path {re.escape(path)} names the namespace {re.escape(path)}, whose document{place} declares "
            rf"nothing, and no {wanted}: the operation would change nothing$")):
        operation(loaded.documents, path)


# The files of folders that no configuration file names, on disk but not
# given to the analysis: the loader reads each of them in the empty
# namespace, beside the files outside every bundle, so what an operation puts
# there, or a declaration there that it renames, meets them. Each row: the
# bundles' files, the files outside every bundle given to the analysis, the
# files on disk alone, the operation, and either the two places the refusal
# names or the editor's file moves with the model, attribute and value read
# after them.
UNREAD_APP = {"App/o.kelvo": "O:\n    b is Real: 1\n"}
UNREAD_KINDS = {"const model": ("const B:\n    size is Real: {}\n", 7), "model": ("B:\n    size is Real: {}\n", 1),
                "trait": ("trait B:\n    size is Real: {}\n", 7)}


def unread_rows():
    rows = {}
    for moved, (moved_text, moved_column) in UNREAD_KINDS.items():
        for kept, (kept_text, kept_column) in UNREAD_KINDS.items():
            on_disk = {"Other/b.kelvo": kept_text.format(14)}
            clash = (f"Other/b.kelvo:1:{kept_column}", f"q.kelvo:1:{moved_column}")
            rows[f"{moved} moved onto a {kept}"] = (
                dict(UNREAD_APP, **{"App/q.kelvo": moved_text.format(12)}), {}, on_disk,
                lambda d: T.moveModel(d, "App.B", ""), clash)
            rows[f"{moved} moved and renamed onto a {kept}"] = (
                dict(UNREAD_APP, **{"App/q.kelvo": moved_text.format(12).replace("B", "Q", 1)}), {}, on_disk,
                lambda d: T.moveAndRenameModel(d, "App.Q", "", "B"), clash)
            rows[f"namespace of a {moved} renamed onto a {kept}"] = (
                dict(UNREAD_APP, **{"App/A/q.kelvo": moved_text.format(12)}), {}, on_disk,
                lambda d: T.renameNamespace(d, "App.A", ""), clash)
            rows[f"{moved} outside every bundle renamed onto a {kept}"] = (
                UNREAD_APP, {"q.kelvo": moved_text.format(12).replace("B", "Y", 1)}, on_disk,
                lambda d: T.renameModel(d, "Y", "B"), clash)
    return rows


# Every rename of what a file no analysis read takes by name: its reference
# is named whichever kind of declaration, bundle's or outside every bundle's.
READ_FROM_OUTSIDE = {
    "model of a bundle": ({"App/o.kelvo": "O:\n    b is Real: 1\n"}, {}, "c is App.O\n    a is Real: c.b",
                          lambda d: T.renameModel(d, "App.O", "P"), "2:10"),
    "attribute of a bundle's model": ({"App/o.kelvo": "O:\n    b is Real: 1\n"}, {}, "c is App.O\n    a is Real: c.b",
                                      lambda d: T.renameAttribute(d, "App.O.b", "bb"), "3:18"),
    "method of a bundle's model": ({"App/o.kelvo": "O:\n    fn f() -> Real\n"}, {},
                                   "c is App.O\n    a is Real: c.f()", lambda d: T.renameMethod(d, "App.O.f", "g"),
                                   "3:18"),
    "attribute of a bundle's trait": ({"App/o.kelvo": "O:\n    b is Real: 1\n", "App/t.kelvo": "trait T:\n    t is Real: 5\n"},
                                      {}, "with App.T\n    a is Real: t", lambda d: T.renameAttribute(d, "App.T.t", "tt"),
                                      "3:16"),
    "attribute of a model outside every bundle": (UNREAD_APP, {"y.kelvo": "const Y:\n    z is Real: 2\n"},
                                                  "c is Y\n    a is Real: c.z",
                                                  lambda d: T.renameAttribute(d, "Y.z", "zz"), "3:18"),
    "method of a model outside every bundle": (UNREAD_APP, {"y.kelvo": "Y:\n    fn f() -> Real\n"},
                                               "c is Y\n    a is Real: c.f()", lambda d: T.renameMethod(d, "Y.f", "g"),
                                               "3:18"),
}


def read_from_outside_rows():
    rows = {}
    for road, (files, given, body, run, place) in READ_FROM_OUTSIDE.items():
        for folder in ("Other", "Other/S"):
            rows[f"{road} renamed away from its reader in {folder}"] = (
                files, given, {f"{folder}/w.kelvo": "W:\n    " + body + "\n"}, run, (f"{folder}/w.kelvo:{place}",))
    return rows


UNREAD_OUTSIDE = {
    **unread_rows(),
    **read_from_outside_rows(),
    "model moved into a folder no configuration names, onto a name of another such folder": (
        dict(UNREAD_APP, **{"App/q.kelvo": "const B:\n    size is Real: 12\n"}), {},
        {"Other/S/b.kelvo": "const B:\n    size is Real: 14\n"}, lambda d: T.moveModel(d, "App.B", "Loose"),
        ("Other/S/b.kelvo:1:7", "q.kelvo:1:7")),
    "namespace of a document-level value renamed onto one of its name": (
        dict(UNREAD_APP, **{"App/A/v.kelvo": "B is Real: 4\n"}), {}, {"Other/b.kelvo": "B is Real: 3\n"},
        lambda d: T.renameNamespace(d, "App.A", ""), ("Other/b.kelvo:1:1", "v.kelvo:1:1")),
    "model outside every bundle renamed away from its reader": (
        UNREAD_APP, {"y.kelvo": "const Y:\n    size is Real: 12\n"},
        {"Loose/S/w.kelvo": "W:\n    c is Y\n    a is Real: c.size\n"}, lambda d: T.renameModel(d, "Y", "X"),
        ("Loose/S/w.kelvo:2:10",)),
    # Accepted where nothing there takes the name.
    "model moved beside other names": (
        dict(UNREAD_APP, **{"App/q.kelvo": "const B:\n    size is Real: 12\n"}), {},
        {"Other/c.kelvo": "const C:\n    size is Real: 14\n", "Other/S/w.kelvo": "W:\n    c is App.O\n    a is Real: c.b\n"},
        lambda d: T.moveModel(d, "App.B", ""), ({"App/q.kelvo": "q.kelvo"}, "B", "size", 12)),
    "model moved beside a document-level value of its name": (
        dict(UNREAD_APP, **{"App/q.kelvo": "const B:\n    size is Real: 12\n"}), {},
        {"Other/b.kelvo": "B is Real: 3\n"}, lambda d: T.moveModel(d, "App.B", ""),
        ({"App/q.kelvo": "q.kelvo"}, "B", "size", 12)),
    "model outside every bundle renamed with its reader given": (
        UNREAD_APP, {"y.kelvo": "const Y:\n    size is Real: 12\n", "w.kelvo": "W:\n    c is Y\n    a is Real: c.size\n"},
        {"Other/c.kelvo": "const C:\n    size is Real: 14\n"}, lambda d: T.renameModel(d, "Y", "X"),
        ({}, "W", "a", 12)),
}


def analysed_beside(root, given):
    context = k.KelvoContext([str(root)])
    k.parseFromString(kelvo_string="", kelvo_context=context)
    for relative in given:
        k.parseFromFile(str(root / relative), context)
    analysis = k.analyze(kelvo_context=context, model=None)
    return context, analysis, [d for d in analysis.findAllDocuments() if d.getSourceId() != "<no file>"]


@pytest.mark.parametrize("case", UNREAD_OUTSIDE)
def test_files_no_analysis_read_outside_every_bundle_meet_what_comes_there(tmp_path, case):
    files, given, on_disk, run, expect = UNREAD_OUTSIDE[case]
    root = tmp_path / "bundles"
    write_tree(root, files)
    for relative, text in {**given, **on_disk}.items():
        (root / relative).parent.mkdir(parents=True, exist_ok=True)
        (root / relative).write_text(text)
    context, analysis, documents = analysed_beside(root, given)
    assert list(context.getErrors()) == []
    if isinstance(expect[0], str):
        with pytest.raises(RuntimeError) as refused:
            run(documents)
        # Each place the refusal must name, and nothing accepted.
        for place in expect:
            assert re.search(rf"[\s/]{re.escape(place)}\b", str(refused.value)), str(refused.value)
        return
    moves, model, attribute, read = expect
    apply_ops(root, run(documents))
    del documents, analysis, context
    for old, new in moves.items():
        (root / new).parent.mkdir(parents=True, exist_ok=True)
        shutil.move(str(root / old), str(root / new))
    given = [p.relative_to(root).as_posix() for p in root.glob("*.kelvo")]
    # Every file on disk loads beside the files outside every bundle with no error.
    for relative in on_disk:
        context, _, _ = analysed_beside(root, given + [relative])
        assert [(e.getErrorCode(), e.getSourceId()) for e in context.getErrors()] == []
    context, _, _ = analysed_beside(root, given)
    holder = next(p for p in given if re.search(rf"^(const )?{model}( is [^:]*)?:", (root / p).read_text(), re.M))
    assert k.loadModelFromFile(str(root / holder), model, context).getDynamic(attribute).asReal() == read


# A configuration the reader cannot take, whose name it can read, is that
# bundle's alone: a folder no configuration names stays outside every bundle
# beside it, and only the bundle it names is unknown.
NAMED_BAD_CONFIGURATIONS = [fault for fault, (text, _, _) in BAD_CONFIGURATIONS.items() if 'name: "Bad"' in text]


@pytest.mark.parametrize("folder,named,known", [("Bad", "Bad", True), ("Bad", "Loose", False),
                                                ("Loose", "Loose", False)])
@pytest.mark.parametrize("operation", INTO_LOOSE)
@pytest.mark.parametrize("fault", NAMED_BAD_CONFIGURATIONS)
def test_unreadable_configuration_whose_name_reads_leaves_unknown_only_that_bundle(tmp_path, fault, operation, folder,
                                                                                   named, known):
    text, line, column = BAD_CONFIGURATIONS[fault]
    run, edits = INTO_LOOSE[operation]
    root = tmp_path / "bundles"
    write_tree(root, LOOSE_READER)
    loaded = Analysed(root)
    (root / folder).mkdir()
    (root / folder / "config.kelvo").write_text(text.replace('"Bad"', f'"{named}"'))
    if known:
        assert [o.new_content for o in run(loaded.documents)] == edits
        return
    with pytest.raises(RuntimeError, match=(
            r"App/A/n\.kelvo:2:10 would stand in bundle Loose and name the const model Lib\.Y\.A of bundle Lib, and "
            rf"the configuration file \S*{folder}/config\.kelvo:{line}:{column} cannot be read \([^)]+\)")):
        run(loaded.documents)


# The same operation asked again of the same analysis answers for the files
# as they stand then: a configuration or a file outside every bundle written
# between the two calls is read again. Each step: the file written (its text,
# or None to take it away), and whether the call is then accepted.
ASKED_AGAIN = [
    (None, None, True),
    ("Bad/config.kelvo", 'config is BundleConfig:\n    name: "X\n', False),
    ("Bad/config.kelvo", CONFIG.format(name="Bad", deps=""), True),
    ("Other/n.kelvo", "N:\n    b is Real: 1\n", False),
    ("Other/n.kelvo", "M:\n    b is Real: 1\n    c is Real: 2\n", True),
    ("Other/n.kelvo", None, True),
]


def test_answer_asked_again_follows_the_files_written_in_between(tmp_path):
    root = tmp_path / "bundles"
    write_tree(root, LOOSE_READER)
    loaded = Analysed(root)
    run, edits = INTO_LOOSE["model moved"]
    for relative, text, accepted in ASKED_AGAIN:
        if relative and text is None:
            (root / relative).unlink()
        elif relative:
            (root / relative).parent.mkdir(exist_ok=True)
            (root / relative).write_text(text)
        if accepted:
            assert [o.new_content for o in run(loaded.documents)] == edits, relative
            continue
        with pytest.raises(RuntimeError, match=re.escape(relative)):
            run(loaded.documents)


# A path that names a configured bundle holding no model file: nothing there
# is renamed or moved, and a bundle is renamed in its configuration file.
# A path below it names nothing and has no edits.
EMPTY_BUNDLE_PATHS = {
    "model renamed": (lambda d, p: T.renameModel(d, p, "Zz"), "model"),
    "model moved": (lambda d, p: T.moveModel(d, p, "App.K"), "model"),
    "model moved and renamed": (lambda d, p: T.moveAndRenameModel(d, p, "App", "K"), "model"),
    "attribute renamed": (lambda d, p: T.renameAttribute(d, p, "z"), "attribute of a model"),
    "method renamed": (lambda d, p: T.renameMethod(d, p, "z"), "method"),
    "model put where it is": (lambda d, p: T.moveModel(d, p, ""), "model"),
    "namespace renamed into a bundle": (lambda d, p: T.renameNamespace(d, p, "App.K"), None),
    "namespace renamed to another bundle": (lambda d, p: T.renameNamespace(d, p, "Zed"), None),
}


@pytest.mark.parametrize("operation", EMPTY_BUNDLE_PATHS)
def test_path_naming_a_configured_bundle_with_no_model_file_is_refused(tmp_path, operation):
    run, wanted = EMPTY_BUNDLE_PATHS[operation]
    root = tmp_path / "bundles"
    write_tree(root, {"App/o.kelvo": "O:\n    b is Real: 1\n"})
    (root / "Empty").mkdir()
    (root / "Empty" / "config.kelvo").write_text(CONFIG.format(name="Empty", deps=""))
    loaded = Analysed(root)
    bundle = r"the bundle that \S*Empty/config\.kelvo:2:11 names, which holds no model file"
    with pytest.raises(RuntimeError, match=(
            rf": the path Empty names {bundle}, and no {wanted}: the operation would change nothing$" if wanted else
            rf": the namespace Empty is {bundle}: the edits would change nothing, and a bundle is renamed in its "
            r"configuration file$")):
        run(loaded.documents, "Empty")
    assert list(run(loaded.documents, "Empty.S")) == []


# A bundle whose configuration the reader cannot take, though the name it
# writes can be read, is there but cannot be loaded: what moves into it is
# refused, also for a reader outside every bundle, naming that file.
@pytest.mark.parametrize("operation", ROOT_INTO_EMPTY)
@pytest.mark.parametrize("fault", NAMED_BAD_CONFIGURATIONS)
def test_what_moves_into_a_bundle_whose_configuration_cannot_be_read_is_refused(tmp_path, fault, operation):
    text, line, column = BAD_CONFIGURATIONS[fault]
    run, _ = ROOT_INTO_EMPTY[operation]
    (tmp_path / "Empty").mkdir()
    (tmp_path / "Empty" / "config.kelvo").write_text(CONFIG.format(name="Empty", deps=""))
    context, documents = analysed_with_root_files(tmp_path, ROOT_FILES, [])
    (tmp_path / "Empty" / "config.kelvo").write_text(text.replace('"Bad"', '"Empty"'))
    with pytest.raises(RuntimeError, match=(
            rf"car\.kelvo:2:10 would stand outside every bundle and name the model Empty\.\S+ of bundle Empty, and the "
            rf"configuration file \S*Empty/config\.kelvo:{line}:{column} cannot be read \([^)]+\)")):
        run(documents)


# Only the folders the loader reads are searched: every search path, also
# one that holds no bundle, resolved when the context was made; never the
# folder of a file the host parsed from elsewhere. Each case: the trees
# (search path or not), the folder made the working directory after the
# analysis (or, as ("before the load", folder), between the context's
# making and the load), the search paths, the root files parsed, the
# operation and the place its refusal names, or None where it is accepted.
CLASHING_B = {"Other/b.kelvo": "const B:\n    size is Real: 14\n"}
SEARCHED_FOLDERS = {
    "search path holding only a folder no configuration names": (
        {"one": {"App/q.kelvo": "const B:\n    size is Real: 12\n"}, "two": CLASHING_B}, None, ["one", "two"], [],
        lambda d: T.moveModel(d, "App.B", ""), "two/Other/b.kelvo:1:7"),
    "sub-folder of a parsed file's folder off the search paths": (
        {"one": {"App/q.kelvo": "const B:\n    size is Real: 12\n"},
         "scratch": {"y.kelvo": "const Y:\n    z is Real: 1\n", "notes/old/b.kelvo": "const B:\n    size is Real: 99\n"}},
        None, ["one"], ["scratch/y.kelvo"], lambda d: T.moveModel(d, "App.B", ""), None),
    "root model renamed beside a parsed file's folder off the search paths": (
        {"one": {"App/q.kelvo": "const C:\n    size is Real: 12\n"},
         "scratch": {"y.kelvo": "const Y:\n    z is Real: 1\n", "notes/old/b.kelvo": "const B:\n    size is Real: 99\n"}},
        None, ["one"], ["scratch/y.kelvo"], lambda d: T.renameModel(d, "Y", "B"), None),
    "relative search path, working directory changed after the analysis": (
        {"one": {"App/q.kelvo": "const B:\n    size is Real: 12\n"}, "elsewhere": {"m2/Other/b.kelvo": CLASHING_B[
            "Other/b.kelvo"]}}, "elsewhere", ["."], [], lambda d: T.moveModel(d, "App.B", ""), None),
    "relative search path, the clash in its own tree": (
        {"one": dict({"App/q.kelvo": "const B:\n    size is Real: 12\n"}, **CLASHING_B), "elsewhere": {}}, "elsewhere",
        ["."], [], lambda d: T.moveModel(d, "App.B", ""), "Other/b.kelvo:1:7"),
    "relative search path, working directory changed before the load, the clash in its own tree": (
        {"one": dict({"App/q.kelvo": "const B:\n    size is Real: 12\n"}, **CLASHING_B), "elsewhere": {}},
        ("before the load", "elsewhere"), ["."], [], lambda d: T.moveModel(d, "App.B", ""), "one/Other/b.kelvo:1:7"),
    "relative search path, working directory changed before the load, a clash in the new one": (
        {"one": {"App/q.kelvo": "const B:\n    size is Real: 12\n"}, "elsewhere": CLASHING_B},
        ("before the load", "elsewhere"), ["."], [], lambda d: T.moveModel(d, "App.B", ""), None),
    # ".." after a link leaves the folder the link leads to (a tree written as
    # a string is a link to that folder), whatever folder the text names.
    "search path with '..' after a link, the clash where the link leads": (
        {"one": {}, "real": dict({"b/App/q.kelvo": "const B:\n    size is Real: 12\n", "deep/keep": ""},
                                 **{"b/" + name: text for name, text in CLASHING_B.items()}),
         "b": {"App/q.kelvo": "const B:\n    size is Real: 12\n"}, "link": "real/deep"},
        None, ["link/../b"], [], lambda d: T.moveModel(d, "App.B", ""), "link/../b/Other/b.kelvo:1:7"),
    "search path with '..' after a link, the clash beside the link": (
        {"one": {}, "real": {"b/App/q.kelvo": "const B:\n    size is Real: 12\n", "deep/keep": ""},
         "b": dict({"App/q.kelvo": "const B:\n    size is Real: 12\n"}, **CLASHING_B), "link": "real/deep"},
        None, ["link/../b"], [], lambda d: T.moveModel(d, "App.B", ""), None),
    "relative search path with '..' after a link": (
        {"one": dict({"b/App/q.kelvo": "const B:\n    size is Real: 12\n"},
                     **{"b/" + name: text for name, text in CLASHING_B.items()}),
         "real": {"b/App/q.kelvo": "const B:\n    size is Real: 12\n", "deep/keep": ""}, "one/link": "real/deep"},
        None, ["./link/../b"], [], lambda d: T.moveModel(d, "App.B", ""), None),
}


@pytest.mark.parametrize("case", SEARCHED_FOLDERS)
def test_only_the_folders_the_loader_reads_are_searched(tmp_path, monkeypatch, case):
    trees, later_cwd, paths, parsed, run, refused = SEARCHED_FOLDERS[case]
    for tree, files in trees.items():
        if isinstance(files, str):
            (tmp_path / tree).symlink_to(tmp_path / files, target_is_directory=True)
            continue
        (tmp_path / tree).mkdir(exist_ok=True)
        for relative, text in files.items():
            path = tmp_path / tree / relative
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        for app in [tmp_path / tree / "App", tmp_path / tree / "b" / "App"]:
            if app.is_dir():
                (app / "config.kelvo").write_text(CONFIG.format(name="App", deps=""))
    # A relative search path is the first tree's.
    monkeypatch.chdir(tmp_path / "one")
    context = k.KelvoContext([p if p.startswith(".") else str(tmp_path / p) for p in paths])
    if isinstance(later_cwd, tuple):
        monkeypatch.chdir(tmp_path / later_cwd[1])
        later_cwd = None
    k.parseFromString(kelvo_string="", kelvo_context=context)
    for relative in parsed:
        k.parseFromFile(str(tmp_path / relative), context)
    analysis = k.analyze(kelvo_context=context, model=None)
    assert list(context.getErrors()) == []
    documents = [d for d in analysis.findAllDocuments() if d.getSourceId() != "<no file>"]
    if later_cwd:
        monkeypatch.chdir(tmp_path / later_cwd)
    if refused:
        with pytest.raises(RuntimeError, match=rf"[\s/]{re.escape(refused)}\b"):
            run(documents)
    else:
        assert len(run(documents)) == 1


# A dependency that asks for no version, written with nothing after "=="
# (as a plain or a multi-line string), takes the bundle of that name
# whatever its version, directly or through a bundle between, as the loader
# takes it; so does one asking for the version the bundle has. Each case:
# each bundle's written dependencies, the files, the operation.
ANY_VERSION_FILES = {"Old/car.kelvo": PINNED["Old/car.kelvo"], "Old/A/q.kelvo": PINNED["Old/A/q.kelvo"]}
ANY_VERSION = {
    "model moved": ({"Old": ['"Lib=="'], "Lib": []}, dict(ANY_VERSION_FILES, **{"Lib/l.kelvo": PINNED["Lib/l.kelvo"]}),
                    lambda d: T.moveModel(d, "Old.A.Q", "Lib")),
    "namespace renamed": ({"Old": ['"Lib=="'], "Lib": []}, ANY_VERSION_FILES,
                          lambda d: T.renameNamespace(d, "Old.A", "Lib.A")),
    "model moved and renamed": ({"Old": ['"Lib=="'], "Lib": []}, ANY_VERSION_FILES,
                                lambda d: T.moveAndRenameModel(d, "Old.A.Q", "Lib", "R")),
    "trait moved": ({"Old": ['"Lib=="'], "Lib": []},
                    {"Old/car.kelvo": "Car:\n    with A.W\n", "Old/A/w.kelvo": "trait W:\n    z is Real: 1\n"},
                    lambda d: T.moveModel(d, "Old.A.W", "Lib")),
    "const model read in a value, namespace renamed": (
        {"Old": ['"Lib=="'], "Lib": []},
        {"Old/Geo/circle.kelvo": CONST_READ["Shop/Geo/circle.kelvo"],
         "Old/Units/units.kelvo": CONST_READ["Shop/Units/units.kelvo"]},
        lambda d: T.renameNamespace(d, "Old.Units", "Lib.Units")),
    "through a bundle between": ({"Old": ['"Mid"'], "Mid": ['"Lib=="'], "Lib": []},
                                 dict(ANY_VERSION_FILES, **{"Mid/m.kelvo": "M:\n    k is Real: 1\n"}),
                                 lambda d: T.moveModel(d, "Old.A.Q", "Lib")),
    "as a multi-line string": ({"Old": ['"""Lib=="""'], "Lib": []}, ANY_VERSION_FILES,
                               lambda d: T.moveModel(d, "Old.A.Q", "Lib")),
    "the version the bundle has, as a multi-line string": ({"Old": ['"""Lib==1.0"""'], "Lib": []}, ANY_VERSION_FILES,
                                                           lambda d: T.moveModel(d, "Old.A.Q", "Lib")),
}


@pytest.mark.parametrize("case", ANY_VERSION)
def test_dependency_asking_for_no_version_takes_any(tmp_path, case):
    dependencies, files, run = ANY_VERSION[case]
    root = tmp_path / "bundles"
    for bundle, written in dependencies.items():
        deps = f"    dependencies: [{', '.join(written)}]\n" if written else ""
        (root / bundle).mkdir(parents=True)
        (root / bundle / "config.kelvo").write_text(CONFIG.format(name=bundle, deps=deps))
    for relative, text in files.items():
        (root / relative).parent.mkdir(parents=True, exist_ok=True)
        (root / relative).write_text(text)
    # The loader takes the dependency: a file of Old reading Lib loads.
    (root / "Lib" / "l.kelvo").write_text(PINNED["Lib/l.kelvo"])
    reader = root / "Old" / "reader.kelvo"
    reader.write_text("Reader:\n    l is Lib.L\n    k is Real: l.k\n")
    context = k.KelvoContext([str(root)])
    assert k.loadModelFromFile(str(reader), "Reader", context) is not None
    assert list(context.getErrors()) == []
    loaded = Analysed(root)
    assert loaded.errors == []
    assert any("Lib." in op.new_content for op in run(loaded.documents))


# Moves into a bundle whose configuration names it but cannot be read are
# refused naming that file, not judged as moves outside every bundle.
INTO_UNLOADABLE = {
    "model moved into it": lambda d: T.moveModel(d, "App.B", "Bad"),
    "model moved into a namespace of it": lambda d: T.moveModel(d, "App.B", "Bad.S"),
    "model moved and renamed into it": lambda d: T.moveAndRenameModel(d, "App.O", "Bad", "B"),
    "namespace renamed into it": lambda d: T.renameNamespace(d, "App.A", "Bad"),
}


@pytest.mark.parametrize("operation", INTO_UNLOADABLE)
@pytest.mark.parametrize("fault", NAMED_BAD_CONFIGURATIONS)
def test_what_moves_into_a_named_bundle_that_cannot_be_loaded_is_refused_naming_its_configuration(tmp_path, fault,
                                                                                                  operation):
    text, line, column = BAD_CONFIGURATIONS[fault]
    root = tmp_path / "bundles"
    write_tree(root, {"App/o.kelvo": "O:\n    b is Real: 1\n", "App/q.kelvo": "const B:\n    size is Real: 12\n",
                      "App/A/r.kelvo": "const R:\n    z is Real: 2\n"})
    for folder in ("Other", "Bad"):
        (root / folder).mkdir()
    (root / "Other" / "b.kelvo").write_text(CLASHING_B["Other/b.kelvo"])
    (root / "Bad" / "config.kelvo").write_text(CONFIG.format(name="Bad", deps=""))
    loaded = Analysed(root)
    (root / "Bad" / "config.kelvo").write_text(text)
    with pytest.raises(RuntimeError) as refused:
        INTO_UNLOADABLE[operation](loaded.documents)
    assert re.search(rf"would be loaded in bundle Bad, and the configuration file \S*Bad/config\.kelvo:{line}:{column} "
                     r"cannot be read \([^)]+\)", str(refused.value)), str(refused.value)
    assert "no configuration file names" not in str(refused.value)


# The namespace's own document is named before one of a namespace nested in
# it, and one that holds text before one that holds none.
@pytest.mark.parametrize("files, place", [
    ({"Shop/E/F/e.kelvo": "# nested\n", "Shop/E/e.kelvo": "\n# own\n"}, r" at \S*Shop/E/e\.kelvo:2:1"),
    ({"Shop/E/F/e.kelvo": "# nested\n", "Shop/E/e.kelvo": ""}, r" at \S*Shop/E/F/e\.kelvo:1:1"),
    ({"Shop/E/a.kelvo": " \n", "Shop/E/b.kelvo": "# own\n"}, r" at \S*Shop/E/b\.kelvo:1:1"),
], ids=["own before nested", "text before none", "text after a blank document"])
def test_namespace_declaring_nothing_is_named_by_its_own_document_with_text(tmp_path, files, place):
    root = tmp_path / "bundles"
    write_tree(root, {"Shop/m.kelvo": "M:\n    v is Real: 1\n", **files})
    loaded = Analysed(root)
    with pytest.raises(RuntimeError, match=rf": the path Shop\.E names the namespace Shop\.E, whose document{place} "
                                           r"declares nothing, and no model"):
        T.renameModel(loaded.documents, "Shop.E", "Z")
