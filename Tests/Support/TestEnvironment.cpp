/*
 * Keeps the start and stop pairs in one process-wide vector, which registration appends to and the
 * start and stop passes walk in opposite directions.
 */
#include "Tests/Support/TestEnvironment.h"

#include <cstddef>
#include <vector>

namespace testenvironment
{
namespace
{
// Made on first use: registrations run from other files' static initialisers.
std::vector<Step>& StepList()
{
    static std::vector<Step> steps;
    return steps;
}
} // namespace

bool Register(StepFunction start, StepFunction stop)
{
    StepList().push_back(Step{start, stop});
    return true;
}

const Step* Steps(int& count)
{
    // The pointer returned below is into the vector's storage, so a later Register may leave it
    // dangling.
    count = static_cast<int>(StepList().size());
    return StepList().data();
}

void StartAll()
{
    // A start function must not call Register, as growth would invalidate this loop's iterators.
    for (const Step& step : StepList())
        if (step.start != nullptr)
            step.start();
}

void StopAll()
{
    const std::vector<Step>& steps = StepList();
    // The unsigned index runs one ahead so the loop can end at 0: three steps stop as 2, 1, 0.
    for (std::size_t i = steps.size(); i > 0; --i)
        if (steps[i - 1].stop != nullptr)
            steps[i - 1].stop();
}
} // namespace testenvironment
