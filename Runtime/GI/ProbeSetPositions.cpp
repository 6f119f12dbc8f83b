/*
 * Holds probe positions as four-float vectors and moves them to and from a stream as a 32-bit
 * count followed by the raw array. Loading replaces the contents in bounded steps, saving writes
 * the same layout back, and the hash covers the same bytes that are saved.
 */
#include "Runtime/GI/ProbeSetPositions.h"

#include "Runtime/Core/Hash/SpookyV2.h"
#include "Runtime/GI/GIReadSteps.h"
#include "Runtime/Math/Vector3.h"

#include <new>

static const char* const kProbeSetPositionsDescription = "ProbeSetPositions";

// The array must hold at least count points. The fourth component is set to 0 because saving and
// hashing take in all four floats.
ProbeSetPositions::ProbeSetPositions(uint32_t count, const Vector3f* points) : m_Positions(kMemDynamicArray)
{
    m_Positions.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
        m_Positions[i] = Geo::v128{ points[i].x, points[i].y, points[i].z, 0.0f };
}

ProbeSetPositions* ProbeSetPositions::Create()
{
    void* memory = Geo::AlignedMalloc(sizeof(ProbeSetPositions), 8, kProbeSetPositionsDescription);
    return memory != nullptr ? new (memory) ProbeSetPositions() : nullptr;
}

void ProbeSetPositions::Release(ProbeSetPositions* positions)
{
    if (positions == nullptr)
        return;
    positions->~ProbeSetPositions();
    Geo::AlignedFree(positions, kProbeSetPositionsDescription);
}

// A failed count read leaves the old positions untouched. After that they are discarded, and a
// later failure keeps only the steps read in full. A count of 0 succeeds with an empty array.
bool ProbeSetPositions::Load(Geo::IGeoStream& stream)
{
    uint32_t count = 0;
    if (stream.Read(&count, 4, 1) != 1)
        return false;
    // Grown step by step, each step to exactly what it holds, so that the
    // capacity ends at the count and a count the file cannot back costs only
    // what the file held.
    m_Positions.clear_dealloc();
    const uint64_t stepItems = GIReadSteps::kStepBytes / sizeof(Geo::v128);
    uint64_t done = 0;
    while (done < count)
    {
        // The last step takes only the remainder: if a step held 4 items, a count of 10 would be
        // read as 4, 4 and 2.
        const uint64_t items = count - done < stepItems ? count - done : stepItems;
        m_Positions.reserve((size_t)(done + items));
        m_Positions.resize_uninitialized((size_t)(done + items));
        if (m_Positions.size() != done + items)
            return false;
        if (stream.Read(m_Positions.data() + done, sizeof(Geo::v128), items) != items)
        {
            // Cuts off the tail that was grown but not completely read, so no uninitialised
            // positions remain.
            m_Positions.resize_uninitialized((size_t)done);
            return false;
        }
        done += items;
    }
    return true;
}

bool ProbeSetPositions::Save(Geo::IGeoStream& stream) const
{
    const uint32_t count = (uint32_t)m_Positions.size();
    if (stream.Write(&count, 4, 1) != 1)
        return false;
    // An empty set is just its count, with no array write.
    if (count == 0)
        return true;
    return stream.Write(m_Positions.data(), sizeof(Geo::v128), count) == count;
}

Hash128 ProbeSetPositions::GetHash() const
{
    // SpookyHash reads these words as seeds and then overwrites them with the result, so they must
    // start at 0 for a repeatable hash.
    uint64_t words[2] = { 0, 0 };
    SpookyHash::Hash128(m_Positions.data(), m_Positions.size() * sizeof(Geo::v128), &words[0], &words[1]);
    Hash128 hash;
    hash.hashData.u64[0] = words[0];
    hash.hashData.u64[1] = words[1];
    return hash;
}
