#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioHooks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Settings/KeptManagerLookUp.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Audio/AudioScriptBufferManager.h"
#include "Runtime/Audio/AudioScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Video/MoviePlayback.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectImplement.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const TransferMetaFlags kVolumeFieldFlags = (TransferMetaFlags)2048;

AudioConfigurationChangedObserver s_ConfigurationObserver = nullptr;

#define AUDIO_CALL_CHECK(call) FMOD_CHECKED(call)

template<class T, class Function>
void ForEachObjectOfClass(Function function)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(T::GetClassIDStatic(), objects, false);
    for (Object* object : objects)
        function(*static_cast<T*>(object));
}

/// Every script component's custom filter with a DSP (created when create is set).
template<class Function>
void ForEachScriptFilterDSP(bool create, Function function)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(ClassTraits_DizoDadurized::kClassID, objects, false);
    for (Object* object : objects)
    {
        DizoDadurized& behaviour = *static_cast<DizoDadurized*>(object);
        if (FMOD::DSP* dsp = static_cast<FMOD::DSP*>(create ? behaviour.GetOrCreateDSP() : behaviour.GetDSP()))
            function(behaviour, *dsp);
    }
}

template<class T>
void ClampInPlace(T& value, T low, T high)
{
    if (value < low)
        value = low;
    else if (value > high)
        value = high;
}

void ClampNonNegativeInPlace(float& value, float high)
{
    // Below 0 (NaN too) becomes 0, otherwise the smaller of value and high.
    if (!(value >= 0.0f))
        value = 0.0f;
    else if (value > high)
        value = high;
}
}

void InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    if (s_ConfigurationObserver)
        s_ConfigurationObserver(deviceWasChanged);
    // Scripts hear of it only while a scripting domain runs.
    if (scripting_domain_get() == nullptr || GetMonoManagerPtr() == nullptr)
        return;
    AudioScriptingClasses* classes = GetAudioScriptingClassesPtr();
    if (classes == nullptr || classes->invokeOnAudioConfigurationChanged.IsNull())
        return;
    ScriptingInvocation invocation(classes->invokeOnAudioConfigurationChanged);
    invocation.arguments.AddBoolean(deviceWasChanged);
    invocation.logException = true;
    MonoObject* exception = nullptr;
    invocation.Invoke(&exception);
}

void SetAudioConfigurationChangedObserver(AudioConfigurationChangedObserver observer)
{
    s_ConfigurationObserver = observer;
}

bool AudioManager::ActiveSettings::operator!=(const ActiveSettings& other) const
{
    return speakerMode != other.speakerMode || sampleRate != other.sampleRate || dspBufferSize != other.dspBufferSize ||
           virtualVoiceCount != other.virtualVoiceCount || realVoiceCount != other.realVoiceCount;
}

AudioManager::AudioManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Volume(1.0f)
    , m_RolloffScale(1.0f)
    , m_DopplerFactor(1.0f)
    , m_DefaultSpeakerMode(FMOD_SPEAKERMODE_STEREO)
    , m_SampleRate(0)
    , m_DSPBufferSize(0)
    , m_VirtualVoiceCount(512)
    , m_RealVoiceCount(32)
    , m_DisableAudio(false)
{
    GlobalCallbacks::Get().didReloadMonoDomain.Register(&AudioManager::DidReloadDomain);
}

namespace
{
// The audio manager's look-up: the frame's audio steps and the audio
// components ask for it many times a frame.
KeptManagerLookUp<AudioManager, ManagerContext::kAudioManager> gAudioManagerLookUp;
}

AudioManager::~AudioManager()
{
    // The look-up must not answer with this manager's address once another object may take it.
    gAudioManagerLookUp.Forget(this);
    ORVEL_DELETE(m_ScriptBufferManager, kMemAudio);
}

void AudioManager::DidReloadDomain()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager && manager->m_ScriptBufferManager)
        manager->m_ScriptBufferManager->DidReloadDomain();
}

void AudioManager::BeforeDomainUnload()
{
    if (m_ScriptBufferManager)
        m_ScriptBufferManager->BeforeDomainReload();
}

AudioScriptBufferManager* AudioManager::GetScriptBufferManager()
{
    if (!m_ScriptBufferManager)
        m_ScriptBufferManager = ORVEL_NEW(AudioScriptBufferManager, kMemAudio)();
    return m_ScriptBufferManager;
}

AudioManager::ActiveSettings AudioManager::Requested() const
{
    ActiveSettings settings;
    settings.speakerMode = m_DefaultSpeakerMode;
    settings.sampleRate = m_SampleRate;
    settings.dspBufferSize = m_DSPBufferSize;
    settings.virtualVoiceCount = m_VirtualVoiceCount;
    settings.realVoiceCount = m_RealVoiceCount;
    return settings;
}

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", kVolumeFieldFlags);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Align();
}

void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    ClampNonNegativeInPlace(m_Volume, 1.0f);
    ClampNonNegativeInPlace(m_RolloffScale, 10.0f);
    ClampNonNegativeInPlace(m_DopplerFactor, 10.0f);
    ClampInPlace(m_DefaultSpeakerMode, 1, 7);
    ClampInPlace(m_SampleRate, 0, 96000);
    ClampInPlace(m_DSPBufferSize, 0, 8192);
    ClampInPlace(m_VirtualVoiceCount, 1, 4095);
    ClampInPlace(m_RealVoiceCount, 1, 255);
}

void AudioManager::Reset()
{
    Super::Reset();
    m_Volume = m_RolloffScale = m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = FMOD_SPEAKERMODE_STEREO;
    m_SampleRate = m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_DisableAudio = false;
}

bool AudioManager::ValidateFMODResult(FMOD_RESULT result, const char* message)
{
    if (result == FMOD_OK)
        return true;
    m_LastErrorString = FMODResultText(result);
    m_LastFMODErrorResult = result;
    const std::string line = std::string(message) + m_LastErrorString;
    DebugStringToFile(line.c_str(), 0, __FILE__, __LINE__, 1);
    return false;
}

bool AudioManager::InitFMOD()
{
    if (m_DisableAudio)
        return false;
    m_SystemSampleRate = 0;
    const std::string level = GetFirstValueForARGV("fmoddebuglevel");
    FMOD::Debug_SetLevel((unsigned)std::strtol(level.c_str(), nullptr, 10));
    if (!m_FMODSystem)
    {
        FMOD_Memory_Initialize(nullptr, 0, FMODMemoryAlloc, FMODMemoryRealloc, FMODMemoryFree, FMOD_MEMORY_ALL);
        if (!ValidateFMODResult(FMOD::System_Create(&m_FMODSystem), "FMOD failed to initialize ... "))
        {
            m_FMODSystem = nullptr;
            return false;
        }
        m_FMODSystem->setFileSystem(FMOD_FILE_Open, FMOD_FILE_Close, FMOD_FILE_Read, FMOD_FILE_Seek, nullptr, nullptr, -1);
    }
    if (!InitNormal())
    {
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
        m_DisableAudio = true;
        return false;
    }
    if (!ValidateFMODResult(m_FMODSystem->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES), "FMOD failed to initialize ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->setCallback(systemCallback), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->set3DRolloffCallback(&AudioSource::rolloffCallback), "FMOD failed to setup channel callbacks ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), "FMOD failed to setup channel groups ... "))
        return false;

    // The host block every native effect reads.
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    unsigned hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    __atomic_store_n(&g_AudioMasterDSPInternal.sampleRate, (uint32_t)rate, __ATOMIC_RELAXED);
    __atomic_store_n(&g_AudioMasterDSPInternal.dspBufferSize, (uint32_t)m_DSPBufferSize, __ATOMIC_RELAXED);
    __atomic_store_n(&g_AudioMasterDSPInternal.dspTick, ((uint64_t)hi << 32) | lo, __ATOMIC_RELAXED);
    SetAudioEffectSystem(m_FMODSystem);

    // The master DSP: a host definition without instance tracking.
    OrvelAudioEffectDefinition master;
    std::memset(&master, 0, sizeof(master));
    master.size = sizeof(OrvelAudioEffectDefinition);
    master.parameterSize = sizeof(OrvelAudioParameterDefinition);
    std::strcpy(master.name, "MasterDSP");
    master.process = AudioMasterDSPProcessCallback;
    AudioEffectInternalDefinition* definition = ORVEL_NEW(AudioEffectInternalDefinition, kMemAudio)(master, false);
    m_MasterDSP = definition->CreateDSP(m_FMODSystem, &g_AudioMasterDSPInternal, nullptr);
    if (m_MasterDSP)
        AUDIO_CALL_CHECK(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL));

    const char* const names[] = {"FX_IgnoreVol", "FX_UseVol", "NoFX_IgnoreVol", "NoFX_UseVol"};
    FMOD::ChannelGroup** const groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                           &m_ChannelGroup_NoFX_UseVolume};
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i)
        ok = ValidateFMODResult(m_FMODSystem->createChannelGroup(names[i], groups[i]), "FMOD failed to setup channel groups ... ");
    ok = ok && ValidateFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), "FMOD failed to setup channel groups ... ");
    ok = ok && ValidateFMODResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), "FMOD failed to setup channel groups ... ");
    ok = ok && ValidateFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), "FMOD failed to setup channel groups ... ");
    ok = ok && ValidateFMODResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), "FMOD failed to setup channel groups ... ");
    if (ok)
    {
        FixMasterGroupRouting();
        m_ActiveSettings = Requested();
        m_SoundManager = ORVEL_NEW(SoundManager, kMemAudio)();
    }
    ORVEL_DELETE(definition, kMemAudio);
    return ok;
}

bool AudioManager::InitNormal()
{
    int drivers = 0;
    if (!ValidateFMODResult(m_FMODSystem->getNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    if (drivers == 0 || m_DisableAudio)
    {
        if (!ValidateFMODResult(m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND), "FMOD failed to initialize nosound device ... "))
            return false;
    }
    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    FMOD_SPEAKERMODE driverMode = FMOD_SPEAKERMODE_STEREO;
    if (!ValidateFMODResult(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, nullptr, &driverMode), "FMOD failed to get driver capabilities ... "))
        return false;
    m_DriverSpeakerMode = driverMode;
    m_ActiveSettings = Requested();
    if (m_DriverSpeakerMode < m_ActiveSettings.speakerMode && m_ActiveSettings.speakerMode != FMOD_SPEAKERMODE_SRS5_1_MATRIX)
        m_ActiveSettings.speakerMode = m_DriverSpeakerMode;
    FMOD_RESULT result = m_FMODSystem->setSpeakerMode((FMOD_SPEAKERMODE)m_ActiveSettings.speakerMode);
    if (result != FMOD_OK)
    {
        DebugStringToFile("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.", 0,
                          __FILE__, __LINE__, kLogModeWarning);
        result = m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE_STEREO);
    }
    if (!ValidateFMODResult(result, "FMOD failed to set speaker mode ... "))
        return false;
    if (m_DSPBufferSize != 0)
    {
        int buffers = 0;
        if (!ValidateFMODResult(m_FMODSystem->getDSPBufferSize(nullptr, &buffers), "FMOD failed to get DSP Buffer size ... "))
            return false;
        if (!ValidateFMODResult(m_FMODSystem->setDSPBufferSize((unsigned)m_DSPBufferSize, buffers), "FMOD failed to set DSP Buffer size ... "))
            return false;
    }
    int rate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    if (!ValidateFMODResult(m_FMODSystem->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resampler, nullptr),
                            "FMOD failed to get driver capabilities ... "))
        return false;
    result = m_FMODSystem->setSoftwareFormat(m_ActiveSettings.sampleRate ? m_ActiveSettings.sampleRate : rate, format, 0, 8, resampler);
    if (result == FMOD_ERR_INVALID_PARAM)
        result = m_FMODSystem->setSoftwareFormat(rate, format, 0, 8, resampler);
    if (!ValidateFMODResult(result, "FMOD failed to get driver capabilities ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... "))
        return false;
    result = m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, nullptr);
    if (result != FMOD_OK)
    {
        DebugStringToFile("FMOD failed to initialize the output device, attempting to initialize the null output.", 0, __FILE__, __LINE__, 1);
        m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
        result = m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, nullptr);
    }
    return ValidateFMODResult(result, "FMOD failed to initialize ... ");
}

void AudioManager::FixMasterGroupRouting()
{
    if (!m_FMODSystem || !m_ChannelGroup_FMODMaster)
        return;
    m_FMODSystem->update();
    FMOD::DSP* dspMaster = nullptr;
    AUDIO_CALL_CHECK(m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster));
    if (!dspMaster)
        return;
    FMOD::DSP* dspMasterParent = nullptr;
    AUDIO_CALL_CHECK(dspMaster->getOutput(0, &dspMasterParent, NULL));
    if (!dspMasterParent)
        return;
    FMOD::DSP* dspTarget = nullptr;
    AUDIO_CALL_CHECK(dspMaster->getInput(0, &dspTarget, NULL));
    if (!dspTarget)
        return;
    AUDIO_CALL_CHECK(dspTarget->getInput(0, &dspTarget, NULL));
    if (!dspTarget)
        return;
    int numInputs = 0;
    AUDIO_CALL_CHECK(dspMasterParent->getNumInputs(&numInputs));
    for (int n = 0; n < numInputs; ++n)
    {
        FMOD::DSP* dspToBeRerouted = nullptr;
        AUDIO_CALL_CHECK(dspMasterParent->getInput(n, &dspToBeRerouted, NULL));
        if (!dspToBeRerouted)
            continue;
        char namebuf[32] = {};
        AUDIO_CALL_CHECK(dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL));
        if (std::strcmp(namebuf, "SFX Reverb") == 0)
        {
            AUDIO_CALL_CHECK(dspToBeRerouted->disconnectAll(false, true));
            AUDIO_CALL_CHECK(dspTarget->addInput(dspToBeRerouted, NULL));
            break;  // its connection to the head's output is gone: the inputs moved
        }
    }
}

void AudioManager::CloseFMOD()
{
    m_SystemSampleRate = 0;
    if (!m_FMODSystem)
        return;
    ForEachScriptFilterDSP(false, [](DizoDadurized&, FMOD::DSP& dsp) {
        void* userData = nullptr;
        if (dsp.getUserData(&userData) == FMOD_OK && userData)
        {
            AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
            dsp.getBypass(&filter->m_SavedBypassState);
            // Released here whoever uses it: a filter without a source (or on
            // a listener's object) would otherwise keep a DSP of the closed system.
            filter->Cleanup();
        }
    });
    ForEachObjectOfClass<AudioSource>([](AudioSource& source) { source.Cleanup(); });
    ForEachObjectOfClass<AudioListener>([](AudioListener& listener) { listener.Cleanup(); });
    for (auto it = m_ReverbZones.begin(); it != m_ReverbZones.end(); ++it)
        it->GetData()->Cleanup();
    for (auto it = m_AudioMixers.begin(); it != m_AudioMixers.end(); ++it)
        it->GetData()->CleanupMemory();
    FMOD::ChannelGroup** const groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume, &m_ChannelGroup_FX_UseVolume,
                                           &m_ChannelGroup_NoFX_UseVolume};
    for (FMOD::ChannelGroup** group : groups)
    {
        if (*group)
            (*group)->release();
        *group = nullptr;
    }
    if (m_MasterDSP)
        m_MasterDSP->release();
    m_MasterDSP = nullptr;
    m_ChannelGroup_FMODMaster = nullptr;
    ORVEL_DELETE(m_SoundManager, kMemAudio);
    m_SoundManager = nullptr;
    m_FMODSystem->close();
}

void AudioManager::ShutdownReinitializeAndReload()
{
    if (!m_FMODSystem)
        return;
    CloseFMOD();
    InitFMOD();
    ForEachObjectOfClass<AudioSource>([](AudioSource& source) { source.AwakeFromLoad(kDefaultAwakeFromLoad); });
    for (ListNode<AudioListener>* node = &*m_Listeners.begin(); node != &m_Listeners.root(); node = node->GetNext())
        node->GetData()->ApplyFilters();
    ForEachScriptFilterDSP(true, [](DizoDadurized& behaviour, FMOD::DSP& dsp) {
        void* userData = nullptr;
        if (dsp.getUserData(&userData) == FMOD_OK && userData)
            dsp.setBypass(static_cast<AudioCustomFilter*>(userData)->m_SavedBypassState);
        else
            dsp.setBypass(!behaviour.GetEnabled());
    });
    for (auto it = m_ReverbZones.begin(); it != m_ReverbZones.end(); ++it)
        it->GetData()->Init();
    m_PendingConfigurationCallback = true;
    HandlePendingAudioConfigurationCallback();
}

FMOD_RESULT AudioManager::systemCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type != FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        return FMOD_OK;
    FMOD::System* kit = reinterpret_cast<FMOD::System*>(system);
    int drivers = 0;
    FMOD_RESULT result = kit->getNumDrivers(&drivers);
    if (result != FMOD_OK)
        return result;
    if (drivers == 0)
        return FMOD_OK;
    result = kit->setDriver(0);
    AudioManager* manager = GetAudioManagerPtr();
    if (manager)
    {
        manager->m_PendingConfigurationCallback = true;
        manager->m_DeviceWasChanged = true;
    }
    if (result != FMOD_OK)
    {
        char message[512];
        std::snprintf(message, sizeof(message),
                      "Default audio device was changed, but the audio system failed to initialize it (%s). Attempting to reset sound system.",
                      FMODResultText(result));
        DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeWarning);
        if (manager)
            manager->m_RequestReset = true;
        return result;
    }
    return FMOD_OK;
}

void AudioManager::HandlePendingAudioConfigurationCallback()
{
    if (!m_PendingConfigurationCallback)
        return;
    m_PendingConfigurationCallback = false;
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_DeviceWasChanged = false;
    if (m_ConfigurationCallbackDepth++ < 2)
        InvokeOnAudioConfigurationChanged(deviceWasChanged);
    else
        DebugStringToFile("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted after "
                          "two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to device "
                          "changes.",
                          0, __FILE__, __LINE__, 1);
    --m_ConfigurationCallbackDepth;
}

void AudioManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_DisableAudio)
        return;
    if (!m_FMODSystem)
    {
        InitFMOD();
        if (!m_FMODSystem)
            return;
    }
    if (m_ActiveSettings != Requested())
    {
        ShutdownReinitializeAndReload();
        if (!m_FMODSystem)
            return;
    }
    SetVolume(m_Volume);
    m_FMODSystem->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

void AudioManager::MainThreadCleanup()
{
    // The registries let go of their nodes; the objects stay.
    m_ScheduledSources.UnlinkAll();
    m_Sources.UnlinkAll();
    m_Listeners.UnlinkAll();
    m_ReverbZones.UnlinkAll();
    m_AudioMixers.UnlinkAll();
    if (m_FMODSystem)
    {
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
    }
    AudioClip::ReleaseDownloadsClosedByTheKit();
    ORVEL_DELETE(m_ScriptBufferManager, kMemAudio);
    m_ScriptBufferManager = nullptr;
    SetAudioEffectSystem(nullptr);
    CleanupAudioEffectDefinitions();
    Super::MainThreadCleanup();
}

void AudioManager::Update()
{
    AudioClip::ReleaseDownloadsClosedByTheKit();
    if (!m_FMODSystem)
        return;
    TimeManager* time = GetTimeManagerPtr();
    const float deltaTime = time ? time->GetDeltaTime() : 0.0f;
    for (ListNode<AudioMixer>* node = &*m_AudioMixers.begin(); node != &m_AudioMixers.root();)
    {
        ListNode<AudioMixer>* next = node->GetNext();
        node->GetData()->Update(deltaTime);
        node = next;
    }
    ProcessScheduledSources();
    // The next node is read first: a listener or source may leave during its update.
    for (ListNode<AudioListener>* node = &*m_Listeners.begin(); node != &m_Listeners.root();)
    {
        ListNode<AudioListener>* next = node->GetNext();
        node->GetData()->Update();
        node = next;
    }
    for (ListNode<AudioSource>* node = &*m_Sources.begin(); node != &m_Sources.root();)
    {
        ListNode<AudioSource>* next = node->GetNext();
        node->GetData()->Update();
        node = next;
    }
    for (ListNode<AudioReverbZone>* node = &*m_ReverbZones.begin(); node != &m_ReverbZones.root();)
    {
        ListNode<AudioReverbZone>* next = node->GetNext();
        node->GetData()->Update();
        node = next;
    }
    // The rate is set before the system starts and cannot change until it
    // is closed: it is asked for once (the query takes the kit's lock).
    int rate = m_SystemSampleRate;
    if (rate == 0)
    {
        m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        m_SystemSampleRate = rate;
    }
    __atomic_store_n(&g_AudioMasterDSPInternal.sampleRate, (uint32_t)rate, __ATOMIC_RELAXED);
    const uint32_t flags = __atomic_load_n(&g_AudioMasterDSPInternal.flags, __ATOMIC_RELAXED);
    __atomic_store_n(&g_AudioMasterDSPInternal.flags, (flags & ~3u) | 1u, __ATOMIC_RELAXED);
    m_FMODSystem->update();
    if (m_RequestReset)
    {
        m_RequestReset = false;
        ShutdownReinitializeAndReload();
    }
    HandlePendingAudioConfigurationCallback();
}

void AudioManager::FixedUpdate()
{
    if (!m_FMODSystem)
        return;
    for (ListNode<AudioListener>* node = &*m_Listeners.begin(); node != &m_Listeners.root();)
    {
        ListNode<AudioListener>* next = node->GetNext();
        node->GetData()->FixedUpdate();
        node = next;
    }
    for (ListNode<AudioSource>* node = &*m_Sources.begin(); node != &m_Sources.root();)
    {
        ListNode<AudioSource>* next = node->GetNext();
        node->GetData()->FixedUpdate();
        node = next;
    }
}

void AudioManager::AddAudioSource(AudioSource* source)
{
    m_Sources.push_back(source->m_Node);
}

void AudioManager::RemoveAudioSource(AudioSource* source)
{
    source->m_ScheduledNode.RemoveFromList();
    source->m_Node.RemoveFromList();
}

void AudioManager::ScheduleSource(AudioSource* source, double time)
{
    source->m_ScheduledNode.time = time;
    m_ScheduledSources.push_back(source->m_ScheduledNode);
}

void AudioManager::UnScheduleSource(AudioSource* source)
{
    source->m_ScheduledNode.RemoveFromList();
}

void AudioManager::AddAudioListener(AudioListener* listener)
{
    m_Listeners.push_back(listener->m_Node);
}

void AudioManager::RemoveAudioListener(AudioListener* listener)
{
    listener->m_Node.RemoveFromList();
}

void AudioManager::AddAudioReverbZone(AudioReverbZone* zone)
{
    m_ReverbZones.push_back(zone->m_Node);
}

void AudioManager::RemoveAudioReverbZone(AudioReverbZone* zone)
{
    zone->m_Node.RemoveFromList();
}

void AudioManager::AddAudioMixer(AudioMixer* mixer)
{
    m_AudioMixers.push_back(mixer->m_Node);
}

void AudioManager::RemoveAudioMixer(AudioMixer* mixer)
{
    mixer->m_Node.RemoveFromList();
}

void AudioManager::OnMixerChanged()
{
    for (auto it = m_Sources.begin(); it != m_Sources.end(); ++it)
        it->GetData()->ConfigureFMODGroups();
    for (auto it = m_AudioMixers.begin(); it != m_AudioMixers.end(); ++it)
        it->GetData()->SetupGroups();
}

void AudioManager::CleanupDependentMixers(AudioMixer* mixer)
{
    for (auto it = m_AudioMixers.begin(); it != m_AudioMixers.end();)
    {
        AudioMixer* dependent = it->GetData();
        ++it;  // a clean-up may take the mixer out of the list
        AudioMixer* owner = nullptr;
        OrvelGUID groupID;
        if (dependent->ResolveOutputGroup(&owner, &groupID) && owner == mixer)
            dependent->Cleanup();
    }
}

bool AudioManager::GroupGUIDHasDependentMixers(const OrvelGUID& groupID)
{
    for (auto it = m_AudioMixers.begin(); it != m_AudioMixers.end(); ++it)
    {
        AudioMixer* owner = nullptr;
        OrvelGUID output;
        if (it->GetData()->ResolveOutputGroup(&owner, &output) && output == groupID)
            return true;
    }
    return false;
}

void AudioManager::OnEnterPlayModePreStart()
{
    for (auto it = m_AudioMixers.begin(); it != m_AudioMixers.end(); ++it)
        it->GetData()->OnEnterPlayModePreStart();
}

void AudioManager::OnExitPlayMode()
{
    for (auto it = m_AudioMixers.begin(); it != m_AudioMixers.end(); ++it)
        it->GetData()->OnExitPlayMode();
}

AudioListener* AudioManager::GetAudioListener()
{
    return m_Listeners.empty() ? nullptr : m_Listeners.root().GetPrev()->GetData();
}

void AudioManager::ProcessScheduledSources()
{
    // Nothing scheduled (most frames): the clock and format reads would serve no source.
    if (!m_FMODSystem || m_ScheduledSources.empty())
        return;
    const uint64_t now = GetRealDSPTime();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (ListNode<AudioSource>* node = &*m_ScheduledSources.begin(); node != &m_ScheduledSources.root(); node = node->GetNext())
    {
        AudioSource* source = node->GetData();
        const double time = source->m_ScheduledNode.time;
        // 0 starts at once; so does NaN (never converted to an integer).
        if (time != 0.0 && !std::isnan(time))
        {
            const uint64_t start = ScheduledStartTick(time, rate, now, m_PausedTicks);
            if (SoundChannelInstance* channel = source->m_Channel.Get())
                channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, (unsigned)(start >> 32), (unsigned)start);
            source->m_HasScheduledStartDelay = true;
        }
        m_Sources.push_back(source->m_Node);
        source->UpdateParameters();
        source->UpdatePauseState();
    }
    m_ScheduledSources.UnlinkAll();
}

AudioEffectInternalDefinition* AudioManager::GetCurrentSpatializerDefinition() const
{
    if (m_SpatializerPlugin.empty())
        return nullptr;
    dynamic_array<AudioEffectInternalDefinition*> spatializers;
    GetAudioSpatializerDefinitions(spatializers);
    for (AudioEffectInternalDefinition* definition : spatializers)
        if (m_SpatializerPlugin == definition->GetName())
            return definition;
    return nullptr;
}

int AudioManager::GetAutomaticUpdateMode(Orvel::GameObject& gameObject)
{
    const int kRigidbodyClassID = 54;
    for (Transform* transform = gameObject.QueryComponentTransform(); transform; transform = transform->GetParent())
        if (transform->GetGameObject().QueryComponentImplementation(kRigidbodyClassID))
            return 1;
    return 2;
}

int AudioManager::GetPlayingSourceCount()
{
    int count = 0;
    for (auto it = m_Sources.begin(); it != m_Sources.end(); ++it)
        count += it->GetData()->IsPlaying() ? 1 : 0;
    return count;
}

void AudioManager::StopSources()
{
    while (!m_Sources.empty())
    {
        AudioSource* source = m_Sources.begin()->GetData();
        source->Stop(true);
        source->m_Node.RemoveFromList();  // a source whose Stop kept it registered
    }
}

SoundHandle::Instance* AudioManager::CreateFMODSoundFromWWW(WWW* www, FMOD_SOUND_TYPE type, FMOD_SOUND_FORMAT format, unsigned frequency,
                                                           unsigned channels, bool stream, bool compressed, SampleClip* clip)
{
    if (!m_FMODSystem || !www)
        return nullptr;
    FMOD_CREATESOUNDEXINFO exinfo;
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = sizeof(exinfo);
    exinfo.decodebuffersize = 16384;
    exinfo.suggestedsoundtype = type;
    exinfo.format = format;
    exinfo.defaultfrequency = (int)frequency;
    exinfo.numchannels = (int)channels;
    exinfo.useropen = &AudioClip::WWWOpen;
    exinfo.userclose = &AudioClip::WWWClose;
    exinfo.userread = &AudioClip::WWWRead;
    exinfo.userseek = &AudioClip::WWWSeek;
    FMOD_MODE mode = FMOD_LOOP_OFF | FMOD_3D | FMOD_SOFTWARE;
    mode |= stream ? FMOD_CREATESTREAM : (compressed ? FMOD_CREATECOMPRESSEDSAMPLE : FMOD_CREATESAMPLE);
    mode |= type == FMOD_SOUND_TYPE_MPEG ? FMOD_MPEGSEARCH : FMOD_IGNORETAGS;
    if (type == FMOD_SOUND_TYPE_RAW)
        mode |= FMOD_OPENRAW;
    // The name is the download object itself, which the open callback
    // receives (and a refusal's line names by the download's address).
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT result = LoadFMODSound(&instance, reinterpret_cast<const char*>(www), mode, clip, 0, 0, &exinfo);
    if (result != FMOD_OK)
    {
        m_LastErrorString = FMODResultText(result);
        m_LastFMODErrorResult = result;
        return nullptr;
    }
    return instance;
}

SoundHandle::Instance* AudioManager::CreateFMODSoundFromMovie(AudioClip* clip)
{
    MoviePlayback* movie = clip ? clip->GetMovie() : nullptr;
    if (!m_FMODSystem || !movie)
        return nullptr;
    FMOD_CREATESOUNDEXINFO exinfo;
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = 0xFFFFFFFF;
    exinfo.decodebuffersize = 4096;
    exinfo.format = FMOD_SOUND_FORMAT_PCM16;
    exinfo.defaultfrequency = movie->GetMovieAudioRate();
    exinfo.numchannels = movie->GetMovieAudioChannelCount();
    exinfo.pcmreadcallback = &AudioClip::moviepcmread;
    const FMOD_MODE mode = FMOD_LOOP_OFF | FMOD_3D | FMOD_SOFTWARE | FMOD_CREATESTREAM | FMOD_OPENUSER | FMOD_IGNORETAGS;
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT result = LoadFMODSound(&instance, nullptr, mode, clip, 0, 0, &exinfo);
    if (result != FMOD_OK)
    {
        m_LastErrorString = FMODResultText(result);
        m_LastFMODErrorResult = result;
        return nullptr;
    }
    return instance;
}

FMOD_RESULT AudioManager::CreateAllocationBoundSound(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                                     SoundHandle::Instance** instance, SampleClip* clip)
{
    if (!m_FMODSystem)
    {
        if (instance)
            *instance = nullptr;
        return FMOD_ERR_UNINITIALIZED;
    }
    const FMOD_RESULT result = LoadFMODSound(instance, nameOrData, mode, clip, 0, 0, exinfo);
    if (result != FMOD_OK)
    {
        m_LastErrorString = FMODResultText(result);
        m_LastFMODErrorResult = result;
    }
    return result;
}

void AudioManager::SetVolume(float volume)
{
    if (!m_FMODSystem)
        return;
    if (m_ChannelGroup_FX_UseVolume)
        m_ChannelGroup_FX_UseVolume->setVolume(volume);
    if (m_ChannelGroup_NoFX_UseVolume)
        m_ChannelGroup_NoFX_UseVolume->setVolume(volume);
    m_ListenerVolume = volume;
}

AudioConfigurationScripting AudioManager::GetConfiguration() const
{
    AudioConfigurationScripting config = {};
    if (!m_FMODSystem)
        return config;
    config.speakerMode = m_ActiveSettings.speakerMode;
    config.sampleRate = m_ActiveSettings.sampleRate;
    AUDIO_CALL_CHECK(m_FMODSystem->getDSPBufferSize((unsigned int*)&config.dspBufferSize, NULL));
    AUDIO_CALL_CHECK(m_FMODSystem->getSoftwareFormat(&config.sampleRate, NULL, NULL, NULL, NULL, NULL));
    config.realVoiceCount = m_ActiveSettings.realVoiceCount;
    config.virtualVoiceCount = m_ActiveSettings.virtualVoiceCount;
    return config;
}

bool AudioManager::SetConfiguration(const AudioConfigurationScripting& configuration)
{
    if (!m_FMODSystem)
        return false;
    m_DefaultSpeakerMode = configuration.speakerMode;
    m_SampleRate = configuration.sampleRate;
    m_DSPBufferSize = configuration.dspBufferSize;
    m_VirtualVoiceCount = configuration.virtualVoiceCount;
    m_RealVoiceCount = configuration.realVoiceCount;
    CheckConsistency();
    ShutdownReinitializeAndReload();
    if (!m_FMODSystem)
        return false;
    return m_FMODSystem->update() != FMOD_ERR_UNINITIALIZED;
}

int AudioManager::GetSpeakerCount() const
{
    if (!m_FMODSystem)
        return 2;
    switch (m_ActiveSettings.speakerMode)
    {
        case 1: return 1;
        case 2: return 2;
        case 3: return 4;
        case 4: return 5;
        case 5: return 6;
        case 6: return 8;
        default: return 2;
    }
}

float AudioManager::GetCPUUsage() const
{
    float total = 0.0f;
    if (m_FMODSystem)
        m_FMODSystem->getCPUUsage(nullptr, nullptr, nullptr, nullptr, &total);
    return total;
}

unsigned AudioManager::GetMemoryAllocated() const
{
    int current = 0;
    FMOD::Memory_GetStats(&current, nullptr, true);
    return (unsigned)current;
}

void AudioManager::SetListenerPause(bool pause)
{
    if (m_IsPaused == pause)
        return;
    m_IsPaused = pause;
    UpdatePauseState();
}

void AudioManager::SetApplicationPause(bool pause)
{
    if (m_IsApplicationPaused == pause)
        return;
    m_IsApplicationPaused = pause;
    UpdatePauseState();
}

void AudioManager::UpdatePauseState()
{
    if (!m_FMODSystem)
        return;
    const uint64_t clock = GetRealDSPTime();
    if (!m_IsPaused && !m_IsApplicationPaused)
    {
        if (m_PauseStartTicks != 0)
        {
            m_PausedTicks += clock - m_PauseStartTicks;
            m_PauseStartTicks = 0;
        }
    }
    else if (m_PauseStartTicks == 0)
        m_PauseStartTicks = clock;  // a second pause on top of the first keeps the first start
    for (ListNode<AudioSource>* node = &*m_Sources.begin(); node != &m_Sources.root();)
    {
        ListNode<AudioSource>* next = node->GetNext();
        node->GetData()->UpdatePauseState();
        node = next;
    }
}

bool AudioManager::ShouldSourcePause(bool ignoreListenerPause) const
{
    return m_IsApplicationPaused || (m_IsPaused && !ignoreListenerPause);
}

uint64_t AudioManager::GetRealDSPTime() const
{
    if (!m_FMODSystem)
        return 0;
    unsigned hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    return ((uint64_t)hi << 32) | lo;
}

double AudioManager::GetDSPTime() const
{
    if (!m_FMODSystem)
        return 0.0;
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rate <= 0)
        return 0.0;
    const bool paused = m_IsPaused || m_IsApplicationPaused;
    const uint64_t ticks = (paused ? m_PauseStartTicks : GetRealDSPTime()) - m_PausedTicks;
    return (double)ticks / (double)rate;
}

uint64_t AudioManager::ScheduledStartTick(double time, int rate, uint64_t now, uint64_t pausedTicks)
{
    const uint64_t kMax = ~(uint64_t)0;
    // 2^64 as a double: products at or above it saturate.
    const double kLimit = 18446744073709551616.0;
    auto toTicks = [&](double seconds) -> uint64_t {
        const double ticks = seconds * (double)rate;
        if (!(ticks > 0.0))
            return 0;
        return ticks >= kLimit ? kMax : (uint64_t)ticks;
    };
    auto add = [&](uint64_t a, uint64_t b) { return a > kMax - b ? kMax : a + b; };
    if (std::isnan(time) || time == 0.0)
        return 0;  // at once
    if (time > 0.0)
        return add(toTicks(time), pausedTicks);
    return add(now, toTicks(-time));
}

void AudioManager::UpdateListener(const FMOD_VECTOR& position, const FMOD_VECTOR& velocity, const FMOD_VECTOR& up, const FMOD_VECTOR& forward)
{
    if (m_FMODSystem)
        m_FMODSystem->set3DListenerAttributes(0, &position, &velocity, &forward, &up);
}

dynamic_array<AudioEffectInternalDefinition*>& AudioManager::GetAudioEffectInternalDefinitions()
{
    return ::GetAudioEffectInternalDefinitions();
}

AudioManager* GetAudioManagerPtr()
{
    return gAudioManagerLookUp.Get();
}

AudioManager& GetAudioManager()
{
    return *GetAudioManagerPtr();
}

IMPLEMENT_OBJECT_CLASS(AudioManager, AudioManager)
IMPLEMENT_OBJECT_SERIALIZE(AudioManager)
