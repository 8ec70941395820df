#include <kelvo/ObjectName.h>

#include <utility>
#include <vector>

namespace Kelvo::Core {

struct ObjectName::Link {
    // The links of the text before this segment (null for the first).
    std::shared_ptr<const Link> prefix;
    // The segment's text, with the dot that joins it to the prefix.
    std::string segment;
    // The length of the whole text up to and with this segment.
    std::size_t length = 0;

    Link(std::shared_ptr<const Link> prefix, std::string segment)
        : prefix(std::move(prefix)), segment(std::move(segment)) {
        length = (this->prefix ? this->prefix->length : 0) + this->segment.size();
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Names are as long as objects nest deep: the chain is released in a
    // loop, not by nested destructors. A link is never changed once shared;
    // only its last owner, about to destroy it, takes its prefix from it
    // (links are made mutable and only handed out as const).
    ~Link() {
        std::shared_ptr<const Link> next = std::move(prefix);
        while (next && next.use_count() == 1) {
            std::shared_ptr<const Link> before = std::move(const_cast<Link&>(*next).prefix);
            next = std::move(before);
        }
    }
};

ObjectName::ObjectName(std::string text) {
    if (!text.empty()) {
        last = std::make_shared<Link>(nullptr, std::move(text));
    }
}

ObjectName::ObjectName(const ObjectName& prefix, std::string member) {
    member.insert(member.begin(), '.');
    last = std::make_shared<Link>(prefix.last, std::move(member));
}

std::size_t ObjectName::size() const { return last ? last->length : 0; }

std::string ObjectName::str() const {
    if (!last) {
        return {};
    }
    if (!last->prefix) {
        return last->segment;
    }
    // Filled from the end: each link knows where its segment ends.
    std::string text(last->length, '\0');
    for (const Link* link = last.get(); link; link = link->prefix.get()) {
        link->segment.copy(text.data() + (link->length - link->segment.size()), link->segment.size());
    }
    return text;
}

std::size_t ObjectName::fold(std::size_t start, Step const& step, Made& made) const {
    if (!last) {
        return step(start, std::string_view());
    }
    // The links not made yet, last first, down to one made or the first.
    std::vector<std::shared_ptr<const Link>> pending;
    std::size_t value = start;
    for (std::shared_ptr<const Link> link = last; link; link = link->prefix) {
        auto found = made.find(link.get());
        if (found != made.end()) {
            value = found->second.second;
            break;
        }
        pending.push_back(link);
    }
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        std::string_view segment = (*it)->segment;
        if ((*it)->prefix) {
            segment.remove_prefix(1);
        }
        value = step(value, segment);
        made.emplace(it->get(), std::make_pair(std::shared_ptr<const void>(*it), value));
    }
    return value;
}

}  // namespace Kelvo::Core
