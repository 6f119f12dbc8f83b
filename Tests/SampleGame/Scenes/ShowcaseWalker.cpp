// The walker of "Showcase": a rig of six bones, "Showcase Walker" (its root,
// on the ground) holding "Hips" 0.95 up, which holds both legs at the hip
// joints and both arms at the shoulders. Boxes in lit materials hang from
// the bones: a blue torso, head and arms, purple legs. Its generic avatar
// "Showcase Walker Avatar" names the bones by the CRC-32s of their paths
// below the root; the clip "Walk" (0.9 s, looping) swings each leg 32
// degrees forward and back about its x axis and each arm 26 degrees against
// the leg of its side; the controller "Showcase Walker Controller" plays it
// in its one state "Walk". The root carries the Animator, the navigation
// agent that walks it (off until the guide sends it), and the kinematic box
// that shoves the crates; it starts facing +x, the way it walks.

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Tests/BoundClipFixture.h"
#include "Runtime/Animation/Tests/ClipMuscleFixture.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/BlendTree.h"
#include "Runtime/Animation/kinetra/ClipBuilder.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Animation/kinetra/ValueArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const float kPi = 3.14159265f;
const float kWalkCycle = 0.9f;

struct WalkerBone
{
    const char* name;
    const char* path;
    int parent;
    Vector3f local;
    /// Degrees the walk swings the bone about its x axis (0: not animated).
    float swing;
};

const WalkerBone kWalkerBones[] = {
    {"Showcase Walker", "", -1, Vector3f(0.0f, 0.0f, 0.0f), 0.0f},
    {"Hips", "Hips", 0, Vector3f(0.0f, 0.95f, 0.0f), 0.0f},
    {"Left Leg", "Hips/Left Leg", 1, Vector3f(-0.13f, 0.0f, 0.0f), 32.0f},
    {"Right Leg", "Hips/Right Leg", 1, Vector3f(0.13f, 0.0f, 0.0f), -32.0f},
    {"Left Arm", "Hips/Left Arm", 1, Vector3f(-0.34f, 0.66f, 0.0f), -26.0f},
    {"Right Arm", "Hips/Right Arm", 1, Vector3f(0.34f, 0.66f, 0.0f), 26.0f},
};
const int kWalkerBoneCount = 6;

uint32_t WalkerPathID(const char* path)
{
    return path[0] == '\0' ? 0u : kinetra::processCRC32(path);
}

/// The generic avatar of the rig, built as the avatar builder builds one.
Avatar& WalkerAvatar()
{
    kinetra::memory::ChainedAllocator alloc(4096);
    kinetra::skeleton::Skeleton* skeleton = kinetra::skeleton::CreateSkeleton(kWalkerBoneCount, 0, alloc);
    kinetra::skeleton::SkeletonPose* pose = kinetra::skeleton::CreateSkeletonPose<math::trsX>(skeleton, alloc);
    Avatar::TOSMap tos;
    for (int i = 0; i < kWalkerBoneCount; ++i)
    {
        const WalkerBone& bone = kWalkerBones[i];
        skeleton->m_Node[i].m_ParentId = bone.parent;
        skeleton->m_ID[i] = WalkerPathID(bone.path);
        pose->m_X[i].t = math::_float4(bone.local.x, bone.local.y, bone.local.z, 0.0f);
        tos[skeleton->m_ID[i]] = bone.path;
    }
    kinetra::animation::AvatarConstant* constant =
        kinetra::animation::CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, -1, math::trsX(), alloc);
    Avatar& avatar = *static_cast<Avatar*>(SampleData::Make(ClassTraits_Avatar::kClassID));
    avatar.SetName("Showcase Walker Avatar");
    avatar.SetAsset(constant, tos);
    alloc.Reset();
    return avatar;
}

/// "Walk": every swinging bone's Euler angles (x a sine of the cycle, y and z 0).
AnimationClip& WalkClip()
{
    using namespace kinetra;
    AnimationClip& clip = *static_cast<AnimationClip*>(SampleData::Make(ClassTraits_AnimationClip::kClassID));
    clip.SetName("Walk");
    clip.SetLegacy(false);
    memory::ChainedAllocator& alloc = clip.GetClipAllocator();
    std::vector<const WalkerBone*> swinging;
    for (const WalkerBone& bone : kWalkerBones)
        if (bone.swing != 0.0f)
            swinging.push_back(&bone);
    animation::Clip* compiled = animation::CreateClipSimple(alloc);
    animation::CreateDenseClip(compiled->m_DenseClip, (uint32_t)swinging.size() * 3, 0.0f, kWalkCycle, 30.0f, alloc);
    animation::CreateConstantClip(compiled->m_ConstantClip, 0, alloc);
    int curve = 0;
    const float w = 2.0f * kPi / kWalkCycle;
    for (const WalkerBone* bone : swinging)
    {
        const float a = bone->swing;
        animation::AddCurveToDenseClip(compiled->m_DenseClip, curve++,
                                       test::SampledCurve([=](float t) { return a * std::sin(w * t); },
                                                          [=](float t) { return a * w * std::cos(w * t); }, kWalkCycle));
        animation::AddCurveToDenseClip(compiled->m_DenseClip, curve++, test::ConstantCurve(0.0f, kWalkCycle));
        animation::AddCurveToDenseClip(compiled->m_DenseClip, curve++, test::ConstantCurve(0.0f, kWalkCycle));
        clip.GetBindingConstant().genericBindings.push_back(BoundClipFixture::Transform(bone->path, 4));
    }
    animation::ClipMuscleConstant* muscle = animation::CreateClipMuscleConstant(compiled, alloc);
    for (int32_t& index : muscle->m_IndexArray)
        index = -1;
    muscle->m_StopTime = kWalkCycle;
    muscle->m_LoopTime = true;
    clip.GetMuscleClip() = muscle;
    clip.SetMuscleClipSize(4096);
    return clip;
}

/// The controller of one layer whose one state, "Walk", plays clip 0 and loops.
AnimatorController& WalkController(AnimationClip& walk)
{
    using namespace kinetra;
    using namespace kinetra::animation;
    using namespace kinetra::statemachine;
    AnimatorController& controller =
        *static_cast<AnimatorController*>(SampleData::Make(ClassTraits_AnimatorController::kClassID));
    controller.SetName("Showcase Walker Controller");
    memory::Allocator& alloc = controller.GetAllocator();
    ValueArrayConstant* values = CreateValueArrayConstant((const uint32_t*)nullptr, 0, alloc);
    ValueArray* defaults = CreateValueArray(values, alloc);
    BlendTreeConstant* tree = CreateBlendTreeConstant(0, alloc);
    const uint32_t nameID = processCRC32("Walk");
    const uint32_t pathID = processCRC32("Base Layer.Walk");
    StateConstant* state = CreateStateConstant(nullptr, 0, 1.0f, 0, false, true, false, 0, 0.0f, 0, &tree, 1, nameID,
                                               pathID, pathID, 0, true, alloc);
    controller.GetTOS()[nameID] = "Walk";
    controller.GetTOS()[pathID] = "Base Layer.Walk";
    StateMachineConstant* machine = CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 1, alloc);
    LayerConstant* layer = CreateLayerConstant(0, 0, alloc);
    layer->m_Binding = processCRC32("Base Layer");
    layer->m_DefaultWeight = 1.0f;
    controller.GetTOS()[layer->m_Binding] = "Base Layer";
    controller.SetAsset(CreateControllerConstant(1, &layer, 1, &machine, values, defaults, alloc));
    controller.SetControllerSize(4096);
    controller.GetAnimationClipsForEdit().push_back(PPtr<AnimationClip>(&walk));
    return controller;
}

/// A box of the look hung from bone: its middle at centre, scaled.
void AddLimb(SampleData::SceneWriter& scene, const std::string& name, Orvel::GameObject& bone, Orvel::Material* material,
             const Vector3f& centre, const Vector3f& scale)
{
    SampleLook::AddProp(scene, name.c_str(), SampleLook::Box(scene), material, centre, scale, &bone);
}
} // namespace

/// The walker at start (ShowcaseWalker.cpp's header comment); the left leg's
/// bone comes back in leftLeg.
Orvel::GameObject& WriteShowcaseWalker(SampleData::SceneWriter& scene, const Vector3f& start, Transform*& leftLeg)
{
    std::vector<Orvel::GameObject*> bones;
    for (int i = 0; i < kWalkerBoneCount; ++i)
    {
        const WalkerBone& bone = kWalkerBones[i];
        Orvel::GameObject* parent = bone.parent < 0 ? nullptr : bones[(size_t)bone.parent];
        Orvel::GameObject& go = scene.AddGameObject(bone.name, parent == nullptr ? start : bone.local, parent);
        go.QueryComponentTransform()->SetLocalPosition(parent == nullptr ? start : bone.local);
        bones.push_back(&go);
    }
    Orvel::GameObject& walker = *bones[0];
    // Facing +x (a quarter turn about y), the way the path goes.
    walker.QueryComponentTransform()->SetLocalRotation(Quaternionf(0.0f, std::sin(0.25f * kPi), 0.0f, std::cos(0.25f * kPi)));

    Orvel::Material* shirt = SampleLook::Lit(scene, "Showcase Walker", nullptr, ColorRGBAf(0.2f, 0.4f, 0.95f, 1.0f));
    Orvel::Material* trousers = SampleLook::Lit(scene, "Showcase Walker Legs", nullptr, ColorRGBAf(0.55f, 0.2f, 0.7f, 1.0f));
    Orvel::GameObject& hips = *bones[1];
    AddLimb(scene, "Showcase Walker Torso", hips, shirt, Vector3f(0.0f, 0.36f, 0.0f), Vector3f(0.5f, 0.72f, 0.42f));
    SampleLook::AddProp(scene, "Showcase Walker Head", SampleLook::Ball(scene), shirt, Vector3f(0.0f, 0.98f, 0.0f),
                        Vector3f(0.42f, 0.42f, 0.42f), &hips);
    for (int i = 2; i < kWalkerBoneCount; ++i)
    {
        const bool leg = i < 4;
        AddLimb(scene, std::string("Showcase Walker ") + kWalkerBones[i].name + " Bar", *bones[(size_t)i],
                leg ? trousers : shirt, leg ? Vector3f(0.0f, -0.475f, 0.0f) : Vector3f(0.0f, -0.3f, 0.0f),
                leg ? Vector3f(0.2f, 0.95f, 0.22f) : Vector3f(0.15f, 0.62f, 0.15f));
    }
    leftLeg = bones[2]->QueryComponentTransform();

    Avatar& avatar = WalkerAvatar();
    AnimationClip& walk = WalkClip();
    AnimatorController& controller = WalkController(walk);
    scene.AddAsset(avatar);
    scene.AddAsset(walk);
    scene.AddAsset(controller);
    Animator& animator = static_cast<Animator&>(scene.AddComponent(walker, ClassTraits_Animator::kClassID));
    animator.SetAvatarInternal(PPtr<Avatar>(&avatar));
    animator.SetControllerInternal(PPtr<RuntimeAnimatorController>(&controller));
    animator.SetCullingModeInternal(Animator::kCullingNone);
    animator.SetUpdateModeInternal(Animator::kUpdateModeNormal);

    NavMeshAgent& agent = static_cast<NavMeshAgent&>(scene.AddComponent(walker, ClassTraits_NavMeshAgent::kClassID));
    agent.m_StoppingDistance = 0.3f;
    agent.SetEnabled(false);
    BoxCollider& box = static_cast<BoxCollider&>(scene.AddComponent(walker, ClassTraits_BoxCollider::kClassID));
    box.SetSize(Vector3f(0.9f, 1.8f, 0.9f));
    box.SetCenter(Vector3f(0.0f, 0.9f, 0.0f));
    static_cast<Rigidbody&>(scene.AddComponent(walker, ClassTraits_Rigidbody::kClassID)).SetIsKinematic(true);
    return walker;
}
