/*
 * Checks several ways of removing game objects: destruction refused during an activation pass,
 * unloading without notifications, and destroying only the children of a transform. The outcome is
 * read through instance IDs saved beforehand, since the objects themselves may be gone, and
 * through the log and the journal that the probe components write.
 */
#include "Runtime/Objects/Tests/DestroyComponentTestSupport.h"

TEST_F(DestroyComponentTest, AGameObjectUnderAParentBeingActivatedIsRefused)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& child = NewGameObject("Child");
    Attach(child, parent);
    LogRecorder log;
    bool attempted = false;
    JournalComponent* probe = NewJournalComponent("probe");
    // The probe sits on the child while the parent is the one deactivated, so its callback runs in
    // the middle of the pass over the hierarchy.
    child.AddComponentInternal(probe);
    // Deactivating the parent runs the activation pass; the probe destroys its game object from inside it.
    probe->onDeactivate = [&]() {
        attempted = true;
        DestroyObjectHighLevel(&child);
    };
    parent.Deactivate(Orvel::kNormalDeactivate);
    EXPECT_TRUE(attempted);
    // ASSERT ends the case when the count is wrong, so entry 0 is known to exist below. Because
    // the destruction was refused, child is still alive and can be asked for its ID.
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Cannot destroy GameObject while it is being activated or deactivated.", log.entries()[0].text);
    EXPECT_EQ(child.GetInstanceID(), log.entries()[0].instanceID);
}

TEST_F(DestroyComponentTest, UnloadingDeletesWithoutNotification)
{
    GameObject& root = NewGameObject("Root");
    GameObject& child = NewGameObject("Child");
    Attach(child, root);
    JournalComponent* rootProbe = NewJournalComponent("root");
    JournalComponent* childProbe = NewJournalComponent("child");
    root.AddComponentInternal(rootProbe);
    child.AddComponentInternal(childProbe);
    const int ids[] = {root.GetInstanceID(), child.GetInstanceID(), rootProbe->GetInstanceID(),
                       childProbe->GetInstanceID()};
    // Empties what the setup may have written, so that any entry found later comes from the
    // unloading.
    Journal().clear();

    UnloadGameObjectHierarchy(root);
    EXPECT_TRUE(Journal().empty());
    for (int id : ids)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));

    GameObject& single = NewGameObject("Single");
    const int singleID = single.GetInstanceID();
    // The transform has an ID of its own, so its removal is checked apart from that of the game
    // object.
    const int transformID = single.GetComponentTransform().GetInstanceID();
    UnloadGameObjectAndComponents(single);
    EXPECT_EQ(nullptr, Object::IDToPointer(singleID));
    EXPECT_EQ(nullptr, Object::IDToPointer(transformID));
}

TEST_F(DestroyComponentTest, DestroyingTheChildrenOfATransformKeepsItsGameObject)
{
    GameObject& root = NewGameObject("Root");
    GameObject& a = NewGameObject("A");
    GameObject& b = NewGameObject("B");
    Attach(a, root);
    Attach(b, root);
    const int aID = a.GetInstanceID();
    const int bID = b.GetInstanceID();
    DestroyTransformComponentAndChildHierarchy(root.GetComponentTransform());
    EXPECT_EQ(nullptr, Object::IDToPointer(aID));
    EXPECT_EQ(nullptr, Object::IDToPointer(bID));
    EXPECT_EQ(0u, root.GetComponentTransform().GetChildrenCount());
    // The one component left is the root's own transform.
    EXPECT_EQ(1, root.GetComponentCount());
}
