#pragma once

// Shaders and meshes that render tests and the sample game share: Lumora text
// whose passes run one GLSL 4.10 core program (both stages) from the shader's
// program blob, and a unit cube, a ground quad and a sphere made in code.

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

namespace FixtureShaders
{
/// Draws in _Color.
inline const char* const kUnlitGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nout vec4 color;\nvoid main() { color = _Color; }\n#endif\n";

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

/// A program blob holding code as its one GLSL program.
inline std::vector<uint8_t> GLSLBlob(const char* code)
{
    ShaderTests::BlobWriter program;
    program.Header(6, {}).Code(code).U32(0).U32(0).U32(0).U32(0);
    return ShaderTests::MakeShaderBlob({ program.bytes });
}

/// A one-pass shader with a _Color property whose vertex and fragment programs are blob entry 0.
inline std::string ShaderText(const std::string& name, const std::string& tags, const std::string& passTags)
{
    return "Shader \"" + name + "\" {\nProperties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\nSubShader { Tags { " +
           tags + " }\nPass { Tags { " + passTags + " } Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
           "Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n}\n}\n";
}

inline std::string UnlitShaderText(const std::string& name)
{
    return ShaderText(name, "\"Queue\"=\"Geometry\"", "");
}

inline std::string DiffuseShaderText(const std::string& name)
{
    return ShaderText(name, "\"Queue\"=\"Geometry\"", "\"LightMode\"=\"ForwardBase\"");
}

/// Fills mesh with one triangle sub-mesh; false when the mesh refuses the indices.
inline bool FillMesh(Mesh& mesh, const std::vector<Vector3f>& positions, const std::vector<Vector3f>& normals,
                     const std::vector<uint32_t>& indices)
{
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetNormals(normals.data(), normals.size());
    mesh.SetSubMeshCount(1);
    const bool indexed = mesh.SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
    mesh.RecalculateBounds();
    return indexed;
}

/// A unit cube: 24 vertices with face normals, 12 triangles wound to show their outsides.
inline void FillCube(Mesh& mesh)
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint32_t> indices;
    const Vector3f axes[3] = { Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1) };
    for (int axis = 0; axis < 3; ++axis)
    {
        for (float sign : { -1.0f, 1.0f })
        {
            const Vector3f n = axes[axis] * sign;
            const Vector3f u = axes[(axis + 1) % 3] * 0.5f;
            const Vector3f v = axes[(axis + 2) % 3] * 0.5f;
            const Vector3f c = n * 0.5f;
            const uint32_t base = (uint32_t)positions.size();
            for (const Vector3f& p : { c - u - v, c + u - v, c + u + v, c - u + v })
            {
                positions.push_back(p);
                normals.push_back(n);
            }
            static const uint32_t kNegative[6] = { 0u, 2u, 1u, 0u, 3u, 2u };
            static const uint32_t kPositive[6] = { 0u, 1u, 2u, 0u, 2u, 3u };
            for (uint32_t i : sign < 0.0f ? kNegative : kPositive)
                indices.push_back(base + i);
        }
    }
    FillMesh(mesh, positions, normals, indices);
}

/// A square in the xz plane, size units wide, facing up.
inline void FillGround(Mesh& mesh, float size)
{
    const float h = size * 0.5f;
    const std::vector<Vector3f> positions = { Vector3f(-h, 0, -h), Vector3f(h, 0, -h), Vector3f(h, 0, h), Vector3f(-h, 0, h) };
    const std::vector<Vector3f> normals(4, Vector3f(0, 1, 0));
    FillMesh(mesh, positions, normals, { 0, 2, 1, 0, 3, 2 });
}

/// A sphere of radius 0.5 from rings and segments, wound to show its outside.
inline void FillSphere(Mesh& mesh, int rings = 12, int segments = 24)
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint32_t> indices;
    const float pi = 3.14159265f;
    for (int r = 0; r <= rings; ++r)
    {
        const float theta = pi * (float)r / (float)rings;
        for (int s = 0; s <= segments; ++s)
        {
            const float phi = 2.0f * pi * (float)s / (float)segments;
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            normals.push_back(n);
            positions.push_back(n * 0.5f);
        }
    }
    for (int r = 0; r < rings; ++r)
    {
        for (int s = 0; s < segments; ++s)
        {
            const uint32_t a = (uint32_t)(r * (segments + 1) + s), b = a + (uint32_t)segments + 1;
            for (uint32_t i : { a, a + 1, b, a + 1, b + 1, b })
                indices.push_back(i);
        }
    }
    FillMesh(mesh, positions, normals, indices);
}
}
