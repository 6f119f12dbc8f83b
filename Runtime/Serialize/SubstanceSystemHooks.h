#pragma once

/// The loading code's view of the procedural-material system, which lives
/// above it: the procedural classes install these when they start the system
/// and clear them when they stop it. Unset hooks mean there is no system.
struct SubstanceSystemHooks
{
    /// Whether it has queued or running work.
    bool (*isProcessing)() = nullptr;
    /// Its main-thread step; skipAnimation is bit 0 of the preload flags.
    void (*update)(bool skipAnimation) = nullptr;
};

extern SubstanceSystemHooks gSubstanceSystemHooks;
