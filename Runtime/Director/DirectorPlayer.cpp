/*
 * Gives an object a single PlayableController and the default way to play a graph with it: Play
 * replaces the current controller, binds the graph and starts it, and Stop lets it go. The manager
 * prepares the graph in the update stage and then calls OnProcessStage, which walks it.
 */
#include "Runtime/Director/DirectorPlayer.h"

#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

DirectorPlayer::DirectorPlayer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_PlayableController(nullptr)
{
}

DirectorPlayer::~DirectorPlayer()
{
    if (m_PlayableController != nullptr)
    {
        m_PlayableController->Destroy();
        m_PlayableController = nullptr;
    }
}

void DirectorPlayer::MainThreadCleanup()
{
    // Unregisters the per-frame controllers bound only to this player at once, without waiting for
    // the next stage, before Stop gives up the pointer.
    GetDirectorManager().RemoveFromManager(this);
    Stop();
    Super::MainThreadCleanup();
}

void DirectorPlayer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
}

void DirectorPlayer::GetStages(dynamic_array<StageDesc>& stages)
{
    // All players that keep this default name the same callback, so the manager gathers their jobs
    // into one call.
    stages.push_back(StageDesc{&DirectorPlayer::OnProcessStage, kStageUpdate});
}

void DirectorPlayer::PostProcessTopologyChangeMultithreaded(const FrameData&, Playable*, int)
{
}

void DirectorPlayer::SetTimeUpdateMode(DirectorUpdateMode)
{
}

void DirectorPlayer::SetTime(double time)
{
    if (m_PlayableController != nullptr)
        m_PlayableController->SetTime(time);
}

double DirectorPlayer::GetTime() const
{
    return m_PlayableController != nullptr ? m_PlayableController->GetTime() : 0.0;
}

void DirectorPlayer::Play(Playable* playable, MonoObject* userObject)
{
    Stop();
    m_PlayableController = new (kMemDirector, 16, __FILE__, __LINE__) PlayableController();
    if (m_PlayableController == nullptr)
        return;
    m_PlayableController->SetTimeUpdateMode(GetTimeUpdateMode());
    // The stage has to be set before the controller is registered, because AddToManager chooses
    // its lists by it.
    SetPrepareStage();
    m_PlayableController->Bind(playable, this, -1, userObject);
    m_PlayableController->Play();
}

void DirectorPlayer::Stop()
{
    if (m_PlayableController == nullptr)
        return;
    m_PlayableController->Destroy();
    m_PlayableController = nullptr;
}

void DirectorPlayer::SetPrepareStage()
{
    if (m_PlayableController != nullptr)
        m_PlayableController->SetPrepareStage(kStageUpdate);
}

void DirectorPlayer::OnProcessStage(const dynamic_array<DirectorJob>& jobs)
{
    // An empty array is fine and does nothing. Each graph is walked from its root playable with a
    // starting weight of 1.
    for (const DirectorJob& job : jobs)
    {
        RecursivePlayableTraverser traverser(&Playable::ProcessVisitor, false);
        traverser.Traverse(job.controller->GetFrameData(), job.playable, nullptr, job.player, job.outputIndex, nullptr,
                           1.0f);
    }
}

template<class TransferFunction>
void DirectorPlayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
}

IMPLEMENT_OBJECT_CLASS(DirectorPlayer, DirectorPlayer)
IMPLEMENT_OBJECT_SERIALIZE(DirectorPlayer)
