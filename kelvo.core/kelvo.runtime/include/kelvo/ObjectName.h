#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Kelvo::Core {

// The name of an object: a dotted path such as "M.c.c.v". Objects nested n
// deep have names n segments long, and each shares every segment but its
// last with the name of its holder: the name is a chain of immutable links,
// one per segment, that nested names hold in common, and its text is joined
// only when it is read. A name set as a whole is a chain of one link.
class ObjectName {
public:
    // The empty name.
    ObjectName() = default;
    // A name given as a whole.
    explicit ObjectName(std::string text);
    // `prefix` followed by "." and `member`, sharing the links of `prefix`.
    ObjectName(const ObjectName& prefix, std::string member);

    bool empty() const { return !last; }
    // The length of the text.
    std::size_t size() const;
    // The text, joined from the links.
    std::string str() const;

    // A value made from the text's segments, first to last, by `step(value,
    // segment)` from `start`: the first link's text whole, each other
    // segment without its dot; the empty name is one empty segment. The
    // value of each link is kept in `made` (which keeps the link alive), so
    // that names sharing their first links make them once: asked for every
    // object of a deep nest, the values cost one step per link.
    using Step = std::function<std::size_t(std::size_t, std::string_view)>;
    using Made = std::unordered_map<const void*, std::pair<std::shared_ptr<const void>, std::size_t>>;
    std::size_t fold(std::size_t start, Step const& step, Made& made) const;

private:
    struct Link;
    std::shared_ptr<const Link> last;
};

}  // namespace Kelvo::Core
