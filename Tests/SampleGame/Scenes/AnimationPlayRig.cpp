// "Animation", the rig scripts command: "PlayRig", the hierarchy and bar sizes
// of "Rig" ("Shoulder" at (0, 1, 0) holding "Arm" at (1, 0, 0) holding "Hand"
// at (1, 0, 0)) in colours of its own, its root at (0, 0, -3), with an Animator
// of the avatar "RigAvatar" and the controller "RigController" (culling mode 0,
// update mode 0). The script RigCommands (Scripts/Animation/RigCommands.cs)
// sets parameters, plays and cross-fades states and logs what the Animator
// answers; check_animation_commands.py holds the checks.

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
struct PlayRigBone
{
    const char* name;
    int parent;
    Vector3f local;
    ColorRGBAf color;
};

const PlayRigBone kPlayRigBones[] = {
    {"PlayRig", -1, Vector3f(0.0f, 0.0f, -3.0f), ColorRGBAf(0.95f, 0.55f, 0.05f, 1.0f)},
    {"Shoulder", 0, Vector3f(0.0f, 1.0f, 0.0f), ColorRGBAf(0.55f, 0.05f, 0.95f, 1.0f)},
    {"Arm", 1, Vector3f(1.0f, 0.0f, 0.0f), ColorRGBAf(0.05f, 0.95f, 0.75f, 1.0f)},
    {"Hand", 2, Vector3f(1.0f, 0.0f, 0.0f), ColorRGBAf(0.95f, 0.35f, 0.65f, 1.0f)},
};
} // namespace

void WriteAnimationPlayRig(SampleData::SceneWriter& scene, Avatar& avatar, AnimatorController& controller)
{
    Orvel::GameObject* bones[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < 4; ++i)
    {
        const PlayRigBone& bone = kPlayRigBones[i];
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
                              SampleLook::Painted(scene, (std::string("PlayRig ") + bone.name).c_str(), bone.color));
    }
    Animator& animator = static_cast<Animator&>(scene.AddComponent(*bones[0], ClassTraits_Animator::kClassID));
    animator.SetAvatarInternal(PPtr<Avatar>(&avatar));
    animator.SetControllerInternal(PPtr<RuntimeAnimatorController>(&controller));
    animator.SetCullingModeInternal(Animator::kCullingNone);
    animator.SetUpdateModeInternal(Animator::kUpdateModeNormal);
    scene.SetScriptFields(scene.AddScript(*bones[0], "RigCommands"),
                          SampleData::ScriptFields().Reference("shoulder", "Transform", bones[1]->QueryComponentTransform()));
}
