// The threaded socket stream on 127.0.0.1: the user thread writes a mebibyte
// in pieces of 1 to 4,096 bytes into one stream and reads it from the other,
// while each stream's reader and writer threads move the bytes; destroying
// the streams ends their threads. Under ThreadSanitizer (scripts/tsan.sh) a
// missing barrier in the rings shows as a race.

#include "Runtime/Networking/Sockets/SocketStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

TEST(ThreadedSocketStream, AMebibyteInPiecesArrivesWholeAndInOrder)
{
    ServerSocket server;
    ASSERT_TRUE(server.StartListening("127.0.0.1", 0, true));
    const int client = Socket::Connect("127.0.0.1", (uint16_t)server.GetPort(), 2000);
    const int accepted = server.Accept();
    ASSERT_GE(client, 0);
    ASSERT_GE(accepted, 0);
    const size_t total = 1u << 20;
    std::vector<uint8_t> sent(total);
    for (size_t i = 0; i < total; ++i)
        sent[i] = (uint8_t)(i * 7 + i / 251);
    std::vector<uint8_t> received;
    received.reserve(total);
    {
        ThreadedSocketStream writer(client, 8192, 8192);
        ThreadedSocketStream reader(accepted, 8192, 8192);
        size_t at = 0;
        size_t piece = 1;
        uint8_t chunk[4096];
        const auto start = std::chrono::steady_clock::now();
        while (received.size() < total && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        {
            if (at < total)
            {
                const int taken = writer.Send(sent.data() + at, std::min(piece, total - at));
                if (taken > 0)
                    at += (size_t)taken;
                piece = piece % 4096 + 1;
            }
            const int got = reader.Recv(chunk, sizeof(chunk));
            if (got > 0)
                received.insert(received.end(), chunk, chunk + got);
            else
                std::this_thread::yield();
        }
        EXPECT_EQ(total, received.size()) << "send ring " << writer.SendRing().InUse() << " of " << writer.SendRing().Capacity()
                             << ", receive ring " << reader.ReceiveRing().InUse() << " of "
                             << reader.ReceiveRing().Capacity() << ", connected " << writer.IsConnected()
                             << reader.IsConnected();
    }
    ASSERT_EQ(total, received.size());
    EXPECT_TRUE(sent == received);
}
