// Fuzz entry of the Transform reader: the input is the streamed form of three
// Transforms one after the other (the second and third are rect transforms),
// with file-local references that name one of the three Transforms, one of
// their game objects or nothing. The Transforms are read, then awoken as
// loaded objects with the consistency repair, and the hierarchy walks and the
// rect layout run over the result. Properties: no crash or hang; after the
// repair the child lists and fathers agree, no father chain loops and every
// pose and rect value is finite, the laid-out position and cached rect of a
// rect transform too, however extreme its finite stored values.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformPath.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
const int kTransformCount = 3;

/// File-local references name the fixture's objects by their local ID modulo 7.
class FixtureFiles : public PersistentManagerDouble
{
public:
    void LocalSerializedObjectIdentifierToInstanceIDInternal(const LocalSerializedObjectIdentifier& identifier,
                                                             int& instanceID) override
    {
        // C++'s remainder keeps the sign of the dividend, so a negative ID gives an index from -6
        // to 0 and falls under the null case together with multiples of 7. ID 9 gives 2, the
        // second Transform; 11 gives 4, the first game object; 14 and -3 both resolve to no
        // object.
        const int64_t index = identifier.localIdentifierInFile % 7;
        instanceID = index <= 0 ? 0 : ids[index];
    }

    // Slot 0 is not looked up, since index 0 means no reference. Slots 1 to 3 hold the instance
    // IDs of the Transforms and slots 4 to 6 those of their game objects, in the same order.
    int ids[7] = {};
};

struct Fixture
{
    Orvel::GameObject* gameObjects[kTransformCount];
    Transform* transforms[kTransformCount];
    FixtureFiles* files;
};

// Builds the engine state and the three objects on the first call and hands out the same ones
// afterwards. Inputs therefore share these objects, and whatever one input leaves in them has to
// be reset before the next read.
Fixture& GetFixture()
{
    static Fixture fixture;
    static bool initialized = false;
    if (initialized)
        return fixture;
    FuzzEntrySupport::InitializeFuzzEntry();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // The order matters: classes are registered before they are initialised, message identifiers
    // are numbered before the classes start, and the handler tables are built last, from what the
    // classes registered.
    RegisterObjectModelClasses();
    Object::InitializeAllClasses();
    Orvel::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Orvel::GameObject::InitializeMessageHandlers();

    fixture.files = new FixtureFiles();
    const char* names[kTransformCount] = {"A", "B", "C"};
    for (int i = 0; i < kTransformCount; ++i)
    {
        Orvel::GameObject* go = static_cast<Orvel::GameObject*>(
            Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(names[i]);
        // Only the first object gets a plain Transform. The checks that cast to UI::RectTransform
        // rely on the class ID chosen here.
        AddComponentUnchecked(*go, i == 0 ? ClassTraits_Transform::kClassID : ClassTraits_RectTransform::kClassID,
                              nullptr, nullptr);
        go->AwakeFromLoad(kDefaultAwakeFromLoad);
        go->Activate();
        fixture.gameObjects[i] = go;
        fixture.transforms[i] = go->QueryComponentTransform();
        fixture.files->ids[1 + i] = fixture.transforms[i]->GetInstanceID();
        fixture.files->ids[4 + i] = go->GetInstanceID();
    }
    initialized = true;
    return fixture;
}

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    // The message goes out before abort, whose signal makes the fuzzer report the input as a
    // crash. Unlike assert, this check stays in builds that define NDEBUG.
    fprintf(stderr, "Transform read property broken: %s\n", what);
    abort();
}

// Expects Transforms that the awake queue has already repaired. It looks at the fields directly,
// and the first broken property ends the process.
void CheckRepaired(const Fixture& fixture)
{
    for (Transform* t : fixture.transforms)
    {
        for (int i = 0; i < 4; ++i)
            Check(std::isfinite(t->m_LocalRotation[i]), "finite rotation");
        for (int i = 0; i < 3; ++i)
            Check(std::isfinite(t->m_LocalScale[i]) && std::isfinite(t->m_LocalPosition[i]),
                  "finite position and scale");
        for (size_t i = 0; i < t->m_Children.size(); ++i)
        {
            Transform* child = t->m_Children[i];
            // The null test comes first, so a null entry fails the check instead of being
            // dereferenced.
            Check(child != nullptr && child->m_Father == t, "children point back");
            for (size_t j = i + 1; j < t->m_Children.size(); ++j)
                Check(t->m_Children[j] != child, "children listed once");
        }
        // This is the other direction of the link: a father that does not list the Transform fails
        // even when the child lists look right by themselves.
        if (t->m_Father != nullptr)
            Check(t->m_Father->Find(t) != t->m_Father->end(), "the father lists its child");
        // Three Transforms in one line have at most two fathers above the lowest, so the limit of
        // three lets every chain without a loop pass. With A under B and B under A, the fourth
        // step exceeds it and the walk stops.
        int steps = 0;
        for (Transform* father = t->m_Father; father != nullptr; father = father->m_Father)
            Check(++steps <= kTransformCount, "father chains end");
        if (t->GetClassID() == ClassTraits_RectTransform::kClassID)
        {
            UI::RectTransform* rect = static_cast<UI::RectTransform*>(t);
            for (const Vector2f* v : {&rect->m_AnchorMin, &rect->m_AnchorMax, &rect->m_AnchoredPosition,
                                      &rect->m_SizeDelta, &rect->m_Pivot})
                Check(std::isfinite(v->x) && std::isfinite(v->y), "finite rect values");
            // The cached rect is computed from the stored values, and sums or products of large
            // finite floats can still overflow to infinity. Finite inputs alone therefore do not
            // prove this one finite.
            const Rectf& laidOut = rect->m_Rect;
            Check(std::isfinite(laidOut.x) && std::isfinite(laidOut.y) && std::isfinite(laidOut.width) &&
                      std::isfinite(laidOut.height),
                  "finite cached rect");
        }
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = GetFixture();
    // The links of all three are dropped together, so no one-sided link from the previous input
    // remains, and an old cached rect cannot pass for the result of this read.
    for (Transform* t : fixture.transforms)
    {
        t->m_Children.clear();
        t->m_Father = nullptr;
        if (t->GetClassID() == ClassTraits_RectTransform::kClassID)
            static_cast<UI::RectTransform*>(t)->m_Rect = Rectf();
    }

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    MemoryCacheReader source(bytes);
    size_t offset = 0;
    // Each Transform gets a transfer of its own that starts where the one before stopped. A short
    // input leaves the later ones with few or no bytes, which the reader has to cope with.
    for (int i = 0; i < kTransformCount; ++i)
    {
        StreamedBinaryRead<false> transfer;
        transfer.SetFlags(kFileLocalReferences);
        transfer.SetMemoryLabel(kMemBaseObject);
        transfer.GetCachedReader().InitRead(source, offset, size - offset);
        fixture.transforms[i]->VirtualRedirectTransfer(transfer);
        offset += transfer.GetCachedReader().End();
        // Both values are unsigned: with a size of 10 and an offset of 12, size - offset would
        // wrap to a huge length for the next reader. Clamping makes that length 0.
        if (offset > size)
            offset = size;
        // The game objects keep their own Transforms whatever the data says.
        fixture.transforms[i]->SetGameObjectInternal(fixture.gameObjects[i]);
    }

    // Awakening starts only after all three have been read, because a father or child reference
    // may name a Transform that comes later in the input.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (Transform* t : fixture.transforms)
        queue.Add(*t);
    queue.AwakeFromLoad(kDidLoadFromDisk, true);
    // The check stands before the walks below, which follow father and child links and could loop
    // or meet a null child in an unrepaired hierarchy. They also move the rect transforms, and
    // nothing is checked again after that.
    CheckRepaired(fixture);

    Matrix4x4f world;
    for (Transform* t : fixture.transforms)
    {
        t->GetPosition();
        t->CalculateTransformMatrix(world);
        t->InverseTransformPoint(Vector3f(1.0f, 2.0f, 3.0f));
        t->SendTransformChanged(Transform::kChangedPosition);
        CalculateTransformPath(*t, nullptr);
        // The path goes down to B and C, back up, and then to a child A. Whether it finds anything
        // depends on the parenting the input produced, and either outcome is accepted.
        FindRelativeTransformWithPath(*t, "B/C/../A", false);
        t->GetGameObject().IsActive();
        if (t->GetClassID() == ClassTraits_RectTransform::kClassID)
        {
            UI::RectTransform* rect = static_cast<UI::RectTransform*>(t);
            Vector3f corners[4];
            rect->GetWorldCorners(corners);
            Vector3f position;
            Rectf worldRect;
            rect->GetWorldSpace(position, worldRect);
            // Feeds the position and rect just computed back in, so the inverse layout runs on
            // values that came from the input rather than on fixed ones.
            rect->SetWorldSpace(position, worldRect);
            rect->SetLocalPosition(rect->m_LocalPosition + Vector3f(1.0f, 0.0f, 0.0f));
        }
    }
    return 0;
}
