#pragma once

// The instance-ID map: instance ID to live object, a sparsehash dense_hash_map
// with empty key -1 and deleted key -2 whose buckets are allocated under label
// STL (each large table made resident at once). Include only where the map is
// walked or benchmarked.

#include <emmintrin.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <sparsehash/dense_hash_map>
#include <utility>
#include <vector>

#include "Runtime/Core/Allocator/PagePopulation.h"
#include "Runtime/Core/Allocator/STLAllocator.h"

class Object;

/// Robert Jenkins' 32-bit integer hash of an instance ID.
struct InstanceIDHashFunctor
{
    size_t operator()(int instanceID) const
    {
        uint32_t a = (uint32_t)instanceID;
        a = (a + 0x7ed55d16) + (a << 12);
        a = (a ^ 0xc761c23c) ^ (a >> 19);
        a = (a + 0x165667b1) + (a << 5);
        a = (a + 0xd3a2646c) ^ (a << 9);
        a = (a + 0xfd7046c5) + (a << 3);
        a = (a ^ 0xb55a4f09) ^ (a >> 16);
        return a;
    }
};

/// The allocator of the map's buckets, under label STL like the engine's other
/// containers. The map fills every bucket of a table it allocates (with the empty
/// key) before it places a single entry, so a large table is made resident in one
/// call rather than by one page fault per page of the fill.
template<class T>
class InstanceIDBucketAllocator : public stl_allocator<T, kMemSTL, 16>
{
    typedef stl_allocator<T, kMemSTL, 16> Base;

public:
    template<class U> struct rebind { typedef InstanceIDBucketAllocator<U> other; };

    InstanceIDBucketAllocator() noexcept {}
    template<class U> InstanceIDBucketAllocator(const InstanceIDBucketAllocator<U>&) noexcept {}

    T* allocate(size_t n, const void* hint = nullptr)
    {
        T* p = Base::allocate(n, hint);
        if (p != nullptr && n * sizeof(T) >= kPopulatedTableBytes)
            PopulateForWrite(p, n * sizeof(T));
        return p;
    }

    template<class U> bool operator==(const InstanceIDBucketAllocator<U>&) const noexcept { return true; }
    template<class U> bool operator!=(const InstanceIDBucketAllocator<U>&) const noexcept { return false; }

private:
    static constexpr size_t kPopulatedTableBytes = 64 * 1024;
};

typedef google::dense_hash_map<int, Object*, InstanceIDHashFunctor, std::equal_to<int>,
                               InstanceIDBucketAllocator<std::pair<const int, Object*> > >
    InstanceIdToObjectPtrHashMapBase;

class InstanceIdToObjectPtrHashMap : public InstanceIdToObjectPtrHashMapBase
{
public:
    static constexpr int kEmptyKey = -1;
    static constexpr int kDeletedKey = -2;
    static constexpr size_t kInitialBucketCount = 131072;

    /// kInitialBucketCount buckets, so that loading large scenes does not rehash.
    /// The table keeps at most half of its buckets filled, so it is sized for
    /// just under half as many items. It never shrinks by itself: the table's
    /// own habit is to halve at the first insert after erasures once less than
    /// a fifth is filled, which took the map down to a few thousand buckets
    /// as soon as the first scene's load had destroyed anything, and a game
    /// that then made many objects paid for every growth back (each a new
    /// table filled with empty buckets and every entry moved). A map grown
    /// past its first size is made smaller by Object::CompactIDMap.
    InstanceIdToObjectPtrHashMap() : InstanceIdToObjectPtrHashMapBase(kInitialBucketCount / 2 - 1)
    {
        min_load_factor(kShrinkBelow);
        set_empty_key(kEmptyKey);
        set_deleted_key(kDeletedKey);
        ClearGroupSummary();
    }

    // A copy's table is laid out anew: its entries may sit in other buckets.
    InstanceIdToObjectPtrHashMap(const InstanceIdToObjectPtrHashMap&) = delete;
    InstanceIdToObjectPtrHashMap& operator=(const InstanceIdToObjectPtrHashMap&) = delete;

    /// The filled share below which the table would halve: none.
    static constexpr float kShrinkBelow = 0.0f;

    ~InstanceIdToObjectPtrHashMap() { NoteRemoval(); }

    /// The map's two reserved keys can name no object.
    static bool IsReservedKey(int instanceID) { return instanceID == kEmptyKey || instanceID == kDeletedKey; }

    /// How many times entries have left an instance-ID map (erased, cleared or
    /// swapped away), counted over every map of the process: while the count
    /// stays where it was, an object found for an ID is still the object the
    /// map holds for it, and whoever kept the pointer need not look it up again.
    static uint64_t RemovalCount() { return s_Removals.load(std::memory_order_relaxed); }

    /// Enters entry unless its key is held already (hides the base's inserts),
    /// noting the group of eight buckets it lands in.
    __attribute__((always_inline)) std::pair<iterator, bool> insert(const value_type& entry)
    {
        std::pair<iterator, bool> result = InstanceIdToObjectPtrHashMapBase::insert(entry);
        if (result.second && m_SummarisedTable != nullptr)
            NoteInsert(result.first.pos);
        return result;
    }

    // The base's ways of taking entries out, each counted (they hide the base's own).
    size_type erase(const key_type& key)
    {
        NoteRemoval();
        const size_type erased = InstanceIdToObjectPtrHashMapBase::erase(key);
        m_SummarisedEntries -= erased;
        return erased;
    }
    void erase(iterator it)
    {
        NoteRemoval();
        const size_type before = size();
        InstanceIdToObjectPtrHashMapBase::erase(it);
        m_SummarisedEntries -= before - size();
    }
    void erase(iterator first, iterator last)
    {
        NoteRemoval();
        const size_type before = size();
        InstanceIdToObjectPtrHashMapBase::erase(first, last);
        m_SummarisedEntries -= before - size();
    }
    void clear()
    {
        NoteRemoval();
        InstanceIdToObjectPtrHashMapBase::clear();
        ClearGroupSummary();
    }
    void clear_no_resize()
    {
        NoteRemoval();
        InstanceIdToObjectPtrHashMapBase::clear_no_resize();
        ClearGroupSummary();
    }
    void swap(InstanceIdToObjectPtrHashMap& other)
    {
        NoteRemoval();
        InstanceIdToObjectPtrHashMapBase::swap(other);
        m_OccupiedGroups.swap(other.m_OccupiedGroups);
        std::swap(m_SummarisedTable, other.m_SummarisedTable);
        std::swap(m_SummarisedBuckets, other.m_SummarisedBuckets);
        std::swap(m_SummarisedEntries, other.m_SummarisedEntries);
    }
    /// Lays the table out anew (hides the base's): no group summary afterwards.
    void resize(size_type entries)
    {
        InstanceIdToObjectPtrHashMapBase::resize(entries);
        m_SummarisedTable = nullptr;
    }
    void rehash(size_type entries) { resize(entries); }

    /// Buckets in a group of the summary: a group is the eight buckets from a
    /// multiple of eight on, two cache lines.
    static constexpr size_t kGroupBuckets = 8;

    /// One bit per group of buckets, 64 groups a word, group g in bit g % 64 of
    /// word g / 64: clear when every bucket of the group is empty or erased, set
    /// when one may hold an entry (an entry's group is set as it is entered and
    /// stays set after its erasure). Null when the summary does not describe the
    /// table: it was laid out anew since (grown, copied, resized), or entries
    /// came in by a way other than insert. A walk then reads every bucket. In a
    /// small scene most of the table is empty, and a walk that skips the clear
    /// groups reads a few kilobytes of summary and the groups in use instead of
    /// the whole table (2 MiB at its first size).
    const uint64_t* OccupiedGroups() const
    {
        if (m_SummarisedTable == nullptr || m_SummarisedTable != Table() || m_SummarisedBuckets != bucket_count() ||
            m_SummarisedEntries != size())
            return nullptr;
        return m_OccupiedGroups.data();
    }

    /// Starts loading the bucket that a look-up of instanceID reads first,
    /// without waiting for it (the table's first probe: hash & (buckets - 1)).
    /// The map's buckets are far apart in memory for IDs next to each other.
    void PrefetchLookUp(int instanceID) const
    {
        const size_t bucket = InstanceIDHashFunctor()(instanceID) & (bucket_count() - 1);
        const void* first = &*begin(bucket);
        __builtin_prefetch(first);
        // A function whose only effect is a prefetch is taken by the optimiser
        // for one without any, and calls to it are dropped: the empty volatile
        // statement, which is said to read the address, keeps them.
        __asm__ __volatile__("" : : "r"(first));
    }

private:
    const value_type* Table() const { return bucket_count() != 0 ? &*begin(0) : nullptr; }

    /// Every bucket is empty: no group holds an entry. Only a table of whole
    /// words of groups is summarised (the map's are powers of two from 131,072).
    void ClearGroupSummary()
    {
        const size_t buckets = bucket_count();
        m_SummarisedTable = nullptr;
        m_SummarisedEntries = 0;
        if (buckets == 0 || buckets % (kGroupBuckets * 64) != 0 || size() != 0)
            return;
        m_OccupiedGroups.assign(buckets / (kGroupBuckets * 64), 0);
        m_SummarisedTable = Table();
        m_SummarisedBuckets = buckets;
    }

    __attribute__((always_inline)) void NoteInsert(const value_type* bucket)
    {
        // An insert that laid the table out anew (it grew, or dropped its erased
        // buckets) moved every entry into a new table, which lay elsewhere while
        // the old one was still held: the summary no longer describes it. (An
        // entry that came in another way leaves the map holding more entries
        // than the summary counts, for good: OccupiedGroups sees that.)
        const size_t index = ((uintptr_t)bucket - (uintptr_t)m_SummarisedTable) / sizeof(value_type);
        if (__builtin_expect(index >= m_SummarisedBuckets, 0))
        {
            m_SummarisedTable = nullptr;
            return;
        }
        ++m_SummarisedEntries;
        const size_t group = index / kGroupBuckets;
        m_OccupiedGroups[group / 64] |= uint64_t(1) << (group % 64);
    }

    std::vector<uint64_t, stl_allocator<uint64_t, kMemSTL, 16> > m_OccupiedGroups;
    const value_type* m_SummarisedTable = nullptr;
    size_t m_SummarisedBuckets = 0;
    size_t m_SummarisedEntries = 0;

    // Entries leave a map only where it is changed, which its users do one at
    // a time (the main thread, or under the creation lock): a plain increment
    // does, without the locked add that would cost every destruction.
    static void NoteRemoval()
    {
        s_Removals.store(s_Removals.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    static inline std::atomic<uint64_t> s_Removals{0};
};

/// Whether the eight buckets from buckets[0] on all hold a reserved key (-1
/// or -2: the keys whose bits are all set but perhaps the lowest).
inline bool AllEightReserved(const InstanceIdToObjectPtrHashMap::value_type* buckets)
{
    static_assert(sizeof(InstanceIdToObjectPtrHashMap::value_type) == 16, "a bucket is a key and a pointer");
    const __m128i* words = reinterpret_cast<const __m128i*>(buckets);
    // The keys of four buckets side by side: the first 32 bits of each.
    auto keysOfFour = [](const __m128i* four) {
        const __m128i firstTwo = _mm_unpacklo_epi32(_mm_loadu_si128(four), _mm_loadu_si128(four + 1));
        const __m128i lastTwo = _mm_unpacklo_epi32(_mm_loadu_si128(four + 2), _mm_loadu_si128(four + 3));
        return _mm_unpacklo_epi64(firstTwo, lastTwo);
    };
    const __m128i lowest = _mm_set1_epi32(1);
    const __m128i both = _mm_and_si128(_mm_or_si128(keysOfFour(words), lowest), _mm_or_si128(keysOfFour(words + 4), lowest));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(both, _mm_set1_epi32(-1))) == 0xFFFF;
}

/// Calls visit(instanceID, object) for every entry in buckets [first, last) of
/// map that holds an object, in bucket order (the map's own), until visit
/// returns false; false when it stopped. The order is the IDs' hash order, so
/// each object read is a cache miss of its own: the buckets are read in runs
/// of kRun, whose objects are all asked for before the first is visited, so
/// that the misses overlap, and an empty bucket (most of them in a small
/// scene) costs only the test of its key. Ranges of one map may be walked on
/// several threads at once while nothing changes the map.
template<class Visit>
bool ForEachMappedObjectInBuckets(const InstanceIdToObjectPtrHashMap& map, size_t first, size_t last, Visit visit)
{
    const size_t kRun = 64;
    if (last > map.bucket_count())
        last = map.bucket_count();
    if (first >= last)
        return true;
    // The buckets lie in one array; an empty or deleted one holds a reserved key.
    const InstanceIdToObjectPtrHashMap::value_type* buckets = &*map.begin(0);
    // The groups that hold no entry are passed over without reading them.
    const uint64_t* occupied = map.OccupiedGroups();
    static_assert(InstanceIdToObjectPtrHashMap::kGroupBuckets == 8 && kRun == 64, "a run is a byte of the summary");
    for (size_t runStart = first; runStart < last; runStart += kRun)
    {
        const size_t runEnd = last - runStart < kRun ? last : runStart + kRun;
        if (occupied != nullptr && runStart % kRun == 0 && runEnd == runStart + kRun &&
            ((occupied[runStart / 512] >> (runStart / 8 % 64)) & 0xFF) == 0)
            continue;
        const InstanceIdToObjectPtrHashMap::value_type* held[kRun];
        size_t count = 0;
        for (size_t group = runStart; group < runEnd; group += 8)
        {
            // Eight reserved keys in a row are passed over at once.
            const size_t groupEnd = runEnd - group < 8 ? runEnd : group + 8;
            if (groupEnd == group + 8 && occupied != nullptr && group % 8 == 0 &&
                ((occupied[group / 512] >> (group / 8 % 64)) & 1) == 0)
                continue;
            if (groupEnd == group + 8 && AllEightReserved(buckets + group))
                continue;
            for (size_t i = group; i < groupEnd; ++i)
            {
                const InstanceIdToObjectPtrHashMap::value_type& bucket = buckets[i];
                if (InstanceIdToObjectPtrHashMap::IsReservedKey(bucket.first) || bucket.second == nullptr)
                    continue;
                __builtin_prefetch(bucket.second);
                held[count++] = &bucket;
            }
        }
        for (size_t i = 0; i < count; ++i)
        {
            if (!visit(held[i]->first, held[i]->second))
                return false;
        }
    }
    return true;
}

/// The same over every bucket.
template<class Visit>
bool ForEachMappedObject(const InstanceIdToObjectPtrHashMap& map, Visit visit)
{
    return ForEachMappedObjectInBuckets(map, 0, map.bucket_count(), visit);
}
