// The object model's game object activity cases that create classes of higher areas
// (components of the meshes, rendering and other areas standing for plain ones,
// the managers of the settings), with every class registered.

#include "Runtime/Objects/Tests/GameObjectActivityTestSupport.h"

TEST_F(GameObjectActivityTest, CreateGameObjectMakesAnActiveNamedObjectWithItsComponents)
{
    GameObject& go = CreateGameObject("Made", "Transform", "MeshFilter", nullptr);
    EXPECT_STREQ("Made", go.GetName());
    EXPECT_TRUE(go.IsActive());
    ASSERT_EQ(2, go.GetComponentCount());
    EXPECT_EQ(4, go.GetComponentClassIDAtIndex(0));
    EXPECT_EQ(33, go.GetComponentClassIDAtIndex(1));
    DestroyObjectHighLevel(&go);
}
