/*
 * Builds GLSL programs from one combined source text and feeds them their values at draw time.
 * Construction splits the text into stages, compiles them, binds vertex attributes, links,
 * reflects the parameters and sizes a uniform cache from them, in that order, since each step uses
 * the result of the one before. Applying makes the program current and walks a packed value buffer
 * whose layout follows the reflected parameters. The cache belongs to a single program and skips
 * uploads of unchanged vectors, while the device state, when present, handles program switches and
 * constant buffers.
 */
#include "Runtime/GfxDevice/gles/GpuProgramsGLES.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// The attribute tables are parallel: one row number selects both GLSL spellings, the channel name,
// the GL location and the vertex component. A row must be changed in all of them together.
const char* const g_GLSLESAttributes[12] = {"_glesVertex", "_glesColor", "_glesNormal", "_gles_unused__",
                                            "_glesMultiTexCoord0", "_glesMultiTexCoord1", "_glesMultiTexCoord2", "_glesMultiTexCoord3",
                                            "_glesMultiTexCoord4", "_glesMultiTexCoord5", "_glesMultiTexCoord6", "_glesMultiTexCoord7"};
const char* const g_GLSLESAttributes_Alternate[12] = {"in_POSITION0", "in_COLOR0", "in_NORMAL0", "_gles_unused__",
                                                      "in_TEXCOORD0", "in_TEXCOORD1", "in_TEXCOORD2", "in_TEXCOORD3",
                                                      "in_TEXCOORD4", "in_TEXCOORD5", "in_TEXCOORD6", "in_TEXCOORD7"};
const char* const s_OrvelAttributes[12] = {"Vertex", "Color", "Normal", "", "TexCoord", "TexCoord1", "TexCoord2", "TexCoord3",
                                           "TexCoord4", "TexCoord5", "TexCoord6", "TexCoord7"};
// GL locations have no slot for row 3, so from row 4 on they are one less than the vertex
// component: the first texture coordinate is component 4 at location 3. The tangent binding below
// relies on this difference.
const int g_GLESVertexComponents[12] = {0, 1, 2, -1, 3, 4, 5, 6, 7, 8, 9, 10};
const int s_OrvelVertexComponents[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

bool IsESLevel(int level) { return level >= kGfxLevelES2 && level <= kGfxLevelES31AEP; }

int CountOccurrences(const OrvelStr& text, const char* word)
{
    int count = 0;
    // The search resumes one character after each hit, so overlapping matches would be counted as
    // well.
    for (size_t at = text.find(word); at != OrvelStr::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

OrvelStr Trim(const OrvelStr& text, const char* blanks)
{
    // A text made up of blanks alone becomes empty, which CompileProgram takes to mean that the
    // stage is absent.
    const size_t first = text.find_first_not_of(blanks);
    if (first == OrvelStr::npos)
        return OrvelStr();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Fills channels and fixes the attribute locations of program. It must run before linking, because
// glBindAttribLocation takes effect at the next link. Attributes are found by plain text search in
// the vertex source, so a name inside a comment counts as used.
bool BindVProgAttrbutes(const OrvelStr& vertex, ChannelAssigns& channels, uint32_t program)
{
    ApiGLES& api = *gGL;
    const int maxAttributes = GetGraphicsCaps().gles.maxAttributes;
    for (int row = 0; row < 12; ++row)
    {
        for (const char* name : {g_GLSLESAttributes[row], g_GLSLESAttributes_Alternate[row]})
        {
            if (vertex.find(name) == OrvelStr::npos)
                continue;
            const int location = g_GLESVertexComponents[row];
            if (location >= maxAttributes)
            {
                ErrorString("Shader uses too many vertex attributes for this platform");
                return false;
            }
            api.glBindAttribLocation(program, (GLuint)location, name);
            const ShaderChannel channel = GetShaderChannelFromName(OrvelStr(s_OrvelAttributes[row]));
            if (channel != kShaderChannelNone)
                channels.Bind(channel, (VertexComponent)s_OrvelVertexComponents[row]);
        }
    }
    // Two mentions are required, so a text that merely declares the input binds nothing. The
    // tessellation position takes location 0, the slot the table gives to the ordinary vertex
    // position.
    if (CountOccurrences(vertex, "INTERNALTESSPOS") >= 2)
    {
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        api.glBindAttribLocation(program, 0, vertex.find("in_INTERNALTESSPOS0") != OrvelStr::npos ? "in_INTERNALTESSPOS0" : "_glesInternalTessPos");
    }
    if (CountOccurrences(vertex, "TANGENT") >= 2)
    {
        // Tangents have no fixed slot and take the first component from 6 to 26 that no channel
        // has claimed, so the table rows must be bound first. With three texture coordinates on
        // components 4 to 6, the tangent gets component 7 and location 6.
        int component = 6;
        while (component <= 26 && channels.GetSourceForTarget((VertexComponent)component) != kShaderChannelNone)
            ++component;
        // With no component free, the tangent stays unbound and this still counts as success.
        if (component > 26)
            return true;
        channels.Bind(kShaderChannelTangent, (VertexComponent)component);
        api.glBindAttribLocation(program, (GLuint)(component - 1), vertex.find("in_TANGENT0") != OrvelStr::npos ? "in_TANGENT0" : "_glesTANGENT");
    }
    return true;
}

/// The head of a text: leading blanks and whole lines that begin with '#'.
size_t PreprocessorHeadLength(const OrvelStr& text)
{
    size_t at = 0;
    while (at < text.size())
    {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
        {
            ++at;
            continue;
        }
        if (c != '#')
            break;
        // Stops on the line break and leaves it to the blank branch of the next pass. For a text
        // starting with #version 100 and a newline, followed by code, the result is 13, the
        // position of the first code character.
        while (at < text.size() && text[at] != '\n' && text[at] != '\r')
            ++at;
    }
    return at;
}

// GLSL ES gives fragment shaders no default float precision, so on ES2 a precision line is added
// unless the source already has one in the searched spelling. It goes after the preprocessor head
// because #version must come first and #extension lines must precede ordinary code.
uint32_t CompileFragmentShader(const OrvelStr& source)
{
    OrvelStr text = source;
    if (GetGraphicsCaps().gles.level == kGfxLevelES2)
    {
        const size_t head = PreprocessorHeadLength(source);
        if (source.find("precision highp float") == OrvelStr::npos && source.find("precision mediump float") == OrvelStr::npos)
            text = source.substr(0, head) + (GetGraphicsCaps().gles.hasHighpFragment ? "precision highp float;\n" : "precision mediump float;\n") +
                   source.substr(head);
    }
    return gGL->CreateShader(gl::kFragmentShaderStage, text.c_str());
}

// Goes through the device state when there is one, so that the state learns of the switch, and
// otherwise binds directly.
void UseProgram(uint32_t program, bool tessellation, int patchVertices)
{
    if (g_DeviceStateGLES != nullptr)
        gles::UseGLSLProgram(*g_DeviceStateGLES, program, tessellation, patchVertices);
    else
        gGL->BindProgram(program, tessellation);
}
} // namespace

// Uniform cache

void UniformCacheGLES::Create(const GpuProgramParameters& params)
{
    // Sizes the cache by the highest location of a single, non-array vector. Locations 0, 3 and 7
    // give 8 records of 16 bytes, 128 in all, with the gaps left unused. Matrices and arrays are
    // not counted.
    int largest = -1;
    for (const GpuProgramParameters::ValueParameter& p : params.GetValueParams())
        if (p.rowCount == 1 && p.arraySize == 1 && p.index > largest)
            largest = p.index;
    count = (uint32_t)(largest + 1);
    if (count == 0)
        return;
    records = (uint32_t*)ORVEL_MALLOC_ALIGNED(kMemShader, count * 16, 16);
    // All bits set reads as NaN in every float, so ordinary values differ from a fresh record and
    // the first upload reaches GL.
    std::memset(records, 0xFF, count * 16);
}

void UniformCacheGLES::Destroy()
{
    if (records != nullptr)
        ORVEL_FREE(kMemShader, records);
    // Clearing the pointer and the count makes a repeated call harmless and turns later cache
    // lookups into plain uploads.
    records = nullptr;
    count = 0;
}

namespace
{
// Uploads N components unless the same bits were sent last time. The cache's own program must be
// current, because glUniform calls write to the current program. Values written to these locations
// by another route would leave the record stale and could suppress a needed upload.
template<int N>
void CachedUniform(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values)
{
    if (location < 0)
        return;
    // A location past the end of the cache is still uploaded, just without being remembered.
    if ((uint32_t)location < cache.count)
    {
        uint32_t* record = cache.records + 4 * location;
        // The comparison is bitwise on the float values, before any integer conversion. 0.0 and
        // -0.0 therefore count as different, which costs an extra upload but no wrong result.
        if (std::memcmp(record, values, 4 * N) == 0)
            return;
        std::memcpy(record, values, 4 * N);
    }
    ApiGLES& api = *gGL;
    if (type == kShaderParamFloat)
    {
        switch (N)
        {
            case 1: api.glUniform1fv(location, 1, values); break;
            case 2: api.glUniform2fv(location, 1, values); break;
            case 3: api.glUniform3fv(location, 1, values); break;
            default: api.glUniform4fv(location, 1, values); break;
        }
        return;
    }
    GLint ints[4];
    // Integer values arrive as floats too, so 3.0 becomes 3. All four are converted whatever N is,
    // so values must point to four readable floats.
    for (int i = 0; i < 4; ++i)
        ints[i] = (GLint)values[i];
    switch (N)
    {
        case 1: api.glUniform1iv(location, 1, ints); break;
        case 2: api.glUniform2iv(location, 1, ints); break;
        case 3: api.glUniform3iv(location, 1, ints); break;
        default: api.glUniform4iv(location, 1, ints); break;
    }
}
} // namespace

void CachedUniform1(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values) { CachedUniform<1>(cache, type, location, values); }
void CachedUniform2(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values) { CachedUniform<2>(cache, type, location, values); }
void CachedUniform3(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values) { CachedUniform<3>(cache, type, location, values); }
void CachedUniform4(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values) { CachedUniform<4>(cache, type, location, values); }

// Programs

GlslGpuProgramGLES::GlslGpuProgramGLES(ShaderGpuProgramType type, const dynamic_array<uint8_t>& code, CreateGpuProgramOutput& output)
    : GpuProgram(kProgramKind), m_Program(0), m_GeometryInput(0), m_PatchVertices(0)
{
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        m_Shaders[i] = 0;
        m_StagePresent[i] = false;
    }
    // Empty code leaves m_Program at 0, which makes ApplyGpuProgramGLES return at once, and does
    // not touch m_NotSupported.
    if (code.empty())
        return;
    // Set ahead of the work and cleared at the very end, so every early return below leaves the
    // program marked unsupported.
    m_NotSupported = true;
    const char* shaderName = output.shaderName != nullptr ? output.shaderName : "<unknown>";
    if (!Create(type, code, output.CreateChannelAssigns()))
    {
        printf_console("Note: Creation of internal variant of shader '%s' failed.\n", shaderName);
        return;
    }
    GpuProgramParameters& params = output.CreateParams();
    FillParams(m_Program, params, output.propertyNames);
    // Must follow FillParams, since the cache takes its size from the reflected locations.
    m_UniformCache.Create(params);
    if ((int)params.GetTextureParams().size() > GetGraphicsCaps().maxTexUnits)
    {
        printf_console("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n", shaderName);
        return;
    }
    m_NotSupported = false;
}

// GL objects are deleted while the API still exists. The cache is ordinary memory and is released
// in either case.
GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    if (gGL != nullptr)
    {
        for (uint32_t& shader : m_Shaders)
            if (shader != 0)
                gGL->DeleteShader(shader);
        if (m_Program != 0)
            gGL->DeleteProgram(m_Program);
    }
    m_UniformCache.Destroy();
}

namespace gles
{
// Each extraction takes the text left over by the previous one, so after the last call rest holds
// what lies outside all the stage blocks: the shared text placed in front of the stages. The two
// strings swap roles so that no call reads and writes the same one.
ProgramStageTexts SplitProgramStages(const char* code, size_t length)
{
    const OrvelStr source(code, length);
    OrvelStr rest, remainder;
    const OrvelStr vertexBlock = glsl::ExtractDefineBlock("VERTEX", source, &rest);
    const OrvelStr fragmentBlock = glsl::ExtractDefineBlock("FRAGMENT", rest, &remainder);
    const OrvelStr geometryBlock = glsl::ExtractDefineBlock("GEOMETRY", remainder, &rest);
    const OrvelStr domainBlock = glsl::ExtractDefineBlock("DOMAIN", rest, &remainder);
    const OrvelStr hullBlock = glsl::ExtractDefineBlock("HULL", remainder, &rest);
    const OrvelStr& common = rest;
    // Blocks under three characters hold nothing worth a stage and get no shared text.
    auto withCommon = [&common](const OrvelStr& block) { return block.size() >= 3 ? common + block : block; };
    const char* const kBlanks = " \n\t";
    ProgramStageTexts texts;
    // Vertex and fragment get the shared text even when their own block is empty. The optional
    // stages don't, otherwise shared text alone would make them look present.
    texts.vertex = Trim(common + vertexBlock, kBlanks);
    texts.fragment = Trim(common + fragmentBlock, kBlanks);
    texts.geometry = Trim(withCommon(geometryBlock), kBlanks);
    texts.hull = Trim(withCommon(hullBlock), kBlanks);
    texts.domain = Trim(withCommon(domainBlock), kBlanks);
    return texts;
}
} // namespace gles

// The size is passed along with the pointer, so the code bytes need no terminating zero.
bool GlslGpuProgramGLES::Create(ShaderGpuProgramType, const dynamic_array<uint8_t>& code, ChannelAssigns& channels)
{
    const gles::ProgramStageTexts t = gles::SplitProgramStages((const char*)code.data(), code.size());
    return CompileProgram(t.vertex, t.fragment, t.geometry, t.hull, t.domain, channels);
}

// Returns true once the program is linked and its stage data has been read. Shaders created before
// a failure stay in m_Shaders, where the destructor deletes them.
bool GlslGpuProgramGLES::CompileProgram(const OrvelStr& vertexText, const OrvelStr& fragmentText, const OrvelStr& geometry, const OrvelStr& hull,
                                        const OrvelStr& domain, ChannelAssigns& channels)
{
    ApiGLES& api = *gGL;
    const GraphicsCaps& caps = GetGraphicsCaps();
    OrvelStr vertex = vertexText, fragment = fragmentText;
    if (IsESLevel(caps.gles.level))
    {
        // A #version line must come first in the text, so it is prepended here, before
        // CompileFragmentShader inserts its precision line below the head. The fragment text then
        // starts with the version, followed by the precision.
        if (!vertex.empty() && vertex.find("#version") == OrvelStr::npos)
            vertex = "#version 100\n" + vertex;
        if (!fragment.empty() && fragment.find("#version") == OrvelStr::npos)
            fragment = "#version 100\n" + fragment;
    }
    if (!vertex.empty())
    {
        if (!caps.gles.hasVertexTextures && (vertex.find("texture2D") != OrvelStr::npos || vertex.find("tex2D") != OrvelStr::npos))
            ErrorString("GLES20: vprog textures are used, but not supported.\n");
        else
            m_Shaders[kShaderVertex] = api.CreateShader(gl::kVertexShaderStage, vertex.c_str());
    }
    if (!fragment.empty())
        m_Shaders[kShaderFragment] = CompileFragmentShader(fragment);
    if (!geometry.empty() && caps.gles.hasGeometryShader)
        m_Shaders[kShaderGeometry] = api.CreateShader(gl::kGeometryShaderStage, geometry.c_str());
    if (caps.gles.hasTessellationShader)
    {
        if (!hull.empty())
            m_Shaders[kShaderHull] = api.CreateShader(gl::kTessControlShaderStage, hull.c_str());
        if (!domain.empty())
            m_Shaders[kShaderDomain] = api.CreateShader(gl::kTessEvaluationShaderStage, domain.c_str());
    }
    bool compiled = true;
    // Does not stop at the first failure, so every created stage is checked before the method
    // gives up.
    for (uint32_t& shader : m_Shaders)
        if (shader != 0 && !api.CheckShader(shader))
            compiled = false;
    if (!compiled)
        return false;

    m_Program = api.CreateGraphicsProgram(m_Shaders[kShaderVertex], m_Shaders[kShaderHull], m_Shaders[kShaderDomain], m_Shaders[kShaderGeometry],
                                          m_Shaders[kShaderFragment]);
    // Stands between creation and linking because the locations bound here are applied by the
    // link.
    BindVProgAttrbutes(vertex, channels, m_Program);
    api.LinkProgram(m_Program);
    if (!api.CheckProgram(m_Program))
    {
        m_Program = 0;
        return false;
    }
    m_StagePresent[kShaderVertex] = m_StagePresent[kShaderFragment] = true;
    m_StagePresent[kShaderGeometry] = !geometry.empty();
    m_StagePresent[kShaderHull] = !hull.empty();
    m_StagePresent[kShaderDomain] = !domain.empty();
    if (m_StagePresent[kShaderHull])
    {
        // The vertex count from the control shader's output layout is known after linking.
        // UseProgram receives it each time the program is made current.
        GLint vertices = 0;
        api.glGetProgramiv(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        m_PatchVertices = vertices;
    }
    if (m_StagePresent[kShaderGeometry])
    {
        GLint input = 0;
        api.glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &input);
        // Translates GL's input type into the engine's primitive type. Types with adjacency, such
        // as GL_TRIANGLES_ADJACENCY, have no case and fall through to the error.
        switch (input)
        {
            case GL_POINTS: m_GeometryInput = kPrimitivePoints; break;
            case GL_LINES: m_GeometryInput = kPrimitiveLines; break;
            case GL_LINE_STRIP: m_GeometryInput = kPrimitiveLineStrip; break;
            case GL_TRIANGLES: m_GeometryInput = kPrimitiveTriangles; break;
            case GL_TRIANGLE_STRIP: m_GeometryInput = kPrimitiveTriangleStrip; break;
            default:
                ErrorString("GLSL shader program has a geometry shader with unsupported primitive input type");
                api.DeleteProgram(m_Program);
                // Zeroing the name keeps the destructor from deleting the program a second time
                // and stops later applies.
                m_Program = 0;
                return false;
        }
    }
    return true;
}

void GlslGpuProgramGLES::FillParams(uint32_t program, GpuProgramParameters& params, PropertyNamesSet* names)
{
    if (program == 0)
        return;
    // The program has to be current before reflection, which assigns texture units to its samplers
    // through glUniform1i.
    UseProgram(program, HasTessellation(), m_PatchVertices);
    FillParamsBaseGLES(program, params, names);
    if (GfxDevice* device = GetApiGfxDevicePtr())
        for (const GpuProgramParameters::ConstantBuffer& cb : params.GetConstantBuffers())
            device->SetConstantBufferInfo(cb.name, cb.size);
    // Comes last, after all parameters have been added.
    params.MakeReady();
}

void GlslGpuProgramGLES::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer)
{
    ApplyGpuProgramGLES(params, buffer);
}

namespace
{
// Reads through memcpy, so the position needs no alignment, and moves the caller's pointer 4 bytes
// on.
int32_t ReadInt(const uint8_t*& at)
{
    int32_t value;
    std::memcpy(&value, at, 4);
    at += 4;
    return value;
}
} // namespace

// The buffer holds, in order, the loose values, one list per constant buffer, the textures and the
// compute buffers. Value and compute buffer lists end with the index -1, while the texture part
// starts with a count. Nothing marks the size of an entry, so each one must be stepped over by
// exactly the length its parameter implies, or all later reads are misplaced.
void GlslGpuProgramGLES::ApplyGpuProgramGLES(const GpuProgramParameters& params, const uint8_t* buffer)
{
    if (m_Program == 0)
        return;
    UseProgram(m_Program, HasTessellation(), m_PatchVertices);
    // Without a buffer the program is just made current and its uniforms keep their earlier
    // values.
    if (buffer == nullptr)
        return;
    ApiGLES& api = *gGL;
    const uint8_t* at = buffer;
    const std::vector<GpuProgramParameters::ValueParameter>& values = params.GetValueParams();
    for (int32_t index = ReadInt(at); index != -1; index = ReadInt(at))
    {
        const GpuProgramParameters::ValueParameter& p = values[index];
        float data[16];
        if (!p.isMatrix && p.arraySize == 1)
        {
            // A vector takes 16 bytes whatever its column count, so with its index an entry is 20
            // bytes. A matrix entry is 68.
            std::memcpy(data, at, 16);
            at += 16;
            const ShaderParamType type = (ShaderParamType)p.type;
            switch (p.colCount)
            {
                case 1: CachedUniform1(m_UniformCache, type, p.index, data); break;
                case 2: CachedUniform2(m_UniformCache, type, p.index, data); break;
                case 3: CachedUniform3(m_UniformCache, type, p.index, data); break;
                case 4: CachedUniform4(m_UniformCache, type, p.index, data); break;
                default: break;
            }
            continue;
        }
        std::memcpy(data, at, 64);
        at += 64;
        if (p.rowCount == 3 && p.colCount == 3)
        {
            // A 3x3 matrix also travels as 16 floats, and its 3x3 part is taken out here because
            // glUniformMatrix3fv expects 9 packed floats.
            const Matrix3x3f upper(*reinterpret_cast<const Matrix4x4f*>(data));
            api.glUniformMatrix3fv(p.index, 1, GL_FALSE, upper.GetPtr());
        }
        else
            api.glUniformMatrix4fv(p.index, 1, GL_FALSE, data);
    }
    // The lists of the constant buffers follow: their values go into the blocks.
    const std::vector<GpuProgramParameters::ConstantBuffer>& buffers = params.GetConstantBuffers();
    for (size_t cb = 0; cb < buffers.size(); ++cb)
    {
        // Without device state the block is -1. The loop below still runs, skipping the writes but
        // moving past the values so that the texture part is found.
        const int block = g_DeviceStateGLES != nullptr ? g_DeviceStateGLES->constantBuffers.FindAndBindCB(buffers[cb].name, buffers[cb].bindIndex, buffers[cb].size) : -1;
        for (int32_t index = ReadInt(at); index != -1; index = ReadInt(at))
        {
            const GpuProgramParameters::ValueParameter& p = buffers[cb].valueParams[index];
            const bool large = p.isMatrix || p.arraySize > 1;
            // p.index is a byte offset inside the block here. A three-component vector writes 12
            // bytes and a 3x3 matrix 48, since each matrix column occupies 16 bytes, while the
            // buffer position moves on by 16 or 64.
            if (block >= 0)
                g_DeviceStateGLES->constantBuffers.SetCBConstant(block, p.index, at, large ? 16 * p.colCount : 4 * p.colCount);
            at += large ? 64 : 16;
        }
    }
    if (GfxDevice* device = GetApiGfxDevicePtr())
        at = SetTextureParametersOnGfxDevice(at, *device, kShaderFragment, params);
    else
    {
        const uint32_t count = (uint32_t)ReadInt(at);
        // Steps over the textures when no device can take them: a count of 3 means 36 bytes after
        // the count itself.
        at += 12 * (size_t)count;
    }
    // The program's compute buffers, at their parameters' bindings with their counters.
    GfxDevice* device = GetApiGfxDevicePtr();
    // The cast to GfxDeviceGLES below is valid for this renderer alone, so other devices skip the
    // binding.
    const bool glDevice = device != nullptr && device->GetRenderer() == kGfxRendererOpenGLCore;
    const std::vector<GpuProgramParameters::BufferParameter>& bufferParams = params.GetBufferParams();
    for (int32_t index = ReadInt(at); index != -1; index = ReadInt(at))
    {
        const ComputeBufferID buffer = (ComputeBufferID)ReadInt(at);
        // The test comes after both integers of the entry have been read, so a skipped entry
        // doesn't disturb the position of the next. An id of 0 leaves the binding as it was.
        if (buffer == 0 || !glDevice || index < 0 || (size_t)index >= bufferParams.size())
            continue;
        const GpuProgramParameters::BufferParameter& b = bufferParams[(size_t)index];
        static_cast<GfxDeviceGLES*>(device)->SetComputeBuffer(buffer, b.index, ComputeBufferCounter{b.counterIndex, b.counterOffset}, false, false,
                                                              false);
    }
}
