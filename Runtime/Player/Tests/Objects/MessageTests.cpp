// The object model's message cases that create classes of higher areas
// (components of the meshes, rendering and other areas standing for plain ones,
// the managers of the settings), with every class registered.

#include "Runtime/Objects/Tests/MessageTestSupport.h"

#include <algorithm>

// Three classes cover the three outcomes of the lookup. The mesh renderer has no handler and falls
// back to its base's, the skinned one uses its own and the base's is not called as well, and the
// mesh filter finds none.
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

    // The filter has no entry: sending a message directly to an object without a handler does
    // nothing and is no error.
    const std::vector<std::string> expected = {"base MeshRenderer", "own SkinnedMeshRenderer"};
    EXPECT_EQ(expected, gCalls);
}

// Checks the same rule three ways: in the table, by sending, and by asking whether a message would
// be handled. The light has a catch-all and one handler of its own; the mesh filter has neither.
TEST_F(MessageTest, ACatchAllGetsScriptMessagesOnly)
{
    RebuildMessageTables([]() {
        GameObject::RegisterAllMessagesHandler(kLight, &CatchAll, &CanHandleOnlyPause);
        GameObject::RegisterMessageHandler(kLight, kLayerChanged, &Record, 0);
    });
    const MessageHandler& handler = GameObject::GetMessageHandler();
    for (MessageIdentifier* message : MessageIdentifier::GetRegisteredMessages())
    {
        // Entries with a negative ID are passed over, since the table is asked by message ID.
        if (message->messageID < 0)
            continue;
        const bool toScripts = (message->options & MessageIdentifier::kSendToScripts) != 0;
        // Exactly two reasons give the light a callback: the message is meant for scripts, or it
        // is kLayerChanged, which has its own handler.
        EXPECT_EQ(toScripts || message == &kLayerChanged, handler.HasMessageCallback(kLight, message->messageID))
            << message->messageName;
        EXPECT_FALSE(handler.HasMessageCallback(kMeshFilter, message->messageID)) << message->messageName;
    }

    Object* light = NewObject(kLight);
    MessageData data;
    // Not a script message and without a handler on the light, so it leaves no call behind and the
    // expected list begins with the quit message.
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

    // A game object handles a message if one of its components does. The filter alone gives no;
    // adding the light gives yes for the pause message, but still no for quit, which its predicate
    // turns down.
    GameObject& go = NewGameObject("Go");
    go.AddComponentInternal(static_cast<Orvel::Component*>(NewObject(kMeshFilter)));
    EXPECT_FALSE(go.WillHandleMessage(kPlayerPause));
    go.AddComponentInternal(static_cast<Orvel::Component*>(NewObject(kLight)));
    EXPECT_TRUE(go.WillHandleMessage(kPlayerPause));
    EXPECT_FALSE(go.WillHandleMessage(kPlayerQuit));
}

// The handler changes the component list while the message is being delivered, so the walk must
// notice a component appended during it. The light in the middle has no handler and is passed
// over.
TEST_F(MessageTest, ComponentsGetMessagesInListOrderIncludingOnesAddedOnTheWay)
{
    // These are static because the handler is registered as a plain function pointer, so its
    // lambda can't capture. They outlive the test, which is why receivers is cleared at the start
    // and added at the end.
    static GameObject* target = nullptr;
    static Orvel::Component* added = nullptr;
    static std::vector<Object*> receivers;
    receivers.clear();
    RebuildMessageTables([]() {
        GameObject::RegisterMessageHandler(kMeshFilter, kCanvasGroupChanged, [](void* receiver, int, MessageData&) {
            receivers.push_back(static_cast<Object*>(receiver));
            // True only for the first receiver. Once added has a game object the condition fails,
            // so the component isn't added again when the message reaches it.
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
    // The light sends but doesn't receive: the message goes through its game object to the
    // components that take it.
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

namespace
{
std::vector<Object*> gTransformChangeReceivers;
// An optional action run for each receiver, after it has been recorded. It is empty unless a test
// sets it, and has to be cleared again before the objects it captures are gone.
std::function<void(Object*)> gOnTransformChange;

void RecordTransformChange(void* receiver, int, MessageData&)
{
    gTransformChangeReceivers.push_back(static_cast<Object*>(receiver));
    if (gOnTransformChange)
        gOnTransformChange(static_cast<Object*>(receiver));
}

// Sends one message and returns a copy of the receivers, so a later send can't alter a result
// already taken.
std::vector<Object*> SendTransformChange(GameObject& go)
{
    gTransformChangeReceivers.clear();
    MessageData data;
    data.SetData(0);
    go.SendMessageAny(kTransformChanged, data);
    return gTransformChangeReceivers;
}
}

// Sends the same message after each change to the list or the tables. An answer remembered from an
// earlier send would show up as a wrong or misplaced receiver.
TEST_F(MessageTest, ATransformChangeReachesTheComponentsThatTakeItInListOrderAsTheListAndTablesChange)
{
    gOnTransformChange = nullptr;
    RebuildMessageTables([]() {
        GameObject::RegisterMessageHandler(kMeshFilter, kTransformChanged, &RecordTransformChange, 0);
        GameObject::RegisterMessageHandler(kLight, kTransformChanged, &RecordTransformChange, 0);
    });
    GameObject& go = NewGameObject("Go");
    // After what the game object starts with (its transform).
    const int base = go.GetComponentCount();
    // Appends a component of the class and returns it as an Object, so it can be compared with the
    // recorded receivers. The four calls below fill base to base + 3 with filter, camera, light
    // and filter; the camera has no handler.
    auto add = [this, &go](int classID) {
        Orvel::Component* component = static_cast<Orvel::Component*>(NewObject(classID));
        go.AddComponentInternal(component);
        return static_cast<Object*>(component);
    };
    Object* firstFilter = add(kMeshFilter);
    add(kCamera);
    Object* light = add(kLight);
    Object* secondFilter = add(kMeshFilter);
    EXPECT_EQ((std::vector<Object*>{firstFilter, light, secondFilter}), SendTransformChange(go));
    // Sent again with nothing changed: the same receivers.
    EXPECT_EQ((std::vector<Object*>{firstFilter, light, secondFilter}), SendTransformChange(go));

    // A class the table stops taking the message for is skipped until it takes it again.
    GameObject::GetMessageHandler().SetMessageSupported(kLight, kTransformChanged.messageID, false);
    // Only the light drops out. The order of the others stays, and turning support on again brings
    // it back to its old place.
    EXPECT_EQ((std::vector<Object*>{firstFilter, secondFilter}), SendTransformChange(go));
    GameObject::GetMessageHandler().SetMessageSupported(kLight, kTransformChanged.messageID, true);
    EXPECT_EQ((std::vector<Object*>{firstFilter, light, secondFilter}), SendTransformChange(go));
    // A class without a handler is not made to take it.
    GameObject::GetMessageHandler().SetMessageSupported(kCamera, kTransformChanged.messageID, true);
    EXPECT_EQ((std::vector<Object*>{firstFilter, light, secondFilter}), SendTransformChange(go));

    // Reordered, removed and replaced components.
    go.SwapComponents(base, base + 2);
    // The list is now light, camera, first filter, second filter. The removal at base + 3 below
    // therefore takes out the second filter.
    EXPECT_EQ((std::vector<Object*>{light, firstFilter, secondFilter}), SendTransformChange(go));
    go.RemoveComponentAtIndex(base + 3);
    EXPECT_EQ((std::vector<Object*>{light, firstFilter}), SendTransformChange(go));
    Object* stranger = NewObject(kCamera);
    // Puts a camera where the first filter stood, at base + 2. The count stays the same, so a
    // change in the number of components alone would not reveal the replacement.
    go.SetComponentAtIndexInternal(PPtr<Orvel::Component>(static_cast<Orvel::Component*>(stranger)), base + 2);
    EXPECT_EQ((std::vector<Object*>{light}), SendTransformChange(go));
    go.SetComponentAtIndexInternal(PPtr<Orvel::Component>(static_cast<Orvel::Component*>(firstFilter)), base + 2);
    EXPECT_EQ((std::vector<Object*>{light, firstFilter}), SendTransformChange(go));

    // A receiver that removes a component after it and adds one at the end:
    // the walk goes on over the list as it is after the call.
    Object* added = NewObject(kMeshFilter);
    add(kLight);
    // Acts only when the first light receives, so the change happens once. Index base + 3 is then
    // the light added just above, which is removed before its turn and must not be called; the
    // filter appended at the end must be.
    gOnTransformChange = [&go, base, light, added](Object* receiver) {
        if (receiver != light)
            return;
        go.RemoveComponentAtIndex(base + 3);
        go.AddComponentInternal(static_cast<Orvel::Component*>(added));
    };
    EXPECT_EQ((std::vector<Object*>{light, firstFilter, added}), SendTransformChange(go));
    gOnTransformChange = nullptr;
    EXPECT_EQ((std::vector<Object*>{light, firstFilter, added}), SendTransformChange(go));

    // More components than a small game object has, each taking the message.
    std::vector<Object*> expected = {light, firstFilter, added};
    // i = 0, 3, ... 18 give 7 cameras and the other 13 are filters. With the three receivers from
    // before, 16 are expected once the cameras have been erased.
    for (int i = 0; i < 20; ++i)
        expected.push_back(add(i % 3 == 0 ? kCamera : kMeshFilter));
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](Object* object) { return object->GetClassID() == kCamera; }),
                   expected.end());
    EXPECT_EQ(expected, SendTransformChange(go));

    // Tables rebuilt while the game object lives: its components are asked again.
    RebuildMessageTables([]() { GameObject::RegisterMessageHandler(kLight, kTransformChanged, &RecordTransformChange, 0); });
    // The filters lost their handler in the rebuild, so of the many components only the one light
    // is left.
    EXPECT_EQ((std::vector<Object*>{light}), SendTransformChange(go));
    RebuildMessageTables([]() {});
    EXPECT_TRUE(SendTransformChange(go).empty());
}
