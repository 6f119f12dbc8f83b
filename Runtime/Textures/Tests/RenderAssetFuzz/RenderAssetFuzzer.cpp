// Fuzz entry of the render texture, compute shader and sparse texture
// readers. The first byte picks the class and the reader (streamed, streamed in the other byte order,
// or the form a type tree of an object written here describes); the rest is
// the object's serialized bytes. A render texture read is then awoken and
// created on a recording device; a compute shader is awoken, every parameter
// name is set with 4 and 16 bytes and its first kernels are dispatched.
// Properties: no crash, hang, or write past the fixed tables or the constant
// buffer block. A sparse texture read is created on the device with what it
// read and has a tile uploaded.

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Textures/ComputeShader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/SparseTexture.h"

// The texture classes: Texture, Texture2D, ComputeShader, RenderTexture, Cubemap,
// Texture3D, SparseTexture.
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterTextureClasses, 27, 28, 72, 84, 89, 117, 171)

namespace
{
// The reader is the selector byte modulo kReaderCount, and the class comes from the quotient.
// Adding a reader changes the meaning of every selector from 3 up, including the literal ones in
// the seed writer.
enum Reader
{
    kStreamed = 0,
    kStreamedSwapped = 1,
    kTypeTree = 2,
    kReaderCount = 3
};

// Brings up the object model, then the device, then the render texture map. Both class
// registrations come before the classes are initialised, and the device is installed before its
// back buffers are made.
void StartOnce()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterObjectModelClasses();
    RegisterTextureClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    Lumora::CommonPropertyNames::StaticInitialize();
    // Static, because the two device globals keep its address long after this function returns.
    static RecordingGfxDevice device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    device.MakeBackBuffers();
    // Capabilities are filled in by hand so that inputs get past feature checks and into creation.
    // The size limit is 2048 while the fuzz entry calls Create up to 4096, so sizes between the
    // two also exercise Create beyond the limit.
    gGraphicsCaps.hasRenderToTexture = true;
    gGraphicsCaps.hasComputeShaders = true;
    gGraphicsCaps.maxRenderTextureSize = 2048;
    gGraphicsCaps.npotRenderTextureSupport = 2;
    for (bool& format : gGraphicsCaps.supportsRenderTextureFormat)
        format = true;
    gGraphicsCaps.sparseTextureSupport = 1;
    gGraphicsCaps.supportsTextureFormat[kTexFormatRGBA32] = true;
    gGraphicsCaps.supportsTextureFormat[kTexFormatRGB24] = true;
    gGraphicsCaps.supportsTextureFormat[kTexFormatDXT5] = true;
    RenderTextureMap::Initialize();
}

/// The object model and the device, started once per process: the seed writer
/// and the fuzz entry both ask for them when a replay runs them one after the other.
void Start()
{
    // The initialiser of a local static runs once, on the first call; the comma expression only
    // gives it a value to store.
    static const bool started = (StartOnce(), true);
    (void)started;
}

Object* New(int classID)
{
    return Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
}

// Object creation stays locked for the whole deletion, so the three calls belong together.
void Delete(Object* object)
{
    LockObjectCreation();
    delete_object_internal(object);
    UnlockObjectCreation();
}

// Returns the type tree of a class, generated on first use from a default object and kept for the
// rest of the process, so the reference stays valid. Slot 0 is for class 84, slot 1 for 72, and
// every other ID shares slot 2, so a fourth class would need a slot of its own.
const TypeTree& ReferenceTree(int classID)
{
    static TypeTree* trees[3] = {nullptr, nullptr, nullptr};
    // A reference to the slot, so the assignment below fills the cache and not a local copy.
    TypeTree*& tree = trees[classID == 84 ? 0 : classID == 72 ? 1 : 2];
    if (tree == nullptr)
    {
        tree = new TypeTree();
        Object* object = New(classID);
        GenerateTypeTree(*object, tree);
        Delete(object);
    }
    return *tree;
}

// Fills the object from the bytes. The streamed readers take the fields in the order Transfer
// visits them, with nothing in the data to describe them; the last reader walks the same bytes
// under the guidance of the class's reference tree.
template<class T>
void Read(int reader, dynamic_array<uint8_t>& bytes, T& object)
{
    MemoryCacheReader source(bytes);
    if (reader == kStreamed || reader == kStreamedSwapped)
    {
        // The two byte orders are unrelated template types, so a generic lambda holds the steps
        // they share.
        auto read = [&](auto& transfer) {
            transfer.GetCachedReader().InitRead(source, 0, bytes.size());
            object.Transfer(transfer);
            transfer.GetCachedReader().End();
        };
        if (reader == kStreamed)
        {
            StreamedBinaryRead<false> transfer;
            read(transfer);
        }
        else
        {
            StreamedBinaryRead<true> transfer;
            read(transfer);
        }
        return;
    }
    SafeBinaryRead transfer;
    // The tree is chosen by T, so it matches the object being read while the bytes themselves may
    // be anything.
    CachedReader& cached = transfer.Init(ReferenceTree(T::GetClassIDStatic()).Root(), 0, (int)bytes.size(),
                                         kNoTransferInstructionFlags, kMemDefault);
    cached.InitRead(source, 0, bytes.size());
    TransferObjectRoot(object, transfer);
    cached.End();
}

// Drives a loaded shader through its parameter, binding and dispatch paths with the names and
// offsets that came from the input.
void Exercise(ComputeShader& shader)
{
    shader.AwakeFromLoad(kDidLoadFromDisk);
    // Four floats make 16 bytes, enough to back the larger of the two sizes set below.
    const float values[4] = {1, 2, 3, 4};
    for (const ComputeShaderCB& cb : shader.GetConstantBuffers())
        for (const ComputeShaderParam& param : cb.params)
        {
            // The index is copied from the parameter as read, so the lookup finds this entry
            // without going through a string.
            Lumora::FastPropertyName name;
            name.index = param.name;
            shader.SetValueParam(name, 4, values);
            shader.SetValueParam(name, 16, values);
        }
    // At most four kernels run, which bounds the work one input can cause however many it
    // declares.
    for (int kernel = 0; kernel < shader.GetKernelCount() && kernel < 4; ++kernel)
    {
        // Each output slot name is bound both as a texture and as a buffer, so both kinds of
        // binding meet the same slot.
        for (const ComputeShaderResource& slot : shader.GetKernels()[(size_t)kernel].outBuffers)
        {
            Lumora::FastPropertyName name;
            name.index = slot.name;
            shader.SetTextureParam((unsigned)kernel, name, 1, kTexDim2D);
            shader.SetBufferParam((unsigned)kernel, name, 2);
        }
        shader.DispatchComputeShader((unsigned)kernel, 1, 1, 1);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Start();
    if (size < 1)
        return 0;
    // The payload is everything after the selector; a one-byte input gives an empty payload, which
    // is still read.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    // Selector 7 gives reader 7 % 3 = 1 and kind 7 / 3 = 2, a sparse texture in swapped byte
    // order. Values from 9 up wrap around, so 255 is reader 0 and kind 1.
    const int reader = data[0] % kReaderCount;
    const int kind = (data[0] / kReaderCount) % 3;
    if (kind == 0)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(New(84));
        Read(reader, bytes, *texture);
        texture->AwakeFromLoad(kDidLoadFromDisk);
        // The dimensions come straight from the input. Larger ones skip creation, but cleanup and
        // deletion still run.
        if (texture->GetWidth() <= 4096 && texture->GetHeight() <= 4096)
            texture->Create();
        texture->MainThreadCleanup();
        Delete(texture);
    }
    else if (kind == 1)
    {
        ComputeShader* shader = static_cast<ComputeShader*>(New(72));
        Read(reader, bytes, *shader);
        Exercise(*shader);
        shader->MainThreadCleanup();
        Delete(shader);
    }
    else
    {
        SparseTexture* texture = static_cast<SparseTexture*>(New(ClassTraits_SparseTexture::kClassID));
        Read(reader, bytes, *texture);
        // The texture is initialised from its own fields as the read left them, and tiles are
        // uploaded only if that is accepted.
        if (texture->InitTexture(texture->GetDataWidth(), texture->GetDataHeight(), texture->GetTextureFormat(),
                                 texture->CountMipmaps(), texture->GetStoredColorSpace() == kTexColorSpaceLinear))
        {
            const ColorRGBA32 colors[4] = {};
            texture->UploadTileColor32(0, 0, 0, colors, 4);
            // The second upload aims at the last mip level with no data and size zero.
            texture->UploadTile(0, 0, texture->CountMipmaps() - 1, nullptr, 0);
        }
        texture->MainThreadCleanup();
        Delete(texture);
    }
    return 0;
}

namespace
{
// Writes one corpus file in the layout the fuzz entry expects: the selector byte, then the object
// serialized in the byte order chosen by kSwap.
template<bool kSwap, class T>
void WriteSeed(const char* folder, const char* name, uint8_t selector, T& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The selector goes in before the writer is attached, so the serialized bytes follow it.
    bytes.push_back(selector);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    object.Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    FuzzEntrySupport::WriteSeed(folder, name, bytes);
}

int NameOf(const char* text)
{
    return Lumora::GetFastPropertyIndexByName(text);
}
}

// Writes nine seeds, one for each pair of class and reader. The selector is kind * 3 + reader, so
// 0 to 2 are render textures, 3 to 5 compute shaders and 6 to 8 sparse textures. The tree seeds
// use the unswapped writer, since only selectors with reader 1 expect swapped bytes.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Start();
    RenderTexture* texture = static_cast<RenderTexture*>(New(84));
    texture->SetWidth(128);
    texture->SetHeight(64);
    texture->SetAntiAliasing(4);
    texture->SetColorFormat((RenderTextureFormat)2);
    texture->SetMipMap(true);
    WriteSeed<false>(folder, "render-texture-streamed", 0, *texture);
    WriteSeed<true>(folder, "render-texture-swapped", 1, *texture);
    WriteSeed<false>(folder, "render-texture-tree", 2, *texture);
    Delete(texture);

    SparseTexture* sparse = static_cast<SparseTexture*>(New(ClassTraits_SparseTexture::kClassID));
    sparse->InitTexture(64, 32, kTexFormatRGBA32, -1, true);
    WriteSeed<false>(folder, "sparse-texture-streamed", 6, *sparse);
    WriteSeed<true>(folder, "sparse-texture-swapped", 7, *sparse);
    WriteSeed<false>(folder, "sparse-texture-tree", 8, *sparse);
    // This object went through InitTexture, unlike the other two seed objects, so it is cleaned up
    // before deletion.
    sparse->MainThreadCleanup();
    Delete(sparse);

    ComputeShader* shader = static_cast<ComputeShader*>(New(72));
    ComputeShaderVariant variant;
    variant.targetRenderer = kGfxRendererOpenGLCore;
    variant.targetLevel = 11;
    ComputeShaderCB cb;
    cb.name = NameOf("_SeedParams");
    // The parameter takes the last four bytes of the block, 44 to 47. Setting it with 4 bytes fits
    // exactly; with 16 it would run to 60, so this seed reaches the bound check in SetValueParam
    // at once.
    cb.byteSize = 48;
    ComputeShaderParam param;
    param.name = NameOf("_SeedValue");
    param.offset = 44;
    cb.params.push_back(param);
    variant.constantBuffers.push_back(cb);
    ComputeShaderKernel kernel;
    kernel.name = NameOf("SeedKernel");
    ComputeShaderResource slot;
    slot.name = NameOf("_SeedBuffer");
    slot.bindPoint = 1;
    kernel.outBuffers.push_back(slot);
    kernel.textures.push_back(slot);
    // The kernel refers to the constant buffer by name, so this entry must carry the same index as
    // the buffer above.
    kernel.cbs.push_back(ComputeShaderResource());
    kernel.cbs.back().name = cb.name;
    ComputeShaderBuiltinSampler sampler;
    sampler.sampler = 3;
    sampler.bindPoint = 1;
    kernel.builtinSamplers.push_back(sampler);
    kernel.code.resize_initialized(13, 'x');
    variant.kernels.push_back(kernel);
    shader->GetVariants().push_back(variant);
    // A copy that differs only in its renderer, so the shader holds two variants to choose
    // between.
    ComputeShaderVariant metal = variant;
    metal.targetRenderer = kGfxRendererMetal;
    shader->GetVariants().push_back(metal);
    WriteSeed<false>(folder, "compute-shader-streamed", 3, *shader);
    WriteSeed<true>(folder, "compute-shader-swapped", 4, *shader);
    WriteSeed<false>(folder, "compute-shader-tree", 5, *shader);
    Delete(shader);
}
