#include "Runtime/UI/RectTransformUtility.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/UI/Canvas.h"

namespace
{
// Below this |w| a projected point is taken as degenerate and gives 0.
const float kPixelAdjustMinW = 1e-7f;

/// m applied to p as a point with perspective division; (0, 0, 0) for |w| at
/// or below the limit.
Vector3f ProjectPixelAdjustPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float* d = m.GetPtr();
    const float x = d[0] * p.x + d[4] * p.y + d[8] * p.z + d[12];
    const float y = d[1] * p.x + d[5] * p.y + d[9] * p.z + d[13];
    const float z = d[2] * p.x + d[6] * p.y + d[10] * p.z + d[14];
    const float w = d[3] * p.x + d[7] * p.y + d[11] * p.z + d[15];
    if (std::fabs(w) > kPixelAdjustMinW)
        return Vector3f(x / w, y / w, z / w);
    return Vector3f(0.0f, 0.0f, 0.0f);
}

/// What the snapping of one element needs: element space to canvas space
/// and back, the canvas rectangle's corner, the scale and the inherited
/// adjustment.
struct PixelGrid
{
    Matrix4x4f toCanvas;
    Matrix4x4f fromCanvas;
    float rx, ry;
    float s;
    Vector3f adjustment;

    /// A point of element space (adjustment already added) to canvas space,
    /// snapped there and brought back.
    Vector3f Snap(const Vector3f& point) const
    {
        Vector3f q = ProjectPixelAdjustPoint(toCanvas, point);
        // The rectangle's corner is in canvas units and is subtracted from the
        // value in pixels as it is.
        q.x = (std::floor(q.x * s - rx + 0.5f) + rx) * (1.0f / s);
        q.y = (std::floor(q.y * s - ry + 0.5f) + ry) * (1.0f / s);
        return ProjectPixelAdjustPoint(fromCanvas, q);
    }
};

/// False (grid untouched) when the canvas does not snap: a world-space
/// canvas, a scale of 0 (NaN passes), or no rect transform on the canvas.
bool MakePixelGrid(Transform& element, UI::Canvas& canvas, PixelGrid& grid)
{
    if (canvas.GetRenderMode() == UI::Canvas::kWorldSpace)
        return false;
    const float s = canvas.GetScaleFactor();
    if (s == 0.0f)
        return false;
    UI::RectTransform* canvasRect = canvas.GetCanvasRectTransform();
    if (canvasRect == nullptr)
        return false;
    const Matrix4x4f worldToCanvas = canvasRect->GetWorldToLocalMatrix();
    const Matrix4x4f elementToWorld = element.GetLocalToWorldMatrix();
    MultiplyMatrices4x4(&worldToCanvas, &elementToWorld, &grid.toCanvas);
    // A singular matrix leaves the inverse as the routine wrote it; the
    // snapped points then follow from it (or are 0 where w degenerates).
    InvertMatrix4x4_Full(grid.toCanvas.GetPtr(), grid.fromCanvas.GetPtr());
    const Rectf& canvasArea = canvasRect->GetRect();
    grid.rx = canvasArea.x;
    grid.ry = canvasArea.y;
    grid.s = s;
    grid.adjustment = UI::GetInheritedPixelAdjustment(&element, canvasRect, s);
    return true;
}
}

Vector3f UI::GetInheritedPixelAdjustment(Transform* element, RectTransform* stop, float s)
{
    Vector3f sum(0.0f, 0.0f, 0.0f);
    if (element == nullptr)
        return sum;
    const Transform* stopTransform = stop;
    for (Transform* parent = element->GetParent(); parent != nullptr && parent != stopTransform;
         parent = parent->GetParent())
    {
        const Vector3f& local = parent->GetLocalPosition();
        // 0.4999, not 0.5: a parent exactly half a pixel off rounds down.
        sum.x += std::floor(local.x * s + 0.4999f) - local.x * s;
        sum.y += std::floor(local.y * s + 0.4999f) - local.y * s;
    }
    const float inverse = 1.0f / s;
    return Vector3f(sum.x * inverse, sum.y * inverse, 0.0f);
}

Vector2f UI::PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas)
{
    if (element == nullptr || canvas == nullptr)
        return point;
    PixelGrid grid;
    if (!MakePixelGrid(*element, *canvas, grid))
        return point;
    const Vector3f& a = grid.adjustment;
    const Vector3f snapped = grid.Snap(Vector3f(point.x + a.x, point.y + a.y, a.z));
    return Vector2f(snapped.x, snapped.y);
}

Rectf UI::PixelAdjustRect(RectTransform* element, Canvas* canvas)
{
    if (element == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const Rectf rect = element->GetRect();
    if (canvas == nullptr)
        return rect;
    PixelGrid grid;
    if (!MakePixelGrid(*element, *canvas, grid))
        return rect;
    const Vector3f& a = grid.adjustment;
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const Vector3f left = grid.Snap(Vector3f(x + a.x, y + h / 2 + a.y, a.z));
    const Vector3f bottom = grid.Snap(Vector3f(x + w / 2 + a.x, y + a.y, a.z));
    const Vector3f right = grid.Snap(Vector3f(x + w + a.x, y + h / 2 + a.y, a.z));
    const Vector3f top = grid.Snap(Vector3f(x + w / 2 + a.x, y + h + a.y, a.z));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}

bool UI::PointInRectangle(const Vector2f& screenPoint, RectTransform* rect, Camera* camera)
{
    if (rect == nullptr)
        return false;
    const Rectf area = rect->GetRect();
    Vector3f corners[4] = {
        Vector3f(area.x, area.y, 0.0f),
        Vector3f(area.x, area.y + area.height, 0.0f),
        Vector3f(area.x + area.width, area.y + area.height, 0.0f),
        Vector3f(area.x + area.width, area.y, 0.0f),
    };
    for (Vector3f& corner : corners)
        corner = rect->TransformPoint(corner);
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(screenPoint);
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
               IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
    }
    return DistanceToRectangle(corners, screenPoint) == 0.0f;
}

float UI::DistanceToRectangle(const Vector3f corners[4], const Vector2f& p)
{
    // Even-odd crossings of a ray towards +x, edges taken from their first point.
    static const int kCrossingEdges[4][2] = {{1, 0}, {2, 1}, {3, 2}, {0, 3}};
    bool inside = false;
    for (const int* edge : kCrossingEdges)
    {
        const Vector3f& a = corners[edge[0]];
        const Vector3f& b = corners[edge[1]];
        if ((a.y > p.y) == (b.y > p.y))
            continue;
        const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x > p.x)
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    const Vector3f point(p.x, p.y, 0.0f);
    float nearest = INFINITY;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& a = corners[i];
        const Vector3f& b = corners[(i + 1) % 4];
        nearest = std::min(nearest, DistancePointToLineSegment(point, Vector3f(a.x, a.y, 0.0f), Vector3f(b.x, b.y, 0.0f)));
    }
    return nearest;
}

float UI::DistancePointToLineSegment(const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = b - a;
    const float lengthSquared = Dot(d, d);
    if (lengthSquared == 0.0f)
        return Magnitude(p - a);
    const float t = Dot(p - a, d) / lengthSquared;
    if (t < 0.0f)
        return Magnitude(p - a);
    if (t > 1.0f)
        return Magnitude(p - b);
    return Magnitude(p - (a + d * t));
}
