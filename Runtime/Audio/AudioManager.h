#pragma once

// The global manager of audio (class 11, manager-context slot 3): it owns the
// audio kit system, the channel-group tree below the master group
// ("FX_IgnoreVol" > "FX_UseVol", "NoFX_IgnoreVol" > "NoFX_UseVol"), the
// master DSP, the device-change handling and the project's audio settings.

#include "Platform/FMOD/FMOD.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Audio/sound/SoundManager.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class AudioEffectInternalDefinition;
class AudioListener;
class WWW;
class AudioClip;
struct OrvelGUID;
class AudioMixer;
class AudioReverbZone;
class AudioScriptBufferManager;
class AudioSource;
namespace Orvel
{
class GameObject;
}

/// The configuration exchanged with scripts: five ints in this order.
struct AudioConfigurationScripting
{
    int speakerMode;
    int dspBufferSize;
    int sampleRate;
    int realVoiceCount;
    int virtualVoiceCount;
};
static_assert(sizeof(AudioConfigurationScripting) == 20, "five ints");
static_assert(offsetof(AudioConfigurationScripting, speakerMode) == 0 && offsetof(AudioConfigurationScripting, dspBufferSize) == 4 &&
                  offsetof(AudioConfigurationScripting, sampleRate) == 8 &&
                  offsetof(AudioConfigurationScripting, realVoiceCount) == 12 &&
                  offsetof(AudioConfigurationScripting, virtualVoiceCount) == 16,
              "the managed AudioConfiguration layout");

class AudioManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// The five settings a running system was started with.
    struct ActiveSettings
    {
        int speakerMode = FMOD_SPEAKERMODE_STEREO;
        int sampleRate = 0;
        int dspBufferSize = 0;
        int virtualVoiceCount = 512;
        int realVoiceCount = 32;
        bool operator!=(const ActiveSettings& other) const;
    };

    AudioManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioManager() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void MainThreadCleanup() override;

    // Start-up and shut-down of the kit system.
    bool InitFMOD();
    bool InitNormal();
    void CloseFMOD();
    void ShutdownReinitializeAndReload();
    void FixMasterGroupRouting();
    void HandlePendingAudioConfigurationCallback();
    /// True for FMOD_OK; otherwise logs message followed by the kit's text
    /// and keeps the failure.
    bool ValidateFMODResult(FMOD_RESULT result, const char* message);
    static FMOD_RESULT systemCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void* commanddata1, void* commanddata2);
    static void DidReloadDomain();
    /// A scripting-domain reload is about to begin: an attached audio thread detaches first.
    void BeforeDomainUnload();
    /// The script callbacks' arrays, made on first use.
    AudioScriptBufferManager* GetScriptBufferManager();

    // The running side.
    void Update();
    void FixedUpdate();
    void SetVolume(float volume);
    float GetVolume() const { return m_ListenerVolume; }
    AudioConfigurationScripting GetConfiguration() const;
    bool SetConfiguration(const AudioConfigurationScripting& configuration);
    int GetSpeakerCount() const;
    float GetCPUUsage() const;
    unsigned GetMemoryAllocated() const;

    // Pause and the DSP clock.
    void SetListenerPause(bool pause);
    bool GetListenerPause() const { return m_IsPaused; }
    void SetApplicationPause(bool pause);
    void UpdatePauseState();
    bool ShouldSourcePause(bool ignoreListenerPause) const;
    /// Seconds of DSP time, the paused spans left out (0 without a system).
    double GetDSPTime() const;
    /// The speaker mode the output driver reported when the system started.
    int GetSpeakerModeCaps() const { return m_DriverSpeakerMode; }

    // Recording from the kit's record drivers (AudioManagerRecording.cpp).
    /// The record drivers' names, made unique, in driver order.
    std::vector<std::string> GetRecordDevices();
    /// The driver of a listed name; 0 for a name not listed.
    int GetMicrophoneDeviceIDFromName(const std::string& name);
    /// The driver's frequency range into the outputs (left as they are when the kit refuses).
    void GetDeviceCaps(int device, int* minFreq, int* maxFreq);
    /// The instance ID of the new clip "Microphone" recording into it, or 0.
    int StartRecord(int device, bool loop, int lengthSec, int frequency);
    bool EndRecord(int device);
    bool IsRecording(int device);
    unsigned GetRecordPosition(int device);
    /// The clip kept for device, made when there is none.
    PPtr<AudioClip> GetMicAudioClip(int device);
    /// The user sound a recording of device fills: lengthSec seconds of mono
    /// frames at frequency in the driver's best format; null when refused.
    SoundHandle::Instance* CreateSound(int device, int lengthSec, int frequency, SampleClip* clip);
    bool HasMicrophoneAuthorization() const;
    /// Logs "<text>. result=<code> (<the kit's text>)" as an error.
    static void ReportError(const char* text, FMOD_RESULT result);
    /// The raw DSP clock (0 without a system).
    uint64_t GetRealDSPTime() const;
    /// The DSP clock at which a source scheduled for time starts: time > 0 is
    /// DSP time in seconds (paused spans added back), time < 0 a delay from
    /// now. NaN starts at once (as 0); conversions and sums saturate at 2^64 - 1.
    static uint64_t ScheduledStartTick(double time, int rate, uint64_t now, uint64_t pausedTicks);
    // Registries of the active components (intrusive: registering never allocates).
    void AddAudioSource(AudioSource* source);
    /// Leaves both the sources and the scheduled sources.
    void RemoveAudioSource(AudioSource* source);
    /// Starts source's channel at time on the next update (see ScheduledStartTick).
    void ScheduleSource(AudioSource* source, double time);
    void UnScheduleSource(AudioSource* source);
    void AddAudioListener(AudioListener* listener);
    void RemoveAudioListener(AudioListener* listener);
    /// The most recently added listener, or null.
    AudioListener* GetAudioListener();
    void AddAudioReverbZone(AudioReverbZone* zone);
    void RemoveAudioReverbZone(AudioReverbZone* zone);
    void AddAudioMixer(AudioMixer* mixer);
    void RemoveAudioMixer(AudioMixer* mixer);
    /// The sources' routing and every mixer's groups again after a mixer changed.
    void OnMixerChanged();
    /// Cleans up every mixer whose output group belongs to mixer, so that
    /// mixers routed into it release their kit graph too.
    void CleanupDependentMixers(AudioMixer* mixer);
    /// Whether any mixer outputs into the group with this GUID.
    bool GroupGUIDHasDependentMixers(const OrvelGUID& groupID);
    void OnEnterPlayModePreStart();
    void OnExitPlayMode();
    void ProcessScheduledSources();
    /// DSP ticks spent paused so far.
    uint64_t GetPausedTicks() const { return m_PausedTicks; }
    /// The spatializer definition named by m_SpatializerPlugin (exactly), or null.
    AudioEffectInternalDefinition* GetCurrentSpatializerDefinition() const;
    /// 1 (fixed step) when the game object or an ancestor has a Rigidbody, else 2 (every frame).
    static int GetAutomaticUpdateMode(Orvel::GameObject& gameObject);
    int GetPlayingSourceCount();
    /// Stops every source (one-shots too); each leaves the registry.
    void StopSources();
    /// A sound read from a download through the clip's web file callbacks, or
    /// null (no system, or the kit refused it).
    SoundHandle::Instance* CreateFMODSoundFromWWW(WWW* www, FMOD_SOUND_TYPE type, FMOD_SOUND_FORMAT format, unsigned frequency,
                                                  unsigned channels, bool stream, bool compressed, SampleClip* clip);
    /// An endless 16-bit stream that the clip's movie feeds through its audio
    /// queue (AudioClip::moviepcmread), or null.
    SoundHandle::Instance* CreateFMODSoundFromMovie(AudioClip* clip);
    /// Sound creation for other classes: LoadFMODSound with exactly these arguments.
    FMOD_RESULT CreateAllocationBoundSound(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, SoundHandle::Instance** instance,
                                           SampleClip* clip);

    void UpdateListener(const FMOD_VECTOR& position, const FMOD_VECTOR& velocity, const FMOD_VECTOR& up, const FMOD_VECTOR& forward);

    FMOD::System* GetFMODSystem() const { return m_FMODSystem; }
    FMOD::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    FMOD::DSP* GetMasterDSP() const { return m_MasterDSP; }
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    const ActiveSettings& GetActiveSettings() const { return m_ActiveSettings; }
    const std::string& GetLastErrorString() const { return m_LastErrorString; }
    int GetLastFMODErrorResult() const { return m_LastFMODErrorResult; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    /// The registry of native effect definitions.
    dynamic_array<AudioEffectInternalDefinition*>& GetAudioEffectInternalDefinitions();

    // Serialized settings.
    float m_Volume;
    float m_RolloffScale;
    float m_DopplerFactor;
    int m_DefaultSpeakerMode;
    int m_SampleRate;
    int m_DSPBufferSize;
    int m_VirtualVoiceCount;
    int m_RealVoiceCount;
    std::string m_SpatializerPlugin;
    bool m_DisableAudio;

private:
    ActiveSettings Requested() const;

    FMOD::System* m_FMODSystem = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    FMOD::DSP* m_MasterDSP = nullptr;
    /// The system's rate as read by the first update after the system was
    /// set up (0 until then): it is fixed from the system's start to its close.
    int m_SystemSampleRate = 0;
    FMOD_CAPS m_DriverCaps = 0;
    int m_DriverSpeakerMode = FMOD_SPEAKERMODE_STEREO;
    ActiveSettings m_ActiveSettings;
    std::string m_LastErrorString;
    int m_LastFMODErrorResult = 0;
    SoundManager* m_SoundManager = nullptr;
    bool m_PendingConfigurationCallback = false;
    bool m_DeviceWasChanged = false;
    bool m_RequestReset = false;
    int m_ConfigurationCallbackDepth = 0;
    float m_ListenerVolume = 1.0f;
    bool m_IsPaused = false;
    bool m_IsApplicationPaused = false;
    uint64_t m_PausedTicks = 0;
    uint64_t m_PauseStartTicks = 0;
    AudioScriptBufferManager* m_ScriptBufferManager = nullptr;
    List<ListNode<AudioSource>> m_Sources;
    List<ListNode<AudioListener>> m_Listeners;
    List<ListNode<AudioSource>> m_ScheduledSources;  // AudioSource::ScheduledNode entries
    List<ListNode<AudioMixer>> m_AudioMixers;
    List<ListNode<AudioReverbZone>> m_ReverbZones;
    std::map<std::string, int> m_MicrophoneDeviceIDs;
    std::map<int, PPtr<AudioClip>> m_MicrophoneClips;
};

/// The sample format of a recording from a record driver's capabilities
/// (16-bit first, then 8, 24, 32-bit and float; 16-bit when none is named).
void CapsToSoundFormat(FMOD_CAPS caps, FMOD_SOUND_FORMAT* format, int* bytesPerSample);

AudioManager& GetAudioManager();
AudioManager* GetAudioManagerPtr();


/// The scripts' AudioSettings.OnAudioConfigurationChanged. Until managed
/// invocation is wired for the audio classes, a test can observe the call.
void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
typedef void (*AudioConfigurationChangedObserver)(bool deviceWasChanged);
void SetAudioConfigurationChangedObserver(AudioConfigurationChangedObserver observer);
