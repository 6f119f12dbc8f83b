/*
 * Fills a caller-owned buffer of 6 × res × res × 4 floats with the linear light that surrounds the
 * scene. The ambient mode picks the source: a rendered skybox, a sky, equator and ground gradient,
 * or one flat colour. The first two pass each face image through the face processor, which
 * converts it to linear and places it at the face's offset. The flat colour is linear already and
 * is written directly.
 */
#include "Runtime/GI/EnvironmentData.h"

#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/InputHashes.h"
#include "Runtime/Lighting/AmbientProbeBaker.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextureFormats/Image.h"

namespace
{
// The skybox drawn into the cube's faces, each face linearised into the output
// with the ambient intensity applied in gamma space.
bool RenderSkyboxEnvironment(Orvel::Material& material, int res, float* output)
{
    const CalculateEnlightenEnvironmentFaceProcessor processor = {output, GetRenderSettings().GetAmbientIntensity()};
    return RenderSkyboxCubeFaces(material, res, [&processor](const ImageReference& image, int face, const Vector3f* basis) {
        processor(image, face, basis);
    });
}
} // namespace

// The image has to be as wide as the environment's res, because the width alone fixes where a face
// begins.
void CalculateEnlightenEnvironmentFaceProcessor::operator()(const ImageReference& image, int face, const Vector3f*) const
{
    const int format = (int)image.GetFormat();
    if (format != 5 && format != 6)
        return;
    const int width = image.GetWidth();
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    // Faces follow one another without gaps: at width 4, face 2 starts at float 2 × 16 × 4 = 128.
    float* texel = output + (size_t)face * width * width * 4;
    // Stops at a square of the image's width; a taller image is cut off, and a shorter one leaves
    // the face's remaining rows untouched.
    for (int y = 0; y < width && y < image.GetHeight(); ++y)
    {
        const uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < width; ++x, texel += 4)
        {
            float rgb[3];
            if (format == 5)
            {
                // Alpha is the first byte of a pixel, hence the 1 +. The multiplier is applied to
                // the gamma value before the conversion; the result would differ if it came after.
                for (int c = 0; c < 3; ++c)
                    rgb[c] = GammaToLinearSpace(row[x * 4 + 1 + c] / 255.0f * multiplier);
            }
            else
            {
                const float* value = reinterpret_cast<const float*>(row) + x * 4;
                // In linear colour space the floats are linear, so they go to gamma for the
                // multiplication and then back. In gamma space they can be multiplied as they are.
                for (int c = 0; c < 3; ++c)
                    rgb[c] = GammaToLinearSpace((linear ? LinearToGammaSpace(value[1 + c]) : value[1 + c]) * multiplier);
            }
            texel[0] = rgb[0];
            texel[1] = rgb[1];
            texel[2] = rgb[2];
            texel[3] = 1.0f;
        }
    }
}

bool GenerateEnvironmentData(int res, float* output)
{
    if (output == nullptr)
        return false;
    // A negative size becomes 0, so nothing is written and the unsigned texel count below cannot
    // wrap to a huge number.
    if (res < 0)
        res = 0;
    const RenderSettings& settings = GetRenderSettings();
    // Mode 0 without a skybox material does not fail; it falls through to the flat colour at the
    // end.
    if (settings.GetAmbientMode() == 0)
    {
        PPtr<Orvel::Material> reference;
        reference.SetInstanceID(settings.GetSkyboxMaterialInstanceID());
        if (Orvel::Material* skybox = reference)
            return RenderSkyboxEnvironment(*skybox, res, output);
    }
    if (settings.GetAmbientMode() == 1)
    {
        const ColorRGBAf sky = GetEnvironmentColorFromGuiGamma();
        const ColorRGBAf equator = GetEnvironmentEquatorColorFromGuiGamma();
        const ColorRGBAf ground = GetEnvironmentGroundColorFromGuiGamma();
        // In face order +X, −X, +Y, −Y, +Z, −Z, this puts the sky on top, the ground below and the
        // equator on the four sides.
        const ColorRGBAf faces[6] = {equator, equator, sky, ground, equator, equator};
        Image image(res, res, (TextureFormat)5);
        // The gradient colours are fetched in gamma because the processor linearises them. The
        // factor 1 leaves the ambient intensity out of this branch.
        const CalculateEnlightenEnvironmentFaceProcessor processor = {output, 1.0f};
        for (int face = 0; face < 6; ++face)
        {
            const ColorRGBAf& c = faces[face];
            const ColorRGBA32 bytes(ChannelToByte(c.r), ChannelToByte(c.g), ChannelToByte(c.b), ChannelToByte(c.a));
            // At size 0 there is no pixel to clear, and the processor then writes nothing.
            if (res > 0)
                image.ClearImage(bytes);
            processor(image, face, nullptr);
        }
        return true;
    }
    const ColorRGBAf colour = GetEnvironmentColorFromGuiLinear();
    const size_t texels = (size_t)6 * res * res;
    for (size_t i = 0; i < texels; ++i)
    {
        output[i * 4 + 0] = colour.r;
        output[i * 4 + 1] = colour.g;
        output[i * 4 + 2] = colour.b;
        // The colour's own alpha is kept here, while the processor writes 1.
        output[i * 4 + 3] = colour.a;
    }
    return true;
}
