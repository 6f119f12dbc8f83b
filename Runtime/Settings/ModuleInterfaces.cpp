#include "Runtime/Settings/ModuleInterfaces.h"

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Serialize/SceneLoadHooks.h"

namespace
{
/// The one registered pointer of an interface type.
template<class T>
T*& RegisteredModule()
{
    static T* module = nullptr;
    return module;
}

/// The inclusive overlap test of a segment's box (from start to start + 2 ×
/// half) against the boxes in order.
bool SegmentBoxOverlapsAny(const Vector3f& start, const Vector3f& half, const AABB* boxes, size_t count)
{
    const AABB segment(start + half, Abs(half));
    for (size_t i = 0; i < count; ++i)
    {
        if (IntersectAABBAABBInclusive(segment, boxes[i]))
            return true;
    }
    return false;
}
}

JobFence& IAnimation::GetReadWriteGlobalSpaceSkeletonPoseFence(Orvel::Component*)
{
    // No animator keeps a pose here: a fence that is always empty when handed out.
    static JobFence none;
    none = JobFence();
    return none;
}

#define MODULE_INTERFACE(type, getter, setter) \
    type* getter()                             \
    {                                          \
        return RegisteredModule<type>();       \
    }                                          \
    void setter(type* module)                  \
    {                                          \
        RegisteredModule<type>() = module;     \
    }
#include "Runtime/Settings/ModuleInterfaces.inc"
#undef MODULE_INTERFACE

bool IRaycast::IntersectAny(const Ray& ray, float distance, const AABB* boxes, size_t count)
{
    return SegmentBoxOverlapsAny(ray.GetOrigin(), ray.GetDirection() * distance * 0.5f, boxes, count);
}

bool IRaycast::IntersectAny(const BatchedRaycast& ray, const AABB* boxes, size_t count)
{
    return SegmentBoxOverlapsAny(ray.from, (ray.to - ray.from) * 0.5f, boxes, count);
}

MinMaxAABB IRaycast::ComputeBatchAABB(const BatchedRaycast* rays, size_t count)
{
    MinMaxAABB box;
    for (size_t i = 0; i < count; ++i)
    {
        box.Encapsulate(rays[i].from);
        box.Encapsulate(rays[i].to);
    }
    return box;
}

namespace
{
/// Before a single scene load replaces the scene: the audio module's video textures pause.
void PauseVideoTexturesOfAudioModule()
{
    if (IAudio* audio = GetIAudio())
        audio->PauseVideoTextures();
}

[[maybe_unused]] const bool gSceneLoadAudioHookInstalled =
    (gSceneLoadHooks.pauseVideoTextures = &PauseVideoTexturesOfAudioModule, true);
}
