// Recording from the kit's record drivers. The kit layer of this platform has
// none, so these are the forms the manager takes with no record driver: no
// device is listed, every name is driver 0, capabilities stay as the caller
// had them and a recording never starts.

#include "Runtime/Audio/AudioManager.h"

std::vector<std::string> AudioManager::GetRecordDevices()
{
    m_MicrophoneDeviceIDs.clear();
    return std::vector<std::string>();
}

int AudioManager::GetMicrophoneDeviceIDFromName(const std::string& name)
{
    if (m_MicrophoneDeviceIDs.empty())
        GetRecordDevices();
    const std::map<std::string, int>::const_iterator found = m_MicrophoneDeviceIDs.find(name);
    return found != m_MicrophoneDeviceIDs.end() ? found->second : 0;
}

void AudioManager::GetDeviceCaps(int, int*, int*)
{
}

int AudioManager::StartRecord(int, bool, int, int)
{
    return 0;
}

bool AudioManager::EndRecord(int)
{
    return false;
}

bool AudioManager::IsRecording(int)
{
    return false;
}

unsigned AudioManager::GetRecordPosition(int)
{
    return 0;
}
