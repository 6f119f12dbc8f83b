// Terrain patches drawn on the GL core device over Mesa's software rasteriser:
// the patch buffers and node renderers of a 513 x 513 terrain, read back.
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
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Shaders/GraphicsHelper.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/TextureFormats/Image.h"

// Draws a rough 513 x 513 terrain through a real GL device and samples the result to check that
// the chosen patches leave no holes. The three terrain render passes pick the patches, a top-down
// projection maps the 512 metre square onto a 64 x 64 viewport, and the patches are then drawn
// directly with a flat yellow program. The test replaces the global device, graphics caps and
// screen manager, so its teardown has to mirror its setup around the lifetime of the local device.
TEST_F(TerrainTest, PatchesDrawnOnTheGLCoreDeviceCoverTheTerrain)
{
    // Skipping comes before any global is touched, so a machine without a display has nothing to
    // undo.
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    // Has to be read before InitScreenManager, since afterwards the pointer no longer tells who
    // created the manager.
    const bool ownScreen = GetScreenManagerPtr() == nullptr;
    InitScreenManager();
    GetHeadlessScreenManagerPtr()->SetSize(800, 500);
    gGraphicsCaps = GraphicsCaps();
    Lumora::CommonPropertyNames::StaticInitialize();
    {
        GfxDeviceGLES device;
        ASSERT_TRUE(device.Init(kGfxLevelCore45));
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        GetMeshVertexFormatManager().ReleaseAll();

        // One source serves both stages, with the preprocessor picking the VERTEX or FRAGMENT
        // block.
        const char* text = "#version 330\n"
                           "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
                           "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                           "#ifdef FRAGMENT\nuniform vec4 _Color;\nout vec4 color;\nvoid main() { color = _Color; }\n#endif\n";
        dynamic_array<uint8_t> code(kMemDynamicArray);
        // strlen leaves out the terminating zero, so the blob holds just the source text.
        code.resize_uninitialized(std::strlen(text));
        std::memcpy(code.data(), text, code.size());
        CreateGpuProgramOutput output;
        GpuProgram* program = device.CreateGpuProgram((ShaderGpuProgramType)6, code, output);
        ASSERT_NE(program, nullptr);
        ASSERT_NE(output.channels, nullptr);

        TerrainData& data = NewTerrainData();
        data.GetHeightmap().SetResolution(513);
        std::vector<float> heights(513 * 513);
        // 7919 and 1000 share no factor, so neighbouring heights jump about instead of rising
        // smoothly: i = 1 gives 0.919, i = 2 gives 0.838.
        for (size_t i = 0; i < heights.size(); ++i)
            heights[i] = (float)((i * 7919) % 1000) / 1000.0f;
        data.GetHeightmap().SetHeights(0, 0, 513, 513, heights.data(), false);
        data.GetHeightmap().SetSize(Vector3f(512, 20, 512));
        TerrainRenderer renderer(0, &data, Vector3f(0, 0, 0));
        Orvel::GameObject& go = NewGameObject("Camera");
        go.QueryComponentTransform()->SetPosition(Vector3f(256, 40, -100));
        Camera& camera = *static_cast<Camera*>(AddComponentUnchecked(go, ClassTraits_Camera::kClassID, nullptr, nullptr));
        dynamic_array<Orvel::Material*> none(kMemTempAlloc);
        // The passes run in this order, and the patch list is read from the live node renderers
        // afterwards.
        renderer.RenderStep1(&camera, 0, 5.0f, 0.0f);
        renderer.RenderStep2();
        renderer.RenderStep3(&camera, 0, false, 0, nullptr, none, nullptr);
        std::vector<QuadTreeNodeRenderer*> patches;
        for (auto it = renderer.GetLiveNodeRenderers().begin(); it != renderer.GetLiveNodeRenderers().end(); ++it)
            patches.push_back(it->GetData());
        // A single patch could fill the target without putting any seam between patches to the
        // test.
        ASSERT_GT(patches.size(), 1u);

        // Seen from above: x to the picture's x, z to its y, over the 64 x 64 target.
        Matrix4x4f projection = Matrix4x4f::identity;
        // x = 0 maps to -1 and x = 512 to 512 * 2 / 512 - 1 = 1; z reaches clip y the same way.
        // With row 2 zeroed, height has no effect and every vertex gets depth 0.
        projection.Get(0, 0) = 2.0f / 512.0f;
        projection.Get(0, 3) = -1.0f;
        projection.Get(1, 1) = 0.0f;
        projection.Get(1, 2) = 2.0f / 512.0f;
        projection.Get(1, 3) = -1.0f;
        projection.Get(2, 1) = 0.0f;
        projection.Get(2, 2) = 0.0f;
        ShaderPropertySheet properties(kMemShader);
        properties.SetVector(Lumora::FastPropertyName("_Color").index, Vector4f(1.0f, 1.0f, 0.0f, 1.0f));
        GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
        const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, output.params};
        const uint8_t* values[kShaderTypeCount] = {};
        device.BeginFrame();
        device.SetViewport(RectT<int>(0, 0, 64, 64));
        // Blue differs from the yellow of _Color in all three channels, so a pixel the patches
        // miss cannot count as covered.
        device.Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        device.SetWorldMatrix(Matrix4x4f::identity);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetProjectionMatrix(projection);
        uint8_t* packed = GraphicsHelper::PrepareShaderParameterBuffer(programs, params, &properties, nullptr, values);
        device.SetShadersThreadable(programs, params, values);
        // Freed only once the shaders have been set from the values filled in along with it; the
        // buffer may be null.
        if (packed != nullptr)
            ORVEL_FREE(kMemGfxDevice, packed);
        for (QuadTreeNodeRenderer* patch : patches)
            patch->Render(0, *output.channels);
        int covered = 0;
        // The steps give 2, 10, ... 58, eight per axis and 64 samples. A pixel spans 8 metres, so
        // samples lie 64 metres apart.
        for (int y = 2; y < 64; y += 8)
            for (int x = 2; x < 64; x += 8)
            {
                uint8_t rgba[4] = {};
                // The image wraps the local array, so the readback lands in rgba.
                ImageReference image(1, 1, 4, (TextureFormat)4, rgba);
                EXPECT_TRUE(device.ReadbackImage(image, x, y, 1, 1, 0, 0));
                covered += rgba[0] == 255 && rgba[1] == 255 && rgba[2] == 0 ? 1 : 0;
            }
        EXPECT_EQ(64, covered) << "every sampled pixel lies on a drawn patch";
        device.EndFrame();

        // Everything made for the device is let go while it is still the current one; the global
        // pointers are cleared last, before the device leaves scope.
        camera.GetIntermediateRenderers().Clear(0);
        renderer.UnloadFromGfxDevice();
        GetMeshVertexFormatManager().ReleaseAll();
        device.DestroyGpuProgram(program);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    // The name registry stays: names interned once (the splat materials') keep their values.
    gGraphicsCaps = GraphicsCaps();
    if (ownScreen)
        ReleaseScreenManager();
}
