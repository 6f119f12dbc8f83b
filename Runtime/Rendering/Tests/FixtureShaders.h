#pragma once

// Shaders and meshes that render tests and the sample game share: Lumora text
// whose passes run one GLSL 4.10 core program (both stages) from the shader's
// program blob, and a unit cube, a ground quad and a sphere made in code.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <regex>
#include <string>
#include <utility>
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

/// The text with, beside every sub-program of blob entry i for which twinOf[i] is not
/// negative, one of entry twinOf[i] with the same keywords: each device loads the
/// one its renderer runs.
inline std::string WithLegacySubPrograms(const std::string& text, const std::vector<int>& twinOf)
{
    const std::regex subProgram("SubProgram \\{ (Keywords \\{[^}]*\\} )?GpuProgramIndex (\\d+) \\}");
    std::string result;
    std::smatch found;
    std::string::const_iterator from = text.begin();
    while (std::regex_search(from, text.end(), found, subProgram))
    {
        result.append(from, found[0].second);
        const size_t index = std::stoul(found[2].str());
        if (index < twinOf.size() && twinOf[index] >= 0)
            result += " SubProgram { " + found[1].str() + "GpuProgramIndex " + std::to_string(twinOf[index]) + " }";
        from = found[0].second;
    }
    result.append(from, text.end());
    return result;
}

/// The text with a sub-program of blob entry 1 beside every sub-program of entry 0.
inline std::string WithLegacySubPrograms(const std::string& text)
{
    return WithLegacySubPrograms(text, {1});
}

/// code with every call of callee on sampler (callee(sampler, ...)) renamed to
/// replacement and followed by suffix.
inline std::string RenameLegacyLookups(const std::string& code, const std::string& callee, const std::string& sampler,
                                       const std::string& replacement, const std::string& suffix)
{
    const std::regex call("\\b" + callee + "\\(\\s*" + sampler + "\\b");
    std::string result;
    std::smatch found;
    std::string::const_iterator from = code.begin();
    while (std::regex_search(from, code.end(), found, call))
    {
        result.append(from, found[0].first);
        // The call's closing parenthesis.
        std::string::const_iterator end = found[0].first + (std::ptrdiff_t)callee.size() + 1;
        for (int depth = 1; end != code.end() && depth > 0; ++end)
            depth += *end == '(' ? 1 : *end == ')' ? -1 : 0;
        result += replacement;
        result.append(found[0].first + (std::ptrdiff_t)callee.size(), end);
        result += suffix;
        from = end;
    }
    result.append(from, code.end());
    return result;
}

/// The GLSL 1.20 twin of a GLSL 4.10 fixture program for the compatibility-profile
/// device: the vertex inputs become the fixed attributes (gl_Vertex, gl_Normal,
/// gl_Color, gl_MultiTexCoordN, cut or widened to the declared size), the engine's
/// MVP, model-view and projection matrices become the fixed ones, in/out become varyings, the
/// fragment outputs become gl_FragColor or the gl_FragData targets, texture()/textureLod()
/// the 2D, cube or depth-comparison lookup of its sampler and textureSize() its sized
/// form. Other uniforms and the defines of keyword variants stay as they are.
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

    // The fragment outputs: one at target 0 is gl_FragColor; several (placed by their
    // location, else in their order) are the gl_FragData entries of their targets.
    const std::regex outputDeclaration("(layout\\(location = (\\d+)\\) )?out vec4 (\\w+);\n");
    std::vector<std::pair<std::string, int> > outputs;
    int nextTarget = 0;
    for (std::sregex_iterator it(fragment.begin(), fragment.end(), outputDeclaration), end; it != end; ++it)
    {
        const int target = (*it)[2].matched ? std::stoi((*it)[2].str()) : nextTarget;
        outputs.emplace_back((*it)[3].str(), target);
        nextTarget = target + 1;
    }
    fragment = std::regex_replace(fragment, outputDeclaration, "");
    for (const auto& output : outputs)
    {
        const bool single = outputs.size() == 1 && output.second == 0;
        const std::string target = single ? "gl_FragColor" : "gl_FragData[" + std::to_string(output.second) + "]";
        fragment = std::regex_replace(fragment, std::regex("\\b" + output.first + "\\b"), target);
    }
    // Lookups by the kind of their sampler: depth comparisons answer in the first
    // component, sizes come from the GPU shader 4 extension; it has none for depth
    // comparisons, whose size at level 0 is their texture's texel-size vector.
    std::string parts[2] = {vertex, fragment};
    bool sizes = false;
    for (std::string& part : parts)
    {
        std::smatch shadow;
        for (std::string rest = part; std::regex_search(rest, shadow, std::regex("uniform sampler2DShadow (\\w+);"));
             rest = shadow.suffix().str())
        {
            const std::string sampler = shadow[1].str();
            part = RenameLegacyLookups(part, "texture", sampler, "shadow2D", ".r");
            const std::regex baseSize("\\btextureSize\\(\\s*" + sampler + "\\s*,\\s*0\\s*\\)");
            if (!std::regex_search(part, baseSize))
                continue;
            part = std::regex_replace(part, baseSize, "ivec2(" + sampler + "_TexelSize.zw)");
            part = std::regex_replace(part, std::regex("uniform sampler2DShadow " + sampler + ";"),
                                      "$&\nuniform vec4 " + sampler + "_TexelSize;");
        }
        std::smatch cube;
        std::string rest = part;
        const std::regex cubeSampler("uniform samplerCube (\\w+);");
        while (std::regex_search(rest, cube, cubeSampler))
        {
            for (const char* lookup : {"texture", "textureLod"})
                part = std::regex_replace(part, std::regex(std::string("\\b") + lookup + "\\(\\s*" + cube[1].str() + "\\b"),
                                          std::string(lookup).replace(0, 7, "textureCube") + "(" + cube[1].str());
            part = RenameLegacyLookups(part, "textureSize", cube[1].str(), "textureSizeCube", "");
            rest = cube.suffix().str();
        }
        part = std::regex_replace(part, std::regex("\\btexture\\("), "texture2D(");
        part = std::regex_replace(part, std::regex("\\btextureLod\\("), "texture2DLod(");
        part = std::regex_replace(part, std::regex("\\btextureSize\\("), "textureSize2D(");
        sizes = sizes || part.find("textureSize") != std::string::npos;
    }
    // Lookups at a level in the fragment stage need the texture-LOD extension.
    if (parts[1].find("Lod(") != std::string::npos)
        parts[0] = std::regex_replace(parts[0], std::regex("#version 120\n"),
                                      "#version 120\n#extension GL_ARB_shader_texture_lod : enable\n");
    if (sizes)
        parts[0] = std::regex_replace(parts[0], std::regex("#version 120\n"),
                                      "#version 120\n#extension GL_EXT_gpu_shader4 : enable\n");
    return parts[0] + parts[1];
}

/// A program blob holding code (entry 0) and its legacy twin (entry 1).
inline std::vector<uint8_t> GLSLBlobWithLegacyTwin(const std::string& code)
{
    return GLSLBlob(code.c_str(), LegacyTwin(code).c_str());
}

/// A blob entry as BlobWriter writes it (header, keywords, code, four empty
/// counts) for a GLSL 4.10 program: the entry of its legacy twin, with the same
/// keywords; its code is legacyCode when given, else the one LegacyTwin makes.
/// Empty for any other entry.
inline std::vector<uint8_t> LegacyTwinEntry(const std::vector<uint8_t>& entry, const std::string& legacyCode = std::string())
{
    size_t at = 0;
    bool complete = true;
    const auto word = [&]() {
        uint32_t value = 0;
        if (at > entry.size() || entry.size() - at < 4)
            complete = false;
        else
            std::memcpy(&value, entry.data() + at, 4);
        at += 4;
        return value;
    };
    const auto text = [&](bool padded) {
        const uint32_t size = word();
        if (!complete || size > entry.size() - at)
        {
            complete = false;
            return std::string();
        }
        std::string value(entry.begin() + (std::ptrdiff_t)at, entry.begin() + (std::ptrdiff_t)(at + size));
        at += padded ? (size + 3) / 4 * 4 : size;
        return value;
    };
    word(); // the magic
    const uint32_t type = word();
    for (int reserved = 0; reserved < 3; ++reserved)
        word();
    std::vector<std::string> keywords(complete ? word() : 0);
    if (!complete || keywords.size() > entry.size() / 4)
        return {};
    for (std::string& keyword : keywords)
        keyword = text(true);
    const std::string code = text(true);
    for (int i = 0; i < 4; ++i)
        if (word() != 0)
            complete = false;
    if (!complete || type != 6 || at != entry.size() || code.compare(0, 12, "#version 410") != 0)
        return {};
    ShaderTests::BlobWriter legacy;
    legacy.Header(1, keywords).Code(legacyCode.empty() ? LegacyTwin(code) : legacyCode).U32(0).U32(0).U32(0).U32(0);
    return legacy.bytes;
}

/// A shader's text and program blob with a legacy twin beside every GLSL 4.10
/// program of programs (legacyCode[i], when given and not empty, is the code of
/// program i's twin): the twins follow the programs in the blob, and each
/// sub-program of a twinned program gains one of its twin.
struct ShaderWithLegacyTwins
{
    std::string text;
    std::vector<uint8_t> blob;
};

inline ShaderWithLegacyTwins WithLegacyTwins(const std::string& text, const std::vector<std::vector<uint8_t> >& programs,
                                             const std::vector<std::string>& legacyCode = {})
{
    std::vector<std::vector<uint8_t> > entries = programs;
    std::vector<int> twinOf(programs.size(), -1);
    for (size_t i = 0; i < programs.size(); ++i)
    {
        std::vector<uint8_t> twin = LegacyTwinEntry(programs[i], i < legacyCode.size() ? legacyCode[i] : std::string());
        if (twin.empty())
            continue;
        twinOf[i] = (int)entries.size();
        entries.push_back(std::move(twin));
    }
    return {WithLegacySubPrograms(text, twinOf), ShaderTests::MakeShaderBlob(entries)};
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
