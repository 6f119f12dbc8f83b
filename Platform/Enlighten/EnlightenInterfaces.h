#pragma once
// The interfaces the engine implements and the kit calls: the thread group that
// runs the solver's parallel phases, and the GPU textures, their updaters and
// their allocator through which the solver finds the memory it writes.

#include "Platform/Enlighten/EnlightenKit.h"

namespace Enlighten
{
class MultithreadCpuWorkerCommon;

// Asked between chunks of a phase whether the phase should stop early.
class ITaskStopCheck
{
public:
    virtual ~ITaskStopCheck() {}
    virtual bool ShouldStop() const = 0;
};

// One record per thread of a phase: the worker whose chunks the thread takes,
// the thread's index and an optional stop check (null when none).
struct TaskProcessor
{
    MultithreadCpuWorkerCommon* worker;
    int threadIndex;
    const ITaskStopCheck* stopCheck;
};

// Runs the solver's phases. Slots: 0 Release, 1–2 destructors, 3 Init,
// 4 Shutdown, 5 GetNumThreads, 6 Run.
class IThreadGroup
{
public:
    virtual void Release() = 0;
    virtual ~IThreadGroup() {}
    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    virtual int GetNumThreads() const = 0;
    // Hands record i to thread i and returns when every thread has finished.
    virtual void Run(TaskProcessor* tasks, const wchar_t* phaseName) = 0;
};

// A rectangle of texels inside a texture.
struct TextureSubSection
{
    int x;
    int y;
    int width;
    int height;
};

// Where the solver writes one texture: CPU memory, its pitch and format, and
// the push to the GPU. Slots 0–11 in the order below; the worker-thread forms
// do nothing unless overridden.
class IGpuTextureUpdater
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTextureUpdater() {}
    virtual void* GetCpuAccessiblePointer(int face) = 0;
    virtual int GetRowPitch() const = 0;
    virtual int GetSlicePitch() const = 0;
    virtual int GetNumMipLevels() const = 0;
    virtual void Update() = 0;
    virtual void Update(const TextureSubSection& section) = 0;
    virtual void UpdateOnWorkerThread() {}
    virtual void UpdateOnWorkerThread(const TextureSubSection&) {}
    virtual bool IsFormat(TextureFormat format) const = 0;
};

// Slots: 0 Release, 1–2 destructors, 3 GetUpdater.
class IGpuTexture
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTexture() {}
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};

// Slots: 0–1 destructors, 2 CreateRenderable, 3 Create, 4 CreateCubeMap,
// 5 Create3D. Each may answer null (no texture).
class IGpuTextureAllocator
{
public:
    virtual ~IGpuTextureAllocator() {}
    virtual IGpuTexture* CreateRenderable(int width, int height, TextureFormat format) = 0;
    virtual IGpuTexture* Create(int width, int height, TextureFormat format) = 0;
    virtual IGpuTexture* CreateCubeMap(int faceSize, TextureFormat format) = 0;
    virtual IGpuTexture* Create3D(int width, int height, int depth, TextureFormat format) = 0;
};
} // namespace Enlighten
