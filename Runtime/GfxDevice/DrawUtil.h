#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

/// Small drawing routines that put geometry on the current device with the
/// shader state the caller has set.
namespace DrawUtil
{
/// Draws vertexCount vertices of instanceCount instances without vertex
/// buffers; more than one instance needs instancing support.
void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount);
/// The same with the counts read from a compute buffer at argsOffset; needs
/// instancing and compute support and a buffer.
void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID bufferHandle, uint32_t argsOffset);
}
