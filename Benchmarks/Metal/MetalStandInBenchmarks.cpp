#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Platform/Metal/Tests/MetalDrawHelpers.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Rendering/Tests/FixtureGeometry.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/TextureFormats/TextureFormat.h"
#include "Tests/SampleGame/SampleSceneDevices.h"

// A frame of the sample's "Main"-like scene (Tests/SampleGame/SampleSceneDevices.h:
// ground, cube, sphere and ball under one directional light) at 1280 x 960 with
// depth, drawn through the player's devices with the same scene code: the Metal
// device on the stand-in, whose rasteriser runs when the frame's command buffer
// is committed, against the GL core device on Mesa's llvmpipe. Each frame ends
// with a one-pixel read through the device, which commits the frame and waits
// for its drawing (llvmpipe too defers it until then). The present is left out:
// the frame is drawn off-screen, and the stand-in's present is the shell's copy
// of its 640 x 480 back buffer into the drawable, a textured quad of its own.
//
// BM_MetalStandInMainLikeScene stays for what the pair does not measure: the
// rasteriser alone. It draws the same triangles, matrices and colours through
// the stand-in's own objects, without the device (and without culling), so that
// the device pair's Metal side shows what the device adds to it. The stand-in
// is a test tool, not a renderer: the ratios are a note.

namespace
{
const int kFrameWidth = 1280, kFrameHeight = 960;

void RunMainLikeFrames(benchmark::State& state, GfxDeviceRenderer renderer)
{
    if (!CGLIsDisplayAvailable())
    {
        state.SkipWithError("no surfaceless EGL display");
        return;
    }
    SampleScene::DeviceScene::PrepareSystems();
    SampleScene::SceneLog log;
    SampleScene::DeviceScene scene;
    if (!scene.Start(renderer))
    {
        state.SkipWithError("the device did not start");
        return;
    }
    SampleScene::FrameTarget target = scene.CreateTarget(kFrameWidth, kFrameHeight);
    const SampleScene::SceneSetup setup = SampleScene::SceneSetups().front();
    uint8_t pixel[4] = {};
    ImageReference onePixel(1, 1, 4, kTexFormatRGBA32, pixel);
    std::string undrawn;
    bool read = true;
    auto frame = [&]() {
        undrawn = scene.DrawFrame(setup, target);
        read = scene.Read(onePixel, kFrameWidth / 2, kFrameHeight / 2, 1, 1) && read;
        scene.EndFrame();
    };
    // The first frame makes the programs, pipelines and buffers the later ones
    // reuse; the ground lies at the frame's centre, not the clear colour.
    frame();
    const bool cleared = std::abs(pixel[0] - (int)std::lround(SampleScene::kClearColor.r * 255.0f)) <= 1 &&
                         std::abs(pixel[2] - (int)std::lround(SampleScene::kClearColor.b * 255.0f)) <= 1;
    if (!undrawn.empty() || !read || cleared)
        state.SkipWithError(("the frame did not draw: " + (undrawn.empty() ? std::string("no scene read back") : undrawn)).c_str());
    else
        for (auto _ : state)
            frame();
    state.SetItemsProcessed((int64_t)state.iterations());
    scene.DestroyTarget(target);
    if (scene.Stop() != 0)
        state.SkipWithError("the stand-in counted validation errors");
    else if (!log.Problems().empty())
        state.SkipWithError(("the run logged: " + log.Problems()).c_str());
}

void BM_MainLikeSceneMetalDeviceOnStandIn(benchmark::State& state)
{
    RunMainLikeFrames(state, kGfxRendererMetal);
}
BENCHMARK(BM_MainLikeSceneMetalDeviceOnStandIn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MainLikeSceneGLCoreDeviceOnLlvmpipe(benchmark::State& state)
{
    RunMainLikeFrames(state, kGfxRendererOpenGLCore);
}
BENCHMARK(BM_MainLikeSceneGLCoreDeviceOnLlvmpipe)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The fixture geometry of a scene object, as position and normal floats.
std::vector<float> RasteriserVertices(const FixtureShaders::Geometry& geometry)
{
    std::vector<float> vertices;
    for (size_t i = 0; i < geometry.positions.size(); ++i)
        vertices.insert(vertices.end(), {geometry.positions[i].x, geometry.positions[i].y, geometry.positions[i].z,
                                         geometry.normals[i].x, geometry.normals[i].y, geometry.normals[i].z});
    return vertices;
}

void BM_MetalStandInMainLikeScene(benchmark::State& state)
{
    MTLDevice* device = MetalStandIn::Device();
    MTLCommandQueue* queue = device->newCommandQueue();
    MTLTexture* color = MetalDrawHelpers::Target(device, MTLPixelFormatBGRA8Unorm, kFrameWidth, kFrameHeight);
    MTLTexture* depth = MetalDrawHelpers::Target(device, MTLPixelFormatDepth32Float, kFrameWidth, kFrameHeight);
    // The sample's programs' execution lines: position and normal at 0 and 12 of 24 bytes.
    const MetalDrawHelpers::Layout layout{{{0, 30, 0}, {1, 30, 12}}, 24};
    MTLRenderPipelineState* lit =
        MetalDrawHelpers::Pipeline(device, "transform position=0 clip=0 world=64 normal=1", "lambert color=0 light=16 direction=32",
                                   layout, MTLPixelFormatBGRA8Unorm, MTLPixelFormatDepth32Float);
    MTLRenderPipelineState* unlit = MetalDrawHelpers::Pipeline(device, "transform position=0 clip=0", "constant color=0", layout,
                                                               MTLPixelFormatBGRA8Unorm, MTLPixelFormatDepth32Float);
    MTLDepthStencilDescriptor depthDesc;
    depthDesc.depthCompareFunction = 3; // less-equal
    depthDesc.depthWriteEnabled = true;
    MTLDepthStencilState* depthState = device->newDepthStencilStateWithDescriptor(&depthDesc);

    // The scene's view and projection, its depth taken to Metal's [0, 1].
    const SampleScene::SceneSetup setup = SampleScene::SceneSetups().front();
    Matrix4x4f toZeroOne, projection, viewProjection;
    toZeroOne.SetIdentity();
    toZeroOne.Get(2, 2) = 0.5f;
    toZeroOne.Get(2, 3) = 0.5f;
    const Matrix4x4f glProjection = setup.Projection((float)kFrameWidth / (float)kFrameHeight), view = setup.View();
    MultiplyMatrices4x4(&toZeroOne, &glProjection, &projection);
    MultiplyMatrices4x4(&projection, &view, &viewProjection);
    const FixtureShaders::Geometry geometries[3] = {FixtureShaders::GroundGeometry(40.0f), FixtureShaders::CubeGeometry(),
                                                    FixtureShaders::SphereGeometry()};
    const float lightColor[4] = {setup.lightColor.r, setup.lightColor.g, setup.lightColor.b, setup.lightColor.a};
    const float towardsSun[4] = {setup.towardsSun.x, setup.towardsSun.y, setup.towardsSun.z, 0.0f};
    std::vector<MetalDrawHelpers::Draw> draws;
    for (const SampleScene::SceneObject& object : SampleScene::SceneObjects())
    {
        MetalDrawHelpers::Draw draw;
        draw.pipeline = object.lit ? lit : unlit;
        draw.depthStencil = depthState;
        draw.stride = 24;
        draw.vertices = RasteriserVertices(geometries[object.mesh]);
        for (uint32_t index : geometries[object.mesh].indices)
            draw.indices.push_back((uint16_t)index);
        const Matrix4x4f world = object.World();
        Matrix4x4f clip;
        MultiplyMatrices4x4(&viewProjection, &world, &clip);
        draw.vertexConstants.assign(clip.GetPtr(), clip.GetPtr() + 16);
        draw.vertexConstants.insert(draw.vertexConstants.end(), world.GetPtr(), world.GetPtr() + 16);
        draw.fragmentConstants = {object.color.r, object.color.g, object.color.b, object.color.a};
        draw.fragmentConstants.insert(draw.fragmentConstants.end(), lightColor, lightColor + 4);
        draw.fragmentConstants.insert(draw.fragmentConstants.end(), towardsSun, towardsSun + 4);
        draws.push_back(draw);
    }
    const MTLClearColor clear = MTLClearColorMake(SampleScene::kClearColor.r, SampleScene::kClearColor.g,
                                                  SampleScene::kClearColor.b, SampleScene::kClearColor.a);
    for (auto _ : state)
        MetalDrawHelpers::Render(queue, color, depth, clear, draws);
    state.SetItemsProcessed((int64_t)state.iterations());
    depthState->release();
    unlit->release();
    lit->release();
    depth->release();
    color->release();
    queue->release();
}
BENCHMARK(BM_MetalStandInMainLikeScene)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
