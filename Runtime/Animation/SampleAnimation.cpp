#include "Runtime/Animation/SampleAnimation.h"

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
const int kSampledClassTransform = 4;
const float kSampleDegreesToRadians = 0.017453294f;

/// Binds one curve below root; false when it binds to nothing.
bool Bind(Transform& root, const char* path, int classID, const char* attribute, MonoScript* script,
          BoundCurveDeprecated& bound)
{
    CurveID id(path, classID, attribute, script, 0);
    id.CalculateHash();
    return GetAnimationBinder().BindCurve(id, bound, root);
}

void SampleVectors(Transform& root, AnimationClip::Vector3Curves& curves, const char* attribute, float time)
{
    for (size_t i = 0; i < curves.size(); ++i)
    {
        BoundCurveDeprecated bound;
        if (curves[i].curve.GetKeyCount() == 0 ||
            !Bind(root, curves[i].path.c_str(), kSampledClassTransform, attribute, nullptr, bound))
            continue;
        *static_cast<Vector3f*>(bound.targetPtr) = curves[i].curve.EvaluateClamp(time);
        bound.targetObject->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
}
} // namespace

void SampleAnimation(Orvel::GameObject& go, AnimationClip& clip, float time, int wrapMode)
{
    const float t = WrapTime(time, clip.GetRange(), wrapMode);
    Transform& root = go.GetComponentTransform();
    // A compiled clip goes through the Animator, at the unwrapped time.
    if (Animator* animator = go.QueryComponent<Animator>())
        if (animator->Sample(clip, time))
            return;

    AnimationClip::QuaternionCurves& rotations = clip.GetRotationCurves();
    for (size_t i = 0; i < rotations.size(); ++i)
    {
        BoundCurveDeprecated bound;
        if (rotations[i].curve.GetKeyCount() == 0 ||
            !Bind(root, rotations[i].path.c_str(), kSampledClassTransform, "m_LocalRotation", nullptr, bound))
            continue;
        Quaternionf q = rotations[i].curve.EvaluateClamp(t);
        const float length = Magnitude(q);
        q = length < 1e-5f ? Quaternionf(0, 0, 0, 1) : q / length;
        *static_cast<Quaternionf*>(bound.targetPtr) = q;
    }

    AnimationClip::Vector3Curves& eulers = clip.GetEulerCurves();
    for (size_t i = 0; i < eulers.size(); ++i)
    {
        BoundCurveDeprecated bound;
        if (eulers[i].curve.GetKeyCount() == 0 ||
            !Bind(root, eulers[i].path.c_str(), kSampledClassTransform, "m_LocalRotation", nullptr, bound))
            continue;
        const Vector3f euler = eulers[i].curve.EvaluateClamp(t) * kSampleDegreesToRadians;
        *static_cast<Quaternionf*>(bound.targetPtr) =
            EulerToQuaternion(euler, (math::RotationOrder)eulers[i].curve.m_RotationOrder);
    }

    SampleVectors(root, clip.GetPositionCurves(), "m_LocalPosition", t);
    SampleVectors(root, clip.GetScaleCurves(), "m_LocalScale", t);

    AnimationClip::FloatCurves& floats = clip.GetFloatCurves();
    for (size_t i = 0; i < floats.size(); ++i)
    {
        BoundCurveDeprecated bound;
        MonoScript* script = floats[i].script;
        if (floats[i].curve.GetKeyCount() == 0 ||
            !Bind(root, floats[i].path.c_str(), floats[i].classID, floats[i].attribute.c_str(), script, bound))
            continue;
        AnimationBinder::SetFloatValue(bound, floats[i].curve.EvaluateClamp(t));
        AnimationBinder::SetValueAwakeGeneric(bound);
    }
}
