#pragma once

// What loading asks of the graphics device's asynchronous texture upload: a
// loaded texture's fence, whether it has passed, and the upload's main-thread
// slice. The upload manager installs the table when its library starts (a
// static installer beside the manager, so the slots are set whenever uploads
// are linked in). Empty slots: no object has an upload in flight, every fence
// has passed, and the per-frame slice does nothing. Tests may save the table,
// replace slots and restore it.

#include <cstdint>

class Object;
struct FileTextureUploadInstruction;

/// The link from a queued upload back to its texture: passed once the
/// instruction's generation moved beyond the fence's.
struct AsyncFence
{
    FileTextureUploadInstruction* instruction = nullptr;
    uint32_t generation = 0;
};

struct AsyncUploadHooks
{
    /// The fence of the object's upload in flight; a null instruction when none.
    AsyncFence (*fenceOf)(Object& object);
    /// Whether the fence's upload is done.
    bool (*hasCompleted)(const AsyncFence& fence);
    /// The upload's time-sliced step of the preload manager's update.
    void (*timeSlicedUpdate)();
};

/// The one table; every slot is empty until the upload manager installs it.
extern AsyncUploadHooks gAsyncUploadHooks;

/// The object's fence through the table (none when the slot is empty).
inline AsyncFence AsyncUploadFenceOf(Object& object)
{
    return gAsyncUploadHooks.fenceOf != nullptr ? gAsyncUploadHooks.fenceOf(object) : AsyncFence();
}

/// Whether the fence has passed through the table (true when the slot is empty).
inline bool AsyncUploadHasCompleted(const AsyncFence& fence)
{
    return gAsyncUploadHooks.hasCompleted == nullptr || gAsyncUploadHooks.hasCompleted(fence);
}
