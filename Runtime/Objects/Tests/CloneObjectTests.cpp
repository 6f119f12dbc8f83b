/*
 * Clones game objects, components and assets and checks which objects the copy holds and how
 * references, names, hide flags, placement and failures come out. CloneObjectTest registers three
 * component classes, so that cloning can produce them through the class registry. Control then
 * returns to them: a clone is filled through VirtualRedirectTransfer and later awoken through
 * AwakeFromLoad, where they count the call or destroy a sibling. The counters and gWreckOnAwake
 * are globals, so a test sets them just before the cloning it observes. CloneObjectImpl and the
 * four-argument InstantiateObject leave the awake to the caller, who hands the same table to
 * AwakeAndActivateClonedObjects.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
const int kReferrerClassID = 321;

/// Counts the reads that fill a Referrer (only clones are read into).
int gReferrerReads = 0;
/// Counts the awakes of Referrers.
int gReferrerAwakes = 0;

/// A component with references and a value, registered for these tests as
/// class 321 (base Component).
class Referrer : public Orvel::Component
{
public:
    Referrer(MemLabelIdentifier label, ObjectCreationMode mode) : Orvel::Component(label, mode) {}

    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ORVEL_NEW(Referrer, label)(label, mode);
    }
    // Has to return the ID the class is registered under, since the destroying components and the
    // tests recognise a Referrer by comparing GetClassID with that number.
    int GetClassIDVirtualInternal() const override { return kReferrerClassID; }

    // One field list serves three passes: the source is written, the clone is read in the same
    // order, and the remap pass visits the references. target and outside are PPtrs, whose
    // instance IDs can be exchanged for those of clones; value travels as plain data.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Orvel::Component::Transfer(transfer);
        transfer.Transfer(target, "target");
        transfer.Transfer(outside, "outside");
        transfer.Transfer(value, "value");
    }
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override { Transfer(transfer); }
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override
    {
        // Counted on entry, so a count of 0 means that the fill of a Referrer was not even begun.
        ++gReferrerReads;
        Transfer(transfer);
    }
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override { Transfer(transfer); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        Orvel::Component::AwakeFromLoad(mode);
        ++gReferrerAwakes;
    }

    PPtr<Object> target;
    PPtr<Object> outside;
    int value = 0;
};

const int kWreckerClassID = 322;

/// A component that, while its clone is being filled, destroys the Referrer
/// clone on the same game object: registered for these tests as class 322
/// (base Component).
class Wrecker : public Orvel::Component
{
public:
    Wrecker(MemLabelIdentifier label, ObjectCreationMode mode) : Orvel::Component(label, mode) {}

    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ORVEL_NEW(Wrecker, label)(label, mode);
    }
    int GetClassIDVirtualInternal() const override { return kWreckerClassID; }

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override
    {
        Orvel::Component::Transfer(transfer);
    }
    // Runs in the middle of the fill, when the island's clones exist but not all of them have been
    // read. Destroying a sibling here leaves its pair in the remap table with an ID that no longer
    // leads to an object, which the fill and the awake both have to cope with.
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override
    {
        Orvel::Component::Transfer(transfer);
        Orvel::GameObject* gameObject = GetGameObjectPtr();
        if (gameObject == nullptr)
            return;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Orvel::Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component != nullptr && component->GetClassID() == kReferrerClassID)
            {
                DestroyObjectHighLevel(component, true);
                // Stops at the first match, because the component list being walked has just lost
                // an entry and the index and count no longer fit it.
                return;
            }
        }
    }
};

const int kAwakeWreckerClassID = 323;
/// Whether an AwakeWrecker's awake destroys.
bool gWreckOnAwake = false;

/// A component whose awake, while gWreckOnAwake is set, destroys the Referrer
/// on the same game object: registered for these tests as class 323 (base Component).
class AwakeWrecker : public Orvel::Component
{
public:
    AwakeWrecker(MemLabelIdentifier label, ObjectCreationMode mode) : Orvel::Component(label, mode) {}

    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ORVEL_NEW(AwakeWrecker, label)(label, mode);
    }
    int GetClassIDVirtualInternal() const override { return kAwakeWreckerClassID; }

    // The same destruction as in Wrecker, but in the awake phase, when the clones are already
    // filled. The flag keeps it from happening while the source is being built; otherwise the
    // source could lose its own Referrer before anything is cloned.
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        Orvel::Component::AwakeFromLoad(mode);
        Orvel::GameObject* gameObject = GetGameObjectPtr();
        if (!gWreckOnAwake || gameObject == nullptr)
            return;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Orvel::Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component != nullptr && component->GetClassID() == kReferrerClassID)
            {
                DestroyObjectHighLevel(component, true);
                return;
            }
        }
    }
};

/// A behaviour of the abstract class 8 itself: the registry cannot produce a clone of it.
class AbstractClassBehaviour : public Behaviour
{
public:
    // Takes no label or mode because no factory calls it: the test creates the object with
    // ORVEL_NEW and has an instance ID assigned to it by hand.
    AbstractClassBehaviour() : Behaviour(kMemBaseObject, kCreateObjectDefault) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

/// A rect transform that records each awake with the local position it had then.
class JournalRectTransform : public UI::RectTransform
{
public:
    JournalRectTransform(MemLabelIdentifier label, ObjectCreationMode mode) : UI::RectTransform(label, mode) {}
    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ORVEL_NEW(JournalRectTransform, label)(label, mode);
    }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        // The base awake runs first, so the recorded position is the one left after the rect has
        // been laid out, not the one that was read in.
        UI::RectTransform::AwakeFromLoad(mode);
        awakes.push_back(std::make_pair((int)mode, m_LocalPosition));
    }
    // One entry per awake in call order: the mode as an int, then the local position. The size
    // therefore tells how often the clone was awoken.
    std::vector<std::pair<int, Vector3f> > awakes;
};

/// Makes class 224 produce JournalRectTransform while it lives.
class ScopedJournalRectTransforms
{
public:
    // Replaces the factory in the registry's own record, so the change reaches whoever produces
    // class 224 in the meantime. The old factory is saved before it is overwritten; nesting two of
    // these works as long as they end in reverse order, as locals do.
    ScopedJournalRectTransforms() : m_Record(Object::ClassIDToRTTI(ClassTraits_RectTransform::kClassID))
    {
        m_Factory = m_Record->factory;
        m_Record->factory = &JournalRectTransform::PRODUCE;
    }
    // Without this, rect transforms made by later tests would still come out as
    // JournalRectTransform.
    ~ScopedJournalRectTransforms() { m_Record->factory = m_Factory; }

private:
    // Points to the registry's record and does not own it.
    Object::RTTI* m_Record;
    ObjectFactory m_Factory;
};

// Adds the test classes, a ready-made hierarchy and the cleanup of clones to GameObjectTest.
// Clones made by the code under test are unknown to the fixture until they are passed to KeepClone
// or Track.
class CloneObjectTest : public GameObjectTest
{
protected:
    static void SetUpTestSuite()
    {
        GameObjectTest::SetUpTestSuite();
        // The class may still be registered when the suite is set up again in the same process, so
        // each registration is made just once. The check goes by ID alone: another class under the
        // same number would make it skip silently.
        if (Object::ClassIDToRTTI(kReferrerClassID) == nullptr)
        {
            Object::RegisterClass(kReferrerClassID, ClassTraits_Component::kClassID, "Referrer", (int)sizeof(Referrer),
                                  &Referrer::PRODUCE, false, false);
            // Rebuilds the derivation bitmap with the new class.
            Object::InitializeAllClasses();
        }
        if (Object::ClassIDToRTTI(kWreckerClassID) == nullptr)
        {
            Object::RegisterClass(kWreckerClassID, ClassTraits_Component::kClassID, "Wrecker", (int)sizeof(Wrecker),
                                  &Wrecker::PRODUCE, false, false);
            Object::InitializeAllClasses();
        }
        if (Object::ClassIDToRTTI(kAwakeWreckerClassID) == nullptr)
        {
            Object::RegisterClass(kAwakeWreckerClassID, ClassTraits_Component::kClassID, "AwakeWrecker",
                                  (int)sizeof(AwakeWrecker), &AwakeWrecker::PRODUCE, false, false);
            Object::InitializeAllClasses();
        }
    }

    void TearDown() override
    {
        // IDs are kept instead of pointers and looked up again here, so a clone that went away
        // during its test is not reached through a stale pointer. The base TearDown comes after
        // the clones are gone.
        for (int instanceID : m_Clones)
            DestroyObjectHighLevel(Object::IDToPointer(instanceID), true);
        m_Clones.clear();
        GameObjectTest::TearDown();
    }

    /// Destroys a clone after the test (a game object with its hierarchy).
    template<class T>
    T* KeepClone(T* clone)
    {
        // A null clone is passed through unrecorded, so that calls can be nested and the test's
        // own assertion reports the failure.
        if (clone != nullptr)
        {
            Object* root = clone;
            // Cloning a component makes a whole game object, so that object is what has to be
            // destroyed. Recording just the component would leave its game object and everything
            // below it behind.
            if (clone->IsDerivedFrom(ClassTraits_Component::kClassID))
                root = static_cast<Orvel::Component*>(root)->GetGameObjectPtr();
            m_Clones.push_back(root->GetInstanceID());
        }
        return clone;
    }

    Referrer& AddReferrer(Orvel::GameObject& gameObject)
    {
        return *static_cast<Referrer*>(AddComponentUnchecked(gameObject, kReferrerClassID, nullptr, nullptr));
    }

    // The index counts children in the order they were attached; in MakeScene's Root, 0 is First
    // and 1 is Second.
    static Orvel::GameObject& ChildGameObject(Orvel::GameObject& parent, size_t index)
    {
        return parent.GetComponentTransform().GetChild(index).GetGameObject();
    }

    /// Parent > Root > (First > Grandchild, Second); Root and Second hold Referrers
    /// that point at each other and outside the hierarchy.
    struct Scene
    {
        Orvel::GameObject* parent;
        Orvel::GameObject* root;
        Orvel::GameObject* second;
        Referrer* rootReferrer;
        Referrer* secondReferrer;
        Object* asset;
    };

    // Builds the scene with values that differ from one another (position 1, 2, 3, layer 9, value
    // 42), so that a field left at its default or taken from the wrong object shows up. Each game
    // object already has its Transform at component index 0, so an added Referrer lands at index
    // 1.
    Scene MakeScene()
    {
        Scene scene;
        scene.parent = &NewGameObject("Parent");
        scene.root = &NewGameObject("Root");
        Orvel::GameObject& first = NewGameObject("First");
        Orvel::GameObject& grandchild = NewGameObject("Grandchild");
        scene.second = &NewGameObject("Second");
        // Root gets a parent of its own so that tests can see that a clone of Root is not hung
        // below it. First is attached before Second, which fixes their child indices.
        Attach(*scene.root, *scene.parent);
        Attach(first, *scene.root);
        Attach(grandchild, first);
        Attach(*scene.second, *scene.root);
        scene.root->GetComponentTransform().m_LocalPosition = Vector3f(1.0f, 2.0f, 3.0f);
        scene.second->SetLayer(9);

        scene.asset = NewObject(ClassTraits_TextAsset::kClassID);
        scene.rootReferrer = &AddReferrer(*scene.root);
        scene.secondReferrer = &AddReferrer(*scene.second);
        // The two Referrers point at each other, so whichever clone is filled first refers to one
        // that is not filled yet. The outside references cover two cases: an asset that belongs to
        // no game object, and the game object above the cloned root.
        scene.rootReferrer->target = scene.secondReferrer;
        scene.rootReferrer->outside = scene.asset;
        scene.rootReferrer->value = 42;
        scene.secondReferrer->target = scene.rootReferrer;
        scene.secondReferrer->outside = scene.parent;
        return scene;
    }

private:
    std::vector<int> m_Clones;
};

// Pairs are source ID to clone ID. They are pushed out of order and sorted into -20, -10, 5, since
// lookups need the sorted table. An ID without a pair comes back unchanged, as 7, 0 and -12 do,
// and this is what leaves references to outside objects alone.
TEST_F(CloneObjectTest, TheRemapFunctorAnswersFromTheSortedTable)
{
    CloneRemapTable remap;
    remap.push_unsorted(std::make_pair(-10, -30));
    remap.push_unsorted(std::make_pair(5, -32));
    remap.push_unsorted(std::make_pair(-20, -34));
    remap.sort();
    RemapFunctorTempRemapTable functor(remap);
    const std::pair<int, int> cases[] = {{-10, -30}, {5, -32}, {-20, -34}, {7, 7}, {0, 0}, {-12, -12}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, functor.GenerateInstanceID(c.first, kNoTransferFlags)) << c.first;
}

TEST_F(CloneObjectTest, CloningAComponentClonesItsGameObjectWithEverythingBelowIt)
{
    Scene scene = MakeScene();
    // The result corresponds to the object passed in, here the component and not its game object,
    // which is why the cast to Referrer holds.
    Referrer* clone = KeepClone(static_cast<Referrer*>(CloneObject(*scene.rootReferrer)));
    ASSERT_NE(nullptr, clone);
    ASSERT_NE(scene.rootReferrer, clone);
    EXPECT_EQ(kReferrerClassID, clone->GetClassID());

    Orvel::GameObject& rootClone = clone->GetGameObject();
    // The suffix goes to the root of the copy alone; First, Second and Grandchild keep their plain
    // names below.
    EXPECT_STREQ("Root(Clone)", rootClone.GetName());
    EXPECT_STREQ("Root", scene.root->GetName());
    ASSERT_EQ(2, rootClone.GetComponentCount());
    EXPECT_EQ(ClassTraits_Transform::kClassID, rootClone.GetComponentClassIDAtIndex(0));
    EXPECT_EQ(clone, rootClone.GetComponentPtrAtIndex(1));
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), rootClone.GetComponentTransform().m_LocalPosition);
    EXPECT_EQ(42, clone->value);

    // Children keep their places; the root clone hangs from nothing and the parent keeps one child.
    Transform& rootTransform = rootClone.GetComponentTransform();
    EXPECT_EQ(nullptr, rootTransform.GetParent());
    EXPECT_EQ(1u, scene.parent->GetComponentTransform().GetChildrenCount());
    ASSERT_EQ(2u, rootTransform.GetChildrenCount());
    Orvel::GameObject& firstClone = ChildGameObject(rootClone, 0);
    Orvel::GameObject& secondClone = ChildGameObject(rootClone, 1);
    EXPECT_STREQ("First", firstClone.GetName());
    EXPECT_STREQ("Second", secondClone.GetName());
    EXPECT_EQ(9, secondClone.GetLayer());
    EXPECT_EQ(&rootTransform, firstClone.GetComponentTransform().GetParent());
    ASSERT_EQ(1u, firstClone.GetComponentTransform().GetChildrenCount());
    EXPECT_STREQ("Grandchild", ChildGameObject(firstClone, 0).GetName());
    EXPECT_NE(scene.second, &secondClone);

    // References inside the island point to clones, references outside stay.
    ASSERT_EQ(2, secondClone.GetComponentCount());
    Referrer* secondReferrerClone = static_cast<Referrer*>(secondClone.GetComponentPtrAtIndex(1));
    EXPECT_EQ(&secondClone, secondReferrerClone->GetGameObjectPtr());
    // Compares IDs because a PPtr stores an ID. Had the references not been remapped, the clone's
    // target would still name the source's second Referrer.
    EXPECT_EQ(secondReferrerClone->GetInstanceID(), clone->target.GetInstanceID());
    EXPECT_EQ(clone->GetInstanceID(), secondReferrerClone->target.GetInstanceID());
    EXPECT_EQ(scene.asset->GetInstanceID(), clone->outside.GetInstanceID());
    EXPECT_EQ(scene.parent->GetInstanceID(), secondReferrerClone->outside.GetInstanceID());
    // The sources are untouched.
    EXPECT_EQ(scene.secondReferrer->GetInstanceID(), scene.rootReferrer->target.GetInstanceID());
}

// Calls CloneObjectImpl directly to inspect the table, which the one-argument CloneObject does not
// hand out. Cloning Second takes neither its parent Root nor its sibling First: three objects,
// three pairs.
TEST_F(CloneObjectTest, TheIslandIsTheGameObjectsHierarchyInDepthFirstOrder)
{
    Scene scene = MakeScene();
    CloneRemapTable remap;
    Object* clone = CloneObjectImpl(scene.second, remap);
    ASSERT_NE(nullptr, clone);
    KeepClone(clone);
    // Second: its game object, Transform and Referrer.
    const std::vector<int> sources = {scene.second->GetInstanceID(),
                                      scene.second->GetComponentPtrAtIndex(0)->GetInstanceID(),
                                      scene.secondReferrer->GetInstanceID()};
    ASSERT_EQ(3u, remap.size());
    for (int source : sources)
        EXPECT_NE(remap.end(), remap.find(source));
    // Produced in that order, so the clones' IDs count down in it.
    EXPECT_GT(remap.find(sources[0])->second, remap.find(sources[1])->second);
    EXPECT_GT(remap.find(sources[1])->second, remap.find(sources[2])->second);
    // The table is sorted by source ID.
    for (size_t i = 1; i < remap.size(); ++i)
        EXPECT_LT((remap.begin() + (i - 1))->first, (remap.begin() + i)->first);
    // Filled but not awoken: not yet active.
    AwakeAndActivateClonedObjects(remap);
}

// The source's hide flags of 5 must not pass to the clone, whose own flags and those of its
// components are 0. Activation has to reach the children as well and put the root into the list of
// active game objects.
TEST_F(CloneObjectTest, ClonesAreAwokenActiveAndVisible)
{
    Scene scene = MakeScene();
    scene.root->SetHideFlags(5);
    Orvel::GameObject* clone = KeepClone(static_cast<Orvel::GameObject*>(CloneObject(*scene.root)));
    ASSERT_NE(nullptr, clone);
    EXPECT_STREQ("Root(Clone)", clone->GetName());
    EXPECT_EQ(0, clone->GetHideFlags());
    for (int i = 0; i < clone->GetComponentCount(); ++i)
        EXPECT_EQ(0, clone->GetComponentPtrAtIndex(i)->GetHideFlags());
    EXPECT_TRUE(clone->IsActive());
    EXPECT_TRUE(clone->GetActiveGONode().IsInList());
    EXPECT_TRUE(ChildGameObject(*clone, 0).IsActive());
}

// The source has a Transform, a Referrer and a Wrecker, so the clone ends up with two of three
// components. If the Referrer has ID -12 and the Wrecker, added later, has -14, the table sorted
// upwards puts -14 first and the Referrer's clone is gone before its turn.
TEST_F(CloneObjectTest, ACloneDestroyedWhileTheIslandIsFilledIsNeitherFilledNorAwoken)
{
    // Pairs are filled in the order of their sources' IDs, the later made
    // first: the Wrecker's clone is filled before the Referrer's, which it destroys.
    Orvel::GameObject& source = NewGameObject("Victim");
    // Has to be added before the Wrecker: in the other order the Referrer would have the lower ID
    // and be filled before it is destroyed, and the read count would not be 0.
    Referrer& referrer = AddReferrer(source);
    referrer.value = 5;
    ASSERT_NE(nullptr, AddComponentUnchecked(source, kWreckerClassID, nullptr, nullptr));
    const int componentsBefore = source.GetComponentCount();
    gReferrerReads = 0;

    Orvel::GameObject* clone = KeepClone(static_cast<Orvel::GameObject*>(CloneObject(source)));
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(0, gReferrerReads);
    EXPECT_EQ(componentsBefore - 1, clone->GetComponentCount());
    for (int i = 0; i < clone->GetComponentCount(); ++i)
    {
        EXPECT_NE(kReferrerClassID, clone->GetComponentPtrAtIndex(i)->GetClassID()) << i;
        EXPECT_EQ(0, clone->GetComponentPtrAtIndex(i)->GetHideFlags()) << i;
    }
    EXPECT_TRUE(clone->IsActive());
    EXPECT_STREQ("Victim(Clone)", clone->GetName());

    // The same through Instantiate, whose caller awakes the clones.
    gReferrerReads = 0;
    Orvel::GameObject* placed = KeepClone(static_cast<Orvel::GameObject*>(
        InstantiateObject(source, Vector3f(1.0f, 0.0f, 0.0f), Quaternionf::identity())));
    ASSERT_NE(nullptr, placed);
    EXPECT_EQ(0, gReferrerReads);
    EXPECT_EQ(componentsBefore - 1, placed->GetComponentCount());
    EXPECT_TRUE(placed->IsActive());
    EXPECT_EQ(componentsBefore, source.GetComponentCount()) << "the source keeps its components";
}

TEST_F(CloneObjectTest, ACloneDestroyedByAnEarlierClonesAwakeIsNotAwoken)
{
    // The awake goes by the sources' IDs, the later made first: the
    // AwakeWrecker's clone is awoken before the Referrer's, which it destroys.
    Orvel::GameObject& source = NewGameObject("Victim");
    AddReferrer(source);
    ASSERT_NE(nullptr, AddComponentUnchecked(source, kAwakeWreckerClassID, nullptr, nullptr));
    const int componentsBefore = source.GetComponentCount();

    // Pass 0 goes through CloneObject, pass 1 through InstantiateObject; the number is printed
    // with a failure to tell them apart.
    for (int viaInstantiate = 0; viaInstantiate < 2; ++viaInstantiate)
    {
        // Reset here because the awake of the source's own Referrer may already have been counted.
        gReferrerAwakes = 0;
        gWreckOnAwake = true;
        Object* made = viaInstantiate ? InstantiateObject(source, Vector3f(1.0f, 0.0f, 0.0f), Quaternionf::identity())
                                      : CloneObject(source);
        // Cleared before the assertions, since a failing ASSERT leaves the test at once and would
        // otherwise keep the flag set for later tests.
        gWreckOnAwake = false;
        Orvel::GameObject* clone = KeepClone(static_cast<Orvel::GameObject*>(made));
        ASSERT_NE(nullptr, clone) << viaInstantiate;
        EXPECT_EQ(0, gReferrerAwakes) << viaInstantiate;
        EXPECT_EQ(componentsBefore - 1, clone->GetComponentCount()) << viaInstantiate;
        // The clones after the destroyed one are still awoken: the game object comes last.
        EXPECT_TRUE(clone->IsActive()) << viaInstantiate;
    }
    EXPECT_EQ(componentsBefore, source.GetComponentCount()) << "the source keeps its components";
}

// Each cloning needs a table of its own. If the pairs of the first were used again for the second,
// both targets would name the same Referrer clone.
TEST_F(CloneObjectTest, TwoClonesOfOneObjectAreIndependent)
{
    Scene scene = MakeScene();
    Referrer* first = KeepClone(static_cast<Referrer*>(CloneObject(*scene.rootReferrer)));
    Referrer* second = KeepClone(static_cast<Referrer*>(CloneObject(*scene.rootReferrer)));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_LT(first->GetInstanceID(), 0);
    EXPECT_LT(second->GetInstanceID(), 0);
    EXPECT_NE(first->GetInstanceID(), second->GetInstanceID());
    EXPECT_NE(first->GetGameObjectPtr(), second->GetGameObjectPtr());
    EXPECT_NE(first->target.GetInstanceID(), second->target.GetInstanceID());
    first->value = 7;
    EXPECT_EQ(42, second->value);
    EXPECT_EQ(42, scene.rootReferrer->value);
}

// A text asset has no game object, so there is no hierarchy to collect and the island is the asset
// itself. Naming and hide flags follow the same rules as for game objects: the suffix is added and
// the flags 3 become 0.
TEST_F(CloneObjectTest, AnObjectOutsideAnyGameObjectIsClonedAlone)
{
    Object* asset = NewObject(ClassTraits_TextAsset::kClassID);
    asset->SetName("Notes");
    asset->SetHideFlags(3);
    Object* clone = CloneObject(*asset);
    ASSERT_NE(nullptr, clone);
    Track(clone);
    EXPECT_EQ(ClassTraits_TextAsset::kClassID, clone->GetClassID());
    EXPECT_STREQ("Notes(Clone)", clone->GetName());
    EXPECT_EQ(0, clone->GetHideFlags());
    EXPECT_STREQ("Notes", asset->GetName());
}

// The journal proves the order: the first awake, with mode 0, still sees the source's position (1,
// 1, 1), while the transform ends at (5, 6, 7). Placing before that awake would put (5, 6, 7) into
// the first entry.
TEST_F(CloneObjectTest, InstantiateAwakesARectTransformRootBeforePlacingIt)
{
    ScopedJournalRectTransforms journal;
    Orvel::GameObject& panel = NewBareGameObject("Panel");
    AddComponentUnchecked(panel, ClassTraits_RectTransform::kClassID, nullptr, nullptr);
    panel.GetComponentTransform().m_LocalPosition = Vector3f(1.0f, 1.0f, 1.0f);
    // The anchored position that implies that local position (the awake lays the rect out).
    static_cast<UI::RectTransform&>(panel.GetComponentTransform()).SetAnchoredPositionWithoutNotification(Vector2f(1.0f, 1.0f));
    // A quarter turn about the y axis, already of length 1 up to rounding. The dot product of two
    // equal unit quaternions is 1 (here 0.5 + 0.5), hence the comparison with a tolerance further
    // down.
    const Quaternionf quarterTurn(0.0f, 0.70710677f, 0.0f, 0.70710677f);

    CloneRemapTable remap;
    Object* clone = KeepClone(InstantiateObject(panel, Vector3f(5.0f, 6.0f, 7.0f), quarterTurn, remap));
    ASSERT_NE(nullptr, clone);
    Orvel::GameObject& panelClone = *static_cast<Orvel::GameObject*>(clone);
    EXPECT_STREQ("Panel(Clone)", panelClone.GetName());
    // The cast holds because the journal is still in scope and the clone's transform was made by
    // the replaced factory.
    JournalRectTransform& rect = static_cast<JournalRectTransform&>(panelClone.GetComponentTransform());
    ASSERT_EQ(1u, rect.awakes.size());
    EXPECT_EQ(0, rect.awakes[0].first);
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), rect.awakes[0].second);
    EXPECT_EQ(Vector3f(5.0f, 6.0f, 7.0f), rect.m_LocalPosition);
    EXPECT_NEAR(1.0f, Dot(quarterTurn, rect.m_LocalRotation), 1e-6f);

    // The four-argument form leaves the awake to its caller.
    AwakeAndActivateClonedObjects(remap);
    ASSERT_EQ(2u, rect.awakes.size());
    EXPECT_EQ(4, rect.awakes[1].first);
}

// Given a component, the placement applies to the transform of its game object's clone. The
// rotation (0, 0, 2, 0) has length 2 and is divided down to (0, 0, 1, 0); the all-zero one has no
// direction to keep and becomes the identity.
TEST_F(CloneObjectTest, InstantiatePlacesAComponentsGameObjectAndNormalisesTheRotation)
{
    Scene scene = MakeScene();
    Referrer* clone = KeepClone(static_cast<Referrer*>(
        InstantiateObject(*scene.secondReferrer, Vector3f(-1.0f, 0.0f, 4.0f), Quaternionf(0.0f, 0.0f, 2.0f, 0.0f))));
    ASSERT_NE(nullptr, clone);
    Transform& transform = clone->GetGameObject().GetComponentTransform();
    EXPECT_STREQ("Second(Clone)", clone->GetName());
    EXPECT_EQ(Vector3f(-1.0f, 0.0f, 4.0f), transform.m_LocalPosition);
    EXPECT_EQ(Quaternionf(0.0f, 0.0f, 1.0f, 0.0f), transform.m_LocalRotation);
    EXPECT_TRUE(clone->GetGameObject().IsActive());

    // A degenerate rotation stands for none.
    Referrer* still = KeepClone(static_cast<Referrer*>(
        InstantiateObject(*scene.secondReferrer, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 0.0f))));
    ASSERT_NE(nullptr, still);
    EXPECT_EQ(Quaternionf::identity(), still->GetGameObject().GetComponentTransform().m_LocalRotation);
}

// The behaviour that cannot be produced sits on the child, so the failure is met below the root.
// The result is null, and the equal object counts before and after show that no part of the copy
// is left over.
TEST_F(CloneObjectTest, ASourceThatCannotBeProducedFailsCleanly)
{
    Orvel::GameObject& broken = NewGameObject("Broken");
    Orvel::GameObject& child = NewGameObject("Child");
    Attach(child, broken);
    AbstractClassBehaviour* behaviour = static_cast<AbstractClassBehaviour*>(
        Object::AllocateAndAssignInstanceID(ORVEL_NEW(AbstractClassBehaviour, kMemBaseObject)()));
    child.AddComponentInternal(behaviour);

    dynamic_array<Object*> before;
    Object::FindObjectsOfType(0, before, false);
    EXPECT_EQ(nullptr, CloneObject(broken));
    EXPECT_EQ(nullptr, InstantiateObject(broken, Vector3f(), Quaternionf::identity()));

    // A caller's table keeps its earlier pairs.
    CloneRemapTable remap;
    remap.push_unsorted(std::make_pair(1, 2));
    // Failure must take back the pairs of this attempt but not the table as a whole: the pair (1,
    // 2) was there before the call and has to survive it.
    EXPECT_EQ(nullptr, CloneObjectImpl(&broken, remap));
    ASSERT_EQ(1u, remap.size());
    EXPECT_EQ(2, remap.begin()->second);

    dynamic_array<Object*> after;
    Object::FindObjectsOfType(0, after, false);
    EXPECT_EQ(before.size(), after.size());
    EXPECT_EQ(2, child.GetComponentCount());
    EXPECT_EQ(&broken.GetComponentTransform(), child.GetComponentTransform().GetParent());
}
// Builds a broken hierarchy by linking both sides by hand: the parent lists the child and the
// child names its father, yet the child has no game object to clone. Cloning has to return null
// and leave no objects behind.
TEST_F(CloneObjectTest, AChildTransformWithoutAGameObjectFailsCleanly)
{
    Orvel::GameObject& parent = NewGameObject("Parent");
    Transform* orphan = NewObject<Transform>(ClassTraits_Transform::kClassID);
    orphan->Reset();
    Transform& parentTransform = parent.GetComponentTransform();
    parentTransform.m_Children.push_back(orphan);
    orphan->m_Father = &parentTransform;

    dynamic_array<Object*> before;
    Object::FindObjectsOfType(0, before, false);
    EXPECT_EQ(nullptr, CloneObject(parent));
    dynamic_array<Object*> after;
    Object::FindObjectsOfType(0, after, false);
    EXPECT_EQ(before.size(), after.size());

    // Undoes both links before the fixture cleans up, so that neither transform refers to the
    // other by then. The checks above are EXPECTs, which do not leave the test, so these lines run
    // even after a failure.
    parentTransform.m_Children.clear();
    orphan->m_Father = nullptr;
}
}

// A clone is named after its source as the source is named when it is cloned,
// whatever was cloned before, and renaming one game object leaves the others'
// names alone.
TEST_F(CloneObjectTest, EveryCloneIsNamedAfterItsSourceAsItIsThen)
{
    const std::string longName(300, 'n');
    // Covers the empty name, whose clone is called "(Clone)", a name that already ends in the
    // suffix, and one of 300 characters. The array borrows longName's buffer, so longName has to
    // outlive the loop.
    const char* const names[] = {"Spinner", "", "Spinner(Clone)", "GameObject", longName.c_str()};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        const std::string suffixed = std::string(name) + "(Clone)";
        Orvel::GameObject& source = NewGameObject(name);
        Orvel::GameObject& twin = NewGameObject(name);
        Orvel::GameObject* first = KeepClone(static_cast<Orvel::GameObject*>(CloneObject(source)));
        Orvel::GameObject* second = KeepClone(static_cast<Orvel::GameObject*>(CloneObject(source)));
        Orvel::GameObject* ofTwin = KeepClone(static_cast<Orvel::GameObject*>(CloneObject(twin)));
        ASSERT_TRUE(first != nullptr && second != nullptr && ofTwin != nullptr);
        EXPECT_EQ(suffixed, first->GetName());
        EXPECT_EQ(suffixed, second->GetName());
        EXPECT_EQ(suffixed, ofTwin->GetName());
        EXPECT_EQ(std::string(name), source.GetName());

        Orvel::GameObject* ofClone = KeepClone(static_cast<Orvel::GameObject*>(CloneObject(*first)));
        ASSERT_NE(nullptr, ofClone);
        EXPECT_EQ(suffixed + "(Clone)", ofClone->GetName());

        first->SetName("Renamed");
        EXPECT_STREQ("Renamed", first->GetName());
        EXPECT_EQ(suffixed, second->GetName());
        EXPECT_EQ(suffixed, ofTwin->GetName());

        source.SetName("Other");
        Orvel::GameObject* afterRename = KeepClone(static_cast<Orvel::GameObject*>(CloneObject(source)));
        ASSERT_NE(nullptr, afterRename);
        EXPECT_STREQ("Other(Clone)", afterRename->GetName());
        EXPECT_EQ(suffixed, second->GetName());

        // A component's clone names its game object's clone.
        Transform* transform = KeepClone(static_cast<Transform*>(CloneObject(twin.GetComponentTransform())));
        ASSERT_NE(nullptr, transform);
        EXPECT_EQ(suffixed, transform->GetGameObject().GetName());
    }
}
