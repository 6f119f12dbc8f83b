#pragma once

// A scene-query hit as the engine hands it on: 48 bytes laid out like the
// managed RaycastHit, which the script bindings copy byte for byte.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

class Collider;

struct RaycastHit
{
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
    uint32_t faceID = 0;
    float distance = 0.0f;
    Vector2f barycentricUV = Vector2f(0.0f, 0.0f);
    Collider* collider = nullptr;
};

static_assert(sizeof(RaycastHit) == 48, "RaycastHit is copied to managed memory as 48 bytes");
static_assert(offsetof(RaycastHit, normal) == 12 && offsetof(RaycastHit, faceID) == 24 &&
                  offsetof(RaycastHit, distance) == 28 && offsetof(RaycastHit, barycentricUV) == 32 &&
                  offsetof(RaycastHit, collider) == 40,
              "RaycastHit fields sit where the managed structure has them");

/// Copies a physics-layer raycast hit: the collider is the user data of the hit's
/// shape, the face the source-mesh triangle on a mesh shape (else 0xFFFFFFFF),
/// and the barycentric coordinates the layer's.
void PxToRaycastHit(const physx::PxRaycastHit& from, RaycastHit& to);
/// Copies a sweep hit: no barycentric coordinates, and point (0, 0, 0) for a
/// sweep that started in overlap (distance 0 or less).
void PxToRaycastHit(const physx::PxSweepHit& from, RaycastHit& to);
/// What raycast and sweep hits share: collider, point, normal, face, distance
/// (barycentricUV is left as it is).
void PxLocationHitToRaycastHit(const physx::PxLocationHit& from, RaycastHit& to);
/// The source-mesh triangle of a layer face index on the shape (0xFFFFFFFF
/// for a shape that is no triangle mesh).
uint32_t SourceFaceIndex(const physx::PxShape* shape, uint32_t faceIndex);

/// A new managed RaycastHit array with one element per hit: each element the
/// hit's 48 bytes with the collider replaced by its managed object (null stays
/// null). Null when the managed RaycastHit type is missing.
MonoArray* ConvertNativeRaycastHitsToManaged(const std::vector<RaycastHit>& hits);
