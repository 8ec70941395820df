"""The refactoring toolkit from Python: analyse a bundle, compute replace operations."""
import pathlib

import pytest

from kelvo import core_native as k

# The fixture of the C++ refactoring tests: bundle Geo with namespaces
# Geo.Shapes and Geo.Shapes.Solid.
ROOT = pathlib.Path(__file__).resolve().parents[2] / "kelvo.core.api" / "tests" / "data" / "refactor"
SHAPE = str(ROOT / "Geo" / "Shapes" / "shape.kelvo")
EDGE = str(ROOT / "Geo" / "Shapes" / "edge.kelvo")
SOLID = str(ROOT / "Geo" / "Shapes" / "Solid" / "solid.kelvo")
SCENE_ID = "<no file>"

SCENE = (
    "Scene:\n"
    "    c is Geo.Shapes.Circle\n"
    "    made is Geo.Shapes.Shape: Geo.Shapes.Shape.make(1)\n"
    "    total is Real: c.area + c.scale(2)\n"
    "    e is Geo.Shapes.Edge\n"
)


def as_tuples(ops):
    return [(o.source_id, o.from_line, o.from_column, o.end_line, o.end_column, o.new_content) for o in ops]


@pytest.fixture
def analysed():
    """The context (kept alive with the documents) and every analysed document."""
    context = k.KelvoContext([str(ROOT)])
    document, _ = k.parseFromString(kelvo_string=SCENE, kelvo_context=context)
    assert document is not None
    analysis = k.analyze(kelvo_context=context, model=None)
    assert analysis is not None
    assert not context.hasErrors()
    return context, analysis.findAllDocuments()


def test_each_operation_gives_the_exact_replace_operations(analysed):
    _, documents = analysed
    T = k.RefactorToolkit
    assert as_tuples(T().renameModel(documents, "Scene", "Stage")) == [(SCENE_ID, 1, 1, 1, 6, "Stage")]
    cases = [
        (T.renameModel(documents, "Geo.Shapes.Shape", "Form"),
         [(SCENE_ID, 3, 13, 3, 29, "Geo.Shapes.Form"), (SCENE_ID, 3, 31, 3, 47, "Geo.Shapes.Form"),
          (SOLID, 2, 13, 2, 18, "Geo.Shapes.Form"), (SOLID, 3, 14, 3, 26, "Geo.Shapes.Form"),
          (SOLID, 6, 39, 6, 44, "Geo.Shapes.Form"), (SOLID, 6, 18, 6, 34, "Geo.Shapes.Form"),
          (SHAPE, 4, 1, 4, 6, "Form"), (SHAPE, 6, 32, 6, 37, "Geo.Shapes.Form"),
          (SHAPE, 9, 11, 9, 16, "Geo.Shapes.Form")]),
        (T.moveModel(documents, "Geo.Shapes.Edge", "Geo"),
         [(SCENE_ID, 5, 10, 5, 25, "Geo.Edge"), (SOLID, 4, 12, 4, 23, "Geo.Edge"), (SOLID, 7, 13, 7, 17, "Geo.Edge"),
          (EDGE, 1, 1, 1, 5, "Edge"), (EDGE, 3, 25, 3, 29, "Geo.Edge")]),
        # Only the scene, outside every bundle, names Circle: it may leave the bundle.
        (T.moveAndRenameModel(documents, "Geo.Shapes.Circle", "", "Ring"),
         [(SCENE_ID, 2, 10, 2, 27, "Ring"), (SHAPE, 9, 1, 9, 7, "Ring"), (SHAPE, 9, 11, 9, 16, "Geo.Shapes.Shape"),
          (SHAPE, 10, 21, 10, 25, "Geo.Shapes.Unit")]),
        (T.renameNamespace(documents, "Geo.Shapes", "Geo.Forms"),
         [(SCENE_ID, 2, 10, 2, 20, "Geo.Forms"), (SCENE_ID, 3, 13, 3, 23, "Geo.Forms"),
          (SCENE_ID, 3, 31, 3, 41, "Geo.Forms"), (SCENE_ID, 5, 10, 5, 20, "Geo.Forms"),
          # Solid moves with its folder: its short names still reach.
          (SOLID, 3, 14, 3, 20, "Forms"), (SOLID, 4, 12, 4, 18, "Forms"), (SOLID, 6, 18, 6, 28, "Geo.Forms")]),
        (T.renameAttribute(documents, "Geo.Shapes.Shape.area", "surface"),
         [(SCENE_ID, 4, 22, 4, 26, "surface"), (SOLID, 5, 26, 5, 30, "surface"),
          (SHAPE, 5, 5, 5, 9, "surface"), (SHAPE, 11, 5, 11, 9, "surface")]),
        (T.renameMethod(documents, "Geo.Shapes.Shape.scale", "grow"),
         [(SCENE_ID, 4, 31, 4, 36, "grow"), (SHAPE, 7, 8, 7, 13, "grow")]),
    ]
    for ops, expected in cases:
        assert isinstance(ops, k.ReplaceOpVector)
        assert as_tuples(ops) == expected
    # No bundle depends on the empty namespace: Solid, in the bundle, may not come to name Edge there.
    with pytest.raises(RuntimeError, match=f"the reference at {SOLID}:4:12 would name an array of the model Segment "
                                           "outside every bundle"):
        T.moveAndRenameModel(documents, "Geo.Shapes.Edge", "", "Segment")


def test_keyword_arguments_and_documents_as_a_list_with_none(analysed):
    _, documents = analysed
    shape = [d for d in documents if d.getSourceId() == SHAPE]
    # A document given twice receives its edits once; the empty places of a
    # DocumentVector are skipped, while a Python list holds no None.
    for given in ([*shape, *shape], k.DocumentVector([None, *shape, None, *shape])):
        ops = k.RefactorToolkit.renameMethod(documents=given, old_name_with_path="Geo.Shapes.Shape.make",
                                             new_name="build")
        assert as_tuples(ops) == [(SHAPE, 6, 15, 6, 19, "build")]
    with pytest.raises(TypeError, match="^a list of objects holds no None$"):
        k.RefactorToolkit.renameMethod(documents=[None, *shape], old_name_with_path="Geo.Shapes.Shape.make",
                                       new_name="build")
    assert len(k.RefactorToolkit.renameModel([], "Geo.Shapes.Shape", "Form")) == 0
    assert len(k.RefactorToolkit.renameModel(documents, "No.Such.Model", "Form")) == 0
    with pytest.raises(TypeError):
        k.RefactorToolkit.renameModel([documents[0], 1], "Geo.Shapes.Shape", "Form")


def test_replace_op_is_a_plain_record():
    op = k.RefactorReplaceOp()
    assert (op.source_id, op.from_line, op.from_column, op.end_line, op.end_column, op.new_content) == \
        ("", 0, 0, 0, 0, "")
    op.source_id, op.from_line, op.from_column, op.end_line, op.end_column, op.new_content = "s", 3, 9, 3, 13, "Body"
    assert (op.source_id, op.from_line, op.from_column, op.end_line, op.end_column, op.new_content) == \
        ("s", 3, 9, 3, 13, "Body")
    other = k.RefactorReplaceOp()
    assert op != other
    ops = k.ReplaceOpVector([op, other])
    assert ops[0] == op and len(ops) == 2


def test_a_name_that_cannot_be_written_raises(analysed):
    _, documents = analysed
    for name, reason in [("a`b", "a name cannot contain a backtick"), ("", "a name cannot be empty"),
                         ("`x.y`", "a name cannot contain a dot"), (" ", "a name cannot be only spaces")]:
        with pytest.raises(RuntimeError, match=reason):
            k.RefactorToolkit.renameModel(documents, "Geo.Shapes.Shape", name)
    ops = k.RefactorToolkit.renameMethod(documents, "Geo.Shapes.Shape.scale", "`grow it`")
    assert [o.new_content for o in ops] == ["`grow it`", "`grow it`"]
