#pragma once

#include <cstdint>

#include "Runtime/Core/Threads/AtomicNode.h"

/// A lock-free LIFO of AtomicNodes. The top pointer and a 64-bit tag form one
/// 16-byte word changed by a 16-byte compare-and-swap; the tag grows with every
/// successful push or pop, so a node popped and pushed back between a read and
/// the exchange is not mistaken for the old state. Popped nodes may be pushed
/// again at once but must not be freed while another thread may still read them.
///
/// A thread moving several nodes to another stack may hold this one meanwhile
/// (PopManyAndHold, Release): nodes stay where they are for everyone else until
/// the moved ones have arrived, so that nobody takes a node that lay below them
/// while they are out of reach. The tag's top bits record the hold: bit 63 is
/// set while the stack is held and bits 48-62 count the holds begun (wrapping);
/// the other bits count updates as above.
class alignas(16) AtomicStack
{
public:
    AtomicStack() : m_Top(nullptr), m_Tag(0) {}
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void Push(AtomicNode* node);
    /// Pushes a chain first..last already linked by their next pointers.
    void PushAll(AtomicNode* first, AtomicNode* last);
    /// The top node, or null when the stack is empty or held.
    AtomicNode* Pop();
    /// Takes the whole chain, top first, held or not; null when the stack is empty.
    AtomicNode* PopAll();
    /// Takes up to most nodes from the top in one exchange: the top, then each
    /// next node while accept(top, node, nodes taken so far, context) agrees
    /// (null accept: every node). Returns the top (null when empty or held)
    /// with the chain's last node and length; the last node's next pointer is
    /// stale. The walk may read nodes that other threads popped meanwhile (the
    /// exchange then fails and it starts again), so nodes of such a stack must
    /// stay allocated while it is in use, and accept must only read them.
    typedef bool (*AcceptNode)(const AtomicNode* top, const AtomicNode* node, unsigned taken, void* context);
    AtomicNode* PopMany(unsigned most, AtomicNode*& last, unsigned& count, AcceptNode accept = nullptr,
                        void* context = nullptr);
    /// As PopMany, but takes nothing (refused set) while the stack is held or
    /// when its hold stamp is no longer stamp (a hold began since stamp was
    /// read). Taking more than one node holds the stack until Release; taking
    /// one does not.
    AtomicNode* PopManyAndHold(unsigned most, AtomicNode*& last, unsigned& count, AcceptNode accept, void* context,
                               uint64_t stamp, bool& refused);
    /// As above, refused only while the stack is held.
    AtomicNode* PopManyAndHold(unsigned most, AtomicNode*& last, unsigned& count, AcceptNode accept, void* context,
                               bool& refused);
    /// Ends the hold of a PopManyAndHold that took more than one node.
    void Release();
    /// The hold bits of the tag: they change when a hold begins or ends.
    uint64_t HoldStamp() const { return __atomic_load_n(&m_Tag, __ATOMIC_ACQUIRE) & kHoldBits; }
    static bool IsHeldStamp(uint64_t stamp) { return (stamp & kHeldBit) != 0; }
    bool IsHeld() const { return IsHeldStamp(HoldStamp()); }
    bool IsEmpty() const { return __atomic_load_n(&m_Top, __ATOMIC_ACQUIRE) == nullptr; }

    /// The tag (update counter and hold bits); exposed for tests and diagnostics.
    uint64_t GetTag() const { return __atomic_load_n(&m_Tag, __ATOMIC_ACQUIRE); }

    static const uint64_t kHeldBit = 1ull << 63;
    static const uint64_t kHoldCountOne = 1ull << 48;
    static const uint64_t kHoldBits = ~(kHoldCountOne - 1);

private:
    AtomicNode* TakeFromTop(unsigned most, AtomicNode*& last, unsigned& count, AcceptNode accept, void* context,
                            const uint64_t* stamp, bool hold, bool& refused);

    AtomicNode* m_Top;
    uint64_t m_Tag;
};

/// Allocates a zeroed stack (label Thread, 16-byte aligned).
AtomicStack* CreateAtomicStack();
/// Frees the stack without touching its nodes.
void DestroyAtomicStack(AtomicStack* stack);
