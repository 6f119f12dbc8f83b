/*
 * Checks the generated built-in textures by exact texel values, sampler settings and the device
 * parameter slots that publish them. Each test starts a child process through EXPECT_EXIT, where a
 * body function sets the capabilities with Generate, reads the textures' CPU copies and gathers
 * mismatches in a Checks object. The body has to finish with Checks::Exit, because the parent
 * judges it by the exit status alone. A second generation in one process keeps the existing
 * textures, so each capability set needs a fresh process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"
#include "Runtime/Textures/Texture3D.h"

using namespace texturetests;

// The built-in textures are made once per process, so each case generates
// them in a child process with the device capabilities it needs.

namespace
{
class BuiltinTexturesTest : public TextureObjectTest
{
};

/// Collects failed checks in a child process and exits with their count.
struct Checks
{
    // Kept as text because a gtest expectation that fails in the child is not counted by the
    // parent process.
    std::vector<std::string> failures;
    void Expect(bool ok, const std::string& what)
    {
        // A failed check is recorded and the body goes on, so one run can report several
        // mismatches.
        if (!ok)
            failures.push_back(what);
    }
    template<class A, class B>
    void Equal(A expected, B actual, const std::string& what)
    {
        // Both sides are widened to int64_t so that signed, unsigned and byte-sized values compare
        // by value without sign-conversion surprises.
        if (!((int64_t)expected == (int64_t)actual))
            failures.push_back(what + ": expected " + std::to_string(expected) + ", got " + std::to_string(actual));
    }
    [[noreturn]] void Exit()
    {
        for (const std::string& failure : failures)
            fprintf(stderr, "FAILED CHECK: %s\n", failure.c_str());
        // The status is 0 or 1 however many checks failed; the details are the lines written to
        // stderr above.
        exit(failures.empty() ? 0 : 1);
    }
};

/// The texture published as built-in texture property slot.
Texture2D* Published(GfxDevice& device, int slot)
{
    // Gives null when the slot's ID finds no texture or finds one that is not a Texture2D, such as
    // the volume mask in slot 15.
    return dynamic_cast<Texture2D*>(
        Texture::FindTextureByID(device.GetBuiltinParamValues().GetTexEnvParam(slot).textureID));
}

uint16_t Texel16(Texture2D* texture, int x, int y)
{
    uint16_t v;
    // The image is a byte array, so the texel is copied out rather than read through a cast
    // pointer. In a texture 256 texels wide, texel (255, 1) starts at byte (256 + 255) * 2 = 1022.
    memcpy(&v, texture->GetRawImageData() + (y * texture->GetDataWidth() + x) * 2, 2);
    return v;
}

uint8_t Texel8(Texture2D* texture, int x, int y)
{
    return texture->GetRawImageData()[y * texture->GetDataWidth() + x];
}

void Generate(bool alpha16, bool volumes)
{
    // The capabilities have to be set before generation, which picks the attenuation format and
    // decides on the 3D dither mask from them.
    gGraphicsCaps.supportsTextureFormat[kTexFormatAlpha16] = alpha16;
    gGraphicsCaps.has3DTexture = volumes;
    builtintex::GenerateBuiltinTextures();
}
} // namespace

namespace
{
[[noreturn]] void SixteenBitBody(TextureRecordingDevice& device)
{
    Checks checks;
    Generate(true, true);
    Texture2D* attenuation = builtintex::GetAttenuationTexture();
    checks.Expect(attenuation != nullptr && attenuation->GetTextureFormat() == kTexFormatAlpha16,
                  "Alpha16 attenuation");
    checks.Equal(65535, Texel16(attenuation, 0, 0), "attenuation 0");
    // The first samples fit 65535 / (1 + 25 * x / 1024): x = 2 gives 62484 and x = 512 gives 65535
    // / 13.5 = 4854. At 700 the expected value is already below that curve, which would give 3623,
    // and it sinks to almost nothing at the end.
    checks.Equal(62484, Texel16(attenuation, 2, 0), "attenuation 2");
    checks.Equal(4854, Texel16(attenuation, 512, 0), "attenuation 512");
    checks.Equal(3184, Texel16(attenuation, 700, 0), "attenuation 700");
    checks.Equal(14, Texel16(attenuation, 1022, 0), "attenuation 1022");
    checks.Equal(1, attenuation->GetSettings().m_WrapMode, "attenuation clamp");

    Texture2D* nhx = Published(device, 18);
    checks.Expect(nhx != nullptr, "NHxRoughness exists");
    for (int i = 0; i < 256; ++i)
        checks.Equal(0, Texel16(nhx, i, 0), "row 0");
    for (int i = 0; i < 64; ++i)
        checks.Equal(0, Texel16(nhx, 0, i), "column 0");
    // The last column grows by 20641 a row until it saturates: row 4 would be 82564 and is held at
    // 65535.
    checks.Equal(20641, Texel16(nhx, 255, 1), "last column row 1");
    checks.Equal(41282, Texel16(nhx, 255, 2), "last column row 2");
    checks.Equal(61923, Texel16(nhx, 255, 3), "last column row 3");
    checks.Equal(65535, Texel16(nhx, 255, 4), "last column row 4");

    Texture2D* halo = builtintex::GetHaloTexture();
    checks.Equal(0, Texel8(halo, 0, 0), "halo corner");
    checks.Equal(0, Texel8(halo, 63, 63), "halo corner");
    for (int y = 31; y <= 32; ++y)
        for (int x = 31; x <= 32; ++x)
            checks.Equal(255, Texel8(halo, x, y), "halo centre");
    // The halo values fit 255 * (1 - d * d / 1024), with d measured from the centre at 31.5, 31.5.
    // Here d * d is 2 * 15.5 * 15.5 = 480.5, which gives 135; in the corners the result is
    // negative and becomes 0.
    checks.Equal(135, Texel8(halo, 16, 16), "halo 16,16");
    checks.Equal(187, Texel8(halo, 48, 32), "halo 48,32");
    checks.Equal(8, Texel8(halo, 31, 0), "halo 31,0");

    Texture2D* rotation = Published(device, 17);
    const uint8_t* first = rotation->GetRawImageData();
    checks.Equal(17, first[0], "rotation r");
    checks.Equal(192, first[1], "rotation g");
    checks.Equal(63, first[2], "rotation b");
    checks.Equal(17, first[3], "rotation a");

    // A second generation makes nothing new.
    const Texture2D* white = builtintex::GetWhiteTexture();
    // The upload count is taken after the first generation, so any texture made again by the
    // second call would show up as a difference.
    const size_t uploads = device.textureUploads.size();
    builtintex::GenerateBuiltinTextures();
    checks.Expect(white == builtintex::GetWhiteTexture(), "same white texture");
    checks.Equal(uploads, device.textureUploads.size(), "no new uploads");
    checks.Exit();
}

[[noreturn]] void EightBitBody(TextureRecordingDevice& device)
{
    Checks checks;
    Generate(false, true);
    Texture2D* attenuation = builtintex::GetAttenuationTexture();
    checks.Expect(attenuation->GetTextureFormat() == kTexFormatAlpha8, "Alpha8 attenuation");
    checks.Equal(255, Texel8(attenuation, 0, 0), "attenuation 0");
    checks.Equal(243, Texel8(attenuation, 2, 0), "attenuation 2");
    // The same curve as in 16 bits, divided by 257 and rounded: 4854 / 257 is 18.9, so 19.
    checks.Equal(19, Texel8(attenuation, 512, 0), "attenuation 512");
    checks.Equal(12, Texel8(attenuation, 700, 0), "attenuation 700");
    checks.Equal(0, Texel8(attenuation, 1023, 0), "attenuation 1023");

    Texture2D* mask = builtintex::GetDitherMaskTexture2D();
    const uint8_t* bytes = mask->GetRawImageData();
    // The number of set texels skips 8: levels 0 to 7 set as many texels as their index, levels 8
    // to 15 set one more, so that the last level is completely filled.
    const int expectedSet[16] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int level = 0; level < 16; ++level)
    {
        int set = 0;
        // Each level takes 16 consecutive bytes; the 16 levels make up the 256 bytes compared with
        // the 3D mask below.
        for (int j = 0; j < 16; ++j)
            set += bytes[16 * level + j] == 255 ? 1 : 0;
        checks.Equal(expectedSet[level], set, "dither level " + std::to_string(level));
    }
    checks.Equal(255, bytes[16], "level 1 texel 0");
    Texture3D* mask3D = builtintex::GetDitherMaskTexture3D();
    checks.Expect(mask3D != nullptr && memcmp(mask3D->GetImageData(), bytes, 256) == 0, "3D mask bytes");
    checks.Equal(0, mask->GetSettings().m_FilterMode, "point filtering");

    checks.Expect(builtintex::GetDefaultTexture(kTexDimAny) == builtintex::GetDefaultTexture(kTexDim2D),
                  "default any is 2D");
    checks.Expect(builtintex::GetDefaultTexture(kTexDim2D) != 0, "default 2D");
    checks.Expect(builtintex::GetDefaultTexture(kTexDim3D) != 0, "default 3D");
    checks.Expect(builtintex::GetDefaultTexture(kTexDimCube) != 0, "default cube");
    checks.Equal(0, builtintex::GetDefaultTexture(kTexDimNone), "default none");
    // The two lookups differ for kTexDimAny: the plain ID falls back to the 2D default, while the
    // texture environment carries ID 0.
    checks.Equal(0, builtintex::GetDefaultTexEnv(kTexDimAny).textureID, "default env any");
    checks.Expect(builtintex::GetDefaultTexEnv(kTexDim2D).textureID == builtintex::GetDefaultTexture(kTexDim2D),
                  "default env 2D");

    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    checks.Equal(values.GetTexEnvParam(3).textureID, values.GetTexEnvParam(4).textureID, "gray grey");
    checks.Equal(values.GetTexEnvParam(5).textureID, values.GetTexEnvParam(6).textureID, "ramps");
    checks.Equal(builtintex::GetWhiteTexture()->GetTextureID(), values.GetTexEnvParam(0).textureID, "white");
    checks.Equal(builtintex::GetBlackCubeTextureID(), values.GetTexEnvParam(19).textureID, "specular cube");
    checks.Equal((int)kTexDimCube, (int)values.GetTexEnvParam(8).dimension, "black cube dimension");
    checks.Equal((int)kTexDim3D, (int)values.GetTexEnvParam(15).dimension, "dither 3D dimension");
    checks.Expect(values.GetTexEnvParam(15).textureID == mask3D->GetTextureID(), "dither 3D published");

    Texture2D* ramp = Published(device, 5);
    // Byte 2 of the four-byte texel in column 200 of row 0; the ramp holds the column number
    // there.
    checks.Equal(200, ramp->GetRawImageData()[200 * 4 + 2], "ramp column 200");
    Cubemap* cube = builtintex::GetBlackCube();
    checks.Expect(cube != nullptr && cube->GetSharedTextureData()->m_ImageCount == 6, "black cube faces");
    checks.Equal(1, cube->GetSettings().m_WrapMode, "black cube clamp");
    checks.Exit();
}

[[noreturn]] void NoVolumeBody(TextureRecordingDevice& device)
{
    Checks checks;
    Generate(false, false);
    checks.Expect(builtintex::GetDitherMaskTexture3D() == nullptr, "no 3D mask");
    checks.Equal(0, builtintex::GetDefaultTexture(kTexDim3D), "no default 3D");
    // Without volume textures slot 15 stays empty, with both ID and dimension 0, while the 2D mask
    // is still published in slot 16.
    const Lumora::TexEnv& env = device.GetBuiltinParamValues().GetTexEnvParam(15);
    checks.Equal(0, env.textureID, "_DitherMaskLOD ID");
    checks.Equal(0, (int)env.dimension, "_DitherMaskLOD dimension");
    checks.Expect(device.GetBuiltinParamValues().GetTexEnvParam(16).textureID != 0, "2D mask published");
    checks.Exit();
}
} // namespace

TEST_F(BuiltinTexturesTest, LookupTexturesIn16Bits)
{
    // EXPECT_EXIT also fails if the body returns or crashes, so status 0 means that all the checks
    // ran and passed.
    EXPECT_EXIT(SixteenBitBody(device), ::testing::ExitedWithCode(0), "");
}

TEST_F(BuiltinTexturesTest, EightBitLookupsDitherMasksAndDefaults)
{
    EXPECT_EXIT(EightBitBody(device), ::testing::ExitedWithCode(0), "");
}

TEST_F(BuiltinTexturesTest, WithoutVolumeTextures)
{
    EXPECT_EXIT(NoVolumeBody(device), ::testing::ExitedWithCode(0), "");
}
