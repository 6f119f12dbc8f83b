#pragma once

#include <cstdint>

// The 16-byte (pointer, tag) word behind AtomicStack, AtomicQueue and AtomicList: the
// processor's 16-byte compare-exchange (lock cmpxchg16b, built with -mcx16).

typedef unsigned __int128 AtomicDoubleWord;

inline AtomicDoubleWord MakeAtomicDoubleWord(const void* pointer, uint64_t tag)
{
    return (AtomicDoubleWord)(uintptr_t)pointer | ((AtomicDoubleWord)tag << 64);
}

inline void* AtomicDoubleWordPointer(AtomicDoubleWord word)
{
    return (void*)(uintptr_t)(uint64_t)word;
}

inline uint64_t AtomicDoubleWordTag(AtomicDoubleWord word)
{
    return (uint64_t)(word >> 64);
}

/// Replaces the 16-byte word at pair (16-byte aligned: pointer first, then tag)
/// with (newPointer, newTag) when it holds (oldPointer, oldTag). A full barrier.
inline bool AtomicCompareExchangeDoubleWord(void* pair, const void* oldPointer, uint64_t oldTag,
                                            const void* newPointer, uint64_t newTag)
{
    return __sync_bool_compare_and_swap((AtomicDoubleWord*)pair, MakeAtomicDoubleWord(oldPointer, oldTag),
                                        MakeAtomicDoubleWord(newPointer, newTag));
}

/// Reads both halves of the word at pair in one atomic step (a compare-exchange
/// that writes back what it found).
inline AtomicDoubleWord AtomicLoadDoubleWord(void* pair)
{
    return __sync_val_compare_and_swap((AtomicDoubleWord*)pair, (AtomicDoubleWord)0, (AtomicDoubleWord)0);
}
