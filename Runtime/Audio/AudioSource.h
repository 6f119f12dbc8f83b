#pragma once

// AudioSource as the sound layer sees it: the channels it plays through, which
// a channel instance takes itself off when it ends. The complete source
// replaces this in place.

#include "Runtime/Core/Utilities/WeakPtr.h"

#include <algorithm>
#include <vector>

class SoundChannelInstance;

class AudioSource
{
public:
    /// Forgets channel.
    void UnbindFromChannelInstance(const WeakPtr<SoundChannelInstance>& channel)
    {
        m_Channels.erase(std::remove(m_Channels.begin(), m_Channels.end(), channel), m_Channels.end());
    }

    std::vector<WeakPtr<SoundChannelInstance>> m_Channels;
};
