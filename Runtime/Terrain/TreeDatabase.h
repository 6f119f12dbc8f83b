#pragma once

#include <vector>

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
    explicit TreeDatabase(TerrainData& owner) : m_SourceData(owner) {}

    void RefreshPrototypes() {}
    void ValidateTrees() {}
    void RecalculateTreePositions() {}
    void MainThreadCleanup() {}
    bool NeedUpgradeScaledPrototypes() const { return false; }

    std::vector<TreeInstance>& GetInstances() { return m_Instances; }
    std::vector<TreePrototype>& GetTreePrototypes() { return m_TreePrototypes; }

    /// Stored fields of the detail database's record, in order.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::vector<TreeInstance> m_Instances;
    std::vector<TreePrototype> m_TreePrototypes;
    /// Set when an old record was read: prototypes ignore their prefab's scale.
    bool m_IgnorePrototypeScale = false;

private:
    TerrainData& m_SourceData;
};
