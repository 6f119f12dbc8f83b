/*
 * Checks how components get onto a game object: by name or class ID with all checks, unchecked,
 * and through the calls that create a game object from a list of names. The checked path collects
 * requirements and conflicts first and then adds, so a refusal leaves the object's component list
 * as it was. Results are compared as ordered class ID lists and as exact error texts, because
 * callers and logs share those texts. A recording component class, registered on demand, shows
 * which awake mode an added component receives.
 */
#include "Runtime/Objects/Tests/ComponentClassIDs.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <string>
#include <vector>

#include "Runtime/Objects/ComponentRequirements.h"

namespace
{
using Orvel::Component;
using Orvel::GameObject;

const int kRigidbody = 54;
const int kHingeJoint = 59;
const int kBoxCollider = 65;
const int kAudioListener = 81;
const int kAudioSource = 82;
const int kAudioChorusFilter = 166;
// Must be free in the class registry: the awake test registers the class only when nothing is
// found under this ID.
const int kAwakeRecorderClassID = 323;

/// A component that keeps the mode of every awake it gets, registered for
/// these tests as class 323 (base Component).
class AwakeRecorder : public Component
{
public:
    AwakeRecorder(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}

    // The factory given to RegisterClass, through which adding by class ID can build a recorder.
    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ORVEL_NEW(AwakeRecorder, label)(label, mode);
    }
    int GetClassIDVirtualInternal() const override { return kAwakeRecorderClassID; }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        // The base awake runs first, so recording adds to the normal behaviour and does not
        // replace it.
        Component::AwakeFromLoad(mode);
        modes.push_back((int)mode);
    }

    // One entry for each awake in order of arrival, so a repeated awake shows up as a second
    // element.
    std::vector<int> modes;
};

class AddComponentTest : public GameObjectTest
{
protected:
    // Lists the class IDs in index order, so comparing the result checks the position of each
    // component as well as its presence.
    static std::vector<int> ClassesOf(const GameObject& go)
    {
        std::vector<int> classes;
        for (int i = 0; i < go.GetComponentCount(); ++i)
            classes.push_back(go.GetComponentClassIDAtIndex(i));
        return classes;
    }

};

TEST_F(AddComponentTest, CollectionOutcomes)
{
    // One row: the components beside the transform, the name to add, and the outcome expected from
    // it.
    struct Case
    {
        const char* what;
        std::vector<int> present;
        const char* name;
        // Class ID of the component AddComponent returns, or 0 when it returns null. With
        // requirements it is the class asked for: the hinge row expects 59, not the rigid body's
        // 54.
        int added;
        const char* error;
        // The complete list afterwards, transform included. In a refused row it equals the
        // starting list, so a failed add may leave no half-added requirement behind.
        std::vector<int> after;
    };
    // The rows cover a requirement that is added by itself, one that has to be chosen by the
    // caller, conflicts, duplicates, replacement of the transform, the name prefix and names that
    // give no component. The filter row is refused because two classes could meet its need, while
    // the hinge has just one candidate. The rect transform takes index 0 from the transform, with
    // the box collider still behind it.
    const Case cases[] = {
        {"a hinge brings its rigid body first", {}, "HingeJoint", kHingeJoint, "",
         {kTransform, kRigidbody, kHingeJoint}},
        {"a filter without audio source or listener", {}, "AudioChorusFilter", 0,
         "Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game object "
         "'Go' first.",
         {kTransform}},
        {"a filter beside a listener", {kAudioListener}, "AudioChorusFilter", kAudioChorusFilter, "",
         {kTransform, kAudioListener, kAudioChorusFilter}},
        {"a mesh filter beside a sprite renderer", {kSpriteRenderer}, "MeshFilter", 0,
         "Can't add component 'MeshFilter' to Go because it conflicts with the existing 'SpriteRenderer' derived "
         "component!",
         {kTransform, kSpriteRenderer}},
        {"a second audio source", {kAudioSource}, "AudioSource", kAudioSource, "",
         {kTransform, kAudioSource, kAudioSource}},
        {"a second camera", {kCamera}, "Camera", 0,
         "Can't add component 'Camera' to Go because such a component is already added to the game object!",
         {kTransform, kCamera}},
        {"a second transform", {}, "Transform", 0,
         "Can't add component 'Transform' to Go because such a component is already added to the game object!",
         {kTransform}},
        {"a rect transform replaces the transform", {kBoxCollider}, "RectTransform", kRectTransform, "",
         {kRectTransform, kBoxCollider}},
        {"the engine prefix is dropped", {}, "OrvelEngine.BoxCollider", kBoxCollider, "", {kTransform, kBoxCollider}},
        {"an abstract class", {}, "Collider", 0,
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from "
         "'Collider' instead.",
         {kTransform}},
        {"a class that is not a component", {}, "Material", 0,
         "Can't add component because 'Material' is not derived from Component.", {kTransform}},
        {"an unknown name", {}, "OrvelEngine.NoSuchThing", 0,
         "Can't add component because class 'NoSuchThing' doesn't exist!", {kTransform}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // With an error string, and without one: the same result, nothing written.
        GameObject& go = NewGameObjectWith(c.present);
        std::string error;
        Component* added = AddComponent(go, c.name, &error);
        // Null is mapped to 0, so refused and successful rows share one comparison.
        EXPECT_EQ(c.added, added != nullptr ? added->GetClassID() : 0);
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(c.after, ClassesOf(go));
        if (added != nullptr)
        {
            EXPECT_EQ(&go, added->GetGameObjectPtr());
        }

        // A fresh object is needed, since the first one already holds the added component and a
        // second camera, for example, would be refused for another reason.
        GameObject& silent = NewGameObjectWith(c.present);
        Component* silentAdded = AddComponent(silent, c.name, nullptr);
        EXPECT_EQ(c.added, silentAdded != nullptr ? silentAdded->GetClassID() : 0);
        EXPECT_EQ(c.after, ClassesOf(silent));
    }
}

TEST_F(AddComponentTest, RefusalsOfTheGameObjectItself)
{
    GameObject& go = NewGameObject("Go");
    // Persistent together with hide flags 8 is the state that gives the generated prefab refusal.
    go.SetIsPersistent(true);
    go.SetHideFlags(8);
    std::string error;
    EXPECT_EQ(nullptr, AddComponent(go, kBoxCollider, nullptr, &error));
    EXPECT_EQ("Can't add component 'BoxCollider' to Go because the game object is a generated prefab and can only be "
              "modified through an AssetPostprocessor.",
              error);
    // Both are reset so that the next refusal can come only from the destruction that has begun.
    go.SetIsPersistent(false);
    go.SetHideFlags(0);

    // Marks the object as being destroyed without freeing it, so go can still be used for the call
    // below.
    go.WillDestroyGameObject();
    EXPECT_EQ(nullptr, AddComponent(go, kBoxCollider, nullptr, &error));
    EXPECT_EQ("Can't add component to object that is being destroyed.", error);
}

TEST_F(AddComponentTest, AConflictWithinTheCollectedRequirements)
{
    // A MeshRenderer collected as a requirement after a SpriteRenderer was collected.
    GameObject& go = NewGameObject("Go");
    dynamic_array<AddComponentData> addList(kMemTempAlloc);
    dynamic_array<AddComponentData> collected(kMemTempAlloc);
    // Stands for a requirement collected earlier. The game object itself holds just a transform,
    // so the conflict can be found in this list alone.
    collected.push_back(AddComponentData{kSpriteRenderer, nullptr});
    std::string error;
    // Class 23 is MeshRenderer. The text lacks the word 'existing', which is used when the
    // conflicting component is already on the game object.
    EXPECT_FALSE(CollectComponentsWithoutAdding(go, 23, nullptr, addList, collected, &error));
    EXPECT_EQ("Can't add component 'MeshRenderer' to Go because it conflicts with the 'SpriteRenderer' derived "
              "component!",
              error);
}

TEST_F(AddComponentTest, UncheckedAddingAnnouncesAndAwakes)
{
    GameObject& go = NewGameObject("Go");
    std::string error;
    // The unchecked path still refuses a second transform, with a shorter text than the checked
    // path gives.
    EXPECT_EQ(nullptr, AddComponentUnchecked(go, kTransform, nullptr, &error));
    EXPECT_EQ("Can't add a Transform component because one is already added.", error);

    // Class 57 is the abstract Joint: there is no instance to make, so the call fails even without
    // the checks.
    EXPECT_EQ(nullptr, AddComponentUnchecked(go, 57, nullptr, &error));
    EXPECT_EQ("Can't add component because the component 'Joint' can't be produced.", error);

    // Unchecked: a second camera is not refused.
    EXPECT_NE(nullptr, AddComponentUnchecked(go, kCamera, nullptr, nullptr));
    EXPECT_NE(nullptr, AddComponentUnchecked(go, kCamera, nullptr, nullptr));
    EXPECT_EQ(2, go.CountDerivedComponents(kCamera));
}

TEST_F(AddComponentTest, AnAddedComponentIsAwokenOnceWhenItIsComplete)
{
    // The class registry outlives the test, so a repeated run in the same process must not
    // register the class again.
    if (Object::ClassIDToRTTI(kAwakeRecorderClassID) == nullptr)
    {
        Object::RegisterClass(kAwakeRecorderClassID, ClassTraits_Component::kClassID, "AwakeRecorder",
                              (int)sizeof(AwakeRecorder), &AwakeRecorder::PRODUCE, false, false);
        // Rebuilds the derivation bitmap with the new class.
        Object::InitializeAllClasses();
    }
    // Created from code, and activated with its game object when that is
    // active: one awake says both (the bits that physics and renderers read).
    const int kCreated = kInstantiateOrCreateFromCodeAwakeFromLoad;
    // The activation bit is joined to the creation mode in one value; two separate awakes would
    // give two entries and fail the comparison.
    const int kCreatedActive = kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad;
    struct Case
    {
        const char* what;
        bool active;
        bool checked;
        int mode;
    };
    // Both ways of adding are run on an active and an inactive object, and the expected mode
    // depends on the activity alone.
    for (const Case& c : {Case{"unchecked, active", true, false, kCreatedActive},
                          Case{"unchecked, inactive", false, false, kCreated},
                          Case{"checked, active", true, true, kCreatedActive},
                          Case{"checked, inactive", false, true, kCreated}})
    {
        SCOPED_TRACE(c.what);
        GameObject& go = NewGameObject("Go", c.active);
        Component* added = c.checked ? AddComponent(go, kAwakeRecorderClassID, nullptr, nullptr)
                                     : AddComponentUnchecked(go, kAwakeRecorderClassID, nullptr, nullptr);
        ASSERT_NE(nullptr, added);
        // The cast holds because class 323 is produced by AwakeRecorder::PRODUCE. The expected
        // vector has one element, so it checks the mode and the number of awakes together.
        EXPECT_EQ(std::vector<int>{c.mode}, static_cast<AwakeRecorder*>(added)->modes);
        EXPECT_EQ(&go, added->GetGameObjectPtr());
    }
}

TEST_F(AddComponentTest, CanAddAndTransformChange)
{
    GameObject& go = NewGameObjectWith({kCamera, kSpriteRenderer});
    // The object already has a camera, and a second one is refused, while the audio source below
    // is allowed.
    EXPECT_FALSE(CanAddComponent(go, kCamera));
    EXPECT_TRUE(CanAddComponent(go, kAudioSource));
    // Refused because of the sprite renderer, the same conflict as in the collection table.
    EXPECT_FALSE(CanAddComponent(go, kMeshFilter));
    // The answer is about the transform that would result: a rect transform replaces the plain
    // one, while an audio source leaves it alone.
    EXPECT_TRUE(WillAddComponentChangeTransform(go, kRectTransform, nullptr));
    EXPECT_FALSE(WillAddComponentChangeTransform(go, kAudioSource, nullptr));
    // The bare object has no transform, so even an audio source changes that, by bringing one in.
    GameObject& bare = NewBareGameObject("Bare");
    EXPECT_TRUE(WillAddComponentChangeTransform(bare, kAudioSource, nullptr));
}

TEST_F(AddComponentTest, CreatingGameObjectsLogsEachFailureWithTheSharedText)
{
    LogRecorder log;
    // The names end at nullptr, which must be present. A name that fails is logged and skipped, so
    // the object is still made, with its first camera.
    GameObject& go = CreateGameObject("Made", "Camera", "Camera", "NoSuchThing", nullptr);
    Track(&go);
    EXPECT_TRUE(go.IsActive());
    EXPECT_STREQ("Made", go.GetName());
    EXPECT_EQ((std::vector<int>{kTransform, kCamera}), ClassesOf(go));
    const std::string first =
        "Can't add component 'Camera' to Made because such a component is already added to the game object!";
    ASSERT_EQ(2u, log.entries().size());
    EXPECT_EQ(first, log.entries()[0].text);
    // Bit 1 of the mode is tested alone, so other bits may be set as well.
    EXPECT_EQ(1, log.entries()[0].mode & 1);
    // The entry carries instance ID 0, so the log does not link it to the new game object.
    EXPECT_EQ(0, log.entries()[0].instanceID);
    EXPECT_EQ("Can't add component because class 'NoSuchThing' doesn't exist!", log.entries()[1].text);

    // The two arguments after the name are the active state and the hide flags, both checked
    // below.
    GameObject& hidden = CreateGameObjectWithHideFlags("Hidden", false, 1, "AudioSource", nullptr);
    Track(&hidden);
    EXPECT_FALSE(hidden.IsActive());
    EXPECT_EQ(1, hidden.GetHideFlags());
    EXPECT_EQ((std::vector<int>{kTransform, kAudioSource}), ClassesOf(hidden));
}
}

namespace
{
TEST_F(AddComponentTest, StandAloneObjectsAndEmptyLists)
{
    std::string error;
    // Makes an object that belongs to no game object, so the test has to track it itself for
    // cleanup.
    Object* asset = CreateZevorivoroRuravuUnchecked(ClassTraits_TextAsset::kClassID, nullptr, &error);
    ASSERT_NE(nullptr, asset);
    Track(asset);
    EXPECT_EQ(ClassTraits_TextAsset::kClassID, asset->GetClassID());
    Object* script = CreateZevorivoroRuravuUnchecked(ClassTraits_DizoDadurized::kClassID, nullptr, &error);
    ASSERT_NE(nullptr, script);
    Track(script);
    // Class 25 is the abstract Renderer and cannot be instantiated, so null comes back along with
    // the text shared with AddComponentUnchecked.
    EXPECT_EQ(nullptr, CreateZevorivoroRuravuUnchecked(25, nullptr, &error));
    EXPECT_EQ("Can't add component because the component 'Renderer' can't be produced.", error);

    GameObject& go = NewGameObject("Go");
    LogRecorder log;
    // The terminator comes first, so nothing is added and nothing logged.
    AddComponents(go, nullptr);
    AddComponents(go, "AudioSource", "AudioListener", nullptr);
    EXPECT_TRUE(log.entries().empty());
    // The transform and the two audio components; the empty call before added none.
    EXPECT_EQ(3, go.GetComponentCount());
}
}
