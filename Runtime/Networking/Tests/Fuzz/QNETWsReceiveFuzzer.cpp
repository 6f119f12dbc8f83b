// Input: records of 2 bytes (operation, length) each followed by its payload
// bytes, played on the reactor side of a WebSocket host of 4 connections
// through the steps its library callback runs: operation & 3 is 0 a new
// connection, 1 a received piece (bit 2: the frame's last), 2 a close, 3 a
// pong; bits 3-4 pick the connection among those established. Between
// records the main thread pops with a buffer of the record's length. At the
// end every connection closes, the main thread pops until nothing is left,
// and every event and buffer must be back in its bus.

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/VirtualWsUserHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
QNETGlobalProfile WsFuzzProfile()
{
    QNETGlobalProfile profile;
    profile.ReactorModel = 2;
    profile.ReactorMaximumReceivedMessages = 16;
    profile.ReactorMaximumSentMessages = 16;
    profile.MaxPacketSize = 600;
    return profile;
}

void PopAll(QNET::VirtualWsUserHost& host, uint16_t bufferSize)
{
    std::vector<uint8_t> target(600);
    for (int i = 0; i < 64; ++i)
    {
        uint16_t connection = 0, received = 0;
        uint8_t channel = 0;
        QNET::NetworkError error = QNET::NetworkError::Ok;
        // Every other call gets a buffer large enough, so a kept message leaves.
        const QNET::NetworkEventType type =
            host.PopData(connection, channel, target.data(), i % 2 == 0 ? std::min<uint16_t>(bufferSize, 600) : 600,
                         received, error);
        if (received > 600 || (type == QNET::NetworkEventType::Nothing && host.GetReceivedEventBus().Queued() == 0))
            break;
    }
}

void RunWsRecords(const uint8_t* data, size_t size)
{
    QNET::NetLibraryManager manager(WsFuzzProfile());
    QNETConnectionConfig config;
    QNETHostTopology topology(&config, 4);
    topology.ReceivedPoolSize = 6;
    const QNET::HostTopology copy(topology);
    QNET::MemoryBufferBus& pool = manager.GetCommunicationBuses().m_ReceivedMessagesBus;
    const uint32_t buffersBefore = pool.InUse();
    {
        QNET::VirtualWsUserHost host(copy, manager.GetCommunicationBuses(), 600);
        if (!host.Init(nullptr, 0))
            return;
        const uint32_t eventsBefore = host.GetReceivedEventBus().InUse();
        std::vector<QNET::WsConnection*> open;
        size_t at = 0;
        for (int records = 0; at + 2 <= size && records < 400; ++records)
        {
            const uint8_t operation = data[at];
            const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
            const uint8_t* payload = data + at + 2;
            at += 2 + length;
            QNET::WsConnection* connection = open.empty() ? nullptr : open[((operation >> 3) & 3) % open.size()];
            switch (operation & 3)
            {
                case 0:
                    if (QNET::WsConnection* made = host.OnEstablished(nullptr))
                        open.push_back(made);
                    break;
                case 1:
                    if (connection != nullptr)
                        host.OnReceivePiece(connection, payload, length, (operation & 4) != 0);
                    break;
                case 2:
                    if (connection != nullptr)
                    {
                        host.OnClosed(connection);
                        open.erase(std::find(open.begin(), open.end(), connection));
                    }
                    break;
                default:
                    if (connection != nullptr)
                        host.OnPong(connection);
                    break;
            }
            PopAll(host, (uint16_t)length);
        }
        for (QNET::WsConnection* connection : open)
            host.OnClosed(connection);
        PopAll(host, 600);
        PopAll(host, 600);
        if (host.GetReceivedEventBus().InUse() != eventsBefore)
            abort();
    }
    if (pool.InUse() != buffersBefore)
        abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    std::vector<uint8_t> copy(data, data + size);
    RunWsRecords(copy.data(), copy.size());
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    int index = 0;
    auto write = [&](const std::vector<uint8_t>& seed) {
        FuzzEntrySupport::WriteSeed(folder, "seed-" + std::to_string(index++), seed.data(), seed.size());
    };
    auto record = [](std::vector<uint8_t>& seed, uint8_t operation, std::vector<uint8_t> payload) {
        seed.insert(seed.end(), {operation, (uint8_t)payload.size()});
        seed.insert(seed.end(), payload.begin(), payload.end());
    };
    std::vector<uint8_t> seed;
    // One connection, a frame in one piece on channel 3, a pong, a close.
    record(seed, 0, {});
    record(seed, 1 | 4, {3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    record(seed, 3, {});
    record(seed, 2, {});
    write(seed);
    seed.clear();
    // A frame in three pieces, an empty frame, a one-byte frame.
    record(seed, 0, {});
    record(seed, 1, {2, 9, 9});
    record(seed, 1, std::vector<uint8_t>(200, 7));
    record(seed, 1 | 4, {1, 2});
    record(seed, 1 | 4, {});
    record(seed, 1 | 4, {5});
    write(seed);
    seed.clear();
    // More connections than ids, frames that do not fit, events running out.
    for (int i = 0; i < 5; ++i)
        record(seed, 0, {});
    for (int i = 0; i < 4; ++i)
        record(seed, 1, std::vector<uint8_t>(250, (uint8_t)i));
    record(seed, 1 | 4, {0});
    for (int i = 0; i < 8; ++i)
        record(seed, (uint8_t)(1 | 4 | (i % 3) << 3), {(uint8_t)i, 1});
    record(seed, 2 | 8, {});
    record(seed, 0, {});
    write(seed);
}
