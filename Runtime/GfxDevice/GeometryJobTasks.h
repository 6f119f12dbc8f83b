#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
struct GeometryJobInstruction;
struct DynamicVBOChunkHandle;
/// A job that writes the vertices and indices of one geometry-job instruction.
typedef void GeometryJobFunc(void* jobData);

/// The device's geometry jobs: renderers fill device buffers on job workers
/// behind fences. This keeps the fences that were put and the frames that
/// ended; scheduling the jobs themselves comes with the job machinery.
class GeometryJobTasks
{
public:
    void ScheduleGeometryJobs(GfxDevice& device, GeometryJobFunc* function, const GeometryJobInstruction* instructions,
                              uint32_t count, bool buffersAreWrappers);
    void ScheduleDynamicVBOGeometryJobs(GfxDevice& device, GeometryJobFunc* function,
                                        const GeometryJobInstruction* instructions, uint32_t count,
                                        GfxPrimitiveType primitiveType, DynamicVBOChunkHandle* outHandle);
    /// Waits for and finishes the jobs of one fence (its 24-bit index).
    void PutGeometryJobFence(GfxDevice& device, uint32_t fenceIndex);
    /// Puts every fence of the frame.
    void EndGeometryJobFrame(GfxDevice& device);

    uint32_t GetPutFenceCount() const { return m_PutFenceCount; }
    uint32_t GetLastPutFenceIndex() const { return m_LastPutFenceIndex; }
    uint32_t GetEndedFrameCount() const { return m_EndedFrameCount; }

private:
    uint32_t m_PutFenceCount = 0;
    uint32_t m_LastPutFenceIndex = 0;
    uint32_t m_EndedFrameCount = 0;
};
