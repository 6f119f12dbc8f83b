/*
 * Delays or drops packets per connection to imitate a poor network. The add methods check the size
 * and the connection's simulator settings, then Take draws loss and delay and copies the bytes
 * into a pooled record in a slot of the send, receive or ping wheel. As time passes, Collect hands
 * out due slots, which go back through ReleasePackets so that their records return to the pool. A
 * true result means the packet was queued or deliberately lost; false means the simulator did not
 * take it.
 */
#include "Runtime/Networking/QNET/NetworkSimulator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/QNET/NetConnection.h"
#include "Runtime/Networking/QNET/QNETUtility.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace QNET
{
// Keeps arrival order in a circular list: the first record's m_Prev is the last one, so appending
// needs no walk and no tail pointer.
void SimulationPackets::Append(SimulationPacket* packet)
{
    if (m_First == nullptr)
    {
        packet->m_Next = packet;
        packet->m_Prev = packet;
        m_First = packet;
        return;
    }
    SimulationPacket* last = m_First->m_Prev;
    packet->m_Prev = last;
    packet->m_Next = m_First;
    last->m_Next = packet;
    m_First->m_Prev = packet;
}

uint32_t SimulationPackets::Count() const
{
    uint32_t count = 0;
    for (SimulationPacket* packet = m_First; packet != nullptr; packet = Next(packet))
        ++count;
    return count;
}

void SimulationPackets::Cleanup()
{
    SimulationPacket* packet = m_First;
    m_First = nullptr;
    if (packet == nullptr)
        return;
    // With a single record this clears its own m_Next, so the loop still runs once.
    packet->m_Prev->m_Next = nullptr; // the circle opened after the last record
    while (packet != nullptr)
    {
        // Read before Return, which gives the record's memory back to the pool.
        SimulationPacket* next = packet->m_Next;
        packet->m_Next = nullptr;
        packet->m_Prev = nullptr;
        if (m_Owner != nullptr)
            m_Owner->Return(packet);
        packet = next;
    }
}

// Yields at most one slot per call, so a late caller must repeat until null. With a slot duration
// of 10, m_NextTick 100 and now 125, three calls return slots and the fourth returns null. The
// slot stays part of the wheel and must be emptied before new packets land in it again.
SimulationPackets* SimulationWheel::Collect(uint32_t now)
{
    if (!QnetGtrThen32(now, m_NextTick))
        return nullptr;
    SimulationPackets& slot = m_Slots[m_Current];
    m_Current = (m_Current + 1) % m_SlotCount;
    m_NextTick += m_SlotDuration;
    return &slot;
}

NetworkSimulator::NetworkSimulator(uint16_t maxPacketSize, uint32_t poolElementCount, uint32_t tick, uint32_t maxDelay)
    : m_Pool(false, "SimPacketPool", (int)PoolElementSize(maxPacketSize),
             (int)std::max<uint32_t>(PoolBlockSize(maxPacketSize, poolElementCount), PoolElementSize(maxPacketSize)),
             kMemQnet),
      m_SendWheel(tick, maxDelay, GetCurrentTimeStamp()), m_ReceiveWheel(tick, maxDelay, GetCurrentTimeStamp()),
      m_PingWheel(tick, maxDelay, GetCurrentTimeStamp()), m_MaxPacketSize(maxPacketSize),
      m_Tick(tick != 0 ? tick : 1), m_MaxDelay(maxDelay), m_Random(&GetRand)
{
    // Every slot needs its owner before use, since Cleanup returns records to the pool only
    // through it.
    for (SimulationWheel* wheel : {&m_SendWheel, &m_ReceiveWheel, &m_PingWheel})
    {
        for (uint32_t i = 0; i < wheel->SlotCount(); ++i)
            wheel->GetSlot(i).Attach(this);
    }
}

NetworkSimulator::~NetworkSimulator()
{
    for (SimulationWheel* wheel : {&m_SendWheel, &m_ReceiveWheel, &m_PingWheel})
    {
        // Must precede DeallocateAll, because Cleanup still reads and writes the records.
        for (uint32_t i = 0; i < wheel->SlotCount(); ++i)
            wheel->GetSlot(i).Cleanup();
    }
    m_Pool.DeallocateAll();
}

void NetworkSimulator::Return(SimulationPacket* packet)
{
    m_Pool.Deallocate(packet);
    --m_InUse;
}

void NetworkSimulator::ReleasePackets(SimulationPackets* packets)
{
    if (packets != nullptr)
        packets->Cleanup();
}

bool NetworkSimulator::AddSendPacket(NetConnection& connection, const uint8_t* bytes, uint32_t length)
{
    if (length > m_MaxPacketSize)
    {
        printf_console("packet length to big; packet length {%d}, max length {%d}\n", (int)length, (int)m_MaxPacketSize);
        return false;
    }
    ConnectionSimulatorParams* params = connection.m_SimulatorParams;
    if (params == nullptr)
        return false;
    return Take(m_SendWheel, connection, bytes, length, params->m_OutMinDelay, params->m_OutAvgDelay,
                params->m_LastSend, true);
}

bool NetworkSimulator::AddReceivePacket(NetConnection& connection, const uint8_t* bytes, uint32_t length)
{
    return HandleRecPacket(m_ReceiveWheel, connection, bytes, length);
}

bool NetworkSimulator::AddPingPacket(NetConnection& connection, const uint8_t* bytes, uint32_t length)
{
    return HandleRecPacket(m_PingWheel, connection, bytes, length);
}

// Data and pings wait in separate wheels but share m_LastReceive, so neither kind is scheduled to
// leave before an earlier packet of the other.
bool NetworkSimulator::HandleRecPacket(SimulationWheel& wheel, NetConnection& connection, const uint8_t* bytes,
                                       uint32_t length)
{
    // Take copies without checking the length again, so this limit protects the pooled record.
    if (length > m_MaxPacketSize)
    {
        printf_console("packet length to big; packet length {%d}, max length {%d}\n", (int)length, (int)m_MaxPacketSize);
        return false;
    }
    ConnectionSimulatorParams* params = connection.m_SimulatorParams;
    if (params == nullptr)
        return false;
    return Take(wheel, connection, bytes, length, params->m_InMinDelay, params->m_InAvgDelay, params->m_LastReceive,
                false);
}

bool NetworkSimulator::Take(SimulationWheel& wheel, NetConnection& connection, const uint8_t* bytes, uint32_t length,
                            int32_t minDelay, int32_t averageDelay, uint32_t& lastLeave, bool outgoing)
{
    // Loss, in single precision: outgoing when the share is above the draw, incoming from it on.
    // The top draws round to exactly 100 in single precision: a share of 100 drops them too.
    const float loss = connection.m_SimulatorParams->m_PacketLossPercentage;
    const float u = (float)m_Random() * 2.3283064e-10f * 100.0f;
    if (loss >= 100.0f || (outgoing ? loss > u : loss >= u))
        return true;

    // An exponential delay above the minimum whose mean is the average. A draw
    // of all ones makes it infinite and an average below the minimum negative:
    // it is capped at the maximum before it becomes an integer, and below 0 is no delay.
    const double r = (double)m_Random();
    const double spread = (double)averageDelay - (double)minDelay;
    double delay = (double)minDelay;
    // Skipped for a zero spread, where an all-ones draw would multiply infinity by zero and give
    // NaN. For a minimum of 50, an average of 80 and a draw near half the range, the delay is 50 +
    // 0.693 * 30, about 70.
    if (spread != 0.0)
        delay -= std::log(1.0 - r / 4294967295.0) * spread;
    if (!(delay > 0.0))
        delay = 0.0;
    delay = std::min(delay, (double)m_MaxDelay);
    uint32_t d = (uint32_t)delay;
    // Less than one tick cannot be expressed in slots, so the packet is declined before lastLeave
    // changes.
    if (d / m_Tick == 0)
        return false;

    // A packet never overtakes an earlier one of its direction.
    const uint32_t now = GetCurrentTimeStamp();
    // If now is 1010, d is 20 and lastLeave is 1070, d grows to 60 and both packets leave at 1070.
    if (QnetGtrThen32(lastLeave, now + d))
        d = lastLeave - now;
    lastLeave = now + d != 0 ? now + d : 1;

    SimulationPacket* packet = static_cast<SimulationPacket*>(m_Pool.Allocate());
    if (packet == nullptr)
        return false;
    ++m_InUse;
    std::memset(packet, 0, sizeof(SimulationPacket));
    packet->m_PeerAddressLength = std::min<uint32_t>(connection.m_PeerAddressLength, sizeof(packet->m_PeerAddress));
    std::memcpy(packet->m_PeerAddress, connection.m_PeerAddress, packet->m_PeerAddressLength);
    packet->m_Length = length;
    if (length != 0)
        std::memcpy(packet->Data(), bytes, length);

    const uint32_t offset = std::max<uint32_t>(d / m_Tick, 1);
    const uint32_t count = wheel.SlotCount();
    // Delays beyond the wheel go in its farthest slot; adding the full count would wrap round to
    // the current slot, the next one collected. The sum may exceed the slot count, so GetSlot
    // receives an unreduced number.
    const uint32_t slot = offset < count ? wheel.CurrentSlot() + offset : wheel.CurrentSlot() + count - 1;
    wheel.GetSlot(slot).Append(packet);
    return true;
}
}
