#include "Runtime/Objects/BehaviourManager.h"

#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"

namespace
{
/// Moves every node of from, in order, to the end of to. The nodes keep their
/// order and their links to each other: only the two ends are relinked, so a
/// pass over thousands of behaviours does not touch each of them twice.
void AppendAll(BaseBehaviourManager::BehaviourList& from, BaseBehaviourManager::BehaviourList& to)
{
    to.append(from);
}

/// Asks for what the calls of the behaviours still in the list at root will
/// touch, a stage further for each behaviour ahead: the list node five ahead;
/// the behaviour four ahead;
/// the game object and the managed instance of the one three ahead; the
/// component list and every line of the transform of the one two ahead; the
/// transform's managed wrapper of the next one. Each read is of a
/// behaviour that is in the list now and of memory an earlier step asked
/// for; a call may still destroy any of them, which only wastes the request.
/// Over thousands of behaviours, each in memory of its own, the calls
/// otherwise spend most of their time waiting for these loads one after the
/// other.
inline void PrefetchBehavioursAhead(BehaviourListNode& root)
{
    BehaviourListNode* next = root.GetNext();
    if (next == &root)
        return;
    if (const Orvel::GameObject* gameObject = next->GetData()->GetGameObjectPtr())
    {
        // The transform's wrapper: its address lies in the transform, asked
        // for one call earlier; read in the same step, the load waited for it.
        // The components' first lines are not asked for: of them a spinning
        // behaviour's call touches only the transform's, asked for already
        // (the renderer's handler writes its flag block further in).
        if (const Transform* transform = gameObject->GetCachedTransformPtr())
            __builtin_prefetch(transform->GetCachedScriptingObject());
    }
    BehaviourListNode* second = next->GetNext();
    if (second == &root)
        return;
    if (const Orvel::GameObject* gameObject = second->GetData()->GetGameObjectPtr())
    {
        __builtin_prefetch(gameObject->GetComponentContainer().data());
        if (const Transform* transform = gameObject->GetCachedTransformPtr())
        {
            // Every line of the transform: a rotation set writes its local
            // rotation, clears its matrix cache's flag and reads its change
            // mask and children, which lie past the first two lines.
            const char* bytes = reinterpret_cast<const char*>(transform);
            for (size_t offset = 0; offset < sizeof(Transform); offset += 64)
                __builtin_prefetch(bytes + offset);
            __builtin_prefetch(bytes + sizeof(Transform) - 1);
        }
    }
    BehaviourListNode* third = second->GetNext();
    if (third == &root)
        return;
    const Behaviour* behaviour = third->GetData();
    if (const Orvel::GameObject* gameObject = behaviour->GetGameObjectPtr())
    {
        __builtin_prefetch(gameObject);
        __builtin_prefetch(reinterpret_cast<const char*>(gameObject) + 64);
    }
    __builtin_prefetch(behaviour->GetCachedScriptingObject());
    BehaviourListNode* fourth = third->GetNext();
    if (fourth == &root)
        return;
    __builtin_prefetch(fourth->GetData());
    __builtin_prefetch(reinterpret_cast<const char*>(fourth->GetData()) + 64);
    // The node of the fifth only: its behaviour is not known before it arrives.
    BehaviourListNode* fifth = fourth->GetNext();
    if (fifth != &root)
        __builtin_prefetch(fifth);
}

BehaviourManager* gBehaviourManager = nullptr;
FixedBehaviourManager* gFixedBehaviourManager = nullptr;
LateBehaviourManager* gLateBehaviourManager = nullptr;
UpdateManager* gUpdateManager = nullptr;

template<class T>
void CreateInstance(T*& manager)
{
    if (manager == nullptr)
        manager = new T();
}

template<class T>
void ReleaseInstance(T*& manager)
{
    delete manager;
    manager = nullptr;
}
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (KeyedLists& entry : m_Lists)
    {
        entry.lists.first->UnlinkAllAtTeardown(AreSceneObjectsLeftToProcessExit());
        entry.lists.second->UnlinkAllAtTeardown(AreSceneObjectsLeftToProcessExit());
        delete entry.lists.first;
        delete entry.lists.second;
    }
}

namespace
{
BaseBehaviourManager::ListMap::iterator FirstAtOrAfter(BaseBehaviourManager::ListMap& lists, int key)
{
    return std::lower_bound(lists.begin(), lists.end(), key,
                            [](const BaseBehaviourManager::KeyedLists& entry, int k) { return entry.key < k; });
}
}

BaseBehaviourManager::Lists& BaseBehaviourManager::ListsOf(int key)
{
    ListMap::iterator it = FirstAtOrAfter(m_Lists, key);
    if (it != m_Lists.end() && it->key == key)
        return it->lists;
    ++m_KeysAdded;
    return m_Lists.insert(it, KeyedLists{key, Lists(new BehaviourList(), new BehaviourList())})->lists;
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    ListsOf(executionOrder).second->push_back(node);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    node.RemoveFromList();
}

void BaseBehaviourManager::IntegrateLists()
{
    for (KeyedLists& entry : m_Lists)
        AppendAll(*entry.lists.second, *entry.lists.first);
}

template<void (Behaviour::*call)()>
void BaseBehaviourManager::CommonUpdate()
{
    IntegrateLists();
    for (size_t index = 0; index < m_Lists.size(); ++index)
    {
        // The lists live apart from the vector: a key added by a call moves
        // the entries, not the lists.
        const int key = m_Lists[index].key;
        const unsigned keysAdded = m_KeysAdded;
        BehaviourList& active = *m_Lists[index].lists.first;
        // Behaviours taken out of the temporary list (removed or re-added)
        // before their turn are skipped; the list root lives on this stack.
        BehaviourList remaining;
        AppendAll(active, remaining);
        BehaviourListNode& root = remaining.root();
        while (root.GetNext() != &root)
        {
            BehaviourListNode& node = *root.GetNext();
            active.push_back(node);
            PrefetchBehavioursAhead(root);
            (node.GetData()->*call)();
        }
        // The walk goes on after its key, wherever a key added below it moved it.
        if (m_KeysAdded != keysAdded)
            index = (size_t)(FirstAtOrAfter(m_Lists, key) - m_Lists.begin());
    }
}

void BehaviourManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}

void FixedBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::FixedUpdate>();
}

void LateBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::LateUpdate>();
}

void UpdateManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}

BehaviourManager& GetBehaviourManager()
{
    return *gBehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *gFixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return *gLateBehaviourManager;
}

UpdateManager& GetUpdateManager()
{
    return *gUpdateManager;
}

void CreateInstanceBehaviourManager() { CreateInstance(gBehaviourManager); }
void CreateInstanceFixedBehaviourManager() { CreateInstance(gFixedBehaviourManager); }
void CreateInstanceLateBehaviourManager() { CreateInstance(gLateBehaviourManager); }
void CreateInstanceUpdateManager() { CreateInstance(gUpdateManager); }
void ReleaseInstanceBehaviourManager() { ReleaseInstance(gBehaviourManager); }
void ReleaseInstanceFixedBehaviourManager() { ReleaseInstance(gFixedBehaviourManager); }
void ReleaseInstanceLateBehaviourManager() { ReleaseInstance(gLateBehaviourManager); }
void ReleaseInstanceUpdateManager() { ReleaseInstance(gUpdateManager); }
