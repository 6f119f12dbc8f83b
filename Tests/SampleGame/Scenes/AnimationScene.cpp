// "Animation": a humanoid-free rig and its generic avatar. "Rig" (at the
// origin) holds "Shoulder" at (0, 1, 0), which holds "Arm" at (1, 0, 0),
// which holds "Hand" at (1, 0, 0); each bone carries a box scaled into a bar
// along its x axis, painted metal in its own colour, lit by a sun over a
// stone floor under a gradient sky. The avatar "RigAvatar" is built from a
// skeleton of the four nodes whose identifiers are the CRC-32s of their paths
// below the rig (the root 0), with no human and no root-motion bone; its table
// maps each identifier to its path. The scene's load loads the avatar with
// the shared assets (the preload table lists it); the script RigReport
// (Scripts/Animation/RigReport.cs) holds it in a field and logs what it and the human
// traits answer. check_animation.py holds the checks.

#include <string>
#include <vector>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
// The camera looks a little down at the middle of the four rigs: their
// raised arms, up to 4.1 high, and their reach, from x -3.1 to 6.1, stay in
// the frame in every pose they take (check_animation.py checks the border).
const Vector3f kRigCameraPlace(1.5f, 2.6f, -8.5f);
const Vector3f kRigCameraTarget(1.5f, 1.7f, 0.0f);

struct RigBone
{
    const char* name;
    const char* path;
    int parent;
    Vector3f local;
    ColorRGBAf color;
};

const RigBone kRigBones[] = {
    {"Rig", "", -1, Vector3f(0.0f, 0.0f, 0.0f), ColorRGBAf(0.8f, 0.2f, 0.2f, 1.0f)},
    {"Shoulder", "Shoulder", 0, Vector3f(0.0f, 1.0f, 0.0f), ColorRGBAf(0.2f, 0.8f, 0.2f, 1.0f)},
    {"Arm", "Shoulder/Arm", 1, Vector3f(1.0f, 0.0f, 0.0f), ColorRGBAf(0.2f, 0.2f, 0.8f, 1.0f)},
    {"Hand", "Shoulder/Arm/Hand", 2, Vector3f(1.0f, 0.0f, 0.0f), ColorRGBAf(0.8f, 0.8f, 0.2f, 1.0f)},
};
const int kRigBoneCount = 4;

uint32_t RigPathID(const char* path)
{
    return path[0] == '\0' ? 0u : kinetra::processCRC32(path);
}

/// The generic avatar of the rig, built as the avatar builder builds one.
Avatar& RigAvatar()
{
    kinetra::memory::ChainedAllocator alloc(4096);
    kinetra::skeleton::Skeleton* skeleton = kinetra::skeleton::CreateSkeleton(kRigBoneCount, 0, alloc);
    kinetra::skeleton::SkeletonPose* pose = kinetra::skeleton::CreateSkeletonPose<math::trsX>(skeleton, alloc);
    Avatar::TOSMap tos;
    for (int i = 0; i < kRigBoneCount; ++i)
    {
        skeleton->m_Node[i].m_ParentId = kRigBones[i].parent;
        skeleton->m_ID[i] = RigPathID(kRigBones[i].path);
        pose->m_X[i].t = math::_float4(kRigBones[i].local.x, kRigBones[i].local.y, kRigBones[i].local.z, 0.0f);
        tos[skeleton->m_ID[i]] = kRigBones[i].path;
    }
    kinetra::animation::AvatarConstant* constant =
        kinetra::animation::CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, -1, math::trsX(), alloc);
    Avatar& avatar = *static_cast<Avatar*>(SampleData::Make(ClassTraits_Avatar::kClassID));
    avatar.SetName("RigAvatar");
    avatar.SetAsset(constant, tos);
    alloc.Reset();
    return avatar;
}
} // namespace

// The rig playing its controller (AnimationRigPlaying.cpp).
void WriteAnimationRigPlaying(SampleData::SceneWriter& scene, Orvel::GameObject& rig, Avatar& avatar);

void WriteAnimationScene(SampleData::SceneWriter& scene)
{
    Camera& camera = scene.AddCamera("Rig Camera", kRigCameraPlace,
                                     SampleLook::LookAt(kRigCameraPlace, kRigCameraTarget), ColorRGBAf());
    camera.SetFar(500.0f);
    SampleLook::AddSky(scene, camera);
    // From behind the camera's left: the bars' fronts lit, their shadows cast
    // back and to the right, clear of the rig behind the play rig.
    SampleLook::AddSun(scene, "Rig Sun", 30.0f, 50.0f);
    // Flagstones under the bars' lower faces (the roots' bars lie at y 0, 0.2 thick).
    SampleLook::AddProp(scene, "Rig Floor", SampleLook::Field(scene, 400.0f, 4.0f, 16),
                        SampleLook::Lit(scene, "Rig Stone", SampleLook::Texture(scene, SampleLook::kStone),
                                        ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)),
                        Vector3f(0.0f, -0.1f, 150.0f));
    std::vector<Orvel::GameObject*> bones;
    for (int i = 0; i < kRigBoneCount; ++i)
    {
        const RigBone& bone = kRigBones[i];
        Orvel::GameObject* parent = bone.parent < 0 ? nullptr : bones[(size_t)bone.parent];
        Orvel::GameObject& go = scene.AddGameObject(bone.name, bone.local, parent);
        go.QueryComponentTransform()->SetLocalPosition(bone.local);
        bones.push_back(&go);
        // The bar: a unit cube stretched along the bone's x, from the bone to its child.
        Orvel::GameObject& bar = scene.AddGameObject((std::string(bone.name) + " Bar").c_str(), Vector3f(0.5f, 0.0f, 0.0f), &go);
        bar.QueryComponentTransform()->SetLocalPosition(Vector3f(0.5f, 0.0f, 0.0f));
        bar.QueryComponentTransform()->SetLocalScale(Vector3f(1.0f, 0.2f, 0.2f));
        scene.AddMeshRenderer(bar, SampleLook::Box(scene), SampleLook::Painted(scene, bone.name, bone.color));
    }
    Avatar& avatar = RigAvatar();
    scene.AddPreloadedAsset(avatar);
    scene.SetScriptFields(scene.AddScript(*bones[0], "RigReport"),
                          SampleData::ScriptFields().Reference("avatar", "Avatar", &avatar));
    WriteAnimationRigPlaying(scene, *bones[0], avatar);
}
