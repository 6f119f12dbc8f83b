// The object model's component destruction cases that create classes of higher areas
// (components of the meshes, rendering and other areas standing for plain ones,
// the managers of the settings), with every class registered.

#include "Runtime/Objects/Tests/DestroyComponentTestSupport.h"

// Runs each row through the query functions first and through DestroyObjectHighLevel after them,
// so the reported verdict and the actual removal are held to the same answer.
TEST_F(DestroyComponentTest, DependentsRefuseByExactClass)
{
    struct Case
    {
        const char* what;
        std::vector<int> present;
        int removed;
        // The refusal text, or null when the removal is expected to go through.
        const char* error;
    };
    // A dependent blocks removal when the last component of the exact class it needs would go.
    // With classes 54, 54 and 59 one rigid body is left for the hinge, so removal passes. Classes
    // 20, 124 and 92 are reported as FlareLayer, GUILayer: the order on the object, not the order
    // of the IDs.
    const Case cases[] = {
        {"a hinge needs its rigid body", {54, 59}, 54, "Can't remove Rigidbody because HingeJoint depends on it"},
        {"a flare layer needs its camera", {20, 124}, 20, "Can't remove Camera because FlareLayer depends on it"},
        {"a text mesh needs its mesh renderer", {23, 102}, 23, "Can't remove MeshRenderer because TextMesh depends on it"},
        {"two dependents in list order", {20, 124, 92}, 20,
         "Can't remove Camera because FlareLayer, GUILayer depends on it"},
        {"an echo filter needs only the abstract AudioBehaviour", {81, 168}, 81, nullptr},
        {"a low-pass filter does not keep an audio source", {82, 169}, 82, nullptr},
        {"a second rigid body remains", {54, 54, 59}, 54, nullptr},
        {"nothing depends on a box collider", {65}, 65, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject& go = NewGameObjectWith(c.present);
        Component* component = go.QueryComponentImplementation(c.removed);
        ASSERT_NE(nullptr, component);
        // Starts with old text to show that a positive answer empties the string.
        std::string error = "stale";
        EXPECT_EQ(c.error == nullptr, CanRemoveComponent(*component, &error));
        EXPECT_EQ(c.error != nullptr ? c.error : "", error);
        // With -1 and no error string, the answer matches that of CanRemoveComponent in each row.
        EXPECT_EQ(c.error == nullptr, CanReplaceComponent(*component, -1, nullptr));

        const int before = go.GetComponentCount();
        LogRecorder log;
        DestroyObjectHighLevel(component);
        if (c.error != nullptr)
        {
            ASSERT_EQ(1u, log.entries().size());
            EXPECT_EQ(c.error, log.entries()[0].text);
            // The component may be read here because the refusal left it alive; in the other
            // branch it has been destroyed and must not be touched.
            EXPECT_EQ(component->GetInstanceID(), log.entries()[0].instanceID);
            EXPECT_EQ(before, go.GetComponentCount());
        }
        else
        {
            EXPECT_TRUE(log.entries().empty());
            EXPECT_EQ(before - 1, go.GetComponentCount());
        }
    }
}

TEST_F(DestroyComponentTest, ForceSkipsTheDependencyCheckButNotTheTransformRules)
{
    GameObject& go = NewGameObjectWith({54, 59});
    Component* rigidbody = go.QueryComponentImplementation(54);
    LogRecorder log;
    // The forced removal leaves the transform and a hinge without its rigid body, two components
    // in all.
    DestroyObjectHighLevel(rigidbody, true);
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(2, go.GetComponentCount());

    // A Transform is refused by the dependency check only.
    std::string error;
    EXPECT_FALSE(CanRemoveComponent(go.GetComponentTransform(), &error));
    EXPECT_EQ("Can't destroy Transform component of 'Go'. If you want to destroy the game object, please call 'Destroy' "
              "on the game object instead. Destroying the transform component is not allowed.",
              error);

    // A RectTransform is refused even with force destroy.
    GameObject& panel = NewBareGameObject("Panel");
    // The bare object has no transform yet, so the unchecked add can give it a rect transform as
    // its first component.
    AddComponentUnchecked(panel, ClassTraits_RectTransform::kClassID, nullptr, nullptr);
    Component* rect = &panel.GetComponentTransform();
    DestroyObjectHighLevel(rect, true);
    // The log held nothing before this call, so the single entry is the refusal.
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Can't destroy RectTransform component of 'Panel'. If you want to destroy the game object, please call "
              "'Destroy' on the game object instead. Destroying the RectTransform component is not allowed.",
              log.entries()[0].text);
    EXPECT_EQ(1, panel.GetComponentCount());

    // Without force, a Canvas that needs the RectTransform is named first.
    AddComponentUnchecked(panel, 223, nullptr, nullptr);
    // The earlier refusal is dropped so that the list below holds the new message alone.
    log.clear();
    // The dependency check answers before the rule for rect transforms, so just the Canvas is
    // named.
    DestroyObjectHighLevel(rect);
    EXPECT_EQ(std::vector<std::string>{"Can't remove RectTransform because Canvas depends on it"}, log.texts());
}

TEST_F(DestroyComponentTest, ComponentsOfOtherGameObjectsAndStrayComponentsAreRefusedSilently)
{
    Component* detached = NewObject<Component>(54);
    std::string error = "stale";
    EXPECT_FALSE(CanRemoveComponent(*detached, &error));
    // Unlike a positive answer, this refusal leaves the caller's string as it was, so the return
    // value is the only sign.
    EXPECT_EQ("stale", error);
}
