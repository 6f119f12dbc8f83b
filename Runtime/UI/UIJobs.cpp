#include "Runtime/UI/UIJobs.h"

namespace
{
UI::ScheduledUIJobs gLastScheduled = {};
}

UI::ScheduledUIJobs& UI::GetLastScheduledUIJobs()
{
    return gLastScheduled;
}

void UI::ScheduleUIJobsForInstructions(Batches& batches, int instructionCount, UIInstruction* instructions, float alpha,
                                       uint32_t potentialVertexCount, uint32_t potentialIndexCount, bool isScreenSpace)
{
    ++gLastScheduled.callCount;
    gLastScheduled.batches = &batches;
    gLastScheduled.instructionCount = instructionCount;
    gLastScheduled.instructions = instructions;
    gLastScheduled.alpha = alpha;
    gLastScheduled.potentialVertexCount = potentialVertexCount;
    gLastScheduled.potentialIndexCount = potentialIndexCount;
    gLastScheduled.isScreenSpace = isScreenSpace;
}
