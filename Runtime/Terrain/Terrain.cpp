/*
 * Implements the terrain component, which ties a shared TerrainData asset to a scene position, a
 * set of materials and one group of renderers per camera. GetRenderer builds a camera's terrain,
 * tree and detail renderers on demand, and GarbageCollectRenderers or Flush deletes them. Asset
 * changes arrive through OnTerrainChanged; most are gathered as flags that FlushDirty later turns
 * into reloads, while detail changes and full flushes act at once. Joining the manager creates the
 * SplatMaterials and registers the object as a user of the asset, and leaving undoes both.
 * Lightmap setters store their value first and then push it into the existing renderers.
 */
#include "Runtime/Terrain/Terrain.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Serialize/TransferFunctions/GradientTransfer.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

namespace
{
// Unsigned so that GarbageCollectRenderers can subtract frame numbers across a wrap; 0 when there
// is no time manager.
uint32_t TerrainFrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? (uint32_t)time->GetFrameCount() : 0u;
}

// Scale 1 and offset 0, stored as (scale x, scale y, offset x, offset y).
const Vector4f kIdentityScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
}

// m_EnlightenProxyMesh has to be null before the body runs, because SetDefaultValues destroys
// whatever mesh it points to.
Terrain::Terrain(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode),
      m_LastPosition(0.0f, 0.0f, 0.0f),
      m_CollectDetailPatches(true),
      m_LeftNeighbor(0),
      m_RightNeighbor(0),
      m_BottomNeighbor(0),
      m_TopNeighbor(0),
      m_EditorRenderFlags(kRenderAll),
      m_DirtyFlags(0),
      m_AddedToManager(false),
      m_SplatMaterials(nullptr),
      m_EnlightenProxyMesh(nullptr),
      m_Renderers(kMemDynamicArray)
{
    SetDefaultValues();
}

Terrain::~Terrain()
{
    // Renderers built for a camera while the component was never added to the
    // manager (so never flushed by leaving it) go with it.
    Flush();
}

// Shared by the constructor and both resets. It does not assign the terrain data or the material
// template, so a reset leaves those references alone.
void Terrain::SetDefaultValues()
{
    m_HeightmapPixelError = 5.0f;
    m_HeightmapMaximumLOD = 0;
    m_SplatMapDistance = 1000.0f;
    m_TreeDistance = 5000.0f;
    m_TreeBillboardDistance = 50.0f;
    m_TreeCrossFadeLength = 5.0f;
    m_TreeMaximumFullLODCount = 50;
    m_DetailObjectDistance = 80.0f;
    m_DetailObjectDensity = 1.0f;
    m_CastShadows = true;
    m_DrawHeightmap = true;
    m_DrawTreesAndFoliage = true;
    m_CollectDetailPatches = true;
    m_ReflectionProbeUsage = 1;
    m_MaterialType = kMaterialStandard;
    m_LegacySpecular = ColorRGBA32(127, 127, 127, 255);
    m_LegacyShininess = 0.078125f;
    m_LightmapTilingOffset = kIdentityScaleOffset;
    m_LightmapTilingOffsetDynamic = kIdentityScaleOffset;
    // 0xFFFF is the value SetLightmapIndex stores for an index of -1.
    m_LightmapIndex = 0xFFFF;
    m_LightmapIndexDynamic = 0xFFFF;
    m_DynamicUVST = kIdentityScaleOffset;
    m_ChunkDynamicUVST = kIdentityScaleOffset;
    m_BakeLightProbesForTrees = true;
    m_LeftNeighbor = m_RightNeighbor = m_BottomNeighbor = m_TopNeighbor = 0;
    m_EditorRenderFlags = kRenderAll;
    DestroyProxyMesh();
}

void Terrain::Reset()
{
    Super::Reset();
    SetDefaultValues();
}

void Terrain::SmartReset()
{
    Super::SmartReset();
    SetDefaultValues();
}

// The proxy mesh is an object of its own that the destructor does not free, so it is destroyed
// here before the base class cleans up.
void Terrain::MainThreadCleanup()
{
    DestroyProxyMesh();
    Super::MainThreadCleanup();
}

void Terrain::DestroyProxyMesh()
{
    if (m_EnlightenProxyMesh != nullptr)
        DestroySingleObject(m_EnlightenProxyMesh);
    m_EnlightenProxyMesh = nullptr;
}

// One routine serves reading and writing, so the order of the calls is the stored layout. Terrain
// data, material type and template pass through locals, which lets the code at the end compare
// them with the current members and run the side effects of a change.
template<class TransferFunction>
void Terrain::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    PPtr<TerrainData> terrainData = m_TerrainData;
    transfer.Transfer(terrainData, "m_TerrainData");
    bool terrainDataRead = true;
    // Must directly follow the transfer of m_TerrainData, as it reports on the last property. Data
    // that lacks the property then leaves the current terrain data in place.
    if constexpr (TransferFunction::IsReading() && TransferFunction::NeedsTypeTree())
        terrainDataRead = transfer.DidReadLastProperty();
    transfer.Transfer(m_TreeDistance, "m_TreeDistance");
    transfer.Transfer(m_TreeBillboardDistance, "m_TreeBillboardDistance");
    transfer.Transfer(m_TreeCrossFadeLength, "m_TreeCrossFadeLength");
    transfer.Transfer(m_TreeMaximumFullLODCount, "m_TreeMaximumFullLODCount");
    transfer.Transfer(m_DetailObjectDistance, "m_DetailObjectDistance");
    transfer.Transfer(m_DetailObjectDensity, "m_DetailObjectDensity");
    transfer.Transfer(m_HeightmapPixelError, "m_HeightmapPixelError");
    transfer.Transfer(m_SplatMapDistance, "m_SplatMapDistance");
    transfer.Transfer(m_HeightmapMaximumLOD, "m_HeightmapMaximumLOD");
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_DrawHeightmap, "m_DrawHeightmap");
    transfer.Transfer(m_DrawTreesAndFoliage, "m_DrawTreesAndFoliage");
    // Single-byte bools come before this point, so the stream is aligned again before the next
    // field.
    transfer.Align();
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    int materialType = (int)m_MaterialType;
    transfer.Transfer(materialType, "m_MaterialType");
    // A transfer that just remaps object references has no interest in a colour.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        GradientTransferDetail::TransferKey(transfer, m_LegacySpecular, "m_LegacySpecular", kNoTransferFlags);
    transfer.Transfer(m_LegacyShininess, "m_LegacyShininess");
    PPtr<Orvel::Material> materialTemplate = m_MaterialTemplate;
    transfer.Transfer(materialTemplate, "m_MaterialTemplate");
    const TransferMetaFlags lightmapFlags = (TransferMetaFlags)0x800001;
    const TransferMetaFlags vectorFlags = (TransferMetaFlags)(0x800001 | 0x200000);
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", lightmapFlags);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", lightmapFlags);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", vectorFlags);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic", vectorFlags);
    transfer.Transfer(m_BakeLightProbesForTrees, "m_BakeLightProbesForTrees");
    transfer.Align();
    transfer.Transfer(m_DynamicUVST, "m_DynamicUVST", vectorFlags);
    transfer.Transfer(m_ChunkDynamicUVST, "m_ChunkDynamicUVST", vectorFlags);

    if constexpr (TransferFunction::IsReading())
    {
        if constexpr (TransferFunction::NeedsTypeTree())
        {
            // For version 2 and older the type is derived from the template: a reference to one
            // means custom, none means legacy diffuse.
            if (transfer.IsVersionSmallerOrEqual(2))
                materialType = materialTemplate.GetInstanceID() != 0 ? kMaterialCustom : kMaterialLegacyDiffuse;
        }
        // Must be set before ApplyReadMaterialTemplate, which reads m_MaterialType to choose
        // between the template and default shaders.
        m_MaterialType = (MaterialType)materialType;
        if (terrainDataRead)
            SetTerrainData(terrainData);
        ApplyReadMaterialTemplate(materialTemplate);
    }
}

// Serves both reading and SetMaterialTemplate. The template is stored whatever the type, but
// SplatMaterials gets an empty reference unless the type is custom, and then builds from the
// default shader names.
void Terrain::ApplyReadMaterialTemplate(const PPtr<Orvel::Material>& material)
{
    if (material == m_MaterialTemplate)
        return;
    m_MaterialTemplate = material;
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetTemplateMaterial(m_MaterialType == kMaterialCustom ? material : PPtr<Orvel::Material>(),
                                              GetDefaultShaderNames(m_MaterialType));
}

// SplatMaterials exists from here until RemoveFromManager; code elsewhere in the class has to
// allow for a null pointer. An existing one is kept, so its materials are not built twice.
void Terrain::AddToManager()
{
    if (ITerrainManager* manager = GetITerrainManager())
        manager->AddTerrain(this);
    m_AddedToManager = true;
    if (m_SplatMaterials == nullptr)
        m_SplatMaterials = ORVEL_NEW(SplatMaterials, kMemTerrain)(
            m_TerrainData, m_MaterialType == kMaterialCustom ? m_MaterialTemplate : PPtr<Orvel::Material>(),
            GetDefaultShaderNames(m_MaterialType), m_LegacySpecular, m_LegacyShininess);
    // Each AddUser must be matched by a RemoveUser for the same asset, either in RemoveFromManager
    // or in SetTerrainData.
    if (TerrainData* data = m_TerrainData)
        data->AddUser(GetGameObjectPtr());
}

// Undoes AddToManager and also drops the renderers, which GetRenderer can build again later.
void Terrain::RemoveFromManager()
{
    if (ITerrainManager* manager = GetITerrainManager())
        manager->RemoveTerrain(this);
    m_AddedToManager = false;
    if (TerrainData* data = m_TerrainData)
        data->RemoveUser(GetGameObjectPtr());
    if (m_SplatMaterials != nullptr)
        ORVEL_DELETE(m_SplatMaterials, kMemTerrain);
    m_SplatMaterials = nullptr;
    Flush();
}

// Without a game object or transform the terrain counts as standing at the origin. Callers use the
// position alone, so rotation and scale have no effect on the terrain.
Vector3f Terrain::GetPosition() const
{
    const Orvel::GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

AABB Terrain::GetWorldAABB() const
{
    const Vector3f position = GetPosition();
    TerrainData* data = m_TerrainData;
    // With no data the box has no extent but still sits at the terrain's position.
    if (data == nullptr)
        return AABB(position, Vector3f(0.0f, 0.0f, 0.0f));
    AABB bounds = data->GetHeightmap().GetBounds();
    bounds.m_Center += position;
    return bounds;
}

// The result is relative to the terrain's base: its own y position is not added, and the y of
// worldPosition is ignored.
float Terrain::SampleHeight(const Vector3f& worldPosition) const
{
    TerrainData* data = m_TerrainData;
    if (data == nullptr)
    {
        ErrorStringObject("Terrain has no valid TerrainData!", GetInstanceID());
        return 0.0f;
    }
    // The heightmap takes coordinates as fractions of its size. On a terrain at x = 100 that is
    // 1000 units wide, world x = 350 is sampled at 0.25.
    const Vector3f local = worldPosition - GetPosition();
    const Vector3f size = data->GetHeightmap().GetSize();
    return data->GetHeightmap().GetInterpolatedHeight(local.x / size.x, local.z / size.z);
}

void Terrain::SetTerrainData(const PPtr<TerrainData>& terrainData)
{
    if (terrainData == m_TerrainData)
        return;
    // While in the manager, the registration moves from the old asset to the new one, which must
    // happen before m_TerrainData is overwritten. Outside it there is nothing to move, because
    // AddToManager registers later.
    if (m_AddedToManager)
    {
        if (TerrainData* old = m_TerrainData)
            old->RemoveUser(GetGameObjectPtr());
        if (TerrainData* fresh = terrainData)
            fresh->AddUser(GetGameObjectPtr());
        if (m_SplatMaterials != nullptr)
            m_SplatMaterials->SetTerrainData(terrainData);
    }
    m_TerrainData = terrainData;
    // Existing renderers were built from the old asset, so they go, and the next GetRenderer call
    // that may create builds new ones.
    Flush();
}

void Terrain::SetMaterialTemplate(const PPtr<Orvel::Material>& material)
{
    ApplyReadMaterialTemplate(material);
}

void Terrain::SetMaterialType(MaterialType type)
{
    if (type == m_MaterialType)
        return;
    // The template stays stored when the type is not custom, so switching back to custom brings it
    // into use again.
    m_MaterialType = type;
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetTemplateMaterial(type == kMaterialCustom ? m_MaterialTemplate : PPtr<Orvel::Material>(),
                                              GetDefaultShaderNames(type));
}

void Terrain::GetMaterials(dynamic_array<Orvel::Material*>& materials) const
{
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->GetMaterials(materials);
}

Orvel::Material* Terrain::TryGetSplatBaseMaterial() const
{
    return m_SplatMaterials != nullptr ? m_SplatMaterials->GetSplatBaseMaterial() : nullptr;
}

void Terrain::SetLegacySpecular(const ColorRGBA32& color)
{
    if (std::memcmp(&color, &m_LegacySpecular, sizeof(ColorRGBA32)) == 0)
        return;
    m_LegacySpecular = color;
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetSpecular(m_LegacySpecular, m_LegacyShininess);
}

void Terrain::SetLegacyShininess(float shininess)
{
    // Compares bits rather than values, so setting the same NaN again counts as unchanged; with ==
    // it would look like a change each time.
    if (std::memcmp(&shininess, &m_LegacyShininess, sizeof(float)) == 0)
        return;
    m_LegacyShininess = shininess;
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetSpecular(m_LegacySpecular, m_LegacyShininess);
}

// ---------------------------------------------------------------------------
// Renderers per camera

void Terrain::DeleteRenderers(Renderers& entry)
{
    // Trees first, then the terrain, details last.
    if (entry.trees != nullptr)
        ORVEL_DELETE(entry.trees, kMemTerrain);
    entry.trees = nullptr;
    if (entry.terrain != nullptr)
        ORVEL_DELETE(entry.terrain, kMemTerrain);
    entry.terrain = nullptr;
    // Details need their Cleanup call before deletion, unlike the other two. Pointers are nulled
    // as they go, so a second call on the same entry does nothing.
    if (entry.details != nullptr)
    {
        entry.details->Cleanup();
        ORVEL_DELETE(entry.details, kMemTerrain);
        entry.details = nullptr;
    }
}

// The returned pointer refers into m_Renderers, so it is good until an entry is added, collected
// or flushed. Null means the camera does not draw this layer, no entry exists and create is false,
// or there is no terrain data.
Terrain::Renderers* Terrain::GetRenderer(const Camera* camera, bool create)
{
    const Orvel::GameObject* gameObject = GetGameObjectPtr();
    const int layer = gameObject != nullptr ? gameObject->GetLayer() : 0;
    // Masking with 31 keeps the shift within the 32 bits of the mask; layer 8 tests bit 256. A
    // camera that masks the layer out returns before its entry is refreshed, so that entry ages
    // and is collected. A null camera skips the test.
    if (camera != nullptr && (camera->GetCullingMask() & (1u << (layer & 31))) == 0)
        return nullptr;
    for (Renderers& entry : m_Renderers)
        if (entry.camera == camera)
        {
            // Each successful lookup marks the entry as used, which keeps GarbageCollectRenderers
            // from deleting it.
            entry.lastUsedFrame = TerrainFrameCount();
            return &entry;
        }
    // The ID is tested first, so an unset reference is turned away without resolving it to an
    // object.
    if (!create || m_TerrainData.GetInstanceID() == 0)
        return nullptr;
    TerrainData* data = m_TerrainData;
    if (data == nullptr)
        return nullptr;
    const Vector3f position = GetPosition();
    Renderers entry;
    entry.camera = camera;
    entry.terrain = ORVEL_NEW(TerrainRenderer, kMemTerrain)(GetInstanceID(), m_TerrainData, position);
    entry.trees = ORVEL_NEW(TreeRenderer, kMemTerrain)(data->GetTreeDatabase(), position);
    entry.details = ORVEL_NEW(DetailRenderer, kMemTerrain)(m_TerrainData, position);
    // A new renderer starts with the current lightmap state, because the setters write just to
    // entries that already exist. The realtime scale and offset need the dynamic UV rectangle
    // applied first, the baked ones do not.
    const Vector4f effectiveRealtimeST = GetLightmapSTConsideringDynamicUVRect(kDynamicLightmap);
    entry.terrain->m_LightmapIndex = m_LightmapIndex;
    entry.terrain->m_LightmapIndexDynamic = m_LightmapIndexDynamic;
    entry.terrain->m_LightmapTilingOffset = m_LightmapTilingOffset;
    entry.terrain->m_LightmapTilingOffsetDynamic = effectiveRealtimeST;
    entry.details->SetLightmapIndex(m_LightmapIndex, kStaticLightmap);
    entry.details->SetLightmapIndex(m_LightmapIndexDynamic, kDynamicLightmap);
    entry.details->SetLightmapST(m_LightmapTilingOffset, kStaticLightmap);
    entry.details->SetLightmapST(effectiveRealtimeST, kDynamicLightmap);
    entry.lastUsedFrame = TerrainFrameCount();
    m_Renderers.push_back(entry);
    return &m_Renderers.back();
}

// Deletes entries without a camera and those unused for more than 100 frames: one last used on
// frame 50 survives frame 150 and goes on frame 151.
void Terrain::GarbageCollectRenderers()
{
    const uint32_t frame = TerrainFrameCount();
    size_t kept = 0;
    for (size_t i = 0; i < m_Renderers.size(); ++i)
    {
        Renderers& entry = m_Renderers[i];
        // Unsigned subtraction stays right when the counter wraps: last used 0xFFFFFFF0 and now
        // 0x10 gives 32.
        if (entry.camera == nullptr || (uint32_t)(frame - entry.lastUsedFrame) > 100u)
        {
            DeleteRenderers(entry);
            continue;
        }
        // Survivors move to the front. kept never exceeds i, so no entry is overwritten before it
        // has been examined, and the tail cut off afterwards holds nothing that still needs
        // deleting.
        m_Renderers[kept++] = entry;
    }
    m_Renderers.resize_uninitialized(kept);
}

// Also releases the array's storage. The terrain stays usable, since GetRenderer can fill the list
// again.
void Terrain::Flush()
{
    for (Renderers& entry : m_Renderers)
        DeleteRenderers(entry);
    m_Renderers.clear_dealloc();
}

// Applies the changes OnTerrainChanged has gathered since the last call. If the asset is gone the
// renderers are flushed first, which leaves the loops below nothing to visit.
void Terrain::FlushDirty()
{
    if (m_TerrainData.GetInstanceID() == 0 || (TerrainData*)m_TerrainData == nullptr)
        Flush();
    const int flags = m_DirtyFlags;
    // A delayed height change refreshes just the precomputed error;
    // ApplyDelayedHeightmapModification does the rest.
    if (flags & TerrainData::kChangedHeightmapDelayed)
        for (Renderers& entry : m_Renderers)
            entry.terrain->ReloadPrecomputedError();
    // Trees stand on the ground, so a new heightmap reloads them just as a change of the instances
    // does.
    if (flags & (TerrainData::kChangedHeightmap | TerrainData::kChangedTreeInstances))
        for (Renderers& entry : m_Renderers)
            if (entry.trees != nullptr)
                entry.trees->ReloadTrees();
    if (flags & TerrainData::kChangedHeightmap)
    {
        ReloadAllDetails();
        for (Renderers& entry : m_Renderers)
            entry.terrain->ReloadAll();
    }
    // Runs whatever the flags say, because an edit to the template material sets none;
    // UpdateMaterials finds it by checksum.
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->UpdateMaterials();
    m_DirtyFlags = 0;
}

void Terrain::ReloadAllDetails()
{
    for (Renderers& entry : m_Renderers)
        if (entry.details != nullptr)
            entry.details->ReloadAllDetails();
}

void Terrain::OnTerrainChanged(int flags)
{
    // At once: the database's dirty flags live only while it sets a layer.
    if (flags & TerrainData::kChangedDetails)
        for (Renderers& entry : m_Renderers)
            if (entry.details != nullptr)
                entry.details->ReloadDirtyDetails();
    // Deleting the renderers covers the other flags of this call, since new renderers start from
    // the current data; nothing is added to m_DirtyFlags.
    if (flags & TerrainData::kChangedFlushEverything)
    {
        Flush();
        return;
    }
    // Flags are combined, so several changes before the next FlushDirty cost one reload of each
    // kind.
    m_DirtyFlags |= flags;
}

void Terrain::OnTreeUpdated(int instanceIndex)
{
    for (Renderers& entry : m_Renderers)
        if (entry.trees != nullptr)
            entry.trees->TreeUpdated(instanceIndex);
}

void Terrain::AddTreeInstance(const TreeInstance& instance)
{
    TerrainData* data = m_TerrainData;
    if (data == nullptr)
        return;
    TreeDatabase& database = data->GetTreeDatabase();
    // Has to be read before AddTree, after which the list is no longer empty.
    const bool wasEmpty = database.GetInstances().empty();
    // A tree the database turns down changes nothing; one it accepts needs no more work while
    // there are no renderers.
    if (!database.AddTree(instance) || m_Renderers.empty())
        return;
    const Vector3f position = GetPosition();
    for (Renderers& entry : m_Renderers)
    {
        if (wasEmpty || entry.trees == nullptr)
        {
            // The first tree: the renderer may have found nothing to draw at all.
            if (entry.trees != nullptr)
                ORVEL_DELETE(entry.trees, kMemTerrain);
            entry.trees = ORVEL_NEW(TreeRenderer, kMemTerrain)(database, position);
        }
        else
        {
            // Relies on AddTree appending, so that the new instance is the last one in the
            // database.
            entry.trees->InjectTree(database.GetInstances().back());
        }
    }
}

void Terrain::RemoveTrees(const Vector2f& position, float radius, int prototypeIndex)
{
    TerrainData* data = m_TerrainData;
    // The asset is changed first and reports how many trees went; with none removed the renderers
    // are left alone.
    if (data == nullptr || data->GetTreeDatabase().RemoveTrees(position, radius, prototypeIndex) == 0)
        return;
    for (Renderers& entry : m_Renderers)
        if (entry.trees != nullptr)
            entry.trees->RemoveTrees(Vector3f(position.x, position.y, 0.0f), radius, prototypeIndex);
}

// ---------------------------------------------------------------------------
// Lightmaps

Terrain::LightmapIndices Terrain::GetLightmapIndices() const
{
    // Packs the baked index in the low half and the realtime one in the high half: indices 2 and 3
    // give 0x00030002. SetLightmapIndices splits it the same way.
    return (uint32_t)m_LightmapIndex | ((uint32_t)m_LightmapIndexDynamic << 16);
}

// Any type other than kDynamicLightmap selects the baked value, here and in the other lightmap
// methods.
uint16_t Terrain::GetLightmapIndex(int lightmapType) const
{
    return lightmapType == kDynamicLightmap ? m_LightmapIndexDynamic : m_LightmapIndex;
}

const Vector4f& Terrain::GetLightmapST(int lightmapType) const
{
    return lightmapType == kDynamicLightmap ? m_LightmapTilingOffsetDynamic : m_LightmapTilingOffset;
}

void Terrain::WriteLightmapIndicesToRenderers()
{
    for (Renderers& entry : m_Renderers)
    {
        entry.terrain->m_LightmapIndex = m_LightmapIndex;
        entry.terrain->m_LightmapIndexDynamic = m_LightmapIndexDynamic;
        if (entry.details != nullptr)
        {
            entry.details->SetLightmapIndex(m_LightmapIndex, kStaticLightmap);
            entry.details->SetLightmapIndex(m_LightmapIndexDynamic, kDynamicLightmap);
        }
    }
}

// -1 quietly stores 0xFFFF. Other values outside the 16-bit range, such as -5 or 70000, store it
// as well but also log an error.
void Terrain::SetLightmapIndex(int index, int lightmapType)
{
    uint16_t stored = 0xFFFF;
    if (index >= 0 && index <= 65535)
        stored = (uint16_t)index;
    else if (index != -1)
        ErrorString(Format("Lightmap index must be less than %d", 65535));
    // Comparing the packed pair before and after covers either type with one test and spares the
    // renderers a needless write.
    const LightmapIndices before = GetLightmapIndices();
    if (lightmapType == kDynamicLightmap)
        m_LightmapIndexDynamic = stored;
    else
        m_LightmapIndex = stored;
    if (GetLightmapIndices() != before)
        WriteLightmapIndicesToRenderers();
}

void Terrain::SetLightmapIndices(LightmapIndices indices)
{
    if (indices == GetLightmapIndices())
        return;
    m_LightmapIndex = (uint16_t)(indices & 0xFFFF);
    m_LightmapIndexDynamic = (uint16_t)(indices >> 16);
    WriteLightmapIndicesToRenderers();
}

// For the realtime type the renderers receive the stored value combined with the dynamic UV
// rectangle, so what they hold can differ from GetLightmapST.
void Terrain::WriteLightmapSTToRenderers(int lightmapType)
{
    const Vector4f st = GetLightmapSTConsideringDynamicUVRect(lightmapType);
    for (Renderers& entry : m_Renderers)
    {
        (lightmapType == kDynamicLightmap ? entry.terrain->m_LightmapTilingOffsetDynamic
                                          : entry.terrain->m_LightmapTilingOffset) = st;
        if (entry.details != nullptr)
            entry.details->SetLightmapST(st, lightmapType == kDynamicLightmap ? kDynamicLightmap : kStaticLightmap);
    }
}

void Terrain::SetLightmapST(const Vector4f& scaleOffset, int lightmapType)
{
    Vector4f& stored = lightmapType == kDynamicLightmap ? m_LightmapTilingOffsetDynamic : m_LightmapTilingOffset;
    if (stored.x == scaleOffset.x && stored.y == scaleOffset.y && stored.z == scaleOffset.z &&
        stored.w == scaleOffset.w)
        return;
    stored = scaleOffset;
    WriteLightmapSTToRenderers(lightmapType);
}

void Terrain::UpdateTerrainRendererLightmapST(int lightmapType)
{
    WriteLightmapSTToRenderers(lightmapType);
}

// Affects the realtime lightmap alone. It stores and pushes without checking for a change.
void Terrain::SetDynamicUVST(const Vector4f& dynamicUVST, const Vector4f& chunkDynamicUVST)
{
    m_DynamicUVST = dynamicUVST;
    m_ChunkDynamicUVST = chunkDynamicUVST;
    WriteLightmapSTToRenderers(kDynamicLightmap);
}

Vector4f Terrain::GetLightmapSTConsideringDynamicUVRect(int lightmapType) const
{
    if (lightmapType != kDynamicLightmap)
        return m_LightmapTilingOffset;
    const Vector4f& l = m_LightmapTilingOffsetDynamic;
    const Vector4f& d = m_DynamicUVST;
    // Applies the dynamic rectangle first and the lightmap transform to its result: l.x * (d.x * u
    // + d.z) + l.z, multiplied out. With d = (0.5, 0.5, 0.25, 0) and l = (0.5, 0.5, 0.5, 0) the
    // result is (0.25, 0.25, 0.625, 0). An identity d leaves l unchanged.
    return Vector4f(d.x * l.x, d.y * l.y, l.x * d.z + l.z, l.y * d.w + l.w);
}

// Built on first use and then cached. The terrain keeps ownership, so a caller's pointer is good
// until DestroyProxyMesh runs, which a reset or the main-thread cleanup causes.
Mesh* Terrain::GetEnlightenProxyMesh()
{
    if (m_EnlightenProxyMesh != nullptr)
        return m_EnlightenProxyMesh;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad((AwakeFromLoadMode)4);
    mesh->SetHideFlags(61);
    // A flat unit square in the XZ plane whose texture coordinates equal x and z.
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1)};
    mesh->ResizeVertices(4, 9);
    mesh->SetVertices(positions, 4);
    mesh->SetUv(0, uvs, 4);
    // Two triangles share the edge between vertices 1 and 2 and wind the same way, so both face
    // the same side.
    const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
    mesh->SetSubMeshCount(1, false);
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    mesh->SetChannelsDirty(9, true);
    m_EnlightenProxyMesh = mesh;
    return mesh;
}

// ---------------------------------------------------------------------------
// Details, neighbours and delayed height changes

void Terrain::SetDetailObjectDensity(float density)
{
    // The argument order matters for NaN: std::max returns its first argument when the comparison
    // fails, so NaN becomes 0.
    const float clamped = std::min(1.0f, std::max(0.0f, density));
    // The test uses the clamped value, so asking for 1.7 at a density of 1 does not reload the
    // details.
    if (clamped == m_DetailObjectDensity)
        return;
    m_DetailObjectDensity = clamped;
    ReloadAllDetails();
}

// Stores instance IDs rather than pointers, so a neighbour that is destroyed leaves no dangling
// pointer here. The link is one-way: the neighbours are not told, and each must have its own set.
void Terrain::SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom)
{
    m_LeftNeighbor = left != nullptr ? left->GetInstanceID() : 0;
    m_TopNeighbor = top != nullptr ? top->GetInstanceID() : 0;
    m_RightNeighbor = right != nullptr ? right->GetInstanceID() : 0;
    m_BottomNeighbor = bottom != nullptr ? bottom->GetInstanceID() : 0;
}

// Completes height edits whose patch recomputation was put off. If no patch was invalid it returns
// before touching trees or renderers.
void Terrain::ApplyDelayedHeightmapModification()
{
    TerrainData* data = m_TerrainData;
    if (data == nullptr)
        return;
    dynamic_array<int> recomputed(kMemTempAlloc);
    data->GetHeightmap().RecomputeInvalidPatches(recomputed);
    if (recomputed.empty())
        return;
    // Runs after the patches are recomputed, since tree positions depend on the new heights.
    data->GetTreeDatabase().RecalculateTreePositions();
    for (Renderers& entry : m_Renderers)
    {
        // Error and bounds both derive from the patches, so both are read again; details are then
        // rebuilt to sit on the new ground.
        entry.terrain->ReloadPrecomputedError();
        entry.terrain->ReloadBounds();
    }
    ReloadAllDetails();
}

IMPLEMENT_OBJECT_CLASS(Terrain, Terrain)
IMPLEMENT_OBJECT_SERIALIZE(Terrain)
