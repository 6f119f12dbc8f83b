#include "Runtime/Objects/Tests/ComponentClassIDs.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <cstring>

namespace
{
using Orvel::GameObject;

const int kRenderer = 25;
const int kSkinnedMeshRenderer = 137;

/// Every built-in message with the ID numbering gives it (-1: not numbered).
const std::pair<const char*, int> kExpectedIDs[] = {
    {"OnTriggerEnter", 62}, {"OnTriggerExit", 64}, {"OnTriggerStay", 66}, {"OnCollisionEnter", 17},
    {"OnCollisionExit", 19}, {"OnCollisionStay", 21}, {"OnCollisionEnter2D", 18}, {"OnCollisionExit2D", 20},
    {"OnCollisionStay2D", 22}, {"OnTriggerEnter2D", 63}, {"OnTriggerExit2D", 65}, {"OnTriggerStay2D", 67},
    {"OnJointBreak2D", 44}, {"OnJointBreak", 43}, {"OnTransformChanged", 59}, {"OnBeforeTransformParentChanged", 9},
    {"OnTransformParentChanged", 61}, {"OnTransformChildrenChanged", 60}, {"OnParticleCollision", 49},
    {"OnDidModifyMeshValidity", 35}, {"OnDidModifyMeshDelete", 34}, {"OnDidModifyMeshBounds", 33},
    {"OnDidModifyMesh", 32}, {"OnLayersChanged", 45}, {"OnDestroyedComponent", -1}, {"OnDidAddComponent", 25},
    {"OnDidRemoveComponent", 37}, {"OnBecameVisible", 8}, {"OnBecameInvisible", 7}, {"OnWillRenderObject", 69},
    {"OnPreCull", 53}, {"OnPostRender", 52}, {"OnPreRender", 54}, {"OnControllerColliderHit", 24},
    {"OnAnimatorMove", 2}, {"OnAnimatorMoveBuiltin", 3}, {"OnAnimatorIK", 1}, {"ForceRecreateCollider", 0},
    {"OnServerInitialized", 57}, {"OnPlayerConnected", 50}, {"OnConnectedToServer", 23}, {"OnPlayerDisconnected", 51},
    {"OnDisconnectedFromServer", 40}, {"OnFailedToConnect", 41}, {"OnFailedToConnectToMasterServer", 42},
    {"OnDisconnectedFromMasterServer", 39}, {"OnMasterServerEvent", 47}, {"OnLevelWasLoaded", 46},
    {"OnApplicationPause", 5}, {"OnApplicationFocus", 4}, {"OnApplicationQuit", 6}, {"OnTerrainChanged", 58},
    {"OnDidModifyAnimatorController", 28}, {"OnDidModifyMotion", 36}, {"OnDidDeleteMotion", 27},
    {"OnDidVelocityChange", 38}, {"OnDidModifyAvatar", 30}, {"OnRectTransformRemoved", 56},
    {"OnDidModifyAudioMixer", 29}, {"OnChangeAudioMixerFloat", 14}, {"OnChangeAudioMixerMute", 15},
    {"OnChangeAudioMixerSolo", 16}, {"OnChangeAudioMixerBypassGroupEffects", 12},
    {"OnChangeAudioMixerBypassSingleEffect", 13}, {"OnRectTransformDimensionsChange", 55}, {"OnMovieEvent", 48},
    {"OnCanvasGroupChanged", 10}, {"OnCanvasHierarchyChanged", 11}, {"OnDidDeleteBillboard", 26},
    {"OnDidModifyBillboardBounds", 31}, {"OnUpdateCollider2D", 68},
};

std::vector<std::string> gCalls;

void BaseTransformChanged(void* receiver, int, MessageData&)
{
    gCalls.push_back(std::string("base ") + static_cast<Object*>(receiver)->GetClassName());
}
void OwnTransformChanged(void* receiver, int, MessageData&)
{
    gCalls.push_back(std::string("own ") + static_cast<Object*>(receiver)->GetClassName());
}
void CatchAll(void*, int messageID, MessageData&)
{
    gCalls.push_back(std::string("catch-all ") + GameObject::GetMessageHandler().MessageIDToName(messageID));
}
bool CanHandleOnlyPause(void*, int messageID, MessageData& data)
{
    return data.type == 0 && messageID == kPlayerPause.messageID;
}
void Record(void*, int messageID, MessageData&)
{
    gCalls.push_back(GameObject::GetMessageHandler().MessageIDToName(messageID));
}

class MessageTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        gCalls.clear();
    }
    void TearDown() override
    {
        GameObjectTest::TearDown();
        RebuildMessageTables(nullptr);
    }
};

TEST_F(MessageTest, MessagesAreNumberedInByteWiseNameOrder)
{
    const MessageHandler& handler = GameObject::GetMessageHandler();
    EXPECT_EQ(70, handler.GetMessageCount());
    const MessageIdentifier::RegisteredMessages& registered = MessageIdentifier::GetRegisteredMessages();
    ASSERT_EQ(71u, registered.size());
    MessageIdentifier::RegisteredMessages::const_iterator it = registered.begin();
    for (const auto& expected : kExpectedIDs)
    {
        EXPECT_STREQ(expected.first, (*it)->messageName);
        EXPECT_EQ(expected.second, (*it)->messageID) << expected.first;
        EXPECT_EQ(expected.second, handler.MessageNameToID(expected.first)) << expected.first;
        ++it;
    }
    EXPECT_EQ(0, kForceRecreateCollider.messageID);
    EXPECT_EQ(1, kAnimatorIK.messageID);
    EXPECT_EQ(17, handler.MessageNameToID("OnCollisionEnter"));
    EXPECT_EQ(69, kOnWillRenderObject.messageID);
    EXPECT_EQ(-1, kDestroyedComponentNotification.messageID);
    EXPECT_EQ(-1, handler.MessageNameToID("OnDestroyedComponent"));
    EXPECT_EQ(-1, handler.MessageNameToID("NoSuchMessage"));

    EXPECT_STREQ("OnApplicationPause", handler.MessageIDToName(5));
    EXPECT_EQ(100001, handler.MessageIDToParameter(5));
    EXPECT_EQ(nullptr, handler.MessageIDToName(70));
    const MessageIdentifier copy = handler.MessageIDToMessageIdentifier(kServerInitialized.messageID);
    EXPECT_STREQ("NetworkPlayer", copy.scriptParamName);
    EXPECT_EQ(MessageIdentifier::kSendToScripts, copy.options);
    EXPECT_EQ(4, (int)kDidVelocityChange.options);
}

TEST_F(MessageTest, ConflictingDefinitionsKeepTheFirstAndAreReported)
{
    MessageIdentifier::RegisteredMessages& registered = MessageIdentifier::GetRegisteredMessages();
    MessageIdentifier otherType("OnTriggerEnter", MessageIdentifier::kSendToScripts, 53);
    MessageIdentifier otherScriptClass("OnTriggerEnter", MessageIdentifier::kSendToScripts, 56, "Collider");
    MessageIdentifier otherOptions("OnTriggerEnter", MessageIdentifier::kNotNumbered, 56);
    MessageIdentifier everything("OnTriggerEnter", (MessageIdentifier::Options)5, 0, "Other");
    for (MessageIdentifier* message : {&otherType, &otherScriptClass, &otherOptions, &everything})
        registered.push_back(message);

    LogRecorder log;
    const MessageIdentifier::SortedMessages numbered = MessageIdentifier::GetSortedMessages(false);
    const MessageIdentifier::SortedMessages unnumbered = MessageIdentifier::GetSortedMessages(true);
    for (int i = 0; i < 4; ++i)
        registered.pop_back();

    const std::string definitions = "There are conflicting definitions of the message: OnTriggerEnter. The parameter "
                                    "of one message has to be the same across all definitions of that message.";
    const std::string options = "There are conflicting options of the message: OnTriggerEnter";
    const std::vector<std::string> expected = {definitions, definitions, definitions, definitions, options};
    EXPECT_EQ(expected, log.texts());
    EXPECT_EQ(70u, numbered.size());
    EXPECT_EQ(56, numbered.at("OnTriggerEnter").parameterClassID);
    EXPECT_EQ(nullptr, numbered.at("OnTriggerEnter").scriptParamName);
    EXPECT_EQ(2u, unnumbered.size());
    EXPECT_EQ(1u, unnumbered.count("OnDestroyedComponent"));
}

TEST_F(MessageTest, DerivedClassesUseTheirOwnHandlerOrTheNearestBases)
{
    RebuildMessageTables([]() {
        GameObject::RegisterMessageHandler(kRenderer, kTransformChanged, &BaseTransformChanged, 0);
        GameObject::RegisterMessageHandler(kSkinnedMeshRenderer, kTransformChanged, &OwnTransformChanged, 0);
    });
    Object* meshRenderer = NewObject(kMeshRenderer);
    Object* skinned = NewObject(kSkinnedMeshRenderer);
    Object* filter = NewObject(kMeshFilter);

    MessageData data;
    for (Object* object : {meshRenderer, skinned, filter})
        Orvel::SendMessageDirect(*object, kTransformChanged, data);

    const std::vector<std::string> expected = {"base MeshRenderer", "own SkinnedMeshRenderer"};
    EXPECT_EQ(expected, gCalls);
}

TEST_F(MessageTest, ACatchAllGetsScriptMessagesOnly)
{
    RebuildMessageTables([]() {
        GameObject::RegisterAllMessagesHandler(kLight, &CatchAll, &CanHandleOnlyPause);
        GameObject::RegisterMessageHandler(kLight, kLayerChanged, &Record, 0);
    });
    const MessageHandler& handler = GameObject::GetMessageHandler();
    for (MessageIdentifier* message : MessageIdentifier::GetRegisteredMessages())
    {
        if (message->messageID < 0)
            continue;
        const bool toScripts = (message->options & MessageIdentifier::kSendToScripts) != 0;
        EXPECT_EQ(toScripts || message == &kLayerChanged, handler.HasMessageCallback(kLight, message->messageID))
            << message->messageName;
        EXPECT_FALSE(handler.HasMessageCallback(kMeshFilter, message->messageID)) << message->messageName;
    }

    Object* light = NewObject(kLight);
    MessageData data;
    Orvel::SendMessageDirect(*light, kTransformChanged, data);
    Orvel::SendMessageDirect(*light, kPlayerQuit, data);
    Orvel::SendMessageDirect(*light, kLayerChanged, data);
    const std::vector<std::string> expected = {"catch-all OnApplicationQuit", "OnLayersChanged"};
    EXPECT_EQ(expected, gCalls);

    // Whether the catch-all would act is up to its predicate; own handlers always act.
    EXPECT_TRUE(handler.WillHandleMessage(light, kLight, kPlayerPause.messageID));
    EXPECT_FALSE(handler.WillHandleMessage(light, kLight, kPlayerQuit.messageID));
    EXPECT_TRUE(handler.WillHandleMessage(light, kLight, kLayerChanged.messageID));
    EXPECT_FALSE(handler.WillHandleMessage(light, kLight, kTransformChanged.messageID));

    GameObject& go = NewGameObject("Go");
    go.AddComponentInternal(static_cast<Orvel::Component*>(NewObject(kMeshFilter)));
    EXPECT_FALSE(go.WillHandleMessage(kPlayerPause));
    go.AddComponentInternal(static_cast<Orvel::Component*>(NewObject(kLight)));
    EXPECT_TRUE(go.WillHandleMessage(kPlayerPause));
    EXPECT_FALSE(go.WillHandleMessage(kPlayerQuit));
}

TEST_F(MessageTest, AHandlerExpectingAnotherParameterTypeIsRefused)
{
    struct Case
    {
        int expectedType;
        bool handles;
    };
    for (const Case& c : {Case{53, false}, Case{56, true}, Case{0, true}})
    {
        LogRecorder log;
        RebuildMessageTables([&c]() { GameObject::RegisterMessageHandler(kMeshFilter, kEnterTrigger, &Record, c.expectedType); });
        EXPECT_EQ(c.handles, GameObject::GetMessageHandler().HasMessageCallback(kMeshFilter, kEnterTrigger.messageID));
        if (c.handles)
        {
            EXPECT_TRUE(log.entries().empty());
            continue;
        }
        EXPECT_EQ(std::vector<std::string>{"The message: OnTriggerEnter in the class with classID: 33 uses a parameter "
                                           "type that is different from the message's parameter type: 53 != 56."},
                  log.texts());
    }
}

TEST_F(MessageTest, ParameterTypesAreChecked)
{
    MessageData data;
    data.SetData(true);
    EXPECT_EQ(100001, data.type);
    EXPECT_TRUE(Orvel::CheckMessageDataType(kPlayerPause.messageID, data));
    data.SetData(3);
    EXPECT_FALSE(Orvel::CheckMessageDataType(kPlayerPause.messageID, data));
    data.SetData(2.5f);
    EXPECT_EQ(2.5f, data.GetFloat());
    EXPECT_EQ(100002, data.type);
}

TEST_F(MessageTest, BaseMessagesFillOnlyWhatTheClassLacks)
{
    MessageForwarder base;
    base.RegisterMessageCallback(3, &BaseTransformChanged, 7);
    base.RegisterMessageCallback(9, &BaseTransformChanged, 8);
    base.RegisterAllMessagesCallback(&CatchAll, &CanHandleOnlyPause);
    MessageForwarder derived;
    derived.RegisterMessageCallback(3, &OwnTransformChanged, 0);
    derived.RegisterMessageCallback(-1, &OwnTransformChanged, 0);

    derived.AddBaseMessages(base);

    EXPECT_EQ(&OwnTransformChanged, derived.GetCallback(3));
    EXPECT_EQ(0, derived.GetExpectedParameter(3));
    EXPECT_EQ(&BaseTransformChanged, derived.GetCallback(9));
    EXPECT_EQ(8, derived.GetExpectedParameter(9));
    EXPECT_EQ(0, derived.GetExpectedParameter(100));
    EXPECT_TRUE(derived.HasMessageCallback(kPlayerQuit));

    MessageForwarder withOwnCatchAll;
    withOwnCatchAll.RegisterAllMessagesCallback(&Record, nullptr);
    withOwnCatchAll.AddBaseMessages(base);
    MessageData data;
    withOwnCatchAll.HandleMessage(nullptr, kPlayerQuit.messageID, data);
    EXPECT_EQ(std::vector<std::string>{"OnApplicationQuit"}, gCalls);
}

TEST_F(MessageTest, ComponentsGetMessagesInListOrderIncludingOnesAddedOnTheWay)
{
    static GameObject* target = nullptr;
    static Orvel::Component* added = nullptr;
    static std::vector<Object*> receivers;
    receivers.clear();
    RebuildMessageTables([]() {
        GameObject::RegisterMessageHandler(kMeshFilter, kCanvasGroupChanged, [](void* receiver, int, MessageData&) {
            receivers.push_back(static_cast<Object*>(receiver));
            if (added != nullptr && added->GetGameObjectPtr() == nullptr)
                target->AddComponentInternal(added);
        }, 0);
    });
    GameObject& go = NewGameObject("Go");
    target = &go;
    Orvel::Component* first = static_cast<Orvel::Component*>(NewObject(kMeshFilter));
    Orvel::Component* light = static_cast<Orvel::Component*>(NewObject(kLight));
    added = static_cast<Orvel::Component*>(NewObject(kMeshFilter));
    go.AddComponentInternal(first);
    go.AddComponentInternal(light);

    MessageData data;
    light->SendMessageAny(kCanvasGroupChanged, data);
    const std::vector<Object*> expected = {first, added};
    EXPECT_EQ(expected, receivers);

    // A detached component sends nothing.
    receivers.clear();
    Orvel::Component* detached = static_cast<Orvel::Component*>(NewObject(kMeshFilter));
    detached->SendMessageAny(kCanvasGroupChanged, data);
    EXPECT_TRUE(receivers.empty());
    added = nullptr;
}
}
