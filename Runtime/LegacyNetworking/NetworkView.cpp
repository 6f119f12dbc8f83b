/*
 * Links network views into intrusive lists and turns the state of one observed component into
 * messages for each player, and back again. Send sorts players by scope and by whether they
 * already had an initial state, Pack writes the header and body, and SendStateMessage delivers
 * them directly or through the proxy. Unpack does the reverse on the receiving side. In delta mode
 * both ends keep the last state as a baseline, so a full initial state must come before any
 * update. Scope and initial-state flags are indexed by a player's initIndex, not by the player
 * index.
 */
#include "Runtime/LegacyNetworking/NetworkView.h"

#include "Platform/RakNet/RPCFraming.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkViewRPC.h"
#include "Runtime/LegacyNetworking/NetworkViewSerializers.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

// Unlinks the node in constant time through its own list pointer, so callers need not know which
// list holds it. A node in no list is left alone, which lets cleanup and the destructor both call
// this. A missing neighbour means the node was at that end, so the list's first or last moves
// instead.
void NetworkViewListNode::RemoveFromList()
{
    if (list == nullptr)
        return;
    if (prev != nullptr)
        prev->next = next;
    else
        list->first = next;
    if (next != nullptr)
        next->prev = prev;
    else
        list->last = prev;
    prev = next = nullptr;
    list = nullptr;
}

void NetworkViewList::PushBack(NetworkViewListNode& node)
{
    // Unlinking comes before last is read: if the node were already this list's tail, it would
    // otherwise become its own neighbour. Pushing A again onto A, B, C gives B, C, A.
    node.RemoveFromList();
    node.prev = last;
    node.next = nullptr;
    if (last != nullptr)
        last->next = &node;
    else
        first = &node;
    last = &node;
    node.list = this;
}

void NetworkViewList::Clear()
{
    // Each removal advances first, which ends the loop. The nodes are only unlinked, never freed,
    // because they are members of their views.
    while (first != nullptr)
        first->RemoveFromList();
}

NetworkView::NetworkView(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_StateSynchronization(kReliableDeltaCompressed)
{
    // A zero binary address stands for "no known owner".
    m_OwnerAddress.binaryAddress = 0;
    // The back pointers let code walking a list get from a node to its view. Two nodes allow
    // membership of two lists at once: m_AllNode for the list of all views, m_Node for the one
    // AddToManager picks.
    m_Node.view = this;
    m_AllNode.view = this;
}

NetworkView::~NetworkView()
{
    // The lists hold raw pointers into this object, so both nodes must be unlinked before its
    // memory goes away.
    m_Node.RemoveFromList();
    m_AllNode.RemoveFromList();
}

void NetworkView::InitializeClass()
{
    Object::MarkDeprecated(ClassTraits_NetworkView::kClassID);
    RegisterMonoRPC(RegisterRPC);
}

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    // Owner, group, scope, initial-state flags and the delta baselines are not transferred here;
    // they are run-time state.
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", (TransferMetaFlags)16);
}

void NetworkView::Reset()
{
    Super::Reset();
    // An observed component that is already set is kept; otherwise the object's own transform is
    // the default, or null without a game object.
    if (GetObserved() != nullptr)
        return;
    Orvel::GameObject* go = GetGameObjectPtr();
    SetObserved(go != nullptr ? go->QueryComponentTransform() : nullptr);
}

void NetworkView::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    manager->AddAllNetworkView(m_AllNode);
    // Setup may allocate or replace the ID, so it runs before the level prefix is written into the
    // result. The prefix is replaced only for scene IDs loaded from disk.
    if (IsActive())
        SetupSceneViewID();
    if ((mode & kDidLoadFromDisk) != 0 && m_ViewID.IsSceneID())
        m_ViewID.ReplaceLevelPrefix((uint32_t)manager->GetLevelPrefix());
}

void NetworkView::MainThreadCleanup()
{
    m_AllNode.RemoveFromList();
    m_Node.RemoveFromList();
    Super::MainThreadCleanup();
}

void NetworkView::AddToManager()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    // Both calls pass the same node, and a node can be in one list at a time, so a view is never
    // linked as synchronized and unsynchronized together. Changing m_StateSynchronization does not
    // move the node by itself.
    if (m_StateSynchronization != kNoStateSynch)
        manager->AddNetworkView(m_Node);
    else
        manager->AddNonSyncNetworkView(m_Node);
}

void NetworkView::RemoveFromManager()
{
    m_Node.RemoveFromList();
}

Orvel::Component* NetworkView::GetObserved() const
{
    return m_Observed;
}

void NetworkView::SetObserved(Orvel::Component* component)
{
    m_Observed = component;
}

// Derives the owner from the new ID: this machine if it allocated the ID, the player the ID
// belongs to when not running as a client, and zero on a client that did not allocate it. m_ViewID
// is assigned last so that the log line can still show the old value. Without a manager only the
// ID changes.
void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
    {
        manager->NetworkInfo(this, "Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(), id.ToString().c_str());
        if (manager->WasViewIdAllocatedByMe(id))
            m_OwnerAddress = manager->GetPeer() != nullptr ? manager->GetPlayerAddress() : UNASSIGNED_SYSTEM_ADDRESS;
        else if (!manager->IsClient())
            m_OwnerAddress = manager->GetSystemAddressFromIndex(manager->GetNetworkViewIDOwner(id));
        else
            m_OwnerAddress.binaryAddress = 0;
        // Discards earlier scope choices: every index up to the manager's current size starts in
        // scope.
        m_Scope.assign((size_t)manager->GetInitIndexSize(), true);
    }
    m_ViewID = id;
}

void NetworkView::SetupSceneViewID()
{
    // Scene IDs are handed out only while the world is not playing. An ID equal to a
    // default-constructed one counts as unset and gets a new one; any other is replaced by
    // whatever validation returns.
    if (IsWorldPlaying())
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    if (m_ViewID == NetworkViewID())
    {
        if (manager->GetDebugLevel() > 0)
            manager->NetworkInfo(this, "Allocating scene view ID to new object");
        m_ViewID = manager->AllocateSceneViewID();
    }
    else
        m_ViewID = manager->ValidateSceneViewID(this, m_ViewID);
}

namespace
{
/// The observed component's serializer, by the class tests of the packing
/// order: rigid body, transform, animation, script.
enum ObservedStateKind
{
    kObservedNone,
    kObservedRigidbody,
    kObservedTransform,
    kObservedAnimation,
    kObservedScript,
    kObservedUnsupported
};

// Tests run in order and the first match wins. A null component is kept apart from an unsupported
// class because Pack and Unpack report the two differently.
ObservedStateKind ClassifyObserved(const Orvel::Component* observed)
{
    if (observed == nullptr)
        return kObservedNone;
    if (observed->IsDerivedFrom(54))
        return kObservedRigidbody;
    if (observed->IsDerivedFrom(ClassTraits_Transform::kClassID))
        return kObservedTransform;
    if (observed->IsDerivedFrom(111))
        return kObservedAnimation;
    if (observed->IsDerivedFrom(114))
        return kObservedScript;
    return kObservedUnsupported;
}

// The rigid body and the animation live in areas above this one: their
// classes derive from Component alone (single inheritance, no virtual base),
// so the component's address is theirs.
Rigidbody& ObservedRigidbody(Orvel::Component& component) { return reinterpret_cast<Rigidbody&>(component); }
// Nothing is checked at run time, so call this only after ClassifyObserved has returned the
// matching kind.
Animation& ObservedAnimation(Orvel::Component& component) { return reinterpret_cast<Animation&>(component); }

/// Sends one state message to a receiver: directly, or for a relayed player
/// framed for the relay proxy (134, the player's address, the message).
bool SendStateMessage(NetworkManager& manager, const BitStream& message, const PlayerTable& receiver,
                      PacketReliability reliability, const char* relayedFailure, const char* relayedLine,
                      const char* directFailure)
{
    RakPeerInterface* peer = manager.GetPeer();
    if (receiver.relayed)
    {
        // The framed copy is built per receiver because the address differs, while the packed
        // message itself is shared and left unchanged.
        BitStream framed;
        framed.Write((unsigned char)ID_PROXY_SERVER_MESSAGE);
        RPCFraming::WriteAddress(framed, receiver.address);
        framed.Write(reinterpret_cast<const char*>(message.GetData()), (unsigned)message.GetNumberOfBytesUsed());
        const bool sent = peer->Send(&framed, HIGH_PRIORITY, reliability, 0, manager.GetProxyAddress(), false);
        if (!sent)
            manager.NetworkError(nullptr, "%s", relayedFailure);
        manager.NetworkLog(nullptr, relayedLine, receiver.address.ToString(true).c_str());
        return sent;
    }
    // All state messages use ordering channel 0, so reliable ordered ones to the same address
    // arrive in sending order. This keeps an initial state ahead of the deltas that build on it.
    const bool sent = peer->Send(&message, HIGH_PRIORITY, reliability, 0, receiver.address, false);
    if (!sent)
        manager.NetworkError(nullptr, "%s", directFailure);
    return sent;
}
}

void NetworkView::Send(const SystemAddress& target, bool broadcast)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || manager->GetPeer() == nullptr)
        return;
    const bool server = !manager->IsClient();
    // The receiver lists below point into this local copy, so it must stay unmodified until the
    // sends are done.
    const std::vector<PlayerTable> players = manager->GetPlayerAddresses();
    std::vector<const PlayerTable*> deltaReceivers;
    std::vector<const PlayerTable*> initialReceivers;
    for (const PlayerTable& player : players)
    {
        // With broadcast the target is the one player left out; without it, the only one included.
        // This filter and the group check apply on the server only; a client sends to each player
        // in its table that passes the index and scope checks.
        const bool matches = broadcast ? player.address != target : player.address == target;
        if (server && !(matches && manager->MaySendToPlayer(player.address, (int)m_Group)))
            continue;
        if (player.initIndex < 0)
            continue;
        const unsigned index = (unsigned)player.initIndex;
        // An index not seen before is added as in scope and served in this same call; only an
        // explicit false excludes a player.
        if (index >= m_Scope.size())
            SetScope(index, true);
        else if (!m_Scope[index])
            continue;
        if (GetInitState(index))
            deltaReceivers.push_back(&player);
        else
        {
            initialReceivers.push_back(&player);
            // From the next call on, this player is handled as a delta receiver.
            SetInitState(index, true);
        }
    }

    BitStream stream;
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    // Updates are packed before initial states because they need the old m_LastPackState, which
    // the initial branch replaces. If player 0 is initialized and player 1 is new, player 0 gets
    // an update against the old baseline, player 1 gets the full state, and the resulting baseline
    // serves both next time.
    if (!deltaReceivers.empty())
    {
        std::vector<uint8_t> newState;
        newState.reserve(m_LastPackState.capacity());
        int previousSize = delta ? (int)m_LastPackState.size() : 0;
        uint8_t* previous = delta && !m_LastPackState.empty() ? m_LastPackState.data() : nullptr;
        // When Pack returns false nothing is sent and the baseline stays as it was.
        if (Pack(stream, delta ? &newState : nullptr, previous, previousSize, ID_STATE_UPDATE))
        {
            // A delta is useful only if every earlier one arrived, hence reliable and ordered.
            // Without deltas each message stands alone, so a lost or late one can be dropped in
            // favour of a newer one.
            const PacketReliability reliability = delta ? RELIABLE_ORDERED : UNRELIABLE_SEQUENCED;
            for (const PlayerTable* receiver : deltaReceivers)
                SendStateMessage(*manager, stream, *receiver, reliability, "Failed to send relayed state update",
                                 "Sending state update relay message through proxy, destination is %s",
                                 "Failed to send state update");
            if (manager->GetDebugLevel() >= 2) // the id's text only when the line is written
                manager->NetworkLog(this, "Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                                    m_ViewID.ToString().c_str());
            // The state just sent becomes the next baseline. Outside delta mode newState is empty,
            // so this leaves no baseline.
            m_LastPackState.swap(newState);
        }
    }
    if (!initialReceivers.empty())
    {
        std::vector<uint8_t> newState;
        int previousSize = 0;
        // No previous state is passed, so the body does not depend on anything the receiver
        // already holds.
        Pack(stream, delta ? &newState : nullptr, nullptr, previousSize, ID_STATE_INITIAL);
        for (const PlayerTable* receiver : initialReceivers)
            SendStateMessage(*manager, stream, *receiver, RELIABLE_ORDERED, "Failed to send relayed initial update",
                             "Sending initial state relay message through proxy, destination is %s",
                             "Failed to send initial update");
        if (manager->GetDebugLevel() >= 2)
            manager->NetworkLog(this, "Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                                m_ViewID.ToString().c_str());
        m_LastPackState.swap(newState);
    }
}

void NetworkView::SendToAllButOwner()
{
    Send(m_OwnerAddress, true);
}

// Writes one complete message: an optional proxy byte, the byte 27, the timestamp, msgType, the
// view ID, then the component's state. The stream is reset first, so Send can reuse one stream for
// both kinds of message. The header is already written when the serializer runs, so a false result
// does not mean an empty stream.
bool NetworkView::Pack(BitStream& stream, std::vector<uint8_t>* newState, uint8_t* prevState, int& prevSize, int msgType)
{
    Orvel::Component* observed = GetObserved();
    const ObservedStateKind kind = ClassifyObserved(observed);
    NetworkManager* manager = GetNetworkManagerPtr();
    stream.Reset();
    if (manager != nullptr && manager->GetUseProxy() && manager->IsClient())
        stream.Write((unsigned char)ID_PROXY_CLIENT_MESSAGE);
    stream.Write((unsigned char)27);
    stream.Write((RakNetTime)(manager != nullptr ? manager->GetTimestamp() : 0));
    stream.Write((unsigned char)msgType);
    m_ViewID.Write(stream);
    // The final false selects writing; Unpack passes true and runs the same serializers for
    // reading, except for transforms, which have separate functions.
    BitstreamPacker packer(stream, newState, prevState, prevSize, false);
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    switch (kind)
    {
        case kObservedRigidbody: return SerializeRigidbody(ObservedRigidbody(*observed), packer);
        case kObservedTransform: return PackTransform(static_cast<Transform&>(*observed), packer);
        case kObservedAnimation: return SerializeAnimation(ObservedAnimation(*observed), packer);
        case kObservedScript: return SerializeMono(static_cast<DizoDadurized&>(*observed), packer, info);
        case kObservedNone: return false;
        case kObservedUnsupported: break;
    }
    ErrorStringObject(Format("Network View synchronization of  %s is not supported. Pack the state manually from a script.", GetName()),
                      GetInstanceID());
    return false;
}

// Expects the stream to stand just after the view ID, since none of the header that Pack writes is
// read here.
void NetworkView::Unpack(BitStream& stream, NetworkMessageInfo& info, int msgType)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    if (msgType == ID_STATE_INITIAL)
    {
        m_HasReceivedInitialState = true;
        // The sender packs an initial state without a baseline, so the receiver must drop its own
        // to decode it the same way.
        m_LastUnpackState.clear();
    }
    else if (delta && !m_HasReceivedInitialState)
    {
        ErrorStringObject(Format("Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                                 m_ViewID.ToString().c_str()),
                          GetInstanceID());
        // A delta cannot be decoded without its baseline, so the message is dropped before any of
        // it is read. Other modes accept updates without an initial state.
        return;
    }

    std::vector<uint8_t> newState;
    // Sized like the previous state: after a 12-byte state, the packer gets 12 zeroed bytes to
    // fill and the 12 old ones to compare with.
    if (delta)
        newState.assign(m_LastUnpackState.size(), 0);
    BitstreamPacker packer(stream, delta ? &newState : nullptr, delta && !m_LastUnpackState.empty() ? m_LastUnpackState.data() : nullptr,
                           delta ? (int)m_LastUnpackState.size() : 0, true);
    Orvel::Component* observed = GetObserved();
    switch (ClassifyObserved(observed))
    {
        case kObservedRigidbody: SerializeRigidbody(ObservedRigidbody(*observed), packer); break;
        case kObservedTransform: UnpackTransform(static_cast<Transform&>(*observed), packer); break;
        case kObservedAnimation: SerializeAnimation(ObservedAnimation(*observed), packer); break;
        case kObservedScript: SerializeMono(static_cast<DizoDadurized&>(*observed), packer, info); break;
        case kObservedNone:
            DebugStringToFile("Receiving state for an object whose network view exists but the observed object no longer exists", 0, __FILE__,
                              __LINE__, kLogModeLog, GetInstanceID());
            break;
        case kObservedUnsupported:
            ErrorStringObject("Network View synchronization error. Received packet but the observed class is not supported as a synchronization type",
                              GetInstanceID());
            break;
    }
    if (manager != nullptr && manager->GetDebugLevel() >= 2)
        manager->NetworkLog(this, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // The decoded state becomes the baseline for the next delta, matching the swap the sender
    // makes in Send.
    m_LastUnpackState.swap(newState);
}

namespace
{
void SetViewBit(std::vector<bool>& bits, unsigned index, bool value)
{
    // Growing fills the gap with false: setting index 5 in a vector of 2 gives 6 entries, with 2
    // to 4 false.
    if (index >= bits.size())
        bits.resize(index + 1, false);
    bits[index] = value;
}
}

void NetworkView::SetGroup(unsigned group)
{
    // A rejected group leaves the current one in place. The parameter is unsigned, so a negative
    // argument turns into a large number and is rejected too.
    if (group >= 32)
    {
        ErrorString("Groups must be between 0 and 31.");
        return;
    }
    m_Group = group;
}

void NetworkView::SetScope(unsigned initIndex, bool inScope)
{
    // Must be read before SetViewBit, which changes the size; it only selects the log text.
    const bool grows = initIndex >= m_Scope.size();
    SetViewBit(m_Scope, initIndex, inScope);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && manager->GetDebugLevel() >= 1)
        manager->NetworkInfo(this, grows ? "New scope index %d is now %s scope for %s" : "Scope index %d is now %s scope for %s", (int)initIndex,
                             inScope ? "in" : "out of", m_ViewID.ToString().c_str());
}
// An unknown index reads as out of scope here and nothing is stored, whereas CheckScope adds it as
// in scope and returns true.
bool NetworkView::GetScope(unsigned initIndex) const { return initIndex < m_Scope.size() && m_Scope[initIndex]; }

bool NetworkView::CheckScope(int initIndex)
{
    if (initIndex < 0)
        return false;
    if ((size_t)initIndex >= m_Scope.size())
    {
        SetScope((unsigned)initIndex, true);
        return true;
    }
    return m_Scope[(size_t)initIndex];
}

bool NetworkView::SetPlayerScope(int playerIndex, bool inScope)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    PlayerTable* player = manager != nullptr ? manager->GetPlayerEntry(playerIndex) : nullptr;
    // Translates the player index into the initIndex that the scope vector uses; -1 means the
    // player has none yet.
    if (player == nullptr || player->initIndex == -1)
    {
        ErrorString(Format("Player index %d not found when setting scope in network view %s", playerIndex, m_ViewID.ToString().c_str()));
        return false;
    }
    SetScope((unsigned)player->initIndex, inScope);
    return true;
}

void NetworkView::SetInitState(unsigned initIndex, bool sent)
{
    if (initIndex >= m_InitState.size())
    {
        // Clearing a flag beyond the end needs no storage, because GetInitState already reads
        // missing entries as false.
        if (sent)
            SetViewBit(m_InitState, initIndex, true);
        return;
    }
    m_InitState[initIndex] = sent;
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkInfo(this, "Initial state being sent to index %d", (int)initIndex);
}
bool NetworkView::GetInitState(unsigned initIndex) const { return initIndex < m_InitState.size() && m_InitState[initIndex]; }

void NetworkView::ClearInitStateAndOwner()
{
    // Swapping with an empty vector also releases the memory, which clear() need not do. Each
    // player then counts as uninitialized, so the next Send that reaches them carries a full
    // initial state. Scope is kept.
    std::vector<bool>().swap(m_InitState);
    m_OwnerAddress.binaryAddress = 0;
}

IMPLEMENT_OBJECT_CLASS(NetworkView, NetworkView)
IMPLEMENT_OBJECT_SERIALIZE(NetworkView)
