#pragma once

#include <cstdint>

/// The device's dynamic vertex buffer: per-frame chunks of vertex and index
/// memory. Each back end makes its own kind (GfxDevice::CreateDynamicVBO).
class DynamicVBO
{
public:
    virtual ~DynamicVBO() {}
    /// Ends the frame's chunks; frame is the frame index's low 16 bits.
    virtual void SwapBuffers(uint32_t frame) { (void)frame; }
};
