// Tree prototypes as scripts exchange them: the prefab as its game object's
// wrapper and back as the wrapped object's instance ID, the bend factor as it is.

#include <gtest/gtest.h>

#include "Runtime/Physics/Tests/Managed/PhysicsCallTestSupport.h"
#include "Runtime/ScriptingBindings/Terrain/TerrainScriptingClasses.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Terrain/TreeDatabase.h"

namespace
{
class TreePrototypeConversionTest : public PhysicsCallFakeTest
{
};

TEST_F(TreePrototypeConversionTest, PrefabsTravelAsWrappersAndComeBackAsInstanceIDs)
{
    Orvel::GameObject& prefab = NewGameObject("Tree prefab");
    // The reference holds a nonzero instance ID that no object answers to. Going out it becomes a
    // null wrapper, and coming back it is 0, so 987654 does not survive the round trip.
    PPtr<Orvel::GameObject> missing;
    missing.SetInstanceID(987654);
    struct Case
    {
        const char* what;
        PPtr<Orvel::GameObject> prefab;
        float bendFactor;
        MonoObject* wrapper;
        int backID;
    };
    const Case cases[] = {
        {"a prefab", PPtr<Orvel::GameObject>(&prefab), 0.75f, Wrap(&prefab), prefab.GetInstanceID()},
        {"no prefab", PPtr<Orvel::GameObject>(), 2.0f, nullptr, 0},
        {"a reference that resolves to nothing", missing, -1.5f, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        TreePrototype stored;
        stored.prefab = c.prefab;
        stored.bendFactor = c.bendFactor;
        // Both fields start with values that no case expects, so a conversion that skipped a field
        // would show. With a null start, the two cases expecting a null wrapper would pass even if
        // nothing were written.
        MonoTreePrototype managed = {reinterpret_cast<MonoObject*>(1), 0.0f};
        TreePrototypeToMono(stored, managed);
        EXPECT_EQ(c.wrapper, managed.prefab) << c.what;
        EXPECT_EQ(c.bendFactor, managed.bendFactor) << c.what;

        TreePrototype back;
        // The preset 42 has to be overwritten: a null wrapper must set the ID to 0, not leave the
        // old reference in place.
        back.prefab.SetInstanceID(42);
        TreePrototypeToCpp(managed, back);
        EXPECT_EQ(c.backID, back.prefab.GetInstanceID()) << c.what;
        EXPECT_EQ(c.bendFactor, back.bendFactor) << c.what;
    }
}

TEST_F(TreePrototypeConversionTest, AWrapperOfADestroyedPrefabComesBackAsNoPrefab)
{
    Orvel::GameObject& prefab = NewGameObject("Felled tree");
    // The wrapper is taken while the prefab is alive, so the managed struct still holds a non-null
    // wrapper after the object behind it is destroyed.
    MonoTreePrototype managed = {Wrap(&prefab), 0.5f};
    DestroySingleObject(&prefab);
    TreePrototype back;
    back.prefab.SetInstanceID(42);
    TreePrototypeToCpp(managed, back);
    EXPECT_EQ(0, back.prefab.GetInstanceID());
    EXPECT_EQ(0.5f, back.bendFactor);
}
} // namespace
