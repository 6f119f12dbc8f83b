#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Threads/AtomicNode.h"

/// A lock-free LIFO of AtomicNodes. The top pointer and a 64-bit tag form one
/// 16-byte word changed by a 16-byte compare-and-swap; the tag grows with every
/// successful push or pop, so a node popped and pushed back between a read and
/// the exchange is not mistaken for the old state. Popped nodes may be pushed
/// again at once but must not be freed while another thread may still read them.
///
/// A thread moving several nodes to another stack holds this one meanwhile
/// (PopManyAndHold, then Release once they have arrived). A thread that must
/// not take a node that lay below nodes on their way elsewhere takes with
/// PopUnlessHeld: it refuses while a hold lasts, and when one began since the
/// hold stamp that thread read before it looked elsewhere. Every other take
/// ignores holds. The tag's top byte counts the holds under way and bits 40-55
/// the holds begun (wrapping); bits 0-39 count the updates.
class alignas(16) AtomicStack
{
public:
    AtomicStack() : m_Top(nullptr), m_Tag(0) {}
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void Push(AtomicNode* node);
    /// Pushes a chain first..last already linked by their next pointers.
    void PushAll(AtomicNode* first, AtomicNode* last);
    /// The top node, or null when the stack is empty.
    AtomicNode* Pop();
    /// Takes the whole chain, top first; null when the stack is empty.
    AtomicNode* PopAll();
    /// Takes up to most nodes from the top in one exchange: the top, then each
    /// next node while accept(top, node, nodes taken so far, context) agrees
    /// (null accept: every node). Returns the top (null when empty) with the
    /// chain's last node and length; the last node's next pointer is stale.
    /// The walk may read nodes that other threads popped meanwhile (the
    /// exchange then fails and it starts again), so nodes of such a stack must
    /// stay allocated while it is in use, and accept must only read them.
    typedef bool (*AcceptNode)(const AtomicNode* top, const AtomicNode* node, unsigned taken, void* context);
    AtomicNode* PopMany(unsigned most, AtomicNode*& last, unsigned& count, AcceptNode accept = nullptr,
                        void* context = nullptr);
    /// As PopMany; taking more than one node begins a hold, which Release ends.
    AtomicNode* PopManyAndHold(unsigned most, AtomicNode*& last, unsigned& count, AcceptNode accept, void* context);
    /// For stacks whose nodes record how far the chain they were pushed in goes
    /// on below them: gives the last node of the run to take from top (at most
    /// most nodes) and its length. Reads only, as accept does (see PopMany).
    typedef const AtomicNode* (*FindRun)(const AtomicNode* top, unsigned most, unsigned& count, void* context);
    /// As PopManyAndHold, taking the run findRun gives instead of walking and
    /// asking node by node.
    AtomicNode* PopRunAndHold(unsigned most, AtomicNode*& last, unsigned& count, FindRun findRun, void* context);
    /// Ends a hold that PopManyAndHold or PopRunAndHold began.
    void Release();
    /// The top node, or null (refused set) while a hold lasts or when one began
    /// since stamp (HoldStamp) was read; null, not refused, when the stack is empty.
    AtomicNode* PopUnlessHeld(uint64_t stamp, bool& refused);
    /// The hold bits of the tag: they change when a hold begins or ends.
    uint64_t HoldStamp() const { return __atomic_load_n(&m_Tag, __ATOMIC_ACQUIRE) & kHoldBits; }
    static bool IsHeldStamp(uint64_t stamp) { return (stamp & kHoldsUnderWayBits) != 0; }
    bool IsHeld() const { return IsHeldStamp(HoldStamp()); }
    bool IsEmpty() const { return __atomic_load_n(&m_Top, __ATOMIC_ACQUIRE) == nullptr; }

    /// The tag (update counter and hold bits); exposed for tests and diagnostics.
    uint64_t GetTag() const { return __atomic_load_n(&m_Tag, __ATOMIC_ACQUIRE); }

    static const uint64_t kHoldBegunOne = 1ull << 40;
    static const uint64_t kHoldUnderWayOne = 1ull << 56;
    static const uint64_t kHoldBits = ~(kHoldBegunOne - 1);
    static const uint64_t kHoldsUnderWayBits = ~(kHoldUnderWayOne - 1);

private:
    AtomicNode* TakeFromTop(unsigned most, AtomicNode*& last, unsigned& count, AcceptNode accept, FindRun findRun,
                            void* context, const uint64_t* stamp, bool hold, bool& refused);

    AtomicNode* m_Top;
    uint64_t m_Tag;
};

/// The stacks and queues that several threads write each start a cache line
/// of their own and fill whole lines: made beside other data, a write to one
/// took the line of its neighbours from every thread that only read those.
const size_t kAtomicContainerLine = 64;
/// Bytes rounded up to whole lines.
constexpr size_t AtomicContainerBytes(size_t bytes)
{
    return (bytes + kAtomicContainerLine - 1) & ~(kAtomicContainerLine - 1);
}

/// Allocates a zeroed stack (label Thread) on lines of its own.
AtomicStack* CreateAtomicStack();
/// Frees the stack without touching its nodes.
void DestroyAtomicStack(AtomicStack* stack);
