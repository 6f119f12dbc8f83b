/*
 * Draws cube textures face by face on the GPU: it blurs a captured probe into a ladder of mips,
 * blends or copies cubemaps, and hands captures to the installed hooks. All drawing here ends in
 * RenderFace, which takes its shader values from a MaterialStateCache and empties them after each
 * face, so callers fill them in again per face. The convolution swaps between two textures,
 * reading one while drawing into the other, and leaves its result in the first. The materials are
 * shared and made on first use; while a shader is missing, the blend or convolution that needs it
 * draws nothing.
 */
#include "Runtime/Lighting/ReflectionProbeRendering.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbeCaptureHooks.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr int kMaterialHideFlags = 61;
constexpr int kAllFaces = 63;
constexpr int kLastFaceBit = 1 << 5;
constexpr int kFilterPoint = 0;
constexpr int kFilterTrilinear = 2;

Orvel::Material* s_BlendMaterial = nullptr;
Orvel::Material* s_CopyMaterial = nullptr;
Orvel::Material* s_BlurMaterial = nullptr;

// Drops the pointers without destroying the materials; the next use looks the shaders up and
// creates new ones.
void ForgetMaterials(void*)
{
    s_BlendMaterial = nullptr;
    s_CopyMaterial = nullptr;
    s_BlurMaterial = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_ProbeMaterials(nullptr, &ForgetMaterials);

struct PropertyNames
{
    int mainTex = Lumora::FastPropertyName("_MainTex").index;
    int texel = Lumora::FastPropertyName("_Texel").index;
    int level = Lumora::FastPropertyName("_Level").index;
    int scale = Lumora::FastPropertyName("_Scale").index;
    int radius = Lumora::FastPropertyName("_Radius").index;
    int texA = Lumora::FastPropertyName("_TexA").index;
    int texB = Lumora::FastPropertyName("_TexB").index;
    int value = Lumora::FastPropertyName("_value").index;
};

const PropertyNames& Names()
{
    static const PropertyNames names;
    return names;
}

Shader* FindShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

/// The blend material, looked up again on every call while its shader is missing.
Orvel::Material* BlendMaterial()
{
    if (s_BlendMaterial == nullptr)
    {
        if (Shader* shader = FindShader("Hidden/CubeBlend"))
            s_BlendMaterial = Orvel::Material::CreateMaterial(shader, kMaterialHideFlags);
    }
    return s_BlendMaterial;
}

/// The copy and blur materials, made together once both shaders exist.
bool ConvolutionMaterials()
{
    if (s_CopyMaterial != nullptr && s_BlurMaterial != nullptr)
        return true;
    Shader* copy = FindShader("Hidden/CubeCopy");
    Shader* blur = FindShader("Hidden/CubeBlur");
    if (copy == nullptr || blur == nullptr)
        return false;
    s_CopyMaterial = Orvel::Material::CreateMaterial(copy, kMaterialHideFlags);
    s_BlurMaterial = Orvel::Material::CreateMaterial(blur, kMaterialHideFlags);
    return true;
}

/// The directions of the four corners of each face quad (c0..c3).
const float kFaceCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

/// Whether a driver workaround asks for targets to be cleared before a face is drawn.
bool FacesNeedClear()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.requiresFullClear || caps.gles.useAMDBlitWorkaround;
}

/// Draws faces of faceMask in order with material, _MainTex = source at level into target's mip.
class ConvolutionPass
{
public:
    ConvolutionPass(GfxDevice& device, int faceMask) : m_Device(device), m_Cache(device), m_FaceMask(faceMask) {}

    void Draw(Orvel::Material* material, RenderTexture* source, float level, RenderTexture* target, int mip,
              float texel = 0.0f)
    {
        const PropertyNames& names = Names();
        for (int face = 0; face < 6; ++face)
        {
            if ((m_FaceMask & (1 << face)) == 0)
                continue;
            // RenderFace clears the sheet after every face, so all values are set again here, even
            // those that stay the same.
            m_Cache.SetMaterial(material);
            ShaderPropertySheet& sheet = m_Cache.GetProperties();
            sheet.SetTexture(names.mainTex, source);
            sheet.SetFloat(names.level, level);
            if (material == s_BlurMaterial)
            {
                sheet.SetFloat(names.texel, texel);
                sheet.SetFloat(names.scale, 1.0f);
                sheet.SetFloat(names.radius, 3.0f);
            }
            RenderFace(m_Device, m_Cache, target, mip, face, m_Depth);
            m_Depth -= kCubeFaceDepthStep;
        }
    }

private:
    GfxDevice& m_Device;
    MaterialStateCache m_Cache;
    int m_FaceMask;
    float m_Depth = kCubeFaceStartDepth;
};
} // namespace

void ResetReflectionProbeMaterials()
{
    ForgetMaterials(nullptr);
}

// ---------------------------------------------------------------------------
// Faces

MaterialStateCache::MaterialStateCache(GfxDevice& device)
    : m_Material(nullptr), m_Channels(nullptr), m_Properties(kMemTempAlloc), m_Device(device)
{
}

// The pass is applied only when the material changes, so a run of faces with one material applies
// it once.
void MaterialStateCache::SetMaterial(Orvel::Material* material)
{
    if (material == m_Material)
        return;
    m_Material = material;
    m_Channels = material != nullptr ? material->SetPassSlow(0, *g_SharedPassContext, 0, true) : nullptr;
}

void RenderFace(GfxDevice& device, MaterialStateCache& cache, RenderTexture* target, int mip, int face, float depth)
{
    RenderTexture::SetActive(target, mip, (CubemapFace)face, 0);
    if (FacesNeedClear())
        device.Clear(1, ColorRGBAf(1.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
    ShaderPropertySheet& sheet = cache.GetProperties();
    // The device takes a copy, so the sheet can be cleared at once and no value carries over into
    // the next face.
    device.SetShaderPropertiesCopied(sheet);
    sheet.Clear();

    // Corners go out as c0, c3, c2, c1 to walk round the quad. For face 0, position (0, 0) gets
    // direction (1, 1, 1) and (1, 1) gets (1, -1, -1); interpolation gives each pixel its lookup
    // direction.
    const float(*c)[3] = kFaceCorners[face];
    device.ImmediateBegin(kPrimitiveQuads, cache.GetChannels());
    device.ImmediateTexCoordAll(c[0][0], c[0][1], c[0][2]);
    device.ImmediateVertex(0.0f, 0.0f, depth);
    device.ImmediateTexCoordAll(c[3][0], c[3][1], c[3][2]);
    device.ImmediateVertex(0.0f, 1.0f, depth);
    device.ImmediateTexCoordAll(c[2][0], c[2][1], c[2][2]);
    device.ImmediateVertex(1.0f, 1.0f, depth);
    device.ImmediateTexCoordAll(c[1][0], c[1][1], c[1][2]);
    device.ImmediateVertex(1.0f, 0.0f, depth);
    device.ImmediateEnd();
}

// ---------------------------------------------------------------------------
// Convolution

float CubemapConvolutionSourceLevel(int width, int k)
{
    if ((width >> k) < 2)
        return 7.0f;
    // The roughness of level k grows by a sixth per level, accumulated as the ladder does.
    float roughness = 0.16666667f;
    for (int i = 1; i < k; ++i)
        roughness += 0.16666667f;
    // From here the result is the whole part of log2(x), minus 1, plus the linear fraction to the
    // next power of two. For width 128 and k = 1, p is about 0.033 and x about 8.5, so e is 3,
    // base 8 and the result about 2.06. For k = 2, x is about 31.7 and the result about 3.98.
    const float p = std::pow(roughness, 1.9f);
    const float x = (float)(2.0 * (double)width * (double)p);
    // An x of exactly 1 also yields -1 below, so the result has no jump here.
    if (x < 1.0f)
        return -1.0f;
    int e = 8;
    while (e > 0 && (float)(1 << e) > x)
        --e;
    const float base = (float)(1 << e);
    return (float)(e - 1) + (x - base) / base;
}

// src holds the capture in level 0 and receives the result; dst is the partner texture. With
// continuing set, dst must still hold the odd level below firstMip from an earlier call. finish
// takes effect only if the range of this call reaches the one-texel level.
void CubemapGPUConvolution(RenderTexture* src, RenderTexture* dst, bool continuing, int faceMask, uint32_t firstMip,
                           uint32_t lastMip, bool finish)
{
    if (src == nullptr || dst == nullptr || !ConvolutionMaterials())
        return;
    src->SetFilterMode(kFilterPoint);
    dst->SetFilterMode(kFilterPoint);

    GfxDevice& device = GetGfxDevice();
    DeviceMVPMatricesState savedMatrices(device);
    bool beganFrame = false;
    // Outside a frame the convolution opens its own, and then has to close it on every way out.
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        beganFrame = true;
        if (!device.IsValidState())
        {
            device.EndFrame();
            return;
        }
    }

    const int width = src->GetWidth();
    ConvolutionPass pass(device, faceMask);
    bool reachedLastLevel = false;
    // Texel size of the level being drawn: for width 128 it is 1/64 at level 1 and doubles per
    // level. The doubling sits in the loop header so that skipped levels count as well.
    float texel = width >= 2 ? 1.0f / (float)(width >> 1) : 0.0f;
    for (uint32_t m = 1; m < 32 && (width >> m) > 0; ++m, texel *= 2.0f)
    {
        if (m > lastMip)
            continue;
        if ((width >> m) == 1)
            reachedLastLevel = true;
        if (m < firstMip)
        {
            // A fresh run that starts at an even level reads the odd level below it from dst, so
            // that level is copied there first: level 1 for a firstMip of 2.
            if (dst != src && m == firstMip - 1 && (m & 1) != 0 && !continuing)
                pass.Draw(s_CopyMaterial, src, (float)m, dst, (int)m);
            continue;
        }
        // Odd levels go from src to dst and even ones from dst to src, so with two textures none
        // is read while it is drawn to: level 1 reads src level 0, level 2 reads dst level 1.
        const bool odd = (m & 1) != 0;
        pass.Draw(s_BlurMaterial, odd ? src : dst, (float)(m - 1), odd ? dst : src, (int)m, texel);
    }

    bool switchToTrilinear = false;
    if (reachedLastLevel && finish)
    {
        // Adds the even levels and those below firstMip to dst, which then holds the whole ladder.
        // This must come before the next loop, which draws over src.
        for (uint32_t m = 0; m < 32 && (width >> m) > 0; ++m)
        {
            if (m < firstMip || (m & 1) == 0)
                pass.Draw(s_CopyMaterial, src, (float)m, dst, (int)m);
        }
        dst->SetFilterMode(kFilterTrilinear);
        // Redraws each src level except 0 from the ladder level that suits its roughness. Source
        // levels can be fractional, such as 2.06, hence the trilinear filter. Level 0 keeps the
        // sharp capture.
        for (int k = 1; k < 32 && (width >> k) > 0; ++k)
            pass.Draw(s_CopyMaterial, dst, CubemapConvolutionSourceLevel(width, k), src, k);
        switchToTrilinear = (faceMask & kLastFaceBit) != 0;
    }
    else if (dst != src)
    {
        // Copies the odd levels just drawn back, so that src holds every level done so far. A
        // later finishing call with firstMip 2 takes level 1 from src.
        for (uint32_t m = 1; m < 32 && (width >> m) > 0; m += 2)
        {
            if (m < firstMip || m > lastMip)
                continue;
            pass.Draw(s_CopyMaterial, dst, (float)m, src, (int)m);
            if ((width >> m) == 1 && (faceMask & kLastFaceBit) != 0)
                switchToTrilinear = true;
        }
    }

    RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
    // Calls that leave out the last face or the last level keep src point filtered.
    if (switchToTrilinear)
        src->SetFilterMode(kFilterTrilinear);
    if (beganFrame)
        device.EndFrame();
}

// ---------------------------------------------------------------------------
// Blending

bool CubemapGPUBlend(Texture* a, Texture* b, float t, RenderTexture* destination)
{
    if (destination == nullptr)
        return false;
    Orvel::Material* material = BlendMaterial();
    if (material == nullptr)
        return false;
    const PropertyNames& names = Names();
    // The textures and the weight hold for all faces and go on the material; the level changes per
    // draw and goes through the sheet.
    material->SetTexture(names.texA, a);
    material->SetTexture(names.texB, b);
    material->SetFloat(names.value, std::min(1.0f, std::max(0.0f, t)));

    GfxDevice& device = GetGfxDevice();
    DeviceMVPMatricesState savedMatrices(device);
    MaterialStateCache cache(device);
    cache.SetMaterial(material);
    const int width = destination->GetWidth();
    // The destination's width sets the number of levels: 128 gives levels 0 to 7.
    for (int level = 0; level < 32 && (width >> level) > 0; ++level)
    {
        for (int face = 0; face < 6; ++face)
        {
            cache.GetProperties().SetFloat(names.level, (float)level);
            RenderFace(device, cache, destination, level, face, kCubeFaceStartDepth);
        }
    }
    RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
    return true;
}

// ---------------------------------------------------------------------------
// Capture

void PostProcessCullResultsForSkyboxProbes(const SceneNode*, const AABB*, IndexList& visible, void*)
{
    // Drops whatever culling found by setting the count to 0; the index storage is left as it is.
    visible.size = 0;
}

// Constant initialization puts the null pointers in place before dynamic initializers run, so
// hooks installed before main are not overwritten.
ReflectionProbeCaptureHooks gReflectionProbeCaptureHooks = {};

// Without a probe the capture is drawn as a cube. It goes into textures[0], where Convolve starts
// from.
void ProbeRenderer::Render(ReflectionProbe* probe, int faceMask, bool useOcclusionCulling)
{
    if (probe == nullptr || probe->GetType() == ReflectionProbe::kTypeCube)
        RenderCube(probe, textures[0], faceMask, useOcclusionCulling);
    else if (probe->GetType() == ReflectionProbe::kTypeQuad)
        RenderQuad(*probe, textures[0], faceMask, useOcclusionCulling);
}

void ProbeRenderer::RenderCube(ReflectionProbe* probe, RenderTexture* target, int faceMask, bool useOcclusionCulling)
{
    if (gReflectionProbeCaptureHooks.renderCube != nullptr)
        gReflectionProbeCaptureHooks.renderCube(probe, target, faceMask, useOcclusionCulling);
}

void ProbeRenderer::RenderQuad(ReflectionProbe& probe, RenderTexture* target, int faceMask, bool useOcclusionCulling)
{
    if (gReflectionProbeCaptureHooks.renderQuad != nullptr)
        gReflectionProbeCaptureHooks.renderQuad(probe, target, faceMask, useOcclusionCulling);
}

void ProbeRenderer::Convolve(bool continuing, int faceMask, uint32_t firstMip, uint32_t lastMip, bool finish)
{
    RenderTexture* source = textures[0];
    if (source == nullptr || !source->HasMipMap())
        return;
    CubemapGPUConvolution(source, textures[1], continuing, faceMask, firstMip, lastMip, finish);
}

// Does all faces and levels in one go and relies on nothing left in textures[1] by an earlier
// call.
void ProbeRenderer::Convolve()
{
    Convolve(false, kAllFaces, 0, 0xFFFFFFFFu, true);
}
