"""The syntax tree as a Python host walks it: node kinds, casts and lists."""
import pytest

from kelvo import core_native as k


def ident(text, line=1, column=1):
    return k.Token(k.TokenType_Identifier, text, line, column)


def number(text):
    return k.Token(k.TokenType_Number, text, 1, 1)


@pytest.fixture
def document():
    value = k.BinaryOp.create(k.Constant.create(number("1")), k.Constant.create(number("2")),
                              k.Token(k.TokenType_Plus, "+", 2, 9))
    line = k.VarAssignment.create(k.TokenVector([ident("x", 2, 5)]), k.Token(k.TokenType_Is, "is", 2, 7),
                                  k.TokenVector([ident("Real", 2, 10)]), k.AnnotationVector(),
                                  k.VarAssignmentVector(), value)
    model = k.ModelDeclaration.create(k.Token._None(), ident("Car"), k.Token._None(), k.TokenVector(),
                                      k.AnnotationVector(), k.TraitImplVector(), k.DeletionVector(),
                                      k.NodeVector([line]))
    return k.Document.create("car.kelvo", k.NodeVector([model]))


def test_walk_members_as_their_own_classes(document):
    assert document.getSourceId() == "car.kelvo"
    (model,) = document.getMembers()
    assert isinstance(model, k.ModelDeclaration)
    assert model.getNodeType() == k.NodeType_ModelDeclaration
    assert model.getName() == "Car"
    (line,) = model.getMembers()
    assert isinstance(line, k.VarAssignment)
    value = line.getValue()
    assert isinstance(value, k.BinaryOp)
    assert value.isBinaryOp() and not value.isConstant()


def test_casts_and_lookups(document):
    model = document.findLastMemberOfType(k.NodeType_ModelDeclaration)
    assert model.asModelDeclaration().getName() == "Car"
    assert model.asDocument() is None
    assert document.findFirstMemberOfType("Car", k.NodeType_ModelDeclaration) is not None
    assert document.findFirstMember("Bus") is None


def test_primitive_types_and_segments():
    real = k.PrimitiveType.create(k.PrimitiveType.Real)
    assert real.isType()
    assert real.toString() == "Real"
    path = k.TokenVector([ident("a"), ident("b"), ident("c")])
    assert k.Node.segmentsAsString(path) == "a.b.c"
    assert k.Node.segmentsAsStringSkipLast(path) == "a.b"


def test_analysis_context_and_symbol_tree_from_python():
    context = k.KelvoContext([])
    document, _ = k.parseFromString("Car:\n  wheels is Int: 4\n  mass is Real: 2.5\n", context)
    model = document.findLastMemberOfType(k.NodeType_ModelDeclaration)
    analysis = k.analyze(context, model)
    assert isinstance(analysis, k.AnalysisContext)
    assert len(analysis.findAllDocuments()) == 1
    tree = analysis.getSymbolTree()
    assert isinstance(tree, k.SymbolTree)
    paths = tree.collect_all_max_paths()
    assert len(paths) >= 2
    assert not context.hasErrors()
