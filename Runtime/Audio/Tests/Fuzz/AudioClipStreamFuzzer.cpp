// Fuzz entry of a download played by a clip: the stream set-up reads the
// download's URL and type, and for a download it accepts, the kit opens the
// downloaded bytes through the clip's web file callbacks. The input is one
// byte of flags (bit 0 streamed, bit 1 compressed), one byte of sound type,
// one byte of URL length, the URL, then the downloaded bytes; a second flag
// byte bit (bit 2) leaves the download half-arrived.
// Properties: no crash, hang or read outside the bytes; a refused download
// is not held; the clip's clean-up gives the download back.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/FMOD/KitTest.h"
#include "Platform/FMOD/Tests/SoundWriters.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/WebRequest/WWW.h"

namespace
{
class FuzzDownload : public WWW
{
public:
    FuzzDownload(std::string url, std::vector<uint8_t> bytes, size_t arrived)
        : WWW(false, Hash128(), 0), url(std::move(url)), bytes(std::move(bytes)), arrived(arrived)
    {
    }
    const uint8_t* GetData() override { return bytes.data(); }
    const uint8_t* GetPartialData() const override { return bytes.data(); }
    size_t GetSize() override { return arrived; }
    size_t GetPartialSize() const override { return arrived; }
    double GetETA() const override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() const override { return bytes.empty() ? 1.0f : (float)arrived / (float)bytes.size(); }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetUrl() const override { return url.c_str(); }
    std::string GetResponseHeaders() override { return std::string(); }
    void BlockUntilDone() override {}
    int GetType() const override { return 0; }
    bool IsDownloadingDone() const override { return arrived == bytes.size(); }
    std::string url;
    std::vector<uint8_t> bytes;
    size_t arrived;
};

bool InitializeStreamFuzz()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    EnsureObjectModel();
    FMOD::KitTest::OutputSetup setup;
    setup.output = "nrt";
    setup.controlPanelRate = 48000;
    FMOD::KitTest::Configure(setup);
    AudioManager* manager =
        static_cast<AudioManager*>(Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    if (!manager->InitFMOD())
        abort();
    return true;
}

std::vector<uint8_t> StreamSeed(uint8_t flags, uint8_t type, const std::string& url, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> seed = {flags, type, (uint8_t)url.size()};
    seed.insert(seed.end(), url.begin(), url.end());
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return seed;
}
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const std::vector<uint8_t> wav = kittest::WriteWav(1, 48000, 16, kittest::Pcm16(kittest::RampValues(256, 1)));
    const std::vector<uint8_t> stereo = kittest::WriteWav(2, 22050, 16, kittest::Pcm16(kittest::RampValues(128, 2)));
    const std::vector<uint8_t> surround = kittest::WriteWav(8, 48000, 16, kittest::Pcm16(kittest::RampValues(64, 8)));
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } seeds[] = {{"wav", StreamSeed(0, 0, "http://127.0.0.1/a.wav", wav)},
                 {"wav-streamed", StreamSeed(1, 0, "http://127.0.0.1/a.WAV?x=1", stereo)},
                 {"wav-half", StreamSeed(5, 0, "http://127.0.0.1/a.wav", wav)},
                 {"wav-eight-channels", StreamSeed(0, 0, "http://127.0.0.1/a.wav", surround)},
                 {"wav-cut", StreamSeed(0, 0, "http://127.0.0.1/a.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + 30))},
                 {"typed", StreamSeed(0, 20, "http://127.0.0.1/noext", wav)},
                 {"unknown", StreamSeed(0, 0, "http://127.0.0.1/a.xyz", wav)},
                 {"tracker-streamed", StreamSeed(1, 0, "http://127.0.0.1/a.xm", wav)},
                 {"mpeg", StreamSeed(0, 0, "http://127.0.0.1/a.mp3", wav)}};
    for (const auto& seed : seeds)
        FuzzEntrySupport::WriteSeed(folder, seed.name, seed.bytes.data(), seed.bytes.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeStreamFuzz();
    (void)initialized;
    if (size < 3 || size > (1u << 20))
        return 0;
    const uint8_t flags = data[0];
    const FMOD_SOUND_TYPE type = (FMOD_SOUND_TYPE)(data[1] % 24);
    const size_t urlLength = data[2];
    if (3 + urlLength > size)
        return 0;
    const std::string url(reinterpret_cast<const char*>(data + 3), urlLength);
    std::vector<uint8_t> bytes(data + 3 + urlLength, data + size);
    const size_t arrived = (flags & 4) ? bytes.size() / 2 : bytes.size();
    FuzzDownload* www = new FuzzDownload(url, std::move(bytes), arrived);
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->EnableLegacyMode();
    const bool accepted = clip->InitStream(www, nullptr, (flags & 1) != 0, (flags & 2) != 0, type);
    if (accepted != (clip->GetLegacyData()->m_WWW == www))
        abort();
    if (accepted)
    {
        clip->ReadyToPlay();
        // 16 frames of as many channels as the sound has (up to the kit's 8).
        std::vector<float> samples(16 * (size_t)std::max(1, clip->GetChannelCount()));
        clip->GetData(samples.data(), 16, 0);
        GetAudioManager().Update();
    }
    DestroySingleObject(clip);
    // A sound the kit still reads holds its download until it is freed.
    if (SoundManager* sounds = GetAudioManager().GetSoundManager())
        sounds->FlushDisposedSounds();
    if (www->GetRefCount() != 1)
        abort();
    www->Release();
    return 0;
}
