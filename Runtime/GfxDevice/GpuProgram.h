#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ChannelAssigns;
class GfxDevice;
class GpuProgramParameters;
class ShaderPropertySheet;

/// A compiled program of one shader stage, made by the device's back end. Its
/// stage is a ShaderType, or 6 for a program serving the vertex and fragment
/// stages at once.
class GpuProgram
{
public:
    enum { kStageVertexAndFragment = 6 };
    GpuProgram() : m_Stage(kShaderVertex), m_NotSupported(false) {}
    explicit GpuProgram(int stage) : m_Stage(stage), m_NotSupported(false) {}
    virtual ~GpuProgram() {}
    /// Binds the program and the values of its block of the packed parameter buffer.
    virtual void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) {}
    virtual bool IsSupported() const { return !m_NotSupported; }
    int GetStage() const { return m_Stage; }

protected:
    int m_Stage;
    bool m_NotSupported;
};

/// Property name codes a caller collects while programs are created, ascending and unique.
struct PropertyNamesSet
{
    std::vector<int32_t> names;
    void Insert(int32_t code);
};

/// The parameter layout of a GPU program: what it reads and where the back end
/// wants each value. Value packing is still a stand-in that writes a fixed set
/// of test bytes; the shader runtime's preparation replaces it.
class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        int32_t name; ///< property name code
        int32_t index; ///< uniform location, or byte offset inside its constant buffer
        int32_t arraySize;
        ShaderParamType type;
        uint8_t rowCount;
        uint8_t colCount;
        bool isMatrix;
    };
    struct NameToValueIndex
    {
        int32_t name;
        int16_t cbIndex;
        uint16_t index;
    };
    struct TextureParameter
    {
        int32_t name;
        int32_t index;
        int32_t samplerIndex;
        TextureDimension dimension;
    };
    struct BufferParameter
    {
        int32_t name;
        int32_t index;
        int32_t counterBinding;
        int32_t counterOffset;
    };
    struct ConstantBuffer
    {
        int32_t name;
        dynamic_array<ValueParameter> values;
        int32_t size;
        int32_t bindIndex;
    };
    struct ImageParameter
    {
        int32_t name;
        int32_t unit;
    };
    typedef dynamic_array<ValueParameter> ValueParameterArray;

    GpuProgramParameters() : m_Status(0), m_Ready(false), m_ValueSize(0) {}
    bool IsReady() const { return m_Ready; }
    /// Sorts every value list by name code and rebuilds the name table (only after additions).
    void MakeReady();

    void AddVectorParam(int index, ShaderParamType type, int dimension, const char* name, int cbIndex, PropertyNamesSet* names);
    void AddMatrixParam(int index, ShaderParamType type, const char* name, int rows, int cols, int cbIndex, PropertyNamesSet* names);
    void AddTextureParam(int index, int samplerIndex, const char* name, TextureDimension dimension, PropertyNamesSet* names);
    /// On the GL family the record goes to position index (placeholders fill the gap).
    void AddBufferParam(int index, const char* name, PropertyNamesSet* names, int counterBinding, int counterOffset);

    const ValueParameterArray& GetValueParams() const { return m_ValueParams; }
    const std::vector<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const dynamic_array<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    std::vector<ConstantBuffer>& GetConstantBuffers() { return m_ConstantBuffers; }
    const std::vector<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    std::vector<int32_t>& GetAtomicCounterBuffers() { return m_AtomicCounterBuffers; }
    std::vector<ImageParameter>& GetImageParams() { return m_ImageParams; }
    const std::vector<ImageParameter>& GetImageParams() const { return m_ImageParams; }
    BuiltinShaderParamIndices& GetBuiltinParams() { return m_BuiltinParams; }
    const BuiltinShaderParamIndices& GetBuiltinParams() const { return m_BuiltinParams; }
    /// The first parameter of that name code in the last ready name table (cbIndex gets -1 outside constant buffers).
    const ValueParameter* FindParam(int32_t name, int* cbIndex = nullptr) const;
    int GetStatus() const { return m_Status; }
    /// The number of value bytes PrepareValues packs (the bytes count up from
    /// the low byte of the stage's index).
    void SetValueSize(uint32_t size) { m_ValueSize = size; }
    uint32_t GetValueSize() const { return m_ValueSize; }
    /// Appends this layout's values, taken from the two sheets, to buffer.
    /// Returns whether any value needs patching later (never in this form).
    bool PrepareValues(const ShaderPropertySheet* localProperties, const ShaderPropertySheet* globalProperties,
                       dynamic_array<uint8_t>& buffer) const;

private:
    void NoteName(int32_t code, PropertyNamesSet* names);

    ValueParameterArray m_ValueParams;
    dynamic_array<NameToValueIndex> m_NameTable;
    std::vector<TextureParameter> m_TextureParams;
    dynamic_array<BufferParameter> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    std::vector<int32_t> m_AtomicCounterBuffers;
    std::vector<ImageParameter> m_ImageParams;
    BuiltinShaderParamIndices m_BuiltinParams;
    int32_t m_Status;
    bool m_Ready;
    uint32_t m_ValueSize;
};

/// What creating a program yields besides it: the parameter layout and the
/// vertex channel assignment (both owned), with the caller's names set and
/// shader name (not owned).
struct CreateGpuProgramOutput
{
    CreateGpuProgramOutput() : params(nullptr), channelAssigns(nullptr), propertyNames(nullptr), shaderName(nullptr) {}
    ~CreateGpuProgramOutput();
    CreateGpuProgramOutput(const CreateGpuProgramOutput&) = delete;
    CreateGpuProgramOutput& operator=(const CreateGpuProgramOutput&) = delete;
    GpuProgramParameters& CreateParams();
    ChannelAssigns& CreateChannelAssigns();

    GpuProgramParameters* params;
    ChannelAssigns* channelAssigns;
    PropertyNamesSet* propertyNames;
    const char* shaderName;
};

/// Whether a uniform is an array: declared size above 1, or a name of at least
/// four characters ending in "[0]" (reported through endsWithZeroIndex).
bool IsShaderParameterArray(const char* name, size_t length, int arraySize, bool* endsWithZeroIndex = nullptr);

/// Binds section 2 of a program's block (a count and 12-byte texture records)
/// on the device; returns the position just past it.
const uint8_t* SetTextureParametersOnGfxDevice(const uint8_t* buffer, GfxDevice& device, ShaderType shaderType,
                                               const GpuProgramParameters& params);

namespace glsl
{
/// The joined text of every "#ifdef <define>" block of source; rest gets the source without them.
OrvelStr ExtractDefineBlock(const char* define, const OrvelStr& source, OrvelStr* rest = nullptr);
}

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
