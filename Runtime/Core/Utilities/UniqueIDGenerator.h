#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>

/// A 32-bit ID: bits 0-23 a slot index, bits 24-31 the slot's reuse counter
/// (version) when the ID was made. 0 is never a live ID.
typedef uint32_t UniqueSmallID;

/// Hands out small IDs whose slots are reused, with a version that tells a
/// stale ID from a live one. One thread at a time.
class UniqueIDGenerator
{
public:
    explicit UniqueIDGenerator(MemLabelIdentifier label);

    /// A live ID: a free slot (the most recently freed first) or a new one;
    /// its version is one more than the slot's last. 0 when no memory is left.
    UniqueSmallID CreateID();
    /// Like CreateID, returning only the slot index.
    uint32_t CreatePureIndex() { return CreateID() & kIndexMask; }

    /// Frees the ID's slot for reuse. An ID that is not live is refused
    /// (an assertion in debug builds) and the generator stays unchanged.
    void DestroyID(UniqueSmallID id);
    /// Frees a live slot by index; a slot that is not live is refused as by DestroyID.
    void DestroyPureIndex(uint32_t index);
    /// Frees every live slot in ascending order, so the highest is reused first.
    void DestroyAllIndices();

    /// Whether the ID is live.
    bool Exists(UniqueSmallID id) const;

    /// Frees the entries; the generator is not used afterwards.
    void Cleanup();

private:
    enum : uint32_t
    {
        kIndexMask = 0x00FFFFFFu,
        kVersionShift = 24,
        kReservedEntry = 0x00FFFFFFu // slot 0; equal to no ID
    };

    bool IsLiveIndex(uint32_t index) const;
    void FreeSlot(uint32_t index);

    dynamic_array<uint32_t, 4> m_Entries;
    uint32_t m_FreeHead;
};
