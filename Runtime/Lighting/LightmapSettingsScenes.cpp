// Lightmaps across loaded scenes. Renderers find their lightmaps through the
// active scene's lightmap settings only; an additively loaded scene appends
// its lightmaps and GI mapping behind the active ones (its renderers' indices
// move up by the entries already there), and an unloaded scene's entries
// leave again (the indices behind them move down). Scene ranges record which
// run of each array belongs to which scene.

#include <algorithm>
#include <string>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

void LightmapSettings::AppendLightmaps(int sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    if (lightmaps.empty())
        return;
    const size_t oldCount = m_Lightmaps.size();
    if (oldCount + lightmaps.size() > (size_t)kMaxLightmaps)
    {
        DebugStringToFile(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ",
                                 (int)lightmaps.size(), (int)kMaxLightmaps).c_str(),
                          0, __FILE__, __LINE__, 1, GetInstanceID());
        return;
    }
    if (&lightmaps == &m_Lightmaps)
    {
        // Appending the table to itself: from a copy, since growing moves the source.
        const dynamic_array<LightmapData> copy(lightmaps);
        m_Lightmaps.insert(m_Lightmaps.end(), copy.begin(), copy.end());
    }
    else
    {
        m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.end());
    }
    AppendSceneRange(sceneHandle, (int)oldCount, (int)lightmaps.size(), m_LightmapSceneRanges);
    Rebuild();
}

RemapLightmapIndex LightmapSettings::RemoveLightmaps(int sceneHandle)
{
    const int rangeIndex = FindSceneIndex(m_LightmapSceneRanges, sceneHandle);
    if (rangeIndex < 0)
        return RemapLightmapIndex();
    const SceneRange range = m_LightmapSceneRanges[rangeIndex];
    const size_t start = std::min((size_t)std::max(range.rangeStart, 0), m_Lightmaps.size());
    const size_t end = std::min(start + (size_t)std::max(range.rangeLength, 0), m_Lightmaps.size());
    const int count = (int)(end - start);
    m_Lightmaps.erase(m_Lightmaps.begin() + start, m_Lightmaps.begin() + end);
    const bool wasLast = rangeIndex == (int)m_LightmapSceneRanges.size() - 1;
    m_LightmapSceneRanges.erase(m_LightmapSceneRanges.begin() + rangeIndex);
    for (size_t i = (size_t)rangeIndex; i < m_LightmapSceneRanges.size(); ++i)
        m_LightmapSceneRanges[i].rangeStart -= count;
    Rebuild();
    if (wasLast)
        return RemapLightmapIndex();
    return RemapLightmapIndex((int)end, -count);
}

void LightmapSettings::SetSceneHandle(int sceneHandle)
{
    m_EnlightenSceneMapping.SetSceneHandle(sceneHandle);
    InitializeMainSceneRange(sceneHandle, (int)m_Lightmaps.size(), m_LightmapSceneRanges);
}

namespace
{
const int kLoadSceneAdditiveMode5 = 5;

/// The first lightmap settings among the queue's managers (loaded when needed), or null.
LightmapSettings* FindLoadedLightmapSettings(AwakeFromLoadQueue& queue)
{
    for (const AwakeFromLoadQueue::Item& item : queue.GetQueue(AwakeFromLoadQueue::kManagersQueue))
    {
        if (item.instanceID == 0)
            continue;
        PPtr<LightmapSettings> reference;
        reference.SetInstanceID(item.instanceID);
        if (LightmapSettings* settings = reference)
            return settings;
    }
    return nullptr;
}

/// Moves the lightmap indices of the queue's renderers that are in memory. With refuseBaked the
/// scene's lightmaps will not be appended, so its baked indices become "no lightmap" instead.
void OffsetRendererLightmapIndices(AwakeFromLoadQueue& queue, int bakedOffset, int realtimeOffset, bool refuseBaked)
{
    for (const AwakeFromLoadQueue::Item& item : queue.GetQueue(AwakeFromLoadQueue::kGameObjectAndComponentQueue))
    {
        if (!Object::IsDerivedFromClassID(item.classID, ClassTraits_Renderer::kClassID))
            continue;
        Renderer* renderer = dynamic_cast<Renderer*>(Object::IDToPointer(item.instanceID));
        if (renderer == nullptr)
            continue;
        if (renderer->m_LightmapIndex < 0xFFFE)
            renderer->m_LightmapIndex =
                refuseBaked ? (uint16_t)BaseRenderer::kNoLightmap : (uint16_t)(renderer->m_LightmapIndex + bakedOffset);
        if (renderer->m_LightmapIndexDynamic < 0xFFFE)
            renderer->m_LightmapIndexDynamic = (uint16_t)(renderer->m_LightmapIndexDynamic + realtimeOffset);
    }
}
}

void MergeLightmapData(int sceneHandle, AwakeFromLoadQueue& queue)
{
    LightmapSettings* loaded = FindLoadedLightmapSettings(queue);
    LightmapSettings* active = GetLightmapSettingsPtr();
    if (loaded == nullptr || active == nullptr || loaded == active)
        return;

    const dynamic_array<LightmapData>& lightmaps = loaded->GetLightmaps();
    const EnlightenSceneMapping& mapping = loaded->GetEnlightenSceneMapping();
    if (!lightmaps.empty() || mapping.GetSystemCount() != 0)
    {
        if (loaded->GetLightmapsMode() != active->GetLightmapsMode())
        {
            DebugStringToFile(Format("The loaded level has a different lightmaps mode than the current one. "
                                     "Current: %d. Loaded: %d. Will use: %d.",
                                     active->GetLightmapsMode(), loaded->GetLightmapsMode(),
                                     active->GetLightmapsMode()).c_str(),
                              0, __FILE__, __LINE__, 512, loaded->GetInstanceID());
        }

        const int lightmapBase = (int)active->GetLightmaps().size();
        const int atlasBase = active->GetEnlightenSceneMapping().GetAtlasCount();
        // Checked before the indices move: a refused append must not leave renderers pointing
        // past the table, where a later unload could shift them onto another scene's lightmaps.
        const bool appendFails = !lightmaps.empty() &&
                                 (size_t)lightmapBase + lightmaps.size() > (size_t)LightmapSettings::kMaxLightmaps;
        if (lightmapBase != 0 || atlasBase != 0 || appendFails)
        {
            OffsetRendererLightmapIndices(queue, lightmapBase, atlasBase, appendFails);
            if (ITerrainManager* terrains = GetITerrainManager())
                terrains->OffsetLightmapIndices(queue, lightmapBase, atlasBase);
        }
        active->AppendLightmaps(sceneHandle, lightmaps);
        if (mapping.GetSystemCount() != 0)
            active->GetEnlightenSceneMapping().Append(sceneHandle, mapping);
    }

    if (LightProbes* probes = loaded->GetLightProbes())
        active->SetLightProbes(probes);
}

void PostLoadSceneStatic_LightmapSettings(int sceneHandle, AwakeFromLoadQueue& queue, int loadingMode)
{
    // Modes 1 and 5 load a scene additively; every other mode loads it alone.
    const bool additive = loadingMode == RuntimeSceneManager::kLoadSceneAdditive || loadingMode == kLoadSceneAdditiveMode5;
    if (!additive)
    {
        if (LightmapSettings* settings = GetLightmapSettingsPtr())
            settings->SetSceneHandle(sceneHandle);
    }
    else
    {
        MergeLightmapData(sceneHandle, queue);
    }
    if (IEnlighten* enlighten = GetIEnlighten())
        enlighten->SyncRuntimeData(sceneHandle);
}

namespace
{
ForEachSceneRendererFunction s_SceneRendererWalker = nullptr;

/// Moves a renderer's baked and realtime lightmap indices by the two remaps of data.
void RemapRendererLightmapIndices(BaseRenderer& renderer, void* data)
{
    const RemapLightmapIndex* remaps = static_cast<const RemapLightmapIndex*>(data);
    renderer.m_LightmapIndex = remaps[0].Apply(renderer.m_LightmapIndex);
    renderer.m_LightmapIndexDynamic = remaps[1].Apply(renderer.m_LightmapIndexDynamic);
}
}

void SetLightmapSceneRendererWalker(ForEachSceneRendererFunction function)
{
    s_SceneRendererWalker = function;
}

ForEachSceneRendererFunction GetLightmapSceneRendererWalker()
{
    return s_SceneRendererWalker;
}

void DidUnloadScene(int sceneHandle)
{
    LightmapSettings* active = GetLightmapSettingsPtr();
    if (active == nullptr)
        return;
    RemapLightmapIndex realtimeRemap;
    EnlightenSceneMapping& mapping = active->GetEnlightenSceneMapping();
    const int rangeIndex = mapping.FindSceneIndex(sceneHandle);
    if (rangeIndex >= 0)
    {
        realtimeRemap = mapping.Erase(rangeIndex);
        if (IEnlighten* enlighten = GetIEnlighten())
            enlighten->SyncRuntimeData(std::string());
    }
    const RemapLightmapIndex bakedRemap = active->RemoveLightmaps(sceneHandle);
    if (bakedRemap.offset == 0 && realtimeRemap.offset == 0)
        return;

    if (s_SceneRendererWalker != nullptr)
    {
        const RemapLightmapIndex remaps[2] = { bakedRemap, realtimeRemap };
        s_SceneRendererWalker(&RemapRendererLightmapIndices, (void*)remaps);
    }
    if (ITerrainManager* terrains = GetITerrainManager())
        terrains->OffsetLightmapIndices(bakedRemap, realtimeRemap);
}

void StaticRegisterSceneLoadedCallback_LightmapSettings(void*)
{
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Register(&PostLoadSceneStatic_LightmapSettings);
    GlobalCallbacks::Get().didUnloadScene.Register(&DidUnloadScene);
}

void StaticUnregisterSceneLoadedCallback_LightmapSettings(void*)
{
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Unregister(&PostLoadSceneStatic_LightmapSettings);
    GlobalCallbacks::Get().didUnloadScene.Unregister(&DidUnloadScene);
}
