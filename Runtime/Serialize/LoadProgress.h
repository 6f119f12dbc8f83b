#pragma once

/// The progress record of a load, owned by the caller and advanced by the
/// persistent manager as it reads the listed objects.
struct LoadProgress
{
    /// The operation's progress output; null for none.
    float* progress = nullptr;
    /// The progress reached when all items are done.
    float maximum = 0.0f;
    /// The number of objects the load is expected to read.
    float totalItems = 0.0f;
    /// Counted by the persistent manager, never above the total.
    float itemsDone = 0.0f;
};
