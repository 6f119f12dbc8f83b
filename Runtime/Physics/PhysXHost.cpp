/*
 * Connects PhysX to the engine's allocator, log and job queue. Submitted tasks become
 * high-priority jobs, and a completion task lets the caller wait for a step: Reset arms it, PhysX
 * makes it depend on the step's work, and RemoveReferenceAndWait lets it run.
 */
#include "Runtime/Physics/PhysXHost.h"

#include <thread>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ErrorReporting.h"

NovodexAllocator gAllocator;
ErrorStream gErrorStream;
PhysxJobDispatcher gCpuDispatcher;
CompletionTask s_SceneCompletionTask;
CompletionTask s_ClothCompletionTask;

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    return ORVEL_MALLOC_ALIGNED(kMemPhysics, size, 16);
}

void NovodexAllocator::deallocate(void* ptr)
{
    ORVEL_FREE(kMemPhysics, ptr);
}

void ErrorStream::reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    if (code == physx::PxErrorCode::ePERF_WARNING || code == physx::PxErrorCode::eDEBUG_WARNING)
        return;
    if (code == physx::PxErrorCode::eDEBUG_INFO)
        DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeLog);
    DebugStringToFile(message, 0, file, line, kLogModeError);
}

void PhysxJobFunc(void* task)
{
    physx::PxBaseTask* t = static_cast<physx::PxBaseTask*>(task);
    t->run();
    // The task must not be touched after this call: a completion task may already be reset by its
    // waiter.
    t->release();
}

void PhysxJobDispatcher::submitTask(physx::PxBaseTask& task)
{
    if (!JobQueueCreated())
    {
        // No job system (a tool or test without one): run the task here.
        PhysxJobFunc(&task);
        return;
    }
    JobFence fence;
    ScheduleJobInternal(fence, &PhysxJobFunc, &task, kJobPriorityHigh);
    // Nothing waits on the fence; PhysX learns that the task has finished from release() in
    // PhysxJobFunc.
    ClearFenceWithoutSync(fence);
}

physx::PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    return GetJobQueueThreadCount();
}

void CompletionTask::Reset(physx::PxScene* scene)
{
    // This one reference belongs to the caller and stops the task from running before
    // RemoveReferenceAndWait drops it.
    mRefCount = 1;
    mCont = nullptr;
    mTm = scene != nullptr ? scene->getTaskManager() : nullptr;
    m_Scene = scene;
    m_Done.store(false, std::memory_order_release);
}

void CompletionTask::release()
{
    physx::PxLightCpuTask::release();
    m_Done.store(true, std::memory_order_release);
}

void CompletionTask::RemoveReferenceAndWait()
{
    removeReference();
    while (!IsDone())
    {
        // Running jobs here keeps the step moving even when all workers are busy.
        if (!ExecuteOneJobQueueJob())
            std::this_thread::yield();
    }
}
