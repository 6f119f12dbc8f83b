#pragma once

// SampleClip (class 271) describes one piece of sampled sound stored in a
// resource file and holds the loaded sound for it; AudioClip (class 83) is the
// sound asset scenes, sources and scripts refer to. The clip computes the
// kit mode and flags from its description and asks the sound manager for a
// counted SoundHandle; it decides when and how to load and unload.

#include "Platform/FMOD/FMOD.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Files/StreamedResource.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/MonoTypes/ScriptingMethod.h"
#include "Runtime/Objects/NamedObject.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class MoviePlayback;
class Mutex;
class WWW;

class SampleClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(SampleClip, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum LoadType
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreaming = 2
    };

    SampleClip(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SampleClip() override;
    void MainThreadCleanup() override;

    bool LoadAudioData();
    bool UnloadAudioData();
    void LoadBaseSound();
    virtual unsigned GetLoadState() const;
    bool GetPreloadAudioData() const { return m_PreloadAudioData; }
    int GetCompressionFormat() const { return m_CompressionFormat; }
    const StreamedResource& GetResource() const { return m_Resource; }
    /// A new channel of the clip's sound; a start time other than 0 is a
    /// start on the kit's DSP clock.
    SoundChannel AllocateChannel(bool paused, uint64_t startTime);
    FMOD_MODE CalculateFMODMode() const;
    uint32_t CalculateFlags() const;

    int32_t m_Frequency;
    int32_t m_Channels;
    int32_t m_BitsPerSample;
    bool m_IsTrackerFormat;
    float m_Length;  // seconds
    int32_t m_LoadType;
    SoundHandle m_Sound;
    int32_t m_SubsoundIndex;
    bool m_PreloadAudioData;
    bool m_LoadInBackground;
    bool m_Legacy3D;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat;
    ListNode<SampleClip> m_ModifiedClipNode;
    std::atomic<int32_t> m_PlayCount;
    bool m_LoadedOnRequest;
};

class AudioClip : public SampleClip
{
    DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// State of clips fed by a download, a movie or a script.
    struct LegacyData
    {
        LegacyData();
        FMOD_SOUND_TYPE m_Type;
        FMOD_SOUND_FORMAT m_Format;
        std::vector<uint8_t> m_AudioQueue;
        bool m_IsUserSound;
        uint32_t m_UserLengthSamples;
        bool m_UserIsStream;
        WWW* m_WWW;
        bool m_ExternalStream;
        MoviePlayback* m_MoviePlayback;
        FMOD_OPENSTATE m_OpenState;
        ScriptingMethodMono m_PCMReaderCallback;       // the clip's managed reader
        ScriptingMethodMono m_PCMSetPositionCallback;  // the clip's managed position callback
        bool m_WWWStream;
        bool m_WWWCompressed;

        /// Guards every clip's m_AudioQueue.
        static Mutex m_AudioQueueMutex;
    };

    AudioClip(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioClip() override;
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;

    bool LoadSound();
    SoundHandle CreateSound();

    // The kit's file callbacks for a sound read from a download (the handle
    // is the WWW; the user data a record of the read position).
    static FMOD_RESULT WWWOpen(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
    static FMOD_RESULT WWWClose(void* handle, void* userdata);
    static FMOD_RESULT WWWRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
    static FMOD_RESULT WWWSeek(void* handle, unsigned int pos, void* userdata);
    /// The address of the download that the open callback receives as a
    /// sound's name (the WWW itself), for the lines that name the sound.
    static const char* WWWSoundName(const char* name);
    /// Gives back the reference of a web file the kit closed: at once on the
    /// main thread, else at the next ReleaseDownloadsClosedByTheKit.
    static void ReleaseDownloadOfClosedFile(WWW* www);
    /// Releases the downloads whose files the kit closed on its own threads
    /// (main thread; the audio manager calls it every update and at its clean-up).
    static void ReleaseDownloadsClosedByTheKit();
    bool ReadyToPlay();
    bool SetData(const float* data, unsigned frames, unsigned offset);
    bool GetData(float* data, unsigned frames, unsigned offset);

    float GetLengthSec() const;
    int GetLength() const;
    int GetSampleCount() const;
    int GetChannelCount() const;
    int GetFrequency() const;
    int GetBitsPerSample() const;
    int GetBitRate() const;
    int GetSoundSize() const;
    int GetMusicChannelCount() const;
    MoviePlayback* GetMovie() const;

    // Movie clips: the movie player queues its decoded 16-bit audio here and
    // the kit pulls it through moviepcmread (the queue holds under 64 KiB).
    void SetMoviePlayback(MoviePlayback* movie);
    /// Drops the clip's movie when it is movie, whether audio runs or not
    /// (the movie goes away or feeds another clip).
    void ForgetMoviePlayback(const MoviePlayback* movie);
    MoviePlayback* GetMoviePlayback() const { return GetMovie(); }
    bool QueueAudioData(void* data, unsigned size);
    bool GetQueuedAudioData(void** destination, unsigned size);
    void ClearQueue();
    static FMOD_RESULT moviepcmread(FMOD_SOUND* sound, void* data, unsigned int length);

    // Clips fed by a download, a movie or a script.
    /// Opens the clip's sound as a stream over the download and/or the movie
    /// (type 0: from the URL's extension); false, logged against the clip,
    /// for a type that cannot be told or played this way.
    bool InitStream(WWW* www, MoviePlayback* movie, bool stream, bool compressed, FMOD_SOUND_TYPE type);
    /// The kit's sound type of a file extension (any case); 0 for unknown ones.
    static FMOD_SOUND_TYPE GetFormatFromExtension(const std::string& extension);
    static bool IsFormatSupportedByPlatform(const std::string& extension);
    /// Makes the clip a 32-bit float sound that the script's reader fills;
    /// false with audio disabled.
    bool CreateUserSound(const std::string& name, unsigned lengthSamples, short channels, unsigned frequency, bool stream);
    /// The kit's callbacks of a script sound: they run the managed reader and
    /// position callbacks of the clip's script object.
    static FMOD_RESULT ScriptPCMReadCallback(FMOD_SOUND* sound, void* data, unsigned int length);
    static FMOD_RESULT ScriptPCMSetPositionCallback(FMOD_SOUND* sound, int subsound, unsigned int position, FMOD_TIMEUNIT postype);

    void EnableLegacyMode();
    void Cleanup();
    /// Drops changes: reloads the clip's stored state from its file.
    void Reload();
    bool InitWSound(SoundHandle::Instance* instance);
    LegacyData* GetLegacyData() const { return m_LegacyData; }

    LegacyData* m_LegacyData;
    SoundHandle::Instance* m_PendingSound;

private:
    /// Looks the script callbacks up for a clip that has its script object.
    void CreateScriptCallback();
    /// The kit sound of a script sound, as CreateUserSound set it up.
    SoundHandle CreateUserSoundHandle();
};

/// The clip behind a kit sound of the sound layer, or null.
AudioClip* GetAudioClipFromFMODSound(FMOD_SOUND* sound);

/// Whether the audio manager has audio switched off (also true without one).
bool IsAudioDisabled();
