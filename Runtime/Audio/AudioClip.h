#pragma once

// SampleClip and AudioClip as the sound layer sees them: the fields it reads,
// the modified-clip link and the unload/reload calls it makes. The complete
// clip classes replace these in place.

#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Objects/LinkedList.h"

#include <cstdint>
#include <string>
#include <vector>

class SampleClip
{
public:
    SampleClip() : m_ModifiedClipNode(this) {}
    virtual ~SampleClip() { m_ModifiedClipNode.RemoveFromList(); }

    int GetCompressionFormat() const { return m_CompressionFormat; }
    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int id) { m_InstanceID = id; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }

    /// Drops audio data loaded on demand: the sound layer lets go of the
    /// clip's sound and takes the clip off its modified-clip list.
    virtual bool UnloadAudioData();

    /// Every call of UnloadAudioData and Reload, as "<name>:<call>", in order.
    static std::vector<std::string>& CallLog();

    int32_t m_Frequency = 0;
    float m_Length = 0.0f;  // seconds
    bool m_PreloadAudioData = true;
    bool m_LoadedOnRequest = false;
    int m_CompressionFormat = 0;  // 7: AAC
    ListNode<SampleClip> m_ModifiedClipNode;
    SoundHandle m_Sound;

private:
    int m_InstanceID = 0;
    std::string m_Name;
};

class AudioClip : public SampleClip
{
public:
    /// Reloads the clip's audio from its resource; leaves the modified-clip list.
    virtual void Reload();
};
