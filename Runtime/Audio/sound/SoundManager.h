#pragma once

// The layer between clips and the audio kit's sounds. A SoundHandle::Instance
// owns one opened kit sound; SoundHandle is a counted weak reference to it.
// The SoundManager opens sounds, polls background opens, starts channels that
// were asked for before their sound was ready, opens extra instances for
// sounds that play once at a time and destroys disposed instances. Main thread
// only (each entry runs the audio main-thread check).

#include "Platform/FMOD/FMOD.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/Core/Utilities/WeakPtr.h"
#include "Runtime/Files/StreamedResource.h"
#include "Runtime/Objects/LinkedList.h"

#include <cstdint>

class SampleClip;
class SoundChannel;
class SoundChannelInstance;
class SoundManager;

typedef ListNode<SoundChannelInstance> SoundChannelNode;
typedef List<SoundChannelNode> SoundChannelList;

/// What the holder of a handle may ask of its sound (load state, length,
/// format, memory, sample data as floats). Loaded-only getters answer 0
/// without a kit call unless the sound is loaded.
class SoundHandleAPI
{
public:
    unsigned GetLoadState() const;
    unsigned GetLengthPCM() const;
    float GetLengthMS() const;
    int GetNumChannels() const;
    int GetBitsPerSample() const;
    float GetFrequency() const;
    int GetMusicChannelCount() const;
    /// This instance's memory; with wholeRing the sum over its sibling ring.
    unsigned GetMemoryInfo(bool wholeRing) const;
    /// Interleaved floats, frames sample frames from frame offset on.
    bool SetData(const float* data, unsigned frames, unsigned offset);
    bool GetData(float* data, unsigned frames, unsigned offset) const;
};

class SoundHandle
{
public:
    enum LoadState : uint32_t
    {
        kUnloaded = 0,
        kLoading = 1,
        kLoadingSubSound = 2,
        kLoaded = 3,
        kFailed = 4
    };

    class Instance : public SoundHandleAPI
    {
    public:
        static constexpr const char* kUserDataTypeName = "SoundHandle::Instance";

        Instance();
        ~Instance();
        Instance(const Instance&) = delete;
        Instance& operator=(const Instance&) = delete;

        void UpdateLoadState();
        SoundChannel CreateChannel(SoundHandle& handle, bool paused);
        void Dispose();
        void ReleaseIfNotReferenced();
        unsigned GetMemoryInfoInternal() const;
        bool IsFinal() const { return m_LoadState == kLoaded || m_LoadState == kFailed; }
        /// Picks the sub-sound of the open container (m_Sound), or makes the
        /// container itself the sound; true when a sub-sound was picked.
        bool SelectSubSound();
        /// Puts next into the sibling ring right after this one.
        void InsertSibling(Instance* next);
        void LeaveSiblingRing();

        ListNode<Instance> m_Node;
        SoundUserDataGeneric m_UserData;
        int32_t m_SubSoundIndex;
        SoundChannelList m_Channels;
        FMOD::Sound* m_FSB;
        FMOD::Sound* m_Sound;
        uint32_t m_LoadState;
        FMOD_MODE m_Mode;
        SampleClip* m_ParentClip;
        uint32_t m_Flags;  // 1: shareable, 2: one instance per channel
        StreamedResource m_Resource;
        SoundChannelList m_PendingChannels;
        Instance* m_PrevSibling;
        Instance* m_NextSibling;
        bool m_Disposed;
        WeakPtr<Instance>::SharedData* m_WeakData;
    };

    enum Flags : uint32_t
    {
        kShareable = 1,
        kOneInstancePerChannel = 2
    };

    SoundHandle() {}
    explicit SoundHandle(Instance* instance) : m_Ptr(instance ? instance->m_WeakData : nullptr) {}
    SoundHandle(const SoundHandle& other) : m_Ptr(other.m_Ptr) {}
    ~SoundHandle();
    SoundHandle& operator=(const SoundHandle& other);

    void Release() { *this = SoundHandle(); }
    /// Empty for an empty handle or a failed sound.
    SoundChannel CreateChannel(bool paused);
    /// The instance, or null when empty or when the instance is gone.
    Instance* GetInstance() const { return m_Ptr.Get(); }
    bool IsValid() const { return m_Ptr.Get() != nullptr; }
    SoundHandleAPI* operator->() const;
    WeakPtr<Instance>::SharedData* GetSharedData() const { return m_Ptr.GetSharedData(); }

private:
    WeakPtr<Instance> m_Ptr;
};

/// Ends the process when a waiting loop runs more than 15 seconds: one per
/// loop, Update once per round.
class SoundManagerWatchDog
{
public:
    SoundManagerWatchDog();
    void Update(const char* file, int line);

    typedef double (*ClockFunction)();
    typedef void (*ExitFunction)(int code);
    /// Test seams: the clock (GetTimeSinceStartup) and the exit (std::exit); null restores.
    static void SetClock(ClockFunction clock);
    static void SetExit(ExitFunction exitFunction);

private:
    double m_Start;
};

class SoundManager
{
public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode, uint32_t flags, SampleClip* clip,
                          bool forceNew);
    FMOD_RESULT CreateSoundInternal(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, SoundHandle& handle,
                                    uint32_t flags, SampleClip* clip);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags, int subSoundIndex,
                                   uint32_t loadState);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);

    void Update();
    void UpdateChannels();
    void FlushDisposedSounds();
    void DisposeSound(SoundHandle::Instance* instance);
    void UnloadSound(SoundHandle::Instance* instance);
    void UnloadSound(SoundHandle& handle);
    bool AwaitLoading(SoundHandle::Instance* instance);
    void RegisterModifiedClip(SampleClip& clip);
    void UnloadDynamicClip(SampleClip& clip);
    void DynamicUnload(SoundHandle::Instance* instance);
    static void SetLoopPointsForClip(const SampleClip* clip, FMOD::Sound* sound);
    void OnExitPlayMode();
    static void OnExitPlayModeStatic();

    SoundChannelList m_Channels;
    List<ListNode<SoundHandle::Instance>> m_Loading;
    List<ListNode<SoundHandle::Instance>> m_Loaded;
    List<ListNode<SoundHandle::Instance>> m_Disposed;
    List<ListNode<SampleClip>> m_ModifiedClips;

private:
    /// Starts the unstopped pending channels of a loaded instance and drops
    /// the stopped ones; true when it had pending channels and all were stopped.
    bool StartPendingChannels(SoundHandle::Instance* instance);
};

SoundManager* GetSoundManager();
/// Opens name_or_data into a new instance (in no list) stored in *instance.
FMOD_RESULT LoadFMODSound(SoundHandle::Instance** instance, const char* nameOrData, FMOD_MODE mode, SampleClip* clip,
                          unsigned length, unsigned fileOffset, FMOD_CREATESOUNDEXINFO* exinfo);
void DestroySoundHandleInstance(SoundHandle::Instance* instance);
/// Records from driver into the instance's kit sound (its container's when
/// opened as one); returns the kit result.
FMOD_RESULT StartFMODRecord(FMOD::System* system, int driver, SoundHandle::Instance* instance, bool loop);
SampleClip* GetParentSampleClipFromInstance(SoundHandle::Instance* instance);
