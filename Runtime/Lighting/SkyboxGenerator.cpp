/*
 * Builds the cube and sphere vertices of the skybox, uploads them on first request and caches the
 * buffers and vertex formats in globals. The cube comes from a constant table. The sphere starts
 * as an octahedron, goes through three rounds of Subdivide and then two of RefineTowardsHorizon,
 * which adds triangles only near the horizon. A null global means not built yet, so
 * ReleaseSkyboxVertexBuffers only has to delete a buffer and null its pointer for the next getter
 * to build it again.
 */
#include "Runtime/Lighting/SkyboxGenerator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/VertexData.h"

// The struct size serves as the stride when drawing, while the vertex format is put together from
// channels. Padding in the struct would make the two disagree: 12 bytes of position, 4 of colour
// and 8 of texture coordinate give 24.
static_assert(sizeof(SkyboxFaceVertex) == 24, "six-face vertices are 24 bytes");
static_assert(sizeof(SkyboxSphereVertex) == 28, "sphere vertices are 28 bytes");

namespace
{
// Nothing here locks these globals, so the getters and the release must not run at the same time
// on different threads.
GfxBuffer* gSixFaceSkyboxVB = nullptr;
GfxBuffer* gCubemapSkyboxVB = nullptr;
int32_t gCubemapSkyboxVertexCount = 0;
MeshVertexFormat* gSixFaceSkyboxVertexFormat = nullptr;
MeshVertexFormat* gCubemapSkyboxVertexFormat = nullptr;

/// Position, colour and the first texture coordinate.
const uint32_t kSkyboxChannelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                    (1u << kShaderChannelTexCoord0);

const ColorRGBA32 kWhite(255, 255, 255, 255);

// Takes the corners in the order A, B, C, D around the face, with A at texture coordinate (0, 1)
// and C at (1, 0). The two triangles share the diagonal A-C, so the corners must be given in turn,
// not crosswise.
#define SKYBOX_FACE(ax, ay, az, bx, by, bz, cx, cy, cz, dx, dy, dz)                                              \
    {Vector3f(ax, ay, az), kWhite, {0.0f, 1.0f}}, {Vector3f(bx, by, bz), kWhite, {1.0f, 1.0f}},                  \
        {Vector3f(cx, cy, cz), kWhite, {1.0f, 0.0f}}, {Vector3f(ax, ay, az), kWhite, {0.0f, 1.0f}},              \
        {Vector3f(cx, cy, cz), kWhite, {1.0f, 0.0f}}, {Vector3f(dx, dy, dz), kWhite, {0.0f, 0.0f}}

// Normalizing pushes the midpoint out onto the unit sphere: (0, 1, 0) and (1, 0, 0) give (0.5,
// 0.5, 0), then about (0.707, 0.707, 0). Opposite points would average to zero, but no octahedron
// edge joins such a pair.
Vector3f Midpoint(const Vector3f& a, const Vector3f& b)
{
    return Normalize(Vector3f(a.x * 0.5f + b.x * 0.5f, a.y * 0.5f + b.y * 0.5f, a.z * 0.5f + b.z * 0.5f));
}

// Squared, because the caller only compares two distances and needs no root.
float SqrDistance(const Vector3f& a, const Vector3f& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// Appends and does not clear, so a caller that reuses an array must empty it first. The position
// is stored as the texture coordinate too, which gives a unit direction as long as the corners lie
// on the unit sphere.
void Emit(dynamic_array<SkyboxSphereVertex>& out, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f corners[3] = {a, b, c};
    for (const Vector3f& p : corners)
    {
        SkyboxSphereVertex v;
        v.position = p;
        v.color = kWhite;
        v.uv = p;
        out.push_back(v);
    }
}

// Turns one triangle into four: one at each corner and one in the middle. Each keeps the winding
// of its parent, so the whole sphere faces the same way. The two arrays must differ, since a, b
// and c refer into the input while the output grows.
void Subdivide(const dynamic_array<SkyboxSphereVertex>& in, dynamic_array<SkyboxSphereVertex>& out)
{
    out.reserve(in.size() * 4);
    for (size_t i = 0; i + 2 < in.size(); i += 3)
    {
        const Vector3f& a = in[i].position;
        const Vector3f& b = in[i + 1].position;
        const Vector3f& c = in[i + 2].position;
        const Vector3f ab = Midpoint(a, b), ac = Midpoint(a, c), bc = Midpoint(b, c);
        Emit(out, a, ab, ac);
        Emit(out, ab, b, bc);
        Emit(out, bc, ac, ab);
        Emit(out, c, ac, bc);
    }
}
} // namespace

// The faces come in the order +z, -z, +x, -x, +y, -y. A face's position here is also the material
// pass that draws it, so reordering the rows would put textures on the wrong sides.
const SkyboxFaceVertex SkyboxGenerator::kSkyboxVB[kSixFaceVertexCount] = {
    SKYBOX_FACE(-1, 1, 1, 1, 1, 1, 1, -1, 1, -1, -1, 1),
    SKYBOX_FACE(1, 1, -1, -1, 1, -1, -1, -1, -1, 1, -1, -1),
    SKYBOX_FACE(1, 1, 1, 1, 1, -1, 1, -1, -1, 1, -1, 1),
    SKYBOX_FACE(-1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1),
    SKYBOX_FACE(-1, 1, -1, 1, 1, -1, 1, 1, 1, -1, 1, 1),
    SKYBOX_FACE(-1, -1, 1, 1, -1, 1, 1, -1, -1, -1, -1, -1),
};
#undef SKYBOX_FACE

const Vector3f SkyboxGenerator::octaVerts[24] = {
    Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(1, 0, 0),  Vector3f(0, 1, 0),  Vector3f(1, 0, 0),
    Vector3f(0, 0, 1),  Vector3f(0, 1, 0),  Vector3f(0, 0, 1),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
    Vector3f(-1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(1, 0, 0),  Vector3f(0, 0, -1),
    Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(1, 0, 0),  Vector3f(0, -1, 0), Vector3f(-1, 0, 0),
    Vector3f(0, 0, 1),  Vector3f(0, -1, 0), Vector3f(0, 0, -1), Vector3f(-1, 0, 0),
};

void SkyboxGenerator::RefineTowardsHorizon(const dynamic_array<SkyboxSphereVertex>& in, float threshold,
                                           dynamic_array<SkyboxSphereVertex>& out)
{
    out.reserve(in.size() * 4);
    for (size_t i = 0; i + 2 < in.size(); i += 3)
    {
        const Vector3f& a = in[i].position;
        const Vector3f& b = in[i + 1].position;
        const Vector3f& c = in[i + 2].position;
        // The corner farthest from the horizon decides, above or below. With a threshold of 0.5,
        // heights 0.1, 0.3 and 0.6 are copied, while 0.1, 0.2 and 0.5 are split, since equality
        // does not count as higher.
        const float highest = std::max(std::fabs(a.y), std::max(std::fabs(b.y), std::fabs(c.y)));
        if (highest > threshold)
        {
            Emit(out, a, b, c);
            continue;
        }
        const float dAB = std::fabs(b.y - a.y);
        const float dBC = std::fabs(b.y - c.y);
        const float dCA = std::fabs(c.y - a.y);
        // P-Q is the edge whose ends differ least in height, R the apex; ties go to the later choices.
        Vector3f p, q, r;
        // For heights 0, 0 and 0.2 the edge a-b differs by 0 and the others by 0.2, so c is the
        // apex. The three assignments are rotations of a, b, c, which keeps the winding.
        if (dBC > dAB && dCA > dAB)
            p = a, q = b, r = c;
        else if (dCA > dBC && dAB > dBC)
            p = b, q = c, r = a;
        else
            p = c, q = a, r = b;
        // Only the two edges that reach the apex are halved. The flattest edge stays whole, so the
        // extra triangles go into height rather than along the horizon.
        const Vector3f m1 = Midpoint(p, r);
        const Vector3f m2 = Midpoint(q, r);
        Emit(out, r, m1, m2);
        // Below the apex triangle a four-sided piece is left; it is cut along the shorter diagonal
        // to avoid thin triangles.
        if (SqrDistance(m2, p) <= SqrDistance(m1, q))
        {
            Emit(out, m2, m1, p);
            Emit(out, m2, p, q);
        }
        else
        {
            Emit(out, m1, p, q);
            Emit(out, m2, m1, q);
        }
    }
}

void SkyboxGenerator::BuildSphereVertices(dynamic_array<SkyboxSphereVertex>& out)
{
    // Each level reads one array and writes the other.
    dynamic_array<SkyboxSphereVertex> first, second;
    dynamic_array<SkyboxSphereVertex>* current = &first;
    dynamic_array<SkyboxSphereVertex>* next = &second;
    current->reserve(24);
    for (size_t i = 0; i < 24; i += 3)
        Emit(*current, Normalize(octaVerts[i]), Normalize(octaVerts[i + 1]), Normalize(octaVerts[i + 2]));
    // Triangles grow from 8 to 32, 128 and 512, which makes 1536 vertices before the horizon
    // steps.
    for (int level = 0; level < 3; ++level)
    {
        next->clear();
        Subdivide(*current, *next);
        std::swap(current, next);
    }
    // The steps use 0.5 and then 0.25, about 30 and 14.5 degrees from the horizon, so triangles
    // close to it are split twice.
    float threshold = 0.5f;
    for (int step = 0; step < 2; ++step, threshold *= 0.5f)
    {
        next->clear();
        RefineTowardsHorizon(*current, threshold, *next);
        std::swap(current, next);
    }
    // After the last swap current points to the newest list, whichever of the two arrays holds it.
    out = *current;
}

GfxBuffer* SkyboxGenerator::GetSixFaceSkyboxVB()
{
    if (gSixFaceSkyboxVB == nullptr)
    {
        GfxDevice& device = GetGfxDevice();
        gSixFaceSkyboxVB = device.CreateVertexBuffer();
        device.UpdateBuffer(gSixFaceSkyboxVB, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(kSkyboxVB),
                            kSkyboxVB, 0);
    }
    return gSixFaceSkyboxVB;
}

GfxBuffer* SkyboxGenerator::GetCubemapSkyboxVB()
{
    if (gCubemapSkyboxVB == nullptr)
    {
        GfxDevice& device = GetGfxDevice();
        gCubemapSkyboxVB = device.CreateVertexBuffer();
        dynamic_array<SkyboxSphereVertex> vertices;
        BuildSphereVertices(vertices);
        device.UpdateBuffer(gCubemapSkyboxVB, kGfxBufferModeImmutable, kGfxBufferLabelDefault,
                            vertices.size() * sizeof(SkyboxSphereVertex), vertices.data(), 0);
        // Taken from the built list, so the draw count matches the uploaded data.
        gCubemapSkyboxVertexCount = (int32_t)vertices.size();
    }
    return gCubemapSkyboxVB;
}

MeshVertexFormat* SkyboxGenerator::GetSixFaceSkyboxVertexFormat()
{
    if (gSixFaceSkyboxVertexFormat == nullptr)
        gSixFaceSkyboxVertexFormat = GetMeshVertexFormatManager().GetDefault(kSkyboxChannelMask);
    return gSixFaceSkyboxVertexFormat;
}

MeshVertexFormat* SkyboxGenerator::GetCubemapSkyboxVertexFormat()
{
    if (gCubemapSkyboxVertexFormat == nullptr)
    {
        VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
        // The sphere's coordinate is a three-float direction, so the layout is widened to match
        // the 28-byte vertex: 12 + 4 + 12.
        layout.channels[kShaderChannelTexCoord0].dimension = 3;
        VertexChannelsInfo channels = {};
        BuildSingleStreamChannelInfo(kSkyboxChannelMask, layout, channels.channels);
        gCubemapSkyboxVertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(channels);
    }
    return gCubemapSkyboxVertexFormat;
}

int SkyboxGenerator::GetCubemapSkyboxVertexCount()
{
    return gCubemapSkyboxVertexCount;
}

void SkyboxGenerator::ReleaseSkyboxVertexBuffers()
{
    // Without a device there is nothing to delete through, and the pointers stay as they are.
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (gSixFaceSkyboxVB != nullptr)
    {
        device.DeleteBuffer(gSixFaceSkyboxVB);
        gSixFaceSkyboxVB = nullptr;
    }
    if (gCubemapSkyboxVB != nullptr)
    {
        device.DeleteBuffer(gCubemapSkyboxVB);
        gCubemapSkyboxVB = nullptr;
    }
}
