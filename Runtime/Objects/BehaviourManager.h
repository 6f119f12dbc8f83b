#pragma once

#include <utility>
#include <vector>

#include "Runtime/Objects/Behaviour.h"

/// Tick lists of behaviours by execution-order key. Each key has an active
/// list (ticked) and a pending list (registrations since the last pass, joined
/// to the active list at the start of the next pass). A pass allocates nothing.
class BaseBehaviourManager
{
public:
    typedef List<BehaviourListNode> BehaviourList;
    /// (active list, pending list) of one key.
    typedef std::pair<BehaviourList*, BehaviourList*> Lists;
    /// One key's lists.
    struct KeyedLists
    {
        int key;
        Lists lists;
    };
    /// Ascending by key; a key once added stays. A vector: the passes walk it
    /// every frame, and keys are added seldom (a new execution order).
    typedef std::vector<KeyedLists> ListMap;

    BaseBehaviourManager() {}
    /// Frees the lists; no behaviour should be registered any more.
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    /// One pass over the registered behaviours.
    virtual void Update() = 0;

    /// Puts node on the pending list of executionOrder (taking it out of any list first).
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    /// Takes node out of whatever list holds it; nothing when it is in none.
    void RemoveBehaviour(BehaviourListNode& node);
    /// Joins every key's pending list to the end of its active list.
    void IntegrateLists();

protected:
    /// Integrates, then calls (behaviour->*call)() on each behaviour in ascending
    /// key and, within a key, registration order. A behaviour added during the
    /// pass waits for the next one; one removed before its turn is not called.
    template<void (Behaviour::*call)()>
    void CommonUpdate();

    /// The lists of key, added (empty) when there are none.
    Lists& ListsOf(int key);

    ListMap m_Lists;
    /// Counts the keys added: a pass that sees it change finds its place again.
    unsigned m_KeysAdded = 0;
};

/// Runs Update once per frame after the fixed steps.
class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

/// Runs FixedUpdate once per fixed step.
class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

/// Runs LateUpdate once per frame after animation.
class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

/// Runs Update once per frame after the renderers are updated.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();

void CreateInstanceBehaviourManager();
void CreateInstanceFixedBehaviourManager();
void CreateInstanceLateBehaviourManager();
void CreateInstanceUpdateManager();
/// Each deletes the stored manager when there is one and clears the accessor.
void ReleaseInstanceBehaviourManager();
void ReleaseInstanceFixedBehaviourManager();
void ReleaseInstanceLateBehaviourManager();
void ReleaseInstanceUpdateManager();
