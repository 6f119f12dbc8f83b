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
// The camera's level meter (Scripts/Audio/AudioMeter.cs) draws what the
// listener hears as seven bars, each the loudest level of its stretch of
// 48 frames: the glowing display of a jukebox of cream paint under a red
// arch, which stands on a flagstone terrace against a brick wall, lit by the
// sun under a gradient sky. The display and its bars glow (unlit), so the
// bars' whole segments show alike whatever the light.
// check_audio.py checks the log; player-audio.sh the mix the kit writes, and
// player-audio-device.py what reaches a sound server.

#include "Platform/FMOD/Tests/SoundWriters.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/TwoGroupMixer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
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

} // namespace

AudioClip* AddAudioToneClip(SampleData::SceneWriter& scene);
/// The clip "Tone", its WAV bytes in the scene's resource file (the Showcase
/// scene plays it too).
AudioClip* AddAudioToneClip(SampleData::SceneWriter& scene)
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

void AddAudioMovie(SampleData::SceneWriter& scene);
void AddAudioSurround(SampleData::SceneWriter& scene);
void AddAudioSpread(SampleData::SceneWriter& scene, AudioClip& tone, const Vector3f& listener);
void AddAudioMicrophone(SampleData::SceneWriter& scene);

namespace
{
// The meter's bars on the jukebox's display: their spacing and width, the
// meter's foot (under the middle bar, just before the display's face), the
// height a level of 1 would reach, the bars' glow and the display's.
const int kMeterBars = 7;
const float kMeterBarStep = 0.6f;
const float kMeterBarWidth = 0.45f;
const Vector3f kMeterPlace(0.0f, 1.4f, 1.3f);
const float kMeterFullHeight = 6.0f;
const ColorRGBAf kMeterBarColor(0.3f, 0.95f, 0.35f, 1.0f);
const ColorRGBAf kMeterDisplayColor(0.04f, 0.05f, 0.07f, 1.0f);
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

/// The jukebox the meter is the display of, the terrace it stands on and
/// the wall behind it, under the sun and the sky.
void AddJukebox(SampleData::SceneWriter& scene, Camera& camera)
{
    camera.SetFar(300.0f);
    SampleLook::AddSky(scene, camera);
    // From behind the camera's left: the jukebox's face lit, its shadow cast
    // back and to the right, behind it.
    SampleLook::AddSun(scene, "Audio Sun", 25.0f, 45.0f);
    SampleLook::AddProp(scene, "Audio Terrace", SampleLook::Field(scene, 200.0f, 2.0f, 16),
                        SampleLook::Lit(scene, "Audio Flagstones", SampleLook::Texture(scene, SampleLook::kStone), kWhite),
                        Vector3f(0.0f, 0.0f, 0.0f));
    SampleLook::AddProp(scene, "Audio Wall", SampleLook::Box(scene),
                        SampleLook::Lit(scene, "Audio Bricks", SampleLook::Texture(scene, SampleLook::kBricks), kWhite,
                                        Vector2f(9.0f, 2.0f)),
                        Vector3f(0.0f, 1.6f, 3.4f), Vector3f(18.0f, 3.2f, 0.4f));
    // The cabinet, 5 wide and 4.2 high, its face at z 1.4; a red arch (a
    // column lying along x) rounds its top.
    Orvel::Material* cream = SampleLook::Painted(scene, "Jukebox Cabinet", ColorRGBAf(0.86f, 0.76f, 0.58f, 1.0f));
    Orvel::Material* red = SampleLook::Painted(scene, "Jukebox Arch", ColorRGBAf(0.75f, 0.14f, 0.1f, 1.0f));
    Orvel::Material* grey = SampleLook::Painted(scene, "Jukebox Grille", ColorRGBAf(0.3f, 0.3f, 0.32f, 1.0f));
    SampleLook::AddProp(scene, "Jukebox Cabinet", SampleLook::Box(scene), cream, Vector3f(0.0f, 2.1f, 2.0f),
                        Vector3f(5.0f, 4.2f, 1.2f));
    Orvel::GameObject& arch = SampleLook::AddProp(scene, "Jukebox Arch", SampleLook::Column(scene), red,
                                                  Vector3f(2.6f, 4.2f, 2.0f), Vector3f(1.3f, 5.2f, 1.3f));
    arch.QueryComponentTransform()->SetLocalRotation(SampleLook::Turn(Vector3f(0.0f, 0.0f, 1.0f), 90.0f));
    SampleLook::AddProp(scene, "Jukebox Grille", SampleLook::Box(scene), grey, Vector3f(0.0f, 0.7f, 1.38f),
                        Vector3f(4.2f, 0.8f, 0.06f));
    SampleLook::AddProp(scene, "Jukebox Display", SampleLook::Box(scene),
                        SampleLook::Unlit(scene, "Jukebox Display", nullptr, kMeterDisplayColor),
                        Vector3f(0.0f, 2.55f, 1.38f), Vector3f(4.4f, 2.5f, 0.06f));
}

/// The meter's bars, children of "Meter" standing on the display's foot,
/// flat until the meter's script raises them; the script on the camera gets
/// them in its stored fields.
void AddAudioMeter(SampleData::SceneWriter& scene, Orvel::GameObject& camera)
{
    Orvel::GameObject& meter = scene.AddGameObject("Meter", kMeterPlace);
    Orvel::Material* barMaterial = SampleLook::Unlit(scene, "Meter Bar", nullptr, kMeterBarColor);
    std::vector<Object*> bars;
    for (int i = 0; i < kMeterBars; ++i)
    {
        const std::string name = "Meter Bar " + std::to_string(i + 1);
        const float x = ((float)i - 0.5f * (float)(kMeterBars - 1)) * kMeterBarStep;
        // The bar's box is 0.1 deep, its front face 0.05 in front of the meter's place.
        Orvel::GameObject& bar = scene.AddGameObject(name.c_str(), Vector3f(x, 0.01f, 0.0f), &meter);
        bar.QueryComponentTransform()->SetLocalScale(Vector3f(kMeterBarWidth, 0.02f, 0.1f));
        scene.AddMeshRenderer(bar, scene.Cube(), barMaterial);
        bars.push_back(bar.QueryComponentTransform());
    }
    scene.SetScriptFields(scene.AddScript(camera, "AudioMeter"), SampleData::ScriptFields()
                                                                    .References("bars", "Transform", bars)
                                                                    .Float("fullHeight", kMeterFullHeight)
                                                                    .Int("framesPerBar", 48));
}
} // namespace

void WriteAudioScene(SampleData::SceneWriter& scene)
{
    // The listener stands before the jukebox at eye height, facing it.
    const Vector3f listener(0.0f, 2.2f, -6.0f);
    Camera& camera = scene.AddCamera("Audio Camera", listener, Quaternionf::identity(), ColorRGBAf());
    scene.AddComponent(camera.GetGameObject(), AudioListener::GetClassIDStatic());

    AudioMixerGroup* music = AddSampleMixer(scene);
    AudioClip* tone = AddAudioToneClip(scene);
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
    AddJukebox(scene, camera);
    AddAudioMeter(scene, camera.GetGameObject());
}
