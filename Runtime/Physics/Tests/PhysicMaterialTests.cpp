// Physic materials: reset values, combine-mode conversion, range checks, the
// values given to the physics layer, the default material and instantiated copies.
#include <gtest/gtest.h>

#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace physx;

namespace
{
// Adapter that gives ReadSafe a type to fill while the values land in a material that already
// exists. It only borrows the pointer, so material must be set before Transfer runs. The type
// string matches the root type the loading test gives its tree.
struct MaterialFields
{
    PhysicMaterial* material;
    static const char* GetTypeString() { return "PhysicMaterial"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        material->Transfer(transfer);
    }
};

class PhysicMaterialTest : public PhysicsTest
{
protected:
    // Takes a material through reset, naming and awaking, after which the tests expect a layer
    // material behind GetPxMaterial(). That pointer is still null when the layer refuses to make
    // one, as in the test that fills it up.
    PhysicMaterial* NewMaterial(const char* name)
    {
        PhysicMaterial* material = NewObject<PhysicMaterial>(ClassTraits_PhysicMaterial::kClassID);
        material->Reset();
        material->SetName(name);
        material->AwakeFromLoad(kDefaultAwakeFromLoad);
        return material;
    }
};

TEST_F(PhysicMaterialTest, ResetValuesAndCombineModes)
{
    PhysicMaterial* material = NewMaterial("Stone");
    EXPECT_EQ(0, material->GetFrictionCombine());
    EXPECT_EQ(0, material->GetBounceCombine());
    EXPECT_EQ(0.6f, material->GetDynamicFriction());
    EXPECT_EQ(0.6f, material->GetStaticFriction());
    EXPECT_EQ(0.0f, material->GetBounciness());

    // Script order in, the layer's order stored.
    const struct { int script, stored, readBack; } cases[] = {{0, 0, 0}, {1, 2, 1}, {2, 1, 2}, {3, 3, 3}, {4, 0, 0}, {-1, 0, 0}, {7, 0, 0}};
    // Script values 1 and 2 swap places when stored, and the getter swaps them back: 1 is stored
    // as 2 and reads back as 1. Anything outside 0 to 3, such as -1 or 7, is stored as 0.
    for (const auto& c : cases)
    {
        material->SetBounceCombine(c.script);
        EXPECT_EQ(c.stored, material->m_BounceCombine) << c.script;
        EXPECT_EQ(c.readBack, material->GetBounceCombine()) << c.script;
        // The stored number is compared directly with the layer's enum, so the two numberings have
        // to stay equal.
        EXPECT_EQ(c.stored, (int)material->GetPxMaterial()->getRestitutionCombineMode()) << c.script;
        material->SetFrictionCombine(c.script);
        EXPECT_EQ(c.stored, material->m_FrictionCombine) << c.script;
    }
    // Writing the field directly skips the setter's conversion, so this checks the getter alone,
    // including the out-of-range 5 that reads as 0.
    material->m_FrictionCombine = 1;  // minimum, as a file stores it
    EXPECT_EQ(2, material->GetFrictionCombine());
    material->m_FrictionCombine = 5;
    EXPECT_EQ(0, material->GetFrictionCombine());
}

TEST_F(PhysicMaterialTest, RangeChecksLogAndClamp)
{
    PhysicMaterial* material = NewMaterial("Rubber");
    LogRecorder log;
    material->SetBounciness(2.0f);
    EXPECT_EQ(1.0f, material->GetBounciness());
    EXPECT_EQ(1.0f, material->GetPxMaterial()->getRestitution());
    material->SetStaticFriction(-1.0f);
    EXPECT_EQ(0.0f, material->GetStaticFriction());
    material->SetDynamicFriction(-0.5f);
    EXPECT_EQ(0.0f, material->GetDynamicFriction());
    // The errors come in call order and quote the rejected value, not the clamped one: 2.0 is
    // logged although 1.0 is kept.
    const std::vector<std::string> errors = Errors(log);
    ASSERT_EQ(3u, errors.size());
    EXPECT_EQ("Physics material Rubber cannot have bounciness = 2.000000", errors[0]);
    EXPECT_EQ("Physics material Rubber cannot have staticFriction = -1.000000", errors[1]);
    EXPECT_EQ("Physics material Rubber cannot have dynamicFriction = -0.500000", errors[2]);
    // Range errors carry no object ID, unlike the creation error checked in the last test.
    for (const LogRecorder::Entry& entry : log.entries())
        EXPECT_EQ(0, entry.instanceID);
    // The scene's default material is left alone by the friction setters.
    EXPECT_EQ(0.6f, PhysicsManager::GetDefaultPxMaterial()->getStaticFriction());
}

TEST_F(PhysicMaterialTest, LoadedValuesReachTheLayerClampedAndTheOldNameLoads)
{
    // The stored tree has just two fields, with bounciness under its old spelling. Reset runs
    // before the read, so the frictions it lacks start from defined values.
    TypeTree stored;
    SetTypeTreeRoot(stored, "PhysicMaterial", "Base", 1);
    AddTypeTreeNode(stored, stored.Root(), "float", "bouncyness", 4, 0);
    AddTypeTreeNode(stored, stored.Root(), "int", "frictionCombine", 4, 0);
    FinishTypeTree(stored);
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(stored).Set("bouncyness", 1.5f).Set("frictionCombine", 1).Write();
    PhysicMaterial* material = NewObject<PhysicMaterial>(ClassTraits_PhysicMaterial::kClassID);
    material->Reset();
    MaterialFields fields{material};
    ReadSafe(stored, bytes, fields);
    material->AwakeFromLoad(kDidLoadFromDisk);
    // Loading keeps the raw 1.5 in the field, and only the value given to the layer is clamped to
    // 1. The setter, by contrast, clamps the field itself.
    EXPECT_EQ(1.5f, material->GetBounciness());
    EXPECT_EQ(1.0f, material->GetPxMaterial()->getRestitution());
    EXPECT_EQ(2, material->GetFrictionCombine());
    EXPECT_EQ(PxCombineMode::eMIN, material->GetPxMaterial()->getFrictionCombineMode());

    dynamic_array<uint8_t> written = WriteStreamed(*material);
    PhysicMaterial* copy = NewObject<PhysicMaterial>(ClassTraits_PhysicMaterial::kClassID);
    // The copy is neither reset nor awoken, so only the serialized fields are compared. Reading
    // 1.5 again shows that clamping for the layer never alters what is written.
    ReadStreamed(written, *copy);
    EXPECT_EQ(1.5f, copy->GetBounciness());
    EXPECT_EQ(1, copy->m_FrictionCombine);
}

TEST_F(PhysicMaterialTest, DefaultMaterialFollowsBouncinessAndCombineButNotFriction)
{
    PhysicMaterial* ice = NewMaterial("Ice");
    manager->m_DefaultMaterial = ice;
    // The field was assigned directly, so the manager has to awake again before ice counts as the
    // default material.
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(ice->IsDefaultMaterial());
    PxMaterial* scene = PhysicsManager::GetDefaultPxMaterial();
    ASSERT_NE(scene, ice->GetPxMaterial());
    // Friction is set first on purpose: it reaches only ice's own layer material, and the scene's
    // stays at 0.6 until the bounciness setter copies everything across, bringing the 0.1 with it.
    ice->SetStaticFriction(0.1f);
    EXPECT_EQ(0.1f, ice->GetPxMaterial()->getStaticFriction());
    EXPECT_EQ(0.6f, scene->getStaticFriction());
    ice->SetBounciness(0.75f);
    EXPECT_EQ(0.75f, scene->getRestitution());
    EXPECT_EQ(0.1f, scene->getStaticFriction());  // the whole material is copied
    ice->SetFrictionCombine(3);
    EXPECT_EQ(PxCombineMode::eMAX, scene->getFrictionCombineMode());
}

TEST_F(PhysicMaterialTest, InstantiatedCopiesAreMadeOncePerOwner)
{
    PhysicMaterial* ice = NewMaterial("Ice");
    ice->SetBounciness(0.5f);
    Orvel::GameObject& go = NewGameObject("Go");
    TestBoxCollider& owner = AddBox(go);
    PhysicMaterial* copy = PhysicMaterial::GetInstantiatedMaterial(ice, owner);
    Track(copy);
    EXPECT_NE(ice, copy);
    EXPECT_STREQ("Ice (Instance)", copy->GetName());
    EXPECT_EQ(0.5f, copy->GetBounciness());
    EXPECT_EQ(owner.GetInstanceID(), copy->m_OwnerInstanceID);
    EXPECT_NE(nullptr, copy->GetPxMaterial());
    // A material that already belongs to this owner is returned as it is, so repeated calls do not
    // pile up copies.
    EXPECT_EQ(copy, PhysicMaterial::GetInstantiatedMaterial(copy, owner));

    // With no source material the result is still a new instance, holding the reset values and
    // named after "Default".
    PhysicMaterial* fresh = PhysicMaterial::GetInstantiatedMaterial(nullptr, owner);
    Track(fresh);
    EXPECT_STREQ("Default (Instance)", fresh->GetName());
    EXPECT_EQ(0.6f, fresh->GetDynamicFriction());
}

TEST_F(PhysicMaterialTest, TooManyMaterialsLogAndCollidersUseTheDefault)
{
    // Fill the layer up to its limit of live materials.
    std::vector<PxMaterial*> filler;
    // Creation returns null once the limit is reached, which ends the loop. Materials that already
    // exist count too, so the number of fillers is not asserted.
    while (PxMaterial* m = GetDynamicsSDK()->createMaterial(0, 0, 0))
        filler.push_back(m);
    // Recording starts after the filling, which keeps the loop's own refused creation out of the
    // log.
    LogRecorder log;
    PhysicMaterial* material = NewMaterial("Late");
    EXPECT_EQ(nullptr, material->GetPxMaterial());
    // The layer reports the refusal too; the material's own error names the material.
    ASSERT_FALSE(log.entries().empty());
    const LogRecorder::Entry& last = log.entries().back();
    EXPECT_EQ("Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed.", last.text);
    EXPECT_EQ(material->GetInstanceID(), last.instanceID);

    // A collider given a material without a layer counterpart must still have a usable one on its
    // shape, so it falls back to the scene's default.
    TestBoxCollider& box = AddBox(NewGameObject("Box"));
    box.SetMaterial(material);
    PxMaterial* used = nullptr;
    box.m_Shape->getMaterials(&used, 1);
    EXPECT_EQ(PhysicsManager::GetDefaultPxMaterial(), used);
    // The fillers were made directly on the SDK and only this vector holds them, so the test gives
    // them back itself, newest first. Left alive, they would keep the layer at its limit.
    for (auto it = filler.rbegin(); it != filler.rend(); ++it)
        (*it)->release();
}
}
