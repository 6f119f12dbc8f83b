// What the send pass puts on the wire for messages sent through the library
// manager: two hosts of one manager in the poll model, the transport's clock
// injected, and a socket between them that forwards every datagram and keeps
// a copy of what host A sent.

#include "Runtime/Networking/QNET/Host.h"
#include "Runtime/Networking/QNET/PacketFormat.h"
#include "Runtime/Networking/QNET/QNETUtility.h"
#include "Runtime/Networking/QNET/Reactor.h"
#include "Runtime/Networking/Sockets/Sockets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
double s_PassSeconds = 1.0;
double PassClock() { return s_PassSeconds; }

/// Forwards between the hosts and records the user packets host A sent (system packets are forwarded only).
struct RecordingProxy
{
    RecordingProxy(uint16_t portA, uint16_t portB)
    {
        int family = 0;
        socket.reset(new UdpSocket(CreateUdpSocket("127.0.0.1", 0, &family)));
        port = GetSocketPort(socket->GetDescriptor());
        PrepareUDPAddress("127.0.0.1", portA, &a, sizeof(a), AF_INET);
        PrepareUDPAddress("127.0.0.1", portB, &b, sizeof(b), AF_INET);
    }
    void Pump()
    {
        uint8_t bytes[2048];
        sockaddr_in source;
        socklen_t length = sizeof(source);
        int received;
        while ((received = socket->Recv(bytes, sizeof(bytes), reinterpret_cast<sockaddr*>(&source), &length)) > 0)
        {
            const bool fromA = source.sin_port == a.sin_port;
            length = sizeof(source);
            if (fromA && (bytes[0] != 0 || bytes[1] != 0))
                fromAPackets.emplace_back(bytes, bytes + received);
            const sockaddr_in& to = fromA ? b : a;
            socket->Send(bytes, (size_t)received, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        }
    }

    std::unique_ptr<UdpSocket> socket;
    uint16_t port = 0;
    sockaddr_in a, b;
    std::vector<std::vector<uint8_t>> fromAPackets;
};

struct PassPair
{
    explicit PassPair(const QNETConnectionConfig& config) : manager(Profile())
    {
        s_PassSeconds = 1.0;
        QNET::SetTimeSourceForTests(&PassClock);
        QNETHostTopology topology(&config, 1);
        a = manager.AddHost(&topology, "127.0.0.1", 0, 0, 0);
        b = manager.AddHost(&topology, "127.0.0.1", 0, 0, 0);
        proxy.reset(new RecordingProxy(PortOf(a), PortOf(b)));
        QNET::NetworkError error;
        ab = manager.Connect(a, "127.0.0.1", proxy->port, 0, error);
        for (int i = 0; i < 200 && connects < 2; ++i)
            Step(0.011);
        proxy->fromAPackets.clear();
    }
    ~PassPair() { QNET::SetTimeSourceForTests(nullptr); }

    static QNETGlobalProfile Profile()
    {
        QNETGlobalProfile profile;
        profile.ReactorModel = QNET::kPollReactor;
        profile.ThreadAwakeTimeout = 0;
        return profile;
    }
    uint16_t PortOf(int32_t host) { return GetSocketPort(manager.GetHost(host)->GetHost()->GetSocketDescriptor()); }

    /// Moves the clock, runs one reactor cycle, forwards, and pops every waiting event.
    void Step(double seconds)
    {
        s_PassSeconds += seconds;
        manager.Update();
        proxy->Pump();
        int32_t host = -1;
        uint16_t from = 0, received = 0;
        uint8_t channel = 0;
        uint8_t buffer[2048];
        QNET::NetworkError error;
        QNET::NetworkEventType type;
        while ((type = manager.PopData(host, from, channel, buffer, sizeof(buffer), received, error)) !=
               QNET::NetworkEventType::Nothing)
        {
            connects += type == QNET::NetworkEventType::ConnectEvent;
            if (type == QNET::NetworkEventType::DataEvent && host == b)
                atB.emplace_back(buffer, buffer + received);
        }
    }
    bool Send(const std::vector<uint8_t>& message)
    {
        QNET::NetworkError error;
        return manager.Send(a, ab, 0, message.data(), (uint32_t)message.size(), error);
    }

    /// The messages of one recorded user packet of A (ack window type 1): {channel, combined, bytes after the header}.
    struct OnWire
    {
        bool combined;
        std::vector<uint8_t> body;
    };
    static std::vector<OnWire> Messages(const std::vector<uint8_t>& packet, size_t qosHeader)
    {
        std::vector<OnWire> messages;
        size_t at = 12;
        while (at + 3 <= packet.size())
        {
            const uint16_t field = QNET::ReadBE16(packet.data() + at + 1);
            const size_t length = field & 0x7FFF;
            if (length < qosHeader || at + length > packet.size())
                break;
            messages.push_back({(field & 0x8000) != 0,
                                std::vector<uint8_t>(packet.begin() + (std::ptrdiff_t)(at + qosHeader),
                                                     packet.begin() + (std::ptrdiff_t)(at + length))});
            at += length;
        }
        return messages;
    }

    QNET::NetLibraryManager manager;
    std::unique_ptr<RecordingProxy> proxy;
    int32_t a = -1;
    int32_t b = -1;
    uint16_t ab = 0;
    int connects = 0;
    std::vector<std::vector<uint8_t>> atB;
};

TEST(QNETSendPass, ElevenShortReliableMessagesSentByTheManagerTravelAsOneCombinedMessage)
{
    QNETConnectionConfig config;
    config.AddChannel(3);
    config.MaxCombinedReliableMessageCount = 10;
    PassPair pair(config);
    ASSERT_EQ(2, pair.connects);
    for (uint8_t i = 1; i <= 11; ++i)
        ASSERT_TRUE(pair.Send({i, i, i, i, i}));
    pair.Step(0.011);
    pair.Step(0.011);

    ASSERT_EQ(1u, pair.proxy->fromAPackets.size());
    const std::vector<PassPair::OnWire> messages = PassPair::Messages(pair.proxy->fromAPackets[0], 5);
    ASSERT_EQ(1u, messages.size());
    EXPECT_TRUE(messages[0].combined);
    // Eleven sub-messages of a one-byte length prefix and five bytes each.
    ASSERT_EQ(11u * 6u, messages[0].body.size());
    for (uint8_t i = 0; i < 11; ++i)
    {
        EXPECT_EQ(5, messages[0].body[i * 6]);
        EXPECT_EQ(i + 1, messages[0].body[i * 6 + 1]);
    }
    ASSERT_EQ(11u, pair.atB.size());
    for (uint8_t i = 0; i < 11; ++i)
        EXPECT_EQ(std::vector<uint8_t>(5, (uint8_t)(i + 1)), pair.atB[i]);
}

TEST(QNETSendPass, ReliableMessagesFillTheirPacketsWithCombinedRunsAndArriveInOrder)
{
    QNETConnectionConfig config;
    config.AddChannel(3);
    PassPair pair(config);
    ASSERT_EQ(2, pair.connects);
    // 100 messages of 32 bytes: combined runs of eleven (the first and the ten the limit lets it
    // take), 5 + 11 x 33 = 368 bytes each, four of them to a 1500-byte packet.
    std::vector<std::vector<uint8_t>> sent;
    for (uint32_t i = 0; i < 100; ++i)
    {
        sent.push_back(std::vector<uint8_t>(32, (uint8_t)i));
        ASSERT_TRUE(pair.Send(sent.back()));
    }
    for (int i = 0; i < 20 && pair.atB.size() < sent.size(); ++i)
        pair.Step(0.011);
    EXPECT_EQ(sent, pair.atB);
    ASSERT_LE(3u, pair.proxy->fromAPackets.size());
    const std::vector<PassPair::OnWire> first = PassPair::Messages(pair.proxy->fromAPackets[0], 5);
    ASSERT_EQ(4u, first.size());
    for (const PassPair::OnWire& message : first)
    {
        EXPECT_TRUE(message.combined);
        EXPECT_EQ(11u * 33u, message.body.size());
    }
    EXPECT_EQ(12u + 4u * 368u, pair.proxy->fromAPackets[0].size());
}

TEST(QNETSendPass, EachConnectionSendsAtMostOnePacketPerSendInterval)
{
    QNETConnectionConfig config;
    config.AddChannel(0);
    PassPair pair(config);
    ASSERT_EQ(2, pair.connects);
    // Without a reliable channel the packet header is 6 bytes; unreliable 32-byte messages take 35
    // bytes each: 42 fill a 1500-byte packet.
    std::vector<std::vector<uint8_t>> sent;
    for (uint32_t i = 0; i < 100; ++i)
    {
        sent.push_back(std::vector<uint8_t>(32, (uint8_t)i));
        ASSERT_TRUE(pair.Send(sent.back()));
    }
    pair.Step(0.011);
    ASSERT_EQ(1u, pair.proxy->fromAPackets.size());
    EXPECT_EQ(6u + 42u * 35u, pair.proxy->fromAPackets[0].size());
    // Half a send interval later the connection sends nothing; a whole one later, the next packet.
    pair.Step(0.005);
    EXPECT_EQ(1u, pair.proxy->fromAPackets.size());
    pair.Step(0.005);
    EXPECT_EQ(2u, pair.proxy->fromAPackets.size());
    pair.Step(0.005);
    EXPECT_EQ(2u, pair.proxy->fromAPackets.size());
    pair.Step(0.005);
    ASSERT_EQ(3u, pair.proxy->fromAPackets.size());
    EXPECT_EQ(6u + 16u * 35u, pair.proxy->fromAPackets[2].size());
    pair.Step(0.011);
    EXPECT_EQ(sent, pair.atB);
}
}
