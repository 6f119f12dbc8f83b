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
#include "Runtime/RenderRecords/LightAttenuation.h"

#include <cstring>
#include <utility>

// Keeps the solver's lights and environment in step with the scene through two layers of caching.
// The first compares raw inputs with a memo, so that a hash is computed only when they differ. The
// second compares the hash with the one last sent, so that the solver is told only of real
// changes. Lights are extracted, memoised, compared with m_Lights and then sent as removals and
// additions. The environment is one hash, where zero means that the solver should hold none. Both
// paths queue their work on m_UpdateManager, which must exist by then.
void EnlightenRuntimeManager::UpdateLights()
{
    m_ExtractedLights.clear();
    ExtractLights(m_ExtractedLights, GetLightsTypeFilter());
    // Most frames no light changed: a light's hash is computed again only when
    // what it is computed from differs from last time, and when every light
    // is the one of last time with last time's hash, the set the solver has
    // is already the wanted one.
    bool asLastTime = m_LightsFollowMemo && m_ExtractedLights.size() == m_LightHashMemo.size();
    for (size_t i = 0; i < m_ExtractedLights.size(); ++i)
    {
        LightHashInputs inputs;
        GetLightHashInputs(*m_ExtractedLights[i], inputs);
        // The call stands left of the && so that it runs for each light even once asLastTime is
        // false: it also puts entry i of the memo in place, which the lines below rely on.
        asLastTime = MemoiseLightHash(i, m_ExtractedLights[i]->GetInstanceID(), inputs) && asLastTime;
    }
    // Entries past the light count belong to lights that are gone. With a memo of A, B, C and
    // lights A, C, the second light swaps C into slot 1 and this cut drops B.
    m_LightHashMemo.resize_uninitialized(m_ExtractedLights.size());
    if (asLastTime)
        return;
    LightDataArray wanted(kMemTempAlloc);
    for (const LightHashMemo& light : m_LightHashMemo)
        wanted.push_back(LightData{light.hash, light.instanceID});
    LightChanges changes(kMemTempAlloc);
    if (CompareHashes(m_Lights, wanted, changes) > 0)
        UpdateLights(changes);
    // Has to come after the changes are applied, because the overload that applies them clears the
    // flag.
    m_LightsFollowMemo = true;
}

// Leaves the entry at index describing this light and returns true only if it already did, byte
// for byte. It must be called with index rising from 0, since slots below index are taken as
// settled and are not searched.
bool EnlightenRuntimeManager::MemoiseLightHash(size_t index, int instanceID, const LightHashInputs& inputs)
{
    size_t found = index;
    while (found < m_LightHashMemo.size() && m_LightHashMemo[found].instanceID != instanceID)
        ++found;
    bool same = found == index;
    if (found == m_LightHashMemo.size())
    {
        m_LightHashMemo.push_back(LightHashMemo{instanceID, inputs, ComputeHashForLightInputs(inputs)});
        same = false;
    }
    else if (std::memcmp(&m_LightHashMemo[found].inputs, &inputs, sizeof(inputs)) != 0)
    {
        m_LightHashMemo[found].inputs = inputs;
        m_LightHashMemo[found].hash = ComputeHashForLightInputs(inputs);
        same = false;
    }
    // Swapping keeps the displaced entry, hash included, for its own light to find later. A memo
    // of A, B with lights B, A becomes B, A at the first light, and the second then matches in
    // place without hashing.
    if (found != index)
        std::swap(m_LightHashMemo[index], m_LightHashMemo[found]);
    return same;
}

void EnlightenRuntimeManager::UpdateLights(const LightChanges& changes)
{
    m_LightsFollowMemo = false;
    for (const LightData& removed : changes.m_Remove)
    {
        // A light's hash also serves as its GUID in the solver, so a light whose hash changed is a
        // different light there and goes through both lists.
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

// Returns the zero hash when there are no settings, the mode is not 0 or realtime lightmaps are
// off. UpdateEnvironmentLighting takes that as an order to remove the environment.
Hash128 EnlightenRuntimeManager::ComputeHashForEnvironmentLighting() const
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr || settings->GetGISettings().m_EnvironmentLightingMode != 0 || !settings->GetGISettings().m_EnableRealtimeLightmaps)
        return Hash128();
    return ComputeEnvironmentLightingHash();
}

void EnlightenRuntimeManager::UpdateEnvironmentLighting()
{
    // The hash is computed again only when what it is computed from changed.
    EnvironmentHashMemo memo{};
    if (const LightmapSettings* settings = GetLightmapSettingsPtr())
    {
        // Tells a missing settings object apart from one whose mode and flag are both 0.
        memo.giSettings[0] = 1;
        memo.giSettings[1] = settings->GetGISettings().m_EnvironmentLightingMode;
        memo.giSettings[2] = settings->GetGISettings().m_EnableRealtimeLightmaps ? 1 : 0;
    }
    // The skybox's properties are read again only after its property sheet
    // was written (or another material or shader took over); the bytes kept
    // from last time are the memo's, which every update leaves equal to the
    // inputs.
    const size_t kept = GetEnvironmentHashInputs(memo.inputs, m_SkyboxHashInputs, m_SkyboxPropertiesSeen);
    Hash128 hash;
    // The sizes are compared before the contents so that memcmp stays within both arrays. With 96
    // entries of which 64 were kept, only the last 32 are compared.
    if (m_EnvironmentHashMemoValid && std::memcmp(&memo, &m_EnvironmentHashMemo, sizeof(memo)) == 0 &&
        m_SkyboxHashInputs.size() == m_SkyboxHashMemo.size() &&
        (m_SkyboxHashInputs.size() == kept ||
         std::memcmp(m_SkyboxHashInputs.data() + kept, m_SkyboxHashMemo.data() + kept, m_SkyboxHashInputs.size() - kept) == 0))
        hash = m_EnvironmentHashMemoHash;
    else
    {
        hash = ComputeHashForEnvironmentLighting();
        m_EnvironmentHashMemoValid = true;
        m_EnvironmentHashMemo = memo;
        m_SkyboxHashMemo.assign(m_SkyboxHashInputs.data(), m_SkyboxHashInputs.data() + m_SkyboxHashInputs.size());
        m_EnvironmentHashMemoHash = hash;
    }
    if (Hash128Equal(hash, m_EnvironmentHash))
        return;
    if (hash.hashData.u64[0] != 0 || hash.hashData.u64[1] != 0)
    {
        // Size in bytes: a resolution of 8 gives 8 * 8 * 96 = 6144.
        const uint32_t size = (uint32_t)m_EnvironmentResolution * (uint32_t)m_EnvironmentResolution * 96u;
        if (size != m_EnvironmentDataSize)
        {
            ORVEL_FREE(kMemGI, m_EnvironmentData);
            m_EnvironmentData = static_cast<float*>(ORVEL_MALLOC_ALIGNED(kMemGI, size, 16));
            // A failed allocation records size 0, so the next changed hash tries to allocate
            // again.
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

// Built on the first call; later calls return the same table.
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
    // Entries 0 and 1 are fixed at zero above, so sampling starts at 2. The attenuation is looked
    // up by the squared sample: 0.5 is evaluated at 0.25.
    for (int i = 2; i < 15; ++i)
    {
        const float sample = Enlighten::InputLightFalloffTable::g_TableSampleIndices[i];
        table.m_Table[i] = LightAttenuateNormalized(sample * sample);
    }
}
