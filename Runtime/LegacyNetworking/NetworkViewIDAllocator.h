#pragma once
// The batches of allocated view ids: the server hands batch numbers to its
// players; each peer allocates ids from the batches it holds, front first.

#include <cstdint>
#include <vector>

#include "Runtime/LegacyNetworking/NetworkViewID.h"

class NetworkViewIDAllocator
{
public:
    struct AvailableBatch
    {
        uint32_t first;
        uint32_t count;
    };

    NetworkViewIDAllocator() { Clear(50, 100, 0, -1); }

    /// Empties every list and sets the batch size, minimum and players; nothing requested.
    void Clear(int batchSize, int minimumViewIDs, int serverPlayer, int clientPlayer);
    /// Records player as the owner of a new batch; returns its number.
    int AllocateBatch(int player);
    /// Makes a batch usable on the server (batch 0 starts at id 1: id 0 is the unassigned id).
    void FeedAvailableBatchOnServer(uint32_t batch);
    /// Records a batch received from the server and makes it usable.
    void FeedAvailableBatchOnClient(uint32_t batch);
    /// The next free id, or the unassigned id when none is left.
    NetworkViewID AllocateViewID();
    /// How many batches to obtain now to hold at least the minimum.
    int ShouldRequestMoreBatches() const;
    /// The player owning an id; -1 on a server for a batch it never handed out.
    int FindOwner(const NetworkViewID& id) const;

    int GetBatchSize() const { return m_BatchSize; }
    void SetMinAvailableViewIDs(int n) { m_MinAvailableViewIDs = n; }
    int GetMinAvailableViewIDs() const { return m_MinAvailableViewIDs; }
    void AddRequestedBatches(int n) { m_RequestedBatches += n; }
    int GetRequestedBatches() const { return m_RequestedBatches; }

    std::vector<int32_t> m_AllocatedBatches;
    std::vector<uint32_t> m_ReceivedBatches;
    std::vector<AvailableBatch> m_AvailableBatches;
    int32_t m_BatchSize = 50;
    int32_t m_MinAvailableViewIDs = 100;
    int32_t m_RequestedBatches = 0;
    int32_t m_ClientPlayer = -1;
    int32_t m_ServerPlayer = 0;
};
