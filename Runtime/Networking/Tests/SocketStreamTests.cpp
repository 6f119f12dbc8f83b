// TCP sockets and socket streams on 127.0.0.1: connecting with a timeout and
// its log lines, listening and accepting, the buffered stream's growing rings
// and its artificially-connected end, SendAll and RecvAll against failing
// peers, and the word-array helpers (the threaded stream: Tests/Stress).

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/Sockets/SocketStreams.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using testhelpers::ConsoleCapture;

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

/// A listening server on 127.0.0.1 with one accepted connection: (client, server) descriptors.
struct StreamPair
{
    // Port 0 lets the system pick a free port, which GetPort then tells to Connect. Connecting
    // before accepting works on a single thread because the kernel completes the handshake for a
    // listening socket and keeps the connection queued until Accept takes it. The checks are
    // EXPECT, so after a failure the constructor still runs to its end.
    StreamPair()
    {
        EXPECT_TRUE(server.StartListening("127.0.0.1", 0, true));
        client = Socket::Connect("127.0.0.1", (uint16_t)server.GetPort(), 2000);
        accepted = server.Accept();
    }
    // Closes only what was not handed on: both Take methods leave -1 behind. Closing a descriptor
    // a stream has taken could hit an unrelated file that has since been given the same number.
    ~StreamPair()
    {
        if (client >= 0)
            close(client);
        if (accepted >= 0)
            close(accepted);
    }
    /// Hands the client descriptor to a stream (which then owns it).
    int TakeClient()
    {
        const int descriptor = client;
        client = -1;
        return descriptor;
    }
    int TakeAccepted()
    {
        const int descriptor = accepted;
        accepted = -1;
        return descriptor;
    }

    ServerSocket server;
    int client = -1;
    int accepted = -1;
};

// The console callback is a plain function pointer and cannot carry state, so the removed
// identifiers land in this vector. It outlives each test, so clear it before registering
// RecordRemoved.
std::vector<int> s_RemovedIdentifiers;
void RecordRemoved(int identifier) { s_RemovedIdentifiers.push_back(identifier); }
} // namespace

TEST(SocketConnect, AClosedPortFailsOnceLoggedAndALaterConnectRemovesTheLine)
{
    // Listening on port 0 and reading the number back yields a port that was just free. The
    // probe's scope ends before the first connect, which needs nobody listening there.
    uint16_t closedPort = 0;
    {
        ServerSocket probe;
        ASSERT_TRUE(probe.StartListening("127.0.0.1", 0, false));
        closedPort = (uint16_t)probe.GetPort();
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(closedPort);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    // Computed from the same address and port that Connect gets as text, so it can be compared
    // with the identifier the removal callback receives.
    const int identifier = Socket::ComputeIdentifier(reinterpret_cast<sockaddr*>(&address));
    {
        ConsoleCapture capture;
        EXPECT_EQ(-1, Socket::Connect("127.0.0.1", closedPort, 1000));
        EXPECT_EQ(1u, CountOf(capture.Text(), "connect failed")) << capture.Text();
    }
    {
        ConsoleCapture capture;
        EXPECT_EQ(-1, Socket::Connect("127.0.0.1", closedPort, 1000, true));
        EXPECT_EQ("", capture.Text()) << "quiet";
    }
    // The same address listening: the connect removes the identifier's lines.
    ServerSocket server;
    ASSERT_TRUE(server.StartListening("127.0.0.1", closedPort, true));
    // The callback is registered around this one connect only, so the vector holds just the
    // removals that the connect causes.
    s_RemovedIdentifiers.clear();
    RegisterRemoveImportErrorFromConsole(&RecordRemoved);
    const int descriptor = Socket::Connect("127.0.0.1", closedPort, 1000);
    RegisterRemoveImportErrorFromConsole(nullptr);
    EXPECT_GE(descriptor, 0);
    // The braces build a vector of one element whose value is the identifier, so a second removal
    // or one for another address would fail.
    EXPECT_EQ(std::vector<int>{identifier}, s_RemovedIdentifiers);
    close(descriptor);
}

TEST(ServerSocket, ListensOnceReportsItsPortAndLogsOnlyRealAcceptFailures)
{
    ServerSocket server;
    ASSERT_TRUE(server.StartListening("127.0.0.1", 0, false));
    EXPECT_GT(server.GetPort(), 0);
    // One capture spans the rest of the test, so order matters: "accept failed" must still be
    // absent after the idle Accept on the listening server and appears only once a server that
    // never listened is asked.
    ConsoleCapture capture;
    EXPECT_FALSE(server.StartListening("127.0.0.1", 0, false));
    EXPECT_NE(std::string::npos, capture.Text().find("already listening"));
    EXPECT_EQ(-1, server.Accept()) << "nothing waiting";
    EXPECT_EQ(std::string::npos, capture.Text().find("accept failed"));
    ServerSocket idle;
    EXPECT_EQ(-1, idle.Accept());
    EXPECT_NE(std::string::npos, capture.Text().find("accept failed"));
}

TEST(SocketStream, ADescriptorThatIsNoSocketShutsTheStreamDown)
{
    // Closing both pipe ends leaves a number that was valid a moment ago but names nothing now, so
    // setting the blocking mode on it fails.
    int pipeEnds[2];
    ASSERT_EQ(0, pipe(pipeEnds));
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    ConsoleCapture capture;
    SocketStream stream(pipeEnds[0], false);
    EXPECT_NE(std::string::npos, capture.Text().find("Unable to set blocking mode for socket stream, shutting down socket!"));
    EXPECT_FALSE(stream.IsConnected());
}

TEST(SocketStream, SendAllAndRecvAllFailWhenThePeerFailsOrStopsShort)
{
    {
        StreamPair pair;
        SocketStream stream(pair.TakeClient(), false);
        stream.Shutdown();
        const uint8_t bytes[16] = {};
        EXPECT_FALSE(stream.SendAll(bytes, sizeof(bytes), 100));
    }
    {
        // The peer sends 60 of the 100 wanted bytes and closes. RecvAll must report failure at the
        // end of the stream, yet the 60 bytes that did arrive stay in the caller's buffer.
        StreamPair pair;
        SocketStream stream(pair.TakeClient(), false);
        const std::vector<uint8_t> sixty(60, 9);
        ASSERT_EQ(60, (int)send(pair.accepted, sixty.data(), 60, 0));
        // Taken before closing, so that the pair's destructor does not close the number again.
        close(pair.TakeAccepted());
        std::vector<uint8_t> buffer(100);
        EXPECT_FALSE(stream.RecvAll(buffer.data(), 100, 1000));
        EXPECT_EQ(std::vector<uint8_t>(60, 9), std::vector<uint8_t>(buffer.begin(), buffer.begin() + 60));
    }
    {
        // Writer and reader share one thread: SendAll has to finish before RecvAll starts, so the
        // 5000 bytes must fit into the kernel's socket buffers.
        StreamPair pair;
        SocketStream writer(pair.TakeClient(), false);
        SocketStream reader(pair.TakeAccepted(), false);
        const std::vector<uint8_t> bytes(5000, 4);
        ASSERT_TRUE(writer.SendAll(bytes.data(), bytes.size(), 1000));
        std::vector<uint8_t> got(5000);
        ASSERT_TRUE(reader.RecvAll(got.data(), got.size(), 1000));
        EXPECT_EQ(bytes, got);
    }
}

TEST(BufferedSocketStream, TheSendRingGrowsByPowersOfTwoUpToItsMaximumAndShrinksAsItIsRead)
{
    StreamPair pair;
    BufferedSocketStream stream(pair.TakeClient(), 4096, 4096);
    GrowingSocketRing& ring = stream.SendRing();
    EXPECT_EQ(1024u, ring.Capacity());
    const std::vector<uint8_t> bytes(1024, 1);
    struct Step
    {
        int sent;
        size_t inUse;
        size_t capacity;
    };
    // Each row is the state after one send of 1024 bytes; nothing is polled or read meanwhile. The
    // ring grows as soon as it is full, not at the next send: 1024 in use gives capacity 2048, and
    // 2048 gives 4096. At the maximum of 4096 it stays, and the fifth send takes 0 bytes.
    const Step steps[] = {{1024, 1024, 2048}, {1024, 2048, 4096}, {1024, 3072, 4096}, {1024, 4096, 4096}, {0, 4096, 4096}};
    for (const Step& step : steps)
    {
        EXPECT_EQ(step.sent, stream.Send(bytes.data(), bytes.size()));
        EXPECT_EQ(step.inUse, ring.InUse());
        EXPECT_EQ(step.capacity, ring.Capacity());
    }
    EXPECT_FALSE(stream.CanSendNonblocking(1));
    size_t available = 0;
    // 4096 bytes are waiting, but a read pointer covers only one contiguous block, here the
    // initial 1024. Committing all of it releases the block: 4096 - 1024 = 3072.
    ring.ReadPointer(available);
    EXPECT_EQ(1024u, available) << "the first block";
    ring.ReadCommit(available);
    EXPECT_EQ(3072u, ring.Capacity()) << "the read block is freed";
    EXPECT_TRUE(stream.CanSendNonblocking(1024));
}

TEST(BufferedSocketStream, StaysConnectedAfterThePeerClosedUntilTheReceivedBytesAreRead)
{
    StreamPair pair;
    BufferedSocketStream stream(pair.TakeClient(), 4096, 4096);
    const uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(10, (int)send(pair.accepted, bytes, sizeof(bytes), 0));
    close(pair.TakeAccepted());
    // The close is noticed only through polling, so the loop polls until the state appears. The
    // limit of 100 turns a missing state into a failed expectation instead of a hang.
    for (int i = 0; i < 100 && !stream.IsArtificiallyConnected(); ++i)
    {
        stream.Poll(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(stream.IsArtificiallyConnected());
    EXPECT_TRUE(stream.IsConnected());
    uint8_t got[10] = {};
    EXPECT_EQ(10, stream.Recv(got, sizeof(got)));
    EXPECT_EQ(0, std::memcmp(bytes, got, sizeof(bytes)));
    // Reading the last of the ten bytes ends the connected state; a further Recv returns 0.
    EXPECT_FALSE(stream.IsConnected());
    EXPECT_EQ(0, stream.Recv(got, sizeof(got)));
    EXPECT_FALSE(stream.IsArtificiallyConnected());
}

TEST(SocketMessageWords, StringsArePaddedToWholeWordsAndArraysMoveTheCursor)
{
    uint32_t words[8];
    // The non-zero fill proves that the zero bytes checked below were written by WriteString and
    // were not there before.
    std::memset(words, 0xAB, sizeof(words));
    // Four characters fill a word, so the terminator needs a second one and the returned cursor is
    // words + 2. With "abc" the terminator fits into the first word, giving words + 1.
    EXPECT_EQ(words + 2, WriteString(words, "abcd"));
    EXPECT_EQ(0, std::memcmp(words, "abcd", 4));
    EXPECT_EQ(0u, words[1]) << "a zero word terminates it";
    EXPECT_EQ(words + 1, WriteString(words, "abc"));
    EXPECT_EQ(0, std::memcmp(words, "abc\0", 4));
    const uint32_t values[3] = {7, 8, 9};
    EXPECT_EQ(words + 3, WriteIntArray(words, values, 3));
    // ReadIntArray takes the cursor by reference and moves it past the three words read, whereas
    // WriteIntArray returns the new position.
    const uint32_t* cursor = words;
    uint32_t copy[3] = {};
    ReadIntArray(cursor, copy, 3);
    EXPECT_EQ(words + 3, cursor);
    EXPECT_EQ(0, std::memcmp(values, copy, sizeof(copy)));
    EXPECT_STREQ(std::strerror(ECONNREFUSED), GetSocketErrorMsg(ECONNREFUSED));
    EXPECT_GT(GetUsedHeapSize(), 0u);
}

TEST(MulticastSocket, OptionsAndMembershipWithoutSendingAnything)
{
    MulticastSocket socket;
    uint16_t port = 0;
    {
        ServerSocket probe;
        ASSERT_TRUE(probe.StartListening("127.0.0.1", 0, false));
        port = (uint16_t)probe.GetPort();
    }
    ASSERT_TRUE(socket.Initialize("239.255.42.99", port, false));
    // Tried on a temporary, so the failing address leaves the socket initialized above untouched
    // for the remaining checks.
    EXPECT_FALSE(MulticastSocket().Initialize("not an address", port, false));
    EXPECT_TRUE(socket.SetTTL(0)) << "nothing would leave the machine";
    EXPECT_TRUE(socket.SetLoop(true));
    EXPECT_TRUE(socket.SetBroadcast(false));
    ConsoleCapture capture;
    // Joining depends on the machine's routes. A refusal must at least be logged; the test then
    // skips, since the Disband checks need a joined group.
    if (!socket.Join())
    {
        EXPECT_NE(std::string::npos, capture.Text().find("unable to join multicast group"));
        GTEST_SKIP() << "no multicast route on this machine";
    }
    EXPECT_TRUE(socket.Disband());
    // The membership is already gone, so a second Disband fails and logs.
    EXPECT_FALSE(socket.Disband());
    EXPECT_NE(std::string::npos, capture.Text().find("unable to disband multicast group"));
}
