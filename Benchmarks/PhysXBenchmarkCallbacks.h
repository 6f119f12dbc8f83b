#pragma once

// The host callbacks the physics layer's benchmarks start it with: aligned
// allocation, errors ignored, and tasks run on the submitting thread.

#include "Platform/PhysX/PxPhysicsAPI.h"

#include <cstdlib>

namespace physx_bench
{
class Allocator : public physx::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void deallocate(void* p) override { std::free(p); }
};

class Errors : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode::Enum, const char*, const char*, int) override {}
};

class Inline : public physx::PxCpuDispatcher
{
public:
    void submitTask(physx::PxBaseTask& task) override
    {
        task.run();
        task.release();
    }
    physx::PxU32 getWorkerCount() const override { return 0; }
};
} // namespace physx_bench
