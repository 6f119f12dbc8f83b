/*
 * Updates the (head, tag) pair by 16-byte compare-exchange, which fails if either half has
 * changed; Add and Touch then retry, while Clear tries once.
 */
#include "Runtime/Core/Threads/AtomicList.h"

#include "Runtime/Core/Threads/AtomicDoubleWord.h"

void AtomicList::Init()
{
    Reset(nullptr, 0);
}

AtomicNode* AtomicList::Load(uint64_t& tag)
{
    AtomicDoubleWord word = AtomicLoadDoubleWord(&m_Head);
    tag = AtomicDoubleWordTag(word);
    return (AtomicNode*)AtomicDoubleWordPointer(word);
}

bool AtomicList::Add(AtomicNode* first, AtomicNode* last, uint64_t tag)
{
    for (;;)
    {
        uint64_t current = Tag();
        AtomicNode* head = Peek();
        if (current != tag)
            return false;
        // Redone on each pass, since a failed exchange can mean another chain is now at the head.
        last->Link(head);
        if (AtomicCompareExchangeDoubleWord(&m_Head, head, tag, first, tag))
            return true;
    }
}

AtomicNode* AtomicList::Touch(uint64_t tag)
{
    for (;;)
    {
        uint64_t current = Tag();
        AtomicNode* head = Peek();
        if (AtomicCompareExchangeDoubleWord(&m_Head, head, current, nullptr, tag))
            return head;
    }
}

void AtomicList::Reset(AtomicNode* head, uint64_t tag)
{
    __atomic_store_n(&m_Head, head, __ATOMIC_RELAXED);
    // Stored last with release, so a thread that acquires this tag also sees the head.
    __atomic_store_n(&m_Tag, tag, __ATOMIC_RELEASE);
}

AtomicNode* AtomicList::Clear(AtomicNode* head, uint64_t tag)
{
    // For a null head, success still advances the tag, yet the result is null either way.
    if (AtomicCompareExchangeDoubleWord(&m_Head, head, tag, nullptr, tag + 1))
        return head;
    return nullptr;
}
