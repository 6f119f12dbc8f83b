/*
 * Drives the receive, send and resend steps of a QNET host directly, with no socket, and checks
 * the state each step leaves behind. One fixture wires a real host to a hand-built connection.
 * Receive tests take an event from the received bus, pass it with a header to ReceiveMessage, then
 * pop what was queued. Send tests fill an event, call TakePacket so the connection has a packet,
 * and read the bytes that AddEventPayloadToPacket or ResendEvent wrote. Bus usage counts show
 * whether an event was released or is still held.
 */
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/PacketFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
using testhelpers::ConsoleCapture;

QNETGlobalProfile BusProfile(uint16_t sentCapacity = 64)
{
    QNETGlobalProfile profile;
    profile.ReactorMaximumReceivedMessages = 64;
    profile.ReactorMaximumSentMessages = sentCapacity;
    profile.MaxPacketSize = 512;
    return profile;
}

// A host without socket, one connection (id 1) on the given channels.
struct FakeConnection
{
    FakeConnection(std::vector<uint8_t> channels, bool acksLong = false, uint16_t receivedPool = 64,
                   uint16_t sentCapacity = 64, void (*tune)(QNETConnectionConfig&) = nullptr)
        : manager(BusProfile(sentCapacity))
    {
        QNETConnectionConfig config;
        for (uint8_t qos : channels)
            config.AddChannel(qos);
        config.SetAcks(acksLong);
        // Runs after the channels are added and before the host is built, so a test can override
        // any setting and the host still sees it.
        if (tune != nullptr)
            tune(config);
        QNETHostTopology topology(&config, 2);
        topology.ReceivedPoolSize = receivedPool;
        host.reset(new QNET::Host(topology, &manager, -1, AF_INET));
        connection.m_ConnectionId = 1;
        connection.m_State = &state;
        // Must follow the host's creation, because the channels are set up from the config that
        // the host's topology holds.
        connection.Reset(host->GetTopology().m_DefaultConfig);
        // The index is the connection id, so slot 0 stays empty and id 1 finds the fake.
        host->m_Connections = {nullptr, &connection};
    }

    // The tag travels in m_HostStamp, which lets Delivered tell messages apart without looking at
    // payloads.
    QNET::UserMessageEvent* Received(uint8_t channel, uint16_t length, uint32_t tag)
    {
        QNET::UserMessageEvent* event = host->m_ReceivedEventBus->Allocate();
        event->m_ChannelId = channel;
        event->m_Length = length;
        event->m_ConnectionId = 1;
        event->m_HostStamp = tag;
        return event;
    }
    void Receive(uint8_t channel, uint32_t tag, uint16_t reliableId, uint8_t sequence = 0, uint16_t length = 4)
    {
        QNET::MessageHeader header;
        header.channel = channel;
        header.reliableId = reliableId;
        header.sequence = sequence;
        host->ReceiveMessage(connection, connection.m_Channels[channel], Received(channel, length, tag), header);
    }
    // Pops tags in delivery order. Popped events are not released, so they still count in the
    // bus's InUse.
    std::vector<uint32_t> Delivered()
    {
        std::vector<uint32_t> tags;
        while (QNET::UserMessageEvent* event = host->m_ReceivedEventBus->Pop())
            tags.push_back(event->m_HostStamp);
        return tags;
    }

    /// A send-side event: header space, then length payload bytes of value fill.
    QNET::UserMessageEvent* Sent(uint8_t channel, uint16_t length, uint8_t fill)
    {
        QNET::QnetMemoryBuffer* buffer = manager.GetCommunicationBuses().m_SentMessagesBus.Allocate();
        QNET::UserMessageEvent* event = host->m_SentEventBus->Allocate();
        event->m_Buffer = buffer;
        event->m_Payload = buffer->Data();
        event->m_ChannelId = channel;
        event->m_ConnectionId = 1;
        event->m_Length = length;
        // m_Length excludes the header, while m_Payload points at the start of the buffer. The
        // payload therefore begins HeaderSize bytes in, and that size depends on the channel.
        const size_t headerSize = connection.m_Channels[channel].HeaderSize();
        std::memset(buffer->Data() + headerSize, fill, length);
        return event;
    }

    // Declared before the host, which keeps its address: members are destroyed in reverse order,
    // so the manager outlives the host.
    QNET::NetLibraryManager manager;
    std::unique_ptr<QNET::Host> host;
    std::atomic<uint32_t> state{12};
    QNET::NetConnection connection;
};
}

namespace
{
TEST(QNETHostSteps, ReliableMessagesArriveOnceInAnyOrder)
{
    FakeConnection fake({3}, true);
    const uint32_t before = fake.host->m_ReceivedEventBus->InUse();
    for (uint16_t id : {2, 1, 4, 3})
        fake.Receive(0, id, id);
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 4, 3}), fake.Delivered());
    EXPECT_EQ(4u, fake.host->m_DeliveredInPacket);
    // Zeroed so that the 3 expected below can come from the duplicate alone: a dropped copy still
    // has to raise the ack counter.
    fake.connection.m_Receive.m_AckCounter = 0;
    ConsoleCapture capture;
    fake.Receive(0, 99, 1);
    EXPECT_TRUE(fake.Delivered().empty());
    EXPECT_TRUE(capture.lines.empty());
    EXPECT_EQ(3, fake.connection.m_Receive.m_AckCounter);
    // The dropped copy's event is released and its bytes counted.
    EXPECT_EQ(before + 4, fake.host->m_ReceivedEventBus->InUse());
    // Five receives of 4 bytes each, the duplicate included.
    EXPECT_EQ(20u, fake.connection.m_Stats.m_ReceivedBytes);
}

// The update itself waits in the channel's m_ReceivedStateUpdate, and the bus carries a notice
// without a buffer. Update 3 replaces 1 without queuing a second notice, and 2 is discarded
// because it is older than the held 3.
TEST(QNETHostSteps, StateUpdatesKeepOnlyTheNewest)
{
    FakeConnection fake({6});
    fake.Receive(0, 1, 0, 1);
    fake.Receive(0, 3, 0, 3);
    fake.Receive(0, 2, 0, 2);
    std::vector<QNET::UserMessageEvent*> notices;
    while (QNET::UserMessageEvent* event = fake.host->m_ReceivedEventBus->Pop())
        notices.push_back(event);
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(nullptr, notices[0]->m_Buffer);
    EXPECT_EQ(0, notices[0]->m_ChannelId);
    EXPECT_EQ(1, notices[0]->m_ConnectionId);
    QNET::UserMessageEvent* held = fake.connection.m_Channels[0].m_ReceivedStateUpdate.load();
    ASSERT_NE(nullptr, held);
    EXPECT_EQ(3u, held->m_HostStamp);
    // Events of 1 and 2 were released: the notice and the held update remain.
    EXPECT_EQ(2u, fake.host->m_ReceivedEventBus->InUse());
}

TEST(QNETHostSteps, SequencedChannels)
{
    FakeConnection fake({5, 2}, true);
    uint16_t reliableId = 0;
    // Each call uses a fresh reliable id, so nothing is dropped as a duplicate and the sequence
    // number alone decides the outcome.
    auto receive = [&](uint8_t sequence) { fake.Receive(0, sequence, ++reliableId, sequence); };
    receive(4);
    EXPECT_EQ((std::vector<uint32_t>{4}), fake.Delivered());
    receive(5);
    EXPECT_EQ((std::vector<uint32_t>{5}), fake.Delivered());
    // 7 is held back because 6 is missing. The arrival of 6 closes the gap and releases both in
    // order.
    receive(7);
    EXPECT_TRUE(fake.Delivered().empty());
    receive(6);
    EXPECT_EQ((std::vector<uint32_t>{6, 7}), fake.Delivered());
    // Expected is 8 now: 64 ahead is beyond the ring, 63 ahead is stored.
    receive(8 + 64);
    receive(8 + 63);
    EXPECT_TRUE(fake.Delivered().empty());
    // Slots are counted from the head, so offsets 0 to 63 fit. An offset of 64 would wrap round to
    // the head's own slot, the one awaiting 8.
    EXPECT_NE(nullptr, fake.connection.m_Channels[0].m_Ring->m_Slots[(fake.connection.m_Channels[0].m_Ring->m_Head + 63) % 64]);

    // Sequence numbers wrap at 256. From 250, 3 is 9 steps ahead and is delivered without waiting
    // for the skipped ones; from 3, 249 is 10 steps behind and is dropped.
    fake.connection.m_Channels[1].m_LastReceivedSequence = 250;
    fake.Receive(1, 3, 0, 3);
    fake.Receive(1, 249, 0, 249);
    EXPECT_EQ((std::vector<uint32_t>{3}), fake.Delivered());
}

// Nothing is popped between the receives, so the third message meets a full pool of 2. Its 10
// bytes count as received and as dropped.
TEST(QNETHostSteps, FullReceivedBusDropsAndCountsTheBytes)
{
    FakeConnection fake({0}, false, 2);
    fake.Receive(0, 1, 0, 0, 10);
    fake.Receive(0, 2, 0, 0, 10);
    fake.Receive(0, 3, 0, 0, 10);
    EXPECT_EQ(30u, fake.connection.m_Stats.m_ReceivedBytes);
    EXPECT_EQ(10u, fake.connection.m_Stats.m_DroppedBytes);
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), fake.Delivered());
}

TEST(QNETHostSteps, FragmentBytesAreCopiedIntoTheEvent)
{
    FakeConnection fake({1});
    QNET::MessageHeader header;
    header.fragmentedId = 4;
    header.fragmentIndex = 1;
    header.fragmentCount = 3;
    // Called directly because Receive sets no fragment fields. A lone middle fragment still
    // reaches the bus, so this step does not wait for the other parts.
    fake.host->ReceiveMessage(fake.connection, fake.connection.m_Channels[0], fake.Received(0, 4, 1), header);
    QNET::UserMessageEvent* event = fake.host->m_ReceivedEventBus->Pop();
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(4, event->m_FragmentedMessageId);
    EXPECT_EQ(1, event->m_FragmentIndex);
    EXPECT_EQ(3, event->m_FragmentCount);
}

TEST(QNETHostSteps, CombiningShortReliableMessages)
{
    // The limit counts the messages added to the first one: with 3, the first and three followers
    // share a message, and the fourth follower becomes the pending event.
    FakeConnection fake({3, 3}, false, 64, 64, [](QNETConnectionConfig& c) { c.MaxCombinedReliableMessageCount = 3; });
    ASSERT_NE(nullptr, fake.host->TakePacket(fake.connection));
    QNET::UserMessageEvent* first = fake.Sent(0, 5, 1);
    std::vector<QNET::UserMessageEvent*> queued;
    for (uint8_t i = 2; i <= 5; ++i)
    {
        queued.push_back(fake.Sent(0, 5, i));
        fake.connection.m_SentQueue.Push(queued.back());
    }
    ASSERT_TRUE(fake.host->AddEventPayloadToPacket(first, fake.connection, fake.connection.m_Channels[0], 100));
    EXPECT_EQ(queued[3], fake.connection.m_PendingEvent);
    QNET::QnetMemoryBuffer* packet = fake.connection.m_Packet;
    ASSERT_EQ(12u + 5u + 4u * 6u, packet->m_Length);
    const uint8_t* message = packet->Data() + 12;
    EXPECT_EQ(0, message[0]);
    // The high bit marks a combined message. The low bits hold its full size, header included: 5 +
    // 4 * 6 = 29, each part being one length byte and 5 payload bytes.
    EXPECT_EQ(0x8000 | 29, QNET::ReadBE16(message + 1));
    EXPECT_EQ(1, QNET::ReadBE16(message + 3));
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(5, message[5 + k * 6]);
        EXPECT_EQ(k + 1, message[6 + k * 6]);
    }
    // The four combined messages share one reliable id and so take a single place in the send
    // window.
    EXPECT_EQ(1, fake.connection.m_SendWindow.Count());
    EXPECT_TRUE(first->m_TimerLink.IsLinked());
    first->m_TimerLink.Unlink();

    // A message of another channel stops combining at once.
    FakeConnection other({3, 3});
    ASSERT_NE(nullptr, other.host->TakePacket(other.connection));
    QNET::UserMessageEvent* lead = other.Sent(0, 5, 1);
    QNET::UserMessageEvent* foreign = other.Sent(1, 5, 2);
    other.connection.m_SentQueue.Push(foreign);
    ASSERT_TRUE(other.host->AddEventPayloadToPacket(lead, other.connection, other.connection.m_Channels[0], 100));
    EXPECT_EQ(foreign, other.connection.m_PendingEvent);
    EXPECT_EQ(0, lead->m_IsCombined);
    EXPECT_EQ(12u + 10u, other.connection.m_Packet->m_Length);
    lead->m_TimerLink.Unlink();
}

TEST(QNETHostSteps, UnreliableEventsGoBackAndFullPacketsRefuse)
{
    FakeConnection fake({0, 2});
    ASSERT_NE(nullptr, fake.host->TakePacket(fake.connection));
    fake.connection.m_Packet->m_Capacity = 20;
    QNET::UserMessageEvent* event = fake.Sent(1, 4, 7);
    const uint32_t inUse = fake.host->m_SentEventBus->InUse();
    ASSERT_TRUE(fake.host->AddEventPayloadToPacket(event, fake.connection, fake.connection.m_Channels[1], 0));
    // An unreliable event is released as soon as its bytes are in the packet, as it is never
    // resent. It must not be used after this call.
    EXPECT_EQ(inUse - 1, fake.host->m_SentEventBus->InUse());
    const uint8_t* message = fake.connection.m_Packet->Data() + 6;
    // Channel 1, big-endian size 8 (4 header and 4 payload bytes), sequence 1, then the payload.
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 8, 1, 7, 7, 7, 7}), std::vector<uint8_t>(message, message + 8));
    QNET::UserMessageEvent* big = fake.Sent(0, 4, 7);
    // The packet has used 6 + 8 = 14 of its 20 bytes. The 6 left cannot hold 4 payload bytes
    // behind a channel byte and a two-byte size.
    EXPECT_FALSE(fake.host->AddEventPayloadToPacket(big, fake.connection, fake.connection.m_Channels[0], 0));
}

TEST(QNETHostSteps, ResendWithTheFirstHeaderOrReArmWhenNoPacket)
{
    FakeConnection fake({3}, false, 64, 0);
    QNET::UserMessageEvent* event = fake.Sent(0, 4, 9);
    // Exhaust the packet bus (capacity 0 still hands out one).
    QNET::QnetMemoryBuffer* held = fake.manager.GetCommunicationBuses().m_SentPacketBus.Allocate();
    ASSERT_NE(nullptr, held);
    ConsoleCapture capture;
    fake.host->ResendEvent(event, 0);
    EXPECT_NE(std::string::npos, capture.Text().find("Error: no free messages for send packet\n"));
    // With no packet to write into, the event goes back on a timer, so the message is tried again
    // later and not lost.
    EXPECT_TRUE(event->m_TimerLink.IsLinked());
    event->m_TimerLink.Unlink();
    fake.manager.GetCommunicationBuses().m_SentPacketBus.Release(held);

    ASSERT_NE(nullptr, fake.host->TakePacket(fake.connection));
    ASSERT_TRUE(fake.host->AddEventPayloadToPacket(event, fake.connection, fake.connection.m_Channels[0], 0));
    // Unlinked by hand so that the later IsLinked check shows what ResendEvent did.
    event->m_TimerLink.Unlink();
    const std::vector<uint8_t> first(fake.connection.m_Packet->Data() + 12, fake.connection.m_Packet->Data() + 21);
    // Rewinds the packet to just past its own 12-byte header, so the resend lands at the same
    // offset and can be compared byte for byte.
    fake.connection.m_Packet->m_Length = 12;
    fake.host->ResendEvent(event, 50);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 9, 0, 1, 9, 9, 9, 9}), first);
    // The resend keeps reliable id 1. A new id would get past the receiver's duplicate check and
    // deliver the message twice.
    EXPECT_EQ(first, std::vector<uint8_t>(fake.connection.m_Packet->Data() + 12, fake.connection.m_Packet->Data() + 21));
    EXPECT_TRUE(event->m_TimerLink.IsLinked());
    event->m_TimerLink.Unlink();

    // A closing connection is skipped.
    fake.state = 2;
    fake.connection.m_Packet->m_Length = 12;
    fake.host->ResendEvent(event, 60);
    // Nothing was written and no timer was armed, so the event is not retried for this connection.
    EXPECT_EQ(12, fake.connection.m_Packet->m_Length);
    EXPECT_FALSE(event->m_TimerLink.IsLinked());
}
}
