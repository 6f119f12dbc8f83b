#pragma once

#include <vector>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Transform;
namespace Orvel
{
class Material;
}

/// What a renderer keeps of its placement: its local-to-world matrix and its
/// bounds in world and local (mesh) space.
struct TransformInfo
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
};

/// The part of a renderer that culling and bounds queries read: cached
/// placement and bounds, refreshed when flagged dirty.
class BaseRenderer
{
public:
    BaseRenderer() : m_TransformDirty(true), m_BoundsDirty(true) {}
    virtual ~BaseRenderer() {}

    /// The cached world bounds, refreshed first when dirty.
    void GetWorldAABB(AABB& result);
    /// The cached local bounds, refreshed first when dirty.
    void GetLocalAABB(AABB& result);
    /// The cached placement, refreshed first when dirty.
    const TransformInfo& GetTransformInfo();

    /// Refreshes the transform info from the renderer's placement.
    virtual void UpdateTransformInfo() = 0;

    bool m_TransformDirty;
    bool m_BoundsDirty;
    TransformInfo m_TransformInfo;

private:
    void RefreshIfDirty();
};

/// The base of every renderer component (class 25, abstract). Only the
/// placement and bounds part so far: the rendering code completes it.
class Renderer : public Orvel::Component, public BaseRenderer
{
    DECLARE_OBJECT_CLASS(Renderer, Orvel::Component)
public:
    Renderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Renderer() override;

    static void InitializeClass();
    static void PostInitializeClass();
    /// Destroys the shared identity transform.
    static void CleanupClass();

    /// The transform the renderer draws with: its game object's; a shared
    /// identity transform when it has none.
    Transform& GetTransform();
    /// World matrix from the transform, world bounds from the local bounds under it.
    void UpdateTransformInfo() override;
    /// Sets the local (mesh-space) bounds and flags the bounds dirty.
    void SetLocalAABB(const AABB& bounds);

    int GetMaterialCount() const { return (int)m_Materials.size(); }
    /// The entry at index, without a range check.
    PPtr<Orvel::Material> GetMaterial(int index) const { return m_Materials[index]; }
    void SetMaterialCount(int count) { m_Materials.resize(count > 0 ? count : 0); }
    void SetMaterial(PPtr<Orvel::Material> material, int index) { m_Materials[index] = material; }

protected:
    std::vector<PPtr<Orvel::Material> > m_Materials;
};
