#pragma once

#include "Runtime/Objects/GameManager.h"

/// The global manager of time (class 5, manager-context slot 7). Only what
/// other code reads so far: the current times of its fixed-step, frame and
/// active time holders and its frame count. Nothing advances them yet but
/// their owner.
class TimeManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
public:
    /// One clock.
    struct TimeHolder
    {
        /// The current time in seconds.
        double m_CurFrameTime = 0.0;
    };

    TimeManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TimeManager() override;

    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    /// A scene has finished loading: the time since the level load starts again.
    void DidFinishLoadingScene() { m_LevelLoadOffset = m_DynamicTime.m_CurFrameTime; }
    /// Seconds of frame time since the last scene finished loading.
    double GetTimeSinceLevelLoad() const { return m_DynamicTime.m_CurFrameTime - m_LevelLoadOffset; }
    int GetFrameCount() const { return m_FrameCount; }

    /// The fixed-step clock.
    TimeHolder m_FixedTime;
    /// The frame clock.
    TimeHolder m_DynamicTime;
    /// The fixed-step clock while a fixed step runs, else the frame clock.
    TimeHolder m_ActiveTime;
    /// Incremented once per frame.
    int m_FrameCount;
    /// The frame time at which the last scene finished loading.
    double m_LevelLoadOffset = 0.0;
};

/// The time manager in manager-context slot 7.
TimeManager& GetTimeManager();
/// The same, or null while the slot is empty.
TimeManager* GetTimeManagerPtr();
