// The billboards of "Wind": the asset "Board" (1 wide, 2 tall, standing on
// its origin, one image over the whole atlas, a quad cutout) drawn by the
// fixture billboard shader in (0, 200, 255); billboard renderers "Single" at
// (-3, 0, 0), "Wide" at the origin with scale (2, 3, 5) turned 45 degrees
// about z (which a billboard ignores), and the row "Grove" of 12 at
// (2.5 + 0.4 i, 0, 4). The probe (Scripts/Wind/BillboardProbe.cs) reads the
// asset through "Single" and widens it; check_wind.py projects the layout.

#include <string>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Trees/BillboardAsset.h"
#include "Runtime/Trees/BillboardRenderer.h"
#include "Runtime/Trees/Tests/BillboardFixtureShader.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
BillboardAsset& MakeWindBoard(SampleData::SceneWriter& scene)
{
    BillboardAsset& board = *static_cast<BillboardAsset*>(SampleData::Make(ClassTraits_BillboardAsset::kClassID));
    board.SetName("Board");
    board.SetWidth(1.0f);
    board.SetHeight(2.0f);
    board.SetBottom(0.0f);
    dynamic_array<Vector4f> images;
    images.push_back(Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    board.SetImages(images);
    dynamic_array<Vector2f> vertices;
    for (const Vector2f& v : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)})
        vertices.push_back(v);
    board.SetVertices(vertices);
    dynamic_array<uint16_t> indices;
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        indices.push_back(i);
    board.SetIndices(indices);
    Shader* shader = scene.AddOwnShader("Wind/Billboard", billboardtests::BillboardShaderText("Wind/Billboard"),
                                        billboardtests::kBillboardGLSL);
    board.SetMaterial(PPtr<Orvel::Material>(
        scene.AddMaterial("Board", shader, ColorRGBAf(0.0f, 200.0f / 255.0f, 1.0f, 1.0f))));
    scene.AddAsset(board);
    return board;
}

Orvel::GameObject& AddWindBillboard(SampleData::SceneWriter& scene, const char* name, const Vector3f& position,
                                    BillboardAsset& board, Orvel::GameObject* parent = nullptr)
{
    Orvel::GameObject& go = scene.AddGameObject(name, position, parent);
    BillboardRenderer& renderer =
        static_cast<BillboardRenderer&>(scene.AddComponent(go, ClassTraits_BillboardRenderer::kClassID));
    renderer.SetBillboard(PPtr<BillboardAsset>(&board));
    return go;
}
}

void WriteWindBillboards(SampleData::SceneWriter& scene)
{
    BillboardAsset& board = MakeWindBoard(scene);
    Orvel::GameObject& single = AddWindBillboard(scene, "Single", Vector3f(-3.0f, 0.0f, 0.0f), board);
    scene.AddScript(single, "BillboardProbe");
    Transform& wide = AddWindBillboard(scene, "Wide", Vector3f(0.0f, 0.0f, 0.0f), board).GetComponentTransform();
    wide.SetLocalScale(Vector3f(2.0f, 3.0f, 5.0f));
    wide.SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 0.0f, 3.14159265f / 4.0f), math::kOrderZXY));
    Orvel::GameObject& grove = scene.AddGameObject("Grove");
    for (int i = 0; i < 12; ++i)
        AddWindBillboard(scene, ("Grove " + std::to_string(i)).c_str(), Vector3f(2.5f + 0.4f * (float)i, 0.0f, 4.0f),
                         board, &grove);
}
