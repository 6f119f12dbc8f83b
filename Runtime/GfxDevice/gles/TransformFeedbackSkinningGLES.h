#pragma once

// Skinning on the GPU for the GL core device: a generated vertex shader blends
// each vertex by up to four bone matrices and writes position, normal and
// tangent into the destination vertex buffer through transform feedback, with
// rasterisation off. The bone matrices of a skinned object live in its pose
// buffer (TransformFeedbackSkinPoseBuffer), in one of three storage methods:
// plain uniforms, a uniform buffer or a floating-point texture. Requests are
// queued and run together, grouped by program, when the caller says the
// frame's last one has come.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"

class DataBufferGLES;
class GfxBuffer;
class Matrix4x4f;
class TransformFeedbackSkinPoseBuffer;
struct GraphicsCaps;

/// Where a pose buffer keeps its bone matrices. A bone is 12 floats: the first
/// three rows of its 4 x 4 matrix; bone i starts at float 12 i.
class TFMethod
{
public:
    enum Kind : int32_t { kUniform = 0, kUniformBuffer = 1, kTexture = 2 };

    explicit TFMethod(Kind kind) : m_Kind(kind) {}
    virtual ~TFMethod() {}

    Kind GetKind() const { return m_Kind; }
    /// Room for count floats to write the bones into.
    virtual float* MapBoneBuffer(size_t count) = 0;
    virtual void UnmapBoneBuffer() = 0;
    /// Makes the bones visible to the program bound now; location is the
    /// uniform location of "bones" or the block index of "MtxBlock".
    virtual void BindForRendering(int32_t location) = 0;
    virtual void DoneRendering() = 0;
    virtual bool IsBoneCountSupported(int bones) const = 0;

private:
    Kind m_Kind;
};

/// The bones as a vec4 uniform array, sent when the program is used.
class UniformTFMethod : public TFMethod
{
public:
    UniformTFMethod() : TFMethod(kUniform) {}
    float* MapBoneBuffer(size_t count) override;
    void UnmapBoneBuffer() override {}
    void BindForRendering(int32_t location) override;
    void DoneRendering() override {}
    bool IsBoneCountSupported(int bones) const override;
    /// n < (vertex uniform components / 4 - 10) / 3: the uniforms the shader has room for.
    static bool Supports(int bones);

    const std::vector<float>& GetBones() const { return m_Bones; }

private:
    std::vector<float> m_Bones;
};

/// The bones in a uniform buffer bound at binding 0; a buffer the GPU may
/// still read is swapped for a fresh one instead of being written.
class UniformBufferTFMethod : public TFMethod
{
public:
    UniformBufferTFMethod() : TFMethod(kUniformBuffer), m_Buffer(nullptr) {}
    ~UniformBufferTFMethod() override;
    float* MapBoneBuffer(size_t count) override;
    void UnmapBoneBuffer() override;
    void BindForRendering(int32_t location) override;
    void DoneRendering() override;
    bool IsBoneCountSupported(int bones) const override;
    /// Uniform-buffer bones are allowed and the block holds n bones of 48 bytes.
    static bool Supports(int bones);

    const DataBufferGLES* GetBuffer() const { return m_Buffer; }

private:
    DataBufferGLES* m_Buffer;
};

/// The bones in an RGBA32F texture of 3 x bone count texels (row b holds bone
/// b, a texel a matrix row) sampled on unit 0; three textures taken in turn,
/// so that an upload never waits for a texture still being read.
class TextureTFMethod : public TFMethod
{
public:
    enum { kRingSize = 3 };

    TextureTFMethod();
    ~TextureTFMethod() override;
    float* MapBoneBuffer(size_t count) override;
    void UnmapBoneBuffer() override;
    void BindForRendering(int32_t location) override;
    void DoneRendering() override;
    bool IsBoneCountSupported(int bones) const override;
    /// The texture is at most the largest texture size tall.
    static bool Supports(int bones);

    uint32_t GetTexture(int index) const { return m_Textures[index]; }
    int GetRingIndex() const { return m_RingIndex; }
    uint64_t GetAllocatedHeight(int index) const { return m_AllocatedHeights[index]; }

private:
    std::vector<float> m_Bones;
    uint32_t m_Textures[kRingSize];
    int32_t m_RingIndex;
    uint64_t m_BoneCount;
    uint64_t m_AllocatedHeights[kRingSize];
};

/// The program of one combination of bone count, bones per vertex, channel
/// mask and storage method.
struct TFShader
{
    uint32_t program = 0;
    uint32_t vertexShader = 0;
    int32_t bonesLocation = -1; ///< uniform location of "bones", or block index of "MtxBlock"
};

namespace TransformFeedbackSkinning
{
/// Skins vertexCount vertices of the source stream into destination: queues
/// the request and, with runNow, runs every queued one grouped by program.
/// bonesPerVertex is 1, 2 or 4; channelMask holds the position (0x01), normal
/// (0x02) and tangent (0x80) bits of the source stream.
void SkinMesh(const VertexStreamSource& source, GfxBuffer* influences, TransformFeedbackSkinPoseBuffer* poses,
              GfxBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask, bool runNow);
/// Deletes every generated program and shader (device destruction, resource reload).
void CleanupTransformFeedbackShaders();
/// Drops queued requests that read or write a buffer about to be deleted.
void ForgetBuffer(const void* buffer);

/// The vertex shader text for a bone count, bones per vertex, channel mask and method kind.
std::string VertexShaderText(int boneCount, int bonesPerVertex, uint32_t channelMask, int methodKind);
/// The cache key of that combination.
uint64_t ShaderKey(int boneCount, int bonesPerVertex, uint32_t channelMask, int methodKind);
/// The programs made so far and the requests waiting, for the tests.
size_t CachedShaderCount();
size_t QueuedCount();
const TFShader* FindShader(uint64_t key);

/// Whether some storage method takes a bone count (rounded up to a multiple of 8).
bool IsBoneCountSupported(int bones);
/// The largest bone count a device-skinned mesh may have under these caps.
int MaxSupportedBoneCount(const GraphicsCaps& caps);
} // namespace TransformFeedbackSkinning
