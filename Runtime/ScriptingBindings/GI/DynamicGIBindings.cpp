// Run-time control of the realtime GI and its debug overlays for scripts. The
// GI managers are optional: every call that needs one asks first whether it
// exists and otherwise does nothing (or answers 0 or false).

#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/OverlayManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Renderers/Renderer.h"

// DynamicGI

// The GI settings are the active scene's lightmap settings'; without that
// manager (no scene yet) they read 0 and keep nothing.
float DynamicGI_Get_Custom_PropIndirectScale()
{
    // This depends on the lightmap settings only, so the value can be read and set without the
    // realtime GI manager.
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetGISettings().m_IndirectOutputScale : 0.0f;
}

void DynamicGI_Set_Custom_PropIndirectScale(float value)
{
    // Without settings the value is dropped: setting 2 and reading it back then gives 0. With
    // settings it is stored as given, without clamping here.
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        settings->GetGISettings().m_IndirectOutputScale = value;
}

float DynamicGI_Get_Custom_PropUpdateThreshold()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetGISettings().m_TemporalCoherenceThreshold : 0.0f;
}

void DynamicGI_Set_Custom_PropUpdateThreshold(float value)
{
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        settings->GetGISettings().m_TemporalCoherenceThreshold = value;
}

void DynamicGI_CUSTOM_INTERNAL_CALL_SetEmissive(MonoObject* renderer, const ColorRGBAf& color)
{
    // GetPtr hands a missing renderer on as null, whereas UpdateMaterialsForRenderer uses
    // GetReference and raises.
    if (EnlightenRuntimeManager::IsAvailable())
        EnlightenRuntimeManager::Get().FastUpdateEmissive(ReadOnlyScriptingObjectOfType<Renderer>(renderer).GetPtr(), color);
}

void DynamicGI_CUSTOM_UpdateMaterialsForRenderer(MonoObject* renderer)
{
    // The manager first: without one a null renderer raises nothing.
    if (!EnlightenRuntimeManager::IsAvailable())
        return;
    Renderer& resolved = ReadOnlyScriptingObjectOfType<Renderer>(renderer).GetReference();
    // The update is scheduled under the renderer's instance ID, so no pointer to the renderer is
    // left with the manager.
    EnlightenRuntimeManager::Get().ScheduleMaterialUpdate(resolved.GetInstanceID());
}

void DynamicGI_CUSTOM_INTERNAL_CALL_UpdateMaterialsForTerrain(MonoObject* terrain, const Rectf& uvBounds)
{
    if (!EnlightenRuntimeManager::IsAvailable())
        return;
    // Only the instance ID is needed, so the terrain is resolved as a plain Object and this code
    // needs no terrain type.
    Object& resolved = ReadOnlyScriptingObjectOfType<Object>(terrain).GetReference();
    EnlightenRuntimeManager::Get().ScheduleTerrainMaterialUpdate(resolved.GetInstanceID(), uvBounds);
}

void DynamicGI_CUSTOM_UpdateEnvironment()
{
    // The ambient probe is recalculated from the skybox before the GI update is scheduled. The two
    // steps have separate conditions, so the probe is refreshed even when there is no GI manager.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->CalculateAmbientProbeFromSkybox();
    if (EnlightenRuntimeManager::IsAvailable())
        EnlightenRuntimeManager::Get().ScheduleEnvironmentUpdate();
}

bool DynamicGI_Get_Custom_PropSynchronousMode()
{
    // The left side is evaluated first, so Get is not called without a manager and the answer is
    // then false.
    return EnlightenRuntimeManager::IsAvailable() && EnlightenRuntimeManager::Get().GetSynchronousMode();
}

void DynamicGI_Set_Custom_PropSynchronousMode(bool value)
{
    if (EnlightenRuntimeManager::IsAvailable())
        EnlightenRuntimeManager::Get().SetSynchronousMode(value);
}

// GIDebugVisualisation

void GIDebugVisualisation_CUSTOM_ResetRuntimeInputTextures()
{
    if (EnlightenRuntimeManager::IsAvailable())
    {
        // Clearing comes first, and the material update then supplies the inputs anew. In the
        // opposite order the clear could wipe out what the update had just produced.
        EnlightenRuntimeManager::Get().ClearAlbedoAndEmissiveInputs();
        EnlightenRuntimeManager::Get().UpdateAllMaterials();
    }
    // The overlay manager exists independently of the GI manager, so its textures are reset even
    // if the block above was skipped.
    if (OverlayManager::IsAvailable())
        OverlayManager::Get().ResetTextures();
}

void GIDebugVisualisation_CUSTOM_PlayCycleMode()
{
    if (!OverlayManager::IsAvailable())
        return;
    OverlayManager::Get().SetCycleMode(true);
    // Play also lifts a pause, so it serves both to start cycling and to resume it.
    OverlayManager::Get().SetPaused(false);
}

void GIDebugVisualisation_CUSTOM_PauseCycleMode()
{
    // Cycle mode is left as it is: after play and pause both properties read true, and a further
    // play continues.
    if (OverlayManager::IsAvailable())
        OverlayManager::Get().SetPaused(true);
}

void GIDebugVisualisation_CUSTOM_StopCycleMode()
{
    if (!OverlayManager::IsAvailable())
        return;
    OverlayManager::Get().SetCycleMode(false);
    // Stop clears the pause as well, so after play, pause and stop both properties read false.
    OverlayManager::Get().SetPaused(false);
}

bool GIDebugVisualisation_Get_Custom_PropCycleMode()
{
    return OverlayManager::IsAvailable() && OverlayManager::Get().GetCycleMode();
}

bool GIDebugVisualisation_Get_Custom_PropPauseCycleMode()
{
    return OverlayManager::IsAvailable() && OverlayManager::Get().GetPaused();
}

int GIDebugVisualisation_Get_Custom_PropTexType()
{
    // Without a manager the answer is 0, which a script cannot tell from a manager whose texture
    // type is 0. The setter passes the number on without checking its range here.
    return OverlayManager::IsAvailable() ? OverlayManager::Get().GetTextureType() : 0;
}

void GIDebugVisualisation_Set_Custom_PropTexType(int value)
{
    if (OverlayManager::IsAvailable())
        OverlayManager::Get().SetTextureType(value);
}

void GIDebugVisualisation_CUSTOM_CycleSkipInstances(int skip)
{
    if (OverlayManager::IsAvailable())
        OverlayManager::Get().DoCycleSkipInstances(skip);
}

void GIDebugVisualisation_CUSTOM_CycleSkipSystems(int skip)
{
    if (OverlayManager::IsAvailable())
        OverlayManager::Get().DoCycleSkipSystems(skip);
}

// Registered one call at a time.
void ExportDynamicGIBindings()
{
// The table path is set just before the include, which expands into the registrations inside this
// function.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/GI/DynamicGIBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportGIDebugVisualisationBindings()
{
// The same macro is set a second time, so the registration header has to undefine it after each
// use.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/GI/GIDebugVisualisationBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
