#pragma once

// The component that names the mesh a game object shows (class 33). It pushes
// the mesh to the mesh renderer and the mesh particle emitter of its game object.

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class GarbageCollectorThreadState;
class Mesh;

/// The mesh reference of a mesh particle emitter (class 87), null for another
/// component: asks the finder that the emitter's library installed; without
/// one, null.
PPtr<Mesh>* GetMeshParticleEmitterMeshReference(Orvel::Component& emitter);
/// Finds the mesh reference of a mesh particle emitter (class 87), null for another component.
typedef PPtr<Mesh>* MeshParticleEmitterMeshFinder(Orvel::Component& emitter);
/// Installs the finder (null removes it); the library that implements the
/// legacy emitters installs it with its classes.
void SetMeshParticleEmitterMeshFinder(MeshParticleEmitterMeshFinder* finder);

class MeshFilter : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    MeshFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MeshFilter() override;

    /// The kDidAddComponent handler and the old field name "m_LodMesh".
    static void InitializeClass();
    static void CleanupClass() {}
    /// For the unused-asset collection: marks the mesh, without loading it.
    void MarkDependencies(GarbageCollectorThreadState& state);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    /// Stores the mesh and pushes it to the renderer unconditionally.
    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    /// A mesh of this filter's own, made from the shared one on first use.
    Mesh* GetInstantiatedMesh();
    void SetInstantiatedMesh(Mesh* mesh);
    /// Pushes the stored mesh where the components hold another one.
    void AssignMeshToRenderer();
    void OnDidAddMesh() { AssignMeshToRenderer(); }

private:
    void PushMesh(bool force);

    PPtr<Mesh> m_Mesh;
};
