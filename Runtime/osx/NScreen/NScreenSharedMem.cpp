/*
 * Maps a named POSIX shared-memory object that starts with a 368-byte header and continues with
 * pixels, so that two processes can exchange frames and input. Init has to succeed before the
 * header or the lock is used, since both are reached through the mapped base. The owner sizes the
 * object, sets up the mutex inside it and removes the name at the end, while the other side maps
 * what is already sized.
 */
#include "Runtime/osx/NScreen/NScreenSharedMem.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Core/Logging/LogAssert.h"

static_assert(sizeof(NScreenHeader) == NScreenSharedMem::kHeaderSize, "the shared header is 368 bytes");
static_assert(offsetof(NScreenHeader, mutex) == NScreenSharedMem::kMutexOffset, "the mutex lives at offset 296");
static_assert(sizeof(pthread_mutex_t) <= 64, "the region keeps 64 bytes for the mutex");

NScreenSharedMem::NScreenSharedMem(uint32_t pixelAreaSize, bool owner, const std::string& name)
    : m_TotalSize(pixelAreaSize + kHeaderSize), m_Name(name), m_Owner(owner)
{
}

NScreenSharedMem::~NScreenSharedMem()
{
    if (m_Base == nullptr)
    {
        // Init can fail after the open, so a descriptor may be left here even though nothing was
        // mapped.
        if (m_FileDescriptor >= 0)
            close(m_FileDescriptor);
        return;
    }
    // The mutex lies inside the mapping, so it has to be destroyed before munmap.
    if (m_Owner)
        ShutdownMutex();
    close(m_FileDescriptor);
    munmap(m_Base, m_TotalSize);
    if (m_Owner)
        shm_unlink(m_Name.c_str());
}

bool NScreenSharedMem::Init()
{
    m_FileDescriptor = -1;
    // The slash goes into the member itself, so the destructor unlinks the same name that was
    // opened; Init is for one call per object.
    m_Name = "/" + m_Name;
    m_FileDescriptor = shm_open(m_Name.c_str(), O_RDWR | O_CREAT, S_IRUSR | S_IWUSR);
    if (m_FileDescriptor < 0)
    {
        printf_console("NScreenSharedMem: Unable to open shared memory: %d, errno: %s\n", m_FileDescriptor,
                       std::strerror(errno));
        return false;
    }
    if (m_Owner && ftruncate(m_FileDescriptor, m_TotalSize) != 0)
    {
        printf_console("NScreenSharedMem: Unable to open shared memory: %d, errno: %s\n", m_FileDescriptor,
                       std::strerror(errno));
        return false;
    }
    // Mapping more than the object holds would fault on the first access:
    // a region its host has not sized yet is not used.
    struct stat status;
    if (fstat(m_FileDescriptor, &status) != 0 || (uint64_t)status.st_size < m_TotalSize)
    {
        // Going back to -1 keeps the destructor from closing the same descriptor twice.
        close(m_FileDescriptor);
        m_FileDescriptor = -1;
        return false;
    }
    void* base = mmap(nullptr, m_TotalSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_FileDescriptor, 0);
    if (base == MAP_FAILED)
    {
        printf_console("NScreenSharedMem: Unable to map shared memory: %d, errno: %s\n", m_FileDescriptor,
                       std::strerror(errno));
        return false;
    }
    m_Base = base;
    m_Pixels = static_cast<uint8_t*>(base) + kHeaderSize;
    // The mutex is reached through GetHeader, so m_Base must be set first.
    if (m_Owner)
        InitializeMutex();
    return true;
}

void NScreenSharedMem::InitializeMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutex_init(reinterpret_cast<pthread_mutex_t*>(GetHeader()->mutex), &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void NScreenSharedMem::ShutdownMutex()
{
    pthread_mutex_destroy(reinterpret_cast<pthread_mutex_t*>(GetHeader()->mutex));
}

void NScreenSharedMem::Lock()
{
    pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(GetHeader()->mutex));
}

void NScreenSharedMem::Unlock()
{
    pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(GetHeader()->mutex));
}
