#pragma once

// The rendering command buffers live below the lights and cameras that hold
// them, in Runtime/Rendering/CommandBuffers; this area installs what their
// replay needs of it (RenderManager.cpp). Kept for the script bindings, which
// include the buffers under this name.

#include "Runtime/Rendering/CommandBuffers/RenderingCommandBuffer.h"
