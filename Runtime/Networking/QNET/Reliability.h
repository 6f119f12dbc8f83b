#pragma once

// Per-connection delivery state run on the network thread: the replay window
// over packet ids, the receive window of reliable messages, the send window of
// unacknowledged reliable messages, the acknowledgement counter, statistics
// with the send-interval rule, the bandwidth regulator and the resend timeout.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace QNET
{
/// Where the delivery machinery's warnings go: the host's log of repeated errors, which counts them by kind
/// (the format each line is made from: their numbers differ from one message to the next) for each peer.
/// Without one they go to the console as they come.
class WarningLog
{
public:
    virtual ~WarningLog() {}
    /// One warning: the line, made from format.
    virtual void Line(const char* format, const char* line) = 0;
};

/// Writes the line made from the printf format to log, or to the console when log is null.
void Warn(WarningLog* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

class ReplayProtector
{
public:
    ReplayProtector() { Reset(); }

    void InitPacketId(uint16_t id)
    {
        m_LastPacketId = id;
        m_Mask = 0xFFFFFFFFu;
        m_Initialized = 1;
    }
    void Reset()
    {
        m_LastPacketId = 0;
        m_Mask = 0xFFFFFFFFu;
        m_Initialized = 0;
    }
    /// True when the packet was seen already; lost gets the packets skipped before it.
    bool IsPacketReplayed(uint16_t id, uint32_t& lost);

    uint32_t m_Mask;
    uint16_t m_LastPacketId;
    uint8_t m_Initialized;
};

/// What the receive window decided about one reliable message.
enum ReliableReceiveResult
{
    kReliableDeliver,
    kReliableDropSilently,
    kReliableDropOlderThanWindow,
    kReliableDropYoungerThanWindow,
    kReliableDropNotAllAcknowledged,
};

/// The reliable receive state of a connection.
struct ReliableReceiveState
{
    uint16_t m_NewestReliableId = 0;
    uint64_t m_ReceivedMask64 = ~0ull;
    uint32_t m_ReceivedMask32 = 0xFFFFFFFFu;
    uint8_t m_AckCounter = 0;
    uint32_t m_LastAckTime = 0;

    /// Masks all ones, as after construction: a reused connection must accept its first message.
    void Reset()
    {
        m_NewestReliableId = 0;
        m_ReceivedMask64 = ~0ull;
        m_ReceivedMask32 = 0xFFFFFFFFu;
        m_AckCounter = 0;
        m_LastAckTime = 0;
    }
    /// Runs the window for reliable id m (ack window type 1: 32, type 2: 64), logging the warnings to warnings.
    ReliableReceiveResult Receive(uint16_t m, uint32_t ackWindowType, WarningLog* warnings = nullptr);
    /// The mask as the packet header carries it.
    uint64_t Mask(uint32_t ackWindowType) const
    {
        return ackWindowType == 2 ? m_ReceivedMask64 : (uint64_t)m_ReceivedMask32;
    }

    void ResetSendAckCounter() { m_AckCounter = 3; }
    bool ShouldSendAckAndReduceAckCounter(uint32_t now, uint32_t ackDelay)
    {
        if (m_AckCounter == 0 || (uint32_t)(now - m_LastAckTime) <= ackDelay)
            return false;
        --m_AckCounter;
        m_LastAckTime = now;
        return true;
    }
};

/// The send window of unacknowledged reliable events.
template <typename T, int N>
class AckWindowArray
{
public:
    AckWindowArray() { Reset(32); }

    void Reset(uint8_t windowSize)
    {
        m_Size = windowSize;
        m_Count = 0;
        m_Head = (uint8_t)(windowSize - 1);
        for (int i = 0; i < N; ++i)
        {
            m_Elements[i] = nullptr;
            m_Acknowledged[i] = true;
        }
    }
    bool IsFull() const { return m_Count >= m_Size; }
    uint8_t Count() const { return m_Count; }
    uint8_t Size() const { return m_Size; }

    void Push(T* element)
    {
        m_Head = (uint8_t)((m_Head + 1) % m_Size);
        m_Elements[m_Head] = element;
        m_Acknowledged[m_Head] = false;
        ++m_Count;
    }
    /// The element d behind the newest, when not acknowledged yet.
    T* AcknowledgeElem(uint32_t d)
    {
        if (d > m_Size)
            return nullptr;
        const uint32_t slot = (m_Size - d + m_Head) % m_Size;
        if (m_Acknowledged[slot])
            return nullptr;
        m_Acknowledged[slot] = true;
        return m_Elements[slot];
    }
    /// Hands every element still held to f and empties the window (its size stays).
    template <typename F>
    void Drain(F&& f)
    {
        for (int i = 0; i < N; ++i)
        {
            if (m_Elements[i] != nullptr)
                f(m_Elements[i]);
            m_Elements[i] = nullptr;
            m_Acknowledged[i] = true;
        }
        m_Count = 0;
    }
    /// Empties the oldest slot when it is acknowledged and returns its element.
    T* AdjustSize()
    {
        if (m_Count == 0)
            return nullptr;
        const uint32_t slot = (m_Head - (m_Count - 1) + m_Size) % m_Size;
        if (!m_Acknowledged[slot])
            return nullptr;
        T* element = m_Elements[slot];
        m_Elements[slot] = nullptr;
        --m_Count;
        return element;
    }

private:
    uint8_t m_Count;
    uint8_t m_Head;
    uint8_t m_Size;
    T* m_Elements[N];
    bool m_Acknowledged[N];
};

/// Applies a received acknowledgement (id a, mask) to the send window: acknowledged
/// elements go to released, then the acknowledged run at the window's old end to
/// returned. False (with the warning, to warnings) when a is out of the window.
template <typename T, int N, typename Released, typename Returned>
bool ApplyAcknowledgement(AckWindowArray<T, N>& window, uint16_t lastReliableSent, uint16_t a, uint64_t mask,
                          uint16_t connectionId, Released&& released, Returned&& returned,
                          WarningLog* warnings = nullptr);

/// A statistic the transport's thread keeps and the main thread reads (a
/// script's questions for the round trip, the losses, the rates, the clock
/// offset): every access is a relaxed atomic one, as cheap as a plain one. One
/// thread writes it.
template <typename T>
class SharedStat
{
public:
    SharedStat(T value = T()) : m_Value(value) {}
    SharedStat(const SharedStat& other) : m_Value(other.Load()) {}
    SharedStat& operator=(const SharedStat& other)
    {
        Store(other.Load());
        return *this;
    }
    SharedStat& operator=(T value)
    {
        Store(value);
        return *this;
    }
    operator T() const { return Load(); }
    SharedStat& operator+=(T value)
    {
        Store((T)(Load() + value));
        return *this;
    }
    SharedStat& operator++()
    {
        Store((T)(Load() + 1));
        return *this;
    }

private:
    T Load() const { return m_Value.load(std::memory_order_relaxed); }
    void Store(T value) { m_Value.store(value, std::memory_order_relaxed); }
    std::atomic<T> m_Value;
};

struct ConnectionStats
{
    SharedStat<uint32_t> m_SRTT = 0;
    uint32_t m_MinRTT = 0xFFFFFFFFu;
    uint32_t m_PeerPingSendTime = 0;
    uint32_t m_PeerPingReceiveTime = 0;
    SharedStat<uint32_t> m_ClockOffset = 0;
    uint32_t m_LastTimerTime = 0;
    uint8_t m_OverflowDropRate = 0;
    uint8_t m_NetworkDropRate = 0;
    uint8_t m_PeerOverflowDropRate = 0;
    uint8_t m_PeerNetworkDropRate = 0;
    uint32_t m_ReceivedBytes = 0;
    uint32_t m_DroppedBytes = 0;
    SharedStat<uint8_t> m_PacketsSent = 0;
    uint32_t m_PacketsSentAtPing = 0;
    uint32_t m_PacketsExpected = 0;
    uint32_t m_PacketsLost = 0;
    SharedStat<uint32_t> m_TotalPacketsLost = 0;
    SharedStat<uint8_t> m_PacketsReceived = 0;
    uint32_t m_PacketsReceivedAtPing = 0;
    uint32_t m_NextSendTime = 0;
    uint32_t m_SendInterval = 10;
    uint8_t m_ReducedPingCounter = 32;

    void Reset(uint32_t minUpdateTimeout);
    void CalculateDropRate();
    bool IsPingTimeoutReduced();
    /// A received ping: echo 0 gives no sample.
    void OnPing(uint32_t receiveTime, uint32_t echo, uint32_t peerDelay, uint32_t peerSendTime,
                uint8_t peerOverflowDropRate, uint8_t peerNetworkDropRate);
    /// Adapts the send interval to the peer's drop rates; false when it exceeds the disconnect timeout.
    bool UpdateSendInterval(uint8_t overflowDropThreshold, uint8_t networkDropThreshold, uint32_t minUpdateTimeout,
                            uint32_t disconnectTimeout);
};

class BandwidthRegulator
{
public:
    BandwidthRegulator() { Reset(); }
    void Reset()
    {
        m_Rate = 0;
        m_Capacity = 0;
        m_Tokens = 0;
        m_LastRefill = 0;
    }
    void Set(uint32_t now, uint32_t bytesPerSecond, float bucketSizeFactor);
    bool CanSend(uint32_t now, uint32_t size);
    void AddPacketOverhead(uint32_t size) { m_Tokens = m_Tokens > size ? m_Tokens - size : 0; }

    uint32_t m_Rate;
    uint32_t m_Capacity;
    uint32_t m_Tokens;
    uint32_t m_LastRefill;
};

/// Resend timeout of a reliable message: AllCostTimeout for QoS 8, else
/// min(ResendTimeout, trunc(2 x interval + 1.5 x AckDelay + 1.14 x SRTT)).
uint32_t CalculateRTO(uint8_t qos, uint32_t sendInterval, uint32_t ackDelay, uint32_t srtt, uint32_t resendTimeout,
                      uint32_t allCostTimeout);

// ---- template bodies ----

void LogOutOfWindowAck(uint16_t connectionId, uint16_t a, uint16_t lastReliableSent, WarningLog* warnings);

template <typename T, int N, typename Released, typename Returned>
bool ApplyAcknowledgement(AckWindowArray<T, N>& window, uint16_t lastReliableSent, uint16_t a, uint64_t mask,
                          uint16_t connectionId, Released&& released, Returned&& returned, WarningLog* warnings)
{
    const uint32_t d = (uint16_t)(lastReliableSent - a);
    if (d >= 513)
    {
        LogOutOfWindowAck(connectionId, a, lastReliableSent, warnings);
        return false;
    }
    if (mask != 0 && d < window.Count())
    {
        for (uint32_t k = 0; k < 64 && (mask >> k) != 0 && d + k < window.Count(); ++k)
        {
            if ((mask >> k) & 1u)
                if (T* element = window.AcknowledgeElem(d + k))
                    released(element);
        }
    }
    while (T* element = window.AdjustSize())
        returned(element);
    return true;
}
}
