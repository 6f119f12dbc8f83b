/*
 * Wraps a heap-allocated POSIX semaphore whose null handle means not created; in that state Signal
 * does nothing and WaitForSignal returns at once. Create overwrites the handle, so a live
 * semaphore must go through Destroy first, as Reset does.
 */
#include "Platform/Linux/PlatformSemaphore.h"

#include <cerrno>

void PlatformSemaphore::Create()
{
    m_Semaphore = new sem_t;
    // The first 0 limits the semaphore to threads of this process; the second is the starting
    // count.
    sem_init(m_Semaphore, 0, 0);
}

void PlatformSemaphore::Destroy()
{
    if (m_Semaphore == nullptr)
        return;
    sem_destroy(m_Semaphore);
    delete m_Semaphore;
    m_Semaphore = nullptr;
}

void PlatformSemaphore::Reset()
{
    Destroy();
    Create();
}

void PlatformSemaphore::Signal()
{
    if (m_Semaphore != nullptr)
        sem_post(m_Semaphore);
}

void PlatformSemaphore::WaitForSignal()
{
    if (m_Semaphore == nullptr)
        return;
    // A signal delivered to the thread interrupts the wait; keep waiting.
    while (sem_wait(m_Semaphore) != 0 && errno == EINTR)
    {
    }
}
