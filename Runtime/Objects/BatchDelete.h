#pragma once

// Deleting objects in bulk. The first step of deletion (leaving the
// instance-ID map, main-thread clean-up, detaching the managed wrapper) runs
// at once on the main thread; the second (destructor and freeing) runs on the
// "BatchDeleteObjects" thread, command by command.

#include <cstdint>

class Object;

/// The main thread's handle on one command being filled.
struct BatchDelete
{
    /// Slots reserved in the command (at most kMaxBatchDeleteObjects).
    uint32_t reservedObjectCount;
    /// Slots filled so far.
    uint32_t objectCount;
    /// The first slot.
    Object** objects;
};

enum
{
    kMaxBatchDeleteObjects = 256,
    kBatchDeleteBufferSize = 1024 * 1024
};

/// Creates the manager and starts the deletion thread (engine initialisation).
void InitializeBatchDelete();
/// Writes the end command, waits until the thread has deleted everything
/// before it and exited, then frees the manager (engine clean-up).
void CleanupBatchDelete();
/// Whether the manager exists. Without it, committed objects are deleted
/// completely on the main thread.
bool IsBatchDeleteRunning();

/// Starts a command with room for min(count, 256) objects.
void CreateBatchDelete(BatchDelete& batch, int count);
/// Runs step 1 on the filled slots under the creation lock, nulls the unfilled
/// ones and hands the command to the deletion thread.
void CommitBatchDelete(BatchDelete& batch);
/// Whether the deletion thread has commands it did not read yet.
bool HasBatchDeleteObjects();

/// Deletes the loaded objects among the instance IDs, in commands of at most
/// 256; IDs of objects that are not loaded are skipped and never loaded.
void BatchDeleteObjectInternal(const int* instanceIDs, int count);

/// Called on the deletion thread with each command's slots (null slots
/// included) before its objects are destroyed. For diagnostics and tests.
typedef void (*BatchDeleteObserver)(Object* const* slots, uint32_t count);
void SetBatchDeleteObserver(BatchDeleteObserver observer);
