/*
 * Implements the native side of the managed texture classes: flat, cube, volume, sparse and render
 * textures. Each function turns the script wrapper into its engine object, converts integers to
 * engine enums and arrays to views, and forwards the call. Creation connects a wrapper only after
 * initialization has succeeded. Pixel calls on flat textures and cubemaps go through a readable
 * check, and requested array sizes are computed in 64 bits before anything is allocated. The
 * generated name and function tables at the end are what the registration hands to the runtime, so
 * a function is reachable from scripts only through its table entry.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Shaders/ScriptingStringToProperty.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/LoadImageIntoTexture.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTargetsFromScript.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/TextureFormats/SharedTextureData.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/TextureFormats/TextureFormat.h"

namespace
{
// Arrays scripts ask for are sized in 64 bits; a managed array holds fewer
// than 2^31 elements.
const int64_t kMaxScriptArrayElements = (int64_t)1 << 31;

// The managed classes that result arrays use as their element types: colours and rectangles.
CoreScriptingClasses& Classes()
{
    return GetCoreScriptingClasses();
}

/// Raises the not-readable exception unless scripts may touch the pixels.
Texture2D& Readable(MonoObject* self)
{
    // Cubemap calls come through here as well, so the lookup is made for the base class Texture2D.
    // Callers use the returned reference at once and rely on the raise not returning.
    Texture2D& texture = Self<Texture2D>(self);
    if (!texture.IsReadable())
        Scripting::RaiseMonoException("Texture '%s' is not readable, the texture memory can not be accessed from "
                                      "scripts. You can make the texture readable in the Texture Import Settings.",
                                      texture.GetName());
    return texture;
}

/// A result array of count elements; a count outside what an array holds
/// raises the argument exception instead of wrapping.
template<class T>
MonoArray* NewPixelArray(MonoClass* klass, int64_t count, T*& elements)
{
    // Width times height from a script can be negative or huge. 65536 x 65536 is 2^32, which the
    // cast below would turn into an array of length 0 that the engine then writes past.
    if (count < 0 || count >= kMaxScriptArrayElements)
        Scripting::RaiseArgumentException("Pixel array of %lld elements is too large", (long long)count);
    // elements points into the new array's own storage, so callers let the engine write the result
    // there directly and need no copy afterwards.
    return CreateScriptingArray<T>(klass, (uint32_t)count, elements);
}

/// Logs the mip-level error of the 32-bit pixel calls; whether mip is valid.
bool CheckPixels32MipLevel(const Texture2D& texture, int mip, const char* operation)
{
    // The count is an exclusive bound: a texture with 4 levels accepts 0 to 3, and the message
    // prints the 4.
    const int count = texture.CountDataMipmaps();
    if (mip >= 0 && mip < count)
        return true;
    // A bad level is logged and the script runs on, while an unreadable texture raises. Callers
    // must return when this gives false.
    ErrorString(Format("%s failed: invalid miplevel, must be between 0 and %d", operation, count));
    return false;
}

// The class ID comes from T itself, so the cast matches what is produced. The object is raw at
// this point: the creators below still have to reset, initialize and awake it.
template<class T>
T* NewTextureObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// ------------------------------------------------------------ all textures

int Texture_Get_Custom_PropMasterTextureLimit()
{
    return Texture::GetMasterTextureLimit();
}

void Texture_Set_Custom_PropMasterTextureLimit(int value)
{
    Texture::SetMasterTextureLimit(value, true);
}

int Texture_Get_Custom_PropAnisotropicFiltering()
{
    return (int)Texture::GetAnisoLimit();
}

void Texture_Set_Custom_PropAnisotropicFiltering(int value)
{
    Texture::SetAnisoLimit((Texture::AnisotropicFiltering)value);
}

void Texture_CUSTOM_SetGlobalAnisotropicFilteringLimits(int forcedMin, int globalMax)
{
    Texture::SetGlobalAnisoLimits(forcedMin, globalMax);
}

int Texture_CUSTOM_Internal_GetWidth(MonoObject* texture)
{
    return Self<Texture>(texture).GetDataWidth();
}

int Texture_CUSTOM_Internal_GetHeight(MonoObject* texture)
{
    // Width and height are read from the pixel data's dimensions; the render texture class has
    // size calls of its own further down.
    return Self<Texture>(texture).GetDataHeight();
}

int Texture_Get_Custom_PropFilterMode(MonoObject* self)
{
    return Self<Texture>(self).GetSettings().m_FilterMode;
}

void Texture_Set_Custom_PropFilterMode(MonoObject* self, int value)
{
    Self<Texture>(self).SetFilterMode(value);
}

int Texture_Get_Custom_PropAnisoLevel(MonoObject* self)
{
    return Self<Texture>(self).GetSettings().m_Aniso;
}

void Texture_Set_Custom_PropAnisoLevel(MonoObject* self, int value)
{
    Self<Texture>(self).SetAnisoLevel(value);
}

int Texture_Get_Custom_PropWrapMode(MonoObject* self)
{
    return Self<Texture>(self).GetSettings().m_WrapMode;
}

void Texture_Set_Custom_PropWrapMode(MonoObject* self, int value)
{
    Self<Texture>(self).SetWrapMode(value);
}

float Texture_Get_Custom_PropMipMapBias(MonoObject* self)
{
    return Self<Texture>(self).GetSettings().m_MipBias;
}

void Texture_Set_Custom_PropMipMapBias(MonoObject* self, float value)
{
    Self<Texture>(self).SetMipMapBias(value);
}

// The result goes out through a pointer to a plain two-float struct instead of being returned by
// value.
void Texture_CUSTOM_INTERNAL_get_texelSize(MonoObject* self, Vector2fIcall* value)
{
    Texture& texture = Self<Texture>(self);
    value->x = texture.GetTexelSizeX();
    value->y = texture.GetTexelSizeY();
}

void* Texture_CUSTOM_GetNativeTexturePtr(MonoObject* self)
{
    return Self<Texture>(self).GetNativeTexturePtr();
}

int Texture_CUSTOM_GetNativeTextureID(MonoObject* self)
{
    return (int)(intptr_t)Self<Texture>(self).GetNativeTexturePtr();
}

// ------------------------------------------------------------ plain reads

int Texture2D_Get_Custom_PropMipmapCount(MonoObject* self)
{
    // Gives the same count that the level checks of the 32-bit pixel calls use as their bound.
    return Self<Texture2D>(self).CountDataMipmaps();
}

int Texture2D_Get_Custom_PropFormat(MonoObject* self)
{
    // The store's format, else the stored one, where -1 reads as ARGB32.
    return (int)Self<Texture2D>(self).GetTextureFormat();
}

int Texture3D_Get_Custom_PropDepth(MonoObject* self)
{
    return Self<Texture3D>(self).GetDepth();
}

int Texture3D_Get_Custom_PropFormat(MonoObject* self)
{
    return (int)Self<Texture3D>(self).GetTextureFormat();
}

int SparseTexture_Get_Custom_PropTileWidth(MonoObject* self)
{
    return Self<SparseTexture>(self).GetTileWidth();
}

int SparseTexture_Get_Custom_PropTileHeight(MonoObject* self)
{
    return Self<SparseTexture>(self).GetTileHeight();
}

bool SparseTexture_Get_Custom_PropIsCreated(MonoObject* self)
{
    return Self<SparseTexture>(self).IsCreated();
}

MonoObject* Texture2D_Get_Custom_PropWhiteTexture()
{
    // Scripts receive a wrapper of the engine's builtin texture; nothing is created for the caller
    // here.
    return Wrap(builtintex::GetWhiteTexture());
}

MonoObject* Texture2D_Get_Custom_PropBlackTexture()
{
    return Wrap(builtintex::GetBlackTexture());
}

void Texture2D_CUSTOM_UpdateExternalTexture(MonoObject* self, intptr_t nativeTex)
{
    Texture2D& texture = Self<Texture2D>(self);
    // Ties the existing texture ID to another native texture. Size, format and pixel data of the
    // object are not touched here.
    GetGfxDevice().RegisterNativeTexture(texture.GetTextureID(), nativeTex, kTexDim2D);
}

// ------------------------------------------------------------ creation

void Texture2D_CUSTOM_Internal_Create(MonoObject* mono, int width, int height, int format, bool mipmap, bool linear,
                                      intptr_t nativeTex)
{
    // The steps of a creation: produce, reset, initialize, connect the wrapper, awake. The wrapper
    // is connected only after InitTexture has succeeded, so a script does not end up holding an
    // object that the failure branch has destroyed.
    Texture2D* texture = NewTextureObject<Texture2D>();
    texture->Reset();
    if (!texture->InitTexture(width, height, (TextureFormat)format, mipmap ? Texture2D::kMipmapMask : 0, 1, -1,
                              nativeTex))
    {
        // Destroying comes first because the raise does not come back; in the other order the
        // texture would stay alive with no wrapper to reach it.
        DestroySingleObject(texture);
        Scripting::RaiseMonoException("Failed to create texture because of invalid parameters.");
    }
    // The colour space is not an argument of InitTexture, so it is stored separately, before the
    // texture is awoken.
    texture->SetStoredColorSpace(linear ? kTexColorSpaceLinear : kTexColorSpaceSRGB);
    Scripting::ConnectScriptingWrapperToObject(mono, texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void Cubemap_CUSTOM_Internal_Create(MonoObject* mono, int size, int format, bool mipmap)
{
    Cubemap* texture = NewTextureObject<Cubemap>();
    texture->Reset();
    // One size serves as both width and height, and the image count of 6 gives the cube its faces,
    // where a flat texture passes 1.
    if (!texture->InitTexture(size, size, (TextureFormat)format, mipmap ? Texture2D::kMipmapMask : 0, 6, -1, 0))
    {
        // No half-made object is left behind, as for Texture2D.
        DestroySingleObject(texture);
        Scripting::RaiseMonoException("Failed to create texture because of invalid parameters.");
    }
    Scripting::ConnectScriptingWrapperToObject(mono, texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void Texture3D_CUSTOM_Internal_Create(MonoObject* mono, int width, int height, int depth, int format, bool mipmap)
{
    Texture3D* texture = NewTextureObject<Texture3D>();
    texture->Reset();
    // The depth is an argument of its own and the mip choice goes in as a bool, not as the flag
    // mask that flat textures and cubemaps take.
    if (!texture->InitTexture(width, height, depth, (TextureFormat)format, mipmap))
    {
        DestroySingleObject(texture);
        Scripting::RaiseMonoException("Failed to create texture because of invalid parameters.");
    }
    Scripting::ConnectScriptingWrapperToObject(mono, texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void SparseTexture_CUSTOM_Internal_Create(MonoObject* mono, int width, int height, int format, int mipCount,
                                          bool linear)
{
    SparseTexture* texture = NewTextureObject<SparseTexture>();
    texture->Reset();
    if (!texture->InitTexture(width, height, (TextureFormat)format, mipCount, linear))
    {
        // Unlike the other creators, this one awakes the failed texture before destroying it.
        // Scripts still see nothing but the exception.
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        DestroySingleObject(texture);
        Scripting::RaiseMonoException("Failed to create sparse texture because of invalid parameters.");
    }
    Scripting::ConnectScriptingWrapperToObject(mono, texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void RenderTexture_CUSTOM_Internal_CreateRenderTexture(MonoObject* mono)
{
    // No size arrives here and there is no failure branch: width, height, formats and dimension
    // come later through the setters below.
    RenderTexture* texture = NewTextureObject<RenderTexture>();
    texture->SetFromScriptPool(true);
    texture->Reset();
    Scripting::ConnectScriptingWrapperToObject(mono, texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// ------------------------------------------------------------ 2D pixel access

void Texture2D_CUSTOM_INTERNAL_CALL_SetPixel(MonoObject* self, int x, int y, const ColorRGBAf& color)
{
    // The first argument selects the image. A flat texture has just image 0, and the cubemap calls
    // pass their face in its place.
    Readable(self).SetPixel(0, x, y, color);
}

void Texture2D_CUSTOM_INTERNAL_CALL_GetPixel(MonoObject* self, int x, int y, ColorRGBAf* value)
{
    *value = Readable(self).GetPixel(0, x, y);
}

void Texture2D_CUSTOM_INTERNAL_CALL_GetPixelBilinear(MonoObject* self, float u, float v, ColorRGBAf* value)
{
    *value = Readable(self).GetPixelBilinear(0, u, v);
}

void Texture2D_CUSTOM_SetPixels(MonoObject* self, int x, int y, int width, int height, MonoArray* colors, int mip)
{
    // The readable test comes before the array is looked at, so an unreadable texture raises
    // whatever the array holds.
    Texture2D& texture = Readable(self);
    ScriptingArrayView<ColorRGBAf> pixels(colors);
    // The array's length goes along with the block size, so the engine can refuse an array that is
    // too short before writing a texel.
    texture.SetPixels(x, y, width, height, (int)pixels.length, pixels.data, mip, 0);
}

MonoArray* Texture2D_CUSTOM_GetPixels(MonoObject* self, int x, int y, int width, int height, int mip)
{
    Texture2D& texture = Readable(self);
    ColorRGBAf* pixels = nullptr;
    // The product is taken in 64 bits so that a too large block reaches the size check intact: a
    // request for 2^32 elements raises an exception naming that number.
    MonoArray* array = NewPixelArray(Classes().color, (int64_t)width * height, pixels);
    texture.GetPixels(x, y, width, height, mip, pixels, 0);
    return array;
}

void Texture2D_CUSTOM_SetAllPixels32(MonoObject* self, MonoArray* colors, int mip)
{
    Texture2D& texture = Readable(self);
    // A bad level ends the call before the array is viewed, with a log entry and the pixels
    // unchanged.
    if (!CheckPixels32MipLevel(texture, mip, "SetPixels32"))
        return;
    ScriptingArrayView<ColorRGBA32> pixels(colors);
    texture.SetPixels32(mip, pixels.data, (int)pixels.length);
}

void Texture2D_CUSTOM_SetBlockOfPixels32(MonoObject* self, int x, int y, int width, int height, MonoArray* colors,
                                         int mip)
{
    Texture2D& texture = Readable(self);
    if (!CheckPixels32MipLevel(texture, mip, "SetPixels32"))
        return;
    ScriptingArrayView<ColorRGBA32> pixels(colors);
    // In 32 bits, 65536 * 32768 would become -2^31 and pass as smaller than the array. In 64 bits
    // it is 2^31 and is refused, just as a 4x4 block is with 15 elements.
    const int64_t area = (int64_t)width * (int64_t)height;
    if (area >= kMaxScriptArrayElements || area > (int64_t)pixels.length)
    {
        ErrorString(Format("SetPixels32 failed: array of size %d cannot contain %dx%d area", (int)pixels.length,
                           width, height));
        return;
    }
    // This overload takes no length, so the area check above is what keeps the engine from reading
    // past the array.
    texture.SetPixels32(x, y, width, height, mip, pixels.data);
}

MonoArray* Texture2D_CUSTOM_GetPixels32(MonoObject* self, int mip)
{
    Texture2D& texture = Readable(self);
    // Scripts get null for a bad level, not an empty array.
    if (!CheckPixels32MipLevel(texture, mip, "GetPixels32"))
        return nullptr;
    // A level does not shrink below the least size its format can store. For 64x32 with a minimum
    // of 1, level 6 is 1x1, because 32 >> 6 is 0 and is raised. With a minimum of 4, level 2 of an
    // 8x8 texture counts as 4x4, so 16 elements.
    const int64_t minimum = GetMinimumTextureMipSizeForFormat(texture.GetTextureFormat());
    const int64_t width = std::max<int64_t>(texture.GetDataWidth() >> mip, minimum);
    const int64_t height = std::max<int64_t>(texture.GetDataHeight() >> mip, minimum);
    ColorRGBA32* pixels = nullptr;
    MonoArray* array = NewPixelArray(Classes().color32, width * height, pixels);
    // The cast back to int loses nothing, since NewPixelArray has already refused 2^31 elements
    // and more.
    texture.GetPixels32(mip, pixels, (int)(width * height));
    return array;
}

/// The bytes of all images and mips of the store (its allocation may run
/// past them); 0 without a store.
size_t ImageDataTotalSize(const Texture2D& texture)
{
    // Both factors are widened before they are multiplied, so the product is not cut to 32 bits.
    const SharedTextureData* store = texture.GetSharedTextureData();
    return store != nullptr ? (size_t)store->m_ImageSize * (size_t)store->m_ImageCount : 0;
}

MonoArray* Texture2D_CUSTOM_GetRawTextureData(MonoObject* self)
{
    // Takes the texture without the readable test, so raw bytes can be fetched from a texture
    // whose pixel calls raise.
    Texture2D& texture = Self<Texture2D>(self);
    const size_t size = ImageDataTotalSize(texture);
    uint8_t* bytes = nullptr;
    MonoArray* array = CreateScriptingArray<uint8_t>(GetScriptingManager().GetCommonClasses().systemByte, (uint32_t)size, bytes);
    // A texture without a store has size 0 and yields an empty array. The test keeps memcpy away
    // from a data pointer that may be null in that case.
    if (size != 0)
        std::memcpy(bytes, texture.GetRawImageData(), size);
    return array;
}

void LoadRawTextureData(Texture2D& texture, const unsigned char* data, size_t size)
{
    // Only a shortfall becomes an exception: the load failed, the texture has pixels, and they
    // need more bytes than were given. A 4x4 RGBA32 texture needs 64 bytes, so 63 raise and 64
    // load.
    if (!texture.LoadRawTextureData(data, size) && texture.HasPixelData() && ImageDataTotalSize(texture) > size)
        Scripting::RaiseMonoException("LoadRawTextureData: not enough data provided (will result in overread).");
}

void Texture2D_CUSTOM_LoadRawTextureData_ImplArray(MonoObject* self, MonoArray* data)
{
    Texture2D& texture = Readable(self);
    ScriptingArrayView<unsigned char> bytes(data);
    LoadRawTextureData(texture, bytes.data, bytes.length);
}

void Texture2D_CUSTOM_LoadRawTextureData_ImplPointer(MonoObject* self, intptr_t data, int size)
{
    Texture2D& texture = Readable(self);
    // A negative size would become an enormous size_t; as 0 it takes the path of too little data.
    // The length of the memory behind the pointer cannot be checked here, so the script has to
    // state it correctly.
    LoadRawTextureData(texture, reinterpret_cast<const unsigned char*>(data), (size_t)std::max(size, 0));
}

void Texture2D_CUSTOM_Apply(MonoObject* self, bool updateMipmaps, bool makeNoLongerReadable)
{
    // With makeNoLongerReadable set, the pixel calls that go through Readable are expected to
    // raise from then on.
    Readable(self).Apply(updateMipmaps, makeNoLongerReadable);
}

bool Texture2D_CUSTOM_Resize(MonoObject* self, int width, int height, int format, bool hasMipMap)
{
    return Self<Texture2D>(self).ResizeWithFormat(width, height, (TextureFormat)format,
                                                  hasMipMap ? Texture2D::kMipmapMask : 0);
}

bool Texture2D_CUSTOM_Internal_ResizeWH(MonoObject* self, int width, int height)
{
    // Changes the size alone: the current format and the presence of mips are passed back in
    // unchanged.
    Texture2D& texture = Readable(self);
    return texture.ResizeWithFormat(width, height, texture.GetTextureFormat(),
                                    texture.HasMipMap() ? Texture2D::kMipmapMask : 0);
}

void Texture2D_CUSTOM_INTERNAL_CALL_Compress(MonoObject* self, bool highQuality)
{
    Self<Texture2D>(self).Compress(highQuality);
}

bool Texture2D_CUSTOM_LoadImage(MonoObject* self, MonoArray* data, bool markNonReadable)
{
    Texture2D& texture = Self<Texture2D>(self);
    ScriptingArrayView<unsigned char> bytes(data);
    // The format the texture has before the load decides about compression: 10, 11 and 12 ask for
    // dithered compression, and other values pass 0.
    const int format = (int)texture.GetTextureFormat();
    const LoadImageCompression compression =
        format >= 10 && format <= 12 ? kLoadImageCompressDithered : (LoadImageCompression)0;
    return LoadMemoryBufferIntoTexture(texture, bytes.data, bytes.length, compression, markNonReadable);
}

// Copies an encoder's temporary buffer into a managed array. A failed encode becomes null, so
// scripts can tell it from a result.
MonoArray* EncodedBytes(bool encoded, const dynamic_array<unsigned char, 1>& buffer)
{
    if (!encoded)
        return nullptr;
    uint8_t* bytes = nullptr;
    MonoArray* array =
        CreateScriptingArray<uint8_t>(GetScriptingManager().GetCommonClasses().systemByte, (uint32_t)buffer.size(), bytes);
    // An empty buffer skips the copy, because its data pointer need not be valid.
    if (!buffer.empty())
        std::memcpy(bytes, buffer.data(), buffer.size());
    return array;
}

MonoArray* Texture2D_CUSTOM_EncodeToPNG(MonoObject* self)
{
    Texture2D& texture = Readable(self);
    // Temporary memory is enough: the buffer lives until the function returns, and EncodedBytes
    // has copied it by then.
    dynamic_array<unsigned char, 1> buffer(kMemTempAlloc);
    const bool encoded = texture.EncodeToPNG(buffer);
    return EncodedBytes(encoded, buffer);
}

MonoArray* Texture2D_CUSTOM_EncodeToJPG(MonoObject* self, int quality)
{
    Texture2D& texture = Readable(self);
    dynamic_array<unsigned char, 1> buffer(kMemTempAlloc);
    // The quality is brought into 0 to 100 without an error, so 101 encodes like 100 and -1 like
    // 0.
    const bool encoded = texture.EncodeToJPG(buffer, std::min(std::max(quality, 0), 100));
    return EncodedBytes(encoded, buffer);
}

void Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels(MonoObject* self, const RectT<float>& source, int destX, int destY,
                                               bool recalculateMipMaps)
{
    Texture2D& texture = Readable(self);
    // One static flag covers all textures. It is tested after the readable flag, so an unreadable
    // texture reports that first.
    if (!Texture2D::s_ScreenReadAllowed)
        Scripting::RaiseSecurityException("Reading from the screen is not allowed when you have used a downloaded "
                                          "texture without proper crossdomain.xml authorization");
    // The device knows whether its projection is currently inverted; ReadPixels needs this to get
    // the rows the right way up.
    const bool flipped = GetGfxDevice().GetInvertProjectionMatrix();
    // The casts cut the fraction off, so a source x of 1.9 reads from column 1.
    texture.ReadPixels(0, (int)source.x, (int)source.y, (int)source.width, (int)source.height, destX, destY, flipped,
                       recalculateMipMaps);
}

// ------------------------------------------------------------ cubemaps

void Cubemap_CUSTOM_INTERNAL_CALL_SetPixel(MonoObject* self, int face, int x, int y, const ColorRGBAf& color)
{
    // The face takes the place of the image index, which is how the Texture2D pixel code serves
    // cubemaps too.
    Readable(self).SetPixel(face, x, y, color);
}

void Cubemap_CUSTOM_INTERNAL_CALL_GetPixel(MonoObject* self, int face, int x, int y, ColorRGBAf* value)
{
    *value = Readable(self).GetPixel(face, x, y);
}

MonoArray* Cubemap_CUSTOM_GetPixels(MonoObject* self, int face, int mip)
{
    Texture2D& texture = Readable(self);
    // Faces are square, so one side is enough. A side of 16 at level 2 gives 4 and so 16 elements,
    // and past the last level it stays at 1. A negative level is sized as level 0, since shifting
    // by a negative count is undefined.
    const int64_t side = std::max(1, texture.GetDataWidth() >> std::max(mip, 0));
    ColorRGBAf* pixels = nullptr;
    MonoArray* array = NewPixelArray(Classes().color, side * side, pixels);
    // The level goes on as the script gave it; the limit of 0 above serves only to size the array.
    texture.GetPixels(0, 0, (int)side, (int)side, mip, pixels, face);
    return array;
}

void Cubemap_CUSTOM_SetPixels(MonoObject* self, MonoArray* colors, int face, int mip)
{
    Texture2D& texture = Readable(self);
    // The block is the whole face at this level, so the array needs side * side colours. Its
    // length is passed along, and a shorter array is logged and writes nothing.
    const int side = std::max(1, texture.GetDataWidth() >> std::max(mip, 0));
    ScriptingArrayView<ColorRGBAf> pixels(colors);
    texture.SetPixels(0, 0, side, side, (int)pixels.length, pixels.data, mip, face);
}

void Cubemap_CUSTOM_Apply(MonoObject* self, bool updateMipmaps, bool makeNoLongerReadable)
{
    Texture2D& texture = Readable(self);
    // The flags change before the upload below. Marking the texture unreloadable goes together
    // with dropping the readable flag.
    if (makeNoLongerReadable)
    {
        texture.SetIsReadable(false);
        texture.SetIsUnreloadable(true);
    }
    // Either the lower levels are rebuilt from the top one, or they are left alone, which keeps
    // what scripts wrote into them.
    if (updateMipmaps)
        texture.UpdateImageData();
    else
        texture.UpdateImageDataDontTouchMipmap();
}

void Cubemap_CUSTOM_SmoothEdges(MonoObject* self, int width)
{
    Self<Cubemap>(self).FixupEdges(width);
}

// ------------------------------------------------------------ volumes

int64_t VolumeLevelCount(const Texture3D& texture, int mip)
{
    // Each axis halves on its own and stops at 1: 4x4x2 has 32 texels at level 0 and 2 * 2 * 1 = 4
    // at level 1. The cast on the first factor makes the whole product 64-bit.
    mip = std::max(mip, 0);
    return (int64_t)std::max(1, texture.GetDataWidth() >> mip) * std::max(1, texture.GetDataHeight() >> mip) *
           std::max(1, texture.GetDepth() >> mip);
}

MonoArray* Texture3D_CUSTOM_GetPixels(MonoObject* self, int mip)
{
    // Volumes are taken with Self and not with Readable, so their pixel calls do not test the
    // readable flag.
    Texture3D& texture = Self<Texture3D>(self);
    ColorRGBAf* pixels = nullptr;
    MonoArray* array = NewPixelArray(Classes().color, VolumeLevelCount(texture, mip), pixels);
    texture.GetPixels(pixels, mip);
    return array;
}

MonoArray* Texture3D_CUSTOM_GetPixels32(MonoObject* self, int mip)
{
    Texture3D& texture = Self<Texture3D>(self);
    ColorRGBA32* pixels = nullptr;
    // The array is sized by the same count as for float colours; only the element type differs.
    MonoArray* array = NewPixelArray(Classes().color32, VolumeLevelCount(texture, mip), pixels);
    texture.GetPixels32(pixels, mip);
    return array;
}

void Texture3D_CUSTOM_SetPixels(MonoObject* self, MonoArray* colors, int mip)
{
    Texture3D& texture = Self<Texture3D>(self);
    ScriptingArrayView<ColorRGBAf> pixels(colors);
    // Unlike the cubemap call, no level size is worked out here. The array length goes to the
    // texture, which has the dimensions to compare it with.
    texture.SetPixels((int)pixels.length, pixels.data, mip);
}

void Texture3D_CUSTOM_SetPixels32(MonoObject* self, MonoArray* colors, int mip)
{
    Texture3D& texture = Self<Texture3D>(self);
    ScriptingArrayView<ColorRGBA32> pixels(colors);
    texture.SetPixels32((int)pixels.length, pixels.data, mip);
}

void Texture3D_CUSTOM_Apply(MonoObject* self, bool updateMipmaps)
{
    Self<Texture3D>(self).UpdateImageData(updateMipmaps);
}

// ------------------------------------------------------------ sparse textures

void SparseTexture_CUSTOM_UpdateTile(MonoObject* self, int tileX, int tileY, int mip, MonoArray* data)
{
    SparseTexture& texture = Self<SparseTexture>(self);
    ScriptingArrayView<ColorRGBA32> colors(data);
    // Passes the number of colours, while the raw variant below passes a number of bytes.
    texture.UploadTileColor32(tileX, tileY, mip, colors.data, colors.length);
}

void SparseTexture_CUSTOM_UpdateTileRaw(MonoObject* self, int tileX, int tileY, int mip, MonoArray* data)
{
    SparseTexture& texture = Self<SparseTexture>(self);
    ScriptingArrayView<unsigned char> bytes(data);
    texture.UploadTile(tileX, tileY, mip, bytes.data, bytes.length);
}

void SparseTexture_CUSTOM_UnloadTile(MonoObject* self, int tileX, int tileY, int mip)
{
    // An upload without data stands for unloading: null with length 0 tells the texture to drop
    // the tile.
    Self<SparseTexture>(self).UploadTile(tileX, tileY, mip, nullptr, 0);
}

// ------------------------------------------------------------ atlases

MonoArray* Texture2D_CUSTOM_PackTextures(MonoObject* self, MonoArray* textures, int padding, int maximumAtlasSize,
                                         bool makeNoLongerReadable)
{
    Texture2D& atlas = Self<Texture2D>(self);
    const uint32_t count = mono_array_length_safe(textures);
    // The slots start as null and keep the order of the script's array, so rectangle i belongs to
    // texture i even when some are skipped.
    std::vector<Texture2D*> natives(count, nullptr);
    for (uint32_t i = 0; i < count; ++i)
    {
        MonoObject* element = Scripting::GetScriptingArrayObjectElementNoRefImpl(textures, (int)i);
        // A null or destroyed element gives a null pointer here and raises nothing, so one missing
        // texture does not end the packing.
        Texture2D* texture = ReadOnlyScriptingObjectOfType<Texture2D>(element).GetPtr();
        // An unreadable texture is logged and treated like a missing one. With parts 1 and 3 of
        // four unreadable, rectangles 1 and 3 stay empty and the others are filled.
        if (texture != nullptr && !texture->IsReadable())
        {
            ErrorString("Texture atlas needs textures to have Readable flag set!");
            texture = nullptr;
        }
        natives[i] = texture;
    }
    RectT<float>* rects = nullptr;
    // The result array exists before the packing because the packer writes the rectangles straight
    // into it. If packing fails, the array is dropped and the script gets null.
    MonoArray* result = CreateScriptingArray<RectT<float> >(Classes().rect, count, rects);
    const bool packed = PackTextureAtlasSimple(&atlas, maximumAtlasSize, (int)count, natives.data(), rects, padding,
                                               true, makeNoLongerReadable);
    return packed ? result : nullptr;
}

// ------------------------------------------------------------ render textures

DepthBufferFormat DepthFormatFromBits(int bits)
{
    // Rounds up to a depth the engine has: 0 and below mean none, 1 to 16 give 16 bits, and
    // anything larger gives 24, so 32 also becomes 24.
    if (bits <= 0)
        return kDepthFormatNone;
    return bits <= 16 ? kDepthFormat16 : kDepthFormat24;
}

MonoObject* RenderTexture_CUSTOM_GetTemporary(int width, int height, int depthBuffer, int format, int readWrite,
                                              int antiAliasing)
{
    // The buffer comes from the render buffer manager's pool and is marked as requested by a
    // script. It goes back through ReleaseTemporary, not by being destroyed.
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(
        width, height, DepthFormatFromBits(depthBuffer), (RenderTextureFormat)format, kTempBufferFromScript,
        (RenderTextureReadWrite)readWrite, antiAliasing);
    return Wrap(texture);
}

void RenderTexture_CUSTOM_ReleaseTemporary(MonoObject* temp)
{
    // The wrapper is resolved without a raise, so a null or destroyed texture reaches the manager
    // as a null pointer.
    GetRenderBufferManager().ReleaseTempBuffer(ReadOnlyScriptingObjectOfType<RenderTexture>(temp).GetPtr());
}

int RenderTexture_CUSTOM_Internal_GetWidth(MonoObject* mono)
{
    return Self<RenderTexture>(mono).GetWidth();
}

int RenderTexture_CUSTOM_Internal_GetHeight(MonoObject* mono)
{
    return Self<RenderTexture>(mono).GetHeight();
}

int RenderTexture_Get_Custom_PropAntiAliasing(MonoObject* self)
{
    return Self<RenderTexture>(self).GetAntiAliasing();
}

void RenderTexture_Set_Custom_PropAntiAliasing(MonoObject* self, int value)
{
    Self<RenderTexture>(self).SetAntiAliasing(value);
}

int RenderTexture_Get_Custom_PropVolumeDepth(MonoObject* self)
{
    return Self<RenderTexture>(self).GetVolumeDepth();
}

void RenderTexture_Set_Custom_PropVolumeDepth(MonoObject* self, int value)
{
    Self<RenderTexture>(self).SetVolumeDepth(value);
}

int RenderTexture_Get_Custom_PropFormat(MonoObject* self)
{
    return (int)Self<RenderTexture>(self).GetColorFormat();
}

void RenderTexture_Set_Custom_PropFormat(MonoObject* self, int value)
{
    Self<RenderTexture>(self).SetColorFormat((RenderTextureFormat)value);
}

bool RenderTexture_Get_Custom_PropUseMipMap(MonoObject* self)
{
    return Self<RenderTexture>(self).GetMipMap();
}

void RenderTexture_Set_Custom_PropUseMipMap(MonoObject* self, bool value)
{
    Self<RenderTexture>(self).SetMipMap(value);
}

bool RenderTexture_Get_Custom_PropGenerateMips(MonoObject* self)
{
    return Self<RenderTexture>(self).GetGenerateMips();
}

void RenderTexture_Set_Custom_PropGenerateMips(MonoObject* self, bool value)
{
    Self<RenderTexture>(self).SetGenerateMips(value);
}

bool RenderTexture_Get_Custom_PropSRGB(MonoObject* self)
{
    return Self<RenderTexture>(self).GetSRGBReadWrite();
}

bool RenderTexture_Get_Custom_PropEnableRandomWrite(MonoObject* self)
{
    return Self<RenderTexture>(self).GetEnableRandomWrite();
}

void RenderTexture_Set_Custom_PropEnableRandomWrite(MonoObject* self, bool value)
{
    Self<RenderTexture>(self).SetEnableRandomWrite(value);
}

void RenderTexture_CUSTOM_Internal_SetWidth(MonoObject* mono, int width)
{
    Self<RenderTexture>(mono).SetWidth(width);
}

void RenderTexture_CUSTOM_Internal_SetHeight(MonoObject* mono, int height)
{
    Self<RenderTexture>(mono).SetHeight(height);
}

void RenderTexture_CUSTOM_Internal_SetSRGBReadWrite(MonoObject* mono, bool sRGB)
{
    Self<RenderTexture>(mono).SetSRGBReadWrite(sRGB);
}

int RenderTexture_Get_Custom_PropDepth(MonoObject* self)
{
    // Indexed by the depth format's value, so the entries must follow the enum's order. A value
    // outside the table reads as 0.
    static const int kBitsOfDepthFormat[] = {0, 16, 24};
    const int format = (int)Self<RenderTexture>(self).GetDepthFormat();
    return format >= 0 && format <= 2 ? kBitsOfDepthFormat[format] : 0;
}

void RenderTexture_Set_Custom_PropDepth(MonoObject* self, int bits)
{
    // Bits are rounded on the way in, so a script that sets 8 reads back 16.
    Self<RenderTexture>(self).SetDepthFormat(DepthFormatFromBits(bits));
}

bool RenderTexture_Get_Custom_PropIsPowerOfTwo(MonoObject* self)
{
    RenderTexture& texture = Self<RenderTexture>(self);
    const int width = texture.GetWidth();
    const int height = texture.GetHeight();
    // A power of two has a single bit set, and subtracting 1 clears it while setting those below:
    // 64 & 63 is 0, but 48 & 47 is 32. A size of 0 passes the test too.
    return (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
}

// Does nothing, because the getter works the answer out from the size; there is no stored flag to
// change.
void RenderTexture_Set_Custom_PropIsPowerOfTwo(MonoObject*, bool)
{
}

bool RenderTexture_Get_Custom_PropIsCubemap(MonoObject* self)
{
    return Self<RenderTexture>(self).GetDimension() == kTexDimCube;
}

void RenderTexture_Set_Custom_PropIsCubemap(MonoObject* self, bool value)
{
    // Cubemap and volume share one dimension value. Setting either replaces the other, and
    // clearing either gives a flat texture whatever it was before.
    Self<RenderTexture>(self).SetDimension(value ? kTexDimCube : kTexDim2D);
}

bool RenderTexture_Get_Custom_PropIsVolume(MonoObject* self)
{
    return Self<RenderTexture>(self).GetDimension() == kTexDim3D;
}

void RenderTexture_Set_Custom_PropIsVolume(MonoObject* self, bool value)
{
    Self<RenderTexture>(self).SetDimension(value ? kTexDim3D : kTexDim2D);
}

bool RenderTexture_CUSTOM_INTERNAL_CALL_Create(MonoObject* self)
{
    return Self<RenderTexture>(self).Create();
}

void RenderTexture_CUSTOM_INTERNAL_CALL_Release(MonoObject* self)
{
    Self<RenderTexture>(self).Release();
}

void RenderTexture_CUSTOM_INTERNAL_CALL_DiscardContents(MonoObject* self)
{
    Self<RenderTexture>(self).DiscardContents();
}

void RenderTexture_CUSTOM_DiscardContents(MonoObject* self, bool discardColor, bool discardDepth)
{
    Self<RenderTexture>(self).DiscardContents(discardColor, discardDepth);
}

void RenderTexture_CUSTOM_INTERNAL_CALL_MarkRestoreExpected(MonoObject* self)
{
    Self<RenderTexture>(self).MarkRestoreExpected();
}

bool RenderTexture_CUSTOM_INTERNAL_CALL_IsCreated(MonoObject* self)
{
    return Self<RenderTexture>(self).IsCreated();
}

// Serves both buffer calls. A null or destroyed texture writes zeros and raises nothing, so both
// fields are filled on every path.
void WriteRenderBuffer(MonoObject* self, ScriptingRenderBuffer* result, bool depth)
{
    RenderTexture* texture = ReadOnlyScriptingObjectOfType<RenderTexture>(self).GetPtr();
    if (texture == nullptr)
    {
        result->m_RenderTextureInstanceID = 0;
        result->m_BufferPtr = nullptr;
        return;
    }
    result->m_RenderTextureInstanceID = texture->GetInstanceID();
    // The surface handles are read only after Create, so a texture that has not been used yet
    // still hands out its buffer.
    texture->Create();
    result->m_BufferPtr = depth ? texture->GetDepthSurfaceHandle().object : texture->GetColorSurfaceHandle().object;
}

void RenderTexture_CUSTOM_GetColorBuffer(MonoObject* self, ScriptingRenderBuffer* result)
{
    WriteRenderBuffer(self, result, false);
}

void RenderTexture_CUSTOM_GetDepthBuffer(MonoObject* self, ScriptingRenderBuffer* result)
{
    WriteRenderBuffer(self, result, true);
}

void RenderTexture_CUSTOM_SetGlobalShaderProperty(MonoObject* self, MonoString* propertyName)
{
    RenderTexture& texture = Self<RenderTexture>(self);
    ICallString name(propertyName);
    // The property is set in the shared pass context, so it is visible to shaders globally and not
    // bound to one material.
    texture.SetGlobalProperty(ScriptingStringToProperty(name), *g_SharedPassContext);
}

MonoObject* RenderTexture_Get_Custom_PropActive()
{
    return Wrap(RenderTexture::GetActive(0));
}

void RenderTexture_Set_Custom_PropActive(MonoObject* texture)
{
    // Null is a valid argument and selects the back buffer, so the wrapper is resolved without a
    // raise.
    RenderTexture::SetActive(ReadOnlyScriptingObjectOfType<RenderTexture>(texture).GetPtr(), 0, (CubemapFace)-1, 0);
}

bool RenderTexture_Get_Custom_PropEnabled()
{
    // Reports a capability of the device, which is why the setter below ignores its value.
    return gGraphicsCaps.hasRenderToTexture;
}

void RenderTexture_Set_Custom_PropEnabled(bool)
{
}

void RenderTexture_CUSTOM_Internal_GetTexelOffset(MonoObject* self, Vector2fIcall* output)
{
    RenderTexture& texture = Self<RenderTexture>(self);
    // Only devices that place texel centres half a texel off need the shift: a width of 64 gives
    // 1/64 * 0.5 = 1/128. Elsewhere the output is set to zero explicitly, so the caller does not
    // read an unwritten struct.
    if (gGraphicsCaps.usesHalfTexelOffset)
    {
        output->x = texture.GetTexelSizeX() * 0.5f;
        output->y = texture.GetTexelSizeY() * 0.5f;
    }
    else
    {
        output->x = 0.0f;
        output->y = 0.0f;
    }
}

bool RenderTexture_CUSTOM_SupportsStencil(MonoObject* rt)
{
    // Resolved without a raise, so the engine function is the one that answers for null.
    return RenderTextureSupportsStencil(ReadOnlyScriptingObjectOfType<RenderTexture>(rt).GetPtr());
}
}

// The two macros are the input of the header included below, which builds the name array, the
// function array and the count from the table. They have to be defined before it and after the
// functions the table refers to.
#define ORVEL_ICALL_GROUP Texture
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/TextureBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Stops the build when the table gains or loses an entry unnoticed. A deliberate change has to
// update this number and the count in the registration test.
static_assert(kTexture_IcallCount == 112, "112 internal calls");

// Names and functions are parallel arrays, where entry i of one belongs to entry i of the other.
// This has to run before scripts make their first texture call, or the runtime cannot resolve it.
void ExportTextureBindings()
{
    RegisterInternalCallTable(s_Texture_IcallNames, s_Texture_IcallFuncs, kTexture_IcallCount);
}
