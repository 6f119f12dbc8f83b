#pragma once

#include <vector>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/GfxDevice/ComputeShaderTypes.h"

/// The renderer value that stands for the current device's renderer.
enum { kComputeCurrentRenderer = 21 };

/// What a dispatch of one kernel hands to the device, filled once when the
/// runtime data is made. Slot i of a table belongs to entry i of the kernel's
/// list of that kind.
struct KernelRuntimeData
{
    enum { kMaxSlots = kMaxComputeResources };
    enum : uint32_t { kTextureBoundBit = 0x80000000u }; ///< set in an output bind point while a texture is bound

    void* program = nullptr;
    int cbBindPoints[kMaxSlots];
    ComputeTextureResources textures;
    uint32_t samplers[kMaxSlots];
    ComputeBufferResources inBuffers;
    ComputeRandomWriteResources outBuffers;
    std::vector<ComputeShaderParam> uniforms;
};

/// A compute program compiled ahead of time for several renderers (class 72).
/// Awakening picks the variant for the current device, has the device build one
/// program per kernel and lays out the constant buffers in one block.
class ComputeShader : public NamedObject
{
    DECLARE_OBJECT_CLASS(ComputeShader, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kMaxConstantBuffers = 16 };

    ComputeShader(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ComputeShader() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void ThreadedCleanup();

    void CreateRuntimeData();
    void DestroyRuntimeData();
    void DestroyRuntimeDataMainThread();
    void DestroyRuntimeDataWorkerThread();

    /// The variant to use; may append an empty one, so references do not survive a later call.
    ComputeShaderVariant& GetCompatibleVariant(int renderer, int level);
    std::vector<ComputeShaderKernel>& GetKernels(int renderer = kComputeCurrentRenderer, int level = 0);
    std::vector<ComputeShaderCB>& GetConstantBuffers(int renderer = kComputeCurrentRenderer, int level = 0);
    bool HasStaticallyResolvedResources(int renderer = kComputeCurrentRenderer, int level = 0);
    /// The position of the first kernel with that name, or -1.
    int FindKernel(Lumora::FastPropertyName name);

    // Parameters and dispatch.
    void SetValueParam(Lumora::FastPropertyName name, int size, const void* data);
    void SetTextureParam(unsigned kernelIndex, Lumora::FastPropertyName name, TextureID texture,
                         TextureDimension dimension);
    void SetBufferParam(unsigned kernelIndex, Lumora::FastPropertyName name, ComputeBufferID buffer);
    void DispatchComputeShader(unsigned kernelIndex, int x, int y, int z);

    std::vector<ComputeShaderVariant>& GetVariants() { return m_Variants; }
    int GetKernelCount() const { return m_KernelCount; }
    const KernelRuntimeData& GetKernelRuntimeData(int index) const { return m_Kernels[index]; }
    const uint8_t* GetCBData() const { return m_CBData; }
    int GetCBDataSize() const { return m_CBDataSize; }
    uint32_t GetCBDirty() const { return m_CBDirty; }
    const uint32_t* GetCBOffsets() const { return m_CBOffsets; }
    const uint32_t* GetCBSizes() const { return m_CBSizes; }
    void* const* GetCBHandles() const { return m_CBHandles; }

private:
    /// Keeps the first 16 entries of a list that the fixed tables cannot hold, with an error.
    template<class T>
    void LimitList(std::vector<T>& list, const char* what);

    std::vector<ComputeShaderVariant> m_Variants;
    KernelRuntimeData* m_Kernels;
    int m_KernelCount;
    uint8_t* m_CBData;
    int m_CBDataSize;
    uint32_t m_CBDirty;
    uint32_t m_CBOffsets[kMaxConstantBuffers];
    uint32_t m_CBSizes[kMaxConstantBuffers];
    void* m_CBHandles[kMaxConstantBuffers];
};
