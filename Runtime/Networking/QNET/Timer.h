#pragma once

// The host timer: a timing wheel whose slots hold three intrusive lists
// (resend events, ping connections, connecting connections). Arming puts an
// item timeout / slot duration slots ahead (at least one); the walk hands each
// due slot to the caller, which takes the items out of its lists.

#include "Runtime/Networking/QNET/NetConnection.h"
#include "Runtime/Networking/QNET/QNETEvents.h"
#include "Runtime/Networking/QNET/QNETUtility.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QNET
{
/// A circular intrusive list over TimerLink members.
class TimerList
{
public:
    TimerList() { m_Root.m_Next = m_Root.m_Prev = &m_Root; }
    TimerList(const TimerList&) = delete;
    TimerList& operator=(const TimerList&) = delete;

    bool IsEmpty() const { return m_Root.m_Next == &m_Root; }
    void PushBack(TimerLink& link)
    {
        link.m_Prev = m_Root.m_Prev;
        link.m_Next = &m_Root;
        m_Root.m_Prev->m_Next = &link;
        m_Root.m_Prev = &link;
    }
    /// Unlinks and returns the first link, null when empty.
    TimerLink* PopFront()
    {
        if (IsEmpty())
            return nullptr;
        TimerLink* link = m_Root.m_Next;
        link->Unlink();
        return link;
    }
    void Clear()
    {
        while (PopFront() != nullptr)
        {
        }
    }
    size_t Size() const
    {
        size_t count = 0;
        for (const TimerLink* link = m_Root.m_Next; link != &m_Root; link = link->m_Next)
            ++count;
        return count;
    }

private:
    TimerLink m_Root;
};

struct Slot
{
    TimerList m_Resend;
    TimerList m_Ping;
    TimerList m_Connecting;

    /// Unlinks every member.
    void Cleanup()
    {
        m_Resend.Clear();
        m_Ping.Clear();
        m_Connecting.Clear();
    }

    UserMessageEvent* TakeResend();
    NetConnection* TakePing();
    NetConnection* TakeConnecting();
};

template <typename SlotType>
class TimingWheel
{
public:
    TimingWheel(uint32_t slotDuration, uint32_t largestTimeout, uint32_t now)
        : m_SlotDuration(slotDuration != 0 ? slotDuration : 1),
          m_SlotCount(largestTimeout / (slotDuration != 0 ? slotDuration : 1) + 1), m_Slots(m_SlotCount),
          m_Current(0), m_NextTick(now)
    {
    }
    ~TimingWheel()
    {
        for (SlotType& slot : m_Slots)
            slot.Cleanup();
    }

    uint32_t SlotCount() const { return m_SlotCount; }
    uint32_t SlotDuration() const { return m_SlotDuration; }
    uint32_t CurrentSlot() const { return m_Current; }
    SlotType& GetSlot(uint32_t index) { return m_Slots[index % m_SlotCount]; }

    /// Hands every slot whose time has come to visit (in order) and advances the wheel.
    template <typename Visit>
    void Walk(uint32_t now, Visit&& visit);

protected:
    uint32_t m_SlotDuration;
    uint32_t m_SlotCount;
    std::vector<SlotType> m_Slots;
    uint32_t m_Current;
    uint32_t m_NextTick;
};

class Timer : public TimingWheel<Slot>
{
public:
    /// The creation time is the first tick time (the current time stamp unless given).
    Timer(uint32_t slotDuration, uint32_t largestTimeout);
    Timer(uint32_t slotDuration, uint32_t largestTimeout, uint32_t now)
        : TimingWheel<Slot>(slotDuration, largestTimeout, now) {}

    bool AddPingTimer(NetConnection* connection, uint32_t timeout);
    bool AddConnectingTimer(NetConnection* connection, uint32_t timeout);
    bool AddRTOTimer(UserMessageEvent* event, uint32_t timeout);

private:
    /// The slot index for a timeout and whether it fits the wheel.
    bool SlotFor(uint32_t timeout, uint32_t& index) const;
};

template <typename SlotType>
template <typename Visit>
void TimingWheel<SlotType>::Walk(uint32_t now, Visit&& visit)
{
    while (QnetGtrThen32(now, m_NextTick))
    {
        SlotType& slot = m_Slots[m_Current];
        m_Current = (m_Current + 1) % m_SlotCount;
        m_NextTick += m_SlotDuration;
        visit(slot);
    }
}
}
