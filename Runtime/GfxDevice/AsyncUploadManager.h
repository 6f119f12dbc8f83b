#pragma once

#include <cstdint>

class Object;

/// A point in the asynchronous upload stream: a handle and a 32-bit value;
/// a zero value means no upload is in flight.
struct AsyncFence
{
    uint64_t handle = 0;
    uint32_t value = 0;
};

/// Uploads texture data in time slices on the main thread. Until texture
/// streaming lands nothing is ever in flight; tests install a manager of
/// their own to hand out fences and complete them.
class AsyncUploadManager
{
public:
    virtual ~AsyncUploadManager() {}
    /// Runs one time slice of uploads.
    virtual void TimeSlicedUpdate() {}
    /// The fence of an upload in flight for object, else a zero fence.
    virtual AsyncFence GetAsyncFence(Object&) { return AsyncFence(); }
    /// Whether the upload of fence has finished.
    virtual bool HasCompleted(const AsyncFence&) { return true; }
};

AsyncUploadManager& GetAsyncUploadManager();
/// Installs a manager (null restores the default one); the caller keeps ownership.
void SetAsyncUploadManager(AsyncUploadManager* manager);
