#include "Runtime/LegacyNetworking/NetworkView.h"

#include "Runtime/Objects/ErrorReporting.h"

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

NetworkView::NetworkView()
{
    m_Node.view = this;
    m_AllNode.view = this;
}

NetworkView::~NetworkView()
{
    m_Node.RemoveFromList();
    m_AllNode.RemoveFromList();
}

void NetworkView::Send(const SystemAddress&, bool)
{
    ++m_SendCount;
}

void NetworkView::SendToAllButOwner()
{
    ++m_SendToAllButOwnerCount;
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
    m_OwnerAddress = UNASSIGNED_SYSTEM_ADDRESS;
}
