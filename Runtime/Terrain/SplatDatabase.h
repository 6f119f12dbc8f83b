#pragma once

#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/AwakeFromLoadMode.h"

class TerrainData;
class Texture2D;
typedef struct _MonoObject MonoObject;

/// One texture layer of a terrain.
struct SplatPrototype
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize = Vector2f(15.0f, 15.0f);
    Vector2f tileOffset = Vector2f(0.0f, 0.0f);
    Vector4f specularMetallic = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    float smoothness = 0.0f;

    static const char* GetTypeString() { return "SplatPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// A layer as scripts see it: object references as managed wrappers.
struct MonoSplatPrototype
{
    MonoObject* texture;
    MonoObject* normalMap;
    Vector2f tileSize;
    Vector2f tileOffset;
    Vector4f specularMetallic;
    float smoothness;
};

void SplatPrototypeToMono(const SplatPrototype& source, MonoSplatPrototype& target);
void SplatPrototypeToCpp(const MonoSplatPrototype& source, SplatPrototype& target);

/// Fills mip 0 of an alphamap with one colour.
void ClearAlphaMap(Texture2D* texture, const ColorRGBAf& colour);

/// The texture layers of a terrain asset and the alphamaps that weight them,
/// four layers per alphamap, with the base map and the specular-metallic map
/// blended from them.
class SplatDatabase
{
public:
    explicit SplatDatabase(TerrainData* owner) : m_TerrainData(owner) {}
    ~SplatDatabase() {}
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    /// Stores both resolutions unchanged.
    void Init(int alphamapResolution, int baseMapResolution)
    {
        m_AlphamapResolution = alphamapResolution;
        m_BaseMapResolution = baseMapResolution;
    }

    void SetSplatPrototypes(const std::vector<SplatPrototype>& prototypes);
    const std::vector<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    int GetDepth() const { return (int)m_Splats.size(); }
    Texture2D* GetAlphaTexture(int index);
    int GetAlphaTextureCount() const { return (int)m_AlphaTextures.size(); }

    void GetAlphamaps(dynamic_array<uint8_t>& out, bool mainThread);
    void GetAlphamaps(unsigned x, unsigned y, unsigned width, unsigned height, float* out);
    void SetAlphamaps(int x, int y, int width, int height, const float* map);
    Texture2D* AllocateAlphamap(const ColorRGBAf& colour);

    void SetAlphamapResolution(int resolution);
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    void SetBaseMapResolution(int resolution);
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    void SetMaterialRequiresMetallic(bool requires);
    void SetMaterialRequiresSmoothness(bool requires);

    void RecalculateBasemap(bool onLoadingThread);
    void RecalculateBasemapIfDirty();
    bool IsBasemapDirty() const { return m_BasemapDirty; }
    void SetBasemapDirty(bool dirty) { m_BasemapDirty = dirty; }
    Texture2D* GetBasemap();
    Texture2D* GetSpecularMetallicMap();
    void UploadBasemap();
    bool CheckResourcesAvailable();
    bool CheckAlphamaps(bool mainThread);
    bool DidCreateOnLoadingThread() const;

    /// The most layers a terrain asset holds: its eight pass materials draw four each.
    static constexpr int kMaxSplatLayers = 32;
    /// Brings stored sizes into the ranges the database works in, each
    /// repair with an error naming the asset: a resolution outside 16..2048
    /// becomes the default 512 and layers past the 32nd are dropped (a few
    /// stored bytes could otherwise ask for gigabytes of alphamaps and
    /// weights). False when nothing was wrong.
    bool RepairStoredSizes();
    void CheckConsistency();
    void AwakeFromLoadThreaded();
    void AwakeFromLoad(AwakeFromLoadMode mode);
    void MainThreadCleanup();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "SplatDatabase"; }

    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D> > m_AlphaTextures;

private:
    int OwnerID() const;
    Texture2D* LookUpAlphamap(int index, bool mainThread);
    /// Creates (or brings to size) one of the runtime textures; false after logging.
    bool PrepareRuntimeTexture(Texture2D*& texture, int side);
    void BuildSpecularMetallicMap(const dynamic_array<uint8_t>& weights);

    Texture2D* m_BaseMap = nullptr;
    Texture2D* m_SpecularMetallicMap = nullptr;
    TerrainData* m_TerrainData;

public:
    int m_AlphamapResolution = 512;
    int m_BaseMapResolution = 512;
    int m_ColorSpace = -1;
    bool m_MaterialRequiresMetallic = true;
    bool m_MaterialRequiresSmoothness = true;

private:
    bool m_BasemapDirty = true;
};
