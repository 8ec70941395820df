"""A copy of an expression keeps its tokens when the tree it was copied from
goes: a value copied with clone(), and the lines a model takes on from a
trait, read after the trait's document and the context are gone."""
import os

import copied_tokens_cases
from valgrind_run import assert_clean_under_valgrind

CASES_SCRIPT = os.path.join(os.path.dirname(__file__), "copied_tokens_cases.py")


def test_copies_read_after_their_tree_is_gone_keep_their_tokens():
    assert copied_tokens_cases.run() == []


def test_copies_read_after_their_tree_is_gone_are_clean_under_valgrind(tmp_path):
    output = assert_clean_under_valgrind(CASES_SCRIPT, tmp_path)
    assert "failures: 0\n" in output, output[-3000:]
