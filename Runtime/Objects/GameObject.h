#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ImmediatePtr.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Strings/ConstantString.h"

class AwakeFromLoadQueue;
class MessageHandler;
class MessageIdentifier;
class Transform;
struct MessageData;
class GarbageCollectorThreadState;
typedef void (*MessagePtr)(void* receiver, int messageID, MessageData& data);
typedef bool (*CanHandleMessagePtr)(void* receiver, int messageID, MessageData& data);

namespace Orvel
{
/// The optional messages that components ask their game object for
/// (CalculateSupportedMessages); the game object keeps their union.
enum SupportedMessages
{
    kSupportsCollisionStay = 1,
    kSupportsCollisionEnterExit = 2,
    kSupportsTransformChanged = 8,
    kSupportsOnWillRenderObject = 16,
    kSupportsNavMeshObstacle = 32,
    kSupportsAnimatorMove = 64,
    kSupportsAnimatorIK = 128,
    kSupportsCollision2D = 256,
    kSupportsTriggerStay = 512
};

class GameObject;
typedef ListNode<GameObject> GameObjectNode;
typedef List<GameObjectNode> GameObjectList;

/// The lists of active game objects that tag searches walk: the tagged list
/// (tag other than 0) and the untagged list. A game object is in one of them
/// exactly while it is active, appended when it became active.
class GameObjectManager
{
public:
    GameObjectList m_TaggedNodes;
    GameObjectList m_ActiveNodes;

    /// Creates the manager (label BaseObject) when it does not exist.
    static void StaticInitialize();
    /// Deletes the manager.
    static void StaticDestroy();
};

/// The game-object manager; null before the game object's class is initialised.
GameObjectManager* GetGameObjectManagerPtr();
GameObjectManager& GetGameObjectManager();

/// A game object (class 1): the ordered list of its components, a layer, a
/// tag, a name and its own active flag. It works out whether it is active
/// (its flag, its parents, whether it lives in a file), runs the activation
/// pass that awakes or deactivates its and its children's components, keeps
/// the mask of optional messages its components want and repairs broken
/// component lists after loading.
class GameObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::pair<ClassIDType, ImmediatePtr<Component> > ComponentPair;
    typedef dynamic_array<ComponentPair> Container;

    GameObject(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GameObject() override;

    static void InitializeClass();
    /// Deletes the game-object manager and the message tables.
    static void CleanupClass();

    // Object overrides.

    /// Recomputes the message mask, relinks the active node and calls the set-name callback.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// Repairs the component list after loading; see GameObjectConsistency.cpp.
    void CheckConsistency() override;
    /// Layer 0, tag 0.
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    /// Copies the name under the game object's label, then calls the set-name callback.
    void SetName(const char* name) override;
    /// SetName with another string's text, shared rather than copied.
    void SetName(const ConstantString& name);
    const ConstantString& GetNameString() const { return m_Name; }
    /// Stores the hide flags and passes them to every component.
    void SetHideFlags(int flags) override;
    void MainThreadCleanup() override;

    // Properties.

    int GetLayer() const { return (int)m_Layer; }
    /// Refuses layers outside 0-31 (reported); else stores it and sends kLayerChanged.
    void SetLayer(int layer);
    int GetTag() const { return m_Tag; }
    /// Stores the tag, moves an active game object to the matching list and sends kLayerChanged.
    void SetTag(unsigned int tag);
    /// Copies layer, tag, own active flag and name into dst; dst's cached state becomes unknown.
    void CopyProperties(GameObject& dst);
    bool GetIsStaticDeprecated() const { return false; }
    bool IsStaticBatchable() const { return false; }
    void SetIsStaticDeprecated(bool) {}
    /// Enters every component as a root of the unused-asset collection.
    void MarkGameObjectAndComponentDependencies(GarbageCollectorThreadState& state) const;

    // Component list.

    /// Appends the component, attaches it, gives it the hide flags, awakes it
    /// (mode 8 when the game object is active, else 0) and recomputes the message mask.
    void AddComponentInternal(Component* component);
    /// Appends the pair and attaches the component; nothing else.
    static void AddComponentInternal(GameObject& gameObject, Component& component);
    /// Removes the component's first pair from its game object and detaches it; no message.
    static void RemoveComponentFromGameObjectInternal(Component& component);
    /// Removes the pair at index, detaches its component, sends kDidRemoveComponent
    /// to the remaining components and recomputes the message mask.
    void RemoveComponentAtIndex(int index);
    /// Puts the referenced component (loaded first when needed) and its class ID at index.
    void SetComponentAtIndexInternal(PPtr<Component> component, int index);
    /// Exchanges two pairs; enabled behaviours among them re-register to follow the new order.
    void SwapComponents(int a, int b);

    int GetComponentCount() const { return (int)m_Component.size(); }
    Component* GetComponentPtrAtIndex(int index) const { return m_Component[index].second; }
    Component& GetComponentAtIndex(int index) const { return *m_Component[index].second; }
    ClassIDType GetComponentClassIDAtIndex(int index) const { return m_Component[index].first; }
    /// The index of the component's pair; -1 when absent.
    int GetComponentIndex(const Component* component) const;
    /// The number of components whose class derives from classID.
    int CountDerivedComponents(int classID) const;
    /// The list itself, for code that edits it directly: the transform found
    /// by QueryComponentTransform is looked up in the list again until the
    /// editor calls ComponentListChangedInternal (or the list changes through
    /// the functions above).
    Container& GetComponentContainerInternal()
    {
        m_CachedTransform = TransformNotCached();
        m_TransformChangedReceiversState = kReceiversWalkAll;
        return m_Component;
    }
    const Container& GetComponentContainer() const { return m_Component; }
    /// The transform QueryComponentTransform would answer when it is known
    /// without a search, else null (for walks that ask for memory ahead).
    const Transform* GetCachedTransformPtr() const
    {
        return m_CachedTransform == TransformNotCached() ? nullptr : m_CachedTransform;
    }
    /// Takes note of a direct edit of the list (GetComponentContainerInternal).
    void ComponentListChangedInternal()
    {
        m_CachedTransform = FindTransformInList();
        m_TransformChangedReceiversState = kReceiversUnknown;
    }

    /// The first component whose stored class ID is classID; null when none.
    Component* QueryComponentExactTypeImplementation(int classID) const;
    /// The first component whose stored class ID derives from classID; null when none.
    Component* QueryComponentImplementation(int classID) const;
    /// The first component of class 4 or 224.
    Transform* QueryComponentTransform() const;
    Transform& GetComponentTransform() const { return *QueryComponentTransform(); }
    template<class T>
    T* QueryComponent() const { return static_cast<T*>(QueryComponentImplementation(T::GetClassIDStatic())); }
    /// The first component, in list order, whose class cannot share a game object with classID.
    Component* FindConflictingComponentPtr(int classID) const;

    // Supported messages.

    /// Recomputes the mask and, when it changed, tells every component.
    void SetSupportedMessagesDirty();
    /// Recomputes the mask without telling anyone.
    int GetSupportedMessagesRecalculate();
    void InvalidateSupportedMessages() { m_SupportedMessages = 0; }
    int GetSupportedMessages() const { return (int)m_SupportedMessages; }

    // Activity.

    /// The cached activity's state before it is worked out.
    static constexpr uint8_t kActiveUnknown = 255;
    /// Own flag, not persistent, and every parent active; cached (the cached
    /// answer is read in line: every behaviour's call asks it).
    bool IsActive() const { return m_IsActiveCached != kActiveUnknown ? m_IsActiveCached != 0 : WorkOutIsActive(); }
    /// Own flag and every parent's flag; persistence ignored, nothing cached.
    bool IsActiveIgnoreImplicitPrefab() const;
    bool IsSelfActive() const { return m_IsActive != 0; }
    /// Sets the own flag and runs the activation pass when not active.
    void Activate();
    /// Clears the own flag; runs the activation pass with operation when it was active.
    void Deactivate(DeactivateOperation operation);
    /// Sets the own flag, running the activation pass when that may change the state.
    void SetSelfActive(bool state);
    /// Sets the own flag of the whole subtree, children first; no pass.
    void MarkActiveRecursively(bool state);
    /// MarkActiveRecursively, then one activation pass.
    void SetActiveRecursivelyDeprecated(bool state);
    /// Runs the activation pass on the subtree and awakes the newly active components.
    void ActivateAwakeRecursively(DeactivateOperation operation = kNormalDeactivate);
    /// The activation pass; newly active components go into queue.
    void ActivateAwakeRecursivelyInternal(DeactivateOperation operation, AwakeFromLoadQueue& queue);
    /// Links the active node into the list of its tag while active; unlinks it otherwise.
    void UpdateActiveGONode();
    /// Runs the activation pass when the cached state was known.
    void TransformParentHasChanged();
    bool IsActivating() const { return m_IsActivating != 0; }
    /// The cached activity: 0, 1, or 255 for not known.
    int GetIsActiveCached() const { return m_IsActiveCached; }
    GameObjectNode& GetActiveGONode() { return m_ActiveGONode; }

    // Destruction.

    /// Flags the game object as being destroyed and tells every component.
    void WillDestroyGameObject();
    bool IsDestroying() const { return m_IsDestroying != 0; }
    /// Object::PrefetchAhead for a walk over game objects that works on each
    /// one's components (sends them a message, destroys them): for the game
    /// objects a few IDs ahead it also asks for their component lists, the
    /// components and the components' managed wrappers. It reads only objects
    /// that are alive; changes nothing; main thread.
    static void PrefetchAhead(const int* ids, size_t count, size_t index);

    static void RegisterDestroyedCallback(void (*callback)(GameObject*));
    static void InvokeDestroyedCallback(GameObject* gameObject);
    static void RegisterSetGONameCallback(void (*callback)(GameObject*));

    // Consistency.

    /// Keeps one transform component and puts it first; true when exactly one was found.
    bool EnsureUniqueTransform(bool laterWins, bool modifyPersistent);
    /// Moves src's place in the hierarchy and its children to dst; with
    /// copyValues dst also takes src's local position, rotation and scale.
    static void MergeTransformComponents(Transform& src, Transform& dst, bool copyValues);

    // Messages.

    /// Sends the message to every component whose class handles it, in list order.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    /// SendMessageAny of kTransformChanged: a moved transform's message to its game object.
    void SendTransformChangedMessage(MessageData& data);
    /// Whether some component whose class handles the message would act on it.
    bool WillHandleMessage(const MessageIdentifier& message);

    /// Creates the message handler and the registration vector, and numbers the messages.
    static void InitializeMessageIdentifiers();
    /// Registers a class's handler of one message (from the class's InitializeClass).
    static void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessagePtr callback,
                                       int parameterType);
    /// Registers a class's catch-all handler.
    static void RegisterAllMessagesHandler(int classID, MessagePtr callback, CanHandleMessagePtr canHandle);
    /// Gives each class its ancestors' handlers and builds the dispatch table.
    static void InitializeMessageHandlers();
    static MessageHandler& GetMessageHandler() { return *s_MessageHandler; }
    static MessageHandler* GetMessageHandlerPtr() { return s_MessageHandler; }

private:
    void MarkActiveRecursively(bool state, int depthLeft);
    /// IsActive while the cached state is unknown: works it out and keeps it.
    bool WorkOutIsActive() const;
    /// EnsureUniqueTransform's work; returns the number of transform components counted.
    int EnsureUniqueTransformCount(bool laterWins, bool modifyPersistent);
    /// After a read from file: removes the entries whose component could not
    /// be had (a reference the stored data lost), each reported as the
    /// consistency check reports it with the file named, since every walk of
    /// the list takes its entries as components.
    void RemoveUnreadComponents(const std::string& file);
    void SendMessageToEveryComponent(const MessageIdentifier& message, MessageData& data);
    /// SendMessageToEveryComponent's walk, from the component at index first on.
    void SendMessageToComponentsFrom(const MessageIdentifier& message, MessageData& data, size_t first);
    /// SendTransformChangedMessage's walk in every state of the mask and the tables, from the component at index next on.
    void SendTransformChangedMessageFrom(MessageData& data, size_t next);

    /// What QueryComponentTransform answers, kept in step with m_Component
    /// by every function that changes it: the component search behind a
    /// script's "transform" and a renderer's placement costs one load.
    /// TransformNotCached() after a direct edit of the list.
    static Transform* TransformNotCached() { return reinterpret_cast<Transform*>(uintptr_t(1)); }
    Transform* FindTransformInList() const;

    /// Which components a transform change (sent every time a transform
    /// moves) may reach, so that its walk skips the others: bit i of
    /// m_TransformChangedReceivers is set when component i's class has a
    /// handler for kTransformChanged (the table's bit is still tested before
    /// each delivery, as the table may stop a class taking it). Worked out
    /// again at the next send after the list or the tables change; lists
    /// longer than the mask, or being edited directly, are walked whole.
    enum
    {
        kReceiversUnknown = 0,
        kReceiversKnown = 1,
        kReceiversWalkAll = 2,
        kMaxMaskedReceivers = 8
    };
    /// The receivers' mask for the current list and tables (every bit when walked whole).
    uint32_t TransformChangedReceivers(const MessageHandler& handler, int messageID)
    {
        return m_TransformChangedReceiversState == kReceiversKnown ? m_TransformChangedReceivers
                                                                   : WorkOutTransformChangedReceivers(handler, messageID);
    }
    uint32_t WorkOutTransformChangedReceivers(const MessageHandler& handler, int messageID);
    /// Makes every live game object work out its receivers again (the tables changed).
    static void ForgetTransformChangedReceivers();

    Container m_Component;
    Transform* m_CachedTransform;
    uint32_t m_Layer;
    uint16_t m_Tag;
    uint8_t m_IsActive;
    mutable uint8_t m_IsActiveCached;
    uint8_t m_IsDestroying;
    uint8_t m_IsActivating;
    uint8_t m_TransformChangedReceivers;
    uint8_t m_TransformChangedReceiversState;
    uint32_t m_SupportedMessages;
    ConstantString m_Name;
    GameObjectNode m_ActiveGONode;

    static MessageHandler* s_MessageHandler;
};
}
