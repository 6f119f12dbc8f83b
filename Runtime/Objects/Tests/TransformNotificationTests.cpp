#include "Runtime/Objects/Tests/TransformTestSupport.h"

#include <functional>

#include "Runtime/Core/Allocator/MemoryMacros.h"

namespace
{
const int kHearingClassID = 326;

/// A plain component that the tests' table makes hear transform changes,
/// registered for these tests as class 326 (base Component).
class Hearing : public Orvel::Component
{
public:
    Hearing(MemLabelIdentifier label, ObjectCreationMode mode) : Orvel::Component(label, mode) {}

    static Object* PRODUCE(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ORVEL_NEW(Hearing, label)(label, mode);
    }
    int GetClassIDVirtualInternal() const override { return kHearingClassID; }
};

/// What a listener's handler does besides recording, once per message.
std::function<void(Orvel::GameObject&)>& OnHeard()
{
    static std::function<void(Orvel::GameObject&)> hook;
    return hook;
}

void HearAndAct(void* receiver, int, MessageData& data)
{
    Orvel::GameObject* gameObject = static_cast<Orvel::Component*>(receiver)->GetGameObjectPtr();
    HeardMessages().push_back(Changed(gameObject->GetName(), (int)data.data));
    if (OnHeard())
        OnHeard()(*gameObject);
}

class TransformNotificationTest : public TransformTest
{
protected:
    static void SetUpTestSuite()
    {
        TransformTest::SetUpTestSuite();
        if (Object::ClassIDToRTTI(kHearingClassID) == nullptr)
        {
            Object::RegisterClass(kHearingClassID, ClassTraits_Component::kClassID, "Hearing", (int)sizeof(Hearing),
                                  &Hearing::PRODUCE, false, false);
            // Rebuilds the derivation bitmap with the new class.
            Object::InitializeAllClasses();
        }
    }

    void SetUp() override
    {
        TransformTest::SetUp();
        OnHeard() = nullptr;
        RebuildMessageTables([]() {
            Orvel::GameObject::RegisterMessageHandler(kHearingClassID, kTransformChanged, &HearAndAct, MessageData::kInt);
        });
    }

    void TearDown() override
    {
        OnHeard() = nullptr;
        TransformTest::TearDown();
    }

    /// The Transform of a new active game object, with a listening component when asked.
    Transform& NewHearingTransform(const char* name, bool hearing)
    {
        Orvel::GameObject& go = NewGameObject(name, true);
        if (hearing)
            go.AddComponentInternal(NewObject<Orvel::Component>(kHearingClassID));
        return go.GetComponentTransform();
    }

    Transform& NewHearingChild(const char* name, Transform& father)
    {
        Transform& child = NewHearingTransform(name, true);
        EXPECT_TRUE(child.SetParent(&father, Transform::kParentSilently));
        return child;
    }
};
}

// A moved Transform is told first, then every child it has once its own
// messages are handled: a child added by a handler of the father's message
// is told as well, one given at the father's second move with the pending
// bits of its own.
TEST_F(TransformNotificationTest, ChildrenAreCountedAfterTheMovedTransformsOwnMessages)
{
    const int rotated = Transform::kChangedRotation;
    const int fromFather = Transform::kChangedRotation | Transform::kChangedFromParent | Transform::kChangedPosition;
    struct Case
    {
        const char* name;
        bool childBefore;
        bool addChildOnMessage;
        std::vector<HeardMessage> expected;
    };
    const Case cases[] = {
        {"childless", false, false, {Changed("Father", rotated)}},
        {"with a child", true, false, {Changed("Father", rotated), Changed("Child", fromFather)}},
        {"child added by the handler", false, true, {Changed("Father", rotated), Changed("Child", fromFather)}},
        {"child added beside one", true, true,
         {Changed("Father", rotated), Changed("Child", fromFather), Changed("Child", fromFather)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform& father = NewHearingTransform("Father", true);
        if (c.childBefore)
            NewHearingChild("Child", father);
        bool added = false;
        OnHeard() = [&](Orvel::GameObject& gameObject) {
            if (!c.addChildOnMessage || added || std::string(gameObject.GetName()) != "Father")
                return;
            added = true;
            NewHearingChild("Child", father);
        };
        TakeHeard();
        father.SetLocalRotation(Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
        EXPECT_EQ(c.expected, TakeHeard());
        OnHeard() = nullptr;

        // A deferred write on the child: its own bits and not "from the father".
        if (father.GetChildrenCount() != 0)
        {
            Transform& child = father.GetChild(father.GetChildrenCount() - 1);
            child.SetLocalScaleOnCompareWithoutNotification(Vector3f(2.0f, 2.0f, 2.0f));
            father.SetLocalRotation(Quaternionf(0.0f, 0.8f, 0.0f, 0.6f));
            const std::vector<HeardMessage> heard = TakeHeard();
            ASSERT_FALSE(heard.empty());
            EXPECT_EQ(Changed("Father", rotated), heard.front());
            EXPECT_EQ(Changed("Child", Transform::kChangedScale | Transform::kChangedRotation | Transform::kChangedPosition),
                      heard.back());
        }
    }
}

// A Transform whose game object has no listener is still marked changed and
// its cached matrix stale; a message to nobody is not sent.
TEST_F(TransformNotificationTest, AMoveWithoutListenersMarksTheTransformAndSendsNothing)
{
    Transform& deaf = NewHearingTransform("Deaf", false);
    Matrix4x4f matrix;
    deaf.CalculateTransformMatrix(matrix);
    EXPECT_TRUE(deaf.m_WorldMatrixCacheValid);
    deaf.m_HasChanged = false;
    TakeHeard();
    deaf.SetLocalRotation(Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
    EXPECT_TRUE(TakeHeard().empty());
    EXPECT_FALSE(deaf.m_WorldMatrixCacheValid);
    EXPECT_TRUE(deaf.m_HasChanged);
}
