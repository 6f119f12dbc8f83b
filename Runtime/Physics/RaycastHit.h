#pragma once

// A scene-query hit as the engine hands it on (the scene-query code
// completes its use).

#include <cstdint>

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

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

/// Copies a physics-layer hit; the collider is the user data of the hit's shape.
void PxToRaycastHit(const physx::PxRaycastHit& from, RaycastHit& to);
