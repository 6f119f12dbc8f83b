#pragma once

#include <cstdint>

#include "Runtime/Math/Vector3.h"

/// A sphere as a centre and a radius.
class Sphere
{
public:
    Vector3f m_Center;
    float m_Radius;

    Sphere() : m_Radius(0.0f) {}
    Sphere(const Vector3f& center, float radius) : m_Center(center), m_Radius(radius) {}

    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }

    /// The sphere about the origin that holds the points (radius 0 for no points);
    /// it is centred on the origin, not fitted to the points.
    void Set(const Vector3f* points, uint32_t count);
};
