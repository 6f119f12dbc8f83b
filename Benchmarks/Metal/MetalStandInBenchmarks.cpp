#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Platform/Metal/Tests/MetalDrawHelpers.h"
#include "Runtime/Rendering/Tests/FixtureGeometry.h"

// A frame of a "Main"-like scene (ground, cube and sphere lit by one directional
// light, 1280 x 960 with depth) drawn by the Metal stand-in's rasteriser, against
// Mesa's llvmpipe drawing the same triangles with the fixture's GLSL diffuse
// program. The stand-in is a test tool, not a renderer: the ratio is a note.

namespace
{
const int kFrameWidth = 1280, kFrameHeight = 960;

struct BenchMesh
{
    std::vector<float> vertices; // position and normal
    std::vector<uint16_t> indices;
    float world[16];
    float color[4];
};

void BenchMultiply(const float* a, const float* b, float* out)
{
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int i = 0; i < 4; ++i)
                sum += a[i * 4 + row] * b[col * 4 + i];
            out[col * 4 + row] = sum;
        }
}

// Camera at (0, 3, -6) looking at the origin; depth to [0, 1] for Metal, [-1, 1] for GL.
void BenchViewProjection(bool zeroToOne, float* out)
{
    const float eye[3] = {0, 3, -6};
    float f[3] = {-eye[0], -eye[1], -eye[2]};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& v : f)
        v /= fl;
    float s[3] = {-f[2], 0, f[0]}; // f x (0, 1, 0)
    const float sl = std::sqrt(s[0] * s[0] + s[2] * s[2]);
    s[0] /= sl, s[2] /= sl;
    const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    const float view[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0,
                            -(s[0] * eye[0] + s[1] * eye[1] + s[2] * eye[2]), -(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]),
                            f[0] * eye[0] + f[1] * eye[1] + f[2] * eye[2], 1};
    const float n = 0.3f, far = 100.0f, t = 1.0f / std::tan(0.5f * 60.0f * 3.14159265f / 180.0f), aspect = (float)kFrameWidth / kFrameHeight;
    float projection[16] = {t / aspect, 0, 0, 0, 0, t, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0};
    if (zeroToOne)
        projection[10] = far / (n - far), projection[14] = n * far / (n - far);
    else
        projection[10] = (far + n) / (n - far), projection[14] = 2 * far * n / (n - far);
    BenchMultiply(projection, view, out);
}

std::vector<BenchMesh> BenchScene()
{
    auto make = [](const FixtureShaders::Geometry& g, float x, float y, float z, float scale, float r, float gr, float b) {
        BenchMesh mesh;
        for (size_t i = 0; i < g.positions.size(); ++i)
            mesh.vertices.insert(mesh.vertices.end(), {g.positions[i].x, g.positions[i].y, g.positions[i].z, g.normals[i].x, g.normals[i].y, g.normals[i].z});
        for (uint32_t index : g.indices)
            mesh.indices.push_back((uint16_t)index);
        const float world[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, x, y, z, 1};
        std::copy(world, world + 16, mesh.world);
        mesh.color[0] = r, mesh.color[1] = gr, mesh.color[2] = b, mesh.color[3] = 1;
        return mesh;
    };
    return {make(FixtureShaders::GroundGeometry(10.0f), 0, 0, 0, 1, 0.5f, 0.6f, 0.4f),
            make(FixtureShaders::CubeGeometry(), -1, 0.5f, 0, 1, 0.8f, 0.3f, 0.2f),
            make(FixtureShaders::SphereGeometry(), 1, 0.5f, 0, 1, 0.3f, 0.4f, 0.9f)};
}

const float kLightColor[4] = {1, 0.95f, 0.9f, 1};
const float kLightDirection[4] = {0.3f, 0.8f, -0.52f, 0};

void BM_MetalStandInMainLikeScene(benchmark::State& state)
{
    MTLDevice* device = MetalStandIn::Device();
    MTLCommandQueue* queue = device->newCommandQueue();
    MTLTexture* color = MetalDrawHelpers::Target(device, MTLPixelFormatBGRA8Unorm, kFrameWidth, kFrameHeight);
    MTLTexture* depth = MetalDrawHelpers::Target(device, MTLPixelFormatDepth32Float, kFrameWidth, kFrameHeight);
    MTLRenderPipelineState* pipeline =
        MetalDrawHelpers::Pipeline(device, "transform position=0 clip=0 world=64 normal=1", "lambert color=0 light=16 direction=32",
                                   MetalDrawHelpers::Layout{{{0, 30, 0}, {1, 30, 12}}, 24}, MTLPixelFormatBGRA8Unorm, MTLPixelFormatDepth32Float);
    MTLDepthStencilDescriptor depthDesc;
    depthDesc.depthCompareFunction = 3; // less-equal
    depthDesc.depthWriteEnabled = true;
    MTLDepthStencilState* depthState = device->newDepthStencilStateWithDescriptor(&depthDesc);
    float viewProjection[16];
    BenchViewProjection(true, viewProjection);
    std::vector<MetalDrawHelpers::Draw> draws;
    for (const BenchMesh& mesh : BenchScene())
    {
        MetalDrawHelpers::Draw draw;
        draw.pipeline = pipeline;
        draw.depthStencil = depthState;
        draw.stride = 24;
        draw.vertices = mesh.vertices;
        draw.indices = mesh.indices;
        draw.vertexConstants.assign(32, 0.0f);
        BenchMultiply(viewProjection, mesh.world, draw.vertexConstants.data());
        std::copy(mesh.world, mesh.world + 16, draw.vertexConstants.begin() + 16);
        draw.fragmentConstants.assign(mesh.color, mesh.color + 4);
        draw.fragmentConstants.insert(draw.fragmentConstants.end(), kLightColor, kLightColor + 4);
        draw.fragmentConstants.insert(draw.fragmentConstants.end(), kLightDirection, kLightDirection + 4);
        draws.push_back(draw);
    }
    for (auto _ : state)
        MetalDrawHelpers::Render(queue, color, depth, MTLClearColorMake(0.2, 0.3, 0.4, 1), draws);
    state.SetItemsProcessed((int64_t)state.iterations());
    depthState->release();
    pipeline->release();
    depth->release();
    color->release();
    queue->release();
}
BENCHMARK(BM_MetalStandInMainLikeScene)->Unit(benchmark::kMillisecond)->UseRealTime();

GLuint BenchCompile(GLenum stage, const char* stageDefine)
{
    std::string code = FixtureShaders::kDiffuseGLSL;
    const size_t afterVersion = code.find('\n') + 1;
    code.insert(afterVersion, std::string("#define ") + stageDefine + "\n");
    const char* text = code.c_str();
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

void BM_LlvmpipeMainLikeScene(benchmark::State& state)
{
    if (!CGLIsDisplayAvailable())
    {
        state.SkipWithError("no surfaceless EGL display");
        return;
    }
    CGLContextObj context = CGLCreateContextForLevel(13 /* core 4.5 */, nullptr, kFrameWidth, kFrameHeight);
    if (context == nullptr)
    {
        state.SkipWithError("no GL core context");
        return;
    }
    CGLSetCurrentContext(context);
    const GLuint program = glCreateProgram();
    const GLuint vertex = BenchCompile(GL_VERTEX_SHADER, "VERTEX"), fragment = BenchCompile(GL_FRAGMENT_SHADER, "FRAGMENT");
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "in_POSITION0");
    glBindAttribLocation(program, 1, "in_NORMAL0");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == 0)
    {
        state.SkipWithError("the diffuse program does not link");
        CGLReleaseContext(context);
        return;
    }
    glUseProgram(program);
    const GLint mvp = glGetUniformLocation(program, "glstate_matrix_mvp"), world = glGetUniformLocation(program, "_Object2World");
    const GLint colorLocation = glGetUniformLocation(program, "_Color"), light = glGetUniformLocation(program, "_LightColor0");
    const GLint direction = glGetUniformLocation(program, "_WorldSpaceLightPos0");

    // An off-screen target of the frame's size, as the stand-in draws into.
    GLuint framebuffer, renderbuffers[2];
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(2, renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kFrameWidth, kFrameHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, kFrameWidth, kFrameHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    glViewport(0, 0, kFrameWidth, kFrameHeight);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    float viewProjection[16];
    BenchViewProjection(false, viewProjection);
    struct GLMesh
    {
        GLuint vao, buffers[2];
        GLsizei indexCount;
        float mvp[16], world[16], color[4];
    };
    std::vector<GLMesh> meshes;
    for (const BenchMesh& mesh : BenchScene())
    {
        GLMesh m;
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(2, m.buffers);
        glBindBuffer(GL_ARRAY_BUFFER, m.buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(mesh.vertices.size() * 4), mesh.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(mesh.indices.size() * 2), mesh.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
        m.indexCount = (GLsizei)mesh.indices.size();
        BenchMultiply(viewProjection, mesh.world, m.mvp);
        std::copy(mesh.world, mesh.world + 16, m.world);
        std::copy(mesh.color, mesh.color + 4, m.color);
        meshes.push_back(m);
    }
    glUniform4fv(light, 1, kLightColor);
    glUniform4fv(direction, 1, kLightDirection);
    for (auto _ : state)
    {
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (const GLMesh& m : meshes)
        {
            glBindVertexArray(m.vao);
            glUniformMatrix4fv(mvp, 1, GL_FALSE, m.mvp);
            glUniformMatrix4fv(world, 1, GL_FALSE, m.world);
            glUniform4fv(colorLocation, 1, m.color);
            glDrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
    state.SetItemsProcessed((int64_t)state.iterations());
    for (GLMesh& m : meshes)
    {
        glDeleteBuffers(2, m.buffers);
        glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(2, renderbuffers);
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    CGLSetCurrentContext(nullptr);
    CGLReleaseContext(context);
}
BENCHMARK(BM_LlvmpipeMainLikeScene)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
