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
// check_audio.py checks the log; player-audio.sh the mix the kit writes.

#include "Platform/FMOD/FMOD.h"
#include "Platform/FMOD/Tests/SoundWriters.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioMixerConstant.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/AudioMixerSnapshot.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"

#include <cmath>
#include <cstring>
#include <new>

using audio::mixer::AudioMixerConstant;

namespace
{
const ColorRGBAf kAudioClearColor(0.08f, 0.1f, 0.14f, 1.0f);
const int kToneRate = 48000;
const float kToneSeconds = 5.0f;
const float kToneHertz = 440.0f;
const float kToneAmplitude = 0.5f;

// The mix values: each group's volume (dB) and pitch, then the low-pass's
// cutoff (Hz) and resonance, in the order of the effect's parameters.
enum SampleMixerValue
{
    kMasterVolume,
    kMasterPitch,
    kMusicVolume,
    kMusicPitch,
    kMusicCutoff,
    kMusicResonance,
    kSampleMixerValueCount
};

struct SampleSnapshotRow
{
    const char* name;
    float values[kSampleMixerValueCount];
};
const SampleSnapshotRow kSampleSnapshots[] = {
    {"Open", {0.0f, 1.0f, 0.0f, 1.0f, 22000.0f, 1.0f}},
    {"Muffled", {0.0f, 1.0f, -10.0f, 1.0f, 220.0f, 1.0f}},
};
const int kSampleSnapshotCount = 2;
const char* const kSampleGroupNames[] = {"Master", "Music"};

/// Fixed identities, so that the generator writes the same bytes every run.
OrvelGUID SampleMixerGUID(uint32_t kind, uint32_t index)
{
    return OrvelGUID(0x5A3D1000u + kind, index + 1, 0x440u, 0x48000u);
}

/// count default items from the mixer's allocator, which owns the constant.
template<class T>
T* SampleMixerItems(AudioMixer& mixer, size_t count)
{
    T* items = static_cast<T*>(mixer.m_Allocator.Allocate(sizeof(T) * count, alignof(T)));
    for (size_t i = 0; i < count; ++i)
        new (&items[i]) T();
    return items;
}

/// The compiled form of the mixer, as the player reads it.
AudioMixerConstant* MakeSampleMixerConstant(AudioMixer& mixer)
{
    using namespace audio::mixer;
    AudioMixerConstant* c = mixer.m_Allocator.Construct<AudioMixerConstant>();
    c->numGroups = 2;
    GroupConstant* groups = SampleMixerItems<GroupConstant>(mixer, 2);
    groups[0].volumeIndex = kMasterVolume;
    groups[0].pitchIndex = kMasterPitch;
    groups[1].parentConstantIndex = 0;
    groups[1].volumeIndex = kMusicVolume;
    groups[1].pitchIndex = kMusicPitch;
    c->groups = groups;
    OrvelGUID* groupGUIDs = SampleMixerItems<OrvelGUID>(mixer, 2);
    groupGUIDs[0] = SampleMixerGUID(0, 0);
    groupGUIDs[1] = SampleMixerGUID(0, 1);
    c->groupGUIDs = groupGUIDs;
    const char names[] = "Master\0Music";
    char* nameBuffer = SampleMixerItems<char>(mixer, sizeof(names));
    std::memcpy(nameBuffer, names, sizeof(names));
    c->groupNameBuffer = nameBuffer;
    c->groupNameBufferLength = sizeof(names);

    c->numEffects = 1;
    EffectConstant* lowPass = SampleMixerItems<EffectConstant>(mixer, 1);
    lowPass->type = FMOD_DSP_TYPE_LOWPASS;
    lowPass->groupConstantIndex = 1;
    lowPass->numParameters = 2;
    uint32_t* parameters = SampleMixerItems<uint32_t>(mixer, 2);
    parameters[0] = kMusicCutoff;
    parameters[1] = kMusicResonance;
    lowPass->parameterIndices = parameters;
    c->effects = lowPass;
    OrvelGUID* effectGUID = SampleMixerItems<OrvelGUID>(mixer, 1);
    *effectGUID = SampleMixerGUID(1, 0);
    c->effectGUIDs = effectGUID;

    c->numSnapshots = kSampleSnapshotCount;
    SnapshotConstant* snapshots = SampleMixerItems<SnapshotConstant>(mixer, kSampleSnapshotCount);
    OrvelGUID* snapshotGUIDs = SampleMixerItems<OrvelGUID>(mixer, kSampleSnapshotCount);
    for (int i = 0; i < kSampleSnapshotCount; ++i)
    {
        snapshots[i].nameHash = GetMixerNameHash(kSampleSnapshots[i].name);
        snapshots[i].numValues = kSampleMixerValueCount;
        float* values = SampleMixerItems<float>(mixer, kSampleMixerValueCount);
        std::memcpy(values, kSampleSnapshots[i].values, sizeof(kSampleSnapshots[i].values));
        snapshots[i].values = values;
        snapshotGUIDs[i] = SampleMixerGUID(2, (uint32_t)i);
    }
    c->snapshots = snapshots;
    c->snapshotGUIDs = snapshotGUIDs;

    c->numExposedParameters = 1;
    uint32_t* exposedNames = SampleMixerItems<uint32_t>(mixer, 1);
    uint32_t* exposedIndices = SampleMixerItems<uint32_t>(mixer, 1);
    *exposedNames = GetMixerNameHash("MusicVolume");
    *exposedIndices = kMusicVolume;
    c->exposedParameterNames = exposedNames;
    c->exposedParameterIndices = exposedIndices;
    return c;
}

/// The mixer with its group and snapshot assets, all in the shared assets;
/// returns the group "Music".
AudioMixerGroup* AddSampleMixer(SampleData::SceneWriter& scene)
{
    AudioMixer& mixer = *static_cast<AudioMixer*>(SampleData::Make(AudioMixer::GetClassIDStatic()));
    mixer.SetName("SampleMixer");
    mixer.m_MixerConstant = MakeSampleMixerConstant(mixer);
    mixer.m_EnableSuspend = true;
    mixer.m_SuspendThreshold = -80.0f;
    scene.AddAsset(mixer);

    AudioMixerGroup* groups[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        groups[i] = static_cast<AudioMixerGroup*>(SampleData::Make(AudioMixerGroup::GetClassIDStatic()));
        groups[i]->SetName(kSampleGroupNames[i]);
        groups[i]->m_AudioMixer = &mixer;
        groups[i]->m_GroupID = SampleMixerGUID(0, (uint32_t)i);
        scene.AddAsset(*groups[i]);
    }
    groups[0]->m_Children.push_back(PPtr<AudioMixerGroup>(groups[1]));
    mixer.m_MasterGroup = groups[0];

    for (int i = 0; i < kSampleSnapshotCount; ++i)
    {
        AudioMixerSnapshot& snapshot = *static_cast<AudioMixerSnapshot*>(SampleData::Make(AudioMixerSnapshot::GetClassIDStatic()));
        snapshot.SetName(kSampleSnapshots[i].name);
        snapshot.m_AudioMixer = &mixer;
        snapshot.m_SnapshotID = SampleMixerGUID(2, (uint32_t)i);
        mixer.m_Snapshots.push_back(PPtr<AudioMixerSnapshot>(&snapshot));
        scene.AddAsset(snapshot);
    }
    mixer.m_StartSnapshot = mixer.m_Snapshots[0];
    return groups[1];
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

void WriteAudioScene(SampleData::SceneWriter& scene)
{
    Camera& camera = scene.AddCamera("Audio Camera", Vector3f(0.0f, 1.0f, -6.0f), Quaternionf::identity(), kAudioClearColor);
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
}
