// "Audio": a tone played through a mixer. The clip "Tone" is a 5 s, 440 Hz
// sine of amplitude 0.5, a 48000 Hz mono 16-bit WAV kept in the scene's
// resource file and loaded as a sample. The source "Music Source" (2D, plays
// on awake once, volume 1) outputs into the group "Music" of the mixer
// "SampleMixer" (Master -> Music, a built-in low-pass on Music whose cutoff
// and resonance are mix values). Its snapshots are "Open" (Music at 0 dB,
// cutoff 22000 Hz, resonance 1), the start, and "Muffled" (Music at -10 dB,
// cutoff 220 Hz); "MusicVolume" exposes Music's volume. The mixer suspends
// itself below -80 dB. The camera carries the listener; the script
// (Scripts/Audio/AudioScene.cs) moves the mixer to "Muffled" on its frame 60.
// The same clip plays later from a 3D source at the listener's right
// (AudioSpread.cpp), and a recorder records from the first microphone.
// check_audio.py checks the log; player-audio.sh the mix the kit writes, and
// player-audio-device.py what reaches a sound server.

#include "Platform/FMOD/Tests/SoundWriters.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/TwoGroupMixer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"

#include <cmath>

namespace
{
const ColorRGBAf kAudioClearColor(0.08f, 0.1f, 0.14f, 1.0f);
const int kToneRate = 48000;
const float kToneSeconds = 5.0f;
const float kToneHertz = 440.0f;
const float kToneAmplitude = 0.5f;

/// The mixer with its group and snapshot assets, all in the shared assets;
/// returns the group "Music".
AudioMixerGroup* AddSampleMixer(SampleData::SceneWriter& scene)
{
    AudioMixer* mixer = audiotest::MakeMasterMusicMixer("SampleMixer", audiotest::SampleSceneMixerRows(), [&scene](int classID) {
        Object* object = SampleData::Make(classID);
        scene.AddAsset(*object);
        return object;
    });
    mixer->m_EnableSuspend = true;
    mixer->m_SuspendThreshold = -80.0f;
    AudioMixerGroup* master = mixer->m_MasterGroup;
    return static_cast<AudioMixerGroup*>(master->m_Children[0]);
}

/// The clip "Tone", its WAV bytes in the scene's resource file.
AudioClip* AddToneClip(SampleData::SceneWriter& scene)
{
    const int frames = (int)(kToneRate * kToneSeconds);
    std::vector<int16_t> values((size_t)frames);
    for (int i = 0; i < frames; ++i)
    {
        const double phase = 2.0 * M_PI * kToneHertz * i / kToneRate;
        values[(size_t)i] = (int16_t)std::lround(kToneAmplitude * 32767.0 * std::sin(phase));
    }
    AudioClip& clip = *static_cast<AudioClip*>(SampleData::Make(AudioClip::GetClassIDStatic()));
    clip.SetName("Tone");
    clip.m_Resource = scene.AddResourceBytes(kittest::WriteWav(1, kToneRate, 16, kittest::Pcm16(values)));
    clip.m_Frequency = kToneRate;
    clip.m_Channels = 1;
    clip.m_BitsPerSample = 16;
    clip.m_Length = kToneSeconds;
    clip.m_LoadType = SampleClip::kDecompressOnLoad;
    clip.m_PreloadAudioData = true;
    scene.AddAsset(clip);
    return &clip;
}
} // namespace

void AddAudioMovie(SampleData::SceneWriter& scene);
void AddAudioSurround(SampleData::SceneWriter& scene);
void AddAudioSpread(SampleData::SceneWriter& scene, AudioClip& tone, const Vector3f& listener);
void AddAudioMicrophone(SampleData::SceneWriter& scene);

void WriteAudioScene(SampleData::SceneWriter& scene)
{
    const Vector3f listener(0.0f, 1.0f, -6.0f);
    Camera& camera = scene.AddCamera("Audio Camera", listener, Quaternionf::identity(), kAudioClearColor);
    scene.AddComponent(camera.GetGameObject(), AudioListener::GetClassIDStatic());

    AudioMixerGroup* music = AddSampleMixer(scene);
    AudioClip* tone = AddToneClip(scene);
    Orvel::GameObject& go = scene.AddGameObject("Music Source");
    AudioSource& source = static_cast<AudioSource&>(scene.AddComponent(go, AudioSource::GetClassIDStatic()));
    source.SetAudioClip(tone);
    // Stored as is: the generator runs no audio system to route it through.
    source.m_OutputAudioMixerGroup = music;
    source.SetPlayOnAwake(true);
    source.SetLoop(false);
    source.SetVolume(1.0f);
    source.SetSpatialBlendMix(0.0f);
    scene.AddScript(go, "AudioScene");
    AddAudioMovie(scene);
    AddAudioSurround(scene);
    AddAudioSpread(scene, *tone, listener);
    AddAudioMicrophone(scene);
}
