/*
 * Keeps a terrain's detail layers as a square grid of patches, together with the prototypes they
 * refer to and one texture atlas shared by those prototypes. Each patch lists its layers as
 * prototype indices and stores one block of cell counts per layer in the same order, and the layer
 * calls rely on that pairing. Reads and writes of a rectangle go through a common patch walk.
 * After loading, the grid is repaired first and then the prototypes are rebuilt, their geometry
 * first and their atlas coordinates last. The atlas may already have been packed on the loading
 * thread, in which case the main thread just finishes it.
 */
#include "Runtime/Terrain/DetailDatabase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/ScratchBuffer.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/ObjectFileNote.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/TextureFormats/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const int kDetailRuntimeHideFlags = 61;
// Patches a side. 10000 would make 10^8 patches of 80 bytes, 8 GB: more than
// a process can hold. 1024 a side (84 MB of empty patches) is twice what any
// detail resolution of 8 or more cells per patch up to 4096 cells needs.
const int kDetailMaxPatchCount = 1024;
// A stored grid that disagrees with its count is rebuilt at its count only
// when the rebuilt grid is no larger than the stored one or than this many
// patches; a larger grid was never in the file.
const size_t kDetailRebuildPatchFloor = 64 * 64;
const int kDetailMinPatchSamples = 8;
const int kDetailMaxPatchSamples = DetailDatabase::kMaxPatchSamples;
const int kDetailAtlasMaxSize = 2048;
const int kDetailClampWrapMode = 1;
// The class IDs must match the types their query results are cast to, because those static casts
// are not checked.
const int kRendererClassID = 25;
const int kMeshFilterClassID = 33;

const char kZeroDetailResolution[] = "Terrain has zero detail resolution";
const char kDetailInconsistent[] = "Terrain detail data is inconsistent: the detail layers were cleared.";

/// "_MainTex", interned by the first refresh.
int DetailPrototypeMainTex()
{
    static const Lumora::FastPropertyName name("_MainTex");
    return name.index;
}

int ClampDetailInt(int value, int lo, int hi)
{
    return std::min(std::max(value, lo), hi);
}

// With hi below lo the result is hi, not lo: clamping 5 to 0..-1 gives -1. The patch walk
// therefore needs at least one patch.
int64_t ClampDetailInt64(int64_t value, int64_t lo, int64_t hi)
{
    return std::min(std::max(value, lo), hi);
}

void LogDetailError(const char* message, int instanceID)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

/// The main thread's view of an object, or the loading thread's partially loaded one.
Object* ResolveDetailReference(int instanceID, bool mainThread)
{
    if (instanceID == 0)
        return nullptr;
    if (!mainThread)
        return InstanceIDToObjectPartiallyLoadedThreadSafe(instanceID, true);
    // An object that is not in memory yet is read from its file, so this path may load.
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(instanceID);
    return object;
}

// The class check is what makes the cast valid, so T and classID must name the same class. An ID
// of 0, an object that cannot be found and one of another class all give null.
template<class T>
T* ResolveDetailObject(int instanceID, int classID, bool mainThread = true)
{
    Object* object = ResolveDetailReference(instanceID, mainThread);
    if (object == nullptr || !object->IsDerivedFrom(classID))
        return nullptr;
    return static_cast<T*>(object);
}

// An atlas made on the loading thread has instance ID 0 until the main thread registers it, and
// such an object is deleted directly. The caller's pointer is cleared, so a second call does
// nothing.
void DestroyDetailAtlas(Texture2D*& texture)
{
    if (texture == nullptr)
        return;
    if (texture->GetInstanceID() != 0)
        DestroySingleObject(texture);
    else
        delete_object_internal(texture);
    texture = nullptr;
}

/// The colour space the atlas takes: sRGB when any of its textures is stored so.
void SetDetailAtlasColorSpace(Texture2D& atlas, Texture2D* const* textures, size_t count)
{
    // One texture that is not linear is enough to choose sRGB. Null entries are passed over, and
    // with no textures at all the atlas is linear.
    bool gamma = false;
    for (size_t i = 0; i < count; ++i)
        if (textures[i] != nullptr && textures[i]->GetStoredColorSpace() != kTexColorSpaceLinear)
            gamma = true;
    atlas.SetStoredColorSpaceNoDirtyNoApply(gamma ? kTexColorSpaceSRGB : kTexColorSpaceLinear);
}
} // namespace

DetailDatabase::DetailDatabase(TerrainData* owner, TreeDatabase* trees) : m_TerrainData(owner), m_TreeDatabase(trees)
{
}

DetailDatabase::~DetailDatabase()
{
    // The atlas belongs to MainThreadCleanup; only the loading thread's rectangles are left here.
    if (m_ThreadedAtlasRects != nullptr)
        free_alloc_internal(m_ThreadedAtlasRects, kMemGfxThread);
}

int DetailDatabase::OwnerInstanceID() const
{
    return m_TerrainData != nullptr ? m_TerrainData->GetInstanceID() : 0;
}

// ---------------------------------------------------------------------------
// The patch grid.

void DetailDatabase::SetDetailResolution(int resolution, int resolutionPerPatch)
{
    // Below one cell per patch there is nothing to divide by: no patches.
    const int count = resolutionPerPatch >= 1 ? resolution / resolutionPerPatch : 0;
    // Both values are per side: a resolution of 1024 at 16 cells per patch gives 64, so 64 * 64 =
    // 4096 patches.
    m_PatchCount = ClampDetailInt(count, 0, kDetailMaxPatchCount);
    m_PatchSamples = ClampDetailInt(resolutionPerPatch, kDetailMinPatchSamples, kDetailMaxPatchSamples);
    // The old patches are dropped with their memory, not resized in place, because their cell
    // blocks fit the former patch size. All painted details are lost here.
    std::vector<DetailPatch>().swap(m_Patches);
    m_Patches.resize((size_t)m_PatchCount * (size_t)m_PatchCount);
}

void DetailDatabase::ResetDirtyDetails()
{
    for (DetailPatch& patch : m_Patches)
        patch.dirty = false;
}

// Restores two rules the rest of the class indexes by: the grid holds count * count patches, and
// each patch holds cells * cells counts per layer. A wrong grid is replaced by an empty one, while
// a wrong patch loses just its own layers.
void DetailDatabase::RepairStoredGrid()
{
    bool repaired = false;
    const bool countsValid = m_PatchCount >= 0 && m_PatchCount <= kDetailMaxPatchCount &&
                             m_PatchSamples >= kDetailMinPatchSamples && m_PatchSamples <= kDetailMaxPatchSamples;
    if (!countsValid || m_Patches.size() != (size_t)m_PatchCount * (size_t)m_PatchCount)
    {
        m_PatchCount = ClampDetailInt(m_PatchCount, 0, kDetailMaxPatchCount);
        m_PatchSamples = ClampDetailInt(m_PatchSamples, kDetailMinPatchSamples, kDetailMaxPatchSamples);
        // A stored count of 1000 with 10 patches would need 1,000,000, above both 10 and 4096, so
        // the grid becomes empty. A count of 32 needs 1024 and is rebuilt with empty patches.
        if ((size_t)m_PatchCount * (size_t)m_PatchCount > std::max(m_Patches.size(), kDetailRebuildPatchFloor))
            m_PatchCount = 0;
        std::vector<DetailPatch>().swap(m_Patches);
        m_Patches.resize((size_t)m_PatchCount * (size_t)m_PatchCount);
        repaired = true;
    }
    const size_t cells = (size_t)m_PatchSamples * (size_t)m_PatchSamples;
    for (DetailPatch& patch : m_Patches)
    {
        // With 16 cells a side and two layers, a sound patch has 2 * 256 = 512 counts. Any other
        // number leaves no way to tell which count belongs to which layer, so both lists are
        // emptied.
        if (patch.numberOfObjects.size() == patch.layerIndices.size() * cells)
            continue;
        std::vector<uint8_t>().swap(patch.layerIndices);
        std::vector<uint8_t>().swap(patch.numberOfObjects);
        repaired = true;
    }
    // However many patches were damaged, one message is logged.
    if (repaired)
        LogDetailError((kDetailInconsistent + AssetAndFile()).c_str(), OwnerInstanceID());
}

// Gives text to append to a message, starting with a space, such as " (terrain asset 'Hill', file
// "a.asset")". The file part is left out when no path is known, and without an owner the result is
// empty.
std::string DetailDatabase::AssetAndFile() const
{
    if (m_TerrainData == nullptr)
        return std::string();
    // A repair of stored data names what was damaged: the asset, and the file it was read from.
    std::string place = Format(" (terrain asset '%s'", m_TerrainData->GetName());
    const std::string file = GetPathNameOfObject(m_TerrainData->GetInstanceID());
    if (!file.empty())
        place += Format(", file \"%s\"", file.c_str());
    return place + ")";
}

// Cuts a rectangle of cells into one piece per patch and calls visit with the patch's index, its
// grid position and the half-open cell ranges inside it. Parts outside the grid are skipped. The
// patch count must be at least 1, which callers check first.
template<class Visit>
void DetailDatabase::ForEachPatchInRect(int xBase, int yBase, int totalWidth, int totalHeight, Visit visit) const
{
    // Sums in 64 bits: base + size of script arguments can pass the int range.
    const int64_t S = m_PatchSamples;
    const int64_t P = m_PatchCount;
    const int64_t xEnd = (int64_t)xBase + totalWidth;
    const int64_t yEnd = (int64_t)yBase + totalHeight;
    // With 16 cells per patch, 4 patches a side, xBase 10 and width 30, the end is 40, so the walk
    // covers patches 10 / 16 = 0 to 40 / 16 = 2.
    const int firstX = (int)ClampDetailInt64(xBase / S, 0, P - 1);
    const int lastX = (int)ClampDetailInt64(xEnd / S, 0, P - 1);
    const int firstY = (int)ClampDetailInt64(yBase / S, 0, P - 1);
    const int lastY = (int)ClampDetailInt64(yEnd / S, 0, P - 1);
    for (int py = firstY; py <= lastY; ++py)
    {
        for (int px = firstX; px <= lastX; ++px)
        {
            // Continuing that example, patch 0 gives cells 10 to 16, patch 1 gives 0 to 16 and
            // patch 2 gives 0 to 8, which together make the 30 cells asked for.
            const int x0 = (int)ClampDetailInt64(xBase - px * S, 0, S - 1);
            const int x1 = (int)ClampDetailInt64(xEnd - px * S, 0, S);
            const int y0 = (int)ClampDetailInt64(yBase - py * S, 0, S - 1);
            const int y1 = (int)ClampDetailInt64(yEnd - py * S, 0, S);
            // The last patch is found from the exclusive end, so an end on a patch border picks
            // one patch too many: an end of 32 reaches patch 2 with the range 0 to 0, which is
            // dropped here.
            if (x0 >= x1 || y0 >= y1)
                continue;
            // A rectangle wholly past the grid's far edge would reach before the buffer's start.
            if (px * S + x0 < xBase || py * S + y0 < yBase)
                continue;
            visit((size_t)py * (size_t)P + (size_t)px, px, py, x0, x1, y0, y1);
        }
    }
}

// Returns the layer's position within the patch, adding the layer with a block of zero counts if
// it is not there. The growth can move the count array, so pointers into it must be taken after
// this call.
int DetailDatabase::AddLayerIndex(int prototypeIndex, DetailPatch& patch)
{
    for (size_t l = 0; l < patch.layerIndices.size(); ++l)
        if (patch.layerIndices[l] == (uint8_t)prototypeIndex)
            return (int)l;
    patch.layerIndices.push_back((uint8_t)prototypeIndex);
    patch.numberOfObjects.resize(patch.numberOfObjects.size() + (size_t)m_PatchSamples * m_PatchSamples, 0);
    return (int)patch.layerIndices.size() - 1;
}

// Removes the layer's block and its index together, which keeps the two lists paired. Layers
// behind it move down by one, so local positions found earlier no longer hold.
void DetailDatabase::RemoveLocalLayerIndex(int localIndex, DetailPatch& patch)
{
    const size_t cells = (size_t)m_PatchSamples * m_PatchSamples;
    const size_t start = (size_t)localIndex * cells;
    patch.numberOfObjects.erase(patch.numberOfObjects.begin() + start, patch.numberOfObjects.begin() + start + cells);
    patch.layerIndices.erase(patch.layerIndices.begin() + localIndex);
}

// Collects the prototypes present in the patches the rectangle touches, in ascending order and
// once each. Whole patches are tested, so a layer counts even if its cells inside the rectangle
// are zero. A null buffer asks for the number alone; otherwise it needs room for up to one entry
// per prototype.
int DetailDatabase::GetSupportedLayers(int xBase, int yBase, int totalWidth, int totalHeight, int* buffer) const
{
    if (m_PatchCount < 1)
    {
        LogDetailError(kZeroDetailResolution, 0);
        return 0;
    }
    const size_t prototypeCount = m_DetailPrototypes.size();
    ScratchBuffer scratch(prototypeCount * sizeof(int));
    int* flags = reinterpret_cast<int*>(scratch.Get());
    if (flags == nullptr)
        return 0;
    std::memset(flags, 0, prototypeCount * sizeof(int));
    ForEachPatchInRect(xBase, yBase, totalWidth, totalHeight, [&](size_t index, int, int, int, int, int, int) {
        // A layer byte beyond the prototype list would write past the flags, so it is ignored.
        for (uint8_t layer : m_Patches[index].layerIndices)
            if (layer < prototypeCount)
                flags[layer] = 1;
    });
    int found = 0;
    for (size_t i = 0; i < prototypeCount; ++i)
    {
        if (flags[i] == 0)
            continue;
        if (buffer != nullptr)
            buffer[found] = (int)i;
        ++found;
    }
    return found;
}

// Writes the counts row by row, totalWidth entries to a row. Cells outside the grid, or in patches
// without this layer, are not written, so the buffer keeps what the caller put there.
void DetailDatabase::GetLayer(int xBase, int yBase, int totalWidth, int totalHeight, int detailIndex, int* buffer) const
{
    if (m_PatchCount < 1)
    {
        LogDetailError(kZeroDetailResolution, 0);
        return;
    }
    const int S = m_PatchSamples;
    ForEachPatchInRect(xBase, yBase, totalWidth, totalHeight,
                       [&](size_t index, int px, int py, int x0, int x1, int y0, int y1) {
                           const DetailPatch& patch = m_Patches[index];
                           for (size_t l = 0; l < patch.layerIndices.size(); ++l)
                           {
                               if (patch.layerIndices[l] != detailIndex)
                                   continue;
                               // The source index is the layer's block plus the cell within it:
                               // for 16 cells a side, layer position 1, y 2 and x 3 it is (16 + 2)
                               // * 16 + 3 = 291.
                               for (int y = y0; y < y1; ++y)
                                   for (int x = x0; x < x1; ++x)
                                       buffer[(size_t)(py * S + y - yBase) * totalWidth + (px * S + x - xBase)] =
                                           patch.numberOfObjects[((l * S) + y) * S + x];
                               break;
                           }
                       });
}

// Stores a rectangle of counts for one prototype, laid out like the buffer of GetLayer. A patch
// gains the layer when first written and loses it again once all its counts are zero, so an absent
// layer and an all-zero one mean the same.
void DetailDatabase::SetLayer(int xBase, int yBase, int totalWidth, int totalHeight, int detailIndex, const int* buffer)
{
    // A layer byte names prototypes 0..255 only.
    if (detailIndex < 0 || detailIndex >= (int)m_DetailPrototypes.size() || detailIndex > 255)
    {
        LogDetailError("Detail index out of bounds in DetailDatabase.SetLayers", 0);
        return;
    }
    if (m_PatchCount < 1)
    {
        LogDetailError(kZeroDetailResolution, 0);
        return;
    }
    const int S = m_PatchSamples;
    ForEachPatchInRect(xBase, yBase, totalWidth, totalHeight,
                       [&](size_t index, int px, int py, int x0, int x1, int y0, int y1) {
                           DetailPatch& patch = m_Patches[index];
                           const int l = AddLayerIndex(detailIndex, patch);
                           uint8_t* cells = patch.numberOfObjects.data() + (size_t)l * S * S;
                           for (int y = y0; y < y1; ++y)
                           {
                               for (int x = x0; x < x1; ++x)
                               {
                                   const int value =
                                       buffer[(size_t)(py * S + y - yBase) * totalWidth + (px * S + x - xBase)];
                                   // Counts are kept in one byte, so -3 is stored as 0 and 300 as
                                   // 255. The comparison uses the stored value, so writing 300
                                   // over 255 does not mark the patch dirty.
                                   const uint8_t stored = (uint8_t)ClampDetailInt(value, 0, 255);
                                   if (cells[y * S + x] != stored)
                                   {
                                       cells[y * S + x] = stored;
                                       patch.dirty = true;
                                   }
                               }
                           }
                           // The sum covers the whole patch, not just the written part, because
                           // cells outside the rectangle may still hold details of this layer.
                           int sum = 0;
                           for (int i = 0; i < S * S; ++i)
                               sum += cells[i];
                           if (sum == 0)
                               RemoveLocalLayerIndex(l, patch);
                       });
    // The dirty flags must still be set while the users are notified, and they are cleared right
    // after so that the next edit marks its own patches.
    if (m_TerrainData != nullptr)
        m_TerrainData->NotifyUsers(TerrainData::kChangedDetails);
    ResetDirtyDetails();
}

// Removes layers whose prototype no longer exists. The grid is repaired first because removing a
// layer erases a block by position, which needs the count array to have its full size.
void DetailDatabase::ValidateDetails()
{
    RepairStoredGrid();
    const size_t prototypeCount = m_DetailPrototypes.size();
    dynamic_array<uint8_t> removed(kMemTempAlloc);
    for (DetailPatch& patch : m_Patches)
    {
        size_t l = 0;
        while (l < patch.layerIndices.size())
        {
            const uint8_t index = patch.layerIndices[l];
            if (index < prototypeCount)
            {
                ++l;
                continue;
            }
            // The position is not advanced here, since the following layer has just moved into it.
            RemoveLocalLayerIndex((int)l, patch);
            if (removed.size() <= index)
                removed.resize_initialized(index + 1, 0);
            removed[index] = 1;
        }
    }
    // Removed layers were gathered by index, so each one is reported once even if many patches
    // contained it.
    for (size_t i = 0; i < removed.size(); ++i)
        if (removed[i] != 0)
            LogDetailError(Format("Detail removed: invalid detail layer %d", (int)i).c_str(), OwnerInstanceID());
}

// ---------------------------------------------------------------------------
// Prototypes and the atlas.

void DetailDatabase::SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes)
{
    // The patches keep their layer bytes. After a shorter list is set, bytes beyond its end are
    // ignored by GetSupportedLayers until ValidateDetails removes them.
    m_DetailPrototypes = prototypes;
    RefreshPrototypes();
    if (m_TerrainData != nullptr)
        m_TerrainData->NotifyUsers(TerrainData::kChangedFlushEverything);
}

void DetailDatabase::RemoveDetailPrototype(int)
{
    LogDetailError("only implemented in editor", 0);
}

// The flag is set by the threaded load and cleared when a refresh completes. A refresh that gives
// up early leaves it set, so the next call tries again.
void DetailDatabase::UpdateDetailPrototypesIfDirty()
{
    if (m_PrototypesDirty)
        RefreshPrototypes();
}

// The prototype stays in the list with empty geometry instead of being erased, because layer bytes
// and atlas rectangles refer to prototypes by position.
void DetailDatabase::CleanupPrototype(DetailPrototype& prototype, const std::string&)
{
    prototype.vertices.clear();
    prototype.uvs.clear();
    prototype.colors.clear();
    prototype.triangles.clear();
}

// Rebuilds the geometry of each prototype, from its mesh or as a textured quad, and puts its
// texture in the slot of the same index. Texture coordinates come out in the range of the source
// texture; moving them into the atlas is a later step.
void DetailDatabase::RefreshPrototypesStep1(Texture2D** textures)
{
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        DetailPrototype& prototype = m_DetailPrototypes[i];
        // Cleared before anything can fail, so each path that skips the prototype leaves a null
        // slot and not leftover scratch memory.
        textures[i] = nullptr;
        Orvel::GameObject* gameObject = ResolveDetailObject<Orvel::GameObject>(
            prototype.prototype.GetInstanceID(), Orvel::GameObject::GetClassIDStatic());
        const std::string name = gameObject != nullptr ? gameObject->GetName() : "";
        if (prototype.usePrototypeMesh != 0 && gameObject != nullptr)
        {
            Renderer* renderer = static_cast<Renderer*>(gameObject->QueryComponentImplementation(kRendererClassID));
            if (renderer == nullptr)
            {
                CleanupPrototype(prototype, "Missing renderer " + name);
                continue;
            }
            // Each prototype has one slot in the atlas, so its mesh must draw with a single
            // material.
            if (renderer->GetMaterialCount() != 1)
            {
                CleanupPrototype(prototype, name + " must have exactly one material.");
                continue;
            }
            Orvel::Material* material = ResolveDetailObject<Orvel::Material>(
                renderer->GetMaterial(0).GetInstanceID(), Orvel::Material::GetClassIDStatic());
            if (material == nullptr)
            {
                CleanupPrototype(prototype, "Missing material " + name);
                continue;
            }
            MeshFilter* filter = static_cast<MeshFilter*>(gameObject->QueryComponentImplementation(kMeshFilterClassID));
            if (filter == nullptr)
            {
                CleanupPrototype(prototype, "Missing mesh filter " + name);
                continue;
            }
            Mesh* mesh = ResolveDetailObject<Mesh>(filter->GetSharedMesh().GetInstanceID(), Mesh::GetClassIDStatic());
            if (mesh == nullptr)
            {
                CleanupPrototype(prototype, "Missing mesh " + name);
                continue;
            }
            const VertexData& vertexData = mesh->GetVertexData();
            const size_t vertexCount = vertexData.GetVertexCount();
            const ChannelInfo& position = vertexData.GetChannel(kShaderChannelVertex);
            prototype.vertices.clear();
            // The positions are extracted into an array of three-float vectors, so other formats
            // are not read. The array then stays empty and the prototype is cleaned up below.
            if (vertexData.HasChannel(kShaderChannelVertex) && position.format == kChannelFormatFloat &&
                position.dimension >= 3)
            {
                prototype.vertices.resize(vertexCount);
                mesh->ExtractVertexArray(prototype.vertices.data());
            }
            if (prototype.vertices.empty())
            {
                CleanupPrototype(prototype, "No vertices available " + name);
                continue;
            }
            if (vertexData.HasChannel(kShaderChannelColor))
            {
                prototype.colors.resize(vertexCount);
                mesh->ExtractColorArray(prototype.colors.data());
            }
            else
            {
                // A mesh without colours gets opaque white, and one without normals gets normals
                // pointing up, so both arrays still have one entry per vertex.
                prototype.colors.assign(vertexCount, ColorRGBA32(255, 255, 255, 255));
            }
            if (vertexData.HasChannel(kShaderChannelNormal))
            {
                const ChannelInfo& normal = vertexData.GetChannel(kShaderChannelNormal);
                prototype.normals.clear();
                if (normal.format == kChannelFormatFloat && normal.dimension >= 3)
                {
                    prototype.normals.resize(vertexCount);
                    mesh->ExtractNormalArray(prototype.normals.data());
                }
            }
            else
            {
                prototype.normals.assign(vertexCount, Vector3f(0.0f, 1.0f, 0.0f));
            }
            if (!vertexData.HasChannel(kShaderChannelTexCoord0))
            {
                CleanupPrototype(prototype, "No uvs available " + name);
                continue;
            }
            const ChannelInfo& uv = vertexData.GetChannel(kShaderChannelTexCoord0);
            prototype.uvs.clear();
            if (uv.format == kChannelFormatFloat && uv.dimension >= 2)
            {
                prototype.uvs.resize(vertexCount);
                mesh->ExtractUvArray(0, reinterpret_cast<float*>(prototype.uvs.data()), 2);
            }
            dynamic_array<uint32_t> triangles(kMemTempAlloc);
            mesh->GetTriangles(triangles);
            prototype.triangles.resize(triangles.size());
            for (size_t t = 0; t < triangles.size(); ++t)
                prototype.triangles[t] = (uint16_t)triangles[t];
            if (prototype.triangles.empty())
            {
                CleanupPrototype(prototype, "No triangles available " + name);
                continue;
            }
            Texture* mainTexture = material->GetTexture(DetailPrototypeMainTex());
            // The main texture may be of another texture class, which the atlas cannot take; the
            // slot is then null while the geometry is kept.
            textures[i] = mainTexture != nullptr && mainTexture->IsDerivedFrom(Texture2D::GetClassIDStatic())
                              ? static_cast<Texture2D*>(mainTexture)
                              : nullptr;
            continue;
        }
        Texture2D* texture = ResolveDetailObject<Texture2D>(prototype.prototypeTexture.GetInstanceID(),
                                                            Texture2D::GetClassIDStatic());
        // A prototype meant to use a mesh does not fall back to its texture: when its game object
        // cannot be found, it is cleaned up below.
        if (prototype.usePrototypeMesh == 0 && texture != nullptr)
        {
            // An upright quad one unit wide and high, centred on x and standing on y = 0. The
            // corners run bottom left, top left, top right, bottom right, and the two triangles
            // share the diagonal from corner 0 to corner 2.
            prototype.vertices = { Vector3f(-0.5f, 0.0f, 0.0f), Vector3f(-0.5f, 1.0f, 0.0f),
                                   Vector3f(0.5f, 1.0f, 0.0f), Vector3f(0.5f, 0.0f, 0.0f) };
            prototype.uvs = { Vector2f(0.0f, 0.0f), Vector2f(0.0f, 1.0f), Vector2f(1.0f, 1.0f), Vector2f(1.0f, 0.0f) };
            // Colours are blended between the corners, so the quad is darker at the base and its
            // alpha rises from 0 there to 255 at the top.
            const ColorRGBA32 bottom(160, 160, 160, 0);
            const ColorRGBA32 top(255, 255, 255, 255);
            prototype.colors = { bottom, top, top, bottom };
            prototype.triangles = { 0, 1, 2, 2, 3, 0 };
            textures[i] = texture;
            continue;
        }
        CleanupPrototype(prototype, gameObject != nullptr ? "Missing prototype " + name : "Missing prototype");
    }
}

bool DetailDatabase::CreateTextureAtlas(Texture2D** textures, RectT<float>* rects, size_t count, bool upload)
{
    SetDetailAtlasColorSpace(*m_DetailAtlas, textures, count);
    return PackTextureAtlasSimple(m_DetailAtlas, kDetailAtlasMaxSize, (int)count, textures, rects, 0, upload, false);
}

// Maps coordinates from the whole source texture to its place in the atlas: in a rectangle at
// (0.5, 0) of size 0.25 by 0.5, (1, 1) becomes (0.75, 0.5). The values are overwritten, so this
// may run just once after each rebuild of the geometry; a second pass would shrink them again.
void DetailDatabase::RelocateProtoUVFromRects(const RectT<float>* rects)
{
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        const RectT<float>& rect = rects[i];
        for (Vector2f& uv : m_DetailPrototypes[i].uvs)
            uv = Vector2f(rect.x + uv.x * rect.width, rect.y + uv.y * rect.height);
    }
}

// The instance ID is the sign: the loading thread creates the atlas without one, and the refresh
// assigns it. From then on the atlas counts as an ordinary one and is repacked.
bool DetailDatabase::DidThreadedLoadCreateTextureAtlas() const
{
    return m_DetailAtlas != nullptr && m_DetailAtlas->GetInstanceID() == 0;
}

void DetailDatabase::RefreshPrototypes()
{
    const size_t count = m_DetailPrototypes.size();
    ScratchBuffer textureScratch(count * sizeof(Texture2D*));
    Texture2D** textures = reinterpret_cast<Texture2D**>(textureScratch.Get());
    if (textures == nullptr)
        return;
    // Needed in every case, even when the atlas is already packed, since it provides the fresh
    // coordinates that are relocated below.
    RefreshPrototypesStep1(textures);

    if (m_DetailAtlas == nullptr)
    {
        m_DetailAtlas = static_cast<Texture2D*>(
            Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        if (m_DetailAtlas == nullptr)
            return;
        m_DetailAtlas->Reset();
        m_DetailAtlas->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // A small placeholder size; the packing below is given the real textures and the size
        // limit.
        m_DetailAtlas->InitTexture(2, 2, kTexFormatARGB32, Texture2D::kMipmapMask, 1);
        m_DetailAtlas->SetHideFlags(kDetailRuntimeHideFlags);
        m_DetailAtlas->SetWrapMode(kDetailClampWrapMode);
    }
    else if (DidThreadedLoadCreateTextureAtlas())
    {
        Object::AllocateAndAssignInstanceID(m_DetailAtlas);
        m_DetailAtlas->SetWrapMode(kDetailClampWrapMode);
        // These rectangles were packed in prototype order. They are applied once and freed, so a
        // later refresh computes its own.
        if (m_ThreadedAtlasRects != nullptr)
        {
            RelocateProtoUVFromRects(m_ThreadedAtlasRects);
            free_alloc_internal(m_ThreadedAtlasRects, kMemGfxThread);
            m_ThreadedAtlasRects = nullptr;
        }
        // The loading thread packed with the upload turned off, so the pixels are sent to the
        // graphics device here.
        UploadTextureAtlas(m_DetailAtlas, false);
        m_PrototypesDirty = false;
        return;
    }

    ScratchBuffer rectScratch(count * sizeof(RectT<float>));
    RectT<float>* rects = reinterpret_cast<RectT<float>*>(rectScratch.Get());
    if (rects == nullptr)
        return;
    // A prototype without a texture keeps the empty rectangle.
    for (size_t i = 0; i < count; ++i)
        rects[i] = RectT<float>(0.0f, 0.0f, 0.0f, 0.0f);
    CreateTextureAtlas(textures, rects, count, true);
    RelocateProtoUVFromRects(rects);
    m_PrototypesDirty = false;
}

// Packs the atlas ahead of time on the loading thread. Giving up is harmless before the atlas is
// assigned: the member stays null, and the main thread's refresh then creates and packs one
// itself.
void DetailDatabase::GenerateTextureAtlasThreaded()
{
    const size_t count = m_PreloadTextureAtlasData.size();
    // The threaded rectangles are indexed by prototype: other data is packed on the main thread.
    if (count == 0 || count != m_DetailPrototypes.size() || m_DetailAtlas != nullptr)
        return;
    ScratchBuffer textureScratch(count * sizeof(Texture2D*));
    Texture2D** textures = reinterpret_cast<Texture2D**>(textureScratch.Get());
    if (textures == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        textures[i] = ResolveDetailObject<Texture2D>(m_PreloadTextureAtlasData[i].GetInstanceID(),
                                                     Texture2D::GetClassIDStatic(), false);
        // A single missing texture abandons the whole attempt, as the rectangles must cover every
        // prototype.
        if (textures[i] == nullptr)
            return;
    }
    Texture2D* atlas = static_cast<Texture2D*>(Texture2D::PRODUCE(kMemBaseObject, kCreateObjectFromNonMainThread));
    if (atlas == nullptr)
        return;
    atlas->Reset();
    atlas->AwakeFromLoadThreaded();
    atlas->SetHideFlags(kDetailRuntimeHideFlags);
    m_DetailAtlas = atlas;
    // Owned by this object until the refresh applies them. If no refresh comes, the main thread
    // cleanup or the destructor frees them, so the allocation label must match in all three
    // places.
    m_ThreadedAtlasRects = static_cast<RectT<float>*>(
        malloc_internal(count * sizeof(RectT<float>), 16, kMemGfxThread, 0, __FILE__, __LINE__));
    for (size_t i = 0; i < count; ++i)
        m_ThreadedAtlasRects[i] = RectT<float>(0.0f, 0.0f, 0.0f, 0.0f);
    CreateTextureAtlas(textures, m_ThreadedAtlasRects, count, false);
}

void DetailDatabase::AwakeFromLoadThreaded()
{
    // Set before packing, so that UpdateDetailPrototypesIfDirty rebuilds the prototypes whether or
    // not an atlas could be packed.
    m_PrototypesDirty = true;
    GenerateTextureAtlasThreaded();
}

void DetailDatabase::AwakeFromLoad(AwakeFromLoadMode)
{
    // Stored data may break the size rules the patch code indexes by, so the grid is put right
    // before anything else uses it.
    RepairStoredGrid();
    RefreshPrototypes();
}

// Must run before destruction, because the destructor does not destroy the atlas. Both pointers
// are cleared, so a repeated call does nothing and a later refresh would start with a new atlas.
void DetailDatabase::MainThreadCleanup()
{
    DestroyDetailAtlas(m_DetailAtlas);
    if (m_ThreadedAtlasRects != nullptr)
    {
        free_alloc_internal(m_ThreadedAtlasRects, kMemGfxThread);
        m_ThreadedAtlasRects = nullptr;
    }
}
