#pragma once

#include <cstdint>

#include "Runtime/Core/Misc/Sanitizers.h"
#include "Runtime/Core/Threads/AtomicDoubleWord.h"
#include "Runtime/Core/Threads/AtomicNode.h"

/// A tagged list of AtomicNodes on one 16-byte (head, tag) word. Unlike the
/// stack's, the tag is not advanced by additions: it is a version number set by
/// the owner, and additions succeed only while it holds a given value. The job
/// queue uses one as the state word of a job group.
class alignas(16) AtomicList
{
public:
    /// Head null, tag 0.
    void Init();

    uint64_t Tag() const
    {
#if ORVEL_THREAD_SANITIZER
        // ThreadSanitizer pairs atomics by address: read the whole word at the
        // exchange's address so that it sees the ordering the processor gives.
        return AtomicDoubleWordTag(AtomicLoadDoubleWord((void*)&m_Head));
#else
        return __atomic_load_n(&m_Tag, __ATOMIC_ACQUIRE);
#endif
    }
    AtomicNode* Peek() const { return __atomic_load_n(&m_Head, __ATOMIC_ACQUIRE); }
    /// The head, and through tag the tag, read together.
    AtomicNode* Load(uint64_t& tag);

    /// Links the chain first..last in front of the head while the tag equals
    /// tag; false as soon as the tag differs.
    bool Add(AtomicNode* first, AtomicNode* last, uint64_t tag);
    /// Sets (null, tag) whatever the list held; returns the previous head.
    AtomicNode* Touch(uint64_t tag);
    /// Stores (head, tag) plainly; only for a list its caller owns at that moment.
    void Reset(AtomicNode* head, uint64_t tag);
    /// Exchanges (head, tag) for (null, tag + 1); the head on success, null when
    /// the list no longer holds (head, tag).
    AtomicNode* Clear(AtomicNode* head, uint64_t tag);

    /// One processor pause, for spin loops.
    static void Relax() { __builtin_ia32_pause(); }

private:
    AtomicNode* m_Head;
    uint64_t m_Tag;
};
