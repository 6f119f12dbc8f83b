/*
 * Creates the small textures the engine always needs (solid colors, ramps, falloff and dither
 * tables, cubes) and binds them to the device's built-in shader parameters.
 * GenerateBuiltinTextures runs its body once, on the main thread and only with a device: each
 * builder makes an object, runs a fill function over its texels and uploads it. The globals mostly
 * keep instance IDs rather than pointers, and the getters look the object up on each call, giving
 * null when there is none. ReinitBuiltinTextures writes the shader parameters from those IDs, so
 * it must come after generation, and it can be repeated without creating anything.
 */
#include "Runtime/Textures/BuiltinTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderRecords/LightAttenuation.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

namespace builtintex
{
namespace
{
// Instance IDs of the generated textures; 0 until generation.
int gWhiteTex, gBlackTex, gBlackCube, gAttenuationTex, gHaloTex, gDitherMask2DTex, gDitherMask3DTex;
int s_RandomRotationTex, s_NormalMapTex, s_RedTex, s_GrayTex, s_GrayRampTex, s_NHxRoughnessTex;

/// A xorshift-128 generator in the state that seeding with 0 gives.
struct RandomState
{
    // At least one word must be non-zero, because a xorshift generator whose state is all zero
    // yields only zeros.
    uint32_t x, y, z, w;
};
// The start state is fixed, so the numbers come in the same order on every run. The first draw has
// x = 0 and therefore t = 0, which gives 0x714ACB3F ^ 0x0E29 = 0x714AC516.
RandomState gRandomSeed = {0u, 1u, 0x6C078966u, 0x714ACB3Fu};

bool texturesGenerated = false;

const int kHideFlags = 61;

// Advances the shared state without a lock, so calls must stay on one thread; generation asserts
// that it runs on the main thread.
uint32_t NextRandom()
{
    RandomState& s = gRandomSeed;
    const uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}

/// A non-negative value in [0, 1] scaled by max and rounded; above 1 gives max.
template<class T>
T Store(float value, float max)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also
    // becomes 0 before the conversion to an integer.
    if (!(value > 0.0f))
        value = 0.0f;
    if (value > 1.0f)
        return (T)max;
    // Adding 0.5 before truncating rounds to nearest: 0.5 with max 255 gives 127.5 + 0.5 = 128,
    // and 1.0 gives 255.5, cut to 255.
    return (T)(value * max + 0.5f);
}

// The integer that stands for 1.0 in each texel type. Having no general body, it fails to link for
// a type without a specialization.
template<class T>
float FullValue();
template<>
float FullValue<uint8_t>()
{
    return 255.0f;
}
template<>
float FullValue<uint16_t>()
{
    return 65535.0f;
}

/// An in-memory engine object: instance ID, reset, awoken, hidden and named.
template<class T>
T* NewBuiltinObject(const char* name)
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    object->AwakeFromLoad((AwakeFromLoadMode)4);
    object->SetHideFlags(kHideFlags);
    object->SetName(name);
    return object;
}

void Clamp(Texture& texture)
{
    texture.GetSettings().m_WrapMode = 1;
    // Applied right after the change, so this also works on a texture that has already been built
    // and uploaded.
    texture.ApplySettings();
}

// ---------------------------------------------------------------- fills

typedef void (*Fill8)(Texture2D*, uint8_t*, int, int, int, int);
// Fill arguments are the texture, the texel to write, its x and y, then width and height. The
// pointer already addresses the texel, so x and y only matter to fills that vary by position.
typedef void (*Fill16)(Texture2D*, uint16_t*, int, int, int, int);

// Writes four bytes, so fills built on it need a format of at least four bytes per texel.
void SetBytes(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

void EmptyNormalMap(Texture2D*, uint8_t* p, int, int, int, int)
{
    // Unpacked as 2v - 1, 127 is about -0.004 and 255 is 1, so the normal points almost exactly
    // along z.
    SetBytes(p, 127, 127, 255, 127);
}
void White(Texture2D*, uint8_t* p, int, int, int, int)
{
    SetBytes(p, 255, 255, 255, 255);
}
void Black(Texture2D*, uint8_t* p, int, int, int, int)
{
    // Alpha is cleared as well, so this is transparent black.
    SetBytes(p, 0, 0, 0, 0);
}
void Red(Texture2D*, uint8_t* p, int, int, int, int)
{
    SetBytes(p, 255, 0, 0, 0);
}
void Gray(Texture2D*, uint8_t* p, int, int, int, int)
{
    SetBytes(p, 127, 127, 127, 127);
}
void Empty2D(Texture2D*, uint8_t* p, int, int, int, int)
{
    SetBytes(p, 128, 128, 128, 128);
}
void GrayscaleRamp(Texture2D*, uint8_t* p, int x, int, int, int)
{
    // Relies on a width of at most 256: column 255 gives 255, while column 256 would wrap back to
    // 0.
    const uint8_t v = (uint8_t)x;
    SetBytes(p, v, v, v, v);
}

void RandomRotation(Texture2D*, uint8_t* p, int, int, int, int)
{
    const float scale = 1.0f / 8388607.0f;
    // Keeps the low 23 bits, which a float holds exactly, and divides by their largest value,
    // 8388607. The result runs from 0 to 1 and becomes an angle from 0 to a full turn.
    const float angle = (float)(NextRandom() & 0x7FFFFF) * scale * 6.2831855f;
    const float c = cosf(angle), s = sinf(angle);
    // The four channels are cos, -sin, sin and cos, a 2x2 rotation matrix moved from [-1, 1] to
    // [0, 1]. Angle 0 stores 255, 128, 128, 255. A reader has to undo this with 2v - 1.
    p[0] = Store<uint8_t>(c * 0.5f + 0.5f, 255.0f);
    p[1] = Store<uint8_t>(0.5f - s * 0.5f, 255.0f);
    p[2] = Store<uint8_t>(s * 0.5f + 0.5f, 255.0f);
    p[3] = Store<uint8_t>(c * 0.5f + 0.5f, 255.0f);
}

void HaloTex(Texture2D*, uint8_t* p, int x, int y, int width, int height)
{
    const int hw = width / 2, hh = height / 2;
    // Half a texel is added to measure from texel centers, which makes the halo symmetric: at
    // width 64, columns 0 and 63 give -0.984 and 0.984. Width and height must be at least 2, or
    // the half size is 0.
    const float dx = ((float)(x - hw) + 0.5f) / (float)hw;
    const float dy = ((float)(y - hh) + 0.5f) / (float)hh;
    // This is the squared distance, so brightness falls as 1 - d without a square root and reaches
    // 0 at the circle touching the borders. The corners lie outside it and are set to 0.
    const float d = dx * dx + dy * dy;
    *p = d > 1.0f ? 0 : Store<uint8_t>(1.0f - d, 255.0f);
}

// Column x holds the falloff at x / width, so at width 1024 column 512 stands for 0.5 and the last
// one for 1023/1024, just short of 1.
template<class T>
void LightAttenuation(Texture2D*, T* p, int x, int, int width, int)
{
    *p = Store<T>(LightAttenuateNormalized((float)x / (float)width), FullValue<T>());
}

template<class T>
void NHxRoughness(Texture2D*, T* p, int x, int y, int width, int height)
{
    // The column is the fourth power of n, which spends most columns close to n = 1, where the
    // highlight changes fastest: at width 256, column 128 is already n = 0.84. The width must
    // exceed 1.
    const float n = powf((float)x / (float)(width - 1), 0.25f);
    // Dividing by height - 0.5 keeps r under 1: with 64 rows the last is 63 / 63.5 = 0.992.
    const float r = (float)y / ((float)height - 0.5f);
    // The logarithm's argument stays above 0.03 and reaches at most 0.998, so the result is never
    // 0 and the division is defined. It is negative, but only its square is used. The power drops
    // from about 3 million in row 0 to about 1.1 in row 63.
    const float l = 10.0f / log2f((1.0f - r) * 0.968f + 0.03f);
    const float power = l * l * 0.25f;
    // The factor (power + 2) / 2π normalizes the highlight, so sharper ones are also brighter. The
    // last divisor brings the range down for storage, and larger values are clamped to 1 below.
    float value = powf(n, power) * ((2.0f + power) / 6.2831855f) / 445.72195f;
    value = std::min(std::max(value, 0.0f), 1.0f);
    // Applies the sRGB encoding curve, which leaves more steps for dark values. The texture is
    // created as linear, so a shader reads the encoded number. At the right end of row 63, 0.00111
    // * 12.92 = 0.0144, stored as 4 in 8 bits.
    if (value <= 0.0f)
        value = 0.0f;
    else if (value <= 0.0031308f)
        value *= 12.92f;
    else if (value < 1.0f)
        value = 1.055f * powf(value, 0.41666669f) - 0.055f;
    // Fades the last column out towards row 0, where n = 1 would otherwise leave a full-strength
    // texel. With 64 rows, rows 0 to 3 are scaled by 0, 0.31, 0.63 and 0.94; row 4 has r = 0.063
    // and is untouched.
    if (x >= width - 1 && r <= 0.05f)
        value *= r / 0.05f;
    *p = Store<T>(value, FullValue<T>());
}

void BlackCube(uint8_t* p, const float*)
{
    SetBytes(p, 0, 0, 0, 0);
}
void EmptyCube(uint8_t* p, const float*)
{
    SetBytes(p, 128, 128, 128, 128);
}
void Empty3D(uint8_t* p, int, int, int, int, int, int)
{
    SetBytes(p, 128, 128, 128, 128);
}

// ---------------------------------------------------------------- generators

/// Calls fill on every texel of level 0 (row after row), the pointer stepping by stride.
template<class T, class FillFunction>
void GenerateTexture(Texture2D* texture, FillFunction fill)
{
    // Must come before the pointer is fetched: the fill writes in place and should not reach
    // pixels shared with another texture.
    texture->UnshareTextureData();
    uint8_t* data = texture->GetRawImageData();
    if (data == nullptr)
        return;
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    // For 16-bit texels the step is rounded down to an even number, so the cast pointer stays
    // aligned; two-byte Alpha16 keeps its step of 2.
    const int stride = sizeof(T) == 1 ? GetBytesFromTextureFormat(texture->GetTextureFormat())
                                      : GetBytesFromTextureFormat(texture->GetTextureFormat()) & ~1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, data += stride)
            fill(texture, (T*)data, x, y, width, height);
}

// Color space and anisotropy are set before the upload. The object is returned as a plain pointer,
// and callers here keep its ID.
template<class T, class FillFunction>
Texture2D* BuildTexture(const char* name, int width, int height, TextureFormat format, FillFunction fill,
                        TextureColorSpace colorSpace, bool mipmaps)
{
    Texture2D* texture = NewBuiltinObject<Texture2D>(name);
    texture->InitTexture(width, height, format, mipmaps ? Texture2D::kMipmapMask : 0, 1);
    texture->SetStoredColorSpaceNoDirtyNoApply(colorSpace);
    texture->GetSettings().m_Aniso = 0;
    GenerateTexture<T>(texture, fill);
    // The fill wrote level 0 only, so a texture with mipmaps takes the update that handles the
    // lower levels too.
    if (mipmaps)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

/// A lookup texture in Alpha16 when the device samples it, else Alpha8.
Texture2D* BuildLookupTexture(const char* name, int width, int height, Fill8 fill8, Fill16 fill16)
{
    // Alpha8 has just 255 steps, which can show as bands in a smooth falloff; Alpha16 has 65535.
    // Both fills should compute the same function so that devices differ in precision only.
    if (!GetGraphicsCaps().supportsTextureFormat[kTexFormatAlpha16])
        return BuildTexture<uint8_t>(name, width, height, kTexFormatAlpha8, fill8, kTexColorSpaceLinear, false);
    Texture2D* texture = NewBuiltinObject<Texture2D>(name);
    texture->InitTexture(width, height, kTexFormatAlpha16, 0, 1);
    texture->SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceLinear);
    texture->GetSettings().m_Aniso = 0;
    GenerateTexture<uint16_t>(texture, fill16);
    texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

template<class FillFunction>
Texture3D* Build3DTexture(const char* name, int width, int height, int depth, TextureFormat format,
                          FillFunction fill, TextureColorSpace colorSpace)
{
    Texture3D* texture = NewBuiltinObject<Texture3D>(name);
    texture->InitTexture(width, height, depth, format, false);
    texture->SetStoredColorSpaceNoDirtyNoApply(colorSpace);
    uint8_t* data = texture->GetImageData();
    const int bpp = GetBytesFromTextureFormat(format);
    // Texels are packed with x changing fastest, then y, then z, so the pointer just moves on by
    // one texel.
    if (data != nullptr)
        for (int z = 0; z < depth; ++z)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x, data += bpp)
                    fill(data, x, y, z, width, height, depth);
    texture->UpdateImageData(false);
    return texture;
}

template<class FillFunction>
void GenerateCubeTexture(Cubemap* cube, FillFunction fill)
{
    // For each face, the tables name the axis that x, y and the fixed coordinate go to, and their
    // signs. The fixed axis gives the face order +X, -X, +Y, -Y, +Z, -Z.
    static const int xRemap[6] = {2, 2, 0, 0, 0, 0};
    static const int yRemap[6] = {1, 1, 2, 2, 1, 1};
    static const int zRemap[6] = {0, 0, 1, 1, 2, 2};
    static const float xSign[6] = {-1, 1, 1, 1, 1, -1};
    static const float ySign[6] = {-1, -1, 1, -1, -1, -1};
    static const float zSign[6] = {1, -1, 1, -1, 1, -1};
    cube->UnshareTextureData();
    const SharedTextureData* store = cube->GetSharedTextureData();
    if (store == nullptr)
        return;
    const int width = store->m_Width, height = store->m_Height;
    const int bpp = GetBytesFromTextureFormat(store->m_Format);
    for (int face = 0; face < 6; ++face)
    {
        // Starts each face from its own offset, so anything stored after level 0 of the previous
        // face is skipped.
        uint8_t* data = cube->GetRawImageData() + (size_t)face * store->m_ImageSize;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, data += bpp)
            {
                float direction[3];
                // Maps the column from [0, width) to [-1, 1) and puts it on the face's own axis.
                // Texel (0, 0) of face 0 gets (1, 1, 1). The direction is not normalized.
                direction[xRemap[face]] = (2.0f * (float)x / (float)width - 1.0f) * xSign[face];
                direction[yRemap[face]] = (2.0f * (float)y / (float)height - 1.0f) * ySign[face];
                direction[zRemap[face]] = zSign[face];
                fill(data, direction);
            }
    }
}

template<class FillFunction>
Cubemap* BuildCube(const char* name, FillFunction fill)
{
    Cubemap* cube = NewBuiltinObject<Cubemap>(name);
    cube->InitTexture(1, 1, kTexFormatRGBA32, 0, 6);
    cube->SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceSRGB);
    GenerateCubeTexture(cube, fill);
    cube->UpdateImageDataDontTouchMipmap();
    Clamp(*cube);
    return cube;
}

template<class T>
T* FindTexture(int instanceID)
{
    // An ID of 0 means the texture was never made. An object of another type also gives null,
    // through the dynamic_cast.
    if (instanceID == 0)
        return nullptr;
    return dynamic_cast<T*>(Object::IDToPointer(instanceID));
}
} // namespace

Texture2D* BuildTexture(const char* name, int width, int height, TextureFormat format, BuildTextureFill8 fill,
                        TextureColorSpace colorSpace, bool mipmaps)
{
    // The explicit template argument selects the internal template; without it, overload
    // resolution could pick this function again and recurse.
    return BuildTexture<uint8_t>(name, width, height, format, fill, colorSpace, mipmaps);
}

void GenerateDitherTextures()
{
    DebugAssertMainThread();
    // Eight cells hold the thresholds 0 to 7 once each, and the other eight hold 9, which no level
    // below 8 exceeds.
    static const uint8_t mask[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    uint8_t levels[256];
    for (int level = 0; level < 8; ++level)
        for (int j = 0; j < 16; ++j)
        {
            const uint8_t value = level > mask[j] ? 255 : 0;
            // Level n lights exactly n cells: level 3 lights those with thresholds 0, 1 and 2. The
            // mirrored layer 15 - n is the inverse with 16 - n lit, so layer 12 has 13. Coverage
            // thus rises from 0 to 16 cells and skips 8.
            levels[16 * level + j] = value;
            levels[16 * (15 - level) + j] = (uint8_t)(255 - value);
        }

    Texture2D* mask2D = NewBuiltinObject<Texture2D>("OrvelDitherMask2D");
    // The 16 layers of 4x4 are stacked into one 4x64 column. Its 256 bytes match the 4x4x16 volume
    // byte for byte, so both copies use the same array.
    mask2D->InitTexture(4, 64, kTexFormatAlpha8, 0, 1);
    mask2D->GetSettings().m_Aniso = 0;
    mask2D->GetSettings().m_FilterMode = 0;
    mask2D->ApplySettings();
    mask2D->UnshareTextureData();
    if (mask2D->GetRawImageData() != nullptr)
        memcpy(mask2D->GetRawImageData(), levels, sizeof(levels));
    gDitherMask2DTex = mask2D->GetInstanceID();

    // Without volume textures the ID stays 0: GetDitherMaskTexture3D then returns null and its
    // shader slot is left empty.
    if (GetGraphicsCaps().has3DTexture)
    {
        Texture3D* mask3D = NewBuiltinObject<Texture3D>("OrvelDitherMask3D");
        mask3D->InitTexture(4, 4, 16, kTexFormatAlpha8, false);
        mask3D->GetSettings().m_Aniso = 0;
        mask3D->GetSettings().m_FilterMode = 0;
        mask3D->ApplySettings();
        if (mask3D->GetImageData() != nullptr)
            memcpy(mask3D->GetImageData(), levels, sizeof(levels));
        mask3D->UpdateImageData(false);
        gDitherMask3DTex = mask3D->GetInstanceID();
    }
    mask2D->UpdateImageData();
}

void GenerateBuiltinTextures()
{
    DebugAssertMainThread();
    // Textures live on the device: without one (a process that never starts graphics) none are made.
    if (texturesGenerated || !IsGfxDevice())
        return;
    // Set only after the device check, so a call made before graphics start does not use up the
    // single run.
    texturesGenerated = true;
    const bool volumes = GetGraphicsCaps().has3DTexture;

    s_NormalMapTex = BuildTexture<uint8_t>("OrvelNormalMap", 4, 4, kTexFormatRGBA32, EmptyNormalMap,
                                           kTexColorSpaceLinear, false)->GetInstanceID();
    gWhiteTex = BuildTexture<uint8_t>("OrvelWhite", 4, 4, kTexFormatRGBA32, White, kTexColorSpaceSRGB, false)
                    ->GetInstanceID();
    gBlackTex = BuildTexture<uint8_t>("OrvelBlack", 4, 4, kTexFormatRGBA32, Black, kTexColorSpaceSRGB, false)
                    ->GetInstanceID();
    s_RandomRotationTex = BuildTexture<uint8_t>("OrvelRandomRotation", 16, 16, kTexFormatRGBA32, RandomRotation,
                                                kTexColorSpaceLinear, false)->GetInstanceID();
    s_RedTex = BuildTexture<uint8_t>("OrvelRed", 4, 4, kTexFormatRGBA32, Red, kTexColorSpaceSRGB, true)
                   ->GetInstanceID();
    s_GrayTex = BuildTexture<uint8_t>("OrvelGrey", 4, 4, kTexFormatRGBA32, Gray, kTexColorSpaceSRGB, false)
                    ->GetInstanceID();
    Texture2D* ramp = BuildTexture<uint8_t>("OrvelGrayscaleRamp", 256, 2, kTexFormatRGBA32, GrayscaleRamp,
                                            kTexColorSpaceLinear, false);
    Clamp(*ramp);
    s_GrayRampTex = ramp->GetInstanceID();
    Texture2D* halo = BuildTexture<uint8_t>("OrvelHalo", 64, 64, kTexFormatAlpha8, HaloTex, kTexColorSpaceLinear,
                                            false);
    Clamp(*halo);
    gHaloTex = halo->GetInstanceID();
    Texture2D* attenuation = BuildLookupTexture("OrvelAttenuation", 1024, 1, LightAttenuation<uint8_t>,
                                                LightAttenuation<uint16_t>);
    Clamp(*attenuation);
    gAttenuationTex = attenuation->GetInstanceID();
    gBlackCube = BuildCube("OrvelBlackCube", BlackCube)->GetInstanceID();
    gDefaultTextures[kTexDim2D] = BuildTexture<uint8_t>("OrvelDefault2D", 16, 16, kTexFormatRGBA32, Empty2D,
                                                        kTexColorSpaceSRGB, false)->GetTextureID();
    if (volumes)
        gDefaultTextures[kTexDim3D] =
            Build3DTexture("OrvelDefault3D", 1, 1, 1, kTexFormatRGBA32, Empty3D, kTexColorSpaceSRGB)->GetTextureID();
    gDefaultTextures[kTexDimCube] = BuildCube("OrvelDefaultCube", EmptyCube)->GetTextureID();

    // Reads the default texture IDs, so it has to follow the assignments above.
    for (int d = 0; d < 6; ++d)
        gDefaultTexEnvs[d].SetTextureInfo(gDefaultTextures[d], (TextureDimension)d, "default TexEnvs");

    GenerateDitherTextures();

    Texture2D* nhx = BuildLookupTexture("OrvelNHxRoughness", 256, 64, NHxRoughness<uint8_t>, NHxRoughness<uint16_t>);
    Clamp(*nhx);
    s_NHxRoughnessTex = nhx->GetInstanceID();

    gDefaultTextures[kTexDimAny] = gDefaultTextures[kTexDim2D];
    // Comes last because it reads the IDs stored above; one still 0 would be bound as no texture.
    ReinitBuiltinTextures();
}

void ReinitBuiltinTextures()
{
    DebugAssertMainThread();
    if (!IsGfxDevice())
        return;
    // The position in this table is the shader parameter index, so entries must not be reordered.
    // Several slots share a texture: 3 and 4 are gray, 9 to 14 black. The attenuation and halo
    // textures are not bound here and are reached through their getters.
    const int textures[20] = {gWhiteTex,       gBlackTex,        s_RedTex,          s_GrayTex,
                              s_GrayTex,       s_GrayRampTex,    s_GrayRampTex,     s_NormalMapTex,
                              gBlackCube,      gBlackTex,        gBlackTex,         gBlackTex,
                              gBlackTex,       gBlackTex,        gBlackTex,         gDitherMask3DTex,
                              gDitherMask2DTex, s_RandomRotationTex, s_NHxRoughnessTex, gBlackCube};
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    for (int i = 0; i < 20; ++i)
    {
        const Texture* texture = FindTexture<Texture>(textures[i]);
        Lumora::TexEnv& env = values.GetWritableTexEnvParam(i);
        // Both fields are written even when the texture is missing, so a slot never keeps an ID or
        // dimension from an earlier call.
        env.textureID = texture != nullptr ? texture->GetTextureID() : 0;
        env.dimension = texture != nullptr ? texture->GetDimension() : kTexDimNone;
    }
}

// Like the other getters, returns null before generation, so callers must check.
Texture2D* GetWhiteTexture()
{
    return FindTexture<Texture2D>(gWhiteTex);
}

Texture2D* GetBlackTexture()
{
    return FindTexture<Texture2D>(gBlackTex);
}

Texture2D* GetDitherMaskTexture2D()
{
    return FindTexture<Texture2D>(gDitherMask2DTex);
}

Texture3D* GetDitherMaskTexture3D()
{
    return FindTexture<Texture3D>(gDitherMask3DTex);
}

Texture2D* GetAttenuationTexture()
{
    return FindTexture<Texture2D>(gAttenuationTex);
}

Texture2D* GetHaloTexture()
{
    return FindTexture<Texture2D>(gHaloTex);
}

Cubemap* GetBlackCube()
{
    return FindTexture<Cubemap>(gBlackCube);
}

TextureID GetBlackTextureID()
{
    Texture2D* texture = GetBlackTexture();
    // Gives 0 in place of a texture ID when there is no texture, which spares callers the null
    // check.
    return texture != nullptr ? texture->GetTextureID() : 0;
}

TextureID GetBlackCubeTextureID()
{
    Cubemap* cube = GetBlackCube();
    return cube != nullptr ? cube->GetTextureID() : 0;
}
}
