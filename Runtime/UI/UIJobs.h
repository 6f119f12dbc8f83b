#pragma once

// The UI job pipeline of one canvas run: renderable generation over blocks of
// instructions with a combine step, sorting, batch preparation under the
// canvas's batch fence, and the geometry job that the graphics device runs
// into the canvas's vertex and index buffers.

#include <cstdint>

#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/UI/UIInstruction.h"

namespace UI
{
enum
{
    kUIVertexChannelMask = 0x9F,
    kUIVertexStride = 60,
    kMaxUIRenderablesPerInstruction = 8,
    kMaxUIGenerationBlocks = 16,
    kMinUIInstructionsPerJob = 1024
};

/// The state all jobs of one run share.
struct BatchJobSharedData
{
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t renderableCount;
    RenderableUIInstruction* renderables;
    RenderableUIInstruction* sorted;
    TransformGeometryInstruction* geometryInstructions;
};

/// The materials of a run's instructions that exist, in ascending instance-ID
/// order: found on the main thread before the jobs start, so that workers
/// never look objects up (that needs the object-creation lock, which the main
/// thread may hold while it waits for this run).
struct LiveUIMaterials
{
    const int32_t* ids;
    uint32_t count;

    bool Contains(int32_t instanceID) const;
};
/// The live materials among those of instructions, in memory from "TempJobAlloc".
LiveUIMaterials FindLiveUIMaterials(const UIInstruction* instructions, int instructionCount);

/// Data of the generation job.
struct PreprocessUIInstructionsData
{
    BlockRange blocks[kMaxUIGenerationBlocks];
    uint32_t blockRenderableCount[kMaxUIGenerationBlocks];
    uint32_t blockVertexCount[kMaxUIGenerationBlocks];
    uint32_t blockIndexCount[kMaxUIGenerationBlocks];
    size_t blockCount;
    bool checkRectArea;
    BatchJobSharedData* shared;
    const UIInstruction* instructions;
    /// Null: Populate looks materials up itself (main-thread callers only).
    const LiveUIMaterials* liveMaterials;
};

struct SortingJobData
{
    BatchJobSharedData* shared;
};

struct PrepareBatchesJobData
{
    uint8_t canvasColor[4];
    BatchJobSharedData* shared;
    Batches* batches;
};

/// Data of the geometry job; the first four fields are the header the device fills.
struct UIGeometryJobData
{
    void* vertexData;
    void* indexData;
    uint32_t vertexBytes;
    uint32_t indexBytes;
    JobFence prepareFence;
    BatchJobSharedData* shared;
    bool isLinear;
    bool swizzleVertexColors;
};

/// Schedules the jobs that turn instructions into batches and geometry
/// (instructionCount 0: empty batches, nothing scheduled); checkRectArea for
/// any render mode other than world space.
void ScheduleUIJobsForInstructions(Batches& batches, int instructionCount, UIInstruction* instructions,
                                   float canvasAlpha, uint32_t vertexCount, uint32_t indexCount, bool checkRectArea);
/// Makes the vertex layout once and grows the buffers (never shrinks them).
void PrepareOutput(Batches& batches, uint32_t vertexCount, uint32_t indexCount);
/// ⌊alpha × 255 + 0.5⌋.
uint8_t CanvasAlphaToByte(float alpha);

void GenerateRenderableUIInstruction(PreprocessUIInstructionsData* data, unsigned block);
/// Fills r from sub-mesh s of instruction and decides whether it draws; the
/// material must be in liveMaterials, or without them exist now (main thread).
void Populate(RenderableUIInstruction& r, const UIInstruction& instruction, int s, bool checkRectArea,
              const LiveUIMaterials* liveMaterials = nullptr);
void GenerateRenderableUIInstructionCombineJob(PreprocessUIInstructionsData* data);
void SortForBatchingJob(SortingJobData* data);
void PrepareBatchesJob(PrepareBatchesJobData* data);
/// Writes the run's geometry into the mapped ranges, releases the mesh
/// references and frees the run's memory.
void UIGeometryJob(UIGeometryJobData* data);

/// The arguments of the last ScheduleUIJobsForInstructions call and the number of calls.
struct ScheduledUIJobs
{
    int callCount;
    const Batches* batches;
    int instructionCount;
    const UIInstruction* instructions;
    float alpha;
    uint32_t potentialVertexCount;
    uint32_t potentialIndexCount;
    bool isScreenSpace;
};
ScheduledUIJobs& GetLastScheduledUIJobs();
}
