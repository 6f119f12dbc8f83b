// Recording from the kit's record drivers into a clip: the drivers listed by
// unique names, their frequency range, and recordings of a given length and
// rate into a user sound wrapped in a new clip named "Microphone".

#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectLookup.h"

#include <cstdio>
#include <cstring>

// Looks for the first table entry whose bit is in caps, so the table's order is the order of
// preference. With only the PCM8 and PCMFLOAT bits set the answer is PCM8 with 1 byte. The outputs
// are set to 16-bit beforehand, which is what stays when no bit matches.
void CapsToSoundFormat(FMOD_CAPS caps, FMOD_SOUND_FORMAT* format, int* bytesPerSample)
{
    static const struct
    {
        FMOD_CAPS bit;
        FMOD_SOUND_FORMAT format;
        // The size of one mono sample; CreateSound multiplies by it to get the length of the
        // recording in bytes.
        int bytes;
    } kPreference[] = {
        {FMOD_CAPS_OUTPUT_FORMAT_PCM16, FMOD_SOUND_FORMAT_PCM16, 2},  {FMOD_CAPS_OUTPUT_FORMAT_PCM8, FMOD_SOUND_FORMAT_PCM8, 1},
        {FMOD_CAPS_OUTPUT_FORMAT_PCM24, FMOD_SOUND_FORMAT_PCM24, 3},  {FMOD_CAPS_OUTPUT_FORMAT_PCM32, FMOD_SOUND_FORMAT_PCM32, 4},
        {FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT, FMOD_SOUND_FORMAT_PCMFLOAT, 4},
    };
    *format = FMOD_SOUND_FORMAT_PCM16;
    *bytesPerSample = 2;
    for (const auto& entry : kPreference)
    {
        if (caps & entry.bit)
        {
            *format = entry.format;
            *bytesPerSample = entry.bytes;
            return;
        }
    }
}

// A text too long for the 512-byte line is cut off by snprintf, which still ends it with a null.
void AudioManager::ReportError(const char* text, FMOD_RESULT result)
{
    char line[512];
    std::snprintf(line, sizeof(line), "%s. result=%d (%s)", text, (int)result, FMODResultText(result));
    DebugStringToFile(line, 0, __FILE__, __LINE__, kLogModeError);
}

bool AudioManager::HasMicrophoneAuthorization() const
{
    // The user authorization state starts with the camera and the microphone
    // granted on this platform, and nothing takes a permission back.
    return true;
}

// Rebuilds the name-to-driver map along with the returned list, so GetMicrophoneDeviceIDFromName
// answers from the latest listing.
std::vector<std::string> AudioManager::GetRecordDevices()
{
    std::vector<std::string> names;
    // Cleared before the early returns: after a failed listing the map is empty, and the next name
    // lookup lists the drivers again.
    m_MicrophoneDeviceIDs.clear();
    if (!m_FMODSystem || !HasMicrophoneAuthorization())
        return names;
    int drivers = 0;
    if (m_FMODSystem->getRecordNumDrivers(&drivers) != FMOD_OK || drivers < 1)
        return names;
    for (int i = 0; i < drivers; ++i)
    {
        // The zero fill leaves an empty string if the kit writes no name. Such a driver is listed
        // all the same, so that a position in the list equals the driver number.
        char name[255] = {};
        m_FMODSystem->getRecordDriverInfo(i, name, (int)sizeof(name), nullptr);
        std::string candidate = name;
        // The suffix is put on the original name each time, not on the last candidate: three
        // drivers called "Mic" become "Mic", "Mic 1" and "Mic 2".
        for (int k = 1; m_MicrophoneDeviceIDs.count(candidate) != 0; ++k)
        {
            char suffix[16];
            std::snprintf(suffix, sizeof(suffix), " %i", k);
            candidate = std::string(name) + suffix;
        }
        names.push_back(candidate);
        m_MicrophoneDeviceIDs[candidate] = i;
    }
    return names;
}

// Lists the drivers first when no listing has been kept. As 0 is also the number of the first
// driver, a caller cannot tell an unknown name from that driver.
int AudioManager::GetMicrophoneDeviceIDFromName(const std::string& name)
{
    if (m_MicrophoneDeviceIDs.empty())
        GetRecordDevices();
    const std::map<std::string, int>::const_iterator found = m_MicrophoneDeviceIDs.find(name);
    return found != m_MicrophoneDeviceIDs.end() ? found->second : 0;
}

void AudioManager::GetDeviceCaps(int device, int* minFreq, int* maxFreq)
{
    if (!m_FMODSystem)
        return;
    FMOD_CAPS caps = 0;
    const FMOD_RESULT result = m_FMODSystem->getRecordDriverCaps(device, &caps, minFreq, maxFreq);
    if (result != FMOD_OK)
        ReportError("Failed to get record driver caps", result);
}

SoundHandle::Instance* AudioManager::CreateSound(int device, int lengthSec, int frequency, SampleClip* clip)
{
    if (!m_FMODSystem)
        return nullptr;
    FMOD_CAPS caps = 0;
    FMOD_RESULT result = m_FMODSystem->getRecordDriverCaps(device, &caps, nullptr, nullptr);
    if (result != FMOD_OK)
    {
        ReportError("Failed to get record driver caps", result);
        return nullptr;
    }
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
    int bytesPerSample = 2;
    CapsToSoundFormat(caps, &format, &bytesPerSample);
    // The kit reads this structure by its cbsize, and fields left at zero count as not given,
    // hence the memset before the few that matter.
    FMOD_CREATESOUNDEXINFO exinfo;
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = (int)sizeof(FMOD_CREATESOUNDEXINFO);
    exinfo.numchannels = 1;
    exinfo.format = format;
    exinfo.defaultfrequency = frequency;
    // A length past what the kit can address is refused by the kit, not wrapped here.
    const unsigned long long bytes = (unsigned long long)lengthSec * (unsigned long long)frequency * (unsigned long long)bytesPerSample;
    // The product is formed in 64 bits, where two positive ints times at most 4 bytes cannot
    // overflow. Ten seconds at 44100 Hz in 16-bit give 882000 bytes; 60000 seconds at 48000 Hz in
    // float would need 11520000000 and become 0xFFFFFFFF.
    exinfo.length = bytes > 0xFFFFFFFEull ? 0xFFFFFFFFu : (unsigned)bytes;
    SoundHandle::Instance* instance = nullptr;
    // FMOD_OPENUSER makes an empty sound from exinfo alone, so there is no name or data to pass.
    result = LoadFMODSound(&instance, nullptr, FMOD_3D | FMOD_SOFTWARE | FMOD_OPENUSER, clip, 0, 0, &exinfo);
    if (result != FMOD_OK || !instance)
    {
        // An FMOD_OK without an instance is reported as an internal error, so that the log does
        // not show a failure with a success code.
        ReportError("Failed to create sound clip for recording", result != FMOD_OK ? result : FMOD_ERR_INTERNAL);
        return nullptr;
    }
    return instance;
}

int AudioManager::StartRecord(int device, bool loop, int lengthSec, int frequency)
{
    if (!m_FMODSystem || !HasMicrophoneAuthorization())
        return 0;
    if (lengthSec < 1)
    {
        DebugStringToFile("Length of the recording must be greater than zero (0)", 0, __FILE__, __LINE__, kLogModeError);
        return 0;
    }
    if (frequency < 1)
    {
        DebugStringToFile("Frequency must be greater than zero (0)", 0, __FILE__, __LINE__, kLogModeError);
        return 0;
    }
    // The clip has to exist before the sound, because CreateSound hands it on to LoadFMODSound.
    // From here on each failing path destroys it again.
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    SoundHandle::Instance* instance = CreateSound(device, lengthSec, frequency, clip);
    if (!instance)
    {
        DestroySingleObject(clip);
        return 0;
    }
    const FMOD_RESULT result = StartFMODRecord(m_FMODSystem, device, instance, loop);
    if (result != FMOD_OK)
    {
        // The sound was created for this clip, so it goes before the clip does.
        DestroySoundHandleInstance(instance);
        DestroySingleObject(clip);
        ReportError("Starting Microphone failed", result);
        return 0;
    }
    // The clip gets its sound and name only once the recording runs. Reset comes first, so that it
    // cannot undo what the next two calls set.
    clip->Reset();
    clip->InitWSound(instance);
    clip->SetName("Microphone");
    return clip->GetInstanceID();
}

// True means only that there was a system to ask, not that the device had been recording.
bool AudioManager::EndRecord(int device)
{
    if (!m_FMODSystem)
        return false;
    m_FMODSystem->recordStop(device);
    return true;
}

bool AudioManager::IsRecording(int device)
{
    bool recording = false;
    return m_FMODSystem && m_FMODSystem->isRecording(device, &recording) == FMOD_OK && recording;
}

// A failed query gives 0 as well, the same value as a recording that has just begun.
unsigned AudioManager::GetRecordPosition(int device)
{
    unsigned position = 0;
    if (!m_FMODSystem || m_FMODSystem->getRecordPosition(device, &position) != FMOD_OK)
        return 0;
    return position;
}

PPtr<AudioClip> AudioManager::GetMicAudioClip(int device)
{
    const std::map<int, PPtr<AudioClip>>::const_iterator found = m_MicrophoneClips.find(device);
    // The map may still hold a clip that has been destroyed since; such an entry is replaced by a
    // new clip below.
    if (found != m_MicrophoneClips.end() && IsObjectAvailable(found->second.GetInstanceID()))
        return found->second;
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    m_MicrophoneClips[device] = PPtr<AudioClip>(clip);
    return m_MicrophoneClips[device];
}
