#include "Runtime/Physics2D/solver/b2Timer.h"

#include <sys/time.h>

b2Timer::b2Timer()
{
    Reset();
}

void b2Timer::Reset()
{
    timeval t;
    gettimeofday(&t, nullptr);
    m_startSeconds = t.tv_sec;
    m_startMicroseconds = t.tv_usec;
}

float b2Timer::GetMilliseconds() const
{
    timeval t;
    gettimeofday(&t, nullptr);
    // Each difference is signed, so a microsecond part below the start's is fine.
    long seconds = t.tv_sec - m_startSeconds;
    long microseconds = t.tv_usec - m_startMicroseconds;
    return 1000.0f * (float)seconds + 0.001f * (float)microseconds;
}
