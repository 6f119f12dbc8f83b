// The managed "ControllerColliderHit" a character controller's move hands to
// scripts (the runtime is started): its layout, and what a script hears when
// its controller walks into a wall on Bullet.

#include "Runtime/Physics/Tests/Managed/PhysicsCallTestSupport.h"

#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsScriptingClasses.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
// Checks the managed hit object from two ends: the byte offsets of its fields, and the text a
// script journals after a real move into a wall. It runs on Bullet because the second test needs
// an actual sweep against a collider.
class ControllerHitTest : public PhysicsCallTest
{
protected:
    ControllerHitTest() : PhysicsCallTest(false) {}
};

TEST_F(ControllerHitTest, TheManagedHitHasItsFieldsWhereTheControllerWritesThem)
{
    MonoClass* klass = GetPhysicsScriptingClasses().controllerColliderHit;
    ASSERT_NE(nullptr, klass);
    struct Field
    {
        const char* name;
        uint32_t offset;
    };
    // The offsets follow from a 64-bit layout: a 16-byte object header, two 8-byte references at
    // 16 and 24, then 12-byte vectors at 32, 44 and 56, and 4-byte values at 68 and 72. Reordering
    // the managed fields breaks this table.
    const Field fields[] = {{"m_Controller", 16}, {"m_Collider", 24}, {"m_Point", 32}, {"m_Normal", 44},
                            {"m_MoveDirection", 56}, {"m_MoveLength", 68}, {"m_Push", 72}};
    for (const Field& f : fields)
    {
        MonoClassField* field = mono_class_get_field_from_name(klass, f.name);
        // ASSERT stops here because the offset query below needs a valid field.
        ASSERT_NE(nullptr, field) << f.name;
        EXPECT_EQ(f.offset, mono_field_get_offset(field)) << f.name;
    }
}

TEST_F(ControllerHitTest, AScriptHearsTheWallItsControllerWalkedInto)
{
    Orvel::GameObject& wallObject = NewGameObject("Wall");
    // Centred at 1.5 and 1 wide, the wall has its near face at x = 1, the "point x 100" expected
    // below in hundredths.
    wallObject.GetComponentTransform().SetPosition(Vector3f(1.5f, 0, 0));
    static_cast<BoxCollider*>(AddComponentUnchecked(wallObject, ClassTraits_BoxCollider::kClassID, nullptr, nullptr))
        ->SetSize(Vector3f(1, 4, 4));
    Orvel::GameObject& player = NewGameObject("Player");
    CharacterController& controller = *static_cast<CharacterController*>(
        AddComponentUnchecked(player, ClassTraits_CharacterController::kClassID, nullptr, nullptr));
    ASSERT_NE(nullptr, controller.GetController());

    // Without a handler nothing is recorded, so nothing is dispatched.
    EXPECT_EQ(1, controller.Move(Vector3f(0.5f, 0, 0)));
    // Both moves return 1, so the empty journal comes from the missing handler and not from a
    // different move result.
    EXPECT_EQ("", InvokeStaticString("Lifecycle", "Journal", "Take"));

    AddScript(player, "ControllerHits", "HitJournal");
    LogRecorder log;
    EXPECT_EQ(1, controller.Move(Vector3f(1, 0, 0)));
    // The normal points from the wall back to the player, and dir and length describe the
    // requested move (1, 0, 0).
    EXPECT_EQ("Player hit Wall by Player point x 100 z 0 normal -100,0,0 dir 100,0,0 length 100",
              InvokeStaticString("Lifecycle", "Journal", "Take"));
    EXPECT_TRUE(Errors(log).empty());
}
}
