// The 5.1 clip of "Audio": "Surround", 1.28 s of a 440 Hz sine of amplitude
// 0.5 in a 48000 Hz six-channel Ogg Vorbis file written by the tests' Vorbis
// encoder, kept in the scene's resource file and decoded at load. Its first
// 0.64 s sound on the centre channel only, the rest on the front right only
// (Vorbis stores them second and third: left, centre, right, back left, back
// right, low frequency). "Surround Source" (2D, volume 1, into no mixer)
// holds it; its script (Scripts/Audio/AudioSurround.cs) plays it on frame 200,
// after the tone has stopped. On the stereo output the centre is heard at
// equal power on both sides and the right on the right only: player-audio.sh
// checks that in the mix the kit writes.

#include "Platform/FMOD/Tests/OggWriter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/SampleGame/SceneWriting.h"

#include <cmath>

namespace
{
const int kSurroundRate = 48000;
const int kSurroundChannels = 6;
const int kSegmentFrames = 30 * 1024;  // 30 blocks of the mix
const float kSurroundHertz = 440.0f;
const float kSurroundAmplitude = 0.5f;
const int kVorbisCentre = 1;
const int kVorbisRight = 2;
// The clip's stored codec: Vorbis (0 is PCM).
const int kVorbisCompression = 1;

std::vector<uint8_t> SurroundBytes()
{
    return kittest::WriteOggBitstream(1, kSurroundRate, kSurroundChannels, 2 * kSegmentFrames, [](int channel, int frame) {
        const int sounding = frame < kSegmentFrames ? kVorbisCentre : kVorbisRight;
        if (channel != sounding)
            return 0.0f;
        return kSurroundAmplitude * (float)std::sin(2.0 * M_PI * kSurroundHertz * frame / kSurroundRate);
    });
}
} // namespace

void AddAudioSurround(SampleData::SceneWriter& scene)
{
    AudioClip& clip = *static_cast<AudioClip*>(SampleData::Make(AudioClip::GetClassIDStatic()));
    clip.SetName("Surround");
    clip.m_Resource = scene.AddResourceBytes(SurroundBytes());
    clip.m_Frequency = kSurroundRate;
    clip.m_Channels = kSurroundChannels;
    clip.m_BitsPerSample = 16;
    clip.m_Length = 2.0f * kSegmentFrames / kSurroundRate;
    clip.m_LoadType = SampleClip::kDecompressOnLoad;
    clip.m_CompressionFormat = kVorbisCompression;
    clip.m_PreloadAudioData = true;
    scene.AddAsset(clip);

    Orvel::GameObject& go = scene.AddGameObject("Surround Source");
    AudioSource& source = static_cast<AudioSource&>(scene.AddComponent(go, AudioSource::GetClassIDStatic()));
    source.SetAudioClip(&clip);
    source.SetPlayOnAwake(false);
    source.SetLoop(false);
    source.SetVolume(1.0f);
    source.SetSpatialBlendMix(0.0f);
    scene.AddScript(go, "AudioSurround");
}
