"""Copies of expressions read after the tree they were copied from is gone:
a value or a line copied from Python, and the lines a model takes on from a trait
(copied by the analysis into its trait implementation). Run by
test_copied_tokens.py, in process and under valgrind; prints its failures
and "done"."""
import gc

from kelvo import core_native as k

from valgrind_run import print_failures

# Each value's first and last token, and the name of its first constant.
VALUES = [
    ("first_long_name_of_a_constant", ("first_long_name_of_a_constant", "first_long_name_of_a_constant")),
    ("left_long_name_of_an_operand + 1", ("left_long_name_of_an_operand", "1")),
    ("-negated_long_name_of_an_operand", ("-", "negated_long_name_of_an_operand")),
    ("object_long_name.member_long_name", ("object_long_name", "member_long_name")),
    ("[1, second_long_name_in_an_array]", ("[", "]")),
]


def tokens(expression):
    return expression.getBeginToken().lexeme, expression.getEndToken().lexeme


def first_constant(expression):
    for child in (expression.asBinaryOp() and expression.asBinaryOp().getLhs(),
                  expression.asUnary() and expression.asUnary().getOperand()):
        if child is not None:
            return child.asConstant()
    return expression.asConstant()


def python_copies():
    """Copies made with clone() of every value and of every line; the context
    and document go."""
    context = k.KelvoContext([])
    text = "M:\n" + "".join("    v%d is Real: %s\n" % (i, value) for i, (value, _) in enumerate(VALUES))
    document, _ = k.parseFromString(kelvo_string=text, kelvo_context=context)
    lines = [line.asVarAssignment() for line in document.getMembers()[0].getMembers()]
    return [line.getValue().clone() for line in lines], [line.clone() for line in lines]


def trait_copies():
    """The copies of a trait's lines in the model taking it on; the trait's
    document and the context go, the copies stay with the model."""
    context = k.KelvoContext([])
    trait = "trait T:\n" + "".join("    v%d is Real: %s\n" % (i, value) for i, (value, _) in enumerate(VALUES))
    k.parseFromString(kelvo_string=trait, kelvo_context=context)
    model_document, _ = k.parseFromString(kelvo_string="M:\n    with T\n", kelvo_context=context)
    k.analyze(context, None)
    impl = model_document.getMembers()[0].getTraits()[0]
    return [member.asVarAssignment().getValue() for member in impl.getMembers()], model_document


def trait_lines_held_alone():
    """The copied lines of a taking (of a trait with a base, so that the
    taking holds two implementations), held with nothing else: the model,
    both documents and the context go."""
    context = k.KelvoContext([])
    trait = "trait B:\n    b is Real: 0\ntrait T is B:\n" + "".join(
        "    v%d is Real: %s\n" % (i, value) for i, (value, _) in enumerate(VALUES))
    k.parseFromString(kelvo_string=trait, kelvo_context=context)
    model_document, _ = k.parseFromString(kelvo_string="M:\n    with T\n", kelvo_context=context)
    k.analyze(context, None)
    impl = model_document.getMembers()[0].getTraits()[0]
    base_line = impl.getExtends().getMembers()[0].asVarAssignment()
    return [member.asVarAssignment() for member in impl.getMembers()], base_line


def churn():
    # Other parses take the memory the dropped trees had.
    for i in range(40):
        k.parseFromString(kelvo_string="X%d:\n    unrelated_member_%d is Real: %d\n" % (i, i, i),
                          kelvo_context=k.KelvoContext([]))


def check(copies, what):
    failures = []
    for copy, (value, expected) in zip(copies, VALUES):
        if copy is None:
            failures.append("%s %r: no copy" % (what, value))
            continue
        if tokens(copy) != expected:
            failures.append("%s %r: tokens %.80r, expected %r" % (what, value, tokens(copy), expected))
        constant = first_constant(copy)
        if constant is not None and constant.getToken().lexeme != expected[0].lstrip("-") and \
                constant.getToken().lexeme != expected[1]:
            failures.append("%s %r: constant %.80r" % (what, value, constant.getToken().lexeme))
    return failures


def run():
    copies, line_copies = python_copies()
    taken, keeper = trait_copies()
    held_alone, base_held_alone = trait_lines_held_alone()
    gc.collect()
    churn()
    failures = check(copies, "clone()") + check(taken, "trait line")
    failures += check([line.getValue() for line in line_copies], "line clone()")
    failures += check([line.getValue() for line in held_alone], "trait line held alone")
    failures += ["trait line held alone %d: path %.80r" % (i, line.getSegmentsAsString())
                 for i, line in enumerate(held_alone) if line.getSegmentsAsString() != "v%d" % i]
    if (base_held_alone.getSegmentsAsString(), tokens(base_held_alone.getValue())) != ("b", ("0", "0")):
        failures.append("base trait line held alone: %.80r" % base_held_alone.getSegmentsAsString())
    failures += ["line clone() %d: path %.80r" % (i, line.getSegmentsAsString())
                 for i, line in enumerate(line_copies) if line.getSegmentsAsString() != "v%d" % i]
    return failures


if __name__ == "__main__":
    print_failures(run())
