#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Rendering/RenderStatisticsBindings.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

namespace
{
// The draw statistics of the last bracket, kept for the getters.
GfxDeviceStats::DrawStats s_Last = {};
}

// Counting runs only inside Begin and End (the device counts inside a frame of
// statistics); End brings the counts of the device that drew (the real device
// behind the client, or its render thread's) over first. The render thread's
// copy is of the statistics it synchronized last, so behind it End waits until
// the bracket is replayed and takes the copy made at its end.
void RenderStatistics_CUSTOM_Begin()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.ResetFrameStats();
    device.BeginFrameStats();
}

void RenderStatistics_CUSTOM_End()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.EndFrameStats();
    // The shadow-map drawing counts its casters, the skinned renderers the
    // meshes they had skinned on the device and the cameras' culling their
    // visible local lights, on this side of the device; bringing the draw
    // counts over from the device that drew replaces them.
    const uint32_t casters = device.GetFrameStats().GetShadowCasters();
    const uint32_t localLights = device.GetFrameStats().GetVisibleLocalLights();
    const uint32_t skinnedMeshes = device.GetFrameStats().GetDeviceSkinnedMeshes();
    const uint32_t skinnedVertices = device.GetFrameStats().GetDeviceSkinnedVertices();
    device.SynchronizeStats();
    if (GetGfxThreadingMode() == kGfxThreadingModeThreaded)
    {
        device.FinishRendering();
        device.SynchronizeStats();
    }
    s_Last = device.GetFrameStats().GetDrawStats();
    s_Last.trailing[0] = casters;
    s_Last.trailing[1] = skinnedMeshes;
    s_Last.trailing[2] = skinnedVertices;
    s_Last.trailing[3] = localLights;
}

int RenderStatistics_Get_Custom_PropDrawCalls()
{
    return (int)s_Last.leading[0];
}

int RenderStatistics_Get_Custom_PropTriangles()
{
    return (int)s_Last.leading[1];
}

int RenderStatistics_Get_Custom_PropBatches()
{
    return (int)s_Last.leading[4];
}

int RenderStatistics_Get_Custom_PropSetPassCalls()
{
    return (int)s_Last.setPassCalls;
}

int RenderStatistics_Get_Custom_PropDynamicBatches()
{
    return (int)s_Last.dynamicBatches;
}

int RenderStatistics_Get_Custom_PropDynamicBatchedObjects()
{
    return (int)s_Last.dynamicBatchedCalls;
}

int RenderStatistics_Get_Custom_PropDeviceSkinnedMeshes()
{
    return (int)s_Last.trailing[1];
}

int RenderStatistics_Get_Custom_PropDeviceSkinnedVertices()
{
    return (int)s_Last.trailing[2];
}

int RenderStatistics_Get_Custom_PropShadowCasters()
{
    return (int)s_Last.trailing[0];
}

int RenderStatistics_Get_Custom_PropVisibleLocalLights()
{
    return (int)s_Last.trailing[3];
}

#define ORVEL_ICALL_GROUP RenderStatistics
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/RenderStatisticsBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportRenderStatisticsBindings()
{
    RegisterInternalCallTable(s_RenderStatistics_IcallNames, s_RenderStatistics_IcallFuncs,
                              kRenderStatistics_IcallCount);
}
