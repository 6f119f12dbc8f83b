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

namespace memory
{
class Allocator;
}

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

/// The leading valueCount values of values (the ones bound) with a default
/// array, a node map filled with "not animated" when the avatar has a
/// skeleton, and with a controller one root-motion flag per layer.
ControllerBindingConstant* CreateControllerBindingConstant(const ControllerConstant* controller, const AnimationSet* set,
                                                           const ValueArrayConstant* values, uint32_t valueCount,
                                                           const AvatarConstant* avatar, memory::Allocator& alloc);
/// Null is ignored.
void DestroyControllerBindingConstant(ControllerBindingConstant* constant, memory::Allocator& alloc);
}
}
