#pragma once

// Builders for the detail tests: a terrain asset with a detail grid, texture
// and mesh prototypes, coverage painted over patches, and a reader of the
// instances a built patch mesh holds.

#include <set>
#include <utility>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

/// The detail helpers over a fixture base (the terrain fixture, or the camera one for the renderer).
template<class Base>
class DetailTestOn : public Base
{
protected:
    /// An asset of size (100, 10, 100) on a flat 33-sample heightmap with a
    /// detail grid of resolution ÷ perPatch patches a side.
    TerrainData& NewDetailAsset(int resolution = 32, int perPatch = 8)
    {
        TerrainData& data = *this->template NewObject<TerrainData>(TerrainData::GetClassIDStatic());
        data.GetHeightmap().SetResolution(33);
        data.GetHeightmap().SetSize(Vector3f(100.0f, 10.0f, 100.0f));
        data.GetDetailDatabase().SetDetailResolution(resolution, perPatch);
        return data;
    }

    /// A 16 x 16 texture of one colour.
    Texture2D* NewDetailTexture(const ColorRGBA32& colour, int side = 16)
    {
        Texture2D* texture = this->template NewObject<Texture2D>(Texture2D::GetClassIDStatic());
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(side, side, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
        std::vector<ColorRGBA32> texels((size_t)side * side, colour);
        texture->SetPixels32(0, texels.data(), (int)texels.size());
        texture->UpdateImageData();
        return texture;
    }

    DetailPrototype TexturePrototype(Texture2D* texture, int renderMode = kDetailRenderWaving)
    {
        DetailPrototype prototype;
        prototype.prototypeTexture = PPtr<Texture2D>(texture);
        prototype.renderMode = renderMode;
        return prototype;
    }

    struct MeshPrototypeParts
    {
        int vertexCount = 4;
        bool colors = true;
        bool normals = true;
        bool uvs = true;
        bool triangles = true;
        int materials = 1;
        bool material = true;
        bool renderer = true;
        bool filter = true;
        bool mesh = true;
    };

    /// A game object with a mesh renderer and filter whose mesh is a strip of
    /// vertexCount vertices, each part present as asked.
    DetailPrototype MeshPrototype(const MeshPrototypeParts& parts, int renderMode = kDetailRenderVertexLit)
    {
        std::vector<int> classes;
        if (parts.renderer)
            classes.push_back(23);
        if (parts.filter)
            classes.push_back(33);
        Orvel::GameObject& go = this->NewGameObjectWith(classes);
        go.SetName("Rock");
        Mesh* mesh = this->template NewObject<Mesh>(Mesh::GetClassIDStatic());
        std::vector<Vector3f> positions;
        std::vector<Vector3f> normals;
        std::vector<Vector2f> uvs;
        std::vector<ColorRGBA32> colours;
        for (int i = 0; i < parts.vertexCount; ++i)
        {
            positions.push_back(Vector3f((float)(i % 2), (float)(i / 2), 0.0f));
            normals.push_back(Vector3f(1.0f, 0.0f, 0.0f));
            uvs.push_back(Vector2f(0.5f, 0.5f));
            colours.push_back(ColorRGBA32((uint8_t)(10 * i), 20, 30, 40));
        }
        mesh->SetVertices(positions.data(), positions.size());
        if (parts.normals)
            mesh->SetNormals(normals.data(), normals.size());
        if (parts.uvs)
            mesh->SetUv(0, uvs.data(), uvs.size());
        if (parts.colors)
            mesh->SetColors(colours.data(), colours.size());
        if (parts.triangles)
        {
            std::vector<uint16_t> indices;
            for (int i = 0; i + 2 < parts.vertexCount; ++i)
                indices.insert(indices.end(), { (uint16_t)i, (uint16_t)(i + 1), (uint16_t)(i + 2) });
            mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
        }
        if (parts.renderer)
        {
            Renderer* renderer = go.QueryComponent<Renderer>();
            renderer->SetMaterialCount(parts.materials);
            if (parts.material)
                for (int i = 0; i < parts.materials; ++i)
                    renderer->SetMaterial(
                        PPtr<Orvel::Material>(this->template NewObject<Orvel::Material>(Orvel::Material::GetClassIDStatic())), i);
        }
        if (parts.filter && parts.mesh)
            go.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh));
        DetailPrototype prototype;
        prototype.prototype = PPtr<Orvel::GameObject>(&go);
        prototype.usePrototypeMesh = 1;
        prototype.renderMode = renderMode;
        return prototype;
    }

    /// Coverage value in every cell of patch (px, py) for one prototype.
    static void PaintPatch(DetailDatabase& details, int px, int py, int prototypeIndex, int value)
    {
        const int S = details.GetPatchSamples();
        std::vector<int> cells((size_t)S * S, value);
        details.SetLayer(px * S, py * S, S, S, prototypeIndex, cells.data());
    }

    /// (cell x, cell y) of every instance of a patch mesh built from quads, by texture coordinate 1.
    static std::multiset<std::pair<int, int> > InstanceCells(Mesh& mesh, int verticesPerInstance, int cellsPerSide)
    {
        const size_t count = mesh.GetVertexData().GetVertexCount();
        std::vector<Vector2f> uv1(count);
        if (count != 0)
            mesh.ExtractUvArray(1, reinterpret_cast<float*>(uv1.data()), 2);
        std::multiset<std::pair<int, int> > cells;
        for (size_t v = 0; v < count; v += verticesPerInstance)
            cells.insert(std::make_pair((int)(uv1[v].x * cellsPerSide), (int)(uv1[v].y * cellsPerSide)));
        return cells;
    }

    /// The 8 x 8 ordered-dither entry of local cell (x, y).
    static int DitherEntry(int x, int y)
    {
        static const int kEntries[8][8] = {
            { 1, 49, 13, 61, 4, 52, 16, 64 },  { 33, 17, 45, 29, 36, 20, 48, 32 }, { 9, 57, 5, 53, 12, 60, 8, 56 },
            { 41, 25, 37, 21, 44, 28, 40, 24 }, { 3, 51, 15, 63, 2, 50, 14, 62 },  { 35, 19, 47, 31, 34, 18, 46, 30 },
            { 11, 59, 7, 55, 10, 58, 6, 54 },  { 43, 27, 39, 23, 42, 26, 38, 22 },
        };
        return kEntries[x & 7][y & 7];
    }

    /// A built mesh, destroyed after the test.
    Mesh* Keep(Mesh* mesh)
    {
        if (mesh != nullptr)
            this->Track(mesh);
        return mesh;
    }
};

typedef DetailTestOn<TerrainTest> DetailTest;
