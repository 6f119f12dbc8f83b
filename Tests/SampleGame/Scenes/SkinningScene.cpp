// "Skinning": a bar skinned to two bones, drawn by a skinned mesh renderer,
// that the legacy Animation component bends. The bar lies along x from -2 to 2
// (0.6 thick), cut into slices so that it can bend; the left bone sits at its
// left end, the right bone (the left one's child) at its middle, and the
// vertices between x = -0.5 and 0.5 blend from the one to the other. The clip
// "Bend" holds the right bone straight for 0.2 s, then turns it 90 degrees
// about z over one second and holds it there (the component's wrap mode).
// The mesh has one blend shape, "Swell", whose full frame (weight 100) raises
// the top of the left half by 0.6; the scene stores its weight at 0.001 (a
// rise of 6e-6: nothing to see, but a weight above 0.0001 keeps a renderer
// skinning on the CPU where the device could skin it) and the probe script
// (Scripts/Skinning/SkinningProbe.cs) sets it. A copy of the bar 20 to its
// right with the weight at 0, stored inactive, is what the probe makes the
// device skin. The bars are orange painted metal, lit by a sun from behind the
// camera's left, lying on a grass field under a gradient sky; the field's
// grass repeats every 2 units, so that the camera moved 20 along x sees the
// copy on the same ground as it saw the bar. check_skinning.py holds the same
// measures.

#include <cmath>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/MeshTopology.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const ColorRGBAf kBarColor(0.9f, 0.45f, 0.15f, 1.0f);
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const float kCameraDistance = 7.0f;

const float kBarLength = 4.0f;
const float kHalfThickness = 0.3f;
const int kSlices = 16;
// Vertices between these x blend from the left bone to the right one.
const float kBlendStart = -0.5f;
const float kBlendEnd = 0.5f;
// The blend shape's full frame raises the left half's top by this much.
const float kSwell = 0.6f;
// How far right of the bar its device-skinned copy stands: the camera moved as
// far sees the copy as it saw the bar, each out of the other's view. A whole
// number of the grass's repeats and of the field's cells.
const float kDeviceCopyShift = 20.0f;
// The field the bars lie on, just below their bottom faces; its grass repeats
// every kGrassTile units over kFieldCells cells a side.
const float kGround = -0.31f;
const float kFieldSize = 400.0f;
const float kGrassTile = 2.0f;
const int kFieldCells = 20;
// The bar's stored weight of "Swell": above the 0.0001 up to which a renderer
// may be skinned on the device.
const float kCPUHoldingWeight = 0.001f;

Quaternionf TurnAboutZ(float degrees)
{
    const float half = degrees * 0.5f * 3.14159265f / 180.0f;
    return Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half));
}

// The legacy clip: the right bone (path "Left Bone/Right Bone" below the
// animated root) straight until 0.2 s, then turned 90 degrees at 1.2 s.
AnimationClip& BendClip()
{
    AnimationClip& clip = *static_cast<AnimationClip*>(SampleData::Make(ClassTraits_AnimationClip::kClassID));
    clip.SetName("Bend");
    clip.SetLegacy(true);
    clip.SetWrapMode(kWrapDefault);
    AnimationCurveTpl<Quaternionf> rotation;
    rotation.AddKey(KeyframeTpl<Quaternionf>(0.0f, TurnAboutZ(0.0f)));
    rotation.AddKey(KeyframeTpl<Quaternionf>(0.2f, TurnAboutZ(0.0f)));
    rotation.AddKey(KeyframeTpl<Quaternionf>(1.2f, TurnAboutZ(90.0f)));
    clip.AddQuaternionCurve(rotation, "Left Bone/Right Bone");
    return clip;
}

struct BarGeometry
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<uint32_t> indices;
};

// One long side of the bar: kSlices + 1 pairs of vertices along x at the two
// given corners (y, z) of the cross-section, facing normal.
void AddSide(BarGeometry& bar, const Vector3f& normal, float y0, float z0, float y1, float z1)
{
    const uint32_t first = (uint32_t)bar.positions.size();
    for (int i = 0; i <= kSlices; ++i)
    {
        const float x = -kBarLength * 0.5f + kBarLength * (float)i / (float)kSlices;
        bar.positions.push_back(Vector3f(x, y0, z0));
        bar.positions.push_back(Vector3f(x, y1, z1));
        bar.normals.push_back(normal);
        bar.normals.push_back(normal);
    }
    for (int i = 0; i < kSlices; ++i)
    {
        const uint32_t a = first + 2 * (uint32_t)i;
        // a, a + 1 at this slice; a + 2, a + 3 at the next.
        const uint32_t quad[6] = { a, a + 1, a + 3, a, a + 3, a + 2 };
        bar.indices.insert(bar.indices.end(), quad, quad + 6);
    }
}

// An end cap at x facing normal.x.
void AddCap(BarGeometry& bar, float x, float facing)
{
    const uint32_t first = (uint32_t)bar.positions.size();
    const float h = kHalfThickness;
    const Vector3f corners[4] = { Vector3f(x, -h, -h), Vector3f(x, h, -h), Vector3f(x, h, h), Vector3f(x, -h, h) };
    for (const Vector3f& c : corners)
    {
        bar.positions.push_back(c);
        bar.normals.push_back(Vector3f(facing, 0.0f, 0.0f));
    }
    if (facing > 0.0f)
    {
        const uint32_t quad[6] = { first, first + 1, first + 2, first, first + 2, first + 3 };
        bar.indices.insert(bar.indices.end(), quad, quad + 6);
    }
    else
    {
        const uint32_t quad[6] = { first, first + 2, first + 1, first, first + 3, first + 2 };
        bar.indices.insert(bar.indices.end(), quad, quad + 6);
    }
}

BarGeometry MakeBar()
{
    BarGeometry bar;
    const float h = kHalfThickness;
    // Each side's two corners are ordered so that its quads face outwards.
    AddSide(bar, Vector3f(0, 0, -1), -h, -h, h, -h); // front, towards the camera
    AddSide(bar, Vector3f(0, 1, 0), h, -h, h, h);    // top
    AddSide(bar, Vector3f(0, 0, 1), h, h, -h, h);    // back
    AddSide(bar, Vector3f(0, -1, 0), -h, h, -h, -h); // bottom
    AddCap(bar, -kBarLength * 0.5f, -1.0f);
    AddCap(bar, kBarLength * 0.5f, 1.0f);
    return bar;
}

void FillSkinnedBar(Mesh& mesh)
{
    const BarGeometry bar = MakeBar();
    const int count = (int)bar.positions.size();
    mesh.SetVertices(bar.positions.data(), (size_t)count);
    mesh.SetNormals(bar.normals.data(), (size_t)count);
    mesh.SetSubMeshCount(1);
    mesh.SetIndices(bar.indices.data(), (unsigned)bar.indices.size(), 0, kPrimitiveTriangles);
    mesh.RecalculateBounds();

    // Bind poses: the mesh's space (the renderer's, at the origin) into each
    // bone's; the left bone stands at the bar's left end, the right one at its middle.
    Matrix4x4f bindPoses[2];
    bindPoses[0].SetTranslate(Vector3f(kBarLength * 0.5f, 0.0f, 0.0f));
    bindPoses[1].SetIdentity();
    mesh.SetBindposes(bindPoses, 2);
    std::vector<BoneInfluence> influences((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        const float x = bar.positions[(size_t)i].x;
        float t = (x - kBlendStart) / (kBlendEnd - kBlendStart);
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        influences[(size_t)i].weight[0] = 1.0f - t;
        influences[(size_t)i].weight[1] = t;
        influences[(size_t)i].boneIndex[0] = 0;
        influences[(size_t)i].boneIndex[1] = 1;
    }
    mesh.SetBoneWeights(influences.data(), count);

    // "Swell": one frame at weight 100 raising the top vertices of the left
    // half (those the left bone alone moves).
    std::vector<Vector3f> deltas((size_t)count, Vector3f(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& p = bar.positions[(size_t)i];
        if (p.y > 0.0f && p.x <= kBlendStart)
            deltas[(size_t)i] = Vector3f(0.0f, kSwell, 0.0f);
    }
    BlendShapeData& shapes = mesh.GetBlendShapeData();
    shapes.channels.resize(1);
    shapes.shapes.resize_initialized(1);
    shapes.fullWeights.resize_initialized(1, 100.0f);
    SetBlendShapeVertices(deltas.data(), nullptr, nullptr, shapes.vertices, shapes.shapes[0], count);
    InitializeChannel("Swell", 0, 1, shapes.channels[0]);
}
} // namespace

namespace
{
// The animated root of a bar at position, with the bones below it and the
// renderer beside them, its "Swell" stored at swellWeight.
Orvel::GameObject& AddSkinnedBar(SampleData::SceneWriter& scene, const char* name, const Vector3f& position, Mesh& mesh,
                                 AnimationClip& bend, Orvel::Material& material, float swellWeight)
{
    Orvel::GameObject& root = scene.AddGameObject(name, position);
    Orvel::GameObject& leftBone = scene.AddGameObject("Left Bone", Vector3f(-kBarLength * 0.5f, 0.0f, 0.0f), &root);
    Orvel::GameObject& rightBone = scene.AddGameObject("Right Bone", Vector3f(kBarLength * 0.5f, 0.0f, 0.0f), &leftBone);
    Orvel::GameObject& body = scene.AddGameObject("Bar Body", Vector3f(0.0f, 0.0f, 0.0f), &root);

    SkinnedMeshRenderer& renderer =
        static_cast<SkinnedMeshRenderer&>(scene.AddComponent(body, ClassTraits_SkinnedMeshRenderer::kClassID));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvel::Material>(&material), 0);
    renderer.SetMesh(&mesh);
    renderer.SetBlendShapeWeight(0, swellWeight);
    dynamic_array<PPtr<Transform> > bones;
    bones.push_back(PPtr<Transform>(leftBone.QueryComponentTransform()));
    bones.push_back(PPtr<Transform>(rightBone.QueryComponentTransform()));
    renderer.SetBones(bones);
    renderer.SetRootBone(PPtr<Transform>(leftBone.QueryComponentTransform()));
    // Two bones a vertex, whatever the quality level asks for; the bounds
    // follow the bones.
    renderer.SetQuality(2);
    renderer.SetUpdateWhenOffscreen(true);
    // The bar casts its shadow on the field but takes none: its own shadow
    // map's texels would fall differently on the bar and on its copy, seen
    // from two places, where the check compares the two views.
    renderer.SetReceiveShadows(false);

    Animation& animation = static_cast<Animation&>(scene.AddComponent(root, ClassTraits_Animation::kClassID));
    animation.SetClip(PPtr<AnimationClip>(&bend));
    animation.SetClips(Animation::Clips(1, PPtr<AnimationClip>(&bend)));
    animation.SetPlayAutomatically(true);
    animation.SetWrapMode(kWrapHoldAtEnd);
    return root;
}
} // namespace

void WriteSkinningScene(SampleData::SceneWriter& scene)
{
    Camera& camera = scene.AddCamera("Skinning Camera", Vector3f(0.0f, 0.0f, -kCameraDistance),
                                     Quaternionf::identity(), ColorRGBAf());
    camera.SetFar(500.0f);
    SampleLook::AddSky(scene, camera);
    // From behind the camera's left: the bars' fronts lit, their shadows
    // cast behind them and to the right, never on the bar's own left half.
    SampleLook::AddSun(scene, "Skinning Sun", 30.0f, 50.0f);
    Orvel::GameObject& field = SampleLook::AddProp(
        scene, "Skinning Field", SampleLook::Field(scene, kFieldSize, kGrassTile, kFieldCells),
        SampleLook::Lit(scene, "Skinning Grass", SampleLook::Texture(scene, SampleLook::kGrass), kWhite),
        Vector3f(0.0f, kGround, 0.0f));
    // The flat field casts on nothing; left out of the shadow map, it cannot
    // shade itself where the map's texels fall differently for the two views.
    field.QueryComponent<MeshRenderer>()->SetShadowCastingMode(0);

    AnimationClip& bend = BendClip();
    scene.AddAsset(bend);
    Mesh* barMesh = SampleData::MakeMesh("Skinned Bar", &FillSkinnedBar);
    scene.AddAsset(*barMesh);
    Orvel::Material& material = *SampleLook::Painted(scene, "Skinned Bar", kBarColor);

    Orvel::GameObject& root =
        AddSkinnedBar(scene, "Skinned Bar", Vector3f(0.0f, 0.0f, 0.0f), *barMesh, bend, material, kCPUHoldingWeight);
    // The same bar kDeviceCopyShift to the right without the holding weight, stored
    // inactive: the probe copies it once the device reports skinning on the
    // device (a renderer takes its bone buffer as it awakes), and the copy
    // skins there while the bar above stays on the CPU.
    Orvel::GameObject& copy =
        AddSkinnedBar(scene, "Device Skinned Bar", Vector3f(kDeviceCopyShift, 0.0f, 0.0f), *barMesh, bend, material, 0.0f);
    scene.SetInactive(copy);
    scene.SetScriptReferences(scene.AddScript(root, "SkinningProbe"), {&copy});
}
