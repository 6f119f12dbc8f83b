#pragma once
// The kit's multithreaded update manager whose systems are AtlasedSystems, the
// thread-count rule of the solver's workers and the push of the worker
// properties from the lightmap settings.

#include "Platform/Enlighten/EnlightenUpdateManager.h"

class LightmapSettings;

class HLRTManager : public Enlighten::MultithreadCpuUpdateManager
{
public:
    // Allocated through the kit's allocator (alignment 8).
    static HLRTManager* Create(const Enlighten::UpdateManagerProperties& properties);
    // Destroys the manager (which shuts its thread group down) and frees it.
    void Release() override;
    ~HLRTManager() override {}
    void Update() override;

protected:
    Enlighten::CpuSystem* AllocateSystemInternal() override;

private:
    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties);
};

// The worker properties before the first push.
Enlighten::UpdateManagerWorkerProperties DefaultWorkerProperties();

// processors × usage ÷ 100 (usage clamped to [0, 100]) truncated, at most the
// processors and at least 1; a null settings object counts as a usage of 25.
int CalculateWorkerThreadCount(const LightmapSettings* settings, int processorCount);
int CalculateWorkerThreadCount(int usagePercent, int processorCount);

// Sends the GI settings (1.0 each without settings) to the manager as worker
// properties, then -1 to every update counter; unless forced, nothing when they
// equal what was sent last. Answers whether it pushed.
bool PushWorkerProperties(Enlighten::UpdateManagerWorkerProperties& properties, Enlighten::BaseUpdateManager* manager,
                          const LightmapSettings* settings, bool force);

// The creation record the runtime hands the kit.
Enlighten::UpdateManagerProperties MakeUpdateManagerProperties(Enlighten::IGpuTextureAllocator* allocator, Enlighten::IThreadGroup* group);

// Hands a system to the solver. A refused system (its GUID is held already)
// stays the caller's and is released here; the system already held under that
// GUID stays, since queueing a removal for the GUID would remove that one.
bool EnqueueAddSystemOrRelease(Enlighten::BaseUpdateManager& manager, Enlighten::BaseSystem* system);
