#pragma once

// Animators whose root motion a test chooses: a humanoid rig with its built
// avatar, a generic rig whose avatar has a root motion node, and a graph whose
// evaluation reports a given root velocity; with a message table that gives a
// probe component the root motion and IK messages.

#include <functional>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/HumanDescription.h"
#include "Runtime/RootMotion/RootMotionData.h"
#include "Runtime/Animation/Tests/AnimatorTestFixture.h"
#include "Runtime/Animation/Tests/HumanRigFixture.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/Human.h"
#include "Runtime/Animation/kinetra/MotionOutput.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace animatortest
{
/// A mixer that, after its inputs, reports the root velocity and angular velocity it is given.
class RootVelocityMixer : public AnimationMixerPlayable
{
public:
    void ProcessAnimation(AnimationPlayableEvaluationConstant* constant, AnimationPlayableEvaluationInput* input,
                          AnimationPlayableEvaluationOutput* output) override
    {
        AnimationMixerPlayable::ProcessAnimation(constant, input, output);
        kinetra::animation::MotionOutput* motion = output->m_NodeState->m_MotionOutput;
        if (motion == nullptr)
            return;
        motion->m_DeltaTime = deltaTime;
        motion->m_Velocity = velocity;
        motion->m_AngularVelocity = angularVelocity;
        motion->m_PivotFactor = 0.0f;
    }

    float deltaTime = 1.0f;
    math::_float4 velocity = math::_float4(0, 0, 0, 0);
    math::_float4 angularVelocity = math::_float4(0, 0, 0, 0);
};

class AnimatorHumanoidTest : public AnimatorTest
{
protected:
    void TearDown() override
    {
        AnimatorTest::TearDown();
        if (m_RebuiltMessages)
            RebuildMessageTables(nullptr);
    }

    Transform& HumanChild(const char* name, Transform& parent, const Vector3f& position)
    {
        Transform& child = NewGameObject(name).GetComponentTransform();
        child.SetParent(&parent, Transform::kKeepLocalPose);
        child.SetLocalPosition(position);
        return child;
    }

    /// "Human": the human rig and its humanoid avatar.
    Orvel::GameObject& HumanRig(Avatar*& avatar)
    {
        Orvel::GameObject& root = NewGameObject("Human");
        HumanDescription description;
        MakeHumanRig(root.GetComponentTransform(), description,
                     [this](const char* name, Transform& parent, const Vector3f& position) -> Transform& {
                         return HumanChild(name, parent, position);
                     });
        avatar = NewObject<Avatar>(ClassTraits_Avatar::kClassID);
        avatar->SetName("Human");
        AvatarBuilder::Options options;
        options.avatarType = kHumanoid;
        options.readTransform = true;
        options.useSkeletonFilter = false;
        const OrvelStr error = AvatarBuilder::BuildAvatar(*avatar, root, false, description, options);
        EXPECT_EQ(OrvelStr(), error);
        return root;
    }

    /// The rig's avatar with "Shoulder" as its root motion node.
    Avatar& RootMotionAvatar() { return RigAvatar(1); }

    /// A graph of one clip under a root velocity mixer, bound to an Animator on go.
    RootVelocityMixer& VelocityGraph(Animator& animator)
    {
        RootVelocityMixer* mixer = m_GraphAlloc.Construct<RootVelocityMixer>();
        m_Graphs.push_back(mixer);
        AnimationClipPlayable* clip = m_GraphAlloc.Construct<AnimationClipPlayable>();
        clip->SetClip(&Clip("Still", "Nothing", 0.0f));
        AnimationPlayable::ConnectNoTopologyChange(clip, mixer, 0, -1);
        animator.SetPlayable(mixer);
        animator.CreateObject();
        return *mixer;
    }

    /// A component that answers the root motion and IK messages through the functions given.
    JournalComponent& Probe(Orvel::GameObject& go, int supportedMessages)
    {
        JournalComponent* probe = NewJournalComponent("probe");
        probe->supportedMessages = supportedMessages;
        go.AddComponentInternal(probe);
        return *probe;
    }
    static std::function<void(RootMotionData&)>& OnMoveBuiltin()
    {
        static std::function<void(RootMotionData&)> handler;
        return handler;
    }
    static std::function<void(int)>& OnIK()
    {
        static std::function<void(int)> handler;
        return handler;
    }
    /// Only the probe handlers answer these messages during the test (the engine's tables come back after it).
    void UseProbeHandlers()
    {
        m_RebuiltMessages = true;
        OnMoveBuiltin() = nullptr;
        OnIK() = nullptr;
        RebuildMessageTables([]() {
            Orvel::GameObject::RegisterMessageHandler(
                ClassTraits_Component::kClassID, kAnimatorMoveBuiltin,
                [](void* receiver, int, MessageData& data) {
                    if (OnMoveBuiltin() && dynamic_cast<JournalComponent*>(static_cast<Object*>(receiver)) != nullptr)
                        OnMoveBuiltin()(*data.GetData<RootMotionData>());
                },
                0);
            Orvel::GameObject::RegisterMessageHandler(
                ClassTraits_Component::kClassID, kAnimatorIK,
                [](void* receiver, int, MessageData& data) {
                    if (OnIK() && dynamic_cast<JournalComponent*>(static_cast<Object*>(receiver)) != nullptr)
                        OnIK()(data.GetInt());
                },
                0);
        });
    }

    bool m_RebuiltMessages = false;
};
}
