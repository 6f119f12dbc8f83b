#pragma once

#include "Runtime/Core/Threads/PlatformMutex.h"

/// The engine's lock: recursive; the holder may lock it again and must unlock as often.
class Mutex
{
public:
    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }
    bool TryLock() { return m_Mutex.TryLock(); }
    /// True when another thread holds the mutex (the holder itself gets false).
    bool IsLocked();
    /// Waits until any other holder has released the mutex.
    void BlockUntilUnlocked();

    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;
    private:
        Mutex& m_Mutex;
    };

private:
    PlatformMutex m_Mutex;
};
