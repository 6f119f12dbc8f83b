#pragma once

#include <semaphore.h>

/// A counting semaphore over one system semaphore. No failure is reported.
class PlatformSemaphore
{
public:
    PlatformSemaphore() : m_Semaphore(nullptr) {}
    PlatformSemaphore(const PlatformSemaphore&) = delete;
    PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

    /// Makes the system semaphore with count 0.
    void Create();
    /// Releases the system semaphore and clears the handle.
    void Destroy();
    /// Destroys and creates again: the count is 0 afterwards.
    void Reset();
    /// Increments the count, waking one waiter.
    void Signal();
    /// Blocks without time limit until the count is positive, then decrements it.
    void WaitForSignal();

private:
    sem_t* m_Semaphore;
};
