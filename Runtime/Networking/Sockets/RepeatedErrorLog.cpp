/*
 * Thins out repeated errors with a list of entries, one per kind and host, each knowing when it
 * last logged and how many occurrences it has held back since. Both report methods meet in
 * ReportOfKind, which reduces the address to a key, finds or makes the entry, then logs or counts.
 * At the host limit it first drops stale entries, then folds the newcomer into a shared key. The
 * mutex is held while the sink runs, so a sink must not report to the same log.
 */
#include "Runtime/Networking/Sockets/RepeatedErrorLog.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/Sockets/Sockets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>

namespace
{
const uint64_t kInterval = 1000000000u; // one second in nanoseconds
// Negative, so it can't equal AF_UNSPEC, AF_INET or AF_INET6, the other families a key holds.
const int kOtherHosts = -1;

uint64_t MonotonicNanoseconds()
{
    return TimeToNanoseconds(GetAbsoluteTime());
}

void LogAsError(const char* line)
{
    DebugStringToFile(line, 0, __FILE__, __LINE__, 1);
}
}

bool RepeatedErrorLog::HostKey::operator==(const HostKey& other) const
{
    // Comparing all 16 bytes works for IPv4 too, because KeyOf zeroes the address before it fills
    // in the first four.
    return family == other.family && std::memcmp(address, other.address, sizeof(address)) == 0;
}

RepeatedErrorLog::RepeatedErrorLog(Clock clock, Sink sink, const char* unknownHost)
    : m_Clock(clock != nullptr ? clock : &MonotonicNanoseconds), m_Sink(sink != nullptr ? sink : &LogAsError),
      m_UnknownHost(unknownHost != nullptr ? unknownHost : "an unknown host")
{
}

RepeatedErrorLog::~RepeatedErrorLog()
{
    for (const Entry& entry : m_Entries)
    {
        // No new occurrence is being logged here, so the count goes out as it is, without the one
        // ReportOfKind adds.
        if (entry.counted != 0)
            Log(entry, entry.counted);
    }
}

void RepeatedErrorLog::Report(const char* message, const sockaddr* host, socklen_t hostLength)
{
    // The message serves as its own kind, so only identical texts are counted together.
    ReportOfKind(message, message, host, hostLength);
}

void RepeatedErrorLog::ReportOfKind(const char* kind, const char* message, const sockaddr* host, socklen_t hostLength)
{
    const uint64_t now = m_Clock();
    HostKey key = KeyOf(host, hostLength);
    std::lock_guard<std::mutex> lock(m_Mutex);
    Entry* entry = Find(kind, key);
    if (entry == nullptr && HostCount() >= kMaxHosts)
    {
        // An entry with nothing counted whose second is over stands for nothing
        // a new one would not: make room by dropping those first.
        m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                       [now](const Entry& e) { return e.counted == 0 && now - e.loggedAt >= kInterval; }),
                        m_Entries.end());
    }
    // The test is on the entry, not the host: a kind that is new to the list is folded here even
    // if its host has entries of other kinds.
    if (entry == nullptr && key.family != kOtherHosts && HostCount() >= kMaxHosts)
    {
        key.family = kOtherHosts;
        std::memset(key.address, 0, sizeof(key.address));
        entry = Find(kind, key);
    }
    if (entry == nullptr)
    {
        m_Entries.push_back(Entry{ kind, message, key, now, 0 });
        Log(m_Entries.back(), 0);
        return;
    }
    if (entry->message != message)
        entry->message = message;
    // For example, after a line at 0 s, repeats at 0.2 s and 0.5 s are only counted; one at 1.3 s
    // logs "3 times" and starts the next second.
    if (now - entry->loggedAt < kInterval)
    {
        ++entry->counted;
        return;
    }
    // This occurrence is logged, with the ones counted since the last line.
    Log(*entry, entry->counted != 0 ? entry->counted + 1 : 0);
    entry->loggedAt = now;
    entry->counted = 0;
}

RepeatedErrorLog::HostKey RepeatedErrorLog::KeyOf(const sockaddr* host, socklen_t hostLength)
{
    HostKey key;
    key.family = AF_UNSPEC;
    std::memset(key.address, 0, sizeof(key.address));
    if (host == nullptr)
        return key;
    // A family other than these two, or a length too short for its structure, leaves the key at
    // AF_UNSPEC, the same as no host.
    if (host->sa_family == AF_INET && hostLength >= (socklen_t)sizeof(sockaddr_in))
    {
        key.family = AF_INET;
        std::memcpy(key.address, &reinterpret_cast<const sockaddr_in*>(host)->sin_addr, 4);
    }
    else if (host->sa_family == AF_INET6 && hostLength >= (socklen_t)sizeof(sockaddr_in6))
    {
        key.family = AF_INET6;
        std::memcpy(key.address, &reinterpret_cast<const sockaddr_in6*>(host)->sin6_addr, 16);
    }
    return key;
}

std::string RepeatedErrorLog::HostText(const HostKey& host) const
{
    if (host.family == kOtherHosts)
        return "other hosts";
    char text[INET6_ADDRSTRLEN];
    if ((host.family == AF_INET || host.family == AF_INET6) &&
        inet_ntop(host.family, host.address, text, sizeof(text)) != nullptr)
        return text;
    return m_UnknownHost;
}

void RepeatedErrorLog::Log(const Entry& entry, uint32_t count) const
{
    // Zero asks for the bare message: a first occurrence, or one with nothing held back before it.
    if (count == 0)
    {
        m_Sink(entry.message.c_str());
        return;
    }
    char suffix[128];
    std::snprintf(suffix, sizeof(suffix), " (from %s: %u %s since the last report)", HostText(entry.host).c_str(),
                  count, count == 1 ? "time" : "times");
    // A console line keeps its line break at the end.
    const bool broken = !entry.message.empty() && entry.message.back() == '\n';
    std::string line = entry.message.substr(0, entry.message.size() - (broken ? 1 : 0));
    line += suffix;
    if (broken)
        line += '\n';
    m_Sink(line.c_str());
}

RepeatedErrorLog::Entry* RepeatedErrorLog::Find(const char* kind, const HostKey& host)
{
    for (Entry& entry : m_Entries)
    {
        if (entry.host == host && std::strcmp(entry.kind.c_str(), kind) == 0)
            return &entry;
    }
    return nullptr;
}

size_t RepeatedErrorLog::HostCount() const
{
    std::vector<const HostKey*> hosts;
    for (const Entry& entry : m_Entries)
    {
        // Counting the shared key as seen from the start keeps it from taking up one of the
        // kMaxHosts places.
        bool seen = entry.host.family == kOtherHosts;
        for (size_t i = 0; i < hosts.size() && !seen; ++i)
            seen = *hosts[i] == entry.host;
        if (!seen)
            hosts.push_back(&entry.host);
    }
    return hosts.size();
}
