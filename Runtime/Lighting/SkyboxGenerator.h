#pragma once

// The two vertex buffers the skybox renderer draws: six quads of a cube, one per
// pass of a six-sided skybox, and a unit sphere (an octahedron subdivided and
// refined towards the horizon) whose texture coordinate is the direction.
// Both are built on first request and live in the graphics device until released.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class GfxBuffer;
class MeshVertexFormat;

/// One vertex of the six-face buffer (24 bytes).
struct SkyboxFaceVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float uv[2];
};

/// One vertex of the sphere buffer (28 bytes): the texture coordinate is the position.
struct SkyboxSphereVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector3f uv;
};

class SkyboxGenerator
{
public:
    enum
    {
        kSixFaceVertexCount = 36,
        kSphereVertexCount = 5040
    };

    /// The 36 vertices of the six faces: A, B, C, A, C, D of each face in turn.
    static const SkyboxFaceVertex kSkyboxVB[kSixFaceVertexCount];
    /// The eight octahedron triangles, three corners each.
    static const Vector3f octaVerts[24];

    /// The six-face buffer, created and filled on the first call.
    static GfxBuffer* GetSixFaceSkyboxVB();
    /// Position, colour and two texture coordinates in one stream (made on first request).
    static MeshVertexFormat* GetSixFaceSkyboxVertexFormat();
    /// The sphere buffer, built on the first call.
    static GfxBuffer* GetCubemapSkyboxVB();
    /// The sphere's vertex count: 0 before the first build.
    static int GetCubemapSkyboxVertexCount();
    /// Position, colour and a three-component texture coordinate in one stream.
    static MeshVertexFormat* GetCubemapSkyboxVertexFormat();
    /// With a graphics device, deletes the buffers (the next request builds them again).
    static void ReleaseSkyboxVertexBuffers();

    /// The sphere's vertices as uploaded (built on the CPU only).
    static void BuildSphereVertices(dynamic_array<SkyboxSphereVertex>& out);
    /// One horizon refinement step over a triangle list: triangles with a corner
    /// higher than threshold (|y|) are copied, the others split in three.
    static void RefineTowardsHorizon(const dynamic_array<SkyboxSphereVertex>& in, float threshold,
                                     dynamic_array<SkyboxSphereVertex>& out);
};
