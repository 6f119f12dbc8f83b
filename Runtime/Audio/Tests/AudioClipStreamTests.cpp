// Clips fed by a download: the table of extensions, the refusals of the
// stream set-up with their messages, the accepted download, and the audio
// module's clip-from-download, which leaves no clip behind when it fails.
// Also the module's operations that take nothing or forward to the kit.

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Video/MovieTexture.h"
#include "Runtime/Audio/Tests/SoundLayerFixture.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/WebRequest/WWW.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
/// A finished download of bytes under a URL the test chooses.
class UrlDownload : public WWW
{
public:
    // Nothing is transferred: the bytes are complete from construction on, so the progress, size
    // and done answers below describe a finished download from the first call. The partial data
    // are the whole data, and locking them needs no work because they never change.
    UrlDownload(std::string url, std::vector<uint8_t> bytes) : WWW(false, Hash128(), 0), url(std::move(url)), bytes(std::move(bytes)) {}
    const uint8_t* GetData() override { return bytes.data(); }
    const uint8_t* GetPartialData() const override { return bytes.data(); }
    size_t GetSize() override { return bytes.size(); }
    size_t GetPartialSize() const override { return bytes.size(); }
    double GetETA() const override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() const override { return 1.0f; }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetUrl() const override { return url.c_str(); }
    std::string GetResponseHeaders() override { return std::string(); }
    void BlockUntilDone() override {}
    int GetType() const override { return 0; }
    bool IsDownloadingDone() const override { return true; }
    std::string url;
    std::vector<uint8_t> bytes;
};

/// A download that says when it is destroyed.
class WatchedDownload : public UrlDownload
{
public:
    // The flag belongs to the test and must outlive the download, since the destructor writes
    // through the pointer.
    WatchedDownload(std::string url, std::vector<uint8_t> bytes, bool* destroyed)
        : UrlDownload(std::move(url), std::move(bytes)), destroyed(destroyed)
    {
    }
    ~WatchedDownload() override { *destroyed = true; }
    bool* destroyed;
};

class AudioClipStreamTest : public soundtest::SoundLayerTest
{
protected:
    FMOD::KitTest::OutputSetup Output() override
    {
        FMOD::KitTest::OutputSetup setup;
        // The mixer has no sound device behind it here; a test that needs sound processed asks for
        // it with KitTest::Render.
        setup.output = "nrt";
        setup.controlPanelRate = 48000;
        return setup;
    }
    // Counting before and after a call shows whether a failed one left a clip behind.
    static size_t ClipCount()
    {
        dynamic_array<Object*> clips;
        Object::FindObjectsOfType(AudioClip::GetClassIDStatic(), clips, false);
        return clips.size();
    }
    /// A download that the test keeps (its last reference is released here).
    UrlDownload* Download(const std::string& url)
    {
        // The new download starts with one reference, the test's own, which the reference counts
        // checked below include. The 480 frames are 10 ms of sound.
        UrlDownload* www = new UrlDownload(url, kittest::WriteWav(1, 48000, 16, kittest::Pcm16(kittest::RampValues(480, 1))));
        m_Downloads.push_back(www);
        return www;
    }
    void TearDown() override
    {
        // The sound layer goes first, so that clips and sounds still holding a download let go of
        // it before the test gives up its own reference.
        SoundLayerTest::TearDown();
        for (UrlDownload* www : m_Downloads)
            www->Release();
    }
    std::vector<UrlDownload*> m_Downloads;
};
}

TEST(AudioClipFormats, ExtensionsNameTheKitsSoundTypes)
{
    const std::pair<const char*, FMOD_SOUND_TYPE> rows[] = {
        {"ogg", FMOD_SOUND_TYPE_OGGVORBIS}, {"OGG", FMOD_SOUND_TYPE_OGGVORBIS}, {"mp2", FMOD_SOUND_TYPE_MPEG}, {"Mp3", FMOD_SOUND_TYPE_MPEG},
        {"wav", FMOD_SOUND_TYPE_WAV},       {"it", FMOD_SOUND_TYPE_IT},         {"xm", FMOD_SOUND_TYPE_XM},    {"s3m", FMOD_SOUND_TYPE_S3M},
        {"mod", FMOD_SOUND_TYPE_MOD},       {"xyz", FMOD_SOUND_TYPE_UNKNOWN},   {"", FMOD_SOUND_TYPE_UNKNOWN}, {"wave", FMOD_SOUND_TYPE_UNKNOWN}};
    // Case does not matter, but the whole extension has to match: wave is not taken for wav.
    for (const auto& row : rows)
        EXPECT_EQ(row.second, AudioClip::GetFormatFromExtension(row.first)) << row.first;
    // Knowing a format and playing it are separate questions: mp3 maps to the MPEG type above and
    // is still unsupported here, which is why the stream set-up has a refusal of its own for it.
    const std::pair<const char*, bool> supported[] = {{"mp3", false}, {"wav", true}, {"xyz", false}, {"ogg", true}, {"xm", true}};
    for (const auto& row : supported)
        EXPECT_EQ(row.second, AudioClip::IsFormatSupportedByPlatform(row.first)) << row.first;
    AudioModule module;
    EXPECT_FALSE(module.IsFormatSupportedByPlatform(nullptr));
    EXPECT_TRUE(module.IsFormatSupportedByPlatform("wav"));
}

TEST_F(AudioClipStreamTest, StreamSetUpRefusesWhatCannotPlayAndAcceptsTheRest)
{
    struct Case
    {
        const char* url;
        bool stream;
        int type;
        const char* refusal;  // null: accepted
    };
    // A type given by the caller wins over the extension: any.bin passed as IT is refused as a
    // tracker, and sound.xyz, unknown by itself, is accepted as WAV. With type 0 the extension
    // decides, whatever its case and with the query after the question mark left out. Trackers are
    // refused only when streamed, mp3 in both ways.
    const Case cases[] = {
        {"http://127.0.0.1/sound.xyz", false, 0,
         "Unable to determine the audio type from the URL (http://127.0.0.1/sound.xyz) . Please specify the type."},
        {"http://127.0.0.1/noextension", true, 0,
         "Unable to determine the audio type from the URL (http://127.0.0.1/noextension) . Please specify the type."},
        {"http://127.0.0.1/song.xm", true, 0,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."},
        {"http://127.0.0.1/any.bin", true, FMOD_SOUND_TYPE_IT,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."},
        {"http://127.0.0.1/song.mp3", false, 0, "Streaming of 'mp3' on this platform is not supported"},
        {"http://127.0.0.1/song.MP3", true, 0, "Streaming of 'mp3' on this platform is not supported"},
        {"http://127.0.0.1/song.xm", false, 0, nullptr},
        {"http://127.0.0.1/sound.WAV?version=2", false, 0, nullptr},
        {"http://127.0.0.1/sound.xyz", false, FMOD_SOUND_TYPE_WAV, nullptr}};
    for (const Case& c : cases)
    {
        AudioClip* clip = NewClip("Download");
        // The legacy data must exist before the set-up, and the checks below read it after a
        // refusal too.
        clip->EnableLegacyMode();
        UrlDownload* www = Download(c.url);
        // The capture lives for one case only, so a message of an earlier row cannot satisfy a
        // later one that expects the same text.
        soundtest::MessageCapture log;
        const bool accepted = clip->InitStream(www, nullptr, c.stream, false, (FMOD_SOUND_TYPE)c.type);
        EXPECT_EQ(c.refusal == nullptr, accepted) << c.url;
        if (c.refusal)
        {
            const soundtest::MessageCapture::Message message = log.Find(c.refusal);
            EXPECT_EQ(kLogModeError, message.mode) << c.url;
            EXPECT_EQ(clip->GetInstanceID(), message.instanceID) << c.url;
            EXPECT_EQ(nullptr, clip->GetLegacyData()->m_WWW) << "a refused download is not held";
            // Only the test's own reference is left, so a refusal gives back whatever the set-up
            // took.
            EXPECT_EQ(1, www->GetRefCount());
            continue;
        }
        EXPECT_EQ(www, clip->GetLegacyData()->m_WWW);
        EXPECT_EQ(2, www->GetRefCount()) << "the clip holds its download";
        EXPECT_EQ(clip, www->GetAudioClip());
        EXPECT_GE(clip->GetLegacyData()->m_AudioQueue.capacity(), 65536u);
        EXPECT_TRUE(clip->GetLegacyData()->m_ExternalStream);
        // Clip and download point at each other. Clean-up has to undo both sides, or the download
        // would keep a pointer to a clip that is gone.
        clip->MainThreadCleanup();
        EXPECT_EQ(1, www->GetRefCount()) << "released at clean-up";
        EXPECT_EQ(nullptr, www->GetAudioClip());
    }
}

TEST_F(AudioClipStreamTest, ModuleMakesClipsFromDownloadsAndLeavesNoneWhenItFails)
{
    AudioModule module;
    const size_t before = ClipCount();
    soundtest::MessageCapture log;
    // Type 0 leaves the choice to the extension, which is unknown. The module has to destroy the
    // clip it began before it returns null, as the unchanged count shows.
    EXPECT_EQ(nullptr, module.CreateAudioClipFromWWW(*Download("http://127.0.0.1/sound.xyz"), false, false, 0));
    EXPECT_EQ(1, log.Count("Unable to determine the audio type from the URL (http://127.0.0.1/sound.xyz) . Please specify the type."));
    EXPECT_EQ(before, ClipCount());

    UrlDownload* good = Download("http://127.0.0.1/sound.wav");
    AudioClip* clip = module.CreateAudioClipFromWWW(*good, false, false, 0);
    ASSERT_NE(nullptr, clip);
    // Tracked at once, so that the fixture destroys the clip even if a later check ends the test.
    Track(clip);
    EXPECT_EQ(before + 1, ClipCount());
    EXPECT_NE(0, clip->GetInstanceID());
    EXPECT_TRUE(clip->ReadyToPlay());
    EXPECT_EQ(1, clip->GetChannelCount());
    clip->MainThreadCleanup();

    module.DeleteAudioCustomFilter(nullptr);
    EXPECT_EQ(nullptr, module.GetOrCreateDSPFromCustomFilter(nullptr));
    EXPECT_EQ(nullptr, module.GetDSPFromAudioCustomFilter(nullptr));
    // A movie texture streaming from the download, with a clip of its own for the sound.
    const int references = good->GetRefCount();
    MovieTexture* movie = module.CreateMovieTextureFromWWW(*good);
    ASSERT_NE(nullptr, movie);
    EXPECT_NE(0, movie->GetInstanceID());
    // Only an increase is asked for, not a number, since the texture and its sound may hold the
    // download separately.
    EXPECT_LT(references, good->GetRefCount()) << "the texture holds the download";
    ASSERT_NE(nullptr, movie->GetMovieAudioClip());
    // The clip does not decode by itself: it points to the playback object inside the texture, so
    // both work from the same movie.
    EXPECT_EQ(&movie->GetMoviePlayback(), movie->GetMovieAudioClip()->GetMoviePlayback());
    Track(movie->GetMovieAudioClip());
    Track(movie);
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(FMOD_OK, system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &dsp));
    EXPECT_EQ(FMOD_OK, module.SetBypassOnDSP(dsp, true));
    bool bypass = false;
    dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    // A null unit is answered with an error code, not dereferenced.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, module.SetBypassOnDSP(nullptr, true));
    dsp->release();
}

TEST_F(AudioClipStreamTest, ATrackerDownloadTooLongToHoldIsRefusedAtOnceWithTheKitsMemoryError)
{
    // A non-streamed clip of a 2.2 KB module of 128 orders at speed 31 and
    // tempo 32: 5.5 hours, 3.8 GB as a sample. The clip takes the download
    // and its sound is refused, named by the download's address and logged
    // against the clip, without decoding the song.
    AudioModule module;
    const std::string url = "http://127.0.0.1/song.mod";
    // The length follows from the arguments: 128 orders of 64 rows with 31 ticks each, a tick
    // lasting 2.5 / 32 seconds, give 19840 seconds or about 5.5 hours. At 48000 Hz in 16-bit
    // stereo that is about 3.8 GB.
    UrlDownload* www = new UrlDownload(url.c_str(), kittest::WriteMod(128, 31, 32));
    m_Downloads.push_back(www);
    soundtest::MessageCapture log;
    const auto start = std::chrono::steady_clock::now();
    AudioClip* clip = module.CreateAudioClipFromWWW(*www, false, false, 0);
    // Unlike a download of unknown type, this one yields a clip: the type is accepted, and only
    // the creation of the sound fails.
    ASSERT_NE(nullptr, clip);
    Track(clip);
    EXPECT_FALSE(clip->ReadyToPlay() && clip->GetChannelCount() > 0);
    // Decoding hours of song would take far longer than a second, so the limit shows that the size
    // was judged before any decoding.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    const std::string line = "Error: Cannot create FMOD::Sound instance for resource " + url + ", (" + FMOD_ErrorString(FMOD_ERR_MEMORY);
    const soundtest::MessageCapture::Message refused = log.Find(line);
    ASSERT_FALSE(refused.text.empty()) << "no refusal naming the download logged";
    EXPECT_EQ(clip->GetInstanceID(), refused.instanceID);
    // How often the clip tries is left open. Equal counts mean that no refusal was logged without
    // the address or with another error.
    EXPECT_EQ(log.Count("Cannot create FMOD::Sound instance"), log.Count(line)) << "each load the clip tries is refused the same way";
    clip->MainThreadCleanup();
}

TEST_F(AudioClipStreamTest, ModuleUpdatesWithAndWithoutASoundManager)
{
    AudioModule module;
    const double before = manager->GetDSPTime();
    module.Update();
    module.FixedUpdate();
    module.SetApplicationPause(true);
    module.SetApplicationPause(false);
    module.SetListenerPause(true);
    EXPECT_TRUE(manager->GetListenerPause());
    module.SetListenerPause(false);
    // The clock may stand still between the two reads, so equality is accepted; it must only never
    // run backwards.
    EXPECT_GE(manager->GetDSPTime(), before);
    // Audio disabled: the manager has no sound manager and the module's update does nothing more.
    AudioManager* idle = static_cast<AudioManager*>(Produce(AudioManager::GetClassIDStatic()));
    // The flag is set before the manager is woken, because the wake-up forwarded by the module
    // below is what would start the kit.
    idle->m_DisableAudio = true;
    SetManagerPtrInContext(ManagerContext::kAudioManager, idle);
    EXPECT_EQ(nullptr, idle->GetSoundManager());
    module.Update();
    module.AudioManagerAwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(nullptr, idle->GetFMODSystem()) << "disabled audio starts no system";
    // The fixture's manager comes back after each phase, so that the next phase and the tear-down
    // find it in the context.
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    // Without an audio manager every operation is skipped.
    SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
    module.Update();
    module.FixedUpdate();
    module.SetListenerPause(true);
    module.AudioManagerAwakeFromLoad(kDefaultAwakeFromLoad);
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
}

TEST_F(AudioClipStreamTest, UserSoundsAreFloatSamplesOrStreamsOfTheGivenShape)
{
    struct Case
    {
        bool stream;
        FMOD_MODE mode;
    };
    // The two modes differ in two bits only: 0x100 is set for the sample and 0x80 for the stream.
    // The comparison below masks with 0x7FF, so higher flags that the kit may add do not matter.
    for (const Case& c : {Case{false, (FMOD_MODE)0x552}, Case{true, (FMOD_MODE)0x4D2}})
    {
        AudioClip* clip = NewClip("Before");
        ASSERT_TRUE(clip->CreateUserSound("Made", 44100, 2, 44100, c.stream));
        EXPECT_STREQ("Made", clip->GetName());
        EXPECT_EQ(2, clip->GetChannelCount());
        EXPECT_EQ(44100, clip->GetFrequency());
        EXPECT_EQ(32, clip->m_BitsPerSample);
        ASSERT_NE(nullptr, clip->GetLegacyData());
        EXPECT_TRUE(clip->GetLegacyData()->m_IsUserSound);
        EXPECT_EQ(FMOD_SOUND_FORMAT_PCMFLOAT, clip->GetLegacyData()->m_Format);
        ASSERT_TRUE(clip->m_Sound.IsValid()) << c.stream;
        FMOD::Sound* sound = clip->m_Sound.GetInstance()->m_Sound;
        unsigned bytes = 0;
        sound->getLength(&bytes, FMOD_TIMEUNIT_PCMBYTES);
        // 44100 frames of 2 channels with 4 bytes per float sample make 352800 bytes, for the
        // stream as well as for the sample.
        EXPECT_EQ(352800u, bytes) << c.stream;
        FMOD_MODE mode = 0;
        sound->getMode(&mode);
        EXPECT_EQ(c.mode, mode & (FMOD_MODE)0x7FF) << c.stream;
        EXPECT_TRUE(clip->ReadyToPlay());
        clip->MainThreadCleanup();
    }
    // Audio disabled: nothing is made.
    AudioManager* idle = static_cast<AudioManager*>(Produce(AudioManager::GetClassIDStatic()));
    idle->m_DisableAudio = true;
    SetManagerPtrInContext(ManagerContext::kAudioManager, idle);
    AudioClip* quiet = NewClip("Quiet");
    EXPECT_FALSE(quiet->CreateUserSound("Made", 100, 1, 48000, false));
    // The refusal comes before the clip is touched: it has not even been given legacy data.
    EXPECT_EQ(nullptr, quiet->GetLegacyData());
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
}

TEST_F(AudioClipStreamTest, AStreamedDownloadLivesWhileTheKitReadsIt)
{
    // A script takes a streamed clip from a download, plays it, and drops
    // the clip and the download at once: the kit's stream thread still reads
    // the sound until the sound manager frees it, so the file the kit opened
    // holds the download until the kit closes it.
    bool destroyed = false;
    const std::vector<uint8_t> bytes = kittest::WriteWav(2, 48000, 16, kittest::Pcm16(kittest::RampValues(48000, 2)));
    // Made directly and not through Download, because the test releases its reference itself and
    // the tear-down would release it a second time.
    WatchedDownload* www = new WatchedDownload("http://127.0.0.1/long.wav", bytes, &destroyed);
    AudioClip* clip = NewClip("Streamed");
    clip->EnableLegacyMode();
    ASSERT_TRUE(clip->InitStream(www, nullptr, true, false, FMOD_SOUND_TYPE_UNKNOWN));
    ASSERT_TRUE(clip->ReadyToPlay());
    EXPECT_EQ(3, www->GetRefCount()) << "the script's, the clip's and the open file's";
    SoundChannel channel = clip->AllocateChannel(false, 0);
    ASSERT_NE(nullptr, channel.Get());
    // Some sound is rendered first, so that the stream is in use when its clip goes away.
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::Render(system, 4));

    // The fixture has to forget the clip before it is destroyed here, or it would destroy it again
    // at tear-down.
    Forget(clip);
    DestroySingleObject(clip);
    www->Release();
    EXPECT_FALSE(destroyed) << "the kit's file still reads it";
    // Of the three references the clip's went with the clip and the script's with the release,
    // which leaves the one of the open file.
    EXPECT_EQ(1, www->GetRefCount());
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::Render(system, 4));
    EXPECT_FALSE(destroyed);
    // The voice ends; the sound manager frees the sound and the kit closes the file.
    Destroy(channel);
    // The stream is not necessarily closed within one update, so the updates are repeated until
    // the destructor has run.
    ASSERT_TRUE(UpdateUntil([&] { return destroyed; })) << "freed once the kit closed the file";
}

TEST_F(AudioClipStreamTest, AFileClosedOffTheMainThreadReleasesItsDownloadOnTheMainThread)
{
    bool destroyed = false;
    // The bytes are no valid sound file, which does not matter: the test calls the file callbacks
    // directly and nothing is decoded.
    WatchedDownload* www = new WatchedDownload("http://127.0.0.1/a.wav", std::vector<uint8_t>(64, 1), &destroyed);
    unsigned size = 0;
    void* file = nullptr;
    void* record = nullptr;
    // The kit's open callback receives a name as text, so the download's address travels in place
    // of one. The record returned beside the file is needed again by the close.
    ASSERT_EQ(FMOD_OK, AudioClip::WWWOpen(reinterpret_cast<const char*>(www), 0, &size, &file, &record));
    www->Release();  // the script lets go: the open file holds the last reference
    EXPECT_FALSE(destroyed);
    std::thread kit([&] { AudioClip::WWWClose(file, record); });
    // Joining first makes the next check exact: the close has finished, so a download still alive
    // was kept on purpose and not merely not reached yet.
    kit.join();
    EXPECT_FALSE(destroyed) << "a download is never destroyed on the kit's threads";
    // The close on the other thread only queued the last reference; the manager's update on the
    // main thread drops it.
    manager->Update();
    EXPECT_TRUE(destroyed);
    // On the main thread the close releases at once.
    destroyed = false;
    www = new WatchedDownload("http://127.0.0.1/a.wav", std::vector<uint8_t>(64, 1), &destroyed);
    ASSERT_EQ(FMOD_OK, AudioClip::WWWOpen(reinterpret_cast<const char*>(www), 0, &size, &file, &record));
    www->Release();
    // The open file again holds the last reference, but here the download is gone when the call
    // returns, with no update in between.
    AudioClip::WWWClose(file, record);
    EXPECT_TRUE(destroyed);
}
