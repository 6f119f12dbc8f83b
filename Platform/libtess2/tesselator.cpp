// The tessellator calls, carried out by the GLU tessellator of the system.
// Contours are stored as doubles with z = 0; the tessellation runs one GLU
// polygon with the requested winding rule and collects its triangles: an edge
// flag callback keeps GLU from emitting fans and strips, a combine callback
// appends the vertices GLU creates at intersections, and the error callback
// turns the whole result into a failure. Polygons of more than three vertices
// are made afterwards by merging neighbouring triangles (MergeConvex).

#include "Platform/libtess2/tesselator.h"
#include "Platform/libtess2/TesselatorTestSeam.h"

#include <GL/glu.h>

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

// Indices in elements count the contour points first, in the order they were added, then the
// vertices in combined. Contours build up over calls and outlive a tessellation, while the result
// fields are replaced by the next one.
struct TESStesselator
{
    std::vector<std::vector<double> > contours; // x, y, z per point
    std::vector<double> combined;               // x, y, z of vertices GLU created
    std::vector<TESSreal> vertices;
    std::vector<TESSindex> elements;
    std::vector<TESSindex> pending; // corners of the triangle being emitted
    size_t inputCount = 0;
    // Divisor of tessGetElementCount; it starts at 3, so a count asked for before any tessellation
    // is 0 and not a division by zero.
    int polySize = 3;
    bool failed = false;
};

namespace
{
struct FakeResult
{
    bool active = false;
    std::vector<float> vertices;
    std::vector<int> elements;
};

// The one instance is made at the first call and shared by all tessellators of the process, so a
// fake result stays in force until tessSetFakeResultForTests replaces it or switches it off.
FakeResult& GetFake()
{
    static FakeResult fake;
    return fake;
}

void GLAPIENTRY OnBegin(GLenum, void* data)
{
    static_cast<TESStesselator*>(data)->pending.clear();
}

void GLAPIENTRY OnEdgeFlag(GLboolean, void*)
{
    // Present only so that GLU emits independent triangles.
}

// vertexData is no address but the vertex index cast to a pointer, as passed to gluTessVertex or
// handed back by OnCombine, so it must not be dereferenced.
void GLAPIENTRY OnVertex(void* vertexData, void* data)
{
    TESStesselator* tess = static_cast<TESStesselator*>(data);
    tess->pending.push_back((TESSindex)(size_t)vertexData);
    if (tess->pending.size() == 3)
    {
        tess->elements.insert(tess->elements.end(), tess->pending.begin(), tess->pending.end());
        tess->pending.clear();
    }
}

void GLAPIENTRY OnEnd(void* data)
{
    static_cast<TESStesselator*>(data)->pending.clear();
}

void GLAPIENTRY OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** outData, void* data)
{
    TESStesselator* tess = static_cast<TESStesselator*>(data);
    // Taken before the push, so it is the number of the vertex about to be stored: with 4 input
    // points and one earlier created vertex (3 doubles in combined) it is 4 + 1 = 5.
    const size_t index = tess->inputCount + tess->combined.size() / 3;
    tess->combined.push_back(coords[0]);
    tess->combined.push_back(coords[1]);
    tess->combined.push_back(0.0);
    *outData = (void*)index;
}

void GLAPIENTRY OnError(GLenum, void* data)
{
    static_cast<TESStesselator*>(data)->failed = true;
}

typedef void(GLAPIENTRY* GluCallback)();

const int kMaxPolySize = 8;

// Twice the signed area of the triangle o, a, b: positive when it runs counter-clockwise, 0 when
// the points are in line. For (0,0), (1,0), (0,1) it is 1 * 1 - 0 * 0 = 1.
double Cross(const TESSreal* o, const TESSreal* a, const TESSreal* b)
{
    return ((double)a[0] - o[0]) * ((double)b[1] - o[1]) - ((double)a[1] - o[1]) * ((double)b[0] - o[0]);
}

// Packs a directed edge, so 1 to 2 and 2 to 1 get different keys. The unsigned 32-bit casts keep a
// negative index from spreading its sign over the other half.
uint64_t EdgeKey(TESSindex from, TESSindex to)
{
    return ((uint64_t)(uint32_t)from << 32) | (uint32_t)to;
}

/// Whether the closed polygon turns left (or goes straight) at every corner
/// and names no vertex twice.
bool IsConvex(const std::vector<TESSindex>& polygon, const std::vector<TESSreal>& vertices)
{
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = i + 1; j < n; ++j)
        {
            if (polygon[i] == polygon[j])
                return false;
        }
        const TESSreal* a = &vertices[(size_t)polygon[i] * 2];
        const TESSreal* b = &vertices[(size_t)polygon[(i + 1) % n] * 2];
        const TESSreal* c = &vertices[(size_t)polygon[(i + 2) % n] * 2];
        // Zero passes, so corners lying on a straight edge are allowed and stay in the merged
        // polygon.
        if (Cross(a, b, c) < 0.0)
            return false;
    }
    return true;
}

/// Merges the triangles (3 indices each) into convex counter-clockwise
/// polygons of at most polySize vertices, written polySize indices each and
/// padded with TESS_UNDEF. Greedy: each polygon in turn takes in neighbours
/// across its edges while the union stays convex and small enough.
void MergeConvex(std::vector<TESSindex>& elements, const std::vector<TESSreal>& vertices, int polySize)
{
    const size_t triangleCount = elements.size() / 3;
    std::vector<std::vector<TESSindex> > polygons(triangleCount);
    std::unordered_map<uint64_t, size_t> owner; // directed edge -> polygon holding it
    owner.reserve(triangleCount * 3);
    for (size_t t = 0; t < triangleCount; ++t)
    {
        std::vector<TESSindex>& polygon = polygons[t];
        polygon.assign(elements.begin() + t * 3, elements.begin() + t * 3 + 3);
        const TESSreal* a = &vertices[(size_t)polygon[0] * 2];
        // Neighbours find each other by holding the shared edge in opposite directions, which
        // needs all triangles to run the same way round; clockwise ones are turned here.
        if (Cross(a, &vertices[(size_t)polygon[1] * 2], &vertices[(size_t)polygon[2] * 2]) < 0.0)
            std::swap(polygon[1], polygon[2]);
        for (int i = 0; i < 3; ++i)
            owner[EdgeKey(polygon[i], polygon[(i + 1) % 3])] = t;
    }

    std::vector<bool> alive(triangleCount, true);
    std::vector<TESSindex> merged;
    for (size_t p = 0; p < triangleCount; ++p)
    {
        if (!alive[p])
            continue;
        bool grew = true;
        // A merge changes the corner list, so the scan for neighbours starts again from the first
        // edge until a full pass adds nothing or the polygon is full.
        while (grew && (int)polygons[p].size() < polySize)
        {
            grew = false;
            std::vector<TESSindex>& polygon = polygons[p];
            const size_t n = polygon.size();
            for (size_t i = 0; i < n && !grew; ++i)
            {
                const TESSindex a = polygon[i], b = polygon[(i + 1) % n];
                // The neighbour across the edge a to b walks it from b to a.
                std::unordered_map<uint64_t, size_t>::const_iterator found = owner.find(EdgeKey(b, a));
                if (found == owner.end() || found->second == p || !alive[found->second])
                    continue;
                const size_t q = found->second;
                const std::vector<TESSindex>& other = polygons[q];
                // The union shares a and b, so two triangles give 3 + 3 - 2 = 4 vertices.
                if (n + other.size() - 2 > (size_t)polySize)
                    continue;
                // From b round this polygon to a, then round the other from
                // after a to before b.
                merged.clear();
                // For polygon 0 1 2 with a = 0, b = 1 and other 1 0 3, this loop yields 1 2 0 and
                // the last one below adds 3, giving 1 2 0 3.
                for (size_t k = 0; k < n; ++k)
                    merged.push_back(polygon[(i + 1 + k) % n]);
                const size_t m = other.size();
                size_t start = 0;
                while (start < m && other[start] != a)
                    ++start;
                if (start == m)
                    continue;
                for (size_t k = 1; k + 1 < m; ++k)
                    merged.push_back(other[(start + k) % m]);
                if (!IsConvex(merged, vertices))
                    continue;
                // The shared edge is now inside the union and must not be found again; the outer
                // edges of both polygons are then registered for p, so that later lookups do not
                // lead to the absorbed q.
                owner.erase(EdgeKey(a, b));
                owner.erase(EdgeKey(b, a));
                alive[q] = false;
                polygon = merged;
                for (size_t k = 0; k < polygon.size(); ++k)
                    owner[EdgeKey(polygon[k], polygon[(k + 1) % polygon.size()])] = p;
                grew = true;
            }
        }
    }

    elements.clear();
    for (size_t p = 0; p < triangleCount; ++p)
    {
        if (!alive[p])
            continue;
        elements.insert(elements.end(), polygons[p].begin(), polygons[p].end());
        // No polygon grew beyond polySize, so the difference cannot wrap; 4 vertices with polySize
        // 6 get two pads.
        elements.insert(elements.end(), (size_t)polySize - polygons[p].size(), (TESSindex)TESS_UNDEF);
    }
}
}

TESStesselator* tessNewTess(TESSalloc* alloc)
{
    if (alloc != nullptr)
        return nullptr;
    return new TESStesselator();
}

void tessDeleteTess(TESStesselator* tess)
{
    delete tess;
}

// Bad arguments are dropped without a report, and the contour is then absent from the result. The
// points are copied, so the caller's buffer may go once this returns.
void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count)
{
    if (tess == nullptr || pointer == nullptr || count <= 0 || size < 2)
        return;
    std::vector<double> points;
    points.reserve((size_t)count * 3);
    const unsigned char* record = static_cast<const unsigned char*>(pointer);
    for (int i = 0; i < count; ++i, record += stride)
    {
        float xy[2];
        memcpy(xy, record, sizeof(xy));
        points.push_back(xy[0]);
        points.push_back(xy[1]);
        points.push_back(0.0);
    }
    tess->contours.push_back(std::move(points));
}

int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal*)
{
    if (tess == nullptr)
        return 0;
    // Cleared ahead of the argument check, so a rejected call does not leave an earlier result to
    // be read.
    tess->vertices.clear();
    tess->elements.clear();
    tess->combined.clear();
    tess->polySize = 3;
    if ((windingRule != TESS_WINDING_NONZERO && windingRule != TESS_WINDING_ODD) || elementType != TESS_POLYGONS ||
        polySize < 3 || polySize > kMaxPolySize || vertexSize != 2)
        return 0;

    FakeResult& fake = GetFake();
    if (fake.active)
    {
        // Fake vertices and triangles take the place of the GLU run and the contours are ignored,
        // but the merging below is the real one.
        tess->vertices = fake.vertices;
        tess->elements = fake.elements;
        if (polySize > 3)
            MergeConvex(tess->elements, tess->vertices, polySize);
        tess->polySize = polySize;
        return 1;
    }

    // Must be complete before GLU runs, because OnCombine numbers its new vertices from here.
    tess->inputCount = 0;
    for (const std::vector<double>& contour : tess->contours)
        tess->inputCount += contour.size() / 3;
    tess->failed = false;

    GLUtesselator* glu = gluNewTess();
    if (glu == nullptr)
        return 0;
    gluTessProperty(glu, GLU_TESS_WINDING_RULE,
                    windingRule == TESS_WINDING_ODD ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
    gluTessCallback(glu, GLU_TESS_BEGIN_DATA, (GluCallback)&OnBegin);
    gluTessCallback(glu, GLU_TESS_EDGE_FLAG_DATA, (GluCallback)&OnEdgeFlag);
    gluTessCallback(glu, GLU_TESS_VERTEX_DATA, (GluCallback)&OnVertex);
    gluTessCallback(glu, GLU_TESS_END_DATA, (GluCallback)&OnEnd);
    gluTessCallback(glu, GLU_TESS_COMBINE_DATA, (GluCallback)&OnCombine);
    gluTessCallback(glu, GLU_TESS_ERROR_DATA, (GluCallback)&OnError);

    gluTessBeginPolygon(glu, tess);
    // Runs on across contours: after a first contour of 4 points the second one starts at 4. The
    // vertices are written out below in the same order, which is what makes these indices valid.
    size_t index = 0;
    for (std::vector<double>& contour : tess->contours)
    {
        gluTessBeginContour(glu);
        for (size_t p = 0; p < contour.size(); p += 3)
            gluTessVertex(glu, &contour[p], (void*)index++);
        gluTessEndContour(glu);
    }
    gluTessEndPolygon(glu);
    gluDeleteTess(glu);

    if (tess->failed)
    {
        tess->elements.clear();
        return 0;
    }
    tess->vertices.reserve(tess->inputCount * 2 + tess->combined.size() / 3 * 2);
    for (const std::vector<double>& contour : tess->contours)
    {
        for (size_t p = 0; p < contour.size(); p += 3)
        {
            tess->vertices.push_back((TESSreal)contour[p]);
            tess->vertices.push_back((TESSreal)contour[p + 1]);
        }
    }
    // Created vertices follow the input points, matching the indices OnCombine gave out.
    for (size_t p = 0; p < tess->combined.size(); p += 3)
    {
        tess->vertices.push_back((TESSreal)tess->combined[p]);
        tess->vertices.push_back((TESSreal)tess->combined[p + 1]);
    }
    if (polySize > 3)
        MergeConvex(tess->elements, tess->vertices, polySize);
    tess->polySize = polySize;
    return 1;
}

const TESSreal* tessGetVertices(TESStesselator* tess)
{
    return tess != nullptr && !tess->vertices.empty() ? tess->vertices.data() : nullptr;
}

int tessGetVertexCount(TESStesselator* tess)
{
    return tess != nullptr ? (int)(tess->vertices.size() / 2) : 0;
}

const TESSindex* tessGetElements(TESStesselator* tess)
{
    return tess != nullptr && !tess->elements.empty() ? tess->elements.data() : nullptr;
}

int tessGetElementCount(TESStesselator* tess)
{
    return tess != nullptr ? (int)(tess->elements.size() / (size_t)tess->polySize) : 0;
}

// Switches the fake result on when both arrays are given and off when either is null. The data is
// copied, so the caller's arrays need not outlive the call.
void tessSetFakeResultForTests(const float* vertices, int vertexCount, const int* elements, int elementCount)
{
    FakeResult& fake = GetFake();
    fake.active = vertices != nullptr && elements != nullptr;
    fake.vertices.clear();
    fake.elements.clear();
    if (!fake.active)
        return;
    fake.vertices.assign(vertices, vertices + vertexCount * 2);
    for (int t = 0; t < elementCount; ++t)
    {
        const int* triangle = elements + t * 3;
        // MergeConvex looks up vertices by these indices without a check, so a triangle naming one
        // outside 0 to vertexCount - 1 is left out whole.
        if (triangle[0] >= 0 && triangle[0] < vertexCount && triangle[1] >= 0 && triangle[1] < vertexCount &&
            triangle[2] >= 0 && triangle[2] < vertexCount)
            fake.elements.insert(fake.elements.end(), triangle, triangle + 3);
    }
}
