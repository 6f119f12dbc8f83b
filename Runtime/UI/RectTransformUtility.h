#pragma once

// Pixel snapping of UI element points and rectangles to their canvas's pixel
// grid, and screen-point tests against a rect transform's rectangle: what
// pixel-perfect elements place their vertices with and what event systems
// find the element under the pointer with. Main thread (script calls).

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;
class RectTransform;

/// The rounding offset the ancestors of element carry: for each parent up to,
/// not including, stop, how far its local x and y move when snapped to whole
/// pixels at scale s (rounding at 0.4999), summed and divided by s; z is 0.
Vector3f GetInheritedPixelAdjustment(Transform* element, RectTransform* stop, float s);
/// point (in element's local space) moved onto the nearest line of canvas's
/// pixel grid, back in element's local space. Unchanged without element or
/// canvas, for a world-space canvas, a scale factor of 0 or a canvas without
/// a rect transform.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas);
/// element's rectangle with its edges moved to canvas's pixel grid (0, 0, 0,
/// 0 without element; unchanged in the cases PixelAdjustPoint leaves alone).
Rectf PixelAdjustRect(RectTransform* element, Canvas* canvas);
/// True when screenPoint falls inside rect's rectangle: through the camera's
/// ray when camera is given, else comparing with world x and y directly
/// (overlay units, where world units are pixels). False for a null rect.
bool PointInRectangle(const Vector2f& screenPoint, RectTransform* rect, Camera* camera);
/// 0 when p is inside the quadrilateral of corners in the x-y plane (even-odd
/// rule), else the distance to its nearest edge with every z taken as 0.
float DistanceToRectangle(const Vector3f corners[4], const Vector2f& p);
/// The distance from p to the segment a-b (to a when a equals b).
float DistancePointToLineSegment(const Vector3f& p, const Vector3f& a, const Vector3f& b);
}
