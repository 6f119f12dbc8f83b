/*
 * Turns one GLSL source into a linked program for the legacy device and replays packed parameter
 * buffers into its uniforms. Construction runs in a fixed order: compile and link, reflect the
 * active uniforms into parameters, size the uniform cache from those parameters, then map the
 * vertex attributes to channels. A build failure marks the program as not supported. When values
 * are applied, the reflected parameter list decodes the buffer, and the cache, indexed by uniform
 * location, drops values the program already holds.
 */
#include "Runtime/GfxDevice/opengl/GlslGpuProgramGL.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/GfxDevice/opengl/GlslSourceGL.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
constexpr uint32_t kQuietNaNBitsGlslGL = 0x7FC00000u;
constexpr int kMaxArraySizeGlslGL = 99;

// This table and the next run in parallel, and the shared index is also the vertex component
// number. Entry 4 pairs "TexCoord" with gl_MultiTexCoord0 and yields component 4, so an entry
// cannot move in one table alone.
const char* const kOrvelAttributesGlslGL[12] = {"Vertex", "Color", "Normal", "", "TexCoord", "TexCoord1",
                                                "TexCoord2", "TexCoord3", "TexCoord4", "TexCoord5", "TexCoord6", "TexCoord7"};
const char* const kFixedAttributesGlslGL[12] = {"gl_Vertex", "gl_Color", "gl_Normal", "gl__unused__",
                                                "gl_MultiTexCoord0", "gl_MultiTexCoord1", "gl_MultiTexCoord2",
                                                "gl_MultiTexCoord3", "gl_MultiTexCoord4", "gl_MultiTexCoord5",
                                                "gl_MultiTexCoord6", "gl_MultiTexCoord7"};

// Does not look at the compile status; Create reads it through CheckErrorsGlslGL once linking has
// been requested too.
GLhandleARB CompileShaderGlslGL(GLenum type, const std::string& source)
{
    GLhandleARB shader = glCreateShaderObjectARB(type);
    const GLcharARB* text = source.c_str();
    glShaderSourceARB(shader, 1, &text, nullptr);
    glCompileShaderARB(shader);
    return shader;
}

/// True (and the object deleted, the handle zeroed) when the status is not 1.
bool CheckErrorsGlslGL(GLhandleARB& object, GLenum statusName, const char* format, int stage)
{
    GLint status = 0;
    glGetObjectParameterivARB(object, statusName, &status);
    if (status == 1)
        return false;
    GLint length = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length > 0)
    {
        // The extra byte guarantees a terminator whatever the driver writes, and the text is then
        // cut at its first zero.
        std::string log((size_t)length + 1, '\0');
        glGetInfoLogARB(object, length, nullptr, &log[0]);
        log.resize(std::strlen(log.c_str()));
        // The 128 spare bytes hold the format's own text and its numbers. A longer format would be
        // truncated by snprintf, not overrun the buffer.
        std::vector<char> message(log.size() + 128);
        // A stage above 0 needs a format with two integers before the log, stage 0 one with the
        // handle alone; format and stage must be changed together.
        if (stage > 0)
            std::snprintf(message.data(), message.size(), format, stage, (int)object, log.c_str());
        else
            std::snprintf(message.data(), message.size(), format, (int)object, log.c_str());
        DebugStringToFile(message.data(), 0, __FILE__, __LINE__, kLogModeWarning);
    }
    glDeleteObjectARB(object);
    object = 0;
    return true;
}

// For a "gl_" name the component is set here as well, to the table index or to -1 when unknown.
// For other names it is left untouched, and FillChannels derives it from the attribute location.
int ShaderChannelGlslGL(const char* name, int* component)
{
    if (std::strncmp(name, "gl_", 3) == 0)
    {
        for (int i = 0; i < 12; ++i)
            if (std::strncmp(name, kFixedAttributesGlslGL[i], std::strlen(kFixedAttributesGlslGL[i])) == 0)
            {
                *component = i;
                return GetShaderChannelFromName(OrvelStr(kOrvelAttributesGlslGL[i]));
            }
        DebugStringToFile((std::string("Unrecognized vertex attribute: ") + name).c_str(), 0, __FILE__, __LINE__,
                          kLogModeWarning);
        *component = -1;
        return -1;
    }
    return GetShaderChannelFromName(OrvelStr(name));
}

/// Array element i becomes the parameter named the array's name followed by i.
template<class AddFunction>
void AddSizedParamGlslGL(GLhandleARB program, int location, int size, char* name, size_t nameEnd, AddFunction add)
{
    // A plain uniform or a one-element array keeps the location and name the caller prepared.
    if (size < 2)
    {
        add(location, name);
        return;
    }
    // With "foo" and size 3, the pass for i = 1 looks up "foo[1]" and registers "foo1". Each
    // element is asked for its own location, and one the driver does not expose answers -1 and
    // gets no parameter.
    for (int i = 0; i < size; ++i)
    {
        name[nameEnd] = '\0';
        char element[1100];
        std::snprintf(element, sizeof(element), "%s[%d]", name, i);
        // Sizes are capped at 99 elements: three digits always fit.
        std::snprintf(name + nameEnd, 4, "%u", static_cast<unsigned>(i) % 1000u);
        const GLint elementLocation = glGetUniformLocationARB(program, element);
        if (elementLocation != -1)
            add(elementLocation, name);
    }
}
} // namespace

// Grows the table and never shrinks it, so values already remembered stay valid. Built-in matrices
// are counted too, because GLSetShaderMatrixConstant uses the same cache.
void UniformCacheGL::Resize(const GpuProgramParameters& parameters)
{
    int highest = -1;
    for (const GpuProgramParameters::ValueParameter& param : parameters.GetValueParams())
        highest = std::max(highest, param.index);
    const BuiltinShaderParamIndices& builtins = parameters.GetBuiltinParams();
    for (const BuiltinShaderParamIndices::MatrixParamData& matrix : builtins.mat)
        highest = std::max(highest, (int)matrix.gpuIndex);
    // The 16 leaves room for a matrix at the highest location: with highest 5 there are 36
    // entries, and that matrix fills 20 to 35. With no parameters, -1 still gives 12.
    const size_t size = (size_t)(highest * 4 + 16);
    if (size > m_Values.size())
        m_Values.resize(size, kQuietNaNBitsGlslGL);
}

bool UniformCacheGL::Update(int location, const float* values, int count)
{
    const size_t start = (size_t)location * 4;
    // A location outside the table counts as changed: its value is sent each time and not
    // remembered.
    if (location < 0 || start + (size_t)count > m_Values.size())
        return true;
    // Comparing bytes rather than floats lets a repeated NaN match itself, while -0.0 after 0.0
    // counts as a change and is sent.
    if (std::memcmp(&m_Values[start], values, (size_t)count * 4) == 0)
        return false;
    std::memcpy(&m_Values[start], values, (size_t)count * 4);
    return true;
}

// Empty code leaves an object without GL handles, parameters or channels. The cache can be sized
// only after FillParams, since it reads the locations gathered there.
GlslGpuProgram::GlslGpuProgram(ShaderGpuProgramType, const dynamic_array<uint8_t>& code, CreateGpuProgramOutput& output)
    : GpuProgram(kStageVertexAndFragment)
{
    m_SecondKind = 2;
    if (code.empty())
        return;
    if (!Create(reinterpret_cast<const char*>(code.data()), code.size()))
    {
        SetNotSupported(true);
        return;
    }
    GpuProgramParameters& parameters = output.CreateParams();
    FillParams(parameters, output.propertyNames);
    m_Cache.Resize(parameters);
    FillChannels(output.CreateChannelAssigns());
    // Each sampler was given its own texture unit, so more samplers than image units cannot be
    // served, even though the program linked.
    if ((int)parameters.GetTextureParams().size() > GetGraphicsCaps().maxTexImageUnits)
        SetNotSupported(true);
}

// Handles that failed their status check are already zero. GL keeps a deleted shader alive while
// it is attached, so the shaders may go before the program.
GlslGpuProgram::~GlslGpuProgram()
{
    if (m_VertexShader != 0)
        glDeleteObjectARB(m_VertexShader);
    if (m_FragmentShader != 0)
        glDeleteObjectARB(m_FragmentShader);
    if (m_Program != 0)
        glDeleteObjectARB(m_Program);
}

// Compiles both stages, links, and only then reads the statuses. The first failure is logged and
// stops further checks; the handles that remain are still stored, so the destructor frees them.
bool GlslGpuProgram::Create(const char* code, size_t size)
{
    const GlslStageSourcesGL sources = PrepareGlslStageSourcesGL(code, size);
    GLhandleARB vertex = CompileShaderGlslGL(GL_VERTEX_SHADER_ARB, sources.vertex);
    GLhandleARB fragment = CompileShaderGlslGL(GL_FRAGMENT_SHADER_ARB, sources.fragment);
    GLhandleARB program = glCreateProgramObjectARB();
    glAttachObjectARB(program, vertex);
    glAttachObjectARB(program, fragment);
    glLinkProgramARB(program);
    bool failed = CheckErrorsGlslGL(vertex, GL_OBJECT_COMPILE_STATUS_ARB, "GLSL shader load error (stage %i shader %i):\n%s\n", 1);
    if (!failed)
        failed = CheckErrorsGlslGL(fragment, GL_OBJECT_COMPILE_STATUS_ARB,
                                   "GLSL shader load error (stage %i shader %i):\n%s\n", 2);
    if (!failed)
        failed = CheckErrorsGlslGL(program, GL_OBJECT_LINK_STATUS_ARB, "GLSL program load error (program %i):\n%s\n", 0);
    m_VertexShader = vertex;
    m_FragmentShader = fragment;
    m_Program = program;
    return !failed;
}

void GlslGpuProgram::FillParams(GpuProgramParameters& parameters, PropertyNamesSet* names)
{
    if (m_Program == 0)
        return;
    // The sampler assignments below act on the program in use, so this one must be bound first.
    // That bypasses the device's record of the active shader, which is why the record is
    // invalidated when the OpenGL device is running.
    glUseProgramObjectARB(m_Program);
    if (GfxDevice* device = GetApiGfxDevicePtr())
        if (device->GetRenderer() == kGfxRendererOpenGL)
            InvalidateActiveShaderStateGL();
    GLint count = 0;
    glGetObjectParameterivARB(m_Program, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &count);
    for (GLint u = 0; u < count; ++u)
    {
        char name[1024] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        // Eight bytes of the buffer are held back so that an element number can later be appended
        // to the longest name.
        glGetActiveUniformARB(m_Program, (GLuint)u, sizeof(name) - 8, &length, &size, &type, name);
        // Built-in uniforms belong to GL and are not exposed as parameters.
        if (std::strncmp(name, "gl_", 3) == 0)
            continue;
        const GLint location = glGetUniformLocationARB(m_Program, name);
        size_t nameEnd = (size_t)length;
        bool endsInIndex0 = false;
        if (IsShaderParameterArray(name, (size_t)length, size, &endsInIndex0))
        {
            if (size > kMaxArraySizeGlslGL)
            {
                DebugStringToFile("GLSL: array sizes larger than 99 not supported", 0, __FILE__, __LINE__, kLogModeWarning);
                size = kMaxArraySizeGlslGL;
            }
            if (endsInIndex0)
            {
                // Replaces the "[0]" ending: "foo[0]" has length 6, so nameEnd becomes 3 and the
                // name "foo0". AddSizedParamGlslGL cuts at nameEnd again before it numbers the
                // elements.
                nameEnd = (size_t)length - 3;
                name[nameEnd] = '0';
                name[nameEnd + 1] = '\0';
            }
        }
        int paramType = kShaderParamFloat, dimension = 0, textureDimension = 0;
        bool matrix = false;
        switch (type)
        {
            case GL_FLOAT: dimension = 1; break;
            case GL_FLOAT_VEC2: dimension = 2; break;
            case GL_FLOAT_VEC3: dimension = 3; break;
            case GL_FLOAT_VEC4: dimension = 4; break;
            case GL_INT: paramType = kShaderParamInt; dimension = 1; break;
            case GL_INT_VEC2: paramType = kShaderParamInt; dimension = 2; break;
            case GL_INT_VEC3: paramType = kShaderParamInt; dimension = 3; break;
            case GL_INT_VEC4: paramType = kShaderParamInt; dimension = 4; break;
            case GL_BOOL: paramType = kShaderParamBool; dimension = 1; break;
            case GL_BOOL_VEC2: paramType = kShaderParamBool; dimension = 2; break;
            case GL_BOOL_VEC3: paramType = kShaderParamBool; dimension = 3; break;
            case GL_BOOL_VEC4: paramType = kShaderParamBool; dimension = 4; break;
            case GL_FLOAT_MAT4: matrix = true; break;
            case GL_SAMPLER_2D:
            case GL_SAMPLER_2D_SHADOW:
            case GL_SAMPLER_2D_RECT_ARB: textureDimension = 2; break;
            case GL_SAMPLER_3D: textureDimension = 3; break;
            case GL_SAMPLER_CUBE: textureDimension = 4; break;
            // Types not listed leave both dimensions at 0 and matrix false, so the uniform gets no
            // parameter.
            default: break;
        }
        if (dimension > 0)
            AddSizedParamGlslGL(m_Program, location, size, name, nameEnd, [&](int at, const char* paramName) {
                parameters.AddVectorParam(at, paramType, dimension, paramName, -1, names);
            });
        else if (matrix)
            AddSizedParamGlslGL(m_Program, location, size, name, nameEnd, [&](int at, const char* paramName) {
                parameters.AddMatrixParam(at, kShaderParamFloat, paramName, 4, 4, -1, names);
            });
        else if (textureDimension > 0)
        {
            // Units are handed out in reflection order, 0 for the first sampler, 1 for the next.
            // The unit is written into the program once, here, and the parameter records the unit
            // instead of the uniform location.
            const int unit = (int)parameters.GetTextureParams().size();
            glUniform1iARB(location, unit);
            parameters.AddTextureParam(unit, -1, name, textureDimension, names);
        }
    }
}

void GlslGpuProgram::FillChannels(ChannelAssigns& channels)
{
    if (m_Program == 0)
        return;
    GLint count = 0;
    glGetObjectParameterivARB(m_Program, GL_OBJECT_ACTIVE_ATTRIBUTES_ARB, &count);
    for (GLint a = 0; a < count; ++a)
    {
        char name[1024] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttribARB(m_Program, (GLuint)a, sizeof(name) - 1, &length, &size, &type, name);
        int component = -1;
        const int channel = ShaderChannelGlslGL(name, &component);
        // A generic attribute's component follows from the location the linker chose: location 2
        // becomes kVertexCompAttrib0 + 2. Built-in names keep the component set by the lookup.
        if (std::strncmp(name, "gl_", 3) != 0)
            component = glGetAttribLocationARB(m_Program, name) + kVertexCompAttrib0;
        if (channel != -1 && component >= 0 && component < kVertexCompCount)
            channels.Bind((ShaderChannel)channel, (VertexComponent)component);
    }
}

// Expects this program to be in use, as the uniform calls address the bound program. The buffer is
// a run of records, each a 4-byte index into the value parameters plus its data, closed by an
// index of all ones. One float and one matrix take 4 + 16 + 4 + 64 + 4 = 92 bytes, and the texture
// parameters start right after.
void GlslGpuProgram::ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* buffer)
{
    if (buffer == nullptr)
        return;
    const std::vector<GpuProgramParameters::ValueParameter>& values = parameters.GetValueParams();
    const bool cached = !GetGraphicsCaps().gl.disableUniformCache;
    for (;;)
    {
        uint32_t index;
        // Copied out with memcpy, so the buffer needs no particular alignment.
        std::memcpy(&index, buffer, 4);
        buffer += 4;
        if (index == ~0u)
            break;
        if (index >= values.size())
            return; // a buffer that does not belong to these parameters
        const GpuProgramParameters::ValueParameter& param = values[index];
        float data[16];
        if (param.rowCount != 1 || param.isMatrix)
        {
            std::memcpy(data, buffer, 64);
            buffer += 64;
            if (!cached || m_Cache.Update(param.index, data, 16))
                glUniformMatrix4fvARB(param.index, 1, GL_FALSE, data);
            continue;
        }
        // Vectors occupy 16 bytes whatever their width, so the cursor must advance by 16 even when
        // only one component is used or the record is skipped.
        std::memcpy(data, buffer, 16);
        buffer += 16;
        const int n = param.colCount;
        if (n < 1 || n > 4)
            continue;
        // Only the n components in use are compared, and in their float form, before any
        // conversion to integers.
        if (cached && !m_Cache.Update(param.index, data, n))
            continue;
        if (param.type == kShaderParamInt)
        {
            const GLint ints[4] = {(GLint)data[0], (GLint)data[1], (GLint)data[2], (GLint)data[3]};
            switch (n)
            {
                case 1: glUniform1ivARB(param.index, 1, ints); break;
                case 2: glUniform2ivARB(param.index, 1, ints); break;
                case 3: glUniform3ivARB(param.index, 1, ints); break;
                default: glUniform4ivARB(param.index, 1, ints); break;
            }
            continue;
        }
        // Bool uniforms take this path as well; GL turns a nonzero float into true.
        switch (n)
        {
            case 1: glUniform1fvARB(param.index, 1, data); break;
            case 2: glUniform2fvARB(param.index, 1, data); break;
            case 3: glUniform3fvARB(param.index, 1, data); break;
            default: glUniform4fvARB(param.index, 1, data); break;
        }
    }
    if (GfxDevice* device = GetApiGfxDevicePtr())
        SetTextureParametersOnGfxDevice(buffer, *device, kShaderFragment, parameters);
}

// The cache must belong to the program in use, otherwise a needed upload could be skipped. Without
// a cache, or with caching disabled in the capabilities, the matrix is sent each time.
void GLSetShaderMatrixConstant(int location, const Matrix4x4f& matrix, UniformCacheGL* cache)
{
    if (cache != nullptr && !GetGraphicsCaps().gl.disableUniformCache && !cache->Update(location, matrix.GetPtr(), 16))
        return;
    glUniformMatrix4fvARB(location, 1, GL_FALSE, matrix.GetPtr());
}
