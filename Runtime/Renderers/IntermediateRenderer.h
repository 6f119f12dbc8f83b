#pragma once

// The base of the renderers without a game object that live for one frame
// (meshes drawn from code, canvas batches): placement, material, layer and an
// own property sheet, and the link into the users list of the asset it draws.

#include <cstdint>

#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Renderers/BaseRenderer.h"

class Mesh;

/// How a renderer takes part in shadows.
enum ShadowCastingMode : uint8_t
{
    kShadowCastingOff = 0,
    kShadowCastingOn = 1,
    kShadowCastingTwoSided = 2,
    kShadowCastingShadowsOnly = 3
};

class IntermediateRenderer : public BaseRenderer
{
public:
    /// Renderer type 10, unlinked, no material, layer 0, an empty property sheet of its own.
    IntermediateRenderer();
    /// Unlinks from the asset's users, clears the visible flag and releases the sheet.
    ~IntermediateRenderer() override;

    /// Stores placement, bounds and settings; a layer outside 0..31 becomes 0.
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Orvel::Material> material, int layer,
                    ShadowCastingMode castShadows, bool receiveShadows);

    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return m_Material; }
    void UpdateTransformInfo() override {}

    uint32_t GetLayerMask() const { return 1u << (m_Layer & 31); }
    virtual Mesh* GetMesh() const { return nullptr; }
    virtual void OnAssetDeleted() = 0;
    virtual void OnAssetBoundsChanged() {}
    virtual void UpdateAABB() {}

    /// Copies sheet into the own sheet (made private first) unless the hashes match.
    void CopyCustomPropertiesFrom(const ShaderPropertySheet& sheet);
    /// The own sheet made private; null without one.
    ShaderPropertySheet* GetWritableSharedProperties();
    /// Makes the own sheet private (a sheet shared with anyone else is copied).
    void UnshareProperties();
    ShaderPropertySheet* GetOwnProperties() const { return m_Properties; }

    /// The link into an asset's list of intermediate users.
    ListNode<IntermediateRenderer> m_UserNode;

protected:
    PPtr<Orvel::Material> m_Material;
    ShaderPropertySheet* m_Properties;
    int m_Layer;
};
