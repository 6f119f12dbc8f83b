// "LegacyAnimation": a cube that its Animation component plays a legacy clip
// on as the scene loads ("Bob": position and rotation curves over one second,
// ending where they start), looping by the component's wrap mode; the probe
// script on the cube (Scripts/LegacyAnimation/LegacyAnimationProbe.cs) logs
// where the clip has put it. The cube is a lit wooden crate over a grass field
// at y -1.5, under a gradient sky and a sun; the camera looks at its path from
// the front. check_legacyanimation.py holds the same keys and evaluates them.

#include <cmath>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const float kCameraDistance = 6.0f;

// A key whose in and out slopes are both slope.
KeyframeTpl<Vector3f> PositionKey(float time, const Vector3f& value, const Vector3f& slope)
{
    KeyframeTpl<Vector3f> key(time, value);
    key.inSlope = slope;
    key.outSlope = slope;
    return key;
}

// A turn of degrees about y, with both slopes zero.
KeyframeTpl<Quaternionf> TurnKey(float time, float degrees)
{
    const float half = degrees * 0.5f * 3.14159265f / 180.0f;
    return KeyframeTpl<Quaternionf>(time, Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
}

AnimationClip& BobClip()
{
    AnimationClip& clip = *static_cast<AnimationClip*>(SampleData::Make(ClassTraits_AnimationClip::kClassID));
    clip.SetName("Bob");
    clip.SetLegacy(true);
    // The clip's own wrap mode is left to the component's.
    clip.SetWrapMode(kWrapDefault);
    AnimationCurveTpl<Vector3f> position;
    position.AddKey(PositionKey(0.0f, Vector3f(-2.0f, -0.5f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)));
    position.AddKey(PositionKey(0.5f, Vector3f(2.0f, 0.5f, 1.0f), Vector3f(0.0f, 1.0f, 0.0f)));
    position.AddKey(PositionKey(1.0f, Vector3f(-2.0f, -0.5f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)));
    clip.AddPositionCurve(position, "");
    AnimationCurveTpl<Quaternionf> rotation;
    rotation.AddKey(TurnKey(0.0f, 0.0f));
    rotation.AddKey(TurnKey(0.5f, 90.0f));
    rotation.AddKey(TurnKey(1.0f, 0.0f));
    clip.AddQuaternionCurve(rotation, "");
    return clip;
}
} // namespace

void WriteLegacyAnimationScene(SampleData::SceneWriter& scene)
{
    Camera& camera = scene.AddCamera("Animation Camera", Vector3f(0.0f, 0.0f, -kCameraDistance),
                                     Quaternionf::identity(), ColorRGBAf());
    camera.SetFar(500.0f);
    SampleLook::AddSky(scene, camera);
    // From behind the camera's left: the crate's front lit, its shadow cast behind it.
    SampleLook::AddSun(scene, "Animation Sun", 30.0f, 50.0f);
    // Below the lowest the clip takes the crate (its centre at -0.5).
    SampleLook::AddProp(scene, "Animation Field", SampleLook::Field(scene, 400.0f, 3.0f, 16),
                        SampleLook::Lit(scene, "Animation Grass", SampleLook::Texture(scene, SampleLook::kGrass), kWhite),
                        Vector3f(0.0f, -1.5f, 150.0f));
    AnimationClip& bob = BobClip();
    scene.AddAsset(bob);
    // The cube starts away from the clip's path: only the clip puts it there.
    Orvel::GameObject& cube = scene.AddGameObject("Animated Cube", Vector3f(0.0f, 2.5f, 0.0f));
    scene.AddMeshRenderer(cube, SampleLook::Box(scene),
                          SampleLook::Lit(scene, "Animated Cube", SampleLook::Texture(scene, SampleLook::kPlanks), kWhite));
    Animation& animation = static_cast<Animation&>(scene.AddComponent(cube, ClassTraits_Animation::kClassID));
    animation.SetClip(PPtr<AnimationClip>(&bob));
    animation.SetClips(Animation::Clips(1, PPtr<AnimationClip>(&bob)));
    animation.SetPlayAutomatically(true);
    animation.SetWrapMode(kWrapRepeat);
    scene.AddScript(cube, "LegacyAnimationProbe");
}
