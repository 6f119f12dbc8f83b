#pragma once

// The host callbacks the physics layer's benchmarks start it with: aligned
// allocation, errors ignored, and tasks run on the submitting thread; the SDK
// they run on; and the byte stream their cooked meshes go through.

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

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

/// A foundation and physics SDK for one benchmark. The layer holds one
/// foundation per process: when the engine's physics already runs in the
/// benchmark program (a benchmark of the physics components started it), its
/// SDK is borrowed, and left running afterwards.
struct Sdk
{
    Allocator allocator;
    Errors errors;
    physx::PxFoundation* foundation = nullptr;
    physx::PxPhysics* physics = nullptr;
    bool owned = false;

    Sdk()
    {
        foundation = physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, allocator, errors);
        if (foundation != nullptr)
        {
            physics = physx::PxCreateBasePhysics(physx::PX_PHYSICS_VERSION, *foundation, physx::PxTolerancesScale());
            owned = true;
            return;
        }
        physics = GetDynamicsSDK();
        foundation = &physics->getFoundation();
    }
    ~Sdk()
    {
        if (!owned)
            return;
        physics->release();
        foundation->release();
    }
    Sdk(const Sdk&) = delete;
    Sdk& operator=(const Sdk&) = delete;
};

/// Cooked bytes: written by the cooking, read back from the start by the mesh creation.
class Bytes : public physx::PxOutputStream, public physx::PxInputStream
{
public:
    physx::PxU32 write(const void* src, physx::PxU32 count) override
    {
        const unsigned char* p = static_cast<const unsigned char*>(src);
        data.insert(data.end(), p, p + count);
        return count;
    }
    physx::PxU32 read(void* dest, physx::PxU32 count) override
    {
        const size_t n = std::min<size_t>(count, data.size() - at);
        std::memcpy(dest, data.data() + at, n);
        at += n;
        return static_cast<physx::PxU32>(n);
    }
    std::vector<unsigned char> data;
    size_t at = 0;
};
} // namespace physx_bench
