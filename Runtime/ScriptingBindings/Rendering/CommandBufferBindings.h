#pragma once

// What the camera and light bindings share with the command buffer group:
// managed command buffers made for native buffers that a camera or a light
// holds.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

class RenderingCommandBuffer;

/// A new array of the managed CommandBuffer class, one new managed object per
/// buffer in order; each object's m_Ptr is the buffer, which gains one
/// reference for it (dropped when that object is released).
MonoArray* CommandBuffersToScripting(const dynamic_array<RenderingCommandBuffer*>& buffers);

/// The native buffer of a managed command buffer; null for a null or released one.
RenderingCommandBuffer* CommandBufferPtr(MonoObject* buffer);
