// Billboard renderers drawn on the GL core device over Mesa's software
// rasteriser with the fixture billboard shader: one drawn singly and a batch
// of 100 built by geometry jobs, read back where their bounds project.

#include <cstring>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/GraphicsHelper.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/ShaderNames/ShaderKeywordSet.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Trees/BillboardRenderer.h"
#include "Runtime/Trees/Tests/BillboardFixtureShader.h"
#include "Runtime/Trees/Tests/BillboardTestSupport.h"

using namespace billboardtests;

namespace
{
const int kBillboardTargetSize = 64;

/// The billboard fixture under a suite of its own, with the GL device swapped in by the test.
class BillboardGLTest : public BillboardTest
{
};

/// World x in [-8, 8] and y in [0, 16] onto the target, seen along +z.
Matrix4x4f BillboardTopDownProjection()
{
    Matrix4x4f projection = Matrix4x4f::identity;
    projection.Get(0, 0) = 2.0f / 16.0f;
    projection.Get(1, 1) = 2.0f / 16.0f;
    projection.Get(1, 3) = -1.0f;
    projection.Get(2, 2) = 0.0f;
    return projection;
}

/// The target pixel a world point (x, y) lands on.
void BillboardPixel(float x, float y, int& px, int& py)
{
    px = (int)((x + 8.0f) / 16.0f * kBillboardTargetSize);
    py = (int)(y / 16.0f * kBillboardTargetSize);
}
}

TEST_F(BillboardGLTest, OneAndABatchOfAHundredDrawTheirColourWhereTheirBoundsProject)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    const bool ownScreen = GetScreenManagerPtr() == nullptr;
    InitScreenManager();
    GetHeadlessScreenManagerPtr()->SetSize(kBillboardTargetSize, kBillboardTargetSize);
    gGraphicsCaps = GraphicsCaps();
    Lumora::CommonPropertyNames::StaticInitialize();
    {
        GfxDeviceGLES gl;
        ASSERT_TRUE(gl.Init(kGfxLevelCore45));
        SetRealGfxDevice(&gl);
        SetGfxDevice(&gl);
        GetMeshVertexFormatManager().ReleaseAll();

        dynamic_array<uint8_t> code(kMemDynamicArray);
        code.resize_uninitialized(std::strlen(kBillboardGLSL));
        std::memcpy(code.data(), kBillboardGLSL, code.size());
        CreateGpuProgramOutput output;
        GpuProgram* program = gl.CreateGpuProgram((ShaderGpuProgramType)6, code, output);
        ASSERT_NE(program, nullptr);
        ASSERT_NE(output.channels, nullptr);

        // 0.5 wide and 1 tall, standing on its origin: a quad cutout.
        BillboardAsset& asset = NewAsset(0.5f, 1.0f, 0.0f, 4, {0, 1, 2, 0, 2, 3});
        dynamic_array<Vector2f> quad;
        for (const Vector2f& v : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)})
            quad.push_back(v);
        asset.SetVertices(quad);

        struct Case
        {
            const char* name;
            int count;
            bool batched;
        };
        for (const Case& c : {Case{"single", 1, false}, Case{"batch of 100", 100, true}})
        {
            // A grid of 10 x 10 one unit apart from (-5, 1), or one at (0, 4).
            std::vector<BillboardRenderer*> renderers;
            for (int i = 0; i < c.count; ++i)
            {
                const Vector3f position = c.count == 1 ? Vector3f(0.0f, 4.0f, 2.0f)
                                                       : Vector3f(-5.0f + (float)(i % 10), 1.0f + (float)(i / 10), 2.0f);
                renderers.push_back(&NewRenderer(&asset, position));
                renderers.back()->UpdateTransformInfo();
            }
            // A view along +z: its tangent is world x (the sign matters not, both faces draw).
            ShaderKeywordSet keywords;
            BillboardBatchManager::SetBillboardShaderProps(keywords, gl.GetBuiltinParamValues(), false,
                                                           Matrix4x4f::identity, Vector3f(0.0f, 0.0f, -10.0f));
            ShaderPropertySheet properties(kMemShader);
            properties.SetVector(Lumora::FastPropertyName("_Color").index, Vector4f(1.0f, 1.0f, 0.0f, 1.0f));
            GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
            const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, output.params};
            const uint8_t* values[kShaderTypeCount] = {};
            gl.BeginFrame();
            gl.SetViewport(RectT<int>(0, 0, kBillboardTargetSize, kBillboardTargetSize));
            gl.Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
            gl.SetViewMatrix(Matrix4x4f::identity);
            gl.SetProjectionMatrix(BillboardTopDownProjection());
            gl.SetWorldMatrix(renderers[0]->GetTransformInfo().worldMatrix);
            uint8_t* packed = GraphicsHelper::PrepareShaderParameterBuffer(programs, params, &properties, nullptr, values);
            gl.SetShadersThreadable(programs, params, values);
            if (packed != nullptr)
                ORVEL_FREE(kMemGfxDevice, packed);
            if (c.batched)
                DrawBatch(renderers, true, *output.channels);
            else
                renderers[0]->Render(0, *output.channels);

            auto colourAt = [&](int x, int y) {
                uint8_t rgba[4] = {};
                ImageReference image(1, 1, 4, (TextureFormat)4, rgba);
                EXPECT_TRUE(gl.ReadbackImage(image, x, y, 1, 1, 0, 0));
                return rgba[0] == 255 && rgba[1] == 255 && rgba[2] == 0;
            };
            int inside = 0, outside = 0;
            for (BillboardRenderer* renderer : renderers)
            {
                AABB bounds;
                renderer->GetWorldAABB(bounds);
                const Vector3f centre = bounds.GetCenter();
                const Vector3f extent = bounds.GetExtent();
                int px, py;
                BillboardPixel(centre.x, centre.y, px, py);
                inside += colourAt(px, py) ? 1 : 0;
                // Just beyond its right edge, halfway to the next column, is background.
                BillboardPixel(centre.x + extent.x + 0.2f, centre.y, px, py);
                outside += colourAt(px, py) ? 0 : 1;
            }
            EXPECT_EQ(c.count, inside) << c.name << ": every billboard's projected centre is in its colour";
            EXPECT_EQ(c.count, outside) << c.name << ": beside each billboard the background stays";
            gl.EndFrame();
            // The GL device waits for the batch's jobs when it draws: every one gave its references back.
            EXPECT_EQ(1, asset.GetSharedData()->GetRefCount()) << c.name;
        }

        GetMeshVertexFormatManager().ReleaseAll();
        gl.DestroyGpuProgram(program);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    gGraphicsCaps = GraphicsCaps();
    if (ownScreen)
        ReleaseScreenManager();
}
