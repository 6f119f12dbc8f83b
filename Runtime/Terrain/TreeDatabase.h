#pragma once

#include <vector>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"

class TerrainData;
namespace Orvel
{
class GameObject;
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
        float treeHeight = 1.0f;
        float treeVisibleHeight = 1.0f;
        float treeWidth = 1.0f;
        float treeAspectRatio = 1.0f;
        float bendFactor = 0.0f;
    };

    explicit TreeDatabase(TerrainData& owner) : m_SourceData(owner) {}

    void RefreshPrototypes() {}
    void ValidateTrees() {}
    void RecalculateTreePositions() {}
    void MainThreadCleanup() {}
    bool NeedUpgradeScaledPrototypes() const { return false; }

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
