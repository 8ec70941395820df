#include <kelvo/Annotation.h>
#include <kelvo/Object.h>
#include <kelvo/Uuid.h>

#include <spdlog/spdlog.h>

namespace Kelvo::Core {

DynamicFields::DynamicFields(const DynamicFields& other)
    : entries(other.entries),
      positions(other.positions ? std::make_unique<std::unordered_map<std::string, std::size_t>>(*other.positions)
                                : nullptr) {}

DynamicFields& DynamicFields::operator=(const DynamicFields& other) {
    if (this != &other) *this = DynamicFields(other);
    return *this;
}

namespace {

// Field names of one object mostly share their length: their first letter
// tells most apart before the rest is compared.
bool sameName(const std::string& held, const std::string& name) {
    return held.size() == name.size() && (held.empty() || (held[0] == name[0] && held == name));
}

}  // namespace

std::size_t DynamicFields::position(const std::string& key) const {
    if (!positions) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (sameName(entries[i].first, key)) return i;
        }
        return entries.size();
    }
    const auto found = positions->find(key);
    return found == positions->end() ? entries.size() : found->second;
}

void DynamicFields::insert_or_assign(const std::string& key, Any value) {
    const std::size_t at = position(key);
    if (at < entries.size()) {
        entries[at].second = std::move(value);
        return;
    }
    reserveOneMore();
    entries.emplace_back(key, std::move(value));
    if (positions) {
        positions->emplace(key, at);
    } else if (entries.size() >= indexed_from) {
        positions = std::make_unique<std::unordered_map<std::string, std::size_t>>();
        positions->reserve(entries.size() * 2);
        for (std::size_t i = 0; i < entries.size(); ++i) positions->emplace(entries[i].first, i);
    }
}

void DynamicFields::reserveOneMore() {
    const std::size_t size = entries.size();
    if (size < entries.capacity()) return;
    entries.reserve(size < first_capacity ? first_capacity : size * 2);
}

void DynamicFields::takeObjectsInto(ObjectVector& out) {
    for (Entry& entry : entries) {
        if (entry.second.isObject()) {
            out.push_back(entry.second.asObject());
            entry.second = Any();
        }
    }
}

const Any* DynamicFields::find(const std::string& key) const {
    const std::size_t at = position(key);
    return at < entries.size() ? &entries[at].second : nullptr;
}

FieldNames::FieldNames(std::initializer_list<std::string> names) { insert(names); }

FieldNames::FieldNames(const FieldNames& other)
    : flat(other.flat),
      hashed(other.hashed ? std::make_unique<std::unordered_set<std::string>>(*other.hashed) : nullptr) {}

FieldNames& FieldNames::operator=(const FieldNames& other) {
    if (this != &other) *this = FieldNames(other);
    return *this;
}

bool FieldNames::insert(const std::string& name) {
    if (hashed) return hashed->insert(name).second;
    for (const std::string& held : flat) {
        if (sameName(held, name)) return false;
    }
    if (flat.size() + 1 < indexed_from) {
        // Room for a few names at first, then doubling: a handful of names
        // set one after another takes one or two allocations.
        if (flat.size() == flat.capacity()) flat.reserve(flat.empty() ? first_capacity : flat.size() * 2);
        flat.push_back(name);
        return true;
    }
    hashed = std::make_unique<std::unordered_set<std::string>>();
    hashed->reserve(indexed_from * 2);
    for (std::string& held : flat) hashed->insert(std::move(held));
    flat = std::vector<std::string>();
    hashed->insert(name);
    return true;
}

void FieldNames::insert(std::initializer_list<std::string> names) {
    for (const std::string& name : names) insert(name);
}

std::size_t FieldNames::erase(const std::string& name) {
    if (hashed) return hashed->erase(name);
    for (std::size_t i = 0; i < flat.size(); ++i) {
        if (flat[i] == name) {
            // The set has no order: the last name takes the freed place.
            if (i + 1 != flat.size()) flat[i] = std::move(flat.back());
            flat.pop_back();
            return 1;
        }
    }
    return 0;
}

std::size_t FieldNames::count(const std::string& name) const {
    if (hashed) return hashed->count(name);
    for (const std::string& held : flat) {
        if (sameName(held, name)) return 1;
    }
    return 0;
}

// The type name is built in place: a list built from braces would copy it
// from a temporary, one allocation more for every object.
Object::Object() { typeList.emplace_back("Kelvo::Core::Object"); }

Object::Object(std::string name) : name(std::move(name)) { typeList.emplace_back("Kelvo::Core::Object"); }

// Objects hold their members, which hold theirs, as deep as models contain
// each other: the members that go with an object are released in a loop, not
// by nested destructors. A member is emptied only once nothing else holds it.
Object::~Object() {
    ObjectVector pending;
    __dynamicFields.takeObjectsInto(pending);
    while (!pending.empty()) {
        ObjectPtr next = std::move(pending.back());
        pending.pop_back();
        if (next.use_count() == 1) {
            next->__dynamicFields.takeObjectsInto(pending);
        }
    }
}

void Object::on_init() { uuid = generateUuid(); }

void Object::triggerOnInit() {
    if (initialized) return;
    initialized = true;
    uuid = generateUuid();
}

void Object::setDynamic(const std::string& key, Any value) { __dynamicFields.insert_or_assign(key, std::move(value)); }

Any Object::getDynamic(const std::string& key) const {
    const Any* found = __dynamicFields.find(key);
    return found ? *found : Any();
}

void Object::extractEntriesTo(EntryVector& output) const {
    for (const auto& [key, value] : __dynamicFields) output.emplace_back(key, value);
}

void Object::extractObjectFieldsTo(ObjectVector& output) const {
    for (const auto& [key, value] : __dynamicFields) {
        if (value.getType() != AnyType::Object) continue;
        ObjectPtr object = value.asObject();
        if (!object) {
            SPDLOG_ERROR("Invalid object in __dynamicFields");
            continue;
        }
        output.push_back(std::move(object));
    }
}

Any Object::callDynamic(const std::string& key, [[maybe_unused]] const AnyVector& args) {
    SPDLOG_ERROR("{} was not found and will return Any::Undefined", key);
    return Any();
}

void Object::appendToAnnotations(AnnotationPtr annotation) { annotations.push_back(std::move(annotation)); }

AnnotationVector Object::findAnnotations(const std::string& annotation_name) const {
    AnnotationVector found;
    for (const auto& annotation : annotations) {
        if (annotation && annotation->getNameToken().lexeme == annotation_name) {
            found.push_back(annotation);
        }
    }
    return found;
}

void Object::extractNestedObjectFieldsTo(ObjectVector& output, std::unordered_set<const Object*>& reached) const {
    // Depth-first, each object entered once; an explicit stack keeps deep
    // graphs off the native stack. Children are walked in field order. The
    // children of every object on the stack share one list: an object's
    // children follow those of its holder, and leave the list with it.
    struct Frame {
        std::size_t start;
        std::size_t next;
    };
    ObjectVector pending;
    std::vector<Frame> stack;
    extractObjectFieldsTo(pending);
    stack.push_back(Frame{0, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == pending.size()) {
            pending.resize(frame.start);
            stack.pop_back();
            continue;
        }
        ObjectPtr field = std::move(pending[frame.next++]);
        if (!field || !reached.insert(field.get()).second) continue;
        const std::size_t start = pending.size();
        field->extractObjectFieldsTo(pending);
        output.push_back(std::move(field));
        stack.push_back(Frame{start, start});
    }
}

}  // namespace Kelvo::Core
