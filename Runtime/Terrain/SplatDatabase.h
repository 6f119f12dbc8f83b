#pragma once

#include <vector>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/AwakeFromLoadMode.h"

class TerrainData;
class Texture2D;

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

/// The texture layers of a terrain asset and the alphamaps that weight them,
/// four layers per alphamap.
class SplatDatabase
{
public:
    explicit SplatDatabase(TerrainData* owner) : m_TerrainData(owner) {}

    void AwakeFromLoadThreaded() {}
    void AwakeFromLoad(AwakeFromLoadMode) {}
    void MainThreadCleanup() {}

    /// Stores both resolutions unchanged.
    void Init(int alphamapResolution, int baseMapResolution)
    {
        m_AlphamapResolution = alphamapResolution;
        m_BaseMapResolution = baseMapResolution;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "SplatDatabase"; }

    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D> > m_AlphaTextures;
    int m_AlphamapResolution = 512;
    int m_BaseMapResolution = 512;
    int m_ColorSpace = -1;
    bool m_MaterialRequiresMetallic = true;
    bool m_MaterialRequiresSmoothness = true;

private:
    TerrainData* m_TerrainData;
};
