// Two main-thread hosts on 127.0.0.1 stepped by hand: connection events,
// delivery through the reactor and back, reassembly of fragments and the
// retry of a message that did not fit the caller's buffer.

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/Sockets/Sockets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace
{
// Both hosts read this one value through DeliveryClock, so time moves only when Step adds to it
// and no test waits for real time. Each DeliveryPair starts it again at 1.0.
double s_DeliverySeconds = 1.0;
double DeliveryClock() { return s_DeliverySeconds; }

// The values are channel indexes and follow the order of the AddChannel calls in DeliveryPair: the
// first call makes channel 0, the second channel 1. Reordering those calls without changing this
// enum would swap the channels under the tests.
enum DeliveryChannel : uint8_t
{
    kDeliveryPlain = 0,    // reliable
    kDeliveryFragment = 1, // reliable fragmented
};

// Two hosts on one manager and one set of buses, talking over real loopback sockets. A test calls
// Connect first, then Send on a, then StepUntilEvent, which alternates between popping events and
// stepping both hosts.
struct DeliveryPair
{
    DeliveryPair() : manager(Profile())
    {
        s_DeliverySeconds = 1.0;
        // Installed before the hosts are built, so that time read during their construction and
        // Init already comes from the test clock.
        QNET::SetTimeSourceForTests(&DeliveryClock);
        QNETConnectionConfig config;
        config.AddChannel(3);
        config.AddChannel(4);
        // Sets where messages on the fragmented channel are cut: 1000 bytes make 2 fragments, 1001
        // bytes make 3 and 12000 bytes make 24.
        config.FragmentSize = 500;
        QNETHostTopology topology(&config, 2);
        a.reset(new QNET::VirtualUserHost(&manager, topology, &manager.GetCommunicationBuses()));
        b.reset(new QNET::VirtualUserHost(&manager, topology, &manager.GetCommunicationBuses()));
        // Port 0 lets the system pick a free port, so runs cannot collide on a fixed one. Connect
        // has to read the chosen port back from b's socket.
        EXPECT_TRUE(a->Init("127.0.0.1", 0));
        EXPECT_TRUE(b->Init("127.0.0.1", 0));
    }
    ~DeliveryPair()
    {
        // The hosts go before the clock is taken away and before the manager, to which they were
        // given pointers.
        a.reset();
        b.reset();
        QNET::SetTimeSourceForTests(nullptr);
    }
    static QNETGlobalProfile Profile()
    {
        QNETGlobalProfile profile;
        profile.ReactorModel = 1;
        profile.ReactorMaximumReceivedMessages = 256;
        profile.ReactorMaximumSentMessages = 256;
        profile.MaxPacketSize = 1500;
        return profile;
    }
    // One round is 10 ms of test time. Both receives run before both sends, so a packet sent in
    // one round is read by the other host in the next round at the earliest.
    void Step()
    {
        s_DeliverySeconds += 0.01;
        uint32_t budget = 64;
        a->GetHost()->UpdateReceive(budget);
        // Set again so that b starts with the full 64, whatever a's call left in the variable.
        budget = 64;
        b->GetHost()->UpdateReceive(budget);
        a->GetHost()->UpdateSend();
        b->GetHost()->UpdateSend();
    }
    // The defaults mean that no event came. StepUntilEvent returns them when it gives up, so a
    // lost event fails the caller's check of the type instead of hanging the test.
    struct Popped
    {
        QNET::NetworkEventType type = QNET::NetworkEventType::Nothing;
        QNET::NetworkError error = QNET::NetworkError::Ok;
        uint16_t connection = 0;
        uint8_t channel = 0;
        uint16_t size = 0;
        std::vector<uint8_t> bytes;
    };
    static Popped Pop(QNET::VirtualUserHost& host, uint16_t bufferSize)
    {
        Popped popped;
        // One byte more than the host is told about, so data() is a real pointer even for a
        // bufferSize of 0.
        popped.bytes.assign(bufferSize + 1u, 0);
        popped.type = host.PopData(popped.connection, popped.channel, popped.bytes.data(), bufferSize, popped.size,
                                   popped.error);
        // With MessageTooLong, size is the length needed, not the bytes written. For a 37-byte
        // message and a 36-byte buffer, size stays 37 and bytes is emptied, so padding cannot pass
        // for received data.
        popped.bytes.resize(popped.error == QNET::NetworkError::Ok ? popped.size : 0);
        return popped;
    }
    /// Steps both hosts until host pops an event other than Nothing (bounded).
    Popped StepUntilEvent(QNET::VirtualUserHost& host, uint16_t bufferSize)
    {
        // At most 100 rounds, which is one second on the test clock. Popping comes before
        // stepping, so an event that is already waiting is returned without moving time.
        for (int i = 0; i < 100; ++i)
        {
            Popped popped = Pop(host, bufferSize);
            if (popped.type != QNET::NetworkEventType::Nothing)
                return popped;
            Step();
        }
        return Popped();
    }
    /// Connects a to b; returns a's connection id (b's is 1, its first default slot).
    uint16_t Connect()
    {
        QNET::NetworkError error = QNET::NetworkError::Ok;
        const uint16_t id = a->Connect("127.0.0.1", GetSocketPort(b->GetHost()->GetSocketDescriptor()), 0, error);
        // Id 0 is the answer of a refused connect, so a usable id is never 0.
        EXPECT_NE(0, id);
        const Popped onB = StepUntilEvent(*b, 16);
        EXPECT_EQ(QNET::NetworkEventType::ConnectEvent, onB.type);
        // This event may have been queued while the loop above was stepping for b. It is not lost,
        // since that loop pops only b and this one pops a before it steps.
        const Popped onA = StepUntilEvent(*a, 16);
        EXPECT_EQ(QNET::NetworkEventType::ConnectEvent, onA.type);
        EXPECT_EQ(id, onA.connection);
        EXPECT_EQ(QNET::ConnectionState::Connected, a->GetUsrConnection(id)->GetState());
        EXPECT_EQ(QNET::ConnectionState::Connected, b->GetUsrConnection(onB.connection)->GetState());
        // Kept so that a test can compare it with the connection id that b reports for a's
        // messages.
        peer = onB.connection;
        return id;
    }
    static std::vector<uint8_t> Pattern(size_t length)
    {
        // The factor 13 is odd, so the bytes repeat only after 256 positions. Fragments of 500
        // bytes that lie next to each other differ by 100 in every byte (500 * 13 modulo 256), so
        // a swapped or repeated fragment breaks the comparison.
        std::vector<uint8_t> bytes(length);
        for (size_t i = 0; i < length; ++i)
            bytes[i] = (uint8_t)(i * 13 + 5);
        return bytes;
    }

    // Declared before the hosts and so destroyed after them, because both work on this manager's
    // buses.
    QNET::NetLibraryManager manager;
    std::unique_ptr<QNET::VirtualUserHost> a;
    std::unique_ptr<QNET::VirtualUserHost> b;
    uint16_t peer = 0;
};

TEST(QNETVirtualUserHostDelivery, ConnectDeliverAndDisconnect)
{
    DeliveryPair pair;
    const uint16_t id = pair.Connect();
    const std::vector<uint8_t> message = DeliveryPair::Pattern(37);
    QNET::NetworkError error = QNET::NetworkError::Ok;
    ASSERT_TRUE(pair.a->Send(id, kDeliveryPlain, message.data(), 37, error));

    // Too small a buffer keeps the message and says how long it is.
    const DeliveryPair::Popped tooSmall = pair.StepUntilEvent(*pair.b, 36);
    EXPECT_EQ(QNET::NetworkEventType::DataEvent, tooSmall.type);
    EXPECT_EQ(QNET::NetworkError::MessageTooLong, tooSmall.error);
    EXPECT_EQ(37, tooSmall.size);
    // No Step lies between the two pops, so these bytes can only come from the message the host
    // kept after the first try.
    const DeliveryPair::Popped whole = DeliveryPair::Pop(*pair.b, 64);
    EXPECT_EQ(QNET::NetworkEventType::DataEvent, whole.type);
    EXPECT_EQ(QNET::NetworkError::Ok, whole.error);
    EXPECT_EQ(pair.peer, whole.connection);
    EXPECT_EQ(kDeliveryPlain, whole.channel);
    EXPECT_EQ(message, whole.bytes);
    // The successful retry must have used the message up; a copy left behind would come out here a
    // second time.
    EXPECT_EQ(QNET::NetworkEventType::Nothing, DeliveryPair::Pop(*pair.b, 64).type);

    ASSERT_TRUE(pair.a->Disconnect(id, error));
    const DeliveryPair::Popped closedB = pair.StepUntilEvent(*pair.b, 16);
    EXPECT_EQ(QNET::NetworkEventType::DisconnectEvent, closedB.type);
    EXPECT_EQ(QNET::NetworkError::Ok, closedB.error);
    // The side that asked for the disconnect gets an event of its own as well, and once that is
    // popped its slot is Free again.
    const DeliveryPair::Popped closedA = pair.StepUntilEvent(*pair.a, 16);
    EXPECT_EQ(QNET::NetworkEventType::DisconnectEvent, closedA.type);
    EXPECT_EQ(id, closedA.connection);
    EXPECT_EQ(QNET::ConnectionState::Free, pair.a->GetUsrConnection(id)->GetState());
}

TEST(QNETVirtualUserHostDelivery, FragmentedMessagesArriveWholeAndInOrder)
{
    DeliveryPair pair;
    const uint16_t id = pair.Connect();
    // 1000 fills two fragments exactly, 1001 adds a third with a single byte, and 12000 needs 24.
    // All three use the same connection, so state left over from one message would disturb the
    // next.
    for (uint32_t length : {1000u, 1001u, 12000u})
    {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> message = DeliveryPair::Pattern(length);
        QNET::NetworkError error = QNET::NetworkError::Ok;
        ASSERT_TRUE(pair.a->Send(id, kDeliveryFragment, message.data(), (uint16_t)length, error));
        // One byte short, for example 999 for 1000. The assembled message must survive the
        // refusal, because the next pop asks for it without another Step.
        const DeliveryPair::Popped tooSmall = pair.StepUntilEvent(*pair.b, (uint16_t)(length - 1));
        EXPECT_EQ(QNET::NetworkEventType::DataEvent, tooSmall.type);
        EXPECT_EQ(QNET::NetworkError::MessageTooLong, tooSmall.error);
        EXPECT_EQ(length, tooSmall.size);
        const DeliveryPair::Popped whole = DeliveryPair::Pop(*pair.b, (uint16_t)length);
        EXPECT_EQ(QNET::NetworkEventType::DataEvent, whole.type);
        EXPECT_EQ(kDeliveryFragment, whole.channel);
        EXPECT_EQ(message, whole.bytes);
        EXPECT_EQ(QNET::NetworkEventType::Nothing, DeliveryPair::Pop(*pair.b, 16).type);
    }
}

TEST(QNETVirtualUserHostDelivery, PopDataResetsAnErrorItIsGiven)
{
    DeliveryPair pair;
    testhelpers::ConsoleCapture capture;
    uint16_t connection = 0;
    uint8_t channel = 0;
    // Starts at 7 so that the 0 expected afterwards must have been written by PopData. The same
    // goes for error, which starts as Timeout and must end as Ok.
    uint16_t size = 7;
    uint8_t buffer[4];
    QNET::NetworkError error = QNET::NetworkError::Timeout;
    EXPECT_EQ(QNET::NetworkEventType::Nothing, pair.b->PopData(connection, channel, buffer, 4, size, error));
    EXPECT_EQ(QNET::NetworkError::Ok, error);
    EXPECT_EQ(0, size);
    EXPECT_NE(std::string::npos, capture.Text().find("Before call Receive function, error should be set to OK"));
}
}

namespace
{
/// One host whose received bus the test fills by hand with fragments for connection 1, channel 0 (QoS 1).
struct FragmentInjector
{
    FragmentInjector() : manager(DeliveryPair::Profile())
    {
        QNETConnectionConfig config;
        config.AddChannel(1);
        QNETHostTopology topology(&config, 2);
        host.reset(new QNET::VirtualUserHost(&manager, topology, &manager.GetCommunicationBuses()));
        EXPECT_TRUE(host->Init("127.0.0.1", 0));
        // No peer exists here, so the slot is put into Connected by hand instead of through a
        // handshake.
        host->GetUsrConnection(1)->SetState(QNET::ConnectionState::Connected);
    }
    // Takes a buffer and an event from their pools, fills them as one fragment and hands both to
    // the host through its bus. From then on the host has to release them, which BuffersInUse lets
    // the tests check.
    void Push(uint8_t id, uint8_t count, uint8_t index, uint8_t fill, uint16_t length = 10)
    {
        QNET::QnetMemoryBuffer* buffer = manager.GetCommunicationBuses().m_ReceivedMessagesBus.Allocate();
        QNET::UserMessageEvent* event = host->GetReceivedEventBus()->Allocate();
        // A failed ASSERT leaves only Push, not the calling test, and it compiles here because
        // Push returns void.
        ASSERT_NE(nullptr, buffer);
        ASSERT_NE(nullptr, event);
        std::memset(buffer->Data(), fill, length);
        buffer->m_Length = length;
        event->m_Buffer = buffer;
        event->m_Payload = buffer->Data();
        event->m_Length = length;
        // Events that the reactor queues carry the host's current stamp as well.
        event->m_HostStamp = host->GetHostStamp();
        event->m_ConnectionId = 1;
        event->m_ChannelId = 0;
        event->m_FragmentedMessageId = id;
        event->m_FragmentCount = count;
        event->m_FragmentIndex = index;
        host->GetReceivedEventBus()->Push(event);
    }
    // 1024 bytes are more than the longest message expected from the injector, 30 bytes, so
    // MessageTooLong plays no part in these tests.
    DeliveryPair::Popped Pop() { return DeliveryPair::Pop(*host, 1024); }
    uint32_t BuffersInUse() { return manager.GetCommunicationBuses().m_ReceivedMessagesBus.InUse(); }

    QNET::NetLibraryManager manager;
    std::unique_ptr<QNET::VirtualUserHost> host;
};

// Ten bytes for each value, to match the default length in Push: Filled({1, 2}) is ten bytes of 1
// followed by ten of 2. Changing one of the two lengths means changing the other.
std::vector<uint8_t> Filled(std::initializer_list<uint8_t> fills)
{
    std::vector<uint8_t> bytes;
    for (uint8_t fill : fills)
        bytes.insert(bytes.end(), 10, fill);
    return bytes;
}

TEST(QNETVirtualUserHostDelivery, FragmentIdsFollowEightBitOrder)
{
    struct Step
    {
        uint8_t id, count, index, fill;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<uint8_t> delivered; // empty: nothing
    };
    // A fill of 9 marks a fragment that must not show up in a delivered message. In the 255 case,
    // id 1 has to count as newer although it is the smaller number: in eight bits, 1 - 255 is 2, a
    // short step forward.
    const Case cases[] = {
        {"two fragments in order", {{7, 2, 0, 1}, {7, 2, 1, 2}}, Filled({1, 2})},
        {"two fragments reversed", {{7, 2, 1, 2}, {7, 2, 0, 1}}, Filled({1, 2})},
        {"older id dropped", {{7, 2, 0, 1}, {6, 2, 1, 9}, {7, 2, 1, 2}}, Filled({1, 2})},
        {"newer id discards the older message", {{7, 2, 0, 1}, {8, 2, 0, 3}, {7, 2, 1, 9}, {8, 2, 1, 4}},
         Filled({3, 4})},
        {"id 1 follows an incomplete 255", {{255, 2, 0, 9}, {1, 2, 0, 5}, {1, 2, 1, 6}}, Filled({5, 6})},
        {"duplicate fragment ignored", {{7, 3, 0, 1}, {7, 3, 0, 9}, {7, 3, 1, 2}, {7, 3, 2, 3}}, Filled({1, 2, 3})},
        {"index beyond the count", {{7, 2, 2, 9}}, {}},
        {"count differs from the message", {{7, 2, 0, 1}, {7, 3, 1, 9}}, {}},
        {"id 0", {{0, 1, 0, 9}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FragmentInjector injector;
        const uint32_t before = injector.BuffersInUse();
        for (const Step& step : c.steps)
            injector.Push(step.id, step.count, step.index, step.fill);
        // All fragments are pushed before this one call, so a single PopData has to work through
        // several events until a message is complete.
        const DeliveryPair::Popped popped = injector.Pop();
        if (c.delivered.empty())
        {
            EXPECT_EQ(QNET::NetworkEventType::Nothing, popped.type);
        }
        else
        {
            EXPECT_EQ(QNET::NetworkEventType::DataEvent, popped.type);
            EXPECT_EQ(c.delivered, popped.bytes);
            EXPECT_EQ(QNET::NetworkEventType::Nothing, injector.Pop().type);
            // Buffers of dropped and duplicate fragments must be back too. The other branch does
            // not compare the count, since a valid first fragment may still be waiting for its
            // partner there.
            EXPECT_EQ(before, injector.BuffersInUse());
        }
    }
}

TEST(QNETVirtualUserHostDelivery, FragmentsNoMessageCouldHaveAreNotKept)
{
    struct Case
    {
        const char* name;
        uint8_t count;
        int pushed;
        uint16_t length;
    };
    // In the first case 128 * 1000 is 128000 bytes, more than the 16-bit size of PopData can
    // express. In the second, the pushed indexes 0 to 99 would all fit, so only the count of 200
    // is out of range.
    const Case cases[] = {
        {"128 fragments adding up to more than 65535 bytes", 128, 128, 1000},
        {"a count beyond the 128 slots", 200, 100, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FragmentInjector injector;
        const uint32_t before = injector.BuffersInUse();
        for (int i = 0; i < c.pushed; ++i)
            injector.Push(7, c.count, (uint8_t)i, (uint8_t)i, c.length);
        EXPECT_EQ(QNET::NetworkEventType::Nothing, injector.Pop().type);
        // After a single pop no buffer may still be held, not even for the second case, where only
        // 100 of the 200 announced fragments came.
        EXPECT_EQ(before, injector.BuffersInUse());
        // The channel goes on with the next message.
        injector.Push(8, 2, 0, 1);
        injector.Push(8, 2, 1, 2);
        const DeliveryPair::Popped popped = injector.Pop();
        EXPECT_EQ(QNET::NetworkEventType::DataEvent, popped.type);
        EXPECT_EQ(Filled({1, 2}), popped.bytes);
    }
}
}
