#pragma once

// The services the physics layer asks of its host: memory under the Physics
// label, errors into the engine's log, and its tasks run as engine jobs.

#include <atomic>

#include "Platform/PhysX/PxPhysicsAPI.h"

class NovodexAllocator : public physx::PxAllocatorCallback
{
public:
    ~NovodexAllocator() override {}
    /// 16-byte aligned memory under the Physics label; the type name, file and line are not used.
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* ptr) override;
};

class ErrorStream : public physx::PxErrorCallback
{
public:
    ~ErrorStream() override {}
    /// Debug and performance warnings (2, 128) are dropped; debug info (1) is
    /// logged as a plain line and then as an error; everything else as an error
    /// with the physics layer's file and line.
    void reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

class PhysxJobDispatcher : public physx::PxCpuDispatcher
{
public:
    /// One engine job per task at priority 1; its fence is cleared at once.
    void submitTask(physx::PxBaseTask& task) override;
    /// The job queue's worker count.
    physx::PxU32 getWorkerCount() const override;
    ~PhysxJobDispatcher() override {}
};

/// Runs a task and tells its task manager it finished (release).
void PhysxJobFunc(void* task);

/// The task a simulation step ends with: the main thread waits for its done
/// flag while it helps run jobs.
class CompletionTask : public physx::PxLightCpuTask
{
public:
    ~CompletionTask() override {}
    void run() override {}
    /// PhysX's release, then the done flag: the flag is the last write of the
    /// thread that ran the task, so a waiter that sees it may reset the task.
    void release() override;
    const char* getName() const override { return "Completion Task"; }

    /// Reference count 1, no continuation, the scene's task manager, not done.
    void Reset(physx::PxScene* scene);
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    /// Drops the caller's reference and runs queued jobs until the task ran.
    void RemoveReferenceAndWait();

    physx::PxScene* m_Scene = nullptr;

private:
    std::atomic<bool> m_Done{false};
};

extern NovodexAllocator gAllocator;
extern ErrorStream gErrorStream;
extern PhysxJobDispatcher gCpuDispatcher;
extern CompletionTask s_SceneCompletionTask;
extern CompletionTask s_ClothCompletionTask;
