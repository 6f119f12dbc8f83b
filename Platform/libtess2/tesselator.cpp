// The tessellator calls, carried out by the GLU tessellator of the system.
// Contours are stored as doubles with z = 0; the tessellation runs one GLU
// polygon with the non-zero winding rule and collects its triangles: an edge
// flag callback keeps GLU from emitting fans and strips, a combine callback
// appends the vertices GLU creates at intersections, and the error callback
// turns the whole result into a failure.

#include "Platform/libtess2/tesselator.h"
#include "Platform/libtess2/TesselatorTestSeam.h"

#include <GL/glu.h>

#include <cstring>
#include <vector>

struct TESStesselator
{
    std::vector<std::vector<double> > contours; // x, y, z per point
    std::vector<double> combined;               // x, y, z of vertices GLU created
    std::vector<TESSreal> vertices;
    std::vector<TESSindex> elements;
    std::vector<TESSindex> pending; // corners of the triangle being emitted
    size_t inputCount = 0;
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
    tess->vertices.clear();
    tess->elements.clear();
    tess->combined.clear();
    if (windingRule != TESS_WINDING_NONZERO || elementType != TESS_POLYGONS || polySize != 3 || vertexSize != 2)
        return 0;

    FakeResult& fake = GetFake();
    if (fake.active)
    {
        tess->vertices = fake.vertices;
        tess->elements = fake.elements;
        return 1;
    }

    tess->inputCount = 0;
    for (const std::vector<double>& contour : tess->contours)
        tess->inputCount += contour.size() / 3;
    tess->failed = false;

    GLUtesselator* glu = gluNewTess();
    if (glu == nullptr)
        return 0;
    gluTessProperty(glu, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessCallback(glu, GLU_TESS_BEGIN_DATA, (GluCallback)&OnBegin);
    gluTessCallback(glu, GLU_TESS_EDGE_FLAG_DATA, (GluCallback)&OnEdgeFlag);
    gluTessCallback(glu, GLU_TESS_VERTEX_DATA, (GluCallback)&OnVertex);
    gluTessCallback(glu, GLU_TESS_END_DATA, (GluCallback)&OnEnd);
    gluTessCallback(glu, GLU_TESS_COMBINE_DATA, (GluCallback)&OnCombine);
    gluTessCallback(glu, GLU_TESS_ERROR_DATA, (GluCallback)&OnError);

    gluTessBeginPolygon(glu, tess);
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
    for (size_t p = 0; p < tess->combined.size(); p += 3)
    {
        tess->vertices.push_back((TESSreal)tess->combined[p]);
        tess->vertices.push_back((TESSreal)tess->combined[p + 1]);
    }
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
    return tess != nullptr ? (int)(tess->elements.size() / 3) : 0;
}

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
        if (triangle[0] >= 0 && triangle[0] < vertexCount && triangle[1] >= 0 && triangle[1] < vertexCount &&
            triangle[2] >= 0 && triangle[2] < vertexCount)
            fake.elements.insert(fake.elements.end(), triangle, triangle + 3);
    }
}
