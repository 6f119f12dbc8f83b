#pragma once

// Shaders and meshes that render tests and the sample game share: Lumora text
// whose passes run one GLSL 4.10 core program (both stages) from the shader's
// program blob, and a unit cube, a ground quad and a sphere made in code.

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/Tests/FixtureGeometry.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

namespace FixtureShaders
{
/// A program blob holding code as its one GLSL program.
inline std::vector<uint8_t> GLSLBlob(const char* code)
{
    ShaderTests::BlobWriter program;
    program.Header(6, {}).Code(code).U32(0).U32(0).U32(0).U32(0);
    return ShaderTests::MakeShaderBlob({ program.bytes });
}

/// A program blob holding code (entry 0) and its legacy twin legacyCode (entry 1).
inline std::vector<uint8_t> GLSLBlob(const char* code, const char* legacyCode)
{
    ShaderTests::BlobWriter program, legacy;
    program.Header(6, {}).Code(code).U32(0).U32(0).U32(0).U32(0);
    legacy.Header(1, {}).Code(legacyCode).U32(0).U32(0).U32(0).U32(0);
    return ShaderTests::MakeShaderBlob({ program.bytes, legacy.bytes });
}

/// The text with a sub-program of blob entry 1 beside every sub-program of entry 0:
/// each device loads the one its renderer runs.
inline std::string WithLegacySubPrograms(std::string text)
{
    const std::string core = "SubProgram { GpuProgramIndex 0 }";
    const std::string both = core + " SubProgram { GpuProgramIndex 1 }";
    for (size_t at = text.find(core); at != std::string::npos; at = text.find(core, at + both.size()))
        text.replace(at, core.size(), both);
    return text;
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

/// The vertex-colour shader (kVertexColourGLSL) drawing both faces: ribbons
/// that face the camera wind their triangles both ways.
inline std::string VertexColourShaderText(const std::string& name)
{
    return "Shader \"" + name + "\" {\nSubShader { Tags { \"Queue\"=\"Geometry\" }\n"
           "Pass { Cull Off Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
           "Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n}\n}\n";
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
    const Geometry g = CubeGeometry();
    FillMesh(mesh, g.positions, g.normals, g.indices);
}

/// A square in the xz plane, size units wide, facing up.
inline void FillGround(Mesh& mesh, float size)
{
    const Geometry g = GroundGeometry(size);
    FillMesh(mesh, g.positions, g.normals, g.indices);
}

/// A sphere of radius 0.5 from rings and segments, wound to show its outside.
inline void FillSphere(Mesh& mesh, int rings = 12, int segments = 24)
{
    const Geometry g = SphereGeometry(rings, segments);
    FillMesh(mesh, g.positions, g.normals, g.indices);
}
}
