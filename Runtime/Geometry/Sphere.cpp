/*
 * Takes the greatest squared length first, so one square root serves the whole set.
 */
#include "Runtime/Geometry/Sphere.h"

void Sphere::Set(const Vector3f* points, uint32_t count)
{
    float largest = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        largest = FloatMax(largest, SqrMagnitude(points[i]));
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Radius = Sqrt(largest);
}
