#pragma once

// Delays and drops the packets of simulated connections (those carrying
// simulator parameters) to imitate a poor network: outgoing packets,
// incoming packets and incoming pings each wait in their own timing wheel
// until their delay has passed, and a share of them is lost. Reactor thread
// only; the player never makes one (the library manager refuses simulation).

#include "Runtime/Core/Allocator/MemoryPool.h"
#include "Runtime/Networking/QNET/QNETConfiguration.h"
#include "Runtime/Networking/QNET/Timer.h"

#include <cstdint>

namespace QNET
{
class NetConnection;

/// A delayed packet: its peer's address, its length and its bytes behind the record.
struct SimulationPacket
{
    SimulationPacket* m_Next;
    SimulationPacket* m_Prev;
    uint8_t m_PeerAddress[128];
    uint32_t m_PeerAddressLength;
    uint32_t m_Length;

    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

class NetworkSimulator;

/// A circular list of packet records: one slot of a simulator wheel, or what a collect hands out.
class SimulationPackets
{
public:
    void Attach(NetworkSimulator* owner) { m_Owner = owner; }
    void Append(SimulationPacket* packet);
    SimulationPacket* First() const { return m_First; }
    /// The record after packet in the list, null after the last.
    SimulationPacket* Next(const SimulationPacket* packet) const
    {
        return packet->m_Next != m_First ? packet->m_Next : nullptr;
    }
    bool Empty() const { return m_First == nullptr; }
    uint32_t Count() const;
    /// Unlinks every record and returns it to its simulator's pool.
    void Cleanup();

private:
    NetworkSimulator* m_Owner = nullptr;
    SimulationPacket* m_First = nullptr;
};

class SimulationWheel : public TimingWheel<SimulationPackets>
{
public:
    SimulationWheel(uint32_t tick, uint32_t maxDelay, uint32_t now) : TimingWheel<SimulationPackets>(tick, maxDelay, now) {}

    /// The current slot once its time has come (the wheel moves on by one), else null.
    SimulationPackets* Collect(uint32_t now);
};

class NetworkSimulator
{
public:
    NetworkSimulator(uint16_t maxPacketSize, uint32_t poolElementCount, uint32_t tick, uint32_t maxDelay);
    ~NetworkSimulator();
    NetworkSimulator(const NetworkSimulator&) = delete;
    NetworkSimulator& operator=(const NetworkSimulator&) = delete;

    /// True when the simulator took the packet (delayed or dropped); false: send it at once.
    bool AddSendPacket(NetConnection& connection, const uint8_t* bytes, uint32_t length);
    bool AddReceivePacket(NetConnection& connection, const uint8_t* bytes, uint32_t length);
    bool AddPingPacket(NetConnection& connection, const uint8_t* bytes, uint32_t length);

    SimulationPackets* GetSendPackets(uint32_t now) { return m_SendWheel.Collect(now); }
    SimulationPackets* GetReceivePackets(uint32_t now) { return m_ReceiveWheel.Collect(now); }
    SimulationPackets* GetPingPackets(uint32_t now) { return m_PingWheel.Collect(now); }
    void ReleasePackets(SimulationPackets* packets);

    /// Records taken from the pool and not yet returned.
    uint32_t PacketsInUse() const { return m_InUse; }
    SimulationWheel& SendWheel() { return m_SendWheel; }
    SimulationWheel& ReceiveWheel() { return m_ReceiveWheel; }
    SimulationWheel& PingWheel() { return m_PingWheel; }
    /// The random draws of loss and delay (GetRand unless a test sets its own).
    void SetRandomSource(uint32_t (*random)()) { m_Random = random; }

    static uint32_t PoolElementSize(uint16_t maxPacketSize) { return (uint32_t)maxPacketSize + 160u; }
    static uint32_t PoolBlockSize(uint16_t maxPacketSize, uint32_t count)
    {
        return (uint32_t)(((uint64_t)count * PoolElementSize(maxPacketSize) + 4096u) / 4096u * 4096u);
    }

private:
    friend class SimulationPackets;
    bool HandleRecPacket(SimulationWheel& wheel, NetConnection& connection, const uint8_t* bytes, uint32_t length);
    bool Take(SimulationWheel& wheel, NetConnection& connection, const uint8_t* bytes, uint32_t length, int32_t minDelay,
              int32_t averageDelay, uint32_t& lastLeave, bool outgoing);
    void Return(SimulationPacket* packet);

    MemoryPool m_Pool;
    SimulationWheel m_SendWheel;
    SimulationWheel m_ReceiveWheel;
    SimulationWheel m_PingWheel;
    uint16_t m_MaxPacketSize;
    uint32_t m_Tick;
    uint32_t m_MaxDelay;
    uint32_t m_InUse = 0;
    uint32_t (*m_Random)();
};
}
