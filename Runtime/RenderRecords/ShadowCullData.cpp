/*
 * Decides whether a box is in shadow range with a sphere or a single plane.
 */
#include "Runtime/RenderRecords/ShadowCullData.h"

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Sphere.h"

bool IsObjectWithinShadowRange(const ShadowCullData& data, const AABB& bounds)
{
    if (data.useSphereCulling)
    {
        // A centre inside the sphere settles it cheaply; otherwise the box may still reach in.
        if (SqrMagnitude(bounds.GetCenter() - data.shadowCullCenter) < data.shadowCullSquareRadius)
            return true;
        return IntersectAABBSphere(bounds, Sphere(data.shadowCullCenter, data.shadowCullRadius));
    }
    return IntersectAABBPlaneBounds(bounds, &data.shadowCullPlanes[5], 1);
}
