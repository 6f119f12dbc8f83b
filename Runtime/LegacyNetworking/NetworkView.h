#pragma once
// The network view component (class 148): the view id a game object is known
// by on every peer, the component whose state it synchronises and how, its
// group, owner address and per-player bits, and its places in the manager's
// lists, and the state messages it sends and receives: delta compressed
// against the last state sent or received, or full values every time.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakNetTypes.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/LegacyNetworking/NetworkViewID.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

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

class NetworkView : public Behaviour
{
    DECLARE_OBJECT_CLASS(NetworkView, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum StateSynchronization : int32_t
    {
        kNoStateSynch = 0,
        kReliableDeltaCompressed = 1,
        kUnreliableBruteForce = 2
    };

    /// Enabled, group 0, reliable delta compressed, nothing observed, unassigned id.
    NetworkView(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NetworkView() override;

    static void InitializeClass();
    static void CleanupClass() {}

    /// Observes the game object's transform when the observed component is gone.
    void Reset() override;
    /// Joins the list of all views, gives an active object's view its scene id and,
    /// loaded from disk, a scene id the current level prefix.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    /// The synchronised list, or the non-synchronised one in mode 0.
    void AddToManager() override;
    void RemoveFromManager() override;

    NetworkViewID GetViewID() const { return m_ViewID; }
    /// Stores the id, takes its owner (this peer, on a server the player that
    /// was given it, else unknown) and puts every known player in scope.
    void SetViewID(const NetworkViewID& id);
    /// Outside play mode: an unassigned id gets a new scene id, an assigned one is validated.
    void SetupSceneViewID();

    Orvel::Component* GetObserved() const;
    void SetObserved(Orvel::Component* component);
    int GetStateSynchronization() const { return m_StateSynchronization; }
    /// Takes effect on the manager's lists at the next AddToManager.
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }
    unsigned GetGroup() const { return m_Group; }
    /// Groups 0 to 31; a larger one is refused with an error and the old group kept.
    void SetGroup(unsigned group);
    /// The address of the peer that owns the view; unassigned when nobody does.
    const SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    void SetOwnerAddress(const SystemAddress& address) { m_OwnerAddress = address; }
    /// Whether some peer is known to own the view (a binary address of 0 means nobody).
    bool HasOwner() const { return m_OwnerAddress.binaryAddress != 0 && m_OwnerAddress != UNASSIGNED_SYSTEM_ADDRESS; }

    /// Sends the view's state to the players that match target (broadcast:
    /// every one but target) and are in scope: an initial state (128) to those
    /// that never had one, a delta (127) to the others when a value changed.
    virtual void Send(const SystemAddress& target, bool broadcast);
    /// Sends the view's state to every player but its owner (the server).
    virtual void SendToAllButOwner();
    /// Resets the stream and writes one state message: the relay id for a proxied
    /// client, the timestamp id, the time, msgType and the view id, then the observed
    /// component's state through a packer over newState and the previous state.
    /// Returns whether any value changed; false with nothing observed.
    bool Pack(BitStream& stream, std::vector<uint8_t>* newState, uint8_t* prevState, int& prevSize, int msgType);
    /// Applies the state bits after a message's header to the observed
    /// component. An initial state (128) starts the received record afresh; in
    /// mode 1 an update before any initial state is dropped with an error.
    virtual void Unpack(BitStream& stream, NetworkMessageInfo& info, int messageID);
    bool HasReceivedInitialState() const { return m_HasReceivedInitialState; }
    const std::vector<uint8_t>& GetLastPackState() const { return m_LastPackState; }
    const std::vector<uint8_t>& GetLastUnpackState() const { return m_LastUnpackState; }

    /// Per-player bits, indexed by the player's initialisation index. The
    /// scope set grows to reach an index, its new bits cleared.
    void SetScope(unsigned initIndex, bool inScope);
    bool GetScope(unsigned initIndex) const;
    /// An index beyond the scope set is put in scope (and answers true).
    bool CheckScope(int initIndex);
    /// Sets the scope of the player with that index; false, with an error, for an unknown player.
    bool SetPlayerScope(int playerIndex, bool inScope);
    /// Marks the initial state sent; clearing a bit beyond the set changes nothing.
    void SetInitState(unsigned initIndex, bool sent);
    bool GetInitState(unsigned initIndex) const;
    /// False for an index beyond the set.
    bool GetInitStateStatus(int initIndex) const { return initIndex >= 0 && GetInitState((unsigned)initIndex); }
    size_t GetScopeSize() const { return m_Scope.size(); }
    /// Forgets every initial-state bit and the owner (on disconnection).
    void ClearInitStateAndOwner();

    /// Calls the scripts' RPC method on the peers the mode names (mode 2 runs
    /// it here first), or on one player (NetworkViewRPC.cpp).
    void RPCCall(const std::string& name, int mode, MonoArray* args);
    void RPCCallSpecificTarget(const std::string& name, int player, MonoArray* args);

    NetworkViewListNode m_Node;    // the synchronised or the non-synchronised list
    NetworkViewListNode m_AllNode; // the list of all views

private:
    int32_t m_StateSynchronization;
    PPtr<Orvel::Component> m_Observed;
    NetworkViewID m_ViewID;
    unsigned m_Group = 0;
    SystemAddress m_OwnerAddress;
    std::vector<bool> m_Scope;
    std::vector<bool> m_InitState;
    std::vector<uint8_t> m_LastPackState;
    std::vector<uint8_t> m_LastUnpackState;
    bool m_HasReceivedInitialState = false;
};
