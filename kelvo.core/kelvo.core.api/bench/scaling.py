#!/usr/bin/env python3
"""How loading grows with each dimension of a generated model, everything else fixed.

Each dimension (inheritance depth, folder depth, dependencies of one bundle,
members of one model, ...) is generated at sizes growing x4 and loaded through
the Python modules, best of three runs per size (more for a short load, up
to half a second of runs), each size in a child process of its own (so that
a crash or a size past the time budget ends that dimension only). The load
is timed by stage:

- parse: parseFromString or parseFromFile (bundle discovery, dependency
  resolution, reading and parsing every document);
- analysis: analyze with the chosen model, on the parsed context;
- evaluation: analyzeAndEvaluate on the same context less the analysis
  (sort, evaluation and initialisation);
- load: parse plus analyzeAndEvaluate, the whole load.

The deep-array-json dimension writes as JSON an object holding an array
nested n levels deep, made by the host: its load is that writing alone.

The table gives the time of the whole load at each size and, per stage, the
growth exponent between the two largest sizes (time ratio as a power of the
size ratio: 1 is linear, 2 quadratic). A stage that takes under a millisecond
at the largest size shows no exponent. The memory column gives the same
growth for the peak memory the loads of one size add to the process. The
error count at the largest size is
shown (with "no root" when the load gave no object) so that a change can be
checked to keep the results.

The script reports and never fails on the figures: it exits non-zero only on
a usage error. Usage:

    KELVO_PYTHON_DIR=build/python python3 scaling.py [--quick] [--only NAME ...]
        [--sizes N ...] [--runs 3] [--budget SECONDS]

`--list` names the dimensions.
"""

import argparse
import json
import math
import os
import random
import resource
import subprocess
import sys
import tempfile
import time

RUNS = 3
SIZES = (64, 256, 1024, 4096)
QUICK_SIZES = (16, 64, 256)
# A path of one directory per level: 4,096 levels would pass the file
# system's limit on the length of a path.
FOLDER_SIZES = (16, 64, 256, 1024)
QUICK_FOLDER_SIZES = (4, 16, 64)
# A dotted name in a value is one nested expression per segment: the parser's
# nesting limit of 256 bounds it.
DOTTED_SIZES = (15, 60, 240)
QUICK_DOTTED_SIZES = (4, 15, 60)
DOTTED_READS = 64
# Document-level values that read the one above are computed inside one
# another: their nesting limit of 512 bounds the chains.
VALUE_CHAIN_SIZES = (8, 32, 128, 512)
QUICK_VALUE_CHAIN_SIZES = (8, 32, 128)
BUDGET_SECONDS = 120.0
NOISE_SECONDS = 0.001
FILL_SECONDS = 0.5
MAX_RUNS = 30


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def bundle(directory, name, files, dependencies=None):
    """Writes a bundle directory: its configuration and its model files."""
    config = 'config is BundleConfig:\n    name: "%s"\n    version: "1.0"\n' % name
    if dependencies is not None:
        config += "    dependencies: [%s]\n" % ", ".join('"%s"' % d for d in dependencies)
    write(os.path.join(directory, "config.kelvo"), config)
    for relative, text in files.items():
        write(os.path.join(directory, relative), text)


class Case:
    """One generated input: a text loaded as a string with the search paths,
    or a model file loaded by path; `repeat` loads it that many times in one
    context."""

    def __init__(self, model, text=None, file=None, search_paths=(), repeat=1, array_depth=0, steps=()):
        self.model = model
        self.text = text
        self.file = file
        self.search_paths = list(search_paths)
        self.repeat = repeat
        # An array this many levels deep, made by the host: only its JSON
        # text is timed.
        self.array_depth = array_depth
        self.holder = None
        # Texts parsed one by one into one context, each loaded after its
        # parse: the whole is timed as a load.
        self.steps = list(steps)


# ---- Dimensions ---------------------------------------------------------------
# Each generator takes the size and a scratch directory and returns a Case.


def dotted_path(n, _):
    text = "C0:\n    v is Real: 0\n"
    text += "".join("C%d:\n    c is C%d\n" % (i, i - 1) for i in range(1, n))
    text += "M:\n    c is C%d\n    %sv: 5\n" % (n - 1, "c." * n)
    return Case("M", text=text)


def inheritance_depth(n, _):
    text = "A0:\n    m0 is Real: 0\n"
    text += "".join("A%d is A%d:\n    m%d is Real: %d\n" % (i, i - 1, i, i) for i in range(1, n))
    return Case("A%d" % (n - 1), text=text)


def becomes_depth(n, _):
    # Every level of an extends chain narrows the member t to the next type
    # of a second chain, below a value that the first level gives t.v.
    text = "T0:\n    v is Real: 0\n"
    text += "".join("T%d is T%d:\n    v: %d\n" % (i, i - 1, i) for i in range(1, n))
    text += "M0:\n    t is T0\n    t.v: 5\n"
    text += "".join("M%d is M%d:\n    t becomes T%d\n" % (i, i - 1, i) for i in range(1, n))
    return Case("M%d" % (n - 1), text=text)


def trait_chain(n, _):
    text = "trait T0:\n    t0 is Real: 0\n"
    text += "".join("trait T%d is T%d:\n    t%d is Real: %d\n" % (i, i - 1, i, i) for i in range(1, n))
    text += "M:\n    with T%d\n    v is Real: 1\n" % (n - 1)
    return Case("M", text=text)


def trait_chain_reads(n, _):
    # Every trait of the chain reads the name of the trait below it, and the
    # model taking the top one reads every fourth name.
    text = "trait T0:\n    t0 is Real: 0\n"
    text += "".join("trait T%d is T%d:\n    t%d is Real: t%d + 1\n" % (i, i - 1, i, i - 1) for i in range(1, n))
    text += "M:\n    with T%d\n" % (n - 1) + "".join("    r%d is Real: t%d\n" % (i, i) for i in range(0, n, 4))
    return Case("M", text=text)


def traits_per_model(n, _):
    text = "".join("trait T%d:\n    t%d is Real: %d\n" % (i, i, i) for i in range(n))
    text += "M:\n" + "".join("    with T%d\n" % i for i in range(n)) + "    v is Real: 1\n"
    return Case("M", text=text)


def traits_narrowing_taken_members(n, _):
    # Each of n traits narrows one member of a model that takes them all on
    # and declares every member: each line meets only the trait writing it.
    text = "P:\n    x is Real: 1\nP2 is P:\n    y is Real: 2\n"
    text += "".join("trait U%d:\n    a%d becomes P2\n" % (i, i) for i in range(n))
    text += "M:\n" + "".join("    with U%d\n" % i for i in range(n)) + "".join("    a%d is P\n" % i for i in range(n))
    return Case("M", text=text)


# The types the narrowing dimensions below narrow to: P2 narrows a member
# below its `b`, so that each narrowing is also checked one level down.
NARROWED_TYPES = ("L:\n    v is Int: 1\nL1 is L:\n    w is Int: 2\nL2 is L1:\n    u is Int: 3\n"
                  "Ls is L:\n    s is Int: 4\nQ:\n    c is L\nP:\n    b is Q\nP2 is P:\n    b.c becomes L2\n")


def traits_narrowing_own_members(n, _):
    # n traits each narrowing one member the model itself declares, its
    # lines before its `with` lines: each narrowing meets only its trait.
    text = NARROWED_TYPES + "".join("trait U%d:\n    a%d becomes P2\n" % (i, i) for i in range(n))
    text += "M:\n" + "".join("    a%d is P\n" % i for i in range(n)) + "".join("    with U%d\n" % i for i in range(n))
    return Case("M", text=text)


def traits_narrowing_base_members(n, _):
    # 2n traits narrowing the members a base declares, two per member, one
    # of them further down: a lookup of a member the model does not declare
    # meets only the traits writing that member, not all 2n.
    text = NARROWED_TYPES + "B:\n" + "".join("    a%d is P\n" % i for i in range(n))
    text += "".join("trait U%d:\n    a%d becomes P2\ntrait V%d:\n    a%d.b.c becomes L2\n" % (i, i, i, i)
                    for i in range(n))
    text += "M is B:\n" + "".join("    with U%d\n    with V%d\n" % (i, i) for i in range(n))
    return Case("M", text=text)


def traits_refused_on_base_members(n, _):
    # As above, the further narrowing refused (P2 gives `b.c` a type it does
    # not take): each refusal is looked up again from the model.
    text = NARROWED_TYPES + "B:\n" + "".join("    a%d is P\n" % i for i in range(n))
    text += "".join("trait U%d:\n    a%d becomes P2\ntrait V%d:\n    a%d.b.c becomes Ls\n" % (i, i, i, i)
                    for i in range(n))
    text += "M is B:\n" + "".join("    with V%d\n    with U%d\n" % (i, i) for i in range(n))
    return Case("M", text=text)


def traits_narrowing_members_declared_with_more_lines(n, _):
    # n traits each narrowing one member the model declares and narrows
    # below on lines of its own, beside a member no trait writes.
    text = NARROWED_TYPES + "".join("trait U%d:\n    a%d becomes P2\n" % (i, i) for i in range(n))
    text += "M:\n" + "".join("    a%d is P\n    a%d.b.c becomes L1\n    x%d is Int: %d\n" % (i, i, i, i)
                              for i in range(n))
    text += "".join("    with U%d\n" % i for i in range(n))
    return Case("M", text=text)


def traits_reading_base_members_of_unknown_types(n, _):
    # n traits each narrowing and reading through a member a base declares
    # with a type that is not found: each line asks whether the model, its
    # base or one of its n traits declares that member, which only the
    # traits noting such a member answer.
    text = NARROWED_TYPES + "B:\n" + "".join("    a%d is Nope%d\n" % (i, i) for i in range(n))
    text += "".join("trait U%d:\n    a%d.b becomes P2\n    r%d is Int: a%d.b.c.v\n" % (i, i, i, i) for i in range(n))
    text += "M is B:\n" + "".join("    with U%d\n" % i for i in range(n))
    return Case("M", text=text)


def traits_narrowing_one_path(n, _):
    # n traits all narrowing the same path below a member the model declares,
    # to one type: each trait's line meets the others' lines of that path,
    # which must not be walked again for each of the n lines.
    text = NARROWED_TYPES + "".join("trait U%d:\n    a.b becomes Q\n" % i for i in range(n))
    text += "M:\n    a is P\n" + "".join("    with U%d\n" % i for i in range(n))
    return Case("M", text=text)


def traits_narrowing_one_member(n, _):
    # As above, the n traits narrowing the member itself.
    text = NARROWED_TYPES + "".join("trait U%d:\n    a becomes P2\n" % i for i in range(n))
    text += "M:\n    a is P\n" + "".join("    with U%d\n" % i for i in range(n))
    return Case("M", text=text)


def traits_narrowing_one_base_path(n, _):
    # As above, the member declared in a base: each line's first name is
    # looked up through the model's n traits before the base answers it.
    text = NARROWED_TYPES + "".join("trait U%d:\n    a.b becomes Q\n" % i for i in range(n))
    text += "B:\n    a is P\nM is B:\n" + "".join("    with U%d\n" % i for i in range(n))
    return Case("M", text=text)


def traits_narrowing_one_path_apart(n, _):
    # n traits narrowing the same path, half to one type and half to another
    # beside it: every line of one side is refused, each at its own line.
    text = NARROWED_TYPES + "".join("trait U%d:\n    a.b.c becomes %s\n" % (i, "L2" if i % 2 else "Ls")
                                    for i in range(n))
    text += "M:\n    a is P\n" + "".join("    with U%d\n" % i for i in range(n))
    return Case("M", text=text)


def traits_narrowing_one_path_three_apart(n, _):
    # As above, to three types none of which is another's: the lines of the
    # two later types are refused, and a line met stands against them all.
    types = ["L2", "Ls", "L3"]
    text = NARROWED_TYPES + "L3 is L:\n    t is Int: 5\n"
    text += "".join("trait U%d:\n    a.b.c becomes %s\n" % (i, types[i % 3]) for i in range(n))
    text += "M:\n    a is P\n" + "".join("    with U%d\n" % i for i in range(n))
    return Case("M", text=text)


def traits_narrowing_a_holders_path(n, _):
    # n traits narrowing the same path through a member the model holds.
    text = NARROWED_TYPES + "".join("trait U%d:\n    h.a.b becomes Q\n" % i for i in range(n))
    text += "E:\n    a is P\nM:\n    h is E\n" + "".join("    with U%d\n" % i for i in range(n))
    return Case("M", text=text)


def traits_narrowing_one_path_in_steps(n, _):
    # n traits narrowing the same path each to a type based on the one the
    # trait before narrows to: every line goes further than the ones before,
    # so that each line's search meets them all; kept to show how that grows
    # (the types themselves make an extends chain n deep).
    text = NARROWED_TYPES + "T0 is L:\n    z0 is Int: 0\n"
    text += "".join("T%d is T%d:\n    z%d is Int: %d\n" % (i, i - 1, i, i) for i in range(1, n))
    text += "".join("trait U%d:\n    a.b.c becomes T%d\n" % (i, i) for i in range(n))
    text += "M:\n    a is P\n" + "".join("    with U%d\n" % i for i in range(n))
    return Case("M", text=text)


def traits_narrowing_one_path_read(n, _):
    # n traits narrowing one member the model takes over from its base, to
    # two types one based on the other, and n lines reading the member: the
    # narrowest of the traits' lines is searched once for the path, not
    # again for each read.
    text = NARROWED_TYPES + "".join("trait U%d:\n    a becomes %s\n" % (i, "P2" if i % 2 else "P") for i in range(n))
    text += "B:\n    a is P\nM is B:\n" + "".join("    with U%d\n" % i for i in range(n))
    text += "".join("    r%d is Int: a.b.c.v\n" % i for i in range(n))
    return Case("M", text=text)


def traits_narrowing_a_holders_path_read(n, _):
    # As above through a member the model holds: the reads meet the traits'
    # narrowings of the held path.
    text = NARROWED_TYPES + "".join("trait U%d:\n    h.a becomes %s\n" % (i, "P2" if i % 2 else "P") for i in range(n))
    text += "E:\n    a is P\nB:\n    h is E\nM is B:\n" + "".join("    with U%d\n" % i for i in range(n))
    text += "".join("    r%d is Int: h.a.b.c.v\n" % i for i in range(n))
    return Case("M", text=text)


def traits_narrowing_a_holders_path_to_many_types(n, _):
    # n traits narrowing one path through a held member to the types of a
    # chain of eleven, in a mixed order: more types than a handful must not
    # make each line's search meet every other line again.
    types = 11
    text = "T0:\n    z0 is Int: 0\n" + "".join("T%d is T%d:\n    z%d is Int: %d\n" % (i, i - 1, i, i)
                                                for i in range(1, types + 1))
    text += "".join("trait U%d:\n    h.x becomes T%d\n" % (i, 1 + (7 * i) % types) for i in range(n))
    text += "E:\n    x is T0\nB:\n    h is E\nM is B:\n" + "".join("    with U%d\n" % i for i in range(n))
    return Case("M", text=text)


def traits_narrowing_a_holders_path_to_types_apart(n, _):
    # n traits narrowing one path through a held member to 66 types none of
    # which is another's: past a few dozen types, a line met is still checked
    # only against the lines that could take its place, not each type's.
    types = 66
    text = "T0:\n    z0 is Int: 0\n" + "".join("T%d is T0:\n    z%d is Int: %d\n" % (i, i, i)
                                                for i in range(1, types + 1))
    text += "".join("trait U%d:\n    h.x becomes T%d\n" % (i, 1 + i % types) for i in range(n))
    text += "E:\n    x is T0\nM:\n    h is E\n" + "".join("    with U%d\n" % i for i in range(n))
    return Case("M", text=text)


def long_chain_narrowed_by_traits(n, path):
    # A chain of n types and n traits each narrowing `path` to one of them,
    # in an order shuffled the same way for the same n.
    order = list(range(n))
    random.Random(n).shuffle(order)
    text = "T0:\n    z0 is Int: 0\n" + "".join("T%d is T%d:\n    z%d is Int: %d\n" % (i, i - 1, i, i)
                                                for i in range(1, n))
    return text + "".join("trait U%d:\n    %s becomes T%d\n" % (i, path, order[i]) for i in range(n))


def traits_narrowing_one_member_to_a_long_chain_read(n, _):
    # n traits narrowing one member to the n types of a chain, in a mixed
    # order, and n lines reading it: as many types as lines, each line's
    # search finds the narrower lines by the types' places in their chain.
    # (In the order of the chain every line goes further than the one
    # before: each line's search still meets them all, as in
    # traits-narrowing-one-path-in-steps.)
    text = long_chain_narrowed_by_traits(n, "a") + "M:\n    a is T0\n"
    text += "".join("    with U%d\n" % i for i in range(n))
    text += "".join("    r%d is Int: a.z%d\n" % (i, i) for i in range(n))
    return Case("M", text=text)


def traits_narrowing_a_holders_path_to_a_long_chain(n, _):
    # As above through a member the model holds: every line but those of
    # the narrowest type is refused, and a search that met a refused line
    # passes by the lines refused before, each once.
    text = long_chain_narrowed_by_traits(n, "h.a") + "E:\n    a is T0\nM:\n    h is E\n"
    text += "".join("    with U%d\n" % i for i in range(n))
    return Case("M", text=text)


def traits_narrowing_a_holders_path_to_a_long_chain_taking_a_trait(n, _):
    # As traits-narrowing-a-holders-path-to-a-long-chain, every type of the
    # chain taking a trait on as well: the types still make a tree of bases,
    # the trait reaching none of them.
    order = list(range(n))
    random.Random(n).shuffle(order)
    text = "trait W:\n    q is Int: 0\nT0:\n    with W\n    z0 is Int: 0\n"
    text += "".join("T%d is T%d:\n    with W\n    z%d is Int: %d\n" % (i, i - 1, i, i) for i in range(1, n))
    text += "".join("trait U%d:\n    h.a becomes T%d\n" % (i, order[i]) for i in range(n))
    text += "E:\n    a is T0\nM:\n    h is E\n" + "".join("    with U%d\n" % i for i in range(n))
    return Case("M", text=text)


def traits_narrowing_a_member_written(n, _):
    # n traits narrowing one member to two types one based on the other, and
    # n lines writing each a value below it: each write's path meets the
    # traits' lines of the member.
    text = "R:\n" + "".join("    v%d is Int: 0\n" % i for i in range(n)) + "R2 is R:\n    w is Int: 1\n"
    text += "H:\n    c is R\nH2 is H:\n    c becomes R2\n"
    text += "".join("trait U%d:\n    x becomes %s\n" % (i, "H2" if i % 2 else "H") for i in range(n))
    text += "B:\n    x is H\nM is B:\n" + "".join("    with U%d\n" % i for i in range(n))
    text += "".join("    x.c.v%d: %d\n" % (i, i) for i in range(n))
    return Case("M", text=text)


def traits_narrowing_paths_mixed(n, _):
    # n traits narrowing a member, a held member's and a deeper held path to
    # a few types, beside members of types not found and lines reading the
    # narrowed member: every kind of line a trait gives a narrowed path.
    kinds = ["x becomes P2", "h.a becomes P2", "x becomes P", "h.g.y becomes Q", "x.b.c.v: 2"]
    text = NARROWED_TYPES + "".join("trait U%d:\n    %s\n    m%d is %s\n"
                                    % (i, kinds[i % 5], i, "Nope" if i % 7 == 0 else "Int: %d" % i)
                                    for i in range(n))
    text += "G:\n    y is Q\nE:\n    a is P\n    g is G\nB:\n    h is E\n    x is P\nM is B:\n"
    text += "".join("    with U%d\n" % i for i in range(n))
    text += "".join("    r%d is Int: m%d + x.b.c.v\n" % (i, i) for i in range(0, n, 3))
    return Case("M", text=text)


def trait_chain_takers(n, _):
    # A chain of n traits, each reading the one below, taken on by n models
    # that each read the bottom trait's member: every taker has the whole chain.
    text = "trait T0:\n    t0 is Real: 0\n"
    text += "".join("trait T%d is T%d:\n    t%d is Real: t%d + 1\n" % (i, i - 1, i, i - 1) for i in range(1, n))
    text += "".join("M%d:\n    with T%d\n    m is Real: t0\n" % (j, n - 1) for j in range(n))
    return Case("M0", text=text)


def chain_taking_based_traits(n, _):
    # An extends chain of n models, each taking a trait with a base of its
    # own: every level's trait is checked against all those up its chain.
    text = "".join("trait B%d:\n    b%d is Real: 0\ntrait T%d is B%d:\n    t%d is Real: 1\n" % (i, i, i, i, i)
                   for i in range(n))
    text += "M0:\n    with T0\n" + "".join("M%d is M%d:\n    with T%d\n" % (i, i - 1, i) for i in range(1, n))
    return Case("M%d" % (n - 1), text=text)


def trait_chain_member_types(n, _):
    # A chain of n traits, each giving the bottom trait's member a value of
    # its own, and a model holding a member of every trait's type.
    text = "trait T0:\n    t0 is Real: 0\n" + "".join("trait T%d is T%d:\n    t0: %d\n" % (i, i - 1, i) for i in range(1, n))
    text += "M:\n" + "".join("    m%d is T%d\n" % (i, i) for i in range(n))
    return Case("M", text=text)


def chain_sharing_a_base_trait(n, _):
    # An extends chain of n models taking in turn two traits with one base:
    # every level's implementation shares the base with all those above it.
    text = "trait T0:\n    a is Real: 1\ntrait T1 is T0:\n    b is Real: 2\ntrait T2 is T0:\n    c is Real: 3\n"
    text += "M0:\n    with T1\n" + "".join("M%d is M%d:\n    with T%d\n" % (i, i - 1, 1 + i % 2) for i in range(1, n))
    return Case("M%d" % (n - 1), text=text)


def circle_sharing_a_base_trait(n, _):
    # A circle of n models with one extender each, every one taking a trait
    # with a base: each shares it with the whole circle.
    text = "trait T0:\n    a is Real: 1\ntrait T1 is T0:\n    b is Real: 2\n"
    text += "M0 is M%d:\n    with T1\n" % (n - 1) + "".join("M%d is M%d:\n    with T1\n" % (i, i - 1) for i in range(1, n))
    text += "".join("S%d is M%d:\n    with T1\n" % (i, i) for i in range(n))
    return Case("R", text=text + "R:\n    z is Real: 1\n")


def chain_alternating_base_and_based_trait(n, _):
    # An extends chain of n models taking in turn a trait without a base and
    # one based on it: every based level shares the base with all the
    # levels above that take either.
    text = "trait T:\n    a is Real: 1\ntrait U is T:\n    b is Real: 2\n"
    text += "M0:\n    with T\n" + "".join("M%d is M%d:\n    with %s\n" % (i, i - 1, "TU"[i % 2]) for i in range(1, n))
    return Case("M%d" % (n - 1), text=text)


def chain_taking_a_based_trait_twice_first(n, _):
    # The first level takes the based trait twice, the n levels below it in
    # turn the trait without a base and the based one.
    text = "trait T:\n    a is Real: 1\ntrait U is T:\n    b is Real: 2\n"
    text += "M0:\n    with U\n    with U\n"
    text += "".join("M%d is M%d:\n    with %s\n" % (i, i - 1, "UT"[i % 2]) for i in range(1, n))
    return Case("M%d" % (n - 1), text=text)


def circle_alternating_base_and_based_trait(n, _):
    # A circle of n models taking in turn a trait without a base and one
    # based on it, each with an extender taking the based one.
    text = "trait T:\n    a is Real: 1\ntrait U is T:\n    b is Real: 2\n"
    text += "M0 is M%d:\n    with T\n" % (n - 1)
    text += "".join("M%d is M%d:\n    with %s\n" % (i, i - 1, "TU"[i % 2]) for i in range(1, n))
    text += "".join("S%d is M%d:\n    with U\n" % (i, i) for i in range(n))
    return Case("R", text=text + "R:\n    z is Real: 1\n")


def const_chain(n, _):
    # A chain of n const models, each extending the one before, whose last
    # one n members of the root read.
    text = "const K0:\n    v is Real: 0\n"
    text += "".join("const K%d is K%d:\n    v%d is Real: v + %d\n" % (i, i - 1, i, i) for i in range(1, n))
    return Case("R", text=text + "R:\n" + "".join("    r%d is Real: K%d.v\n" % (i, n - 1) for i in range(n)))


def const_held_chain(n, _):
    # A chain of n const models, each holding the one before and reading it,
    # whose last one n members of the root read.
    text = "const K0:\n    v is Real: 0\n"
    text += "".join("const K%d:\n    k is K%d\n    v is Real: k.v + 1\n" % (i, i - 1) for i in range(1, n))
    return Case("R", text=text + "R:\n" + "".join("    r%d is Real: K%d.v\n" % (i, n - 1) for i in range(n)))


def containment_depth(n, _):
    text = "C0:\n    v is Real: 0\n"
    text += "".join("C%d:\n    c is C%d\n" % (i, i - 1) for i in range(1, n))
    return Case("C%d" % (n - 1), text=text)


def containment_values(n, _):
    text = "C0:\n    v0 is Real: 0\n"
    text += "".join("C%d:\n    c is C%d\n    v%d is Real: %d\n" % (i, i - 1, i, i) for i in range(1, n))
    return Case("C%d" % (n - 1), text=text)


def containment_traits_arrays(n, _):
    # Every level takes a trait on and holds arrays, one of them without a
    # value: the level below is held, so each missing value is as deep as
    # its level, and every line above it is marked as reported.
    text = "P:\n    v is Real: 1\ntrait T:\n    t is Real: 1\n"
    text += "".join("C%d:\n    with T\n    tr%d is Real: t + %d\n%s    v is Real: %d\n"
                    "    ar%d is Real[]: [v, %d, 3]\n    pa%d is P[]\n"
                    % (i, i, i, "    c is C%d\n" % (i - 1) if i else "", i, i, i, i) for i in range(n))
    return Case("C%d" % (n - 1), text=text)


def containment_overrides(n, _):
    # Each level's value follows from the one below, and each level sets the
    # value below it again through a dotted name.
    text = "C0:\n    v0 is Real: 0\n"
    text += "".join("C%d:\n    c is C%d\n    v%d is Real: c.v%d + 1\n    c.v%d: %d\n"
                    % (i, i - 1, i, i - 1, i - 1, 2 * (i - 1)) for i in range(1, n))
    return Case("C%d" % (n - 1), text=text)


def inherited_member(n, _, override=""):
    text = "A0:\n    m0 is Real: 0\n"
    text += "".join("A%d is A%d:\n    m%d is Real: %d\n" % (i, i - 1, i, i) for i in range(1, n))
    text += "M:\n    a is A%d\n%s" % (n - 1, override)
    return Case("M", text=text)


def inherited_member_override(n, scratch):
    return inherited_member(n, scratch, "    a.m0: 5\n")


def inherited_overrides(n, _):
    # Each level overrides the member above by an expression, and m0 again.
    text = "A0:\n    m0 is Real: 0\n"
    text += "".join("A%d is A%d:\n    m%d is Real: %d\n    m%d: m%d + 1\n%s" %
                    (i, i - 1, i, i, i - 1, i, "    m0: %d\n" % i if i > 1 else "") for i in range(1, n))
    return Case("A%d" % (n - 1), text=text)


def chain_through_base(n, _):
    # Every model of a containment chain extends a base whose member t is
    # typed by a model with a value of its own.
    text = "T:\n    a is Real: 0\nBase:\n    t is T\n"
    text += "".join("M%d is Base:\n    s is M%d\n" % (i, i + 1) for i in range(n - 1))
    text += "M%d is Base:\n    y is Real: 2\n" % (n - 1)
    return Case("M0", text=text)


def chain_through_bundle_base(n, scratch):
    # The same with a base from another bundle that carries values (and a
    # native class): a system holding the next system, down to a body.
    from kelvo import BUNDLES_DIR
    root = os.path.join(scratch, "D")
    text = "".join("M%d is Physics3D.System:\n    s is M%d\n" % (i, i + 1) for i in range(n - 1))
    text += "M%d is Physics3D.System:\n    b is Physics3D.Bodies.RigidBody\n" % (n - 1)
    bundle(root, "D", {"deep.kelvo": text}, ["Math", "Physics3D"])
    return Case("M0", file=os.path.join(root, "deep.kelvo"), search_paths=[BUNDLES_DIR, scratch])


def containment_references(n, _):
    # Every level's value names another member of its own object.
    text = "".join("M%d:\n    v is Real: %d\n    r is Real: v\n    s is M%d\n" % (i, i, i + 1) for i in range(n - 1))
    text += "M%d:\n    v is Real: 0\n" % (n - 1)
    return Case("M0", text=text)


def chain_taking_trait(n, _):
    # Every level of a containment chain takes a trait whose member t is
    # typed by a model with a value of its own.
    text = "T:\n    a is Real: 0\ntrait R:\n    r is Real: 1\n    t is T\n"
    text += "".join("M%d:\n    with R\n    s is M%d\n" % (i, i + 1) for i in range(n - 1))
    text += "M%d:\n    y is Real: 2\n" % (n - 1)
    return Case("M0", text=text)


def containment_and_inheritance(n, _):
    # By turns: an odd level extends the one below and names its own value,
    # an even level holds the one below and computes its value from it.
    text = "L0:\n    v0 is Real: 0\n"
    text += "".join(("L%d is L%d:\n    v%d is Real: %d\n    r%d is Real: v%d + 1\n" % (i, i - 1, i, i, i, i)) if i % 2
                    else ("L%d:\n    c is L%d\n    v%d is Real: c.v%d + 1\n" % (i, i - 1, i, i - 1)) for i in range(1, n))
    return Case("L%d" % (n - 1), text=text)


def member_reads(n, _):
    # A child with n members, each read once by a value of its holder.
    text = "C:\n" + "".join("    v%d is Real: %d\n" % (j, j) for j in range(n))
    text += "M:\n    c is C\n" + "".join("    r%d is Real: c.v%d\n" % (j, j) for j in range(n))
    return Case("M", text=text)


def chain_trait_calls(n, _):
    # Every level of an extends chain takes the same trait and calls the
    # first level's static method by its own name and another method bare:
    # each call searches the chain down to the first level, past the trait
    # at every level.
    text = "trait T:\n    t is Real: 1\n"
    text += "C0:\n    with T\n    v is Real: 0\n    static fn st(a: Real) -> Real\n    fn f0(a: Real) -> Real\n"
    text += "".join("C%d is C%d:\n    with T\n    s%d is Real: C%d.st(%d)\n    g%d is Real: f0(%d)\n"
                    % (i, i - 1, i, i, i, i, i) for i in range(1, n))
    # The methods have no implementation: the loaded model reads none.
    return Case("M", text=text + "M:\n    x is Real: 1\n")


def chain_whole_values(n, _):
    # Every level of an extends chain gives a member of its own a whole
    # value; the root holds the last level: the path of each level's value
    # is a prefix of one path through all the bases.
    text = "K:\n    a is Real\n    b is Real\nC0:\n    k0 is K: {0, 2}\n"
    text += "".join("C%d is C%d:\n    k%d is K: {%d, 2}\n" % (i, i - 1, i, i) for i in range(1, n))
    return Case("R", text=text + "R:\n    l is C%d\n" % (n - 1))


def chain_holding(n, head, line):
    # The text `head`, then a containment chain whose every level holds the
    # member `line` beside the level below.
    text = head + "C0:\n    %s\n" % line
    text += "".join("C%d:\n    c is C%d\n    %s\n" % (i, i - 1, line) for i in range(1, n))
    return Case("C%d" % (n - 1), text=text)


def document_object_per_level(n, _):
    # A document-level object value given to a member at every level.
    return chain_holding(n, "P:\n    a is Real: 0\n    b is Real: 0\nX is P: {3, 4}\n", "p is P: X")


def document_object_copy_per_level(n, _):
    # A document-level value that holds another, given to a member at every
    # level.
    head = "P:\n    a is Real: 0\n    b is Real: 0\nX is P: {3, 4}\nY is P: X\n"
    return chain_holding(n, head, "p is P: Y")


def nested_document_object_per_level(n, _):
    # A document-level value whose object holds one of its own, given to a
    # member at every level.
    head = "Q:\n    r is Real\nP:\n    a is Real\n    q is Q\nX is P: {3, {4}}\n"
    return chain_holding(n, head, "p is P: X")


def const_object_per_level(n, _):
    # A const model's one instance given to a member at every level.
    return chain_holding(n, "const K:\n    a is Real: 1\n    b is Real: 2\n", "p is K: K")


def document_object_read_below_per_level(n, _):
    # A holder at every level whose member is given a document-level object,
    # declares a member below it and reads that member: each level's read of
    # the line refused below the object is silenced in its own instance.
    head = "P:\n    a is Real: 0\n    b is Real: 0\nX is P: {3, 4}\n"
    head += "H:\n    p is P: X\n    p.z is Real\n    q is Real: p.z\n"
    return chain_holding(n, head, "h is H")


def document_object_chain(n, _):
    # Document-level object values, each reading the one above twice (two
    # members); the model keeps the last whole and reads a member of it.
    text = "K:\n    a is Real\n    b is Real\nY0 is K: {1, 2}\n"
    text += "".join("Y%d is K: {Y%d.a + 1, Y%d.b}\n" % (i, i - 1, i - 1) for i in range(1, n))
    text += "M:\n    y is K: Y%d\n    z is Real: Y%d.a\n" % (n - 1, n - 1)
    return Case("M", text=text)


def document_object_chain_whole(n, _):
    # The same, each value holding the one above whole and reading a member
    # of it: the model's value nests n deep.
    text = "Box:\n    items is Box[]: []\n    a is Real: 0\nY0 is Box: {[], 1}\n"
    text += "".join("Y%d is Box: {[Y%d], Y%d.a + 1}\n" % (i, i - 1, i - 1) for i in range(1, n))
    text += "M:\n    y is Box: Y%d\n    z is Real: Y%d.a\n" % (n - 1, n - 1)
    return Case("M", text=text)


def failing_value_per_level(n, _):
    # A value that evaluation cannot give (a model name where an object is
    # expected) at every level: one error per level.
    return chain_holding(n, "P:\n    a is Real: 1\n", "p is P: P")


def reference_writes_chain(n, _, same_body=False):
    # A chain of n derived models, each writing one member below a member
    # that holds a reference (given by the most derived model, or by the
    # first one's own line): one error per level.
    text = "C:\n" + "".join("    m%d is Int: 0\n" % i for i in range(n))
    text += "B0:\n    c is C\n    r is C%s\n" % (": c" if same_body else "")
    text += "".join("B%d is B%d:\n    r.m%d: %d\n" % (i, i - 1, i, i) for i in range(1, n))
    text += "D is B%d:\n    %s\n" % (n - 1, "z is Int: 1" if same_body else "r: c")
    return Case("D", text=text)


def reference_writes_chain_same_body(n, scratch):
    return reference_writes_chain(n, scratch, same_body=True)


def inheritance_circle(n, _):
    # An extends chain whose first level extends the last: one circle
    # through n models, held by the root.
    text = "".join("C%d is C%d:\n    v%d is Real: %d\n" % (i, (i - 1) % n, i, i) for i in range(n))
    return Case("R", text=text + "R:\n    c is C%d\n" % (n - 1))


def inheritance_circle_calls(n, _, call):
    # A circle of n models, the first declaring a static method, every other
    # level calling `call` of its own model: each call searches the circle.
    text = "C0 is C%d:\n    static fn st(a: Real) -> Real\n" % (n - 1)
    text += "".join("C%d is C%d:\n    r%d is Real: %s(%d)\n" % (i, i - 1, i, call % {"i": i}, i) for i in range(1, n))
    return Case("R", text=text + "R:\n    c is C%d\n" % (n - 1))


def inheritance_circle_static_calls(n, scratch):
    return inheritance_circle_calls(n, scratch, "C%(i)d.st")


def inheritance_circle_missing_calls(n, scratch):
    return inheritance_circle_calls(n, scratch, "nope")


def inheritance_circle_dotted_lines(n, _):
    # The same circle, each level writing below a member the first level
    # declares: every line is looked up along the whole circle.
    text = "P:\n    v is Real: 1\n"
    text += "C0 is C%d:\n    rc is P\n    rr is P: rc\n    rr.v: 0\n" % (n - 1)
    text += "".join("C%d is C%d:\n    rr.v: %d\n" % (i, i - 1, i) for i in range(1, n))
    return Case("R", text=text + "R:\n    c is C%d\n" % (n - 1))


def inheritance_circle_errors(n, _):
    # The same circle, each level declaring a member of an unknown type and
    # reading a name no level declares: every name is missed along the
    # whole circle.
    text = "".join("C%d is C%d:\n    e%d is Missing%d\n    bad%d is Real: nothere%d + 1\n"
                   % (i, (i - 1) % n, i, i, i, i) for i in range(n))
    return Case("R", text=text + "R:\n    c is C%d\n" % (n - 1))


def chain_into_circle_dotted_lines(n, _):
    # An extends chain leading into a circle of two, each level declaring a
    # holder and writing below the one of the level half-way up the chain:
    # each line is looked up a long way along the chain.
    text = "P:\n    v is Real: 1\nCY0 is CY1:\n    v is Real: 0\nCY1 is CY0:\n    w is Real: 1\n"
    text += "".join("C%d is %s:\n    ct%d is Real: v + %d\n    hl%d is P\n    hl%d.v: %d\n"
                    % (i, "C%d" % (i - 1) if i else "CY0", i, i, i, i // 2, i) for i in range(n))
    return Case("R", text=text + "R:\n    c is C%d\n" % (n - 1))


def trait_circle_dotted_lines(n, _):
    # A circle of n traits, each writing below a member it declares itself,
    # taken on by one model: every line is looked up along the circle.
    text = "H:\n    v is Real: 1\n    h is H2\nH2:\n    w is Real: 2\n"
    text += "".join(
        "trait T%d is T%d:\n    h%d is H\n    h%d.h.w: %d\n" % (i, (i + 1) % n, i, i, i) for i in range(n))
    return Case("R", text=text + "M:\n    with T0\n    z is Real: 1\nR:\n    m is M\n")


def trait_circle_takers(n, _):
    # A circle of n traits, each declaring a member, taken on by n models:
    # the circle is one fault, found and reported once, not once per taker.
    text = "".join("trait T%d is T%d:\n    t%d is Real: %d\n" % (i, (i + 1) % n, i, i) for i in range(n))
    text += "".join("M%d:\n    with T0\n    m is Real: 1\n" % j for j in range(n))
    return Case("M0", text=text)


def trait_tail_into_circle(n, _):
    # A chain of n traits leading into a circle of two, each writing below a
    # member the circle declares, taken on from the chain's far end.
    text = "H:\n    v is Real: 1\n    h is H2\nH2:\n    w is Real: 2\n"
    text += "trait C0 is C1:\n    h is H\ntrait C1 is C0:\n    g is H\n"
    text += "".join("trait T%d is %s:\n    h.h.w: %d\n" % (i, "T%d" % (i - 1) if i else "C0", i) for i in range(n))
    return Case("R", text=text + "M:\n    with T%d\n    z is Real: 1\nR:\n    m is M\n" % (n - 1))


def trait_tail_taking_trait(n, _):
    # A circle of n traits, each declaring a member the taker gives a value
    # and writing below a member the circle declares, reached through a tail
    # of ten traits whose last one takes a trait (refused): every line of the
    # taker is looked up past the tail.
    text = "H:\n    v is Real: 0\ntrait W:\n    w is Real: 1\n"
    text += "".join("trait C%d is C%d:\n    x%d is Real: %d\n%s    a.v: %d\n"
                    % (i, (i + 1) % n, i, i, "    a is H\n" if i == n - 1 else "", i) for i in range(n))
    text += "".join("trait L%d is %s:\n    l%d is Real: 1\n%s"
                    % (j, "L%d" % (j + 1) if j < 9 else "C0", j, "    with W\n" if j == 9 else "") for j in range(10))
    text += "M:\n    with L0\n" + "".join("    x%d: %d\n" % (i, i + 1) for i in range(n)) + "    r is Real: a.v\n"
    return Case("R", text=text + "R:\n    m is M\n")


def chain_holding_top(n, _):
    # Every level of an extends chain holds the chain's top: the top
    # contains itself through each level, reported once at the root.
    text = "C0:\n    v is Real: 1\n"
    text += "".join("C%d is C%d:\n    c%d is C%d\n" % (i, i - 1, i, n - 1) for i in range(1, n))
    return Case("R", text=text + "R:\n    c is C%d\n" % (n - 1))


def containment_holding_top(n, _):
    # Every level of a containment chain holds the chain's top: each level
    # closes a circle of its own, one error a level, each named by the
    # bodies at the two ends of a path as deep as the level.
    text = "C0:\n    t0 is C%d\n    v is Real: 0\n" % (n - 1)
    text += "".join("C%d:\n    c is C%d\n    t%d is C%d\n    v is Real: %d\n" % (i, i - 1, i, n - 1, i)
                    for i in range(1, n))
    return Case("R", text=text + "R:\n    c is C%d\n" % (n - 1))


def containment_circles(n, _):
    # n circles of two models holding each other, each held by the root.
    text = "".join("A%d:\n    b is B%d\nB%d:\n    a is A%d\n" % (i, i, i, i) for i in range(n))
    return Case("R", text=text + "R:\n" + "".join("    a%d is A%d\n" % (i, i) for i in range(n)))


def dotted_reads(n, scratch):
    # 64 values, each read through the whole of an n-deep containment chain
    # by a dotted name n segments long: the text grows as 64 times n.
    text = containment_depth(n, scratch).text + "M:\n    c is C%d\n" % (n - 1)
    text += "".join("    r%d is Real: %sv\n" % (j, "c." * n) for j in range(DOTTED_READS))
    return Case("M", text=text)


def array_element_reads(n, _):
    # A child's array member of n elements, each element read once by a
    # value of its holder.
    text = "C:\n    a is Real[]: [%s]\n" % ", ".join("%d.5" % j for j in range(n))
    text += "M:\n    c is C\n" + "".join("    r%d is Real: c.a[%d]\n" % (j, j) for j in range(n))
    return Case("M", text=text)


def inherited_chain_text(n):
    # An extends chain n deep whose every level declares a name of its own.
    text = "C0:\n    v0 is Real: 0\n"
    return text + "".join("C%d is C%d:\n    v%d is Real: %d\n" % (i, i - 1, i, i) for i in range(1, n))


def inherited_names(n, _):
    # The bottom of the chain reads every level's name once.
    text = inherited_chain_text(n) + "M is C%d:\n" % (n - 1)
    text += "".join("    r%d is Real: v%d\n" % (j, j) for j in range(n))
    return Case("M", text=text)


def inherited_names_held(n, _):
    # A holder of the chain's bottom reads every level's name through it.
    text = inherited_chain_text(n) + "M:\n    c is C%d\n" % (n - 1)
    text += "".join("    r%d is Real: c.v%d\n" % (j, j) for j in range(n))
    return Case("M", text=text)


def inherited_dotted_lines(n, _):
    # An extends chain n deep whose every level declares a member of its own;
    # the bottom gives a value below each of them with a dotted line.
    text = "P:\n    v is Real: 1\nC0:\n    h0 is P\n"
    text += "".join("C%d is C%d:\n    h%d is P\n" % (i, i - 1, i) for i in range(1, n))
    text += "M is C%d:\n" % (n - 1) + "".join("    h%d.v: %d\n" % (j, j) for j in range(n))
    return Case("M", text=text)


def chain_holders(n, _, line=lambda i: "    v: %d\n" % i, holder="    d%(j)d is C%(top)d\n"):
    # An extends chain n deep, each level writing `line`; the model holds n
    # members of the deepest level's type.
    text = "C0:\n    v is Real: 0\n" + "".join("C%d is C%d:\n%s" % (i, i - 1, line(i)) for i in range(1, n))
    text += "M:\n" + "".join(holder % {"j": j, "top": n - 1} for j in range(n))
    return Case("M", text=text)


def chain_holders_base_value(n, scratch):
    # The same, with the value given only at the chain's base.
    return chain_holders(n, scratch, lambda i: "    fn f%d(a: Real) -> Real\n" % i)


def chain_holders_per_level(n, _):
    # One member of each level's type, each level overriding the value.
    text = "C0:\n    v is Real: 0\n" + "".join("C%d is C%d:\n    v: %d\n" % (i, i - 1, i) for i in range(1, n))
    text += "M:\n" + "".join("    d%d is C%d\n" % (j, j) for j in range(n))
    return Case("M", text=text)


def chain_holders_per_level_base_value(n, _):
    # One member of each level's type, the value given only at the chain's
    # base: each level's path to it runs through every base below.
    text = "C0:\n    v is Real: 0\n"
    text += "".join("C%d is C%d:\n    fn f%d(a: Real) -> Real\n" % (i, i - 1, i) for i in range(1, n))
    text += "M:\n" + "".join("    d%d is C%d\n" % (j, j) for j in range(n))
    return Case("M", text=text)


def chain_holders_per_level_trait(n, _):
    # One member of each level's type, the value given by a trait taken at
    # the chain's base.
    text = "trait T:\n    t is Real: 1\nC0:\n    with T\n    v is Real: 0\n"
    text += "".join("C%d is C%d:\n    fn f%d(a: Real) -> Real\n" % (i, i - 1, i) for i in range(1, n))
    text += "M:\n" + "".join("    d%d is C%d\n" % (j, j) for j in range(n))
    return Case("M", text=text)


def chain_holders_per_level_nested_base(n, _, level=lambda i: "    fn f%d(a: Real) -> Real\n" % i, top_first=True,
                                        nested=(), base=""):
    # One member of each level's type, the top level first, over a base
    # whose object member is written by a nested line: the lines of the
    # levels above it are gathered, and each holder walks the chain from the
    # base (and from each level in `nested`, which writes into the object
    # again).
    text = "P:\n    p is Real: 1\nC0:\n%s    o is P:\n        p: 2\n" % base
    text += "".join("C%d is C%d:\n%s%s" % (i, i - 1, level(i), "    o:\n        p: %d\n" % i if i in nested else "")
                    for i in range(1, n))
    levels = range(n - 1, -1, -1) if top_first else range(n)
    text += "M:\n" + "".join("    d%d is C%d\n" % (j, level_j) for j, level_j in enumerate(levels))
    return Case("M", text=text)


def chain_holders_per_level_nested_base_trait(n, scratch):
    # The same, each level above the base taking a trait with a value.
    text = chain_holders_per_level_nested_base(n, scratch, lambda i: "    with T\n").text
    return Case("M", text="trait T:\n    t is Real: 1\n" + text)


def chain_holders_annotation(n, scratch):
    # The same, each level above the base writing only an annotation.
    return chain_holders(n, scratch, lambda i: "    .note: %d\n" % i)


def chain_holders_trait(n, _):
    # The value comes from a trait taken at the chain's base.
    text = "trait T:\n    t is Real: 1\nC0:\n    with T\n"
    text += "".join("C%d is C%d:\n    fn f%d(a: Real) -> Real\n" % (i, i - 1, i) for i in range(1, n))
    text += "M:\n" + "".join("    d%d is C%d\n" % (j, n - 1) for j in range(n))
    return Case("M", text=text)


def chain_holders_trait_chain(n, _):
    # The value comes from the far end of a chain of n traits taken at the
    # base of a short chain of models, held n times.
    text = "trait T0:\n    t0 is Real: 0\n"
    text += "".join("trait T%d is T%d:\n    fn g%d(a: Real) -> Real\n" % (i, i - 1, i) for i in range(1, n))
    text += "C0:\n    with T%d\nC1 is C0:\n    v is Real: 1\nC2 is C1:\n    w is Real: 2\n" % (n - 1)
    text += "M:\n" + "".join("    d%d is C2\n" % j for j in range(n))
    return Case("M", text=text)


def chain_retaking_trait(n, _):
    # Every level takes the trait again, every seventh writes its member,
    # and the top is held n times.
    text = "trait T:\n    t is Real: 1\n    u is Real: t + 1\n    .tag: 1\nC0:\n    with T\n"
    text += "".join(
        "C%d is C%d:\n    with T\n%s" % (i, i - 1, "    t: %d\n" % i if i % 7 == 3 else "") for i in range(1, n)
    )
    text += "M:\n" + "".join("    d%d is C%d\n" % (j, n - 1) for j in range(n))
    return Case("M", text=text)


def chain_retaking_many_traits(n, _):
    # The base of a chain of n levels takes n traits, and the top takes them
    # all again.
    text = "".join("trait T%d:\n    t%d is Real: %d\n" % (j, j, j) for j in range(n))
    text += "C0:\n" + "".join("    with T%d\n" % j for j in range(n))
    text += "".join("C%d is C%d:\n    v%d is Real: 0\n" % (i, i - 1, i) for i in range(1, n))
    text += "C%d is C%d:\n" % (n, n - 1) + "".join("    with T%d\n" % j for j in range(n))
    text += "M:\n    d is C%d\n" % n
    return Case("M", text=text)


def chain_levels_retaking_traits(n, _):
    # The base of a chain takes n traits, and each level above takes one of
    # them again, each further from the base.
    text = "".join("trait T%d:\n    t%d is Real: %d\n" % (j, j, j) for j in range(n))
    text += "C0:\n" + "".join("    with T%d\n" % j for j in range(n))
    text += "".join("C%d is C%d:\n    with T%d\n    v%d is Real: 0\n" % (i, i - 1, i - 1, i) for i in range(1, n + 1))
    text += "M:\n    d is C%d\n" % n
    return Case("M", text=text)


def chain_holders_object(n, _, kept="    p is P\n", before="", holder="    d%(j)d is C%(top)d\n"):
    # The chain's base keeps an object (a member of a model type); each level
    # above it writes only an annotation.
    text = before + "P:\n    v is Real: 1\nC0:\n" + kept
    text += "".join("C%d is C%d:\n    .note: %d\n" % (i, i - 1, i) for i in range(1, n))
    text += "M:\n" + "".join(holder % {"j": j, "top": n - 1} for j in range(n))
    return Case("M", text=text)


# A kept object with a member of a number type beside it.
OBJECT_BESIDE_MEMBER = "    m is Real: 0\n    p is P\n"


def chain_holders_object_own_member(n, scratch):
    # Each holder sets a member of its own beside the object, dotted.
    return chain_holders_object(
        n, scratch, OBJECT_BESIDE_MEMBER, holder="    d%(j)d is C%(top)d\n    d%(j)d.m: %(j)d\n")


def chain_holders_object_nested_member(n, scratch):
    # The same, set by a line nested in the holder's block.
    return chain_holders_object(n, scratch, OBJECT_BESIDE_MEMBER, holder="    d%(j)d is C%(top)d:\n        m: %(j)d\n")


def chain_holders_object_written_below(n, scratch):
    # Each holder writes a member of its object.
    return chain_holders_object(n, scratch, OBJECT_BESIDE_MEMBER, holder="    d%(j)d is C%(top)d\n    d%(j)d.p.v: %(j)d\n")


def chain_holders_object_own_annotation(n, scratch):
    # Each holder carries an annotation of its own.
    return chain_holders_object(n, scratch, OBJECT_BESIDE_MEMBER, holder="    d%(j)d is C%(top)d:\n        .tag: %(j)d\n")


def chain_holders_own_member(n, scratch):
    # No object: each holder of a chain of annotations sets its own member.
    return chain_holders(n, scratch, lambda i: "    .note: %d\n" % i, "    d%(j)d is C%(top)d:\n        v: %(j)d\n")


def chain_holders_redeclared(n, scratch):
    # Every level declares the base's member again (refused, the base's
    # value stands): each holder takes the chain's lines gathered once, the
    # refused ones with them, instead of walking every level.
    return chain_holders(n, scratch, lambda i: "    v is Real: %d\n" % i)


def chain_holders_redeclared_bare(n, scratch):
    # The same, the lines declared again without a value.
    return chain_holders(n, scratch, lambda i: "    v is Real\n")


def chain_holders_per_level_redeclared(n, _):
    # One holder of each level's type, every level declaring the member again.
    text = "C0:\n    v is Real: 0\n" + "".join("C%d is C%d:\n    v is Real: %d\n" % (i, i - 1, i) for i in range(1, n))
    text += "M:\n" + "".join("    d%d is C%d\n" % (j, j) for j in range(n))
    return Case("M", text=text)


def trait_chain_holders(n, _, line, taker="L:\n    with T%(top)d\n", held="L", base="    x is Int: 1\n", head=""):
    # A chain of n traits, each level writing `line` over the member the
    # bottom one declares, taken by `taker` and held n times as `held`:
    # every holder takes the lines of the taking gathered once, the refused
    # ones with them, instead of walking every trait of the chain.
    text = head + "trait T0:\n" + base
    text += "".join("trait T%d is T%d:\n%s" % (i, i - 1, line(i)) for i in range(1, n))
    text += taker % {"top": n - 1}
    text += "Main:\n" + "".join("    h%d is %s\n" % (j, held) for j in range(n))
    return Case("Main", text=text)


def trait_chain_holders_redeclared(n, scratch):
    # Every level declares the member again, of its own type (refused).
    return trait_chain_holders(n, scratch, lambda i: "    x is Real: %d.5\n" % i)


def trait_chain_holders_redeclared_same(n, scratch):
    # The same, of the member's own type and with a value (refused as well).
    return trait_chain_holders(n, scratch, lambda i: "    x is Int: %d\n" % i)


def trait_chain_holders_redeclared_bare(n, scratch):
    # The same, without a value.
    return trait_chain_holders(n, scratch, lambda i: "    x is Int\n")


def trait_chain_holders_narrowed(n, scratch):
    # Every level narrows the member to the next model of a chain: each
    # holder's member holds n values, the output is the square of n.
    head = "P0:\n    q is Int: 0\n" + "".join("P%d is P%d:\n    q%d is Int: %d\n" % (i, i - 1, i, i) for i in range(1, n))
    return trait_chain_holders(n, scratch, lambda i: "    x becomes P%d\n" % i, base="    x is P0\n", head=head)


def trait_chain_holders_based(n, scratch):
    # The chain is taken by the base of the holders' model.
    return trait_chain_holders(n, scratch, lambda i: "    x is Real: %d.5\n" % i,
                               taker="L0:\n    with T%(top)d\nL is L0:\n    y is Int: 2\n")


def trait_chain_adding_members_held_four_times(n, _):
    # Every level of the chain adds a member of its own, and the taker is held
    # four times: a chain of traits writing many members is walked by each
    # holder (gathered, each member's path would hold the steps of the whole
    # chain of traits: the square of n per holder).
    text = "trait T0:\n    x is Int: 1\n" + "".join("trait T%d is T%d:\n    v%d is Int: %d\n" % (i, i - 1, i, i)
                                                      for i in range(1, n))
    text += "L:\n    with T%d\nMain:\n" % (n - 1) + "".join("    h%d is L\n" % j for j in range(4))
    return Case("Main", text=text)


def trait_chain_per_level_takers(n, _):
    # Every trait of the chain taken by a model of its own, each held once:
    # each taking's lines are as many as its trait's depth.
    text = "trait T0:\n    x is Int: 1\n" + "".join("trait T%d is T%d:\n    x is Real: %d.5\n" % (i, i - 1, i)
                                                      for i in range(1, n))
    text += "".join("L%d:\n    with T%d\n" % (j, j) for j in range(n))
    text += "Main:\n" + "".join("    h%d is L%d\n" % (j, j) for j in range(n))
    return Case("Main", text=text)


def chain_narrowed(n, distinct, below=""):
    # An extends chain n deep whose base declares an object member and whose
    # every level narrows it with `becomes` (to a type of its own, each
    # narrowing the one below, or to the same type), writing `below` under it.
    text = "P:\n    x is Real: 0\n    w is Real: 0\n"
    if distinct:
        text += "".join("Q%d is %s:\n    x: %d\n" % (i, "Q%d" % (i - 1) if i > 1 else "P", i) for i in range(1, n))
    else:
        text += "Q is P:\n    y is Real: 1\n"
    text += "C0:\n    v is P\n"
    text += "".join(
        "C%d is C%d:\n    v becomes %s\n%s" % (i, i - 1, "Q%d" % i if distinct else "Q", below % {"i": i})
        for i in range(1, n)
    )
    return text


def chain_holders_narrowed(n, _):
    # Held n times: the narrowings give the member its type as a walk of the
    # chain would (the first, none going further), so each holder, having
    # nothing of its own, takes the chain's lines gathered once (linear). A
    # refused level, a trait narrowing the member or a holder written into
    # leaves the levels walked, one walk per holder.
    return Case("M", text=chain_narrowed(n, True) + "M:\n" + "".join("    d%d is C%d\n" % (j, n - 1) for j in range(n)))


def chain_holders_narrowed_same(n, _):
    # The same, every level narrowing the member to one type.
    return Case("M", text=chain_narrowed(n, False) + "M:\n" + "".join("    d%d is C%d\n" % (j, n - 1) for j in range(n)))


def chain_holders_per_level_narrowed(n, _):
    # One holder of each level's type.
    return Case("M", text=chain_narrowed(n, True) + "M:\n" + "".join("    d%d is C%d\n" % (j, j) for j in range(n)))


def chain_holders_narrowed_written_below(n, _):
    # Every level writes below the member it narrows as well: a dotted line
    # is not gathered, so every holder still walks each level (square).
    text = chain_narrowed(n, True, "    v.w: %(i)d\n")
    return Case("M", text=text + "M:\n" + "".join("    d%d is C%d\n" % (j, n - 1) for j in range(n)))


def chain_levels_adding(n, _, level, holder):
    # An extends chain n deep whose every level adds a line of its own
    # (`level`), held once by `holder`, which writes into it or carries an
    # annotation of its own: the holder costs the chain's lines, not the sum
    # of their levels' depths.
    text = "P:\n    v is Real: 1\nC0:\n    v is Real: 0\n    p is P\n"
    text += "".join("C%d is C%d:\n%s" % (i, i - 1, level(i)) for i in range(1, n))
    text += "M:\n" + holder % {"top": n - 1}
    return Case("M", text=text)


HOLDER_ANNOTATED = "    d is C%(top)d:\n        .a1: 7\n"
HOLDER_WRITTEN = "    d is C%(top)d\n    d.v: 3\n"


def chain_holders_per_level_nested_base_values(n, scratch):
    # The same, each level above the base giving the base's member a value.
    return chain_holders_per_level_nested_base(n, scratch, lambda i: "    v: %d\n" % i, base="    v is Real: 0\n")


def chain_holders_per_level_nested_base_first(n, scratch):
    # The same, the base level's holder first.
    return chain_holders_per_level_nested_base(n, scratch, top_first=False)


def chain_holders_per_level_nested_middle(n, scratch):
    # The same, the middle level writing into the object again: holders
    # above it walk from there, and take the lines of the levels below it
    # gathered as well.
    return chain_holders_per_level_nested_base(n, scratch, nested=(n // 2,))


def chain_holders_per_level_nested_twice_trait(n, scratch):
    # Two levels above the base write into the object again, every level
    # taking a trait with a value.
    text = chain_holders_per_level_nested_base(n, scratch, lambda i: "    with T\n", nested=(n // 3, 2 * n // 3)).text
    return Case("M", text="trait T:\n    t is Real: 1\n" + text)


def chain_annotation_levels_annotated_holder(n, scratch):
    return chain_levels_adding(n, scratch, lambda i: "    .a%d: %d\n" % (i, i), HOLDER_ANNOTATED)


def chain_annotation_levels_written_holder(n, scratch):
    return chain_levels_adding(n, scratch, lambda i: "    .a%d: %d\n" % (i, i), HOLDER_WRITTEN)


def chain_member_levels_written_holder(n, scratch):
    return chain_levels_adding(n, scratch, lambda i: "    x%d is Real: %d\n" % (i, i), HOLDER_WRITTEN)


def chain_object_levels_written_holder(n, scratch):
    return chain_levels_adding(n, scratch, lambda i: "    o%d is P\n" % i, HOLDER_WRITTEN)


def chain_holders_object_value(n, scratch):
    # The same object given a whole value where it is declared.
    return chain_holders_object(n, scratch, "    p is P: {2}\n")


def chain_holders_object_read(n, scratch):
    # The same object, a member of the base reading one of its members.
    return chain_holders_object(n, scratch, "    p is P\n    r is Real: p.v\n")


def chain_holders_object_reference(n, scratch):
    # The same object given a document-level value by name.
    return chain_holders_object(n, scratch, "    p is P: X\n", "X is P: {5}\n")


def chain_holders_const_model(n, scratch):
    # The kept object is a const model's one instance.
    return chain_holders_object(n, scratch, "    k is K\n", "const K:\n    w is Real: 4\n")


def const_circle(n, _):
    # n const models, each holding the next, the last the first: every one
    # is a root that meets the whole circle.
    text = "".join("const K%d:\n    k is K%d\n    v is Real: 1\n" % (i, (i + 1) % n) for i in range(n))
    return Case("R", text=text + "R:\n    v is Real: 2\n")


def roots_into_long_circle(n, _):
    # A circle of n models, each held by a member of the root.
    text = "".join("X%d:\n    v is Real: %d\n    n is X%d\n" % (i, i, (i + 1) % n) for i in range(n))
    return Case("R", text=text + "R:\n" + "".join("    a%d is X%d\n" % (i, i) for i in range(n)))


def containment_over_a_base_circle(n, _):
    # A containment chain of n levels whose every level derives from a model
    # on a circle of bases: each level's node meets the circle, and its walk
    # of values must not gather the whole path above it.
    text = "P:\n    v is Real: 0\nCY0 is CY1:\n    v is Real: 0\nCY1 is CY0:\n    w is Real: 1\n"
    text += "C0 is CY0:\n    ct0 is Real: v\n"
    text += "".join("C%d is CY0:\n    c is C%d\n    ct%d is Real: v + %d\n    sp%d is P\n" % (i, i - 1, i, i, i)
                    for i in range(1, n))
    return Case("R", text=text + "R:\n    l is C%d\n" % (n - 1))


def containment_meeting_its_path_retaking_a_trait(n, _):
    # A containment n deep whose every level's type derives from the level
    # above's and takes a trait its base takes too: each level meets a model
    # of its path again in its own chain, and its walk of values, stopping
    # where the first phase's did, must not gather the whole path above it.
    text = "trait T:\n    tv is Real: 1\nL0:\n    with T\n    m0 is L1\n"
    text += "".join("L%d is L%d:\n    with T\n    m%d is L%d\n" % (i, i - 1, i, i + 1) for i in range(1, n))
    text += "L%d is L%d:\n    with T\n" % (n, n - 1)
    return Case("M", text=text + "M:\n    h is L0\n")


def document_array_reads(n, _):
    # A document-level array of n numbers, each element read once.
    text = "A is Real[]: [%s]\nM:\n" % ", ".join("%d.5" % j for j in range(n))
    text += "".join("    r%d is Real: A[%d]\n" % (j, j) for j in range(n))
    return Case("M", text=text)


def inherited_names_from_bundle(n, scratch):
    # The same with the chain in a bundle of its own, its last level holding
    # an array member that the other bundle reads element by element.
    library = os.path.join(scratch, "lib")
    chain = inherited_chain_text(n) + "    a is Real[]: [%s]\n" % ", ".join("%d.5" % j for j in range(n))
    bundle(os.path.join(library, "L"), "L", {"chain.kelvo": chain})
    app = os.path.join(scratch, "App")
    text = "M is L.C%d:\n" % (n - 1) + "".join("    r%d is Real: v%d + a[%d]\n" % (j, j, j) for j in range(n))
    bundle(app, "App", {"main.kelvo": text}, ["L"])
    return Case("M", file=os.path.join(app, "main.kelvo"), search_paths=[library])


def deep_array_json(n, _):
    # An array n levels deep, built by the host and written as JSON: the
    # building is not timed.
    return Case(None, array_depth=n)


def folder_depth(n, scratch):
    root = os.path.join(scratch, "B")
    deep = os.path.join(*(["d"] * n))
    bundle(root, "B", {
        os.path.join(deep, "deep.kelvo"): "Deep:\n    v is Real: 1\n",
        "main.kelvo": "M:\n    x is %s.Deep\n" % ".".join(["B"] + ["d"] * n),
    })
    return Case("M", file=os.path.join(root, "main.kelvo"))


def leaf_bundles(scratch, n, dependencies_of=lambda i: None):
    for i in range(n):
        bundle(os.path.join(scratch, "lib", "B%d" % i), "B%d" % i,
               {"x.kelvo": "X:\n    v is Real: %d\n" % i}, dependencies_of(i))
    return os.path.join(scratch, "lib")


def dependencies_in_config(n, scratch):
    library = leaf_bundles(scratch, n)
    app = os.path.join(scratch, "App")
    bundle(app, "App", {"main.kelvo": "M:\n    x is B0.X\n"}, ["B%d" % i for i in range(n)])
    return Case("M", file=os.path.join(app, "main.kelvo"), search_paths=[library])


def dependency_chain(n, scratch):
    library = leaf_bundles(scratch, n, lambda i: ["B%d" % (i - 1)] if i > 0 else None)
    app = os.path.join(scratch, "App")
    bundle(app, "App", {"main.kelvo": "M:\n    x is B0.X\n"}, ["B%d" % (n - 1)])
    return Case("M", file=os.path.join(app, "main.kelvo"), search_paths=[library])


def bundles_on_search_path(n, scratch):
    return Case("M", text="M:\n    x is B0.X\n", search_paths=[leaf_bundles(scratch, n)])


def models(n, _):
    text = "".join("M%d:\n    v is Real: %d\n" % (i, i) for i in range(n))
    return Case("M%d" % (n - 1), text=text)


def members(n, _):
    return Case("M", text="M:\n" + "".join("    v%d is Real: %d\n" % (i, i) for i in range(n)))


def instances(n, _):
    text = "P:\n    v is Real: 1\n    w is Real: v * 2\n"
    text += "M:\n" + "".join("    p%d is P\n" % i for i in range(n))
    return Case("M", text=text)


def arrays(n, _):
    text = "M:\n    a is Real[]: [%s]\n" % ", ".join("%d.5" % i for i in range(n))
    return Case("M", text=text)


def strings(n, _):
    text = "M:\n" + "".join('    s%d is String: "text number %d"\n' % (i, i) for i in range(n))
    return Case("M", text=text)


def errors(n, _):
    return Case("M", text="M:\n" + "".join("    x%d is Missing%d\n" % (i, i) for i in range(n)))


def annotations(n, _):
    text = "M:\n" + "".join("    .a%d: %d\n" % (i, i) for i in range(n)) + "    v is Real: 1\n"
    return Case("M", text=text)


def methods(n, _):
    text = "M:\n    v is Real: 1\n" + "".join("    fn f%d(x: Real) -> Real\n" % i for i in range(n))
    return Case("M", text=text)


def overloads(n, _):
    text = "".join("P%d:\n    v is Real: 1\n" % i for i in range(n))
    text += "".join("operator + (a: P%d, b: P%d) -> P%d\n" % (i, i, i) for i in range(n))
    text += "M:\n    p is P0\n"
    return Case("M", text=text)


def files(n, scratch):
    root = os.path.join(scratch, "B")
    sources = {"f%d.kelvo" % i: "F%d:\n    v is Real: %d\n" % (i, i) for i in range(n)}
    sources["main.kelvo"] = "M:\n    x is F0\n"
    bundle(root, "B", sources)
    return Case("M", file=os.path.join(root, "main.kelvo"))


def namespaces(n, scratch):
    root = os.path.join(scratch, "B")
    sources = {os.path.join("N%d" % i, "x.kelvo"): "X:\n    v is Real: %d\n" % i for i in range(n)}
    sources["main.kelvo"] = "M:\n    x is B.N0.X\n"
    bundle(root, "B", sources)
    return Case("M", file=os.path.join(root, "main.kelvo"))


def shadowed_models(n, scratch):
    # Every folder declares a model named like the shared S.lib.P and reads
    # it by its short name: each lookup of P weighs the offers of P.
    root = os.path.join(scratch, "S")
    sources = {os.path.join("lib", "p.kelvo"): "P:\n    v is Real: 0\n"}
    for i in range(n):
        sources[os.path.join("f%d" % i, "x.kelvo")] = (
            "P:\n    v is Real: %d\nX:\n    p is P\n    q is Real: p.v\n    r is S.lib.P\n" % i)
    sources["main.kelvo"] = "M:\n" + "".join("    x%d is S.f%d.X\n" % (i, i) for i in range(n))
    bundle(root, "S", sources)
    return Case("M", file=os.path.join(root, "main.kelvo"))


def nested_folder_reads(n, scratch):
    # Level i sits i folders deep and holds the level above by its qualified
    # name, so that a level's path and name grow with its depth: the square
    # root of n levels makes text and paths grow as n. Every level also holds
    # an unknown type and an unknown name, whose errors carry the deep paths.
    root = os.path.join(scratch, "S")
    levels = max(2, math.isqrt(n))
    sources = {}
    for i in range(levels):
        text = "C%d:\n" % i
        if i > 0:
            text += "    c is %s.C%d\n" % (".".join(["S", "f0"] + ["d"] * (i - 1)), i - 1)
        text += "    v is Real: %d\n    e is Missing%d\n    bad is Real: nothere%d + 1\n" % (i, i, i)
        sources[os.path.join("f0", *(["d"] * i), "doc.kelvo")] = text
    sources["main.kelvo"] = "R:\n    c is %s.C%d\n" % (".".join(["S", "f0"] + ["d"] * (levels - 1)), levels - 1)
    bundle(root, "S", sources)
    return Case("R", file=os.path.join(root, "main.kelvo"))


def overload_per_sibling(n, _):
    # n models extending one base, an overload of + on each: no two of them
    # duplicate each other, and each is checked against the others.
    text = "P:\n    v is Real: 1\nB:\n    v is Real: 0\n"
    text += "".join("C%d is B:\n    w%d is Real: %d\n" % (i, i, i) for i in range(n))
    text += "".join("operator + (a: C%d, b: P) -> C%d\n" % (i, i) for i in range(n))
    return Case("M", text=text + "M:\n    x is Real: 1\n")


def overload_per_level(n, _):
    # An extends chain with an overload of + at every level (all of them
    # duplicates), and the top level's type added to a number at every eighth.
    text = "C0:\n    v is Real: 0\n" + "".join("C%d is C%d\n" % (i, i - 1) for i in range(1, n))
    text += "".join("operator + (a: C%d, b: Real) -> C%d\n" % (i, i) for i in range(n))
    text += "U:\n    c is C%d\n" % (n - 1)
    text += "".join("    y%d is C%d: c + %d\n" % (i, n - 1, i) for i in range(0, n, 8))
    return Case("M", text=text + "M:\n    x is Real: 1\n")


def overload_used_per_level(n, _):
    # One overload on the base of an extends chain, used with the type of
    # every level.
    text = "C0:\n    v is Real: 0\n" + "".join("C%d is C%d\n" % (i, i - 1) for i in range(1, n))
    text += "operator + (a: C0, b: C0) -> C0\n"
    text += "".join("U%d:\n    x is C%d\n    y is C0: x + x\n" % (i, i) for i in range(n))
    return Case("M", text=text + "M:\n    x is Real: 1\n")


def calls_per_level(n, _):
    # Every level of an extends chain calls the base's static method by the
    # level's own name and the base's method by its bare name.
    text = "C0:\n    v is Real: 0\n    static fn mk(a: Real) -> Real\n    fn m0(x: Real) -> Real\n"
    text += "".join("C%d is C%d:\n    r%d is Real: C%d.mk(%d)\n    q%d is Real: m0(%d)\n" % (i, i - 1, i, i, i, i, i)
                    for i in range(1, n))
    return Case("M", text=text + "M:\n    x is Real: 1\n")


def methods_per_level(n, _):
    # An extends chain declaring a method at every level, each called by its
    # bare name from a model below the chain: n different names searched
    # from the bottom of one deep chain.
    text = "B0:\n    fn f0(x: Real) -> Real\n"
    text += "".join("B%d is B%d:\n    fn f%d(x: Real) -> Real\n" % (i, i - 1, i) for i in range(1, n))
    text += "U is B%d:\n" % (n - 1) + "".join("    r%d is Real: f%d(1)\n" % (i, i) for i in range(n))
    return Case("M", text=text + "M:\n    x is Real: 1\n")


def assigned_per_level(n, _):
    # A value of the bottom model of an extends chain assigned to a member
    # of the type of every level: n targets asked from one deep model.
    text = "B0:\n    v0 is Real: 1\n"
    text += "".join("B%d is B%d:\n    v%d is Real: 1\n" % (i, i - 1, i) for i in range(1, n))
    text += "U:\n    x is B%d\n" % (n - 1) + "".join("    y%d is B%d: x\n" % (i, i) for i in range(n))
    return Case("M", text=text + "M:\n    x is Real: 1\n")


def overload_pair_per_sibling(n, _):
    # n models extending one base, an overload of + taking two of the same
    # sibling on each: none duplicates another, and two positions hold
    # models, so they are compared pair by pair.
    text = "B:\n    v is Real: 1\n"
    text += "".join("C%d is B:\n    w%d is Real: %d\n" % (i, i, i) for i in range(n))
    text += "".join("operator + (a: C%d, b: C%d) -> B\n" % (i, i) for i in range(n))
    return Case("M", text=text + "M:\n    x is Real: 1\n")


def documents_in_steps(n, _):
    # n documents parsed one by one into one context, each loaded (its own
    # model) right after its parse.
    return Case(None, steps=["M%d:\n    v is Real: %d\n    w is Real: v * 2\n" % (i, i) for i in range(n)])


def repeated_loads(n, scratch):
    root = os.path.join(scratch, "B")
    bundle(root, "B", {"main.kelvo": "P:\n    v is Real: 1\nM:\n    p is P\n"})
    return Case("M", file=os.path.join(root, "main.kelvo"), repeat=n)


# name, generator, whose work the dimension measures (the table, the
# dimensions found linear, deep types that carry values through evaluation,
# the JSON writer, or loads one after another in one context), default sizes,
# quick sizes.
DIMENSIONS = [
    ("dotted-path", dotted_path, "analysis"),
    ("folder-depth", folder_depth, "bundles"),
    ("dependencies-in-config", dependencies_in_config, "bundles"),
    ("dependency-chain", dependency_chain, "bundles"),
    ("bundles-on-search-path", bundles_on_search_path, "bundles"),
    ("inheritance-depth", inheritance_depth, "analysis"),
    ("becomes-depth", becomes_depth, "analysis"),
    ("trait-chain", trait_chain, "analysis"),
    ("trait-chain-reads", trait_chain_reads, "analysis"),
    ("traits-per-model", traits_per_model, "analysis"),
    ("traits-narrowing-taken-members", traits_narrowing_taken_members, "analysis"),
    ("traits-narrowing-own-members", traits_narrowing_own_members, "analysis"),
    ("traits-narrowing-base-members", traits_narrowing_base_members, "analysis"),
    ("traits-refused-on-base-members", traits_refused_on_base_members, "analysis"),
    ("traits-narrowing-members-declared-with-more-lines", traits_narrowing_members_declared_with_more_lines, "analysis"),
    ("traits-reading-base-members-of-unknown-types", traits_reading_base_members_of_unknown_types, "analysis"),
    ("traits-narrowing-one-path", traits_narrowing_one_path, "analysis"),
    ("traits-narrowing-one-member", traits_narrowing_one_member, "analysis"),
    ("traits-narrowing-one-base-path", traits_narrowing_one_base_path, "analysis"),
    ("traits-narrowing-one-path-apart", traits_narrowing_one_path_apart, "analysis"),
    ("traits-narrowing-one-path-three-apart", traits_narrowing_one_path_three_apart, "analysis"),
    ("traits-narrowing-a-holders-path", traits_narrowing_a_holders_path, "analysis"),
    ("traits-narrowing-one-path-in-steps", traits_narrowing_one_path_in_steps, "analysis"),
    ("traits-narrowing-one-path-read", traits_narrowing_one_path_read, "analysis"),
    ("traits-narrowing-a-holders-path-read", traits_narrowing_a_holders_path_read, "analysis"),
    ("traits-narrowing-a-holders-path-to-many-types", traits_narrowing_a_holders_path_to_many_types, "analysis"),
    ("traits-narrowing-a-holders-path-to-types-apart", traits_narrowing_a_holders_path_to_types_apart, "analysis"),
    ("traits-narrowing-one-member-to-a-long-chain-read", traits_narrowing_one_member_to_a_long_chain_read, "analysis"),
    ("traits-narrowing-a-holders-path-to-a-long-chain", traits_narrowing_a_holders_path_to_a_long_chain, "analysis"),
    ("traits-narrowing-paths-mixed", traits_narrowing_paths_mixed, "analysis"),
    ("traits-narrowing-a-holders-path-to-a-long-chain-taking-a-trait",
     traits_narrowing_a_holders_path_to_a_long_chain_taking_a_trait, "analysis"),
    ("traits-narrowing-a-member-written", traits_narrowing_a_member_written, "analysis"),
    ("trait-chain-takers", trait_chain_takers, "analysis"),
    ("chain-taking-based-traits", chain_taking_based_traits, "analysis"),
    ("trait-chain-member-types", trait_chain_member_types, "analysis"),
    ("chain-sharing-a-base-trait", chain_sharing_a_base_trait, "analysis"),
    ("circle-sharing-a-base-trait", circle_sharing_a_base_trait, "analysis"),
    ("chain-alternating-base-and-based-trait", chain_alternating_base_and_based_trait, "analysis"),
    ("chain-taking-a-based-trait-twice-first", chain_taking_a_based_trait_twice_first, "analysis"),
    ("circle-alternating-base-and-based-trait", circle_alternating_base_and_based_trait, "analysis"),
    ("const-chain", const_chain, "analysis"),
    ("const-held-chain", const_held_chain, "analysis"),
    ("containment-depth", containment_depth, "analysis"),
    ("containment-values", containment_values, "eval"),
    ("containment-overrides", containment_overrides, "eval"),
    ("containment-traits-arrays", containment_traits_arrays, "analysis"),
    ("inherited-member", inherited_member, "eval"),
    ("inherited-member-override", inherited_member_override, "eval"),
    ("inherited-overrides", inherited_overrides, "eval"),
    ("chain-through-base", chain_through_base, "eval"),
    ("chain-through-bundle-base", chain_through_bundle_base, "eval"),
    ("containment-references", containment_references, "eval"),
    ("chain-taking-trait", chain_taking_trait, "eval"),
    ("containment-and-inheritance", containment_and_inheritance, "eval"),
    ("member-reads", member_reads, "analysis"),
    ("document-object-per-level", document_object_per_level, "eval"),
    ("document-object-copy-per-level", document_object_copy_per_level, "eval"),
    ("nested-document-object-per-level", nested_document_object_per_level, "eval"),
    ("const-object-per-level", const_object_per_level, "eval"),
    ("document-object-read-below-per-level", document_object_read_below_per_level, "eval"),
    ("document-object-chain", document_object_chain, "eval"),
    ("document-object-chain-whole", document_object_chain_whole, "eval"),
    ("dotted-reads", dotted_reads, "analysis"),
    ("array-element-reads", array_element_reads, "eval"),
    ("document-array-reads", document_array_reads, "eval"),
    ("inherited-names", inherited_names, "analysis"),
    ("inherited-names-held", inherited_names_held, "analysis"),
    ("inherited-dotted-lines", inherited_dotted_lines, "analysis"),
    ("inherited-names-bundle", inherited_names_from_bundle, "analysis"),
    ("failing-value-per-level", failing_value_per_level, "eval"),
    ("reference-writes-chain", reference_writes_chain, "analysis"),
    ("reference-writes-chain-same-body", reference_writes_chain_same_body, "analysis"),
    ("inheritance-circle", inheritance_circle, "analysis"),
    ("inheritance-circle-static-calls", inheritance_circle_static_calls, "analysis"),
    ("inheritance-circle-missing-calls", inheritance_circle_missing_calls, "analysis"),
    ("inheritance-circle-dotted-lines", inheritance_circle_dotted_lines, "analysis"),
    ("inheritance-circle-errors", inheritance_circle_errors, "analysis"),
    ("chain-into-circle-dotted-lines", chain_into_circle_dotted_lines, "analysis"),
    ("trait-circle-dotted-lines", trait_circle_dotted_lines, "analysis"),
    ("trait-circle-takers", trait_circle_takers, "analysis"),
    ("trait-tail-into-circle", trait_tail_into_circle, "analysis"),
    ("trait-tail-taking-trait", trait_tail_taking_trait, "analysis"),
    ("chain-trait-calls", chain_trait_calls, "analysis"),
    ("chain-whole-values", chain_whole_values, "analysis"),
    ("chain-holding-top", chain_holding_top, "analysis"),
    ("containment-holding-top", containment_holding_top, "analysis"),
    ("containment-circles", containment_circles, "analysis"),
    ("chain-holders", chain_holders, "analysis"),
    ("chain-holders-base-value", chain_holders_base_value, "analysis"),
    ("chain-holders-per-level", chain_holders_per_level, "analysis"),
    ("chain-holders-per-level-base-value", chain_holders_per_level_base_value, "analysis"),
    ("chain-holders-per-level-trait", chain_holders_per_level_trait, "analysis"),
    ("chain-holders-per-level-nested-base", chain_holders_per_level_nested_base, "analysis"),
    ("chain-holders-per-level-nested-base-trait", chain_holders_per_level_nested_base_trait, "analysis"),
    ("chain-holders-per-level-nested-base-values", chain_holders_per_level_nested_base_values, "analysis"),
    ("chain-holders-per-level-nested-base-first", chain_holders_per_level_nested_base_first, "analysis"),
    ("chain-holders-per-level-nested-middle", chain_holders_per_level_nested_middle, "analysis"),
    ("chain-holders-per-level-nested-twice-trait", chain_holders_per_level_nested_twice_trait, "analysis"),
    ("chain-holders-annotation", chain_holders_annotation, "analysis"),
    ("chain-holders-trait", chain_holders_trait, "analysis"),
    ("chain-holders-trait-chain", chain_holders_trait_chain, "analysis"),
    ("chain-retaking-trait", chain_retaking_trait, "analysis"),
    ("chain-retaking-many-traits", chain_retaking_many_traits, "analysis"),
    ("chain-levels-retaking-traits", chain_levels_retaking_traits, "analysis"),
    ("chain-holders-object", chain_holders_object, "analysis"),
    ("chain-holders-object-value", chain_holders_object_value, "analysis"),
    ("chain-holders-object-read", chain_holders_object_read, "analysis"),
    ("chain-holders-object-reference", chain_holders_object_reference, "analysis"),
    ("chain-holders-const-model", chain_holders_const_model, "analysis"),
    ("chain-holders-object-own-member", chain_holders_object_own_member, "analysis"),
    ("chain-holders-object-nested-member", chain_holders_object_nested_member, "analysis"),
    ("chain-holders-object-written-below", chain_holders_object_written_below, "analysis"),
    ("chain-holders-object-own-annotation", chain_holders_object_own_annotation, "analysis"),
    ("chain-holders-own-member", chain_holders_own_member, "analysis"),
    ("chain-holders-redeclared", chain_holders_redeclared, "analysis"),
    ("chain-holders-redeclared-bare", chain_holders_redeclared_bare, "analysis"),
    ("chain-holders-per-level-redeclared", chain_holders_per_level_redeclared, "analysis"),
    ("trait-chain-holders-redeclared", trait_chain_holders_redeclared, "analysis"),
    ("trait-chain-holders-redeclared-same", trait_chain_holders_redeclared_same, "analysis"),
    ("trait-chain-holders-redeclared-bare", trait_chain_holders_redeclared_bare, "analysis"),
    ("trait-chain-holders-narrowed", trait_chain_holders_narrowed, "analysis"),
    ("trait-chain-holders-based", trait_chain_holders_based, "analysis"),
    ("trait-chain-per-level-takers", trait_chain_per_level_takers, "analysis"),
    ("trait-chain-adding-members-held-four-times", trait_chain_adding_members_held_four_times, "analysis"),
    ("chain-holders-narrowed", chain_holders_narrowed, "analysis"),
    ("chain-holders-narrowed-same", chain_holders_narrowed_same, "analysis"),
    ("chain-holders-per-level-narrowed", chain_holders_per_level_narrowed, "analysis"),
    ("chain-holders-narrowed-written-below", chain_holders_narrowed_written_below, "analysis"),
    ("chain-annotation-levels-annotated-holder", chain_annotation_levels_annotated_holder, "analysis"),
    ("chain-annotation-levels-written-holder", chain_annotation_levels_written_holder, "analysis"),
    ("chain-member-levels-written-holder", chain_member_levels_written_holder, "analysis"),
    ("chain-object-levels-written-holder", chain_object_levels_written_holder, "analysis"),
    ("const-circle", const_circle, "analysis"),
    ("roots-into-long-circle", roots_into_long_circle, "analysis"),
    ("containment-over-a-base-circle", containment_over_a_base_circle, "analysis"),
    ("containment-meeting-its-path-retaking-a-trait", containment_meeting_its_path_retaking_a_trait, "analysis"),
    ("deep-array-json", deep_array_json, "json"),
    ("models", models, "linear"),
    ("members", members, "linear"),
    ("instances", instances, "linear"),
    ("arrays", arrays, "linear"),
    ("strings", strings, "linear"),
    ("errors", errors, "linear"),
    ("annotations", annotations, "linear"),
    ("methods", methods, "linear"),
    ("overloads", overloads, "linear"),
    ("files", files, "linear"),
    ("namespaces", namespaces, "linear"),
    ("repeated-loads", repeated_loads, "linear"),
    ("documents-in-steps", documents_in_steps, "context"),
    ("shadowed-models", shadowed_models, "analysis"),
    ("nested-folder-reads", nested_folder_reads, "eval"),
    ("overload-per-sibling", overload_per_sibling, "analysis"),
    ("overload-per-level", overload_per_level, "analysis"),
    ("overload-used-per-level", overload_used_per_level, "analysis"),
    ("calls-per-level", calls_per_level, "analysis"),
    ("methods-per-level", methods_per_level, "analysis"),
    ("assigned-per-level", assigned_per_level, "analysis"),
    ("overload-pair-per-sibling", overload_pair_per_sibling, "analysis"),
]
GENERATORS = {name: generator for name, generator, _ in DIMENSIONS}


def sizes_of(name, args):
    if args.sizes:
        return sorted(args.sizes)
    if name == "folder-depth":
        return QUICK_FOLDER_SIZES if args.quick else FOLDER_SIZES
    if name == "dotted-reads":
        return QUICK_DOTTED_SIZES if args.quick else DOTTED_SIZES
    if name.startswith("document-object-chain"):
        return QUICK_VALUE_CHAIN_SIZES if args.quick else VALUE_CHAIN_SIZES
    return QUICK_SIZES if args.quick else SIZES


# ---- Child: one dimension at one size ------------------------------------------


def find_model(document, name):
    for member in document.getMembers():
        model = member.asModelDeclaration() if member is not None else None
        if model is not None and model.getName() == name:
            return model
    return None


def run_once(k, case):
    """Times one load by stage in a fresh context: (parse, analysis, analyse
    and evaluate, errors, whether a root object came out)."""
    if case.array_depth:
        if case.holder is None:
            value = k.Any(0.5)
            for _ in range(case.array_depth):
                value = k.Any([value])
            case.holder = k.Object("holder")
            case.holder.setDynamic("a", value)
        start = time.perf_counter()
        text = case.holder.toJson()
        # The holder's type list is one more bracket.
        return time.perf_counter() - start, 0.0, 0.0, 0 if text.count("[") == case.array_depth + 1 else 1, True
    context = k.KelvoContext(case.search_paths)
    root = None
    if case.steps:
        start = time.perf_counter()
        for text in case.steps:
            document, _ = k.parseFromString(text, context)
            root = k.loadModelFromDocument(document, None, context)
        return time.perf_counter() - start, 0.0, 0.0, len(context.getErrors()), root is not None
    if case.repeat > 1:
        start = time.perf_counter()
        for _ in range(case.repeat):
            root = k.loadModelFromFile(kelvo_file=case.file, modelname=case.model, kelvo_context=context)
        return time.perf_counter() - start, 0.0, 0.0, len(context.getErrors()), root is not None
    start = time.perf_counter()
    if case.file is not None:
        document, _ = k.parseFromFile(kelvo_file=case.file, kelvo_context=context)
    else:
        document, _ = k.parseFromString(kelvo_string=case.text, kelvo_context=context)
    parsed = time.perf_counter()
    model = find_model(document, case.model) if document is not None else None
    analysed_at = time.perf_counter()
    k.analyze(kelvo_context=context, model=model)
    analysed = time.perf_counter()
    if document is not None:
        root = k.analyzeAndEvaluate(kelvo_context=context, document=document, modelname=case.model)
    evaluated = time.perf_counter()
    errors = len(context.getErrors())
    return parsed - start, analysed - analysed_at, evaluated - analysed, errors, root is not None


def child(name, n, runs):
    if os.environ.get("KELVO_PYTHON_DIR"):
        sys.path.insert(0, os.path.abspath(os.environ["KELVO_PYTHON_DIR"]))
    from kelvo import core_native as k

    # Making and removing a deep folder tree recurses once per level.
    sys.setrecursionlimit(max(sys.getrecursionlimit(), 10 * n))

    # The peak memory the loads add to the interpreter and the module.
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    with tempfile.TemporaryDirectory(prefix="kelvo-scaling-") as scratch:
        case = GENERATORS[name](n, scratch)
        # Short loads run until they fill a little time, so that the best of
        # them is not one disturbed run.
        samples = []
        start = time.perf_counter()
        while len(samples) < runs or (len(samples) < MAX_RUNS and time.perf_counter() - start < FILL_SECONDS):
            samples.append(run_once(k, case))
    parse = min(s[0] for s in samples)
    analysis = min(s[1] for s in samples)
    analyse_and_evaluate = min(s[2] for s in samples)
    result = {
        "parse": parse,
        "analysis": analysis,
        "evaluation": max(analyse_and_evaluate - analysis, 0.0),
        "load": min(s[0] + s[2] for s in samples),
        "errors": samples[-1][3],
        "root": samples[-1][4],
    }
    if case.repeat > 1 or case.array_depth or case.steps:
        result = {"load": parse, "errors": samples[-1][3], "root": samples[-1][4]}
    # In kilobytes; at least one, so that a growth is always defined.
    result["memory"] = max(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before, 1)
    print(json.dumps(result))


# ---- Parent: every dimension, then the table ------------------------------------


def measure(name, n, args):
    """The child's figures, or a short text saying why there are none."""
    command = [sys.executable, os.path.abspath(__file__), "--child", name, str(n), "--runs", str(args.runs)]
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=args.budget)
    except subprocess.TimeoutExpired:
        return "over %gs" % args.budget
    if done.returncode != 0:
        lines = (done.stderr or done.stdout).strip().splitlines()
        reason = lines[-1] if lines else "exit %d" % done.returncode
        return "failed (%s)" % (reason if len(reason) <= 100 else reason[:97] + "...")
    return json.loads(done.stdout.strip().splitlines()[-1])


def exponent(points, stage):
    """Growth exponent of the stage between the two largest measured sizes."""
    if len(points) < 2:
        return ""
    (n0, small), (n1, large) = points[-2], points[-1]
    if stage not in large or (stage != "memory" and large[stage] < NOISE_SECONDS):
        return ""
    return "%.2f" % (math.log(large[stage] / max(small[stage], 1e-6)) / math.log(n1 / n0))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="small sizes only (%s)" % (QUICK_SIZES,))
    parser.add_argument("--only", nargs="+", metavar="NAME", help="these dimensions only")
    parser.add_argument("--sizes", nargs="+", type=int, metavar="N", help="these sizes for every dimension")
    parser.add_argument("--runs", type=int, default=RUNS, help="runs per size; the best counts")
    parser.add_argument("--budget", type=float, default=BUDGET_SECONDS,
                        help="seconds for all runs of one size; a dimension stops growing past it")
    parser.add_argument("--list", action="store_true", help="name the dimensions and exit")
    parser.add_argument("--child", nargs=2, metavar=("NAME", "N"), help=argparse.SUPPRESS)
    args = parser.parse_args()

    if args.child:
        child(args.child[0], int(args.child[1]), args.runs)
        return 0
    if args.list:
        for name, _, kind in DIMENSIONS:
            print("%-24s %s" % (name, kind))
        return 0
    unknown = [name for name in args.only or [] if name not in GENERATORS]
    if unknown:
        parser.error("unknown dimension: %s (see --list)" % ", ".join(unknown))

    # The memory column: the growth of the peak memory the loads add.
    stages = ("parse", "analysis", "evaluation", "load", "memory")
    header = "%-24s %-8s %-44s %s  %s" % ("dimension", "kind", "load seconds at n", " ".join(
        "%-6s" % s[:6] for s in stages), "errors")
    print(header)
    print("-" * len(header))
    for name, _, kind in DIMENSIONS:
        if args.only and name not in args.only:
            continue
        points = []
        note = ""
        for n in sizes_of(name, args):
            figures = measure(name, n, args)
            if isinstance(figures, str):
                note = "%d: %s" % (n, figures)
                break
            points.append((n, figures))
        times = " ".join("%d:%.3g" % (n, figures["load"]) for n, figures in points)
        errors = ""
        if points:
            errors = str(points[-1][1]["errors"]) + ("" if points[-1][1]["root"] else " no root")
        print("%-24s %-8s %-44s %s  %-9s %s" % (name, kind, times, " ".join(
            "%-6s" % exponent(points, stage) for stage in stages), errors, note))
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
