// Popping combined events on the main thread: a host whose received-event bus
// is fed by hand with combined events (length-prefixed messages in one
// buffer), as the reactor delivers them.

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/QNETUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// A host with connection 1 already connected, plus the two ends of its received-event bus: Deliver
// plays the reactor and Pop the main thread. Tests compare the buffers in use with buffersBefore
// to see that PopData gave back what Deliver took.
struct CombinedFixture
{
    explicit CombinedFixture(uint16_t maxCombinedSize = 100) : manager(Profile())
    {
        QNETConnectionConfig config;
        // Channel ids follow the order of these calls: the reliable channel is 0 and the state
        // update channel is 1, as used in Deliver.
        config.AddChannel(3); // reliable: combined messages
        config.AddChannel(7); // reliable state update
        // This limit decides how wide the length prefixes are that PopData reads: one byte at the
        // default of 100, two bytes at 300. A test that raises it above 255 must also pass wide to
        // Deliver.
        config.MaxCombinedReliableMessageSize = maxCombinedSize;
        QNETHostTopology topology(&config, 2);
        host.reset(new QNET::VirtualUserHost(&manager, topology, &manager.GetCommunicationBuses()));
        EXPECT_TRUE(host->Init("127.0.0.1", 0));
        host->GetUsrConnection(1)->SetState(QNET::ConnectionState::Connected);
        // Taken after Init, so buffers the host may hold for itself don't count as leaked.
        buffersBefore = Buffers().InUse();
    }
    ~CombinedFixture() { host.reset(); }
    static QNETGlobalProfile Profile()
    {
        QNETGlobalProfile profile;
        profile.ReactorModel = 1;
        profile.ReactorMaximumReceivedMessages = 64;
        profile.ReactorMaximumSentMessages = 64;
        profile.MaxPacketSize = 1500;
        return profile;
    }
    QNET::MemoryBufferBus& Buffers() { return manager.GetCommunicationBuses().m_ReceivedMessagesBus; }

    /// Delivers one event on connection 1 holding the messages, length-prefixed (combined) or plain.
    void Deliver(uint8_t channel, const std::vector<std::vector<uint8_t>>& messages, bool combined, bool wide = false)
    {
        QNET::QnetMemoryBuffer* buffer = Buffers().Allocate();
        // With this offset m_Payload differs from the start of the buffer, so a reader that used
        // Data() instead would get wrong bytes.
        uint8_t* at = buffer->Data() + 7; // as if behind a message header
        uint8_t* start = at;
        for (const std::vector<uint8_t>& message : messages)
        {
            if (combined && wide)
            {
                // High byte first: a size of 260 is written as 1, 4.
                QNET::WriteBE16(at, (uint16_t)message.size());
                at += 2;
            }
            else if (combined)
                *at++ = (uint8_t)message.size();
            std::memcpy(at, message.data(), message.size());
            at += message.size();
        }
        QNET::UserMessageEvent* event = host->GetReceivedEventBus()->Allocate();
        event->m_Buffer = buffer;
        event->m_Payload = start;
        // The length counts the prefixes too: messages of 3 and 4 bytes make 9 when combined with
        // narrow prefixes, 7 when plain.
        event->m_Length = (uint16_t)(at - start);
        event->m_IsCombined = combined ? 1 : 0;
        event->m_HostStamp = host->GetHostStamp();
        event->m_ConnectionId = 1;
        event->m_ChannelId = channel;
        host->GetReceivedEventBus()->Push(event);
    }
    struct Popped
    {
        QNET::NetworkEventType type;
        QNET::NetworkError error;
        uint16_t size;
        uint16_t connection;
        uint8_t channel;
        std::vector<uint8_t> bytes;
    };
    Popped Pop(uint16_t bufferSize = 64)
    {
        Popped popped = {};
        // One byte more than PopData is told about, filled with a marker that must survive the
        // call.
        std::vector<uint8_t> into(bufferSize + 1u, 0xEE);
        QNET::NetworkError error = QNET::NetworkError::Ok;
        popped.type = host->PopData(popped.connection, popped.channel, into.data(), bufferSize, popped.size, error);
        popped.error = error;
        // On MessageTooLong the size is that of the waiting message, not of bytes written, so
        // nothing is copied and bytes stays empty.
        if (popped.type == QNET::NetworkEventType::DataEvent && error == QNET::NetworkError::Ok)
            popped.bytes.assign(into.begin(), into.begin() + popped.size);
        EXPECT_EQ(0xEE, into[bufferSize]) << "nothing written past the caller's buffer";
        return popped;
    }

    // Declared before the host, which uses its buses and so has to be destroyed first.
    QNET::NetLibraryManager manager;
    std::unique_ptr<QNET::VirtualUserHost> host;
    uint32_t buffersBefore = 0;
};

// Each call takes one message out of the combined event. The plain event behind it must wait until
// both are out, and the shared buffer may go back only after the last one.
TEST(QNETCombinedReceive, ACombinedEventYieldsItsMessagesInOrderThenTheNextEvent)
{
    CombinedFixture fixture;
    fixture.Deliver(0, {{1, 2, 3}, {4, 5, 6, 7}}, true);
    fixture.Deliver(0, {{9, 9}}, false);
    CombinedFixture::Popped first = fixture.Pop();
    EXPECT_EQ(QNET::NetworkEventType::DataEvent, first.type);
    EXPECT_EQ(1, first.connection);
    EXPECT_EQ(0, first.channel);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), first.bytes);
    EXPECT_EQ((std::vector<uint8_t>{4, 5, 6, 7}), fixture.Pop().bytes);
    EXPECT_EQ((std::vector<uint8_t>{9, 9}), fixture.Pop().bytes);
    EXPECT_EQ(QNET::NetworkEventType::Nothing, fixture.Pop().type);
    EXPECT_EQ(fixture.buffersBefore, fixture.Buffers().InUse()) << "every buffer went back";
}

TEST(QNETCombinedReceive, ATooSmallBufferKeepsTheMessageOfACombinedEventForTheNextCall)
{
    CombinedFixture fixture;
    fixture.Deliver(0, {{1, 2, 3}, {4, 5, 6, 7}, {8}}, true);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), fixture.Pop().bytes);
    // The 4-byte message doesn't fit 3 bytes: the call reports the size needed and keeps its place
    // in the event. The retry with exactly 4 bytes gets the same message, and {8} still follows.
    const CombinedFixture::Popped tooLong = fixture.Pop(3);
    EXPECT_EQ(QNET::NetworkEventType::DataEvent, tooLong.type);
    EXPECT_EQ(QNET::NetworkError::MessageTooLong, tooLong.error);
    EXPECT_EQ(4, tooLong.size);
    EXPECT_EQ((std::vector<uint8_t>{4, 5, 6, 7}), fixture.Pop(4).bytes);
    EXPECT_EQ((std::vector<uint8_t>{8}), fixture.Pop().bytes);
    EXPECT_EQ(QNET::NetworkEventType::Nothing, fixture.Pop().type);
}

TEST(QNETCombinedReceive, WidePrefixesWhenTheCombinedSizeLimitIsAbove255)
{
    CombinedFixture fixture(300);
    std::vector<uint8_t> longer(260, 0x42);
    // The first message is too long for a one-byte prefix. The second is a single byte but has a
    // two-byte prefix as well, since the width belongs to the channel's settings and not to the
    // message.
    fixture.Deliver(0, {longer, {7}}, true, true);
    EXPECT_EQ(longer, fixture.Pop(512).bytes);
    EXPECT_EQ((std::vector<uint8_t>{7}), fixture.Pop().bytes);
    EXPECT_EQ(QNET::NetworkEventType::Nothing, fixture.Pop().type);
}

TEST(QNETCombinedReceive, AMalformedCombinedEventIsDroppedAndTheNextIsDelivered)
{
    CombinedFixture fixture;
    // One good message, then a prefix that claims 200 bytes where none are left.
    QNET::QnetMemoryBuffer* buffer = fixture.Buffers().Allocate();
    // Filled by hand, because Deliver writes only prefixes that match their messages. The four
    // bytes are prefix 2, the message {5, 6}, and a prefix with nothing behind it.
    buffer->Data()[0] = 2;
    buffer->Data()[1] = 5;
    buffer->Data()[2] = 6;
    buffer->Data()[3] = 200; // 200 bytes claimed, none left
    QNET::UserMessageEvent* bad = fixture.host->GetReceivedEventBus()->Allocate();
    bad->m_Buffer = buffer;
    bad->m_Payload = buffer->Data();
    bad->m_Length = 4;
    bad->m_IsCombined = 1;
    bad->m_HostStamp = fixture.host->GetHostStamp();
    bad->m_ConnectionId = 1;
    bad->m_ChannelId = 0;
    fixture.host->GetReceivedEventBus()->Push(bad);
    fixture.Deliver(0, {{9}}, false);
    EXPECT_EQ((std::vector<uint8_t>{5, 6}), fixture.Pop().bytes);
    // Nothing is returned here although the {9} event is still queued: the call that meets the bad
    // prefix ends by dropping the rest. The following call delivers {9}, and the buffer check at
    // the end shows that the dropped event's buffer went back too.
    EXPECT_EQ(QNET::NetworkEventType::Nothing, fixture.Pop().type) << "the malformed rest is dropped";
    EXPECT_EQ((std::vector<uint8_t>{9}), fixture.Pop().bytes);
    EXPECT_EQ(QNET::NetworkEventType::Nothing, fixture.Pop().type);
    EXPECT_EQ(fixture.buffersBefore, fixture.Buffers().InUse());
}

TEST(QNETCombinedReceive, ACombinedEventOnAStateUpdateChannelGivesOnlyItsNewestMessage)
{
    CombinedFixture fixture;
    // Of the three messages only the last counts as the current state. One call must skip {1} and
    // {2, 2}, return {3, 3, 3} and finish the event, so the next call finds nothing and the buffer
    // is back.
    fixture.Deliver(1, {{1}, {2, 2}, {3, 3, 3}}, true);
    const CombinedFixture::Popped popped = fixture.Pop();
    EXPECT_EQ(1, popped.channel);
    EXPECT_EQ((std::vector<uint8_t>{3, 3, 3}), popped.bytes);
    EXPECT_EQ(QNET::NetworkEventType::Nothing, fixture.Pop().type);
    EXPECT_EQ(fixture.buffersBefore, fixture.Buffers().InUse());
}
}
