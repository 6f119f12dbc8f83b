/*
 * Stores bone matrices, generates the vertex shaders that blend them, and captures the skinned
 * vertices into destination buffers by transform feedback. A pose buffer's Update picks a storage
 * method and writes the matrices; SkinMesh then finds or builds the program for that bone count,
 * layout and method, and queues a request. The queue runs when a call has runNow set, and reads
 * the pose buffers at that moment, so Update must come before it. The program cache, shared
 * fragment shader and queue are file-wide state, used without locks and through the global GL
 * objects.
 */
#include "Runtime/GfxDevice/gles/TransformFeedbackSkinningGLES.h"

#include <cstring>
#include <map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/DataBufferGLES.h"
#include "Runtime/GfxDevice/gles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/gles/DrawBufferGLES.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
const uint32_t kSkinPositionBit = 0x01, kSkinNormalBit = 0x02, kSkinTangentBit = 0x80;
// Three rows of four floats, 48 bytes a bone. The 48 in the uniform block limits and the three
// vec4 a bone in the shader text have to agree with it.
const int kSkinFloatsPerBone = 12;
// RGBA32F in the GL core format table.
const gl::TexFormat kSkinBoneTextureFormat = (gl::TexFormat)25;
// VertexChannelFormat values of the declaration.
const uint8_t kSkinFormatFloat = 0, kSkinFormatUnsignedInt = 4;

// An ES program does not link without a fragment stage, so this one is attached even though
// rasterisation is off while the queue runs.
const char* const kSkinFragmentShader =
    "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";

// The buffer and pose pointers are borrowed, so ForgetBuffer has to drop a request before one of
// them dies. The matrices are not copied here: they are read from the pose buffer when the queue
// runs.
struct DeferredSkinningOperation
{
    VertexStreamSource source;
    // Held by value, so the request does not point into the program cache.
    TFShader shader;
    GfxBuffer* destination;
    TransformFeedbackSkinPoseBuffer* poses;
    GfxBuffer* influences;
    int32_t vertexCount;
    int32_t bonesPerVertex;
    uint32_t channelMask;
};

// The generated programs by key (a failed build is kept with program 0, so it
// is reported once and its requests are dropped), the one fragment shader
// they share, and the requests waiting for the frame's last one, by program
// (equal keys keep their order).
std::map<uint64_t, TFShader> s_TFShaders;
uint32_t s_TFFragShader = 0;
std::multimap<uint32_t, DeferredSkinningOperation> s_CurrTFQueue;

// The bone count is part of the shader key, so rounding lets meshes of similar size share a
// program: 1 to 8 bones give 8, and 9 gives 16. Zero and negative counts give 0.
int RoundBoneCountUp(int count)
{
    return count <= 0 ? 0 : ((count + 7) / 8) * 8;
}

const GraphicsCapsGLES& SkinCaps()
{
    return GetGraphicsCaps().gles;
}

// The uniform method's limit: the vertex uniforms less ten vectors for the
// rest of the shader, three vectors a bone.
int UniformSkinBoneLimit()
{
    // With 4096 uniform components there are 1024 vectors; less ten leaves 1014, so the limit is
    // 338. Supports compares with a strict less-than, which makes 336 the largest multiple of
    // eight it takes.
    return (SkinCaps().maxVertexUniforms / 4 - 10) / 3;
}

// Tries plain uniforms first, then a uniform buffer, then a texture; the caller owns the result.
// With 4096 uniform components and 65536-byte blocks allowed for bones, rounded counts up to 336
// use uniforms, 344 to 1360 the buffer, and larger ones the texture up to its size limit.
TFMethod* CreateBoneStorage(int bones)
{
    if (UniformTFMethod::Supports(bones))
        return new UniformTFMethod();
    if (UniformBufferTFMethod::Supports(bones))
        return new UniformBufferTFMethod();
    if (TextureTFMethod::Supports(bones))
        return new TextureTFMethod();
    return nullptr;
}

void AppendSkinText(std::string& text, const char* a, const char* b = "", const char* c = "")
{
    text += a;
    text += b;
    text += c;
}

// Builds and caches the program of a key; null when it cannot be built.
const TFShader* BuildSkinningShader(uint64_t key, int boneCount, int bonesPerVertex, uint32_t channelMask, int kind)
{
    ApiGLES& api = *gGL;
    // The entry is inserted before anything is built, so an early return leaves it in the cache
    // with program 0, and SkinMesh finds it there instead of building again. A map keeps its
    // elements in place, so the returned pointer holds until the cache is cleared.
    TFShader& shader = s_TFShaders[key];
    if (s_TFFragShader == 0 || s_TFFragShader == ApiGLES::kInvalidValue)
    {
        s_TFFragShader = api.CreateShader(gl::kFragmentShaderStage, kSkinFragmentShader);
        if (!api.CheckShader(s_TFFragShader))
        {
            printf_console("ERROR: Unable to compile Transform Feedback fragment shader!\n");
            // Reset to 0 so that a build for another key tries the compile again.
            s_TFFragShader = 0;
            return nullptr;
        }
    }
    const std::string text = TransformFeedbackSkinning::VertexShaderText(boneCount, bonesPerVertex, channelMask, kind);
    uint32_t vertex = api.CreateShader(gl::kVertexShaderStage, text.c_str());
    if (!api.CheckShader(vertex))
    {
        printf_console("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        return nullptr;
    }
    uint32_t program = api.CreateGraphicsProgram(vertex, 0, 0, 0, s_TFFragShader);
    // The order here is the order in memory: interleaved capture packs position, normal and
    // tangent without gaps. With all three, a vertex takes 12 + 12 + 16 = 40 bytes, the same
    // arrangement SkinningChannelLayout reads from the source.
    const char* varyings[3];
    int count = 0;
    if (channelMask & kSkinPositionBit)
        varyings[count++] = "out_pos";
    if (channelMask & kSkinNormalBit)
        varyings[count++] = "out_normal";
    if (channelMask & kSkinTangentBit)
        varyings[count++] = "out_tangent";
    // The varyings take effect at the next link, so this call must stay ahead of LinkProgram.
    api.glTransformFeedbackVaryings(program, count, varyings, GL_INTERLEAVED_ATTRIBS);
    api.LinkProgram(program);
    if (!api.CheckProgram(program))
    {
        printf_console("ERROR: Unable to link Transform Feedback shader!\n");
        api.DeleteShader(vertex);
        return nullptr;
    }
    int32_t location = -1;
    if (kind == TFMethod::kUniformBuffer)
    {
        location = (int32_t)api.glGetUniformBlockIndex(program, "MtxBlock");
        // Block binding 0 is the one UniformBufferTFMethod::BindForRendering binds its buffer to.
        api.glUniformBlockBinding(program, (GLuint)location, 0);
    }
    else if (kind == TFMethod::kTexture)
    {
        location = api.glGetUniformLocation(program, "bones");
        // glUniform1i acts on the program in use, so the program is made current before its
        // sampler is set to unit 0, where TextureTFMethod binds the bones.
        gles::UseGLSLProgram(*g_DeviceStateGLES, program, false, 0);
        api.glUniform1i(location, 0);
    }
    else
        location = api.glGetUniformLocation(program, "bones");
    // Filled in only after a successful link, so a nonzero program marks a usable entry.
    shader.program = program;
    shader.vertexShader = vertex;
    shader.bonesLocation = location;
    return &shader;
}

// The declaration of a queued request: the source stream's position, normal
// and tangent, and the influences' bone indices and weights from stream 1.
VertexChannelsInfo SkinningChannelLayout(int bonesPerVertex, uint32_t channelMask)
{
    VertexChannelsInfo channels;
    std::memset(&channels, 0, sizeof(channels));
    const bool normals = (channelMask & kSkinNormalBit) != 0;
    channels.channels[kShaderChannelVertex] = {0, 0, kSkinFormatFloat, 3};
    if (normals)
        channels.channels[kShaderChannelNormal] = {0, 12, kSkinFormatFloat, 3};
    // Attributes are tightly packed, so the tangent starts at byte 24 after position and normal,
    // or at 12 when there is no normal.
    if (channelMask & kSkinTangentBit)
        channels.channels[kShaderChannelTangent] = {0, (uint8_t)(normals ? 24 : 12), kSkinFormatFloat, 4};
    // Influences hold the weights first and the indices after them: four float weights fill bytes
    // 0 to 15 and the indices start at 16, while two weights put them at 8. With one bone there is
    // no weight, just an index at 0.
    if (bonesPerVertex == 4 || bonesPerVertex == 2 || bonesPerVertex == 1)
        channels.channels[kShaderChannelTexCoord1] = {1, (uint8_t)(bonesPerVertex == 4 ? 16 : (bonesPerVertex == 2 ? 8 : 0)),
                                                      kSkinFormatUnsignedInt, (uint8_t)bonesPerVertex};
    if (bonesPerVertex == 4 || bonesPerVertex == 2)
        channels.channels[kShaderChannelTexCoord2] = {1, 0, kSkinFormatFloat, (uint8_t)bonesPerVertex};
    return channels;
}

// Weights and indices take four bytes each: four bones make 16 + 16 = 32, two make 8 + 8 = 16, and
// one is a lone index of 4. These must match the offsets in SkinningChannelLayout.
uint32_t SkinInfluenceStride(int bonesPerVertex)
{
    switch (bonesPerVertex)
    {
        case 1: return 4;
        case 2: return 16;
        case 4: return 32;
        default: return 1;
    }
}

// Walks the multimap in key order, so requests of one program run next to each other and program
// changes are few. Requests that are skipped on the way are removed with the rest at the end.
void RunSkinningQueue()
{
    ApiGLES& api = *gGL;
    DeviceStateGLES& state = *g_DeviceStateGLES;
    GfxDevice& device = GetRealGfxDevice();
    api.Enable(gl::kRasterizerDiscard);
    for (std::pair<const uint32_t, DeferredSkinningOperation>& entry : s_CurrTFQueue)
    {
        DeferredSkinningOperation& op = entry.second;
        TFMethod* method = op.poses->GetMethod();
        // An Update after the request was queued may have left the pose buffer without a method,
        // so SkinMesh's earlier check is repeated.
        if (method == nullptr)
            continue;
        VertexBufferGLES* destination = static_cast<VertexBufferGLES*>(op.destination);
        destination->EnsureBuffer((size_t)destination->GetBufferSize());
        // Fetched after EnsureBuffer, since the buffer bound for capture must be the one that call
        // leaves in place.
        DataBufferGLES* written = destination->GetDataBuffer();
        if (written == nullptr)
            continue;
        api.BindTransformFeedbackBuffer(0, written->GetBuffer());
        gles::UseGLSLProgram(state, op.shader.program, false, 0);
        // Comes after the program is made current, because plain uniforms are written to the
        // program in use.
        method->BindForRendering(op.shader.bonesLocation);

        ChannelAssigns channels;
        // These bindings go with the fixed locations in VertexShaderText: 0 position, 2 normal, 3
        // tangent, 4 bone indices, 5 weights. A change on one side needs the same change on the
        // other.
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        if (op.channelMask & kSkinNormalBit)
            channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        if (op.channelMask & kSkinTangentBit)
            channels.Bind(kShaderChannelTangent, kVertexCompTexCoord0);
        channels.Bind(kShaderChannelTexCoord1, (VertexComponent)(kVertexCompTexCoord0 + 1));
        if (op.bonesPerVertex >= 2)
            channels.Bind(kShaderChannelTexCoord2, (VertexComponent)(kVertexCompTexCoord0 + 2));
        const VertexChannelsInfo layout = SkinningChannelLayout(op.bonesPerVertex, op.channelMask);
        const VertexDeclarationGLES* declaration = static_cast<const VertexDeclarationGLES*>(device.GetVertexDeclaration(layout));
        VertexStreamSource streams[2] = {op.source, {op.influences, SkinInfluenceStride(op.bonesPerVertex), 0}};
        SetVertexStateGLES(channels, declaration, streams, 0, 2, 0);
        // Drawn as points, each input vertex is captured exactly once and in order, so vertex i of
        // the source lands at vertex i of the destination.
        api.DrawCapture(kPrimitivePoints, op.vertexCount);
        method->DoneRendering();
        written->RecordUpdate();
    }
    s_CurrTFQueue.clear();
    // Discard is context-wide state: left on, it would suppress the rasterisation of later draws.
    api.Disable(gl::kRasterizerDiscard);
    if (SkinCaps().maxUniformBufferBindings >= 1)
        api.BindUniformBuffer(0, 0);
    api.BindTransformFeedbackBuffer(0, 0);
}
} // namespace

// Uniforms

float* UniformTFMethod::MapBoneBuffer(size_t count)
{
    // Resized to exactly count, not just grown, because BindForRendering works out the number of
    // vectors from the size: 8 bones are 96 floats, sent as 24 vec4.
    m_Bones.resize(count, 0.0f);
    return m_Bones.data();
}

void UniformTFMethod::BindForRendering(int32_t location)
{
    gGL->glUniform4fv(location, (GLsizei)(m_Bones.size() / 4), m_Bones.data());
}

bool UniformTFMethod::IsBoneCountSupported(int bones) const
{
    return Supports(bones);
}

bool UniformTFMethod::Supports(int bones)
{
    return bones < UniformSkinBoneLimit();
}

// Uniform buffer

UniformBufferTFMethod::~UniformBufferTFMethod()
{
    if (m_Buffer != nullptr)
        m_Buffer->Release();
}

float* UniformBufferTFMethod::MapBoneBuffer(size_t count)
{
    const int bytes = (int)(count * sizeof(float));
    // A held buffer the GPU is done with and that is large enough is written
    // again; any other is given back before a fresh one is taken.
    if (m_Buffer != nullptr && (BufferUpdateCausesStallGLES(m_Buffer) || m_Buffer->GetSize() < bytes))
    {
        m_Buffer->Release();
        m_Buffer = nullptr;
    }
    if (m_Buffer == nullptr)
        m_Buffer = GetBufferManagerGLES()->AcquireBuffer(bytes, DataBufferGLES::kDynamicConstants, false);
    return static_cast<float*>(m_Buffer->Map(0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
}

void UniformBufferTFMethod::UnmapBoneBuffer()
{
    if (m_Buffer == nullptr)
        return;
    m_Buffer->Unmap();
    m_Buffer->RecordUpdate();
}

void UniformBufferTFMethod::BindForRendering(int32_t)
{
    if (m_Buffer != nullptr)
        gGL->BindUniformBuffer(0, m_Buffer->GetBuffer());
}

void UniformBufferTFMethod::DoneRendering()
{
    // Recorded after the draw; MapBoneBuffer asks whether writing this same buffer would stall
    // before it uses it again.
    if (m_Buffer != nullptr)
        m_Buffer->RecordRender();
}

bool UniformBufferTFMethod::IsBoneCountSupported(int bones) const
{
    return Supports(bones);
}

bool UniformBufferTFMethod::Supports(int bones)
{
    // Whole bones of 48 bytes: a 16384-byte block holds 341, so 336 is the largest rounded count
    // that fits.
    return SkinCaps().useUniformBufferBones && SkinCaps().maxUniformBlockSize / 48 >= bones;
}

// Texture ring

TextureTFMethod::TextureTFMethod() : TFMethod(kTexture), m_RingIndex(0), m_BoneCount(0)
{
    for (int i = 0; i < kRingSize; ++i)
    {
        m_Textures[i] = gGL->GenTexture(kTexDim2D);
        // Height 0 differs from any nonzero bone count, so the first upload to each slot creates
        // its storage.
        m_AllocatedHeights[i] = 0;
    }
}

TextureTFMethod::~TextureTFMethod()
{
    // Pose buffers can outlive the GL device; without it there is nothing to delete the textures
    // with.
    if (gGL == nullptr)
        return;
    for (uint32_t& texture : m_Textures)
        gGL->DeleteTexture(texture);
}

float* TextureTFMethod::MapBoneBuffer(size_t count)
{
    m_BoneCount = count / kSkinFloatsPerBone;
    // The array only grows. After a shrink it is longer than needed, and the upload reads just the
    // 3 x m_BoneCount texels at its front.
    if (m_Bones.size() < count)
        m_Bones.resize(count, 0.0f);
    return m_Bones.data();
}

void TextureTFMethod::UnmapBoneBuffer()
{
    ApiGLES& api = *gGL;
    DeviceStateGLES& state = *g_DeviceStateGLES;
    const int i = m_RingIndex;
    // The shader addresses rows by the current bone count, so a texture of
    // another height (taller after the count shrank) is made again too.
    if (m_AllocatedHeights[i] != m_BoneCount)
    {
        // Unit 0 is emptied first, so the tracked binding does not go on naming a texture that is
        // about to be deleted.
        gles::SetTexture(state, 0, kTexDim2D, 0, kSamplerNone);
        api.DeleteTexture(m_Textures[i]);
        m_Textures[i] = api.CreateTexture(kTexDim2D, kSkinBoneTextureFormat, 1, 0, 3, (int)m_BoneCount, 1);
        m_AllocatedHeights[i] = m_BoneCount;
    }
    gles::SetTexture(state, m_Textures[i], kTexDim2D, 0, kSamplerPointClamp);
    api.TextureImage(m_Textures[i], kTexDim2D, -1, kSkinBoneTextureFormat, 0, 3, (int)m_BoneCount, 1, 0, m_Bones.data());
}

void TextureTFMethod::BindForRendering(int32_t)
{
    // Each texel is one matrix row: sampled without filtering.
    gles::SetTexture(*g_DeviceStateGLES, m_Textures[m_RingIndex], kTexDim2D, 0, kSamplerPointClamp);
}

void TextureTFMethod::DoneRendering()
{
    gles::SetTexture(*g_DeviceStateGLES, 0, kTexDim2D, 0, kSamplerPointClamp);
    // Steps through 0, 1, 2 and back to 0 after a draw, so the next upload goes to a different
    // texture from the one just drawn with.
    m_RingIndex = (m_RingIndex + 1) % kRingSize;
}

bool TextureTFMethod::IsBoneCountSupported(int bones) const
{
    return Supports(bones);
}

bool TextureTFMethod::Supports(int bones)
{
    return GetGraphicsCaps().maxTextureSize >= bones;
}

// Pose buffers

TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer()
{
    // Queued requests hold a bare pointer to this object, so they are dropped before it goes away.
    TransformFeedbackSkinning::ForgetBuffer(this);
    delete m_Method;
}

void TransformFeedbackSkinPoseBuffer::Update(const Matrix4x4f* matrices, int count)
{
    // Invalid input leaves the previous pose and its bone count as they were.
    if (count < 0 || (count > 0 && matrices == nullptr))
        return;
    const int n = RoundBoneCountUp(count);
    // The method is kept while it can take the new count, even if CreateBoneStorage would now
    // choose another one.
    if (m_Method != nullptr && n != m_BoneCount && !m_Method->IsBoneCountSupported(n))
    {
        delete m_Method;
        m_Method = nullptr;
    }
    m_BoneCount = n;
    if (m_Method == nullptr)
        m_Method = CreateBoneStorage(n);
    // No method takes this many bones: nothing is stored, and a skinning
    // request with this buffer is dropped (the renderers skin meshes of more
    // bones than the caps' maxGPUSkinningBones on the CPU).
    if (m_Method == nullptr)
        return;
    // Room is asked for the rounded count because the shader's bone array has that size: 9 bones
    // map 16 x 12 = 192 floats, and the loop below writes the first 108.
    float* p = m_Method->MapBoneBuffer((size_t)kSkinFloatsPerBone * (size_t)n);
    if (p == nullptr)
        return;
    for (int b = 0; b < count; ++b)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                *p++ = matrices[b].Get(row, column);
    m_Method->UnmapBoneBuffer();
}

// Skinning

namespace TransformFeedbackSkinning
{
// The fields do not overlap: the mask lies in the low 16 bits, bones per vertex (1, 2 or 4) in
// bits 16 to 18, the method kind in 19 and 20, and the bone count from 25 up. For 8 bones, 4 per
// vertex, mask 0x03 and kind 1 the key is 0x100C0003.
uint64_t ShaderKey(int boneCount, int bonesPerVertex, uint32_t channelMask, int methodKind)
{
    // The bone count shifted in 64 bits: in 32 it would wrap every 128 bones,
    // and bone counts 8 and 136 would share a program sized for one of them.
    return ((uint64_t)(uint32_t)bonesPerVertex << 16) + channelMask + ((uint64_t)(uint32_t)boneCount << 25) +
           ((uint64_t)(uint32_t)methodKind << 19);
}

// Everything that changes the text is an argument and also part of ShaderKey; a new variation
// needs room in both, or two different shaders would share a cache entry.
std::string VertexShaderText(int boneCount, int bonesPerVertex, uint32_t channelMask, int methodKind)
{
    const bool normals = (channelMask & kSkinNormalBit) != 0;
    const bool tangents = (channelMask & kSkinTangentBit) != 0;
    std::string text;
    text.reserve(2048);
    AppendSkinText(text, "#version 300 es\n\nconst int max_bone_count = ", std::to_string(boneCount).c_str(),
           ";\nconst highp float max_bone_count_inv = 1.0 / float(max_bone_count); \n"
           "const highp float half_texel = 0.5 * max_bone_count_inv; \n");
    AppendSkinText(text, "layout(location=", "0", ") in vec3 in_vertex;\n");
    if (normals)
        AppendSkinText(text, "layout(location=", "2", ") in vec3 in_normal;\n");
    if (tangents)
        AppendSkinText(text, "layout(location=", "3", ") in vec4 in_tangent;\n");
    if (bonesPerVertex == 2)
    {
        AppendSkinText(text, "layout(location=", "4", ") in ivec2 in_boneIndices;\n");
        AppendSkinText(text, "layout(location=", "5", ") in vec2  in_boneWeights;\n");
    }
    else if (bonesPerVertex == 4)
    {
        AppendSkinText(text, "layout(location=", "4", ") in ivec4 in_boneIndices;\n");
        AppendSkinText(text, "layout(location=", "5", ") in vec4  in_boneWeights;\n");
    }
    else
        AppendSkinText(text, "layout(location=", "4", ") in int in_boneIndices;\n");
    text += "out vec3 out_pos;\n";
    if (normals)
        text += "out vec3 out_normal;\n";
    if (tangents)
        text += "out vec4 out_tangent;\n";
    text += "\n";
    if (methodKind == TFMethod::kUniformBuffer)
        AppendSkinText(text, "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n", "#define GET_MATRIX(idx) ",
               "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]");
    else if (methodKind == TFMethod::kUniform)
        AppendSkinText(text, "uniform vec4 bones[max_bone_count*3];\n", "#define GET_MATRIX(idx) ",
               "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]");
    else
    {
        // A vertex shader's samplers default to low precision, which Mesa
        // honours (half floats): the bones are read at full precision.
        AppendSkinText(text, "uniform highp sampler2D bones;\n", "#define GET_MATRIX(idx) ", "mat4(");
        // Samples texel centres. The three columns lie at 1/6, 1/2 and 5/6, and row idx at (idx +
        // 0.5) / max_bone_count: bone 2 of 8 is read at 0.25 + 0.0625 = 0.3125.
        AppendSkinText(text, "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), ",
               "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), ",
               "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ");
    }
    // Closes the mat4( that each GET_MATRIX variant leaves open, adding the fourth matrix row that
    // is not stored with the bones.
    text += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        // The first influence is applied without a test, the others only when their weight is
        // above zero, which saves reading matrices that add nothing. The weights are used as given
        // and not normalised.
        AppendSkinText(text, " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n", "\tif(in_boneWeights[1] > 0.0)\n",
               "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ");
        if (bonesPerVertex == 4)
        {
            AppendSkinText(text, "\tif(in_boneWeights[2] > 0.0)\n", "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n ");
            AppendSkinText(text, "\tif(in_boneWeights[3] > 0.0)\n", "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ");
        }
    }
    else
        text += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    // The stored rows became the columns of the mat4, so the vector stands on the left: vector
    // times transposed matrix equals matrix times vector.
    text += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // With w = 0 the bones' translation does not reach the normal or the tangent; the tangent's
    // own w is passed through unchanged.
    if (normals)
        text += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    if (tangents)
        text += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, in_tangent.w);\n";
    text += "}\n";
    return text;
}

void SkinMesh(const VertexStreamSource& source, GfxBuffer* influences, TransformFeedbackSkinPoseBuffer* poses,
              GfxBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask, bool runNow)
{
    // A request without its buffers, without a stored pose (no method takes
    // its bone count) or without vertices has nothing to skin: it is dropped,
    // and a frame's last request still runs the queue.
    const bool complete = poses != nullptr && poses->GetMethod() != nullptr && poses->GetBoneCount() > 0 &&
                          source.buffer != nullptr && influences != nullptr && destination != nullptr && vertexCount > 0 &&
                          destination->GetTarget() == kGfxBufferTargetVertex;
    if (complete)
    {
        const int bones = poses->GetBoneCount();
        const int kind = poses->GetMethod()->GetKind();
        const uint64_t key = ShaderKey(bones, bonesPerVertex, channelMask, kind);
        std::map<uint64_t, TFShader>::const_iterator found = s_TFShaders.find(key);
        const TFShader* shader =
            found != s_TFShaders.end() ? &found->second : BuildSkinningShader(key, bones, bonesPerVertex, channelMask, kind);
        // A cached entry with program 0 is an earlier failed build, so its request is not queued.
        if (shader != nullptr && shader->program != 0)
        {
            DeferredSkinningOperation op = {source, *shader, destination, poses, influences, vertexCount, bonesPerVertex, channelMask};
            s_CurrTFQueue.insert(std::make_pair(shader->program, op));
        }
    }
    if (runNow && !s_CurrTFQueue.empty())
        RunSkinningQueue();
}

void CleanupTransformFeedbackShaders()
{
    // Waiting requests carry program names that are deleted below, so they go first. Without a GL
    // device the names are just forgotten.
    s_CurrTFQueue.clear();
    if (gGL == nullptr)
    {
        s_TFShaders.clear();
        s_TFFragShader = 0;
        return;
    }
    ApiGLES& api = *gGL;
    if (s_TFFragShader != 0)
        api.DeleteShader(s_TFFragShader);
    s_TFFragShader = 0;
    for (std::pair<const uint64_t, TFShader>& entry : s_TFShaders)
    {
        api.DeleteProgram(entry.second.program);
        api.DeleteShader(entry.second.vertexShader);
    }
    s_TFShaders.clear();
}

// Compares the address with all four pointers of a request, so one function serves pose,
// influence, source and destination buffers. It scans the whole queue.
void ForgetBuffer(const void* buffer)
{
    for (std::multimap<uint32_t, DeferredSkinningOperation>::iterator it = s_CurrTFQueue.begin(); it != s_CurrTFQueue.end();)
    {
        const DeferredSkinningOperation& op = it->second;
        if (op.poses == buffer || op.destination == buffer || op.influences == buffer || op.source.buffer == buffer)
            it = s_CurrTFQueue.erase(it);
        else
            ++it;
    }
}

size_t CachedShaderCount()
{
    return s_TFShaders.size();
}

size_t QueuedCount()
{
    return s_CurrTFQueue.size();
}

// Can return an entry whose program is 0 after a failed build; null means the key was not tried
// since the last cleanup.
const TFShader* FindShader(uint64_t key)
{
    std::map<uint64_t, TFShader>::const_iterator found = s_TFShaders.find(key);
    return found != s_TFShaders.end() ? &found->second : nullptr;
}

bool IsBoneCountSupported(int bones)
{
    // Rounded as Update does it, so the answer is about the count that would really be stored.
    const int n = RoundBoneCountUp(bones);
    return UniformTFMethod::Supports(n) || UniformBufferTFMethod::Supports(n) || TextureTFMethod::Supports(n);
}

int MaxSupportedBoneCount(const GraphicsCaps& caps)
{
    // Each method takes every count up to its limit: the largest multiple of
    // eight one of them takes is the largest count any mesh may have.
    int best = (caps.gles.maxVertexUniforms / 4 - 10) / 3 - 1;
    if (caps.gles.useUniformBufferBones && caps.gles.maxUniformBlockSize / 48 > best)
        best = caps.gles.maxUniformBlockSize / 48;
    if (caps.maxTextureSize > best)
        best = caps.maxTextureSize;
    // Rounded down because Update rounds up: with a limit of 341, a mesh of 337 bones would need
    // 344, so 336 is the most that fits.
    return best > 0 ? (best / 8) * 8 : 0;
}
} // namespace TransformFeedbackSkinning
