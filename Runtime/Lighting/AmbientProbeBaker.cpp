/*
 * Turns a skybox material into nine SH coefficients per colour for the ambient probe.
 * BakeAmbientProbe zeroes the output and passes RenderSkyboxCubeFaces a callback that runs
 * CalculateAmbientFaceProcessor on each face as soon as it is read back. The processor adds every
 * face to the same output, so the probe is complete only after the sixth call. The drawing code
 * takes a frame if needed, a pooled target and the render state, and gives them back in reverse
 * order before it returns.
 */
#include "Runtime/Lighting/AmbientProbeBaker.h"

#include <cmath>

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderRecords/RenderStateHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
const int kFaceSize = 128;
/// The six-sided skybox face drawn for each cube face.
const int kSixSidedFaceForCubeFace[6] = {2, 3, 4, 5, 0, 1};

// Looks the slot up by name; a name that is not a built-in vector is silently ignored.
void SetBakerBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int slot = -1;
    if (IsVectorBuiltinParam(name, &slot))
        device.GetBuiltinParamValues().SetVectorParam(slot, value);
}

// Points towards the sun: its local -Z axis in world space. Without render settings, a sun or its
// transform the result is world -Z, so the material still gets a usable direction.
Vector3f SunDirection()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    Light* sun = settings != nullptr ? settings->GetSun() : nullptr;
    const Transform* transform = sun != nullptr && sun->GetGameObjectPtr() != nullptr
                                     ? sun->GetGameObjectPtr()->QueryComponentTransform()
                                     : nullptr;
    const Vector3f forward(0.0f, 0.0f, -1.0f);
    return transform != nullptr ? transform->TransformDirection(forward) : forward;
}
} // namespace

bool RenderSkyboxCubeFaces(Orvel::Material& material, int size, const SkyboxFaceCallback& onFace)
{
    if (!IsGfxDevice() || !GetGraphicsCaps().hasRenderToTexture)
        return false;

    GfxDevice& device = GetGfxDevice();
    // Every exit below this point must check this flag: a frame begun here has to be ended here,
    // while a caller's frame has to stay open.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
    {
        device.BeginFrame();
        if (!device.IsValidState())
        {
            device.EndFrame();
            return false;
        }
    }

    // Floating point faces where the device renders them, else 8 bits per channel.
    const RenderTextureFormat kFloatFormat = (RenderTextureFormat)2;
    const RenderTextureFormat kByteFormat = (RenderTextureFormat)0;
    const DepthBufferFormat kDepth = (DepthBufferFormat)1;
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* target = nullptr;
    TextureFormat imageFormat = kTexFormatARGBFloat;
    if (GetGraphicsCaps().supportsRenderTextureFormat[kFloatFormat])
        target = pool.GetTempBuffer(size, size, kDepth, kFloatFormat, 0, kRTReadWriteDefault, 1);
    // Reached both when the device lacks the float format and when the pool had no float target to
    // give. The image format changes together with the target, because the processor decodes
    // texels by the image's format.
    if (target == nullptr)
    {
        imageFormat = kTexFormatARGB32;
        target = pool.GetTempBuffer(size, size, kDepth, kByteFormat, 0, kRTReadWriteDefault, 1);
    }
    if (target == nullptr)
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }

    CameraRenderOldState savedState;
    const RenderStateHooks& renderState = GetRenderStateHooks();
    if (renderState.store != nullptr)
        renderState.store(savedState, *g_SharedPassContext);
    Image image(size, size, imageFormat);
    RenderTexture::SetActive(target, 0, (CubemapFace)-1, 0);
    device.SetUserBackfaceMode(true);

    Matrix4x4f projection;
    // 90 degrees at aspect 1 covers exactly one cube face, since tan(45°) = 1. This matches the
    // -1..1 square that the processor assumes; any other angle would leave gaps or overlaps
    // between faces.
    projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    device.SetProjectionMatrix(projection);

    const Vector3f sun = SunDirection();
    // w = 0 marks a direction rather than a position. The light colour is set to black, so only
    // the sun's direction reaches the material.
    SetBakerBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(sun.x, sun.y, sun.z, 0.0f));
    SetBakerBuiltinVector(device, "_LightColor0", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));

    const bool sixSided = material.GetPassCount() == 6;
    // The processor takes row 0 as the v = -1 edge of the face, so the rows are turned over on
    // devices whose texture coordinates do not follow OpenGL.
    const bool flip = !GetGraphicsCaps().usesOpenGLTextureCoords;
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int face = 0; face < 6; ++face)
    {
        const Vector3f* basis = kCubemapOrthoBases[face];
        Matrix4x4f view;
        // The basis vectors become the rows of the view, which looks along the negative third one:
        // face 0 has (-1, 0, 0) there and so shows +X.
        view.SetBasisTransposed(basis[0], basis[1], basis[2]);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(identity);
        // All six faces share one target, so the previous face's colour and depth must go first.
        device.Clear(7, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        if (sixSided)
            Skybox::RenderSingleFace(&material, kSixSidedFaceForCubeFace[face]);
        else
            Skybox::RenderAllFaces(&material);
        device.ReadbackImage(image, 0, 0, size, size, 0, 0);
        if (flip)
            image.FlipImageY();
        // The next face overwrites the same image, so a callback that needs the texels later has
        // to copy them.
        onFace(image, face, basis);
    }

    device.SetUserBackfaceMode(false);
    if (renderState.restore != nullptr)
        renderState.restore(savedState, *g_SharedPassContext);
    pool.ReleaseTempBuffer(target);
    if (beganFrame)
        device.EndFrame();
    return true;
}

bool AmbientProbeBaker::BakeAmbientProbe(Orvel::Material* material, SphericalHarmonicsL2& output, float intensity)
{
    output.SetZero();
    if (material == nullptr)
        return false;
    const CalculateAmbientFaceProcessor processor(&output, intensity);
    // The table stores the opposite of the viewing direction, while the processor wants the face
    // centre, hence the negation: (-1, 0, 0) becomes (1, 0, 0) for face 0.
    return RenderSkyboxCubeFaces(*material, kFaceSize, [&processor](const ImageReference& image, int face, const Vector3f* basis) {
        processor(image, face, basis[0], basis[1], Vector3f(-basis[2].x, -basis[2].y, -basis[2].z));
    });
}

const Vector3f kCubemapOrthoBases[6][3] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
    {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
    {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
};

namespace
{
// Same order and signs as the basis in the processor, so the signs cancel and must be changed in
// both places. The sizes are the basis constants times 1, 2/3 and 1/4 for bands 0, 1 and 2, for
// example 0.4886 × 2/3 = 0.3257. Entry 6 uses a third of its constant, as its basis is written
// with z² - 1/3 instead of 3z² - 1.
const float kBandFactors[SphericalHarmonicsL2::kCoeffCount] = {
    0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f,
    -0.2731371f, 0.07884789f,  -0.2731371f, 0.13656855f,
};
} // namespace

void CalculateAmbientFaceProcessor::operator()(const ImageReference& image, int, const Vector3f& a, const Vector3f& b,
                                               const Vector3f& centre) const
{
    const TextureFormat format = image.GetFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatARGBFloat)
        return;
    // Float texels in linear colour space are first taken to gamma, so that intensity scales gamma
    // values for both formats before the common conversion to linear.
    const bool linearFloat = format == kTexFormatARGBFloat && GetActiveColorSpace() == kLinearColorSpace;
    const int size = image.GetWidth();
    const int height = image.GetHeight();
    // Samples lie at texel centres: for 128 texels start is -0.9921875 and step 0.015625, ending
    // at 0.9921875. A single texel gets step 0 and sits at the centre. The step comes from the
    // width and serves the rows too, so faces must be square.
    const float step = (2.0f - 2.0f / size) / (size - 1 > 0 ? size - 1 : 1);
    const float start = -1.0f + 1.0f / size;

    SphericalHarmonicsL2 sum;
    sum.SetZero();
    float weightSum = 0.0f;
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row = image.GetImageData() + (size_t)y * image.GetRowBytes();
        const float v = start + y * step;
        for (int x = 0; x < size; ++x)
        {
            const float u = start + x * step;
            const float r2 = 1.0f + u * u + v * v;
            // Solid angle of a texel up to a constant factor, which the division by weightSum
            // removes. It falls from 4 at the face centre to about 0.77 at a corner, where r2 is
            // close to 3.
            const float weight = 4.0f / (r2 * std::sqrt(r2));
            Vector3f dir(u * a.x + v * b.x + centre.x, u * a.y + v * b.y + centre.y, u * a.z + v * b.z + centre.z);
            const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
            dir = Vector3f(dir.x / length, dir.y / length, dir.z / length);

            float color[3];
            for (int c = 0; c < 3; ++c)
            {
                // Texels are stored A, R, G, B.
                float value;
                if (format == kTexFormatARGB32)
                    value = row[x * 4 + 1 + c] * m_Intensity / 255.0f;
                else
                {
                    value = reinterpret_cast<const float*>(row)[x * 4 + 1 + c];
                    if (linearFloat)
                        value = LinearToGammaSpace(value);
                    value *= m_Intensity;
                }
                color[c] = GammaToLinearSpace(value);
            }

            const float basis[SphericalHarmonicsL2::kCoeffCount] = {
                0.2820948f,
                -0.48860252f * dir.y,
                0.48860252f * dir.z,
                -0.48860252f * dir.x,
                1.0925485f * dir.x * dir.y,
                -1.0925485f * dir.y * dir.z,
                0.9461747f * (dir.z * dir.z - 0.33333334f),
                -1.0925485f * dir.x * dir.z,
                0.54627424f * (dir.x * dir.x - dir.y * dir.y),
            };
            for (int c = 0; c < 3; ++c)
            {
                // Each colour owns one consecutive block of coefficients: red first, then green,
                // then blue.
                float* coefficients = sum.sh + c * SphericalHarmonicsL2::kCoeffCount;
                for (int k = 0; k < SphericalHarmonicsL2::kCoeffCount; ++k)
                    coefficients[k] += color[c] * weight * basis[k];
            }
            weightSum += weight;
        }
    }
    for (int c = 0; c < 3; ++c)
    {
        for (int k = 0; k < SphericalHarmonicsL2::kCoeffCount; ++k)
            sum.sh[c * SphericalHarmonicsL2::kCoeffCount + k] *= kBandFactors[k];
    }
    // Gives each face a sixth of the full sphere's 4π, whatever its resolution. Check: a uniform
    // sky of linear colour 1 adds 0.2821 × 0.2821 × 4π / 6 = 1/6 per face to the first
    // coefficient, so six faces make 1.
    if (weightSum > 0.0f)
        m_Output->AddWeighted(sum, (12.566371f / weightSum) / 6.0f);
}
