#pragma once

// Filtering, copying and blending probe cubemaps on the graphics device (the
// captures render through the rendering area's camera: ReflectionProbeCaptureHooks.h).
// Each face of each mip level is drawn as one full-target quad whose texture
// coordinate is the face direction; the cube shaders ("Hidden/CubeCopy",
// "Hidden/CubeBlur", "Hidden/CubeBlend") sample their source cubemaps along it.

#include <cstdint>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"

class AABB;
class ChannelAssigns;
class GfxDevice;
class RenderTexture;
class Texture;
struct IndexList;
struct SceneNode;
namespace Orvel
{
class Material;
}

/// The depth of the first face quad a call draws, 1 - 2^-16; the convolution lowers it by
/// kCubeFaceDepthStep after every face.
constexpr float kCubeFaceStartDepth = 0.99998474f;
constexpr float kCubeFaceDepthStep = 1.5258789e-5f;

/// Applies a material's pass 0 only when the material changes between faces, and keeps the
/// per-face properties that RenderFace hands to the device.
class MaterialStateCache
{
public:
    explicit MaterialStateCache(GfxDevice& device);
    MaterialStateCache(const MaterialStateCache&) = delete;
    MaterialStateCache& operator=(const MaterialStateCache&) = delete;

    void SetMaterial(Orvel::Material* material);
    Orvel::Material* GetMaterial() const { return m_Material; }
    const ChannelAssigns* GetChannels() const { return m_Channels; }
    ShaderPropertySheet& GetProperties() { return m_Properties; }
    GfxDevice& GetDevice() { return m_Device; }

private:
    Orvel::Material* m_Material;
    const ChannelAssigns* m_Channels;
    ShaderPropertySheet m_Properties;
    GfxDevice& m_Device;
};

/// Draws one face of one mip level of target with the cache's material: binds that face and
/// level, hands over (and clears) the cache's properties and draws the face quad at depth.
void RenderFace(GfxDevice& device, MaterialStateCache& cache, RenderTexture* target, int mip, int face, float depth);

/// Filters src's mip chain for glossy reflections, with dst as scratch of the same size:
/// levels firstMip..lastMip of the faces of faceMask are blurred from the level above,
/// alternating between the two textures; finish copies the chain into dst and writes each
/// level k >= 1 of src from dst at a rougher level. Nothing without both textures or the
/// copy and blur shaders.
void CubemapGPUConvolution(RenderTexture* src, RenderTexture* dst, bool continuing, int faceMask, uint32_t firstMip,
                           uint32_t lastMip, bool finish);

/// The level of the blurred chain that the finishing copy samples for mip k of a W-texel cube.
float CubemapConvolutionSourceLevel(int width, int k);

/// Writes lerp(a, b, t) (t clamped to [0, 1]) into every face of every mip level of
/// destination; false without a destination or without the blend shader.
bool CubemapGPUBlend(Texture* a, Texture* b, float t, RenderTexture* destination);

/// The culling filter of skybox-only captures: drops every visible renderer.
void PostProcessCullResultsForSkyboxProbes(const SceneNode* nodes, const AABB* bounds, IndexList& visible,
                                           void* userData);

/// Forgets the lazily made cube materials (they are not destroyed: the object model owns them).
void ResetReflectionProbeMaterials();
