#pragma once

#include "Runtime/Core/Threads/Mutex.h"

#include <map>
#include <string>
#include <utility>

/// Keeps one fault from flooding the log: the same message from the same
/// source (a module hook, a script callback, an object) in consecutive frames
/// is logged the first time only; every kReportEvery further repeats, and when
/// the source logs something else or the message comes back after a pause of a
/// frame or more (then it is logged again), one line gives the count instead.
/// Safe to call from any thread.
class RepeatedMessageFilter
{
public:
    static const int kReportEvery = 100;
    /// More sources than this and the oldest memory is forgotten, counts unreported.
    static const size_t kMaxEntries = 256;

    /// What the caller logs for one occurrence: the count lines first (zero to
    /// two, each complete), then the message itself when logMessage is set.
    struct Verdict
    {
        bool logMessage = true;
        std::string countLines[2];
        int countLineCount = 0;
    };

    /// frame: the number of the frame the message comes in (any counter that
    /// grows by one a frame).
    Verdict Offer(const std::string& source, const std::string& message, int frame);
    /// Forgets every source; repeats not yet reported are dropped.
    void Clear();

    /// The line that reports repeats of a message: its first line and the count.
    static std::string CountLine(const std::string& message, int repeats);

private:
    struct Entry
    {
        int lastFrame = 0;
        int repeats = 0;  // occurrences after the one that was logged
        int reported = 0; // repeats already given in a count line
    };
    typedef std::pair<std::string, std::string> Key; // source, message

    void FlushInto(const Key& key, Entry& entry, Verdict& verdict);

    Mutex m_Lock;
    std::map<Key, Entry> m_Entries;
    std::map<std::string, std::string> m_LastMessageOfSource;
};
