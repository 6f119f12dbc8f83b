/*
 * Uploads 2D, cube, 3D and sparse textures to GL under engine texture IDs. An upload looks up the
 * GL forms of its format, finds or makes the ID's record, binds it through the real device and
 * then walks the mip levels from the largest down. Compressed data that can't go to GL as it is
 * gets decoded to RGBA32 first, level by level. Sparse textures also have an entry in a map of
 * their own, which creation must fill before tiles can be uploaded.
 */
#include "Runtime/GfxDevice/opengl/TexturesGL.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/GfxDevice/opengl/TextureFormatsGL.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/TextureFormats/TextureFormat.h"

namespace
{
// Upload flag bit that defines each level anew instead of writing into storage that already
// exists.
const uint32_t kUploadRecreateStorageGL = 2;
const TextureFormat kDecodedFormatGL = kTexFormatRGBA32;

// Binds id on unit 0 the way every upload does, and unpacks tightly.
void BindForUploadGL(TextureID id)
{
    // GL's default row alignment of 4 would read a 3-pixel RGB24 row as 12 bytes, but the data
    // holds 9. A row length of 0 makes the rows as wide as the uploaded image.
    GfxTextureParam param = {0, id, 0};
    GetRealGfxDevice().SetTextures(kShaderFragment, 1, &param);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// Without the upper limit, a chain that stops before 1 x 1 would be incomplete for mipmapped
// sampling. Four levels give a maximum of 3, and a count of 0 is treated as 1 so the limit can't
// become -1.
void SetMipRangeGL(GLenum target, int mipCount)
{
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, std::max(mipCount, 1) - 1);
}

// The GL forms of a format; false for one without a table row (which is not uploaded).
struct UploadFormsGL
{
    int internalFormat = 0, pixelFormat = 0, pixelType = 0;
    bool Read(TextureFormat format, bool sRGB)
    {
        // The second test turns away the all-zero rows, for which the lookup succeeds. DXT rows
        // pass with a pixel format of -1, so uploads that need pixel transfers also check for
        // that.
        return GetUncompressedTextureFormatGL(format, sRGB, internalFormat, pixelFormat, pixelType) &&
               internalFormat != 0;
    }
};

bool IsSRGBSampledGL(TextureColorSpace colorSpace) { return colorSpace == 1 || colorSpace == 2; }

// Decodes one compressed level into at least 4 x 4 RGBA32 pixels of scratch.
void DecodeLevelGL(TextureFormat format, int width, int height, int mip, const uint8_t* source,
                   std::vector<uint32_t>& scratch)
{
    // A DXT block always covers 4 x 4 pixels, so a 2 x 1 level still needs 16 pixels of room. The
    // rows of the result are then 4 apart, and the caller has to close them up.
    const int w = std::max(width, 4), h = std::max(height, 4);
    scratch.assign(size_t(w) * size_t(h), 0u);
    DecompressNativeTextureFormatWithMipLevel(format, width, height, mip, reinterpret_cast<const unsigned*>(source), w,
                                              h, scratch.data());
}
const int kUsageModeRGBMGL = 2;
// Alpha times this is the multiplier for the colour channels: an alpha of 255 gives 1275.
const unsigned kRGBMRangeGL = 5;

// RGBM to plain colour in place, over 32-bit pixels whose alpha byte is at alphaShift
// and whose colour bytes follow it; alpha becomes opaque.
void DecodeRGBMPixelsGL(uint32_t* pixels, size_t count, unsigned alphaShift)
{
    // The shifts wrap around the 32-bit word: alpha at 24 puts the colours at 0, 8 and 16, and
    // alpha at 0 puts them at 8, 16 and 24.
    const unsigned shifts[3] = {(alphaShift + 8) % 32, (alphaShift + 16) % 32, (alphaShift + 24) % 32};
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t p = pixels[i];
        const unsigned m = ((p >> alphaShift) & 0xFFu) * kRGBMRangeGL;
        // Alpha held the multiplier and has no further use, so it starts as 255 and the decoded
        // channels are added in the other bytes.
        uint32_t decoded = 0xFFu << alphaShift;
        for (unsigned shift : shifts)
            decoded += DecodeRGBMChannel(p, m, 0xFFu << shift, (unsigned char)shift);
        pixels[i] = decoded;
    }
}

// Decodes an RGBM level of an uncompressed format through scratch; returns the pixels to upload.
const uint8_t* DecodeRGBMLevelGL(TextureFormat format, int width, int height, const uint8_t* source,
                                 std::vector<uint32_t>& scratch, std::vector<uint8_t>& converted)
{
    // The result points into scratch or converted, so it holds only until the next level reuses
    // them.
    const size_t count = size_t(width) * size_t(height);
    scratch.assign(count, 0u);
    if (format == kTexFormatRGBA32 || format == kTexFormatARGB32)
    {
        std::copy_n(source, count * 4, reinterpret_cast<uint8_t*>(scratch.data()));
        // In little-endian words the last byte of RGBA32 lies at bit 24 and the first byte of
        // ARGB32 at bit 0.
        DecodeRGBMPixelsGL(scratch.data(), count, format == kTexFormatRGBA32 ? 24 : 0);
        return reinterpret_cast<const uint8_t*>(scratch.data());
    }
    // Other formats take a detour: widen to RGBA32, decode there, then convert back to their own
    // format, so the GL forms already chosen for the upload still fit.
    ImageReference rgba(width, height, width * 4, kTexFormatRGBA32, scratch.data());
    const int rowBytes = CalculateImageSize(width, 1, format);
    rgba.BlitImage(ImageReference(width, height, rowBytes, format, const_cast<uint8_t*>(source)));
    DecodeRGBMPixelsGL(scratch.data(), count, 24);
    converted.assign(size_t(CalculateImageSize(width, height, format)), 0);
    ImageReference(width, height, rowBytes, format, converted.data()).BlitImage(rgba);
    return converted.data();
}
} // namespace

TextureGL* TextureIdMapGL_Query(TextureID id)
{
    if (!TextureIdMap::IsInitialized())
        return nullptr;
    // The map stores plain 64-bit integers; here they are pointers to heap records made by
    // TextureIdMapGL_QueryOrCreate.
    return reinterpret_cast<TextureGL*>(uintptr_t(TextureIdMap::QueryNativeTexture(id)));
}

TextureGL* TextureIdMapGL_QueryOrCreate(TextureID id, TextureDimension dimension)
{
    // An existing record keeps its own dimension; the argument counts only for a new one.
    if (TextureGL* record = TextureIdMapGL_Query(id))
        return record;
    if (!TextureIdMap::IsInitialized())
        TextureIdMap::Initialize();
    TextureGL* record = new TextureGL{0, dimension};
    glGenTextures(1, &record->name);
    TextureIdMap::UpdateTexture(id, uint64_t(uintptr_t(record)));
    return record;
}

void ActivateTextureUnitGL(DeviceStateGL& state, int unit)
{
    // The skip relies on the cached unit matching GL, so code that switches units by another route
    // must update the cache too.
    if (state.activeTextureUnit == unit)
        return;
    glActiveTexture(GL_TEXTURE0 + unit);
    state.activeTextureUnit = unit;
}

// data holds the levels back to back in the source format, largest first, whatever format they are
// uploaded in.
void UploadTexture2DGL(TextureID id, TextureDimension dimension, const uint8_t* data, int width, int height,
                       TextureFormat format, int mipCount, unsigned uploadFlags, TextureUsageMode usageMode,
                       TextureColorSpace colorSpace)
{
    if (dimension != kTexDim2D)
    {
        ErrorString("Incorrect texture dimension!");
        return;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool dxt = IsDXTTextureFormatGL(format);
    // No caps flag turns the CPU's RGBM decoding off on this device.
    const bool decodeRGBM = usageMode == kUsageModeRGBMGL;
    // DXT is decoded when its RGBM pixels must be changed, when the driver lacks S3TC, or for
    // colour space 2. DXT5 with S3TC in colour space 1 stays compressed and uses the sRGB DXT5
    // form; in colour space 2 it becomes RGBA32 with an sRGB internal format.
    const bool decode = (dxt && (decodeRGBM || !caps.hasS3TCCompression || colorSpace == 2)) ||
                        IsAlwaysDecodedTextureFormatGL(format);
    const TextureFormat uploadFormat = decode ? kDecodedFormatGL : format;
    const bool compressedUpload = IsCompressedTextureFormatGL(uploadFormat);
    UploadFormsGL forms;
    // Leaving here, before any record is made, means an unsupported format creates no GL name.
    // Past this point a compressed upload can only be DXT.
    if (!forms.Read(uploadFormat, IsSRGBSampledGL(colorSpace)))
        return;

    // Has to be read before the next call, which would make the record. A new name has no storage,
    // so its levels must be defined before sub-image calls can write to them.
    const bool existed = TextureIdMapGL_Query(id) != nullptr && TextureIdMapGL_Query(id)->name != 0;
    TextureIdMapGL_QueryOrCreate(id, kTexDim2D);
    BindForUploadGL(id);
    SetMipRangeGL(GL_TEXTURE_2D, mipCount);
    unsigned flags = uploadFlags | (existed ? 0u : kUploadRecreateStorageGL);

    std::vector<uint32_t> scratch;
    std::vector<uint8_t> converted;
    const uint8_t* source = data;
    int w = width, h = height;
    for (int level = 0; level < mipCount; ++level)
    {
        const uint8_t* pixels = source;
        if (decode)
        {
            // For a 2 x 2 level the second row lies at pixel 4 and is moved to pixel 2. Going from
            // the top down never overwrites a row that is still to be moved.
            DecodeLevelGL(format, w, h, level, source, scratch);
            // The scratch rows are at least 4 wide; GL reads w of them.
            if (w < 4)
                for (int y = 0; y < h; ++y)
                    std::copy_n(scratch.data() + size_t(y) * 4, w, scratch.data() + size_t(y) * w);
            // Runs after the rows are closed up, because it covers the first w x h pixels;
            // earlier, those would include padding and miss real pixels.
            if (decodeRGBM)
                DecodeRGBMPixelsGL(scratch.data(), size_t(w) * size_t(h), 24);
            pixels = reinterpret_cast<const uint8_t*>(scratch.data());
        }
        else if (decodeRGBM && !compressedUpload)
            pixels = DecodeRGBMLevelGL(format, w, h, source, scratch, converted);
        // The flag stays set for the rest of the chain. Updating an existing 8 x 8 DXT texture
        // writes levels 8 and 4 into their storage, then defines levels 2 and 1 anew.
        if (compressedUpload && (w < 4 || h < 4))
            flags |= kUploadRecreateStorageGL;
        const int size = CalculateImageSize(w, h, uploadFormat);
        if (compressedUpload)
        {
            if (flags & kUploadRecreateStorageGL)
                glCompressedTexImage2DARB(GL_TEXTURE_2D, level, forms.internalFormat, w, h, 0, size, pixels);
            else
                glCompressedTexSubImage2DARB(GL_TEXTURE_2D, level, 0, 0, w, h, forms.internalFormat, size, pixels);
        }
        else if (flags & kUploadRecreateStorageGL)
            glTexImage2D(GL_TEXTURE_2D, level, forms.internalFormat, w, h, 0, forms.pixelFormat, forms.pixelType, pixels);
        else
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, forms.pixelFormat, forms.pixelType, pixels);
        // Advances by the source format's size, not the uploaded one: an 8 x 8 DXT1 level takes 32
        // bytes of data, though its decoded form has 256.
        source += CalculateImageSize(w, h, format);
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
}

void UploadTextureSubData2DGL(TextureID id, const uint8_t* data, int mip, int x, int y, int width, int height,
                              TextureFormat format, TextureColorSpace)
{
    const TextureGL* record = TextureIdMapGL_Query(id);
    UploadFormsGL forms;
    // Nothing is created here: the texture must already have a GL name. The sRGB choice affects
    // only the internal format, which a sub-image call doesn't take, so false will do. The last
    // test rejects DXT rows; the data is passed on undecoded.
    if (record == nullptr || record->name == 0 || !forms.Read(format, false) || forms.pixelFormat <= 0)
        return;
    BindForUploadGL(id);
    glTexSubImage2D(GL_TEXTURE_2D, mip, x, y, width, height, forms.pixelFormat, forms.pixelType, data);
}

void UploadTextureCubeGL(TextureID id, const uint8_t* data, int faceDataSize, int size, TextureFormat format,
                         int mipCount, unsigned, TextureColorSpace colorSpace)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool dxt = IsDXTTextureFormatGL(format);
    // Same choice as for 2D textures, but without RGBM, which cube maps don't decode.
    const bool decode = (dxt && (!caps.hasS3TCCompression || colorSpace == 2)) || IsAlwaysDecodedTextureFormatGL(format);
    const TextureFormat uploadFormat = decode ? kDecodedFormatGL : format;
    UploadFormsGL forms;
    if (!forms.Read(uploadFormat, IsSRGBSampledGL(colorSpace)))
        return;
    TextureIdMapGL_QueryOrCreate(id, kTexDimCube);
    BindForUploadGL(id);
    SetMipRangeGL(GL_TEXTURE_CUBE_MAP, mipCount);

    std::vector<uint32_t> scratch;
    for (int face = 0; face < 6; ++face)
    {
        const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
        // Faces start at fixed distances of faceDataSize and follow GL's order from positive X, so
        // source is set afresh for each face instead of carrying on from the last level.
        const uint8_t* source = data + size_t(face) * size_t(faceDataSize);
        int s = size;
        for (int level = 0; level < mipCount; ++level)
        {
            const uint8_t* pixels = source;
            if (decode)
            {
                const int d = std::max(s, 4);
                scratch.assign(size_t(d) * size_t(d), 0u);
                DecompressNativeTextureFormat(format, s, s, reinterpret_cast<const unsigned*>(source), d, d,
                                              scratch.data());
                if (s < 4)
                    for (int y = 0; y < s; ++y)
                        std::copy_n(scratch.data() + size_t(y) * 4, s, scratch.data() + size_t(y) * s);
                pixels = reinterpret_cast<const uint8_t*>(scratch.data());
            }
            // DXT is the only compressed kind with GL forms, so everything else arriving here is
            // plain pixels. Each level is defined anew on every upload, as the flags are ignored.
            if (dxt && !decode)
                glCompressedTexImage2DARB(target, level, forms.internalFormat, s, s, 0,
                                          CalculateImageSize(s, s, format), pixels);
            else
                glTexImage2D(target, level, forms.internalFormat, s, s, 0, forms.pixelFormat, forms.pixelType, pixels);
            source += CalculateImageSize(s, s, format);
            s = std::max(s / 2, 1);
        }
    }
}

void UploadTexture3DGL(TextureID id, const uint8_t* data, int width, int height, int depth, TextureFormat format,
                       int mipCount, unsigned)
{
    UploadFormsGL forms;
    // Volumes have no decoding path, so DXT is rejected by its pixel format of -1, and the linear
    // internal format is always used.
    if (!GetGraphicsCaps().has3DTexture || !forms.Read(format, false) || forms.pixelFormat <= 0)
        return;
    TextureIdMapGL_QueryOrCreate(id, kTexDim3D);
    BindForUploadGL(id);
    SetMipRangeGL(GL_TEXTURE_3D, mipCount);
    const uint8_t* source = data;
    int w = width, h = height, d = depth;
    for (int level = 0; level < mipCount; ++level)
    {
        glTexImage3D(GL_TEXTURE_3D, level, forms.internalFormat, w, h, d, 0, forms.pixelFormat, forms.pixelType, source);
        // A level is d slices of one 2D image size. Depth halves along with the other sides: 8 x 8
        // x 4 is followed by 4 x 4 x 2, 2 x 2 x 1 and 1 x 1 x 1.
        source += size_t(CalculateImageSize(w, h, format)) * size_t(d);
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        d = std::max(d / 2, 1);
    }
}

namespace
{
std::unordered_map<TextureID, SparseTextureInfoGL> s_SparseTexturesGL;

void InitializeSparseTexturesGL(void*) {}
void DestroySparseTexturesGL(void*) { s_SparseTexturesGL.clear(); }
// Registered for the cleanup half, which empties the map; there is nothing to set up.
RegisterRuntimeInitializeAndCleanup s_SparseTexturesGLRegistration(&InitializeSparseTexturesGL, &DestroySparseTexturesGL);
} // namespace

// The pointer leads into the map and stays valid until the entry is erased, by deletion, by
// creating the texture again or at cleanup.
const SparseTextureInfoGL* FindSparseTextureGL(TextureID id)
{
    const auto found = s_SparseTexturesGL.find(id);
    return found != s_SparseTexturesGL.end() ? &found->second : nullptr;
}

void DeleteSparseTextureGL(TextureID id) { s_SparseTexturesGL.erase(id); }

std::pair<int, int> CreateSparseTextureGL(TextureID id, int width, int height, TextureFormat format, int mipCount,
                                          TextureColorSpace colorSpace)
{
    // Dropping the old entry first means a failed creation leaves none behind, and later tile
    // uploads for the id do nothing. The texture record itself is made even when creation then
    // fails.
    DeleteSparseTextureGL(id);
    TextureIdMapGL_QueryOrCreate(id, kTexDim2D);
    GfxTextureParam param = {0, id, 0};
    GetRealGfxDevice().SetTextures(kShaderFragment, 1, &param);
    if (format == kTexFormatAlpha8)
    {
        ErrorString("Sparse textures on OpenGL can't use Alpha8 format");
        return std::make_pair(1, 1);
    }
    UploadFormsGL forms;
    if (!forms.Read(format, IsSRGBSampledGL(colorSpace)) || forms.pixelFormat <= 0 || !GLEW_ARB_sparse_texture)
        return std::make_pair(1, 1);
    GLint tileWidth = 0, tileHeight = 0;
    glGetInternalformativ(GL_TEXTURE_2D, forms.internalFormat, GL_VIRTUAL_PAGE_SIZE_X_ARB, 1, &tileWidth);
    glGetInternalformativ(GL_TEXTURE_2D, forms.internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_ARB, 1, &tileHeight);
    // Keeps the remainders below from dividing by zero when GL reports no page size for the
    // format.
    tileWidth = std::max(tileWidth, 1);
    tileHeight = std::max(tileHeight, 1);
    // With 128-pixel tiles a width of 300 leaves 44 over and is refused, while 256 passes.
    if (width % tileWidth != 0 || height % tileHeight != 0)
    {
        ErrorString(Format("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; "
                           "trying to create texture of size %ix%i",
                           tileWidth, tileHeight, width, height));
        return std::make_pair(1, 1);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Must come before the storage call: the allocation is fixed once made, and this is what makes
    // it reserve pages without committing them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SPARSE_ARB, GL_TRUE);
    glTexStorage2D(GL_TEXTURE_2D, mipCount, forms.internalFormat, width, height);
    GLint sparseLevels = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_NUM_SPARSE_LEVELS_ARB, &sparseLevels);
    // Levels from sparseLevels on form the mip tail, which is committed as a whole, so it is done
    // once here. If GL reports 3 sparse levels for a width of 1024, the call names level 3 with a
    // width of 128.
    if (sparseLevels < mipCount)
        glTexPageCommitmentARB(GL_TEXTURE_2D, sparseLevels, 0, 0, 0, std::max(width >> sparseLevels, 1),
                               std::max(height >> sparseLevels, 1), 1, GL_TRUE);
    s_SparseTexturesGL[id] = SparseTextureInfoGL{width, height, tileWidth, tileHeight, sparseLevels,
                                                 forms.pixelFormat, forms.pixelType};
    return std::make_pair(int(tileWidth), int(tileHeight));
}

void UploadSparseTextureTileGL(TextureID id, int tileX, int tileY, int mip, const uint8_t* data)
{
    const SparseTextureInfoGL* info = FindSparseTextureGL(id);
    if (info == nullptr)
        return;
    // Tile positions count whole tiles: tile (2, 1) with 128 x 128 tiles starts at texel (256,
    // 128).
    const int x = tileX * info->tileWidth, y = tileY * info->tileHeight;
    GfxTextureParam param = {0, id, 0};
    GetRealGfxDevice().SetTextures(kShaderFragment, 1, &param);
    // A level smaller than a tile uses its own size: width 1024 at mip 4 is 64, so a 128-wide tile
    // shrinks to 64.
    const int w = std::max(std::min(info->tileWidth, info->width >> mip), 1);
    const int h = std::max(std::min(info->tileHeight, info->height >> mip), 1);
    const bool sparseLevel = mip < info->sparseLevels;
    if (data == nullptr)
    {
        // Tail levels stay committed, since their memory is shared by the whole tail and can't be
        // given up per tile.
        if (sparseLevel)
            glTexPageCommitmentARB(GL_TEXTURE_2D, mip, x, y, 0, w, h, 1, GL_FALSE);
        return;
    }
    // The commit has to precede the write, because GL discards texels written to uncommitted
    // pages.
    if (sparseLevel)
        glTexPageCommitmentARB(GL_TEXTURE_2D, mip, x, y, 0, w, h, 1, GL_TRUE);
    glTexSubImage2D(GL_TEXTURE_2D, mip, x, y, w, h, info->pixelFormat, info->pixelType, data);
}
