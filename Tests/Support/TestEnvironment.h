#pragma once

// The steps of the test programs' process-wide environment beyond the memory
// manager. A test-support library of a higher area registers its services'
// start and stop here (from a static initialiser); the test main starts them
// once, in registration order, before the first test, and stops them in the
// reverse order after the last.

namespace testenvironment
{
typedef void (*StepFunction)();

struct Step
{
    StepFunction start;
    StepFunction stop;
};

/// Appends a step (either function may be null). Returns true, for use in a
/// static initialiser.
bool Register(StepFunction start, StepFunction stop);

/// The steps registered so far, in registration order.
const Step* Steps(int& count);

/// Runs every step's start, in registration order.
void StartAll();
/// Runs every step's stop, in reverse registration order.
void StopAll();
} // namespace testenvironment
