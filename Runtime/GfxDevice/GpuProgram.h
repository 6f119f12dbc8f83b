#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ShaderPropertySheet;

/// A compiled program of one shader stage, made by the device's back end. Its
/// stage is a ShaderType, or 6 for a program serving the vertex and fragment
/// stages at once.
class GpuProgram
{
public:
    enum { kStageVertexAndFragment = 6 };
    GpuProgram() : m_Stage(kShaderVertex) {}
    explicit GpuProgram(int stage) : m_Stage(stage) {}
    virtual ~GpuProgram() {}
    int GetStage() const { return m_Stage; }

private:
    int m_Stage;
};

/// The parameter layout of a GPU program. In this form it packs a fixed set of
/// test bytes; the layout machinery of the shader runtime replaces it.
class GpuProgramParameters
{
public:
    GpuProgramParameters() : m_Ready(false), m_ValueSize(0) {}
    bool IsReady() const { return m_Ready; }
    /// Readies the layout for packing.
    void MakeReady() { m_Ready = true; }
    /// The number of value bytes PrepareValues packs (the bytes count up from
    /// the low byte of the stage's index).
    void SetValueSize(uint32_t size) { m_ValueSize = size; }
    uint32_t GetValueSize() const { return m_ValueSize; }
    /// Appends this layout's values, taken from the two sheets, to buffer.
    /// Returns whether any value needs patching later (never in this form).
    bool PrepareValues(const ShaderPropertySheet* localProperties, const ShaderPropertySheet* globalProperties,
                       dynamic_array<uint8_t>& buffer) const;

private:
    bool m_Ready;
    uint32_t m_ValueSize;
};

namespace Lumora
{
/// One compiled variant of a shader pass stage: its GPU program and layout.
class SubProgram
{
public:
    SubProgram(GpuProgram* program, GpuProgramParameters* params) : m_Program(program), m_Params(params) {}
    GpuProgram* GetGpuProgram() const { return m_Program; }
    GpuProgramParameters& GetParams() const { return *m_Params; }

private:
    GpuProgram* m_Program;
    GpuProgramParameters* m_Params;
};
}

/// A set of shader property values. In this form a sheet holds plain bytes;
/// the shader runtime's property sheet replaces it.
class ShaderPropertySheet
{
public:
    ShaderPropertySheet() : m_RefCount(1), m_Values(kMemDynamicArray) {}
    /// Bytes SerializeTo writes.
    size_t GetSerializeSize() const { return 4 + m_Values.size(); }
    /// Writes the sheet into GetSerializeSize bytes at destination.
    void SerializeTo(uint8_t* destination) const;
    /// Rebuilds a sheet from bytes SerializeTo wrote; false when they are malformed.
    bool DeserializeFrom(const uint8_t* source, size_t size);

    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    /// Drops one reference; the sheet is not freed here (its owner frees it).
    void Release() const { m_RefCount.fetch_sub(1, std::memory_order_acq_rel); }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    dynamic_array<uint8_t>& GetValues() { return m_Values; }
    const dynamic_array<uint8_t>& GetValues() const { return m_Values; }

private:
    mutable std::atomic<int32_t> m_RefCount;
    dynamic_array<uint8_t> m_Values;
};

namespace GraphicsHelper
{
/// Packs the values of every stage that has a program into one buffer;
/// outOffsets gets each stage's start (or -1 for a stage without a program).
/// Returns the buffer (free with ORVEL_FREE under GfxDevice), null when empty.
uint8_t* PrepareShaderParameterBuffer(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                                      const ShaderPropertySheet* localProperties,
                                      const ShaderPropertySheet* globalProperties, const uint8_t** outBuffers);
}
