/*
 * Draws a mesh with a real GL device and checks single pixels of the result. The test creates the
 * device and makes it current, compiles a program, builds a mesh with two sub-meshes, sets state
 * and shader parameters, then draws one sub-mesh at a time and reads pixels between the draws. The
 * device sits in an inner block, so it is gone before the property names and the global caps are
 * reset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsHelper.h"
#include "Runtime/TextureFormats/Image.h"

// A mesh uploaded into device buffers and drawn by DrawUtil on the GL core
// device over Mesa's software rasteriser, then read back.
TEST_F(GameObjectTest, MeshDrawnOnTheGLCoreDeviceCoversItsPixels)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    // The caps are global, so they are set to defaults here and again at the end, to keep one
    // test's device from affecting another.
    gGraphicsCaps = GraphicsCaps();
    Lumora::CommonPropertyNames::StaticInitialize();
    {
        GfxDeviceGLES device;
        ASSERT_TRUE(device.Init(kGfxLevelCore45));
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        // Formats an earlier test used hold its device's declarations: this device makes its own.
        GetMeshVertexFormatManager().ReleaseAll();

        // One source holds both stages, chosen by the VERTEX and FRAGMENT defines. With identity
        // matrices the mesh positions are already clip coordinates.
        const char* text = "#version 330\n"
                           "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
                           "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                           "#ifdef FRAGMENT\nuniform vec4 _Color;\nout vec4 color;\nvoid main() { color = _Color; }\n#endif\n";
        dynamic_array<uint8_t> code(kMemDynamicArray);
        // The length leaves out the terminating zero, so the code array holds only the characters
        // of the source.
        code.resize_uninitialized(std::strlen(text));
        std::memcpy(code.data(), text, code.size());
        CreateGpuProgramOutput output;
        GpuProgram* program = device.CreateGpuProgram((ShaderGpuProgramType)6, code, output);
        ASSERT_NE(program, nullptr);
        // These channel assigns are handed to both draws below, to tie mesh channels to the
        // program's inputs.
        ASSERT_NE(output.channels, nullptr);

        // Two triangles in two sub-meshes: the left half and a small one on the right.
        Mesh* mesh = NewObject<Mesh>(43);
        const Vector3f positions[6] = {Vector3f(-1, -1, 0), Vector3f(-1, 1, 0), Vector3f(0, -1, 0),
                                       Vector3f(0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0), Vector3f(0.9f, -0.5f, 0)};
        mesh->SetVertices(positions, 6);
        mesh->SetSubMeshCount(2);
        const uint32_t first[3] = {0, 1, 2}, second[3] = {3, 4, 5};
        ASSERT_TRUE(mesh->SetIndices(first, 3, 0, kPrimitiveTriangles));
        ASSERT_TRUE(mesh->SetIndices(second, 3, 1, kPrimitiveTriangles));

        ShaderPropertySheet properties(kMemShader);
        properties.SetVector(Lumora::FastPropertyName("_Color").index, Vector4f(1.0f, 1.0f, 0.0f, 1.0f));
        GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
        const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, output.params};
        const uint8_t* values[kShaderTypeCount] = {};

        device.BeginFrame();
        device.SetViewport(RectT<int>(0, 0, 64, 64));
        // Clears to blue, so an undrawn pixel reads (0, 0, 255, 255) and a drawn one yellow.
        device.Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        device.SetWorldMatrix(Matrix4x4f::identity);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetProjectionMatrix(Matrix4x4f::identity);
        uint8_t* packed = GraphicsHelper::PrepareShaderParameterBuffer(programs, params, &properties, nullptr, values);
        device.SetShadersThreadable(programs, params, values);
        // Freed only after SetShadersThreadable has read the values, which may point into this
        // buffer.
        if (packed != nullptr)
            ORVEL_FREE(kMemGfxDevice, packed);
        DrawUtil::DrawMeshRaw(*output.channels, *mesh, 0);

        auto pixel = [&device](int x, int y) {
            uint8_t rgba[4] = {};
            ImageReference image(1, 1, 4, (TextureFormat)4, rgba);
            EXPECT_TRUE(device.ReadbackImage(image, x, y, 1, 1, 0, 0));
            return std::vector<int>(rgba, rgba + 4);
        };
        // Pixel (4, 16) has its centre at 4.5 / 32 - 1 = -0.86 and 16.5 / 32 - 1 = -0.48, well
        // inside the left triangle even if rows were counted from the other end.
        EXPECT_EQ((std::vector<int>{255, 255, 0, 255}), pixel(4, 16)) << "inside the first sub-mesh";
        // The centre of (51, 32) is about (0.61, 0.02). The slanted edge of the small triangle is
        // at y = 0.23 there, so the point lies inside it.
        EXPECT_EQ((std::vector<int>{0, 0, 255, 255}), pixel(51, 32)) << "the second sub-mesh is not drawn yet";
        DrawUtil::DrawMeshRaw(*output.channels, *mesh, 5); // past the last: the last one
        EXPECT_EQ((std::vector<int>{255, 255, 0, 255}), pixel(51, 32));
        device.EndFrame();

        // The mesh, the vertex formats and the program go while the device is still current; only
        // then are the global device pointers cleared.
        DestroySingleObject(mesh);
        GetMeshVertexFormatManager().ReleaseAll();
        device.DestroyGpuProgram(program);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    Lumora::CommonPropertyNames::StaticCleanup();
    gGraphicsCaps = GraphicsCaps();
}
