#pragma once

// Plain descriptions that travel between the engine and a device: render
// states, texture bindings, render-target setups, vertex layouts and draw
// ranges. All are copied bytewise, also into the threaded device's stream.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderSurface.h"

enum CullMode : int32_t
{
    kCullUnknown = -1,
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
    kCullCount = 3
};

enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5
};

enum GfxPresentMode : int32_t
{
    kPresentBeforeUpdate = 0,
    kPresentAfterDraw = 1
};

enum BlendMode : uint8_t
{
    kBlendZero = 0,
    kBlendOne = 1
};

enum BlendOp : uint8_t
{
    kBlendOpAdd = 0
};

/// Compare functions 0 to 8; 2 is "less".
enum CompareFunction : uint8_t
{
    kFuncDisabled = 0,
    kFuncNever = 1,
    kFuncLess = 2,
    kFuncCount = 9
};

struct GfxBlendState
{
    uint32_t renderTargetWriteMask;
    uint8_t srcBlend;
    uint8_t dstBlend;
    uint8_t srcBlendAlpha;
    uint8_t dstBlendAlpha;
    uint8_t blendOp;
    uint8_t blendOpAlpha;
    bool alphaToMask;
    uint8_t padding;
};
static_assert(sizeof(GfxBlendState) == 12, "blend description is 12 bytes");

struct GfxDepthState
{
    bool depthWrite;
    uint8_t depthFunc;
};
static_assert(sizeof(GfxDepthState) == 2, "depth description is 2 bytes");

static_assert(sizeof(GfxStencilState) == 12, "stencil description is 12 bytes");

struct GfxRasterState
{
    CullMode cullMode;
    int32_t depthBias;
    float slopeScaledDepthBias;
};
static_assert(sizeof(GfxRasterState) == 12, "raster description is 12 bytes");

/// Orders descriptions by their raw bytes (a strict weak order for the state maps).
template<class T>
struct MemoryLess
{
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

/// A device's render-state objects; a back end derives its own and keeps the
/// description it was made from.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

/// One texture bound to a shader stage's sampler.
struct GfxTextureParam
{
    int32_t nameIndex;
    TextureID textureID;
    int32_t samplerIndex;
};
static_assert(sizeof(GfxTextureParam) == 12, "texture parameter is 12 bytes");

/// A whole render-target binding, copied as one block.
struct GfxRenderTargetSetup
{
    RenderSurfaceHandle color[8];
    RenderSurfaceHandle depth;
    int32_t colorCount;
    uint32_t flags;
    int32_t cubemapFace;
    int32_t mipLevel;
    uint8_t colorLoadAction[8];
    uint8_t colorStoreAction[8];
    uint8_t depthLoadAction;
    uint8_t depthStoreAction;
    uint8_t padding[6];
};
static_assert(sizeof(GfxRenderTargetSetup) == 112, "render-target setup is 112 bytes");
static_assert(std::has_unique_object_representations<GfxRenderTargetSetup>::value,
              "render-target setup has no padding: a value-initialised one is zero in every byte");
static_assert(offsetof(GfxRenderTargetSetup, colorCount) == 72 && offsetof(GfxRenderTargetSetup, cubemapFace) == 80,
              "render-target setup field places");

/// Per channel: stream, byte offset, format and dimension (0: the channel is
/// absent); also the serialized record of a mesh's vertex data.
struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension;

    bool IsValid() const { return dimension != 0; }
    bool operator==(const ChannelInfo& o) const
    {
        return stream == o.stream && offset == o.offset && format == o.format && dimension == o.dimension;
    }
    bool operator!=(const ChannelInfo& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "ChannelInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(stream, "stream");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(format, "format");
        transfer.Transfer(dimension, "dimension");
    }
};

/// A vertex layout of eight channels.
struct VertexChannelsInfo
{
    ChannelInfo channels[8];
    bool operator<(const VertexChannelsInfo& other) const { return std::memcmp(this, &other, sizeof(*this)) < 0; }
    bool operator==(const VertexChannelsInfo& other) const { return std::memcmp(this, &other, sizeof(*this)) == 0; }
};
static_assert(sizeof(VertexChannelsInfo) == 32, "channel layout is 32 bytes");

class GfxBuffer;

/// One vertex stream of a draw.
struct VertexStreamSource
{
    GfxBuffer* buffer;
    uint32_t stride;
    uint32_t padding;
};
static_assert(sizeof(VertexStreamSource) == 16, "stream source is 16 bytes");

/// One range of a draw.
struct DrawBuffersRange
{
    GfxPrimitiveType topology;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    uint32_t baseVertex;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t instanceCount;
};
static_assert(sizeof(DrawBuffersRange) == 28, "draw range is 28 bytes");

/// A device's vertex declaration; back ends derive their own.
class VertexDeclaration
{
public:
    virtual ~VertexDeclaration() {}
};

/// A device's bone-matrix buffer for skinning; back ends derive their own.
struct GPUSkinPoseBuffer
{
    virtual ~GPUSkinPoseBuffer() {}
};

class Matrix4x4f;
struct BlendShapeData;
class SharedMeshData;

/// One skinning pass of a mesh's first vertex stream: the CPU kernels run it
/// directly or as a geometry job, or the device skins from it. Allocate makes
/// the record, its pose matrices and its blend-shape weights one block;
/// Allocate and Deallocate live with the kernels (Runtime/Meshes/Skinning.cpp).
struct SkinMeshInfo
{
    /// Filled by the device when the record runs as a geometry job, else zero.
    GeometryJobData jobData;
    int bonesPerVertex;
    /// Per vertex: an int bone index (1), BoneInfluence2 (2) or BoneInfluence (4).
    const void* compactSkin;
    int boneCount;
    const void* inVertices;
    void* outVertices;
    int inStride;
    int outStride;
    int normalOffset;
    /// Byte offset of the four-float tangent.
    int tangentOffset;
    bool skinNormals;
    /// Honoured only together with skinNormals.
    bool skinTangents;
    int vertexCount;
    /// One column-major skin matrix per bone.
    Matrix4x4f* cachedPose;
    float* blendshapeWeights;
    int blendshapeCount;
    const BlendShapeData* blendshapes;
    /// The job filling cachedPose (animator-driven skinning); empty otherwise.
    JobFence skinMatricesFence;
    bool releaseAfterDeform;
    bool skinOnGPU;
    GfxBuffer* gpuSkinSource;
    /// A counted reference held while a job reads the mesh's vertices.
    SharedMeshData* sharedMeshData;

    SkinMeshInfo()
        : jobData{ nullptr, nullptr, 0, 0 }, bonesPerVertex(0), compactSkin(nullptr), boneCount(0),
          inVertices(nullptr), outVertices(nullptr), inStride(0), outStride(0), normalOffset(0), tangentOffset(0),
          skinNormals(false), skinTangents(false), vertexCount(0), cachedPose(nullptr), blendshapeWeights(nullptr),
          blendshapeCount(0), blendshapes(nullptr), releaseAfterDeform(false), skinOnGPU(false),
          gpuSkinSource(nullptr), sharedMeshData(nullptr)
    {
    }

    /// One 64-byte-aligned TempJobAlloc block: the zeroed record, boneCount
    /// poses (one when both counts are 0), then blendShapeCount weights.
    static SkinMeshInfo* Allocate(int boneCount, int blendShapeCount);
    /// Completes the pose fence, drops the shared data and frees the block;
    /// null does nothing.
    static void Deallocate(SkinMeshInfo* info);
};

/// The vertex data of one mesh that dynamic batching copies.
struct VertexBufferData
{
    const uint8_t* data;
    uint32_t vertexCount;
    uint32_t stride;
    VertexChannelsInfo channels;
    uint64_t size;
    uint32_t channelMask;
    uint32_t streamCount;
    uint32_t streamOffsets[4];
    uint32_t streamStrides[4];
};
static_assert(sizeof(VertexBufferData) == 96, "vertex data description is 96 bytes");

/// A counter of a compute buffer: its atomic-counter binding and byte offset
/// (negative: none); two 4-byte fields.
struct ComputeBufferCounter
{
    int32_t bindpoint;
    int32_t offset;

    static const char* GetTypeString() { return "ComputeBufferCounter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bindpoint, "bindpoint");
        transfer.Transfer(offset, "offset");
    }
};
static_assert(sizeof(ComputeBufferCounter) == 8, "compute buffer counter is 8 bytes");

/// The resource lists of one compute dispatch, as UpdateComputeResources takes
/// them: parallel arrays of at most kMaxComputeResources entries.
enum { kMaxComputeResources = 16 };
struct ComputeTextureResources
{
    TextureID ids[kMaxComputeResources];
    uint32_t dimensions[kMaxComputeResources];
    int32_t bindPoints[kMaxComputeResources];
};
struct ComputeBufferResources
{
    ComputeBufferID ids[kMaxComputeResources];
    int32_t bindPoints[kMaxComputeResources];
    ComputeBufferCounter counters[kMaxComputeResources];
};
struct ComputeRandomWriteResources
{
    ComputeBufferID bufferIDs[kMaxComputeResources];
    TextureID textureIDs[kMaxComputeResources];
    uint32_t dimensions[kMaxComputeResources];
    int32_t bindPoints[kMaxComputeResources];
    ComputeBufferCounter counters[kMaxComputeResources];
};
