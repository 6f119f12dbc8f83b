#include "Runtime/Objects/BehaviourManager.h"

#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
/// Moves every node of from, in order, to the end of to. The nodes keep their
/// order and their links to each other: only the two ends are relinked, so a
/// pass over thousands of behaviours does not touch each of them twice.
void AppendAll(BaseBehaviourManager::BehaviourList& from, BaseBehaviourManager::BehaviourList& to)
{
    to.append(from);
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
    for (ListMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        it->second.first->UnlinkAllAtTeardown(AreSceneObjectsLeftToProcessExit());
        it->second.second->UnlinkAllAtTeardown(AreSceneObjectsLeftToProcessExit());
        delete it->second.first;
        delete it->second.second;
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    Lists& lists = m_Lists[executionOrder];
    if (lists.first == nullptr)
    {
        lists.first = new BehaviourList();
        lists.second = new BehaviourList();
    }
    lists.second->push_back(node);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    node.RemoveFromList();
}

void BaseBehaviourManager::IntegrateLists()
{
    for (ListMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
        AppendAll(*it->second.second, *it->second.first);
}

template<void (Behaviour::*call)()>
void BaseBehaviourManager::CommonUpdate()
{
    IntegrateLists();
    for (ListMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        BehaviourList& active = *it->second.first;
        // Behaviours taken out of the temporary list (removed or re-added)
        // before their turn are skipped; the list root lives on this stack.
        BehaviourList remaining;
        AppendAll(active, remaining);
        BehaviourListNode& root = remaining.root();
        while (root.GetNext() != &root)
        {
            BehaviourListNode& node = *root.GetNext();
            active.push_back(node);
            (node.GetData()->*call)();
        }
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
