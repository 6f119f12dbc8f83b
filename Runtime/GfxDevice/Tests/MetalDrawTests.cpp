/*
 * Runs draws through the Metal device and checks them in two ways: by the recorded command log and
 * by pixels read back from the target. The fixture uploads one quad and two programs. SetColor
 * rebuilds the value buffers and makes the programs current, and Draw then encodes index ranges
 * with whatever state the device holds. CurrentLog grows over the draws of a frame, so a second
 * look counts the earlier commands too. Pixels are read after CommitAndWait, and a test that draws
 * again after that calls BeginFrame first. The last test needs no draw and checks the conversion
 * tables directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderTargetBinding.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/Tests/MetalProgramTestSupport.h"
#include "Runtime/GfxDevice/metal/PipelinesMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

namespace
{
/// A full-screen quad of float3 positions with six 16-bit indices, drawn by the
/// constant-colour programs with the device's projection of identity matrices.
class MetalDrawTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        // Four corners, counter-clockwise from the lower left, reaching clip space's edges at -1
        // and 1. With identity matrices they cover the whole target, so a test may sample
        // whichever pixel it likes.
        const float positions[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
        // The quad's six indices appear twice. That lets a range of six begin at byte 6 (index 3)
        // and still read a whole quad, 0 2 3 0 1 2, and lets one range take twelve indices.
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3};
        m_Vertices = m_Device->CreateVertexBuffer();
        m_Device->UpdateBuffer(m_Vertices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(positions), positions, 0);
        m_Indices = m_Device->CreateIndexBuffer();
        m_Device->UpdateBuffer(m_Indices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(indices), indices, 0);
        VertexChannelsInfo info = {};
        info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
        m_Declaration = m_Device->GetVertexDeclaration(info);
        m_Channels.Bind(kShaderChannelVertex, kVertexCompAttrib0);

        m_Vertex = metaltest::NewProgram(kMetalVertexProgramType, metaltest::kVertexSource);
        m_Fragment = metaltest::NewProgram(kMetalFragmentProgramType, metaltest::kFragmentSource);
        // The built-in MVP at byte 0 of the vertex constants, as the blob's "glstate_matrix_mvp" gives it.
        metaltest::FillConstantBuffer(m_VertexParams, 64, {});
        // The parameter list above is empty, so the matrix is no value parameter. It is a built-in
        // that fills the 64 bytes (4 x 4 floats) from the device's matrices, which is why a test
        // can move the quad with SetWorldMatrix alone.
        m_VertexParams.GetBuiltinParams().mat[0].gpuIndex = 0;
        m_VertexParams.GetBuiltinParams().mat[0].rows = 4;
        m_VertexParams.GetBuiltinParams().mat[0].cols = 4;
        // One row makes this a vector parameter at byte 0. SetColor finds it by that offset, so
        // the two must change together.
        metaltest::FillConstantBuffer(m_FragmentParams, 16, {{"_Color", 0, kShaderParamFloat, 1, 4}});
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetWorldMatrix(identity);
        m_Device->SetViewMatrix(identity);
        m_Device->SetProjectionMatrix(identity);
        // Comes last because ValueBuffer reads the first constant buffer of both parameter tables,
        // which must be filled by now.
        SetColor(1.0f, 0.0f, 0.0f, 1.0f);
    }
    // Programs and buffers are released through m_Device, so this happens before the base class
    // tears down. A test that destroys one of them itself has to put a live one in its place.
    void TearDown() override
    {
        m_Device->DestroyGpuProgram(m_Vertex);
        m_Device->DestroyGpuProgram(m_Fragment);
        m_Device->DeleteBuffer(m_Vertices);
        m_Device->DeleteBuffer(m_Indices);
        MetalDeviceTest::TearDown();
    }

    // Colours travel only in the constant values, so a change of colour leaves programs and
    // pipeline alone. The fragment buffer is 36 bytes: an end mark, the parameter's position in
    // the list, 16 bytes of colour, an end mark, a zero texture count and a last end mark. The
    // vertex buffer has no values and takes 16. Call this again after replacing a program, since
    // it is also what hands the programs to the device.
    void SetColor(float r, float g, float b, float a)
    {
        m_FragmentValues = metaltest::ValueBuffer(m_FragmentParams, {{0, {r, g, b, a}}});
        m_VertexValues = metaltest::ValueBuffer(m_VertexParams, {});
        // The three arrays are indexed by shader type and must agree slot by slot: the vertex
        // stage is in slot 1, the fragment stage in slot 2, and unused stages stay null.
        GpuProgram* programs[kShaderTypeCount] = {nullptr, m_Vertex, m_Fragment, nullptr, nullptr, nullptr};
        const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, &m_VertexParams, &m_FragmentParams, nullptr, nullptr, nullptr};
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, m_VertexValues.data(), m_FragmentValues.data(), nullptr, nullptr, nullptr};
        m_Device->SetShadersThreadable(programs, params, buffers);
    }

    // Encodes the ranges as one DrawBuffers call, with whatever colour, matrices and states were
    // set before. Passing other channels changes which inputs the shader asks for, while the
    // mesh's declaration stays the same.
    void Draw(std::vector<DrawBuffersRange> ranges, const ChannelAssigns* channels = nullptr)
    {
        // The stride is 12 bytes, three 4-byte floats, so a base vertex of 1 moves the stream's
        // offset to 12.
        const VertexStreamSource stream = {m_Vertices, 12, 0};
        m_Device->DrawBuffers(m_Indices, &stream, 1, ranges.data(), (int)ranges.size(), m_Declaration,
                              channels != nullptr ? *channels : m_Channels);
    }
    // The start is given in bytes, not indices: with 16-bit indices, index 3 is byte 6. The
    // defaults draw the quad once.
    static DrawBuffersRange Range(uint32_t firstIndexByte = 0, uint32_t indexCount = 6, uint32_t baseVertex = 0,
                                  GfxPrimitiveType topology = kPrimitiveTriangles)
    {
        return DrawBuffersRange{topology, firstIndexByte, indexCount, baseVertex, 0, 4, 1};
    }

    /// The vertex-stream bindings (buffer index 1), not the constant buffer's.
    static size_t CountStreamBinds(const std::vector<std::string>& log)
    {
        // A line counts if it starts with the 15 letters of the command and ends in a space and a
        // 1. The space matters: "setVertexBuffer '' 12 1" counts, while a binding at index 11
        // would not.
        return (size_t)std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return line.compare(0, 15, "setVertexBuffer") == 0 && line.size() > 2 && line.compare(line.size() - 2, 2, " 1") == 0;
        });
    }
    // Matches by prefix, so arguments after the prefix are ignored. A prefix that ends in a number
    // also matches longer numbers, as "setCullMode 1" would match "setCullMode 10".
    static size_t CountLines(const std::vector<std::string>& log, const std::string& prefix)
    {
        return (size_t)std::count_if(log.begin(), log.end(),
                                     [&prefix](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; });
    }
    // Returns tightly packed rows of four bytes per pixel in the order blue, green, red, alpha, so
    // pixel n starts at byte 4 * n. Call it after CommitAndWait, because encoded draws reach the
    // texture only when the GPU has run them.
    std::vector<uint8_t> BackBufferPixels()
    {
        std::vector<uint8_t> pixels(4 * MetalTestShell::kWidth * MetalTestShell::kHeight);
        metal::AsMetal(m_Shell.color)->texture->getBytes(pixels.data(), 4 * MetalTestShell::kWidth,
                                                         MTLRegionMake2D(0, 0, MetalTestShell::kWidth, MetalTestShell::kHeight), 0);
        return pixels;
    }

    GfxBuffer* m_Vertices = nullptr;
    GfxBuffer* m_Indices = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    ChannelAssigns m_Channels;
    GpuProgramMetal* m_Vertex = nullptr;
    GpuProgramMetal* m_Fragment = nullptr;
    GpuProgramParameters m_VertexParams, m_FragmentParams;
    std::vector<uint8_t> m_VertexValues, m_FragmentValues;
};

// The two draws differ in constant values alone, which are no part of a pipeline. The second quad
// covers the first, so green in each pixel also shows that the new values were bound even though
// the pipeline was not set again.
TEST_F(MetalDrawTest, TwoDrawsOfOneStateShareAPipelineAndFillTheTarget)
{
    ASSERT_TRUE(m_Vertex->IsSupported());
    ASSERT_TRUE(m_Fragment->IsSupported());
    Draw({Range()});
    SetColor(0.0f, 1.0f, 0.0f, 1.0f);
    Draw({Range()});
    EXPECT_EQ(m_Device->GetPipelines().GetPipelineCount(), 1u);
    const std::vector<std::string> log = CommitAndWait();
    EXPECT_EQ(CountLines(log, "setRenderPipelineState"), 1u) << "the same pipeline is set once";
    // In the logged arguments 3 is MTLPrimitiveTypeTriangle and 6 is the index count.
    EXPECT_EQ(CountLines(log, "drawIndexedPrimitives 3 6 0"), 2u);
    const std::vector<uint8_t> pixels = BackBufferPixels();
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(std::vector<int>(pixels.begin() + (long)i, pixels.begin() + (long)i + 4), (std::vector<int>{0, 255, 0, 255}))
            << "pixel " << i / 4 << " has the second draw's colour";
    EXPECT_EQ(MetalStandIn::GetCounters().validationErrors, 0u);
}

// Writing source times one plus target times zero to each channel equals a plain write, so
// blending can be off. Each later case departs from the first in one respect, the mask, the
// factors or the operation, and that alone must turn it on.
TEST_F(MetalDrawTest, BlendingIsOffOnlyForThePlainReplaceWithTheFullMask)
{
    const struct
    {
        GfxBlendState state;
        bool enabled;
    } cases[] = {
        {{15, kBlendOne, kBlendZero, kBlendOne, kBlendZero, 0, 0, false, 0}, false},
        {{7, kBlendOne, kBlendZero, kBlendOne, kBlendZero, 0, 0, false, 0}, true},
        {{15, 5, 10, kBlendOne, kBlendZero, 0, 0, false, 0}, true},
        {{15, kBlendOne, kBlendZero, kBlendOne, kBlendZero, 1, 0, false, 0}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(metal::IsBlendingEnabled(c.state), c.enabled) << "mask " << c.state.renderTargetWriteMask;

    // Half-transparent red over the blue clear, by source alpha.
    const ColorRGBAf blue(0.0f, 0.0f, 1.0f, 1.0f);
    m_Device->Clear(1, blue, 1.0f, 0);
    m_Device->SetBlendState(m_Device->CreateBlendState({15, 5, 10, 5, 10, 0, 0, false, 0}));
    SetColor(1.0f, 0.0f, 0.0f, 0.25f);
    Draw({Range()});
    CommitAndWait();
    const std::vector<uint8_t> pixels = BackBufferPixels();
    // Red is 0.25 * 255 = 63.75 and blue is 0.75 * 255 = 191.25. The tolerance of 1 leaves room
    // for rounding.
    EXPECT_NEAR(pixels[2], 64, 1);
    EXPECT_NEAR(pixels[1], 0, 1);
    EXPECT_NEAR(pixels[0], 191, 1);
}

TEST_F(MetalDrawTest, AnInputTheMeshLacksReadsTheDefaultAttribute)
{
    // Works on a copy so that m_Channels keeps its single input for the second draw. The normal is
    // bound here but absent from the vertex declaration, and that gap is what the default
    // attribute buffer fills.
    ChannelAssigns channels = m_Channels;
    channels.Bind(kShaderChannelNormal, (VertexComponent)(kVertexCompAttrib0 + 1));
    Draw({Range()}, &channels);
    const std::vector<std::string> log = CurrentLog();
    const std::string defaultBuffer = "setVertexBuffer '" + m_Device->GetDefaultAttributeBuffer()->label + "' 0 5";
    EXPECT_EQ(CountLines(log, defaultBuffer), 1u);
    Draw({Range()});
    EXPECT_EQ(CountLines(CurrentLog(), defaultBuffer), 1u) << "a mesh with every input needs no default attribute";
    // The vertex inputs are part of a pipeline, so the same two programs need one pipeline with
    // the normal and another without it.
    EXPECT_EQ(m_Device->GetPipelines().GetPipelineCount(), 2u);
}

// The first half checks that two draws with unchanged states send each state once. The second half
// checks by pixels that the cull mode has its proper effect, with a new frame for each mode.
TEST_F(MetalDrawTest, RasterAndDepthStencilStatesAreSentWhenDirty)
{
    m_Device->SetRasterState(m_Device->CreateRasterState({kCullBack, 0, 0.0f}));
    m_Device->SetForceCullMode(kCullFront);
    GfxStencilState stencil = {};
    m_Device->SetStencilState(m_Device->CreateStencilState(stencil), 3);
    Draw({Range()});
    Draw({Range()});
    const std::vector<std::string> log = CurrentLog();
    EXPECT_EQ(CountLines(log, "setCullMode 1"), 1u) << "the forced cull mode wins, sent once";
    EXPECT_EQ(CountLines(log, "setStencilReferenceValue 3"), 1u);
    EXPECT_EQ(CountLines(log, "setDepthStencilState"), 1u);
    EXPECT_EQ(m_Device->GetPipelines().GetDepthStencilCount(), 1u);

    CommitAndWait();

    // The quad winds counter-clockwise on the target, so it is a back face:
    // culling front faces keeps it, culling back faces removes it.
    const struct
    {
        CullMode cull;
        std::vector<int> pixel; // BGRA
    } cases[] = {{kCullFront, {0, 0, 255, 255}}, {kCullBack, {255, 0, 0, 255}}, {kCullOff, {0, 0, 255, 255}}};
    for (const auto& c : cases)
    {
        m_Device->BeginFrame();
        m_Device->Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        m_Device->SetForceCullMode(c.cull);
        SetColor(1.0f, 0.0f, 0.0f, 1.0f);
        Draw({Range()});
        // The first case asks for the mode that was already forced before the loop and still
        // expects a line. A new frame has a new encoder, which starts with Metal's defaults, so
        // the device must send its states again.
        EXPECT_EQ(CountLines(CurrentLog(), "setCullMode " + std::to_string((int)c.cull)), 1u);
        CommitAndWait();
        const std::vector<uint8_t> pixels = BackBufferPixels();
        EXPECT_EQ(std::vector<int>(pixels.begin() + 4 * 100, pixels.begin() + 4 * 100 + 4), c.pixel) << "cull " << (int)c.cull;
    }
}

// When the far quad comes first, the near one passes the test and covers it. When the near quad
// comes first, the far one must be rejected. Testing both orders tells a working depth test from
// plain overwriting, which would pass the first order alone.
TEST_F(MetalDrawTest, TheDepthTestKeepsTheNearerQuadInEitherOrder)
{
    m_Device->SetDepthState(m_Device->CreateDepthState(GfxDepthState{true, 2})); // write, less
    const struct
    {
        float firstZ, secondZ;
    } orders[] = {{0.5f, -0.5f}, {-0.5f, 0.5f}};
    for (const auto& order : orders)
    {
        m_Device->BeginFrame();
        // Depth goes back to 1.0 for each order. Otherwise the near depth left by the first order
        // would make an equally near quad fail the "less" test.
        m_Device->Clear(3, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        const float zs[2] = {order.firstZ, order.secondZ};
        for (float z : zs)
        {
            Matrix4x4f world;
            world.SetTranslate(Vector3f(0.0f, 0.0f, z));
            m_Device->SetWorldMatrix(world);
            // The nearer quad (smaller depth) is green, the farther red.
            SetColor(z < 0.0f ? 0.0f : 1.0f, z < 0.0f ? 1.0f : 0.0f, 0.0f, 1.0f);
            Draw({Range()});
        }
        CommitAndWait();
        const std::vector<uint8_t> pixels = BackBufferPixels();
        EXPECT_EQ(std::vector<int>(pixels.begin() + 4 * 200, pixels.begin() + 4 * 200 + 4), (std::vector<int>{0, 255, 0, 255}))
            << "first z " << order.firstZ;
    }
}

// Depth writes and a "less" test are requested on purpose, yet no depth-stencil state may be sent
// because the pass has nothing to apply it to. The stencil reference is separate encoder state and
// is still sent.
TEST_F(MetalDrawTest, ADummyDepthSurfaceGivesNoDepthAttachmentWhileTheStencilReferenceIsSent)
{
    // The two ways a target without depth gets its dummy depth surface: a render
    // texture without depth creates it with the never-used flag, and the shell
    // gives the back buffer one when it has no depth buffer.
    const struct
    {
        const char* name;
        bool backBuffer;
    } cases[] = {{"render texture without depth", false}, {"back buffer without depth", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderSurfaceHandle color, depth;
        if (c.backBuffer)
        {
            // The open frame may still use the old depth surface, so it is finished before the
            // surface is destroyed. The present and the new frame after the swap make the device
            // pick up the replacement.
            CommitAndWait();
            metal::DestroyRenderSurface(m_Shell.depth);
            m_Device->DeallocRenderSurface(m_Shell.depth);
            m_Shell.depth = metal::CreateDummySurface(false, RenderSurfaceDesc{MetalTestShell::kWidth, MetalTestShell::kHeight, 1, 1, true});
            m_Device->PresentFrame();
            m_Device->BeginFrame();
        }
        else
        {
            color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), MetalTestShell::kWidth, MetalTestShell::kHeight,
                                                       1, 1, kTexDim2D, (RenderTextureFormat)0, 0);
            depth = m_Device->CreateRenderDepthSurface(0, MetalTestShell::kWidth, MetalTestShell::kHeight, 1, kTexDim2D,
                                                       (DepthBufferFormat)0, kMetalSurfaceDummy);
            GraphicsHelper::SetRenderTargets(*m_Device, 1, &color, depth, 0, (CubemapFace)-1, 0);
        }
        // Without a dummy surface bound here, the checks below would say nothing about it, so the
        // test stops.
        ASSERT_TRUE(metal::IsDummySurface(metal::g_OrvelFBO.depth.object));
        m_Device->Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        m_Device->SetDepthState(m_Device->CreateDepthState(GfxDepthState{true, 2}));
        m_Device->SetStencilState(m_Device->CreateStencilState(GfxStencilState{}), 5);
        SetColor(1.0f, 0.0f, 0.0f, 1.0f);
        Draw({Range()});

        const std::vector<std::string> log = CurrentLog();
        EXPECT_EQ(CountLines(log, "setDepthStencilState"), 0u);
        EXPECT_EQ(CountLines(log, "setStencilReferenceValue 5"), 1u);
        EXPECT_EQ(CountLines(log, "drawIndexedPrimitives 3 6 0"), 1u);
        MTLRenderPipelineState* pipeline = m_Device->GetLastPipelineState();
        ASSERT_NE(pipeline, nullptr);
        // Metal demands that a pipeline's attachment formats match those of the pass. With no
        // depth attachment both formats must be invalid, even though a depth state is set.
        EXPECT_EQ(pipeline->depthAttachmentPixelFormat, MTLPixelFormatInvalid);
        EXPECT_EQ(pipeline->stencilAttachmentPixelFormat, MTLPixelFormatInvalid);
        EXPECT_EQ(pipeline->colorAttachments[0].pixelFormat, MTLPixelFormatBGRA8Unorm);

        CommitAndWait();
        // The pass had no depth attachment and the pipeline none either: the draw ran.
        std::vector<uint8_t> pixels(4 * MetalTestShell::kWidth * MetalTestShell::kHeight);
        MTLTexture* target = metal::AsMetal(c.backBuffer ? m_Shell.color : color.object)->texture;
        target->getBytes(pixels.data(), 4 * MetalTestShell::kWidth, MTLRegionMake2D(0, 0, MetalTestShell::kWidth, MetalTestShell::kHeight), 0);
        EXPECT_EQ(std::vector<int>(pixels.begin() + 4 * 300, pixels.begin() + 4 * 300 + 4), (std::vector<int>{0, 0, 255, 255}));
        EXPECT_EQ(MetalStandIn::GetCounters().validationErrors, 0u);
        // In the back buffer case both handles are still as constructed, because that surface
        // belongs to m_Shell.
        m_Device->DestroyRenderSurface(color);
        m_Device->DestroyRenderSurface(depth);
        // Each case expects an open frame at its start, as SetUp leaves one for the first.
        m_Device->BeginFrame();
    }
}

// A pipeline kept past its program could be found again by a new program at the same address, and
// would then draw with the old function. Here that would show as red instead of white.
TEST_F(MetalDrawTest, ADestroyedProgramTakesItsPipelinesSoALaterProgramAtItsAddressGetsItsOwn)
{
    Draw({Range()});
    ASSERT_EQ(m_Device->GetPipelines().GetPipelineCount(), 1u);
    m_Device->DestroyGpuProgram(m_Fragment);
    EXPECT_EQ(m_Device->GetPipelines().GetPipelineCount(), 0u) << "its pipeline went with it";

    // Another rule (the vertex colour, white without one), likely made where the
    // destroyed program lay: it must draw with a pipeline of its own functions.
    m_Fragment = metaltest::NewProgram(kMetalFragmentProgramType,
                                       "// orvel-metal-standin: vertexcolor\n"
                                       "fragment float4 xlatMtlMain(float4 c [[stage_in]]) { return c; }\n");
    // The new program ignores the colour. The call is needed because destroying the old program
    // cleared it from the fragment stage, and this makes the new one current.
    SetColor(1.0f, 0.0f, 0.0f, 1.0f);
    Draw({Range()});
    EXPECT_EQ(m_Device->GetPipelines().GetPipelineCount(), 1u);
    const std::vector<std::string> log = CommitAndWait();
    EXPECT_EQ(CountLines(log, "setRenderPipelineState"), 2u);
    const std::vector<uint8_t> pixels = BackBufferPixels();
    EXPECT_EQ(std::vector<int>(pixels.begin() + 4 * 100, pixels.begin() + 4 * 100 + 4), (std::vector<int>{255, 255, 255, 255}));
}

TEST_F(MetalDrawTest, RangesOfOneBaseVertexBindTheStreamsOnce)
{
    Draw({Range(0), Range(6)});
    std::vector<std::string> log = CurrentLog();
    EXPECT_EQ(CountStreamBinds(log), 1u);
    // The log still holds the bind of the first call. The range with base vertex 0 finds the
    // stream already in place, and base vertex 1 binds it at 1 * 12 = 12, which makes two in
    // total.
    Draw({Range(0, 6, 0), Range(0, 6, 1)});
    log = CurrentLog();
    EXPECT_EQ(CountStreamBinds(log), 2u) << "the second base vertex binds at a new offset";
    EXPECT_EQ(CountLines(log, "setVertexBuffer '' 12 1"), 1u);
}

// Only the next creation is told to fail, so a second attempt would succeed and draw. No draw, one
// message and a pipeline count of 1 together show that the refusal itself is remembered and not
// retried.
TEST_F(MetalDrawTest, ARefusedPipelineLogsOnceAndItsDrawsDrawNothing)
{
    GfxTestLogCapture capture;
    MetalStandIn::FailNextCreation("pipeline");
    Draw({Range()});
    Draw({Range()});
    const std::vector<std::string> log = CurrentLog();
    EXPECT_EQ(CountLines(log, "drawIndexedPrimitives"), 0u);
    EXPECT_EQ(CountLines(capture.consoleLines, "Metal: Error creating pipeline state: "), 1u);
    EXPECT_EQ(m_Device->GetPipelines().GetPipelineCount(), 1u);
}

TEST_F(MetalDrawTest, StatisticsCountQuadsAsTwoTrianglesEach)
{
    m_Device->GetFrameStats().BeginFrameStats();
    // Taken by value, so the draws below cannot change it. The checks use differences and do not
    // depend on what was counted before.
    const GfxDeviceStats::DrawStats before = m_Device->GetFrameStats().GetDrawStats();
    Draw({Range(0, 12, 0, kPrimitiveQuads), Range(0, 12, 0, kPrimitiveQuads), Range(0, 12, 0, kPrimitiveQuads),
          Range(0, 12, 0, kPrimitiveQuads)});
    const GfxDeviceStats::DrawStats& after = m_Device->GetFrameStats().GetDrawStats();
    EXPECT_EQ(after.leading[0] - before.leading[0], 4u) << "draw calls";
    // Twelve indices make 12 / 4 = 3 quads, or 6 triangles, and four ranges give 24. The vertices
    // are 4 per range, so 16, and the single DrawBuffers call is one batch.
    EXPECT_EQ(after.leading[1] - before.leading[1], 24u) << "primitives";
    EXPECT_EQ(after.leading[2] - before.leading[2], 24u);
    EXPECT_EQ(after.leading[3] - before.leading[3], 16u) << "vertices";
    EXPECT_EQ(after.leading[4] - before.leading[4], 1u) << "batches";
}

TEST_F(MetalDrawTest, VertexFormatsAndTablesMapToMetalValues)
{
    const struct
    {
        int format, dimension;
        // Zero is MTLVertexFormatInvalid, expected for a dimension of 0, for an unknown format and
        // for formats that have no one-component form in this table. Otherwise the value rises
        // with the dimension: format 0 gives 28 for one component and 31 for four.
        NSUInteger metal;
    } formats[] = {{0, 1, 28}, {0, 4, 31}, {1, 1, 0}, {1, 2, 25}, {1, 4, 27}, {2, 4, 9}, {3, 1, 0}, {3, 2, 1}, {3, 4, 3}, {4, 4, 0}, {0, 0, 0}};
    for (const auto& f : formats)
        EXPECT_EQ(metal::VertexFormatToMetal(f.format, f.dimension), f.metal) << f.format << "/" << f.dimension;
    // The position is the engine's factor and the value is Metal's. The two orders differ: 5
    // becomes 4 (source alpha) and 10 becomes 5 (one minus source alpha), the pair used in the
    // blending test.
    const NSUInteger factors[11] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(metal::BlendFactorToMetal(i), factors[i]);
    EXPECT_EQ(metal::CompareFunctionToMetal(0), 7u);
    EXPECT_EQ(metal::CompareFunctionToMetal(2), 1u);
    EXPECT_EQ(metal::BlendOperationToMetal(4), 4u);
    // A value outside the table falls back to 0, MTLBlendOperationAdd.
    EXPECT_EQ(metal::BlendOperationToMetal(17), 0u);
    // Metal has no quad primitive, so quads are drawn as triangles.
    EXPECT_EQ(metal::TopologyToMetal(kPrimitiveQuads), MTLPrimitiveTypeTriangle);
    EXPECT_EQ(metal::TopologyToMetal(kPrimitivePoints), MTLPrimitiveTypePoint);
}
} // namespace
