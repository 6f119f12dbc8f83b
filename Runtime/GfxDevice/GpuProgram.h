#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/vector_set.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/ShaderNames/ShaderKeywordSet.h"

/// The kinds of shader property values, in the order sheets and patch lists
/// keep them (ShaderPropertySheet::PropertyType has the same order).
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
/// implementation kind is a ShaderType, or 6 for one program serving the
/// vertex and fragment stages at once (-1 for a program of no back end).
class GpuProgram
{
public:
    enum { kStageVertexAndFragment = 6 };
    GpuProgram() : m_Stage(-1), m_SecondKind(0), m_NotSupported(false) {}
    explicit GpuProgram(int stage) : m_Stage(stage), m_SecondKind(0), m_NotSupported(false) {}
    virtual ~GpuProgram() {}
    /// The implementation kind.
    int GetStage() const { return m_Stage; }
    int GetImplementation() const { return m_Stage; }
    /// Binds the program and the values of its block of the packed parameter buffer.
    virtual void ApplyGpuProgram(const class GpuProgramParameters&, const uint8_t*) {}
    /// False once the back end found it cannot run the program.
    virtual bool IsSupported() const { return !m_NotSupported; }
    void SetNotSupported(bool notSupported) { m_NotSupported = notSupported; }

protected:
    int m_Stage;
    int m_SecondKind;
    bool m_NotSupported;
};

/// The user property names a pass's programs read: sorted, each once.
typedef vector_set<int> PropertyNamesSet;

/// The parameter layout of a GPU program: its value, texture and buffer
/// parameters, its constant buffers and where it wants the per-instance
/// matrices. PrepareValues packs one block of the parameter buffer from it:
/// per value list (loose, then each constant buffer) records of a uint32
/// list position and 16 or 64 value bytes ending in 0xFFFFFFFF; the texture
/// count and 12-byte texture records; (position, ComputeBufferID) pairs of
/// the buffer parameters; 0xFFFFFFFF.
class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        int name = -1; ///< FastPropertyName value
        int index = 0; ///< location or byte offset
        int arraySize = 1;
        int type = 0; ///< ShaderParamType
        uint8_t rowCount = 1;
        uint8_t colCount = 1;
        bool isMatrix = false;
    };
    struct NameToValueIndex
    {
        int name;
        int16_t cbIndex; ///< -1 for the loose list
        uint16_t index;  ///< position in its list
    };
    struct TextureParameter
    {
        int name;
        int index;
        int samplerIndex;
        int dimension;
    };
    struct BufferParameter
    {
        int name;
        int index;
        int counterIndex;
        int counterOffset;
    };
    struct ConstantBuffer
    {
        int name = -1;
        std::vector<ValueParameter> valueParams;
        int size = 0;
        int bindIndex = -1;
    };
    /// An image a program writes: its property name and image unit.
    struct ImageParameter
    {
        int name;
        int unit;
    };
    enum Status
    {
        kStatusEmpty = 0,
        kStatusDirty = 1,
        kStatusReady = 2
    };

    GpuProgramParameters() : m_Status(kStatusEmpty) {}
    GpuProgramParameters(const GpuProgramParameters& other) : m_Status(kStatusEmpty) { *this = other; }
    /// Copies every table and the status; assigning an object to itself changes nothing.
    GpuProgramParameters& operator=(const GpuProgramParameters& other);

    int GetStatus() const { return m_Status; }
    bool IsReady() const { return m_Status == kStatusReady; }
    /// After parameters were added: sorts every value list by name code
    /// (signed) and rebuilds the name table. Does nothing otherwise.
    void MakeReady() const;

    /// Appends this layout's block, taken from the two sheets and the
    /// device's built-ins, to buffer. With patches, each value that did not
    /// come from the local sheet gets a record whose offset is its position
    /// plus baseOffset. Returns whether any patch record was added.
    bool PrepareValues(const ShaderPropertySheet* localProperties, const ShaderPropertySheet* globalProperties,
                       dynamic_array<uint8_t>& buffer, GfxPatchInfo* patches = nullptr, uint64_t baseOffset = 0,
                       bool* missingTextures = nullptr) const;
    /// Appends a block holding only the values the sheet has.
    void PrepareOverridingValues(const ShaderPropertySheet& properties, dynamic_array<uint8_t>& buffer) const;

    void AddValueParam(const ValueParameter& param);
    void AddTextureParam(const TextureParameter& param);
    /// Appends a vector parameter to constant buffer cbIndex (-1: the loose
    /// list) and puts a user name into names.
    void AddVectorParam(int index, int type, int componentCount, const char* name, int cbIndex,
                        PropertyNamesSet* names);
    /// Per-instance matrices only tell the built-in table where they go.
    void AddMatrixParam(int index, int type, const char* name, int rowCount, int colCount, int cbIndex,
                        PropertyNamesSet* names);
    void AddTextureParam(int index, int samplerIndex, const char* name, int dimension, PropertyNamesSet* names);
    /// On the GL family the buffer is stored at position index (binding = position).
    void AddBufferParam(int index, const char* name, PropertyNamesSet* names, int counterIndex, int counterOffset);

    /// The loose value list (made ready first when parameters were added).
    const std::vector<ValueParameter>& GetValueParams() const
    {
        if (m_Status == kStatusDirty)
            MakeReady();
        return m_ValueParams;
    }
    /// The first parameter of that name in the table of the last MakeReady;
    /// cbIndex gets its constant buffer (-1 loose).
    const ValueParameter* FindParam(int name, int* cbIndex = nullptr) const;
    /// The first texture parameter of that name and exactly that dimension.
    const TextureParameter* FindTextureParam(int name, int dimension) const;

    const std::vector<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const std::vector<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    std::vector<ConstantBuffer>& GetConstantBuffers() { return m_ConstantBuffers; }
    const std::vector<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    /// Where the program wants each per-instance matrix (filled by the back end's reflection).
    BuiltinShaderParamIndices& GetBuiltinParams() { return m_BuiltinParams; }
    const BuiltinShaderParamIndices& GetBuiltinParams() const { return m_BuiltinParams; }
    /// Binding points of the program's atomic-counter buffers, and the images it writes.
    std::vector<int>& GetAtomicCounterBuffers() { return m_AtomicCounterBuffers; }
    std::vector<ImageParameter>& GetImageParams() { return m_ImageParams; }
    const std::vector<ImageParameter>& GetImageParams() const { return m_ImageParams; }

private:
    std::vector<ValueParameter>& ValueList(int cbIndex);
    void AddNamedValue(const ValueParameter& param, int cbIndex, PropertyNamesSet* names);

    // MakeReady sorts and rebuilds on a const set (callers ready a set before sharing it).
    mutable std::vector<ValueParameter> m_ValueParams;
    mutable std::vector<NameToValueIndex> m_NameTable;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<BufferParameter> m_BufferParams;
    mutable std::vector<ConstantBuffer> m_ConstantBuffers;
    std::vector<uint64_t> m_Reserved;
    std::vector<int> m_AtomicCounterBuffers;
    BuiltinShaderParamIndices m_BuiltinParams;
    mutable int m_Status;
    std::vector<ImageParameter> m_ImageParams;
};

/// What a program creation fills besides the program.
struct CreateGpuProgramOutput
{
    GpuProgramParameters* params = nullptr;
    ChannelAssigns* channels = nullptr;
    PropertyNamesSet* propertyNames = nullptr;
    const char* shaderName = nullptr;

    /// The parameters to fill (made on first request; the caller frees them).
    GpuProgramParameters& CreateParams();
    ChannelAssigns& CreateChannelAssigns();
    ~CreateGpuProgramOutput();
    CreateGpuProgramOutput() {}
    CreateGpuProgramOutput(const CreateGpuProgramOutput&) = delete;
    CreateGpuProgramOutput& operator=(const CreateGpuProgramOutput&) = delete;
};

/// 0 when the current device can run programs of that type, 1 when not;
/// always 0 on the null renderer and for type 0.
int CheckGpuProgramUsable(ShaderGpuProgramType type);
/// The program factory. The back ends' program classes are not in this tree
/// yet: a test factory (SetGpuProgramFactoryForTests) answers, else null.
GpuProgram* CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& code,
                             CreateGpuProgramOutput& output);

/// Test hooks deciding per program type what is usable and what a creation returns.
struct GpuProgramFactoryForTests
{
    bool (*isUsable)(int type) = nullptr;
    GpuProgram* (*create)(int type, const dynamic_array<uint8_t>& code, CreateGpuProgramOutput& output) = nullptr;
};
void SetGpuProgramFactoryForTests(const GpuProgramFactoryForTests& factory);

/// Whether a uniform is an array: declared size above 1, or a name of at least
/// four characters ending in "[0]" (reported through endsWithZeroIndex).
bool IsShaderParameterArray(const char* name, size_t length, int arraySize, bool* endsWithZeroIndex = nullptr);

class GfxDevice;
/// Binds section 2 of a program's block (a count and 12-byte texture records)
/// on the device; returns the position just past it.
const uint8_t* SetTextureParametersOnGfxDevice(const uint8_t* buffer, GfxDevice& device, ShaderType shaderType,
                                               const GpuProgramParameters& params);

namespace glsl
{
/// The joined text of every "#ifdef <define>" block of source; rest gets the source without them.
OrvelStr ExtractDefineBlock(const char* define, const OrvelStr& source, OrvelStr* rest = nullptr);
}

class Shader;

namespace Lumora
{
struct ParserSubProgram;

/// One compiled variant of a shader pass stage: its parameters, channel
/// assignments, device program, keywords and code.
class SubProgram
{
public:
    /// A variant of programType with a copy of code (same memory label); the
    /// source name is the shader being parsed.
    SubProgram(int programType, const dynamic_array<uint8_t>& code, PropertyNamesSet* propertyNames);
    /// A variant around an existing device program and a layout it does not own.
    SubProgram(GpuProgram* program, GpuProgramParameters* params);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    /// A variant from its parsed record (or the blob entry it names); null
    /// when the device cannot use its program type.
    static SubProgram* CreateFromParsedSubProgram(const ParserSubProgram& parsed, PropertyNamesSet* propertyNames,
                                                  Shader* shader);
    SubProgram& operator=(const SubProgram&) = delete;

    /// Creates the device program when there is none.
    void EnsureCompiled();
    /// Has the device destroy the program and forgets it.
    void DestroyGpuProgram();

    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    GpuProgramParameters& GetParams() const { return *m_Params; }
    ChannelAssigns& GetChannels() { return m_Channels; }
    const ChannelAssigns& GetChannels() const { return m_Channels; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    void SetKeywords(const ShaderKeywordSet& keywords) { m_Keywords = keywords; }
    int GetProgramType() const { return m_ProgramType; }
    const dynamic_array<uint8_t>& GetCode() const { return m_Code; }
    const std::string& GetSourceName() const { return m_SourceName; }
    PropertyNamesSet* GetPropertyNames() const { return m_PropertyNames; }

private:
    GpuProgramParameters* m_Params;
    bool m_OwnsParams;
    ChannelAssigns m_Channels;
    GpuProgram* m_GpuProgram;
    ShaderKeywordSet m_Keywords;
    int m_ProgramType;
    dynamic_array<uint8_t> m_Code;
    std::string m_SourceName;
    PropertyNamesSet* m_PropertyNames;
};
}

namespace GraphicsHelper
{
/// Packs the values of every stage that has a program into one buffer;
/// outOffsets gets each stage's start (or -1 for a stage without a program).
/// Returns the buffer (free with ORVEL_FREE under GfxDevice), null when empty.
uint8_t* PrepareShaderParameterBuffer(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                                      const ShaderPropertySheet* localProperties,
                                      const ShaderPropertySheet* globalProperties, const uint8_t** outBuffers);
}
