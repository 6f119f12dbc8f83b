#pragma once

// The traits of single operations (GfxCommandArgs.h): how a parameter whose
// type alone does not say what it carries travels (GfxCmdParam), and the
// worker's or the client's step for a row that is not the device operation of
// its name (GfxCmdReplayStep, GfxCmdDirectStep).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/GfxDevice/threaded/GfxCmdValueArgs.h"
#include "Runtime/GfxDevice/threaded/GfxCmdBulkArgs.h"
#include "Runtime/GfxDevice/threaded/GfxCmdOwnedArgs.h"
#include "Runtime/GfxDevice/threaded/GfxCmdComputeArgs.h"
#include "Runtime/GfxDevice/threaded/GfxCmdObjectArgs.h"

/// The worker's step for a row when it is not the device operation of the
/// row's name (a call of the device's own tasks, or several device calls):
/// Call(device, real arguments). The client's direct path is the row's gate's.
template<auto Operation>
struct GfxCmdReplayStep
{
};
/// The client's direct step for a row when it is not the device operation
/// with the real objects of the arguments: Call(real device, the arguments as
/// the caller gave them).
template<auto Operation>
struct GfxCmdDirectStep
{
};

/// How parameter Index of an operation travels: as its type says, unless the
/// operation names other traits for it below (a parameter whose type alone
/// does not say what it carries).
template<auto Operation, size_t Index, class P>
struct GfxCmdParam : GfxCmdArg<P>
{
};

typedef GfxCmdItemsArg<GfxTextureParam, 1> GfxCmdTextureParamsArg;
// A schedule's instructions, as many as its count says.
typedef GfxCmdRecordsArg<GeometryJobInstruction, 2> GfxCmdGeometryJobsArg;
// A draw's ranges, as many as the range count says.
typedef GfxCmdItemsArg<DrawBuffersRange, 4> GfxCmdDrawRangesArg;
// A compute program's code, as many bytes as the code size says.
typedef GfxCmdStreamedArg<1, uint8_t> GfxCmdComputeCodeArg;
// The uploads' pixels, sized by the data size, by address when the upload
// flags say so (never for a sub-image); the skinning matrices, one per bone.
typedef GfxCmdBulkArg<uint8_t, 3, 8> GfxCmdUpload2DDataArg;
typedef GfxCmdBulkArg<uint8_t, 2, kGfxCmdNeverByPointer> GfxCmdUploadSubDataArg;
typedef GfxCmdBulkArg<uint8_t, 2, 7> GfxCmdUploadCubeDataArg;
typedef GfxCmdBulkArg<uint8_t, 2, 8> GfxCmdUpload3DDataArg;
typedef GfxCmdBulkArg<Matrix4x4f, 2, kGfxCmdNeverByPointer> GfxCmdBonesArg;
// A sparse tile's pixels, when it has any (the client sends a size of 0 for none).
typedef GfxCmdBulkArg<uint8_t, 5, kGfxCmdNeverByPointer, true> GfxCmdSparseTileDataArg;
// A compute update's data and the parts of its entries, kept with its cells.
typedef GfxCmdConstantBufferUpdatePartArg<size_t, &GfxCmdConstantBufferUpdatesArg::Owned::DataSize>
    GfxCmdConstantBufferDataSizeArg;
typedef GfxCmdConstantBufferUpdatePartArg<const uint8_t*, &GfxCmdConstantBufferUpdatesArg::Owned::Data>
    GfxCmdConstantBufferDataArg;
typedef GfxCmdConstantBufferUpdatePartArg<const uint32_t*, &GfxCmdConstantBufferUpdatesArg::Owned::Sizes>
    GfxCmdConstantBufferSizesPartArg;
typedef GfxCmdConstantBufferUpdatePartArg<const uint32_t*, &GfxCmdConstantBufferUpdatesArg::Owned::Offsets>
    GfxCmdConstantBufferOffsetsArg;
typedef GfxCmdConstantBufferUpdatePartArg<const int*, &GfxCmdConstantBufferUpdatesArg::Owned::BindPoints>
    GfxCmdConstantBufferBindPointsArg;
// A compute update's counts and its lists after the textures, kept with them.
typedef GfxCmdComputeResourcesPartArg<unsigned, &GfxCmdComputeResourcesArg::Owned::TextureCount>
    GfxCmdComputeTextureCountArg;
typedef GfxCmdComputeResourcesPartArg<unsigned, &GfxCmdComputeResourcesArg::Owned::SamplerCount>
    GfxCmdComputeSamplerCountArg;
typedef GfxCmdComputeResourcesPartArg<const void*, &GfxCmdComputeResourcesArg::Owned::Samplers>
    GfxCmdComputeSamplersArg;
typedef GfxCmdComputeResourcesPartArg<unsigned, &GfxCmdComputeResourcesArg::Owned::BufferCount>
    GfxCmdComputeBufferCountArg;
typedef GfxCmdComputeResourcesPartArg<const void*, &GfxCmdComputeResourcesArg::Owned::Buffers>
    GfxCmdComputeBuffersArg;
typedef GfxCmdComputeResourcesPartArg<unsigned, &GfxCmdComputeResourcesArg::Owned::UavCount>
    GfxCmdComputeUavCountArg;
typedef GfxCmdComputeResourcesPartArg<const void*, &GfxCmdComputeResourcesArg::Owned::Uavs> GfxCmdComputeUavsArg;
// A released chunk's vertices (as many as its vertex count, of its stride) and
// indices (as many as its index count).
typedef GfxCmdChunkDataArg<uint8_t, 1, 0> GfxCmdChunkVerticesArg;
typedef GfxCmdChunkDataArg<uint16_t, 2> GfxCmdChunkIndicesArg;
#define GFX_CMD_PARAM_ARG(operation, index, traits) \
    template<class P> \
    struct GfxCmdParam<&GfxDevice::operation, index, P> : traits \
    { \
    };
GFX_CMD_PARAM_ARG(BeginDynamicBatching, 2, GfxCmdSize32Arg)
GFX_CMD_PARAM_ARG(DestroyRenderSurfacePlatform, 0, GfxCmdRequiredSurfaceArg<RenderSurfaceBase>)
GFX_CMD_PARAM_ARG(CopyRenderSurfaceDesc, 0, GfxCmdRequiredSurfaceArg<RenderSurfaceBase>)
GFX_CMD_PARAM_ARG(CopyRenderSurfaceDesc, 1, GfxCmdRequiredSurfaceArg<const RenderSurfaceBase>)
GFX_CMD_PARAM_ARG(ResolveComputeProgramResources, 0, GfxCmdComputeProgramArg)
GFX_CMD_PARAM_ARG(SetComputeProgram, 0, GfxCmdComputeProgramArg)
GFX_CMD_PARAM_ARG(DispatchComputeProgram, 0, GfxCmdComputeProgramArg)
GFX_CMD_PARAM_ARG(SetShaderPropertiesShared, 0, GfxCmdSharedSheetArg)
GFX_CMD_PARAM_ARG(SetShaderPropertiesCopied, 0, GfxCmdCopiedSheetArg)
GFX_CMD_PARAM_ARG(SetTextures, 1, GfxCmdCountArg)
GFX_CMD_PARAM_ARG(SetTextures, 2, GfxCmdTextureParamsArg)
GFX_CMD_PARAM_ARG(SetComputeBufferData, 1, GfxCmdStreamedArg<2>)
GFX_CMD_PARAM_ARG(UploadTexture2D, 2, GfxCmdUpload2DDataArg)
GFX_CMD_PARAM_ARG(UploadTextureSubData2D, 1, GfxCmdUploadSubDataArg)
GFX_CMD_PARAM_ARG(UploadTextureCube, 1, GfxCmdUploadCubeDataArg)
GFX_CMD_PARAM_ARG(UploadTexture3D, 1, GfxCmdUpload3DDataArg)
GFX_CMD_PARAM_ARG(UpdateSkinPoseBuffer, 1, GfxCmdBonesArg)
GFX_CMD_PARAM_ARG(UpdateSkinPoseBuffer, 2, GfxCmdClampedCountArg)
GFX_CMD_PARAM_ARG(UploadSparseTextureTile, 4, GfxCmdSparseTileDataArg)
GFX_CMD_PARAM_ARG(UpdateBuffer, 4, GfxCmdBufferDataArg)
GFX_CMD_PARAM_ARG(DrawBuffers, 1, GfxCmdDrawStreamsArg)
GFX_CMD_PARAM_ARG(DrawBuffers, 2, GfxCmdDrawStreamCountArg)
GFX_CMD_PARAM_ARG(DrawBuffers, 3, GfxCmdDrawRangesArg)
GFX_CMD_PARAM_ARG(DrawBuffers, 4, GfxCmdClampedCountArg)
GFX_CMD_PARAM_ARG(CreateGpuProgram, 1, GfxCmdProgramSourceArg)
GFX_CMD_PARAM_ARG(CreateGpuProgram, 2, GfxCmdRequiredOutputArg<CreateGpuProgramOutput>)
GFX_CMD_PARAM_ARG(CreateComputeConstantBuffers, 1, GfxCmdConstantBufferSizesArg)
GFX_CMD_PARAM_ARG(CreateComputeConstantBuffers, 2, GfxCmdConstantBufferCellsArg<true>)
GFX_CMD_PARAM_ARG(DestroyComputeConstantBuffers, 1, GfxCmdConstantBufferCellsArg<false>)
GFX_CMD_PARAM_ARG(UpdateComputeConstantBuffers, 1, GfxCmdConstantBufferUpdatesArg)
GFX_CMD_PARAM_ARG(UpdateComputeConstantBuffers, 3, GfxCmdConstantBufferDataSizeArg)
GFX_CMD_PARAM_ARG(UpdateComputeConstantBuffers, 4, GfxCmdConstantBufferDataArg)
GFX_CMD_PARAM_ARG(UpdateComputeConstantBuffers, 5, GfxCmdConstantBufferSizesPartArg)
GFX_CMD_PARAM_ARG(UpdateComputeConstantBuffers, 6, GfxCmdConstantBufferOffsetsArg)
GFX_CMD_PARAM_ARG(UpdateComputeConstantBuffers, 7, GfxCmdConstantBufferBindPointsArg)
GFX_CMD_PARAM_ARG(GetComputeBufferData, 1, GfxCmdAddressAfterRecordArg)
GFX_CMD_PARAM_ARG(UpdateComputeResources, 0, GfxCmdComputeTextureCountArg)
GFX_CMD_PARAM_ARG(UpdateComputeResources, 1, GfxCmdComputeResourcesArg)
GFX_CMD_PARAM_ARG(UpdateComputeResources, 2, GfxCmdComputeSamplerCountArg)
GFX_CMD_PARAM_ARG(UpdateComputeResources, 3, GfxCmdComputeSamplersArg)
GFX_CMD_PARAM_ARG(UpdateComputeResources, 4, GfxCmdComputeBufferCountArg)
GFX_CMD_PARAM_ARG(UpdateComputeResources, 5, GfxCmdComputeBuffersArg)
GFX_CMD_PARAM_ARG(UpdateComputeResources, 6, GfxCmdComputeUavCountArg)
GFX_CMD_PARAM_ARG(UpdateComputeResources, 7, GfxCmdComputeUavsArg)
GFX_CMD_PARAM_ARG(DeleteGPUSkinPoseBuffer, 0, GfxCmdFreedPoseBufferArg)
GFX_CMD_PARAM_ARG(DeleteBuffer, 0, GfxCmdFreedBufferArg)
GFX_CMD_PARAM_ARG(DeallocRenderSurface, 0, GfxCmdFreedSurfaceArg)
GFX_CMD_PARAM_ARG(CreateComputeProgram, 0, GfxCmdComputeCodeArg)
GFX_CMD_PARAM_ARG(DestroyComputeProgram, 0, GfxCmdFreedComputeProgramArg)
GFX_CMD_PARAM_ARG(CreateBlendState, 0, GfxCmdKeptArg<GfxBlendState>)
GFX_CMD_PARAM_ARG(CreateDepthState, 0, GfxCmdKeptArg<GfxDepthState>)
GFX_CMD_PARAM_ARG(CreateStencilState, 0, GfxCmdKeptArg<GfxStencilState>)
GFX_CMD_PARAM_ARG(CreateRasterState, 0, GfxCmdKeptArg<GfxRasterState>)
GFX_CMD_PARAM_ARG(PutGeometryJobFence, 0, GfxCmdFenceIndexArg)
GFX_CMD_PARAM_ARG(ScheduleGeometryJobsInternal, 1, GfxCmdGeometryJobsArg)
GFX_CMD_PARAM_ARG(ScheduleDynamicVBOGeometryJobsInternal, 1, GfxCmdGeometryJobsArg)
GFX_CMD_PARAM_ARG(ScheduleDynamicVBOGeometryJobsInternal, 3, GfxCmdEnumAfterArg<GfxPrimitiveType>)
GFX_CMD_PARAM_ARG(ScheduleDynamicVBOGeometryJobsInternal, 4, GfxCmdIssuedChunkArg)
GFX_CMD_PARAM_ARG(SetShadersMainThread, 0, GfxCmdShaderProgramsArg)
GFX_CMD_PARAM_ARG(SetShadersMainThread, 1, GfxCmdShaderSheetArg)
GFX_CMD_PARAM_ARG(SetShadersMainThread, 2, GfxCmdShaderSheetArg)
GFX_CMD_PARAM_ARG(DynamicVBOReleaseChunk, 4, GfxCmdReleasedChunkArg)
GFX_CMD_PARAM_ARG(DynamicVBOReleaseChunk, 5, GfxCmdChunkVerticesArg)
GFX_CMD_PARAM_ARG(DynamicVBOReleaseChunk, 6, GfxCmdChunkIndicesArg)
GFX_CMD_PARAM_ARG(DynamicVBODrawChunk, 3, GfxCmdDrawnChunkArg)
GFX_CMD_PARAM_ARG(EndBufferWrite, 0, GfxCmdBufferWriteTargetArg)
GFX_CMD_PARAM_ARG(EndBufferWrite, 1, GfxCmdBufferWrittenArg)
GFX_CMD_PARAM_ARG(CreateColorRenderSurfacePlatform, 0, GfxCmdClientSurfaceArg)
GFX_CMD_PARAM_ARG(CreateDepthRenderSurfacePlatform, 0, GfxCmdClientSurfaceArg)
#undef GFX_CMD_PARAM_ARG

/// The geometry jobs' fences and frames go to the real device's own tasks,
/// which the client's fence index names.
template<>
struct GfxCmdReplayStep<&GfxDevice::PutGeometryJobFence>
{
    static void Call(GfxDevice& device, UniqueSmallID index)
    {
        device.GetGeometryJobTasks().PutGeometryJobFence(device, index);
    }
};
template<>
struct GfxCmdReplayStep<&GfxDevice::EndGeometryJobFrame>
{
    static void Call(GfxDevice& device) { device.GetGeometryJobTasks().EndGeometryJobFrame(device); }
};
/// The render thread drives its device with the prepared programs and the
/// values that travelled with them (a worker's device is always threadable).
template<>
struct GfxCmdReplayStep<&GfxDevice::SetShadersMainThread>
{
    static void Call(GfxDevice& device, const GfxCmdShaderProgramsArg::Owned& shaders, const ShaderPropertySheet*,
                     const ShaderPropertySheet*)
    {
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(shaders.Programs(), shaders.Params(),
                                                                        shaders.Values());
    }
};
/// Without a render thread a threadable device gets the programs with the
/// values the client packs; any other device is given the sub-programs.
template<>
struct GfxCmdDirectStep<&GfxDevice::SetShadersMainThread>
{
    static void Call(GfxDevice& device, Lumora::SubProgram** programs, const ShaderPropertySheet* localProperties,
                     const ShaderPropertySheet* globalProperties);
};
/// The instructions name the client's buffers: the real device's tasks map
/// their real ones.
template<>
struct GfxCmdReplayStep<&GfxDevice::ScheduleGeometryJobsInternal>
{
    static void Call(GfxDevice& device, GeometryJobFunc* function, const GeometryJobInstruction* instructions,
                     uint32_t count)
    {
        device.GetGeometryJobTasks().ScheduleGeometryJobs(device, function, instructions, count, true);
    }
};

/// A staged write goes into the real buffer only where it fits (the offset,
/// the size and their sum each at most the buffer's size; said when not),
/// through the real device's own write of that range.
template<>
struct GfxCmdReplayStep<&GfxDevice::EndBufferWrite>
{
    static void Call(GfxDevice& device, const GfxCmdBufferWriteTargetArg::Field& target,
                     const GfxCmdBufferWrittenArg::Owned& written)
    {
        GfxBuffer* real = GfxCmdArg<GfxBuffer*>::Real(target.buffer);
        if (real == nullptr)
            return;
        const uint64_t size = real->GetBufferSize();
        const uint64_t bytes = written.Size();
        // Each alone and the sum: a wrapped sum must not pass.
        if (target.offset > size || bytes > size || target.offset + bytes > size)
        {
            ErrorString("Illegal offset/size in BeginBufferWrite()");
            return;
        }
        if (void* destination = device.BeginBufferWrite(real, (size_t)target.offset, (size_t)bytes))
        {
            if (written.Data() != nullptr && bytes != 0)
                std::memcpy(destination, written.Data(), (size_t)bytes);
            device.EndBufferWrite(real, (size_t)bytes);
        }
    }
};

/// Render targets bind the real surfaces of the client's, the real device's
/// back buffer where a target in use has none (the depth target always is).
/// The worker gives every colour entry its real surface; the direct path
/// binds at most eight, leaving the entries past the count as they are.
inline RenderSurfaceHandle GfxCmdRealTarget(RenderSurfaceHandle client, RenderSurfaceHandle backBuffer)
{
    const RenderSurfaceHandle real = GfxCmdArg<RenderSurfaceHandle>::Real(client.object);
    return real.object != nullptr ? real : backBuffer;
}
template<>
struct GfxCmdReplayStep<&GfxDevice::SetRenderTargets>
{
    static void Call(GfxDevice& device, const GfxRenderTargetSetup& client)
    {
        GfxRenderTargetSetup setup = client;
        for (int i = 0; i < 8; ++i)
            setup.color[i] = i < client.colorCount
                                 ? GfxCmdRealTarget(client.color[i], device.GetBackBufferColorSurface())
                                 : GfxCmdArg<RenderSurfaceHandle>::Real(client.color[i].object);
        setup.depth = GfxCmdRealTarget(client.depth, device.GetBackBufferDepthSurface());
        device.SetRenderTargets(setup);
    }
};
/// A surface is made on the platform from the client surface's description,
/// copied into its real surface (none: nothing is made). The worker flags a
/// surface that could not be made on both sides; the direct path answers.
template<class Format, bool (GfxDevice::*Create)(RenderSurfaceBase*, Format), bool FlagsFailure>
struct GfxCmdSurfacePlatformStep
{
    static bool Call(GfxDevice& device, RenderSurfaceBase* surface, Format format)
    {
        ClientDeviceRenderSurface* client = static_cast<ClientDeviceRenderSurface*>(surface);
        RenderSurfaceBase* real = client->internalHandle;
        if (real == nullptr)
            return false;
        std::memcpy(real, static_cast<RenderSurfaceBase*>(client), sizeof(RenderSurfaceBase));
        const bool created = (device.*Create)(real, format);
        if (FlagsFailure && !created)
        {
            real->flags |= RenderSurfaceBase::kSurfaceCreateFailed;
            client->flags |= RenderSurfaceBase::kSurfaceCreateFailed;
        }
        return created;
    }
};
#define GFX_CMD_SURFACE_PLATFORM_STEPS(Kind, Format) \
    template<> \
    struct GfxCmdReplayStep<&GfxDevice::Create##Kind##RenderSurfacePlatform> \
        : GfxCmdSurfacePlatformStep<Format, &GfxDevice::Create##Kind##RenderSurfacePlatform, true> \
    { \
    }; \
    template<> \
    struct GfxCmdDirectStep<&GfxDevice::Create##Kind##RenderSurfacePlatform> \
        : GfxCmdSurfacePlatformStep<Format, &GfxDevice::Create##Kind##RenderSurfacePlatform, false> \
    { \
    };
GFX_CMD_SURFACE_PLATFORM_STEPS(Color, RenderTextureFormat)
GFX_CMD_SURFACE_PLATFORM_STEPS(Depth, DepthBufferFormat)
#undef GFX_CMD_SURFACE_PLATFORM_STEPS

template<>
struct GfxCmdDirectStep<&GfxDevice::SetRenderTargets>
{
    static void Call(GfxDevice& device, const GfxRenderTargetSetup& client)
    {
        GfxRenderTargetSetup setup = client;
        const int count = std::min(std::max(client.colorCount, 0), 8);
        for (int i = 0; i < count; ++i)
            setup.color[i] = GfxCmdRealTarget(client.color[i], device.GetBackBufferColorSurface());
        setup.depth = GfxCmdRealTarget(client.depth, device.GetBackBufferDepthSurface());
        device.SetRenderTargets(setup);
    }
};
