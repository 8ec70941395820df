"""Refactoring never changes what a model means.

One row per road of name lookup: a small bundle, an operation, and either the
refusal it must give (a RuntimeError whose text names the place and what the
name would come to mean) or, when it is accepted, the edited bundle must
reload with no new error and the same values, and the inverse operation must
give back the original text.
"""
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


# id, files, operation, then either the pattern the reason of the refusal
# matches, or the (model, attribute) values that must stay the same and the
# inverse operation.
CASES = [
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
     lambda d: T.renameAttribute(d, "Shop.Part.size", "grow"), r"SymbolAlreadyDefined"),
    ("method onto an attribute", shop(PART),
     lambda d: T.renameMethod(d, "Shop.Part.grow", "size"), r"SymbolAlreadyDefined"),
    ("derived attribute onto a base method", shop(PART),
     lambda d: T.renameAttribute(d, "Shop.Big.width", "grow"), r"shop\.kelvo:\d+:\d+"),
    ("derived method onto a base attribute", shop(PART),
     lambda d: T.renameMethod(d, "Shop.Big.widen", "size"), r"shop\.kelvo:\d+:\d+"),
    ("model onto an attribute name a path starts with", shop(CAPTURE),
     lambda d: T.renameModel(d, "Shop.Unit", "p"), r"shop\.kelvo:10:16 would name Shop\.p instead of Shop\.Car\.p"),
    ("const model moved next to a member of its name", shop(CAPTURE, **ELSEWHERE),
     lambda d: T.moveModel(d, "Shop.Extra.p", "Shop"), r"shop\.kelvo:10:16 would name Shop\.p instead of Shop\.Car\.p"),
    ("document-level value moved next to a member of its name", shop(CAPTURE, **ELSEWHERE),
     lambda d: T.renameNamespace(d, "Shop.Other", "Shop"), r"shop\.kelvo:\d+:\d+"),
    ("attribute onto a model with a static method of the call's name", shop(CALL),
     lambda d: T.renameAttribute(d, "Shop.Car.p", "Tool"), r"shop\.kelvo:9:16 would name Shop\.Tool instead of Shop\.Car\.p"),
    ("model onto the attribute a call is made on", shop(CALL),
     lambda d: T.renameModel(d, "Shop.Tool", "p"), r"shop\.kelvo:9:16 would name Shop\.p instead of Shop\.Car\.p"),
    ("attribute onto a model without the method", shop(CALL),
     lambda d: T.renameAttribute(d, "Shop.Car.p", "Part"), r"shop\.kelvo:\d+:\d+"),
    ("attribute onto this", shop(CAPTURE),
     lambda d: T.renameAttribute(d, "Shop.Part.size", "this"), r"shop\.kelvo:\d+:\d+"),
    ("attribute onto this in backticks", shop(CAPTURE),
     lambda d: T.renameAttribute(d, "Shop.Part.size", "`this`"), r"shop\.kelvo:\d+:\d+"),
    ("nested declaration onto a member of its type", shop(NESTED),
     lambda d: T.renameAttribute(d, "Shop.Car.p.extra", "size"), 
     r"shop\.kelvo:7:\d+ would name Shop\.Part\.size instead of Shop\.Car\.p\.extra"),
    ("model moved into a bundle that does not depend on its references", LAYERED,
     lambda d: T.moveModel(d, "App.Extra.Gadget", "Lib"), 
     r"gadget\.kelvo:2:\d+ would name App\.Car of bundle App, which bundle Lib does not depend on"),
    ("namespace moved into a bundle that depends on its referrer", LAYERED,
     lambda d: T.renameNamespace(d, "Lib.Core", "App.Core"), 
     r"uses\.kelvo:2:\d+ would name App\.Core\.Part of bundle App, which bundle Lib does not depend on"),
    ("file with a byte-order mark", shop(BOM + CAPTURE),
     lambda d: T.renameModel(d, "Shop.Part", "Piece"), [("Car", "s")],
     lambda d: T.renameModel(d, "Shop.Piece", "Part")),
    ("delete line of a renamed base attribute", shop(DELETE),
     lambda d: T.renameAttribute(d, "Shop.Base.size", "width"), [("Derived", "extra")],
     lambda d: T.renameAttribute(d, "Shop.Base.width", "size")),
]


def write_tree(root, files):
    bundles = {relative.split("/")[0] for relative in files}
    for bundle in bundles:
        deps = '    dependencies: ["Lib==1.0"]\n' if bundle == "App" else ""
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
    assert original.errors == []
    if isinstance(expect[0], str):
        with pytest.raises(RuntimeError, match=expect[0]):
            forward(original.documents)
        return
    values, inverse = expect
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


def test_byte_order_mark_is_in_front_of_the_first_line(tmp_path):
    root = tmp_path / "bundles"
    write_tree(root, shop(BOM + CAPTURE))
    loaded = Analysed(root)
    ops = T.renameModel(loaded.documents, "Shop.Unit", "One")
    apply_ops(root, ops)
    assert (root / "Shop" / "shop.kelvo").read_bytes().startswith((BOM + "const One:\n").encode())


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
