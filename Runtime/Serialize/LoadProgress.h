#pragma once

#include <atomic>
#include <utility>
#include <vector>

class Object;

/// The progress record of a load, owned by the caller and advanced by the
/// persistent manager as it reads the listed objects.
struct LoadProgress
{
    /// Called for each object right after it is read, with the user pointer.
    typedef void Callback(Object& object, void* userData);

    /// The operation's progress output, read by the main thread while the
    /// loading thread advances it; null for none.
    std::atomic<float>* progress = nullptr;
    /// The progress reached when all items are done.
    float maximum = 0.0f;
    /// The number of objects the load is expected to read.
    float totalItems = 0.0f;
    /// Counted by the persistent manager, never above the total.
    float itemsDone = 0.0f;
    std::vector<std::pair<Callback*, void*> > callbacks;

    /// One more item done: the count stays within the total, and the output
    /// becomes 1 when there is nothing to do, else done x maximum / total.
    void ItemProcessed()
    {
        itemsDone = itemsDone + 1.0f < totalItems ? itemsDone + 1.0f : totalItems;
        if (progress != nullptr)
            *progress = totalItems == 0.0f ? 1.0f : itemsDone * maximum / totalItems;
    }

    void InvokeCallbacks(Object& object)
    {
        for (const std::pair<Callback*, void*>& callback : callbacks)
            callback.first(object, callback.second);
    }
};
