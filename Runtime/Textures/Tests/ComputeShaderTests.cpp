/*
 * Tests compute shaders and compute buffers against a fake device that records calls instead of
 * running programs. The fixture installs that device as both the real and the current one, and a
 * test poses as another graphics API by changing its renderer. A typical case fills in variants by
 * hand, calls AwakeFromLoad to build the runtime data, sets parameters and then compares the
 * shader's state with the recorded calls. Loading has to come before the parameter and dispatch
 * checks, since it creates the programs and lays out the constant buffer data. The remaining cases
 * cover serialization: a streamed round trip, the type tree, and reading data stored with a
 * different layout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/ComputeBuffer.h"
#include "Runtime/Textures/ComputeShader.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

using namespace texturetests;

namespace
{
/// Records the compute calls; programs are numbered handles.
class ComputeDevice : public RenderTargetDevice
{
public:
    // Starts at 1 so that the first program does not come out as a null handle.
    int nextProgram = 1;
    std::vector<intptr_t> createdPrograms;
    std::vector<intptr_t> destroyedPrograms;
    // One entry for each request, holding the number of buffers asked for; a request for 0 buffers
    // is recorded too.
    std::vector<unsigned> constantBufferRequests;
    std::vector<unsigned> destroyedConstantBufferCounts;
    // The program and the byte size of each uniform call; the value itself is not kept.
    std::vector<std::pair<intptr_t, size_t> > uniforms;
    std::vector<uint32_t> uploadedDirtyMasks;
    std::vector<std::vector<int> > uploadedBindPoints;
    int resourceUpdates = 0;
    std::vector<intptr_t> dispatched;
    /// Constant buffers the device reports for every program (the GL reflection).
    std::vector<ComputeShaderCB> reportedBuffers;
    // Optional hook with which a test adds the parameters that a real device would find while
    // resolving a program.
    std::function<void(ComputeShaderKernel&, std::vector<ComputeShaderParam>&)> resolve;
    std::vector<ComputeBufferID> createdBuffers, destroyedBuffers;
    // Shared by SetComputeBufferData and GetComputeBufferData, so the sizes appear in the order of
    // the calls whichever way the data went.
    std::vector<size_t> dataSizes;
    int copyCounts = 0;

    void* CreateComputeProgram(const uint8_t*, size_t) override
    {
        createdPrograms.push_back(nextProgram);
        return reinterpret_cast<void*>((intptr_t)nextProgram++);
    }
    void DestroyComputeProgram(void*& program) override
    {
        // A null handle is not recorded, so the list holds just the programs that were really
        // released. The caller's handle is cleared through the reference.
        if (program != nullptr)
            destroyedPrograms.push_back(reinterpret_cast<intptr_t>(program));
        program = nullptr;
    }
    void ResolveComputeProgramResources(void*, void* kernel, void* constantBuffers, void* params, bool) override
    {
        // The interface passes untyped pointers; these casts have to match the types that
        // ComputeShader hands over.
        auto& cbs = *static_cast<std::vector<ComputeShaderCB>*>(constantBuffers);
        for (const ComputeShaderCB& cb : reportedBuffers)
        {
            // The list is shared by the kernels of a variant, so a buffer is added just once, by
            // name, even though this runs for one kernel after another.
            bool present = false;
            for (const ComputeShaderCB& existing : cbs)
                present = present || existing.name == cb.name;
            if (!present)
                cbs.push_back(cb);
        }
        if (resolve)
            resolve(*static_cast<ComputeShaderKernel*>(kernel), *static_cast<std::vector<ComputeShaderParam>*>(params));
    }
    void CreateComputeConstantBuffers(unsigned count, const uint32_t*, void* handles) override
    {
        constantBufferRequests.push_back(count);
        void** out = static_cast<void**>(handles);
        // Hands out distinct non-null handles, 100, 101 and so on, written into the caller's
        // array.
        for (unsigned i = 0; i < count; ++i)
            out[i] = reinterpret_cast<void*>((intptr_t)(100 + i));
    }
    void DestroyComputeConstantBuffers(unsigned count, void* handles) override
    {
        destroyedConstantBufferCounts.push_back(count);
        void** out = static_cast<void**>(handles);
        for (unsigned i = 0; i < count; ++i)
            out[i] = nullptr;
    }
    void SetComputeUniform(void* program, const void*, size_t size, const void*) override
    {
        uniforms.emplace_back(reinterpret_cast<intptr_t>(program), size);
    }
    void UpdateComputeConstantBuffers(unsigned count, void*, uint32_t dirtyMask, size_t, const uint8_t*,
                                      const uint32_t*, const uint32_t*, const int* bindPoints) override
    {
        uploadedDirtyMasks.push_back(dirtyMask);
        // The bind points are copied, since the array belongs to the caller and may change after
        // the call.
        uploadedBindPoints.emplace_back(bindPoints, bindPoints + count);
    }
    void UpdateComputeResources(unsigned, const void*, unsigned, const void*, unsigned, const void*, unsigned,
                                const void*) override
    {
        ++resourceUpdates;
    }
    void DispatchComputeProgram(void* program, unsigned, unsigned, unsigned) override
    {
        dispatched.push_back(reinterpret_cast<intptr_t>(program));
    }
    void CreateComputeBuffer(ComputeBufferID buffer, size_t, size_t, uint32_t) override
    {
        createdBuffers.push_back(buffer);
    }
    void DestroyComputeBuffer(ComputeBufferID buffer) override { destroyedBuffers.push_back(buffer); }
    void SetComputeBufferData(ComputeBufferID, const void*, size_t size) override { dataSizes.push_back(size); }
    void GetComputeBufferData(ComputeBufferID, void*, size_t size) override { dataSizes.push_back(size); }
    void CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t) override { ++copyCounts; }
};

class ComputeShaderTest : public RenderTextureTest
{
protected:
    // The base set-up runs first so that the devices and the capability set here are the ones in
    // force when the test starts.
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        Lumora::CommonPropertyNames::StaticInitialize();
        SetRealGfxDevice(&compute);
        SetGfxDevice(&compute);
        gGraphicsCaps.hasComputeShaders = true;
    }

    ComputeShader* NewShader() { return static_cast<ComputeShader*>(Produce(72)); }

    static int Name(const char* text) { return Lumora::GetFastPropertyIndexByName(text); }
    // Wraps the interned index in the type that the parameter setters and FindKernel take, so
    // equal texts give equal names.
    static Lumora::FastPropertyName PropertyName(const char* text)
    {
        Lumora::FastPropertyName name;
        name.index = Name(text);
        return name;
    }
    static ComputeShaderVariant Variant(int renderer, int level)
    {
        ComputeShaderVariant variant;
        variant.targetRenderer = renderer;
        variant.targetLevel = level;
        return variant;
    }
    static ComputeShaderResource Resource(const char* name, int bindPoint)
    {
        ComputeShaderResource resource;
        resource.name = Name(name);
        resource.bindPoint = bindPoint;
        return resource;
    }
    void SetRenderer(GfxDeviceRenderer renderer) { compute.SetRendererForTests(renderer); }

    // Lets a test change the inherited m_Renderer while the device is already installed. The
    // object is a member of the fixture, so each test starts with empty records.
    class Device : public ComputeDevice
    {
    public:
        void SetRendererForTests(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
    } compute;
};
}

// For the current GL device the choice is the variant of the same renderer with the highest level
// that does not exceed the device's; an equal level found later does not replace an earlier one.
// Metal takes the first variant of its renderer. If nothing fits, an empty variant is appended and
// returned.
TEST_F(ComputeShaderTest, VariantChoice)
{
    struct Case
    {
        const char* name;
        int renderer, level;
        std::vector<std::pair<int, int> > variants; // renderer, level
        int explicitRenderer;                       // 21: the current device
        int expected;                               // index, or -1: an appended empty variant
    };
    const int core = kGfxRendererOpenGLCore, es3 = kGfxRendererOpenGLES3x, metal = kGfxRendererMetal;
    // In the first row the device level is 11: level 12 is too high and 10 beats 7, so index 1 is
    // expected. The last row names the renderer explicitly and asks for level 12, where neither 10
    // nor 11 is accepted, because an explicit request needs an exact match.
    const Case cases[] = {
        {"core 11 of 7, 10, 12", core, 11, {{core, 7}, {core, 10}, {core, 12}}, 21, 1},
        {"exact returns at once", core, 12, {{core, 10}, {core, 12}}, 21, 1},
        {"es 3 of 1, 2, 4", es3, 3, {{es3, 1}, {es3, 2}, {es3, 4}}, 21, 1},
        {"equal levels: the earlier", core, 11, {{core, 10}, {core, 10}}, 21, 0},
        {"level 9 before 6", core, 13, {{core, 6}, {core, 9}}, 21, 1},
        {"es family only", es3, 2, {{es3, 1}, {es3, 6}}, 21, 0},
        {"other renderer: the first", metal, 0, {{metal, 3}, {metal, 1}}, 21, 0},
        {"nothing below", core, 6, {{core, 7}, {core, 9}}, 21, -1},
        {"explicit exact only", core, 11, {{core, 10}, {core, 11}}, core, -1},
    };
    for (const Case& c : cases)
    {
        SetRenderer((GfxDeviceRenderer)c.renderer);
        gGraphicsCaps.gles.level = c.level;
        ComputeShader* shader = NewShader();
        for (const auto& v : c.variants)
            shader->GetVariants().push_back(Variant(v.first, v.second));
        // The level argument is 0 when the current device decides, and 12 in the explicit case.
        ComputeShaderVariant& chosen = shader->GetCompatibleVariant(c.explicitRenderer, c.explicitRenderer == 21 ? 0 : 12);
        // The index is worked out after the call, because appending a variant may move the
        // vector's storage.
        const int index = (int)(&chosen - shader->GetVariants().data());
        if (c.expected >= 0)
            EXPECT_EQ(c.expected, index) << c.name;
        else
        {
            // An index equal to the original size is the slot just behind the listed variants,
            // where the empty one was appended.
            EXPECT_EQ((int)c.variants.size(), index) << c.name;
            EXPECT_TRUE(chosen.kernels.empty());
            // A second lookup has to find the variant appended by the first; otherwise the list
            // would grow with each query.
            const size_t count = shader->GetVariants().size();
            ComputeShaderVariant& again =
                shader->GetCompatibleVariant(c.explicitRenderer, c.explicitRenderer == 21 ? 0 : 12);
            EXPECT_EQ(count, shader->GetVariants().size()) << c.name << ": appended once";
            EXPECT_EQ((int)c.variants.size(), (int)(&again - shader->GetVariants().data()));
        }
    }
    SetRenderer(kGfxRendererOpenGLCore);
}

// On GL the constant buffers come from the device's own report and not from the serialized list,
// and the kernel's bindings are then matched to them by name.
TEST_F(ComputeShaderTest, RuntimeDataOnGLTakesTheDeviceBuffers)
{
    SetRenderer(kGfxRendererOpenGLCore);
    gGraphicsCaps.gles.level = 11;
    ComputeShader* shader = NewShader();
    ComputeShaderVariant variant = Variant(kGfxRendererOpenGLCore, 11);
    ComputeShaderCB serialized;
    serialized.name = Name("_Serialized");
    // A size that would stand out in the totals below if the serialized buffer were kept.
    serialized.byteSize = 999;
    variant.constantBuffers.push_back(serialized);
    ComputeShaderKernel kernel;
    kernel.name = Name("CSMain");
    // Binds just the second of the two reported buffers, so that the bind point table has both a
    // used and an unused entry.
    kernel.cbs.push_back(Resource("_Second", 3));
    ComputeShaderBuiltinSampler sampler;
    sampler.sampler = 5;
    sampler.bindPoint = 2;
    kernel.builtinSamplers.push_back(sampler);
    kernel.textures.push_back(Resource("_Tex", 7));
    variant.kernels.push_back(kernel);
    shader->GetVariants().push_back(variant);
    ComputeShaderCB first, second;
    first.name = Name("_First");
    first.byteSize = 32;
    second.name = Name("_Second");
    second.byteSize = 48;
    compute.reportedBuffers = {first, second};

    shader->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_EQ(2u, shader->GetConstantBuffers().size()) << "the serialized list was replaced";
    // The buffers are packed one after the other: 32 bytes at offset 0 and 48 bytes at offset 32,
    // 80 in all.
    EXPECT_EQ(80, shader->GetCBDataSize());
    EXPECT_EQ(0u, shader->GetCBOffsets()[0]);
    EXPECT_EQ(32u, shader->GetCBOffsets()[1]);
    EXPECT_EQ(48u, shader->GetCBSizes()[1]);
    // Nothing is dirty after loading, and the data block starts out as zeros.
    EXPECT_EQ(0u, shader->GetCBDirty());
    for (int i = 0; i < 80; ++i)
        ASSERT_EQ(0, shader->GetCBData()[i]);
    EXPECT_EQ(std::vector<unsigned>{2}, compute.constantBufferRequests);
    ASSERT_EQ(1, shader->GetKernelCount());
    const KernelRuntimeData& data = shader->GetKernelRuntimeData(0);
    // The table is indexed by the buffer's place in the shader's list, not by bind point. _First
    // is not bound by this kernel and _Second sits at 3; the entry after the last buffer is -1 as
    // well.
    EXPECT_EQ(-1, data.cbBindPoints[0]);
    EXPECT_EQ(3, data.cbBindPoints[1]);
    EXPECT_EQ(-1, data.cbBindPoints[2]);
    // Sampler 5 in the upper 16 bits and bind point 2 in the lower: (5 << 16) | 2.
    EXPECT_EQ(0x50002u, data.samplers[0]);
    EXPECT_EQ(7, data.textures.bindPoints[0]);
    // A texture slot starts with dimension 2 until SetTextureParam supplies the real one.
    EXPECT_EQ(2u, data.textures.dimensions[0]);
    EXPECT_EQ(0, shader->FindKernel(PropertyName("CSMain")));
    EXPECT_EQ(-1, shader->FindKernel(PropertyName("Other")));

    // Awakening again destroys the first programs and buffers before making new ones.
    const intptr_t firstProgram = compute.createdPrograms.back();
    shader->AwakeFromLoad(kDidLoadFromDisk);
    // Exactly one program is destroyed, the one from the first load; the newly created one has to
    // stay alive.
    EXPECT_EQ(std::vector<intptr_t>{firstProgram}, compute.destroyedPrograms);
    ASSERT_FALSE(compute.destroyedConstantBufferCounts.empty());
    EXPECT_EQ(2u, compute.destroyedConstantBufferCounts.back());
    EXPECT_EQ(2u, compute.createdPrograms.size());
}

// Covers two limits of the runtime data: a variant with no constant buffers at all, and a kernel
// with more textures than the 16 slots it can hold.
TEST_F(ComputeShaderTest, VariantWithoutBuffersAndOversizedLists)
{
    SetRenderer(kGfxRendererMetal);
    ComputeShader* shader = NewShader();
    ComputeShaderVariant variant = Variant(kGfxRendererMetal, 0);
    ComputeShaderKernel kernel;
    for (int i = 0; i < 20; ++i)
        kernel.textures.push_back(Resource("_Many", i));
    variant.kernels.push_back(kernel);
    shader->GetVariants().push_back(variant);
    MessageCapture log;
    shader->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(0, shader->GetCBDataSize());
    // Even with a data size of 0 the pointer is valid, and the device still gets its request, for
    // 0 buffers.
    EXPECT_NE(nullptr, shader->GetCBData());
    EXPECT_EQ(std::vector<unsigned>{0}, compute.constantBufferRequests);
    // The kernel's own list is cut from 20 to 16 entries. The four dropped ones cause a single
    // message, tied to the shader's instance ID.
    EXPECT_EQ(16u, shader->GetKernels()[0].textures.size());
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ(shader->GetInstanceID(), log.messages[0].instanceID);
    SetRenderer(kGfxRendererOpenGLCore);
}

namespace
{
/// A Metal variant (its constant buffers are kept) with one 48-byte buffer and two kernels.
void BuildParameterShader(ComputeShader* shader, int (*name)(const char*))
{
    // The interning function comes in as a parameter because the fixture's Name is protected and
    // this is a free function.
    ComputeShaderVariant variant;
    variant.targetRenderer = kGfxRendererMetal;
    ComputeShaderCB cb;
    cb.name = name("_Params");
    cb.byteSize = 48;
    ComputeShaderParam last;
    last.name = name("_Last");
    // A four-byte value at 44 ends exactly at the buffer's 48 bytes, the last place where it fits.
    last.offset = 44;
    ComputeShaderParam vector;
    vector.name = name("_Vector");
    // A four-byte value fits at 40, but a 16-byte vector would run to 56, past the end of the
    // buffer.
    vector.offset = 40;
    cb.params = {last, vector};
    ComputeShaderCB other;
    other.name = name("_Other");
    other.byteSize = 16;
    ComputeShaderParam otherValue;
    otherValue.name = name("_OtherValue");
    other.params = {otherValue};
    variant.constantBuffers = {cb, other};

    ComputeShaderKernel first;
    first.name = name("First");
    ComputeShaderResource binding;
    binding.name = name("_Params");
    // The first kernel binds _Params and leaves _Other unbound, which the dispatch test uses to
    // tell the two dirty bits apart.
    binding.bindPoint = 0;
    first.cbs.push_back(binding);
    ComputeShaderResource tex;
    tex.name = name("_Target");
    tex.bindPoint = 1;
    // The same name fills two texture slots and, below, an output slot, so that one
    // SetTextureParam call has several places to reach.
    first.textures = {tex, tex};
    ComputeShaderResource out;
    out.name = name("_Target");
    out.bindPoint = 4;
    first.outBuffers = {out};
    ComputeShaderResource in;
    in.name = name("_Input");
    in.bindPoint = 2;
    first.inBuffers = {in};
    // The second kernel has no bindings of its own; it is there so that loose uniforms have more
    // than one program to go to.
    ComputeShaderKernel second;
    second.name = name("Second");
    variant.kernels = {first, second};
    shader->GetVariants().push_back(variant);
}
}

TEST_F(ComputeShaderTest, ParametersAndDispatch)
{
    SetRenderer(kGfxRendererMetal);
    ComputeShader* shader = NewShader();
    BuildParameterShader(shader, &ComputeShaderTest::Name);
    ComputeShaderParam uniform;
    uniform.name = Name("_Loose");
    // Runs for each kernel's program as it is resolved, so both kernels end up with the uniform
    // _Loose.
    compute.resolve = [&](ComputeShaderKernel&, std::vector<ComputeShaderParam>& uniforms) {
        uniforms.push_back(uniform);
    };
    shader->AwakeFromLoad(kDidLoadFromDisk);

    const int32_t value = 0x01020304;
    shader->SetValueParam(PropertyName("_Last"), 4, &value);
    int32_t stored;
    // The value has to land at its parameter's offset within the block; _Params is the first
    // buffer, so its offset there is simply 44.
    std::memcpy(&stored, shader->GetCBData() + 44, 4);
    EXPECT_EQ(value, stored);
    // Bit n of the dirty mask stands for buffer n, so a write to _Params sets bit 0.
    EXPECT_EQ(1u, shader->GetCBDirty());

    const float vector[4] = {1, 2, 3, 4};
    // A full copy of the buffer's bytes shows that the oversized write is dropped as a whole and
    // not cut off at the end.
    const std::vector<uint8_t> before(shader->GetCBData(), shader->GetCBData() + 48);
    shader->SetValueParam(PropertyName("_Vector"), 16, vector);
    EXPECT_EQ(before, std::vector<uint8_t>(shader->GetCBData(), shader->GetCBData() + 48));
    EXPECT_TRUE(compute.uniforms.empty()) << "a name found in a buffer is never a uniform";

    shader->SetValueParam(PropertyName("_Loose"), 4, &value);
    ASSERT_EQ(2u, compute.uniforms.size()) << "every matching uniform of every kernel";
    // The two calls go to different programs, not twice to the same one.
    EXPECT_NE(compute.uniforms[0].first, compute.uniforms[1].first);

    shader->SetValueParam(PropertyName("_OtherValue"), 4, &value);
    // Bit 1 for _Other joins bit 0, which is still set from the earlier write: 1 | 2 = 3.
    EXPECT_EQ(3u, shader->GetCBDirty());

    // Textures land in every texture slot and the first output slot; a buffer then replaces the texture there.
    shader->SetTextureParam(0, PropertyName("_Target"), 77, kTexDim3D);
    // A reference into the shader, so the checks below see what later calls change without
    // fetching it again.
    const KernelRuntimeData& data = shader->GetKernelRuntimeData(0);
    EXPECT_EQ(77u, data.textures.ids[0]);
    EXPECT_EQ(77u, data.textures.ids[1]);
    EXPECT_EQ(3u, data.textures.dimensions[1]);
    EXPECT_EQ(77u, data.outBuffers.textureIDs[0]);
    // While a texture is bound to the output slot, the top bit of its bind point is set:
    // 0x80000000 | 4. Binding a buffer there gives back the plain 4.
    EXPECT_EQ(0x80000004u, (uint32_t)data.outBuffers.bindPoints[0]);
    shader->SetBufferParam(0, PropertyName("_Target"), 9);
    EXPECT_EQ(9u, data.outBuffers.bufferIDs[0]);
    EXPECT_EQ(4, data.outBuffers.bindPoints[0]);
    shader->SetBufferParam(0, PropertyName("_Input"), 5);
    EXPECT_EQ(5u, data.inBuffers.ids[0]);
    // Kernel indices outside the two that exist, -1 and 7, are ignored, and the input slot keeps
    // buffer 5.
    shader->SetBufferParam((unsigned)-1, PropertyName("_Input"), 6);
    shader->SetTextureParam(7, PropertyName("_Target"), 6, kTexDim2D);
    EXPECT_EQ(5u, data.inBuffers.ids[0]);

    // The dispatch uploads and clears only the buffers the kernel binds.
    shader->DispatchComputeShader(0, 4, 1, 1);
    ASSERT_EQ(1u, compute.dispatched.size());
    EXPECT_EQ(1, compute.resourceUpdates);
    // The device receives the whole dirty mask together with the bind points, where -1 marks
    // _Other as not bound by this kernel.
    EXPECT_EQ(3u, compute.uploadedDirtyMasks[0]);
    EXPECT_EQ((std::vector<int>{0, -1}), compute.uploadedBindPoints[0]);
    // Just bit 0 is cleared, 3 & ~1 = 2, so _Other stays dirty until a kernel that binds it is
    // dispatched.
    EXPECT_EQ(2u, shader->GetCBDirty());

    MessageCapture log;
    // A kernel index of -1 is skipped silently; it neither reaches the device nor logs anything.
    shader->DispatchComputeShader((unsigned)-1, 1, 1, 1);
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(1u, compute.dispatched.size());
    // With compute support switched off, even a valid kernel is refused, and the message carries
    // instance ID 0 instead of the shader's own.
    gGraphicsCaps.hasComputeShaders = false;
    shader->DispatchComputeShader(0, 1, 1, 1);
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("Platform does not support compute shaders", log.messages[0].text);
    EXPECT_EQ(1, log.messages[0].mode);
    EXPECT_EQ(0, log.messages[0].instanceID);
    EXPECT_EQ(1u, compute.dispatched.size());
    SetRenderer(kGfxRendererOpenGLCore);
}

TEST_F(ComputeShaderTest, StreamedRoundTripInternsNames)
{
    ComputeShader* shader = NewShader();
    BuildParameterShader(shader, &ComputeShaderTest::Name);
    // Five bytes are not a multiple of four, so the stream has to pad them for the length check at
    // the end to hold.
    shader->GetVariants()[0].kernels[0].code.resize_initialized(5, 0xAB);
    dynamic_array<uint8_t> bytes = WriteStreamed(*shader);
    ComputeShader* copy = NewShader();
    // Reading has to consume exactly as many bytes as were written; a field handled on just one
    // side would shift everything after it.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));
    ASSERT_EQ(1u, copy->GetVariants().size());
    const ComputeShaderVariant& variant = copy->GetVariants()[0];
    ASSERT_EQ(2u, variant.kernels.size());
    // Names travel as text and are interned again on reading, so the index equals the one that
    // Name returns for the same text.
    EXPECT_EQ(Name("First"), variant.kernels[0].name);
    EXPECT_EQ(5u, variant.kernels[0].code.size());
    EXPECT_EQ(2u, variant.kernels[0].textures.size());
    ASSERT_EQ(2u, variant.constantBuffers.size());
    EXPECT_EQ(48, variant.constantBuffers[0].byteSize);
    // The parameters keep their order: _Last was added first, so _Vector is entry 1.
    EXPECT_EQ(Name("_Vector"), variant.constantBuffers[0].params[1].name);
    EXPECT_EQ(40, variant.constantBuffers[0].params[1].offset);
    EXPECT_EQ(0u, bytes.size() % 4);
}

// Follows the buffers through creation, reload, data transfer, counter copies and unloading.
// Handles are checked by their order and not by value, since they come from a counter that other
// code can have advanced.
TEST_F(ComputeShaderTest, ComputeBuffers)
{
    ComputeBuffer a(3, 12, 0), b(1, 4, 4), c(2, 4, 2);
    EXPECT_LT(a.GetBufferHandle(), b.GetBufferHandle());
    EXPECT_LT(b.GetBufferHandle(), c.GetBufferHandle());
    const ComputeBufferID lastBefore = c.GetBufferHandle();
    ComputeBuffer::ReloadAllToGfxDevice();
    // A reload gives each buffer a new handle above the old ones, handed out in the order of
    // creation.
    EXPECT_GT(a.GetBufferHandle(), lastBefore);
    EXPECT_LT(a.GetBufferHandle(), b.GetBufferHandle());
    EXPECT_LT(b.GetBufferHandle(), c.GetBufferHandle());

    uint8_t bytes[64] = {};
    compute.dataSizes.clear();
    // Buffer a holds 3 elements of 12 bytes, 36 in all. Sizes are limited to that and then rounded
    // down to whole elements: 40 becomes 36, 20 becomes 12 and 11 becomes 0.
    a.SetData(bytes, 40);
    a.SetData(bytes, 20);
    a.GetData(bytes, 11);
    EXPECT_EQ((std::vector<size_t>{36, 12, 0}), compute.dataSizes);
    // Null data or a size of 0 stops before the device, unlike the 11 bytes above, which still led
    // to a call with size 0.
    a.SetData(nullptr, 40);
    a.SetData(bytes, 0);
    EXPECT_EQ(3u, compute.dataSizes.size());
    ComputeBuffer strideless(4, 0, 0);
    // With a stride of 0 there is no whole element to round to, so the call goes out with size 0.
    strideless.SetData(bytes, 8);
    EXPECT_EQ(0u, compute.dataSizes.back());

    // A copy needs a source with a counter, which flags 2 and 4 provide, and a destination. Of the
    // four calls, the two from b and c into a count.
    ComputeBuffer::CopyCount(&a, &b, 0);
    EXPECT_EQ(0, compute.copyCounts) << "flags 0 carry no counter";
    ComputeBuffer::CopyCount(&b, &a, 0);
    ComputeBuffer::CopyCount(&c, &a, 4);
    ComputeBuffer::CopyCount(&c, nullptr, 4);
    EXPECT_EQ(2, compute.copyCounts);

    // The handle is saved first, because unloading resets it to 0.
    const ComputeBufferID id = a.GetBufferHandle();
    a.UnloadFromGfxDevice();
    EXPECT_EQ(0u, a.GetBufferHandle());
    EXPECT_EQ(id, compute.destroyedBuffers.back());
    a.SetData(bytes, 12);
    // The fourth entry is the one from the buffer without a stride; the call on the unloaded
    // buffer adds none.
    EXPECT_EQ(4u, compute.dataSizes.size()) << "no device storage, nothing sent";

    EXPECT_TRUE(ComputeBuffer::IsValidScriptSize(256, 4));
    EXPECT_FALSE(ComputeBuffer::IsValidScriptSize(-1, 4));
    EXPECT_FALSE(ComputeBuffer::IsValidScriptSize(4, -4));
    // The total size has to fit in 32 bits: 65536 * 65536 is exactly 2^32 and fails, while 65535 *
    // 65536 = 4294901760 still passes. The operands are 64-bit so that they do not overflow
    // themselves.
    EXPECT_FALSE(ComputeBuffer::IsValidScriptSize(1ll << 16, 1ll << 16));
    EXPECT_TRUE(ComputeBuffer::IsValidScriptSize((1ll << 16) - 1, 1ll << 16));
}

namespace
{
// Looks through the direct children and returns the first with that name, or a null iterator if
// there is none.
TypeTreeIterator Child(TypeTreeIterator node, const char* name)
{
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        if (std::strcmp(child.Name(), name) == 0)
            return child;
    return TypeTreeIterator();
}

// Joins name and type into one string per child in stored order, so that a single comparison
// catches a missing, added, renamed, retyped or moved field.
std::vector<std::string> ChildNames(TypeTreeIterator node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        names.push_back(std::string(child.Name()) + ":" + child.Type());
    return names;
}
}

// The stored layout is part of the data format, so field names, types and their order are compared
// literally.
TEST_F(ComputeShaderTest, TypeTreeOfTheRecords)
{
    ComputeShader* shader = NewShader();
    TypeTree tree;
    GenerateTypeTree(*shader, &tree);
    EXPECT_STREQ("ComputeShader", tree.Root().Type());
    TypeTreeIterator variants = Child(tree.Root(), "variants");
    ASSERT_FALSE(variants.IsNull());
    EXPECT_STREQ("vector", variants.Type());
    // A vector is stored as a node with a child "Array", whose child "data" describes one element;
    // the longer chains below repeat these two steps for each nested vector.
    TypeTreeIterator variant = Child(Child(variants, "Array"), "data");
    ASSERT_FALSE(variant.IsNull());
    EXPECT_EQ((std::vector<std::string>{"targetRenderer:int", "targetLevel:int", "kernels:vector",
                                        "constantBuffers:vector", "resourcesResolved:bool"}),
              ChildNames(variant));
    TypeTreeIterator kernel = Child(Child(Child(variant, "kernels"), "Array"), "data");
    EXPECT_EQ((std::vector<std::string>{"name:FastPropertyName", "cbs:vector", "textures:vector",
                                        "builtinSamplers:vector", "inBuffers:vector", "outBuffers:vector",
                                        "code:vector"}),
              ChildNames(kernel));
    // A property name is described by its text and not by its index, which is handed out at run
    // time.
    EXPECT_EQ((std::vector<std::string>{"name:string"}), ChildNames(Child(kernel, "name")));
    TypeTreeIterator code = Child(kernel, "code");
    EXPECT_EQ(1u, code.GetNode().m_MetaFlag & 1u);
    EXPECT_STREQ("UInt8", Child(Child(code, "Array"), "data").Type());
    TypeTreeIterator resource = Child(Child(Child(kernel, "cbs"), "Array"), "data");
    EXPECT_EQ((std::vector<std::string>{"name:FastPropertyName", "generatedName:FastPropertyName", "bindPoint:int",
                                        "counter:ComputeBufferCounter"}),
              ChildNames(resource));
    TypeTreeIterator param =
        Child(Child(Child(Child(Child(Child(variant, "constantBuffers"), "Array"), "data"), "params"), "Array"), "data");
    EXPECT_STREQ("ComputeShaderParam", param.Type());

    RenderTexture* texture = NewRenderTexture();
    TypeTree textureTree;
    GenerateTypeTree(*texture, &textureTree);
    std::vector<std::string> names = ChildNames(textureTree.Root());
    // Ensures that stepping back nine entries from the end stays within the list. The fields in
    // front of the last nine are not compared.
    ASSERT_GE(names.size(), 9u);
    EXPECT_EQ((std::vector<std::string>{"m_Width:int", "m_Height:int", "m_AntiAliasing:int", "m_DepthFormat:int",
                                        "m_ColorFormat:int", "m_MipMap:bool", "m_GenerateMips:bool", "m_SRGB:bool",
                                        "m_TextureSettings:GLTextureSettings"}),
              std::vector<std::string>(names.end() - 9, names.end()));
}

namespace
{
// Reads the bytes through the layout in tree instead of the current one, so fields are matched by
// name and those absent from the tree are left alone. The object has to be a ComputeShader,
// because the cast is unchecked.
void ReadObjectSafe(const TypeTree& tree, dynamic_array<uint8_t>& bytes, Object& object)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
    // The reader has to be pointed at the data before the transfer starts and closed with End
    // afterwards.
    reader.InitRead(source, 0, bytes.size());
    TransferObjectRoot(static_cast<ComputeShader&>(object), transfer);
    reader.End();
}
}

TEST_F(ComputeShaderTest, SafeReadInternsOnlyNamesThatWereRead)
{
    // A stored layout whose first kernel has no name field and whose second has one.
    TypeTree tree;
    // This layout gives each kernel nothing but a name, and each variant just its target renderer
    // and its kernels.
    SetTypeTreeRoot(tree, "ComputeShader");
    AddStringNode(tree, tree.Root(), "m_Name");
    // Returns the node of the array's element, not of the array, so the fields added to it belong
    // to each variant.
    TypeTreeIterator variant = AddArrayNode(tree, tree.Root(), "variants", "vector", "ComputeShaderVariant", -1);
    AddTypeTreeNode(tree, variant, "int", "targetRenderer", 4);
    TypeTreeIterator kernel = AddArrayNode(tree, variant, "kernels", "vector", "ComputeShaderKernel", -1);
    TypeTreeIterator name = AddTypeTreeNode(tree, kernel, "FastPropertyName", "name", -1);
    AddStringNode(tree, name, "name");
    FinishTypeTree(tree);

    // Values are addressed by their path in the tree, and an array's size is set before its
    // elements are.
    TypeTreeValueWriter writer(tree);
    writer.SetString("m_Name", "Safe")
        .SetArraySize("variants", 1)
        .Set("variants.Array[0].targetRenderer", (int)kGfxRendererMetal)
        .SetArraySize("variants.Array[0].kernels", 1)
        .SetString("variants.Array[0].kernels.Array[0].name.name", "SafeKernel");
    dynamic_array<uint8_t> bytes = writer.Write();
    ComputeShader* shader = NewShader();
    ReadObjectSafe(tree, bytes, *shader);
    ASSERT_EQ(1u, shader->GetVariants().size());
    ASSERT_EQ(1u, shader->GetVariants()[0].kernels.size());
    EXPECT_EQ(Name("SafeKernel"), shader->GetVariants()[0].kernels[0].name);

    // Without the name field the element keeps its unset name.
    TypeTree bare;
    SetTypeTreeRoot(bare, "ComputeShader");
    AddStringNode(bare, bare.Root(), "m_Name");
    TypeTreeIterator bareVariant = AddArrayNode(bare, bare.Root(), "variants", "vector", "ComputeShaderVariant", -1);
    AddTypeTreeNode(bare, bareVariant, "int", "targetRenderer", 4);
    TypeTreeIterator bareKernel = AddArrayNode(bare, bareVariant, "kernels", "vector", "ComputeShaderKernel", -1);
    // The kernel's one stored field has no counterpart in the current layout, so nothing is read
    // into the element although it is created.
    AddTypeTreeNode(bare, bareKernel, "int", "unrelated", 4);
    FinishTypeTree(bare);
    TypeTreeValueWriter bareWriter(bare);
    bareWriter.SetArraySize("variants", 1)
        .Set("variants.Array[0].targetRenderer", (int)kGfxRendererMetal)
        .SetArraySize("variants.Array[0].kernels", 1);
    dynamic_array<uint8_t> bareBytes = bareWriter.Write();
    ComputeShader* unnamed = NewShader();
    ReadObjectSafe(bare, bareBytes, *unnamed);
    ASSERT_EQ(1u, unnamed->GetVariants().size());
    ASSERT_EQ(1u, unnamed->GetVariants()[0].kernels.size());
    // The name keeps its unset value -1; interning it regardless would turn a missing field into a
    // seemingly valid name.
    EXPECT_EQ(-1, unnamed->GetVariants()[0].kernels[0].name);
    // The stored variants target Metal, so the device has to report Metal for FindKernel to reach
    // them.
    SetRenderer(kGfxRendererMetal);
    EXPECT_EQ(-1, unnamed->FindKernel(PropertyName("SafeKernel")));
    EXPECT_EQ(0, shader->FindKernel(PropertyName("SafeKernel")));
    SetRenderer(kGfxRendererOpenGLCore);
}
