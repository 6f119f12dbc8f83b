#pragma once

/// The procedural-material system. The module is not part of this player
/// yet, so there is none unless a test installs one.
class SubstanceSystem
{
public:
    virtual ~SubstanceSystem() {}
    /// Whether it has queued or running work.
    virtual bool IsProcessing() = 0;
    /// Its main-thread update; stopping is true while the loading thread stops.
    virtual void Update(bool stopping) = 0;
};

/// The system, or null.
SubstanceSystem* GetSubstanceSystemPtr();
/// Installs a system (null removes it); the caller keeps ownership.
void SetSubstanceSystemPtr(SubstanceSystem* system);
