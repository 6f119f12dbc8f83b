#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Mesh;

/// The component that hands its game object's renderer a mesh (class 33). So
/// far only its mesh reference; the renderer hook-up comes with the mesh
/// renderer code.
class MeshFilter : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Orvel::Component)
public:
    MeshFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MeshFilter() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void SetSharedMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }

    PPtr<Mesh> m_Mesh;
};
