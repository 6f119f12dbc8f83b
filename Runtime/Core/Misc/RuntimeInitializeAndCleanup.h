#pragma once

/// Registers an initialise and a clean-up function with an order. Static
/// constructors create one per registration; the run-time start-up runs the
/// initialise functions sorted by order, the run-time clean-up runs every
/// clean-up function in reverse.
class RegisterRuntimeInitializeAndCleanup
{
public:
    typedef void (*CallbackFunction)(void* argument);

    enum { kMaxCallbacks = 350 };

    RegisterRuntimeInitializeAndCleanup(CallbackFunction initialize, CallbackFunction cleanup, int order = 0,
                                        void* argument = nullptr);

    /// Appends a registration; either function may be null. The 351st ends the
    /// process (exit status 255, or a trap into an attached debugger).
    static void Register(CallbackFunction initialize, CallbackFunction cleanup, int order = 0, void* argument = nullptr);
    /// Sorts by order (equal orders keep their registration order) and runs every
    /// initialise function that has not run yet, including those registered while this runs.
    static void ExecuteInitializations();
    /// Runs every clean-up function from the last registration to the first.
    static void ExecuteCleanup();
};
