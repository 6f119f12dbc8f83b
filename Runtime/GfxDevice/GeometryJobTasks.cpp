#include "Runtime/GfxDevice/GeometryJobTasks.h"

void GeometryJobTasks::ScheduleGeometryJobs(GfxDevice&, GeometryJobFunc*, const GeometryJobInstruction*, uint32_t, bool)
{
}

void GeometryJobTasks::ScheduleDynamicVBOGeometryJobs(GfxDevice&, GeometryJobFunc*, const GeometryJobInstruction*,
                                                      uint32_t, GfxPrimitiveType, DynamicVBOChunkHandle*)
{
}

void GeometryJobTasks::PutGeometryJobFence(GfxDevice&, uint32_t fenceIndex)
{
    ++m_PutFenceCount;
    m_LastPutFenceIndex = fenceIndex;
}

void GeometryJobTasks::EndGeometryJobFrame(GfxDevice&)
{
    ++m_EndedFrameCount;
}
