/*
 * Covers compute buffers, compute programs, random-write targets and the memory barriers between
 * them. Most tests use a device on the fake GL and count logged calls; two others run real shaders
 * on an offscreen context and are skipped where no display or no compute support exists. The
 * recurring path is to create a program and buffers, bind them, dispatch, and then check which
 * barrier a later read needs. Writes are remembered per resource, barrier bits collect in the
 * device state, and a draw or dispatch issues those that its mask allows. Programs, buffers and
 * surfaces are destroyed explicitly by the test that made them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/gles/DataBufferGLES.h"
#include "Runtime/GfxDevice/gles/TextureGLES.h"
#include "Runtime/GfxDevice/gles/TranslateGLES.h"
#include "Runtime/GfxDevice/Tests/GLESFixture.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/FakeDeviceGLES.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

// Compute buffers, random-write targets and memory barriers of the GL core device.

namespace
{
class GLESComputeFakeTest : public GLESFakeTest
{
protected:
    void SetUp() override
    {
        device.reset(new FakeDeviceGLES());
        ASSERT_TRUE(device->Start(kGfxLevelCore45));
        // Set after Start, so that nothing Start does to the caps can switch compute off again.
        gGraphicsCaps.hasComputeShaders = true;
        SetRealGfxDevice(device.get());
        // Memory for the fake to return from buffer mappings.
        gl.mapped.assign(4096, 0);
        gl.Reset();
    }
    void TearDown() override
    {
        // The global pointer is cleared first, so it does not point at a destroyed device.
        SetRealGfxDevice(nullptr);
        device.reset();
    }
    std::unique_ptr<FakeDeviceGLES> device;
};
} // namespace

TEST_F(GLESComputeFakeTest, BufferUpdateBarriersWaitForAMaskThatAllowsThem)
{
    DeviceStateGLES& state = device->GetState();
    EXPECT_EQ(state.barrierCounter, 1u);
    EXPECT_EQ(state.barrierMask, (uint32_t)gl::kBarrierMaskDraw);
    device->CreateComputeBuffer(5, 16, 4, 0);
    const uint8_t data[64] = {};
    device->SetComputeBufferData(5, data, sizeof(data));
    // 0x200 is GL_BUFFER_UPDATE_BARRIER_BIT. Filling the buffer only queues the bit; no barrier is
    // issued yet.
    EXPECT_EQ(state.pendingBarriers, 0x200u) << "buffer update queued";
    gl.Reset();
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_EQ(gl.Count("glMemoryBarrier"), 0);
    EXPECT_EQ(state.pendingBarriers, 0x200u) << "outside the draw mask";
    // 13 is the length of the source text without its closing zero.
    void* program = device->CreateComputeProgram((const uint8_t*)"void main(){}", 13);
    ASSERT_NE(program, nullptr);
    device->DispatchComputeProgram(program, 1, 1, 1);
    EXPECT_EQ(gl.Count("glMemoryBarrier"), 0);
    EXPECT_EQ(state.pendingBarriers, 0x200u) << "outside the dispatch mask";
    // Once the mask contains the queued bit, the barrier goes out as glMemoryBarrier(512) and the
    // bit is cleared. The mask then falls back to the draw mask by itself, so a caller has to set
    // a special mask again before each use.
    gles::SetBarrierMask(state, 0x200u);
    gles::DoMemoryBarriers(state);
    EXPECT_EQ(gl.Count("glMemoryBarrier(512)"), 1);
    EXPECT_EQ(state.pendingBarriers, 0u);
    EXPECT_EQ(state.barrierMask, (uint32_t)gl::kBarrierMaskDraw);
    device->DestroyComputeProgram(program);
    // Destroying takes the handle by reference and sets it to null.
    EXPECT_EQ(program, nullptr);
    device->DestroyComputeBuffer(5);
}

TEST_F(GLESComputeFakeTest, AWrittenBufferReadAsRandomWriteTargetBarriersOnce)
{
    DeviceStateGLES& state = device->GetState();
    device->CreateComputeBuffer(6, 16, 4, 0);
    // The dispatch writes it...
    device->SetComputeBuffer(6, 0, ComputeBufferCounter{-1, 0}, false, false, true);
    void* program = device->CreateComputeProgram((const uint8_t*)"void main(){}", 13);
    device->DispatchComputeProgram(program, 1, 1, 1);
    // ...and two draws read it as a random-write target: one shader-storage barrier.
    device->SetRandomWriteTargetBuffer(1, 6);
    // The log is emptied after the target is set, so the barrier counted below is issued by a
    // draw.
    gl.Reset();
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    device->ClearRandomWriteTargets();
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    // 8192 is GL_SHADER_STORAGE_BARRIER_BIT. One barrier settles the write of the dispatch; since
    // nothing writes the buffer again, the second draw needs none.
    EXPECT_EQ(gl.Count("glMemoryBarrier(8192)"), 1) << gl.Joined();
    EXPECT_FALSE(device->HasActiveRandomWriteTarget());
    EXPECT_EQ(state.pendingBarriers, 0u);
    device->DestroyComputeProgram(program);
    device->DestroyComputeBuffer(6);
}

TEST_F(GLESComputeFakeTest, BadRequestsChangeNothing)
{
    GfxTestLogCapture log;
    // Both indices are out of range, one too high and one negative. Each call logs the warning and
    // leaves the targets unchanged.
    device->SetRandomWriteTargetBuffer(8, 3);
    device->SetRandomWriteTargetTexture(-1, 3);
    EXPECT_FALSE(device->HasActiveRandomWriteTarget());
    int warnings = 0;
    for (const auto& m : log.messages)
        warnings += m.first == "Random write target index out of bounds";
    EXPECT_EQ(warnings, 2);

    // A counter copy from a buffer without counter copies nothing.
    device->CreateComputeBuffer(7, 4, 4, 0);
    device->CreateComputeBuffer(8, 4, 4, 0);
    // Creating the buffers makes GL calls of its own, so the log is emptied before the copy.
    gl.Reset();
    device->CopyComputeBufferCount(7, 8, 0);
    EXPECT_EQ(gl.Count("glCopyBufferSubData"), 0);
    EXPECT_EQ(gl.calls.size(), 0u);
    device->DestroyComputeBuffer(7);
    device->DestroyComputeBuffer(8);
    device->DestroyComputeBuffer(9); // unknown: ignored

    // A program that does not link is reported and holds no program.
    gl.linkStatus = 0;
    // A failed link still returns a handle, so a caller has to look at the GL name stored at its
    // start, which is 0, and must still destroy the handle.
    void* program = device->CreateComputeProgram((const uint8_t*)"void main(){}", 13);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(*static_cast<uint32_t*>(program), 0u);
    bool linkError = false;
    for (const auto& m : log.messages)
        linkError = linkError || m.first == "ERROR: Unable to link compute shader!";
    EXPECT_TRUE(linkError);
    device->DestroyComputeProgram(program);

    // Indirect draws need a known arguments buffer.
    gl.Reset();
    // Buffer id 0 and the unknown id 77 both end the draw before anything reaches GL.
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, 0, 0);
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, 77, 0);
    EXPECT_EQ(gl.calls.size(), 0u);
}

// Runs a small shader for real and reads its output back, which shows that binding, dispatch and
// readback work together.
TEST(GLESComputeLlvmpipeTest, ADispatchWritesAStorageBuffer)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    // The caps are global, so they are reset before and after. The inner block makes sure the
    // device is destroyed before the second reset.
    gGraphicsCaps = GraphicsCaps();
    {
        GfxDeviceGLES device;
        ASSERT_TRUE(device.Init(kGfxLevelCore45));
        if (!GetGraphicsCaps().hasComputeShaders)
            GTEST_SKIP() << "no compute shaders";
        const char* text = "#version 430\nlayout(local_size_x = 4) in;\nlayout(std430, binding = 0) buffer Out { uint v[]; };\n"
                           "void main() { v[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * 3u + 1u; }\n";
        void* program = device.CreateComputeProgram((const uint8_t*)text, std::strlen(text));
        ASSERT_NE(program, nullptr);
        ASSERT_NE(*static_cast<uint32_t*>(program), 0u);
        // Eight elements of 4 bytes match the shader: 2 groups of 4 invocations each write one
        // uint.
        device.CreateComputeBuffer(11, 8, 4, 0);
        device.SetComputeBuffer(11, 0, ComputeBufferCounter{-1, 0}, false, false, true);
        device.DispatchComputeProgram(program, 2, 1, 1);
        uint32_t values[8] = {};
        device.GetComputeBufferData(11, values, sizeof(values));
        // Invocation i writes 3 * i + 1, so the values run from 1 to 22 and a missed element would
        // still read something else than expected.
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(values[i], i * 3 + 1) << i;
        EXPECT_EQ(device.GetApi().glGetError(), (GLenum)GL_NO_ERROR);
        device.DestroyComputeBuffer(11);
        device.DestroyComputeProgram(program);
    }
    gGraphicsCaps = GraphicsCaps();
}

TEST_F(GLESComputeFakeTest, UniformSizesAreCheckedAgainstTheParameter)
{
    void* program = device->CreateComputeProgram((const uint8_t*)"void main(){}", 13);
    ASSERT_NE(program, nullptr);
    // Describes one float vector of four elements. The size passed with the data is turned into a
    // count of 4-byte elements: 20 bytes are 5, of which 4 are used, and 12 bytes are 3, which is
    // too few to set anything.
    const ComputeShaderParam vec4 = {0, kShaderParamFloat, 3, 1, 4, 1};
    const float values[5] = {1, 2, 3, 4, 5};
    GfxTestLogCapture log;
    gl.Reset();
    device->SetComputeUniform(program, &vec4, sizeof(values), values);
    EXPECT_EQ(gl.Joined(), "glProgramUniform4fv");
    device->SetComputeUniform(program, &vec4, 3 * sizeof(float), values);
    EXPECT_EQ(gl.Count("glProgramUniform"), 1) << "too few: nothing set";
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[0].first,
              "ComputeShader: Trying to set uniform with 5 elements whereas only 4 were expected. The excess data is being discarded.");
    EXPECT_EQ(log.messages[1].first, "ComputeShader: Trying to set uniform with 3 elements whereas 4 were expected. Could not set uniform.");
    // Matrices and integer vectors take their own functions.
    const ComputeShaderParam mat3 = {0, kShaderParamFloat, 4, 1, 3, 3}, ivec2 = {0, kShaderParamInt, 5, 1, 2, 1};
    const float matrix[9] = {};
    gl.Reset();
    device->SetComputeUniform(program, &mat3, sizeof(matrix), matrix);
    // Only the byte count and the parameter's type matter here: 8 bytes are the two integers of
    // the vector, so the float array can serve as raw data.
    device->SetComputeUniform(program, &ivec2, 8, matrix);
    EXPECT_EQ(gl.Joined(), "glProgramUniformMatrix3fv glProgramUniform2iv");
    device->DestroyComputeProgram(program);
}

TEST_F(GLESComputeFakeTest, ConstantBuffersUploadOnlyDirtyBlocks)
{
    DataBufferGLES* buffers[2] = {};
    const uint32_t sizes[2] = {64, 32};
    device->CreateComputeConstantBuffers(2, sizes, buffers);
    ASSERT_NE(buffers[0], nullptr);
    ASSERT_NE(buffers[1], nullptr);
    // One array of 96 bytes holds both blocks: 64 bytes from offset 0 and 32 bytes from offset 64.
    std::vector<uint8_t> data(96, 1);
    const uint32_t offsets[2] = {0, 64};
    const int bindPoints[2] = {0, -1};
    gl.Reset();
    // The mask 3 has bits 0 and 1 set and marks both blocks dirty. The second has bind point -1,
    // so it is neither bound nor uploaded and one call of each kind remains.
    device->UpdateComputeConstantBuffers(2, buffers, 3u, data.size(), data.data(), sizes, offsets, bindPoints);
    EXPECT_EQ(gl.Count("glBindBufferBase"), 1) << "a negative bind point is skipped";
    EXPECT_EQ(gl.Count("glBufferData"), 1) << gl.Joined();
    gl.Reset();
    device->UpdateComputeConstantBuffers(2, buffers, 0u, data.size(), data.data(), sizes, offsets, bindPoints);
    EXPECT_EQ(gl.Count("glBufferData") + gl.Count("glBufferSubData"), 0) << "clean blocks are only bound";
    device->DestroyComputeConstantBuffers(2, buffers);
    // Destroying the blocks also sets the entries of the caller's array to null.
    EXPECT_EQ(buffers[0], nullptr);
}

TEST(GLESComputeLlvmpipeTest, KernelsTakeTheirResourcesFromReflection)
{
    if (!CGLIsDisplayAvailable())
        GTEST_SKIP() << "no surfaceless EGL display";
    gGraphicsCaps = GraphicsCaps();
    // The property names must be set up before the device resolves resources, because the results
    // are compared by name index.
    Lumora::CommonPropertyNames::StaticInitialize();
    {
        GfxDeviceGLES device;
        ASSERT_TRUE(device.Init(kGfxLevelCore45));
        if (!GetGraphicsCaps().hasComputeShaders)
            GTEST_SKIP() << "no compute shaders";
        // Declares one resource of each kind, with different bindings where they are given, so
        // that a mix-up shows. The main function uses every one of them, because a linker may drop
        // unused resources and reflection would then not report them.
        const char* text = "#version 430\nlayout(local_size_x = 1) in;\n"
                           "uniform vec4 _Scale;\n"
                           "layout(std140) uniform Params { vec4 _Offset; };\n"
                           "layout(binding = 0, offset = 0) uniform atomic_uint Data_counter;\n"
                           "layout(std430, binding = 2) buffer Data { vec4 d[]; };\n"
                           "uniform sampler2D _Tex;\n"
                           "layout(rgba8, binding = 1) writeonly uniform image2D _Out;\n"
                           "void main() { uint i = atomicCounterIncrement(Data_counter); d[i] = _Scale + _Offset + textureLod(_Tex, vec2(0.5), 0.0);\n"
                           "  imageStore(_Out, ivec2(0), vec4(1.0)); }\n";
        void* program = device.CreateComputeProgram((const uint8_t*)text, std::strlen(text));
        ASSERT_NE(program, nullptr);
        ASSERT_NE(*static_cast<uint32_t*>(program), 0u);
        ComputeShaderKernel kernel = {};
        std::vector<ComputeShaderCB> cbs;
        std::vector<ComputeShaderParam> params;
        device.ResolveComputeProgramResources(program, &kernel, &cbs, &params, false);
        const int32_t scale = Lumora::FastPropertyName("_Scale").index;
        // Exactly one loose parameter is expected: the sampler and the image are uniforms too but
        // belong in other lists, and _Offset belongs to its block.
        ASSERT_EQ(params.size(), 1u);
        EXPECT_EQ(params[0].name, scale);
        // For a loose uniform, offset holds the GL location. For a member of a block, as checked
        // below for _Offset, it is the byte position in the block.
        EXPECT_EQ(params[0].offset, device.GetApi().glGetUniformLocation(*static_cast<uint32_t*>(program), "_Scale"));
        ASSERT_EQ(cbs.size(), 1u);
        EXPECT_EQ(cbs[0].name, Lumora::FastPropertyName("Params").index);
        ASSERT_EQ(cbs[0].params.size(), 1u);
        EXPECT_EQ(cbs[0].params[0].offset, 0);
        ASSERT_EQ(kernel.cbs.size(), 1u);
        ASSERT_EQ(kernel.inBuffers.size(), 1u);
        EXPECT_EQ(kernel.inBuffers[0].name, Lumora::FastPropertyName("Data").index);
        EXPECT_EQ(kernel.inBuffers[0].bindPoint, 2);
        // The atomic counter is joined to its buffer by name: Data_counter at binding 0 becomes
        // the counter of Data and does not appear as a buffer of its own.
        EXPECT_EQ(kernel.inBuffers[0].counter.bindpoint, 0);
        ASSERT_EQ(kernel.textures.size(), 1u);
        EXPECT_EQ(kernel.textures[0].bindPoint, 0);
        ASSERT_EQ(kernel.builtinSamplers.size(), 1u);
        EXPECT_EQ(kernel.builtinSamplers[0].sampler, 4);
        ASSERT_EQ(kernel.outBuffers.size(), 1u);
        EXPECT_EQ(kernel.outBuffers[0].bindPoint, 1);

        // Resolved again: the lists keep their entries and take the bindings.
        kernel.textures[0].bindPoint = 0x00050000;
        // The value set above has unit 0 in its low 16 bits and a mark in the high bits. If the
        // entry were written anew, the mark would be lost; if entries were appended, the counts
        // would grow to 2.
        device.ResolveComputeProgramResources(program, &kernel, &cbs, &params, true);
        EXPECT_EQ(kernel.textures.size(), 1u);
        EXPECT_EQ(kernel.textures[0].bindPoint, 0x00050000);
        EXPECT_EQ(kernel.inBuffers.size(), 1u);
        device.DestroyComputeProgram(program);
    }
    Lumora::CommonPropertyNames::StaticCleanup();
    gGraphicsCaps = GraphicsCaps();
}

// Random-write textures: render textures bound as write-only layered images.
TEST_F(GLESComputeFakeTest, RenderTexturesBindAsImagesWhenTheirFormatAllowsIt)
{
    // The map must exist before ids are used, since GetGLTextureName looks them up.
    TextureIdMap::Initialize();
    GfxTestLogCapture log;
    const TextureID id = 41, plain = 42;
    RenderSurfaceHandle surface = device->CreateRenderColorSurface(id, 16, 16, 1, 1, kTexDim2D, (RenderTextureFormat)0, 0);
    ASSERT_TRUE(surface.IsValid());
    const uint32_t name = GetGLTextureName(id);
    ASSERT_NE(name, 0u);
    // This makes an ordinary texture, which has an id but is no render texture, for the refusal
    // further down.
    device->SetTextureParams(plain, kTexDim2D, (TextureFilterMode)0, (TextureWrapMode)0, 1, 0.0f, false, (TextureColorSpace)0,
                             (ShadowSamplingMode)0);
    // The expected format is taken from the device's own translation table, so the test does not
    // depend on a fixed GL number.
    const uint32_t internal = device->GetApi().translate->GetFormatDesc(
        device->GetApi().translate->GetFormat((RenderTextureFormat)0, (TextureColorSpace)0)).internalFormat;
    // The arguments are unit 3, the texture, level 0, layered on, layer 0, write-only access and
    // the format.
    const std::string bind = "glBindImageTexture(3," + std::to_string(name) + ",0,1,0," + std::to_string(GL_WRITE_ONLY) + "," +
                             std::to_string(internal) + ")";

    // The caps table is indexed by render texture format, and 0 is the format the surface was
    // created with.
    gGraphicsCaps.gles.randomWriteFormats[0] = true;
    gl.Reset();
    device->SetImageTexture(id, 3);
    EXPECT_EQ(gl.Count(bind), 1);
    DeviceStateGLES& state = device->GetState();
    // Its write is fenced: reading it as an image again waits for the image-access barrier.
    device->SetImageTexture(id, 3);
    EXPECT_NE(state.pendingBarriers & (uint32_t)GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, 0u);
    // A texture that is no render texture, and texture 0, bind nothing.
    gl.Reset();
    device->SetImageTexture(plain, 3);
    device->SetImageTexture(0, 3);
    EXPECT_EQ(gl.Count("glBindImageTexture"), 0);
    EXPECT_TRUE(log.messages.empty());

    // A format the caps refuse: the warning and no bind.
    gGraphicsCaps.gles.randomWriteFormats[0] = false;
    device->SetImageTexture(id, 3);
    EXPECT_EQ(gl.Count(bind), 0);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].first, "Bad render texture format for random writes: Not supported as GL image unit format.");

    // A random-write slot holding the texture binds it at the draw.
    gGraphicsCaps.gles.randomWriteFormats[0] = true;
    device->SetRandomWriteTargetTexture(3, id);
    // Setting the target is done before the log is emptied, so the bind counted below is made by
    // the draw.
    gl.Reset();
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_EQ(gl.Count(bind), 1);
    device->ClearRandomWriteTargets();
    device->DestroyRenderSurface(surface);
    device->DeleteTexture(plain);
}

TEST_F(GLESComputeFakeTest, ComputeResourcesBindTexturesBuffersAndOutputs)
{
    TextureIdMap::Initialize();
    const TextureID input = 51, output = 52;
    device->SetTextureParams(input, kTexDim2D, (TextureFilterMode)0, (TextureWrapMode)0, 1, 0.0f, false, (TextureColorSpace)0,
                             (ShadowSamplingMode)0);
    RenderSurfaceHandle surface = device->CreateRenderColorSurface(output, 16, 16, 1, 1, kTexDim2D, (RenderTextureFormat)0, 0);
    gGraphicsCaps.gles.randomWriteFormats[0] = true;
    device->CreateComputeBuffer(7, 16, 4, 0);
    device->CreateComputeBuffer(8, 16, 4, 0);
    // The GL names are read before the update so that the exact calls can be spelled out as
    // expected text.
    const uint32_t inName = GetGLTextureName(input), outName = GetGLTextureName(output);
    const uint32_t buffer7 = device->GetComputeBuffer(7)->buffer->GetBuffer();
    const uint32_t buffer8 = device->GetComputeBuffer(8)->buffer->GetBuffer();

    ComputeTextureResources textures = {};
    textures.ids[0] = input, textures.dimensions[0] = kTexDim2D, textures.bindPoints[0] = 0x00050002; // unit 2
    const uint32_t samplers[1] = {(uint32_t)kSamplerLinearRepeat << 16};
    ComputeBufferResources buffers = {};
    buffers.ids[0] = 7, buffers.bindPoints[0] = 1, buffers.counters[0] = ComputeBufferCounter{-1, 0};
    ComputeRandomWriteResources uavs = {};
    uavs.bufferIDs[0] = 8, uavs.bindPoints[0] = 4, uavs.counters[0] = ComputeBufferCounter{-1, 0};
    // The top bit tells an image unit from a buffer binding: 0x80000006 is negative as a signed
    // number, and its low part gives unit 6. In slot 0 the plain value 4 is a storage buffer
    // binding.
    uavs.textureIDs[1] = output, uavs.bindPoints[1] = (int32_t)(0x80000000u | 6u), uavs.counters[1] = ComputeBufferCounter{-1, 0};
    gl.Reset();
    // The numbers are the counts of used entries: one texture, one sampler, one input buffer and
    // two outputs, of which the first is a buffer and the second a texture.
    device->UpdateComputeResources(1, &textures, 1, samplers, 1, &buffers, 2, &uavs);
    EXPECT_EQ(gl.Count("glBindBufferBase(" + std::to_string(GL_SHADER_STORAGE_BUFFER) + ",1," + std::to_string(buffer7) + ")"), 1);
    EXPECT_EQ(gl.Count("glBindBufferBase(" + std::to_string(GL_SHADER_STORAGE_BUFFER) + ",4," + std::to_string(buffer8) + ")"), 1);
    int imageBinds = 0;
    // A call counts if it starts with this unit and texture; the remaining arguments, such as the
    // format, are left open.
    for (const std::string& call : gl.calls)
        imageBinds += call.rfind("glBindImageTexture(6," + std::to_string(outName) + ",", 0) == 0;
    EXPECT_EQ(imageBinds, 1) << "a negative bind value is an image unit";
    EXPECT_EQ(device->GetState().textureUnits[2].texture, inName) << "unit from the low 16 bits";
    EXPECT_EQ(device->GetState().textureUnits[2].sampler, kSamplerLinearRepeat) << "sampler from the high 16 bits";
    // The output buffer is now written: reading it afterwards waits for the storage barrier.
    device->SetComputeBuffer(8, 0, ComputeBufferCounter{-1, 0}, false, true, false);
    EXPECT_NE(device->GetState().pendingBarriers & (uint32_t)GL_SHADER_STORAGE_BARRIER_BIT, 0u);

    device->DestroyComputeBuffer(7);
    device->DestroyComputeBuffer(8);
    device->DestroyRenderSurface(surface);
    device->DeleteTexture(input);
}
