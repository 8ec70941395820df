// Reflection of every generated class of a bundle, checked against the class
// descriptions that the generator takes from the model files. Compiled into the
// test executable of every bundle.

#include "kelvo_bundle_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Kelvo::Core::Any;
using Kelvo::Core::AnyVector;
using Kelvo::Core::Object;
using Kelvo::Core::ObjectPtr;
using namespace Kelvo::BundleRegistry;

// Scans the registry linearly for an exact name match and returns a pointer into it, or null when
// no class has that name; every lookup in this file goes through here, so an unregistered base
// name ends a chain early.
const ClassInfo* find(const std::string& name) {
    for (const auto& info : classes()) {
        if (info.name == name) return &info;
    }
    return nullptr;
}

// The class and its bases, root first.
std::vector<const ClassInfo*> chain(const ClassInfo& info) {
    std::vector<const ClassInfo*> out;
    // Follows base names upward and inserts each class at the front, so for C deriving from B
    // deriving from A the visits are C, B, A and the result is [A, B, C]; a base name that find
    // cannot resolve ends the walk there.
    for (const ClassInfo* current = &info; current; current = current->base.empty() ? nullptr : find(current->base)) {
        out.insert(out.begin(), current);
    }
    return out;
}

// Every field reachable on the class, by name; the most derived declaration wins.
std::map<std::string, const FieldInfo*> allFields(const ClassInfo& info) {
    std::map<std::string, const FieldInfo*> fields;
    for (const ClassInfo* current : chain(info)) {
        // Since chain runs root first, a derived class's entry for the same name is assigned last
        // and replaces the base's; the map then orders names by std::string comparison.
        for (const auto& field : current->fields) fields[field.name] = &field;
    }
    return fields;
}

// The declaration a narrowed field narrows.
const FieldInfo* narrowedFrom(const ClassInfo& info, const std::string& name) {
    const FieldInfo* found = nullptr;
    for (const ClassInfo* current : chain(info)) {
        for (const auto& field : current->fields) {
            // Only non-narrowed declarations in classes other than info count, and because chain
            // runs root first, the nearest such base wins; null results when no base declares the
            // name unnarrowed.
            if (field.name == name && !field.narrowed && current != &info) found = &field;
        }
    }
    return found;
}

// An object whose class is `declared` or derives from it (or implements the trait).
ObjectPtr fitting(const std::string& declared) {
    // The declared class is preferred when it can be created; otherwise every creatable class is
    // instantiated in registry order and the first that the declared class accepts is returned,
    // and null results when the name is unknown or nothing fits.
    if (const ClassInfo* exact = find(declared); exact && exact->create) return exact->create();
    const ClassInfo* wanted = find(declared);
    for (const auto& info : classes()) {
        if (!info.create || !wanted) continue;
        ObjectPtr candidate = info.create();
        if (wanted->is_instance(candidate)) return candidate;
    }
    return nullptr;
}

// An object that is of class `wide` but not of class `narrow`.
ObjectPtr wideButNotNarrow(const std::string& wide, const std::string& narrow) {
    const ClassInfo* wide_info = find(wide);
    const ClassInfo* narrow_info = find(narrow);
    for (const auto& info : classes()) {
        // Returns the first creatable class in registry order that wide accepts and narrow
        // rejects; null (also for an unknown name) lets the narrowing test skip its rejection
        // checks.
        if (!info.create || !wide_info || !narrow_info) continue;
        ObjectPtr candidate = info.create();
        if (wide_info->is_instance(candidate) && !narrow_info->is_instance(candidate)) return candidate;
    }
    return nullptr;
}

// A trait that no class of the bundle or its dependencies implements cannot be
// filled here; the bundle's own tests give it an implementing class.
bool fillable(const FieldInfo& field) {
    // Scalar fields are always fillable; object and trait fields only when fitting can produce an
    // instance, which it builds and drops just for this check.
    return (field.kind != FieldKind::Object && field.kind != FieldKind::Trait) || fitting(field.declared_class);
}

// The variant offsets each value so that array elements differ: variant 0 gives 2.5, 7, true and
// "text0", variant 1 gives 3.5, 8, false and "text1"; other kinds give an undefined Any.
Any goodScalar(FieldKind kind, int variant) {
    switch (kind) {
        case FieldKind::Real: return Any(2.5 + variant);
        case FieldKind::Int: return Any(std::int64_t{7 + variant});
        case FieldKind::Bool: return Any(variant % 2 == 0);
        case FieldKind::String: return Any(std::string("text") + std::to_string(variant));
        default: return Any();
    }
}

Any goodValue(const FieldInfo& field, int variant) {
    auto one = [&](int v) {
        // Object and trait elements each come from a fresh fitting call, so an array gets two
        // separately created objects.
        return field.kind == FieldKind::Object || field.kind == FieldKind::Trait ? Any(fitting(field.declared_class))
                                                                                 : goodScalar(field.kind, v);
    };
    if (!field.array) return one(variant);
    // Arrays always get two elements from variant and variant + 1, so an Int array at variant 0 is
    // [7, 8].
    return Any(AnyVector{one(variant), one(variant + 1)});
}

// A value of another kind than the field takes, with the message it raises.
std::pair<Any, std::string> wrongScalar(FieldKind kind) {
    // Each value is of a kind the field must reject, paired with the exact runtime_error text
    // setDynamic is expected to raise; the default branch covers Object and Trait fields, for
    // which a Real is not an object.
    switch (kind) {
        case FieldKind::Real: return {Any(true), "Any does not represent a Real"};
        case FieldKind::Int: return {Any(1.5), "Any does not represent an Int"};
        case FieldKind::Bool: return {Any(std::int64_t{1}), "Any does not represent a Bool"};
        case FieldKind::String: return {Any(std::int64_t{1}), "Any does not represent a String"};
        default: return {Any(1.5), "Any does not represent an Object"};
    }
}

// Returning the message, or a fixed text when nothing is thrown, lets EXPECT_EQ print the actual
// outcome on mismatch; exceptions other than std::runtime_error are not caught and fail the test.
std::string thrownBy(const ObjectPtr& object, const std::string& key, Any value) {
    try {
        object->setDynamic(key, std::move(value));
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

// Only classes flagged own and not traits are tested, so classes from dependencies and the traits
// themselves are left out of every loop below.
std::vector<const ClassInfo*> ownClasses() {
    std::vector<const ClassInfo*> own;
    for (const auto& info : classes()) {
        if (info.own && !info.is_trait) own.push_back(&info);
    }
    return own;
}

TEST(BundleReflection, RegistryDescribesTheBundle) {
    // Asserting this first makes an empty bundle fail instead of letting every later loop pass
    // without checking anything.
    ASSERT_FALSE(ownClasses().empty()) << bundleName();
    for (const auto& info : classes()) {
        // rfind with start position 0 only matches at the start, so this is a prefix check.
        EXPECT_EQ(info.name.rfind("Kelvo::", 0), 0u) << info.name;
        if (!info.base.empty()) {
            EXPECT_NE(find(info.base), nullptr) << info.name << " base " << info.base;
        }
        EXPECT_NE(info.python_list_name.find("_Vector"), std::string::npos);
    }
}

TEST(BundleReflection, TypeListRunsFromObjectToTheClass) {
    for (const ClassInfo* info : ownClasses()) {
        // The type list is expected to start with Kelvo::Core::Object followed by the root-first
        // chain, so Object itself must not appear in the registry chain or it would be listed
        // twice.
        std::vector<std::string> expected{"Kelvo::Core::Object"};
        for (const ClassInfo* link : chain(*info)) expected.push_back(link->name);
        const ObjectPtr object = info->create();
        EXPECT_EQ(object->getTypeList(), expected) << info->name;
        EXPECT_TRUE(info->is_instance(object));
        for (const auto& trait : info->traits) EXPECT_TRUE(find(trait)->is_instance(object)) << info->name;
    }
}

TEST(BundleReflection, EntriesListEveryFieldOnceSortedThenDynamicFields) {
    for (const ClassInfo* info : ownClasses()) {
        const ObjectPtr object = info->create();
        // A name outside the declared fields becomes a dynamic field, and it is expected after all
        // declared fields rather than sorted in among them.
        object->setDynamic("~not_a_field", Any(std::int64_t{5}));
        Kelvo::Core::EntryVector entries;
        object->extractEntriesTo(entries);

        std::vector<std::string> expected;
        for (const auto& [name, field] : allFields(*info)) expected.push_back(name);  // std::map: byte order
        expected.push_back("~not_a_field");
        std::vector<std::string> names;
        for (const auto& [name, value] : entries) names.push_back(name);
        EXPECT_EQ(names, expected) << info->name;
        // Every extracted value must match what getDynamic returns for the same name, tying entry
        // extraction to the getter.
        for (const auto& [name, value] : entries) EXPECT_TRUE(value.equal(object->getDynamic(name))) << name;
        EXPECT_EQ(object->getDynamic("~not_a_field").asInt(), 5);
    }
}

TEST(BundleReflection, FreshObjectsReadAsZeroEmptyOrUndefined) {
    for (const ClassInfo* info : ownClasses()) {
        const ObjectPtr object = info->create();
        for (const auto& [name, field] : allFields(*info)) {
            const Any value = object->getDynamic(name);
            SCOPED_TRACE(info->name + "." + name);
            // Arrays start empty, single object fields undefined, and scalars at field->initial,
            // read both through getDynamic and through the typed read accessor.
            if (field->array) {
                EXPECT_TRUE(value.asArray().empty());
            } else if (field->kind == FieldKind::Object || field->kind == FieldKind::Trait) {
                EXPECT_TRUE(value.isUndefined());
            } else {
                // Zero, false or empty text, unless the class stores its declared constants.
                EXPECT_TRUE(value.equal(field->initial));
                EXPECT_TRUE(field->read(object).equal(field->initial));
            }
        }
    }
}

TEST(BundleReflection, FieldsStoreWhatTheyAreGivenAndAccessorsAgree) {
    for (const ClassInfo* info : ownClasses()) {
        const ObjectPtr object = info->create();
        for (const auto& [name, field] : allFields(*info)) {
            // Object and trait fields with no creatable fitting class are skipped, as fillable
            // explains.
            if (!fillable(*field)) continue;
            SCOPED_TRACE(info->name + "." + name);
            const Any value = goodValue(*field, 0);
            object->setDynamic(name, value);
            EXPECT_TRUE(object->getDynamic(name).equal(value));
            EXPECT_TRUE(field->read(object).equal(value));
            // An Int given to a single Real field is accepted and widened: storing 3 reads back as
            // 3.0.
            if (field->kind == FieldKind::Real && !field->array) {
                object->setDynamic(name, Any(std::int64_t{3}));
                EXPECT_TRUE(object->getDynamic(name).equal(Any(3.0)));
            }
        }
    }
}

TEST(BundleReflection, WrongKindsThrowAndKeepTheOldValue) {
    for (const ClassInfo* info : ownClasses()) {
        const ObjectPtr object = info->create();
        for (const auto& [name, field] : allFields(*info)) {
            if (!fillable(*field)) continue;
            SCOPED_TRACE(info->name + "." + name);
            const Any good = goodValue(*field, 0);
            object->setDynamic(name, good);
            // A good value is stored first so that finding the list empty afterwards proves the
            // failed set cleared it, rather than leaving an untouched empty list.
            if (field->array) {
                // The list is emptied first: a non-array leaves it empty...
                EXPECT_EQ(thrownBy(object, name, Any(1.5)), "Any does not represent an Array");
                EXPECT_TRUE(object->getDynamic(name).asArray().empty());
                // ...and a bad element leaves the elements before it.
                const auto [bad, message] = wrongScalar(field->kind);
                // For an Int array the good value is [7, 8]; setting [7, 1.5] is expected to raise
                // the Int message and leave [7].
                const Any first = good.asArray()[0];
                EXPECT_EQ(thrownBy(object, name, Any(AnyVector{first, bad})), message);
                EXPECT_TRUE(object->getDynamic(name).equal(Any(AnyVector{first})));
                continue;
            }
            // A rejected scalar or object must leave the earlier good value in place.
            const auto [bad, message] = wrongScalar(field->kind);
            EXPECT_EQ(thrownBy(object, name, bad), message);
            EXPECT_TRUE(object->getDynamic(name).equal(good));
            if (field->kind == FieldKind::Object || field->kind == FieldKind::Trait) {
                // An undefined Any is rejected for a single object field instead of clearing it.
                EXPECT_EQ(thrownBy(object, name, Any()), "Any does not represent an Object");
                EXPECT_TRUE(object->getDynamic(name).equal(good));
            }
        }
    }
}

TEST(BundleReflection, ObjectsOfAnotherClassAreStoredAsEmpty) {
    for (const ClassInfo* info : ownClasses()) {
        const ObjectPtr object = info->create();
        for (const auto& [name, field] : allFields(*info)) {
            if (field->kind != FieldKind::Object && field->kind != FieldKind::Trait) continue;
            if (!fillable(*field)) continue;
            SCOPED_TRACE(info->name + "." + name);
            // A plain Object is not accepted as an instance of the declared class, so setting it
            // is expected to store an empty slot rather than raise an error.
            const ObjectPtr stranger = std::make_shared<Object>();
            if (field->array) {
                const ObjectPtr fit = fitting(field->declared_class);
                // Only the stranger's slot becomes undefined: [fit, stranger, fit] reads back as
                // [fit, undefined, fit], with the length kept.
                object->setDynamic(name, Any(AnyVector{Any(fit), Any(stranger), Any(fit)}));
                EXPECT_TRUE(object->getDynamic(name).equal(Any(AnyVector{Any(fit), Any(), Any(fit)})));
                continue;
            }
            // Storing a fitting object first shows that the stranger replaces it with an empty
            // value instead of being ignored.
            object->setDynamic(name, Any(fitting(field->declared_class)));
            object->setDynamic(name, Any(stranger));
            EXPECT_TRUE(object->getDynamic(name).isUndefined());
            EXPECT_TRUE(field->read(object).isUndefined());
        }
    }
}

TEST(BundleReflection, NarrowedFieldsHoldOnlyTheNarrowerClass) {
    // The count is recorded as a test property so that a bundle with no narrowed fields, where
    // this test checks nothing, shows in the report.
    int narrowed = 0;
    for (const ClassInfo* info : ownClasses()) {
        for (const auto& [name, field] : allFields(*info)) {
            if (!field->narrowed) continue;
            ++narrowed;
            SCOPED_TRACE(info->name + "." + name);
            const FieldInfo* wide = narrowedFrom(*info, name);
            // ASSERT ends the whole test at the first narrowed field without a wider declaration.
            ASSERT_NE(wide, nullptr);
            // A narrowed list narrows each element: the same checks on a one-element list.
            auto value = [array = field->array](const Any& element) {
                // For array fields each check runs on a one-element list holding the element.
                return array ? Any(AnyVector{element}) : element;
            };
            const ObjectPtr object = info->create();
            const ObjectPtr narrow = fitting(field->declared_class);
            object->setDynamic(name, value(Any(narrow)));
            EXPECT_TRUE(object->getDynamic(name).equal(value(Any(narrow))));
            EXPECT_TRUE(field->read(object).equal(value(Any(narrow))));
            // Read through the wider base class, the same object is there.
            EXPECT_TRUE(wide->read(object).equal(value(Any(narrow))));

            // When every registered class the wider type accepts is also of the narrower one, the
            // rejection checks are skipped.
            if (const ObjectPtr only_wide = wideButNotNarrow(wide->declared_class, field->declared_class)) {
                object->setDynamic(name, value(Any(only_wide)));
                EXPECT_TRUE(object->getDynamic(name).equal(value(Any())));
                EXPECT_TRUE(field->read(object).equal(value(Any())));
                // The object is not kept, not even for readers of the wider class.
                EXPECT_TRUE(wide->read(object).equal(value(Any())));
            }
        }
    }
    RecordProperty("narrowed_fields", narrowed);
}

TEST(BundleReflection, ObjectFieldsAreListedSortedWithEmptyOnesIncluded) {
    for (const ClassInfo* info : ownClasses()) {
        SCOPED_TRACE(info->name);
        const ObjectPtr object = info->create();
        std::vector<std::string> single;
        for (const auto& [name, field] : allFields(*info)) {
            // The expected order is the sorted map order of single, non-array object and trait
            // fields; array fields are not expected in this listing.
            if ((field->kind == FieldKind::Object || field->kind == FieldKind::Trait) && !field->array) {
                single.push_back(name);
            }
        }
        Kelvo::Core::ObjectVector fresh;
        object->extractObjectFieldsTo(fresh);
        EXPECT_EQ(fresh.size(), single.size());
        // A fresh object lists one null for each single object field instead of omitting empty
        // fields.
        EXPECT_TRUE(std::all_of(fresh.begin(), fresh.end(), [](const ObjectPtr& p) { return p == nullptr; }));

        for (const auto& name : single) {
            // Unfillable fields stay empty and are then compared against nullptr through the
            // isUndefined branch below.
            if (fillable(*allFields(*info)[name])) {
                object->setDynamic(name, Any(fitting(allFields(*info)[name]->declared_class)));
            }
        }
        const ObjectPtr dynamic_child = std::make_shared<Object>();
        // The dynamic object field is expected after all declared ones, making the list one
        // longer.
        object->setDynamic("~child", Any(dynamic_child));
        Kelvo::Core::ObjectVector filled;
        object->extractObjectFieldsTo(filled);
        ASSERT_EQ(filled.size(), single.size() + 1);
        for (std::size_t i = 0; i < single.size(); ++i) {
            const Any held = object->getDynamic(single[i]);
            EXPECT_EQ(filled[i], held.isUndefined() ? nullptr : held.asObject()) << single[i];
        }
        EXPECT_EQ(filled.back(), dynamic_child);
    }
}

TEST(BundleReflection, CallsByNameFindNothing) {
    for (const ClassInfo* info : ownClasses()) {
        const ObjectPtr object = info->create();
        // Only fields the class declares itself are tried, not inherited ones; calling a field
        // name as a method must find nothing, as must "length" and the empty name.
        for (const auto& field : info->fields) {
            EXPECT_TRUE(object->callDynamic(field.name, {Any(1.0)}).isUndefined()) << info->name;
        }
        EXPECT_TRUE(object->callDynamic("length", {}).isUndefined()) << info->name;
        EXPECT_TRUE(object->callDynamic("", {}).isUndefined()) << info->name;
    }
}

TEST(BundleReflection, InitialisationHappensOnce) {
    for (const ClassInfo* info : ownClasses()) {
        const ObjectPtr object = info->create();
        // Before triggerOnInit the object is uninitialized with an empty uuid; afterwards the uuid
        // has 36 characters, the length of the standard textual UUID form.
        EXPECT_FALSE(object->isInitialized());
        EXPECT_TRUE(object->getUuid().empty());
        object->triggerOnInit();
        const std::string uuid = object->getUuid();
        EXPECT_EQ(uuid.size(), 36u) << info->name;
        // A second trigger must keep the same uuid, showing initialisation runs only once.
        object->triggerOnInit();
        EXPECT_EQ(object->getUuid(), uuid) << info->name;
        EXPECT_TRUE(object->isInitialized());
    }
}

}  // namespace
