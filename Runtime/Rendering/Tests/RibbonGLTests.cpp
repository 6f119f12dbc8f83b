/*
 * Draws a line and a trail through real camera frames and reads pixels back to check where the
 * ribbon lies and which colours it has. The fixture starts the device, makes one shader and
 * material, and points a camera at a 64 x 64 target; AddRibbonObject then hangs the component
 * under test on a new game object. Expected pixels come from projecting points of the plane z = 0
 * with ColumnOf. The trail test depends on its frame loop, since the trail gains its points as the
 * object moves between frames.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Rendering/Tests/FixtureGeometry.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Rendering/Tests/LlvmpipeRenderTest.h"

// Line and trail ribbons drawn by camera frames on the GL core device over
// Mesa's software rasteriser with the fixture vertex-colour shader: a camera
// at (0, 0, -10) looking along +z (60 degrees) over a 64 x 64 target, so a
// unit of the plane z = 0 spans 32 / (10 tan 30) pixels.

namespace
{
const int kRibbonTargetSize = 64;
// 10 tan 30 is 5.7735, half the height seen at z = 0, and it fills 32 pixels. That gives about
// 5.54 pixels per unit, so x must stay within about 5.77 of the centre to land on the target.
const float kRibbonPixelsPerUnit = 32.0f / 5.7735027f;

class RibbonLlvmpipeTest : public LlvmpipeRenderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kRibbonTargetSize);
        // StartDevice may skip or fail the test. Without this return the set-up would go on to
        // create shaders and a camera with no device behind them.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Shader = MakeShaderFromBlob(FixtureShaders::VertexColourShaderText("Test/VertexColour"),
                                      FixtureShaders::GLSLBlob(FixtureShaders::kVertexColourGLSL));
        m_Material = Orvel::Material::CreateMaterial(m_Shader, 0);
        m_Materials.push_back(m_Material);
        Camera& camera = NewCamera(Vector3f(0, 0, -10));
        RenderIntoNewTarget(camera, kRibbonTargetSize);
    }

    // T must be the class that the component name creates, because the result of QueryComponent is
    // dereferenced unchecked. The slot count is set before slot 0 is filled, and the returned
    // reference belongs to the game object.
    template<class T>
    T& AddRibbonObject(const char* component, const Vector3f& position)
    {
        Orvel::GameObject& go = CreateGameObject("Ribbon", "Transform", component, nullptr);
        m_MeshObjects.push_back(go.GetInstanceID());
        go.GetComponentTransform().SetPosition(position);
        T& renderer = *go.QueryComponent<T>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvel::Material>(m_Material), 0);
        return renderer;
    }

    /// The target's row and column of a point of the plane z = 0.
    static int ColumnOf(float x) { return (int)(kRibbonTargetSize / 2 + x * kRibbonPixelsPerUnit); }
    static int RowOf(float y) { return (int)(kRibbonTargetSize / 2 + y * kRibbonPixelsPerUnit); }

    // Compares red, green and blue separately and ignores alpha.
    static bool Near(const std::vector<int>& pixel, const ColorRGBA32& colour, int tolerance)
    {
        return std::abs(pixel[0] - colour.r) <= tolerance && std::abs(pixel[1] - colour.g) <= tolerance &&
               std::abs(pixel[2] - colour.b) <= tolerance;
    }
    static bool Lit(const std::vector<int>& pixel) { return pixel[0] + pixel[1] + pixel[2] > 30; }

    Shader* m_Shader = nullptr;
    Orvel::Material* m_Material = nullptr;
};
} // namespace

TEST_F(RibbonLlvmpipeTest, HorizontalLineCoversItsProjectedWidthWithItsEndColours)
{
    // 8 pixels wide: 8 / pixels per unit in the plane z = 0.
    const float width = 8.0f / kRibbonPixelsPerUnit;
    // The width is about 1.44 units, and the edges fall at rows 32 - 4 = 28 and 32 + 4 = 36, which
    // covers rows 28 to 35.
    LineRenderer& line = AddRibbonObject<LineRenderer>("LineRenderer", Vector3f(0, 0, 0));
    line.SetVertexCount(2);
    const Vector3f points[2] = { Vector3f(-5.0f, 0.0f, 0.0f), Vector3f(5.0f, 0.0f, 0.0f) };
    line.SetPositions(points, 2);
    line.SetWidth(width, width);
    line.SetColors(ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255));
    RenderFrame();

    // Rows 28 to 35 around the middle, give or take a pixel at each edge.
    for (int column : { 12, 32, 52 })
    {
        int lit = 0, lowest = kRibbonTargetSize, highest = -1;
        for (int row = 0; row < kRibbonTargetSize; ++row)
        {
            if (!Lit(TargetPixel(column, row)))
                continue;
            ++lit;
            lowest = row < lowest ? row : lowest;
            highest = row > highest ? row : highest;
        }
        EXPECT_NEAR(8, lit, 1) << "column " << column;
        // A gap inside the band would make the span from lowest to highest larger than the number
        // of lit rows.
        EXPECT_EQ(lit, highest - lowest + 1) << "one band of rows in column " << column;
        EXPECT_NEAR(28, lowest, 1) << "column " << column;
        EXPECT_NEAR(35, highest, 1) << "column " << column;
    }
    // The line starts at column 32 - 27.7 = 4.3 and x = -4.9 falls in column 4, just inside it.
    // The colour there has moved by about one level from pure red, well within the tolerance of 3.
    EXPECT_TRUE(Near(TargetPixel(ColumnOf(-4.9f), 32), ColorRGBA32(255, 0, 0, 255), 3));
    EXPECT_TRUE(Near(TargetPixel(ColumnOf(4.9f), 32), ColorRGBA32(0, 0, 255, 255), 3));
    EXPECT_FALSE(Lit(TargetPixel(ColumnOf(-5.5f), 32))) << "nothing beyond the first point";
}

TEST_F(RibbonLlvmpipeTest, TrailShowsItsNewestColourAtTheHeadAndItsOldestNearTheTail)
{
    TrailRenderer& trail = AddRibbonObject<TrailRenderer>("TrailRenderer", Vector3f(-4.0f, 0.0f, 0.0f));
    // The keys run from red to blue in even steps and sit at t = 0, 0.25, 0.5, 0.75 and 1.
    const ColorRGBA32 keys[5] = { ColorRGBA32(255, 0, 0, 255), ColorRGBA32(191, 0, 64, 255),
                                  ColorRGBA32(128, 0, 128, 255), ColorRGBA32(64, 0, 191, 255),
                                  ColorRGBA32(0, 0, 255, 255) };
    for (int i = 0; i < 5; ++i)
        trail.m_Colors.m_Color[i] = keys[i];
    // Long enough that no point ages out during the few frames drawn here.
    trail.m_Time = 1000.0f;
    RenderFrame();
    for (int frame = 1; frame <= 10; ++frame)
    {
        // The frame's end, as the player ends it: the dynamic buffer's chunks of the frame expire.
        m_Device->SwapDynamicVBOBuffers(DynamicVBO::NextFrame());
        trail.GetGameObject().GetComponentTransform().SetPosition(Vector3f(-4.0f + 0.8f * (float)frame, 0, 0));
        RenderFrame();
    }
    // One point from the first frame and one from each of the ten moves. The positions below rely
    // on this count.
    ASSERT_EQ(11, trail.GetPointCount());

    // Points 0.8 apart from 4 (the head, t = 0) back to -4 (t = 1).
    for (float x : { 3.8f, 2.0f, 0.0f, -2.0f, -3.8f })
    {
        const float t = (4.0f - x) / 8.0f;
        const ColorRGBA32 expected = EvaluateLineGradient(trail.m_Colors, t);
        // ColumnOf truncates to a whole pixel. A pixel is 0.18 units wide, or 0.0225 in t, which
        // is nearly 6 colour levels; the tolerance of 8 leaves room for that.
        EXPECT_TRUE(Near(TargetPixel(ColumnOf(x), 32), expected, 8))
            << "x " << x << ": " << TargetPixel(ColumnOf(x), 32)[0] << " " << TargetPixel(ColumnOf(x), 32)[2];
    }
    // Compared with the keys themselves, so these two checks do not lean on EvaluateLineGradient.
    // At x = 3.8, t is 0.025 and red has dropped by about 6 from 255.
    EXPECT_TRUE(Near(TargetPixel(ColumnOf(3.8f), 32), keys[0], 12)) << "the newest colour at the head";
    EXPECT_TRUE(Near(TargetPixel(ColumnOf(-3.8f), 32), keys[4], 12)) << "the oldest colour near the tail";
    EXPECT_FALSE(Lit(TargetPixel(ColumnOf(4.6f), 32))) << "nothing ahead of the object";
}
