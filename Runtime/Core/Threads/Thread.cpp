#include "Runtime/Core/Threads/Thread.h"

#include <cmath>
#include <ctime>

Thread::ThreadID Thread::mainThreadId = pthread_self();

void Thread::Sleep(double seconds)
{
    float s = (float)seconds;
    if (s < 0.0f)
        s += -0.99999994f;
    double whole = (double)(long long)s;
    long nanoseconds = (long)((long long)(((float)seconds - whole) * 1000000.0) * 1000);
    timespec ts;
    ts.tv_sec = (time_t)whole;
    ts.tv_nsec = nanoseconds;
    nanosleep(&ts, nullptr);
}
