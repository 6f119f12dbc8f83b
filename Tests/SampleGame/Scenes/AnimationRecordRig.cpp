// "Animation", the rig that records and plays back: "RecordRig", the
// hierarchy and bar sizes of "Rig" ("Shoulder" at (0, 1, 0) holding "Arm" at
// (1, 0, 0) holding "Hand" at (1, 0, 0)) in colours of its own, its root at
// (3, 0, 0), with an Animator of the avatar "RigAvatar" and the controller
// "RigController" (culling mode 0, update mode 0). The script RigRecorder
// (Scripts/Animation/RigRecorder.cs) builds two avatars of the rig at run
// time, lists the controller's clips, records the Animator and plays the
// recording back; check_animation_record.py holds the checks.

#include <string>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
struct RecordRigBone
{
    const char* name;
    int parent;
    Vector3f local;
    ColorRGBAf color;
};

const RecordRigBone kRecordRigBones[] = {
    {"RecordRig", -1, Vector3f(3.0f, 0.0f, 0.0f), ColorRGBAf(0.85f, 0.65f, 0.1f, 1.0f)},
    {"Shoulder", 0, Vector3f(0.0f, 1.0f, 0.0f), ColorRGBAf(0.95f, 0.75f, 0.45f, 1.0f)},
    {"Arm", 1, Vector3f(1.0f, 0.0f, 0.0f), ColorRGBAf(0.65f, 0.95f, 0.35f, 1.0f)},
    {"Hand", 2, Vector3f(1.0f, 0.0f, 0.0f), ColorRGBAf(0.75f, 0.45f, 0.95f, 1.0f)},
};
} // namespace

void WriteAnimationRecordRig(SampleData::SceneWriter& scene, Avatar& avatar, AnimatorController& controller)
{
    Orvel::GameObject* bones[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < 4; ++i)
    {
        const RecordRigBone& bone = kRecordRigBones[i];
        Orvel::GameObject* parent = bone.parent < 0 ? nullptr : bones[bone.parent];
        Orvel::GameObject& go = scene.AddGameObject(bone.name, bone.local, parent);
        go.QueryComponentTransform()->SetLocalPosition(bone.local);
        bones[i] = &go;
        // The bar: a unit cube stretched along the bone's x, from the bone to its child.
        Orvel::GameObject& bar =
            scene.AddGameObject((std::string(bone.name) + " Bar").c_str(), Vector3f(0.5f, 0.0f, 0.0f), &go);
        bar.QueryComponentTransform()->SetLocalPosition(Vector3f(0.5f, 0.0f, 0.0f));
        bar.QueryComponentTransform()->SetLocalScale(Vector3f(1.0f, 0.2f, 0.2f));
        scene.AddMeshRenderer(bar, SampleLook::Box(scene),
                              SampleLook::Painted(scene, (std::string("RecordRig ") + bone.name).c_str(), bone.color));
    }
    Animator& animator = static_cast<Animator&>(scene.AddComponent(*bones[0], ClassTraits_Animator::kClassID));
    animator.SetAvatarInternal(PPtr<Avatar>(&avatar));
    animator.SetControllerInternal(PPtr<RuntimeAnimatorController>(&controller));
    animator.SetCullingModeInternal(Animator::kCullingNone);
    animator.SetUpdateModeInternal(Animator::kUpdateModeNormal);
    scene.SetScriptFields(scene.AddScript(*bones[0], "RigRecorder"),
                          SampleData::ScriptFields().Reference("arm", "Transform", bones[2]->QueryComponentTransform()));
}
