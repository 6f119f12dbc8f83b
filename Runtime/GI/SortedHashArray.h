#pragma once
// Sets of records that carry a 128-bit content hash: sorted and freed of
// duplicate hashes on the first read after a change, with one combined hash of
// the whole content, and the comparison of two such sets into what to add and
// what to remove.

#include <algorithm>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Hash/SpookyV2.h"
#include "Runtime/Lighting/LightProbes.h"

// One GI system the solver holds: the hash its data was loaded under and the
// solver object's GUID as a hash.
struct LoadedSystemData
{
    Hash128 hash;
    Hash128 guid;
};

struct LoadedProbeSetData
{
    Hash128 hash;
    Hash128 guid;
};

struct LoadedCubeMapData
{
    Hash128 hash;
    Hash128 guid;
    int32_t id = 0;
};

// A wanted cube map: its data hash and the identifier callers look it up by.
struct CubeMapHash
{
    Hash128 hash;
    int32_t id = 0;
};

// A light that feeds the solver: its content hash and the component's instance ID.
struct LightData
{
    Hash128 hash;
    int32_t instanceID = 0;
};

template <typename T>
struct DefaultHashFunctor
{
    const Hash128& operator()(const T& record) const { return record.hash; }
};

template <>
struct DefaultHashFunctor<Hash128>
{
    const Hash128& operator()(const Hash128& hash) const { return hash; }
};

template <typename T, typename HashFunctor = DefaultHashFunctor<T> >
struct SortByHashPred
{
    bool operator()(const T& a, const T& b) const { return Hash128Less()(HashFunctor()(a), HashFunctor()(b)); }
};

inline bool Hash128Equal(const Hash128& a, const Hash128& b)
{
    return a.hashData.u64[0] == b.hashData.u64[0] && a.hashData.u64[1] == b.hashData.u64[1];
}

template <typename T, typename HashFunctor = DefaultHashFunctor<T> >
class SortedHashArray
{
public:
    typedef const T* const_iterator;

    explicit SortedHashArray(MemLabel label = kMemDefault)
        : m_Data(label), m_NeedsSort(false), m_CombinedHashDirty(false) {}

    // Appends without sorting; a duplicate hash disappears at the next read.
    void push_back(const T& record)
    {
        m_Data.push_back(record);
        SetDirty();
    }

    // Frees the memory and empties the set.
    void clear_dealloc()
    {
        m_Data.clear_dealloc();
        SetDirty();
    }

    void SetDirty()
    {
        m_NeedsSort = true;
        m_CombinedHashDirty = true;
    }

    void sort() const
    {
        if (!m_NeedsSort)
            return;
        if (m_Data.size() >= 2)
        {
            T* first = const_cast<T*>(m_Data.begin());
            T* last = const_cast<T*>(m_Data.end());
            std::sort(first, last, SortByHashPred<T, HashFunctor>());
            T* kept = std::unique(first, last, [](const T& a, const T& b) { return Hash128Equal(HashFunctor()(a), HashFunctor()(b)); });
            const_cast<dynamic_array<T, 8>&>(m_Data).resize_uninitialized(kept - first);
        }
        m_NeedsSort = false;
    }

    const_iterator begin() const
    {
        sort();
        return m_Data.begin();
    }
    const_iterator end() const
    {
        sort();
        return m_Data.end();
    }
    size_t size() const
    {
        sort();
        return m_Data.size();
    }
    bool empty() const { return size() == 0; }
    const T& operator[](size_t i) const
    {
        sort();
        return m_Data[i];
    }

    // The record with the hash, or null.
    const T* find(const Hash128& key) const
    {
        const T* it = lower_bound(key);
        return it != m_Data.end() && Hash128Equal(HashFunctor()(*it), key) ? it : nullptr;
    }

    void remove(const Hash128& key)
    {
        const T* found = find(key);
        if (found == nullptr)
            return;
        T* slot = const_cast<T*>(found);
        *slot = m_Data.back();
        m_Data.pop_back();
        SetDirty();
    }

    const Hash128& GetCombinedHash() const
    {
        if (!m_CombinedHashDirty)
            return m_CombinedHash;
        uint64_t words[2] = { 0, 0 };
        for (const T& record : *this)
            SpookyHash::Hash128(HashFunctor()(record).hashData.bytes, 16, &words[0], &words[1]);
        m_CombinedHash.hashData.u64[0] = words[0];
        m_CombinedHash.hashData.u64[1] = words[1];
        m_CombinedHashDirty = false;
        return m_CombinedHash;
    }

    // The raw records, for tests and callers that append several at once.
    const dynamic_array<T, 8>& GetData() const { return m_Data; }
    bool NeedsSort() const { return m_NeedsSort; }
    bool CombinedHashDirty() const { return m_CombinedHashDirty; }

private:
    const T* lower_bound(const Hash128& key) const
    {
        sort();
        return std::lower_bound(m_Data.begin(), m_Data.end(), key,
                                [](const T& record, const Hash128& k) { return Hash128Less()(HashFunctor()(record), k); });
    }

    HashFunctor m_Functor;
    dynamic_array<T, 8> m_Data;
    mutable bool m_NeedsSort;
    mutable Hash128 m_CombinedHash;
    mutable bool m_CombinedHashDirty;
};

template <typename TAdd, typename TRemove>
struct JobArray
{
    explicit JobArray(MemLabel label = kMemTempAlloc) : m_Add(label), m_Remove(label) {}
    dynamic_array<TAdd> m_Add;
    dynamic_array<TRemove> m_Remove;
};

// Writes the wanted records the present set lacks into m_Add and the present
// records no longer wanted into m_Remove, both in ascending hash order, and
// answers how many changes there are. Equal combined hashes answer 0 at once.
template <typename TPresent, typename TWanted>
int CompareHashes(const SortedHashArray<TPresent>& present, const SortedHashArray<TWanted>& wanted,
                  JobArray<TWanted, TPresent>& changes)
{
    if (Hash128Equal(present.GetCombinedHash(), wanted.GetCombinedHash()))
        return 0;
    DefaultHashFunctor<TPresent> presentHash;
    DefaultHashFunctor<TWanted> wantedHash;
    const TPresent* p = present.begin();
    const TPresent* pEnd = present.end();
    const TWanted* w = wanted.begin();
    const TWanted* wEnd = wanted.end();
    Hash128Less less;
    while (p != pEnd && w != wEnd)
    {
        if (less(wantedHash(*w), presentHash(*p)))
            changes.m_Add.push_back(*w++);
        else if (less(presentHash(*p), wantedHash(*w)))
            changes.m_Remove.push_back(*p++);
        else
        {
            ++p;
            ++w;
        }
    }
    for (; w != wEnd; ++w)
        changes.m_Add.push_back(*w);
    for (; p != pEnd; ++p)
        changes.m_Remove.push_back(*p);
    return (int)(changes.m_Add.size() + changes.m_Remove.size());
}

typedef SortedHashArray<Hash128> HashArray;
typedef SortedHashArray<LoadedSystemData> LoadedSystemArray;
typedef SortedHashArray<LoadedProbeSetData> LoadedProbeSetArray;
typedef SortedHashArray<LoadedCubeMapData> LoadedCubeMapArray;
typedef SortedHashArray<CubeMapHash> CubeMapHashArray;
typedef SortedHashArray<LightData> LightDataArray;
typedef JobArray<Hash128, LoadedSystemData> SystemChanges;
typedef JobArray<Hash128, LoadedProbeSetData> ProbeSetChanges;
typedef JobArray<CubeMapHash, LoadedCubeMapData> CubeMapChanges;
typedef JobArray<LightData, LightData> LightChanges;
typedef JobArray<Hash128, Hash128> HashChanges;
typedef JobArray<Hash128, CubeMapHash> CubeMapHashChanges;
