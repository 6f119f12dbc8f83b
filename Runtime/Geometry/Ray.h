#pragma once

#include "Runtime/Math/Vector3.h"

/// A ray as an origin and a direction; tests that need a unit direction say so.
class Ray
{
public:
    Vector3f m_Origin;
    Vector3f m_Direction;

    Ray() {}
    Ray(const Vector3f& origin, const Vector3f& direction) : m_Origin(origin), m_Direction(direction) {}

    const Vector3f& GetOrigin() const { return m_Origin; }
    const Vector3f& GetDirection() const { return m_Direction; }
    /// origin + direction·t.
    Vector3f GetPoint(float t) const { return m_Origin + m_Direction * t; }

    /// Squared distance from p to the ray's whole line (points behind the origin
    /// measure to its backward extension); the direction need not be of unit length.
    float SqrDistToPoint(const Vector3f& p) const
    {
        const Vector3f toPoint = p - m_Origin;
        const float t = Dot(toPoint, m_Direction) / Dot(m_Direction, m_Direction);
        return SqrMagnitude(p - (m_Origin + m_Direction * t));
    }
};
