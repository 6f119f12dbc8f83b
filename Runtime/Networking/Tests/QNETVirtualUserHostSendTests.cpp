// Queuing messages on the main thread: the refusals, fragments of long
// messages, the newest-only slot of state-update channels and the bus counts
// a refused send must leave as they were.

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/QNETUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using testhelpers::ConsoleCapture;

// The clock stands at 1.0 in all tests of this file, since nothing adds to it. The test of the
// repeated log line depends on that.
double s_SendSeconds = 1.0;
double SendClock() { return s_SendSeconds; }

// Channel indexes in the order of the AddChannel calls in SendFixture. The number 3 is the first
// index beyond them and serves as the wrong channel below.
enum SendTestChannel : uint8_t
{
    kPlainChannel = 0,
    kFragmentChannel = 1,
    kStateChannel = 2,
};

// One host that is never stepped, so what Send queues stays where the tests can look at it. Queued
// takes the events off the queue, the fixture keeps them in taken, and Drain gives events and
// buffers back to their pools.
struct SendFixture
{
    explicit SendFixture(uint16_t fragmentSize = 500, uint32_t sentMessages = 256) : manager(Profile(sentMessages))
    {
        s_SendSeconds = 1.0;
        QNET::SetTimeSourceForTests(&SendClock);
        QNETConnectionConfig config;
        config.AddChannel(0); // unreliable
        config.AddChannel(4); // reliable fragmented
        config.AddChannel(6); // state update
        config.FragmentSize = fragmentSize;
        QNETHostTopology topology(&config, 2);
        host.reset(new QNET::VirtualUserHost(&manager, topology, &manager.GetCommunicationBuses()));
        EXPECT_TRUE(host->Init("127.0.0.1", 0));
        // Only connection 1 is made Connected. Connection 2 stays as it was and serves as the slot
        // that exists but is not connected.
        host->GetUsrConnection(1)->SetState(QNET::ConnectionState::Connected);
    }
    ~SendFixture()
    {
        // Has to run while the host is alive, because the events go back to the host's own bus.
        Drain();
        host.reset();
        QNET::SetTimeSourceForTests(nullptr);
    }
    static QNETGlobalProfile Profile(uint32_t sentMessages)
    {
        QNETGlobalProfile profile;
        profile.ReactorModel = 1;
        profile.ReactorMaximumReceivedMessages = 128;
        profile.ReactorMaximumSentMessages = sentMessages;
        profile.MaxPacketSize = 1500;
        return profile;
    }
    /// Everything queued for connection 1, taken off its queue (released by Drain).
    std::vector<QNET::UserMessageEvent*> Queued()
    {
        // Empties the queue, so a second call returns just what was sent since the first.
        std::vector<QNET::UserMessageEvent*> events;
        while (QNET::UserMessageEvent* event = host->GetNetConnection(1)->m_SentQueue.Pop())
            events.push_back(event);
        // The caller gets the same pointers that taken holds. They stay valid until Drain, and the
        // caller must not release them itself.
        taken.insert(taken.end(), events.begin(), events.end());
        return events;
    }
    void Drain()
    {
        // Called for its side effect: whatever is still queued moves into taken and is released
        // below with the rest.
        Queued();
        QNET::NetChannel& state = host->GetNetConnection(1)->m_Channels[kStateChannel];
        // The newest state update lies in this slot and not in the queue, so Queued does not find
        // it. The exchange empties the slot, which leaves this function as the one holder of the
        // event.
        if (QNET::UserMessageEvent* held = state.m_SentStateUpdate.exchange(nullptr))
            taken.push_back(held);
        for (QNET::UserMessageEvent* event : taken)
        {
            // The queued notification of a state-update channel has no buffer, only an event. The
            // buffer goes first because its pointer is read from the event.
            if (event->m_Buffer != nullptr)
                buffers().Release(event->m_Buffer);
            host->GetSentEventBus()->Release(event);
        }
        // Without this, a test that calls Drain itself would have the same events released again
        // by the destructor.
        taken.clear();
    }
    QNET::MemoryBufferBus& buffers() { return manager.GetCommunicationBuses().m_SentMessagesBus; }
    // As 7 is odd, the bytes repeat only after 256 positions, so joining fragments in the wrong
    // order gives different data for the fragment sizes used here.
    static std::vector<uint8_t> Pattern(size_t length)
    {
        std::vector<uint8_t> bytes(length);
        for (size_t i = 0; i < length; ++i)
            bytes[i] = (uint8_t)(i * 7 + 3);
        return bytes;
    }

    // Declared first and so destroyed last, since the host works on its buses.
    QNET::NetLibraryManager manager;
    std::unique_ptr<QNET::VirtualUserHost> host;
    std::vector<QNET::UserMessageEvent*> taken;
};

TEST(QNETVirtualUserHostSend, RefusalsLogTheirLineAndReleaseWhatTheyTook)
{
    struct Case
    {
        const char* name;
        uint16_t fragmentSize;
        uint16_t connection;
        uint8_t channel;
        bool withData;
        uint32_t length;
        QNET::NetworkError error;
        const char* line;
    };
    // 12801 bytes in pieces of 100 make 128 full fragments and one byte more, so 129, one above
    // the limit; the pool of 256 is not what runs out. A fragment size of 1470 fails because the 8
    // bytes of header space bring it to 1478, above the 1472 that fit into a packet.
    const Case cases[] = {
        {"no data", 500, 1, kPlainChannel, false, 4, QNET::NetworkError::WrongOperation,
         "Data buffer is not initialized"},
        {"connection 0", 500, 0, kPlainChannel, true, 4, QNET::NetworkError::WrongConnection, nullptr},
        {"connection beyond the table", 500, 3, kPlainChannel, true, 4, QNET::NetworkError::WrongConnection, nullptr},
        {"channel beyond the configuration", 500, 1, 3, true, 4, QNET::NetworkError::WrongChannel,
         "Wrong channelId {3} for connectionId {1}"},
        {"connection not connected", 500, 2, kPlainChannel, true, 4, QNET::NetworkError::WrongConnection,
         "Attempt to send to not connected connection {2}"},
        {"one byte beyond a packet without fragments", 500, 1, kPlainChannel, true, 1500 - 28 + 1,
         QNET::NetworkError::MessageTooLong,
         "Channel {0} for connection {1} does not support fragmented messages; MTU: {1500}, message length: "
         "{1473}, max length {1472} "},
        {"129 fragments", 100, 1, kFragmentChannel, true, 12801, QNET::NetworkError::NoResources,
         "no free events for long message"},
        {"fragment size 0", 0, 1, kFragmentChannel, true, 2000, QNET::NetworkError::MessageTooLong,
         "Channel {1} for connection {1} does not support fragmented messages; MTU: {1500}, message length: "
         "{2000}, max length {1472} "},
        {"fragment larger than a packet", 1470, 1, kFragmentChannel, true, 2000, QNET::NetworkError::MessageTooLong,
         "Channel {1} for connection {1} does not support fragmented messages; MTU: {1500}, message length: "
         "{2000}, max length {1472} "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SendFixture fixture(c.fragmentSize);
        const std::vector<uint8_t> bytes = SendFixture::Pattern(c.length);
        // Measured after the fixture is built, so the checks compare with whatever the host itself
        // already holds.
        const uint32_t buffersBefore = fixture.buffers().InUse();
        const uint32_t eventsBefore = fixture.host->GetSentEventBus()->InUse();
        ConsoleCapture capture;
        // Starts as Ok, so the expected error must come from Send.
        QNET::NetworkError error = QNET::NetworkError::Ok;
        EXPECT_FALSE(fixture.host->Send(c.connection, c.channel, c.withData ? bytes.data() : nullptr,
                                        (uint16_t)c.length, error));
        EXPECT_EQ(c.error, error);
        // The cases with a null line check the error alone.
        if (c.line != nullptr)
        {
            EXPECT_NE(std::string::npos, capture.Text().find(c.line)) << capture.Text();
        }
        EXPECT_TRUE(fixture.Queued().empty());
        EXPECT_EQ(buffersBefore, fixture.buffers().InUse());
        EXPECT_EQ(eventsBefore, fixture.host->GetSentEventBus()->InUse());
        // A refused message must not be counted as outgoing.
        EXPECT_EQ(0u, fixture.manager.m_OutgoingMessageTotal.load());
    }
}

TEST(QNETVirtualUserHostSend, PlainMessageCarriesHeaderSpaceAndIsCounted)
{
    SendFixture fixture;
    const std::vector<uint8_t> bytes = SendFixture::Pattern(20);
    QNET::NetworkError error = QNET::NetworkError::Ok;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(fixture.host->Send(1, kPlainChannel, bytes.data(), 20, error));
    EXPECT_EQ(3u, fixture.manager.m_OutgoingMessageTotal.load());
    const std::vector<QNET::UserMessageEvent*> queued = fixture.Queued();
    ASSERT_EQ(3u, queued.size());
    const QNET::UserMessageEvent& event = *queued[0];
    EXPECT_EQ(20, event.m_Length); // the unreliable header's 3 bytes lie before the payload
    EXPECT_EQ(3 + 20, event.m_Buffer->m_Length);
    // The payload pointer marks the start of the header space, not the user's bytes. Those begin 3
    // bytes later, which is why m_Length is 20 while the buffer's length is 23.
    EXPECT_EQ(event.m_Buffer->Data(), event.m_Payload);
    EXPECT_EQ(0, std::memcmp(bytes.data(), event.m_Payload + 3, 20));
    // A count of 0 marks a message that was not cut. A message on the fragmented channel has at
    // least 1, even when it is empty.
    EXPECT_EQ(0, event.m_FragmentCount);
    EXPECT_EQ(1, event.m_ConnectionId);
    EXPECT_EQ(kPlainChannel, event.m_ChannelId);
    EXPECT_EQ(fixture.host->GetHostStamp(), event.m_HostStamp);
}

TEST(QNETVirtualUserHostSend, LongMessagesGoOutAsNumberedFragments)
{
    struct Case
    {
        uint16_t fragmentSize;
        uint32_t length;
        size_t fragments;
    };
    // The count is the length divided by the fragment size, rounded up: 1001 / 500 gives 500 + 500
    // + 1 bytes. 12800 / 100 is exactly the limit of 128, and length 0 still makes one fragment.
    const Case cases[] = {{500, 1000, 2}, {500, 1001, 3}, {100, 12800, 128}, {500, 0, 1}, {500, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fragmentSize << " / " << c.length);
        SendFixture fixture(c.fragmentSize);
        std::vector<uint8_t> bytes = SendFixture::Pattern(c.length + 1); // never an empty (null) buffer
        bytes.pop_back();
        QNET::NetworkError error = QNET::NetworkError::Ok;
        ASSERT_TRUE(fixture.host->Send(1, kFragmentChannel, bytes.data(), (uint16_t)c.length, error));
        const std::vector<QNET::UserMessageEvent*> queued = fixture.Queued();
        ASSERT_EQ(c.fragments, queued.size());
        std::vector<uint8_t> joined;
        for (size_t i = 0; i < queued.size(); ++i)
        {
            EXPECT_EQ(queued[0]->m_FragmentedMessageId, queued[i]->m_FragmentedMessageId);
            EXPECT_NE(0, queued[i]->m_FragmentedMessageId);
            EXPECT_EQ((uint8_t)c.fragments, queued[i]->m_FragmentCount);
            EXPECT_EQ(i, queued[i]->m_FragmentIndex);
            // Each fragment has 8 bytes of header space in front, and m_Length counts only the
            // user's bytes after it.
            joined.insert(joined.end(), queued[i]->m_Payload + 8, queued[i]->m_Payload + 8 + queued[i]->m_Length);
        }
        EXPECT_EQ(bytes, joined);
        // Counted once per message, however many fragments it was cut into.
        EXPECT_EQ(1u, fixture.manager.m_OutgoingMessageTotal.load());
    }
}

TEST(QNETVirtualUserHostSend, FragmentIdsAdvanceAndSkipZero)
{
    SendFixture fixture;
    const std::vector<uint8_t> bytes = SendFixture::Pattern(600);
    QNET::NetworkError error = QNET::NetworkError::Ok;
    uint8_t previous = 0;
    // 300 messages are more than the 255 usable ids, so the counter is sure to wrap once.
    for (int i = 0; i < 300; ++i)
    {
        ASSERT_TRUE(fixture.host->Send(1, kFragmentChannel, bytes.data(), 600, error));
        const std::vector<QNET::UserMessageEvent*> queued = fixture.Queued();
        ASSERT_EQ(2u, queued.size());
        const uint8_t id = queued[0]->m_FragmentedMessageId;
        ASSERT_NE(0, id);
        if (i != 0)
        {
            // After 255 comes 1. Id 0 is left out, and the receiving side drops fragments that
            // carry it. The first id is not checked, as there is nothing to compare it with.
            EXPECT_EQ(previous == 255 ? 1 : previous + 1, id);
        }
        previous = id;
        // Every round takes 2 events, so 300 rounds would need 600, while the pool was set up for
        // 256.
        fixture.Drain();
    }
}

TEST(QNETVirtualUserHostSend, PoolExhaustionReleasesTheFragmentsTaken)
{
    // 2000 bytes in pieces of 100 are 20 fragments, well under the limit of 128, so only the small
    // pools can refuse this message. That happens after some fragments have already been taken.
    SendFixture fixture(100, 8);
    const std::vector<uint8_t> bytes = SendFixture::Pattern(2000); // 20 fragments, the pools hold 9
    const uint32_t eventsBefore = fixture.host->GetSentEventBus()->InUse();
    ConsoleCapture capture;
    QNET::NetworkError error = QNET::NetworkError::Ok;
    EXPECT_FALSE(fixture.host->Send(1, kFragmentChannel, bytes.data(), 2000, error));
    EXPECT_NE(QNET::NetworkError::Ok, error);
    // A long message is queued whole or not at all: the fragments that did get an event and a
    // buffer must not stay in the queue.
    EXPECT_TRUE(fixture.Queued().empty());
    EXPECT_EQ(0u, fixture.buffers().InUse());
    EXPECT_EQ(eventsBefore, fixture.host->GetSentEventBus()->InUse());
}

TEST(QNETVirtualUserHostSend, StateUpdateKeepsOneNotificationAndTheNewestMessage)
{
    SendFixture fixture;
    const uint8_t first[] = {1, 2, 3};
    const uint8_t second[] = {4, 5, 6, 7};
    QNET::NetworkError error = QNET::NetworkError::Ok;
    ASSERT_TRUE(fixture.host->Send(1, kStateChannel, first, sizeof(first), error));
    ASSERT_TRUE(fixture.host->Send(1, kStateChannel, second, sizeof(second), error));
    const std::vector<QNET::UserMessageEvent*> queued = fixture.Queued();
    // The second send finds the first notification still waiting and adds no other. The
    // notification only names the channel; the message itself is held in m_SentStateUpdate.
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ(nullptr, queued[0]->m_Buffer);
    EXPECT_EQ(kStateChannel, queued[0]->m_ChannelId);
    // Only looked at with load, so the message stays in its slot until Drain releases it.
    QNET::UserMessageEvent* held = fixture.host->GetNetConnection(1)->m_Channels[kStateChannel].m_SentStateUpdate.load();
    ASSERT_NE(nullptr, held);
    EXPECT_EQ(4, held->m_Length);
    // This channel leaves 4 bytes of header space, one more than the plain channel.
    EXPECT_EQ(0, std::memcmp(second, held->m_Payload + 4, sizeof(second)));
    EXPECT_EQ(1u, fixture.buffers().InUse()); // the older message went back
    // Both sends count, although only the second message is still there to go out.
    EXPECT_EQ(2u, fixture.manager.m_OutgoingMessageTotal.load());
}
}

namespace
{
TEST(QNETVirtualUserHostSend, AQueueFullEveryCallIsLoggedOnceASecondWithTheCount)
{
    // A game that sends into a full queue every frame is told so every time (NoResources), and
    // the log gets the line once, the repeats counted into the next line (here: when the host goes).
    const std::string line = "no free events for message";
    auto lines = [&line](const std::string& text) {
        size_t count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    };
    // Lives outside the inner block, because the second line is written only when the fixture
    // destroys its host.
    ConsoleCapture capture;
    {
        // A pool of 2048, so that filling the queue is not cut short by running out of events or
        // buffers.
        SendFixture fixture(500, 2048);
        QNET::UsrConnection& connection = *fixture.host->GetUsrConnection(1);
        // Read from the configuration in use, so the test follows a changed default.
        const uint16_t queueSize = connection.m_Config->MaxSentMessageQueueSize;
        const uint8_t byte = 1;
        QNET::NetworkError error;
        for (uint16_t i = 0; i < queueSize; ++i)
            ASSERT_TRUE(fixture.host->Send(1, kPlainChannel, &byte, 1, error)) << i;
        // The first refusal is logged and the other 99 are only counted. The clock does not move,
        // so the second in which repeats are held back never ends during the loop.
        for (int i = 0; i < 100; ++i)
        {
            EXPECT_FALSE(fixture.host->Send(1, kPlainChannel, &byte, 1, error));
            EXPECT_EQ(QNET::NetworkError::NoResources, error);
        }
        EXPECT_EQ(1u, lines(capture.Text())) << capture.Text();
    }
    // The line from the first refusal and the closing one, which carries the count of 99.
    EXPECT_EQ(2u, lines(capture.Text())) << capture.Text();
    EXPECT_NE(std::string::npos, capture.Text().find(line + " (from this host's sends: 99 times since the last report)"))
        << capture.Text();
}
}
