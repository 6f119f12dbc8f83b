/*
 * Keeps a mixer asset in two stages: a constant, read from the asset or built on demand, and the
 * runtime memory made from it, which holds the kit's channel groups. Most calls first ask for a
 * running audio manager, then let EnsureValidRuntime build whatever is missing, and then pass both
 * stages to the functions in audio::mixer. The memory depends on the constant, so it is always
 * destroyed first. Mixers chain through their output groups, and the walks along that chain guard
 * against loops. The audio manager keeps a list of the mixers and routes them again after a
 * change.
 */
#include "Runtime/Audio/AudioMixer.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixerConstant.h"
#include "Runtime/Audio/mixer/AudioMixerMath.h"
#include "Runtime/Audio/mixer/AudioMixerQueries.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Audio/mixer/AudioMixerUpdate.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
/// The audio manager when audio runs, else null.
AudioManager* MixerAudioManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager && !manager->IsAudioDisabled() && manager->GetFMODSystem() ? manager : nullptr;
}

// Callers ask MixerAudioManager first and leave silently when it is null, so this error appears
// only when audio runs and the mixer still could not be built.
void LogMixerNotInitialized()
{
    DebugStringToFile("Mixer is not initialized", 0, __FILE__, __LINE__, kLogModeError);
}

void LogAudioMixerError(const std::string& message, int instanceID = 0)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}
}

AudioMixer::AudioMixer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Allocator(label), m_Snapshots(kMemDynamicArray), m_MixerConstant(nullptr), m_MixerMemory(nullptr), m_Node(this),
      m_SuspendThreshold(-80.0f), m_EnableSuspend(true)
{
}

// After MainThreadCleanup there is nothing left to free here. Unlike Cleanup, this path does not
// touch the mixers routed into this one.
AudioMixer::~AudioMixer()
{
    if (m_MixerMemory || m_MixerConstant)
    {
        CleanupMemory();
        DestroyConstant();
    }
    m_Node.RemoveFromList();
}

void AudioMixer::Reset()
{
    Super::Reset();
    m_SuspendThreshold = -80.0f;
    m_EnableSuspend = true;
}

// Reads or writes the references and settings, then the constant. Reading throws away the present
// graph; the next call that goes through EnsureValidRuntime builds a new one.
template<class TransferFunction>
void AudioMixer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_OutputGroup, "m_OutputGroup");
    transfer.Transfer(m_MasterGroup, "m_MasterGroup");
    transfer.Transfer(m_Snapshots, "m_Snapshots");
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshot");
    transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
    transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
    transfer.Align();

    void* const userData = transfer.GetUserData();
    // While the constant is transferred, the user data carries this mixer's allocator, so that the
    // constant's arrays come from the allocator that later frees them. The caller's pointer is put
    // back at the end.
    transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&m_Allocator));
    if constexpr (TransferFunction::IsReading())
    {
        // A constant read again replaces the old one (and the graph built from it).
        CleanupMemory();
        // Only after CleanupMemory, which still reads the old constant.
        DestroyConstant();
        m_MixerConstant = m_Allocator.Construct<audio::mixer::AudioMixerConstant>();
        if (m_MixerConstant)
            transfer.Transfer(*m_MixerConstant, "m_MixerConstant");
        else
        {
            // Read past all the same; what its arrays took goes back at once.
            audio::mixer::AudioMixerConstant skipped;
            transfer.Transfer(skipped, "m_MixerConstant");
            audio::mixer::FreeAudioMixerConstantArrays(skipped, m_Allocator);
        }
    }
    else
    {
        if (!m_MixerConstant)
            m_MixerConstant = BuildMixerConstant();
        if (m_MixerConstant)
            transfer.Transfer(*m_MixerConstant, "m_MixerConstant");
        else
        {
            // Other passes that do not read go through this branch too; only one that really
            // writes logs the error.
            if constexpr (TransferFunction::IsWriting())
                LogAudioMixerError(Format("Unable to generate valid runtime data for serialization of AudioMixer: %s.", GetName()));
            // An empty constant is transferred in place of the missing one, so that the fields
            // keep their layout.
            audio::mixer::AudioMixerConstant zeroed;
            transfer.Transfer(zeroed, "m_MixerConstant");
        }
    }
    transfer.Align();
    transfer.SetUserData(userData);
}

void AudioMixer::DestroyConstant()
{
    if (m_MixerConstant)
        audio::mixer::DestroyAudioMixerConstant(m_MixerConstant, m_Allocator);
    m_MixerConstant = nullptr;
}

// A start snapshot that is missing or no longer resolves is replaced by the first in the list;
// with an empty list it stays null.
void AudioMixer::CheckConsistency()
{
    Super::CheckConsistency();
    if (!static_cast<AudioMixerSnapshot*>(m_StartSnapshot) && !m_Snapshots.empty())
        m_StartSnapshot = m_Snapshots[0];
}

void AudioMixer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (AudioManager* manager = GetAudioManagerPtr())
        if (!m_Node.IsInList())
            manager->AddAudioMixer(this);
}

// Needs no running audio, so names, paths and snapshot indices can be looked up even when audio is
// disabled.
bool AudioMixer::EnsureValidConstant()
{
    if (m_MixerConstant)
        return true;
    m_MixerConstant = BuildMixerConstant();
    return m_MixerConstant != nullptr;
}

// Builds the runtime memory on first use and returns at once afterwards. It may be called again
// after any failure, since m_MixerMemory is then still null and the next call tries anew.
bool AudioMixer::EnsureValidRuntime()
{
    AudioManager* manager = MixerAudioManager();
    if (!manager)
        return false;
    if (m_MixerMemory)
        return true;
    if (!EnsureValidConstant())
        return false;
    // A constant whose indices do not hold together builds nothing.
    if (!audio::mixer::IsAudioMixerConstantUsable(*m_MixerConstant))
        return false;
    // The index of the start snapshot is worked out against the constant, which is why the
    // constant has to be valid by this point.
    m_MixerMemory = audio::mixer::CreateAudioMixerMemory(*m_MixerConstant, manager->GetFMODSystem(), m_Allocator, GetInitialSnapshotIndex(),
                                                         m_EnableSuspend);
    if (!m_MixerMemory)
        return false;
    // m_MixerMemory is already set here, and must be: UpdateMuteSolo ends in OnMixerChanged, which
    // sets up the mixers' groups again and so can come back into EnsureValidRuntime. That inner
    // call then finds the memory and returns instead of building a second graph.
    OnRuntimeChanged();
    UpdateMuteSolo();
    UpdateBypass();
    return true;
}

FMOD::ChannelGroup* AudioMixer::GetFMODChannelGroup(const OrvelGUID& groupGUID)
{
    if (!MixerAudioManager())
        return nullptr;
    if (!EnsureValidRuntime())
    {
        LogMixerNotInitialized();
        return nullptr;
    }
    return audio::mixer::FindChannelGroup(*m_MixerConstant, *m_MixerMemory, groupGUID);
}

// Connects the mixer to the channel group that its output group stands for, or to FX_UseVol when
// it has none. The mixer that owns the output group is built first if needed, because its channel
// groups exist only in its runtime memory.
void AudioMixer::SetupGroups()
{
    AudioManager* manager = MixerAudioManager();
    if (!manager)
        return;
    if (!EnsureValidRuntime())
    {
        LogMixerNotInitialized();
        return;
    }
    FMOD::ChannelGroup* output = manager->GetChannelGroup_FX_UseVolume();
    AudioMixerGroup* group = m_OutputGroup;
    if (group)
    {
        AudioMixer* owner = group->m_AudioMixer;
        FMOD::ChannelGroup* found = nullptr;
        if (owner)
        {
            if (owner->EnsureValidRuntime())
                found = audio::mixer::FindChannelGroup(*owner->m_MixerConstant, *owner->m_MixerMemory, group->m_GroupID);
            else
                LogMixerNotInitialized();
        }
        // Reached when the output group has no owner, when the owner could not be built, or when
        // the owner has no channel group for this GUID. The mixer then stays on the default
        // output.
        if (found)
            output = found;
        else
            LogAudioMixerError(Format("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.", GetName()));
    }
    audio::mixer::AssignOutputGroup(*m_MixerMemory, output);
}

void AudioMixer::ReassignAllChannelGroups()
{
    if (AudioManager* manager = MixerAudioManager())
        manager->OnMixerChanged();
}

// Wakes this mixer and then each mixer downstream of it, since sound from here passes through all
// of them. For A routed into B and B into C, all three are resumed in that order.
void AudioMixer::ResumeProcessing()
{
    AudioMixer* mixer = this;
    std::vector<AudioMixer*> visited;
    while (mixer)
    {
        if (!MixerAudioManager())
            return;
        // A mixer met a second time means that the outputs form a loop; everything on it has been
        // resumed by then.
        for (AudioMixer* seen : visited)
            if (seen == mixer)
                return;
        visited.push_back(mixer);
        if (!mixer->EnsureValidRuntime())
        {
            LogMixerNotInitialized();
            return;
        }
        audio::mixer::SetSuspended(*mixer->m_MixerMemory, false);
        AudioMixerGroup* group = mixer->m_OutputGroup;
        mixer = group ? static_cast<AudioMixer*>(group->m_AudioMixer) : nullptr;
    }
}

// A mixer without runtime memory counts as suspended, and asking does not build it.
bool AudioMixer::IsSuspended()
{
    if (!MixerAudioManager() || !m_MixerMemory)
        return true;
    return audio::mixer::IsSuspended(*m_MixerMemory);
}

// Returns false without a change when audio is off, the mixer cannot be built, API changes are not
// allowed at present, or the name is not exposed. Only the last of these logs a warning that gives
// the name.
bool AudioMixer::SetFloat(const char* name, float value)
{
    if (!MixerAudioManager())
        return false;
    if (!EnsureValidRuntime())
    {
        LogMixerNotInitialized();
        return false;
    }
    // The same check guards TransitionToSnapshot and SetWeightedMix, so a script's values and its
    // snapshot changes are held back together.
    if (!AllowSnapshotTransitionsFromAPI())
        return false;
    const uint32_t index = audio::mixer::GetExposedPropertyIndex(*m_MixerConstant, name);
    if (index == audio::mixer::kMixerNotFound)
    {
        DebugStringToFile(Format("Exposed name does not exist: %s", name ? name : "").c_str(), 0, __FILE__, __LINE__, kLogModeWarning,
                          GetInstanceID());
        return false;
    }
    audio::mixer::SetExposedProperty(*m_MixerMemory, index, value);
    return true;
}

bool AudioMixer::ClearFloat(const char* name)
{
    if (!MixerAudioManager())
        return false;
    if (!EnsureValidRuntime())
    {
        LogMixerNotInitialized();
        return false;
    }
    const uint32_t index = audio::mixer::GetExposedPropertyIndex(*m_MixerConstant, name);
    if (index == audio::mixer::kMixerNotFound)
    {
        DebugStringToFile(Format("Exposed name does not exist: %s", name ? name : "").c_str(), 0, __FILE__, __LINE__, kLogModeWarning,
                          GetInstanceID());
        return false;
    }
    audio::mixer::ClearExposedProperty(*m_MixerMemory, index);
    return true;
}

// out is written only on success, so a caller's default survives a false result.
bool AudioMixer::GetFloat(const char* name, float* out)
{
    if (!out || !MixerAudioManager())
        return false;
    if (!EnsureValidRuntime())
    {
        LogMixerNotInitialized();
        return false;
    }
    const uint32_t index = audio::mixer::GetExposedPropertyIndex(*m_MixerConstant, name);
    if (index == audio::mixer::kMixerNotFound)
    {
        DebugStringToFile(Format("Exposed name does not exist: %s", name ? name : "").c_str(), 0, __FILE__, __LINE__, kLogModeWarning,
                          GetInstanceID());
        return false;
    }
    const float value = audio::mixer::GetExposedPropertyValue(*m_MixerConstant, *m_MixerMemory, index);
    // Minus infinity is treated as having no value to report; any other value, plus infinity
    // included, is passed on.
    if (std::isinf(value) && value < 0.0f)
        return false;
    *out = value;
    return true;
}

void AudioMixer::Update(float deltaTime)
{
    AudioManager* manager = MixerAudioManager();
    if (!manager)
        return;
    if (!EnsureValidRuntime())
    {
        LogMixerNotInitialized();
        return;
    }
    // The setting is in decibels and is converted to a power ratio for the update. With suspension
    // switched off the threshold is 0, and no power lies below that.
    const float threshold = m_EnableSuspend ? audio::mixer::DecibelsToPowerRatio(m_SuspendThreshold) : 0.0f;
    audio::mixer::UpdateAudioMixerMemory(*m_MixerConstant, *m_MixerMemory, deltaTime, manager->GetFMODSystem(), threshold);
}

// Snapshots are matched by name against the constant. The result is 0 when the constant is missing
// or the name is unknown, so callers then go on with the first snapshot.
int AudioMixer::GetSnapshotIndex(AudioMixerSnapshot& snapshot)
{
    if (!EnsureValidConstant())
        return 0;
    const uint32_t index = audio::mixer::GetSnapshotIndex(*m_MixerConstant, snapshot.GetName());
    if (index == audio::mixer::kMixerNotFound)
    {
        LogAudioMixerError(Format("Snapshot name does not exist: %s", snapshot.GetName()));
        return 0;
    }
    return (int)index;
}

int AudioMixer::GetInitialSnapshotIndex()
{
    AudioMixerSnapshot* start = m_StartSnapshot;
    return start ? GetSnapshotIndex(*start) : 0;
}

// Blends to the snapshot over time. The index comes from GetSnapshotIndex, so a snapshot whose
// name the constant lacks logs an error and the blend goes to index 0.
void AudioMixer::TransitionToSnapshot(PPtr<AudioMixerSnapshot> snapshot, float time)
{
    if (!MixerAudioManager())
        return;
    if (!EnsureValidRuntime())
    {
        LogMixerNotInitialized();
        return;
    }
    AudioMixerSnapshot* target = snapshot;
    if (!target || !AllowSnapshotTransitionsFromAPI())
        return;
    audio::mixer::TransitionToSnapshot(*m_MixerConstant, *m_MixerMemory, (uint32_t)GetSnapshotIndex(*target), time);
    UpdateCurrentSnapshot(snapshot);
}

// Jumps to the snapshot with a transition of zero length. Unlike TransitionToSnapshot it does not
// ask AllowSnapshotTransitionsFromAPI, so it also works while calls from scripts are held back.
void AudioMixer::SetCurrentSnapshot(PPtr<AudioMixerSnapshot> snapshot)
{
    if (!MixerAudioManager())
        return;
    if (!EnsureValidRuntime())
    {
        LogMixerNotInitialized();
        return;
    }
    AudioMixerSnapshot* target = snapshot;
    if (!target)
        return;
    audio::mixer::TransitionToSnapshot(*m_MixerConstant, *m_MixerMemory, (uint32_t)GetSnapshotIndex(*target), 0.0f);
    UpdateCurrentSnapshot(snapshot);
}

// weights must hold one value for each entry of snapshots, in the same order; its length cannot be
// checked here.
void AudioMixer::SetWeightedMix(const dynamic_array<PPtr<AudioMixerSnapshot>>& snapshots, const float* weights, float time)
{
    if (!MixerAudioManager())
        return;
    if (!EnsureValidRuntime())
    {
        LogMixerNotInitialized();
        return;
    }
    if (!AllowSnapshotTransitionsFromAPI())
        return;
    std::vector<uint32_t> indices;
    for (const PPtr<AudioMixerSnapshot>& entry : snapshots)
    {
        AudioMixerSnapshot* snapshot = entry;
        const uint32_t index = snapshot ? audio::mixer::GetSnapshotIndex(*m_MixerConstant, snapshot->GetName()) : audio::mixer::kMixerNotFound;
        // One snapshot that is null or unknown refuses the whole call. All indices are resolved
        // before the mix is touched, so the current blend stays as it was.
        if (index == audio::mixer::kMixerNotFound)
        {
            LogAudioMixerError(Format("Snapshot name does not exist: %s", snapshot ? snapshot->GetName() : ""));
            return;
        }
        indices.push_back(index);
    }
    audio::mixer::SetWeightedMix(*m_MixerConstant, *m_MixerMemory, indices.data(), weights, (uint32_t)indices.size(), time);
}

// The first match in list order wins; a null name or no match gives a null pointer.
PPtr<AudioMixerSnapshot> AudioMixer::FindSnapshotFromName(const char* name) const
{
    for (const PPtr<AudioMixerSnapshot>& entry : m_Snapshots)
    {
        AudioMixerSnapshot* snapshot = entry;
        if (snapshot && name && std::strcmp(snapshot->GetName(), name) == 0)
            return entry;
    }
    return PPtr<AudioMixerSnapshot>();
}

// Drops the exposed values set earlier, then returns to the start snapshot. A mixer not built yet
// has no values to clear, and SetCurrentSnapshot builds it if audio runs.
void AudioMixer::OnEnterPlayModePreStart()
{
    if (m_MixerMemory)
        audio::mixer::ClearExposedParameterValues(*m_MixerConstant, *m_MixerMemory);
    SetCurrentSnapshot(m_StartSnapshot);
}

void AudioMixer::OnExitPlayMode()
{
    if (m_MixerMemory)
        audio::mixer::ClearExposedParameterValues(*m_MixerConstant, *m_MixerMemory);
}

// The search runs in two steps: the constant gives the GUIDs of the groups whose path contains
// subPath, then the walk down from the master group turns them into objects. out is emptied first,
// so a failure leaves no old results in it.
void AudioMixer::FindGroupsWithPartialPath(const char* subPath, dynamic_array<PPtr<AudioMixerGroup>>& out)
{
    out.clear();
    if (!EnsureValidRuntime())
        return;
    std::vector<OrvelGUID> guids;
    audio::mixer::GetGroupGUIDsContainingSubString(*m_MixerConstant, subPath, guids);
    if (AudioMixerGroup* master = m_MasterGroup)
        master->GetGroupInGUIDListRecursive(guids, out);
}

std::string AudioMixer::GetGroupNameFromGUID(const OrvelGUID& guid)
{
    return EnsureValidConstant() ? std::string(audio::mixer::GetGroupNameFromGUID(*m_MixerConstant, guid)) : std::string();
}

std::string AudioMixer::GetGroupPathFromGUID(const OrvelGUID& guid)
{
    return EnsureValidConstant() ? audio::mixer::GetGroupPathFromGUID(*m_MixerConstant, guid) : std::string();
}

// Follows the outputs from group onwards and tells whether they lead back to mixer. If A already
// outputs into B, asking for B with a group of A visits A, then B, and returns true. A group of
// mixer itself is found at the first step.
bool AudioMixer::CheckForCyclicReferences(AudioMixer* mixer, AudioMixerGroup* group)
{
    if (!mixer || !group)
        return false;
    std::vector<AudioMixer*> visited;
    while (group)
    {
        AudioMixer* owner = group->m_AudioMixer;
        if (!owner)
            return false;
        if (owner == mixer)
            return true;
        for (AudioMixer* seen : visited)
            if (seen == owner)
                return false;  // a loop that does not reach mixer
        visited.push_back(owner);
        group = owner->m_OutputGroup;
    }
    return false;
}

// The new group is tested before it is stored, because routing a mixer into itself, directly or
// through others, would close a loop of channel groups. A refused group leaves the old output in
// place.
void AudioMixer::SetOutputAudioMixerGroup(PPtr<AudioMixerGroup> group)
{
    if (!MixerAudioManager() || group == m_OutputGroup)
        return;
    if (CheckForCyclicReferences(this, group))
    {
        LogAudioMixerError(Format("Cannot set Output Mixer for AudioMixer: %s, creates curcular routing.", GetName()));
        return;
    }
    m_OutputGroup = group;
    SetupGroups();
}

// Works out one mute state for each group from the solo and mute flags of the group and its
// ancestors. As soon as any group is soloed the mute flags no longer count, and each group without
// a solo on its way up is set to muted. Take Master with children Music and FX, and Drums under
// Music: a solo on Music gives false for Music and Drums and true for Master and FX. Without a
// solo, a mute on Music gives true for Music and Drums only.
void AudioMixer::UpdateMuteSolo()
{
    if (!MixerAudioManager() || !m_MixerMemory)
        return;
    const audio::mixer::AudioMixerConstant& constant = *m_MixerConstant;
    bool anySolo = false;
    for (uint32_t g = 0; g < constant.numGroups; ++g)
        anySolo = anySolo || constant.groups[g].solo;
    for (uint32_t g = 0; g < constant.numGroups; ++g)
    {
        bool flagged = false;
        uint32_t at = g;
        // The walk to the root is limited to numGroups + 1 steps, so parent indices that form a
        // loop cannot keep it running.
        for (uint32_t steps = 0; steps <= constant.numGroups; ++steps)
        {
            const audio::mixer::GroupConstant& group = constant.groups[at];
            if (anySolo ? group.solo : group.mute)
            {
                flagged = true;
                break;
            }
            // A negative parent index marks a root group.
            if (group.parentConstantIndex < 0)
                break;
            at = (uint32_t)group.parentConstantIndex;
        }
        audio::mixer::SetResultingMuteState(constant, *m_MixerMemory, g, anySolo ? !flagged : flagged);
    }
    if (AudioManager* manager = MixerAudioManager())
        manager->OnMixerChanged();
}

void AudioMixer::UpdateBypass()
{
    if (MixerAudioManager() && m_MixerMemory)
        audio::mixer::UpdateBypass(*m_MixerConstant, *m_MixerMemory);
}

// Writes into the constant alone, so the value lasts until the constant is read again or
// destroyed. Both indices are checked against the constant's own counts, and false means that
// nothing was written.
bool AudioMixer::PatchLiveLinkValue(uint32_t snapshotIndex, uint32_t valueIndex, float value)
{
    if (!m_MixerConstant || snapshotIndex >= m_MixerConstant->numSnapshots)
        return false;
    audio::mixer::SnapshotConstant& snapshot = m_MixerConstant->snapshots[snapshotIndex];
    if (valueIndex >= snapshot.numValues)
        return false;
    snapshot.values[valueIndex] = value;
    return true;
}

// Both outputs are written together and only on success. An output group without an owning mixer
// counts as no output.
bool AudioMixer::ResolveOutputGroup(AudioMixer** owner, OrvelGUID* groupID) const
{
    AudioMixerGroup* group = m_OutputGroup;
    AudioMixer* mixer = group ? static_cast<AudioMixer*>(group->m_AudioMixer) : nullptr;
    if (!mixer)
        return false;
    *owner = mixer;
    *groupID = group->m_GroupID;
    return true;
}

// Needs the constant that the memory was built from, so it has to run before DestroyConstant.
// Without an audio manager the system is passed as null, and the memory is still released.
void AudioMixer::CleanupMemory()
{
    if (!m_MixerMemory)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    audio::mixer::DestroyAudioMixerMemory(m_MixerMemory, *m_MixerConstant, manager ? manager->GetFMODSystem() : nullptr, m_Allocator);
    m_MixerMemory = nullptr;
}

void AudioMixer::Cleanup()
{
    // Already cleaned: the mixers routed into this one were cleaned then too
    // (and a loop of outputs must not clean round for ever).
    if (!m_MixerMemory && !m_MixerConstant)
        return;
    CleanupMemory();
    DestroyConstant();
    // Both pointers are null by now, which is what ends the recursion. With A and B routed into
    // each other, cleaning A cleans B, and B's call back to A returns at the test above.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->CleanupDependentMixers(this);
}

// Cleans up while the mixer is still registered and leaves the list afterwards.
void AudioMixer::MainThreadCleanup()
{
    Cleanup();
    if (m_Node.IsInList())
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveAudioMixer(this);
        else
            m_Node.RemoveFromList();
    }
    Super::MainThreadCleanup();
}

IMPLEMENT_OBJECT_CLASS(AudioMixer, AudioMixer)
IMPLEMENT_OBJECT_SERIALIZE(AudioMixer)
