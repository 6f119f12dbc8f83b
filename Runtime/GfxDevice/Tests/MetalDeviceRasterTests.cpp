#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderTargetBinding.h"
#include "Runtime/GfxDevice/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/Tests/MetalProgramTestSupport.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/TextureFormats/TextureFormat.h"

// What the stand-in's rasteriser draws when the device drives it: programs with
// execution lines, buffers, textures and draws through DrawBuffers, read back
// through the device's ReadbackImage.
namespace
{
std::string RasterVertexSource(const std::string& line)
{
    return "#include <metal_stdlib>\nusing namespace metal;\n// orvel-metal-standin: " + line +
           "\nvertex float4 xlatMtlMain(const device float4* v [[buffer(1)]]) { return v[0]; }\n";
}
std::string RasterFragmentSource(const std::string& line)
{
    return "#include <metal_stdlib>\nusing namespace metal;\n// orvel-metal-standin: " + line +
           "\nfragment float4 xlatMtlMain(constant float4& c [[buffer(0)]]) { return c; }\n";
}

/// A mesh of one vertex stream and 16-bit indices.
struct RasterMesh
{
    std::vector<float> vertices;
    int stride = 0;
    std::vector<uint16_t> indices;
    VertexChannelsInfo info = {};
    ChannelAssigns channels;
};

/// One program stage: its program, parameter table and value buffer.
struct RasterStage
{
    GpuProgramMetal* program = nullptr;
    GpuProgramParameters params;
    std::vector<uint8_t> values;
};

class MetalDeviceRasterTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetWorldMatrix(identity);
        m_Device->SetViewMatrix(identity);
        m_Device->SetProjectionMatrix(identity);
    }
    void TearDown() override
    {
        for (GpuProgramMetal* program : m_Programs)
            m_Device->DestroyGpuProgram(program);
        for (GfxBuffer* buffer : m_Buffers)
            m_Device->DeleteBuffer(buffer);
        for (TextureID id : m_TextureIDs)
            m_Device->DeleteTexture(id);
        for (RenderSurfaceHandle& surface : m_Surfaces)
            m_Device->DestroyRenderSurface(surface);
        MetalDeviceTest::TearDown();
    }

    /// Programs of the given execution lines. The vertex constants hold the
    /// built-in MVP at 0 and, with `world`, the object-to-world matrix at 64;
    /// the fragment constants are the given vectors at 0, 16, 32, ...
    void UsePrograms(const std::string& vertexLine, bool world, const std::string& fragmentLine,
                     const std::vector<std::vector<float>>& fragmentVectors)
    {
        // Earlier programs live until the end: the pipelines made for them stay cached by their address.
        for (RasterStage* stage : {&m_VertexStage, &m_FragmentStage})
            stage->params = GpuProgramParameters();
        m_VertexStage.program = metaltest::NewProgram(kMetalVertexProgramType, RasterVertexSource(vertexLine));
        m_FragmentStage.program = metaltest::NewProgram(kMetalFragmentProgramType, RasterFragmentSource(fragmentLine));
        m_Programs.push_back(m_VertexStage.program);
        m_Programs.push_back(m_FragmentStage.program);
        ASSERT_TRUE(m_VertexStage.program->IsSupported());
        ASSERT_TRUE(m_FragmentStage.program->IsSupported());

        metaltest::FillConstantBuffer(m_VertexStage.params, world ? 128 : 64, {});
        BuiltinShaderParamIndices& builtins = m_VertexStage.params.GetBuiltinParams();
        for (int entry : world ? std::vector<int>{0, 2} : std::vector<int>{0})
        {
            builtins.mat[entry].gpuIndex = entry == 0 ? 0 : 64;
            builtins.mat[entry].rows = 4;
            builtins.mat[entry].cols = 4;
        }
        m_VertexStage.values = metaltest::ValueBuffer(m_VertexStage.params, {});

        static const char* const kNames[] = {"_Color", "_LightColor0", "_WorldSpaceLightPos0"};
        std::vector<metaltest::Param> list;
        std::vector<std::pair<int, std::vector<float>>> values;
        for (size_t i = 0; i < fragmentVectors.size() && i < 3; ++i)
        {
            list.push_back({kNames[i], 16 * (int)i, kShaderParamFloat, 1, 4});
            values.push_back({16 * (int)i, fragmentVectors[i]});
        }
        metaltest::FillConstantBuffer(m_FragmentStage.params, std::max(16, 16 * (int)list.size()), list);
        m_FragmentStage.values = metaltest::ValueBuffer(m_FragmentStage.params, values);

        GpuProgram* programs[kShaderTypeCount] = {nullptr, m_VertexStage.program, m_FragmentStage.program, nullptr, nullptr, nullptr};
        const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, &m_VertexStage.params, &m_FragmentStage.params,
                                                                nullptr, nullptr, nullptr};
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, m_VertexStage.values.data(), m_FragmentStage.values.data(),
                                                    nullptr, nullptr, nullptr};
        m_Device->SetShadersThreadable(programs, params, buffers);
    }

    void DrawMesh(const RasterMesh& mesh)
    {
        GfxBuffer* vertices = m_Device->CreateVertexBuffer();
        m_Device->UpdateBuffer(vertices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, mesh.vertices.size() * sizeof(float),
                               mesh.vertices.data(), 0);
        GfxBuffer* indices = m_Device->CreateIndexBuffer();
        m_Device->UpdateBuffer(indices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, mesh.indices.size() * sizeof(uint16_t),
                               mesh.indices.data(), 0);
        m_Buffers.push_back(vertices);
        m_Buffers.push_back(indices);
        const VertexStreamSource stream = {vertices, (uint32_t)mesh.stride, 0};
        const uint32_t vertexCount = (uint32_t)(mesh.vertices.size() * sizeof(float) / (size_t)mesh.stride);
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, (uint32_t)mesh.indices.size(), 0, 0, vertexCount, 1};
        m_Device->DrawBuffers(indices, &stream, 1, &range, 1, m_Device->GetVertexDeclaration(mesh.info), mesh.channels);
    }

    /// A render texture of BGRA8 colour and Depth32Float depth made the current target.
    void UseRenderTexture(int width, int height)
    {
        m_Surfaces.push_back(m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), width, height, 1, 1, kTexDim2D,
                                                                (RenderTextureFormat)0, 0));
        m_Surfaces.push_back(m_Device->CreateRenderDepthSurface(0, width, height, 1, kTexDim2D, (DepthBufferFormat)1, 0));
        GraphicsHelper::SetRenderTargets(*m_Device, 1, &m_Surfaces[m_Surfaces.size() - 2], m_Surfaces.back(), 0,
                                         (CubemapFace)-1, 0);
    }

    /// The current target read back through the device, as RGBA bytes (red in
    /// the low byte) with the rows in the target's order, top row first.
    std::vector<uint32_t> ReadTarget(int width, int height)
    {
        std::vector<uint8_t> rgba((size_t)width * height * 4, 0xcd);
        ImageReference image(width, height, width * 4, (TextureFormat)4, rgba.data());
        EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, width, height, 0, 0));
        std::vector<uint32_t> pixels((size_t)width * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // The image is bottom row first.
                const uint8_t* p = &rgba[((size_t)(height - 1 - y) * width + x) * 4];
                pixels[(size_t)y * width + x] = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
            }
        return pixels;
    }

    RasterStage m_VertexStage, m_FragmentStage;
    std::vector<GpuProgramMetal*> m_Programs;
    std::vector<GfxBuffer*> m_Buffers;
    std::vector<TextureID> m_TextureIDs;
    std::vector<RenderSurfaceHandle> m_Surfaces;
};

/// Clip coordinates of a window position on a target (origin top-left).
void RasterWindowToClip(double x, double y, int width, int height, float* clip)
{
    clip[0] = (float)(x / width * 2.0 - 1.0);
    clip[1] = (float)(1.0 - y / height * 2.0);
}

int RasterChannel(uint32_t pixel, int channel)
{
    return (int)((pixel >> (8 * channel)) & 255);
}
} // namespace

TEST_F(MetalDeviceRasterTest, EdgesOnPixelCentresFollowTheTopLeftRule)
{
    // Rectangles of two triangles drawn additively in one draw: covered centres
    // on left and top edges count, those on right and bottom edges do not, and
    // no pixel of a shared diagonal is drawn twice.
    const struct
    {
        double x0, y0, x1, y1;
        int left, top, right, bottom; // the covered pixels, inclusive
    } rects[] = {
        {2.5, 1.5, 5.5, 4.5, 2, 1, 4, 3},          // every edge through pixel centres
        {10.5, 20.5, 11.5, 21.5, 10, 20, 10, 20},  // one pixel: its centre on the top-left corner
        {20.0, 3.0, 24.0, 7.0, 20, 3, 23, 6},      // edges between centres
        {40.5, 10.25, 43.75, 12.5, 40, 10, 43, 11}, // left and bottom edges on centres, the others off them
    };
    const int width = MetalTestShell::kWidth, height = MetalTestShell::kHeight;
    RasterMesh mesh;
    mesh.stride = 12;
    for (const auto& r : rects)
    {
        float a[2], b[2];
        RasterWindowToClip(r.x0, r.y0, width, height, a);
        RasterWindowToClip(r.x1, r.y1, width, height, b);
        const uint16_t base = (uint16_t)(mesh.vertices.size() / 3);
        mesh.vertices.insert(mesh.vertices.end(), {a[0], a[1], 0, b[0], a[1], 0, b[0], b[1], 0, a[0], b[1], 0});
        mesh.indices.insert(mesh.indices.end(), {base, (uint16_t)(base + 1), (uint16_t)(base + 2), base, (uint16_t)(base + 2),
                                                 (uint16_t)(base + 3)});
    }
    mesh.info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    mesh.channels.Bind(kShaderChannelVertex, kVertexCompAttrib0);

    m_Device->Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    m_Device->SetBlendState(m_Device->CreateBlendState({15, kBlendOne, kBlendOne, kBlendOne, kBlendOne, 0, 0, false, 0}));
    UsePrograms("transform position=0 clip=0", false, "constant color=0", {{0.25f, 0.25f, 0.25f, 0.25f}});
    DrawMesh(mesh);
    const std::vector<uint32_t> pixels = ReadTarget(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            bool covered = false;
            for (const auto& r : rects)
                covered = covered || (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom);
            ASSERT_EQ(pixels[(size_t)y * width + x], covered ? 0x40404040u : 0u) << x << ", " << y;
        }
}

TEST_F(MetalDeviceRasterTest, APointFilteredTwoByTwoTextureShowsItsTexelsInTheirQuarters)
{
    // Top row red and green, bottom row blue and white, as RGBA32 bytes.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const uint32_t texelColours[4] = {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xffffffffu};
    const struct
    {
        const char* name;
        int wrap; // 0 repeat, 1 clamp
        float uvScale;
    } cases[] = {
        {"clamped over [0, 1]", 1, 1.0f}, // each quarter of the target shows one texel
        {"repeated over [0, 2]", 0, 2.0f}, // the texture twice across and down
    };
    const int width = MetalTestShell::kWidth, height = MetalTestShell::kHeight;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TextureID texture = m_Device->CreateTextureID();
        m_TextureIDs.push_back(texture);
        m_Device->UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 0, (TextureUsageMode)0,
                                  kTexColorSpaceLinear);
        m_Device->SetTextureParams(texture, kTexDim2D, (TextureFilterMode)0, (TextureWrapMode)c.wrap, 1, 0.0f, false,
                                   kTexColorSpaceLinear, (ShadowSamplingMode)0);

        // A full-screen quad: position, then the texture coordinate (0, 0) at the top left.
        const float s = c.uvScale;
        RasterMesh mesh;
        mesh.stride = 20;
        mesh.vertices = {-1, 1, 0, 0, 0, 1, 1, 0, s, 0, 1, -1, 0, s, s, -1, -1, 0, 0, s};
        mesh.indices = {0, 1, 2, 0, 2, 3};
        mesh.info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
        mesh.info.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, 0, 2};
        mesh.channels.Bind(kShaderChannelVertex, kVertexCompAttrib0);
        mesh.channels.Bind(kShaderChannelTexCoord0, (VertexComponent)(kVertexCompAttrib0 + 1));

        m_Device->Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        UsePrograms("transform position=0 clip=0 texcoord=1", false, "texture", {});
        const GfxTextureParam param = {0, texture, 0};
        m_Device->SetTextures(kShaderFragment, 1, &param);
        DrawMesh(mesh);
        const std::vector<uint32_t> pixels = ReadTarget(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // The texel whose half of [0, 1) the pixel centre's coordinate falls in, repeated.
                const int column = (int)std::floor((x + 0.5) / width * s * 2.0) % 2;
                const int row = (int)std::floor((y + 0.5) / height * s * 2.0) % 2;
                ASSERT_EQ(pixels[(size_t)y * width + x], texelColours[row * 2 + column]) << x << ", " << y;
            }
        m_Device->BeginFrame();
    }
}

TEST_F(MetalDeviceRasterTest, TheLambertRuleOnASphereMatchesTheDiffuseFormula)
{
    // A finely tessellated sphere of radius 0.5 (positions and normals), scaled
    // by 1.6, turned 30 degrees about y and moved to (0.1, -0.05, 0), seen
    // straight down -z with depth 0.5 - 0.2 z. Each sampled pixel inside the
    // outline is checked against the diffuse shader's formula at the point of
    // the true sphere under it: _Color x _LightColor0 x
    // max(0, dot(normalize(mat3(_Object2World) x normal), _WorldSpaceLightPos0)).
    const int rings = 48, segments = 96;
    RasterMesh mesh;
    mesh.stride = 24;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
        {
            const double theta = M_PI * r / rings, phi = 2.0 * M_PI * s / segments;
            const float n[3] = {(float)(std::sin(theta) * std::cos(phi)), (float)std::cos(theta), (float)(std::sin(theta) * std::sin(phi))};
            mesh.vertices.insert(mesh.vertices.end(), {0.5f * n[0], 0.5f * n[1], 0.5f * n[2], n[0], n[1], n[2]});
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            const uint16_t a = (uint16_t)(r * (segments + 1) + s), b = (uint16_t)(a + segments + 1);
            mesh.indices.insert(mesh.indices.end(), {a, (uint16_t)(a + 1), b, (uint16_t)(a + 1), (uint16_t)(b + 1), b});
        }
    mesh.info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    mesh.info.channels[kShaderChannelNormal] = ChannelInfo{0, 12, 0, 3};
    mesh.channels.Bind(kShaderChannelVertex, kVertexCompAttrib0);
    mesh.channels.Bind(kShaderChannelNormal, (VertexComponent)(kVertexCompAttrib0 + 1));

    const float cosine = (float)std::cos(M_PI / 6), sine = (float)std::sin(M_PI / 6), scale = 1.6f;
    Matrix4x4f world;
    const float worldValues[16] = {scale * cosine, 0, -scale * sine, 0, 0, scale, 0, 0, scale * sine, 0, scale * cosine, 0,
                                   0.1f, -0.05f, 0, 1};
    std::copy(worldValues, worldValues + 16, world.GetPtr());
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.Get(2, 2) = -0.4f; // the device maps clip z to (z + w) / 2
    m_Device->SetWorldMatrix(world);
    m_Device->SetProjectionMatrix(projection);

    const float color[3] = {0.9f, 0.8f, 0.7f}, light[3] = {1.0f, 0.9f, 0.8f};
    const double lx = 0.3, ly = 0.5, lz = 0.8, ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    const float direction[3] = {(float)(lx / ll), (float)(ly / ll), (float)(lz / ll)};

    const int size = 96;
    UseRenderTexture(size, size);
    m_Device->Clear(3, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    m_Device->SetDepthState(m_Device->CreateDepthState(GfxDepthState{true, 2})); // write, less
    UsePrograms("transform position=0 clip=0 world=64 normal=1", true, "lambert color=0 light=16 direction=32",
                {{color[0], color[1], color[2], 0.5f}, {light[0], light[1], light[2], 1.0f}, {direction[0], direction[1], direction[2], 0.0f}});
    DrawMesh(mesh);
    const std::vector<uint32_t> pixels = ReadTarget(size, size);

    int sampled = 0;
    for (int y = 2; y < size; y += 5)
        for (int x = 2; x < size; x += 5)
        {
            // The pixel centre in world x, y relative to the sphere's centre.
            const double dx = (x + 0.5) / size * 2 - 1 - 0.1, dy = 1 - (y + 0.5) / size * 2 + 0.05;
            if (dx * dx + dy * dy > 0.64 * 0.8)
                continue; // leave the outline, where the tessellation differs from the sphere
            // The world point's object-space normal (the inverse turn), then the shader's steps.
            const double wn[3] = {dx / 0.8, dy / 0.8, std::sqrt(std::max(0.0, 1 - (dx * dx + dy * dy) / 0.64))};
            const double on[3] = {cosine * wn[0] - sine * wn[2], wn[1], sine * wn[0] + cosine * wn[2]};
            double worldNormal[3];
            for (int row = 0; row < 3; ++row)
                worldNormal[row] = worldValues[row] * on[0] + worldValues[4 + row] * on[1] + worldValues[8 + row] * on[2];
            const double length = std::sqrt(worldNormal[0] * worldNormal[0] + worldNormal[1] * worldNormal[1] + worldNormal[2] * worldNormal[2]);
            double d = 0.0;
            for (int i = 0; i < 3; ++i)
                d += worldNormal[i] / length * direction[i];
            d = std::max(0.0, d);
            const uint32_t pixel = pixels[(size_t)y * size + x];
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(RasterChannel(pixel, i), std::lround(255.0 * color[i] * light[i] * d), 2) << x << ", " << y << " channel " << i;
            EXPECT_EQ(RasterChannel(pixel, 3), 255) << x << ", " << y;
            ++sampled;
        }
    EXPECT_GT(sampled, 100);
}
