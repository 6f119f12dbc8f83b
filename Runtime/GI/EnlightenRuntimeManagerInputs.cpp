// The lights and the environment the solver is fed, sent when their hashes change.
#include "Runtime/GI/EnlightenRuntimeManager.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/EnvironmentData.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/GI/InputHashes.h"
#include "Runtime/GI/Lights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Records/LightAttenuation.h"

void EnlightenRuntimeManager::UpdateLights()
{
    dynamic_array<Light*> lights(kMemTempAlloc);
    ExtractLights(lights, GetLightsTypeFilter());
    LightDataArray wanted(kMemTempAlloc);
    for (Light* light : lights)
        wanted.push_back(LightData{ComputeHashForLight(*light), light->GetInstanceID()});
    LightChanges changes(kMemTempAlloc);
    if (CompareHashes(m_Lights, wanted, changes) > 0)
        UpdateLights(changes);
}

void EnlightenRuntimeManager::UpdateLights(const LightChanges& changes)
{
    for (const LightData& removed : changes.m_Remove)
    {
        m_UpdateManager->EnqueueRemoveLight(Hash128ToGuid(removed.hash));
        m_Lights.remove(removed.hash);
    }
    for (const LightData& added : changes.m_Add)
    {
        m_Lights.push_back(added);
        if (Object* light = GetLightFromInstanceId(added.instanceID))
            SetEnlightenLight(added.hash, *static_cast<Light*>(light), m_UpdateManager);
    }
}

Hash128 EnlightenRuntimeManager::ComputeHashForEnvironmentLighting() const
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr || settings->GetGISettings().m_EnvironmentLightingMode != 0 || !settings->GetGISettings().m_EnableRealtimeLightmaps)
        return Hash128();
    return ComputeEnvironmentLightingHash();
}

void EnlightenRuntimeManager::UpdateEnvironmentLighting()
{
    const Hash128 hash = ComputeHashForEnvironmentLighting();
    if (Hash128Equal(hash, m_EnvironmentHash))
        return;
    if (hash.hashData.u64[0] != 0 || hash.hashData.u64[1] != 0)
    {
        const uint32_t size = (uint32_t)m_EnvironmentResolution * (uint32_t)m_EnvironmentResolution * 96u;
        if (size != m_EnvironmentDataSize)
        {
            ORVEL_FREE(kMemGI, m_EnvironmentData);
            m_EnvironmentData = static_cast<float*>(ORVEL_MALLOC_ALIGNED(kMemGI, size, 16));
            m_EnvironmentDataSize = m_EnvironmentData != nullptr ? size : 0;
        }
        if (GenerateEnvironmentData(m_EnvironmentResolution, m_EnvironmentData))
            m_UpdateManager->EnqueueUpdateEmissiveEnvironment(m_EnvironmentGuid, m_EnvironmentResolution, m_EnvironmentData);
        else
            m_UpdateManager->EnqueueRemoveEmissiveEnvironment(m_EnvironmentGuid);
    }
    else
    {
        m_UpdateManager->EnqueueRemoveEmissiveEnvironment(m_EnvironmentGuid);
    }
    m_UpdateManager->EnqueueSetDoFullSolveNextFrame();
    m_EnvironmentHash = hash;
}

Enlighten::InputLightFalloffTable* EnlightenRuntimeManager::GetFalloffTable()
{
    if (m_FalloffTable == nullptr)
    {
        m_FalloffTable = new Enlighten::InputLightFalloffTable();
        ComputeFalloffTable(*m_FalloffTable);
    }
    return m_FalloffTable;
}

void EnlightenRuntimeManager::ComputeFalloffTable(Enlighten::InputLightFalloffTable& table)
{
    table.m_Table[0] = 0.0f;
    table.m_Table[1] = 0.0f;
    for (int i = 2; i < 15; ++i)
    {
        const float sample = Enlighten::InputLightFalloffTable::g_TableSampleIndices[i];
        table.m_Table[i] = LightAttenuateNormalized(sample * sample);
    }
}
