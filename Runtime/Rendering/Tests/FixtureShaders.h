#pragma once

// Shaders and meshes that render tests and the sample game share: Lumora text
// whose passes run one GLSL 4.10 core program (both stages) from the shader's
// program blob, and a unit cube, a ground quad and a sphere made in code.

#include <cmath>
#include <initializer_list>
#include <regex>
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

/// The GLSL 1.20 twin of a GLSL 4.10 fixture program for the compatibility-profile
/// device: the vertex inputs become the fixed attributes (gl_Vertex, gl_Normal,
/// gl_Color, gl_MultiTexCoordN, cut or widened to the declared size), the engine's
/// MVP, model-view and projection matrices become the fixed ones, in/out become varyings, the
/// fragment output becomes gl_FragColor and texture()/textureLod() the 2D or cube
/// lookup of its sampler. Other uniforms stay as they are.
inline std::string LegacyTwin(const std::string& code)
{
    const std::string fragmentMark = "#ifdef FRAGMENT";
    const size_t split = code.find(fragmentMark);
    std::string vertex = code.substr(0, split);
    std::string fragment = split == std::string::npos ? std::string() : code.substr(split);
    vertex = std::regex_replace(vertex, std::regex("#version 410"), "#version 120");
    std::string both[2] = {vertex, fragment};
    const char* const kFixedMatrices[][2] = {{"glstate_matrix_mvp", "gl_ModelViewProjectionMatrix"},
                                             {"glstate_matrix_modelview0", "gl_ModelViewMatrix"},
                                             {"glstate_matrix_projection", "gl_ProjectionMatrix"}};
    for (std::string& part : both)
        for (const auto& matrix : kFixedMatrices)
        {
            part = std::regex_replace(part, std::regex(std::string("uniform mat4 ") + matrix[0] + ";\n"), "");
            part = std::regex_replace(part, std::regex(std::string("\\b") + matrix[0] + "\\b"), matrix[1]);
        }
    vertex = both[0];
    fragment = both[1];

    // Vertex inputs: each declared one replaced by its fixed attribute.
    struct FixedInput
    {
        const char* name;
        const char* builtin;
        int size;
    };
    const FixedInput inputs[] = {{"in_POSITION0", "gl_Vertex", 4},         {"in_NORMAL0", "gl_Normal", 3},
                                 {"in_COLOR0", "gl_Color", 4},             {"in_TEXCOORD0", "gl_MultiTexCoord0", 4},
                                 {"in_TEXCOORD1", "gl_MultiTexCoord1", 4}, {"in_TEXCOORD2", "gl_MultiTexCoord2", 4},
                                 {"in_TEXCOORD3", "gl_MultiTexCoord3", 4}};
    for (const FixedInput& input : inputs)
    {
        const std::regex declaration(std::string("in (float|vec([234])) ") + input.name + ";\n");
        std::smatch found;
        if (!std::regex_search(vertex, found, declaration))
            continue;
        const int declared = found[2].matched ? std::stoi(found[2].str()) : 1;
        std::string replacement = input.builtin;
        static const char* const kSwizzles[] = {"", ".x", ".xy", ".xyz"};
        if (declared < input.size)
            replacement += kSwizzles[declared];
        else if (declared > input.size)
            replacement = "vec4(" + replacement + ", 0.0)";
        vertex = std::regex_replace(vertex, declaration, "");
        vertex = std::regex_replace(vertex, std::regex(std::string("\\b") + input.name + "\\b"), replacement);
    }
    vertex = std::regex_replace(vertex, std::regex("(^|\n)out "), "$1varying ");
    fragment = std::regex_replace(fragment, std::regex("(^|\n)in "), "$1varying ");

    // The fragment output.
    std::smatch output;
    const std::regex outputDeclaration("out vec4 (\\w+);\n");
    if (std::regex_search(fragment, output, outputDeclaration))
    {
        const std::string name = output[1].str();
        fragment = std::regex_replace(fragment, outputDeclaration, "");
        fragment = std::regex_replace(fragment, std::regex("\\b" + name + "\\b"), "gl_FragColor");
    }
    // Lookups by the kind of their sampler.
    std::string parts[2] = {vertex, fragment};
    for (std::string& part : parts)
    {
        std::smatch cube;
        std::string rest = part;
        const std::regex cubeSampler("uniform samplerCube (\\w+);");
        while (std::regex_search(rest, cube, cubeSampler))
        {
            for (const char* lookup : {"texture", "textureLod"})
                part = std::regex_replace(part, std::regex(std::string("\\b") + lookup + "\\(\\s*" + cube[1].str() + "\\b"),
                                          std::string(lookup).replace(0, 7, "textureCube") + "(" + cube[1].str());
            rest = cube.suffix().str();
        }
        part = std::regex_replace(part, std::regex("\\btexture\\("), "texture2D(");
        part = std::regex_replace(part, std::regex("\\btextureLod\\("), "texture2DLod(");
    }
    // Lookups at a level in the fragment stage need the texture-LOD extension.
    if (parts[1].find("Lod(") != std::string::npos)
        parts[0] = std::regex_replace(parts[0], std::regex("#version 120\n"),
                                      "#version 120\n#extension GL_ARB_shader_texture_lod : enable\n");
    return parts[0] + parts[1];
}

/// A program blob holding code (entry 0) and its legacy twin (entry 1).
inline std::vector<uint8_t> GLSLBlobWithLegacyTwin(const std::string& code)
{
    return GLSLBlob(code.c_str(), LegacyTwin(code).c_str());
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
