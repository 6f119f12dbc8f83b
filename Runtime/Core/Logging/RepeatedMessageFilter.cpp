/*
 * Decides for each occurrence of a message whether the caller logs it, counts it silently or
 * reports a count. Offer looks up the source's last message and the entry for this source and
 * message under one lock, and returns a Verdict without logging anything itself. The two maps
 * change together: an entry holds the counts, and the other map tells which entry a change of
 * message must close.
 */
#include "Runtime/Core/Logging/RepeatedMessageFilter.h"

#include "Runtime/Core/Strings/Format.h"

std::string RepeatedMessageFilter::CountLine(const std::string& message, int repeats)
{
    const size_t end = message.find('\n');
    const std::string firstLine = end == std::string::npos ? message : message.substr(0, end);
    return Format("The previous message was repeated %d more times: %s", repeats, firstLine.c_str());
}

void RepeatedMessageFilter::FlushInto(const Key& key, Entry& entry, Verdict& verdict)
{
    // The bound matches the size of countLines. Nothing is added when all repeats were already
    // reported.
    if (entry.repeats > entry.reported && verdict.countLineCount < 2)
        verdict.countLines[verdict.countLineCount++] = CountLine(key.second, entry.repeats);
    entry.reported = entry.repeats;
}

RepeatedMessageFilter::Verdict RepeatedMessageFilter::Offer(const std::string& source, const std::string& message,
                                                            int frame)
{
    Verdict verdict;
    Mutex::AutoLock lock(m_Lock);
    const Key key(source, message);

    // A change of message from this source first reports the previous one's repeats.
    std::map<std::string, std::string>::iterator last = m_LastMessageOfSource.find(source);
    if (last != m_LastMessageOfSource.end() && last->second != message)
    {
        std::map<Key, Entry>::iterator previous = m_Entries.find(Key(source, last->second));
        if (previous != m_Entries.end())
        {
            FlushInto(previous->first, previous->second, verdict);
            // Forgetting the old message means that a source alternating between two messages gets
            // both logged each time.
            m_Entries.erase(previous);
        }
    }

    std::map<Key, Entry>::iterator found = m_Entries.find(key);
    if (found != m_Entries.end())
    {
        Entry& entry = found->second;
        // After frame 10, frames 10 and 11 continue the run; frame 12, or a counter that went
        // back, starts a new one.
        const bool consecutive = frame >= entry.lastFrame && frame - entry.lastFrame <= 1;
        if (consecutive)
        {
            entry.lastFrame = frame;
            ++entry.repeats;
            verdict.logMessage = false;
            // The first occurrence is logged, the next 99 are silent, and the 101st yields a line
            // saying 100. The 201st says 200, as the count is the run's total.
            if (entry.repeats - entry.reported >= kReportEvery)
                FlushInto(key, entry, verdict);
            m_LastMessageOfSource[source] = message;
            return verdict;
        }
        // It stopped for a while: report what was not yet, and start afresh.
        FlushInto(key, entry, verdict);
        m_Entries.erase(found);
    }

    if (m_Entries.size() >= kMaxEntries)
    {
        m_Entries.clear();
        m_LastMessageOfSource.clear();
    }
    Entry& entry = m_Entries[key];
    entry.lastFrame = frame;
    m_LastMessageOfSource[source] = message;
    return verdict;
}

void RepeatedMessageFilter::Clear()
{
    Mutex::AutoLock lock(m_Lock);
    m_Entries.clear();
    m_LastMessageOfSource.clear();
}
