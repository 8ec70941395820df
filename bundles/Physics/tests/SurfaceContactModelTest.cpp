// The surface-contact model: which kind of each family its fields take, and the
// order in which it lists and walks them.

#include <kelvo/Physics/Charges/ContactGeometry.h>
#include <kelvo/Physics/Charges/LinearElasticMaterial.h>
#include <kelvo/Physics/Interactions/Adhesion/ConstantForceAdhesion.h>
#include <kelvo/Physics/Interactions/Clearance/ConstantAngleClearance.h>
#include <kelvo/Physics/Interactions/Dissipation/ConstraintRelaxationTimeDamping.h>
#include <kelvo/Physics/Interactions/Dissipation/DefaultViscous.h>
#include <kelvo/Physics/Interactions/Dissipation/DryConeFriction.h>
#include <kelvo/Physics/Interactions/Dissipation/DryDepthScaledConstantNormalForceFriction.h>
#include <kelvo/Physics/Interactions/Dissipation/MechanicalDamping.h>
#include <kelvo/Physics/Interactions/Flexibility/LinearElastic.h>
#include <kelvo/Physics/Interactions/Flexibility/Rigid.h>
#include <kelvo/Physics/Interactions/SurfaceContact/Model.h>
#include <kelvo/Physics/Interactions/SurfaceContact/PatchElasticity.h>
#include <kelvo/Physics/Interactions/Toughness/ThresholdPlasticFracture.h>

#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace {

using namespace PhysicsTest;
using namespace Kelvo::Physics;
using Model = Interactions::SurfaceContact::Model;

// Each case uses a fresh model, so no earlier stored value can hide a refusal.
TEST(SurfaceContactModel, FieldsTakeTheKindsOfTheirFamily) {
    struct Case {
        const char* field;
        ObjectPtr value;
        bool kept;
    };
    const std::vector<Case> cases = {
        // Damping is a dissipation but not a friction.
        {"friction", std::make_shared<Interactions::Dissipation::MechanicalDamping>(), false},
        {"friction", std::make_shared<Interactions::Dissipation::ConstraintRelaxationTimeDamping>(), false},
        {"friction", std::make_shared<Interactions::Dissipation::DryConeFriction>(), true},
        {"friction", std::make_shared<Interactions::Dissipation::DefaultViscous>(), true},
        {"dissipation", std::make_shared<Interactions::Dissipation::MechanicalDamping>(), true},
        {"dissipation", std::make_shared<Interactions::Dissipation::DryDepthScaledConstantNormalForceFriction>(), true},
        // The surface-contact elasticities are flexibilities.
        {"normal_flexibility", std::make_shared<Interactions::SurfaceContact::PatchElasticity>(), true},
        {"normal_flexibility", std::make_shared<Interactions::Flexibility::LinearElastic>(), true},
        {"normal_flexibility", std::make_shared<Interactions::Flexibility::Rigid>(), true},
        {"normal_flexibility", std::make_shared<Interactions::Dissipation::MechanicalDamping>(), false},
        {"material_1", std::make_shared<Charges::LinearElasticMaterial>(), true},
        {"material_2", std::make_shared<Charges::ContactGeometry>(), false},
        {"adhesion", std::make_shared<Interactions::Adhesion::ConstantForceAdhesion>(), true},
        {"clearance", std::make_shared<Interactions::Clearance::ConstantAngleClearance>(), true},
        {"clearance", std::make_shared<Interactions::Toughness::ThresholdPlasticFracture>(), false},
    };
    // The trace names the field and the candidate's most derived class.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.value->getTypeList().back());
        auto model = std::make_shared<Model>();
        // A refused object is not stored and reads back as undefined, with no exception.
        model->setDynamic(c.field, Any(c.value));
        const Any stored = model->getDynamic(c.field);
        if (c.kept) {
            EXPECT_EQ(stored.asObject(), c.value);
        } else {
            EXPECT_TRUE(stored.isUndefined());
        }
    }
}

// There are nine entries, sorted by name, but only seven object fields. The two restitutions are
// numbers and are not walked.
TEST(SurfaceContactModel, ListsItsNineFieldsSortedAndWalksTheSevenObjects) {
    auto model = std::make_shared<Model>();
    EXPECT_EQ(entryNames(*model),
              (std::vector<std::string>{"adhesion", "clearance", "dissipation", "friction", "material_1", "material_2",
                                        "normal_flexibility", "normal_restitution", "tangential_restitution"}));
    EXPECT_EQ(objectFields(*model), Kelvo::Core::ObjectVector(7));

    const auto adhesion = std::make_shared<Interactions::Adhesion::ConstantForceAdhesion>();
    const auto friction = std::make_shared<Interactions::Dissipation::DryConeFriction>();
    const auto second = std::make_shared<Charges::LinearElasticMaterial>();
    // The fields are set out of order to show that the walk follows the listing order, not the
    // order of setting.
    model->setDynamic("material_2", Any(ObjectPtr(second)));
    model->setDynamic("friction", Any(ObjectPtr(friction)));
    model->setDynamic("adhesion", Any(ObjectPtr(adhesion)));
    // Int 1 is taken as the real 1.0.
    model->setDynamic("normal_restitution", Any(std::int64_t{1}));
    EXPECT_EQ(model->normal_restitution(), 1.0);
    EXPECT_EQ(model->material_2(), second);
    // The walk order is adhesion, clearance, dissipation, friction, material_1, material_2,
    // normal_flexibility, with unset fields shown as null.
    EXPECT_EQ(objectFields(*model),
              (Kelvo::Core::ObjectVector{adhesion, nullptr, nullptr, friction, nullptr, second, nullptr}));
}

TEST(InteractionModels, InheritedFieldsAreStoredByTheirDeclaringClass) {
    auto friction = std::make_shared<Interactions::Dissipation::DryDepthScaledConstantNormalForceFriction>();
    // The Int is stored as the real 1.0, so getDynamic returns a double Any equal to Any(1.0).
    friction->setDynamic("coefficient", Any(std::int64_t{1}));
    friction->setDynamic("normal_force", Any(2.5));
    friction->setDynamic("depth_factor", Any(0.5));
    EXPECT_EQ(friction->coefficient(), 1.0);
    EXPECT_TRUE(friction->getDynamic("coefficient").equal(Any(1.0)));
    EXPECT_EQ(friction->normal_force(), 2.5);
    // All three fields appear in one list sorted by name, whichever class declares them.
    EXPECT_EQ(entryNames(*friction), (std::vector<std::string>{"coefficient", "depth_factor", "normal_force"}));

    // ThresholdPlasticFracture declares both thresholds itself.
    auto toughness = std::make_shared<Interactions::Toughness::ThresholdPlasticFracture>();
    toughness->setDynamic("yield_point", Any(3.0));
    toughness->setDynamic("fracture_point", Any(4.0));
    // The order is by name, not by the order of setting: fracture_point comes before yield_point.
    EXPECT_EQ(entryNames(*toughness), (std::vector<std::string>{"fracture_point", "yield_point"}));
}

}  // namespace
