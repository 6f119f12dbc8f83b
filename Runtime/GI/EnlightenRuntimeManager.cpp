/*
 * Makes and removes the realtime GI manager and rebuilds the solver behind it. InitializeClass,
 * registered for start-up, installs the kit's allocator, the manager, the module interface and the
 * callbacks; CleanupClass later removes the manager and the allocator. The update manager comes
 * separately, through Prepare, which GetUpdateManager calls on demand and which refills a new
 * solver from the loaded radiosity data.
 */
#include "Runtime/GI/EnlightenRuntimeManager.h"

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/GI/DynamicOutputTextures.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/GI/HLRTThreadGroup.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"

Geo::AnsiAllocator* g_EnlightenAlloc = nullptr;
EnlightenRuntimeManager* gRuntimeManagerPtr = nullptr;

static RegisterRuntimeInitializeAndCleanup gInitEnlightenRuntimeManager(&EnlightenRuntimeManager::InitializeClass, nullptr, 0);

static void CleanupEnlightenRuntimeManagerCallback()
{
    EnlightenRuntimeManager::CleanupClass();
}

static void UpdateEnlightenRuntimeManager()
{
    // CleanupClass leaves this hook in the player loop, so a missing manager is a normal case
    // here.
    if (gRuntimeManagerPtr != nullptr)
        gRuntimeManagerPtr->Update();
}

EnlightenRuntimeManager::EnlightenRuntimeManager()
    : m_SynchronousMode(false), m_InputUpdateCounter(0), m_OutputUpdateCounter(0), m_WorkerThreadCount(1), m_UpdateManager(nullptr),
      m_WorkerProperties(DefaultWorkerProperties()), m_Lights(kMemDefault), m_LightHashMemo(kMemDefault), m_ProbeCoefficients(kMemDynamicArray), m_LoadedSystems(kMemDefault),
      m_LoadedProbeSets(kMemDefault), m_LoadedCubeMaps(kMemDefault), m_EnvironmentResolution(8), m_EnvironmentData(nullptr),
      m_EnvironmentDataSize(0), m_IsBakingLightmaps(false), m_UpdateOutputTextures(true), m_UpdateCount(0),
      m_ProcessorCount(systeminfo::GetProcessorCount()), m_FalloffTable(nullptr)
{
    m_EnvironmentGuid.A = 0;
    m_EnvironmentGuid.B = 8;
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // The light probes come from the lightmap settings, not from this manager, so their realtime
    // coefficients are withdrawn first, while the manager's own data still stands.
    if (const LightmapSettings* settings = GetLightmapSettingsPtr())
        if (LightProbes* probes = settings->GetLightProbes())
            probes->SetRealtimeCoefficients(nullptr);
    Clear();
    if (m_UpdateManager != nullptr)
    {
        // Prepare uses the same order: commands are flushed before the workers stop, and the
        // release comes last.
        m_UpdateManager->FlushCommands();
        m_UpdateManager->StopWorking();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    // Records systems still counted themselves in when Clear ran: the systems
    // went with the update manager.
    for (auto& entry : m_AtlasTextures)
        ORVEL_DELETE(entry.second, kMemGI);
    m_AtlasTextures.clear();
    ORVEL_FREE(kMemGI, m_EnvironmentData);
    m_EnvironmentData = nullptr;
    delete m_FalloffTable;
    m_FalloffTable = nullptr;
}

void EnlightenRuntimeManager::InitializeClass(void*)
{
    if (gRuntimeManagerPtr != nullptr)
        return;
    // The allocator goes in before the manager and comes out after it in CleanupClass, so the kit
    // still has its allocator while the manager's destructor releases kit objects.
    g_EnlightenAlloc = ORVEL_NEW_ALIGNED(Geo::AnsiAllocator, kMemGI, 16)();
    Geo::SetMemoryAllocator(g_EnlightenAlloc);
    gRuntimeManagerPtr = ORVEL_NEW_ALIGNED(EnlightenRuntimeManager, kMemGI, 16)();
    SetIEnlighten(gRuntimeManagerPtr);
    GlobalCallbacks::Get().beforeCleanupAllObjects.RegisterOnce(&CleanupEnlightenRuntimeManagerCallback);
    gPlayerLoopCallbacks.UpdateEnlightenRuntimeManager = &UpdateEnlightenRuntimeManager;
}

void EnlightenRuntimeManager::CleanupClass()
{
    // Leaves the interface alone when another implementation has been installed since.
    if (GetIEnlighten() == gRuntimeManagerPtr)
        SetIEnlighten(nullptr);
    ORVEL_DELETE(gRuntimeManagerPtr, kMemGI);
    gRuntimeManagerPtr = nullptr;
    Geo::SetMemoryAllocator(nullptr);
    ORVEL_DELETE(g_EnlightenAlloc, kMemGI);
    g_EnlightenAlloc = nullptr;
}

bool EnlightenRuntimeManager::IsAvailable()
{
    return gRuntimeManagerPtr != nullptr;
}

EnlightenRuntimeManager& EnlightenRuntimeManager::Get()
{
    // Needs a live manager: the pointer is not checked, so test IsAvailable first where it may be
    // missing.
    return *gRuntimeManagerPtr;
}

HLRTManager* EnlightenRuntimeManager::GetUpdateManager()
{
    // The result can still be null when Prepare gets no manager; the next call then tries again.
    if (m_UpdateManager == nullptr)
        Prepare();
    return m_UpdateManager;
}

void EnlightenRuntimeManager::Prepare()
{
    // Passing false keeps the loaded radiosity data, whose hashes the repair calls below need to
    // fill the new solver.
    RemoveRuntimeSystemAndProbeState(false);
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->FlushCommands();
        m_UpdateManager->StopWorking();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    // Worked out again on each Prepare, so a changed setting or processor count takes effect with
    // the new thread group.
    m_WorkerThreadCount = CalculateWorkerThreadCount(GetLightmapSettingsPtr(), m_ProcessorCount);
    HLRTThreadGroup* group = HLRTThreadGroup::Create(m_WorkerThreadCount);
    ClearInputs();
    m_UpdateManager = HLRTManager::Create(MakeUpdateManagerProperties(&m_TextureAllocator, group));
    // Forced, because a new manager has been sent no properties yet even when the settings are
    // unchanged. m_UpdateManager may be null at this point.
    SetWorkerProperties(true);
    if (m_UpdateManager == nullptr)
        return;
    // Everything loaded enters the new solver.
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const LightProbes* probes = settings != nullptr ? settings->GetLightProbes() : nullptr;
    RepairSystemState(m_RadiosityDataManager.GetSystemHashes(), true);
    // Without light probes an empty index map is passed.
    RepairProbeSetState(m_RadiosityDataManager.GetProbeSetHashes(), true, probes != nullptr ? probes->GetPendingProbeSetMap() : ProbeSetIndexMap());
}

void EnlightenRuntimeManager::SetWorkerProperties(bool force)
{
    PushWorkerProperties(m_WorkerProperties, m_UpdateManager, GetLightmapSettingsPtr(), force);
}
