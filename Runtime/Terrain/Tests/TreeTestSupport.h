/*
 * Supplies the prefabs, materials, shaders and terrain assets that the tree tests share, through
 * one fixture on top of TerrainTest. SetUp brings up the shader system and registers three small
 * shaders before a test makes its materials from them. A test builds objects with NewMeshObject or
 * NewBillboardObject, may join them with NewLODPrefab, and works on a database from NewTrees.
 * Shaders and terrain assets made here are recorded, because TearDown has to release the prototype
 * materials before the shaders they use.
 */
#pragma once

// Tree prefabs for the tree tests: mesh trees with chosen shaders, LOD groups
// of mesh and billboard renderers, and terrain assets to hold them.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Trees/BillboardRenderer.h"

namespace
{
// Must equal the text warned by TreeDatabase::Prototype::Set letter for letter, since Count
// compares whole log entries.
const char* const kSoftOcclusionWarning =
    "The tree %s must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not work correctly.";

// The format takes one %s. A result longer than 255 characters is cut, and would then no longer
// equal the uncut text that the database logs.
inline std::string Named(const char* format, const char* name)
{
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), format, name);
    return buffer;
}

/// Builds tree prefabs: mesh trees with chosen shaders, LOD groups of mesh and billboard renderers.
class TreeDatabaseTest : public TerrainTest
{
protected:
    // AddShader registers with the script mapper, so the mapper and the shader system have to
    // exist before the first shader is added.
    void SetUp() override
    {
        TerrainTest::SetUp();
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        m_Factory.Install();
        // Added before Test/Tree, so that the shader named by its BillboardShader dependency is
        // already registered.
        m_Imposter = AddShader("Test/TreeImposter", "");
        m_TreeShader = AddShader("Test/Tree", "_Color (\"C\", Color) = (1, 1, 1, 1) _Cutoff (\"A\", Float) = 0.5",
                                 "Dependency \"BillboardShader\" = \"Test/TreeImposter\"\n");
        // Has no BillboardShader dependency, so a tree using it makes Prototype::SetMaterial
        // return false and Set log the soft occlusion warning.
        m_PlainShader = AddShader("Test/Plain", "");
    }
    void TearDown() override
    {
        // Destroys the prototype materials while their shaders and the terrain assets still exist.
        for (TerrainData* data : m_Assets)
            data->GetTreeDatabase().MainThreadCleanup();
        // The mapper must forget a shader before clear frees it, or it would keep an entry for a
        // dead object.
        for (auto& shader : m_Shaders)
            GetScriptMapper().GetShaders().Remove(shader->get()->GetInstanceID());
        m_Shaders.clear();
        Orvel::Material::ResetAllMaterialsCachedPasses();
        TerrainTest::TearDown();
    }

    // The extra text goes in front of the last closing brace, so it lands inside the outermost
    // block. The returned shader belongs to m_Shaders and lives until TearDown.
    Shader* AddShader(const std::string& name, const std::string& properties, const std::string& extra = "")
    {
        m_Shaders.emplace_back(new ShaderTests::ShaderObject());
        Shader* shader = m_Shaders.back()->get();
        shader->SetShaderIsBaked(false);
        std::string text = MaterialTests::PlainShaderText(name, properties);
        text.insert(text.rfind('}'), extra);
        shader->SetScript(OrvelStr(text.c_str()));
        GetScriptMapper().AddShader(*shader);
        return shader;
    }
    Orvel::Material* NewMaterial(Shader* shader)
    {
        Orvel::Material* material = Orvel::Material::CreateMaterial(shader, 0);
        Track(material);
        return material;
    }
    // Bounds are enough here: Prototype::Set takes the measures of a mesh tree from the mesh's
    // local box.
    Mesh* NewMesh(const AABB& bounds)
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        mesh->SetBounds(bounds);
        return mesh;
    }
    /// A game object with a mesh filter of the bounds and a mesh renderer of the materials.
    Orvel::GameObject& NewMeshObject(const char* name, const AABB& bounds, const std::vector<Orvel::Material*>& materials,
                                     bool withMesh = true)
    {
        Orvel::GameObject& go = NewGameObject(name);
        MeshFilter& filter =
            *static_cast<MeshFilter*>(AddComponentUnchecked(go, ClassTraits_MeshFilter::kClassID, nullptr, nullptr));
        // Without a mesh the filter stays empty, which leads Prototype::Set to its warning about
        // no valid mesh renderer.
        if (withMesh)
            filter.SetSharedMesh(PPtr<Mesh>(NewMesh(bounds)));
        MeshRenderer& renderer =
            *static_cast<MeshRenderer*>(AddComponentUnchecked(go, ClassTraits_MeshRenderer::kClassID, nullptr, nullptr));
        // The slots have to exist before they are filled by index. An empty list or a null entry
        // gives a prefab that CheckMaterialsNotNull refuses.
        renderer.SetMaterialCount((int)materials.size());
        for (size_t i = 0; i < materials.size(); ++i)
            renderer.SetMaterial(PPtr<Orvel::Material>(materials[i]), (int)i);
        return go;
    }
    Orvel::GameObject& NewBillboardObject(const char* name)
    {
        Orvel::GameObject& go = NewGameObject(name);
        AddComponentUnchecked(go, ClassTraits_BillboardRenderer::kClassID, nullptr, nullptr);
        return go;
    }
    /// A prefab whose LOD group lists, per LOD, the renderers of the given objects.
    Orvel::GameObject& NewLODPrefab(const char* name, const std::vector<std::vector<Orvel::GameObject*> >& lods)
    {
        Orvel::GameObject& root = NewGameObject(name);
        LODGroup& group =
            *static_cast<LODGroup*>(AddComponentUnchecked(root, ClassTraits_LODGroup::kClassID, nullptr, nullptr));
        std::vector<LODGroup::LOD> array(lods.size());
        for (size_t i = 0; i < lods.size(); ++i)
        {
            for (Orvel::GameObject* go : lods[i])
            {
                LODGroup::LODRenderer slot;
                // A null object leaves an empty slot, which Prototype::Set refuses just like a
                // renderer of a foreign type.
                if (go != nullptr)
                    slot.renderer = PPtr<Renderer>(go->QueryComponent<Renderer>());
                array[i].renderers.push_back(slot);
            }
        }
        group.SetLODArray(array);
        return root;
    }
    // The prototypes are resized but have no prefab, so instance indices below the count pass
    // validation while nothing is ready for drawing. With this size a normalised position (0.5,
    // 0.5, 0.25) lies at (50, 25, 25) from the terrain's corner.
    TreeDatabase& NewTrees(int prototypes = 1)
    {
        TerrainData& data = NewTerrainData();
        data.GetHeightmap().SetResolution(33);
        data.GetHeightmap().SetSize(Vector3f(100, 50, 100));
        m_Assets.push_back(&data);
        m_LastAsset = &data;
        data.GetTreeDatabase().m_TreePrototypes.resize((size_t)prototypes);
        return data.GetTreeDatabase();
    }
    static TreeInstance Instance(float x, float y, float z, int index)
    {
        TreeInstance tree;
        tree.position = Vector3f(x, y, z);
        tree.widthScale = 1.0f;
        tree.heightScale = 1.0f;
        tree.index = index;
        return tree;
    }
    static int Count(const LogRecorder& log, const std::string& text)
    {
        int n = 0;
        for (const auto& entry : log.entries())
            n += entry.text == text ? 1 : 0;
        return n;
    }

    TerrainData* m_LastAsset = nullptr;
    Shader* m_TreeShader = nullptr;
    Shader* m_PlainShader = nullptr;
    Shader* m_Imposter = nullptr;
    // Reaches from (-1, 0, -0.5) to (1, 4, 0.5), so the tree stands on the ground. Prototype::Set
    // gets height 4, width 1.9 and aspect ratio 0.475 from it.
    const AABB m_Box = AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 0.5f));

private:
    std::vector<std::unique_ptr<ShaderTests::ShaderObject> > m_Shaders;
    std::vector<TerrainData*> m_Assets;
    ShaderTests::ProgramFactory m_Factory;
};
}
