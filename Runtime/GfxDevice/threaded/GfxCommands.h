#pragma once

// The command codes of the threaded device and the records of the commands
// written by hand (GFX_CMD_CUSTOM rows of GfxCommands.inc). The records of the
// other commands follow from their rows (GfxCommandArgs.h). The client writes
// these records and the render thread's replay reads them; both include this
// header, so the two cannot disagree.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/Math/Matrix4x4.h"

enum GfxCommand : uint32_t
{
#define GFX_CMD(code, name, ...) kGfxCmd_##name = code,
#define GFX_CMD_CUSTOM(code, name) kGfxCmd_##name = code,
#include "Runtime/GfxDevice/threaded/GfxCommands.inc"
    kGfxCmd_First = 10001,
    kGfxCmd_Last = 10163
};

/// The command's name without its prefix ("SetWireframe"); null for a code
/// outside the table or a reserved one.
const char* GetGfxCommandName(uint32_t code);

class ClientDeviceRenderSurface;
class GpuProgram;
class GpuProgramParameters;
class ImageReference;
class VertexDeclaration;
class ThreadedBuffer;
struct ThreadedVertexDeclaration;
struct CreateGpuProgramOutput;
struct GeometryJobInstruction;
struct ThreadedGPUSkinPoseBuffer;

/// SetTextures's head (shader type, count) as tests write it by hand, the
/// parameters following; GfxCommands.cpp checks the size against the row.
struct GfxCmdSetTextures
{
    uint32_t shaderType;
    uint32_t count;
};

/// CreateGpuProgram's block: the type, the source's address and size, the
/// output and the answer's address; GfxCommands.cpp checks it against the row.
struct GfxCmdCreateGpuProgram
{
    int32_t type;
    const uint8_t* sourceData;
    uint32_t sourceSize;
    CreateGpuProgramOutput* output;
    GpuProgram** result;
};

struct GfxCmdSetShaders
{
    GpuProgram* programs[6];
    const GpuProgramParameters* params[6];
};

/// A geometry-job schedule's block (the function, the count), the
/// instructions after it; GfxCommands.cpp checks it against the rows.
struct GfxCmdScheduleGeometryJobs
{
    void (*function)(void*);
    uint32_t count;
};

/// BeginDynamicBatching's block as the stream format fixes it; GfxCommands.cpp
/// checks the row's record against it.
struct GfxCmdBeginDynamicBatching
{
    ChannelAssigns channels;
    uint32_t channelMask;
    uint32_t stride;
    VertexDeclaration* declaration;
    uint64_t vertexCount;
    uint64_t indexCount;
    int32_t topology;
};

/// The batch statistics commands' arguments as tests write them by hand;
/// GfxCommands.cpp checks the size against the rows.
struct GfxCmdThreeInts
{
    int32_t primitives;
    int32_t vertices;
    int32_t objects;
};

/// UpdateSkinPoseBuffer's block, the bones after it; GfxCommands.cpp checks it
/// against the row.
struct GfxCmdUpdateSkinPoseBuffer
{
    ThreadedGPUSkinPoseBuffer* buffer;
    uint32_t boneCount;
};

/// SkinOnGPU's arguments as tests write them by hand; GfxCommands.cpp checks
/// the size against the row.
struct GfxCmdSkinOnGPU
{
    VertexStreamSource source;
    ThreadedBuffer* influences;
    ThreadedGPUSkinPoseBuffer* poses;
    ThreadedBuffer* destination;
    int32_t vertexCount;
    int32_t bonesPerVertex;
    uint32_t channelMask;
    bool lastThisFrame;
};

/// A surface's platform creation block (the client surface, then the format);
/// GfxCommands.cpp checks the rows' records against it.
struct GfxCmdSurfaceFormat
{
    ClientDeviceRenderSurface* surface;
    int32_t format;
};

struct GfxCmdPresentFrame
{
    uint8_t signal;
    uint8_t hasChannels;
    uint8_t padding[2];
    uint32_t frameID;
};

struct GfxCmdUpdateBuffer
{
    ThreadedBuffer* buffer;
    int32_t mode;
    int32_t label;
    uint64_t size;
    uint32_t flags;
    uint32_t hasData;
};

/// EndBufferWrite's block as tests write it by hand (the buffer, the offset
/// its write began at, the size), the data after it; GfxCommands.cpp checks it
/// against the row.
struct GfxCmdEndBufferWrite
{
    ThreadedBuffer* buffer;
    uint64_t offset;
    uint64_t bytesWritten;
};

/// GetVertexDeclaration's block (the client's declaration, then the layout);
/// GfxCommands.cpp checks the row's record against it.
struct GfxCmdGetVertexDeclaration
{
    ThreadedVertexDeclaration* declaration;
    VertexChannelsInfo channels;
};

/// DrawBuffers's block, the streams and ranges after it; GfxCommands.cpp
/// checks it against the row.
struct GfxCmdDrawBuffers
{
    ThreadedBuffer* indexBuffer;
    uint32_t streamCount;
    uint32_t rangeCount;
    ThreadedVertexDeclaration* declaration;
    ChannelAssigns channels;
};

/// AllocRenderSurface's block (the client's surface, then whether it is a
/// colour surface); GfxCommands.cpp checks the row's record against it.
struct GfxCmdAllocRenderSurface
{
    ClientDeviceRenderSurface* surface;
    uint32_t colorSurface;
};

/// The uploads' blocks: the operations' arguments in order, the data pointer
/// excepted; GfxCommands.cpp checks them against the rows.
struct GfxCmdUploadTexture2D
{
    TextureID texture;
    uint32_t dimension;
    int32_t dataSize;
    int32_t width;
    int32_t height;
    uint32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
    uint32_t usageMode;
    uint32_t colorSpace;
};

struct GfxCmdUploadTextureSubData2D
{
    TextureID texture;
    int32_t dataSize;
    int32_t mipLevel;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    uint32_t format;
    uint32_t colorSpace;
};

struct GfxCmdUploadTextureCube
{
    TextureID texture;
    int32_t dataSize;
    int32_t faceDataSize;
    int32_t size;
    uint32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
    uint32_t colorSpace;
};

struct GfxCmdUploadTexture3D
{
    TextureID texture;
    int32_t dataSize;
    int32_t width;
    int32_t height;
    int32_t depth;
    uint32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
};

/// UploadSparseTextureTile's block, the data pointer excepted (the pixels
/// follow when the size is not 0); GfxCommands.cpp checks it against the row.
struct GfxCmdUploadSparseTextureTile
{
    TextureID texture;
    int32_t tileX;
    int32_t tileY;
    int32_t mipLevel;
    int32_t dataSize;
    int32_t dataPitch;
};

/// The client's cell for a compute program: the real device's program once made.
struct ComputeProgramCell
{
    void* program;
};

/// The client's cell for a compute constant buffer: the real handle, then its size.
struct ComputeConstantBufferCell
{
    void* handle;
    uint32_t size;
    uint32_t padding;
};

/// GetComputeBufferData's payload: its block of buffer and size, then the
/// destination; GfxCommands.cpp checks the row's record against it.
struct GfxCmdGetComputeBufferData
{
    ComputeBufferID buffer;
    uint64_t size;
    void* destination;
};

/// ResolveComputeProgramResources's block (the bool a 32-bit slot, its first
/// byte 0 or 1); GfxCommands.cpp checks the row's record against it.
struct GfxCmdResolveComputeProgramResources
{
    ComputeProgramCell* cell;
    void* kernel;
    void* constantBuffers;
    void* params;
    uint32_t preResolved;
    uint32_t padding;
};

/// The block of a chunk a threaded dynamic VBO ships on release: stride,
/// counts, primitive type and the main thread's handle; vertex and index data
/// follow as streamed blocks. GfxCommands.cpp checks the row's record against it.
struct GfxCmdDynamicVBOChunk
{
    uint32_t stride;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t primitive;
    DynamicVBOChunkHandle handle;
};

/// The block of a chunk's draw (hasParams a 32-bit slot, its first byte 0 or
/// 1); GfxCommands.cpp checks the row's record against it.
struct GfxCmdDynamicVBODrawChunk
{
    ChannelAssigns channels;
    uint32_t channelMask;
    VertexDeclaration* declaration;
    DynamicVBOChunkHandle handle;
    DynamicVBO::DrawParams params;
    uint8_t hasParams;
    uint8_t padding[3];
};

#define GFX_CMD_RECORD_SIZE(type, size) static_assert(sizeof(type) == size, #type " has the size of its record")
GFX_CMD_RECORD_SIZE(GfxCmdSetTextures, 8);
GFX_CMD_RECORD_SIZE(GfxCmdCreateGpuProgram, 40);
GFX_CMD_RECORD_SIZE(GfxCmdSetShaders, 96);
GFX_CMD_RECORD_SIZE(GfxCmdBeginDynamicBatching, 80);
GFX_CMD_RECORD_SIZE(GfxCmdThreeInts, 12);
GFX_CMD_RECORD_SIZE(GfxCmdSkinOnGPU, 56);
GFX_CMD_RECORD_SIZE(GfxCmdPresentFrame, 8);
GFX_CMD_RECORD_SIZE(GfxCmdUpdateBuffer, 32);
GFX_CMD_RECORD_SIZE(GfxCmdEndBufferWrite, 24);
GFX_CMD_RECORD_SIZE(GfxCmdGetVertexDeclaration, 40);
GFX_CMD_RECORD_SIZE(GfxCmdDrawBuffers, 64);
GFX_CMD_RECORD_SIZE(GfxCmdAllocRenderSurface, 16);
GFX_CMD_RECORD_SIZE(GfxRenderTargetSetup, 112);
GFX_CMD_RECORD_SIZE(ChannelAssigns, 36);
GFX_CMD_RECORD_SIZE(GfxCmdUploadTexture2D, 40);
GFX_CMD_RECORD_SIZE(GfxCmdUploadTextureSubData2D, 36);
GFX_CMD_RECORD_SIZE(GfxCmdUploadTextureCube, 32);
GFX_CMD_RECORD_SIZE(GfxCmdUploadTexture3D, 32);
GFX_CMD_RECORD_SIZE(GfxCmdUploadSparseTextureTile, 24);
GFX_CMD_RECORD_SIZE(ComputeConstantBufferCell, 16);
GFX_CMD_RECORD_SIZE(GfxCmdGetComputeBufferData, 24);
GFX_CMD_RECORD_SIZE(GfxCmdResolveComputeProgramResources, 40);
GFX_CMD_RECORD_SIZE(GfxCmdDynamicVBOChunk, 40);
GFX_CMD_RECORD_SIZE(GfxCmdDynamicVBODrawChunk, 96);
#undef GFX_CMD_RECORD_SIZE

/// The stream alignment of a record: 8 when it holds a pointer or a 64-bit value.
template<class T>
constexpr uint32_t GfxCmdAlignment()
{
    return alignof(T) > 4 ? 8u : 4u;
}
