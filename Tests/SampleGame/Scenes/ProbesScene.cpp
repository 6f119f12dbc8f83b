// "Probes": baked light probes and a realtime reflection probe.
//
// Above: a group of 16 light probes in four layers across x, the two left
// layers baked red, the two right ones blue, their tetrahedralization (18
// cells between the layers and 28 outer cells on the hull, with hull rays)
// written as a baked light-probe asset in the shared assets and referred to
// by the scene's lightmap settings. A sphere lit only by the probes (its
// shader evaluates the probe lighting the renderer is given) moves from the
// red region to the blue one; its script (Scripts/Probes/ProbesMover.cs)
// logs the probe lighting at its place and captures the picture of the red
// region, the scene's own capture shows the blue one.
//
// Below: a realtime reflection probe refreshed every frame at the centre of a
// mirror sphere (on a layer the probe does not capture), a bright green lamp
// cube beside it on +x. The sphere's shader reflects the view into the
// probe's cube; where the reflection looks along +x it shows the lamp, and
// the probe's background elsewhere. ProbesMirror.cs logs what the mirror's
// renderer reflects.
//
// The setting: a grass field the mirror and the lamp stand on, two crates
// and a pair of trees behind them, under the tour's gradient sky and a sun.
// The probe-lit sphere takes its lighting from the probes alone: the sun is
// the main directional light, which the probe lighting leaves out, and its
// culling mask leaves the sphere's layer out as well.
//
// check_probes.py holds the same numbers.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Math/Matrix3x4.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const Vector3f kCameraPlace(0.0f, 0.0f, -8.0f);

// The light probes: four layers across x, each a rectangle in y and z; the
// baked lighting of the two left layers is red, of the two right ones blue.
const float kLayerX[4] = {-5.0f, -2.0f, 2.0f, 5.0f};
const float kProbeY[2] = {0.3f, 3.3f};
const float kProbeZ[2] = {-1.5f, 1.5f};
// Per colour channel: the constant term and the y term (brighter above).
struct ProbeColour
{
    float constant[3];
    float up[3];
};
const ProbeColour kRed = {{0.75f, 0.12f, 0.1f}, {0.2f, 0.03f, 0.025f}};
const ProbeColour kBlue = {{0.1f, 0.2f, 0.8f}, {0.025f, 0.05f, 0.2f}};

// The probe-lit sphere's path: at y 1.8, from the red region to the blue one.
const Vector3f kMoverStart(-3.5f, 1.8f, 0.0f);

// The mirror sphere (diameter 1.6) with the reflection probe at its centre, the
// lamp cube beside it: its near side 1 unit from the probe on +x, 1.6 wide,
// so that the probe sees it across the middle of its +x face.
const Vector3f kMirrorPlace(-2.0f, -1.8f, 0.0f);
const float kMirrorSize = 1.6f;
const Vector3f kLampOffset(1.8f, 0.0f, 0.0f);
const float kLampSize = 1.6f;
const ColorRGBAf kLampColor(0.1f, 0.95f, 0.2f, 1.0f);
const ColorRGBAf kProbeBackground(0.15f, 0.1f, 0.4f, 1.0f);
const int kProbeResolution = 64;
// The mirror's own layer, which the probe leaves out of its capture.
const int kMirrorLayer = 8;
// The probe-lit sphere's layer, which the sun leaves out.
const int kProbeLitLayer = 9;
// The field's top: where the mirror sphere and the lamp rest.
const float kGroundY = -2.6f;

/// Lit by the probes: the second-order SH of the renderer's probe lighting
/// ("orvel_SHAr" ... "orvel_SHC") at the world normal, times _Color.
const char* const kProbeLitGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nuniform mat4 glstate_matrix_mvp;\n"
    "uniform mat4 _Object2World;\nout vec3 worldNormal;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; worldNormal = mat3(_Object2World) * in_NORMAL0; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\n"
    "uniform vec4 orvel_SHAr;\nuniform vec4 orvel_SHAg;\nuniform vec4 orvel_SHAb;\n"
    "uniform vec4 orvel_SHBr;\nuniform vec4 orvel_SHBg;\nuniform vec4 orvel_SHBb;\nuniform vec4 orvel_SHC;\n"
    "in vec3 worldNormal;\nout vec4 color;\n"
    "void main() {\n"
    "  vec4 n = vec4(normalize(worldNormal), 1.0);\n"
    "  vec3 sh = vec3(dot(orvel_SHAr, n), dot(orvel_SHAg, n), dot(orvel_SHAb, n));\n"
    "  vec4 b = n.xyzz * n.yzzx;\n"
    "  sh += vec3(dot(orvel_SHBr, b), dot(orvel_SHBg, b), dot(orvel_SHBb, b));\n"
    "  sh += orvel_SHC.rgb * (n.x * n.x - n.y * n.y);\n"
    "  color = vec4(_Color.rgb * max(sh, vec3(0.0)), 1.0); }\n#endif\n";

/// A mirror: the view reflected about the world normal, looked up in the
/// renderer's first reflection cube at its sharpest level, decoded with its
/// decode values (the multiplier in x).
const char* const kMirrorGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nuniform mat4 glstate_matrix_mvp;\n"
    "uniform mat4 _Object2World;\nout vec3 worldNormal;\nout vec3 worldPosition;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; worldNormal = mat3(_Object2World) * in_NORMAL0;\n"
    "  worldPosition = (_Object2World * in_POSITION0).xyz; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform vec3 _WorldSpaceCameraPos;\nuniform samplerCube orvel_SpecCube0;\n"
    "uniform vec4 orvel_SpecCube0_HDR;\nin vec3 worldNormal;\nin vec3 worldPosition;\nout vec4 color;\n"
    "void main() {\n"
    "  vec3 r = reflect(normalize(worldPosition - _WorldSpaceCameraPos), normalize(worldNormal));\n"
    "  color = vec4(orvel_SpecCube0_HDR.x * textureLod(orvel_SpecCube0, r, 0.0).rgb, 1.0); }\n#endif\n";

Vector3f ProbePosition(int index)
{
    return Vector3f(kLayerX[index / 4], kProbeY[index % 2], kProbeZ[(index / 2) % 2]);
}

/// Outward along every side of the probes' box the probe lies on.
Vector3f HullRay(int index)
{
    const int layer = index / 4;
    const Vector3f ray(layer == 0 ? -1.0f : (layer == 3 ? 1.0f : 0.0f), index % 2 == 0 ? -1.0f : 1.0f,
                       (index / 2) % 2 == 0 ? -1.0f : 1.0f);
    return ray / Magnitude(ray);
}

SphericalHarmonicsL2 Baked(const ProbeColour& colour)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    for (int channel = 0; channel < 3; ++channel)
    {
        sh.sh[channel * SphericalHarmonicsL2::kCoeffCount] = colour.constant[channel];
        sh.sh[channel * SphericalHarmonicsL2::kCoeffCount + 1] = colour.up[channel];
    }
    return sh;
}

/// The matrix of an inner cell: p - corner 3 to the weights of corners 0 to 2.
Matrix3x4f InnerCellMatrix(const Vector3f* corners)
{
    const Vector3f c0 = corners[0] - corners[3], c1 = corners[1] - corners[3], c2 = corners[2] - corners[3];
    const Vector3f r0 = Cross(c1, c2), r1 = Cross(c2, c0), r2 = Cross(c0, c1);
    const float det = Dot(c0, r0);
    const Vector3f rows[3] = {r0 / det, r1 / det, r2 / det};
    Matrix3x4f m;
    for (int row = 0; row < 3; ++row)
    {
        m.Get(row, 0) = rows[row].x;
        m.Get(row, 1) = rows[row].y;
        m.Get(row, 2) = rows[row].z;
        m.Get(row, 3) = 0.0f;
    }
    return m;
}

/// The outer cell on hull triangle (a, b, c), wound so that (pc - pa) x (pb -
/// pa) points out: p lies on the triangle moved out along the hull rays by t
/// where det(pa + ra t - p, E1(t), E2(t)) = 0, E the moved edges. The
/// polynomial's coefficients are affine in p, each a row of the matrix: the
/// cubic t^3 + a t^2 + b t + c (corner 3 -1), or, when the corners' rays
/// leave no cubic term, a t^2 + b t + c (corner 3 -2). In this group those
/// are the triangles whose rays differ along one direction only, where a does
/// not depend on p; it is made positive, so that both forms solve for the
/// larger root.
Tetrahedron OuterCell(const Vector3f* positions, const Vector3f* rays, int a, int b, int c)
{
    const Vector3f& p0 = positions[a];
    const Vector3f& r0 = rays[a];
    const Vector3f e1 = positions[b] - p0, e2 = positions[c] - p0;
    const Vector3f d1 = rays[b] - r0, d2 = rays[c] - r0;
    // N(t) = E2(t) x E1(t) = n0 + n1 t + n2 t^2.
    const Vector3f n0 = Cross(e2, e1);
    const Vector3f n1 = Cross(e2, d1) + Cross(d2, e1);
    const Vector3f n2 = Cross(d2, d1);
    // det = (p0 - p) . N(t) + t r0 . N(t): per power of t, -N_k . p + constant.
    struct Row
    {
        Vector3f linear;
        float constant;
    };
    Row rows[3] = {{-n2, Dot(p0, n2) + Dot(r0, n1)}, {-n1, Dot(p0, n1) + Dot(r0, n0)}, {-n0, Dot(p0, n0)}};
    const float cubic = Dot(r0, n2);
    const bool isCubic = std::fabs(cubic) > 1e-5f;
    const float scale = isCubic ? 1.0f / cubic : (rows[0].constant < 0.0f ? -1.0f : 1.0f);
    Tetrahedron cell;
    const int indices[4] = {a, b, c, isCubic ? -1 : -2};
    std::copy(indices, indices + 4, cell.indices);
    std::fill(cell.neighbors, cell.neighbors + 4, -1);
    for (int row = 0; row < 3; ++row)
    {
        cell.matrix.Get(row, 0) = rows[row].linear.x * scale;
        cell.matrix.Get(row, 1) = rows[row].linear.y * scale;
        cell.matrix.Get(row, 2) = rows[row].linear.z * scale;
        cell.matrix.Get(row, 3) = rows[row].constant * scale;
    }
    return cell;
}

std::vector<int> Sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

/// The probes with their tetrahedralization: each box between two layers cut
/// into six cells around its diagonal, neighbours across shared faces, and an
/// outer cell on every hull triangle, whose neighbours are the outer cells
/// across its edges and (neighbour 3) the cell inside.
LightProbes::LightProbeData ProbeData()
{
    LightProbes::LightProbeData data;
    const int probeCount = 16;
    std::vector<Vector3f> positions, rays;
    for (int i = 0; i < probeCount; ++i)
    {
        positions.push_back(ProbePosition(i));
        rays.push_back(HullRay(i));
    }
    // Box corner c: bit 0 the next layer, bit 1 the upper y, bit 2 the far z.
    static const int kBoxCells[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7}, {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};
    std::vector<Tetrahedron> cells;
    for (int layer = 0; layer < 3; ++layer)
    {
        for (const int* box : kBoxCells)
        {
            Tetrahedron cell;
            for (int k = 0; k < 4; ++k)
            {
                const int corner = box[k];
                cell.indices[k] = (layer + (corner & 1)) * 4 + ((corner >> 1) & 1) + ((corner >> 2) & 1) * 2;
            }
            std::fill(cell.neighbors, cell.neighbors + 4, -1);
            const Vector3f corners[4] = {positions[cell.indices[0]], positions[cell.indices[1]],
                                         positions[cell.indices[2]], positions[cell.indices[3]]};
            cell.matrix = InnerCellMatrix(corners);
            cells.push_back(cell);
        }
    }
    // Faces (opposite corner k) shared by two cells are neighbours; the others are the hull's.
    const int innerCount = (int)cells.size();
    std::map<std::vector<int>, std::pair<int, int> > faces;
    std::vector<std::pair<int, int> > hull;
    for (int i = 0; i < innerCount; ++i)
    {
        for (int k = 0; k < 4; ++k)
        {
            const int* v = cells[i].indices;
            const std::vector<int> key = Sorted({v[(k + 1) % 4], v[(k + 2) % 4], v[(k + 3) % 4]});
            auto found = faces.find(key);
            if (found == faces.end())
            {
                faces[key] = std::make_pair(i, k);
                continue;
            }
            cells[i].neighbors[k] = found->second.first;
            cells[found->second.first].neighbors[found->second.second] = i;
            faces.erase(found);
        }
    }
    for (const auto& face : faces)
        hull.push_back(face.second);
    std::map<std::vector<int>, std::pair<int, int> > edges;
    for (const std::pair<int, int>& face : hull)
    {
        const int k = face.second;
        const int* v = cells[face.first].indices;
        int a = v[(k + 1) % 4], b = v[(k + 2) % 4], c = v[(k + 3) % 4];
        const Vector3f outward = Cross(positions[c] - positions[a], positions[b] - positions[a]);
        if (Dot(outward, positions[a] - positions[v[k]]) < 0.0f)
            std::swap(b, c);
        const int outer = (int)cells.size();
        cells.push_back(OuterCell(positions.data(), rays.data(), a, b, c));
        cells[outer].neighbors[3] = face.first;
        cells[face.first].neighbors[k] = outer;
        for (int e = 0; e < 3; ++e)
        {
            const int* v = cells[outer].indices;
            const std::vector<int> key = Sorted({v[(e + 1) % 3], v[(e + 2) % 3]});
            auto found = edges.find(key);
            if (found == edges.end())
            {
                edges[key] = std::make_pair(outer, e);
                continue;
            }
            cells[outer].neighbors[e] = found->second.first;
            cells[found->second.first].neighbors[found->second.second] = outer;
            edges.erase(found);
        }
    }
    data.m_Tetrahedralization.SetTetrahedra(cells.data(), cells.data() + cells.size());
    data.m_Tetrahedralization.SetHullRays(rays.data(), rays.data() + rays.size());
    data.m_Positions.assign(positions.data(), positions.data() + positions.size());
    return data;
}

LightProbes& MakeLightProbes()
{
    LightProbes& probes = *static_cast<LightProbes*>(SampleData::Make(ClassTraits_LightProbes::kClassID));
    probes.SetName("Probes Light Probes");
    probes.SetLightProbeData(ProbeData());
    std::vector<SphericalHarmonicsL2> baked;
    for (int i = 0; i < 16; ++i)
        baked.push_back(Baked(i / 4 < 2 ? kRed : kBlue));
    probes.SetBakedCoefficients(baked.data(), (int)baked.size());
    return probes;
}
} // namespace

void WriteProbesScene(SampleData::SceneWriter& scene)
{
    Camera& camera = scene.AddCamera("Probes Camera", kCameraPlace, Quaternionf::identity(), ColorRGBAf());
    SampleLook::AddSky(scene, camera);
    Light& sun = SampleLook::AddSun(scene, "Probes Sun", -30.0f, 50.0f);
    sun.UnshareLightData();
    sun.GetWritableLightData().m_CullingMask = ~(1u << kProbeLitLayer);

    // The baked probes, and the lightmap settings that make them the scene's.
    LightProbes& probes = MakeLightProbes();
    scene.AddAsset(probes);
    LightmapSettings& lightmaps =
        *static_cast<LightmapSettings*>(SampleData::Make(ClassTraits_LightmapSettings::kClassID));
    lightmaps.SetLightProbes(&probes);
    scene.AddLevelManager(lightmaps);

    Shader* probeLit = scene.AddOwnShader(
        "ProbeLit", FixtureShaders::DiffuseShaderText("Probes/ProbeLit"), kProbeLitGLSL);
    Shader* mirror = scene.AddOwnShader("Mirror", FixtureShaders::UnlitShaderText("Probes/Mirror"), kMirrorGLSL);
    Mesh* sphere = scene.Sphere();

    Orvel::GameObject& mover = scene.AddGameObject("Probe-lit Sphere", kMoverStart);
    scene.AddMeshRenderer(mover, sphere, scene.AddMaterial("Probe-lit", probeLit, ColorRGBAf(1, 1, 1, 1)));
    mover.SetLayer(kProbeLitLayer);
    scene.AddScript(mover, "ProbesMover");

    Orvel::GameObject& mirrorSphere = scene.AddGameObject("Mirror Sphere", kMirrorPlace);
    mirrorSphere.QueryComponentTransform()->SetLocalScale(Vector3f(kMirrorSize, kMirrorSize, kMirrorSize));
    scene.AddMeshRenderer(mirrorSphere, sphere, scene.AddMaterial("Mirror", mirror, ColorRGBAf(1, 1, 1, 1)));
    mirrorSphere.SetLayer(kMirrorLayer);
    scene.AddScript(mirrorSphere, "ProbesMirror");

    Orvel::GameObject& probeObject = scene.AddGameObject("Reflection Probe", kMirrorPlace);
    ReflectionProbe& probe =
        static_cast<ReflectionProbe&>(scene.AddComponent(probeObject, ClassTraits_ReflectionProbe::kClassID));
    probe.SetType(ReflectionProbe::kTypeCube);
    probe.SetMode(ReflectionProbe::kModeRealtime);
    probe.SetRefreshMode(ReflectionProbe::kRefreshEachFrame);
    probe.SetTimeSlicingMode(ReflectionProbe::kNoTimeSlicing);
    probe.SetResolution(kProbeResolution);
    probe.SetHDR(false);
    probe.SetBoxSize(Vector3f(3.0f, 3.0f, 3.0f));
    probe.SetClearFlags(2); // a solid colour
    probe.SetBackgroundColor(kProbeBackground);
    probe.SetCullingMask(~(1u << kMirrorLayer));

    Orvel::GameObject& lamp = scene.AddGameObject("Lamp", kMirrorPlace + kLampOffset);
    lamp.QueryComponentTransform()->SetLocalScale(Vector3f(kLampSize, kLampSize, kLampSize));
    scene.AddMeshRenderer(lamp, scene.Cube(), scene.AddMaterial("Lamp", scene.UnlitShader(), kLampColor));

    // The setting, lit by the sun: the field, crates and trees behind.
    SampleLook::AddProp(scene, "Field", SampleLook::Field(scene, 60.0f, 3.0f, 16),
                        SampleLook::Lit(scene, "Grass", SampleLook::Texture(scene, SampleLook::kGrass),
                                        ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)),
                        Vector3f(0.0f, kGroundY, 14.0f));
    Orvel::Material* planks = SampleLook::Lit(scene, "Planks", SampleLook::Texture(scene, SampleLook::kPlanks),
                                              ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    SampleLook::AddProp(scene, "Crate", SampleLook::Box(scene), planks, Vector3f(3.6f, kGroundY + 0.6f, 3.0f),
                        Vector3f(1.2f, 1.2f, 1.2f));
    SampleLook::AddProp(scene, "Small Crate", SampleLook::Box(scene), planks, Vector3f(5.0f, kGroundY + 0.4f, 2.2f),
                        Vector3f(0.8f, 0.8f, 0.8f));
    SampleLook::AddTree(scene, "Left Tree", Vector3f(-9.0f, kGroundY, 12.0f), 5.0f);
    SampleLook::AddTree(scene, "Right Tree", Vector3f(10.0f, kGroundY, 14.0f), 6.0f);
}
