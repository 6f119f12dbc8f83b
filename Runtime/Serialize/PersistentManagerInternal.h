#pragma once

// The persistent manager's tables that only its own sources walk.

#include <functional>
#include <map>
#include <sparsehash/dense_hash_map>

#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"

/// The two-way map between (file index, local ID) and instance ID, the
/// instance-ID counter and the preallocated range of a whole-file load.
struct PersistentManagerRemapper
{
    std::map<SerializedObjectIdentifier, int> fileToObject;
    std::map<int, SerializedObjectIdentifier> objectToFile;
    int highestInstanceID = 0;
    int rangeFirst = 0;
    int rangeLast = 0;
    int rangeFile = -1;
};

/// The objects produced for the loading thread, by instance ID.
struct ThreadedObjectMap : public google::dense_hash_map<int, ThreadedAwakeData, InstanceIDHashFunctor>
{
    ThreadedObjectMap()
    {
        set_empty_key(-1);
        set_deleted_key(-2);
    }
};

/// How deeply the calling thread holds the manager's main mutex.
int& MainMutexDepthOnThisThread();

/// Holds the manager's main mutex for a scope and counts it for the calling thread.
class ScopedMainLock
{
public:
    explicit ScopedMainLock(Mutex& mutex) : m_Mutex(mutex)
    {
        m_Mutex.Lock();
        ++MainMutexDepthOnThisThread();
    }
    ~ScopedMainLock()
    {
        --MainMutexDepthOnThisThread();
        m_Mutex.Unlock();
    }
    ScopedMainLock(const ScopedMainLock&) = delete;
    ScopedMainLock& operator=(const ScopedMainLock&) = delete;

private:
    Mutex& m_Mutex;
};
