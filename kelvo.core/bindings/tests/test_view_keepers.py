"""A view (an object inside another, handed to Python) keeps the object it
lives in alive for as long as it lives, and no longer, however many views
there are and in whichever order they go: each still reads its own owner's
value after the owners' proxies are gone and their memory is reused, while
views are made and let go of around it; once the views are gone, nothing
holds the owners."""
import gc
import random
import sys

import pytest

from kelvo import core_native as k


# Each makes a view for i: (view, the value it reads, the pointer object of the
# object that the view keeps alive).
def member_of_a_temporary(i):
    entry = k.Entry("key", k.Any(i))
    return entry.second, i, entry.this


def list_member_of_a_temporary(i):
    config = k.BundleConfig()
    config.resolved_dependencies = k.BundleConfigVector([k.BundleConfig() for _ in range(i % 4)])
    return config.resolved_dependencies, i % 4, config.this


def list_member_of_a_member_of_a_temporary(i):
    document = k.DocumentContext()
    document.bundle.resolved_dependencies = k.BundleConfigVector([k.BundleConfig() for _ in range(i % 4)])
    return document.bundle.resolved_dependencies, i % 4, document.this


SHAPES = [member_of_a_temporary, list_member_of_a_temporary, list_member_of_a_member_of_a_temporary]


def read(view):
    return len(view) if isinstance(view, k.BundleConfigVector) else view.asInt()


def churn():
    """Objects made and let go of, so that freed memory holds something else."""
    return [k.Entry("other", k.Any(-1)) for _ in range(200)]


@pytest.mark.parametrize("make", SHAPES, ids=[make.__name__ for make in SHAPES])
def test_many_views_keep_their_owners_until_they_go_in_any_order(make):
    order = random.Random(57)
    views, owners = {}, []

    def add(i):
        view, value, owner = make(i)
        views[i] = (view, value)
        owners.append(owner)

    for i in range(3000):
        add(i)
    gc.collect()
    churn()
    # Half go, in no order, with views made and dropped in between.
    for i in order.sample(sorted(views), len(views) // 2):
        del views[i]
        make(i)
    churn()
    assert all(read(view) == value for view, value in views.values())
    # More views than ever before, then nearly all go.
    for i in range(3000, 9000):
        add(i)
    assert all(read(view) == value for view, value in views.values())
    for i in order.sample(sorted(views), len(views) - 5):
        del views[i]
    churn()
    assert sorted(read(view) == value for view, value in views.values()) == [True] * 5
    views.clear()
    gc.collect()
    # Held as much as a pointer object that no view ever kept.
    control = [k.Any(0).this]
    unkept = [sys.getrefcount(pointer) for pointer in control]
    assert [sys.getrefcount(pointer) for pointer in owners] == unkept * len(owners)
