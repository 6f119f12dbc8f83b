#pragma once

#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"

class BillboardRenderer;
class Mesh;
class MeshRenderer;
class Renderer;
class TerrainData;
namespace Orvel
{
class GameObject;
class Material;
}

/// One tree placed on a terrain (36 bytes when stored).
struct TreeInstance
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float widthScale = 0.0f;
    float heightScale = 0.0f;
    float rotation = 0.0f;
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 0);
    ColorRGBA32 lightmapColor = ColorRGBA32(0, 0, 0, 0);
    int index = 0;
    /// Distance to the camera while sorting; never stored.
    float temporaryDistance = 0.0f;

    static const char* GetTypeString() { return "TreeInstance"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// A tree prefab and how much it bends in the wind.
struct TreePrototype
{
    PPtr<Orvel::GameObject> prefab;
    float bendFactor = 1.0f;

    static const char* GetTypeString() { return "TreePrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// The trees of a terrain asset: prototypes and instances. Stored inside the
/// detail database's record.
class TreeDatabase
{
public:
    /// What the tree renderers know of one stored prototype.
    struct Prototype
    {
        enum Kind
        {
            kUnusable = 0,
            kMeshTree = 1,
            kLODGroupTree = 2
        };
        PPtr<Orvel::GameObject> prefab;
        int kind = kUnusable;
        int lodGroup = 0;
        int billboardRenderer = 0;
        int mesh = 0;
        /// At unit instance scale, the prefab's scale applied.
        AABB bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        Vector3f scale = Vector3f(1.0f, 1.0f, 1.0f);
        /// Mesh trees, per material: 0.5 / "_Cutoff" (1 without one).
        dynamic_array<float> halfOverCutoff;
        /// Mesh trees, per material: a private copy of the prefab's material.
        dynamic_array<Orvel::Material*> materials;
        /// Mesh trees, per material: its "_Color" (white without one).
        dynamic_array<ColorRGBAf> materialColors;
        /// Mesh trees, per material: a copy switched to the billboard shader.
        dynamic_array<Orvel::Material*> imposterMaterials;
        float treeHeight = 1.0f;
        float treeVisibleHeight = 1.0f;
        float treeWidth = 1.0f;
        float treeAspectRatio = 1.0f;
        float bendFactor = 0.0f;

        /// Classifies and measures the prefab; a refused prefab leaves kind 0 with a warning.
        void Set(const PPtr<Orvel::GameObject>& prefab, float bendFactor, bool ignorePrefabScale);
        /// Copies material into slot index; false when its shader has no billboard shader.
        bool SetMaterial(int index, Orvel::Material* material);
        void GetTreeInstanceMatrix(Matrix4x4f& out, const Vector3f& worldPosition, const TreeInstance& instance) const;
        /// The meshes that stand for the tree, with their placement in the prefab.
        void GetRepresentation(dynamic_array<std::pair<const Mesh*, Matrix4x4f> >& out) const;
        /// Destroys the material copies.
        void MainThreadCleanup();
    };

    explicit TreeDatabase(TerrainData& owner) : m_SourceData(owner) {}

    /// Rebuilds the runtime prototypes from the stored ones and tells the asset's users.
    void RefreshPrototypes();
    /// Clamps positions into the terrain and removes instances of missing prototypes.
    void ValidateTrees();
    /// Puts every instance on the terrain surface.
    void RecalculateTreePositions();
    void UpdateTreeInstances();
    bool AddTree(const TreeInstance& instance);
    /// Removes the instances within radius of position (x, z) of the prototype (-1: any); the count removed.
    int RemoveTrees(const Vector2f& position, float radius, int prototypeIndex);
    void SetTree(int index, const TreeInstance& instance);
    void SetTreePrototypes(const std::vector<TreePrototype>& prototypes);
    void RemoveTreePrototype(int index);
    /// Whether a record that ignored prefab scales has a prefab that is scaled.
    bool NeedUpgradeScaledPrototypes() const;
    void MainThreadCleanup();
    TerrainData& GetTerrainData() const { return m_SourceData; }

    std::vector<TreeInstance>& GetInstances() { return m_Instances; }
    std::vector<TreePrototype>& GetTreePrototypes() { return m_TreePrototypes; }
    const std::vector<TreeInstance>& GetInstances() const { return m_Instances; }
    const std::vector<Prototype>& GetPrototypes() const { return m_Prototypes; }

    /// Stored fields of the detail database's record, in order.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::vector<TreeInstance> m_Instances;
    std::vector<TreePrototype> m_TreePrototypes;
    /// One per stored prototype, same order.
    std::vector<Prototype> m_Prototypes;
    /// Set when an old record was read: prototypes ignore their prefab's scale.
    bool m_IgnorePrototypeScale = false;

private:
    TerrainData& m_SourceData;
};

/// The renderer when it is a MeshRenderer (loaded if needed), else null.
MeshRenderer* TreeMeshRendererCast(const PPtr<Renderer>& renderer);
/// The renderer when it is a BillboardRenderer (loaded if needed), else null.
BillboardRenderer* TreeBillboardRendererCast(const PPtr<Renderer>& renderer);
/// False, with the prefab's warning, when the list is empty or a material is missing.
bool CheckMaterialsNotNull(const dynamic_array<PPtr<Orvel::Material> >& materials,
                           const PPtr<Orvel::GameObject>& prefab);
