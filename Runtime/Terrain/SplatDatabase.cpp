/*
 * Keeps a terrain's splat layers and their weight textures, and bakes them into a base map and a
 * smaller specular or metallic map. Weights are packed four layers to an alphamap, one per colour
 * channel, and are unpacked into a byte array that both bakes read. Edits either rebuild at once
 * or set a dirty flag that RecalculateBasemapIfDirty acts on. A bake may run on the loading
 * thread, in which case the textures keep instance ID 0 until AwakeFromLoad finishes them on the
 * main thread. Stored sizes are repaired before either load path uses them.
 */
#include "Runtime/Terrain/SplatDatabase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/TextureFormats/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const int kMinSplatResolution = 16;
const int kMaxSplatResolution = 2048;
const int kDefaultSplatResolution = 512;
const int kRuntimeTextureHideFlags = 61;
const int kClampWrapMode = 1;

void LogSplatError(const std::string& message, int instanceID)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

/// A colour channel as a byte: below 0 is 0, above 1 is 255, else rounded.
int SplatChannelToByte(float c)
{
    // Written as a negated comparison so that not-a-number also gives 0. In range, 0.5 becomes
    // 127.5 + 0.5 = 128.
    if (!(c > 0.0f))
        return 0;
    if (c > 1.0f)
        return 255;
    return (int)(c * 255.0f + 0.5f);
}

/// A float of 16.16 fixed point as an int, saturated (and 0 for not-a-number).
int SplatFixed(double value)
{
    if (!(value == value))
        return 0;
    if (value >= (double)std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value <= (double)std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return (int)value;
}

/// The blend of one texel into a packed sum: (channel * q) / 256 per channel, with carries.
inline uint32_t SplatByteBlend(uint32_t t, uint32_t q)
{
    // Two channels are multiplied at once, each with 16 bits of room, so a product of up to 255 *
    // 255 cannot spill into its neighbour. A channel of 200 with weight 128 gives 25600 / 256 =
    // 100, and 255 with weight 255 gives 254.
    return (((t & 0x00FF00FFu) * q >> 8) & 0x00FF00FFu) | ((((t >> 8) & 0x00FF00FFu) * q) & 0xFF00FF00u);
}

// Red lands in the lowest byte, and the bakes write bytes out from the lowest up, which gives the
// RGBA32 order in memory.
inline uint32_t PackSplatColor(const ColorRGBA32& c)
{
    return (uint32_t)c.r | ((uint32_t)c.g << 8) | ((uint32_t)c.b << 16) | ((uint32_t)c.a << 24);
}

/// A texture the main thread may load, or the loading thread's partially loaded one.
Texture2D* LookUpSplatTexture(int instanceID, bool mainThread)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = nullptr;
    if (mainThread)
    {
        // An object already in memory is used first; only a miss goes to the persistent manager.
        // The loading thread takes the other branch, which does not wait for a full load.
        object = Object::IDToPointer(instanceID);
        if (object == nullptr)
            object = ReadObjectFromPersistentManager(instanceID);
    }
    else
    {
        object = InstanceIDToObjectPartiallyLoadedThreadSafe(instanceID, true);
    }
    // The class check must come before the static_cast, since an instance ID may belong to an
    // object of another type.
    if (object == nullptr || !object->IsDerivedFrom(Texture2D::GetClassIDStatic()))
        return nullptr;
    return static_cast<Texture2D*>(object);
}

void DestroyRuntimeTexture(Texture2D*& texture)
{
    if (texture == nullptr)
        return;
    // A texture with an instance ID goes through the normal object destruction, while one still at
    // ID 0, baked but not yet uploaded, is deleted directly.
    if (texture->GetInstanceID() != 0)
        DestroySingleObject(texture);
    else
        delete_object_internal(texture);
    texture = nullptr;
}

/// One layer's texels and its 16.16 walker over them.
struct SplatSampler
{
    // The defaults describe a single texel with zero masks and steps, so a layer that only pushes
    // one colour is sampled at index 0 everywhere.
    dynamic_array<ColorRGBA32> texels{ kMemTempAlloc };
    int width = 1;
    uint32_t maskX = 0, maskY = 0;
    uint32_t stepX = 0, stepY = 0;
    uint32_t startX = 0, positionY = 0;
    uint32_t positionX = 0, rowOffset = 0;
};
} // namespace

// Looks textures up with the main-thread path, which may load them, so it must be called on the
// main thread. A missing texture is passed on as a null pointer.
void SplatPrototypeToMono(const SplatPrototype& source, MonoSplatPrototype& target)
{
    target.texture = Scripting::ScriptingWrapperFor(LookUpSplatTexture(source.texture.GetInstanceID(), true));
    target.normalMap = Scripting::ScriptingWrapperFor(LookUpSplatTexture(source.normalMap.GetInstanceID(), true));
    target.tileSize = source.tileSize;
    target.tileOffset = source.tileOffset;
    target.specularMetallic = source.specularMetallic;
    target.smoothness = source.smoothness;
}

void SplatPrototypeToCpp(const MonoSplatPrototype& source, SplatPrototype& target)
{
    Object* texture =
        source.texture != nullptr ? static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(source.texture)) : nullptr;
    Object* normalMap = source.normalMap != nullptr
                            ? static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(source.normalMap))
                            : nullptr;
    // Only the instance ID is stored. A null wrapper, or one without a native object behind it,
    // becomes ID 0, which lookups treat as no texture.
    target.texture.SetInstanceID(texture != nullptr ? texture->GetInstanceID() : 0);
    target.normalMap.SetInstanceID(normalMap != nullptr ? normalMap->GetInstanceID() : 0);
    target.tileSize = source.tileSize;
    target.tileOffset = source.tileOffset;
    target.specularMetallic = source.specularMetallic;
    target.smoothness = source.smoothness;
}

void ClearAlphaMap(Texture2D* texture, const ColorRGBAf& colour)
{
    if (texture == nullptr)
        return;
    ImageReference image;
    if (!texture->GetWriteImageReference(&image, 0, 0))
    {
        LogSplatError("Unable to retrieve image reference", 0);
        return;
    }
    // ARGB32: alpha, red, green, blue.
    const uint8_t texel[4] = { (uint8_t)SplatChannelToByte(colour.a), (uint8_t)SplatChannelToByte(colour.r),
                               (uint8_t)SplatChannelToByte(colour.g), (uint8_t)SplatChannelToByte(colour.b) };
    // Goes row by row through GetRowPtr, so it does not assume that rows are packed without
    // padding.
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x)
            for (int c = 0; c < 4; ++c)
                row[x * 4 + c] = texel[c];
    }
    texture->UpdateImageData();
}

int SplatDatabase::OwnerID() const
{
    return m_TerrainData != nullptr ? m_TerrainData->GetInstanceID() : 0;
}

Texture2D* SplatDatabase::LookUpAlphamap(int index, bool mainThread)
{
    // An index outside the list gives null, so callers need only one null test for both a bad
    // index and a missing texture.
    if (index < 0 || index >= (int)m_AlphaTextures.size())
        return nullptr;
    return LookUpSplatTexture(m_AlphaTextures[index].GetInstanceID(), mainThread);
}

Texture2D* SplatDatabase::GetAlphaTexture(int index)
{
    return LookUpAlphamap(index, true);
}

Texture2D* SplatDatabase::AllocateAlphamap(const ColorRGBAf& colour)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->InitTexture(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, Texture2D::kMipmapMask, 1);
    texture->SetWrapMode(kClampWrapMode);
    texture->SetName(Format("SplatAlpha %u", (unsigned)m_AlphaTextures.size()).c_str());
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    // The fill needs the pixel storage that InitTexture created. The caller stores the returned
    // texture in the list; it is not added here.
    ClearAlphaMap(texture, colour);
    return texture;
}

void SplatDatabase::SetSplatPrototypes(const std::vector<SplatPrototype>& prototypes)
{
    // Rounds up to whole textures of four layers: 4 layers need 1 alphamap, 5 need 2 and none need
    // 0.
    const size_t needed = (prototypes.size() + 3) / 4;
    while (m_AlphaTextures.size() < needed)
    {
        // The first alphamap starts with red at full, giving layer 0 the whole weight; later ones
        // start at zero so that they add nothing. The emptiness test must run before the push.
        const ColorRGBAf colour = m_AlphaTextures.empty() ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0);
        m_AlphaTextures.push_back(PPtr<Texture2D>(AllocateAlphamap(colour)));
    }
    if (m_AlphaTextures.size() > needed)
    {
        // Surplus textures are destroyed while their entries are still in the list, because
        // LookUpAlphamap finds them by index; the resize then drops the entries.
        for (size_t i = needed; i < m_AlphaTextures.size(); ++i)
            if (Texture2D* texture = LookUpAlphamap((int)i, true))
                DestroySingleObject(texture);
        m_AlphaTextures.resize(needed);
    }
    m_Splats = prototypes;
    RecalculateBasemap(false);
}

// Output holds all layers of one texel side by side: layer l of texel p is at p * layers + l. An
// alphamap that cannot be read leaves its layers at weight 0 and the rest are still filled.
void SplatDatabase::GetAlphamaps(dynamic_array<uint8_t>& out, bool mainThread)
{
    const int layers = (int)m_Splats.size();
    const int maps = (int)m_AlphaTextures.size();
    for (int i = 0; i < maps; ++i)
    {
        Texture2D* texture = LookUpAlphamap(i, mainThread);
        if (texture == nullptr)
            LogSplatError(Format("splatdatabase alphamap %d is null", i), OwnerID());
        else if (texture->GetDataWidth() != m_AlphamapResolution)
        {
            if (i == 0)
            {
                DebugStringToFile(Format("splatdatabase alphamap %d texture size doesn't match alphamap resolution "
                                         "setting: please resave the terrain asset.",
                                         i)
                                      .c_str(),
                                  0, __FILE__, __LINE__, kLogModeWarning, OwnerID());
                // The first texture's real width replaces the stored resolution, and the later
                // alphamaps are then compared with it. This changes a member, so callers must read
                // the resolution after this call.
                m_AlphamapResolution = texture->GetDataWidth();
            }
            else
            {
                LogSplatError(Format("splatdatabase alphamap %d texture size doesn't match to other alphamap textures.", i),
                              OwnerID());
            }
        }
    }

    const int r = std::max(0, m_AlphamapResolution);
    const size_t texels = (size_t)r * r;
    out.resize_initialized(texels * layers, 0);
    dynamic_array<ColorRGBA32> scratch(kMemTempAlloc);
    scratch.resize_uninitialized(texels);
    for (int i = 0; i < maps; ++i)
    {
        Texture2D* texture = LookUpAlphamap(i, mainThread);
        bool read = false;
        if (texture != nullptr && texture->GetDataWidth() == r && texture->GetDataHeight() == r)
            read = texture->GetPixels32(0, scratch.data(), (int)texels);
        if (!read)
        {
            if (texture == nullptr || texture->GetDataWidth() != r || texture->GetDataHeight() != r)
                LogSplatError(Format("splatdatabase alphamap %d is invalid", i), OwnerID());
            std::fill(scratch.begin(), scratch.end(), ColorRGBA32(0, 0, 0, 0));
        }
        // The last alphamap may be partly used: with 6 layers the second one supplies 2 channels.
        // If there are more alphamaps than the layers need, this is zero or negative and nothing
        // is copied.
        const int channels = std::min(4, layers - 4 * i);
        for (size_t p = 0; p < texels; ++p)
        {
            const uint8_t values[4] = { scratch[p].r, scratch[p].g, scratch[p].b, scratch[p].a };
            for (int c = 0; c < channels; ++c)
                out[p * layers + 4 * i + c] = values[c];
        }
    }
}

void SplatDatabase::GetAlphamaps(unsigned x, unsigned y, unsigned width, unsigned height, float* out)
{
    const int layers = (int)m_Splats.size();
    const size_t texels = (size_t)width * height;
    // Zeroing first means that a missing or unreadable alphamap, which is skipped below, reads as
    // weight 0. The caller must provide width * height * layers floats.
    std::fill(out, out + texels * layers, 0.0f);
    dynamic_array<ColorRGBAf> pixels(kMemTempAlloc);
    pixels.resize_uninitialized(texels);
    for (int i = 0; i < (int)m_AlphaTextures.size(); ++i)
    {
        Texture2D* texture = GetAlphaTexture(i);
        if (texture == nullptr)
        {
            LogSplatError(Format("splatdatabase alphamap %d is null", i), OwnerID());
            continue;
        }
        if (!texture->GetPixels((int)x, (int)y, (int)width, (int)height, 0, pixels.data(), 0))
            continue;
        const int channels = std::min(4, layers - 4 * i);
        for (size_t p = 0; p < texels; ++p)
        {
            const float values[4] = { pixels[p].r, pixels[p].g, pixels[p].b, pixels[p].a };
            for (int c = 0; c < channels; ++c)
                out[p * layers + 4 * i + c] = values[c];
        }
    }
}

void SplatDatabase::SetAlphamaps(int x, int y, int width, int height, const float* map)
{
    const int layers = (int)m_Splats.size();
    const size_t texels = (size_t)std::max(0, width) * std::max(0, height);
    dynamic_array<ColorRGBAf> pixels(kMemTempAlloc);
    for (int i = 0; i < (int)m_AlphaTextures.size(); ++i)
    {
        pixels.resize_initialized(texels, ColorRGBAf(0, 0, 0, 0));
        // The buffer is reused for each alphamap, so it is cleared again to keep the previous
        // one's weights out of channels that have no layer.
        std::fill(pixels.begin(), pixels.end(), ColorRGBAf(0, 0, 0, 0));
        const int channels = std::min(4, layers - 4 * i);
        for (size_t p = 0; p < texels; ++p)
        {
            // Indexes the colour as an array, which relies on r, g, b and a being consecutive
            // floats.
            float* channel = &pixels[p].r;
            for (int c = 0; c < channels; ++c)
                channel[c] = map[p * layers + 4 * i + c];
        }
        Texture2D* texture = GetAlphaTexture(i);
        if (texture == nullptr)
        {
            LogSplatError(Format("splatdatabase alphamap %d is null", i), OwnerID());
            continue;
        }
        texture->SetPixels(x, y, width, height, (int)texels, pixels.data(), 0, 0);
        texture->UpdateImageData();
    }
    // Only marks the bake as stale, so several edits in a row can share one rebuild through
    // RecalculateBasemapIfDirty.
    m_BasemapDirty = true;
}

// Painted weights are not resampled: each alphamap is cleared after the resize and layer 0 covers
// the terrain again. Callers that want to keep the weights must read them first. A request of 4096
// is clamped to 2048.
void SplatDatabase::SetAlphamapResolution(int resolution)
{
    m_AlphamapResolution = std::max(kMinSplatResolution, std::min(resolution, kMaxSplatResolution));
    for (int i = 0; i < (int)m_AlphaTextures.size(); ++i)
    {
        Texture2D* texture = GetAlphaTexture(i);
        if (texture == nullptr)
            continue;
        texture->ResizeWithFormat(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, Texture2D::kMipmapMask);
        ClearAlphaMap(texture, i == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
    }
    RecalculateBasemap(false);
}

void SplatDatabase::SetBaseMapResolution(int resolution)
{
    m_BaseMapResolution = std::max(kMinSplatResolution, std::min(resolution, kMaxSplatResolution));
    RecalculateBasemap(false);
}

void SplatDatabase::SetMaterialRequiresMetallic(bool requires)
{
    // Only a real change marks the base map stale. GetBasemap does not look at this flag, so the
    // rebuild waits for RecalculateBasemapIfDirty or another full recalculation.
    if (requires != m_MaterialRequiresMetallic)
        m_BasemapDirty = true;
    m_MaterialRequiresMetallic = requires;
}

void SplatDatabase::SetMaterialRequiresSmoothness(bool requires)
{
    if (requires != m_MaterialRequiresSmoothness)
        m_BasemapDirty = true;
    m_MaterialRequiresSmoothness = requires;
}

bool SplatDatabase::PrepareRuntimeTexture(Texture2D*& texture, int side)
{
    if (texture == nullptr)
    {
        texture = static_cast<Texture2D*>(Texture2D::PRODUCE(kMemBaseObject, kCreateObjectFromNonMainThread));
        if (texture == nullptr)
        {
            LogSplatError("Unable to create base map", OwnerID());
            return false;
        }
        texture->Reset();
        if (!texture->InitTexture(side, side, kTexFormatRGBA32, Texture2D::kMipmapMask, 1))
        {
            LogSplatError("Unable to create base map", OwnerID());
            return false;
        }
        return true;
    }
    // An existing texture is reused and only resized if its size, format or mip chain does not
    // match. The side test is there because a 1 by 1 texture has a single mip level and would
    // otherwise be resized every time.
    if (texture->GetDataWidth() != side || texture->GetDataHeight() != side ||
        texture->GetTextureFormat() != kTexFormatRGBA32 || (side > 1 && texture->CountDataMipmaps() <= 1))
    {
        if (!texture->ResizeWithFormat(side, side, kTexFormatRGBA32, Texture2D::kMipmapMask))
        {
            LogSplatError("Unable to create base map", OwnerID());
            return false;
        }
    }
    return true;
}

void SplatDatabase::RecalculateBasemapIfDirty()
{
    if (m_BasemapDirty)
        RecalculateBasemap(false);
}

void SplatDatabase::RecalculateBasemap(bool onLoadingThread)
{
    // The loading thread cannot load missing textures, so it gives up before creating anything.
    // AwakeFromLoad then finds no threaded base map and does the bake on the main thread.
    if (onLoadingThread && !CheckResourcesAvailable())
        return;
    const int R = m_BaseMapResolution;
    if (R < 1 || !PrepareRuntimeTexture(m_BaseMap, R))
        return;
    // The second map is at most a quarter of the base map's side: a 1024 base map with 512
    // alphamaps gives 256.
    const int M = std::max(1, std::min(m_AlphamapResolution, R / 4));
    if (!PrepareRuntimeTexture(m_SpecularMetallicMap, M))
        return;

    const Vector3f S = m_TerrainData != nullptr ? m_TerrainData->GetHeightmap().GetSize() : Vector3f(1, 1, 1);
    const int layers = (int)m_Splats.size();
    std::vector<SplatSampler> samplers(layers);
    bool anySRGB = false;
    for (int l = 0; l < layers; ++l)
    {
        const SplatPrototype& prototype = m_Splats[l];
        SplatSampler& sampler = samplers[l];
        Texture2D* texture = LookUpSplatTexture(prototype.texture.GetInstanceID(), !onLoadingThread);
        if (texture == nullptr)
        {
            LogSplatError(Format("TerrainData is missing splat texture %d.", l), OwnerID());
            // One white texel stands in for the missing texture, so the layer still takes part in
            // the blend by its weight.
            sampler.texels.push_back(ColorRGBA32(255, 255, 255, 255));
            continue;
        }
        if (texture->GetStoredColorSpace() == kTexColorSpaceSRGB)
            anySRGB = true;
        const int W = texture->GetDataWidth();
        const int H = texture->GetDataHeight();
        const float tx = S.x / prototype.tileSize.x;
        const float tz = S.z / prototype.tileSize.y;
        // The number of base map texels that one tile covers on each axis, at least 1 so that the
        // division below is defined.
        const int a = std::max(1, SplatFixed((double)((float)R / tx)));
        const int b = std::max(1, SplatFixed((double)((float)R / tz)));
        const long long quotient = ((long long)W * H) / ((long long)a * b);
        // Picks the mip whose size is near a tile's size in the base map. With R 1024, a 1000 unit
        // terrain and 10 unit tiles, a and b are 10; a 512 texture gives 262144 / 100 = 2621, half
        // its log2 is about 5.7, and mip 5 is 16 texels wide.
        int mip = quotient >= 1 ? (int)(0.5f * std::log2((float)quotient)) : 0;
        mip = std::max(0, std::min(mip, texture->CountDataMipmaps() - 1));
        const TextureFormat format = texture->GetTextureFormat();
        const int minimum = std::max(1, GetMinimumTextureMipSizeForFormat(format));
        const int w = std::max(W >> mip, minimum);
        const int h = std::max(H >> mip, minimum);
        sampler.width = w;
        sampler.texels.resize_initialized((size_t)w * h, ColorRGBA32(0, 0, 0, 0));
        if (!texture->GetPixels32(mip, sampler.texels.data(), w * h))
        {
            std::fill(sampler.texels.begin(), sampler.texels.end(), ColorRGBA32(0, 0, 0, 0));
            LogSplatError("Failed to get pixels of splat texture", OwnerID());
        }
        if (m_MaterialRequiresSmoothness && !HasAlphaTextureFormat(format))
        {
            // A texture without alpha has no smoothness of its own, so the layer's value fills
            // that channel; 0.5 is truncated to 127.
            const uint8_t alpha = (uint8_t)SplatFixed(prototype.smoothness * 255.0f);
            for (ColorRGBA32& texel : sampler.texels)
                texel.a = alpha;
        }
        // Keeps the walker inside the tile: a width of 256 gives 0x00FFFFFF, so stepping past
        // texel 255 returns to texel 0.
        sampler.maskX = ((uint32_t)w << 16) - 1;
        sampler.maskY = ((uint32_t)h << 16) - 1;
        // Texels moved per base map texel, in 16.16. With 100 tiles, a 16 texel mip and R 1024
        // this is 1.5625 texels, stored as 102400.
        sampler.stepX = (uint32_t)SplatFixed((double)(tx * (float)w / (float)R * 65536.0f));
        sampler.stepY = (uint32_t)SplatFixed((double)(tz * (float)h / (float)R * 65536.0f));
        sampler.startX = (uint32_t)SplatFixed((double)(prototype.tileOffset.x / S.x * tx * (float)w * 65536.0f));
        // Half a step is added so that sampling starts at the centre of the first base map texel.
        // Columns get the same offset at the start of each row.
        sampler.positionY =
            (sampler.stepY / 2 + (uint32_t)SplatFixed((double)(prototype.tileOffset.y / S.z * tz * (float)h * 65536.0f))) &
            sampler.maskY;
    }

    // Squaring and taking roots per channel is only done when the active space is linear and some
    // layer texture is sRGB; otherwise the cheaper packed integer blend is used.
    const bool floatBlend = anySRGB && GetActiveColorSpace() == kLinearColorSpace;
    m_BaseMap->SetStoredColorSpaceNoDirtyNoApply(anySRGB ? kTexColorSpaceSRGB : kTexColorSpaceLinear);

    dynamic_array<uint8_t> weights(kMemTempAlloc);
    GetAlphamaps(weights, !onLoadingThread);
    // Must be read after GetAlphamaps, which may have replaced the resolution with the first
    // texture's width.
    const int A = std::max(1, m_AlphamapResolution);

    m_BaseMap->UnshareTextureData();
    ImageReference image;
    if (!m_BaseMap->GetWriteImageReference(&image, 0, 0))
    {
        LogSplatError("Unable to create base map", OwnerID());
        return;
    }
    // Alphamap texels per base map texel in 16.16. With A 512 and R 1024 it is 32768, so each
    // weight serves two neighbouring texels. The clamps below keep the index within the last row
    // and column.
    const uint32_t alphaStep = (uint32_t)(((long long)A << 16) / R);
    for (int v = 0; v < R; ++v)
    {
        uint8_t* row = image.GetRowPtr(v);
        for (SplatSampler& sampler : samplers)
        {
            sampler.positionX = (sampler.stepX / 2 + sampler.startX) & sampler.maskX;
            sampler.rowOffset = (sampler.positionY >> 16) * (uint32_t)sampler.width;
        }
        const size_t alphaRow = std::min<size_t>(((size_t)v * alphaStep) >> 16, (size_t)A - 1);
        for (int u = 0; u < R; ++u)
        {
            const size_t alphaColumn = std::min<size_t>(((size_t)u * alphaStep) >> 16, (size_t)A - 1);
            const size_t weightBase = (alphaRow * A + alphaColumn) * layers;
            // With no layers the loop below adds nothing, so the base map comes out solid white
            // instead of black.
            uint32_t packed = layers == 0 ? 0xFFFFFFFFu : 0;
            float sums[4] = { 0, 0, 0, 0 };
            for (int l = 0; l < layers; ++l)
            {
                SplatSampler& sampler = samplers[l];
                // The bound check gives weight 0 if the array is smaller than A * A * layers, as
                // it is when the stored resolution is 0.
                const uint32_t q = weightBase + l < weights.size() ? weights[weightBase + l] : 0;
                const size_t index = std::min<size_t>((sampler.positionX >> 16) + sampler.rowOffset, sampler.texels.size() - 1);
                const ColorRGBA32& t = sampler.texels[index];
                sampler.positionX = (sampler.positionX + sampler.stepX) & sampler.maskX;
                if (floatBlend)
                {
                    const float weight = (float)q / 255.0f;
                    const uint8_t channels[4] = { t.r, t.g, t.b, t.a };
                    for (int c = 0; c < 4; ++c)
                    {
                        const float value = (float)channels[c] / 255.0f;
                        // Squaring approximates the step from sRGB to linear, and the square root
                        // below undoes it. White and black at weight 128 each give a sum of about
                        // 0.502, which is stored as 180 rather than 128.
                        sums[c] += weight * value * value;
                    }
                }
                else
                {
                    packed += SplatByteBlend(PackSplatColor(t), q);
                }
            }
            uint8_t* texel = row + (size_t)u * 4;
            if (floatBlend && layers > 0)
            {
                for (int c = 0; c < 4; ++c)
                    texel[c] = (uint8_t)((int)(std::sqrt(sums[c]) * 255.0f) & 0xFF);
            }
            else
            {
                texel[0] = (uint8_t)(packed & 0xFF);
                texel[1] = (uint8_t)((packed >> 8) & 0xFF);
                texel[2] = (uint8_t)((packed >> 16) & 0xFF);
                texel[3] = (uint8_t)((packed >> 24) & 0xFF);
            }
        }
        for (SplatSampler& sampler : samplers)
            sampler.positionY = (sampler.positionY + sampler.stepY) & sampler.maskY;
    }

    // Uses the same weights, so both maps agree on the layer mix. It must run before the mip
    // rebuild, since only level 0 is written by hand.
    BuildSpecularMetallicMap(weights);
    m_BaseMap->RebuildMipMap();
    m_SpecularMetallicMap->RebuildMipMap();
    // On the loading thread the textures are left without instance IDs, which is how AwakeFromLoad
    // recognises that the bake is done and only the upload remains.
    if (!onLoadingThread)
        UploadBasemap();
    m_ColorSpace = GetActiveColorSpace();
    m_BasemapDirty = false;
}

void SplatDatabase::BuildSpecularMetallicMap(const dynamic_array<uint8_t>& weights)
{
    const int layers = (int)m_Splats.size();
    std::vector<uint32_t> colours(layers);
    for (int l = 0; l < layers; ++l)
    {
        const Vector4f& value = m_Splats[l].specularMetallic;
        ColorRGBA32 colour;
        if (m_MaterialRequiresMetallic)
        {
            // In metallic mode the w component is repeated in red, green and blue; otherwise x, y
            // and z are used as the specular colour. Alpha is 255 before weighting in both cases.
            const uint8_t m = (uint8_t)SplatChannelToByte(value.w);
            colour = ColorRGBA32(m, m, m, 255);
        }
        else
        {
            colour = ColorRGBA32((uint8_t)SplatChannelToByte(value.x), (uint8_t)SplatChannelToByte(value.y),
                                 (uint8_t)SplatChannelToByte(value.z), 255);
        }
        colours[l] = PackSplatColor(colour);
    }
    m_SpecularMetallicMap->UnshareTextureData();
    ImageReference image;
    if (!m_SpecularMetallicMap->GetWriteImageReference(&image, 0, 0))
        return;
    // The size comes from the image itself, so the sampling step matches the texture even if the
    // alphamap resolution changed after it was prepared.
    const int M = image.GetWidth();
    const int A = std::max(1, m_AlphamapResolution);
    const uint32_t alphaStep = M > 0 ? (uint32_t)(((long long)A << 16) / M) : 0;
    for (int v = 0; v < image.GetHeight(); ++v)
    {
        uint8_t* row = image.GetRowPtr(v);
        const size_t alphaRow = std::min<size_t>(((size_t)v * alphaStep) >> 16, (size_t)A - 1);
        for (int u = 0; u < M; ++u)
        {
            const size_t alphaColumn = std::min<size_t>(((size_t)u * alphaStep) >> 16, (size_t)A - 1);
            const size_t weightBase = (alphaRow * A + alphaColumn) * layers;
            uint32_t packed = 0;
            for (int l = 0; l < layers; ++l)
            {
                const uint32_t q = weightBase + l < weights.size() ? weights[weightBase + l] : 0;
                packed += SplatByteBlend(colours[l], q);
            }
            for (int c = 0; c < 4; ++c)
                row[(size_t)u * 4 + c] = (uint8_t)((packed >> (8 * c)) & 0xFF);
        }
    }
}

Texture2D* SplatDatabase::GetBasemap()
{
    // The blend depends on the active colour space, so a switch since the last bake forces a new
    // one here. Null is returned until the texture has an instance ID.
    if (m_ColorSpace != (int)GetActiveColorSpace())
        RecalculateBasemap(false);
    return m_BaseMap != nullptr && m_BaseMap->GetInstanceID() != 0 ? m_BaseMap : nullptr;
}

Texture2D* SplatDatabase::GetSpecularMetallicMap()
{
    return m_SpecularMetallicMap != nullptr && m_SpecularMetallicMap->GetInstanceID() != 0 ? m_SpecularMetallicMap
                                                                                            : nullptr;
}

void SplatDatabase::UploadBasemap()
{
    if (m_BaseMap == nullptr || m_SpecularMetallicMap == nullptr)
        return;
    // The first upload gives both textures their IDs, hide flags and clamping; later uploads skip
    // this and only repeat the awake calls below.
    if (m_BaseMap->GetInstanceID() == 0)
    {
        for (Texture2D* texture : { m_BaseMap, m_SpecularMetallicMap })
        {
            if (texture->GetInstanceID() == 0)
                Object::AllocateAndAssignInstanceID(texture);
            texture->SetHideFlags(kRuntimeTextureHideFlags);
            texture->SetWrapMode(kClampWrapMode);
        }
    }
    m_BaseMap->AwakeFromLoad(kDefaultAwakeFromLoad);
    m_SpecularMetallicMap->AwakeFromLoad(kDefaultAwakeFromLoad);
}

bool SplatDatabase::CheckResourcesAvailable()
{
    // A layer with no texture set also fails here, so such a terrain is baked on the main thread,
    // where a white texel takes its place.
    for (const SplatPrototype& prototype : m_Splats)
        if (LookUpSplatTexture(prototype.texture.GetInstanceID(), false) == nullptr)
            return false;
    return CheckAlphamaps(false);
}

bool SplatDatabase::CheckAlphamaps(bool mainThread)
{
    for (int i = 0; i < (int)m_AlphaTextures.size(); ++i)
        if (LookUpAlphamap(i, mainThread) == nullptr)
            return false;
    return true;
}

bool SplatDatabase::DidCreateOnLoadingThread() const
{
    return m_BaseMap != nullptr && m_BaseMap->GetInstanceID() == 0;
}

// Replaces alphamaps that are absent or cannot be loaded, with layer 0 at full weight in the first
// and zero in the others. Surplus entries are left as they are.
void SplatDatabase::CheckConsistency()
{
    const size_t needed = (m_Splats.size() + 3) / 4;
    // A list shorter than the layers need is extended first.
    if (m_AlphaTextures.size() < needed)
        m_AlphaTextures.resize(needed);
    for (size_t i = 0; i < needed; ++i)
    {
        if (LookUpAlphamap((int)i, true) != nullptr)
            continue;
        m_AlphaTextures[i] = PPtr<Texture2D>(AllocateAlphamap(i == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0)));
        m_BasemapDirty = true;
    }
}

bool SplatDatabase::RepairStoredSizes()
{
    const char* name = m_TerrainData != nullptr ? m_TerrainData->GetName() : "";
    bool repaired = false;
    // Values outside the range fall back to the default rather than being clamped as in the
    // setters: a stored 4096 becomes 512, not 2048.
    for (int* resolution : {&m_AlphamapResolution, &m_BaseMapResolution})
    {
        if (*resolution >= kMinSplatResolution && *resolution <= kMaxSplatResolution)
            continue;
        LogSplatError(Format("The terrain asset '%s' stores a%s resolution of %d, outside %d to %d: %d is used.", name,
                             resolution == &m_AlphamapResolution ? "n alphamap" : " base map", *resolution,
                             kMinSplatResolution, kMaxSplatResolution, kDefaultSplatResolution),
                      OwnerID());
        *resolution = kDefaultSplatResolution;
        repaired = true;
    }
    if (m_Splats.size() > (size_t)kMaxSplatLayers)
    {
        LogSplatError(Format("The terrain asset '%s' stores %u splat layers, more than the %d it can draw: the layers "
                             "past the %dnd are dropped.",
                             name, (unsigned)m_Splats.size(), kMaxSplatLayers, kMaxSplatLayers),
                      OwnerID());
        m_Splats.resize(kMaxSplatLayers);
        repaired = true;
    }
    return repaired;
}

void SplatDatabase::AwakeFromLoadThreaded()
{
    // Sizes are repaired before the bake, because they decide how large the textures and weight
    // arrays are.
    RepairStoredSizes();
    RecalculateBasemap(true);
}

void SplatDatabase::AwakeFromLoad(AwakeFromLoadMode)
{
    // Repair comes first since CheckConsistency uses the layer count and resolution to allocate
    // alphamaps. Running it again after the threaded load changes nothing that is already in
    // range.
    RepairStoredSizes();
    CheckConsistency();
    if (DidCreateOnLoadingThread())
        UploadBasemap();
    else
        RecalculateBasemap(false);
}

// Leaves both pointers null, so a second call does nothing and the getters return null until the
// next bake creates the textures again.
void SplatDatabase::MainThreadCleanup()
{
    DestroyRuntimeTexture(m_BaseMap);
    DestroyRuntimeTexture(m_SpecularMetallicMap);
}
