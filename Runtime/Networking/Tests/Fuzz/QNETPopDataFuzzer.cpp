// Input: records of 6 bytes (flags, message id, fragment count, fragment index,
// payload length, caller buffer size) each followed by its payload bytes. Each
// record becomes one event the network thread hands to the main thread of a
// host whose connection 1 has an unreliable fragmented, a state-update and a
// reliable channel (flags % 3 picks it, bit 2 marks a combined event, bit 3 an
// event of 8 times the length in zero bytes, with no payload bytes following,
// so that long fragments are cheap to write); the main thread
// then takes events until none is left, the connection is cleaned up, and
// every buffer and event must be back in its bus. A message refused as too
// long reports a size above the caller's buffer; a delivered one fits it.

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Networking/QNET/Host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
QNETGlobalProfile PopFuzzProfile()
{
    QNETGlobalProfile profile;
    profile.ReactorModel = 1;
    profile.ReactorMaximumReceivedMessages = 256;
    profile.ReactorMaximumSentMessages = 64;
    profile.MaxPacketSize = 1500;
    return profile;
}

void RunRecords(const uint8_t* data, size_t size)
{
    QNET::NetLibraryManager manager(PopFuzzProfile());
    QNETConnectionConfig config;
    config.AddChannel(1);
    config.AddChannel(6);
    config.AddChannel(3);
    QNETHostTopology topology(&config, 2);
    QNET::VirtualUserHost host(&manager, topology, &manager.GetCommunicationBuses());
    host.Init("127.0.0.1", 0);
    host.GetUsrConnection(1)->SetState(QNET::ConnectionState::Connected);
    QNET::MemoryBufferBus& pool = manager.GetCommunicationBuses().m_ReceivedMessagesBus;
    QNET::EventBus& events = *host.GetReceivedEventBus();
    const uint32_t buffersBefore = pool.InUse();
    const uint32_t eventsBefore = events.InUse();

    std::vector<uint16_t> bufferSizes;
    size_t at = 0;
    while (at + 6 <= size && bufferSizes.size() < 200)
    {
        const uint8_t* record = data + at;
        const bool zeros = (record[0] & 8) != 0;
        const size_t length = zeros ? 0 : std::min<size_t>(record[4], size - at - 6);
        at += 6;
        QNET::QnetMemoryBuffer* buffer = pool.Allocate();
        QNET::UserMessageEvent* event = events.Allocate();
        if (buffer == nullptr || event == nullptr)
        {
            pool.Release(buffer);
            events.Release(event);
            break;
        }
        std::memcpy(buffer->Data(), data + at, length);
        at += length;
        const size_t filled = zeros ? std::min<size_t>(buffer->m_Capacity, 8u * record[4]) : length;
        if (filled > length)
            std::memset(buffer->Data() + length, 0, filled - length);
        buffer->m_Length = (uint16_t)filled;
        event->m_Buffer = buffer;
        event->m_Payload = buffer->Data();
        event->m_Length = (uint16_t)filled;
        event->m_HostStamp = host.GetHostStamp();
        event->m_ConnectionId = 1;
        event->m_ChannelId = (uint8_t)(record[0] % 3);
        event->m_IsCombined = (record[0] & 4) != 0;
        event->m_FragmentedMessageId = record[1];
        event->m_FragmentCount = record[2];
        event->m_FragmentIndex = record[3];
        bufferSizes.push_back(record[5]);
        if (event->m_ChannelId == 1)
        {
            // A state update waits in its slot behind a notification without buffer.
            QNET::UserMessageEvent* notification = events.Allocate();
            QNET::NetChannel& channel = host.GetNetConnection(1)->m_Channels[1];
            if (QNET::UserMessageEvent* older = channel.m_ReceivedStateUpdate.exchange(event))
            {
                pool.Release(older->m_Buffer);
                events.Release(older);
            }
            if (notification == nullptr)
                break;
            notification->m_HostStamp = host.GetHostStamp();
            notification->m_ConnectionId = 1;
            notification->m_ChannelId = 1;
            events.Push(notification);
        }
        else
            events.Push(event);
    }

    std::vector<uint8_t> target(256);
    for (size_t i = 0; i < bufferSizes.size() * 4 + 8; ++i)
    {
        uint16_t connection = 0, received = 0;
        uint8_t channel = 0;
        QNET::NetworkError error = QNET::NetworkError::Ok;
        const uint16_t capacity = bufferSizes.empty() ? 255 : bufferSizes[i % bufferSizes.size()];
        // Every other call gets a buffer large enough, so a kept message leaves.
        const uint16_t given = i % 2 == 0 ? capacity : 255;
        const QNET::NetworkEventType type = host.PopData(connection, channel, target.data(), given, received, error);
        if (type == QNET::NetworkEventType::DataEvent &&
            (error == QNET::NetworkError::MessageTooLong ? received <= given : received > given))
            abort();
        if (type == QNET::NetworkEventType::Nothing && host.m_CurrentEvent == nullptr && events.Queued() == 0)
            break;
    }
    if (host.m_CurrentEvent != nullptr)
    {
        pool.ConsumerRelease(host.m_CurrentEvent->m_Buffer);
        events.ConsumerRelease(host.m_CurrentEvent);
        host.m_CurrentEvent = nullptr;
    }
    while (QNET::UserMessageEvent* left = events.Pop())
    {
        pool.ConsumerRelease(left->m_Buffer);
        events.ConsumerRelease(left);
    }
    host.CleanupConnection(*host.GetUsrConnection(1), *host.GetNetConnection(1));
    if (pool.InUse() != buffersBefore || events.InUse() != eventsBefore)
        abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    std::vector<uint8_t> copy(data, data + size);
    RunRecords(copy.data(), copy.size());
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    int index = 0;
    auto write = [&](const std::vector<uint8_t>& seed) {
        FuzzEntrySupport::WriteSeed(folder, "seed-" + std::to_string(index++), seed.data(), seed.size());
    };
    auto record = [](std::vector<uint8_t>& seed, uint8_t flags, uint8_t id, uint8_t count, uint8_t fragment,
                     std::vector<uint8_t> payload, uint8_t bufferSize) {
        seed.insert(seed.end(), {flags, id, count, fragment, (uint8_t)payload.size(), bufferSize});
        seed.insert(seed.end(), payload.begin(), payload.end());
    };
    std::vector<uint8_t> seed;
    record(seed, 0, 7, 2, 0, {1, 2, 3}, 10);
    record(seed, 0, 7, 2, 1, {4, 5}, 10);
    write(seed);
    seed.clear();
    record(seed, 0, 255, 2, 0, {1}, 10);
    record(seed, 0, 1, 2, 0, {2}, 10);
    record(seed, 0, 1, 2, 1, {3}, 1);
    write(seed);
    seed.clear();
    record(seed, 2 | 4, 0, 0, 0, {3, 1, 2, 3, 4, 1, 2, 3, 4}, 3);
    record(seed, 1 | 4, 0, 0, 0, {1, 9, 2, 8, 7}, 2);
    record(seed, 1, 0, 0, 0, {6, 6}, 1);
    record(seed, 2 | 4, 0, 0, 0, {9, 1}, 16);
    write(seed);
    // 128 fragments on the fragmented channel (9 % 3 is 0), 65552 bytes in all, more than a message can hold (16 more than 16 bits count).
    seed.clear();
    for (int i = 0; i < 128; ++i)
        seed.insert(seed.end(), {9, 9, 128, (uint8_t)i, (uint8_t)(i == 127 ? 66 : 64), 255});
    write(seed);
}
