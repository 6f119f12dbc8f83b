#pragma once

// The UI job pipeline's entry: renderable generation, sorting, batch
// preparation and the geometry job for one canvas. Until the pipeline exists
// the entry records its arguments and schedules nothing.

#include <cstdint>

#include "Runtime/UI/UIInstruction.h"

namespace UI
{
/// Schedules the jobs that turn instructions into batches (instructionCount 0:
/// empty batches); isScreenSpace for any mode other than world space.
void ScheduleUIJobsForInstructions(Batches& batches, int instructionCount, UIInstruction* instructions, float alpha,
                                   uint32_t potentialVertexCount, uint32_t potentialIndexCount, bool isScreenSpace);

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
