#pragma once

#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2.h"

class Sprite;

/// Closed 2D outlines (paths) of points; the last point of a path connects
/// to the first. An empty polygon (no paths) is valid.
class Polygon2D
{
public:
    typedef dynamic_array<Vector2f, 4> TPath;
    typedef std::vector<TPath> TPaths;

    /// One path: the default square.
    Polygon2D();

    /// Keeps only the first path and makes it the square (-1, -1), (-1, 1), (1, 1), (1, -1).
    void Reset();
    /// Keeps only the first path and fills it with count points.
    void SetPoints(const Vector2f* points, unsigned long count);
    /// Appends empty paths up to count, or destroys the paths from count on.
    void SetPathCount(int count);
    /// Replaces path index by a copy of points; index 0 on an empty polygon
    /// adds the path. Other indices out of range are logged and change nothing.
    void SetPath(int index, const TPath& points);
    void CopyFrom(const Polygon2D& other);
    /// Replaces all paths by the outline of sprite, shifted by offset.
    void GenerateFrom(Sprite* sprite, const Vector2f& offset, float detail, unsigned char alphaTolerance,
                      bool holeDetection);
    /// Replaces all paths by one regular polygon, its first point straight above offset.
    void GenerateNSidedPolygon(int sides, const Vector2f& scale, const Vector2f& offset);
    /// The point nearest to position; false without points.
    bool GetNearestPoint(const Vector2f& position, int& pathIndex, int& pointIndex, float& distance) const;
    /// The edge nearest to position, the closing edges included when loop is set; false without edges.
    bool GetNearestEdge(const Vector2f& position, int& pathIndex, int& edgeStart, int& edgeEnd, float& distance,
                        bool loop) const;

    int GetPathCount() const { return (int)m_Paths.size(); }
    static const char* GetTypeString() { return "Polygon2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }
    const TPath& GetPath(int index) const { return m_Paths[index]; }
    const TPaths& GetPaths() const { return m_Paths; }

    TPaths m_Paths;
};
