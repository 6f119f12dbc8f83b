#pragma once

// Which state machine behaviours of a controller belong to which state: per
// (state or state machine id, layer) a range of entries of an index list,
// whose entries are positions in the controller's behaviour list.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/vector_map.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/SerializeVectorMap.h"

struct StateKey
{
    uint32_t m_StateID;
    int32_t m_LayerIndex;

    StateKey() : m_StateID(0), m_LayerIndex(-1) {}
    StateKey(uint32_t stateID, int32_t layerIndex) : m_StateID(stateID), m_LayerIndex(layerIndex) {}

    /// By state id (unsigned), then by layer (signed).
    bool operator<(const StateKey& other) const
    {
        if (m_StateID != other.m_StateID)
            return m_StateID < other.m_StateID;
        return m_LayerIndex < other.m_LayerIndex;
    }
    bool operator==(const StateKey& other) const
    {
        return m_StateID == other.m_StateID && m_LayerIndex == other.m_LayerIndex;
    }

    static const char* GetTypeString() { return "StateKey"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
};

struct StateRange
{
    uint32_t m_StartIndex;
    uint32_t m_Count;

    StateRange() : m_StartIndex(0), m_Count(0) {}
    StateRange(uint32_t startIndex, uint32_t count) : m_StartIndex(startIndex), m_Count(count) {}

    static const char* GetTypeString() { return "StateRange"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

struct StateMachineBehaviourVectorDescription
{
    typedef vector_map<StateKey, StateRange> StateMachineBehaviourRanges;

    StateMachineBehaviourRanges m_StateMachineBehaviourRanges;
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices{kMemDynamicArray};

    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges");
        transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
    }

    /// The range of the behaviours of a state (or of a state machine, by its
    /// selector's id) on a layer; { 0, 0 } when it has none. The stored pairs
    /// are searched in their stored order, which is ascending.
    StateRange GetRange(uint32_t stateID, int32_t layerIndex) const
    {
        const StateKey key(stateID, layerIndex);
        const auto& pairs = m_StateMachineBehaviourRanges;
        size_t lo = 0, hi = pairs.size();
        while (lo < hi)
        {
            const size_t mid = lo + (hi - lo) / 2;
            if ((pairs.begin() + mid)->first < key)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == pairs.size() || !((pairs.begin() + lo)->first == key))
            return StateRange();
        return (pairs.begin() + lo)->second;
    }

    /// Calls visit(index) for each behaviour index of the key's range that is
    /// inside the index list and below behaviourCount, in order.
    template<class Visit>
    void ForEachBehaviour(uint32_t stateID, int32_t layerIndex, uint32_t behaviourCount, Visit visit) const
    {
        const StateRange range = GetRange(stateID, layerIndex);
        const uint64_t end = (uint64_t)range.m_StartIndex + range.m_Count;
        for (uint64_t i = range.m_StartIndex; i < end && i < m_StateMachineBehaviourIndices.size(); ++i)
        {
            const uint32_t index = m_StateMachineBehaviourIndices[(size_t)i];
            if (index < behaviourCount)
                visit(index);
        }
    }
};
