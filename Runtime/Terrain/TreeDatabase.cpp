// Tree prototypes made ready for drawing, and the edits of the instance list.

#include "Runtime/Terrain/TreeDatabase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Trees/BillboardAsset.h"
#include "Runtime/Trees/BillboardRenderer.h"

namespace
{
const int kTreeMaterialHideFlags = 61;

// The first call only measures, so a long prefab name is not cut. "tree %s" with "Oak" measures 8,
// and the second call gets 9 to make room for the terminator. A formatting failure gives an empty
// text.
std::string TreeMessage(const char* format, const char* name)
{
    const int size = std::snprintf(nullptr, 0, format, name);
    std::string text((size_t)(size > 0 ? size : 0), '\0');
    std::snprintf(&text[0], text.size() + 1, format, name);
    return text;
}

/// A warning naming the prefab, with the prefab as context.
void WarnAboutTree(const char* format, const PPtr<Orvel::GameObject>& prefab)
{
    // A prefab that no longer resolves is reported with an empty name and context 0.
    Orvel::GameObject* go = prefab;
    const std::string text = TreeMessage(format, go != nullptr ? go->GetName() : "");
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, go != nullptr ? go->GetInstanceID() : 0);
}

void TreeDatabaseError(const std::string& text, int context)
{
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, context);
}

std::string WithIndex(const char* format, int index)
{
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), format, index);
    return buffer;
}

// Takes the pointer by reference and clears it, so a repeated cleanup passes over the slot.
void DestroyTreeMaterial(Orvel::Material*& material)
{
    if (material != nullptr)
        DestroySingleObject(material);
    material = nullptr;
}

bool IsFiniteBox(const AABB& box)
{
    return IsFinite(box.GetCenter()) && IsFinite(box.GetExtent());
}

// Keeps a normalised coordinate on the terrain: 1.2 becomes 1 and -0.3 becomes 0. NaN needs its
// own test because both comparisons below are false for it.
float ClampUnit(float value)
{
    // A NaN would poison every box built from the position: it counts as 0.
    if (std::isnan(value))
        return 0.0f;
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}
}

// Null stands both for an empty reference and for a renderer of another type, so a caller cannot
// tell the two apart.
MeshRenderer* TreeMeshRendererCast(const PPtr<Renderer>& renderer)
{
    Renderer* object = renderer;
    return object != nullptr && object->IsDerivedFrom(ClassTraits_MeshRenderer::kClassID)
               ? static_cast<MeshRenderer*>(object)
               : nullptr;
}

BillboardRenderer* TreeBillboardRendererCast(const PPtr<Renderer>& renderer)
{
    Renderer* object = renderer;
    return object != nullptr && object->IsDerivedFrom(ClassTraits_BillboardRenderer::kClassID)
               ? static_cast<BillboardRenderer*>(object)
               : nullptr;
}

// Warns about the first problem only; on false the caller has to give up on the prefab.
bool CheckMaterialsNotNull(const dynamic_array<PPtr<Orvel::Material> >& materials, const PPtr<Orvel::GameObject>& prefab)
{
    if (materials.empty())
    {
        WarnAboutTree("The tree %s couldn't be instanced because it has no material.", prefab);
        return false;
    }
    for (const PPtr<Orvel::Material>& material : materials)
    {
        if ((Orvel::Material*)material == nullptr)
        {
            WarnAboutTree("The tree %s couldn't be instanced because one of the materials is missing.", prefab);
            return false;
        }
    }
    return true;
}

// The prototype stays unusable until its checks have passed, so each early return leaves one that
// Build skips. A LOD group takes precedence over a mesh on the prefab itself. Both kinds meet
// again at the end, where the scale is applied.
void TreeDatabase::Prototype::Set(const PPtr<Orvel::GameObject>& prefabObject, float bend, bool ignorePrefabScale)
{
    kind = kUnusable;
    prefab = prefabObject;
    Orvel::GameObject* go = prefabObject;
    if (go == nullptr)
        return;
    MeshFilter* filter = go->QueryComponent<MeshFilter>();
    Renderer* renderer = go->QueryComponent<Renderer>();
    LODGroup* group = go->QueryComponent<LODGroup>();

    if (group != nullptr)
    {
        const int count = group->GetLODCount();
        BillboardRenderer* billboard = nullptr;
        // The first pass only checks and the second one measures, so a refused prefab leaves no
        // bounds or ids behind.
        for (int i = 0; i < count; ++i)
        {
            for (const LODGroup::LODRenderer& slot : group->GetLOD(i).renderers)
            {
                if (MeshRenderer* meshRenderer = TreeMeshRendererCast(slot.renderer))
                {
                    if (!CheckMaterialsNotNull(meshRenderer->GetMaterialArray(), prefabObject))
                        return;
                }
                else if (BillboardRenderer* found = TreeBillboardRendererCast(slot.renderer))
                {
                    // GetRepresentation leaves out exactly one LOD at the end when there is a
                    // billboard, so a billboard in an earlier LOD cannot be accepted.
                    if (i != count - 1)
                    {
                        WarnAboutTree("The tree %s couldn't be instanced because billboard can only appear as the last LOD.",
                                      prefabObject);
                        return;
                    }
                    billboard = found;
                }
                else
                {
                    WarnAboutTree("The tree %s couldn't be instanced because one of its LODs contains renderer of type "
                                  "other than MeshRenderer and BillboardRenderer.",
                                  prefabObject);
                    return;
                }
            }
        }

        // Each member's box is carried from its own space through the world into the group's
        // space. The prefab's own placement and scale cancel out this way, and the scale comes
        // back in the last step of the method.
        const Matrix4x4f worldToGroup = group->GetGameObject().GetComponentTransform().GetWorldToLocalMatrix();
        const float inf = std::numeric_limits<float>::infinity();
        // Starts inverted, so that the first point sets both corners and an untouched box can be
        // recognised after the loop.
        MinMaxAABB box(Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf));
        for (int i = 0; i < count; ++i)
        {
            for (const LODGroup::LODRenderer& slot : group->GetLOD(i).renderers)
            {
                Renderer* member = slot.renderer;
                if (member == nullptr || member->GetGameObjectPtr() == nullptr)
                    continue;
                const Matrix4x4f world = member->GetTransformInfo().worldMatrix;
                AABB local;
                bool measured = false;
                if (MeshRenderer* meshRenderer = TreeMeshRendererCast(slot.renderer))
                {
                    MeshFilter* memberFilter = member->GetGameObject().QueryComponent<MeshFilter>();
                    Mesh* mesh = memberFilter != nullptr ? (Mesh*)memberFilter->GetSharedMesh() : nullptr;
                    if (mesh != nullptr)
                    {
                        MeshRenderer::CalculateLocalAABB(local, *meshRenderer, *mesh);
                        measured = true;
                    }
                }
                else if (BillboardRenderer* billboardRenderer = TreeBillboardRendererCast(slot.renderer))
                {
                    if (BillboardAsset* asset = billboardRenderer->GetBillboard())
                    {
                        local = asset->GetBounds();
                        measured = true;
                    }
                }
                // A member without a mesh or billboard asset is passed over, as is one with an
                // infinite or NaN box, which would spoil the box of the whole tree.
                if (!measured || !IsFiniteBox(local))
                    continue;
                Matrix4x4f toGroup;
                MultiplyMatrices4x4(&worldToGroup, &world, &toGroup);
                MinMaxAABB transformed;
                TransformAABBSlow(MinMaxAABB(local), toGroup, transformed);
                box.Encapsulate(transformed.m_Min);
                box.Encapsulate(transformed.m_Max);
            }
        }
        if (box.m_Min == Vector3f(inf, inf, inf) && box.m_Max == Vector3f(-inf, -inf, -inf))
        {
            WarnAboutTree("The tree %s couldn't be instanced because bounds could not be determined.", prefabObject);
            return;
        }
        bounds = AABB(box.GetCenter(), box.GetExtent());
        kind = kLODGroupTree;
        // Instance ids are stored instead of pointers, so GetRepresentation resolves them anew and
        // notices when the group is gone.
        lodGroup = group->GetInstanceID();
        billboardRenderer = billboard != nullptr ? billboard->GetInstanceID() : 0;
    }
    else
    {
        Mesh* sharedMesh = filter != nullptr ? (Mesh*)filter->GetSharedMesh() : nullptr;
        if (sharedMesh == nullptr || renderer == nullptr)
        {
            WarnAboutTree("The tree %s couldn't be instanced because the prefab contains no valid mesh renderer.",
                          prefabObject);
            return;
        }
        const dynamic_array<PPtr<Orvel::Material> >& slots = renderer->GetMaterialArray();
        if (!CheckMaterialsNotNull(slots, prefabObject))
            return;
        kind = kMeshTree;
        mesh = sharedMesh->GetInstanceID();
        const size_t count = slots.size();
        // The four arrays share one size because SetMaterial checks its index against all of them.
        // The material slots start as null, as SetMaterial first destroys what a slot holds.
        halfOverCutoff.resize_initialized(count, 1.0f);
        materialColors.resize_initialized(count, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        materials.resize_initialized(count, nullptr);
        imposterMaterials.resize_initialized(count, nullptr);
        for (size_t i = 0; i < count; ++i)
        {
            // A shader without a billboard version only causes a warning, once per such material,
            // and the tree stays usable.
            if (!SetMaterial((int)i, slots[i]))
                WarnAboutTree("The tree %s must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting "
                              "will not work correctly.",
                              prefabObject);
        }
        const AABB& local = sharedMesh->GetLocalAABB();
        bounds = local;
        const Vector3f c = local.GetCenter();
        const Vector3f e = local.GetExtent();
        // Measured on the unscaled mesh box. For centre (0.5, 2, 0) and extent (1, 3, 2) the top
        // is at 5 and the full height is 6, one unit of it below the origin. The farthest side
        // lies 2 from the trunk axis, so the width is 3.8 and the ratio about 0.63.
        treeVisibleHeight = c.y + e.y;
        treeHeight = 2.0f * e.y;
        treeWidth = 1.9f * std::max(std::max(std::fabs(c.x - e.x), std::fabs(c.x + e.x)),
                                    std::max(std::fabs(c.z - e.z), std::fabs(c.z + e.z)));
        treeAspectRatio = treeWidth / treeHeight;
        bendFactor = bend;
    }

    // GetTreeInstanceMatrix multiplies by this same scale, so the box below and the drawn tree
    // keep the same size.
    scale = ignorePrefabScale ? Vector3f(1.0f, 1.0f, 1.0f) : go->GetComponentTransform().GetWorldScaleLossy();
    bounds = AABB(Scale(bounds.GetCenter(), scale), Scale(bounds.GetExtent(), scale));
}

// Fills one material slot with two private copies, one for the mesh and one for the billboard
// image, so the prefab's own material is left unchanged. False means that the shader names no
// BillboardShader.
bool TreeDatabase::Prototype::SetMaterial(int index, Orvel::Material* material)
{
    // A bad index or a null material changes nothing and returns true, as the warning tied to
    // false is about the shader.
    if (index < 0 || (size_t)index >= materials.size() || (size_t)index >= imposterMaterials.size() ||
        (size_t)index >= materialColors.size() || (size_t)index >= halfOverCutoff.size() || material == nullptr)
        return true;
    static const int colorName = Lumora::FastPropertyName("_Color").index;
    static const int cutoffName = Lumora::FastPropertyName("_Cutoff").index;
    static const int halfOverCutoffName = Lumora::FastPropertyName("_HalfOverCutoff").index;
    static const int bendName = Lumora::FastPropertyName("_TerrainEngineBendTree").index;
    materialColors[index] = material->HasProperty(colorName) ? material->GetColor(colorName)
                                                             : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // The factor that brings the cutoff to one half: 0.5 gives 1 and 0.25 gives 2. A material
    // without a cutoff counts as 1.
    halfOverCutoff[index] = material->HasProperty(cutoffName) ? 0.5f / material->GetFloat(cutoffName) : 1.0f;
    // A slot may be filled a second time, so the earlier copies are destroyed before their
    // pointers are overwritten.
    DestroyTreeMaterial(materials[index]);
    materials[index] = Orvel::Material::CreateMaterial(*material, kTreeMaterialHideFlags);
    DestroyTreeMaterial(imposterMaterials[index]);
    Orvel::Material* imposter = Orvel::Material::CreateMaterial(*material, kTreeMaterialHideFlags);
    imposterMaterials[index] = imposter;
    Shader* shader = imposter->GetShader();
    Shader* billboardShader = shader != nullptr ? shader->GetDependency("BillboardShader") : nullptr;
    // The imposter then keeps the source shader. Both copies are already stored in their slots, so
    // MainThreadCleanup still destroys them.
    if (billboardShader == nullptr)
        return false;
    imposter->SetShader(billboardShader);
    // Set after the shader switch from the stored values, so that an imposter whose source has no
    // _Color gets white.
    imposter->SetColor(colorName, materialColors[index]);
    imposter->SetFloat(halfOverCutoffName, halfOverCutoff[index]);
    Matrix4x4f identity;
    identity.SetIdentity();
    // The identity matrix adds no bend to the billboard image.
    imposter->SetMatrix(bendName, identity);
    return true;
}

// The prefab scale and the instance scale multiply, with the width used for both x and z: a prefab
// scale of 2 with width 1.5 and height 0.5 gives (3, 1, 3).
void TreeDatabase::Prototype::GetTreeInstanceMatrix(Matrix4x4f& out, const Vector3f& worldPosition,
                                                    const TreeInstance& instance) const
{
    const Vector3f instanceScale(scale.x * instance.widthScale, scale.y * instance.heightScale,
                                 scale.z * instance.widthScale);
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    // Only LOD group trees turn about y; a mesh tree ignores its rotation. The angle is in radians
    // and a quaternion takes its half, so a rotation of pi gives (0, 1, 0, 0).
    if (kind == kLODGroupTree)
    {
        const float half = instance.rotation * 0.5f;
        rotation = Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half));
    }
    out.SetTRS(worldPosition, rotation, instanceScale);
}

// Lists the meshes of the coarsest LOD made of real geometry, each with its placement. Nothing is
// added when the group or the mesh no longer exists.
void TreeDatabase::Prototype::GetRepresentation(dynamic_array<std::pair<const Mesh*, Matrix4x4f> >& out) const
{
    if (kind == kLODGroupTree)
    {
        PPtr<LODGroup> groupReference;
        groupReference.SetInstanceID(lodGroup);
        LODGroup* group = groupReference;
        if (group == nullptr)
            return;
        PPtr<Object> billboardReference;
        billboardReference.SetInstanceID(billboardRenderer);
        // With three LODs the index is 1 if the last one is a billboard and 2 if not. A group with
        // nothing but a billboard LOD gives -1 and is left out.
        const int last = group->GetLODCount() - 1 - ((Object*)billboardReference != nullptr ? 1 : 0);
        if (last < 0)
            return;
        for (const LODGroup::LODRenderer& slot : group->GetLOD(last).renderers)
        {
            MeshRenderer* meshRenderer = TreeMeshRendererCast(slot.renderer);
            if (meshRenderer == nullptr)
                continue;
            const Orvel::GameObject& go = meshRenderer->GetGameObject();
            MeshFilter* filter = go.QueryComponent<MeshFilter>();
            const Mesh* sharedMesh = filter != nullptr ? (Mesh*)filter->GetSharedMesh() : nullptr;
            Matrix4x4f placement;
            placement.SetIdentity();
            if (const Transform* transform = go.QueryComponentTransform())
                placement.SetTRS(transform->GetLocalPosition(), transform->GetLocalRotation(), transform->GetLocalScale());
            // The mesh is null when the object has no filter or the filter is empty, so a reader
            // of the list has to expect that.
            out.push_back(std::make_pair(sharedMesh, placement));
        }
    }
    else if (kind == kMeshTree)
    {
        PPtr<Mesh> meshReference;
        meshReference.SetInstanceID(mesh);
        if (const Mesh* sharedMesh = meshReference)
        {
            Matrix4x4f identity;
            identity.SetIdentity();
            out.push_back(std::make_pair(sharedMesh, identity));
        }
    }
}

// The arrays keep their size and only the pointers become null, so calling this twice does no
// harm.
void TreeDatabase::Prototype::MainThreadCleanup()
{
    for (Orvel::Material*& material : imposterMaterials)
        DestroyTreeMaterial(material);
    for (Orvel::Material*& material : materials)
        DestroyTreeMaterial(material);
}

void TreeDatabase::RefreshPrototypes()
{
    // Must come before clear: the prototypes hold plain pointers to their materials, and dropping
    // the entries would lose them.
    MainThreadCleanup();
    m_Prototypes.clear();
    m_Prototypes.resize(m_TreePrototypes.size());
    for (size_t i = 0; i < m_TreePrototypes.size(); ++i)
    {
        const TreePrototype& stored = m_TreePrototypes[i];
        // An empty or dead reference leaves an unusable prototype at its own index, so the
        // instances' indices still point at the right entries.
        if (stored.prefab.GetInstanceID() != 0 && (Orvel::GameObject*)stored.prefab != nullptr)
            m_Prototypes[i].Set(stored.prefab, stored.bendFactor, m_IgnorePrototypeScale);
        else
            TreeDatabaseError("A tree couldn't be loaded because the prefab is missing.", m_SourceData.GetInstanceID());
    }
    // Sent last, so that listeners which rebuild at once find finished prototypes.
    m_SourceData.NotifyUsers(TerrainData::kChangedFlushEverything);
}

// Clamps positions and drops instances without a prototype, closing the gaps in place and keeping
// the order. With two prototypes the indices 0, 5, 1, 5, -1 become 0, 1, and 5 is reported once
// because the set holds it once. It checks against the stored prototypes, not the prepared ones,
// so it can run before RefreshPrototypes. It does not notify; callers do.
void TreeDatabase::ValidateTrees()
{
    const int prototypeCount = (int)m_TreePrototypes.size();
    std::set<int> removed;
    size_t kept = 0;
    for (size_t i = 0; i < m_Instances.size(); ++i)
    {
        TreeInstance& instance = m_Instances[i];
        instance.position = Vector3f(ClampUnit(instance.position.x), ClampUnit(instance.position.y),
                                     ClampUnit(instance.position.z));
        if (instance.index < 0 || instance.index >= prototypeCount)
        {
            // Negative indices are dropped without a report.
            if (instance.index >= 0)
                removed.insert(instance.index);
            continue;
        }
        if (kept != i)
            m_Instances[kept] = instance;
        ++kept;
    }
    m_Instances.resize(kept);
    for (int index : removed)
        TreeDatabaseError(WithIndex("Tree removed: invalid prototype %d", index), m_SourceData.GetInstanceID());
}

// Puts the trees back on the ground from the current heightmap. The y coordinate is stored as a
// fraction of the terrain height, so 25 units on a terrain 50 high become 0.5.
void TreeDatabase::RecalculateTreePositions()
{
    const Heightmap& heightmap = m_SourceData.GetHeightmap();
    const float height = heightmap.GetSize().y;
    for (TreeInstance& instance : m_Instances)
        instance.position.y = heightmap.GetInterpolatedHeight(instance.position.x, instance.position.z) / height;
    UpdateTreeInstances();
}

// Validation comes first, because listeners must not see indices without a prototype.
void TreeDatabase::UpdateTreeInstances()
{
    ValidateTrees();
    m_SourceData.NotifyUsers(TerrainData::kChangedTreeInstances);
}

// A bad index is refused before the list is touched. The new tree goes to the back, which is where
// TreeBinaryTreeBuilder::AddLastTree looks for it.
bool TreeDatabase::AddTree(const TreeInstance& instance)
{
    if (instance.index < 0 || instance.index >= (int)m_TreePrototypes.size())
    {
        TreeDatabaseError(WithIndex("Cannot add tree instance: invalid prototype index %d", instance.index),
                          m_SourceData.GetInstanceID());
        return false;
    }
    m_Instances.push_back(instance);
    TreeInstance& added = m_Instances.back();
    const Heightmap& heightmap = m_SourceData.GetHeightmap();
    // Replaces the height given by the caller, so a new tree stands on the ground.
    added.position.y = heightmap.GetInterpolatedHeight(added.position.x, added.position.z) / heightmap.GetSize().y;
    UpdateTreeInstances();
    return true;
}

// Works in normalised coordinates, and the y of the 2D position is z on the terrain. A radius of
// 0.05 covers 5 units on a side 100 long. A tree exactly on the rim is removed too, and a
// prototype index of -1 matches them all.
int TreeDatabase::RemoveTrees(const Vector2f& position, float radius, int prototypeIndex)
{
    std::vector<TreeInstance> kept;
    kept.reserve(m_Instances.size());
    const float radiusSquared = radius * radius;
    for (const TreeInstance& instance : m_Instances)
    {
        const float dx = instance.position.x - position.x;
        const float dz = instance.position.z - position.y;
        const bool outside = dx * dx + dz * dz > radiusSquared;
        if (outside || (prototypeIndex != -1 && instance.index != prototypeIndex))
            kept.push_back(instance);
    }
    const int removed = (int)(m_Instances.size() - kept.size());
    // With nothing removed the list stays as it is and no listener has to rebuild.
    if (removed == 0)
        return 0;
    m_Instances.swap(kept);
    UpdateTreeInstances();
    return removed;
}

// The index must lie within the list. The instance is stored as given, without clamping or
// validation, and listeners are told of this one tree instead of the whole list.
void TreeDatabase::SetTree(int index, const TreeInstance& instance)
{
    m_Instances[(size_t)index] = instance;
    m_SourceData.NotifyUsersOnTreeUpdated(index);
}

// The new prototypes are stored first, because ValidateTrees checks against their count.
// RefreshPrototypes then sends the only notification, when instances and prototypes fit together
// again.
void TreeDatabase::SetTreePrototypes(const std::vector<TreePrototype>& prototypes)
{
    m_TreePrototypes = prototypes;
    ValidateTrees();
    RefreshPrototypes();
}

// Only logs an error; the prototypes and instances stay unchanged.
void TreeDatabase::RemoveTreePrototype(int)
{
    TreeDatabaseError("only implemented in editor", 0);
}

// The question arises only while prefab scales are ignored. It is true as soon as one prefab has a
// scale other than 1, and prefabs that are missing are passed over.
bool TreeDatabase::NeedUpgradeScaledPrototypes() const
{
    if (!m_IgnorePrototypeScale)
        return false;
    for (const TreePrototype& stored : m_TreePrototypes)
    {
        Orvel::GameObject* go = stored.prefab;
        const Transform* transform = go != nullptr ? go->QueryComponentTransform() : nullptr;
        if (transform == nullptr)
            continue;
        const Vector3f difference = Vector3f(1.0f, 1.0f, 1.0f) - transform->GetWorldScaleLossy();
        // The length is squared, so the tolerance is 0.00001 on the scale itself: (1, 1.001, 1)
        // gives about 0.000001 and counts as scaled.
        if (SqrMagnitude(difference) > 1e-10f)
            return true;
    }
    return false;
}

// Destroys the prototypes' material copies but keeps the prototypes themselves. Their material
// slots are null afterwards, until RefreshPrototypes fills them again.
void TreeDatabase::MainThreadCleanup()
{
    for (Prototype& prototype : m_Prototypes)
        prototype.MainThreadCleanup();
}
