// The 3D source of "Audio": "Spread Source" holds the scene's tone clip
// "Tone", fully 3D, one unit to the right of the camera's listener (within
// its minimum distance of 1, so heard at full volume, and without Doppler).
// Its script (Scripts/Audio/AudioSpread.cs) plays it on frame 270 with
// spread 0, heard on the right only, turns the spread to 180 degrees on frame
// 300, heard equally on both sides, and stops it on frame 330: player-audio.sh
// checks both in the mix the kit writes.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/SampleGame/SceneWriting.h"

void AddAudioSpread(SampleData::SceneWriter& scene, AudioClip& tone, const Vector3f& listener)
{
    Orvel::GameObject& go = scene.AddGameObject("Spread Source", listener + Vector3f(1.0f, 0.0f, 0.0f));
    AudioSource& source = static_cast<AudioSource&>(scene.AddComponent(go, AudioSource::GetClassIDStatic()));
    source.SetAudioClip(&tone);
    source.SetPlayOnAwake(false);
    source.SetLoop(false);
    source.SetVolume(1.0f);
    source.SetSpatialBlendMix(1.0f);
    source.SetMinDistance(1.0f);
    source.SetDopplerLevel(0.0f);
    source.SetSpread(0.0f);
    scene.AddScript(go, "AudioSpread");
}

// "Microphone Recorder": its script (Scripts/Audio/AudioMicrophone.cs) lists
// the record devices and records two seconds from the first one.
void AddAudioMicrophone(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& go = scene.AddGameObject("Microphone Recorder");
    scene.AddScript(go, "AudioMicrophone");
}
