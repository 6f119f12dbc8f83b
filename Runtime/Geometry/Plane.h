#pragma once

#include "Runtime/Math/Vector3.h"

/// A plane as a normal and a distance: the signed distance of a point p is
/// normal·p + distance, and the non-negative side counts as inside.
class Plane
{
public:
    Vector3f normal;
    float distance;

    Plane() : normal(0.0f, 0.0f, 0.0f), distance(0.0f) {}
    Plane(const Vector3f& inNormal, float inDistance) : normal(inNormal), distance(inDistance) {}

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};
