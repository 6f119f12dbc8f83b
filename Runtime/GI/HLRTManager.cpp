/*
 * Creates the solver's update manager in memory from the kit's allocator and makes it build
 * AtlasedSystem objects for its systems. The free functions around it prepare what the manager is
 * created with, size the worker pool and pass on changed lighting settings. PushWorkerProperties
 * treats the caller's properties record as the memory of the last push, so the same record has to
 * be passed each time.
 */
#include "Runtime/GI/HLRTManager.h"

#include <new>

#include "Platform/Enlighten/GeoBase.h"
#include "Runtime/GI/AtlasedSystem.h"
#include "Runtime/Lighting/LightmapSettings.h"

HLRTManager::HLRTManager(const Enlighten::UpdateManagerProperties& properties) : Enlighten::MultithreadCpuUpdateManager(properties, nullptr)
{
}

HLRTManager* HLRTManager::Create(const Enlighten::UpdateManagerProperties& properties)
{
    void* memory = Geo::AlignedMalloc(sizeof(HLRTManager), 8, "HLRTManager (properties)");
    return memory != nullptr ? new (memory) HLRTManager(properties) : nullptr;
}

void HLRTManager::Release()
{
    // The memory came from AlignedMalloc and placement new, so the destructor is run by hand and
    // the block goes back to the same allocator; a plain delete would hand it to the wrong one.
    this->~HLRTManager();
    Geo::AlignedFree(this, "HLRTManager this");
}

void HLRTManager::Update()
{
    // The qualified name calls this base version directly, without virtual dispatch.
    Enlighten::CpuUpdateManager::Update();
}

Enlighten::CpuSystem* HLRTManager::AllocateSystemInternal()
{
    void* memory = Geo::AlignedMalloc(sizeof(AtlasedSystem), 8, "AtlasedSystem");
    return memory != nullptr ? new (memory) AtlasedSystem() : nullptr;
}

Enlighten::UpdateManagerWorkerProperties DefaultWorkerProperties()
{
    Enlighten::UpdateManagerWorkerProperties properties;
    // PushWorkerProperties compares against revision 2, so a record fresh from here is pushed even
    // when its scales already match the settings.
    properties.m_Revision = 1;
    properties.m_IndirectOutputScale = 1.0f;
    properties.m_BounceScale = 0.9f;
    properties.m_TemporalCoherenceThreshold = 1.0f;
    properties.m_ProbeChangeThreshold = 0.0625f;
    properties.m_EnvironmentScale = 1.0f;
    properties.m_ReservedScale = 0.0f;
    properties.m_Flags[0] = 0;
    properties.m_Flags[1] = 1;
    properties.m_Flags[2] = 1;
    properties.m_Flags[3] = 1;
    properties.m_ForcePush = 0;
    return properties;
}

int CalculateWorkerThreadCount(int usagePercent, int processorCount)
{
    float usage = (float)usagePercent / 100.0f;
    usage = usage < 0.0f ? 0.0f : (usage > 1.0f ? 1.0f : usage);
    // The cast drops the fraction: 25 percent of 6 processors is 1.5 and gives 1, while 25 percent
    // of 2 is 0.5, gives 0 and is raised to 1 below.
    int count = (int)((float)processorCount * usage);
    if (count > processorCount)
        count = processorCount;
    return count > 0 ? count : 1;
}

int CalculateWorkerThreadCount(const LightmapSettings* settings, int processorCount)
{
    return CalculateWorkerThreadCount(settings != nullptr ? settings->GetRuntimeCPUUsage() : 25, processorCount);
}

bool PushWorkerProperties(Enlighten::UpdateManagerWorkerProperties& properties, Enlighten::BaseUpdateManager* manager,
                          const LightmapSettings* settings, bool force)
{
    float bounce = 1.0f, indirect = 1.0f, temporal = 1.0f;
    if (settings != nullptr)
    {
        const GISettings& gi = settings->GetGISettings();
        bounce = gi.m_BounceScale;
        indirect = gi.m_IndirectOutputScale;
        temporal = gi.m_TemporalCoherenceThreshold;
    }
    // Exact float comparison works because the record holds plain copies of earlier settings. A
    // nonzero m_ForcePush also gets past this test, and the push clears it.
    if (!force && properties.m_BounceScale == bounce && properties.m_ForcePush == 0 && properties.m_IndirectOutputScale == indirect &&
        properties.m_TemporalCoherenceThreshold == temporal && properties.m_Revision == 2)
        return false;
    properties.m_ProbeChangeThreshold = 0.2f;
    properties.m_ForcePush = 0;
    properties.m_BounceScale = bounce;
    properties.m_IndirectOutputScale = indirect;
    properties.m_TemporalCoherenceThreshold = temporal;
    properties.m_Revision = 2;
    if (manager != nullptr)
    {
        manager->EnqueueSetWorkerProperties(properties);
        manager->EnqueueSetAllUpdateCounters(-1);
    }
    return true;
}

Enlighten::UpdateManagerProperties MakeUpdateManagerProperties(Enlighten::IGpuTextureAllocator* allocator, Enlighten::IThreadGroup* group)
{
    // The empty braces zero the whole record, so a field not set below is zero.
    Enlighten::UpdateManagerProperties properties = {};
    properties.m_TextureAllocator = allocator;
    properties.m_ReservedPointer = nullptr;
    properties.m_IrradianceOutputFormat = 6;
    properties.m_CubemapOutputFormat = 6;
    properties.m_OutputFormatByteOrder = 1;
    properties.m_SolveType = 1;
    properties.m_ProbeShOrder = 4;
    properties.m_StatsProfile = nullptr;
    properties.m_ThreadGroup = group;
    properties.m_Limiter = nullptr;
    properties.m_ThreadCreationCommand = nullptr;
    properties.m_WorkerThreadAffinity = ~0ull;
    properties.m_InputLightingPrecisionHint = 0;
    properties.m_UseEntireProbeSetSolver = false;
    return properties;
}

bool EnqueueAddSystemOrRelease(Enlighten::BaseUpdateManager& manager, Enlighten::BaseSystem* system)
{
    if (system == nullptr)
        return false;
    // A true result leaves the system with the manager. After false the caller must drop its
    // pointer, because a refused system has been released.
    if (manager.EnqueueAddSystem(system))
        return true;
    system->Release();
    return false;
}
