#pragma once

// Compute buffers of the GL core device: a data buffer with its counter and the
// barrier-counter value of its last write.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ComputeShaderTypes.h"

class DataBufferGLES;

struct ComputeBufferGLES
{
    enum : uint32_t { kFlagIndirectArguments = 0x100 };
    DataBufferGLES* buffer;
    int32_t counterBinding; ///< -1: no counter
    int32_t counterOffset;
    uint64_t count;
    uint64_t stride;
    uint32_t flags;
    uint64_t writeFence;
};
