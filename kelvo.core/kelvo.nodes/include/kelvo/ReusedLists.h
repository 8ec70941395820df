#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace Kelvo {

// Scratch lists of a walk that may enter itself again (a visit of a nested
// model, of an operand): one list per depth of the walk, kept from call to
// call, so that a walk allocates only while its lists grow. A list taken is
// empty, and is emptied again when given back: it keeps nothing alive.
template <typename T>
class ReusedLists {
public:
    class Taken {
    public:
        explicit Taken(ReusedLists& owner) : owner(owner), taken(owner.next()) {}
        Taken(Taken const&) = delete;
        Taken& operator=(Taken const&) = delete;
        ~Taken() {
            taken.clear();
            --owner.depth;
        }
        std::vector<T>& list() { return taken; }

    private:
        ReusedLists& owner;
        std::vector<T>& taken;
    };

    Taken take() { return Taken(*this); }

private:
    std::vector<T>& next() {
        // A deque: the lists of the outer depths stay where they are.
        if (lists.size() == depth) {
            lists.emplace_back();
        }
        return lists[depth++];
    }

    std::deque<std::vector<T>> lists;
    std::size_t depth = 0;
};

}  // namespace Kelvo
