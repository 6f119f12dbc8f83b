// The object model's transform serialization cases that create classes of higher areas
// (components of the meshes, rendering and other areas standing for plain ones,
// the managers of the settings), with every class registered.

#include "Runtime/Objects/Tests/TransformSerializationTestSupport.h"

TEST_F(TransformSerializationTest, ReadingRestoresLinksAsPointersAndTheScaleClassWithoutMessages)
{
    Transform& father = NewTransform("Father");
    Transform& a = NewTransform("A");
    Transform& b = NewTransform("B");
    Transform& t = NewTransform("T", kListener);
    TakeHeard();

    const std::vector<uint8_t> bytes = TransformBytes(&t.GetGameObject(), Vector3f(2, 2, 2), {&a, &b}, &father);
    EXPECT_EQ(bytes.size(), ReadObject(bytes, t));
    EXPECT_EQ(Transform::kUniformScaleTransform, t.m_LocalTransformType);
    EXPECT_EQ(&father, t.GetParent());
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Names(t.m_Children));
    EXPECT_EQ(2u, t.m_Children.capacity());
    EXPECT_TRUE(TakeHeard().empty());
    // Reading neither re-parents nor tells anybody: the father does not list it yet.
    EXPECT_TRUE(father.m_Children.empty());

    // Under kSkipObjectLinks only the 40 bytes of the pose are read; the links stay.
    const std::vector<uint8_t> poseOnly = WriteObject(t, kSkipObjectLinks);
    EXPECT_EQ(40u, ReadObject(poseOnly, b, kSkipObjectLinks));
    EXPECT_EQ(Vector3f(2, 2, 2), b.GetLocalScale());
    EXPECT_EQ(nullptr, b.GetParent());

    // Put the hierarchy into a sound state for the clean-up.
    t.m_Father = nullptr;
    t.m_Children.clear();
}
