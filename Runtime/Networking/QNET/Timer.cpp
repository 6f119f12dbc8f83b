/*
 * Files connections and reliable events into the slots of a timing wheel and takes them out again.
 * Each object carries its own links, so filing needs no allocation, and a link still in a list
 * blocks a second entry. The three add methods share one slot calculation; the take methods turn a
 * popped link back into its owner.
 */
#include "Runtime/Networking/QNET/Timer.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/QNET/QNETUtility.h"

#include <cstddef>

namespace QNET
{
namespace
{
// The offset must belong to the very member that was linked, as one connection holds separate ping
// and connecting links. A null link stays null.
template <typename T>
T* ContainerOf(TimerLink* link, size_t offset)
{
    return link != nullptr ? reinterpret_cast<T*>(reinterpret_cast<char*>(link) - offset) : nullptr;
}
}

UserMessageEvent* Slot::TakeResend()
{
    return ContainerOf<UserMessageEvent>(m_Resend.PopFront(), offsetof(UserMessageEvent, m_TimerLink));
}

NetConnection* Slot::TakePing()
{
    return ContainerOf<NetConnection>(m_Ping.PopFront(), offsetof(NetConnection, m_PingLink));
}

NetConnection* Slot::TakeConnecting()
{
    return ContainerOf<NetConnection>(m_Connecting.PopFront(), offsetof(NetConnection, m_ConnectingLink));
}

Timer::Timer(uint32_t slotDuration, uint32_t largestTimeout)
    : TimingWheel<Slot>(slotDuration, largestTimeout, GetCurrentTimeStamp())
{
}

bool Timer::SlotFor(uint32_t timeout, uint32_t& index) const
{
    // Rounds down, but to at least one tick so that the current slot is not chosen. With 10 ms
    // slots, 8 of them and m_Current 6, a timeout of 35 is 3 ticks and lands in slot 1.
    uint32_t ticks = timeout / m_SlotDuration;
    if (ticks == 0)
        ticks = 1;
    if (ticks < m_SlotCount)
    {
        index = (m_Current + ticks) % m_SlotCount;
        return true;
    }
    // Too long for the wheel: the farthest slot is used, so the timer comes early.
    index = (m_Current + m_SlotCount - 1) % m_SlotCount;
    return false;
}

// False has two meanings: already linked, with nothing changed, or too long, yet still filed in
// the farthest slot.
bool Timer::AddPingTimer(NetConnection* connection, uint32_t timeout)
{
    if (connection->m_PingLink.IsLinked())
    {
        printf_console("AddPing: Connection {%d} has already in the list\n", (int)connection->m_ConnectionId);
        return false;
    }
    uint32_t index = 0;
    const bool fits = SlotFor(timeout, index);
    if (!fits)
        printf_console("Requested timeout for ping is to big: {%d}\n", (int)timeout);
    m_Slots[index].m_Ping.PushBack(connection->m_PingLink);
    connection->m_Stats.m_LastTimerTime = GetCurrentTimeStamp() + timeout;
    return fits;
}

bool Timer::AddConnectingTimer(NetConnection* connection, uint32_t timeout)
{
    if (connection->m_ConnectingLink.IsLinked())
    {
        printf_console("AddConnection: Connection {%d} has already in the list\n", (int)connection->m_ConnectionId);
        return false;
    }
    uint32_t index = 0;
    const bool fits = SlotFor(timeout, index);
    if (!fits)
        printf_console("Requested timeout for connecting request is to big: {%d}\n", (int)timeout);
    m_Slots[index].m_Connecting.PushBack(connection->m_ConnectingLink);
    // Shares this field with the ping timer, so the later call overwrites it.
    connection->m_Stats.m_LastTimerTime = GetCurrentTimeStamp() + timeout;
    return fits;
}

bool Timer::AddRTOTimer(UserMessageEvent* event, uint32_t timeout)
{
    if (event->m_TimerLink.IsLinked())
    {
        printf_console("Event has already in the list\n");
        return false;
    }
    uint32_t index = 0;
    const bool fits = SlotFor(timeout, index);
    if (!fits)
        printf_console("Requested timeout for RTO timer is too big: {%d}\n", (int)timeout);
    m_Slots[index].m_Resend.PushBack(event->m_TimerLink);
    return fits;
}
}
