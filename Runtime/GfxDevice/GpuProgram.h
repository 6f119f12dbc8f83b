#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ShaderPropertySheet;

/// The kinds of shader property values, in the order sheets and patch lists keep them.
enum ShaderPropertyKind
{
    kShaderPropFloat = 0,
    kShaderPropVector,
    kShaderPropMatrix,
    kShaderPropTexture,
    kShaderPropBuffer,
    kShaderPropKindCount
};

/// Where a recorded display list takes a parameter value from when it is
/// called: the sheet's value at sheetOffset (negative: look it up by name), a
/// built-in when name has one of its top two bits set; written at patchOffset
/// of the list's data. The texture arguments go to the texture preparation.
struct GfxPatch
{
    int32_t sheetOffset;
    uint32_t name;
    uint64_t patchOffset;
    int32_t textureArg1;
    uint32_t textureArg2;
};
static_assert(sizeof(GfxPatch) == 24, "patch record is 24 bytes");

/// The patch records of one recording, one list per value kind.
struct GfxPatchInfo
{
    dynamic_array<GfxPatch> patches[kShaderPropKindCount];
    bool IsEmpty() const
    {
        for (const dynamic_array<GfxPatch>& list : patches)
            if (!list.empty())
                return false;
        return true;
    }
    void Clear()
    {
        for (dynamic_array<GfxPatch>& list : patches)
            list.resize_uninitialized(0);
    }
};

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
    /// With patches, each value that a display list must take from the
    /// caller's sheet gets a record whose patch offset counts from patchBase.
    bool PrepareValues(const ShaderPropertySheet* localProperties, const ShaderPropertySheet* globalProperties,
                       dynamic_array<uint8_t>& buffer, GfxPatchInfo* patches = nullptr, uint64_t patchBase = 0) const;
    /// Values PrepareValues reports as patchable: kind and record, with the
    /// patch offset relative to this layout's first value byte.
    void AddPatchableValue(ShaderPropertyKind kind, const GfxPatch& patch);

private:
    bool m_Ready;
    uint32_t m_ValueSize;
    dynamic_array<GfxPatch> m_Patchable[kShaderPropKindCount];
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

    /// Adds a named value of a kind (names stay grouped by kind); returns its
    /// byte offset in the value buffer.
    int AddProperty(ShaderPropertyKind kind, int32_t name, const void* value, size_t size);
    /// The index range of the names of a kind, and each name with its value offset.
    int GetKindBegin(ShaderPropertyKind kind) const { return m_KindBegin[kind]; }
    int GetKindEnd(ShaderPropertyKind kind) const { return m_KindBegin[kind + 1]; }
    int32_t GetName(int index) const { return m_Names[index]; }
    int32_t GetValueOffset(int index) const { return m_Offsets[index]; }

private:
    mutable std::atomic<int32_t> m_RefCount;
    dynamic_array<uint8_t> m_Values;
    dynamic_array<int32_t> m_Names;
    dynamic_array<int32_t> m_Offsets;
    int m_KindBegin[kShaderPropKindCount + 1] = {};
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
