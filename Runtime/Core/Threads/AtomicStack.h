#pragma once

#include <cstdint>

#include "Runtime/Core/Threads/AtomicNode.h"

/// A lock-free LIFO of AtomicNodes. The top pointer and a 64-bit tag form one
/// 16-byte word changed by a 16-byte compare-and-swap; the tag grows with every
/// successful push or pop, so a node popped and pushed back between a read and
/// the exchange is not mistaken for the old state. Popped nodes may be pushed
/// again at once but must not be freed while another thread may still read them.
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
    bool IsEmpty() const { return __atomic_load_n(&m_Top, __ATOMIC_ACQUIRE) == nullptr; }

    /// The update counter; exposed for tests and diagnostics.
    uint64_t GetTag() const { return __atomic_load_n(&m_Tag, __ATOMIC_ACQUIRE); }

private:
    AtomicNode* m_Top;
    uint64_t m_Tag;
};

/// Allocates a zeroed stack (label Thread, 16-byte aligned).
AtomicStack* CreateAtomicStack();
/// Frees the stack without touching its nodes.
void DestroyAtomicStack(AtomicStack* stack);
