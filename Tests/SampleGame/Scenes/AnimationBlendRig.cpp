// "Animation", the rig blended by a script: "BlendRig" at (-3, 0, 0), the
// same bones and bars as "Rig" in colours of its own, with an Animator on
// the avatar "RigAvatar" and no controller (culling mode 0, update mode 0).
// Its script RigBlender (Scripts/Animation/RigBlender.cs) plays a graph of
// its own: a controller playable of "RigController" (its field) into input 0 of a mixer
// at weight 0.5 (1.0 from frame 16), and logs the arm's angle on frames 10
// and 20; check_animation.py holds the checks.

#include <string>
#include <vector>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
struct BlendRigBone
{
    const char* name;
    int parent;
    Vector3f local;
    ColorRGBAf color;
};

// Colours none of Rig's bars has.
const BlendRigBone kBlendRigBones[] = {
    {"BlendRig", -1, Vector3f(-3.0f, 0.0f, 0.0f), ColorRGBAf(0.6f, 0.4f, 0.1f, 1.0f)},
    {"Shoulder", 0, Vector3f(0.0f, 1.0f, 0.0f), ColorRGBAf(0.1f, 0.6f, 0.6f, 1.0f)},
    {"Arm", 1, Vector3f(1.0f, 0.0f, 0.0f), ColorRGBAf(0.6f, 0.1f, 0.6f, 1.0f)},
    {"Hand", 2, Vector3f(1.0f, 0.0f, 0.0f), ColorRGBAf(0.95f, 0.45f, 0.35f, 1.0f)},
};
}

void WriteAnimationBlendRig(SampleData::SceneWriter& scene, Avatar& avatar, RuntimeAnimatorController& controller)
{
    std::vector<Orvel::GameObject*> bones;
    for (const BlendRigBone& bone : kBlendRigBones)
    {
        Orvel::GameObject* parent = bone.parent < 0 ? nullptr : bones[(size_t)bone.parent];
        Orvel::GameObject& go = scene.AddGameObject(bone.name, bone.local, parent);
        go.QueryComponentTransform()->SetLocalPosition(bone.local);
        bones.push_back(&go);
        Orvel::GameObject& bar =
            scene.AddGameObject((std::string(bone.name) + " Blend Bar").c_str(), Vector3f(0.5f, 0.0f, 0.0f), &go);
        bar.QueryComponentTransform()->SetLocalPosition(Vector3f(0.5f, 0.0f, 0.0f));
        bar.QueryComponentTransform()->SetLocalScale(Vector3f(1.0f, 0.2f, 0.2f));
        scene.AddMeshRenderer(bar, SampleLook::Box(scene),
                              SampleLook::Painted(scene, (std::string(bone.name) + " Blend").c_str(), bone.color));
    }
    Orvel::GameObject& root = *bones[0];
    Animator& animator = static_cast<Animator&>(scene.AddComponent(root, ClassTraits_Animator::kClassID));
    animator.SetAvatarInternal(PPtr<Avatar>(&avatar));
    animator.SetCullingModeInternal(Animator::kCullingNone);
    animator.SetUpdateModeInternal(Animator::kUpdateModeNormal);
    scene.SetScriptFields(scene.AddScript(root, "RigBlender"),
                          SampleData::ScriptFields()
                              .Reference("controller", "RuntimeAnimatorController", &controller)
                              .Reference("arm", "Transform", SampleData::FindTransform(root, "Shoulder/Arm")));
}
