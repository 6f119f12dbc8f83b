#pragma once

// The small records that playables, controllers, players and the Director
// manager share: the stages of a frame, the time update modes, the play
// state, a controller's clock and the pooled connection storage of a playable.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/AtomicNode.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

class Playable;
class PlayableController;
class DirectorPlayer;

/// The stage of a frame in which a stage callback or a graph preparation runs.
enum DirectorStage : int32_t
{
    kStageFixedUpdate = 0,
    kStageFixedUpdatePostPhysics = 1,
    kStageUpdate = 2,
    kStageAnimationBegin = 3,
    kStageAnimationEnd = 4,
    kStageLateUpdate = 5,
    kStageRenderImage = 6
};
static const int kDirectorStageCount = 7;

/// How a controller's time advances each frame; any other value advances by 0.
enum DirectorUpdateMode : int32_t
{
    kDirectorUpdateDspTime = 0,
    kDirectorUpdateDeltaTime = 1,
    kDirectorUpdateUnscaledDeltaTime = 2,
    kDirectorUpdateManual = 3
};

enum PlayState : int32_t
{
    kPlayStatePaused = 0,
    kPlayStatePlaying = 1
};

/// The clock of one controller, handed to every playable of its graph.
struct FrameData
{
    enum { kTopologyChanged = 1 };

    int32_t m_FrameCounter = 0;
    double m_CurrentTime = 0.0;
    double m_PreviousTime = 0.0;
    float m_TimeScale = 1.0f;
    /// 1 when every playable of the bound graph was multithreadable at bind time.
    uint8_t m_GraphMultithreadable = 1;
    /// Bit 0: the graph's topology changed this frame (set by the manager, cleared by Tick).
    uint32_t m_Flags = 0;
    /// The user object passed to Play, or null.
    MonoObject* m_UserObject = nullptr;
};

/// The FrameData value scripts receive: the counter, both times and the scale,
/// laid out as the managed struct is.
struct ManagedFrameData
{
    int32_t frameCounter;
    double currentTime;
    double previousTime;
    float timeScale;
};

/// One port: its weight and the connected playable (null for an empty port).
struct PlayableConnection
{
    float m_Weight;
    Playable* m_Playable;
};

/// A playable's inputs and outputs, from the Director's pool. It starts with an
/// AtomicNode so that it can sit on the pool's free lists; both arrays are made
/// with the capacity of the list's bucket.
struct ConnectionList
{
    AtomicNode m_Node;
    dynamic_array<PlayableConnection> m_Inputs;
    dynamic_array<PlayableConnection> m_Outputs;
    int32_t m_Bucket;
};

/// The output value that marks an output feeding a player: never dereferenced,
/// and an empty port wherever ports are tested.
#define kPlayerOutputSentinel (reinterpret_cast<Playable*>(static_cast<uintptr_t>(2)))

/// Whether a port holds a real playable (neither null nor the player sentinel).
inline bool IsRealPlayable(const Playable* playable)
{
    return playable != nullptr && playable != kPlayerOutputSentinel;
}

/// One binding of a controller as the manager stores it.
struct DirectorJob
{
    PlayableController* controller;
    DirectorPlayer* player;
    int32_t outputIndex;
    Playable* playable;
    /// The graph's topology hash at the last prepare (prepare jobs only).
    uint64_t topologyHash;
};

typedef void (*DirectorStageCallback)(const dynamic_array<DirectorJob>& jobs);

/// A stage callback a player reports, with its stage.
struct StageDesc
{
    DirectorStageCallback callback;
    DirectorStage stage;
};
