#pragma once

// Compute buffers of the GL core device: a data buffer with its counter and the
// barrier-counter value of its last write.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class DataBufferGLES;

/// One uniform of a compute kernel as the compute shader describes it (the
/// compute shader's own record replaces this when it exists).
struct ComputeShaderParam
{
    int32_t name;
    ShaderParamType type;
    int32_t offset; ///< uniform location, or byte offset in its constant buffer
    int32_t arraySize;
    int32_t rowCount;
    int32_t colCount;
};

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

/// A counter of a compute buffer: its atomic-counter binding and byte offset (negative: none).
struct ComputeBufferCounter
{
    int32_t bindpoint;
    int32_t offset;
};

// The parts of a compute kernel that the device fills from a program's
// reflection; the compute shader's own records replace these when they exist.
struct ComputeShaderResource
{
    int32_t name;
    int32_t generatedName;
    int32_t bindPoint;
    ComputeBufferCounter counter;
};
struct ComputeShaderBuiltinSampler
{
    int32_t sampler;
    int32_t bindPoint;
};
struct ComputeShaderCB
{
    int32_t name;
    int32_t byteSize;
    std::vector<ComputeShaderParam> params;
};
struct ComputeShaderKernel
{
    int32_t name;
    std::vector<ComputeShaderResource> cbs, textures, inBuffers, outBuffers;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;
};
