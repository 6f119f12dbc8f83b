/*
 * Keeps one mesh reference and copies it to the components of the same game object that draw it.
 * Explicit mesh changes store the reference and force a push, while waking from load and the
 * added-component message push only where the target holds another mesh. Both paths end in
 * PushMesh, which serves one renderer and one particle emitter at most. The emitter's field is
 * reached through a function pointer installed at run time; while that is null, emitters are
 * passed over.
 */
#include "Runtime/Meshes/MeshFilter.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"

namespace
{
const int kMeshParticleEmitterClassID = 87;

void OnDidAddComponent(void* receiver, int, MessageData&)
{
    // A void pointer must be cast back to the type it was made from, so the sender has to pass an
    // Object pointer; the downcast comes second.
    static_cast<MeshFilter*>(static_cast<Object*>(receiver))->AssignMeshToRenderer();
}
}

MeshFilter::MeshFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

MeshFilter::~MeshFilter()
{
}

namespace
{
void MarkMeshFilterFields(Object& object, GarbageCollectorThreadState& state)
{
    static_cast<MeshFilter&>(object).MarkDependencies(state);
}
}

void MeshFilter::MarkDependencies(GarbageCollectorThreadState& state)
{
    MarkInstanceIDAsRoot(m_Mesh.GetInstanceID(), state);
}

void MeshFilter::InitializeClass()
{
    RegisterGarbageCollectorMarkFields(ClassTraits_MeshFilter::kClassID, &MarkMeshFilterFields);
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_MeshFilter::kClassID, kDidAddComponent, &OnDidAddComponent,
                                              0);
    RegisterAllowNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
}

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", (TransferMetaFlags)2048);
}

void MeshFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Transfer writes m_Mesh directly and pushes nothing, so the loaded reference reaches the
    // other components here.
    AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    PushMesh(true);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    // Instance ID 0 means no mesh and is passed on as null without resolving the reference.
    Mesh* shared = m_Mesh.GetInstanceID() != 0 ? static_cast<Mesh*>(m_Mesh) : nullptr;
    Mesh* instance = Mesh::GetInstantiatedMesh(shared, *this);
    // When the stored mesh already is the instance, the IDs match and nothing is pushed again.
    if (instance->GetInstanceID() != m_Mesh.GetInstanceID())
    {
        m_Mesh = PPtr<Mesh>(instance);
        PushMesh(true);
    }
    return instance;
}

void MeshFilter::SetInstantiatedMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    PushMesh(true);
}

void MeshFilter::AssignMeshToRenderer()
{
    PushMesh(false);
}

void MeshFilter::PushMesh(bool force)
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // The renderer of exactly class 23: a subclass does not count.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != ClassTraits_MeshRenderer::kClassID)
            continue;
        MeshRenderer& renderer = static_cast<MeshRenderer&>(gameObject->GetComponentAtIndex(i));
        // With force set, the renderer's setter runs even for an equal reference.
        if (force || renderer.GetSharedMesh() != m_Mesh)
            renderer.SetSharedMesh(m_Mesh);
        break;
    }
    // The first emitter of class 87 or derived.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(gameObject->GetComponentClassIDAtIndex(i), kMeshParticleEmitterClassID))
            continue;
        PPtr<Mesh>* reference = GetMeshParticleEmitterMeshReference(gameObject->GetComponentAtIndex(i));
        if (reference != nullptr && (force || *reference != m_Mesh))
            *reference = m_Mesh;
        // The search ends at the first emitter even when the finder gave null for it; later
        // emitters are not tried.
        break;
    }
}

namespace
{
MeshParticleEmitterMeshFinder* gMeshParticleEmitterMeshFinder = nullptr;
}

PPtr<Mesh>* GetMeshParticleEmitterMeshReference(Orvel::Component& emitter)
{
    return gMeshParticleEmitterMeshFinder != nullptr ? gMeshParticleEmitterMeshFinder(emitter) : nullptr;
}

void SetMeshParticleEmitterMeshFinder(MeshParticleEmitterMeshFinder* finder)
{
    gMeshParticleEmitterMeshFinder = finder;
}

IMPLEMENT_OBJECT_CLASS(MeshFilter, MeshFilter)
IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)
