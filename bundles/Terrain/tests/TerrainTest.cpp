// The terrain lists the fields of its body bases among its own, and both
// classes keep only objects of the classes their fields declare.

#include <kelvo/Math/Line.h>
#include <kelvo/Math/Vec3.h>
#include <kelvo/Physics/Bodies/Kinematics.h>
#include <kelvo/Physics3D/Bodies/Body.h>
#include <kelvo/Physics3D/Bodies/Kinematics.h>
#include <kelvo/Physics3D/Bodies/RigidBody.h>
#include <kelvo/Terrain/Shovel.h>
#include <kelvo/Terrain/Terrain.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Kelvo::Core::Any;
using Kelvo::Core::EntryVector;
using Kelvo::Core::Object;
using Kelvo::Core::ObjectPtr;
using Kelvo::Core::ObjectVector;

// Names in the order extractEntriesTo gives them: declared fields first, then dynamic ones.
std::vector<std::string> entryNames(const Object& object) {
    EntryVector entries;
    object.extractEntriesTo(entries);
    std::vector<std::string> names;
    for (const auto& [name, value] : entries) names.push_back(name);
    return names;
}

// "Element_size" differs in case from the declared "element_size", so it becomes a new dynamic
// entry after the declared ones. The declared fields of Terrain and its body bases are merged in
// name order, not grouped by class. getTypeList runs from Object to the most derived class.
TEST(Terrain, EntriesInterleaveTheBodyFieldsInNameOrder) {
    auto terrain = std::make_shared<Kelvo::Terrain::Terrain>();
    terrain->setDynamic("Element_size", Any(1.0));
    EXPECT_EQ(entryNames(*terrain), (std::vector<std::string>{"element_size", "inertia", "kinematics", "max_depth",
                                                              "num_elements_x", "num_elements_y", "Element_size"}));
    EXPECT_EQ(terrain->getTypeList(),
              (std::vector<std::string>{"Kelvo::Core::Object", "Kelvo::Physics::Bodies::Body",
                                        "Kelvo::Physics3D::Bodies::Body", "Kelvo::Terrain::Terrain"}));
}

TEST(Terrain, KinematicsMustBeThreeDimensional) {
    auto terrain = std::make_shared<Kelvo::Terrain::Terrain>();
    auto flat = std::make_shared<Kelvo::Physics::Bodies::Kinematics>();
    // A two-dimensional Kinematics is not the class the field declares. It is dropped without a
    // throw, so the field stays undefined.
    terrain->setDynamic("kinematics", Any(std::static_pointer_cast<Object>(flat)));
    EXPECT_TRUE(terrain->getDynamic("kinematics").isUndefined());

    auto spatial = std::make_shared<Kelvo::Physics3D::Bodies::Kinematics>();
    terrain->setDynamic("kinematics", Any(std::static_pointer_cast<Object>(spatial)));
    EXPECT_EQ(terrain->getDynamic("kinematics").asObject(), spatial);
    ObjectVector fields;
    terrain->extractObjectFieldsTo(fields);
    // Object fields come in name order: the first slot is unset and stays null, and the second
    // holds the accepted kinematics.
    EXPECT_EQ(fields, (ObjectVector{nullptr, spatial}));
}

// Objects of the wrong class are dropped silently and leave null. A Line is accepted for
// cutting_edge, the one field here whose class it fits. Setting a field to an undefined Any throws
// instead.
TEST(Shovel, FieldsKeepOnlyObjectsOfTheirDeclaredClass) {
    auto shovel = std::make_shared<Kelvo::Terrain::Shovel>();
    auto line = std::make_shared<Kelvo::Math::Line>();
    auto direction = std::make_shared<Kelvo::Math::Vec3>();
    auto body = std::make_shared<Kelvo::Physics3D::Bodies::RigidBody>();
    // A plain Body is not a RigidBody, so "body" stays empty.
    shovel->setDynamic("body",
                       Any(std::static_pointer_cast<Object>(std::make_shared<Kelvo::Physics3D::Bodies::Body>())));
    shovel->setDynamic("top_edge", Any(std::static_pointer_cast<Object>(direction)));
    shovel->setDynamic("cutting_edge", Any(std::static_pointer_cast<Object>(line)));
    shovel->setDynamic("cutting_direction", Any(std::static_pointer_cast<Object>(line)));
    ObjectVector fields;
    shovel->extractObjectFieldsTo(fields);
    // body, cutting_direction, cutting_edge, top_edge
    EXPECT_EQ(fields, (ObjectVector{nullptr, nullptr, line, nullptr}));

    // Once objects of the declared classes are given, the typed accessors return the same
    // pointers.
    shovel->setDynamic("body", Any(std::static_pointer_cast<Object>(body)));
    shovel->setDynamic("cutting_direction", Any(std::static_pointer_cast<Object>(direction)));
    EXPECT_EQ(shovel->body(), body);
    EXPECT_EQ(shovel->cutting_direction(), direction);
    EXPECT_THROW(shovel->setDynamic("top_edge", Any()), std::runtime_error);
}

}  // namespace
