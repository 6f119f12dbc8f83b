// The object model's game object utility cases that create classes of higher areas
// (components of the meshes, rendering and other areas standing for plain ones,
// the managers of the settings), with every class registered.

#include "Runtime/Objects/Tests/GameObjectUtilityTestSupport.h"

// Each refusal has to do two things: log its message and leave the object in place. The recorder
// is cleared between the parts, so each expectation sees the entries of its own calls.
TEST_F(GameObjectUtilityTest, RefusedDestructions)
{
    GameObject& go = NewGameObject("Go");
    Transform& transform = go.GetComponentTransform();
    JournalComponent* component = NewJournalComponent("c");
    go.AddComponentInternal(component);

    LogRecorder log;
    DestroyObjectHighLevel(&transform);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Can't destroy Transform component of 'Go'. If you want to destroy the game object, please call 'Destroy' "
              "on the game object instead. Destroying the transform component is not allowed.",
              log.entries()[0].text);

    log.clear();
    // This switch belongs to no object, so it is turned off again straight after the two calls.
    // Left on, it would refuse the immediate destructions that follow as well.
    SetDisableImmediateDestruction(true);
    DestroyObjectHighLevel(component);
    DestroyObjectHighLevel(&go);
    SetDisableImmediateDestruction(false);
    const std::vector<std::string> expected = {
        "Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks "
        "or OnValidate. You must use Destroy instead.",
        "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks "
        "or OnValidate. You must use Destroy instead."};
    EXPECT_EQ(expected, log.texts());
    // Entries come in call order and carry the instance ID of the object refused, the component
    // first and then the game object.
    EXPECT_EQ(component->GetInstanceID(), log.entries()[0].instanceID);
    EXPECT_EQ(go.GetInstanceID(), log.entries()[1].instanceID);
    // The link back to the game object shows that neither refused call detached the component.
    EXPECT_EQ(&go, component->GetGameObjectPtr());

    log.clear();
    // Immediate destruction is allowed again by now, so this refusal depends on the class alone.
    DestroyObjectHighLevel(NewObject(142));
    EXPECT_EQ(std::vector<std::string>{"Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle "
                                       "to destroy an AssetBundle."},
              log.texts());
}
