/*
 * Turns a clip's stored settings, a download or a movie into an FMOD sound held in m_Sound. Clips
 * without legacy data load through LoadBaseSound, while CreateSound chooses the source for those
 * that have it. Loading runs in two steps: AwakeFromLoadThreaded reads into m_PendingSound, then
 * AwakeFromLoad gives that to the sound manager. The WWW callbacks let FMOD read a download as if
 * it were a file, also while it is still arriving. Movie audio passes from QueueAudioData to
 * moviepcmread through a byte queue in each clip, guarded by one mutex that all clips share.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Video/MoviePlayback.h"
#include "Runtime/WebRequest/WWW.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace
{
// Null when there is no audio manager, so callers test the result before using it.
SoundManager* Sounds()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetSoundManager() : nullptr;
}
}

// A missing manager counts as disabled. Code that has seen false here can therefore use
// GetAudioManagerPtr() without a null test of its own, as CreateSound does.
bool IsAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return !manager || manager->IsAudioDisabled();
}

// ---- SampleClip -----------------------------------------------------------------

SampleClip::SampleClip(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Frequency(0)
    , m_Channels(0)
    , m_BitsPerSample(0)
    , m_IsTrackerFormat(false)
    , m_Length(0.0f)
    , m_LoadType(kDecompressOnLoad)
    , m_SubsoundIndex(0)
    , m_PreloadAudioData(true)
    , m_LoadInBackground(false)
    , m_Legacy3D(false)
    , m_CompressionFormat(0)
    , m_ModifiedClipNode(this)
    , m_PlayCount(0)
    , m_LoadedOnRequest(false)
{
}

SampleClip::~SampleClip()
{
    // The list links through a node inside the clip, so a clip still linked when its memory goes
    // would leave the list pointing at freed memory.
    m_ModifiedClipNode.RemoveFromList();
}

void SampleClip::MainThreadCleanup()
{
    m_ModifiedClipNode.RemoveFromList();
    Super::MainThreadCleanup();
}

// Adds none of the sample fields; AudioClip::Transfer lists them itself and calls
// NamedObject::Transfer directly.
template<class TransferFunction>
void SampleClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

unsigned SampleClip::GetLoadState() const
{
    if (IsAudioDisabled())
        return SoundHandle::kUnloaded;
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    return instance ? instance->m_LoadState : SoundHandle::kUnloaded;
}

// Leaves m_Sound untouched when it returns early: audio disabled, no source, or a clip that is
// neither preloaded nor requested through LoadAudioData. Callers have to look at the handle to
// learn whether there is a sound.
void SampleClip::LoadBaseSound()
{
    if (IsAudioDisabled() || (!m_PreloadAudioData && !m_LoadedOnRequest) || m_Resource.m_Source.empty())
        return;
    SoundManager* sounds = Sounds();
    if (!sounds)
        return;
    m_Sound = sounds->GetHandle(m_Resource, m_SubsoundIndex, CalculateFMODMode(), CalculateFlags(), this, false);
}

// True means the request was taken (or audio is disabled), not that the sound is loaded;
// GetLoadState tells that. A preloaded clip, or one already requested, gives false.
bool SampleClip::LoadAudioData()
{
    if (IsAudioDisabled())
        return true;
    if (m_PreloadAudioData || m_LoadedOnRequest)
        return false;
    // Has to be set before LoadBaseSound, which refuses a clip that is neither preloaded nor
    // requested.
    m_LoadedOnRequest = true;
    LoadBaseSound();
    if (SoundManager* sounds = Sounds())
        sounds->RegisterModifiedClip(*this);
    return true;
}

// The counterpart of LoadAudioData: it works only on clips that are not preloaded and were
// requested, so a second call in a row returns false.
bool SampleClip::UnloadAudioData()
{
    if (IsAudioDisabled())
        return true;
    if (m_PreloadAudioData)
    {
        DebugStringToFile("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData().", 0, "", 0, kLogModeError,
                          GetInstanceID());
        return false;
    }
    if (!m_LoadedOnRequest)
        return false;
    // An unfinished load only earns a warning; the unload goes ahead all the same.
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    if (instance && !instance->IsFinal())
        DebugStringToFile("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some scripts may "
                          "be doing too many dynamic load/unload operations which will negatively affect performance.",
                          0, "", 0, kLogModeWarning, GetInstanceID());
    // With the request gone, LoadBaseSound refuses the clip again, so AllocateChannel cannot bring
    // the sound back until the next LoadAudioData.
    m_LoadedOnRequest = false;
    if (SoundManager* sounds = Sounds())
        sounds->UnloadDynamicClip(*this);
    return true;
}

// Builds the creation mode from the stored settings. Tracker files never get FMOD_NONBLOCKING:
// asking for background loading on one logs an error and the load blocks.
FMOD_MODE SampleClip::CalculateFMODMode() const
{
    const bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    FMOD_MODE mode = (hardware ? FMOD_HARDWARE : FMOD_SOFTWARE) | FMOD_3D | FMOD_LOOP_NORMAL;
    if (m_IsTrackerFormat)
    {
        mode |= FMOD_ACCURATETIME;
        if (m_LoadInBackground)
            DebugStringToFile("At present background loading of tracked music files is not supported and will therefore block the system. "
                              "Consider changing the load type of the AudioClip such that it is loaded when the scene is initialized.",
                              0, "", 0, kLogModeError, GetInstanceID());
    }
    else if (m_LoadInBackground)
        mode |= FMOD_NONBLOCKING;
    // Worked on as a copy, so the adjustments below never reach the serialized m_LoadType.
    int loadType = m_LoadType;
    // A six-channel clip with a nonzero compression format that asks for kCompressedInMemory is
    // streamed instead.
    if (m_Channels >= 3 && m_CompressionFormat != 0 && loadType == kCompressedInMemory)
        loadType = kStreaming;
    // The reverse for short clips: a stereo clip of 0.3 seconds set to stream is kept compressed
    // in memory, while one of exactly 0.5 seconds still streams. The two rules cover separate
    // channel counts, so one cannot undo the other.
    if (m_Channels < 3 && m_Length < 0.5f && loadType == kStreaming)
        loadType = kCompressedInMemory;
    switch (loadType)
    {
        case kStreaming: mode |= FMOD_CREATESTREAM; break;
        case kCompressedInMemory: mode |= FMOD_CREATECOMPRESSEDSAMPLE; break;
        case kDecompressOnLoad: mode |= FMOD_CREATESAMPLE; break;
        default: break;
    }
    return mode;
}

uint32_t SampleClip::CalculateFlags() const
{
    // Asks the computed mode rather than m_LoadType, because CalculateFMODMode may have switched
    // to or from streaming. The 0.3 second stereo clip set to stream ends up without the flag,
    // since it is no longer a stream. An FMOD stream can play only once at a time, hence one
    // instance per channel.
    const bool stream = (CalculateFMODMode() & FMOD_CREATESTREAM) != 0;
    return stream || (m_IsTrackerFormat && m_LoadType == kCompressedInMemory) ? SoundHandle::kOneInstancePerChannel : 0u;
}

SoundChannel SampleClip::AllocateChannel(bool paused, uint64_t startTime)
{
    if (IsAudioDisabled())
        return SoundChannel();
    // A clip without a sound gets one more chance to load here. LoadBaseSound may still decline,
    // which is why the channel is tested before it is used.
    if (!m_Sound.GetInstance())
        LoadBaseSound();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    // FMOD takes the 64-bit DSP clock as a high and a low word: a start time of 4294967312 (2^32 +
    // 16) is sent as 1 and 16. A start time of 0 means no delay is set.
    if (channel.Get() && startTime != 0)
        FMOD_REPORT(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, (unsigned)(startTime >> 32), (unsigned)startTime),
                    "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, (unsigned)(startTime >> 32), (unsigned)(startTime & 0xFFFFFFFF))");
    return channel;
}

// ---- AudioClip ----------------------------------------------------------------------

Mutex AudioClip::LegacyData::m_AudioQueueMutex;

// The open state starts as connecting, which makes ReadyToPlay try to build the sound of a clip
// fed by a download or a movie.
AudioClip::LegacyData::LegacyData()
    : m_Type(FMOD_SOUND_TYPE_UNKNOWN)
    , m_Format(FMOD_SOUND_FORMAT_NONE)
    , m_IsUserSound(false)
    , m_UserLengthSamples(0)
    , m_UserIsStream(true)
    , m_WWW(nullptr)
    , m_ExternalStream(false)
    , m_MoviePlayback(nullptr)
    , m_OpenState(FMOD_OPENSTATE_CONNECTING)
    , m_PCMReaderCallback(ScriptingMethodMono::Null)
    , m_PCMSetPositionCallback(ScriptingMethodMono::Null)
    , m_WWWStream(false)
    , m_WWWCompressed(false)
{
}

// A null m_LegacyData marks a plain serialized clip; EnableLegacyMode creates the data when a clip
// needs it.
AudioClip::AudioClip(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_LegacyData(nullptr), m_PendingSound(nullptr) {}

AudioClip::~AudioClip()
{
    if (m_LegacyData)
        ORVEL_DELETE(m_LegacyData, kMemAudio);
    m_LegacyData = nullptr;
    // A sound read on the loading thread that never reached the manager.
    DestroySoundHandleInstance(m_PendingSound);
    m_PendingSound = nullptr;
}

void AudioClip::MainThreadCleanup()
{
    // The sound is let go first, ahead of the movie and the download it may read from.
    m_Sound.Release();
    // A movie that feeds this clip no longer points at it; downloads let go
    // of the clip here once they feed clips.
    if (m_LegacyData && m_LegacyData->m_MoviePlayback && m_LegacyData->m_MoviePlayback->m_AudioClip == this)
        m_LegacyData->m_MoviePlayback->m_AudioClip = nullptr;
    if (m_LegacyData && m_LegacyData->m_WWW)
    {
        // The download may by now name another clip, so its pointer is cleared only if it is this
        // one. The Release after it gives back the reference that the legacy data held.
        if (m_LegacyData->m_WWW->GetAudioClip() == this)
            m_LegacyData->m_WWW->SetAudioClip(nullptr);
        m_LegacyData->m_WWW->Release();
        m_LegacyData->m_WWW = nullptr;
    }
    m_ModifiedClipNode.RemoveFromList();
    Super::MainThreadCleanup();
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // A remap pass is only concerned with references to objects, so of the fields below it visits
    // m_Resource alone.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Resource, "m_Resource");
        return;
    }
    // The order of these calls, Align included, is the layout of a stored clip; moving one breaks
    // the reading of existing data. Each Align follows a run that may end off a boundary, such as
    // the single bool before m_SubsoundIndex.
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}

// Reads the sound ahead of AwakeFromLoad and parks it in m_PendingSound, leaving m_Sound alone. If
// a sound is already pending it does nothing, as a second read would overwrite the pointer and
// leak the first.
void AudioClip::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    if (!m_PreloadAudioData || m_Resource.m_Source.empty() || IsAudioDisabled() || m_PendingSound)
        return;
    LoadFMODSound(&m_PendingSound, m_Resource.m_Source.c_str(), CalculateFMODMode(), this, (unsigned)m_Resource.m_Size,
                  (unsigned)m_Resource.m_Offset, nullptr);
}

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // On this path the clip only takes over the sound read by AwakeFromLoadThreaded. With none
    // pending, m_Sound stays as it is; with no sound manager, the pending sound stays with the
    // clip and the destructor frees it.
    if (mode & 2)
    {
        SoundManager* sounds = Sounds();
        if (m_PendingSound && sounds)
        {
            m_Sound = sounds->IntegrateFMODSound(m_PendingSound, m_Resource, CalculateFlags(), m_SubsoundIndex, SoundHandle::kLoading);
            // The manager has taken the instance over; clearing the pointer keeps the destructor
            // from destroying it a second time.
            m_PendingSound = nullptr;
        }
        return;
    }
    if (IsAudioDisabled())
        return;
    // The release has to come first. When LoadBaseSound declines to load, CreateSound returns
    // m_Sound as it stands, which would otherwise still be the old sound.
    m_Sound.Release();
    m_Sound = CreateSound();
    if (m_LegacyData && m_Sound.IsValid())
        m_LegacyData->m_OpenState = FMOD_OPENSTATE_READY;
}

// Replaces the current sound, so the old one is gone even when this returns false.
bool AudioClip::LoadSound()
{
    if (IsAudioDisabled())
        return false;
    m_Sound.Release();
    m_Sound = CreateSound();
    if (!m_Sound.IsValid())
        return false;
    if (m_LegacyData)
        m_LegacyData->m_OpenState = FMOD_OPENSTATE_READY;
    return true;
}

// Picks the source in a fixed order: an external stream (download before movie), then a user
// sound, then the stored resource. An empty handle means there is nothing to play yet.
SoundHandle AudioClip::CreateSound()
{
    if (IsAudioDisabled())
        return SoundHandle();
    if (m_LegacyData)
    {
        if (m_LegacyData->m_ExternalStream)
        {
            AudioManager* manager = GetAudioManagerPtr();
            SoundManager* sounds = Sounds();
            SoundHandle::Instance* instance = nullptr;
            if (WWW* www = m_LegacyData->m_WWW)
            {
                // A download that is not streamed plays once it has arrived.
                if (!m_LegacyData->m_WWWStream && www->GetProgress() != 1.0f)
                    return SoundHandle();
                instance = manager->CreateFMODSoundFromWWW(www, m_LegacyData->m_Type, m_LegacyData->m_Format, (unsigned)m_Frequency,
                                                           (unsigned)m_Channels, m_LegacyData->m_WWWStream, m_LegacyData->m_WWWCompressed, this);
            }
            else if (!m_LegacyData->m_MoviePlayback)
                return m_Sound;
            else
                instance = manager->CreateFMODSoundFromMovie(this);
            return sounds ? sounds->GetHandleFromFMODSound(instance, 0, this) : SoundHandle();
        }
        if (m_LegacyData->m_IsUserSound)
            return CreateUserSoundHandle();
    }
    LoadBaseSound();
    return m_Sound;
}

// More than a query: for a clip fed by a download or a movie it may build the sound through
// LoadSound, replacing m_Sound. A clip without legacy data is ready only once its instance reaches
// kLoaded, while a legacy clip with neither source counts as ready at once.
bool AudioClip::ReadyToPlay()
{
    if (IsAudioDisabled())
        return false;
    if (!m_LegacyData)
    {
        const SoundHandle::Instance* instance = m_Sound.GetInstance();
        return instance && instance->m_LoadState == SoundHandle::kLoaded;
    }
    if (!m_LegacyData->m_WWW && !m_LegacyData->m_MoviePlayback)
        return true;
    if (m_LegacyData->m_IsUserSound || m_LegacyData->m_OpenState == FMOD_OPENSTATE_READY)
        return true;
    if (LoadSound())
    {
        m_LegacyData->m_OpenState = FMOD_OPENSTATE_READY;
        return true;
    }
    // Staying in the connecting state makes the next call try again, for instance once a download
    // that is not streamed has reached a progress of 1.
    m_LegacyData->m_OpenState = FMOD_OPENSTATE_CONNECTING;
    return false;
}

bool AudioClip::SetData(const float* data, unsigned frames, unsigned offset)
{
    if (IsAudioDisabled() || !m_Sound.IsValid())
        return false;
    const bool written = m_Sound->SetData(data, frames, offset);
    // Only a successful write registers the clip as modified; Reload takes it off that list again.
    if (written)
        if (SoundManager* sounds = Sounds())
            sounds->RegisterModifiedClip(*this);
    return written;
}

bool AudioClip::GetData(float* data, unsigned frames, unsigned offset)
{
    if (IsAudioDisabled() || !m_Sound.IsValid())
        return false;
    return m_Sound->GetData(data, frames, offset);
}

namespace
{
// True when the getters below should ask the live sound rather than the serialized fields.
bool Legacy(const AudioClip& clip)
{
    return clip.GetLegacyData() && !IsAudioDisabled();
}
}

// The length getters and GetSampleCount fall back to the stored values when a legacy clip has no
// sound. GetChannelCount, GetFrequency, GetBitsPerSample and GetBitRate return 0 in that case.
float AudioClip::GetLengthSec() const
{
    if (Legacy(*this) && m_Sound.IsValid())
        return m_Sound->GetLengthMS() * 0.001f;
    return m_Length;
}

int AudioClip::GetLength() const
{
    if (Legacy(*this) && m_Sound.IsValid())
        return (int)m_Sound->GetLengthMS();
    // Truncates to whole milliseconds: 1.2345 seconds gives 1234.
    return (int)(m_Length * 1000.0f);
}

int AudioClip::GetSampleCount() const
{
    if (Legacy(*this) && m_Sound.IsValid())
        return (int)m_Sound->GetLengthPCM();
    // Frames per channel, not samples over all channels: 44100 Hz for 0.5 seconds gives 22050
    // whatever the channel count.
    return (int)((float)m_Frequency * m_Length);
}

int AudioClip::GetChannelCount() const
{
    if (Legacy(*this))
        return m_Sound.IsValid() ? m_Sound->GetNumChannels() : 0;
    return m_Channels;
}

int AudioClip::GetFrequency() const
{
    if (Legacy(*this))
        return m_Sound.IsValid() ? (int)m_Sound->GetFrequency() : 0;
    return m_Frequency;
}

int AudioClip::GetBitsPerSample() const
{
    if (Legacy(*this))
        return m_Sound.IsValid() ? m_Sound->GetBitsPerSample() : 0;
    return m_BitsPerSample;
}

int AudioClip::GetBitRate() const
{
    // A live stereo sound of 16 bits at 44100 Hz gives 2 * 16 * 44100 = 1411200 bits per second.
    if (Legacy(*this))
        return m_Sound.IsValid() ? (int)((float)(m_Sound->GetNumChannels() * m_Sound->GetBitsPerSample()) * m_Sound->GetFrequency()) : 0;
    return m_BitsPerSample * m_Frequency;
}

int AudioClip::GetSoundSize() const
{
    if (IsAudioDisabled() || !m_Sound.IsValid())
        return 0;
    return (int)m_Sound->GetMemoryInfo(true);
}

int AudioClip::GetMusicChannelCount() const
{
    if (IsAudioDisabled() || !m_Sound.IsValid())
        return 0;
    return m_Sound->GetMusicChannelCount();
}

MoviePlayback* AudioClip::GetMovie() const
{
    if (IsAudioDisabled() || !m_LegacyData)
        return nullptr;
    return m_LegacyData->m_MoviePlayback;
}

// Can be called repeatedly: existing legacy data, with its queue and its download, is kept.
void AudioClip::EnableLegacyMode()
{
    if (!m_LegacyData)
        m_LegacyData = ORVEL_NEW(LegacyData, kMemAudio)();
}

void AudioClip::Cleanup()
{
    m_Sound.Release();
}

void AudioClip::Reload()
{
    // The clip leaves the list of modified clips before its stored state is read again.
    m_ModifiedClipNode.RemoveFromList();
    if (PersistentManager* persistent = GetPersistentManagerPtr())
        persistent->ReloadFromDisk(*this);
}

bool AudioClip::InitWSound(SoundHandle::Instance* instance)
{
    if (IsAudioDisabled())
        return false;
    // Must come before the open state is set below, which is written through m_LegacyData.
    EnableLegacyMode();
    m_Sound.Release();
    CreateScriptCallback();
    if (SoundManager* sounds = Sounds())
        m_Sound = sounds->GetHandleFromFMODSound(instance, 0, this);
    // Marked ready because the sound came from the caller: otherwise ReadyToPlay could call
    // LoadSound, which releases it.
    m_LegacyData->m_OpenState = FMOD_OPENSTATE_READY;
    return true;
}

IMPLEMENT_OBJECT_CLASS(SampleClip, SampleClip)
IMPLEMENT_OBJECT_SERIALIZE(SampleClip)
IMPLEMENT_OBJECT_CLASS(AudioClip, AudioClip)
IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

// ---- Sounds read from a download ----------------------------------------------------

namespace
{
/// Where a web sound's reader stands, and the size the download is expected to reach.
struct WWWFileHandle
{
    // Offset of the next byte to read. WWWRead and WWWSeek both keep it within the bytes that had
    // arrived when they ran.
    size_t position;
    size_t estimatedSize;
};

/// Holds the download's partial-data lock for a scope.
class PartialDataLock
{
public:
    // The bytes may still be arriving on another thread, so the size and the data pointer must be
    // read under one hold of the lock.
    explicit PartialDataLock(WWW& www) : m_WWW(www) { m_WWW.LockPartialData(); }
    ~PartialDataLock() { m_WWW.UnlockPartialData(); }

private:
    WWW& m_WWW;
};
}

// The name is not text: it carries the address of the WWW object, which becomes the file handle.
// The callback reports FMOD_ERR_NOTREADY until the first byte has arrived. A successful open must
// be paired with WWWClose, which frees the record and drops the reference taken here.
FMOD_RESULT AudioClip::WWWOpen(const char* name, int, unsigned int* filesize, void** handle, void** userdata)
{
    if (!name)
        return FMOD_ERR_INVALID_PARAM;
    WWW& www = *const_cast<WWW*>(reinterpret_cast<const WWW*>(name));
    PartialDataLock lock(www);
    const size_t downloaded = www.GetPartialSize();
    if (downloaded == 0)
        return FMOD_ERR_NOTREADY;
    // The total from the bytes so far and the progress; a progress of 0 or
    // less (or an estimate past 32 bits) gives no usable ratio: the bytes so
    // far stand in, capped at what the kit can address.
    const double progress = www.GetProgress();
    // For example, 250 bytes at a progress of 0.25 give an estimate of 1000.
    double estimate = progress > 0.0 ? (double)downloaded * (1.0 / progress) : (double)downloaded;
    if (!(estimate < 4294967295.0))
        estimate = 4294967295.0;
    // Keeps the size from falling below the bytes already there, as truncation or a progress above
    // 1 could make it.
    const size_t size = std::max((size_t)estimate, std::min(downloaded, (size_t)0xFFFFFFFFu));
    WWWFileHandle* record = new WWWFileHandle{0, size};
    // The kit reads the bytes until it closes the file, on its own threads
    // and after the clip may have let go of the download: the open file
    // holds a reference of its own.
    www.Retain();
    if (filesize)
        *filesize = (unsigned)size;
    if (handle)
        *handle = &www;
    if (userdata)
        *userdata = record;
    return FMOD_OK;
}

// Takes the same disguised pointer as WWWOpen, so a sound's name must go through here before it is
// printed as text.
const char* AudioClip::WWWSoundName(const char* name)
{
    const char* url = name ? reinterpret_cast<const WWW*>(name)->GetUrl() : nullptr;
    return url ? url : "";
}

// Undoes WWWOpen. The kit may call it on its own thread, so the reference is handed to
// ReleaseDownloadOfClosedFile rather than released here.
FMOD_RESULT AudioClip::WWWClose(void* handle, void* userdata)
{
    if (!handle)
        return FMOD_ERR_INVALID_PARAM;
    delete static_cast<WWWFileHandle*>(userdata);
    ReleaseDownloadOfClosedFile(static_cast<WWW*>(handle));
    return FMOD_OK;
}

namespace
{
/// Downloads whose file the kit closed on one of its own threads, each with
/// the reference of its open file, until the main thread lets go of them.
Mutex gClosedDownloadsMutex;
std::vector<WWW*> gClosedDownloads;
/// gClosedDownloads.size(), readable without the lock: the frame's release
/// takes none when nothing was closed (stored under it at every change).
std::atomic<size_t> gClosedDownloadCount{0};
}

void AudioClip::ReleaseDownloadOfClosedFile(WWW* www)
{
    // A last release destroys the download with what it holds (its thread,
    // an archive stream and that stream's load operation), which only the
    // main thread may do.
    if (Thread::CurrentThreadIsMainThread())
    {
        www->Release();
        return;
    }
    // On other threads the pointer is queued together with its reference, which keeps the download
    // alive until ReleaseDownloadsClosedByTheKit runs.
    Mutex::AutoLock lock(gClosedDownloadsMutex);
    gClosedDownloads.push_back(www);
    gClosedDownloadCount.store(gClosedDownloads.size(), std::memory_order_release);
}

// Must run on the main thread, since a release here may be the last one and destroy the download.
void AudioClip::ReleaseDownloadsClosedByTheKit()
{
    // A close that lands just after this test is not lost; it waits in the list for the next call.
    if (gClosedDownloadCount.load(std::memory_order_acquire) == 0)
        return;
    std::vector<WWW*> closed;
    {
        Mutex::AutoLock lock(gClosedDownloadsMutex);
        // Swapping the list out lets the releases run without the lock, so a thread closing a file
        // never waits for a download to be destroyed.
        closed.swap(gClosedDownloads);
        gClosedDownloadCount.store(0, std::memory_order_release);
    }
    for (WWW* www : closed)
        www->Release();
}

FMOD_RESULT AudioClip::WWWRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata)
{
    if (!handle || !userdata)
        return FMOD_ERR_INVALID_PARAM;
    WWW& www = *static_cast<WWW*>(handle);
    WWWFileHandle& file = *static_cast<WWWFileHandle*>(userdata);
    PartialDataLock lock(www);
    const size_t downloaded = www.GetPartialSize();
    if (downloaded < file.position)
        return FMOD_ERR_NOTREADY;
    // With 1000 bytes downloaded, the position at 900 and 256 asked for, 100 bytes are copied, the
    // position moves to 1000 and the result is FMOD_ERR_FILE_EOF, with bytesread telling how many
    // are valid.
    const size_t count = std::min(downloaded - file.position, (size_t)sizebytes);
    if (count > 0)
        std::memcpy(buffer, www.GetPartialData() + file.position, count);
    file.position += count;
    if (bytesread)
        *bytesread = (unsigned)count;
    return count == sizebytes ? FMOD_OK : FMOD_ERR_FILE_EOF;
}

FMOD_RESULT AudioClip::WWWSeek(void* handle, unsigned int pos, void* userdata)
{
    if (!handle || !userdata)
        return FMOD_ERR_INVALID_PARAM;
    WWW& www = *static_cast<WWW*>(handle);
    WWWFileHandle& file = *static_cast<WWWFileHandle*>(userdata);
    PartialDataLock lock(www);
    // Only bytes that have already arrived can be reached: with 400 downloaded, a seek to 400
    // works and one to 500 fails, leaving the position unchanged.
    if (pos <= www.GetPartialSize() && pos <= file.estimatedSize)
    {
        file.position = pos;
        return FMOD_OK;
    }
    return FMOD_ERR_FILE_COULDNOTSEEK;
}

// ---- Movie clips ----------------------------------------------------------------------

namespace
{
// In bytes. QueueAudioData refuses to reach it, so a queue holds at most 65535.
const unsigned kMovieQueueLimit = 65536;

void ReportNonLegacyCall(const char* signature)
{
    const std::string message = std::string("Trying to call ") + signature + " on non-legacy AudioClip!";
    DebugStringToFile(message.c_str(), 0, "", 0, kLogModeError);
}

/// The clip's movie audio queue, or null (reported under signature) for a clip
/// without legacy data.
std::vector<uint8_t>* MovieQueue(AudioClip::LegacyData* legacy, const char* signature)
{
    if (legacy)
        return &legacy->m_AudioQueue;
    ReportNonLegacyCall(signature);
    return nullptr;
}
}

void AudioClip::SetMoviePlayback(MoviePlayback* movie)
{
    if (IsAudioDisabled())
        return;
    EnableLegacyMode();
    m_LegacyData->m_MoviePlayback = movie;
    // A null movie only detaches the current one; the format fields and the external stream mark
    // stay as they were.
    if (!movie)
        return;
    m_LegacyData->m_ExternalStream = true;
    // CreateSound prefers a download to a movie, so one left here would keep the movie from being
    // heard.
    if (m_LegacyData->m_WWW)
    {
        m_LegacyData->m_WWW->Release();
        m_LegacyData->m_WWW = nullptr;
    }
    m_Channels = movie->GetMovieAudioChannelCount();
    m_Frequency = movie->GetMovieAudioRate();
    m_BitsPerSample = 16;
    m_LegacyData->m_Format = FMOD_SOUND_FORMAT_PCM16;
    m_LegacyData->m_Type = FMOD_SOUND_TYPE_RAW;
    // Back to connecting, so that ReadyToPlay builds a sound for the new movie.
    m_LegacyData->m_OpenState = FMOD_OPENSTATE_CONNECTING;
}

// Does nothing if the clip has since moved on to another movie. Unlike SetMoviePlayback it also
// works with audio disabled, so the pointer can be dropped then too.
void AudioClip::ForgetMoviePlayback(const MoviePlayback* movie)
{
    if (m_LegacyData && movie && m_LegacyData->m_MoviePlayback == movie)
        m_LegacyData->m_MoviePlayback = nullptr;
}

// Takes the whole block or nothing; false leaves the queue as it was, and the bytes stay with the
// caller.
bool AudioClip::QueueAudioData(void* data, unsigned size)
{
    std::vector<uint8_t>* queue =
        IsAudioDisabled() ? nullptr : MovieQueue(m_LegacyData, "bool AudioClip::QueueAudioData(void *, unsigned int)");
    if (!queue)
        return false;
    Mutex::AutoLock lock(LegacyData::m_AudioQueueMutex);
    // Summed in 64 bits so that a large size cannot wrap round. With 65000 bytes queued, 535 more
    // are accepted and 536 are refused.
    if ((uint64_t)queue->size() + size >= kMovieQueueLimit)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    queue->insert(queue->end(), bytes, bytes + size);
    return true;
}

// Gives exactly the size asked for or nothing: a queue that is too short keeps its bytes for a
// later call. The destination must point to a buffer the caller owns, as none is allocated here.
bool AudioClip::GetQueuedAudioData(void** destination, unsigned size)
{
    std::vector<uint8_t>* queue =
        IsAudioDisabled() ? nullptr : MovieQueue(m_LegacyData, "bool AudioClip::GetQueuedAudioData(void **, unsigned int)");
    if (!queue)
        return false;
    Mutex::AutoLock lock(LegacyData::m_AudioQueueMutex);
    if (queue->size() < size || !destination || !*destination)
        return false;
    std::memcpy(*destination, queue->data(), size);
    // Bytes leave from the front, in the order they were queued: taking 4096 of 10000 leaves the
    // last 5904.
    queue->erase(queue->begin(), queue->begin() + size);
    return true;
}

void AudioClip::ClearQueue()
{
    std::vector<uint8_t>* queue = IsAudioDisabled() ? nullptr : MovieQueue(m_LegacyData, "void AudioClip::ClearQueue()");
    if (!queue)
        return;
    Mutex::AutoLock lock(LegacyData::m_AudioQueueMutex);
    queue->clear();
}

// The kit passes only the sound, so the clip is found through its user data: sound, then instance,
// then parent clip. A break in that chain gives FMOD_ERR_FILE_NOTFOUND.
FMOD_RESULT AudioClip::moviepcmread(FMOD_SOUND* sound, void* data, unsigned int length)
{
    void* userData = nullptr;
    if (!sound || reinterpret_cast<FMOD::Sound*>(sound)->getUserData(&userData) != FMOD_OK || !userData)
        return FMOD_ERR_FILE_NOTFOUND;
    const SoundHandle::Instance* instance = static_cast<SoundUserDataGeneric*>(userData)->Get<SoundHandle::Instance>();
    // The cast is checked because the parent may be a clip that is not an AudioClip.
    AudioClip* clip = instance ? dynamic_cast<AudioClip*>(instance->m_ParentClip) : nullptr;
    if (!clip)
        return FMOD_ERR_FILE_NOTFOUND;
    if (!clip->m_LegacyData)
    {
        ReportNonLegacyCall("static FMOD_RESULT AudioClip::moviepcmread(FMOD_SOUND *, void *, unsigned int)");
        return FMOD_ERR_FILE_NOTFOUND;
    }
    // Too few queued bytes give FMOD_ERR_NOTREADY with the kit's buffer untouched, as does
    // disabled audio.
    return clip->GetQueuedAudioData(&data, length) ? FMOD_OK : FMOD_ERR_NOTREADY;
}
