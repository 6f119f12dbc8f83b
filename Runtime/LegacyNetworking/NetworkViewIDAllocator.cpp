/*
 * Hands out view ids from numbered batches: batch b starts at id b * m_BatchSize, so dividing an
 * id by the size gives its batch back. Fed batches queue up in the available list and are used
 * from the front, while the allocated and received lists let FindOwner name the player behind an
 * id. Peers need the same batch size for these numbers to agree.
 */
#include "Runtime/LegacyNetworking/NetworkViewIDAllocator.h"

void NetworkViewIDAllocator::Clear(int batchSize, int minimumViewIDs, int serverPlayer, int clientPlayer)
{
    m_AllocatedBatches.clear();
    m_ReceivedBatches.clear();
    m_AvailableBatches.clear();
    m_BatchSize = batchSize > 0 ? batchSize : 1;
    m_MinAvailableViewIDs = minimumViewIDs;
    m_ServerPlayer = serverPlayer;
    m_ClientPlayer = clientPlayer;
    m_RequestedBatches = 0;
}

int NetworkViewIDAllocator::AllocateBatch(int player)
{
    m_AllocatedBatches.push_back(player);
    return (int)m_AllocatedBatches.size() - 1;
}

void NetworkViewIDAllocator::FeedAvailableBatchOnServer(uint32_t batch)
{
    if (batch == 0)
    {
        // With size 50, batch 0 yields ids 1 to 49; with size 1 it would hold id 0 alone, so
        // nothing is added.
        if (m_BatchSize > 1)
            m_AvailableBatches.push_back(AvailableBatch{ 1u, (uint32_t)m_BatchSize - 1 });
        return;
    }
    m_AvailableBatches.push_back(AvailableBatch{ batch * (uint32_t)m_BatchSize, (uint32_t)m_BatchSize });
}

void NetworkViewIDAllocator::FeedAvailableBatchOnClient(uint32_t batch)
{
    m_ReceivedBatches.push_back(batch);
    m_AvailableBatches.push_back(AvailableBatch{ batch * (uint32_t)m_BatchSize, (uint32_t)m_BatchSize });
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    NetworkViewID id;
    if (m_AvailableBatches.empty())
        return id;
    AvailableBatch& front = m_AvailableBatches.front();
    id.SetAllocatedID(front.first);
    front.first++;
    front.count--;
    if (front.count == 0)
        m_AvailableBatches.erase(m_AvailableBatches.begin());
    return id;
}

int NetworkViewIDAllocator::ShouldRequestMoreBatches() const
{
    long long available = 0;
    for (const AvailableBatch& b : m_AvailableBatches)
        available += b.count;
    const long long total = available + (long long)m_RequestedBatches * m_BatchSize;
    if (total >= m_MinAvailableViewIDs)
        return 0;
    // Rounds the shortfall up to whole batches: with minimum 100 and size 50, a total of 49 gives
    // 50 / 50 + 1 = 2, and a total of 50 gives 49 / 50 + 1 = 1.
    return (int)((m_MinAvailableViewIDs - 1 - total) / m_BatchSize + 1);
}

int NetworkViewIDAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.m_Type == 1)
        return m_ServerPlayer;
    const uint32_t batch = id.m_ID / (uint32_t)m_BatchSize;
    if (m_ReceivedBatches.empty())
        return batch < m_AllocatedBatches.size() ? m_AllocatedBatches[batch] : -1;
    for (uint32_t received : m_ReceivedBatches)
        if (received == batch)
            return m_ClientPlayer;
    return m_ServerPlayer;
}
