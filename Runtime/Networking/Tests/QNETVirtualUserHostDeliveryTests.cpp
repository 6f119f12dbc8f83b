// Two main-thread hosts on 127.0.0.1 stepped by hand: connection events,
// delivery through the reactor and back, reassembly of fragments and the
// retry of a message that did not fit the caller's buffer.

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/Sockets/Sockets.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
double s_DeliverySeconds = 1.0;
double DeliveryClock() { return s_DeliverySeconds; }

enum DeliveryChannel : uint8_t
{
    kDeliveryPlain = 0,    // reliable
    kDeliveryFragment = 1, // reliable fragmented
};

struct DeliveryPair
{
    DeliveryPair() : manager(Profile())
    {
        s_DeliverySeconds = 1.0;
        QNET::SetTimeSourceForTests(&DeliveryClock);
        QNETConnectionConfig config;
        config.AddChannel(3);
        config.AddChannel(4);
        config.FragmentSize = 500;
        QNETHostTopology topology(&config, 2);
        a.reset(new QNET::VirtualUserHost(&manager, topology, &manager.GetCommunicationBuses()));
        b.reset(new QNET::VirtualUserHost(&manager, topology, &manager.GetCommunicationBuses()));
        EXPECT_TRUE(a->Init("127.0.0.1", 0));
        EXPECT_TRUE(b->Init("127.0.0.1", 0));
    }
    ~DeliveryPair()
    {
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
    void Step()
    {
        s_DeliverySeconds += 0.01;
        uint32_t budget = 64;
        a->GetHost()->UpdateReceive(budget);
        budget = 64;
        b->GetHost()->UpdateReceive(budget);
        a->GetHost()->UpdateSend();
        b->GetHost()->UpdateSend();
    }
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
        popped.bytes.assign(bufferSize + 1u, 0);
        popped.type = host.PopData(popped.connection, popped.channel, popped.bytes.data(), bufferSize, popped.size,
                                   popped.error);
        popped.bytes.resize(popped.error == QNET::NetworkError::Ok ? popped.size : 0);
        return popped;
    }
    /// Steps both hosts until host pops an event other than Nothing (bounded).
    Popped StepUntilEvent(QNET::VirtualUserHost& host, uint16_t bufferSize)
    {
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
        EXPECT_NE(0, id);
        const Popped onB = StepUntilEvent(*b, 16);
        EXPECT_EQ(QNET::NetworkEventType::ConnectEvent, onB.type);
        const Popped onA = StepUntilEvent(*a, 16);
        EXPECT_EQ(QNET::NetworkEventType::ConnectEvent, onA.type);
        EXPECT_EQ(id, onA.connection);
        EXPECT_EQ(QNET::ConnectionState::Connected, a->GetUsrConnection(id)->GetState());
        EXPECT_EQ(QNET::ConnectionState::Connected, b->GetUsrConnection(onB.connection)->GetState());
        peer = onB.connection;
        return id;
    }
    static std::vector<uint8_t> Pattern(size_t length)
    {
        std::vector<uint8_t> bytes(length);
        for (size_t i = 0; i < length; ++i)
            bytes[i] = (uint8_t)(i * 13 + 5);
        return bytes;
    }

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
    const DeliveryPair::Popped whole = DeliveryPair::Pop(*pair.b, 64);
    EXPECT_EQ(QNET::NetworkEventType::DataEvent, whole.type);
    EXPECT_EQ(QNET::NetworkError::Ok, whole.error);
    EXPECT_EQ(pair.peer, whole.connection);
    EXPECT_EQ(kDeliveryPlain, whole.channel);
    EXPECT_EQ(message, whole.bytes);
    EXPECT_EQ(QNET::NetworkEventType::Nothing, DeliveryPair::Pop(*pair.b, 64).type);

    ASSERT_TRUE(pair.a->Disconnect(id, error));
    const DeliveryPair::Popped closedB = pair.StepUntilEvent(*pair.b, 16);
    EXPECT_EQ(QNET::NetworkEventType::DisconnectEvent, closedB.type);
    EXPECT_EQ(QNET::NetworkError::Ok, closedB.error);
    const DeliveryPair::Popped closedA = pair.StepUntilEvent(*pair.a, 16);
    EXPECT_EQ(QNET::NetworkEventType::DisconnectEvent, closedA.type);
    EXPECT_EQ(id, closedA.connection);
    EXPECT_EQ(QNET::ConnectionState::Free, pair.a->GetUsrConnection(id)->GetState());
}

TEST(QNETVirtualUserHostDelivery, FragmentedMessagesArriveWholeAndInOrder)
{
    DeliveryPair pair;
    const uint16_t id = pair.Connect();
    for (uint32_t length : {1000u, 1001u, 12000u})
    {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> message = DeliveryPair::Pattern(length);
        QNET::NetworkError error = QNET::NetworkError::Ok;
        ASSERT_TRUE(pair.a->Send(id, kDeliveryFragment, message.data(), (uint16_t)length, error));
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
    uint16_t size = 7;
    uint8_t buffer[4];
    QNET::NetworkError error = QNET::NetworkError::Timeout;
    EXPECT_EQ(QNET::NetworkEventType::Nothing, pair.b->PopData(connection, channel, buffer, 4, size, error));
    EXPECT_EQ(QNET::NetworkError::Ok, error);
    EXPECT_EQ(0, size);
    EXPECT_NE(std::string::npos, capture.Text().find("Before call Receive function, error should be set to OK"));
}
}
