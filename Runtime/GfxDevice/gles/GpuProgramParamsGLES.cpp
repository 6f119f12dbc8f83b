// Reflection of a linked GLSL program into the parameter layout the engine
// prepares values for: uniforms, uniform blocks, samplers, images, storage
// blocks and their atomic counters.

#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/GpuProgramsGLES.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

namespace
{
struct NameRemap
{
    const char* glsl;
    const char* property;
};
const NameRemap kNameRemap[22] = {
    {"gl_ProjectionMatrix", "glstate_matrix_projection"},
    {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
    {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
    {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
    {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
    {"_glesLightSource[0].diffuse", "orvel_LightColor0"},
    {"_glesLightSource[1].diffuse", "orvel_LightColor1"},
    {"_glesLightSource[2].diffuse", "orvel_LightColor2"},
    {"_glesLightSource[3].diffuse", "orvel_LightColor3"},
    {"_glesLightSource[0].position", "orvel_LightPosition0"},
    {"_glesLightSource[1].position", "orvel_LightPosition1"},
    {"_glesLightSource[2].position", "orvel_LightPosition2"},
    {"_glesLightSource[3].position", "orvel_LightPosition3"},
    {"_glesLightSource[0].spotDirection", "orvel_SpotDirection0"},
    {"_glesLightSource[1].spotDirection", "orvel_SpotDirection1"},
    {"_glesLightSource[2].spotDirection", "orvel_SpotDirection2"},
    {"_glesLightSource[3].spotDirection", "orvel_SpotDirection3"},
    {"_glesLightSource[0].atten", "orvel_LightAtten0"},
    {"_glesLightSource[1].atten", "orvel_LightAtten1"},
    {"_glesLightSource[2].atten", "orvel_LightAtten2"},
    {"_glesLightSource[3].atten", "orvel_LightAtten3"},
    {"_glesLightModel.ambient", "glstate_lightmodel_ambient"},
};
// Stripped from the front of a uniform name rather than looked up in the table:
// hlslcc_zcmp_ShadowMap gives _ShadowMap, so a comparison sampler is registered under the plain
// texture property.
const char kDepthComparePrefix[] = "hlslcc_zcmp";
// Upper limit on the elements registered for one uniform array. A longer array is reported and
// cut, so its elements from index 99 on get no parameter.
const int kMaxArraySize = 99;
const int kNameBufferSize = 1024;

// Keeps a counter found among the uniforms until the storage blocks are listed, because the two
// are joined by name. name is the property index of the uniform name without its _counter suffix,
// binding is a buffer binding point or -1, and offset is the byte position inside that buffer.
struct AtomicCounterEntry
{
    int32_t name;
    int32_t binding;
    int32_t offset;
};

/// base + the element number, written into buffer after the base.
void ElementName(char* buffer, int baseLength, int element, bool brackets)
{
    // baseLength must stay below kNameBufferSize, since the room left is a subtraction cast to
    // size_t. A second call with the same baseLength overwrites the first suffix, which is how the
    // callers turn _Colors[2] into _Colors2 in one buffer.
    std::snprintf(buffer + baseLength, (size_t)(kNameBufferSize - baseLength), brackets ? "[%d]" : "%d", element);
}

// Registers one vector uniform or, for an array, an entry for the base name followed by one entry
// per element. location is a GL uniform location outside a block and a byte offset inside one, in
// which case cbIndex names the block.
void AddSizedVectorParamGLES(GpuProgramParameters& params, ShaderParamType type, uint32_t program, int columns, int location, int arraySize,
                             int cbIndex, const char* propertyName, char* name, int baseLength, PropertyNamesSet* names)
{
    // A single value is registered under propertyName, which may be remapped. The array path
    // ignores propertyName and builds its names from the GLSL name.
    if (arraySize <= 1)
    {
        params.AddVectorParam(location, type, columns, propertyName, cbIndex, names);
        return;
    }
    ApiGLES& api = *gGL;
    // Cuts the caller's buffer in place, which drops a trailing [0], so the caller can't rely on
    // the full name afterwards. base is a copy and stays valid while the element names are built.
    name[baseLength] = 0;
    const OrvelStr base(name);
    const int baseLocation = api.glGetUniformLocation(program, base.c_str());
    params.AddVectorParam(baseLocation != -1 ? baseLocation : location, type, 0, base.c_str(), cbIndex, names);
    for (int i = 0; i < arraySize; ++i)
    {
        char element[kNameBufferSize];
        std::memcpy(element, base.c_str(), base.size() + 1);
        int elementLocation;
        // Outside a block each element is asked for by its GLSL name. A block member has no
        // location, so its elements are placed 16 bytes apart, the std140 stride for arrays of
        // scalars and vectors: with offset 32, element 3 lands at 80.
        if (baseLocation != -1)
        {
            ElementName(element, (int)base.size(), i, true);
            elementLocation = api.glGetUniformLocation(program, element);
        }
        else
            elementLocation = location + 16 * i;
        ElementName(element, (int)base.size(), i, false);
        params.AddVectorParam(elementLocation, type, columns, element, cbIndex, names);
    }
}

// The matrix counterpart registers elements without an entry for the base name. Names are cut and
// rebuilt as in the vector version, so name is modified here too when arraySize is 2 or more.
void AddSizedMatrixParamGLES(GpuProgramParameters& params, uint32_t program, int rows, int columns, int location, int arraySize, int cbIndex,
                             const char* propertyName, char* name, int baseLength, PropertyNamesSet* names)
{
    if (arraySize < 2)
    {
        // The per-instance matrices are uploaded by the device itself: they only note where they go.
        const GpuProgramParameters::ConstantBuffer* cb = cbIndex >= 0 && (size_t)cbIndex < params.GetConstantBuffers().size()
                                                          ? &params.GetConstantBuffers()[(size_t)cbIndex] : nullptr;
        // Packs the block's size and the low 16 bits of its name index into one integer, with 0
        // for a matrix outside a block. A size of 256 and a name index of 0x12345 give 0x01002345.
        const int cbKey = cb != nullptr ? (int)(((uint32_t)cb->size << 16) | ((uint32_t)cb->name & 0xFFFFu)) : 0;
        if (params.GetBuiltinParams().CheckMatrixParam(propertyName, location, rows, columns, cbKey))
            return;
        params.AddMatrixParam(location, kShaderParamFloat, propertyName, rows, columns, cbIndex, names);
        return;
    }
    ApiGLES& api = *gGL;
    name[baseLength] = 0;
    const OrvelStr base(name);
    for (int i = 0; i < arraySize; ++i)
    {
        char element[kNameBufferSize];
        std::memcpy(element, base.c_str(), base.size() + 1);
        ElementName(element, (int)base.size(), i, true);
        // Matrices inside a block have no location by name: they take the block offset per 64 bytes.
        int elementLocation = api.glGetUniformLocation(program, element);
        // The offset is used when the lookup fails and the matrix belongs to a block: with offset
        // 128, element 2 goes to 256. Outside a block a failed lookup leaves -1 as the location.
        if (elementLocation == -1 && cbIndex >= 0)
            elementLocation = location + 64 * i;
        ElementName(element, (int)base.size(), i, false);
        params.AddMatrixParam(elementLocation, kShaderParamFloat, element, rows, columns, cbIndex, names);
    }
}

// Leaves both outputs untouched when it returns false, so they may be read just after a true
// result. Matrices, samplers, images and atomic counters are not in the table, which lets the
// later branches of FillParamsBaseGLES handle them.
bool VectorType(GLenum type, ShaderParamType& paramType, int& columns)
{
    static const struct
    {
        GLenum gl;
        ShaderParamType type;
        int columns;
    } kTypes[] = {
        {GL_FLOAT, kShaderParamFloat, 1}, {GL_FLOAT_VEC2, kShaderParamFloat, 2}, {GL_FLOAT_VEC3, kShaderParamFloat, 3}, {GL_FLOAT_VEC4, kShaderParamFloat, 4},
        {GL_INT, kShaderParamInt, 1}, {GL_INT_VEC2, kShaderParamInt, 2}, {GL_INT_VEC3, kShaderParamInt, 3}, {GL_INT_VEC4, kShaderParamInt, 4},
        {GL_BOOL, kShaderParamBool, 1}, {GL_BOOL_VEC2, kShaderParamBool, 2}, {GL_BOOL_VEC3, kShaderParamBool, 3}, {GL_BOOL_VEC4, kShaderParamBool, 4},
        {GL_UNSIGNED_INT, (ShaderParamType)5, 1}, {GL_UNSIGNED_INT_VEC2, (ShaderParamType)5, 2},
        {GL_UNSIGNED_INT_VEC3, (ShaderParamType)5, 3}, {GL_UNSIGNED_INT_VEC4, (ShaderParamType)5, 4},
    };
    for (const auto& t : kTypes)
        if (t.gl == type)
        {
            paramType = t.type;
            columns = t.columns;
            return true;
        }
    return false;
}

// Covers float, signed and unsigned images in 2D, 3D, cube and 2D array form. Other image types,
// such as buffer images, return false and get no image parameter.
bool IsImageType(GLenum type)
{
    switch (type)
    {
        case GL_IMAGE_2D: case GL_IMAGE_3D: case GL_IMAGE_CUBE: case GL_IMAGE_2D_ARRAY:
        case GL_INT_IMAGE_2D: case GL_INT_IMAGE_3D: case GL_INT_IMAGE_CUBE: case GL_INT_IMAGE_2D_ARRAY:
        case GL_UNSIGNED_INT_IMAGE_2D: case GL_UNSIGNED_INT_IMAGE_3D: case GL_UNSIGNED_INT_IMAGE_CUBE: case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
            return true;
        default:
            return false;
    }
}
} // namespace

// Null means that the name needs no change and the caller keeps the original. A prefix match
// returns a pointer into name itself, so that result lives no longer than the caller's string;
// table results are literals.
const char* GetGLSLPropertyNameRemapGLES(const char* name)
{
    for (const NameRemap& r : kNameRemap)
        if (std::strcmp(r.glsl, name) == 0)
            return r.property;
    // sizeof counts the terminating zero, hence the subtraction, which leaves 11 characters to
    // compare and skip.
    const size_t prefix = sizeof(kDepthComparePrefix) - 1;
    if (std::strncmp(name, kDepthComparePrefix, prefix) == 0)
        return name + prefix;
    return nullptr;
}

// Expects a linked program that is already current, because the sampler units are written with
// glUniform1i. Blocks and counter buffers are collected first since the uniform loop refers to
// them by index, and storage blocks come last since they need the counters found in that loop.
void FillParamsBaseGLES(uint32_t program, GpuProgramParameters& params, PropertyNamesSet* names)
{
    ApiGLES& api = *gGL;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool uniformBuffers = caps.gles.hasUniformBuffer;
    const bool compute = caps.hasComputeShaders;
    char name[kNameBufferSize];

    if (uniformBuffers)
    {
        GLint count = 0;
        api.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &count);
        std::vector<GpuProgramParameters::ConstantBuffer>& buffers = params.GetConstantBuffers();
        buffers.clear();
        // One entry is pushed per active block in GL order, so the block index GL reports for a
        // uniform can be used directly as an index into this vector.
        buffers.reserve((size_t)count);
        for (GLint i = 0; i < count; ++i)
        {
            GLsizei length = 0;
            name[0] = 0;
            api.glGetActiveUniformBlockName(program, (GLuint)i, kNameBufferSize, &length, name);
            GLint size = 0;
            api.glGetActiveUniformBlockiv(program, (GLuint)i, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            GpuProgramParameters::ConstantBuffer cb;
            cb.name = Lumora::FastPropertyName(name).index;
            cb.size = size;
            cb.bindIndex = i;
            buffers.push_back(cb);
            // Block i is tied to binding point i, the same number stored in bindIndex. Changing
            // one without the other would make the device bind the buffer where the program does
            // not read it.
            api.glUniformBlockBinding(program, (GLuint)i, (GLuint)i);
        }
    }

    std::vector<int32_t>& counterBuffers = params.GetAtomicCounterBuffers();
    if (compute)
    {
        GLint count = 0;
        api.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
        counterBuffers.clear();
        counterBuffers.reserve((size_t)count);
        // Keeps GL's order, so an atomic counter buffer index found on a uniform selects its
        // binding point here.
        for (GLint i = 0; i < count; ++i)
        {
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = 0;
            api.glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, (GLuint)i, 1, &property, 1, nullptr, &binding);
            counterBuffers.push_back(binding);
        }
    }

    std::vector<AtomicCounterEntry> counters;
    GLint uniformCount = 0;
    api.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniformCount);
    for (GLint u = 0; u < uniformCount; ++u)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        name[0] = 0;
        api.glGetActiveUniform(program, (GLuint)u, kNameBufferSize, &length, &size, &type, name);
        // The length is measured from the text itself, so the cut positions derived from it agree
        // with the content of name.
        length = (GLsizei)std::strlen(name);
        if (std::strncmp(name, "gl_", 3) == 0)
            continue;
        const char* remapped = GetGLSLPropertyNameRemapGLES(name);
        const OrvelStr glName(name);
        const OrvelStr propertyName(remapped != nullptr ? remapped : name);

        // GL knows the uniform by its own name, so the lookup uses glName and never the remapped
        // property name.
        int location = api.glGetUniformLocation(program, glName.c_str());
        int cbIndex = -1;
        // Members of uniform blocks and atomic counters have no location. For them location takes
        // the byte offset instead, and cbIndex says which buffer the offset refers to.
        if (location == -1 && uniformBuffers)
        {
            const GLuint index = (GLuint)u;
            GLint offset = -1, block = -1;
            api.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
            api.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
            location = offset;
            cbIndex = block;
            // A negative block index can mean an atomic counter, so the index of its counter
            // buffer is asked for next. From here on cbIndex may refer to counterBuffers instead
            // of the constant buffers, depending on type.
            if (cbIndex < 0 && compute)
            {
                const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                api.glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &cbIndex);
            }
        }

        bool endsWithZero = false;
        int arraySize = size;
        int baseLength = length;
        if (IsShaderParameterArray(name, (size_t)length, size, &endsWithZero))
        {
            if (arraySize > kMaxArraySize)
            {
                ErrorString("GLSL: array sizes larger than 99 not supported");
                arraySize = kMaxArraySize;
            }
            // Removes the three characters of [0]: _Weights[0] has length 11, and the base name
            // _Weights ends at 8.
            if (endsWithZero)
                baseLength = length - 3;
        }

        ShaderParamType paramType;
        int columns;
        // Atomic counters live in their own buffers, not in uniform blocks.
        const int valueCB = type == GL_UNSIGNED_INT_ATOMIC_COUNTER ? -1 : cbIndex;
        if (VectorType(type, paramType, columns))
            AddSizedVectorParamGLES(params, paramType, program, columns, location, arraySize, valueCB, propertyName.c_str(), name, baseLength, names);
        else if (type == GL_FLOAT_MAT3 || type == GL_FLOAT_MAT4)
        {
            const int n = type == GL_FLOAT_MAT3 ? 3 : 4;
            AddSizedMatrixParamGLES(params, program, n, n, location, arraySize, valueCB, propertyName.c_str(), name, baseLength, names);
        }
        else if (type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_SHADOW || type == GL_SAMPLER_3D || type == GL_SAMPLER_CUBE || type == GL_SAMPLER_CUBE_SHADOW)
        {
            const TextureDimension dimension = type == GL_SAMPLER_3D ? kTexDim3D : (type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_SHADOW) ? kTexDim2D : kTexDimCube;
            // Units are handed out in order of discovery, with the number of texture parameters so
            // far as the next free unit. The first sampler gets 0 and the second 1, and the same
            // number goes to both the GL uniform and the parameter.
            const int unit = (int)params.GetTextureParams().size();
            api.glUniform1i(location, unit);
            params.AddTextureParam(unit, -1, propertyName.c_str(), dimension, names);
        }
        else if (IsImageType(type))
        {
            GLint unit = 0;
            // An image's unit is read back from the program rather than assigned, so the unit
            // chosen in the shader is what the parameter records.
            api.glGetUniformiv(program, location, &unit);
            params.GetImageParams().push_back(GpuProgramParameters::ImageParameter{Lumora::FastPropertyName(glName.c_str()).index, unit});
        }
        else if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER && compute)
        {
            static const char kSuffix[] = "_counter";
            const size_t suffix = sizeof(kSuffix) - 1;
            // The suffix has 8 characters, so a minimum of 9 leaves at least one for the buffer
            // name. _Particles_counter is stored as _Particles and can then match a storage block
            // of that name.
            if (glName.size() >= 9 && glName.compare(glName.size() - suffix, suffix, kSuffix) == 0)
            {
                const OrvelStr counterName = glName.substr(0, glName.size() - suffix);
                const int binding = cbIndex >= 0 && (size_t)cbIndex < counterBuffers.size() ? counterBuffers[cbIndex] : -1;
                counters.push_back(AtomicCounterEntry{Lumora::FastPropertyName(counterName.c_str()).index, binding, location});
            }
        }
    }

    if (compute)
    {
        GLint count = 0;
        api.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i)
        {
            GLsizei length = 0;
            name[0] = 0;
            api.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, (GLuint)i, kNameBufferSize, &length, name);
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = 0;
            api.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, (GLuint)i, 1, &property, 1, nullptr, &binding);
            const int32_t code = Lumora::FastPropertyName(name).index;
            // A block without a matching counter keeps binding -1 and offset 0. Where several
            // counters share a name index, the first one found is used.
            int counterBinding = -1, counterOffset = 0;
            for (const AtomicCounterEntry& c : counters)
                if (c.name == code)
                {
                    counterBinding = c.binding;
                    counterOffset = c.offset;
                    break;
                }
            params.AddBufferParam(binding, name, names, counterBinding, counterOffset);
        }
    }
}
