#include "Runtime/LegacyNetworking/NetworkView.h"

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkViewRPC.h"
#include "Runtime/LegacyNetworking/NetworkViewSerializers.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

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
    while (first != nullptr)
        first->RemoveFromList();
}

NetworkView::NetworkView(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_StateSynchronization(kReliableDeltaCompressed)
{
    m_OwnerAddress.binaryAddress = 0;
    m_Node.view = this;
    m_AllNode.view = this;
}

NetworkView::~NetworkView()
{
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
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", (TransferMetaFlags)16);
}

void NetworkView::Reset()
{
    Super::Reset();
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
        m_Scope.assign((size_t)manager->GetInitIndexSize(), true);
    }
    m_ViewID = id;
}

void NetworkView::SetupSceneViewID()
{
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

void NetworkView::Send(const SystemAddress&, bool)
{
    ++m_SendCount;
}

void NetworkView::SendToAllButOwner()
{
    ++m_SendToAllButOwnerCount;
}

bool NetworkView::Pack(BitStream& stream, std::vector<uint8_t>* newState, uint8_t* prevState, int& prevSize, int msgType)
{
    Orvel::Component* observed = GetObserved();
    NetworkManager* manager = GetNetworkManagerPtr();
    stream.Reset();
    if (manager != nullptr && manager->GetUseProxy() && manager->IsClient())
        stream.Write((unsigned char)133);
    stream.Write((unsigned char)27);
    stream.Write((RakNetTime)(manager != nullptr ? manager->GetTimestamp() : 0));
    stream.Write((unsigned char)msgType);
    m_ViewID.Write(stream);
    if (observed == nullptr)
        return false;
    BitstreamPacker packer(stream, newState, prevState, prevSize, false);
    // Rigid bodies, animations and scripts are tested for before and after the
    // transform; their serializers are not in the tree yet, so they pack nothing.
    if (observed->IsDerivedFrom(54))
        return false;
    if (observed->IsDerivedFrom(4))
        return PackTransform(static_cast<Transform&>(*observed), packer);
    if (observed->IsDerivedFrom(111) || observed->IsDerivedFrom(114))
        return false;
    ErrorStringObject(Format("Network View synchronization of  %s is not supported. Pack the state manually from a script.", GetName()),
                      GetInstanceID());
    return false;
}

void NetworkView::Unpack(BitStream&, NetworkMessageInfo& info, int)
{
    ++m_UnpackCount;
    m_LastInfo = info;
}

namespace
{
void SetViewBit(std::vector<bool>& bits, unsigned index, bool value)
{
    if (index >= bits.size())
        bits.resize(index + 1, false);
    bits[index] = value;
}
}

void NetworkView::SetGroup(unsigned group)
{
    if (group >= 32)
    {
        ErrorString("Groups must be between 0 and 31.");
        return;
    }
    m_Group = group;
}

void NetworkView::SetScope(unsigned initIndex, bool inScope) { SetViewBit(m_Scope, initIndex, inScope); }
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
    if (initIndex >= m_InitState.size() && !sent)
        return;
    SetViewBit(m_InitState, initIndex, sent);
}
bool NetworkView::GetInitState(unsigned initIndex) const { return initIndex < m_InitState.size() && m_InitState[initIndex]; }

void NetworkView::ClearInitStateAndOwner()
{
    std::vector<bool>().swap(m_InitState);
    m_OwnerAddress.binaryAddress = 0;
}

IMPLEMENT_OBJECT_CLASS(NetworkView, NetworkView)
IMPLEMENT_OBJECT_SERIALIZE(NetworkView)
