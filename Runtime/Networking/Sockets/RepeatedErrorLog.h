#pragma once

// The error log of a socket or host: an error that repeats, such as every
// empty or junk datagram of a flood, is logged once per second for each host
// it comes from.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <sys/socket.h>

/// Logs socket errors (as errors of the engine log, or through another sink),
/// each distinct message from each host (its address without the port) at most
/// once per second. The
/// first time a message comes from a host it is logged as it is; repeats
/// within the second after a logged line are only counted, and the next one
/// after that second is logged with the count of occurrences since the last
/// line: "<message> (from <host>: <n> times since the last report)" (before the
/// message's final line break, when it ends with one). Counts not
/// logged yet are logged when the log goes (with its socket). At most kMaxHosts
/// hosts are told apart; errors from further hosts share one "other hosts"
/// count. Safe to use from several threads.
class RepeatedErrorLog
{
public:
    enum { kMaxHosts = 32 };
    /// A monotonic clock in nanoseconds.
    typedef uint64_t (*Clock)();
    /// Where a line goes.
    typedef void (*Sink)(const char* line);

    /// clock null: the sockets' monotonic clock; sink null: the engine log, as an error. unknownHost
    /// names the source of messages reported without a host in the count lines.
    explicit RepeatedErrorLog(Clock clock = nullptr, Sink sink = nullptr, const char* unknownHost = "an unknown host");
    ~RepeatedErrorLog();
    RepeatedErrorLog(const RepeatedErrorLog&) = delete;
    RepeatedErrorLog& operator=(const RepeatedErrorLog&) = delete;

    /// Logs or counts message, which came from host (null or of length 0: not known).
    void Report(const char* message, const sockaddr* host, socklen_t hostLength);
    /// The same for a message whose numbers differ from one occurrence to the next: its occurrences are
    /// counted together by kind (the format it was made from), and the line logged is the current one.
    void ReportOfKind(const char* kind, const char* message, const sockaddr* host, socklen_t hostLength);

private:
    struct HostKey
    {
        int family; // AF_UNSPEC: not known; -1: one of the other hosts
        uint8_t address[16];
        bool operator==(const HostKey& other) const;
    };
    struct Entry
    {
        std::string kind;
        std::string message; // the last occurrence's
        HostKey host;
        uint64_t loggedAt;
        uint32_t counted; // occurrences since the line logged at loggedAt
    };

    static HostKey KeyOf(const sockaddr* host, socklen_t hostLength);
    std::string HostText(const HostKey& host) const;
    void Log(const Entry& entry, uint32_t count) const;
    Entry* Find(const char* kind, const HostKey& host);
    size_t HostCount() const;

    Clock m_Clock;
    Sink m_Sink;
    const char* m_UnknownHost;
    std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
};
