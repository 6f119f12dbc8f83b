/*
 * Drives a graphics device through its public calls and checks the state, counters and surfaces
 * that result, without drawing anything. RecordingGfxDevice stands in for a real backend: a test
 * makes one on the stack, calls the shared device code, then reads back what the device stored or
 * the ordered names in its calls list. A few tests work on the statistics object, the texture ID
 * map or the resource reload function directly. Some state outlives a test, such as the graphics
 * caps, the ID counters, the current device, the plug-in registry, the texture map and the VR
 * device. Tests that change it restore, advance or clear it before they end, so that later tests
 * don't depend on run order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/GfxDevice/NativePluginRegistry.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/gles/RenderSurfacesGLES.h"

namespace
{
// Indexes into the built-in parameter values. The projection slot indexes the matrix parameters
// and the other two index the vector parameters, so the numbers belong to two separate ranges.
enum { kLODFadeSlot = 60, kProjectionParamsSlot = 38, kProjectionSlot = 1 };

TEST(GfxDevice, NewDeviceState)
{
    RecordingGfxDevice device;
    EXPECT_EQ(-1, device.GetActiveCubemapFace());
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_EQ(0.0f, device.GetGlobalDepthBias());
    // -1 marks a built-in parameter that no shader has bound yet. A start value of 0 would look
    // like a real GPU index.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        EXPECT_EQ(-1, device.GetBuiltinParamIndices((ShaderType)stage).mat[0].gpuIndex);
    EXPECT_EQ(Vector4f(1, 0, 0, 0), device.GetBuiltinParamValues().GetVectorParam(8));
    EXPECT_NE(nullptr, device.GetImmediate());
    const GfxDeviceStats::ScreenParams& screen = device.GetFrameStats().GetScreenParams();
    EXPECT_EQ(64, screen.width);
    // 49152 equals 64 * 64 * 12, the same 12 bytes per pixel that the ScreenParams test expects
    // before any formats are given.
    EXPECT_EQ(49152, screen.screenBytes);
}

TEST(GfxDevice, SetLODFadeQuantizesToSixteenths)
{
    struct Case
    {
        float fade;
        float quantized;
    };
    // The second number is the fade cut down to a multiple of 1/16 and capped at 15/16. For 0.07,
    // 0.07 * 16 = 1.12, which drops to 1 and gives 0.0625. For 0.99, 15.84 drops to 15 and gives
    // 0.9375. 1.0 would reach 16 and is held at 15.
    const Case cases[] = {{0.5f, 0.5f}, {0.99f, 0.9375f}, {1.0f, 0.9375f}, {2.0f, 0.9375f}, {0.0f, 0.0f}, {0.07f, 0.0625f}};
    RecordingGfxDevice device;
    for (const Case& c : cases)
    {
        device.SetLODFade(c.fade);
        // x carries the fade exactly as passed in, even for 2.0; the cap applies to y alone.
        EXPECT_EQ(Vector4f(c.fade, c.quantized, 0, 0), device.GetBuiltinParamValues().GetVectorParam(kLODFadeSlot))
            << c.fade;
    }
}

TEST(GfxDevice, SetInvertProjectionMatrixFlipsOncePerChange)
{
    RecordingGfxDevice device;
    // This reference points into the device's own parameter storage, so the checks below see the
    // flips made in place by SetInvertProjectionMatrix.
    Matrix4x4f& projection = device.GetBuiltinParamValues().GetWritableMatrixParam(kProjectionSlot);
    // The values 1 to 16 are distinct and nonzero, so a changed sign or a swapped element shows
    // up. A zero would compare equal to its own negation.
    for (int i = 0; i < 16; ++i)
        projection.m_Data[i] = (float)(i + 1);
    const Matrix4x4f original = projection;

    device.SetInvertProjectionMatrix(true);
    // Repeating the same setting must do nothing. A second flip would negate row 1 again and bring
    // back the original signs, and the checks below would fail.
    device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(-original.Get(1, 1), projection.Get(1, 1));
    EXPECT_EQ(-original.Get(1, 3), projection.Get(1, 3));
    EXPECT_EQ(original.Get(1, 0), projection.Get(1, 0));
    EXPECT_EQ(original.Get(0, 1), projection.Get(0, 1));
    // The x component of the projection parameters follows the flip, -1 while inverted and 1
    // otherwise, so shaders reading it agree with the matrix.
    EXPECT_EQ(-1.0f, device.GetBuiltinParamValues().GetVectorParam(kProjectionParamsSlot).x);

    device.SetInvertProjectionMatrix(false);
    // Turning the inversion off negates row 1 a second time. Negation is exact in floating point,
    // so the matrix must match the saved copy bit for bit.
    EXPECT_EQ(0, memcmp(original.m_Data, projection.m_Data, sizeof(original.m_Data)));
    EXPECT_EQ(1.0f, device.GetBuiltinParamValues().GetVectorParam(kProjectionParamsSlot).x);
}

TEST(GfxDevice, CalculateDeviceProjectionMatrix)
{
    RecordingGfxDevice device;
    Matrix4x4f source;
    for (int i = 0; i < 16; ++i)
        source.m_Data[i] = (float)(i * 3 - 7);

    Matrix4x4f m = source;
    device.CalculateDeviceProjectionMatrix(m, true, true);
    // With the first flag true the matrix must come back untouched, even though a Y inversion is
    // also requested.
    EXPECT_EQ(0, memcmp(source.m_Data, m.m_Data, sizeof(m.m_Data)));

    for (bool invertY : {false, true})
    {
        m = source;
        device.CalculateDeviceProjectionMatrix(m, false, invertY);
        for (int column = 0; column < 4; ++column)
        {
            EXPECT_EQ(source.Get(0, column), m.Get(0, column));
            EXPECT_EQ(invertY ? -source.Get(1, column) : source.Get(1, column), m.Get(1, column));
            // Remaps clip depth from the range -w..w to 0..w: z = -w gives 0 and z = w gives w.
            // The inputs are small integers, so halving their sum is exact and a plain equality
            // check is enough.
            EXPECT_EQ((source.Get(2, column) + source.Get(3, column)) * 0.5f, m.Get(2, column));
            EXPECT_EQ(source.Get(3, column), m.Get(3, column));
        }
    }
}

TEST(GfxDevice, SetWorldMatrixAndTypeSetsBackfaceForOddNegativeScale)
{
    RecordingGfxDevice device;
    Matrix4x4f world;
    world.Get(0, 3) = 5.0f;
    // The transform type is a bit mask. Bit 4 on top of the uniform scale bit is what turns
    // backface mode on here.
    device.SetWorldMatrixAndType(world, (TransformType)(kUniformScaleTransform | 4));
    EXPECT_TRUE(device.lastBackfaceMode);
    EXPECT_EQ(5.0f, device.GetWorldMatrix().Get(0, 3));
    // The same matrix with a type lacking bit 4 must switch the mode off again. The mode comes
    // from the type argument, not from the matrix contents.
    device.SetWorldMatrixAndType(world, kNonUniformScaleTransform);
    EXPECT_FALSE(device.lastBackfaceMode);
    // The matrix is set before the backface mode in both calls, and the mode is sent when it is
    // false as well as when it is true.
    EXPECT_EQ((std::vector<std::string>{"SetWorldMatrix", "SetBackfaceMode", "SetWorldMatrix", "SetBackfaceMode"}),
              device.calls);
}

TEST(GfxDevice, DefaultVertexBufferGrowsByPowersOfTwo)
{
    RecordingGfxDevice device;
    // A request for 0 vertices still yields a usable buffer of one 8-byte vertex, made of the two
    // words checked below.
    GfxBuffer* buffer = device.GetDefaultVertexBuffer(kGfxDefaultVertexBufferWhiteBlack, 0);
    ASSERT_NE(nullptr, buffer);
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ(8u, device.uploads[0].size);
    EXPECT_EQ((std::vector<uint32_t>{0xFFFFFFFFu, 0u}), device.uploads[0].words);
    EXPECT_EQ(kGfxBufferLabelInternal, buffer->GetLabel());

    // Capacity is rounded up to a power of two at 8 bytes per vertex: a request for 3 uploads 4
    // vertices (32 bytes) and a request for 5 uploads 8 (64 bytes).
    device.GetDefaultVertexBuffer(kGfxDefaultVertexBufferWhiteBlack, 3);
    EXPECT_EQ(4u * 8u, device.uploads.back().size);
    // Growing refills the existing buffer object, so a pointer obtained earlier stays the same.
    // The creation count of 1 at the end confirms it.
    EXPECT_EQ(buffer, device.GetDefaultVertexBuffer(kGfxDefaultVertexBufferWhiteBlack, 5));
    EXPECT_EQ(8u * 8u, device.uploads.back().size);
    // Requests for 6 and 8 fit the present capacity of 8, so neither may cause another upload.
    const size_t uploads = device.uploads.size();
    device.GetDefaultVertexBuffer(kGfxDefaultVertexBufferWhiteBlack, 6);
    device.GetDefaultVertexBuffer(kGfxDefaultVertexBufferWhiteBlack, 8);
    EXPECT_EQ(uploads, device.uploads.size());
    EXPECT_EQ(1, device.CountCalls("CreateVertexBuffer"));
}

TEST(GfxDevice, RedBlueDefaultVertexBufferFollowsColourSwizzling)
{
    // The caps are global to the process, so the flag is saved here and put back after the loop.
    const bool savedSwizzle = GetGraphicsCaps().needsToSwizzleVertexColors;
    for (bool swizzle : {false, true})
    {
        GetGraphicsCaps().needsToSwizzleVertexColors = swizzle;
        // A new device per pass matters: an existing one would keep its already filled buffer, and
        // the changed flag would not show.
        RecordingGfxDevice device;
        device.GetDefaultVertexBuffer(kGfxDefaultVertexBufferRedBlue, 2);
        // Swizzling swaps the lowest and the third byte of a colour. That turns 0x00FF0000 into
        // 0x000000FF and back, so the expected words trade places.
        const std::vector<uint32_t> expected = swizzle
            ? std::vector<uint32_t>{0x000000FFu, 0x00FF0000u, 0x000000FFu, 0x00FF0000u}
            : std::vector<uint32_t>{0x00FF0000u, 0x000000FFu, 0x00FF0000u, 0x000000FFu};
        EXPECT_EQ(expected, device.uploads.back().words) << swizzle;
    }
    GetGraphicsCaps().needsToSwizzleVertexColors = savedSwizzle;
}

TEST(GfxDevice, TextureAndComputeBufferIDsAreUniqueAcrossThreads)
{
    RecordingGfxDevice device;
    // The counters are static and shared by every device. Setting them to 0 makes the first ID
    // predictable, and the old values are kept for the end of the test.
    const uint32_t savedTextures = GfxDevice::ms_TextureIDGenerator.exchange(0);
    const uint32_t savedBuffers = GfxDevice::ms_ComputeBufferIDGenerator.exchange(0);
    const TextureID firstTexture = device.CreateTextureID();
    const ComputeBufferID firstBuffer = device.CreateComputeBufferID();
    EXPECT_EQ(1u, firstTexture); // the first ID is 1, for each kind
    EXPECT_EQ(1u, firstBuffer);
    EXPECT_EQ(firstTexture + 1, device.CreateTextureID()); // separate counters
    EXPECT_EQ(firstBuffer + 1, device.CreateComputeBufferID());
    device.FreeTextureID(firstTexture);
    EXPECT_EQ(firstTexture + 2, device.CreateTextureID()); // never reused

    enum { kThreads = 4, kPerThread = 10000 };
    // One list per thread, sized before the threads start. A thread appends to its own list alone,
    // so the test needs no lock and the generators are the one thing shared.
    std::vector<std::vector<TextureID> > textureIDs(kThreads), bufferIDs(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                textureIDs[t].push_back(device.CreateTextureID());
                bufferIDs[t].push_back(device.CreateComputeBufferID());
            }
        });
    // The lists may be read after the join and not before, since the threads are still appending
    // until then.
    for (std::thread& thread : threads)
        thread.join();
    for (const auto* ids : {&textureIDs, &bufferIDs})
    {
        // A set drops duplicates, so reaching the full 4 * 10000 = 40000 entries proves that no ID
        // was given out twice.
        std::set<uint32_t> all;
        for (const auto& list : *ids)
            all.insert(list.begin(), list.end());
        EXPECT_EQ((size_t)kThreads * kPerThread, all.size());
        EXPECT_EQ(0u, all.count(0));
    }
    // Continue above every ID handed out before this test.
    GfxDevice::ms_TextureIDGenerator += savedTextures;
    // Adds to the counter instead of overwriting it, because this test has issued IDs too. The
    // buffer counter stands at 2 + 40000 here; with 50 saved it goes on from 40052, above both
    // ranges.
    GfxDevice::ms_ComputeBufferIDGenerator += savedBuffers;
}

TEST(GfxDeviceStats, ScreenParams)
{
    GfxDeviceStats stats;
    stats.SetScreenParams(1024, 768, -1, -1, -1, -1);
    EXPECT_EQ(1024 * 768 * 12, stats.GetScreenParams().screenBytes);
    // With these four settings a pixel costs 36 bytes: 100 * 50 * 36 = 180000.
    stats.SetScreenParams(100, 50, 4, 4, 4, 4);
    EXPECT_EQ(180000, stats.GetScreenParams().screenBytes);
    // -1 means keep the earlier setting, not return to the default. The default of 12 bytes per
    // pixel would give 60000 here.
    stats.SetScreenParams(100, 50, -1, -1, -1, -1);
    EXPECT_EQ(180000, stats.GetScreenParams().screenBytes);
    EXPECT_EQ(4, stats.GetScreenParams().antiAliasing);
    EXPECT_EQ(4, stats.GetScreenParams().depthBytesPerPixel);
}

TEST(GfxDeviceStats, BatchCountersOnlyInsideAFrame)
{
    RecordingGfxDevice device;
    device.AddBatchingStats(10, 20, 3);
    device.AddStaticBatchStats(10, 20, 3);
    // Set-pass calls are counted outside a frame too, unlike the two batch counters, which ignore
    // the calls above.
    device.AddSetPassStat();
    // A reference to the live counters, so the later checks see new values without fetching it
    // again.
    const GfxDeviceStats::DrawStats& draw = device.GetFrameStats().GetDrawStats();
    EXPECT_EQ(0u, draw.dynamicBatches);
    EXPECT_EQ(0u, draw.staticBatches);
    EXPECT_EQ(1u, draw.setPassCalls);

    device.BeginFrameStats();
    // The arguments are triangles, vertices and batched draw calls, in that order. One call adds
    // one batch however many draw calls it merges.
    device.AddBatchingStats(10, 20, 3);
    device.AddStaticBatchStats(100, 200, 30);
    EXPECT_EQ(1u, draw.dynamicBatches);
    EXPECT_EQ(3u, draw.dynamicBatchedCalls);
    EXPECT_EQ(10u, draw.dynamicBatchedTris);
    EXPECT_EQ(20u, draw.dynamicBatchedVerts);
    EXPECT_EQ(1u, draw.staticBatches);
    EXPECT_EQ(30u, draw.staticBatchedCalls);
    EXPECT_EQ(100u, draw.staticBatchedTris);
    EXPECT_EQ(200u, draw.staticBatchedVerts);

    // The saved copy must survive the reset, so that work done in between can be left out of the
    // frame's numbers.
    device.SaveDrawStats();
    device.ResetFrameStats();
    EXPECT_EQ(0u, draw.dynamicBatches);
    device.RestoreDrawStats();
    EXPECT_EQ(1u, draw.dynamicBatches);
    device.EndFrameStats();
    EXPECT_FALSE(device.GetFrameStats().IsInsideFrame());
}

TEST(GfxDevice, RenderTargetConfigLimits)
{
    RecordingGfxDevice device;
    const int maxSize = GetGraphicsCaps().maxRenderTextureSize;
    const RenderTextureFormat format = (RenderTextureFormat)0;
    const DepthBufferFormat depth = (DepthBufferFormat)0;
    // The limit is inclusive, and width and height are checked separately: one extra pixel in
    // either is enough to refuse.
    EXPECT_TRUE(device.IsRenderTargetConfigValid(maxSize, maxSize, format, depth));
    EXPECT_FALSE(device.IsRenderTargetConfigValid(maxSize + 1, maxSize, format, depth));
    EXPECT_FALSE(device.IsRenderTargetConfigValid(maxSize, maxSize + 1, format, depth));
}

TEST(GfxDevice, RenderSurfaces)
{
    RecordingGfxDevice device;
    // The numbers after the size are 2 samples and depth 3, and the last argument is the flags
    // word. The distinct values reveal a mix-up of arguments.
    RenderSurfaceHandle color = device.CreateRenderColorSurface(7, 32, 16, 2, 3, kTexDim2D, (RenderTextureFormat)0, 1);
    ASSERT_TRUE(color.IsValid());
    EXPECT_EQ(7u, color.object->textureID);
    EXPECT_EQ(32, color.object->width);
    EXPECT_EQ(16, color.object->height);
    EXPECT_EQ(3, color.object->depth);
    EXPECT_EQ(2, color.object->samples);
    EXPECT_EQ(1u, color.object->flags);
    EXPECT_TRUE(color.object->colorSurface);
    EXPECT_FALSE(color.object->backBuffer);

    // A depth surface takes no depth argument, so its depth must come out as 1.
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(8, 32, 16, 1, kTexDim2D, (DepthBufferFormat)2, 0);
    EXPECT_FALSE(depth.object->colorSurface);
    EXPECT_EQ(1, depth.object->depth);
    EXPECT_EQ(0u, depth.object->flags & RenderSurfaceBase::kSurfaceCreateFailed);

    // The clone is a byte copy of the device's own surface structure. It is given back with
    // DeallocRenderSurface, which does not count as a surface destroy in the total below.
    RenderSurfaceBase* clone = device.CloneRenderSurface(color.object);
    EXPECT_EQ(0, memcmp(clone, color.object, device.RenderSurfaceStructMemorySize(true)));
    device.DeallocRenderSurface(clone);

    // From here on the recording device makes surface creation fail. The caller still gets a valid
    // handle, so failure has to be read from the flag and not from the handle.
    device.failSurfaceCreation = true;
    RenderSurfaceHandle failed = device.CreateRenderColorSurface(9, 4, 4, 1, 1, kTexDim2D, (RenderTextureFormat)0, 0);
    ASSERT_TRUE(failed.IsValid());
    EXPECT_EQ((unsigned)RenderSurfaceBase::kSurfaceCreateFailed, failed.object->flags);

    // Destroying also clears the handle passed in, so it can't be used afterwards by mistake.
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
    device.DestroyRenderSurface(failed);
    EXPECT_FALSE(color.IsValid());
    EXPECT_EQ(3, device.surfaceDestroys);
    // An empty handle is accepted and ignored; the destroy count must stay at 3.
    RenderSurfaceHandle none;
    device.DestroyRenderSurface(none);
    EXPECT_EQ(3, device.surfaceDestroys);
}

TEST(GfxDevice, AFailedSurfaceIsNoPlaceholderAndAPlaceholderIsNotFailed)
{
    // A placeholder (a surface without storage) is asked for with the GL
    // placeholder flag; a failed creation must read as neither the other.
    RecordingGfxDevice device;
    const unsigned placeholderFlag = gles::kSurfaceFlagDummy;
    RenderSurfaceHandle placeholder =
        device.CreateRenderColorSurface(0, 4, 4, 1, 1, kTexDim2D, (RenderTextureFormat)0, placeholderFlag);
    EXPECT_EQ(placeholderFlag, placeholder.object->flags);
    // The two flags must be different bits, otherwise one state would be read as the other. The
    // second half of the test checks the reverse direction.
    EXPECT_EQ(0u, placeholder.object->flags & RenderSurfaceBase::kSurfaceCreateFailed);

    device.failSurfaceCreation = true;
    RenderSurfaceHandle failed = device.CreateRenderDepthSurface(0, 4, 4, 1, kTexDim2D, (DepthBufferFormat)2, 0);
    EXPECT_NE(0u, failed.object->flags & RenderSurfaceBase::kSurfaceCreateFailed);
    EXPECT_EQ(0u, failed.object->flags & placeholderFlag);
    device.DestroyRenderSurface(placeholder);
    device.DestroyRenderSurface(failed);
}

TEST(GfxDevice, BackBufferSurfacesSurviveDestroy)
{
    RecordingGfxDevice device;
    device.MakeBackBuffers();
    RenderSurfaceHandle backBuffer = device.GetBackBufferColorSurface();
    // Destroying a back buffer surface is a no-op: the handle stays valid and the backend destroy
    // is not reached.
    device.DestroyRenderSurface(backBuffer);
    EXPECT_TRUE(backBuffer.IsValid());
    EXPECT_EQ(0, device.surfaceDestroys);

    // A description has the device's own surface size, not the base's.
    RenderSurfaceBase* described = device.CloneRenderSurface(device.GetBackBufferDepthSurface().object);
    described->width = 640;
    // Cleared on purpose, to show that the device marks its own surface as a back buffer whatever
    // the description says.
    described->backBuffer = false;
    device.SetBackBufferColorDepthSurface(nullptr, described);
    EXPECT_EQ(640, device.GetBackBufferDepthSurface().object->width);
    EXPECT_TRUE(device.GetBackBufferDepthSurface().object->backBuffer);
    // The device has taken over the contents, not the object, so the description still belongs to
    // the caller.
    device.DeallocRenderSurface(described);
}

TEST(GfxDevice, BufferAccountingCountsLabelZeroOnly)
{
    RecordingGfxDevice device;
    GfxBuffer* vertices = device.CreateVertexBuffer();
    GfxBuffer* indices = device.CreateIndexBuffer();
    GfxBuffer* internal = device.CreateVertexBuffer();
    // Sizes enter the accounting through UpdateBuffer. The totals cover the default label, 100 +
    // 30 = 130 bytes in 2 buffers, and leave out the 1000 internal bytes, which the query by label
    // and target still reports.
    device.UpdateBuffer(vertices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 100, nullptr, 0);
    device.UpdateBuffer(indices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 30, nullptr, 0);
    device.UpdateBuffer(internal, kGfxBufferModeImmutable, kGfxBufferLabelInternal, 1000, nullptr, 0);
    EXPECT_EQ(2, device.GetTotalBufferCount());
    EXPECT_EQ(130u, device.GetTotalBufferBytes());
    EXPECT_EQ(1, device.GetBufferCount(kGfxBufferLabelInternal, kGfxBufferTargetVertex));
    EXPECT_EQ(1000u, device.GetBufferBytes(kGfxBufferLabelInternal, kGfxBufferTargetVertex));
    EXPECT_EQ(0, device.GetBufferCount(kGfxBufferLabelInternal, kGfxBufferTargetIndex));
    // Deleting takes the buffer's bytes back out of the total: 130 - 100 = 30.
    device.DeleteBuffer(vertices);
    EXPECT_EQ(1, device.GetTotalBufferCount());
    EXPECT_EQ(30u, device.GetTotalBufferBytes());
    device.DeleteBuffer(indices);
    device.DeleteBuffer(internal);
    EXPECT_EQ(0, device.GetTotalBufferCount());
}

// Shared data that raises an outside counter when destroyed, which lets a test see the moment of
// release without touching freed memory. The counter must outlive the object.
class CountedData : public ThreadSharedObject
{
public:
    explicit CountedData(int* destroyed) : ThreadSharedObject(kMemVertexData), m_Destroyed(destroyed) {}
    ~CountedData() override { ++*m_Destroyed; }

private:
    int* m_Destroyed;
};

TEST(GfxDevice, ReleaseSharedDataFreesOnTheLastReference)
{
    RecordingGfxDevice device;
    int destroyed = 0;
    // The object starts with one reference, so AddRef makes two. The first release leaves it alive
    // and the second one destroys it.
    CountedData* data = ORVEL_NEW(CountedData, kMemVertexData)(&destroyed);
    data->AddRef();
    device.ReleaseSharedMeshData(data);
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(1, data->GetRefCount());
    device.ReleaseSharedMeshData(data);
    EXPECT_EQ(1, destroyed);
    // Null is accepted, so callers need no check of their own.
    device.ReleaseSharedTextureData(nullptr);
}

void RecordMarker(int eventID);
// Marker callbacks receive just an event number, so they reach the recording device through this
// pointer. It must be set before an event fires and cleared before the device goes out of scope.
RecordingGfxDevice* s_MarkerDevice = nullptr;
void RecordMarker(int eventID)
{
    s_MarkerDevice->calls.push_back("callback " + std::to_string(eventID));
}

TEST(GfxDevice, CustomMarkers)
{
    RecordingGfxDevice device;
    s_MarkerDevice = &device;
    device.InsertCustomMarkerCallback(&RecordMarker, 12);
    EXPECT_EQ((std::vector<std::string>{"BeforePluginRender", "callback 12", "AfterPluginRender"}), device.calls);
    s_MarkerDevice = nullptr;

    // A render event reaches the native plug-ins, each bracketed by the device.
    OrvelPluginFunctions plugin;
    // The lambda captures nothing, so it can convert to a plain function pointer; it too relies on
    // the file-level device pointer.
    plugin.RenderEvent = [](int eventID) { s_MarkerDevice->calls.push_back("plug-in " + std::to_string(eventID)); };
    RegisterPlugin(&device, plugin); // any unique value serves as the handle of an in-process plug-in
    // Makes this the current device while the event is sent. It is unset again below, because the
    // device lives on this test's stack.
    SetGfxDevice(&device);
    s_MarkerDevice = &device;
    // Empties the log so that the comparison covers the marker call alone.
    device.calls.clear();
    device.InsertCustomMarker(5);
    EXPECT_EQ((std::vector<std::string>{"BeforePluginRender", "plug-in 5", "AfterPluginRender"}), device.calls);
    SetGfxDevice(nullptr);
    s_MarkerDevice = nullptr;
    OrvelPluginRegistry::Get().plugins.clear(); // not a library: nothing to close
}

TEST(GfxDevice, InvalidateStateResetsImmediateVertexAndCulling)
{
    RecordingGfxDevice device;
    device.ImmediateColor(0.5f, 0.25f, 0, 0);
    device.ImmediateNormal(1, 2, 3);
    device.InvalidateState();
    // The checked components were all given values other than their defaults (0.5, 0 and 2), so
    // they can pass only if the reset to white and a zero normal took place.
    const DrawImmediate::ImmediateVert& vertex = device.GetImmediate()->GetCurrentVertex();
    EXPECT_EQ(1.0f, vertex.color[0]);
    EXPECT_EQ(1.0f, vertex.color[3]);
    EXPECT_EQ(0.0f, vertex.normal[1]);
}

TEST(GfxDevice, GeometryJobFences)
{
    RecordingGfxDevice device;
    const UniqueSmallID fence = device.CreateGeometryJobFence();
    device.PutGeometryJobFence(fence);
    EXPECT_EQ(1u, device.GetGeometryJobTasks().GetPutFenceCount());
    // The low 24 bits of a fence ID are its index; the upper 8 bits are masked off before
    // comparing.
    EXPECT_EQ(fence & 0x00FFFFFFu, device.GetGeometryJobTasks().GetLastPutFenceIndex());
    device.PutGeometryJobFence(fence); // no longer alive
    EXPECT_EQ(1u, device.GetGeometryJobTasks().GetPutFenceCount());

    const UniqueSmallID pending = device.CreateGeometryJobFence();
    // Ending the frame retires fences that were created but not put. A late put is then ignored,
    // and the count stays at 1.
    device.EndGeometryJobFrame();
    EXPECT_FALSE(device.IsGeometryJobFenceAlive(pending));
    device.PutGeometryJobFence(pending);
    EXPECT_EQ(1u, device.GetGeometryJobTasks().GetPutFenceCount());
}

TEST(GfxDevice, NativeTexturesGoToTheTextureIdMap)
{
    TextureIdMap::Initialize();
    RecordingGfxDevice device;
    device.RegisterNativeTexture(5, 0x1234, kTexDim2D);
    // Registering the same ID again replaces the native texture instead of adding a second entry.
    device.RegisterNativeTexture(5, 0x5678, kTexDim2D);
    EXPECT_EQ(0x5678u, TextureIdMap::QueryNativeTexture(5));
    device.UnregisterNativeTexture(5);
    // A repeated unregister is harmless, and a query for an unknown ID returns 0.
    device.UnregisterNativeTexture(5);
    EXPECT_EQ(0u, TextureIdMap::QueryNativeTexture(5));
    TextureIdMap::Cleanup();
    device.RegisterNativeTexture(6, 1, kTexDim2D); // no map: nothing to do
    EXPECT_FALSE(TextureIdMap::IsInitialized());
}

TEST(TextureIdMap, GrowsAndShrinks)
{
    TextureIdMap::Initialize();
    EXPECT_EQ(32u, TextureIdMap::GetBucketCount());
    for (TextureID id = 1; id <= 100; ++id)
        TextureIdMap::UpdateTexture(id, id * 10);
    EXPECT_EQ(100u, TextureIdMap::GetEntryCount());
    // At least two buckets per entry: 100 entries need 200 or more, so the table has to have grown
    // from its initial 32.
    EXPECT_GE(TextureIdMap::GetBucketCount(), 200u);
    EXPECT_EQ(550u, TextureIdMap::QueryNativeTexture(55));
    TextureIdMap::UpdateTexture(0xFFFFFFFFu, 1); // reserved keys are never stored
    TextureIdMap::UpdateTexture(0xFFFFFFFEu, 1);
    EXPECT_EQ(100u, TextureIdMap::GetEntryCount());
    for (TextureID id = 1; id <= 100; ++id)
        TextureIdMap::RemoveTexture(id);
    TextureIdMap::UpdateTexture(1, 1); // an insert lets the table shrink
    EXPECT_LT(TextureIdMap::GetBucketCount(), 256u);
    TextureIdMap::Initialize(); // a second initialisation keeps the map
    EXPECT_EQ(1u, TextureIdMap::GetEntryCount());
    TextureIdMap::Cleanup();
    // Queries after Cleanup return 0 as for an unknown ID, so callers may ask without a map.
    EXPECT_EQ(0u, TextureIdMap::QueryNativeTexture(1));
}

TEST(GfxThreadableDevice, RefusesSetShadersMainThread)
{
    RecordingGfxDevice device;
    GfxTestLogCapture log;
    // The call must be refused with a single logged message and not recorded as a device call,
    // which the last check confirms.
    device.SetShadersMainThread(nullptr, nullptr, nullptr);
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead", log.messages[0].first);
    EXPECT_EQ(1, log.messages[0].second);
    EXPECT_EQ(0, device.CountCalls("SetShadersMainThread"));
}

TEST(GfxDevice, CommonReloadResources)
{
    // Flag 1 releasing created render textures is checked with the render textures.
    GfxTestLogCapture log;
    // The argument is a mask of flags. Flags 4 and 1 log nothing, so the one message found later
    // comes from flag 2.
    CommonReloadResources(4 | 1);
    EXPECT_TRUE(log.messages.empty());
    CommonReloadResources(2);
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("Cannot reload shaders on this platform", log.messages[0].first);
    EXPECT_EQ(1, log.messages[0].second);
}

TEST(GfxDevice, DynamicVBOIsMadeOnceAndSwappedWithTheFramesLowBits)
{
    RecordingGfxDevice device;
    // Swapping before the buffer has been requested must create it, since this frame appears in
    // its list. The frame number is cut to its low 16 bits: 0x12345 becomes 0x2345.
    device.SwapDynamicVBOBuffers(0x12345);
    // The cast relies on the recording device creating its own RecordingDynamicVBO. The reference
    // must not be used after DeleteDynamicVBO below.
    RecordingDynamicVBO& vbo = static_cast<RecordingDynamicVBO&>(device.GetDynamicVBO());
    device.SwapDynamicVBOBuffers(7);
    EXPECT_EQ((std::vector<uint32_t>{0x2345u, 7u}), vbo.swappedFrames);
    EXPECT_EQ(1, device.CountCalls("CreateDynamicVBO"));
    device.DeleteDynamicVBO();
    device.GetDynamicVBO();
    EXPECT_EQ(2, device.CountCalls("CreateDynamicVBO"));
}

TEST(GfxDevice, OnDeleteAndOnCreateResetTheSharedState)
{
    RecordingGfxDevice device;
    // Gives the shared state values that differ from their defaults, so that the checks after
    // OnCreate can tell a reset from state that was never touched.
    device.SetGlobalDepthBias(1.0f, 2.0f);
    device.SetStencilRefWhenStencilWasSkipped(3);
    device.BeginFrameStats();
    device.AddBatchingStats(1, 1, 1);
    GfxBuffer* buffer = device.CreateVertexBuffer();
    device.UpdateBuffer(buffer, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 10, nullptr, 0);
    device.GetDynamicVBO();
    const UniqueSmallID fence = device.CreateGeometryJobFence();

    device.OnDelete();
    EXPECT_FALSE(device.IsGeometryJobFenceAlive(fence));
    EXPECT_EQ(0, device.GetTotalBufferCount()); // the lists are gone with their entries
    device.OnCreate();
    EXPECT_EQ(0.0f, device.GetGlobalDepthBias());
    EXPECT_EQ(0.0f, device.GetGlobalSlopeDepthBias());
    EXPECT_EQ(0, device.GetStencilRefWhenStencilWasSkipped());
    EXPECT_EQ(0u, device.GetFrameStats().GetDrawStats().dynamicBatches);
    EXPECT_NE(nullptr, device.GetImmediate());
    // A second creation shows that the first dynamic buffer did not survive OnDelete and OnCreate.
    device.GetDynamicVBO();
    EXPECT_EQ(2, device.CountCalls("CreateDynamicVBO"));
    // The buffer object outlived the lists that tracked it. This enters it again, so the count is
    // back at 1 before the buffer is deleted.
    device.OnCreateBuffer(buffer);
    EXPECT_EQ(1, device.GetTotalBufferCount());
    device.DeleteBuffer(buffer);
}

// Logs the VR frame hooks in the order they arrive, with their arguments, so that one comparison
// checks routing, order and values.
class RecordingVRDevice : public IVRDevice
{
public:
    std::vector<std::string> calls;
    void BeginFrameGfxThread(unsigned frame) override { calls.push_back("begin " + std::to_string(frame)); }
    void EndFrameGfxThread(unsigned frame) override { calls.push_back("end " + std::to_string(frame)); }
    void EndEyeGfxThread(int eye) override { calls.push_back("eye " + std::to_string(eye)); }
};

TEST(GfxDevice, VRFrameHooksReachARegisteredDevice)
{
    RecordingGfxDevice device;
    device.BeginFrameVR(1); // no VR device: nothing happens
    RecordingVRDevice vr;
    SetIVRDevice(&vr);
    device.BeginFrameVR(2);
    device.EndEyeVR(1);
    device.EndFrameVR(2);
    // The registered device is a local object, so it has to be unregistered before the test
    // returns.
    SetIVRDevice(nullptr);
    EXPECT_EQ((std::vector<std::string>{"begin 2", "eye 1", "end 2"}), vr.calls);
}

void CountCall(void* counter)
{
    ++*static_cast<int*>(counter);
}

TEST(GfxDevice, ExecuteAsyncRunsOnTheCallingThread)
{
    RecordingGfxDevice device;
    int count = 0;
    JobFence none;
    // The argument pointer carries the plain address of count, and CountCall casts it back to int,
    // so both ends must agree on the type. The count is read straight after the call with no wait,
    // which holds because the work runs before ExecuteAsync returns.
    device.ExecuteAsync(&CountCall, reinterpret_cast<GfxDeviceAsyncCommand::Arg*>(&count), none);
    EXPECT_EQ(1, count);
}

TEST(GfxDevice, SmallDefaults)
{
    RecordingGfxDevice device;
    EXPECT_EQ(std::make_pair(1, 1), device.CreateSparseTexture(1, 64, 64, (TextureFormat)4, 1, (TextureColorSpace)0));
    EXPECT_TRUE(device.HandleInvalidState());
    EXPECT_EQ(2, (int)device.GetDefaultHDRRTFormat());
    EXPECT_EQ(0, (int)device.GetDefaultRTFormat());
    EXPECT_EQ(1, device.GetMultiGPUCount());
    EXPECT_EQ(32000, GfxDevice::GetMaxStaticBatchIndices());
    // These callback lists are static, so code that registers in one of them and stays registered
    // when this test runs makes the check fail.
    EXPECT_EQ(0u, GfxDevice::InitializeGfxDeviceResourcesCallbacks.GetNumRegistered());
    EXPECT_EQ(0u, GfxDevice::CleanupGfxDeviceResourcesCallbacks.GetNumRegistered());
    EXPECT_EQ(0u, GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks.GetNumRegistered());
    static_cast<GfxDevice&>(device).PresentFrame(nullptr);
    EXPECT_EQ(1, device.CountCalls("PresentFrame"));

    RecordingGfxDevice other;
    other.SetLODFade(0.5f);
    // The built-in parameter values travel with the context data: the fade set on the other device
    // must be readable here.
    device.CopyContextDataFrom(other);
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0, 0), device.GetBuiltinParamValues().GetVectorParam(kLODFadeSlot));

    RectT<int> rect(0, 10, 100, 30);
    // Changes the origin between top and bottom: y becomes 200 - (10 + 30) = 160. Flipping once
    // more would give 200 - (160 + 30) = 10, the starting value.
    GfxDevice::FlipRectForViewport(rect, 200);
    EXPECT_EQ(160, rect.y);
}
}
