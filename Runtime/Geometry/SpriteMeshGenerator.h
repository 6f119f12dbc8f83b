#pragma once

#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/dynamic_bitset.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

struct ColorRGBA32;

/// Turns the alpha of an RGBA image into closed outlines (outer outlines and
/// holes), simplifies them and triangulates them. Coordinates are pixel units
/// on the lattice of pixel corners: an image of w x h pixels spans [0, w] x [0, h],
/// y counting rows in buffer order. A generator serves one image: MakeShape
/// fills it, GetOptimizedPath, Decompose and FindBounds read it.
class SpriteMeshGenerator
{
public:
    /// One outline vertex; the tessellator reads contours straight from arrays
    /// of these (32-byte records starting with the position).
    struct vertex
    {
        Vector2f p;   ///< position
        Vector2f n;   ///< unit bisector of the normals of the two adjacent edges
        int s;        ///< inflection: +1 reflex, -1 convex
        float w;      ///< penalty: accumulated cost of removed neighbours
        float c;      ///< cost of removing this vertex, -1 when not removable
        float m;      ///< shift by which a convex removal moves the two neighbours

        vertex() : p(), n(), s(0), w(0.0f), c(0.0f), m(0.0f) {}
        explicit vertex(const Vector2f& position) : p(position), n(), s(0), w(0.0f), c(0.0f), m(0.0f) {}
    };

    /// The lattice of pixel corners: bit y * width + x is corner (x, y); a
    /// corner is set when any of the pixels around it is opaque.
    struct mask
    {
        int w;
        int h;
        dynamic_bitset m;

        mask() : w(0), h(0), m() {}
        /// Pixels with alpha above alphaTolerance, dilated by extrude pixels, as corners.
        mask(const ColorRGBA32* image, int width, int height, unsigned char alphaTolerance, unsigned int extrude);

        bool test(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && m.test((size_t)y * w + x); }

        /// Sets every pixel within extrude (city-block distance) of a set pixel;
        /// false, changing nothing, for an image without set pixels.
        static bool dilate(dynamic_bitset& pixels, int width, int height, unsigned int extrude);
        /// The city-block distance of every pixel to the nearest set pixel (w + h when none).
        static void mdist(const dynamic_bitset& pixels, int width, int height, std::vector<int>& distances);
    };

    struct path
    {
        std::vector<vertex> m_path;  ///< the current outline
        int m_w;
        int m_h;
        int m_sign;                  ///< '+' outer outline, '-' hole
        float m_area;                ///< unsigned area of the traced outline
        float m_minX, m_minY, m_maxX, m_maxY; ///< clip rectangle
        std::vector<vertex> m_opt;   ///< the optimized outline every simplification restarts from
        std::vector<int> m_dirty;    ///< vertices whose normal, inflection and cost are stale

        path() : m_w(0), m_h(0), m_sign('+'), m_area(0.0f), m_minX(0.0f), m_minY(0.0f), m_maxX(0.0f), m_maxY(0.0f) {}
        /// Stores the traced outline, optimizes it by tolerance and computes the clip rectangle.
        path(const std::vector<vertex>& vertices, int width, int height, int sign, float area, float tolerance);

        /// Corner detection, half-pixel fitting and the outward offset; false for fewer than 3 vertices.
        bool opt(float tolerance);
        /// Appends the vertices picked between corners a and b (exclusive), then b.
        void fit(int a, int b, const std::vector<vertex>& source, std::vector<int>& picked) const;
        /// Recomputes the normal of vertex i.
        void dec(int i);
        /// Recomputes the inflection of vertex i.
        void inf(int i);
        void cvx_cost(int i);
        void cve_cost(int i);
        /// The removable vertex of least cost plus penalty, or -1.
        int min_cost() const;
        /// Removes one vertex if any can go without a self-intersection.
        bool select();
        /// Whether the segment a-b crosses an edge of the outline that does not touch a or b.
        bool self_intersect(const Vector2f& a, const Vector2f& b) const;
        /// Restarts from the optimized outline and reduces it to about (1 - detail) of its vertices.
        void simplify(float detail, int mode);
        /// Clips the outline to the clip rectangle.
        void clip();
        void clip_edge(int code);
        static bool clip_test(const Vector2f& point, int code, float minX, float minY, float maxX, float maxY);
        static Vector2f clip_isec(const Vector2f& a, const Vector2f& b, int code, float minX, float minY, float maxX,
                                  float maxY);
        /// Recomputes the clip rectangle from the current vertices.
        void bbox();
        /// For outlines given from outside: stores the image size and computes the clip rectangle.
        void SetSizeUnOptimized(int width, int height);
        /// The vertex farthest from vertex i (ties take the later one), -1 when there is none.
        int find_max_distance(int i) const;

        int size() const { return (int)m_path.size(); }
        int wrap(int i) const
        {
            const int n = size();
            return ((i % n) + n) % n;
        }
    };

    /// A stretch of outline between two kept vertices, for the farthest-point reduction.
    struct path_segment
    {
        int start;
        int end;
        int farthest; ///< -1 when no vertex lies strictly between start and end
        int span;     ///< vertices visited from start up to end

        path_segment(const std::vector<vertex>& vertices, int startIndex, int endIndex);
        void max_distance(const std::vector<vertex>& vertices);
        bool operator<(const path_segment& other) const { return span < other.span; }
    };

    SpriteMeshGenerator();
    ~SpriteMeshGenerator();

    /// Traces, optimizes and simplifies the outlines of image and appends them
    /// to the paths. detail in [0, 1] is the share of vertices to remove, a
    /// negative detail picks it from the shape; alphaTolerance is the largest
    /// transparent alpha; extrude dilates the opaque area; tolerance offsets the
    /// outlines outwards; mode 1 reduces by cost, other modes by farthest points.
    void MakeShape(const ColorRGBA32* image, int width, int height, float detail, unsigned char alphaTolerance,
                   bool holeDetection, unsigned int extrude, float tolerance, int mode);
    /// A copy of path index without its near-collinear vertices.
    path GetOptimizedPath(int index) const;
    /// Triangulates all paths into positions and 16-bit indices; without paths
    /// the outputs are left untouched, and a triangulation of more than 65536
    /// positions leaves both empty (with a warning). snap rounds positions to
    /// whole pixels.
    void Decompose(dynamic_array<Vector2f, 4>* positions, dynamic_array<unsigned short, 2>* indices, bool snap);
    /// The rectangle around the clip rectangles of all paths; false, rect untouched, without paths.
    bool FindBounds(RectT<float>& rect) const;
    /// clamp(1 - a * b / T, 0, 1), T the triangle count of the outlines.
    float evaluateLOD(float a, float b) const;

    /// The next outline of the working mask, with its sign and unsigned area; false when none is left.
    bool contour(std::vector<vertex>& vertices, int& sign, float& area);
    /// The neighbour after current when coming from previous, or false (next = (-1, -1)).
    bool trace(const Vector2f& previous, const Vector2f& current, Vector2f& next) const;
    /// Removes the region inside vertices from the working mask by a parity fill.
    void invmask(const std::vector<vertex>& vertices);

    std::vector<path>& GetPaths() { return m_paths; }
    const std::vector<path>& GetPaths() const { return m_paths; }
    mask& GetWorkingMask() { return m_work; }
    mask& GetReferenceMask() { return m_reference; }

private:
    float TriangleCount() const;

    std::vector<path> m_paths;
    mask m_reference;
    mask m_work;
};

/// Removes vertices lying within 0.0001 of the segment between their neighbours.
void ProcessVertices(std::vector<SpriteMeshGenerator::vertex>& vertices);
