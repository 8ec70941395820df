#pragma once

#include <kelvo/Any.h>
#include <kelvo/ObjectName.h>

#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kelvo {
class ModelDeclaration;
class Annotation;
using ModelDeclPtr = std::shared_ptr<ModelDeclaration>;
using AnnotationPtr = std::shared_ptr<Annotation>;
}  // namespace Kelvo

namespace Kelvo::Core {

using ObjectVector = std::vector<ObjectPtr>;
using Entry = std::pair<std::string, Any>;
using EntryVector = std::vector<Entry>;
using AnnotationVector = std::vector<AnnotationPtr>;

// The dynamic fields of an object: values under names that its class does not
// declare, listed in the order in which each name was first set, so that every
// walk over them (entries, child objects, JSON text, initialisation) is the
// same on every run.
class DynamicFields {
public:
    using Entries = std::vector<Entry>;

    DynamicFields() = default;
    DynamicFields(const DynamicFields& other);
    DynamicFields& operator=(const DynamicFields& other);
    DynamicFields(DynamicFields&&) noexcept = default;
    DynamicFields& operator=(DynamicFields&&) noexcept = default;
    ~DynamicFields() = default;

    // Replaces the value of a name already present in place; appends a new name.
    void insert_or_assign(const std::string& key, Any value);
    // Room for `count` entries in all, made at once: an object whose fields
    // are known ahead takes exactly the room they fill.
    void reserve(std::size_t count) {
        if (count > entries.capacity()) entries.reserve(count);
    }
    // The value of `key`, or null when there is none.
    const Any* find(const std::string& key) const;
    std::size_t size() const { return entries.size(); }
    // Moves every object value out into `out`, leaving its entry undefined:
    // for the release of an object whose fields go with it.
    void takeObjectsInto(ObjectVector& out);
    Entries::const_iterator begin() const { return entries.begin(); }
    Entries::const_iterator end() const { return entries.end(); }

private:
    // Most objects hold a handful of fields: a scan of the entries finds a
    // name faster than a hash map and costs no memory. The index by name is
    // built only once an object grows past `indexed_from` fields.
    static constexpr std::size_t indexed_from = 12;
    // The room the first field makes: most objects hold a few fields, set
    // one after another, and grow past it by doubling, so that filling one
    // takes a few allocations, not one per field.
    static constexpr std::size_t first_capacity = 4;
    std::size_t position(const std::string& key) const;
    void reserveOneMore();

    Entries entries;
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> positions;
};

// A set of field names (those of an object that hold their declared value).
// Most objects name a handful: a scan of one flat list finds a name faster
// than a hash set and takes one allocation where a hash set takes one per name
// and its table. A set that grows past `indexed_from` names moves into a hash
// set, so that a model with many members is not scanned once per name.
class FieldNames {
public:
    FieldNames() = default;
    FieldNames(std::initializer_list<std::string> names);
    FieldNames(const FieldNames& other);
    FieldNames& operator=(const FieldNames& other);
    FieldNames(FieldNames&&) noexcept = default;
    FieldNames& operator=(FieldNames&&) noexcept = default;
    ~FieldNames() = default;

    // Adds `name` unless present; true when it was added.
    bool insert(const std::string& name);
    void insert(std::initializer_list<std::string> names);
    // Removes `name`; the number of names removed (0 or 1).
    std::size_t erase(const std::string& name);
    std::size_t count(const std::string& name) const;
    bool contains(const std::string& name) const { return count(name) != 0; }
    std::size_t size() const { return hashed ? hashed->size() : flat.size(); }
    bool empty() const { return size() == 0; }
    // Room for `count` names, made at once while the set is flat.
    void reserve(std::size_t count) {
        if (!hashed && count > flat.capacity() && count < indexed_from) flat.reserve(count);
    }

private:
    static constexpr std::size_t indexed_from = 12;
    static constexpr std::size_t first_capacity = 4;
    std::vector<std::string> flat;
    std::unique_ptr<std::unordered_set<std::string>> hashed;
};

// The base of every runtime model object: name, UUID, type list, owner,
// annotations and reflection by field name. Objects live in shared ownership.
class Object : public std::enable_shared_from_this<Object> {
public:
    Object();
    explicit Object(std::string name);
    virtual ~Object();

    // The reflection operations every native model class may override, in slot order.
    virtual void on_init();
    virtual void setDynamic(const std::string& key, Any value);
    virtual void extractObjectFieldsTo(ObjectVector& output) const;
    virtual void extractEntriesTo(EntryVector& output) const;
    virtual Any getDynamic(const std::string& key) const;
    virtual Any callDynamic(const std::string& key, const AnyVector& args);
    virtual void triggerOnInit();

    std::string getName() const { return name.str(); }
    void setName(std::string new_name) { name = ObjectName(std::move(new_name)); }
#ifndef SWIG
    // The name as its shared chain: a name made from it shares its links.
    const ObjectName& getNameChain() const { return name; }
    void setNameChain(ObjectName new_name) { name = std::move(new_name); }
    // Room for `count` dynamic fields in all, for an object whose fields are
    // known ahead of their setting.
    void reserveDynamic(std::size_t count) { __dynamicFields.reserve(count); }
#endif
    std::string getUuid() const { return uuid; }
    const std::vector<std::string>& getTypeList() const { return typeList; }
    ModelDeclPtr getType() const { return type; }
    ObjectPtr getOwner() const { return owner; }
    bool isDefault(const std::string& key) const { return defaultFields.contains(key); }
    bool isInitialized() const { return initialized; }

    void appendToAnnotations(AnnotationPtr annotation);
    const AnnotationVector& getAnnotations() const { return annotations; }
    AnnotationVector findAnnotations(const std::string& name) const;

    // Appends every object reachable through object fields that `reached`
    // does not hold yet, and adds it there: depth first, children in field
    // order, each object in the order the walk first reaches it.
    void extractNestedObjectFieldsTo(ObjectVector& output, std::unordered_set<const Object*>& reached) const;

    // Key-path readers: field names separated by "."; an empty segment before
    // the last makes the last an annotation name.
    bool getBool(const std::string& key);
    double getNumber(const std::string& key);
    std::string getString(const std::string& key);
    ObjectPtr getObject(const std::string& key);

    std::string toJson(bool follow_refs = false);

    // Written by evaluation directly.
    ModelDeclPtr type;
    ObjectPtr owner;
    FieldNames defaultFields;

protected:
    void writeMembersAsJson(std::ostream& stream, std::unordered_set<const Object*>& visited, bool follow_refs);
    void writeValueAsJson(std::ostream& stream, const Any& value, std::unordered_set<const Object*>& visited,
                          bool follow_refs);

    std::vector<std::string> typeList;
    bool initialized = false;
    DynamicFields __dynamicFields;
    AnnotationVector annotations;
    ObjectName name;
    std::string uuid;

private:
    template <class Result, class Convert, class FromAnnotation>
    Result readScalar(const std::string& key, const char* prefix, const char* kind, FromAnnotation fromAnnotation,
                      Convert convert);
};

}  // namespace Kelvo::Core
