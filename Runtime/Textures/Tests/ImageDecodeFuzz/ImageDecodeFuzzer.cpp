// Fuzz entry of the PNG and JPEG decoders as textures load images. The first
// byte picks whether the load compresses to DXT (on a device that reports
// DXT support) and whether the texture starts with mip maps; the rest is the
// file, loaded with LoadMemoryBufferIntoTexture under a limit of 16 megapixels
// (a caller sets its own; the textures of a game's scripts get 256). Run the
// libFuzzer build with -malloc_limit_mb=512: a header that its data cannot
// fill, or that describes more pixels than the limit, is refused before any
// pixel storage is allocated, and the largest image that passes needs well
// under 512 MB to decode (its pixels, a compression scratch copy and, for a
// progressive JPEG, the library's coefficients).
// Properties: no crash, hang or read past the input; every load ends with a
// texture (the decoded image or the 8x8 error image).

#include <cstdint>
#include <cstdlib>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Textures/LoadImageIntoTexture.h"
#include "Runtime/Textures/Tests/ImageCodecFixtures.h"
#include "Runtime/Textures/Texture2D.h"

// The texture classes: Texture, Texture2D, ComputeShader, RenderTexture, Cubemap,
// Texture3D, SparseTexture.
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterTextureClasses, 27, 28, 72, 84, 89, 117, 171)

namespace
{
void Start()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterObjectModelClasses();
    RegisterTextureClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    static RecordingGfxDevice device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    gGraphicsCaps.hasS3TCCompression = true;
    gGraphicsCaps.npotSupport = 2;
    gGraphicsCaps.maxTextureSize = 16384;
    if (Texture::s_TextureIDMap == nullptr)
        Texture::InitializeClass();
}

void Load(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(28, 0, kMemBaseObject, kCreateObjectDefault));
    if ((data[0] & 2) != 0)
        texture->InitTexture(4, 4, kTexFormatARGB32, Texture2D::kMipmapMask);
    const LoadImageCompression compression = (data[0] & 1) != 0 ? kLoadImageCompress : kLoadImageNoCompression;
    const uint64_t kMaxPixels = 4096 * 4096;
    if (!LoadMemoryBufferIntoTexture(*texture, data + 1, size - 1, compression, false, kMaxPixels))
        abort();
    if (texture->GetDataWidth() <= 0 || texture->GetRawImageData() == nullptr)
        abort();
    texture->MainThreadCleanup();
    LockObjectCreation();
    delete_object_internal(texture);
    UnlockObjectCreation();
}

void WriteFile(const char* folder, const char* name, uint8_t selector, const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> bytes(1, selector);
    bytes.insert(bytes.end(), file.begin(), file.end());
    FuzzEntrySupport::WriteSeed(folder, name, bytes.data(), bytes.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (Start(), true);
    (void)started;
    Load(data, size);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    using namespace codecfixtures;
    WriteFile(folder, "rgb.png", 0, WriteRgbPng(8, 6, Gradient(8, 6)));
    WriteFile(folder, "rgb-compressed-mips.png", 3, WriteRgbPng(8, 6, Gradient(8, 6)));
    PngLayout grey;
    grey.width = 5, grey.height = 3, grey.colorType = PNG_COLOR_TYPE_GRAY, grey.bitDepth = 4;
    grey.pixels = {0x01, 0x23, 0x40, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xE0};
    WriteFile(folder, "grey4.png", 0, WritePng(grey));
    PngLayout palette;
    palette.width = 3, palette.height = 2, palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    palette.trns = {0, 128};
    palette.pixels = {0, 1, 2, 2, 1, 0};
    WriteFile(folder, "palette-trns.png", 0, WritePng(palette));
    PngLayout interlaced;
    interlaced.width = 9, interlaced.height = 9, interlaced.interlace = true;
    interlaced.pixels = Gradient(9, 9);
    WriteFile(folder, "interlaced.png", 2, WritePng(interlaced));
    PngLayout rgba16;
    rgba16.width = 2, rgba16.height = 2, rgba16.colorType = PNG_COLOR_TYPE_RGB_ALPHA, rgba16.bitDepth = 16;
    rgba16.pixels.assign(2 * 2 * 8, 0x80);
    WriteFile(folder, "rgba16.png", 1, WritePng(rgba16));
    WriteFile(folder, "gradient.jpg", 0, WriteJpeg(16, 12, Gradient(16, 12)));
    WriteFile(folder, "gradient-compressed.jpg", 3, WriteJpeg(13, 7, Gradient(13, 7)));
    WriteFile(folder, "unknown.bin", 0, std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'});
    // Headers of 16384 x 16384 images over a few bytes: refused before the pixels are made.
    const std::vector<uint8_t> flat(8 * 8 * 3, 128);
    WriteFile(folder, "huge-header.png", 0, WritePngHeader(16384, 16384));
    WriteFile(folder, "huge-header.jpg", 0, WithJpegFrameSize(WriteJpeg(8, 8, flat), 16384, 16384));
    WriteFile(folder, "arithmetic.jpg", 0, WriteJpeg(8, 8, flat, 95, true));
    WriteFile(folder, "huge-arithmetic.jpg", 0, WithJpegFrameSize(WriteJpeg(8, 8, flat, 95, true), 16384, 16384));
    // Within the loader's 256 megapixels but not within the arithmetic data bound.
    WriteFile(folder, "arithmetic-16000.jpg", 0, WithJpegFrameSize(WriteJpeg(8, 8, flat, 95, true), 16000, 16000));
}
