// Scene-query hits as scripts receive them (the runtime is started): the
// managed RaycastHit has the native layout, and hit lists convert into
// managed arrays with the colliders' managed objects.

#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Physics/PhysicsScriptingClasses.h"
#include "Runtime/Physics/RaycastHit.h"

namespace
{
// A fatal failure in SetUp makes gtest skip the test body, so the tests below can use Mono classes
// without checking for the runtime themselves. The base set-up has to come first, since the check
// reads the state it leaves.
class RaycastHitScriptingTest : public PhysicsTestBase
{
protected:
    RaycastHitScriptingTest() : PhysicsTestBase(true) {}
    void SetUp() override
    {
        PhysicsTestBase::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
    }
};

TEST_F(RaycastHitScriptingTest, TheManagedHitHasTheNativeLayout)
{
    MonoClass* type = GetPhysicsScriptingClasses().raycastHit;
    ASSERT_NE(nullptr, type);
    // The next test walks the managed array with sizeof(RaycastHit) as the element step, so a size
    // that differs by even one field would make every element after the first be read from the
    // wrong place.
    EXPECT_EQ((int)sizeof(RaycastHit), mono_class_value_size(type, nullptr));
    struct Field
    {
        const char* name;
        size_t offset;
    };
    const Field fields[] = {
        {"m_Point", offsetof(RaycastHit, point)},       {"m_Normal", offsetof(RaycastHit, normal)},
        {"m_FaceID", offsetof(RaycastHit, faceID)},     {"m_Distance", offsetof(RaycastHit, distance)},
        {"m_UV", offsetof(RaycastHit, barycentricUV)},  {"m_Collider", offsetof(RaycastHit, collider)},
    };
    for (const Field& f : fields)
    {
        MonoClassField* field = mono_class_get_field_from_name(type, f.name);
        ASSERT_NE(nullptr, field) << f.name;
        // Value-type field offsets count the object header.
        EXPECT_EQ(f.offset + sizeof(MonoObject), (size_t)mono_field_get_offset(field)) << f.name;
    }
}

TEST_F(RaycastHitScriptingTest, HitsConvertIntoAManagedArrayWithTheCollidersObjects)
{
    Orvel::GameObject& go = NewGameObject("Hit");
    TestBoxCollider& box = AddBox(go);
    std::vector<RaycastHit> hits(2);
    hits[0].point = Vector3f(1, 2, 3);
    hits[0].normal = Vector3f(0, 1, 0);
    hits[0].faceID = 7;
    hits[0].distance = 4.5f;
    hits[0].barycentricUV = Vector2f(0.25f, 0.5f);
    hits[0].collider = &box;
    // Hit 1 gets no collider, which covers the null case: its managed reference has to come out
    // null.
    hits[1].distance = 9;
    MonoArray* array = ConvertNativeRaycastHitsToManaged(hits);
    ASSERT_NE(nullptr, array);
    ASSERT_EQ(2, scripting_array_length(array));
    for (int i = 0; i < 2; ++i)
    {
        const char* element = static_cast<const char*>(scripting_array_element_ptr(array, i, sizeof(RaycastHit)));
        // Every byte in front of the collider must be copied unchanged. The collider is compared
        // separately, because the native pointer is replaced there by a managed reference.
        EXPECT_EQ(0, std::memcmp(element, &hits[(size_t)i], offsetof(RaycastHit, collider))) << i;
        MonoObject* collider;
        std::memcpy(&collider, element + offsetof(RaycastHit, collider), sizeof(collider));
        EXPECT_EQ(i == 0 ? Scripting::ScriptingWrapperFor(&box) : nullptr, collider) << i;
    }
    // An empty list gives an array of length 0 and not null, so a script can loop over the result
    // without a null check.
    MonoArray* empty = ConvertNativeRaycastHitsToManaged(std::vector<RaycastHit>());
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, scripting_array_length(empty));
}
}
