#include "Runtime/Animation/SampleAnimation.h"

#include <cstring>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformPath.h"

namespace
{
const int kSampledClassTransform = 4;
const float kSampleDegreesToRadians = 0.017453294f;
/// Transforms with fewer children are searched child by child.
const size_t kIndexedChildCount = 8;
/// Longer paths are left to the plain search, which bounds its nesting.
const int kIndexedPathSegments = 64;

/// Finds transforms by path below one root for one sampling pass, as FindRelativeTransformWithPath does (first
/// child of the name, going on with a later one of the same name when the first does not hold the rest), but
/// with the children of a transform of many children indexed by name on first use: the curves of a clip then
/// cost one hashed look-up per name instead of a scan of the siblings each. Valid while the hierarchy and the
/// names stay as they are, so it lives for one pass over the transform curves, which change neither.
class SampledTransformLookup
{
public:
    explicit SampledTransformLookup(Transform& root)
        : m_Root(root), m_Levels(kMemTempAlloc), m_Slots(kMemTempAlloc)
    {
    }

    Transform* Find(const char* path)
    {
        if (path[0] == '\0')
            return &m_Root;
        if (!IsPlainPath(path))
            return FindRelativeTransformWithPath(m_Root, path, false);
        Transform* parent = &m_Root;
        const char* name = path;
        for (;;)
        {
            const Level* level = LevelOf(*parent);
            if (level == nullptr)
                return FindRelativeTransformWithPath(*parent, name, false);
            const char* slash = std::strchr(name, '/');
            const size_t length = slash != nullptr ? (size_t)(slash - name) : std::strlen(name);
            const Slot* slot = FindSlot(*level, name, length);
            if (slot == nullptr)
                return nullptr;
            // Siblings of one name: the plain search tries each in turn.
            if (slot->shared)
                return FindRelativeTransformWithPath(*parent, name, false);
            if (slash == nullptr)
                return slot->child;
            parent = slot->child;
            name = slash + 1;
        }
    }

private:
    struct Slot
    {
        Transform* child;
        const char* name;
        uint32_t hash;
        uint32_t length;
        bool shared;
    };
    struct Level
    {
        Transform* parent;
        size_t first;
        size_t mask;
    };

    /// Names separated by single slashes, none of them "..", and not too many of them.
    static bool IsPlainPath(const char* path)
    {
        if (path[0] == '/')
            return false;
        int segments = 0;
        for (const char* name = path;;)
        {
            const char* end = name;
            while (*end != '\0' && *end != '/')
                ++end;
            if (end == name || (end - name == 2 && name[0] == '.' && name[1] == '.'))
                return false;
            if (++segments > kIndexedPathSegments)
                return false;
            if (*end == '\0')
                return true;
            name = end + 1;
        }
    }

    static uint32_t HashName(const char* name, size_t length)
    {
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < length; ++i)
            hash = (hash ^ (uint8_t)name[i]) * 16777619u;
        return hash;
    }

    const Slot* FindSlot(const Level& level, const char* name, size_t length) const
    {
        const uint32_t hash = HashName(name, length);
        for (size_t i = hash & level.mask;; i = (i + 1) & level.mask)
        {
            const Slot& slot = m_Slots[level.first + i];
            if (slot.child == nullptr)
                return nullptr;
            if (slot.hash == hash && slot.length == length && std::memcmp(slot.name, name, length) == 0)
                return &slot;
        }
    }

    /// The index of the children of parent, built on first use; null for a transform of few children.
    const Level* LevelOf(Transform& parent)
    {
        for (const Level& level : m_Levels)
            if (level.parent == &parent)
                return &level;
        const size_t count = parent.GetChildrenCount();
        if (count < kIndexedChildCount)
            return nullptr;
        size_t capacity = 16;
        while (capacity < count * 2)
            capacity *= 2;
        Level level = {&parent, m_Slots.size(), capacity - 1};
        m_Slots.resize_initialized(m_Slots.size() + capacity, Slot{nullptr, nullptr, 0, 0, false});
        for (size_t c = 0; c < count; ++c)
        {
            Transform* child = parent.m_Children[c];
            if (child == nullptr)
                continue;
            const char* name = child->GetName();
            const size_t length = std::strlen(name);
            const uint32_t hash = HashName(name, length);
            for (size_t i = hash & level.mask;; i = (i + 1) & level.mask)
            {
                Slot& slot = m_Slots[level.first + i];
                if (slot.child == nullptr)
                {
                    slot = Slot{child, name, hash, (uint32_t)length, false};
                    break;
                }
                if (slot.hash == hash && slot.length == length && std::memcmp(slot.name, name, length) == 0)
                {
                    slot.shared = true;
                    break;
                }
            }
        }
        m_Levels.push_back(level);
        return &m_Levels.back();
    }

    Transform& m_Root;
    dynamic_array<Level> m_Levels;
    dynamic_array<Slot> m_Slots;
};

/// Binds one transform curve below the lookup's root; false when it binds to nothing.
bool BindTransformCurve(SampledTransformLookup& lookup, const char* path, const char* attribute,
                        BoundCurveDeprecated& bound)
{
    Transform* transform = lookup.Find(path);
    if (transform == nullptr)
        return false;
    const CurveID id(path, kSampledClassTransform, attribute, nullptr, 0);
    return GetAnimationBinder().BindCurveToTransform(id, bound, *transform);
}

/// Binds one curve below root; false when it binds to nothing.
bool Bind(Transform& root, const char* path, int classID, const char* attribute, MonoScript* script,
          BoundCurveDeprecated& bound)
{
    const CurveID id(path, classID, attribute, script, 0);
    return GetAnimationBinder().BindCurve(id, bound, root);
}

void SampleVectors(SampledTransformLookup& lookup, AnimationClip::Vector3Curves& curves, const char* attribute,
                   float time)
{
    for (size_t i = 0; i < curves.size(); ++i)
    {
        BoundCurveDeprecated bound;
        if (curves[i].curve.GetKeyCount() == 0 ||
            !BindTransformCurve(lookup, curves[i].path.c_str(), attribute, bound))
            continue;
        *static_cast<Vector3f*>(bound.targetPtr) = curves[i].curve.EvaluateClamp(time);
        bound.targetObject->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
}

/// The rotation, Euler, position and scale curves, in that order.
void SampleTransformCurves(SampledTransformLookup& lookup, AnimationClip& clip, float t)
{
    AnimationClip::QuaternionCurves& rotations = clip.GetRotationCurves();
    for (size_t i = 0; i < rotations.size(); ++i)
    {
        BoundCurveDeprecated bound;
        if (rotations[i].curve.GetKeyCount() == 0 ||
            !BindTransformCurve(lookup, rotations[i].path.c_str(), "m_LocalRotation", bound))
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
            !BindTransformCurve(lookup, eulers[i].path.c_str(), "m_LocalRotation", bound))
            continue;
        const Vector3f euler = eulers[i].curve.EvaluateClamp(t) * kSampleDegreesToRadians;
        *static_cast<Quaternionf*>(bound.targetPtr) =
            EulerToQuaternion(euler, (math::RotationOrder)eulers[i].curve.m_RotationOrder);
    }

    SampleVectors(lookup, clip.GetPositionCurves(), "m_LocalPosition", t);
    SampleVectors(lookup, clip.GetScaleCurves(), "m_LocalScale", t);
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

    {
        SampledTransformLookup lookup(root);
        SampleTransformCurves(lookup, clip, t);
    }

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
