/*
 * Draws a GI texture over the camera image for one chosen renderer or terrain, together with its
 * bounding box. A camera hook enters RenderOverlays, which advances the cycle, refreshes the
 * cached texture and then draws. The skip functions rebuild the instance list from the scene
 * mapping on each call and store the choice as an index, an object instance ID and a system hash.
 * The texture is looked up from that system hash and the texture type, and is replaced only when
 * its runtime hash changes.
 */
#include "Runtime/GI/OverlayManager.h"

#include <algorithm>

#include "Platform/Linux/GetTimeSinceStartup.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/RenderOverlay.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Rendering/CameraOverlayHooks.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Textures/Texture2D.h"

const ColorRGBAf kUVColor(125.0f / 255.0f, 176.0f / 255.0f, 250.0f / 255.0f, 95.0f / 255.0f);
const ColorRGBAf kBoxColor(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBAf kPixelPerfectBoxColor(242.0f / 255.0f, 184.0f / 255.0f, 68.0f / 255.0f, 1.0f);

static RuntimeStatic<OverlayManager> gOverlayManagerPtr(kMemGI, true, "OverlayManager", 0);

static void RenderGIOverlaysForCamera(Camera&)
{
    // Only an existing manager is asked to draw.
    if (OverlayManager::IsAvailable())
        OverlayManager::Get().RenderOverlays();
}

static void InstallGIOverlayHook(void*)
{
    SetCameraOverlayHook(&RenderGIOverlaysForCamera);
}

static void RemoveGIOverlayHook(void*)
{
    // The hook is cleared only if it is still this one, so that a hook installed later by other
    // code survives.
    if (GetCameraOverlayHook() == &RenderGIOverlaysForCamera)
        SetCameraOverlayHook(nullptr);
}

static RegisterRuntimeInitializeAndCleanup gInitGIOverlayHook(&InstallGIOverlayHook, &RemoveGIOverlayHook, 0);

namespace
{
const int kTerrainClassID = 218;

void DestroyCachedTexture(Texture2D*& texture)
{
    if (texture != nullptr)
        DestroySingleObject(texture);
    texture = nullptr;
}
} // namespace

bool IsBakedUV(int textureType)
{
    return textureType == 5 || textureType == 6;
}

LightmapType GetLightmapTypeFromGIType(int textureType)
{
    return IsBakedUV(textureType) ? kStaticLightmap : kDynamicLightmap;
}

// With a scale of 0 or less, or an empty texture, the texture keeps its own size, is marked pixel
// perfect and has zero maximum sizes.
UVOverlaySize ComputeUVOverlaySize(int tw, int th, int sw, int sh, float scale)
{
    UVOverlaySize size = {0, 0, tw, th, true};
    if (scale > 0.0f && tw > 0 && th > 0)
    {
        // Example: 512 × 256 on a 1920 × 1080 screen at scale 0.5 gives maxima of 955 and 535. The
        // height is min(477, 535) = 477 and the width 477 / 0.5 = 954.
        size.maxWidth = (int)((sw - 10 + 0.5f) * scale);
        size.maxHeight = (int)((sh - 10 + 0.5f) * scale);
        size.height = std::min((int)((float)size.maxWidth * th / tw), size.maxHeight);
        // In floating point: a texture wider than high has th / tw below 1.
        size.width = (int)(size.height / ((float)th / (float)tw));
        size.pixelPerfect = false;
    }
    return size;
}

bool OverlayManager::IsAvailable()
{
    return gOverlayManagerPtr.GetIfCreated() != nullptr;
}

OverlayManager& OverlayManager::Get()
{
    return *gOverlayManagerPtr.Get();
}

double OverlayManager::Now() const
{
    return m_Clock != nullptr ? m_Clock() : GetTimeSinceStartup();
}

// A mapping set for tests wins over the one in the lightmap settings; null when neither exists.
const EnlightenSceneMapping* OverlayManager::GetSceneMapping() const
{
    if (m_SceneMappingForTests != nullptr)
        return m_SceneMappingForTests;
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}

// Keeps the instance ID rather than the pointer, so an object destroyed between frames can be
// detected when drawing. A null object is stored as 0, which draws nothing.
void OverlayManager::Show(const LightmapInstance& instance)
{
    m_InstanceID = instance.first != nullptr ? instance.first->GetInstanceID() : 0;
    m_SystemHash = instance.second;
}

// A real change of mode drops the current selection and texture. Switching on when already on
// keeps the index, restarts the interval and shows the instance at that index again.
void OverlayManager::SetCycleMode(bool on)
{
    if (on != m_CycleMode)
        Clear();
    m_CycleMode = on;
    if (!on)
        return;
    m_NextCycleTime = Now() + m_CycleInterval;
    dynamic_array<LightmapInstance> instances(kMemTempAlloc);
    GetLightmapInstances(instances);
    const int count = (int)instances.size();
    if (count == 0)
        return;
    // The list may have shrunk since the index was stored. One count is taken off or added, and
    // the clamp catches the rest: with 5 instances, 7 becomes 2, while 12 becomes 7 and then 4.
    if (m_InstanceIndex >= count)
        m_InstanceIndex -= count;
    if (m_InstanceIndex < 0)
        m_InstanceIndex += count;
    m_InstanceIndex = std::min(std::max(m_InstanceIndex, 0), count - 1);
    if (instances[m_InstanceIndex].first != nullptr)
        Show(instances[m_InstanceIndex]);
}

void OverlayManager::Clear()
{
    m_InstanceIndex = 0;
    m_InstanceID = 0;
    m_CachedTextureHash = Hash128();
    DestroyCachedTexture(m_CachedTexture);
    m_SystemHash = Hash128();
}

// Drops the texture and its hash but keeps the selection, so the next update can build the texture
// anew.
void OverlayManager::ResetTextures()
{
    m_CachedTextureHash = Hash128();
    DestroyCachedTexture(m_CachedTexture);
}

void OverlayManager::UpdateCachedTexture()
{
    if (!EnlightenRuntimeManager::IsAvailable())
        return;
    EnlightenRuntimeManager& manager = EnlightenRuntimeManager::Get();
    // The hash decides whether the texture is still current, which avoids building one on every
    // camera render.
    const Hash128 hash = manager.GetRuntimeTextureHash(m_SystemHash, m_TextureType);
    if (hash.hashData.u64[0] == m_CachedTextureHash.hashData.u64[0] && hash.hashData.u64[1] == m_CachedTextureHash.hashData.u64[1])
        return;
    DestroyCachedTexture(m_CachedTexture);
    m_CachedTexture = manager.CreateRuntimeTexture(m_SystemHash, m_TextureType);
    m_CachedTextureHash = hash;
}

// Moves the index by n with wrap-around, in either direction. An empty list leaves the selection
// alone.
void OverlayManager::DoCycleSkipInstances(int n)
{
    dynamic_array<LightmapInstance> instances(kMemTempAlloc);
    GetLightmapInstances(instances);
    const int count = (int)instances.size();
    if (count == 0)
        return;
    // The remainder lies within one count of zero, so a single correction is enough for a valid
    // index. With 5 instances, index 1 and n = -7: -2 + 1 = -1, which becomes 4.
    int i = n % count + m_InstanceIndex;
    if (i >= count)
        i -= count;
    if (i < 0)
        i += count;
    m_InstanceIndex = std::min(std::max(i, 0), count - 1);
    if (instances[m_InstanceIndex].first != nullptr)
        Show(instances[m_InstanceIndex]);
}

// Moves over |n| changes of system, searching forwards or backwards one instance at a time. With
// systems A, A, B and the first A shown, n = 1 lands on index 2.
void OverlayManager::DoCycleSkipSystems(int n)
{
    dynamic_array<LightmapInstance> instances(kMemTempAlloc);
    GetLightmapInstances(instances);
    const int count = (int)instances.size();
    if (count == 0 || n == 0)
        return;
    const int step = n > 0 ? 1 : -1;
    for (int k = 0; k < (n > 0 ? n : -n); ++k)
    {
        // The stored index may be out of range for the fresh list, so it is clamped before it
        // serves as start and stop of the search.
        const int start = std::min(std::max(m_InstanceIndex, 0), count - 1);
        int i = start;
        bool found = false;
        do
        {
            i += step;
            if (i >= count)
                i = 0;
            if (i < 0)
                i = count - 1;
            const Hash128& h = instances[i].second;
            // The comparison is with the shown system, not the neighbouring instance. Show updates
            // that hash, so the next round looks for a change from the system just reached.
            if (h.hashData.u64[0] != m_SystemHash.hashData.u64[0] || h.hashData.u64[1] != m_SystemHash.hashData.u64[1])
            {
                found = true;
                break;
            }
        } while (i != start);
        // A full circle without another system ends the whole skip and leaves the selection as it
        // was.
        if (!found)
            return;
        m_InstanceIndex = i;
        Show(instances[i]);
    }
}

// Appends to the list without clearing it, and adds nothing when there is no mapping. The order
// follows the renderer records, which gives the stored index its meaning.
void OverlayManager::GetLightmapInstances(dynamic_array<LightmapInstance>& instances) const
{
    const EnlightenSceneMapping* mapping = GetSceneMapping();
    if (mapping == nullptr)
        return;
    const dynamic_array<EnlightenRendererInformation>& renderers = mapping->GetRenderers();
    const dynamic_array<EnlightenSystemInformation>& systems = mapping->GetSystems();
    instances.reserve(instances.size() + renderers.size());
    for (size_t r = 0; r < renderers.size(); ++r)
    {
        const EnlightenRendererInformation& record = renderers[r];
        Object* object = record.renderer.GetInstanceID() != 0 ? static_cast<Object*>(record.renderer) : nullptr;
        int mainChunk = 0;
        // A terrain can have several records. When its main chunk's system is known and valid,
        // only the record that system points to by rendererIndex is kept.
        if (object != nullptr && (int)object->GetClassID() == kTerrainClassID &&
            mapping->GetTerrainMainChunkSystemId(mainChunk, object->GetInstanceID()) && mainChunk >= 0 && (size_t)mainChunk < systems.size() &&
            systems[mainChunk].rendererIndex != r)
            continue;
        // A record without a valid system is still listed, with a default hash.
        const Hash128 hash = record.systemId >= 0 && (size_t)record.systemId < systems.size() ? systems[record.systemId].inputSystemHash : Hash128();
        instances.push_back(LightmapInstance(object, hash));
    }
}

void OverlayManager::StepCycle()
{
    if (!m_CycleMode || m_Paused)
        return;
    const double now = Now();
    if (now > m_NextCycleTime)
    {
        // The next step is counted from now, not from the missed time: with a 2 second interval
        // due at 10 and called at 13, one step is made and the next is due after 15.
        m_NextCycleTime = now + m_CycleInterval;
        DoCycleSkipInstances(1);
    }
}

void OverlayManager::RenderOverlays()
{
    if (!IsWorldPlaying() || !EnlightenRuntimeManager::IsAvailable())
        return;
    StepCycle();
    if (m_InstanceID == 0)
        return;
    // The object may have been destroyed since it was chosen, so it is resolved before any texture
    // work.
    PPtr<Object> shown;
    shown.SetInstanceID(m_InstanceID);
    if ((Object*)shown == nullptr)
        return;
    UpdateCachedTexture();
    Texture2D* texture = m_CachedTexture;
    if (texture == nullptr)
        return;
    // The texture's own filter mode is saved here and put back after drawing; the early returns
    // all come before the change.
    const int filterMode = texture->GetSettings().m_FilterMode;
    texture->SetFilterMode(m_FilterMode);
    Object* object = shown;
    if (MeshRenderer* renderer = static_cast<MeshRenderer*>(GetRendererFromInstanceId(m_InstanceID)))
    {
        AABB bounds;
        renderer->GetWorldAABB(bounds);
        DoRenderBoundingBox(bounds);
    }
    else if (Object* terrain = GetTerrainFromInstanceId(m_InstanceID))
    {
        if (ITerrainManager* terrains = GetITerrainManager())
            DoRenderBoundingBox(terrains->GetWorldAABB(static_cast<Terrain*>(terrain)));
    }
    DoRenderUVOverlay(texture, kDynamicLightmap, object, m_TextureType, 1.0f);
    texture->SetFilterMode(filterMode);
}
