/*
 * Decides which incoming packets and reliable messages are new, and paces what goes out. The
 * packet check and the reliable window each keep a newest id and a bit mask of the ids behind it,
 * compared by 16-bit differences so that ids may wrap. Pings feed the round-trip time and clock
 * offset, while the drop rates reported by the peer stretch or shrink the send interval. Interval
 * and round-trip time then enter the resend timeout; a token bucket limits bytes separately.
 */
#include "Runtime/Networking/QNET/Reliability.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/QNET/QNETConfiguration.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace QNET
{
void Warn(WarningLog* log, const char* format, ...)
{
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    // A longer line is cut to 255 characters.
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    if (log != nullptr)
        log->Line(format, line);
    else
        printf_console("%s", line);
}

bool ReplayProtector::IsPacketReplayed(uint16_t id, uint32_t& lost)
{
    lost = 0;
    if (!m_Initialized)
        return false;
    const uint32_t d = (uint16_t)(id - m_LastPacketId);
    // Half the id circle counts as newer. With 65535 last and 2 arriving, d is 3: lost becomes 2,
    // and mask bits 1 and 2 stay clear for ids 1 and 0.
    if (d >= 1 && d <= 32766)
    {
        // Newer. Beyond 32 the whole window shifts out: only the new id stays marked.
        lost = d - 1;
        m_Mask = d >= 32 ? 1u : ((m_Mask << d) | 1u);
        m_LastPacketId = id;
        return false;
    }
    const uint32_t e = (uint16_t)(m_LastPacketId - id);
    if (e <= 31)
        return ((m_Mask >> e) & 1u) != 0;
    return false;
}

ReliableReceiveResult ReliableReceiveState::Receive(uint16_t m, uint32_t ackWindowType, WarningLog* warnings)
{
    const uint32_t W = ackWindowType == 2 ? 64 : 32;
    uint64_t mask = W == 64 ? m_ReceivedMask64 : (uint64_t)m_ReceivedMask32;
    const uint32_t d = (uint16_t)(m_NewestReliableId - m);
    ReliableReceiveResult result;
    if (d < 32767)
    {
        // A repeat rearms the acknowledgements too: the sender may be resending because it missed
        // the earlier one.
        if (d <= W)
            ResetSendAckCounter();
        if (d < W && ((mask >> d) & 1u) == 0)
        {
            mask |= 1ull << d;
            result = kReliableDeliver;
        }
        else if (d > W)
        {
            Warn(warnings, "Warning: receive reliable message older then window size\n");
            return kReliableDropOlderThanWindow;
        }
        else
            return kReliableDropSilently;
    }
    else
    {
        const uint32_t n = (uint16_t)(m - m_NewestReliableId);
        if (n > W)
        {
            Warn(warnings, "Warning: receive reliable message younger than window size last was {%d} incoming is {%d}\n",
                 (int)m_NewestReliableId, (int)m);
            return kReliableDropYoungerThanWindow;
        }
        ResetSendAckCounter();
        const uint64_t widthMask = W == 64 ? ~0ull : 0xFFFFFFFFull;
        // The n oldest bits, about to leave the window. With W 32, newest 40 and m 42 they stand
        // for ids 9 and 10. If either is missing, m is refused and the mask kept, so the missing
        // one can still be delivered. The n == W case is separate because shifting a 64-bit value
        // by 64 is undefined.
        const uint64_t shiftedOut = n == W ? widthMask : (widthMask & ~(widthMask >> n));
        if ((mask & shiftedOut) != shiftedOut)
        {
            Warn(warnings, "Warning: not all old messages was acknowledged\n");
            return kReliableDropNotAllAcknowledged;
        }
        mask = n == W ? 1u : (((mask << n) | 1u) & widthMask);
        m_NewestReliableId = m;
        result = kReliableDeliver;
    }
    if (W == 64)
        m_ReceivedMask64 = mask;
    else
        m_ReceivedMask32 = (uint32_t)mask;
    return result;
}

void LogOutOfWindowAck(uint16_t connectionId, uint16_t a, uint16_t lastReliableSent, WarningLog* warnings)
{
    Warn(warnings, "Warning: Incoming message has out of window acknowledged id; connection {%d} ack Id {%d} out Id {%d}\n",
         (int)connectionId, (int)a, (int)lastReliableSent);
}

// Assigning a fresh object also puts m_MinRTT back to all ones, so the first ping with an echo
// sets the clock offset.
void ConnectionStats::Reset(uint32_t minUpdateTimeout)
{
    *this = ConnectionStats();
    m_SendInterval = minUpdateTimeout;
    // All ones: no clock offset measured yet.
    m_ClockOffset = 0xFFFFFFFFu;
}

void ConnectionStats::CalculateDropRate()
{
    if (m_ReceivedBytes == 0)
        m_OverflowDropRate = 0;
    else
    {
        m_OverflowDropRate = (uint8_t)(int)(100.0f * (float)m_DroppedBytes / (float)m_ReceivedBytes);
        m_ReceivedBytes = 0;
        m_DroppedBytes = 0;
    }
    // Up to 100 expected packets the counts keep growing and the previous rate stands. 3 lost of
    // 120 gives 2 percent, truncated.
    if (m_PacketsExpected > 100)
    {
        m_NetworkDropRate = (uint8_t)(uint32_t)((uint64_t)100 * m_PacketsLost / m_PacketsExpected);
        m_PacketsExpected = 0;
        m_PacketsLost = 0;
    }
}

bool ConnectionStats::IsPingTimeoutReduced()
{
    if (m_ReducedPingCounter == 0)
        return false;
    --m_ReducedPingCounter;
    return true;
}

void ConnectionStats::OnPing(uint32_t receiveTime, uint32_t echo, uint32_t peerDelay, uint32_t peerSendTime,
                             uint8_t peerOverflowDropRate, uint8_t peerNetworkDropRate)
{
    m_PeerOverflowDropRate = peerOverflowDropRate;
    m_PeerNetworkDropRate = peerNetworkDropRate;
    m_PeerPingSendTime = peerSendTime;
    m_PeerPingReceiveTime = receiveTime;
    if (echo == 0)
        return;
    // The time the peer held the ping is taken off. Received at 1000 with echo 900 and delay 20,
    // the sample is 80, which moves an SRTT of 100 to 97.
    const uint32_t elapsed = receiveTime - echo;
    const uint32_t sample = peerDelay < elapsed ? elapsed - peerDelay : 0;
    m_SRTT = (uint32_t)(0.125f * (float)sample + 0.875f * (float)m_SRTT);
    // The offset assumes equal travel time both ways, so it is taken from the shortest round trip
    // seen; an equal one refreshes it. Peer time plus offset gives local time, modulo 32 bits.
    if (sample <= m_MinRTT)
    {
        m_ClockOffset = receiveTime - sample / 2 - peerSendTime;
        m_MinRTT = sample;
    }
}

bool ConnectionStats::UpdateSendInterval(uint8_t overflowDropThreshold, uint8_t networkDropThreshold,
                                         uint32_t minUpdateTimeout, uint32_t disconnectTimeout)
{
    uint32_t next;
    if (m_PeerOverflowDropRate > overflowDropThreshold || m_PeerNetworkDropRate > networkDropThreshold)
    {
        // Truncation would hold small intervals still: 7 gives 7.875, back to 7, so it doubles to
        // 14, whereas 10 simply becomes 11.
        next = (uint32_t)(1.125 * (double)m_SendInterval);
        if (next == m_SendInterval)
            next = 2 * m_SendInterval;
    }
    else
        next = std::max((uint32_t)(0.875 * (double)m_SendInterval), minUpdateTimeout);
    m_SendInterval = next;
    return next <= disconnectTimeout;
}

void BandwidthRegulator::Set(uint32_t now, uint32_t bytesPerSecond, float bucketSizeFactor)
{
    m_Rate = bytesPerSecond;
    m_Capacity = (uint32_t)((double)bytesPerSecond * std::max(1.0, (double)bucketSizeFactor));
    // The bucket starts full, so a burst of the whole capacity may go out at once.
    m_Tokens = m_Capacity;
    m_LastRefill = now;
}

bool BandwidthRegulator::CanSend(uint32_t now, uint32_t size)
{
    // Zero capacity means no limit.
    if (m_Capacity == 0)
        return true;
    // In 64 bits: seconds of idle time at a high rate overflow 32.
    const uint64_t refill = (uint64_t)(uint32_t)(now - m_LastRefill) * m_Rate / 1000u;
    // At 50000 bytes per second, 30 ms adds 1500 tokens, capped at the capacity. A refused send
    // keeps this refill and spends nothing.
    m_Tokens = (uint32_t)std::min<uint64_t>(m_Capacity, (uint64_t)m_Tokens + refill);
    m_LastRefill = now;
    if (m_Tokens >= size)
    {
        m_Tokens -= size;
        return true;
    }
    return false;
}

uint32_t CalculateRTO(uint8_t qos, uint32_t sendInterval, uint32_t ackDelay, uint32_t srtt, uint32_t resendTimeout,
                      uint32_t allCostTimeout)
{
    if (convert_qos(qos).flags & kQosAllCost)
        return allCostTimeout;
    // Interval 10, ack delay 33 and SRTT 100 give 20 + 49.5 + 114, truncated to 183 unless
    // resendTimeout is lower.
    const double rto = 2.0 * sendInterval + 1.5 * ackDelay + 1.14 * srtt;
    return std::min<uint32_t>(resendTimeout, (uint32_t)rto);
}
}
