#pragma once

// The GLSL programs and meshes of the render tests' fixture scene as plain
// data, for code that draws them without the engine (the hand-written GL loop
// the sample's frame benchmark compares against) as well as for the shader and
// mesh fixtures built from them.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Runtime/Math/Vector3.h"

namespace FixtureShaders
{
/// Draws in _Color.
inline const char* const kUnlitGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nout vec4 color;\nvoid main() { color = _Color; }\n#endif\n";

/// Draws in the vertex colour (opaque).
inline const char* const kVertexColourGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec4 in_COLOR0;\nuniform mat4 glstate_matrix_mvp;\nout vec4 vertexColour;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; vertexColour = in_COLOR0; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nin vec4 vertexColour;\nout vec4 color;\nvoid main() { color = vec4(vertexColour.rgb, 1.0); }\n"
    "#endif\n";

/// _Color lit by the main directional light: colour x light colour x N.L.
inline const char* const kDiffuseGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nuniform mat4 glstate_matrix_mvp;\n"
    "uniform mat4 _Object2World;\nout vec3 worldNormal;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; worldNormal = mat3(_Object2World) * in_NORMAL0; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nuniform vec4 _LightColor0;\nuniform vec4 _WorldSpaceLightPos0;\n"
    "in vec3 worldNormal;\nout vec4 color;\n"
    "void main() { float d = max(0.0, dot(normalize(worldNormal), _WorldSpaceLightPos0.xyz));\n"
    "  color = vec4(_Color.rgb * _LightColor0.rgb * d, 1.0); }\n#endif\n";

// Legacy GLSL 1.20 twins (program type 1, for the compatibility-profile
// device): the same colours from the fixed vertex attributes, placed by the
// fixed-function matrices the device keeps in step, with the engine's world
// matrix read as a uniform.
inline const char* const kUnlitLegacyGLSL =
    "#version 120\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nvoid main() { gl_FragColor = _Color; }\n#endif\n";

inline const char* const kDiffuseLegacyGLSL =
    "#version 120\n"
    "#ifdef VERTEX\nuniform mat4 _Object2World;\nvarying vec3 worldNormal;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; worldNormal = mat3(_Object2World) * gl_Normal; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nuniform vec4 _LightColor0;\nuniform vec4 _WorldSpaceLightPos0;\n"
    "varying vec3 worldNormal;\n"
    "void main() { float d = max(0.0, dot(normalize(worldNormal), _WorldSpaceLightPos0.xyz));\n"
    "  gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * d, 1.0); }\n#endif\n";

/// Vertex positions and normals with a triangle list.
struct Geometry
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<uint32_t> indices;
};

/// A unit cube: 24 vertices with face normals, 12 triangles wound to show their outsides.
inline Geometry CubeGeometry()
{
    Geometry g;
    const Vector3f axes[3] = { Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1) };
    for (int axis = 0; axis < 3; ++axis)
    {
        for (float sign : { -1.0f, 1.0f })
        {
            const Vector3f n = axes[axis] * sign;
            const Vector3f u = axes[(axis + 1) % 3] * 0.5f;
            const Vector3f v = axes[(axis + 2) % 3] * 0.5f;
            const Vector3f c = n * 0.5f;
            const uint32_t base = (uint32_t)g.positions.size();
            for (const Vector3f& p : { c - u - v, c + u - v, c + u + v, c - u + v })
            {
                g.positions.push_back(p);
                g.normals.push_back(n);
            }
            static const uint32_t kNegative[6] = { 0u, 2u, 1u, 0u, 3u, 2u };
            static const uint32_t kPositive[6] = { 0u, 1u, 2u, 0u, 2u, 3u };
            for (uint32_t i : sign < 0.0f ? kNegative : kPositive)
                g.indices.push_back(base + i);
        }
    }
    return g;
}

/// A square in the xz plane, size units wide, facing up.
inline Geometry GroundGeometry(float size)
{
    const float h = size * 0.5f;
    Geometry g;
    g.positions = { Vector3f(-h, 0, -h), Vector3f(h, 0, -h), Vector3f(h, 0, h), Vector3f(-h, 0, h) };
    g.normals.assign(4, Vector3f(0, 1, 0));
    g.indices = { 0, 2, 1, 0, 3, 2 };
    return g;
}

/// A sphere of radius 0.5 from rings and segments, wound to show its outside.
inline Geometry SphereGeometry(int rings = 12, int segments = 24)
{
    Geometry g;
    const float pi = 3.14159265f;
    for (int r = 0; r <= rings; ++r)
    {
        const float theta = pi * (float)r / (float)rings;
        for (int s = 0; s <= segments; ++s)
        {
            const float phi = 2.0f * pi * (float)s / (float)segments;
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            g.normals.push_back(n);
            g.positions.push_back(n * 0.5f);
        }
    }
    for (int r = 0; r < rings; ++r)
    {
        for (int s = 0; s < segments; ++s)
        {
            const uint32_t a = (uint32_t)(r * (segments + 1) + s), b = a + (uint32_t)segments + 1;
            for (uint32_t i : { a, a + 1, b, a + 1, b + 1, b })
                g.indices.push_back(i);
        }
    }
    return g;
}
}
