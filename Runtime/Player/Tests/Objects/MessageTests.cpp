// The object model's message cases that create classes of higher areas
// (components of the meshes, rendering and other areas standing for plain ones,
// the managers of the settings), with every class registered.

#include "Runtime/Objects/Tests/MessageTestSupport.h"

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
