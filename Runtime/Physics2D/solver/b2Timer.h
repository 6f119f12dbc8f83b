#pragma once

/// A wall-clock stopwatch in milliseconds, for step profiling.
class b2Timer
{
public:
    /// Starts at the current time.
    b2Timer();

    /// Restarts at the current time.
    void Reset();

    /// Milliseconds since construction or the last Reset.
    float GetMilliseconds() const;

    /// Sets the start time directly (a test seam).
    void SetStart(long seconds, long microseconds)
    {
        m_startSeconds = seconds;
        m_startMicroseconds = microseconds;
    }

private:
    long m_startSeconds;
    long m_startMicroseconds;
};
