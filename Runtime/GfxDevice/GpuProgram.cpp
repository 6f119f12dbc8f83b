/*
 * Picks the program class for the current renderer, collects a program's parameters and packs
 * their values into a byte buffer that is read back when the program is used. A set is filled
 * through the Add methods, which mark it dirty; MakeReady then sorts it and rebuilds its name
 * table before values are packed. Packing is written once, as templates over two preparers: one
 * fetches a value for every parameter and notes patches for display lists, the other takes only
 * what a single property sheet holds. The packed order is value lists, textures, then buffers, and
 * a reader has to walk it in that order.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/metal/GpuProgramsMetal.h"
#include "Runtime/GfxDevice/opengl/GlslGpuProgramGL.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"

namespace
{
// Each hook is tested for null on its own, so a test may replace only the usability check or only
// the creation.
GpuProgramFactoryForTests s_TestFactory;
}

void SetGpuProgramFactoryForTests(const GpuProgramFactoryForTests& factory)
{
    s_TestFactory = factory;
}

namespace
{
bool IsGLFamily(GfxDeviceRenderer renderer)
{
    // The legacy kGfxRendererOpenGL is left out on purpose of this test: it takes program type 1
    // alone and is handled separately by the callers that create or check programs.
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

/// Whether the OpenGL core and ES device runs GLSL programs of the type at the caps' level.
bool GLProgramTypeRuns(int type)
{
    // The levels are GfxDeviceLevelGL values. The ES types 2 to 5 run on an ES level that is high
    // enough, or on any level whose compatibility flag is set; the core types 6 to 8 go by level
    // alone. At level 9 (core 4.1), for example, types 6 and 7 run, type 8 does not, and types 2
    // to 5 depend on the flags.
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    const int level = gles.level;
    switch (type)
    {
        case 2: return level == 4 || gles.hasES31Compatibility;
        case 3: return (level >= 3 && level <= 4) || gles.hasES31Compatibility;
        case 4: return (level >= 2 && level <= 4) || gles.hasES3Compatibility;
        case 5: return (level >= 1 && level <= 4) || gles.hasES2Compatibility;
        case 6: return level >= 6 && level <= 13;
        case 7: return level >= 9 && level <= 13;
        case 8: return level >= 11 && level <= 13;
        default: return false;
    }
}
} // namespace

// Returns 0 for usable and 1 for not usable, so the result must not be read as a bool. Type 0, a
// missing device and the Null renderer also give 0, before the test hook is asked. IsGfxDevice has
// to come before the first GetGfxDevice in the condition.
int CheckGpuProgramUsable(ShaderGpuProgramType type)
{
    if ((int)type == 0 || !IsGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
        return 0;
    if (s_TestFactory.isUsable != nullptr)
        return s_TestFactory.isUsable((int)type) ? 0 : 1;
    if (IsGLFamily(GetGfxDevice().GetRenderer()))
        return GLProgramTypeRuns((int)type) ? 0 : 1;
    if (GetGfxDevice().GetRenderer() == kGfxRendererOpenGL)
        return (int)type == 1 ? 0 : 1;
    if (GetGfxDevice().GetRenderer() == kGfxRendererMetal)
        return (int)type == kMetalVertexProgramType || (int)type == kMetalFragmentProgramType ? 0 : 1;
    return 1;
}

// Returns null when no program can be made: an unrecognised type, no API device, the Null
// renderer, or a type that the renderer does not run. Only the unrecognised type logs a warning.
// Callers therefore have to expect null for a perfectly valid type on another platform.
GpuProgram* CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& code,
                             CreateGpuProgramOutput& output)
{
    const int kind = (int)type;
    // Tests stand fake program classes in for every type, unknown ones included.
    if (s_TestFactory.create != nullptr)
        return s_TestFactory.create(kind, code, output);
    if (kind <= 0 || kind >= 25)
    {
        DebugStringToFile("GpuProgram creation error: shader program type is unrecognised. You might have a "
                          "precompiled shader asset from an old Orvel version.",
                          0, __FILE__, __LINE__, kLogModeWarning);
        return nullptr;
    }
    // The API device is asked rather than the client, because the class made here must match the
    // device that will really run the program.
    GfxDevice* device = GetApiGfxDevicePtr();
    if (device == nullptr || device->GetRenderer() == kGfxRendererNull)
        return nullptr;
    // Types 9 to 22 are other platforms' programs.
    if (kind >= 2 && kind <= 8 && IsGLFamily(device->GetRenderer()) && GLProgramTypeRuns(kind))
        return ORVEL_NEW(GlslGpuProgramGLES, kMemGfxDevice)(type, code, output);
    if (kind == 1 && device->GetRenderer() == kGfxRendererOpenGL)
        return ORVEL_NEW(GlslGpuProgram, kMemGfxDevice)(type, code, output);
    // The Metal path receives only the type and the code; output is not passed to it.
    if ((kind == kMetalVertexProgramType || kind == kMetalFragmentProgramType) && device->GetRenderer() == kGfxRendererMetal)
        return CreateMetalShaderLumora(kind, code);
    return nullptr;
}

// Made on first request, so a null params afterwards means that nobody asked for a set. Later
// calls return the same object, and the output owns it until the destructor deletes what the
// pointer still holds.
GpuProgramParameters& CreateGpuProgramOutput::CreateParams()
{
    if (params == nullptr)
        params = ORVEL_NEW(GpuProgramParameters, kMemShader)();
    return *params;
}

ChannelAssigns& CreateGpuProgramOutput::CreateChannelAssigns()
{
    if (channels == nullptr)
        channels = ORVEL_NEW(ChannelAssigns, kMemShader)();
    return *channels;
}

CreateGpuProgramOutput::~CreateGpuProgramOutput()
{
    ORVEL_DELETE(params, kMemShader);
    ORVEL_DELETE(channels, kMemShader);
}

// The name table and the status are copied along with the lists. That works because the table
// refers to parameters by list and position, not by pointer, so a ready set stays ready in the
// copy.
GpuProgramParameters& GpuProgramParameters::operator=(const GpuProgramParameters& other)
{
    if (this == &other)
        return *this;
    m_ValueParams = other.m_ValueParams;
    m_NameTable = other.m_NameTable;
    m_TextureParams = other.m_TextureParams;
    m_BufferParams = other.m_BufferParams;
    m_ConstantBuffers = other.m_ConstantBuffers;
    m_Reserved = other.m_Reserved;
    m_AtomicCounterBuffers = other.m_AtomicCounterBuffers;
    m_BuiltinParams = other.m_BuiltinParams;
    m_Status = other.m_Status;
    m_ImageParams = other.m_ImageParams;
    return *this;
}

// ---- Building a set ----

namespace
{
bool IsBuiltinNameCode(int name)
{
    // -1 has every bit set and would pass the mask test, so it is excluded first.
    return name != -1 && ((uint32_t)name & Lumora::FastPropertyName::kBuiltinKindMask) != 0;
}

// Built-in names are kept out of the set, and a null set means that the caller does not want names
// collected.
void InsertName(PropertyNamesSet* names, int name)
{
    if (names != nullptr && !IsBuiltinNameCode(name))
        names->insert(name);
}
} // namespace

// A negative index selects the parameters outside any constant buffer. An index past the end
// asserts in debug builds and otherwise falls back to that same list. The reference is only good
// until the constant buffer list or the returned list's owner changes.
std::vector<GpuProgramParameters::ValueParameter>& GpuProgramParameters::ValueList(int cbIndex)
{
    assert(cbIndex < 0 || (size_t)cbIndex < m_ConstantBuffers.size());
    if (cbIndex >= 0 && (size_t)cbIndex < m_ConstantBuffers.size())
        return m_ConstantBuffers[(size_t)cbIndex].valueParams;
    return m_ValueParams;
}

void GpuProgramParameters::AddNamedValue(const ValueParameter& param, int cbIndex, PropertyNamesSet* names)
{
    // Appending breaks the sort order and leaves the name table without the new entry, so the set
    // must go through MakeReady again.
    m_Status = kStatusDirty;
    ValueList(cbIndex).push_back(param);
    InsertName(names, param.name);
}

void GpuProgramParameters::AddValueParam(const ValueParameter& param)
{
    m_Status = kStatusDirty;
    m_ValueParams.push_back(param);
}

void GpuProgramParameters::AddTextureParam(const TextureParameter& param)
{
    m_Status = kStatusDirty;
    m_TextureParams.push_back(param);
}

void GpuProgramParameters::AddVectorParam(int index, int type, int componentCount, const char* name, int cbIndex,
                                          PropertyNamesSet* names)
{
    ValueParameter param;
    param.name = Lumora::FastPropertyName(name).index;
    param.index = index;
    param.type = type;
    // The component count later decides the lookup: 1 is fetched as a float, anything else as a
    // vector.
    param.colCount = (uint8_t)componentCount;
    AddNamedValue(param, cbIndex, names);
}

void GpuProgramParameters::AddMatrixParam(int index, int type, const char* name, int rowCount, int colCount,
                                          int cbIndex, PropertyNamesSet* names)
{
    m_Status = kStatusDirty;
    // The key tells the built-ins which constant buffer the matrix lies in: size in the upper 16
    // bits, name below. A size of 64 and a name of 5 give (64 << 16) | 5 = 0x00400005. It stays 0
    // for a matrix outside any constant buffer.
    int cbKey = 0;
    if (cbIndex >= 0 && (size_t)cbIndex < m_ConstantBuffers.size())
    {
        const ConstantBuffer& cb = m_ConstantBuffers[(size_t)cbIndex];
        cbKey = (int)(((uint32_t)cb.size << 16) | (uint32_t)cb.name);
    }
    // A matrix that the built-ins accept is finished here. It gets no entry in the value lists and
    // its name is not added to names, so it never takes part in the packing below.
    if (m_BuiltinParams.CheckMatrixParam(name, index, rowCount, colCount, cbKey))
        return;
    ValueParameter param;
    param.name = Lumora::FastPropertyName(name).index;
    param.index = index;
    param.type = type;
    param.rowCount = (uint8_t)rowCount;
    param.colCount = (uint8_t)colCount;
    param.isMatrix = true;
    AddNamedValue(param, cbIndex, names);
}

void GpuProgramParameters::AddTextureParam(int index, int samplerIndex, const char* name, int dimension,
                                           PropertyNamesSet* names)
{
    const int property = Lumora::FastPropertyName(name).index;
    AddTextureParam(TextureParameter{ property, index, samplerIndex, dimension });
    InsertName(names, property);
}

void GpuProgramParameters::AddBufferParam(int index, const char* name, PropertyNamesSet* names, int counterIndex,
                                          int counterOffset)
{
    m_Status = kStatusDirty;
    const int property = Lumora::FastPropertyName(name).index;
    const BufferParameter param{ property, index, counterIndex, counterOffset };
    GfxDevice* device = GetApiGfxDevicePtr();
    // On the OpenGL core and ES renderers the position in the list equals the buffer index, and
    // PrepareValues writes that position in front of each id. Adding index 3 to an empty list
    // makes four entries, of which 0 to 2 are fillers with name -1. Adding an index twice replaces
    // the earlier entry. Other renderers, or no device, simply append in call order.
    if (device != nullptr && IsGLFamily(device->GetRenderer()) && index >= 0)
    {
        if (m_BufferParams.size() <= (size_t)index)
            m_BufferParams.resize((size_t)index + 1, BufferParameter{ -1, 0, -1, -1 });
        m_BufferParams[(size_t)index] = param;
    }
    else
        m_BufferParams.push_back(param);
    InsertName(names, property);
}

// ---- Using a set ----

void GpuProgramParameters::MakeReady() const
{
    // Although const, the first use after a change reorders the value lists and rebuilds the
    // table. Positions and pointers into the lists taken before that no longer refer to the same
    // parameters.
    if (m_Status != kStatusDirty)
        return;
    // Swapping with an empty vector also releases the old storage, which clear would keep.
    std::vector<NameToValueIndex>().swap(m_NameTable);
    const auto byName = [](const ValueParameter& a, const ValueParameter& b) { return a.name < b.name; };
    // Each list is sorted before its entries are made, so the stored position is the final one.
    // The constant buffer index of -1 marks the list outside any constant buffer.
    const auto addList = [&](std::vector<ValueParameter>& list, int cbIndex) {
        std::stable_sort(list.begin(), list.end(), byName);
        for (size_t i = 0; i < list.size(); ++i)
            m_NameTable.push_back(NameToValueIndex{ list[i].name, (int16_t)cbIndex, (uint16_t)i });
    };
    addList(m_ValueParams, -1);
    for (size_t cb = 0; cb < m_ConstantBuffers.size(); ++cb)
        addList(m_ConstantBuffers[cb].valueParams, (int)cb);
    // The sort must be stable. Entries went in with the loose list first and the constant buffers
    // in order, so among equal names the loose parameter stays ahead, then the one in the lowest
    // constant buffer, and FindParam returns the first match.
    std::stable_sort(m_NameTable.begin(), m_NameTable.end(),
                     [](const NameToValueIndex& a, const NameToValueIndex& b) { return a.name < b.name; });
    m_Status = kStatusReady;
}

// Searches the name table as it stands and does not build it, so a parameter added since the last
// MakeReady is not found. The out value cbIndex is written only on success, with -1 for a
// parameter outside any constant buffer.
const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindParam(int name, int* cbIndex) const
{
    for (const NameToValueIndex& entry : m_NameTable)
    {
        if (entry.name != name)
            continue;
        const std::vector<ValueParameter>& list =
            entry.cbIndex < 0 ? m_ValueParams : m_ConstantBuffers[(size_t)entry.cbIndex].valueParams;
        if (entry.index >= list.size())
            return nullptr;
        if (cbIndex != nullptr)
            *cbIndex = entry.cbIndex < 0 ? -1 : entry.cbIndex;
        return &list[entry.index];
    }
    return nullptr;
}

const GpuProgramParameters::TextureParameter* GpuProgramParameters::FindTextureParam(int name, int dimension) const
{
    // The dimension has to be equal; kTexDimAny is no wildcard here, unlike in
    // OverridingParameterPreparer. One name may thus appear once per dimension.
    for (const TextureParameter& param : m_TextureParams)
        if (param.name == name && param.dimension == dimension)
            return &param;
    return nullptr;
}

// ---- The packed parameter buffer ----

namespace
{
// Stands where the next entry's index would be, so a reader tells the end of a list from another
// entry by this value.
const uint32_t kListEnd = 0xFFFFFFFFu;

// Returns the offset of the new bytes instead of a pointer, since a later call may move the
// storage. The bytes are uninitialised and the caller must fill them. Capacity at least doubles:
// with 100 bytes used of 128, asking for 64 needs 164 and reserves 256.
size_t Grow(dynamic_array<uint8_t>& buffer, size_t bytes)
{
    const size_t at = buffer.size();
    const size_t needed = at + bytes;
    if (needed > buffer.capacity())
        buffer.reserve(std::max(needed, buffer.capacity() * 2));
    buffer.resize_uninitialized(needed);
    return at;
}

void WriteU32(dynamic_array<uint8_t>& buffer, uint32_t value)
{
    const size_t at = Grow(buffer, 4);
    std::memcpy(buffer.data() + at, &value, 4);
}

/// Fetches values from the local sheet, the global sheet and the built-ins,
/// noting for a display list every value it did not take from the local sheet.
class FullParameterPreparer
{
public:
    FullParameterPreparer(const ShaderPropertySheet* local, const ShaderPropertySheet* global, GfxPatchInfo* patches,
                          uint64_t baseOffset)
        : m_Local(local), m_Global(global), m_Patches(patches), m_BaseOffset(baseOffset), missingTextures(false)
    {
    }

    // The position is the value's offset in the packed buffer, not an address. It goes into the
    // patch so that the value can be found there later; the other OnPrepare methods use it the
    // same way.
    float OnPrepareFloat(int name, size_t position)
    {
        Lumora::shaderprops::PropertyLocation location;
        const float value = Lumora::shaderprops::GetFloat(m_Local, m_Global, name, location);
        AddPatch(kShaderPropFloat, name, location, position);
        return value;
    }
    Vector4f OnPrepareVector(int name, size_t position)
    {
        Lumora::shaderprops::PropertyLocation location;
        const Vector4f value = Lumora::shaderprops::GetVector(m_Local, m_Global, name, location);
        AddPatch(kShaderPropVector, name, location, position);
        return value;
    }
    Matrix4x4f OnPrepareMatrix(int name, size_t position)
    {
        Lumora::shaderprops::PropertyLocation location;
        const Matrix4x4f value = Lumora::shaderprops::GetMatrix(m_Local, m_Global, name, location);
        AddPatch(kShaderPropMatrix, name, location, position);
        return value;
    }
    bool OnPrepareTexture(const GpuProgramParameters::TextureParameter& param, size_t position, GfxTextureParam& out)
    {
        Lumora::shaderprops::PropertyLocation location;
        const Lumora::TexEnv& env = Lumora::shaderprops::GetTexEnv(m_Local, m_Global, param.name,
                                                                   (TextureDimension)param.dimension, location);
        env.PrepareData(param.index, param.samplerIndex, out);
        // Without a patch list there is nothing to note, and missingTextures stays false even when
        // the lookup found no texture.
        if (m_Patches == nullptr)
            return true;
        const int place = Lumora::shaderprops::GetPlace(location);
        const int index = Lumora::shaderprops::GetIndex(location);
        if (place == Lumora::shaderprops::kPlaceNotFound)
            missingTextures = true;
        else if (place == Lumora::shaderprops::kPlaceGlobal || place == Lumora::shaderprops::kPlaceBuiltin)
        {
            // A global texture is noted under its own name, a built-in one under its index with
            // the top two bits set: index 5 becomes 0xC0000005. A texture that was not found gets
            // no patch, only the flag.
            const uint32_t name = place == Lumora::shaderprops::kPlaceBuiltin ? ((uint32_t)index | 0xC0000000u)
                                                                              : (uint32_t)param.name;
            m_Patches->patches[kShaderPropTexture].push_back(
                GfxPatch{ index, name, position + m_BaseOffset, param.index, (uint32_t)param.samplerIndex });
        }
        return true;
    }
    ComputeBufferID OnPrepareComputeBuffer(int name, size_t position)
    {
        Lumora::shaderprops::PropertyLocation location;
        const ComputeBufferID id = Lumora::shaderprops::GetComputeBuffer(m_Local, m_Global, name, location);
        AddPatch(kShaderPropBuffer, name, location, position);
        return id;
    }

private:
    void AddPatch(ShaderPropertyKind kind, int name, Lumora::shaderprops::PropertyLocation location, size_t position)
    {
        if (m_Patches == nullptr)
            return;
        const int place = Lumora::shaderprops::GetPlace(location);
        // A value from the local sheet is final and needs no patch. One that was found nowhere is
        // still noted, with source -1, so its place in the buffer is known by name.
        if (place != Lumora::shaderprops::kPlaceGlobal && place != Lumora::shaderprops::kPlaceBuiltin &&
            place != Lumora::shaderprops::kPlaceNotFound)
            return;
        const int source = place == Lumora::shaderprops::kPlaceNotFound ? -1 : Lumora::shaderprops::GetIndex(location);
        m_Patches->patches[kind].push_back(GfxPatch{ source, (uint32_t)name, position + m_BaseOffset, 0, 0 });
    }

    const ShaderPropertySheet* m_Local;
    const ShaderPropertySheet* m_Global;
    GfxPatchInfo* m_Patches;
    uint64_t m_BaseOffset;

public:
    bool missingTextures;
};

/// Takes only the values one sheet holds; the rest are left out of the block.
class OverridingParameterPreparer
{
public:
    // Offers the same OnPrepare methods as FullParameterPreparer so that the packing templates
    // accept either. The sheet is held by reference and must outlive the preparer.
    explicit OverridingParameterPreparer(const ShaderPropertySheet& sheet) : m_Sheet(sheet) {}

    bool HasFloat(int name) const { return m_Sheet.FindPropertyOffset(name, ShaderPropertySheet::kFloat) >= 0; }
    bool HasVector(int name) const { return m_Sheet.FindPropertyOffset(name, ShaderPropertySheet::kVector) >= 0; }
    bool HasMatrix(int name) const { return m_Sheet.FindPropertyOffset(name, ShaderPropertySheet::kMatrix) >= 0; }
    // The offset is not checked, so the matching Has method must have returned true first; Takes
    // sees to that for floats, vectors and matrices.
    float OnPrepareFloat(int name, size_t)
    {
        return *m_Sheet.GetFloatAt(m_Sheet.FindPropertyOffset(name, ShaderPropertySheet::kFloat));
    }
    Vector4f OnPrepareVector(int name, size_t)
    {
        return *m_Sheet.GetVectorAt(m_Sheet.FindPropertyOffset(name, ShaderPropertySheet::kVector));
    }
    Matrix4x4f OnPrepareMatrix(int name, size_t)
    {
        return *m_Sheet.GetMatrixAt(m_Sheet.FindPropertyOffset(name, ShaderPropertySheet::kMatrix));
    }
    bool OnPrepareTexture(const GpuProgramParameters::TextureParameter& param, size_t, GfxTextureParam& out)
    {
        const int offset = m_Sheet.FindPropertyOffset(param.name, ShaderPropertySheet::kTexture);
        if (offset < 0)
            return false;
        const ShaderPropertySheet::TextureProperty& texture = *m_Sheet.GetTextureAt(offset);
        // A texture is refused when the sheet has none, when its id is 0, or when its dimension
        // differs from a parameter that does not accept any. The out record is left unwritten in
        // these cases, and the caller must drop it.
        if (texture.textureID == 0 || (param.dimension != kTexDimAny && texture.dimension != param.dimension))
            return false;
        out.nameIndex = param.index;
        out.textureID = texture.textureID;
        out.samplerIndex = param.samplerIndex;
        return true;
    }

private:
    const ShaderPropertySheet& m_Sheet;
};

// Entries with an arraySize above 1 are looked up as matrices even if isMatrix is false. Takes and
// PrepareValueList both ask here, so the check and the fetch cannot disagree about the kind.
bool WantsMatrix(const GpuProgramParameters::ValueParameter& p)
{
    return p.isMatrix || p.arraySize > 1;
}

// The overload is chosen by the preparer's type: the full one accepts every parameter, so its
// lists have no gaps.
bool Takes(FullParameterPreparer&, const GpuProgramParameters::ValueParameter&)
{
    return true;
}

bool Takes(OverridingParameterPreparer& preparer, const GpuProgramParameters::ValueParameter& p)
{
    if (WantsMatrix(p))
        return preparer.HasMatrix(p.name);
    return p.colCount == 1 ? preparer.HasFloat(p.name) : preparer.HasVector(p.name);
}

// Writes one list as pairs of a 32-bit position and a value, closed by kListEnd. The position is
// needed because refused parameters leave gaps. A float followed by a matrix takes 4 + 16 + 4 + 64
// + 4 = 92 bytes. Positions refer to the sorted list, so MakeReady must have run and the reader
// must use the same order.
template <class Preparer>
void PrepareValueList(Preparer& preparer, const std::vector<GpuProgramParameters::ValueParameter>& list,
                      dynamic_array<uint8_t>& buffer)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const GpuProgramParameters::ValueParameter& p = list[i];
        if (!Takes(preparer, p))
            continue;
        WriteU32(buffer, (uint32_t)i);
        // The matrix test comes first, so a matrix of one column still takes 64 bytes and is not
        // mistaken for a float.
        if (WantsMatrix(p))
        {
            // The space is taken before the value is fetched because the preparer needs the offset
            // for its patch.
            const size_t at = Grow(buffer, 64);
            const Matrix4x4f value = preparer.OnPrepareMatrix(p.name, at);
            std::memcpy(buffer.data() + at, value.GetPtr(), 64);
        }
        else if (p.colCount == 1)
        {
            const size_t at = Grow(buffer, 16);
            const float value = preparer.OnPrepareFloat(p.name, at);
            // A float fills a 16-byte slot like a vector does. The 12 bytes behind it are cleared,
            // since Grow leaves them uninitialised.
            std::memset(buffer.data() + at, 0, 16);
            std::memcpy(buffer.data() + at, &value, 4);
        }
        else
        {
            const size_t at = Grow(buffer, 16);
            const Vector4f value = preparer.OnPrepareVector(p.name, at);
            std::memcpy(buffer.data() + at, &value.x, 16);
        }
    }
    WriteU32(buffer, kListEnd);
}

template <class Preparer>
void PrepareValueParameters(Preparer& preparer, const GpuProgramParameters& params, dynamic_array<uint8_t>& buffer)
{
    // Each list gets its own end marker even when it is empty, so two constant buffers always
    // yield three markers and a reader can tell which list it is in.
    PrepareValueList(preparer, params.GetValueParams(), buffer);
    for (const GpuProgramParameters::ConstantBuffer& cb : params.GetConstantBuffers())
        PrepareValueList(preparer, cb.valueParams, buffer);
}

template <class Preparer>
void PrepareTextures(Preparer& preparer, const GpuProgramParameters& params, dynamic_array<uint8_t>& buffer)
{
    // The count is only known after the loop, so its four bytes are reserved here and filled in at
    // the end. Three parameters of which one is refused give a count of 2 and 4 + 2 * 12 = 28
    // bytes.
    const size_t countAt = Grow(buffer, 4);
    uint32_t count = 0;
    for (const GpuProgramParameters::TextureParameter& param : params.GetTextureParams())
    {
        const size_t at = Grow(buffer, sizeof(GfxTextureParam));
        GfxTextureParam record;
        if (!preparer.OnPrepareTexture(param, at, record))
        {
            // Cutting back to the record's start keeps the accepted records contiguous, as they
            // are later handed to the device as one array.
            buffer.resize_uninitialized(at);
            continue;
        }
        std::memcpy(buffer.data() + at, &record, sizeof(record));
        ++count;
    }
    std::memcpy(buffer.data() + countAt, &count, 4);
}
} // namespace

// SetTextureParametersOnGfxDevice steps over records by a literal 12 and reads them in place, so
// the size must not change.
static_assert(sizeof(GfxTextureParam) == 12, "texture record is 12 bytes");

// Appends to the buffer, which may already hold other stages' values. Returns true when this call
// added patches or met a missing texture, which means the packed bytes alone are not the final
// values. Without a patch list the result is always false.
bool GpuProgramParameters::PrepareValues(const ShaderPropertySheet* localProperties,
                                         const ShaderPropertySheet* globalProperties, dynamic_array<uint8_t>& buffer,
                                         GfxPatchInfo* patches, uint64_t baseOffset, bool* missingTextures) const
{
    MakeReady();
    // The lists may already hold patches of earlier calls, so only growth counts.
    size_t patchCount = 0;
    if (patches != nullptr)
        for (const dynamic_array<GfxPatch>& list : patches->patches)
            patchCount += list.size();
    FullParameterPreparer preparer(localProperties, globalProperties, patches, baseOffset);
    PrepareValueParameters(preparer, *this, buffer);
    PrepareTextures(preparer, *this, buffer);
    // Every entry is written, the fillers of AddBufferParam included, each as its position and a
    // 4-byte id.
    for (size_t i = 0; i < m_BufferParams.size(); ++i)
    {
        WriteU32(buffer, (uint32_t)i);
        const size_t at = Grow(buffer, 4);
        const ComputeBufferID id = preparer.OnPrepareComputeBuffer(m_BufferParams[i].name, at);
        std::memcpy(buffer.data() + at, &id, 4);
    }
    WriteU32(buffer, kListEnd);
    if (missingTextures != nullptr)
        *missingTextures = preparer.missingTextures;
    size_t after = 0;
    if (patches != nullptr)
        for (const dynamic_array<GfxPatch>& list : patches->patches)
            after += list.size();
    return after != patchCount || preparer.missingTextures;
}

void GpuProgramParameters::PrepareOverridingValues(const ShaderPropertySheet& properties,
                                                   dynamic_array<uint8_t>& buffer) const
{
    MakeReady();
    OverridingParameterPreparer preparer(properties);
    PrepareValueParameters(preparer, *this, buffer);
    PrepareTextures(preparer, *this, buffer);
    // Buffers are not overridden. The marker closes an empty buffer list, so the layout matches
    // that of PrepareValues.
    WriteU32(buffer, kListEnd);
}

namespace Lumora
{
// Ownership starts out false, so the destructor leaves both the program and the parameters alone
// until the flag is set.
SubProgram::SubProgram(GpuProgram* program, GpuProgramParameters* params)
    : m_Params(params), m_OwnsParams(false), m_GpuProgram(program), m_ProgramType(0), m_PropertyNames(nullptr)
{
}

SubProgram::~SubProgram()
{
    if (m_OwnsParams)
    {
        DestroyGpuProgram();
        ORVEL_DELETE(m_Params, kMemShader);
    }
}

void SubProgram::DestroyGpuProgram()
{
    // Without a device there is nothing to hand the program to, and only the pointer is cleared.
    // Clearing it makes a second call harmless.
    if (m_GpuProgram != nullptr && IsGfxDevice())
        GetUncheckedGfxDevice().DestroyGpuProgram(m_GpuProgram);
    m_GpuProgram = nullptr;
}
}

namespace GraphicsHelper
{
// Packs the values of all stages into one block and points outBuffers at each stage's part. The
// caller owns the returned block, allocated under kMemGfxDevice, and the stage pointers are good
// only as long as it lives. The result is null only if no stage has both a program and parameters,
// because even an empty set writes its end markers and texture count.
uint8_t* PrepareShaderParameterBuffer(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                                      const ShaderPropertySheet* localProperties,
                                      const ShaderPropertySheet* globalProperties, const uint8_t** outBuffers)
{
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    // Offsets are kept during packing because the growing array may move; they become pointers
    // once the final block exists. The value -1 marks a skipped stage.
    size_t offsets[kShaderTypeCount];
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        offsets[stage] = (size_t)-1;
        if (programs[stage] == nullptr || params[stage] == nullptr)
            continue;
        offsets[stage] = packed.size();
        params[stage]->PrepareValues(localProperties, globalProperties, packed);
    }
    uint8_t* buffer = nullptr;
    if (!packed.empty())
    {
        buffer = (uint8_t*)ORVEL_MALLOC(kMemGfxDevice, packed.size());
        std::memcpy(buffer, packed.data(), packed.size());
    }
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        outBuffers[stage] = offsets[stage] == (size_t)-1 || buffer == nullptr ? nullptr : buffer + offsets[stage];
    return buffer;
}
}

bool IsShaderParameterArray(const char* name, size_t length, int arraySize, bool* endsWithZeroIndex)
{
    // At least one character must precede the "[0]", so the bare suffix is not an array name. The
    // length is given, so name need not be terminated there. A one-element array such as "a[0]"
    // counts as an array even with an arraySize of 1.
    const bool zero = length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
    if (endsWithZeroIndex != nullptr)
        *endsWithZeroIndex = zero;
    return arraySize > 1 || zero;
}

// Expects buffer to stand at a texture section as written by PrepareTextures and returns the first
// byte after it. Three textures advance it by 4 + 36 = 40 bytes; an empty section advances it by 4
// and makes no device call.
const uint8_t* SetTextureParametersOnGfxDevice(const uint8_t* buffer, GfxDevice& device, ShaderType shaderType, const GpuProgramParameters&)
{
    uint32_t count;
    std::memcpy(&count, buffer, 4);
    if (count == 0)
        return buffer + 4;
    device.SetTextures(shaderType, (int)count, reinterpret_cast<const GfxTextureParam*>(buffer + 4));
    return buffer + 4 + 12 * (size_t)count;
}

namespace glsl
{
// Returns the joined bodies of all "#ifdef define" blocks and puts the text outside them into
// rest. For define X, the source "A\n#ifdef X\nB\n#endif\nC" returns "\nB\n" and leaves "A\nC". As
// rest is cleared before source is read, the two must not be the same string.
OrvelStr ExtractDefineBlock(const char* define, const OrvelStr& source, OrvelStr* rest)
{
    const OrvelStr open = OrvelStr("#ifdef ") + define;
    static const char kClose[] = "#endif";
    const size_t closeLength = sizeof(kClose) - 1;
    OrvelStr result;
    if (rest != nullptr)
        rest->clear();
    size_t search = 0;
    size_t restFrom = 0;
    bool found = false;
    while (true)
    {
        const size_t start = source.find(open, search);
        if (start == OrvelStr::npos)
            break;
        const size_t bodyStart = start + open.size();
        const char after = bodyStart < source.size() ? source[bodyStart] : '\0';
        // Whitespace must follow the name, so looking for FOO does not stop at FOO_BAR. The search
        // then goes on behind the rejected match.
        if (!(after == '\t' || after == '\n' || after == '\v' || after == '\f' || after == '\r' || after == ' '))
        {
            search = bodyStart;
            continue;
        }
        size_t position = bodyStart;
        int depth = 1;
        size_t end = OrvelStr::npos;
        while (depth > 0)
        {
            // The short "#if" also matches "#ifdef" and "#ifndef", so nested conditionals of each
            // kind raise the depth. An "#else" is not treated specially and stays in the body.
            const size_t nextIf = source.find("#if", position);
            const size_t nextEnd = source.find(kClose, position);
            if (nextEnd == OrvelStr::npos)
                break;
            if (nextIf != OrvelStr::npos && nextIf < nextEnd)
            {
                ++depth;
                position = nextIf + 3;
                continue;
            }
            --depth;
            position = nextEnd + closeLength;
            if (depth == 0)
                end = nextEnd;
        }
        // A block that is never closed ends the search; its text, opening line included, stays in
        // rest.
        if (end == OrvelStr::npos)
            break;
        result.append(source, bodyStart, end - bodyStart);
        // A block can start right after the previous "#endif", inside the
        // character skipped after it.
        if (rest != nullptr && start > restFrom)
            rest->append(source, restFrom, start - restFrom);
        // The character after "#endif", normally the line break, is dropped from rest. The cap
        // keeps the offset within the source when "#endif" is the last thing in it.
        restFrom = std::min(end + closeLength + 1, source.size());
        found = true;
        search = end + closeLength;
    }
    if (rest != nullptr)
    {
        if (!found)
            *rest = source;
        else
            rest->append(source, restFrom, OrvelStr::npos);
    }
    return result;
}
} // namespace glsl
