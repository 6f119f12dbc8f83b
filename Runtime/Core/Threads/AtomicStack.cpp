#include "Runtime/Core/Threads/AtomicStack.h"

#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Misc/Sanitizers.h"
#include "Runtime/Core/Threads/AtomicDoubleWord.h"

namespace
{
const unsigned kMostBackoff = 64;

inline bool CompareAndSwap(AtomicNode** pair, AtomicNode* oldTop, uint64_t oldTag, AtomicNode* newTop, uint64_t newTag)
{
    return AtomicCompareExchangeDoubleWord(pair, oldTop, oldTag, newTop, newTag);
}

// The tag after one more update: the update count grows, the hold bits stay.
inline uint64_t Advanced(uint64_t tag)
{
    return (tag & AtomicStack::kHoldBits) | ((tag + 1) & ~AtomicStack::kHoldBits);
}

// The tag of a stack that one more hold has just begun on.
inline uint64_t AdvancedAndHeld(uint64_t tag)
{
    const uint64_t begun = (tag + AtomicStack::kHoldBegunOne) & AtomicStack::kHoldBits & ~AtomicStack::kHoldsUnderWayBits;
    const uint64_t underWay = (tag & AtomicStack::kHoldsUnderWayBits) + AtomicStack::kHoldUnderWayOne;
    return (Advanced(tag) & ~AtomicStack::kHoldBits) | begun | underWay;
}

// Pop reads the next pointer of a top node that another thread may have popped
// meanwhile and be writing to: the value is then stale and the exchange fails.
// The race detector cannot tell that the value is discarded, so this one read is
// kept out of its sight.
#if ORVEL_THREAD_SANITIZER
__attribute__((no_sanitize("thread"), noipa)) AtomicNode* ReadNextOfTop(const AtomicNode* node)
{
    return node->_next;
}
#else
inline AtomicNode* ReadNextOfTop(const AtomicNode* node)
{
    return node->Next();
}
#endif
}

// The tag is read before the top: a pair read while another thread swaps it can
// only mix an older tag with a newer top, which the exchange then rejects.

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    for (;;)
    {
        uint64_t tag = __atomic_load_n(&m_Tag, __ATOMIC_ACQUIRE);
        AtomicNode* top = __atomic_load_n(&m_Top, __ATOMIC_ACQUIRE);
        last->Link(top);
        if (CompareAndSwap(&m_Top, top, tag, first, Advanced(tag)))
            return;
        __builtin_ia32_pause();
    }
}

AtomicNode* AtomicStack::Pop()
{
    // Under contention every failed exchange costs the others the line too:
    // each retry waits twice as long as the last, up to a bound.
    unsigned backoff = 1;
    for (;;)
    {
        uint64_t tag = __atomic_load_n(&m_Tag, __ATOMIC_ACQUIRE);
        AtomicNode* top = __atomic_load_n(&m_Top, __ATOMIC_ACQUIRE);
        if (top == nullptr)
            return nullptr;
        // top may be popped and reused by another thread meanwhile; its next is
        // then stale, and the changed tag makes the exchange fail.
        AtomicNode* next = ReadNextOfTop(top);
        if (CompareAndSwap(&m_Top, top, tag, next, Advanced(tag)))
            return top;
        for (unsigned i = 0; i < backoff; ++i)
            __builtin_ia32_pause();
        if (backoff < kMostBackoff)
            backoff *= 2;
    }
}

AtomicNode* AtomicStack::PopAll()
{
    for (;;)
    {
        uint64_t tag = __atomic_load_n(&m_Tag, __ATOMIC_ACQUIRE);
        AtomicNode* top = __atomic_load_n(&m_Top, __ATOMIC_ACQUIRE);
        if (top == nullptr)
            return nullptr;
        if (CompareAndSwap(&m_Top, top, tag, nullptr, Advanced(tag)))
            return top;
    }
}

AtomicNode* AtomicStack::PopMany(unsigned most, AtomicNode*& last, unsigned& count, AcceptNode accept, void* context)
{
    bool refused;
    return TakeFromTop(most, last, count, accept, nullptr, context, nullptr, false, refused);
}

AtomicNode* AtomicStack::PopManyAndHold(unsigned most, AtomicNode*& last, unsigned& count, AcceptNode accept,
                                        void* context)
{
    bool refused;
    return TakeFromTop(most, last, count, accept, nullptr, context, nullptr, true, refused);
}

AtomicNode* AtomicStack::PopRunAndHold(unsigned most, AtomicNode*& last, unsigned& count, FindRun findRun,
                                       void* context)
{
    bool refused;
    return TakeFromTop(most, last, count, nullptr, findRun, context, nullptr, true, refused);
}

void AtomicStack::Release()
{
    for (;;)
    {
        uint64_t tag = __atomic_load_n(&m_Tag, __ATOMIC_ACQUIRE);
        AtomicNode* top = __atomic_load_n(&m_Top, __ATOMIC_ACQUIRE);
        if (CompareAndSwap(&m_Top, top, tag, top, Advanced(tag) - kHoldUnderWayOne))
            return;
        __builtin_ia32_pause();
    }
}

AtomicNode* AtomicStack::PopUnlessHeld(uint64_t stamp, bool& refused)
{
    AtomicNode* last;
    unsigned count;
    return TakeFromTop(1, last, count, nullptr, nullptr, nullptr, &stamp, false, refused);
}

AtomicNode* AtomicStack::TakeFromTop(unsigned most, AtomicNode*& last, unsigned& count, AcceptNode accept,
                                     FindRun findRun, void* context, const uint64_t* stamp, bool hold, bool& refused)
{
    unsigned backoff = 1;
    for (;;)
    {
        uint64_t tag = __atomic_load_n(&m_Tag, __ATOMIC_ACQUIRE);
        AtomicNode* top = __atomic_load_n(&m_Top, __ATOMIC_ACQUIRE);
        // The exchange below succeeds only with this very tag: when it does,
        // no hold was under way, nor had one begun since the stamp.
        refused = stamp != nullptr && ((tag & kHoldsUnderWayBits) != 0 || (tag & kHoldBits) != *stamp);
        if (top == nullptr || refused)
        {
            last = nullptr;
            count = 0;
            return nullptr;
        }
        // As in Pop, a node read here may have been popped by another thread
        // and its next be stale: the tag then differs and the exchange fails.
        // (An unchanged tag means that no push or pop happened since it was
        // read, so the nodes walked were the stack's own all along.)
        AtomicNode* end = top;
        unsigned taken = 1;
        AtomicNode* next;
        if (findRun != nullptr)
        {
            // The run's nodes lie below the top as long as the tag stays: its
            // end's next is then the stack's next node.
            end = (AtomicNode*)findRun(top, most, taken, context);
            next = ReadNextOfTop(end);
        }
        else
        {
            next = ReadNextOfTop(top);
            while (taken < most && next != nullptr && (accept == nullptr || accept(top, next, taken, context)))
            {
                end = next;
                ++taken;
                next = ReadNextOfTop(next);
            }
        }
        if (CompareAndSwap(&m_Top, top, tag, next, hold && taken > 1 ? AdvancedAndHeld(tag) : Advanced(tag)))
        {
            last = end;
            count = taken;
            return top;
        }
        for (unsigned i = 0; i < backoff; ++i)
            __builtin_ia32_pause();
        if (backoff < kMostBackoff)
            backoff *= 2;
    }
}

AtomicStack* CreateAtomicStack()
{
    void* memory = malloc_internal(AtomicContainerBytes(sizeof(AtomicStack)), (int)kAtomicContainerLine, kMemThread, 0,
                                   __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) AtomicStack();
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~AtomicStack();
    free_alloc_internal(stack, kMemThread);
}
