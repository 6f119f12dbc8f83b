#pragma once

/// The manager of asynchronous loads and its loading thread. Nothing is loaded
/// asynchronously yet: waiting and stopping find nothing to do.
class PreloadManager
{
public:
    /// Blocks until every queued asynchronous load has finished.
    void WaitForAllAsyncOperationsToComplete();
};

PreloadManager& GetPreloadManager();
/// Stops the loading thread.
void StopPreloadManager();
