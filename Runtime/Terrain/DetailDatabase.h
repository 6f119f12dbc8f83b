#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/Rand.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/AwakeFromLoadMode.h"

class Mesh;
class TerrainData;
class TreeDatabase;
class Texture2D;
namespace Orvel
{
class GameObject;
}

/// How the instances of a detail prototype are drawn (the stored "renderMode").
enum DetailRenderMode
{
    kDetailRenderBillboard = 0,
    kDetailRenderVertexLit = 1,
    kDetailRenderWaving = 2,
    kDetailRenderModeCount = 3
};

/// The detail layers of one patch: per local layer, one coverage byte per
/// cell, at (layer × S + y) × S + x.
struct DetailPatch
{
    AABB bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    /// Coverage changed since the flags were last cleared; never stored.
    bool dirty = false;
    std::vector<uint8_t> layerIndices;
    std::vector<uint8_t> numberOfObjects;

    static const char* GetTypeString() { return "DetailPatch"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// One detail layer: a mesh prototype or a grass texture with its sizes and
/// colours, and the generated mesh of one instance.
struct DetailPrototype
{
    PPtr<Orvel::GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    ColorRGBAf healthyColor = ColorRGBAf(67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f);
    ColorRGBAf dryColor = ColorRGBAf(205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f);
    float lightmapFactor = 1.0f;
    int renderMode = 2;
    int usePrototypeMesh = 0;

    // The mesh of one instance, rebuilt by RefreshPrototypes.
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> triangles;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// The detail layers of a terrain asset: the patch grid with its coverage, the
/// prototypes with their instance meshes and the atlas of their textures. Its
/// record also carries the tree database's fields.
class DetailDatabase
{
public:
    /// The most cells a patch holds a side (a larger resolution per patch is clamped to it).
    static constexpr int kMaxPatchSamples = 1000;

    DetailDatabase(TerrainData* owner, TreeDatabase* trees);
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    // The patch grid and its layers.
    bool IsPatchEmpty(int x, int y) const { return m_Patches[y * m_PatchCount + x].numberOfObjects.empty(); }
    bool IsPatchDirty(int x, int y) const { return m_Patches[y * m_PatchCount + x].dirty; }
    /// Replaces the grid by resolution ÷ resolutionPerPatch empty patches a side.
    void SetDetailResolution(int resolution, int resolutionPerPatch);
    void SetDirty() {}
    void ResetDirtyDetails();
    int GetPatchCount() const { return m_PatchCount; }
    int GetPatchSamples() const { return m_PatchSamples; }
    int GetResolution() const { return m_PatchCount * m_PatchSamples; }
    const DetailPatch& GetPatch(int x, int y) const { return m_Patches[y * m_PatchCount + x]; }

    int AddLayerIndex(int prototypeIndex, DetailPatch& patch);
    void RemoveLocalLayerIndex(int localIndex, DetailPatch& patch);
    /// The prototype indices present under the rectangle, ascending; buffer
    /// may be null to count them.
    int GetSupportedLayers(int xBase, int yBase, int totalWidth, int totalHeight, int* buffer) const;
    /// Copies one prototype's coverage; cells of patches without it are left as they are.
    void GetLayer(int xBase, int yBase, int totalWidth, int totalHeight, int detailIndex, int* buffer) const;
    /// Writes one prototype's coverage, then tells the users (kChangedDetails).
    void SetLayer(int xBase, int yBase, int totalWidth, int totalHeight, int detailIndex, const int* buffer);
    /// Drops layers that name missing prototypes.
    void ValidateDetails();

    // Prototypes and the atlas.
    const std::vector<DetailPrototype>& GetDetailPrototypes() const { return m_DetailPrototypes; }
    void SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes);
    void RemoveDetailPrototype(int index);
    void SetDetailPrototypesDirty() { m_PrototypesDirty = true; }
    void UpdateDetailPrototypesIfDirty();
    void RefreshPrototypes();
    void RefreshPrototypesStep1(Texture2D** textures);
    bool CreateTextureAtlas(Texture2D** textures, RectT<float>* rects, size_t count, bool upload);
    void RelocateProtoUVFromRects(const RectT<float>* rects);
    void CleanupPrototype(DetailPrototype& prototype, const std::string& reason);
    bool DidThreadedLoadCreateTextureAtlas() const;
    Texture2D* GetAtlasTexture() const { return m_DetailAtlas; }
    bool ArePrototypesDirty() const { return m_PrototypesDirty; }

    void AwakeFromLoadThreaded();
    void GenerateTextureAtlasThreaded();
    void AwakeFromLoad(AwakeFromLoadMode mode);
    void MainThreadCleanup();

    // Patch meshes.
    /// A new mesh of the patch's instances of one mode, or null when it has none.
    Mesh* BuildMesh(int px, int py, const Vector3f& size, DetailRenderMode mode, float density);
    void ComputeVertexAndTriangleCount(const DetailPatch& patch, DetailRenderMode mode, float density,
                                       int* vertexCount, int* indexCount);
    void GenerateMesh(Mesh& mesh, int px, int py, const Vector3f& size, DetailRenderMode mode, float density,
                      int vertexCount, int indexCount);

    TreeDatabase* GetTreeDatabase() const { return m_TreeDatabase; }
    TerrainData* GetTerrainData() const { return m_TerrainData; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "DetailDatabase"; }

    bool m_PrototypesDirty = true;
    std::vector<DetailPatch> m_Patches;
    std::vector<DetailPrototype> m_DetailPrototypes;

private:
    TerrainData* m_TerrainData;
    TreeDatabase* m_TreeDatabase;

public:
    int m_PatchCount = 0;
    int m_PatchSamples = 8;
    dynamic_array<Vector3f> m_RandomRotations;
    Texture2D* m_DetailAtlas = nullptr;
    ColorRGBAf m_WavingGrassTint = ColorRGBAf(0.7f, 0.6f, 0.5f, 0.0f);
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    Rand m_Random = Rand(0);
    std::vector<PPtr<Texture2D> > m_PreloadTextureAtlasData;
    RectT<float>* m_ThreadedAtlasRects = nullptr;

private:
    int OwnerInstanceID() const;
    /// " (terrain asset 'name', file "path")" of the owning asset, for the repair's line.
    std::string AssetAndFile() const;
    /// A stored grid or patch whose arrays disagree with the counts is cleared.
    void RepairStoredGrid();
    /// Walks the patches and local ranges a rectangle of the detail grid touches.
    template<class Visit>
    void ForEachPatchInRect(int xBase, int yBase, int totalWidth, int totalHeight, Visit visit) const;
};
