/*
 * Draws procedural geometry without vertex buffers on the current device, with counts given
 * directly or read from a compute buffer. Both entry points check the caps first and report an
 * error without drawing when a check fails; otherwise they draw and then add to the frame's
 * statistics.
 */
#include "Runtime/GfxDevice/DrawUtil.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
// The five leading draw counters: calls, batches, then three element counts.
void AddProceduralDrawStats(GfxDevice& device, uint32_t elements)
{
    GfxDeviceStats& stats = device.GetFrameStats();
    if (!stats.IsInsideFrame())
        return;
    uint32_t* leading = stats.GetWritableDrawStats().leading;
    leading[0] += 1;
    leading[1] += 1;
    leading[2] += elements;
    leading[3] += elements;
    leading[4] += elements;
}
}

namespace DrawUtil
{
void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (instanceCount >= 2 && !GetGraphicsCaps().hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    // The element counts take vertices times instances: 6 vertices in 3 instances add 18 to each,
    // but only one call and one batch.
    AddProceduralDrawStats(device, (uint32_t)vertexCount * (uint32_t)instanceCount);
}

void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID bufferHandle, uint32_t argsOffset)
{
    if (!GetGraphicsCaps().hasInstancing || !GetGraphicsCaps().hasComputeShaders)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (bufferHandle == 0)
    {
        ErrorString("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometryIndirect(topology, bufferHandle, argsOffset);
    // The real counts lie in the buffer, which is not read here, so the draw counts as one
    // element.
    AddProceduralDrawStats(device, 1);
}
}
