#pragma once

// The component base of everything that plays a playable graph (class 320,
// abstract): it owns one controller and processes its bound graph in the
// Update stage. The Animator derives from it and reports stages of its own.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Director/DirectorTypes.h"
#include "Runtime/Objects/Behaviour.h"

class DirectorPlayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(DirectorPlayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    DirectorPlayer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~DirectorPlayer() override;

    /// Unregisters the player from the manager and destroys its controller.
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override {}
    void RemoveFromManager() override {}

    /// Appends the player's stage callbacks: OnProcessStage in the Update stage.
    virtual void GetStages(dynamic_array<StageDesc>& stages);
    /// Called when a prepare found a new topology; may run on a worker thread.
    virtual void PostProcessTopologyChangeMultithreaded(const FrameData& frameData, Playable* playable, int outputIndex);
    virtual void SetTimeUpdateMode(DirectorUpdateMode mode);
    virtual DirectorUpdateMode GetTimeUpdateMode() const { return kDirectorUpdateDeltaTime; }
    /// Forwards to the controller; nothing without one.
    virtual void SetTime(double time);
    /// The controller's time; 0 without one.
    virtual double GetTime() const;
    /// Stops, then plays the playable with a new controller bound to this player.
    virtual void Play(Playable* playable, MonoObject* userObject);
    /// Destroys the controller, if any.
    virtual void Stop();
    /// Sets the new controller's prepare stage (the Update stage here).
    virtual void SetPrepareStage();

    PlayableController* GetPlayableController() const { return m_PlayableController; }

    /// The stage callback: the process traversal of every job, in order.
    static void OnProcessStage(const dynamic_array<DirectorJob>& jobs);

protected:
    PlayableController* m_PlayableController;
};
