#pragma once

// A playable graph's clock and bindings: binds the graph's root output to
// players, keeps the FrameData, and registers itself with the Director
// manager while playing. RecursivePlayableTraverser walks a graph depth first
// with the product of the input weights along the path.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Director/DirectorTypes.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"

/// Walks a graph from a playable, parents before inputs, inputs in port order.
class RecursivePlayableTraverser
{
public:
    typedef void (*Visitor)(const FrameData& frameData, Playable* playable, Playable* parent, DirectorPlayer* player,
                            int outputIndex, void* userData);

    RecursivePlayableTraverser(Visitor visitor, bool visitPlayingInputs)
        : m_Visitor(visitor), m_AllMultithreadable(true), m_TopologyHash(0), m_VisitPlayingInputs(visitPlayingInputs)
    {
    }

    /// Visits the playable when its weight is above 0, hashes every input and
    /// descends into inputs of positive weight (and into playing inputs when
    /// the traverser visits those). The root call (null parent) resets the hash.
    void Traverse(FrameData& frameData, Playable* playable, Playable* parent, DirectorPlayer* player, int outputIndex,
                  void* userData, float weight);

    Visitor m_Visitor;
    bool m_AllMultithreadable;
    uint64_t m_TopologyHash;
    bool m_VisitPlayingInputs;
};

class PlayableController
{
public:
    PlayableController();
    ~PlayableController();
    PlayableController(const PlayableController&) = delete;
    PlayableController& operator=(const PlayableController&) = delete;

    /// Binds the playable's output (port -1: its last) to the player and runs
    /// the prepare traversal once; a null playable or player logs its error.
    void Bind(Playable* playable, DirectorPlayer* player, int port, MonoObject* userObject);
    /// Registers with the manager (except in manual mode) unless already playing.
    void Play();
    /// Queues the removal from the manager when playing.
    void Stop();
    /// Marks the controller destroyed; the manager frees it when it processes the queued removal.
    void Destroy();
    /// One frame: clears the flags, copies the time scale, counts the frame and advances the time.
    void Tick(float deltaTime);
    void SetTime(double time) { m_FrameData.m_CurrentTime = time; }
    double GetTime() const { return m_FrameData.m_CurrentTime; }
    /// Runs the prepare traversal from the playable and yields the graph's topology hash.
    void PrepareFrame(Playable* playable, unsigned long long& topologyHash);
    /// Changes the prepare stage while not playing only.
    void SetPrepareStage(DirectorStage stage);
    /// The manual mode removes a registered controller from the manager at once.
    void SetTimeUpdateMode(DirectorUpdateMode mode);
    DirectorUpdateMode GetTimeUpdateMode() const { return m_TimeUpdateMode; }
    DirectorStage GetPrepareStage() const { return m_PrepareStage; }
    /// Copies the bound players, playables and output indices.
    void GetBindingInfo(dynamic_array<DirectorPlayer*>& players, dynamic_array<Playable*>& playables,
                        dynamic_array<int32_t>& outputIndices) const;
    FrameData& GetFrameData() { return m_FrameData; }
    const FrameData& GetFrameData() const { return m_FrameData; }
    bool IsPlaying() const { return m_IsPlaying; }
    bool IsDestroyed() const { return m_IsDestroyed; }
    /// Whether any controller is destroyed and not yet freed: while none is, no job names a destroyed one.
    static bool AnyDestroyed() { return __atomic_load_n(&s_DestroyedCount, __ATOMIC_RELAXED) != 0; }
    int GetBindingCount() const { return (int)m_Players.size(); }
    const dynamic_array<DirectorPlayer*>& GetPlayers() const { return m_Players; }
    const dynamic_array<uint64_t>& GetTopologyHashes() const { return m_TopologyHashes; }
    /// Whether a queued removal waits for the manager (one node per controller at a time).
    bool IsRemovalPending() const { return m_RemovalPending; }
    void SetRemovalPending(bool pending) { m_RemovalPending = pending; }

private:
    DirectorUpdateMode m_TimeUpdateMode;
    dynamic_array<DirectorPlayer*> m_Players;
    dynamic_array<Playable*> m_Playables;
    dynamic_array<uint64_t> m_TopologyHashes;
    dynamic_array<int32_t> m_OutputIndices;
    FrameData m_FrameData;
    DirectorStage m_PrepareStage;
    bool m_IsPlaying;
    bool m_IsDestroyed;
    ScriptingGCHandle m_UserObjectHandle;
    bool m_RemovalPending;
    /// Controllers destroyed and not yet freed.
    static int s_DestroyedCount;
};
