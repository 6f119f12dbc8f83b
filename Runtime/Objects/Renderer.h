#pragma once

#include <vector>

#include "Runtime/Objects/Component.h"
#include "Runtime/Rendering/BaseRenderer.h"

class Transform;

/// The base of every renderer component (class 25, abstract): the component
/// with its BaseRenderer part, its materials and its sub-set indices.
class Renderer : public Orvel::Component, public BaseRenderer
{
    DECLARE_OBJECT_CLASS(Renderer, Orvel::Component)
public:
    /// A renderer of the given type; probe usage and light probes on.
    Renderer(RendererType type, MemLabelIdentifier label, ObjectCreationMode mode);
    /// A renderer of no particular type (the stand-ins of renderer classes not built yet).
    Renderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Renderer() override;

    static void InitializeClass();
    static void PostInitializeClass();
    /// Destroys the shared identity transform.
    static void CleanupClass();

    /// The transform the renderer draws with: its game object's; a shared
    /// identity transform when it has none.
    Transform& GetTransform();
    /// World matrix and type from the transform, world bounds from the local bounds under it.
    void UpdateTransformInfo() override;
    /// Sets the local (mesh-space) bounds and flags the bounds dirty.
    void SetLocalAABB(const AABB& bounds);

    /// Drawing belongs to the renderer kinds.
    void Render(int, const ChannelAssigns&) override {}
    /// The game object's layer (0 without one).
    int GetLayer() const override;
    int GetMaterialCount() const override { return (int)m_Materials.size(); }
    /// The entry at index, without a range check.
    PPtr<Orvel::Material> GetMaterial(int index) const override { return m_Materials[index]; }
    void SetMaterialCount(int count) { m_Materials.resize(count > 0 ? count : 0); }
    void SetMaterial(PPtr<Orvel::Material> material, int index) { m_Materials[index] = material; }
    /// Marks the bounds dirty (the renderer scene picks them up when it recalculates).
    void BoundsChanged() { m_BoundsDirty = true; }
    /// Empties the sub-set index list (the renderer leaves its static batch).
    void ClearSubsetIndices()
    {
        m_SubsetIndices.clear();
        BoundsChanged();
    }
    /// Sets the sub-mesh of a material slot, growing the list as needed.
    void SetSubsetIndex(int index, int subsetIndex)
    {
        if (index < 0)
            return;
        if ((size_t)index >= m_SubsetIndices.size())
            m_SubsetIndices.resize(index + 1, 0);
        m_SubsetIndices[index] = (uint32_t)subsetIndex;
        BoundsChanged();
    }
    size_t GetSubsetIndexCount() const { return m_SubsetIndices.size(); }
    /// Recomputes the local bounds (nothing in the base).
    virtual void UpdateLocalAABB() {}

    /// The statically batched sub-mesh of a material when the list is set, else the index itself.
    int GetSubsetIndex(int index) const override
    {
        if (m_SubsetIndices.empty())
            return index;
        // Slots past the list (more materials than sub-set indices) draw sub-mesh 0.
        return (size_t)index < m_SubsetIndices.size() ? (int)m_SubsetIndices[index] : 0;
    }

protected:
    std::vector<PPtr<Orvel::Material> > m_Materials;
    std::vector<uint32_t> m_SubsetIndices;
};
