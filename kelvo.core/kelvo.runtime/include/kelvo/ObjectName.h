#pragma once

#include <cstddef>
#include <memory>
#include <string>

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

private:
    struct Link;
    std::shared_ptr<const Link> last;
};

}  // namespace Kelvo::Core
