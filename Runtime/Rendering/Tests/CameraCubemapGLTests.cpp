/*
 * Renders a camera into cube faces on llvmpipe and compares each texel with the colour that its
 * direction should have. The fixture surrounds the origin with a scaled box whose shader turns
 * direction into colour, so a face that is swapped, mirrored or turned shows up as wrong colours.
 * TexelDirection and DirectionColour compute the expected bytes on the CPU, and WrongTexels
 * compares them with a reader supplied by the test. One test reads a cube render texture back from
 * the device, the other reads pixels from a Cubemap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/Tests/DeferredShaders.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Rendering/Tests/LlvmpipeRenderTest.h"
#include "Runtime/Textures/Cubemap.h"

// A camera rendered into the six faces of a cube on llvmpipe. The scene is a
// large box around the camera whose colour is the direction from the origin
// (normalised, mapped to 0..1): each texel of a face must then hold the colour
// of the direction that a shader sampling the cube along it expects.

namespace
{
const int kSide = 16;

// The position is interpolated and normalised only in the fragment stage. Normalising per vertex
// would bend the directions across the box's large walls and shift the colours away from the
// expected ones.
const char* const kDirectionGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\nuniform mat4 _Object2World;\n"
    "out vec3 worldPos;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; worldPos = (_Object2World * in_POSITION0).xyz; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nin vec3 worldPos;\nout vec4 color;\n"
    "void main() { color = vec4(normalize(worldPos) * 0.5 + 0.5, 1.0); }\n#endif\n";

/// The direction through the centre of texel (x, y) of a face, as cube sampling defines it.
Vector3f TexelDirection(int face, int x, int y)
{
    // Texel centres are mapped to -1..1: x 0 gives 2 * 0.5 / 16 - 1 = -0.9375 and x 15 gives
    // 0.9375, so no sample lies exactly on an edge shared by two faces.
    const float sc = 2.0f * ((float)x + 0.5f) / (float)kSide - 1.0f;
    const float tc = 2.0f * ((float)y + 0.5f) / (float)kSide - 1.0f;
    // Faces go +X, -X, +Y, -Y, +Z, -Z. The signs differ per face because each has its own s and t
    // axes: texel (0, 0) of face 0 looks along (1, 0.9375, 0.9375).
    switch (face)
    {
        case 0: return Vector3f(1.0f, -tc, -sc);
        case 1: return Vector3f(-1.0f, -tc, sc);
        case 2: return Vector3f(sc, 1.0f, tc);
        case 3: return Vector3f(sc, -1.0f, -tc);
        case 4: return Vector3f(sc, -tc, 1.0f);
        default: return Vector3f(-sc, -tc, -1.0f);
    }
}

/// The colour bytes the scene shows in direction d.
std::vector<int> DirectionColour(const Vector3f& d)
{
    // Must match the formula in the shader. Straight ahead, (0, 0, 1) becomes (0.5, 0.5, 1) and so
    // the bytes 128, 128, 255.
    const Vector3f n = Normalize(d);
    return { (int)std::lround((n.x * 0.5f + 0.5f) * 255.0f), (int)std::lround((n.y * 0.5f + 0.5f) * 255.0f),
             (int)std::lround((n.z * 0.5f + 0.5f) * 255.0f) };
}

class CameraCubemapLlvmpipeTest : public LlvmpipeRenderTest
{
protected:
    void SetUp() override
    {
        StartDevice(64);
        // StartDevice can skip or fail the test, and the rest of the setup needs a working device.
        // TearDown still runs after this return, which is why it checks m_Device first.
        if (IsSkipped() || HasFatalFailure())
            return;
        CleanupImageFilterGlobals(nullptr);
        // Registered under the script mapper so that the engine can find the copy shader by
        // itself; the test never hands it to the camera.
        GetScriptMapper().AddShader(*MakeShaderFromBlob(
            DeferredShaders::BlitCopyText(), ShaderTests::MakeShaderBlob(DeferredShaders::BlitCopyPrograms())));
        // Culling is off because the camera sits inside the box and sees its walls from within.
        Shader* shader = MakeShaderFromBlob(
            "Shader \"Test/Direction\" {\nSubShader { Tags { \"Queue\"=\"Geometry\" }\n" +
                DeferredShaders::Pass("Cull Off", 0) + "}\n}\n",
            ShaderTests::MakeShaderBlob({ DeferredShaders::Program(kDirectionGLSL) }));
        Mesh* box = NewObject<Mesh>(43);
        FixtureShaders::FillCube(*box);
        MeshRenderer& renderer = AddMeshObject(box, MakeColorMaterial(shader, ColorRGBAf(1, 1, 1, 1)), Vector3f(0, 0, 0));
        // The box stays centred on the origin, where the cameras stand, so the direction from the
        // origin equals the viewing direction. The scale moves the walls away from the camera.
        renderer.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(10.0f, 10.0f, 10.0f));
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
            CleanupImageFilterGlobals(nullptr);
        // Comes last, since the cleanup above still needs the device.
        LlvmpipeRenderTest::TearDown();
    }

    /// The texels of a face whose colour is off by more than 3 on a channel.
    template<class Read>
    int WrongTexels(int face, Read read, std::string& first)
    {
        int wrong = 0;
        for (int y = 0; y < kSide; ++y)
        {
            for (int x = 0; x < kSide; ++x)
            {
                const std::vector<int> expected = DirectionColour(TexelDirection(face, x, y));
                const std::vector<int> actual = read(x, y);
                bool same = true;
                for (int c = 0; c < 3; ++c)
                    same = same && std::abs(expected[c] - actual[c]) <= 3;
                // The increment is reached only for a wrong texel, and the text is written for the
                // first one alone. A face without errors leaves first untouched.
                if (!same && wrong++ == 0)
                    first = "face " + std::to_string(face) + " texel (" + std::to_string(x) + ", " +
                            std::to_string(y) + "): expected " + std::to_string(expected[0]) + "," +
                            std::to_string(expected[1]) + "," + std::to_string(expected[2]) + " got " +
                            std::to_string(actual[0]) + "," + std::to_string(actual[1]) + "," +
                            std::to_string(actual[2]);
            }
        }
        return wrong;
    }
};
} // namespace

TEST_F(CameraCubemapLlvmpipeTest, ACubeRenderTextureFaceShowsWhatSamplingAlongItsTexelsExpects)
{
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    RenderTexture* cube = NewObject<RenderTexture>(84);
    cube->SetWidth(kSide);
    cube->SetHeight(kSide);
    cube->SetDimension(kTexDimCube);
    cube->SetDepthFormat(kDepthFormatNone);
    ASSERT_TRUE(cube->Create());

    // The mask has one bit per face, and 63 sets all six.
    ASSERT_TRUE(camera.StandaloneRenderToCubemap(cube, 63, nullptr, nullptr));
    for (int face = 0; face < 6; ++face)
    {
        // The readback takes its pixels from the active target, so each face has to be made active
        // before it is read.
        RenderTexture::SetActive(cube, 0, (CubemapFace)face, 0);
        std::vector<uint8_t> pixels(kSide * kSide * 4);
        ImageReference image(kSide, kSide, kSide * 4, (TextureFormat)4, pixels.data());
        ASSERT_TRUE(m_Device->ReadbackImage(image, 0, 0, kSide, kSide, 0, 0));
        std::string first;
        const int wrong = WrongTexels(
            face,
            [&](int x, int y) {
                // Rows are tightly packed with 4 bytes per texel: texel (3, 5) starts at byte (5 *
                // 16 + 3) * 4 = 332.
                const uint8_t* p = &pixels[(size_t)(y * kSide + x) * 4];
                return std::vector<int>{ p[0], p[1], p[2] };
            },
            first);
        EXPECT_EQ(0, wrong) << first;
    }
    // Unbinds the cube, which would otherwise stay the active target after the test.
    RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
}

TEST_F(CameraCubemapLlvmpipeTest, ACubemapIsReadBackFaceByFaceAndMasksKeepOtherFaces)
{
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    Cubemap* cubemap = NewObject<Cubemap>(89);
    ASSERT_TRUE(cubemap->InitTexture(kSide, kSide, kTexFormatARGB32, 0, 6));
    // Needed for the render to be accepted: a cubemap that is not readable is refused.
    cubemap->SetIsReadable(true);
    // No direction can produce this colour. Green 0 needs a normal of (0, -1, 0), which gives red
    // and blue 128 and not 255, so a face that still shows the marker was not rendered.
    const ColorRGBAf marker(1.0f, 0.0f, 1.0f, 1.0f);
    std::vector<ColorRGBAf> fill((size_t)kSide * kSide, marker);
    for (int face = 0; face < 6; ++face)
        cubemap->SetPixels(0, 0, kSide, kSide, kSide * kSide, fill.data(), 0, face);

    // Only +Y first: the other faces keep the marker.
    ASSERT_TRUE(camera.StandaloneRenderToCubemap(cubemap, 1 << 2, nullptr, nullptr));
    const auto read = [&](int face) {
        // The inner lambda captures by value because it outlives the call that creates it; a
        // reference to face would dangle.
        return [cubemap, face](int x, int y) {
            const ColorRGBAf c = cubemap->GetPixel(face, x, y);
            return std::vector<int>{ (int)std::lround(c.r * 255.0f), (int)std::lround(c.g * 255.0f),
                                     (int)std::lround(c.b * 255.0f) };
        };
    };
    std::string first;
    EXPECT_EQ(0, WrongTexels(2, read(2), first)) << first;
    // One texel per face is enough here, since a render into the face would have covered the
    // marker everywhere.
    for (int face : { 0, 1, 3, 4, 5 })
        EXPECT_EQ((std::vector<int>{ 255, 0, 255 }), read(face)(3, 5)) << "face " << face;

    // The same cubemap is used again, so this pass also has to replace the marker on the five
    // faces left out before.
    ASSERT_TRUE(camera.StandaloneRenderToCubemap(cubemap, 63, nullptr, nullptr));
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(0, WrongTexels(face, read(face), first)) << first;
    EXPECT_EQ(1, (int)cubemap->GetStoredColorSpace());
}
