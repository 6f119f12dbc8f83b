#pragma once

// Inter-thread buses: a pool of elements owned by one thread, a data queue to
// the other thread and a return queue through which that thread gives
// released elements back. Only the owning thread allocates from and frees into
// the pool.

#include "Runtime/Core/Allocator/MemoryPool.h"
#include "Runtime/Networking/QNET/MessageQueue.h"
#include "Runtime/Networking/QNET/QNETConfiguration.h"
#include "Runtime/Networking/QNET/QNETEvents.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace QNET
{
/// Packet buffers: reference counted, data capacity set on every take.
struct MemoryBufferAllocatingBehaviour
{
    static void Prepare(QnetMemoryBuffer* buffer, uint32_t dataCapacity, bool fresh)
    {
        if (fresh)
        {
            buffer->m_Next = nullptr;
            buffer->m_Prev = nullptr;
            buffer->m_PeerAddressLength = 0;
            new (&buffer->m_RefCount) std::atomic<uint32_t>(0);
        }
        buffer->m_Capacity = dataCapacity;
        buffer->m_Length = 0;
        // A buffer is taken only when no reference is left (a fresh one, or one
        // given back at its last release): nobody else can count it meanwhile,
        // and handing it over publishes the store.
        buffer->m_RefCount.store(1, std::memory_order_relaxed);
    }
    /// True when the last reference went.
    static bool Unreference(QnetMemoryBuffer* buffer)
    {
        // The only reference left is the caller's, and only a holder adds one:
        // nobody can count it meanwhile, so it needs no locked instruction. The
        // acquire load sees every other holder's release before the buffer is
        // given back.
        if (buffer->m_RefCount.load(std::memory_order_acquire) == 1)
        {
            buffer->m_RefCount.store(0, std::memory_order_relaxed);
            return true;
        }
        return buffer->m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1;
    }
    static void AddReference(QnetMemoryBuffer* buffer) { buffer->m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
};

/// Events: cleared on every take; one owner at a time.
struct EventAllocatingBehaviour
{
    static void Prepare(UserMessageEvent* event, uint32_t, bool)
    {
        std::memset(static_cast<void*>(event), 0, sizeof(UserMessageEvent));
    }
    static bool Unreference(UserMessageEvent*) { return true; }
};

template <typename T, typename Behaviour>
class InterThreadCommunicationBus
{
public:
    /// elementSize is the pool's block size (a buffer's record plus its data bytes).
    InterThreadCommunicationBus(const char* name, uint32_t capacity, uint32_t elementSize, uint32_t dataCapacity,
                                uint32_t blockHint = 0)
        : m_Pool(false, name, (int)elementSize, BubbleSize(elementSize, blockHint), kMemQnet, 16),
          m_Capacity(capacity), m_DataCapacity(dataCapacity)
    {
        // At most capacity + 1 elements are ever in use, so neither queue holds more: their nodes
        // are made here at once and steady traffic never allocates one, whatever its peaks.
        m_Data.ReserveBlock(capacity + 2);
        m_Returned.ReserveBlock(capacity + 2);
    }
    ~InterThreadCommunicationBus() { m_Pool.DeallocateAll(); }

    /// Owning thread: a fresh element, or null when more than the capacity are in use.
    T* Allocate()
    {
        if (InUse() > m_Capacity)
            return nullptr;
        bool fresh = false;
        T* element = m_Returned.Pop();
        if (element == nullptr)
        {
            element = static_cast<T*>(m_Pool.Allocate());
            if (element == nullptr)
                return nullptr;
            fresh = true;
        }
        m_OwnerInUse.store(m_OwnerInUse.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        Behaviour::Prepare(element, m_DataCapacity, fresh);
        return element;
    }
    /// Owning thread: drops a reference; at the last one the element goes back to the pool.
    void Release(T* element)
    {
        if (element != nullptr && Behaviour::Unreference(element))
        {
            m_OwnerInUse.store(m_OwnerInUse.load(std::memory_order_relaxed) - 1, std::memory_order_release);
            m_Pool.Deallocate(element);
        }
    }
    /// Other thread: drops a reference; at the last one the element goes to the return queue.
    void ConsumerRelease(T* element)
    {
        if (element != nullptr && Behaviour::Unreference(element))
        {
            m_ConsumerReleased.store(m_ConsumerReleased.load(std::memory_order_relaxed) + 1,
                                     std::memory_order_release);
            m_Returned.Push(element);
        }
    }

    /// Hands an element to the other thread / takes one from it.
    bool Push(T* element) { return m_Data.Push(element); }
    T* Pop() { return m_Data.Pop(); }

    uint32_t Capacity() const { return m_Capacity; }
    /// The data bytes every element holds (a buffer's physical room, whatever capacity a take gave it).
    uint32_t DataCapacity() const { return m_DataCapacity; }
    /// The elements taken and not given back. The other thread's releases are
    /// read first: each element it gave back was counted by the owner when it
    /// was taken, before it was handed over, so the owner's count read after
    /// them always holds it and the difference never goes below zero (from the
    /// owning thread it is at most the true figure's releases behind).
    uint32_t InUse() const
    {
        const uint32_t released = m_ConsumerReleased.load(std::memory_order_acquire);
        return m_OwnerInUse.load(std::memory_order_acquire) - released;
    }
    bool IsFull() const { return InUse() >= m_Capacity; }
    int Queued() const { return m_Data.Count(); }

private:
    static int BubbleSize(uint32_t elementSize, uint32_t blockHint)
    {
        const uint64_t bytes = (uint64_t)std::max<uint32_t>(blockHint, 1024) * elementSize;
        return (int)((bytes / 4096) * 4096 + 4096);
    }

    MemoryPool m_Pool;
    MessageQueue<T> m_Data;
    MessageQueue<T> m_Returned;
    uint32_t m_Capacity;
    uint32_t m_DataCapacity;
    // In use: the owner's takes less its own releases, and the other thread's
    // releases, each a word only one thread writes (plain stores, where one
    // shared counter took a locked instruction for every take and release).
    std::atomic<uint32_t> m_OwnerInUse{0};
    alignas(64) std::atomic<uint32_t> m_ConsumerReleased{0};
};

typedef InterThreadCommunicationBus<QnetMemoryBuffer, MemoryBufferAllocatingBehaviour> MemoryBufferBus;
typedef InterThreadCommunicationBus<UserMessageEvent, EventAllocatingBehaviour> EventBus;

/// The three buffer buses of a library manager, shared by all its hosts.
class CommunicationBuses
{
public:
    explicit CommunicationBuses(const GlobalConfig& config)
        : m_ReceivedMessagesBus("ReceivedMessagesBus", config.m_ReactorMaximumReceivedMessages,
                                ElementSize(config), config.m_MaxPacketSize),
          m_SentMessagesBus("SentMessagesBus", config.m_ReactorMaximumSentMessages, ElementSize(config),
                            config.m_MaxPacketSize),
          m_SentPacketBus("SentPacketBus", config.m_ReactorMaximumSentMessages, ElementSize(config),
                          config.m_MaxPacketSize)
    {
    }

    static uint32_t ElementSize(const GlobalConfig& config)
    {
        return ((uint32_t)sizeof(QnetMemoryBuffer) + config.m_MaxPacketSize + 15u) & ~15u;
    }

    MemoryBufferBus m_ReceivedMessagesBus;
    MemoryBufferBus m_SentMessagesBus;
    MemoryBufferBus m_SentPacketBus;
};
}
