#pragma once

#include <pthread.h>

/// A POSIX mutex that is always recursive.
class PlatformMutex
{
public:
    PlatformMutex();
    ~PlatformMutex();
    PlatformMutex(const PlatformMutex&) = delete;
    PlatformMutex& operator=(const PlatformMutex&) = delete;

    void Lock();
    void Unlock();
    /// True when the lock was acquired.
    bool TryLock();

private:
    pthread_mutex_t m_Mutex;
};
