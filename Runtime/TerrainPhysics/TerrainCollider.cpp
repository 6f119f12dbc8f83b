/*
 * Gives a terrain its static physics: a height-field shape first, then tree shapes whose settings
 * are copied from it. Create is the hub: a new asset or a changed height field leads there, and it
 * tears down through Cleanup before it builds again. The tree pass reads flags, offsets, user data
 * and filter data from m_Shape, so it cannot run before that shape exists. Later moves only
 * re-pose the existing actors. The node in the heightmap's user list is linked only after a shape
 * was built, and it has to leave the list before this object or the asset goes away.
 */
#include "Runtime/TerrainPhysics/TerrainCollider.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeDatabase.h"

using namespace physx;

namespace
{
const char* const kTreeActorError = "Could not create tree colliders. Maybe there are more trees than PhysX can handle?";
const char* const kTreeShapeError = "Could not create tree colliders. Maybe there are more Trees than PhysX can handle?";
// Only the flags a tree shape is created with: CreateTrees then replaces them with those of the
// height-field shape.
const PxShapeFlags kTreeShapeFlags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION;

/// One collider of a tree prototype's prefab, collected before the instances are walked.
struct TreePrototypeCollider
{
    int classID;
    Collider* collider;
    Matrix4x4f relative;  // to the prefab's root transform
    // Layer of the collider's own game object, which may differ from the prefab root's.
    uint32_t layer;
};

void OnTerrainChangedMessage(void* receiver, int, MessageData& data)
{
    static_cast<TerrainCollider*>(receiver)->TerrainChanged(data.GetInt());
}

/// The pose of a terrain actor: the position, no rotation.
PxTransform TerrainPose(const Vector3f& position)
{
    return PxTransform(PxVec3(position.x, position.y, position.z), PxQuat(0.0f, 0.0f, 0.0f, 1.0f));
}

// Replaces the low byte of word0 and keeps the other bits: 0x1203 with layer 8 becomes 0x1208. The
// data comes in by value, so one terrain filter can serve trees of different layers.
PxFilterData WithLayer(PxFilterData data, uint32_t layer)
{
    data.word0 = (data.word0 & ~0xFFu) | (layer & 0xFFu);
    return data;
}
}

TerrainCollider::TerrainCollider(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_EnableTreeColliders(true), m_HeightmapNode(this), m_TreeColliders(MemLabel(label)),
      m_CachedInvSize(1.0f, 1.0f, 1.0f)
{
}

TerrainCollider::~TerrainCollider()
{
    // The node is a member, so a heightmap list that still held it would point into freed memory.
    m_HeightmapNode.Unlink();
}

void TerrainCollider::InitializeClass()
{
    // Data stored under the former name m_CreateTreeColliders still loads into
    // m_EnableTreeColliders.
    RegisterAllowNameConversion("TerrainCollider", "m_CreateTreeColliders", "m_EnableTreeColliders");
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_TerrainCollider::kClassID, kTerrainChanged, &OnTerrainChangedMessage,
                                              MessageData::kInt);
}

void TerrainCollider::MainThreadCleanup()
{
    m_HeightmapNode.Unlink();
    Super::MainThreadCleanup();
}

void TerrainCollider::SetIsTrigger(bool)
{
    DebugStringToFile("TerrainColliders can no longer act as triggers since Orvel 5.0", 0, __FILE__, __LINE__, kLogModeWarning, 0);
}

void TerrainCollider::SetTerrainData(PPtr<TerrainData> data)
{
    // Setting the same reference again does not rebuild; changes inside the asset arrive through
    // the heightmap's user list instead.
    if (data == m_TerrainData)
        return;
    m_TerrainData = data;
    Create(nullptr);
}

TerrainData* TerrainCollider::GetTerrainData() const
{
    if (m_TerrainData.GetInstanceID() == 0)
        return nullptr;
    return m_TerrainData;
}

void TerrainCollider::Create(const Rigidbody* ignoreRigidbody)
{
    // Comes before the early returns, so a collider that was disabled or has lost its asset ends
    // up with no shape instead of the old one.
    Cleanup();
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive() || !GetEnabled())
        return;
    ITerrainManager* terrains = GetITerrainManager();
    if (terrains == nullptr)
        return;
    Heightmap& heightmap = data->GetHeightmap();
    PxHeightField* heightField = terrains->Heightmap_GetPxHeightField(heightmap);
    if (heightField == nullptr)
        return;
    const Vector3f size = terrains->Heightmap_GetSize(heightmap);
    // Handed out by the module's inverse-size query; a size of (64, 10, 64) gives (0.015625, 0.1,
    // 0.015625). It stays at ones until a height field is first found.
    m_CachedInvSize = Vector3f(1.0f / size.x, 1.0f / size.y, 1.0f / size.z);

    // PhysX multiplies each integer sample by the height scale, so a sample of kHeightmapMaxSample
    // comes out at scale.y. Rows are scale.x apart and columns scale.z.
    const Vector3f& scale = heightmap.GetScale();
    const PxHeightFieldGeometry geometry(heightField, 0, scale.y / (float)kHeightmapMaxSample, scale.x, scale.z);
    FinalizeCreate(geometry, ignoreRigidbody);
    if (m_Shape == nullptr)
        return;

    // At the front of the heightmap's list: the first asked again when its height field changes.
    HeightmapShapeLink& root = heightmap.GetShapeUsers();
    if (root.next != &m_HeightmapNode)
    {
        m_HeightmapNode.Unlink();
        // The root is the list's anchor: with A and B linked, inserting before root.next gives
        // this, A, B. An empty list has no first node, so the root itself is the place to insert
        // before.
        if (root.IsLinked())
            m_HeightmapNode.InsertBefore(*root.next);
        else
            m_HeightmapNode.InsertBefore(root);
    }

    // The flag is read only here, and its setter does not rebuild, so a change takes effect at the
    // next Create.
    if (m_EnableTreeColliders && IsWorldPlaying())
        CreateTrees();
}

// The factor is 1/64, and adding just under one before truncating rounds a fractional root up: 100
// trees give sqrt(1.5625) = 1.25, then 2.25, so n = 2. No trees give 0.
int TerrainCollider::TreeGridSize(size_t treeCount)
{
    const float q = std::sqrt((float)treeCount * 0.015625f);
    return (int)(q + 0.99999994f);
}

int TerrainCollider::TreeGridCell(const Vector3f& position, int n)
{
    // Truncated towards zero; NaN positions land in the first cell.
    const float fz = (float)n * position.z, fx = (float)n * position.x;
    // The limits keep the cast to an integer in range. Each axis is tested by itself, so a
    // non-finite z counts as row 0 while x still counts.
    const long long z = std::isfinite(fz) ? (long long)std::max(-1e9f, std::min(fz, 1e9f)) : 0;
    const long long x = std::isfinite(fx) ? (long long)std::max(-1e9f, std::min(fx, 1e9f)) : 0;
    // With n = 2, x = 0.75 and z = 0.5 give 1 * 2 + 1 = 3. Only the final index is clamped, so x =
    // 1 with z = 0 gives cell 2, in the next row. The cell only picks the actor that carries the
    // shapes, not where they stand.
    const long long cell = z * n + x;
    return (int)std::max(0LL, std::min(cell, (long long)n * n - 1));
}

// Collects the usable colliders per prototype, then walks the instances and adds a shape for each
// collider to the actor of the tree's cell. It does not release earlier actors, so m_TreeColliders
// has to be empty on entry, as Create leaves it. A failed actor or shape drops all tree actors, so
// no partial set remains.
void TerrainCollider::CreateTrees()
{
    TerrainData* data = GetTerrainData();
    ITerrainManager* terrains = GetITerrainManager();
    PxPhysics* sdk = GetDynamicsSDK();
    PxScene* scene = GetDynamicsScene();
    if (data == nullptr || terrains == nullptr || sdk == nullptr || scene == nullptr || m_Shape == nullptr)
        return;
    const Vector3f size = terrains->Heightmap_GetSize(data->GetHeightmap());
    TreeDatabase& trees = data->GetTreeDatabase();
    const std::vector<TreePrototype>& prototypes = trees.GetTreePrototypes();
    const std::vector<TreeInstance>& instances = trees.GetInstances();

    // The prefabs' colliders, once per prototype.
    std::vector<std::vector<TreePrototypeCollider>, stl_allocator<std::vector<TreePrototypeCollider>, kMemTempAlloc, 16> >
        templates(prototypes.size());
    bool any = false;
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        Orvel::GameObject* prefab = prototypes[i].prefab;
        if (prefab == nullptr)
            continue;
        dynamic_array<Orvel::Component*> colliders(kMemTempAlloc);
        GetComponentsInChildren(*prefab, true, ClassTraits_Collider::kClassID, colliders);
        const Transform& root = prefab->GetComponentTransform();
        for (Orvel::Component* component : colliders)
        {
            Collider* collider = static_cast<Collider*>(component);
            if (!collider->GetEnabled() || collider->GetGameObjectPtr() == nullptr ||
                !collider->GetGameObject().IsActiveIgnoreImplicitPrefab())
                continue;
            const int classID = collider->GetClassID();
            // The three classes handled below are the only ones kept. Others are skipped with one
            // warning per prefab collider, not per tree, and the prefab's remaining colliders
            // still count.
            if (classID != ClassTraits_BoxCollider::kClassID && classID != ClassTraits_SphereCollider::kClassID &&
                classID != ClassTraits_CapsuleCollider::kClassID)
            {
                DebugStringToFile(Format("TerrainCollider: %s is not supported on terrain at the moment.",
                                         collider->GetClassName())
                                      .c_str(),
                                  0, __FILE__, __LINE__, kLogModeWarning, prefab->GetInstanceID());
                continue;
            }
            TreePrototypeCollider entry;
            entry.classID = classID;
            entry.collider = collider;
            if (!collider->GetRelativePositionAndRotation(root, entry.relative))
                continue;
            entry.layer = (uint32_t)collider->GetGameObject().GetLayer();
            templates[i].push_back(entry);
            any = true;
        }
    }
    if (!any)
        return;

    const int n = TreeGridSize(instances.size());
    m_TreeColliders.resize_initialized((size_t)n * n, nullptr);
    const Vector3f position = GetGameObject().GetComponentTransform().GetPosition();
    const PxTransform pose = TerrainPose(position);
    PxMaterial* material = GetPxMaterial();
    // Without a material of its own the collider borrows the first one the SDK holds.
    if (material == nullptr)
        sdk->getMaterials(&material, 1, 0);
    if (material == nullptr)
    {
        CleanupTreeColliders();
        return;
    }
    const PxShapeFlags terrainFlags = m_Shape->getFlags();
    const float contactOffset = m_Shape->getContactOffset(), restOffset = m_Shape->getRestOffset();
    void* const userData = m_Shape->userData;
    const PxFilterData simulation = m_Shape->getSimulationFilterData(), query = m_Shape->getQueryFilterData();

    for (const TreeInstance& tree : instances)
    {
        const int cell = TreeGridCell(tree.position, n);
        // A reference into the array, so a new actor is stored at once and CleanupTreeColliders
        // finds it if a later step fails.
        PxRigidStatic*& actor = m_TreeColliders[cell];
        if (actor == nullptr)
        {
            // Every cell's actor gets the terrain's pose, not the cell's centre, so one pose can
            // later move them all.
            actor = sdk->createRigidStatic(pose);
            if (actor == nullptr)
            {
                ErrorStringObject(kTreeActorError, GetInstanceID());
                CleanupTreeColliders();
                return;
            }
            scene->addActor(*actor);
        }
        if (tree.index < 0 || (size_t)tree.index >= templates.size())
            continue;
        // Trees have one width, used for both x and z.
        const Vector3f s(tree.widthScale, tree.heightScale, tree.widthScale);
        for (const TreePrototypeCollider& c : templates[tree.index])
        {
            PxShape* shape = nullptr;
            if (c.classID == ClassTraits_BoxCollider::kClassID)
            {
                const Vector3f e = static_cast<BoxCollider*>(c.collider)->GetGlobalExtents(s);
                shape = actor->createShape(PxBoxGeometry(e.x, e.y, e.z), *material, kTreeShapeFlags);
            }
            else if (c.classID == ClassTraits_SphereCollider::kClassID)
                shape = actor->createShape(PxSphereGeometry(static_cast<SphereCollider*>(c.collider)->GetScaledRadius(s)),
                                           *material, kTreeShapeFlags);
            else
            {
                const Vector2f e = static_cast<CapsuleCollider*>(c.collider)->GetGlobalExtents(s);
                // PxCapsuleGeometry takes a radius and half the height, so an e.y of 3 is passed
                // as 1.5.
                shape = actor->createShape(PxCapsuleGeometry(e.x, 0.5f * e.y), *material, kTreeShapeFlags);
            }
            if (shape == nullptr)
            {
                ErrorString(kTreeShapeError);
                CleanupTreeColliders();
                return;
            }
            Quaternionf q;
            MatrixToQuaternion(c.relative, q);
            const Vector3f m = c.relative.GetPosition();
            // The normalised tree position is scaled by the terrain size and the collider's offset
            // by the tree's scale. On a terrain of (64, 10, 64), a tree at (0.5, 0.2, 0.25) with
            // height scale 2 and an offset of (0, 1, 0) lands at (32, 4, 16). The rotation comes
            // from the prefab alone.
            const PxVec3 local(tree.position.x * size.x + m.x * s.x, tree.position.y * size.y + m.y * s.y,
                               tree.position.z * size.z + m.z * s.z);
            shape->setLocalPose(PxTransform(local, PxQuat(q.x, q.y, q.z, q.w)));
            shape->setFlags(terrainFlags);
            shape->setContactOffset(contactOffset);
            shape->setRestOffset(restOffset);
            // Tree shapes carry the height field's user pointer, so code that goes by it sees both
            // as one collider.
            shape->userData = userData;
            shape->setSimulationFilterData(WithLayer(simulation, c.layer));
            shape->setQueryFilterData(WithLayer(query, c.layer));
        }
    }
}

void TerrainCollider::CleanupTreeColliders()
{
    // Cells that no tree fell into hold null. Releasing an actor also takes it out of its scene,
    // together with the shapes created on it.
    for (PxRigidStatic* actor : m_TreeColliders)
        if (actor != nullptr)
            actor->release();
    m_TreeColliders.clear_dealloc();
}

void TerrainCollider::Cleanup()
{
    Super::Cleanup();
    CleanupTreeColliders();
    m_HeightmapNode.Unlink();
}

void TerrainCollider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    // Tree shapes have poses local to their actors, so moving the actors is enough and no shape is
    // rebuilt.
    const PxTransform pose = TerrainPose(GetGameObject().GetComponentTransform().GetPosition());
    m_Shape->getActor()->setGlobalPose(pose, true);
    for (PxRigidStatic* actor : m_TreeColliders)
        if (actor != nullptr)
            actor->setGlobalPose(pose, true);
}

void TerrainCollider::TransformChanged(int changeMask)
{
    Super::TransformChanged(changeMask);
    if (m_Shape != nullptr)
        FetchPoseFromTransform();
}

void TerrainCollider::TerrainChanged(int flags)
{
    // Compared as a whole value, not as a bit. The node sits in a list whose root belongs to the
    // asset's heightmap, so it must be unlinked while that asset still exists.
    if (flags == TerrainData::kChangedWillBeDestroyed)
        Cleanup();
}

template<class TransferFunction>
void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap pass visits object references only, so the tree flag is left out.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_TerrainData, "m_TerrainData");
        return;
    }
    transfer.Align();
    transfer.Transfer(m_TerrainData, "m_TerrainData");
    transfer.Transfer(m_EnableTreeColliders, "m_EnableTreeColliders");
}

IMPLEMENT_OBJECT_CLASS(TerrainCollider, TerrainCollider)
IMPLEMENT_OBJECT_SERIALIZE(TerrainCollider)
