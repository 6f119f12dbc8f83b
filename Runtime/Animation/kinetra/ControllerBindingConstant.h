#pragma once

// What binding a controller to an avatar produces: the bound value layout with
// its default values, per avatar node the indices of its animated transform
// values, per layer whether it carries root motion, and the constants it was
// built from. The binding code creates it; avatar evaluation reads only the
// avatar constant.

#include <cstdint>

namespace kinetra
{
struct ValueArrayConstant;
struct ValueArray;

namespace animation
{
struct AvatarConstant;
struct ControllerConstant;
struct AnimationSet;
struct SkeletonTQSMap;

struct ControllerBindingConstant
{
    ValueArrayConstant* m_ValuesConstant = nullptr;
    ValueArray* m_DefaultValues = nullptr;
    SkeletonTQSMap* m_SkeletonTQSMap = nullptr;
    bool* m_LayerRootMotionMask = nullptr;
    const AvatarConstant* m_Avatar = nullptr;
    const ControllerConstant* m_Controller = nullptr;
    const AnimationSet* m_AnimationSet = nullptr;
};
}
}
