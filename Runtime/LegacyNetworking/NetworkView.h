#pragma once
// The network view as the manager sees it: its list nodes, view id, group,
// owner address and per-player bits, and the operations the manager drives.
// This is the least form the manager needs; the component's state
// serialization, scripts and RPCs complete it.

#include <cstdint>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakNetTypes.h"
#include "Runtime/LegacyNetworking/NetworkViewID.h"

class NetworkView;

/// An intrusive list node owned by a view; a node is in at most one list.
struct NetworkViewListNode
{
    NetworkView* view = nullptr;
    NetworkViewListNode* prev = nullptr;
    NetworkViewListNode* next = nullptr;
    struct NetworkViewList* list = nullptr;

    bool IsInList() const { return list != nullptr; }
    void RemoveFromList();
};

/// A list of views in the order they were added.
struct NetworkViewList
{
    NetworkViewListNode* first = nullptr;
    NetworkViewListNode* last = nullptr;

    /// Appends the node, first unlinking it from any list it was in.
    void PushBack(NetworkViewListNode& node);
    void Clear();
    bool Empty() const { return first == nullptr; }
    template<class F> void ForEach(F f)
    {
        for (NetworkViewListNode* n = first; n != nullptr;)
        {
            NetworkViewListNode* next = n->next;
            f(*n->view);
            n = next;
        }
    }
};

/// What a view receives with a state update.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int sender = -1;
    NetworkViewID viewID;
};

class NetworkView
{
public:
    NetworkView();
    virtual ~NetworkView();

    NetworkViewID GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& id) { m_ViewID = id; }
    unsigned GetGroup() const { return m_Group; }
    /// Groups 0 to 31; a larger one is refused with an error and the old group kept.
    void SetGroup(unsigned group);
    /// The address of the peer that owns the view; unassigned when nobody does.
    const SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    void SetOwnerAddress(const SystemAddress& address) { m_OwnerAddress = address; }

    /// Sends the view's state to one peer (the owner to the server).
    virtual void Send(const SystemAddress& target, bool broadcast);
    /// Sends the view's state to every player but its owner (the server).
    virtual void SendToAllButOwner();
    /// Receives a state update.
    virtual void Unpack(BitStream& stream, NetworkMessageInfo& info, int messageID);

    /// Per-player bits, indexed by the player's initialisation index. The
    /// scope set grows to reach an index, its new bits cleared.
    void SetScope(unsigned initIndex, bool inScope);
    bool GetScope(unsigned initIndex) const;
    /// An index beyond the scope set is put in scope (and answers true).
    bool CheckScope(int initIndex);
    /// Marks the initial state sent; clearing a bit beyond the set changes nothing.
    void SetInitState(unsigned initIndex, bool sent);
    bool GetInitState(unsigned initIndex) const;
    /// False for an index beyond the set.
    bool GetInitStateStatus(int initIndex) const { return initIndex >= 0 && GetInitState((unsigned)initIndex); }
    size_t GetScopeSize() const { return m_Scope.size(); }
    /// Forgets every initial-state bit and the owner (on disconnection).
    void ClearInitStateAndOwner();

    NetworkViewListNode m_Node;    // the synchronised or the non-synchronised list
    NetworkViewListNode m_AllNode; // the list of all views

    // What the least form records of the manager's calls.
    int m_SendCount = 0;
    int m_SendToAllButOwnerCount = 0;
    int m_UnpackCount = 0;
    NetworkMessageInfo m_LastInfo;

private:
    NetworkViewID m_ViewID;
    unsigned m_Group = 0;
    SystemAddress m_OwnerAddress;
    std::vector<bool> m_Scope;
    std::vector<bool> m_InitState;
};
