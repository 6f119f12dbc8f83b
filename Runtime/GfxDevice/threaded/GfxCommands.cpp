/*
 * Turns a command code into its printable name and, at compile time, proves that the command table
 * and the hand-declared record structures agree. Each expansion of GfxCommands.inc redefines the
 * row macros, so the names, the row count and the list of codes come from the same rows. The
 * static_asserts then compare structure sizes and selected field offsets with the blocks computed
 * from the GfxDevice operations. Only the name lookup does work at run time; a row or structure
 * changed on one side alone stops the build when it moves a checked size or offset.
 */
#include "Runtime/GfxDevice/threaded/GfxCommands.h"

#include "Runtime/GfxDevice/threaded/GfxCommandArgs.h"

#include <cstddef>

namespace
{
// The array has 10163 - 10001 + 1 = 163 slots and is indexed by code minus the first code, so a
// row's position decides which code gets its name. Reserved rows put a null in their slot to keep
// later names in place.
const char* const kCommandNames[kGfxCmd_Last - kGfxCmd_First + 1] = {
#define GFX_CMD(code, name, ...) #name,
#define GFX_CMD_CUSTOM(code, name) #name,
#define GFX_CMD_RESERVED(code) nullptr,
#include "Runtime/GfxDevice/threaded/GfxCommands.inc"
};

// The table has one row per code, in order, with no code missing.
constexpr uint32_t kRowCount = 0
#define GFX_CMD(code, ...) +1
#define GFX_CMD_CUSTOM(code, name) +1
#define GFX_CMD_RESERVED(code) +1
#include "Runtime/GfxDevice/threaded/GfxCommands.inc"
    ;
// Too few rows would still compile above, since the array fills its unused tail with nulls; this
// count catches that.
static_assert(kRowCount == kGfxCmd_Last - kGfxCmd_First + 1, "one row per command code");

// The count alone cannot see two rows swapped, or one code repeated while another is absent;
// either would attach names to the wrong codes.
constexpr bool RowsInOrder()
{
    uint32_t expected = kGfxCmd_First;
    const uint32_t codes[] = {
#define GFX_CMD(code, ...) code,
#define GFX_CMD_CUSTOM(code, name) code,
#define GFX_CMD_RESERVED(code) code,
#include "Runtime/GfxDevice/threaded/GfxCommands.inc"
    };
    for (uint32_t code : codes)
    {
        // With codes 10001, 10003 the second pass expects 10002 and fails; a repeated 10001 fails
        // at the same place.
        if (code != expected)
            return false;
        ++expected;
    }
    return true;
}
static_assert(RowsInOrder(), "command rows run from the first code to the last without gaps");

// The records that tests write by hand have the layout of their rows.
static_assert(sizeof(GfxCmdThreeInts) == GfxCmdBlockSize<&GfxDevice::AddBatchingStats>(), "batch statistics");
// Only the size is compared: the structure's one-byte bool and its tail padding fill the 32-bit
// slot a bool argument takes, giving 56 bytes on both sides.
static_assert(sizeof(GfxCmdSkinOnGPU) == GfxCmdBlockSize<&GfxDevice::SkinOnGPU>(), "skinning");
static_assert(sizeof(GfxCmdSetTextures) == GfxCmdBlockSize<&GfxDevice::SetTextures>(), "texture sets");

// The blocks whose layout the stream format fixes: each field of the row's
// record where the structure has it.
template<auto Operation>
constexpr size_t BlockOffset(size_t field)
{
    // The Async kind lists the arguments' fields without an answer pointer, so an index counts the
    // row's arguments.
    typedef typename GfxCmdOperation<Operation>::template Fields<kGfxCmdKind_Async> Fields;
    // Evaluated inside a static_assert, an index past the array does not compile.
    return GfxCmdBlockLayoutOf<Fields>::kOffsets.at[field];
}
// The index is the field's place in the row, which differs from the member's place in the
// structure when an argument takes no room in the block or one field covers two members.
#define GFX_CMD_BLOCK_FIELD(operation, record, index, field) \
    static_assert(BlockOffset<&GfxDevice::operation>(index) == offsetof(record, field), #record "." #field)
static_assert(sizeof(GfxCmdBeginDynamicBatching) == GfxCmdBlockSize<&GfxDevice::BeginDynamicBatching>(), "batching");
GFX_CMD_BLOCK_FIELD(BeginDynamicBatching, GfxCmdBeginDynamicBatching, 1, channelMask);
GFX_CMD_BLOCK_FIELD(BeginDynamicBatching, GfxCmdBeginDynamicBatching, 2, stride);
GFX_CMD_BLOCK_FIELD(BeginDynamicBatching, GfxCmdBeginDynamicBatching, 3, declaration);
// The 36-byte channels put channelMask at 36 and stride at 40; the pointer then moves from 44 up
// to 48. The counts follow at 56 and 64, topology at 72, and the end at 76 is padded to 80.
GFX_CMD_BLOCK_FIELD(BeginDynamicBatching, GfxCmdBeginDynamicBatching, 4, vertexCount);
GFX_CMD_BLOCK_FIELD(BeginDynamicBatching, GfxCmdBeginDynamicBatching, 5, indexCount);
GFX_CMD_BLOCK_FIELD(BeginDynamicBatching, GfxCmdBeginDynamicBatching, 6, topology);
static_assert(sizeof(GfxCmdResolveComputeProgramResources) ==
                  GfxCmdBlockSize<&GfxDevice::ResolveComputeProgramResources>(),
              "compute resources");
GFX_CMD_BLOCK_FIELD(ResolveComputeProgramResources, GfxCmdResolveComputeProgramResources, 1, kernel);
// Four 8-byte fields put this at 32; the block ends at 36 and rounds up to 40, which the structure
// spells out with its padding member.
GFX_CMD_BLOCK_FIELD(ResolveComputeProgramResources, GfxCmdResolveComputeProgramResources, 4, preResolved);
static_assert(sizeof(GfxCmdUploadTexture2D) == GfxCmdBlockSize<&GfxDevice::UploadTexture2D>(), "2D upload");
// The size is the structure's third member but field 3 of the row: the data pointer keeps an index
// yet adds no bytes, so dataSize stays at offset 8. The other uploads shift by one in the same
// way.
GFX_CMD_BLOCK_FIELD(UploadTexture2D, GfxCmdUploadTexture2D, 3, dataSize);
GFX_CMD_BLOCK_FIELD(UploadTexture2D, GfxCmdUploadTexture2D, 8, uploadFlags);
static_assert(sizeof(GfxCmdUploadTextureSubData2D) == GfxCmdBlockSize<&GfxDevice::UploadTextureSubData2D>(),
              "sub-image upload");
GFX_CMD_BLOCK_FIELD(UploadTextureSubData2D, GfxCmdUploadTextureSubData2D, 2, dataSize);
static_assert(sizeof(GfxCmdUploadTextureCube) == GfxCmdBlockSize<&GfxDevice::UploadTextureCube>(), "cube upload");
GFX_CMD_BLOCK_FIELD(UploadTextureCube, GfxCmdUploadTextureCube, 7, uploadFlags);
static_assert(sizeof(GfxCmdUploadTexture3D) == GfxCmdBlockSize<&GfxDevice::UploadTexture3D>(), "3D upload");
GFX_CMD_BLOCK_FIELD(UploadTexture3D, GfxCmdUploadTexture3D, 8, uploadFlags);
static_assert(sizeof(GfxCmdUpdateSkinPoseBuffer) == GfxCmdBlockSize<&GfxDevice::UpdateSkinPoseBuffer>(), "bones");
GFX_CMD_BLOCK_FIELD(UpdateSkinPoseBuffer, GfxCmdUpdateSkinPoseBuffer, 2, boneCount);
static_assert(sizeof(GfxCmdUploadSparseTextureTile) == GfxCmdBlockSize<&GfxDevice::UploadSparseTextureTile>(),
              "sparse tile upload");
GFX_CMD_BLOCK_FIELD(UploadSparseTextureTile, GfxCmdUploadSparseTextureTile, 5, dataSize);
GFX_CMD_BLOCK_FIELD(UploadSparseTextureTile, GfxCmdUploadSparseTextureTile, 6, dataPitch);
// This row is checked with the ReturnsNow kind because its block ends with the address for the
// answer, which the Async field list lacks.
typedef GfxCmdBlockLayoutOf<GfxCmdOperation<&GfxDevice::CreateGpuProgram>::Fields<kGfxCmdKind_ReturnsNow> >
    ProgramBlock;
static_assert(sizeof(GfxCmdCreateGpuProgram) == ProgramBlock::kSize, "program");
static_assert(ProgramBlock::kOffsets.at[3] == offsetof(GfxCmdCreateGpuProgram, result),
              "GfxCmdCreateGpuProgram.result");
// Field 1 covers both sourceData and sourceSize, 16 bytes from offset 8, so output is field 2 at
// 24 and result field 3 at 32.
GFX_CMD_BLOCK_FIELD(CreateGpuProgram, GfxCmdCreateGpuProgram, 1, sourceData);
GFX_CMD_BLOCK_FIELD(CreateGpuProgram, GfxCmdCreateGpuProgram, 2, output);
static_assert(sizeof(GfxCmdDrawBuffers) == GfxCmdBlockSize<&GfxDevice::DrawBuffers>(), "draw");
// Streams and ranges travel after the block, so their two arguments take indexes but no bytes:
// streamCount is field 2 at offset 8, rangeCount field 4 at 12.
GFX_CMD_BLOCK_FIELD(DrawBuffers, GfxCmdDrawBuffers, 2, streamCount);
GFX_CMD_BLOCK_FIELD(DrawBuffers, GfxCmdDrawBuffers, 4, rangeCount);
GFX_CMD_BLOCK_FIELD(DrawBuffers, GfxCmdDrawBuffers, 5, declaration);
GFX_CMD_BLOCK_FIELD(DrawBuffers, GfxCmdDrawBuffers, 6, channels);
GFX_CMD_BLOCK_FIELD(GetComputeBufferData, GfxCmdGetComputeBufferData, 2, size);
// The structure also holds the destination, which lies outside the block, so its offset is
// compared with the block's size instead of the whole structure's size.
static_assert(offsetof(GfxCmdGetComputeBufferData, destination) == GfxCmdBlockSize<&GfxDevice::GetComputeBufferData>(),
              "a compute buffer's destination follows its block");
static_assert(sizeof(GfxCmdSurfaceFormat) == GfxCmdBlockSize<&GfxDevice::CreateColorRenderSurfacePlatform>(),
              "colour surface creation");
static_assert(sizeof(GfxCmdSurfaceFormat) == GfxCmdBlockSize<&GfxDevice::CreateDepthRenderSurfacePlatform>(),
              "depth surface creation");
GFX_CMD_BLOCK_FIELD(CreateColorRenderSurfacePlatform, GfxCmdSurfaceFormat, 1, format);
GFX_CMD_BLOCK_FIELD(CreateDepthRenderSurfacePlatform, GfxCmdSurfaceFormat, 1, format);
static_assert(sizeof(GfxCmdEndBufferWrite) == GfxCmdBlockSize<&GfxDevice::EndBufferWrite>(), "buffer write");
// Field 0 holds the buffer and the write's offset together, 16 bytes, which makes bytesWritten
// field 1.
GFX_CMD_BLOCK_FIELD(EndBufferWrite, GfxCmdEndBufferWrite, 1, bytesWritten);
static_assert(sizeof(GfxCmdScheduleGeometryJobs) == GfxCmdBlockSize<&GfxDevice::ScheduleGeometryJobsInternal>(),
              "geometry jobs");
static_assert(sizeof(GfxCmdScheduleGeometryJobs) ==
                  GfxCmdBlockSize<&GfxDevice::ScheduleDynamicVBOGeometryJobsInternal>(),
              "a dynamic buffer's geometry jobs");
GFX_CMD_BLOCK_FIELD(ScheduleGeometryJobsInternal, GfxCmdScheduleGeometryJobs, 2, count);
GFX_CMD_BLOCK_FIELD(ScheduleDynamicVBOGeometryJobsInternal, GfxCmdScheduleGeometryJobs, 2, count);
static_assert(sizeof(GfxCmdDynamicVBOChunk) == GfxCmdBlockSize<&GfxDevice::DynamicVBOReleaseChunk>(),
              "a released chunk");
GFX_CMD_BLOCK_FIELD(DynamicVBOReleaseChunk, GfxCmdDynamicVBOChunk, 3, primitive);
GFX_CMD_BLOCK_FIELD(DynamicVBOReleaseChunk, GfxCmdDynamicVBOChunk, 4, handle);
static_assert(sizeof(GfxCmdDynamicVBODrawChunk) == GfxCmdBlockSize<&GfxDevice::DynamicVBODrawChunk>(),
              "a chunk's draw");
GFX_CMD_BLOCK_FIELD(DynamicVBODrawChunk, GfxCmdDynamicVBODrawChunk, 1, channelMask);
GFX_CMD_BLOCK_FIELD(DynamicVBODrawChunk, GfxCmdDynamicVBODrawChunk, 2, declaration);
GFX_CMD_BLOCK_FIELD(DynamicVBODrawChunk, GfxCmdDynamicVBODrawChunk, 3, handle);
GFX_CMD_BLOCK_FIELD(DynamicVBODrawChunk, GfxCmdDynamicVBODrawChunk, 4, params);
// The structure has one byte and three of padding where the row has a 32-bit slot; the offsets
// must agree for the first byte to hold the flag.
GFX_CMD_BLOCK_FIELD(DynamicVBODrawChunk, GfxCmdDynamicVBODrawChunk, 5, hasParams);
#undef GFX_CMD_BLOCK_FIELD

// A making command's block: the client's object, then the arguments' fields.
template<auto Operation, class Fields = typename GfxCmdOperation<Operation>::template Fields<kGfxCmdKind_Makes> >
struct MadeBlock;
// Unpacks the tuple so the object's pointer can go in front; argument n is therefore at index n +
// 1.
template<auto Operation, class... Fields>
struct MadeBlock<Operation, std::tuple<Fields...> >
    : GfxCmdBlockLayout<typename GfxCmdMade<Operation>::Made*, Fields...>
{
};
static_assert(sizeof(GfxCmdGetVertexDeclaration) == MadeBlock<&GfxDevice::GetVertexDeclaration>::kSize, "declaration");
static_assert(MadeBlock<&GfxDevice::GetVertexDeclaration>::kOffsets.at[1] ==
                  offsetof(GfxCmdGetVertexDeclaration, channels),
              "GfxCmdGetVertexDeclaration.channels");
static_assert(sizeof(GfxCmdAllocRenderSurface) == MadeBlock<&GfxDevice::AllocRenderSurface>::kSize, "surface");
static_assert(MadeBlock<&GfxDevice::AllocRenderSurface>::kOffsets.at[1] ==
                  offsetof(GfxCmdAllocRenderSurface, colorSurface),
              "GfxCmdAllocRenderSurface.colorSurface");
}

// The result points at a string literal, so the caller never frees it and may keep it.
const char* GetGfxCommandName(uint32_t code)
{
    // Both bounds matter: the subtraction below is unsigned, and a code under 10001 would wrap to
    // a huge index.
    if (code < kGfxCmd_First || code > kGfxCmd_Last)
        return nullptr;
    return kCommandNames[code - kGfxCmd_First];
}
