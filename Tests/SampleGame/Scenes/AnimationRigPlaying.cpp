// "Animation", the rig playing: two compiled clips, "Rest" (1 s, looping: the
// arm "Shoulder/Arm" turns about its z axis from 0 to 45 degrees, an Euler
// binding) and "Raise" (1 s: the shoulder turns from 0 to 90 degrees), the
// controller "RigController" (one layer, the float parameter "Lift" with
// default 0, the states "Rest" (default) and "Raise", one transition Rest to
// Raise when "Lift" is greater than 0.5, of duration 0 and without exit
// time; the trigger "Drop" takes Raise back to Rest, AnimatorCommandsFixture.h), and an Animator on "Rig" with the avatar "RigAvatar" and that
// controller (culling mode 0, update mode 0). The script RigProbe
// (Scripts/Animation/RigProbe.cs) logs the two angles on frames 10, 20 and
// 30 and captures frames 10 and 20; RigDriver (Scripts/Animation/RigDriver.cs)
// sets "Lift" on frame 30 and follows the shoulder into "Raise";
// check_animation.py holds the checks.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Tests/AnimatorCommandsFixture.h"
#include "Runtime/Animation/Tests/AnimatorRigFixture.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
AnimationClip& RigTurnClip(const char* name, const char* path, float degrees, bool loop)
{
    AnimationClip& clip = *static_cast<AnimationClip*>(SampleData::Make(ClassTraits_AnimationClip::kClassID));
    clip.SetName(name);
    return AnimatorRigFixture::CompileTurn(clip, path, degrees, loop);
}
}

// The rig scripts command (AnimationPlayRig.cpp).
void WriteAnimationPlayRig(SampleData::SceneWriter& scene, Avatar& avatar, AnimatorController& controller);
// The rig that records and plays back (AnimationRecordRig.cpp).
void WriteAnimationRecordRig(SampleData::SceneWriter& scene, Avatar& avatar, AnimatorController& controller);
// The rig a script blends (AnimationBlendRig.cpp).
void WriteAnimationBlendRig(SampleData::SceneWriter& scene, Avatar& avatar, RuntimeAnimatorController& controller);

void WriteAnimationRigPlaying(SampleData::SceneWriter& scene, Orvel::GameObject& rig, Avatar& avatar)
{
    AnimationClip& rest = RigTurnClip("Rest", "Shoulder/Arm", 45.0f, true);
    AnimationClip& raise = RigTurnClip("Raise", "Shoulder", 90.0f, false);
    scene.AddAsset(rest);
    scene.AddAsset(raise);

    AnimatorController& controller =
        *static_cast<AnimatorController*>(SampleData::Make(ClassTraits_AnimatorController::kClassID));
    controller.SetName("RigController");
    AnimatorCommandsFixture::FillLiftDropController(controller, {&rest, &raise});
    scene.AddAsset(controller);

    Animator& animator = static_cast<Animator&>(scene.AddComponent(rig, ClassTraits_Animator::kClassID));
    animator.SetAvatarInternal(PPtr<Avatar>(&avatar));
    animator.SetControllerInternal(PPtr<RuntimeAnimatorController>(&controller));
    animator.SetCullingModeInternal(Animator::kCullingNone);
    animator.SetUpdateModeInternal(Animator::kUpdateModeNormal);
    Transform* shoulder = SampleData::FindTransform(rig, "Shoulder");
    Transform* arm = SampleData::FindTransform(rig, "Shoulder/Arm");
    const int kEndFrame = 131;
    const int kLiftFrame = 30;
    scene.SetScriptFields(scene.AddScript(rig, "RigProbe"), SampleData::ScriptFields()
                                                                .Reference("shoulder", "Transform", shoulder)
                                                                .Reference("arm", "Transform", arm)
                                                                .Int("endFrame", kEndFrame));
    scene.SetScriptFields(scene.AddScript(rig, "RigDriver"),
                          SampleData::ScriptFields().Reference("shoulder", "Transform", shoulder).Int("liftFrame", kLiftFrame));
    WriteAnimationPlayRig(scene, avatar, controller);
    WriteAnimationRecordRig(scene, avatar, controller);
    WriteAnimationBlendRig(scene, avatar, controller);
}
