/*
 * Runs the clock of a playable graph and ties its root to players. Bind records player, output,
 * playable and topology hash side by side and walks the graph once; Play then registers the
 * controller with the Director manager, unless its mode is manual. Tick advances the FrameData
 * that PrepareFrame hands to the nodes, and the hash PrepareFrame yields lets its caller notice a
 * rewired graph. Stop and Destroy only queue a removal, so the controller stays allocated until
 * the manager handles it.
 */
#include "Runtime/Director/PlayableController.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
const uint64_t kPlayableTopologyHashFactor = 0x106689d45497fdb5ull;

uint64_t RotateTopologyHashLeft(uint64_t value, unsigned bits)
{
    // Bits wrap at 64, so port 63 (64 bits) rotates by 0. That case returns early because a shift
    // by 64 is undefined in C++.
    bits &= 63u;
    return bits == 0 ? value : (value << bits) | (value >> (64u - bits));
}
}

void RecursivePlayableTraverser::Traverse(FrameData& frameData, Playable* playable, Playable* parent,
                                          DirectorPlayer* player, int outputIndex, void* userData, float weight)
{
    if (!IsRealPlayable(playable))
        return;
    // Only the root call resets the results, so one traverser can be used for several walks but
    // its results must be read before the next.
    if (parent == nullptr)
    {
        m_TopologyHash = 0;
        m_AllMultithreadable = true;
    }
    if (m_AllMultithreadable && !playable->IsMultithreadable())
        m_AllMultithreadable = false;
    // The weight is the product along the path: 0.5 under 0.5 arrives as 0.25. A playing input of
    // weight 0 is still entered, so its subtree counts for the hash and the multithreading flag,
    // but its product is 0 and the visitor is skipped.
    if (weight > 0.0f)
        m_Visitor(frameData, playable, parent, player, outputIndex, userData);

    // Fetched after the visitor, which may run script code that appends inputs and so replaces the
    // connection list.
    const dynamic_array<PlayableConnection>& inputs = playable->GetConnections().m_Inputs;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        Playable* input = inputs[i].m_Playable;
        const float inputWeight = inputs[i].m_Weight;
        if (input != nullptr)
        {
            // The address names the node and the creation serial tells a playable made where a destroyed one
            // was from it: with the address alone, such a replacement at the same port left the hash as it
            // was, and the graph was never bound to the new node.
            uint64_t node = (uint64_t)(uintptr_t)input;
            // The sentinel has no serial to read, so it enters the hash by its address alone. Of
            // the serial, the low 17 bits survive the shift and land in bits 47 to 63.
            if (IsRealPlayable(input))
                node ^= (uint64_t)input->GetCreationSerial() << 47;
            // Rotating by port + 1 makes the order count: swapping two inputs changes which
            // rotation each gets, where a plain XOR would give the same hash. Empty ports add
            // nothing, and the root is not hashed, so a root without inputs yields 0.
            m_TopologyHash ^= RotateTopologyHashLeft(node * kPlayableTopologyHashFactor, (unsigned)(i + 1));
        }
        if (!IsRealPlayable(input))
            continue;
        if (inputWeight > 0.0f || (m_VisitPlayingInputs && input->GetPlayState() == kPlayStatePlaying))
            Traverse(frameData, input, playable, player, outputIndex, userData, weight * inputWeight);
    }
}

PlayableController::PlayableController()
    : m_TimeUpdateMode(kDirectorUpdateDspTime)
    , m_PrepareStage(kStageUpdate)
    , m_IsPlaying(false)
    , m_IsDestroyed(false)
    , m_UserObjectHandle(0)
    , m_RemovalPending(false)
{
}

int PlayableController::s_DestroyedCount = 0;

PlayableController::~PlayableController()
{
    // Balances the increment in Destroy; a controller deleted without Destroy was never counted.
    if (m_IsDestroyed)
        __atomic_sub_fetch(&s_DestroyedCount, 1, __ATOMIC_RELAXED);
    if (m_UserObjectHandle != 0)
        scripting_gchandle_free(m_UserObjectHandle);
}

void PlayableController::Bind(Playable* playable, DirectorPlayer* player, int port, MonoObject* userObject)
{
    if (playable == nullptr)
    {
        DebugStringToFile("The playable you are trying to bind is null.", 0, __FILE__, __LINE__, kLogModeError, 0);
        return;
    }
    if (player == nullptr)
    {
        DebugStringToFile("The player you are trying to bind is null.", 0, __FILE__, __LINE__, kLogModeError, 0);
        return;
    }
    // An output already in use is reported by the connection; binding goes on.
    Playable::Connect(playable, kPlayerOutputSentinel, -1, -1);
    // The four binding arrays share one index per binding. The null checks return before the first
    // append, which keeps them the same length.
    m_Players.push_back(player);
    m_OutputIndices.push_back(port < 0 ? playable->GetOutputCount() - 1 : port);
    m_Playables.push_back(playable);

    // Restarts the frame count only; the current and previous time carry over.
    m_FrameData.m_FrameCounter = 0;
    if (m_UserObjectHandle != 0)
        scripting_gchandle_free(m_UserObjectHandle);
    m_UserObjectHandle = userObject != nullptr ? scripting_gchandle_new(userObject) : 0;

    RecursivePlayableTraverser traverser(&Playable::PrepareFrameVisitor, true);
    traverser.Traverse(m_FrameData, playable, nullptr, nullptr, 0, nullptr, 1.0f);
    m_FrameData.m_GraphMultithreadable = traverser.m_AllMultithreadable ? 1 : 0;
    m_TopologyHashes.push_back(traverser.m_TopologyHash);
}

// A call while playing returns before the user object is fetched, so an object given to a later
// Bind is not picked up until the controller has stopped and played again.
void PlayableController::Play()
{
    if (m_IsPlaying)
        return;
    m_FrameData.m_UserObject = m_UserObjectHandle != 0 ? scripting_gchandle_get_target(m_UserObjectHandle) : nullptr;
    if (m_TimeUpdateMode != kDirectorUpdateManual)
        GetDirectorManager().AddToManager(this);
    m_IsPlaying = true;
}

void PlayableController::Stop()
{
    if (!m_IsPlaying)
        return;
    DirectorManager::ScheduleForRemoval(this);
    m_IsPlaying = false;
}

void PlayableController::Destroy()
{
    if (m_IsDestroyed)
        return;
    m_IsDestroyed = true;
    __atomic_add_fetch(&s_DestroyedCount, 1, __ATOMIC_RELAXED);
    if (m_UserObjectHandle != 0)
    {
        scripting_gchandle_free(m_UserObjectHandle);
        // Zeroed so that the destructor does not free the handle a second time.
        m_UserObjectHandle = 0;
    }
    m_FrameData.m_UserObject = nullptr;
    // A controller that is not playing is queued too: the manager is what frees
    // a destroyed controller, and a queued removal of an unregistered one only frees it.
    DirectorManager::ScheduleForRemoval(this);
    m_IsPlaying = false;
}

void PlayableController::Tick(float deltaTime)
{
    // A topology flag set after this Tick therefore lasts until the next one.
    m_FrameData.m_Flags = 0;
    TimeManager* timeManager = GetTimeManagerPtr();
    m_FrameData.m_TimeScale = timeManager != nullptr ? timeManager->GetTimeScale() : 1.0f;
    ++m_FrameData.m_FrameCounter;
    // Must come before the advance: at time 1.0 a step of 0.5 gives previous 1.0 and current 1.5.
    // After SetTime, the next Tick takes the set time as the previous one.
    m_FrameData.m_PreviousTime = m_FrameData.m_CurrentTime;
    m_FrameData.m_CurrentTime += (double)deltaTime;
}

void PlayableController::PrepareFrame(Playable* playable, unsigned long long& topologyHash)
{
    RecursivePlayableTraverser traverser(&Playable::PrepareFrameVisitor, true);
    traverser.Traverse(m_FrameData, playable, nullptr, nullptr, 0, nullptr, 1.0f);
    topologyHash = traverser.m_TopologyHash;
}

// Ignored without a message while playing, so the stage has to be chosen before Play.
void PlayableController::SetPrepareStage(DirectorStage stage)
{
    if (!m_IsPlaying)
        m_PrepareStage = stage;
}

// Only manual mode touches the manager here; other modes are just stored, and registration is left
// to Play.
void PlayableController::SetTimeUpdateMode(DirectorUpdateMode mode)
{
    if (mode == kDirectorUpdateManual)
        GetDirectorManager().RemoveFromManager(this);
    m_TimeUpdateMode = mode;
}

void PlayableController::GetBindingInfo(dynamic_array<DirectorPlayer*>& players, dynamic_array<Playable*>& playables,
                                        dynamic_array<int32_t>& outputIndices) const
{
    players = m_Players;
    playables = m_Playables;
    outputIndices = m_OutputIndices;
}
