/*
 * Turns the UI instructions of one canvas into draw batches and mesh geometry through a chain of
 * jobs. ScheduleUIJobsForInstructions resets the batches, sizes the buffers and looks materials up
 * on the calling thread, then queues generation over blocks, a combine step, sorting, batch
 * preparation and the geometry job. The stages hand data on through one BatchJobSharedData:
 * renderables become sorted, then geometryInstructions, and sorting and preparation each free the
 * array they consumed. Without a job queue the stages up to preparation run inline in the same
 * order.
 */
#include "Runtime/UI/UIJobs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/UI/UIBatchPreparation.h"
#include "Runtime/UI/UIBatchSorting.h"

namespace
{
// Written before the early return of ScheduleUIJobsForInstructions, so calls that schedule nothing
// are recorded too. The pointers in it are borrowed, not owned.
UI::ScheduledUIJobs gLastScheduled = {};

// Returns raw storage: no constructor runs, so the caller must zero, assign or placement-new the
// memory before reading it. FreeJobMemory likewise runs no destructor.
template<class T> T* AllocateJobMemory(size_t count = 1)
{
    return (T*)ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(T) * count, 16);
}

void FreeJobMemory(void* p)
{
    if (p != nullptr)
        ORVEL_FREE(kMemTempJobAlloc, p);
}

/// Whether a material instance ID names a live object; never loads.
bool IsMaterialAlive(int32_t instanceID)
{
    if (instanceID == 0)
        return false;
    // The lock covers only the lookup, so the answer holds for that moment; the pointer itself is
    // compared and never used after the unlock.
    LockObjectCreation();
    const bool alive = Object::IDToPointer(instanceID) != nullptr;
    UnlockObjectCreation();
    return alive;
}

// This and the wrappers below give the typed stages the void* signature that the job queue and the
// device call; data must be exactly the type each one casts to.
void GenerateBlockJob(void* data, unsigned block)
{
    UI::GenerateRenderableUIInstruction((UI::PreprocessUIInstructionsData*)data, block);
}
void CombineJob(void* data)
{
    UI::GenerateRenderableUIInstructionCombineJob((UI::PreprocessUIInstructionsData*)data);
}
void SortJob(void* data)
{
    UI::SortForBatchingJob((UI::SortingJobData*)data);
}
void PrepareJob(void* data)
{
    UI::PrepareBatchesJob((UI::PrepareBatchesJobData*)data);
}
void GeometryJob(void* data)
{
    UI::UIGeometryJob((UI::UIGeometryJobData*)data);
}

// Creates the buffer on first use and resizes it only when bytes exceeds its present size, so a
// smaller run keeps the larger buffer. No contents are passed: the geometry job writes them later.
void GrowBuffer(GfxDevice& device, GfxBuffer*& buffer, bool isIndex, size_t bytes)
{
    if (buffer == nullptr)
        buffer = isIndex ? device.CreateIndexBuffer() : device.CreateVertexBuffer();
    if (buffer != nullptr && bytes > buffer->GetBufferSize())
        device.UpdateBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, bytes, nullptr, 0);
}
}

UI::ScheduledUIJobs& UI::GetLastScheduledUIJobs()
{
    return gLastScheduled;
}

uint8_t UI::CanvasAlphaToByte(float alpha)
{
    // Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 0.001 gives floor(0.755) = 0.
    const float value = std::floor(alpha * 255.0f + 0.5f);
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as 0
    // and never reaches the cast.
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255 : (uint8_t)value;
}

void UI::PrepareOutput(Batches& batches, uint32_t vertexCount, uint32_t indexCount)
{
    // Declarations come from the device: without one only the stride is known.
    const bool hasDevice = IsGfxDevice();
    // Without a device the declaration stays null, so a later call with a device comes through
    // here again and completes the layout.
    if (batches.vertexDeclaration == nullptr)
    {
        VertexChannelsInfo channels;
        std::memset(&channels, 0, sizeof(channels));
        batches.vertexStride = BuildSingleStreamChannelInfo(kUIVertexChannelMask, VertexLayouts::kVertexChannelsDefault,
                                                            channels.channels);
        MeshVertexFormat* format = hasDevice ? GetMeshVertexFormatManager().GetMeshVertexFormat(channels) : nullptr;
        batches.vertexDeclaration = format != nullptr ? format->GetVertexDeclaration(kUIVertexChannelMask) : nullptr;
    }
    if (!hasDevice)
        return;
    GfxDevice& device = GetGfxDevice();
    // For one quad of 4 vertices and 6 indices this asks for 4 * 60 = 240 vertex bytes and 6 * 2 =
    // 12 index bytes.
    GrowBuffer(device, batches.vertexBuffer, false, (size_t)vertexCount * kUIVertexStride);
    GrowBuffer(device, batches.indexBuffer, true, (size_t)indexCount * 2);
}

bool UI::LiveUIMaterials::Contains(int32_t instanceID) const
{
    // Binary search needs ids in ascending order, which FindLiveUIMaterials provides. ID 0 is
    // never in the list, so an element without a material is not found.
    return std::binary_search(ids, ids + count, instanceID);
}

// Collects the distinct non-zero IDs first, so the object lock is taken once per material and not
// once per element. For materials 7, 7, 3, 7 the loop keeps 7, 3, 7, and sorting with unique
// leaves 3, 7. The caller owns the returned ids; in a scheduled run the combine job frees them.
UI::LiveUIMaterials UI::FindLiveUIMaterials(const UIInstruction* instructions, int instructionCount)
{
    // Elements of a canvas mostly share a few materials: a run of equal IDs costs one compare.
    std::vector<int32_t> used;
    int32_t last = 0;
    for (int i = 0; i < instructionCount; ++i)
    {
        const UIInstruction& instruction = instructions[i];
        for (int s = 0; s < instruction.subMeshCount && s < kMaxUIRenderablesPerInstruction; ++s)
        {
            const int32_t id = instruction.materials[s];
            if (id != 0 && id != last)
                used.push_back(id);
            // Updated for 0 as well, so 5, 0, 5 stores 5 twice; the unique step below removes such
            // repeats.
            last = id;
        }
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    LiveUIMaterials live;
    // Sized for every candidate, since the number alive is known only after the loop. Filtering in
    // order keeps the result sorted.
    int32_t* ids = AllocateJobMemory<int32_t>(used.empty() ? 1 : used.size());
    uint32_t count = 0;
    for (int32_t id : used)
        if (IsMaterialAlive(id))
            ids[count++] = id;
    live.ids = ids;
    live.count = count;
    return live;
}

void UI::Populate(RenderableUIInstruction& r, const UIInstruction& instruction, int s, bool checkRectArea,
                  const LiveUIMaterials* liveMaterials)
{
    r.isNestedCanvas = instruction.isNestedCanvas;
    // The generation loop asks for s = 0 even when an instruction has no sub-meshes, so the arrays
    // may be read only below subMeshCount.
    if (s < instruction.subMeshCount)
    {
        r.material = instruction.materials[s];
        r.subMesh = instruction.subMeshes[s];
    }
    else
    {
        r.material = 0;
        r.subMesh = SubMesh();
    }
    r.textureID = instruction.textureID;
    r.meshData = instruction.meshData;
    r.transform = instruction.transform;
    std::memcpy(r.rectMin, instruction.rectMin, sizeof(r.rectMin));
    std::memcpy(r.rectMax, instruction.rectMax, sizeof(r.rectMax));
    r.canvasBounds = instruction.canvasBounds;
    r.color = instruction.color;
    r.inheritedAlpha = instruction.inheritedAlpha;
    r.clipRect = instruction.clipRect;
    r.isAlpha8Texture = instruction.isAlpha8Texture;
    r.clipEnabled = instruction.clipEnabled;
    r.isFlat = instruction.isFlat;
    r.shouldCull = instruction.shouldCull;
    // A nested canvas counts as valid without a mesh, area or material, and takes no mesh
    // reference. Code that releases references must therefore skip these entries.
    if (r.isNestedCanvas)
    {
        r.isValid = true;
        return;
    }
    // Every condition must hold. The alpha tests are written as greater than zero, so NaN rejects
    // the element too, and the material lookup comes last, after the cheap tests.
    r.isValid = (!checkRectArea || RectHasArea(r.rectMin, r.rectMax)) && r.meshData != nullptr &&
                r.subMesh.vertexCount != 0 && r.subMesh.indexCount != 0 && !r.shouldCull && r.inheritedAlpha > 0.0f &&
                r.color.a > 0.0f &&
                (liveMaterials != nullptr ? liveMaterials->Contains(r.material) : IsMaterialAlive(r.material));
    // Each valid renderable that is not a nested canvas holds one reference of its own, which
    // keeps the mesh data alive until the geometry job has read it. Two sub-meshes of one
    // instruction take two references.
    if (r.isValid)
        r.meshData->AddRef();
}

// Blocks can run in parallel without locks: each writes to its own stretch of renderables and its
// own entry in the count arrays.
void UI::GenerateRenderableUIInstruction(PreprocessUIInstructionsData* data, unsigned block)
{
    const BlockRange& range = data->blocks[block];
    // Every instruction has 8 slots reserved, so a block starting at instruction 1024 writes from
    // slot 8192, whatever the earlier blocks produced.
    RenderableUIInstruction* out = data->shared->renderables + kMaxUIRenderablesPerInstruction * range.startIndex;
    uint32_t n = 0, vertices = 0, indices = 0;
    for (size_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
    {
        const UIInstruction& instruction = data->instructions[i];
        // The s == 0 test gives each instruction at least one pass, which lets a nested canvas
        // without sub-meshes through.
        for (int s = 0; s == 0 || s < instruction.subMeshCount; ++s)
        {
            RenderableUIInstruction& r = out[n];
            Populate(r, instruction, s, data->checkRectArea, data->liveMaterials);
            // n stays as it is on rejection, so the next candidate overwrites this slot and the
            // valid entries of the block stay contiguous.
            if (!r.isValid)
                continue;
            vertices += r.subMesh.vertexCount;
            indices += r.subMesh.indexCount;
            ++n;
        }
    }
    data->blockRenderableCount[block] = n;
    data->blockVertexCount[block] = vertices;
    data->blockIndexCount[block] = indices;
}

// Runs after all blocks and closes the gaps between their outputs, in block order, so the
// instruction order survives. It is the last user of the generation data and frees it.
void UI::GenerateRenderableUIInstructionCombineJob(PreprocessUIInstructionsData* data)
{
    BatchJobSharedData& shared = *data->shared;
    uint32_t renderables = 0, vertices = 0, indices = 0;
    for (size_t b = 0; b < data->blockCount; ++b)
    {
        const uint32_t n = data->blockRenderableCount[b];
        RenderableUIInstruction* source =
            shared.renderables + kMaxUIRenderablesPerInstruction * data->blocks[b].startIndex;
        // If block 0 produced 10 entries, those of a block starting at instruction 1024 move from
        // slot 8192 to slot 10. Source and target can overlap, hence memmove; output that is
        // already in place is left alone.
        if (n != 0 && source != shared.renderables + renderables)
            std::memmove(shared.renderables + renderables, source, sizeof(RenderableUIInstruction) * n);
        renderables += n;
        vertices += data->blockVertexCount[b];
        indices += data->blockIndexCount[b];
    }
    shared.renderableCount = renderables;
    shared.vertexCount = vertices;
    shared.indexCount = indices;
    // Numbered only now, because positions are final after the compaction. The index keeps the
    // original drawing order available once sorting has moved the entries.
    for (uint32_t i = 0; i < renderables; ++i)
        shared.renderables[i].orderIndex = (int32_t)i;
    if (data->liveMaterials != nullptr)
    {
        // The ID array goes first, since its address is read from the struct that is freed next.
        FreeJobMemory(const_cast<int32_t*>(data->liveMaterials->ids));
        FreeJobMemory(const_cast<LiveUIMaterials*>(data->liveMaterials));
    }
    FreeJobMemory(data);
}

void UI::SortForBatchingJob(SortingJobData* data)
{
    BatchJobSharedData& shared = *data->shared;
    // Allocated here and not while scheduling, because renderableCount is known only after the
    // combine step. At least one element is requested, so an empty run still gets a block.
    shared.sorted = AllocateJobMemory<RenderableUIInstruction>(shared.renderableCount == 0 ? 1 : shared.renderableCount);
    SortForBatching(shared.renderables, (int)shared.renderableCount, shared.sorted);
    FreeJobMemory(shared.renderables);
    shared.renderables = nullptr;
    FreeJobMemory(data);
}

void UI::PrepareBatchesJob(PrepareBatchesJobData* data)
{
    BatchJobSharedData& shared = *data->shared;
    // Stays allocated when this job ends: the geometry job takes it over through shared.
    shared.geometryInstructions =
        AllocateJobMemory<TransformGeometryInstruction>(shared.renderableCount == 0 ? 1 : shared.renderableCount);
    // Brings the canvas bytes back to the 0 to 1 range: an alpha byte of 128 becomes about 0.502.
    const ColorRGBAf color(data->canvasColor[0] / 255.0f, data->canvasColor[1] / 255.0f,
                           data->canvasColor[2] / 255.0f, data->canvasColor[3] / 255.0f);
    PrepareBatchess(*data->batches, shared.sorted, shared.geometryInstructions, (int)shared.renderableCount, color);
    FreeJobMemory(shared.sorted);
    shared.sorted = nullptr;
    FreeJobMemory(data);
}

void UI::ScheduleUIJobsForInstructions(Batches& batches, int instructionCount, UIInstruction* instructions,
                                       float canvasAlpha, uint32_t vertexCount, uint32_t indexCount,
                                       bool checkRectArea)
{
    ++gLastScheduled.callCount;
    gLastScheduled.batches = &batches;
    gLastScheduled.instructionCount = instructionCount;
    gLastScheduled.instructions = instructions;
    gLastScheduled.alpha = canvasAlpha;
    gLastScheduled.potentialVertexCount = vertexCount;
    gLastScheduled.potentialIndexCount = indexCount;
    gLastScheduled.isScreenSpace = checkRectArea;

    InitializeUIPropertyNames();
    batches.batches.clear();
    batches.usedSubBatchCount = 0;
    batches.bounds.Init();
    PrepareOutput(batches, vertexCount, indexCount);
    // Nothing has been allocated for the run at this point, so returning leaves nothing to free.
    if (instructionCount <= 0 || vertexCount == 0 || indexCount == 0)
        return;
    const uint8_t alphaByte = CanvasAlphaToByte(canvasAlpha);

    BatchJobSharedData* shared = AllocateJobMemory<BatchJobSharedData>();
    std::memset(shared, 0, sizeof(*shared));
    // Worst case of 8 renderables for each instruction, so the blocks never have to grow or share
    // the array.
    shared->renderables =
        AllocateJobMemory<RenderableUIInstruction>((size_t)kMaxUIRenderablesPerInstruction * instructionCount);

    // This block, like sorting and prepare below, belongs to its job once scheduled and is freed
    // there. It must not be read after the scheduling calls, as the job may already have finished.
    PreprocessUIInstructionsData* generation = AllocateJobMemory<PreprocessUIInstructionsData>();
    std::memset(generation, 0, sizeof(*generation));
    generation->shared = shared;
    generation->instructions = instructions;
    generation->checkRectArea = checkRectArea;
    LiveUIMaterials* live = AllocateJobMemory<LiveUIMaterials>();
    *live = FindLiveUIMaterials(instructions, instructionCount);
    generation->liveMaterials = live;
    // Splits the instructions into ranges of at least 1024 where there are enough of them, so
    // small canvases do not pay for many tiny jobs.
    generation->blockCount = (size_t)ConfigureBlockRangesWithMinIndicesPerJob(generation->blocks, (size_t)instructionCount,
                                                                              kMinUIInstructionsPerJob);

    SortingJobData* sorting = AllocateJobMemory<SortingJobData>();
    sorting->shared = shared;
    PrepareBatchesJobData* prepare = AllocateJobMemory<PrepareBatchesJobData>();
    prepare->canvasColor[0] = prepare->canvasColor[1] = prepare->canvasColor[2] = 255;
    prepare->canvasColor[3] = alphaByte;
    prepare->shared = shared;
    prepare->batches = &batches;

    JobFence fenceA, fenceB;
    if (JobQueueCreated())
    {
        // The fences form the order: fenceA covers generation and combining, sorting waits for
        // fenceA, and preparation waits for fenceB. Whoever reads the batches has to wait for
        // batches.fence.
        ScheduleJobForEachInternal(fenceA, &GenerateBlockJob, generation, (int)generation->blockCount, &CombineJob,
                                   kJobPriorityNormal);
        ScheduleJobDependsInternal(fenceB, &SortJob, sorting, fenceA, kJobPriorityNormal);
        ScheduleJobDependsInternal(batches.fence, &PrepareJob, prepare, fenceB, kJobPriorityNormal);
    }
    else
    {
        // Without a job system (tools, early start-up) the chain runs here.
        for (unsigned block = 0; block < (unsigned)generation->blockCount; ++block)
            GenerateBlockJob(generation, block);
        CombineJob(generation);
        SortJob(sorting);
        PrepareJob(prepare);
    }

    // Built with placement new because it holds a JobFence; the empty parentheses also leave the
    // data pointers and sizes at zero until the device fills them.
    UIGeometryJobData* geometry = new (AllocateJobMemory<UIGeometryJobData>()) UIGeometryJobData();
    // Copied after the chain is scheduled, so the geometry job gets the fence of this run's
    // preparation.
    geometry->prepareFence = batches.fence;
    geometry->shared = shared;
    // Colour space and vertex swizzle are read here on the calling thread and passed to the job as
    // plain values.
    geometry->isLinear = GetActiveColorSpace() == kLinearColorSpace;
    geometry->swizzleVertexColors = GetGraphicsCaps().needsToSwizzleVertexColors;

    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        batches.geometryJobID = device.CreateGeometryJobFence();
        GeometryJobInstruction job;
        ClearGeometryJobInstruction(job);
        job.fence = batches.geometryJobID;
        // The cast relies on UIGeometryJobData starting with the header fields the device fills,
        // so their order and types must not change.
        job.data = (GeometryJobData*)geometry;
        job.vertexStride = kUIVertexStride;
        job.vertexCount = vertexCount;
        job.indexCount = indexCount;
        job.vertexBuffer = batches.vertexBuffer;
        job.vertexWriteOffset = 0;
        job.vertexWriteSize = vertexCount * kUIVertexStride;
        job.indexBuffer = batches.indexBuffer;
        job.indexWriteOffset = 0;
        job.indexWriteSize = indexCount * 2;
        device.ScheduleGeometryJobsInternal(&GeometryJob, &job, 1);
    }
    else
    {
        // Without a device nothing can be mapped: the job still releases and frees.
        GeometryJob(geometry);
    }
    // Drops the two local fences without waiting. batches.fence still stands for the chain, since
    // preparation runs after both earlier stages.
    ClearFenceWithoutSync(fenceA);
    ClearFenceWithoutSync(fenceB);
}
