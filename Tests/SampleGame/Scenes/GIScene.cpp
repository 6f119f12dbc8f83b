// "GI": realtime global illumination from an emissive panel.
//
// A room corner without lights and with black ambient light: a back wall
// (x -2..2, y 0..2.5 at z 2, facing -z) and a floor (x -2..2, z -1..2 at y 0),
// both grey, and on the floor in front of the wall a small panel (x -0.5..0.5,
// z 1.4..1.9 at y 0.01, facing up) that emits red and nothing else. The three
// quads are one GI system whose precomputed data (clusters, transfers, the
// output and albedo maps, the chart mask) is written beside the scene by the
// GI data writer into "GI/level<N>/" of the data folder, the folder the
// runtime looks in for build scene N (the build settings' path of a build
// scene is its file name, "level<N>"). Their shader "Sample/GI" shows
// _Color times the realtime lightmap plus _EmissionColor, and has the meta
// pass that gives the solver their albedo and emission. Four light probes
// around (0, 0.5, 1.3), one tetrahedron, form the scene's probe set.
//
// The wall above the panel glows in the panel's colour; its far corner stays
// dark. The script (Scripts/GI/GIProbe.cs) turns the panel green through the
// meta pass, then blue through the emission override, and logs the probe
// lighting in front of the panel; for one picture it shows the GI debug
// overlay (its shaders are among the game's always-included ones).
// check_gi.py holds the same numbers.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Enlighten/Tests/GIDataWriter.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
using Enlighten::TestData::Quad;
using Enlighten::TestData::TexelRect;
using Enlighten::TestData::Vec3;

const ColorRGBAf kGIGrey(0.8f, 0.8f, 0.8f, 1.0f);
const ColorRGBAf kGIPanelEmission(3.0f, 0.0f, 0.0f, 1.0f);
// The system fills its one atlas; the albedo map is a quarter of its size.
const int kGIAtlasSize = 64;
const int kGIAlbedoSize = 16;
// A material flag: the emission reaches realtime GI.
const uint32_t kGIRealtimeEmissive = 1;

struct GISurface
{
    const char* name;
    Vec3 corner;  // lightmap UV (0, 0)
    Vec3 alongU;  // corner to UV (1, 0)
    Vec3 alongV;  // corner to UV (0, 1)
    int gridX, gridY;
    TexelRect output;
    TexelRect albedo;
};

// Corner, then the edges along the grid's x and y; each normal is U x V.
const GISurface kGISurfaces[3] = {
    {"GI Wall", {2.0f, 0.0f, 2.0f}, {-4.0f, 0.0f, 0.0f}, {0.0f, 2.5f, 0.0f}, 8, 5, {0, 0, 32, 20}, {0, 0, 8, 5}},
    {"GI Floor", {-2.0f, 0.0f, 2.0f}, {4.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -3.0f}, 8, 6, {0, 24, 32, 24}, {0, 6, 8, 6}},
    {"GI Panel", {-0.5f, 0.01f, 1.9f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.5f}, 2, 1, {40, 0, 8, 4}, {10, 0, 2, 1}},
};
const int kGIPanel = 2;

// The probes: one tetrahedron, the corner and its three edges of 0.9.
const Vector3f kGIProbeCorner(-0.25f, 0.25f, 1.05f);
const float kGIProbeEdge = 0.9f;

Vec3 GIAdd(const Vec3& a, const Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector3f GIVector(const Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Geo::GeoGuid GIGuid(uint64_t a)
{
    Geo::GeoGuid guid;
    guid.A = a;
    guid.B = 0x5343454e45474931ull;
    return guid;
}

Hash128 GIHash(const Geo::GeoGuid& guid)
{
    Hash128 hash;
    static_assert(sizeof(guid) == sizeof(hash.hashData.bytes), "a GUID is a 128-bit hash");
    memcpy(hash.hashData.bytes, &guid, sizeof(guid));
    return hash;
}

Vector4f GIRectST(const TexelRect& rect)
{
    const float size = (float)kGIAtlasSize;
    return Vector4f(rect.width / size, rect.height / size, rect.x / size, rect.y / size);
}

std::vector<uint8_t> GIProgram(const char* code)
{
    ShaderTests::BlobWriter program;
    program.Header(6, {}).Code(code).U32(0).U32(0).U32(0).U32(0);
    return program.bytes;
}

// The forward pass: _Color times the realtime lightmap (RGBM of range 5, as
// the solver writes it) plus the emission. The mesh's first UVs are its
// realtime lightmap UVs. The light is filtered after decoding: the four
// texels of the first level around the point are decoded and blended
// bilinearly (wrapping at the lightmap's edges, as the texture repeats), as
// the legacy device, which decodes RGBM lightmaps when
// it uploads them, filters them; filtering the encoded texels would darken
// the light where it falls off (at the lit patch's edge by up to 100 levels).
// That device keeps the decoded light in 8 bits at half range: each texel's
// light is held at 2 here too, so that the two devices blend the same light.
#define GI_FORWARD_VERTEX                                                                                            \
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec2 in_TEXCOORD0;\nuniform mat4 glstate_matrix_mvp;\n"                \
    "uniform vec4 orvel_DynamicLightmapST;\nout vec2 lightmapUV;\n"                                                 \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0;\n"                                               \
    "  lightmapUV = in_TEXCOORD0 * orvel_DynamicLightmapST.xy + orvel_DynamicLightmapST.zw; }\n#endif\n"             \
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nuniform vec4 _EmissionColor;\nuniform sampler2D orvel_DynamicLightmap;\n" \
    "in vec2 lightmapUV;\nout vec4 color;\n"
const char* const kGIForwardGLSL =
    "#version 410\n" GI_FORWARD_VERTEX
    "vec3 Light(ivec2 at, ivec2 size) {\n"
    "  vec4 t = texelFetch(orvel_DynamicLightmap, (at % size + size) % size, 0);\n"
    "  return min(5.0 * t.a * t.rgb, vec3(2.0)); }\n"
    "void main() { ivec2 size = textureSize(orvel_DynamicLightmap, 0);\n"
    "  vec2 p = lightmapUV * vec2(size) - 0.5;\n  ivec2 i = ivec2(floor(p));\n  vec2 f = p - floor(p);\n"
    "  vec3 light = mix(mix(Light(i, size), Light(i + ivec2(1, 0), size), f.x),\n"
    "                   mix(Light(i + ivec2(0, 1), size), Light(i + ivec2(1, 1), size), f.x), f.y);\n"
    "  color = vec4(_Color.rgb * light + _EmissionColor.rgb, 1.0); }\n#endif\n";

/// The forward pass on the legacy device, which decodes RGBM textures on the
/// CPU at upload into half their range (opaque): twice the filtered texel of
/// the first level is the light.
std::string GIForwardLegacyGLSL()
{
    return FixtureShaders::LegacyTwin("#version 410\n" GI_FORWARD_VERTEX
                                      "void main() { vec3 light = 2.0 * textureLod(orvel_DynamicLightmap, lightmapUV, 0.0).rgb;\n"
                                      "  color = vec4(_Color.rgb * light + _EmissionColor.rgb, 1.0); }\n#endif\n");
}
#undef GI_FORWARD_VERTEX

// The meta pass: the surface at its lightmap UVs (the realtime ones when the
// vertex control asks for them) in the albedo target's unit square; albedo
// as is, or the emission as RGBM of range 97.
const char* const kGIMetaGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec2 in_TEXCOORD0;\nuniform mat4 glstate_matrix_mvp;\n"
    "uniform vec4 orvel_MetaVertexControl;\nuniform vec4 orvel_LightmapST;\nuniform vec4 orvel_DynamicLightmapST;\n"
    "void main() { vec4 st = orvel_MetaVertexControl.y > 0.5 ? orvel_DynamicLightmapST : orvel_LightmapST;\n"
    "  gl_Position = glstate_matrix_mvp * vec4(in_TEXCOORD0 * st.xy + st.zw, 0.0, 1.0); }\n#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nuniform vec4 _EmissionColor;\nuniform vec4 orvel_MetaFragmentControl;\n"
    "out vec4 color;\n"
    "void main() {\n"
    "  if (orvel_MetaFragmentControl.x > 0.5) { color = vec4(_Color.rgb, 1.0); return; }\n"
    "  vec3 e = max(_EmissionColor.rgb, vec3(0.0)) / 97.0;\n"
    "  float m = ceil(clamp(max(max(e.r, e.g), max(e.b, 1e-6)), 0.0, 1.0) * 255.0) / 255.0;\n"
    "  color = vec4(clamp(e / m, 0.0, 1.0), m); }\n#endif\n";

std::string GIShaderText()
{
    const char* const forward = "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
                                "Program \"fp\" { SubProgram { GpuProgramIndex 0 } }";
    const char* const meta = "Program \"vp\" { SubProgram { GpuProgramIndex 1 } } "
                             "Program \"fp\" { SubProgram { GpuProgramIndex 1 } }";
    return std::string("Shader \"Sample/GI\" {\nProperties { _Color (\"Color\", Color) = (1, 1, 1, 1) "
                       "_EmissionColor (\"Emission\", Color) = (0, 0, 0, 0) }\n"
                       "SubShader { Tags { \"Queue\"=\"Geometry\" }\n"
                       "Pass { Tags { \"LightMode\"=\"ForwardBase\" } Cull Off ") +
           forward + " }\nPass { Tags { \"LightMode\"=\"Meta\" } Cull Off ZTest Always ZWrite Off " + meta +
           " }\n}\n}\n";
}

// A quad from its corner and edges, its first UVs running 0..1 along them.
void FillGISurface(Mesh& mesh, const GISurface& surface)
{
    const Vector3f c = GIVector(surface.corner), u = GIVector(surface.alongU), v = GIVector(surface.alongV);
    const Vector3f positions[4] = {c, c + u, c + u + v, c + v};
    Vector3f normal = Cross(u, v);
    normal = normal / Magnitude(normal);
    const Vector3f normals[4] = {normal, normal, normal, normal};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetVertices(positions, 4);
    mesh.SetNormals(normals, 4);
    mesh.SetUv(0, uvs, 4);
    mesh.SetSubMeshCount(1);
    mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
    mesh.RecalculateBounds();
}

Enlighten::TestData::SystemDescription GISystem()
{
    Enlighten::TestData::SystemDescription system;
    system.guid = GIGuid(0x4749);
    system.outputWidth = system.outputHeight = kGIAtlasSize;
    system.albedoWidth = system.albedoHeight = kGIAlbedoSize;
    for (int i = 0; i < 3; ++i)
    {
        const GISurface& surface = kGISurfaces[i];
        Quad quad;
        quad.corners[0] = surface.corner;
        quad.corners[1] = GIAdd(surface.corner, surface.alongU);
        quad.corners[2] = GIAdd(quad.corners[1], surface.alongV);
        quad.corners[3] = GIAdd(surface.corner, surface.alongV);
        quad.gridX = surface.gridX;
        quad.gridY = surface.gridY;
        quad.output = surface.output;
        quad.albedo = surface.albedo;
        quad.instance = GIGuid(0x100 + (uint64_t)i);
        quad.chartId = i + 1;
        system.quads.push_back(quad);
    }
    return system;
}

Vector3f GIProbePosition(int index)
{
    const Vector3f edges[4] = {Vector3f(0, 0, 0), Vector3f(kGIProbeEdge, 0, 0), Vector3f(0, kGIProbeEdge, 0),
                               Vector3f(0, 0, kGIProbeEdge)};
    return kGIProbeCorner + edges[index];
}

Enlighten::TestData::ProbeSetDescription GIProbeSet(const Enlighten::TestData::SystemDescription& system)
{
    Enlighten::TestData::ProbeSetDescription probeSet;
    probeSet.guid = GIGuid(0x5052);
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f p = GIProbePosition(i);
        probeSet.positions.push_back(Vec3{p.x, p.y, p.z});
    }
    probeSet.systems.push_back(&system);
    return probeSet;
}

/// The probe asset: one tetrahedron and one probe set of all four probes,
/// baked lighting zero. Without outer cells the tetrahedron is its own
/// neighbour across every face: a point outside it keeps its weights.
LightProbes& MakeGIProbes(const Hash128& probeSetHash)
{
    LightProbes& probes = *static_cast<LightProbes*>(SampleData::Make(ClassTraits_LightProbes::kClassID));
    probes.SetName("GI Light Probes");
    LightProbes::LightProbeData data;
    Vector3f positions[4], rays[4];
    Vector3f centre(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 4; ++i)
    {
        positions[i] = GIProbePosition(i);
        centre += positions[i] * 0.25f;
    }
    for (int i = 0; i < 4; ++i)
        rays[i] = (positions[i] - centre) / Magnitude(positions[i] - centre);
    Tetrahedron cell;
    const int indices[4] = {0, 1, 2, 3};
    std::copy(indices, indices + 4, cell.indices);
    std::fill(cell.neighbors, cell.neighbors + 4, 0);
    // p - corner 3 to the weights of corners 0 to 2.
    const Vector3f c0 = positions[0] - positions[3], c1 = positions[1] - positions[3], c2 = positions[2] - positions[3];
    const Vector3f r0 = Cross(c1, c2), r1 = Cross(c2, c0), r2 = Cross(c0, c1);
    const float det = Dot(c0, r0);
    const Vector3f rows[3] = {r0 / det, r1 / det, r2 / det};
    for (int row = 0; row < 3; ++row)
    {
        cell.matrix.Get(row, 0) = rows[row].x;
        cell.matrix.Get(row, 1) = rows[row].y;
        cell.matrix.Get(row, 2) = rows[row].z;
        cell.matrix.Get(row, 3) = 0.0f;
    }
    data.m_Tetrahedralization.SetTetrahedra(&cell, &cell + 1);
    data.m_Tetrahedralization.SetHullRays(rays, rays + 4);
    data.m_Positions.assign(positions, positions + 4);
    ProbeSetIndex set;
    set.m_Hash = probeSetHash;
    set.m_Offset = 0;
    set.m_Size = 4;
    data.m_ProbeSets.push_back(set);
    probes.SetLightProbeData(data);
    SphericalHarmonicsL2 baked[4];
    for (SphericalHarmonicsL2& sh : baked)
        sh.SetZero();
    probes.SetBakedCoefficients(baked, 4);
    return probes;
}
} // namespace

void WriteGIScene(SampleData::SceneWriter& scene)
{
    scene.AddCamera("GI Camera", Vector3f(0.0f, 1.2f, -3.0f), SampleData::LookDownAtOrigin(0.4f, 5.0f),
                    ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));

    RenderSettings& environment = *static_cast<RenderSettings*>(SampleData::Make(ClassTraits_RenderSettings::kClassID));
    environment.SetAmbientMode(RenderSettings::kAmbientModeFlat);
    environment.SetAmbientSkyColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    environment.SetAmbientIntensity(1.0f);
    scene.AddLevelManager(environment);

    const Enlighten::TestData::SystemDescription system = GISystem();
    const Enlighten::TestData::ProbeSetDescription probeSet = GIProbeSet(system);
    // A build scene's GI data lies below "GI/<its file name>" in the data
    // folder: the build settings name build scene N "level<N>".
    const std::string giFolder = "GI/level" + std::to_string(scene.GetBuildIndex());
    scene.AddDataFiles([system, probeSet, giFolder](const std::string& dataFolder) {
        Enlighten::TestData::SceneDescription data;
        data.systems.push_back(system);
        data.probeSets.push_back(probeSet);
        data.probeSets.back().systems = {&data.systems.back()};
        std::string error;
        if (Enlighten::TestData::WriteScene(dataFolder + "/" + giFolder, data, &error))
            return true;
        fprintf(stderr, "SampleGameGenerator: the GI data of \"GI\": %s\n", error.c_str());
        return false;
    });

    Shader* shader = scene.AddShaderWithPrograms("Sample-GI", GIShaderText(),
                                                 {GIProgram(kGIForwardGLSL), GIProgram(kGIMetaGLSL)},
                                                 {GIForwardLegacyGLSL()});
    dynamic_array<EnlightenRendererInformation> renderers;
    for (int i = 0; i < 3; ++i)
    {
        const GISurface& surface = kGISurfaces[i];
        Mesh* mesh = static_cast<Mesh*>(SampleData::Make(ClassTraits_Mesh::kClassID));
        mesh->SetName(surface.name);
        FillGISurface(*mesh, surface);
        scene.AddAsset(*mesh);
        Orvel::Material* material = scene.AddMaterial(surface.name, shader, i == kGIPanel ? ColorRGBAf(0, 0, 0, 1) : kGIGrey);
        material->SetColor(Lumora::FastPropertyName("_EmissionColor").index,
                           i == kGIPanel ? kGIPanelEmission : ColorRGBAf(0, 0, 0, 0));
        material->SetGlobalIlluminationFlags(i == kGIPanel ? kGIRealtimeEmissive : 0);
        Orvel::GameObject& go = scene.AddGameObject(surface.name);
        scene.AddMeshRenderer(go, mesh, material);
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(go.QueryComponentImplementation(ClassTraits_MeshRenderer::kClassID));
        renderer.SetLightmapIndexIntNoDirty(0, kDynamicLightmap);
        renderer.SetLightmapSTNoDirty(GIRectST(surface.output), kDynamicLightmap);
        EnlightenRendererInformation record;
        record.renderer = PPtr<Object>(&renderer);
        record.dynamicLightmapSTInSystem = GIRectST(surface.output);
        record.systemId = 0;
        record.instanceHash = GIHash(system.quads[i].instance);
        renderers.push_back(record);
        if (i == kGIPanel)
            scene.AddScript(go, "GIProbe");
    }

    dynamic_array<EnlightenSystemInformation> systems;
    EnlightenSystemInformation systemRecord;
    systemRecord.rendererIndex = 0;
    systemRecord.rendererSize = 3;
    systemRecord.atlasIndex = 0;
    systemRecord.inputSystemHash = GIHash(system.guid);
    systemRecord.radiositySystemHash = systemRecord.inputSystemHash;
    systems.push_back(systemRecord);
    dynamic_array<EnlightenSystemAtlasInformation> atlases;
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = kGIAtlasSize;
    atlas.atlasHash = GIHash(GIGuid(0x4154));
    atlas.firstSystemId = 0;
    atlases.push_back(atlas);
    dynamic_array<Hash128> probeSets;
    probeSets.push_back(GIHash(probeSet.guid));
    EnlightenSceneMapping mapping;
    mapping.SetData(renderers, systems, atlases, dynamic_array<EnlightenTerrainChunksInformation>(), probeSets);

    LightProbes& probes = MakeGIProbes(GIHash(probeSet.guid));
    scene.AddAsset(probes);
    LightmapSettings& lightmaps = *static_cast<LightmapSettings*>(SampleData::Make(ClassTraits_LightmapSettings::kClassID));
    lightmaps.SetGIWorkflowMode(LightmapSettings::kGIWorkflowIterative);
    lightmaps.SetLightProbes(&probes);
    lightmaps.SetEnlightenSceneMapping(mapping);
    scene.AddLevelManager(lightmaps);
}
