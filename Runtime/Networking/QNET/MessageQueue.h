#pragma once

// An unbounded single-producer, single-consumer queue of pointers between the
// main thread and the network thread. Nodes are 16 bytes {next, payload} under
// the Qnet memory label and are recycled: once the consumer has passed a node,
// the producer takes it again, so steady traffic allocates nothing.
//
// Two release/acquire pairs carry the protocol, with no stand-alone fence:
// - the link: the producer fills a node (next, payload) and counts it, then
//   publishes it with a release store into the tail's next; the consumer's
//   acquire load of its head's next therefore sees the filled node (and all
//   the producer wrote before, such as the payload's contents);
// - the spent nodes: the consumer has read a node's next and payload before it
//   publishes the new head with a release store; the producer's acquire load
//   of that head therefore finds every node before it no longer read, and may
//   write into them.
// Neither side stores and then must see the other side's store (no wake-up
// flag is shared), so no store-load ordering is needed: a stale head only
// makes the producer allocate, a stale link only makes the consumer see the
// queue as empty for one more call.

#include "Runtime/Core/Allocator/MemoryMacros.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace QNET
{
template <typename T>
class MessageQueue
{
public:
    MessageQueue()
    {
        Node* dummy = MakeNode();
        m_Head = dummy;
        m_PublishedHead.store(dummy, std::memory_order_relaxed);
        m_Tail = dummy;
        m_First = dummy;
        m_HeadCopy = dummy;
    }
    ~MessageQueue()
    {
        Node* node = m_First;
        while (node != nullptr)
        {
            Node* next = node->next.load(std::memory_order_relaxed);
            if (!InBlock(node))
                free_alloc_internal(node, kMemQnet);
            node = next;
        }
        if (m_Block != nullptr)
            free_alloc_internal(m_Block, kMemQnet);
    }
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    /// Producer side; false only when a node cannot be allocated.
    bool Push(T* payload)
    {
        Node* node = TakeSpentNode();
        if (node == nullptr)
            return false;
        node->next.store(nullptr, std::memory_order_relaxed);
        node->payload = payload;
        // Counted before the link is published, so that whoever sees the
        // consumer's count of a node (which it stores after it has seen the link)
        // sees this one too, and the difference never goes below zero. Each side
        // counts in a word only it writes: a plain store, where a shared counter
        // took a locked instruction on both sides for every node.
        m_Pushed.store(m_Pushed.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        m_Tail->next.store(node, std::memory_order_release);
        m_Tail = node;
        return true;
    }

    /// Consumer side; null when empty.
    T* Pop()
    {
        Node* next = m_Head->next.load(std::memory_order_acquire);
        if (next == nullptr)
            return nullptr;
        T* payload = next->payload;
        // The release store below keeps the reads above before it: the producer
        // reuses the old head only once it has seen the new one.
        m_Head = next;
        m_PublishedHead.store(next, std::memory_order_release);
        m_Popped.store(m_Popped.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        return payload;
    }

    /// The items pushed and not yet popped. The consumer's count is read first:
    /// every node it counted was counted by the producer before its link was
    /// published, so the producer's count read after it is never smaller.
    int Count() const
    {
        const uint32_t popped = m_Popped.load(std::memory_order_acquire);
        return (int)(m_Pushed.load(std::memory_order_acquire) - popped);
    }
    /// Nodes made so far (producer side), the dummy included.
    uint32_t NodesMade() const { return m_NodesMade; }

    /// Makes nodes in advance (producer side), so that the first pushes allocate nothing.
    void Reserve(int nodes)
    {
        for (int i = 0; i < nodes; ++i)
        {
            Node* node = MakeNode();
            if (node == nullptr)
                return;
            // Spent nodes sit before the consumer's head: put it at the front of the cache.
            node->next.store(m_First, std::memory_order_relaxed);
            m_First = node;
        }
    }

    /// The same in one allocation (producer side, before the queue is shared): a queue that never
    /// holds more than that many items then allocates nothing, whatever its peaks. Once only.
    void ReserveBlock(uint32_t nodes)
    {
        if (m_Block != nullptr || nodes == 0)
            return;
        void* memory = malloc_internal(sizeof(Node) * nodes, 16, kMemQnet, kAllocateOptionReturnNullIfOutOfMemory,
                                       __FILE__, __LINE__);
        if (memory == nullptr)
            return;
        m_Block = static_cast<Node*>(memory);
        m_BlockNodes = nodes;
        for (uint32_t i = 0; i < nodes; ++i)
        {
            Node* node = new (m_Block + i) Node;
            node->payload = nullptr;
            node->next.store(m_First, std::memory_order_relaxed);
            m_First = node;
        }
        m_NodesMade += nodes;
    }

private:
    struct alignas(16) Node
    {
        std::atomic<Node*> next;
        T* payload;
    };
    static_assert(sizeof(Node) == 16, "queue nodes are 16 bytes");

    Node* MakeNode()
    {
        void* memory = malloc_internal(sizeof(Node), 16, kMemQnet, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                       __LINE__);
        if (memory == nullptr)
            return nullptr;
        ++m_NodesMade;
        Node* node = new (memory) Node;
        node->next.store(nullptr, std::memory_order_relaxed);
        node->payload = nullptr;
        return node;
    }

    bool InBlock(const Node* node) const { return node >= m_Block && node < m_Block + m_BlockNodes; }

    Node* TakeSpentNode()
    {
        if (m_First == m_HeadCopy)
        {
            // Pairs with the consumer's release store of its head.
            m_HeadCopy = m_PublishedHead.load(std::memory_order_acquire);
        }
        if (m_First != m_HeadCopy)
        {
            Node* node = m_First;
            m_First = node->next.load(std::memory_order_relaxed);
            return node;
        }
        return MakeNode();
    }

    // Consumer side.
    alignas(64) Node* m_Head;
    std::atomic<Node*> m_PublishedHead;
    std::atomic<uint32_t> m_Popped{0};
    // Producer side.
    alignas(64) Node* m_Tail;
    Node* m_First;
    Node* m_HeadCopy;
    uint32_t m_NodesMade = 0;
    Node* m_Block = nullptr;
    uint32_t m_BlockNodes = 0;
    std::atomic<uint32_t> m_Pushed{0};
};
}
