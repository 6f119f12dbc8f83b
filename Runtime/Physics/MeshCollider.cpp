/*
 * Turns a mesh reference into a physics shape and keeps the two in step as the mesh, scale,
 * convexity or trigger state changes. Create cleans up the old shape, gets a physics mesh from
 * ExtractMeshGeometry and hands it to CreateShape, while ScaleChanged swaps the mesh inside the
 * living shape. The physics mesh is either shared, belonging to the Mesh, or private to this
 * collider, and m_UsesSharedPxMesh records which, so that only private ones are released here.
 * m_CookedMeshID and m_MeshDirty tell the setters whether a rebuild is due.
 */
#include "Runtime/Physics/MeshCollider.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace physx;

const char* const MeshCollider::kNonKinematicMessage =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Orvel 5.\n"
    "If you want to use a non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody component.";
const char* const MeshCollider::kTriggerMessage =
    "Non-convex MeshCollider cannot be used as a trigger in Orvel 5.\n"
    "If you want to use this mesh as a trigger you have to make the MeshCollider convex.";

namespace
{
const char* const kConcaveTriggerError = "Triggers on concave MeshColliders are not supported";

void OnDidDeleteMesh(void* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->DidDeleteMesh();
}

void OnDidModifyMesh(void* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->DidModifyMesh();
}

/// The scale-and-shear matrix of the transform needs baking: non-uniform with
/// a mirrored axis, or with an off-diagonal element above 0.01 (or NaN).
bool NeedsBaking(const Matrix4x4f& m, int type)
{
    if ((type & kNonUniformScaleTransform) == 0)
        return false;
    if (m[0] < 0.0f || m[5] < 0.0f || m[10] < 0.0f)
        return true;
    // The off-diagonal elements of the upper 3x3 part, four floats to a column; translation plays
    // no part.
    static const int kOffDiagonal[] = {1, 2, 4, 6, 8, 9};
    for (int index : kOffDiagonal)
        if (!(std::fabs(m[index]) <= 0.01f))
            return true;
    return false;
}

/// The mesh of a convex or triangle-mesh shape.
void* ShapeMesh(const PxShape& shape)
{
    if (shape.getGeometryType() == PxGeometryType::eCONVEXMESH)
    {
        PxConvexMeshGeometry g;
        return shape.getConvexMeshGeometry(g) ? g.convexMesh : nullptr;
    }
    PxTriangleMeshGeometry g;
    return shape.getTriangleMeshGeometry(g) ? g.triangleMesh : nullptr;
}

void ReleaseMesh(void* mesh, bool convex)
{
    if (mesh == nullptr)
        return;
    if (convex)
        static_cast<PxConvexMesh*>(mesh)->release();
    else
        static_cast<PxTriangleMesh*>(mesh)->release();
}
}

MeshCollider::MeshCollider(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Convex(false), m_UsesSharedPxMesh(false), m_CookedMeshID(0), m_MeshUserNode(this), m_MeshDirty(true)
{
    m_PendingMessage.collider = this;
}

MeshCollider::~MeshCollider()
{
    m_MeshUserNode.RemoveFromList();
    m_PendingMessage.node.RemoveFromList();
}

namespace
{
void MarkMeshColliderFields(Object& object, GarbageCollectorThreadState& state)
{
    static_cast<MeshCollider&>(object).MarkDependencies(state);
}
}

void MeshCollider::MarkDependencies(GarbageCollectorThreadState& state)
{
    Collider::MarkDependencies(state);
    MarkInstanceIDAsRoot(m_Mesh.GetInstanceID(), state);
}

void MeshCollider::InitializeClass()
{
    const int classID = ClassTraits_MeshCollider::kClassID;
    // The collection reads a mesh collider's references through this alone
    // (it does not transfer the class): its material and its mesh, which no
    // renderer may draw.
    RegisterGarbageCollectorMarkFields(classID, &MarkMeshColliderFields);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidDeleteMesh, &OnDidDeleteMesh, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidModifyMesh, &OnDidModifyMesh, 0);
}

void MeshCollider::MainThreadCleanup()
{
    m_MeshUserNode.RemoveFromList();
    m_PendingMessage.node.RemoveFromList();
    Super::MainThreadCleanup();
}

bool MeshCollider::IsScaleBakingRequired() const
{
    Matrix4x4f m;
    const int type = GetGameObject().GetComponentTransform().CalculateTransformMatrixScaleDelta(m);
    return NeedsBaking(m, type);
}

// Returns the physics mesh to use and sets both scale and m_UsesSharedPxMesh to match it. An
// unset, unresolved or empty mesh returns null before either is touched, but the later paths
// overwrite the flag even if they yield null, so a caller with a living shape must save it first.
void* MeshCollider::ExtractMeshGeometry(Vector3f& scale)
{
    if (m_Mesh.GetInstanceID() == 0)
        return nullptr;
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr || mesh->GetVertexData().GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return nullptr;
    Matrix4x4f m;
    const int type = GetGameObject().GetComponentTransform().CalculateTransformMatrixScaleDelta(m);
    if (!NeedsBaking(m, type) && !mesh->GetCollisionMeshData().GetVertexDataChanged())
    {
        // The shared mesh is unscaled, so the diagonal becomes the shape's own scale: a transform
        // scaled 2, 1, 3 gives exactly those factors.
        scale = Vector3f(m[0], m[5], m[10]);
        m_UsesSharedPxMesh = true;
        return m_Convex ? (void*)mesh->GetSharedPxConvexMesh() : (void*)mesh->GetSharedPxMesh();
    }
    m_UsesSharedPxMesh = false;
    // The matrix goes into the private mesh itself, so the shape's scale stays at one; otherwise
    // the scale would count twice.
    scale = Vector3f(1.0f, 1.0f, 1.0f);
    return CreatePxMeshFromOrvelMesh(mesh, m_Convex, m, (TransformType)type);
}

void MeshCollider::Create(const Rigidbody* ignoreRigidbody)
{
    // Must precede ExtractMeshGeometry, which overwrites the flag by which Cleanup decides whether
    // the old mesh is released.
    if (m_Shape != nullptr)
        Cleanup();
    // Recorded even when no physics mesh results, so it names the last mesh tried, not necessarily
    // one in use.
    m_CookedMeshID = m_Mesh.GetInstanceID();
    Vector3f scale;
    void* mesh = ExtractMeshGeometry(scale);
    if (mesh == nullptr)
        return;
    // The node may still be linked from an earlier Create that ended without a shape, so it is
    // unlinked before joining this mesh's users.
    m_MeshUserNode.RemoveFromList();
    m_Mesh->AddObjectUser(m_MeshUserNode);
    CreateShape(mesh, ignoreRigidbody, scale);
    m_MeshDirty = false;
}

// Queues a warning with the physics manager instead of logging it at once. Only the pointer to the
// text is stored, so the text must outlive the message, as the two static strings do.
void MeshCollider::PostMessage(const char* text)
{
    m_PendingMessage.text = text;
    m_PendingMessage.collider = this;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->AddPendingWarning(m_PendingMessage);
}

void MeshCollider::CreateShape(void* mesh, const Rigidbody* ignoreRigidbody, const Vector3f& scale)
{
    if (mesh == nullptr)
        return;
    // Drops a warning still queued from an earlier attempt, which this one may have made obsolete.
    m_PendingMessage.node.RemoveFromList();
    const PxMeshScale meshScale(PxVec3(scale.x, scale.y, scale.z), PxQuat(0.0f, 0.0f, 0.0f, 1.0f));
    if (m_Convex)
        FinalizeCreate(PxConvexMeshGeometry(static_cast<PxConvexMesh*>(mesh), meshScale), ignoreRigidbody);
    else
    {
        // Only triangle meshes meet these refusals. A non-kinematic body is checked first, so a
        // trigger on such a body reports only the body message; with no body or a kinematic one, a
        // non-trigger gets its shape.
        Rigidbody* body = FindNewAttachedRigidbody(ignoreRigidbody);
        if (body != nullptr && !body->GetIsKinematic())
            PostMessage(kNonKinematicMessage);
        else if (m_IsTrigger)
            PostMessage(kTriggerMessage);
        else
            FinalizeCreate(PxTriangleMeshGeometry(static_cast<PxTriangleMesh*>(mesh), meshScale, 0), ignoreRigidbody);
    }
    // A private mesh that no shape took is ours to let go.
    if (m_Shape == nullptr && !m_UsesSharedPxMesh)
        ReleaseMesh(mesh, m_Convex);
}

void MeshCollider::ReleasePrivateMesh(PxShape& shape)
{
    if (!m_UsesSharedPxMesh)
        ReleaseMesh(ShapeMesh(shape), shape.getGeometryType() == PxGeometryType::eCONVEXMESH);
}

void MeshCollider::Cleanup()
{
    m_MeshUserNode.RemoveFromList();
    m_PendingMessage.node.RemoveFromList();
    if (m_Shape != nullptr)
    {
        // Mesh and type are read while the shape still exists. The type comes from the shape and
        // not from m_Convex, because SetConvex has already changed that field when Create arrives
        // here, and the mesh must be released as the type it was made as.
        void* mesh = ShapeMesh(*m_Shape);
        const bool convex = m_Shape->getGeometryType() == PxGeometryType::eCONVEXMESH;
        Super::Cleanup();
        if (!m_UsesSharedPxMesh)
            ReleaseMesh(mesh, convex);
    }
    m_MeshDirty = false;
}

void MeshCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    // Describes the mesh the shape holds now; ExtractMeshGeometry is about to overwrite the flag.
    const bool wasShared = m_UsesSharedPxMesh;
    void* old = ShapeMesh(*m_Shape);
    Vector3f scale;
    void* mesh = ExtractMeshGeometry(scale);
    if (mesh == nullptr)
    {
        // The shape keeps its old mesh, so the flag must go back to describing that one, or a
        // later Cleanup would release a shared mesh or leak a private one.
        m_UsesSharedPxMesh = wasShared;
        DebugStringToFile("Setting scale failed, ignoring request. Please check all scaling axes are non-zero.", 0, __FILE__,
                          __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    const PxVec3 s(scale.x, scale.y, scale.z);
    if (m_Convex)
    {
        // Starting from the current geometry keeps its other settings; only mesh and scale change.
        PxConvexMeshGeometry g;
        m_Shape->getConvexMeshGeometry(g);
        g.convexMesh = static_cast<PxConvexMesh*>(mesh);
        g.scale.scale = s;
        m_Shape->setGeometry(g);
    }
    else
    {
        PxTriangleMeshGeometry g;
        m_Shape->getTriangleMeshGeometry(g);
        g.triangleMesh = static_cast<PxTriangleMesh*>(mesh);
        g.scale.scale = s;
        m_Shape->setGeometry(g);
    }
    // Reading the mesh back shows whether setGeometry took effect.
    if (ShapeMesh(*m_Shape) != mesh)
    {
        // The layer refused the geometry: the shape keeps the old mesh.
        if (!m_UsesSharedPxMesh)
            ReleaseMesh(mesh, m_Convex);
        m_UsesSharedPxMesh = wasShared;
        return;
    }
    // A private mesh replaced goes now that the shape holds the new one.
    if (!wasShared && old != mesh)
        ReleaseMesh(old, m_Convex);
}

void MeshCollider::TransformChanged(int changeMask)
{
    Super::TransformChanged(changeMask);
    // Without a shape, an active and enabled collider tries again here, since the new transform
    // may allow what failed before.
    if (m_Shape != nullptr)
        UpdateShapeFromTransform(changeMask);
    else if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && m_Enabled)
        Create(nullptr);
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Setting the same mesh again costs nothing unless it was modified: with ID 42 cooked, passing
    // 42 returns here, but after DidModifyMesh it goes on to Create.
    if (mesh.GetInstanceID() == m_CookedMeshID && !m_MeshDirty)
        return;
    m_Mesh = mesh;
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    // Together with the check in SetIsTrigger this keeps the setters from producing a concave
    // trigger. Loaded data does not pass through them, which is why CreateShape tests for it too.
    if (!convex && GetIsTrigger())
    {
        ErrorStringObject(kConcaveTriggerError, GetInstanceID());
        return;
    }
    m_Convex = convex;
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create(nullptr);
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    if (trigger && !m_Convex)
    {
        ErrorStringObject(kConcaveTriggerError, GetInstanceID());
        return;
    }
    Super::SetIsTrigger(trigger);
}

void MeshCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // Loading may have changed the fields under a living shape, so they are compared with what
        // the shape was built from. A rebuild for convexity also refreshes the cooked ID and the
        // dirty flag, so the mesh test below normally finds nothing left to do; it looks at
        // m_Shape again because that rebuild can end without one.
        if (m_Convex != (m_Shape->getGeometryType() == PxGeometryType::eCONVEXMESH))
            SetConvex(m_Convex);
        if (m_Shape != nullptr && (m_Mesh.GetInstanceID() != m_CookedMeshID || m_MeshDirty))
            SetSharedMesh(m_Mesh);
    }
    Super::AwakeFromLoad(mode);
}

void MeshCollider::Reset()
{
    Super::Reset();
    // Only a collider with no mesh set borrows the one from a MeshFilter on the same game object;
    // a mesh already chosen is kept.
    if (GetGameObjectPtr() != nullptr && m_Mesh.GetInstanceID() == 0)
    {
        if (MeshFilter* filter = static_cast<MeshFilter*>(GetGameObject().QueryComponentImplementation(ClassTraits_MeshFilter::kClassID)))
        {
            const PPtr<Mesh> mesh = filter->GetSharedMesh();
            if (mesh != m_Mesh)
            {
                m_Mesh = mesh;
                if (GetGameObject().IsActive())
                    Create(nullptr);
            }
        }
    }
    m_Convex = false;
    // Lets the next SetSharedMesh through to Create even when it names the mesh already cooked.
    m_MeshDirty = true;
}

void MeshCollider::DidDeleteMesh()
{
    Cleanup();
}

void MeshCollider::DidModifyMesh()
{
    // Nothing is rebuilt here: the shape keeps its old geometry until SetSharedMesh, AwakeFromLoad
    // or another Create acts on the mark.
    m_MeshDirty = true;
}

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // A remap pass is concerned only with object references, so the boolean and the alignment are
    // skipped.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Mesh, "m_Mesh");
        return;
    }
    transfer.Transfer(m_Convex, "m_Convex");
    // Pads after the single boolean so that the mesh reference starts aligned; the order of these
    // calls is the stored layout.
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_CLASS(MeshCollider, MeshCollider)
IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)
