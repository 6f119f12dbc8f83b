// Socket errors that repeat: the same error from the same host is logged once
// per second with a count, on a scripted clock and on a real flood of empty
// datagrams.
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Networking/Sockets/RepeatedErrorLog.h"
#include "Runtime/Networking/Sockets/Sockets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using testhelpers::ConsoleCapture;

// The time ScriptedClock returns, in nanoseconds. It is shared by the tests that use that clock,
// so each sets it before it reports.
uint64_t gNow = 0;
uint64_t ScriptedClock() { return gNow; }

// One millisecond in the clock's unit; 1000 * kMs is the one-second interval the steps probe.
const uint64_t kMs = 1000000u;

sockaddr_in HostAddress(const char* text, uint16_t port)
{
    sockaddr_in address;
    // Clears the padding as well, so two addresses of the same host and port are equal byte for
    // byte.
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, text, &address.sin_addr);
    return address;
}

/// The captured lines that carry message.
std::vector<std::string> LinesWith(const ConsoleCapture& capture, const std::string& message)
{
    // Keeps just the first line of each captured entry, so the expected strings need no trailing
    // newline or further text.
    std::vector<std::string> found;
    for (const auto& line : capture.lines)
        if (line.second.find(message) != std::string::npos)
            found.push_back(line.second.substr(0, line.second.find('\n')));
    return found;
}

/// How many occurrences a logged line stands for: 1, or the count it names.
unsigned CountOf(const std::string& line)
{
    const size_t at = line.find(": ", line.find("(from "));
    if (line.find("(from ") == std::string::npos || at == std::string::npos)
        return 1;
    return (unsigned)std::stoul(line.substr(at + 2));
}
}

// Walks one log through a timed script in which host and message text together choose the counter,
// and the port does not. Host a's reports at 100, 300 and 999 ms are held back; the one at 1000 ms
// is logged and counts itself, hence 4 times. The same sum gives 2 at 3000 ms, for 1500 and 3000.
TEST(RepeatedErrorLog, OncePerSecondPerHostAndMessageWithTheCount)
{
    const sockaddr_in a = HostAddress("10.0.0.1", 4000);
    const sockaddr_in aOtherPort = HostAddress("10.0.0.1", 4001);
    const sockaddr_in b = HostAddress("10.0.0.2", 4000);
    const char* const kError = "Socket: Cannot receive, error: Success(0)";
    const char* const kOther = "Socket: Cannot receive, error: No buffer space available(105)";
    struct Step
    {
        uint64_t at;
        const char* message;
        const sockaddr_in* host;
        // The line at 4500 ms has no count because the report at 3000 ms cleared it and nothing
        // came between.
        const char* logged; // null: counted, not logged
    };
    const Step steps[] = {
        { 0, kError, &a, kError },
        { 100 * kMs, kError, &a, nullptr },
        { 200 * kMs, kError, &b, kError }, // another host
        { 300 * kMs, kError, &aOtherPort, nullptr }, // the same host from another port
        { 400 * kMs, kOther, &a, kOther }, // another error
        { 999 * kMs, kError, &a, nullptr },
        { 1000 * kMs, kError, &a, "Socket: Cannot receive, error: Success(0) (from 10.0.0.1: 4 times since the last report)" },
        { 1500 * kMs, kError, &a, nullptr },
        { 3000 * kMs, kError, &a, "Socket: Cannot receive, error: Success(0) (from 10.0.0.1: 2 times since the last report)" },
        { 4500 * kMs, kError, &a, kError }, // nothing counted since
        { 4600 * kMs, kError, nullptr, kError }, // no host known
        { 4700 * kMs, kError, nullptr, nullptr },
        { 4800 * kMs, kError, &b, kError },
        { 4900 * kMs, kError, &b, nullptr },
    };
    ConsoleCapture capture;
    {
        // The log lives in an inner scope so that its destructor runs while capture is still
        // listening; the checks after the block depend on that.
        RepeatedErrorLog log(&ScriptedClock);
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.at / kMs);
            // Each step is judged by its own lines, so those of earlier steps must go first.
            capture.lines.clear();
            gNow = step.at;
            // A null host goes with length 0 and gets a counter of its own, reported as "an
            // unknown host".
            log.Report(step.message, reinterpret_cast<const sockaddr*>(step.host), step.host != nullptr ? sizeof(sockaddr_in) : 0);
            const std::vector<std::string> lines = LinesWith(capture, "Socket: ");
            if (step.logged == nullptr)
                EXPECT_TRUE(lines.empty());
            else
            {
                ASSERT_EQ(1u, lines.size());
                EXPECT_EQ(step.logged, lines[0]);
            }
        }
        // Leaves only what the destructor writes for the checks below.
        capture.lines.clear();
    }
    // What is still counted is logged when the log goes (with its socket).
    const std::vector<std::string> last = LinesWith(capture, "Socket: ");
    // Two counters still hold a report: host b from 4900 ms and the unknown host from 4700 ms.
    // Host a's last reports were logged, so it adds no line. The lines are looked up with find, as
    // their order is not part of the test.
    ASSERT_EQ(2u, last.size());
    EXPECT_NE(last.end(), std::find(last.begin(), last.end(),
                                    "Socket: Cannot receive, error: Success(0) (from 10.0.0.2: 1 time since the last report)"));
    EXPECT_NE(last.end(), std::find(last.begin(), last.end(),
                                    "Socket: Cannot receive, error: Success(0) (from an unknown host: 1 time since the last report)"));
}

// Here the kind, not the text, chooses the counter, so messages with different numbers fall
// together for one host. The report at 1000 ms counts {2} and {4} and shows the text of {4}, the
// current one. Host b keeps its own counter and has nothing left at the end.
TEST(RepeatedErrorLog, MessagesOfOneKindAreCountedTogetherAndTheCurrentOneIsLogged)
{
    const sockaddr_in a = HostAddress("10.0.0.1", 4000);
    const sockaddr_in b = HostAddress("10.0.0.2", 4000);
    // Serves as the key; the text to log is passed beside it with the number already filled in.
    const char* const kKind = "Warning: incoming is {%d}";
    struct Step
    {
        uint64_t at;
        const char* message;
        const sockaddr_in* host;
        const char* logged; // null: counted, not logged
    };
    const Step steps[] = {
        { 0, "Warning: incoming is {1}", &a, "Warning: incoming is {1}" },
        { 100 * kMs, "Warning: incoming is {2}", &a, nullptr },
        { 200 * kMs, "Warning: incoming is {3}", &b, "Warning: incoming is {3}" }, // another host
        { 1000 * kMs, "Warning: incoming is {4}", &a, "Warning: incoming is {4} (from 10.0.0.1: 2 times since the last report)" },
        { 1100 * kMs, "Warning: incoming is {5}", &a, nullptr },
    };
    ConsoleCapture capture;
    {
        RepeatedErrorLog log(&ScriptedClock);
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.at / kMs);
            capture.lines.clear();
            gNow = step.at;
            log.ReportOfKind(kKind, step.message, reinterpret_cast<const sockaddr*>(step.host), sizeof(sockaddr_in));
            const std::vector<std::string> lines = LinesWith(capture, "Warning: ");
            if (step.logged == nullptr)
            {
                EXPECT_TRUE(lines.empty());
            }
            else
            {
                ASSERT_EQ(1u, lines.size());
                EXPECT_EQ(step.logged, lines[0]);
            }
        }
        capture.lines.clear();
    }
    // The last one counted is logged with its count when the log goes.
    EXPECT_EQ(std::vector<std::string>{"Warning: incoming is {5} (from 10.0.0.1: 1 time since the last report)"},
              LinesWith(capture, "Warning: "));
}

// Sends one report from each of 2000 different hosts at a single moment, so no interval runs out
// and each host would otherwise earn a line. The number of lines must stay near kMaxHosts while
// the counts still add up to 2000.
TEST(RepeatedErrorLog, ManyHostsStillGiveABoundedLog)
{
    ConsoleCapture capture;
    {
        RepeatedErrorLog log(&ScriptedClock);
        gNow = 10000 * kMs;
        for (int i = 0; i < 2000; ++i)
        {
            char text[32];
            std::snprintf(text, sizeof(text), "10.1.%d.%d", i / 250, i % 250);
            const sockaddr_in host = HostAddress(text, 5000);
            log.Report("Socket: Cannot receive, error: Success(0)", reinterpret_cast<const sockaddr*>(&host), sizeof(host));
        }
    }
    // Read after the log is gone, so the counts its destructor reports are included.
    const std::vector<std::string> lines = LinesWith(capture, "Socket: ");
    EXPECT_LE(lines.size(), (size_t)RepeatedErrorLog::kMaxHosts + 2);
    unsigned total = 0;
    for (const std::string& line : lines)
        total += CountOf(line);
    // Lines without a count stand for one report each; the sum shows that limiting the lines loses
    // no report.
    EXPECT_EQ(2000u, total);
}

// Runs the real clock and real sockets: an empty datagram makes Recv return 0, and the socket logs
// that as a receive error. All are received in turn, so the counts must add up to the number sent.
TEST(RepeatedErrorLog, AFloodOfEmptyDatagramsIsLoggedOncePerSecond)
{
    int family = 0;
    const int handle = CreateUdpSocket("127.0.0.1", 0, &family);
    ASSERT_GE(handle, 0);
    const int senderHandle = CreateUdpSocket("127.0.0.1", 0, &family);
    ASSERT_GE(senderHandle, 0);
    UdpSocket sender(senderHandle);
    uint8_t target[128];
    const uint32_t targetLength = PrepareUDPAddress("127.0.0.1", GetSocketPort(handle), target, sizeof(target), AF_INET);
    // The size of an IPv4 sockaddr_in, which sendto needs as the address length.
    ASSERT_EQ(16u, targetLength);

    const int kDatagrams = 5000;
    const int kBatch = 100; // well within the receive buffer: none is dropped
    char buffer[16];
    ConsoleCapture capture;
    const auto start = std::chrono::steady_clock::now();
    {
        UdpSocket socket(handle);
        // Fifty rounds of 100: each batch is read out before the next is sent, so the queue never
        // holds more than one batch.
        for (int sent = 0; sent < kDatagrams; sent += kBatch)
        {
            // Length 0 sends a datagram without payload, so the contents of buffer are not read.
            for (int i = 0; i < kBatch; ++i)
                ASSERT_EQ(0, sendto(senderHandle, buffer, 0, 0, reinterpret_cast<const sockaddr*>(target), targetLength));
            for (int i = 0; i < kBatch; ++i)
            {
                // An empty datagram still makes the socket readable, so the wait ends when it
                // arrives; the limit keeps a lost one from hanging the test.
                ASSERT_TRUE(socket.WaitForAvailableRecvData(5000));
                sockaddr_storage source;
                socklen_t sourceLength = sizeof(source);
                ASSERT_EQ(0, socket.Recv(buffer, sizeof(buffer), reinterpret_cast<sockaddr*>(&source), &sourceLength));
            }
        }
    }
    // Measured after the socket is gone, and cut to whole seconds for the limit below. A run of
    // 2.4 s may give lines at about 0, 1 and 2 s and one for the rest: 2 + 2 = 4.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Matches the message up to the error text, so the check does not depend on which error is
    // named.
    const std::vector<std::string> lines = LinesWith(capture, "Socket: Cannot receive, error: ");
    // One line a second at most, and one more for the count left when the socket goes.
    EXPECT_LE(lines.size(), (size_t)seconds + 2) << seconds << " s";
    unsigned total = 0;
    for (const std::string& line : lines)
    {
        // A line either has no count or names the sender's address without its port.
        EXPECT_TRUE(line.find("(from ") == std::string::npos || line.find("(from 127.0.0.1: ") != std::string::npos) << line;
        total += CountOf(line);
    }
    EXPECT_EQ((unsigned)kDatagrams, total);
}
