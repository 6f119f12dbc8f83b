/*
 * Places a reverb in the scene as an FMOD reverb object with a position, an inner and an outer
 * distance and a set of properties. When audio runs, AddToManager creates or reactivates that
 * object, and it joins the audio manager's list; Update then follows the game object's position,
 * and RemoveFromManager only switches the object off. Releasing it is left to Cleanup, which
 * MainThreadCleanup calls. The methods that send to the kit test m_FMODReverb first, so the fields
 * may be set before it exists or after it is gone.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include "Runtime/Audio/AudioFilterValues.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/ReverbPresets.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"

namespace
{
/// The audio manager when audio runs, else null.
AudioManager* ReverbZoneAudioManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager && !manager->IsAudioDisabled() ? manager : nullptr;
}
}

AudioReverbZone::AudioReverbZone(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_FMODReverb(nullptr), m_Node(this)
{
    SetDefaults();
}

// Leaves a list the node is still in, which would otherwise keep a link to a destroyed zone. The
// kit's reverb is not touched here; MainThreadCleanup has to run earlier to release it.
AudioReverbZone::~AudioReverbZone()
{
    m_Node.RemoveFromList();
}

void AudioReverbZone::SetDefaults()
{
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    // Must stay the same number as the row index below, so that the fields and the selected preset
    // agree.
    m_ReverbPreset = 1;
    const FMOD_REVERB_PROPERTIES& row = ReverbPresets[1];
    m_Room = row.Room;
    m_RoomHF = row.RoomHF;
    m_RoomLF = row.RoomLF;
    m_DecayTime = row.DecayTime;
    m_DecayHFRatio = row.DecayHFRatio;
    m_Reflections = row.Reflections;
    m_ReflectionsDelay = row.ReflectionsDelay;
    m_Reverb = row.Reverb;
    m_ReverbDelay = row.ReverbDelay;
    m_HFReference = row.HFReference;
    m_LFReference = row.LFReference;
    m_RoomRolloffFactor = 0.0f;
    m_Diffusion = row.Diffusion;
    m_Density = row.Density;
}

void AudioReverbZone::Reset()
{
    Super::Reset();
    SetDefaults();
}

template<class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}

void AudioReverbZone::VerifyValues()
{
    // The minimum is settled first because the maximum is measured against it: a minimum of -5
    // with a maximum of -8 becomes 0 and 0.
    if (m_MinDistance < 0.0f)
        m_MinDistance = 0.0f;
    if (m_MaxDistance < m_MinDistance)
        m_MaxDistance = m_MinDistance;
    m_Room = ClampAudioFilterInt(m_Room, -10000, 0);
    m_RoomHF = ClampAudioFilterInt(m_RoomHF, -10000, 0);
    m_RoomLF = ClampAudioFilterInt(m_RoomLF, -10000, 0);
    m_DecayTime = ClampAudioFilterValue(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = ClampAudioFilterValue(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = ClampAudioFilterInt(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = ClampAudioFilterValue(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = ClampAudioFilterInt(m_Reverb, -10000, 2000);
    m_ReverbDelay = ClampAudioFilterValue(m_ReverbDelay, 0.0f, 0.1f);
    // The two reference ranges meet at 1000 Hz, so the low one cannot end up above the high one.
    m_HFReference = ClampAudioFilterValue(m_HFReference, 1000.0f, 20000.0f);
    m_LFReference = ClampAudioFilterValue(m_LFReference, 20.0f, 1000.0f);
    m_RoomRolloffFactor = ClampAudioFilterValue(m_RoomRolloffFactor, 0.0f, 10.0f);
    m_Diffusion = ClampAudioFilterValue(m_Diffusion, 0.0f, 100.0f);
    m_Density = ClampAudioFilterValue(m_Density, 0.0f, 100.0f);
}

void AudioReverbZone::CheckConsistency()
{
    Super::CheckConsistency();
    VerifyValues();
}

void AudioReverbZone::ChangeProperties()
{
    if (const FMOD_REVERB_PROPERTIES* row = GetReverbPresetRow(m_ReverbPreset))
    {
        m_Room = row->Room;
        m_RoomHF = row->RoomHF;
        m_RoomLF = row->RoomLF;
        m_DecayTime = row->DecayTime;
        m_DecayHFRatio = row->DecayHFRatio;
        m_Reflections = row->Reflections;
        m_ReflectionsDelay = row->ReflectionsDelay;
        m_Reverb = row->Reverb;
        m_ReverbDelay = row->ReverbDelay;
        m_HFReference = row->HFReference;
        m_LFReference = row->LFReference;
        m_Diffusion = row->Diffusion;
        m_Density = row->Density;
    }
    // Reset whether or not the preset has a row. AwakeFromLoad comes through here, so a loaded
    // factor ends up 0 too.
    m_RoomRolloffFactor = 0.0f;
}

void AudioReverbZone::SetReverbPreset(int preset)
{
    if (preset == m_ReverbPreset)
        return;
    m_ReverbPreset = preset;
    ChangeProperties();
}

// A preset with a row returns the whole row and ignores the fields. Without one, the fields are
// used, and members that have no field here, such as DecayLFRatio and ModulationTime, get
// constants.
FMOD_REVERB_PROPERTIES AudioReverbZone::GetReverbProperty(int preset) const
{
    if (const FMOD_REVERB_PROPERTIES* row = GetReverbPresetRow(preset))
        return *row;
    FMOD_REVERB_PROPERTIES properties;
    properties.Instance = 0;
    properties.Environment = -1;
    properties.EnvDiffusion = 1.0f;
    properties.Room = m_Room;
    properties.RoomHF = m_RoomHF;
    properties.RoomLF = m_RoomLF;
    properties.DecayTime = m_DecayTime;
    properties.DecayHFRatio = m_DecayHFRatio;
    properties.DecayLFRatio = 1.0f;
    properties.Reflections = m_Reflections;
    properties.ReflectionsDelay = m_ReflectionsDelay;
    properties.Reverb = m_Reverb;
    properties.ReverbDelay = m_ReverbDelay;
    properties.ModulationTime = 0.25f;
    properties.ModulationDepth = 0.0f;
    properties.HFReference = m_HFReference;
    properties.LFReference = m_LFReference;
    properties.Diffusion = m_Diffusion;
    properties.Density = m_Density;
    properties.Flags = 0x33F;
    return properties;
}

void AudioReverbZone::Send3DAttributes()
{
    if (!m_FMODReverb)
        return;
    const Vector3f position = GetGameObjectPtr() ? GetGameObject().GetComponentTransform().GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const FMOD_VECTOR kitPosition = {position.x, position.y, position.z};
    m_FMODReverb->set3DAttributes(&kitPosition, m_MinDistance, m_MaxDistance);
}

void AudioReverbZone::SetFMODValues()
{
    if (!m_FMODReverb)
        return;
    Send3DAttributes();
    const FMOD_REVERB_PROPERTIES properties = GetReverbProperty(m_ReverbPreset);
    m_FMODReverb->setProperties(&properties);
}

// Clamping comes before sending, so the kit gets an ordered pair. Raising the minimum past the
// maximum drags the maximum along: 10 and 15 with a new minimum of 20 become 20 and 20.
void AudioReverbZone::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    VerifyValues();
    SetFMODValues();
}

// The minimum wins here: while it is 10, asking for a maximum of 5 gives 10.
void AudioReverbZone::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    VerifyValues();
    SetFMODValues();
}

void AudioReverbZone::Init()
{
    AudioManager* manager = ReverbZoneAudioManager();
    if (!manager || !manager->GetFMODSystem())
        return;
    FMOD::System* system = manager->GetFMODSystem();
    // A reverb from an earlier activation is used again, since RemoveFromManager does not release
    // it.
    if (!m_FMODReverb)
    {
        const FMOD_RESULT result = system->createReverb(&m_FMODReverb);
        if (result != FMOD_OK)
        {
            // The steps below and the other methods test this pointer, so it has to be null after
            // a failure.
            m_FMODReverb = nullptr;
            DebugStringToFile(FMOD_ErrorString(result), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        }
    }
    if (m_FMODReverb)
        m_FMODReverb->setActive(true);
    manager->FixMasterGroupRouting();
    SetFMODValues();
    system->update();
}

void AudioReverbZone::Cleanup()
{
    if (m_FMODReverb)
        m_FMODReverb->release();
    // Lets Init create a new reverb later and makes a second Cleanup do nothing.
    m_FMODReverb = nullptr;
}

void AudioReverbZone::Update()
{
    if (!ReverbZoneAudioManager())
        return;
    // Sends position and distances only; the reverb properties go out through SetFMODValues.
    Send3DAttributes();
}

// Init comes first so that the kit's reverb, if it can be made, exists before the manager holds
// the zone. The zone is added even when that failed, and its updates then send nothing.
void AudioReverbZone::AddToManager()
{
    Init();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioReverbZone(this);
}

void AudioReverbZone::RemoveFromManager()
{
    if (m_FMODReverb)
        m_FMODReverb->setActive(false);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioReverbZone(this);
    else
        m_Node.RemoveFromList();
}

void AudioReverbZone::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Copies the row again, so that loaded values cannot disagree with the table when the preset
    // has a row.
    ChangeProperties();
    SetFMODValues();
}

void AudioReverbZone::MainThreadCleanup()
{
    Cleanup();
    // RemoveFromManager may already have unlinked the zone, and then the manager is not called
    // again.
    if (m_Node.IsInList())
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveAudioReverbZone(this);
        else
            m_Node.RemoveFromList();
    }
    Super::MainThreadCleanup();
}

IMPLEMENT_OBJECT_CLASS(AudioReverbZone, AudioReverbZone)
IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)
