#include "Runtime/Textures/ComputeShader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
const int kDefaultTextureDimension = 2;
const MemLabelIdentifier kRuntimeLabel = kMemShader;

bool IsGLRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

int CurrentRenderer()
{
    return IsGfxDevice() ? (int)GetGfxDevice().GetRenderer() : (int)kGfxRendererNull;
}

bool IsESLevel(int level)
{
    return level >= 1 && level <= 4;
}

/// Whether a candidate level lies in the wanted level's family.
bool InFamily(int candidate, int wanted)
{
    if (IsESLevel(wanted))
        return IsESLevel(candidate);
    return candidate >= 6 && candidate <= 13;
}

/// The first entry of list named name, or -1.
template<class T>
int FindByName(const std::vector<T>& list, int name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return (int)i;
    return -1;
}
}

ComputeShader::ComputeShader(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Kernels(nullptr)
    , m_KernelCount(0)
    , m_CBData(nullptr)
    , m_CBDataSize(0)
    , m_CBDirty(0)
{
    std::memset(m_CBOffsets, 0, sizeof(m_CBOffsets));
    std::memset(m_CBSizes, 0, sizeof(m_CBSizes));
    std::memset(m_CBHandles, 0, sizeof(m_CBHandles));
}

ComputeShader::~ComputeShader()
{
    DestroyRuntimeDataWorkerThread();
}

void ComputeShader::MainThreadCleanup()
{
    DestroyRuntimeDataMainThread();
    Super::MainThreadCleanup();
}

void ComputeShader::ThreadedCleanup()
{
    DestroyRuntimeDataWorkerThread();
}

void ComputeShader::AwakeFromLoad(AwakeFromLoadMode)
{
    DestroyRuntimeData();
    CreateRuntimeData();
}

// ---------------------------------------------------------------------------
// Variants

ComputeShaderVariant& ComputeShader::GetCompatibleVariant(int renderer, int level)
{
    bool fallback = false;
    if (renderer == kComputeCurrentRenderer)
    {
        renderer = CurrentRenderer();
        if (IsGLRenderer(renderer))
        {
            level = GetGraphicsCaps().gles.level;
            fallback = true;
        }
    }

    if (!IsGLRenderer(renderer))
    {
        for (ComputeShaderVariant& variant : m_Variants)
            if (variant.targetRenderer == renderer)
                return variant;
    }
    else if (!fallback)
    {
        for (ComputeShaderVariant& variant : m_Variants)
            if (variant.targetRenderer == renderer && variant.targetLevel == level)
                return variant;
    }
    else
    {
        ComputeShaderVariant* best = nullptr;
        for (ComputeShaderVariant& variant : m_Variants)
        {
            if (variant.targetRenderer != renderer)
                continue;
            if (variant.targetLevel == level)
                return variant;
            if (variant.targetLevel < level && InFamily(variant.targetLevel, level) &&
                (best == nullptr || variant.targetLevel > best->targetLevel))
                best = &variant;
        }
        if (best != nullptr)
            return *best;
    }

    m_Variants.emplace_back();
    ComputeShaderVariant& added = m_Variants.back();
    added.targetRenderer = renderer;
    added.targetLevel = level;
    added.resourcesResolved = false;
    return added;
}

std::vector<ComputeShaderKernel>& ComputeShader::GetKernels(int renderer, int level)
{
    return GetCompatibleVariant(renderer, level).kernels;
}

std::vector<ComputeShaderCB>& ComputeShader::GetConstantBuffers(int renderer, int level)
{
    return GetCompatibleVariant(renderer, level).constantBuffers;
}

bool ComputeShader::HasStaticallyResolvedResources(int renderer, int level)
{
    return GetCompatibleVariant(renderer, level).resourcesResolved;
}

int ComputeShader::FindKernel(Lumora::FastPropertyName name)
{
    return FindByName(GetKernels(), name.index);
}

// ---------------------------------------------------------------------------
// Runtime data

template<class T>
void ComputeShader::LimitList(std::vector<T>& list, const char* what)
{
    if (list.size() <= (size_t)KernelRuntimeData::kMaxSlots)
        return;
    ErrorStringObject(Format("Compute shader '%s' has %d %s; only the first %d are used", GetName(), (int)list.size(),
                             what, (int)KernelRuntimeData::kMaxSlots),
                      GetInstanceID());
    list.resize(KernelRuntimeData::kMaxSlots);
}

void ComputeShader::CreateRuntimeData()
{
    GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    ComputeShaderVariant& variant = GetCompatibleVariant(kComputeCurrentRenderer, 0);
    if (IsGLRenderer(CurrentRenderer()))
        variant.constantBuffers.clear();

    m_KernelCount = (int)variant.kernels.size();
    m_Kernels = nullptr;
    if (m_KernelCount > 0)
    {
        m_Kernels = static_cast<KernelRuntimeData*>(
            ORVEL_MALLOC(kRuntimeLabel, sizeof(KernelRuntimeData) * (size_t)m_KernelCount));
        for (int i = 0; i < m_KernelCount; ++i)
            new (&m_Kernels[i]) KernelRuntimeData();
    }

    for (int i = 0; i < m_KernelCount; ++i)
    {
        ComputeShaderKernel& kernel = variant.kernels[(size_t)i];
        KernelRuntimeData& data = m_Kernels[i];
        std::memset(&data.textures, 0, sizeof(data.textures));
        std::memset(&data.inBuffers, 0, sizeof(data.inBuffers));
        std::memset(&data.outBuffers, 0, sizeof(data.outBuffers));
        std::memset(data.samplers, 0, sizeof(data.samplers));
        if (device != nullptr)
        {
            data.program = device->CreateComputeProgram(kernel.code.data(), kernel.code.size());
            device->ResolveComputeProgramResources(data.program, &kernel, &variant.constantBuffers, &data.uniforms,
                                                   variant.resourcesResolved);
        }
        LimitList(kernel.textures, "textures");
        LimitList(kernel.builtinSamplers, "built-in samplers");
        LimitList(kernel.inBuffers, "input buffers");
        LimitList(kernel.outBuffers, "output buffers");
        LimitList(variant.constantBuffers, "constant buffers");

        for (int& bindPoint : data.cbBindPoints)
            bindPoint = -1;
        for (const ComputeShaderResource& cb : kernel.cbs)
        {
            const int k = FindByName(variant.constantBuffers, cb.name);
            if (k >= 0)
                data.cbBindPoints[k] = cb.bindPoint;
        }
        for (size_t j = 0; j < kernel.textures.size(); ++j)
        {
            data.textures.bindPoints[j] = kernel.textures[j].bindPoint;
            data.textures.ids[j] = 0;
            data.textures.dimensions[j] = kDefaultTextureDimension;
        }
        for (size_t s = 0; s < kernel.builtinSamplers.size(); ++s)
            data.samplers[s] = ((uint32_t)kernel.builtinSamplers[s].sampler << 16) |
                               (uint32_t)kernel.builtinSamplers[s].bindPoint;
        for (size_t j = 0; j < kernel.inBuffers.size(); ++j)
        {
            data.inBuffers.bindPoints[j] = kernel.inBuffers[j].bindPoint;
            data.inBuffers.counters[j] = kernel.inBuffers[j].counter;
            data.inBuffers.ids[j] = 0;
        }
        for (size_t j = 0; j < kernel.outBuffers.size(); ++j)
        {
            data.outBuffers.bindPoints[j] = kernel.outBuffers[j].bindPoint;
            data.outBuffers.counters[j] = kernel.outBuffers[j].counter;
            data.outBuffers.bufferIDs[j] = 0;
            data.outBuffers.textureIDs[j] = 0;
            data.outBuffers.dimensions[j] = kDefaultTextureDimension;
        }
    }
    LimitList(variant.constantBuffers, "constant buffers");

    m_CBDataSize = 0;
    m_CBDirty = 0;
    const size_t cbCount = variant.constantBuffers.size();
    for (size_t k = 0; k < cbCount; ++k)
    {
        m_CBSizes[k] = (uint32_t)variant.constantBuffers[k].byteSize;
        m_CBOffsets[k] = (uint32_t)m_CBDataSize;
        m_CBDataSize += variant.constantBuffers[k].byteSize;
    }
    m_CBData = static_cast<uint8_t*>(ORVEL_MALLOC(kRuntimeLabel, (size_t)std::max(m_CBDataSize, 1)));
    std::memset(m_CBData, 0, (size_t)std::max(m_CBDataSize, 1));
    if (device != nullptr)
        device->CreateComputeConstantBuffers((unsigned)cbCount, m_CBSizes, m_CBHandles);
}

void ComputeShader::DestroyRuntimeDataMainThread()
{
    GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    for (int i = 0; i < m_KernelCount; ++i)
    {
        if (device != nullptr)
            device->DestroyComputeProgram(m_Kernels[i].program);
        m_Kernels[i].program = nullptr;
        m_Kernels[i].uniforms.clear();
    }
    if (device != nullptr)
        device->DestroyComputeConstantBuffers((unsigned)GetConstantBuffers().size(), m_CBHandles);
    std::memset(m_CBHandles, 0, sizeof(m_CBHandles));
}

void ComputeShader::DestroyRuntimeDataWorkerThread()
{
    if (m_Kernels != nullptr)
    {
        for (int i = 0; i < m_KernelCount; ++i)
            m_Kernels[i].~KernelRuntimeData();
        ORVEL_FREE(kRuntimeLabel, m_Kernels);
    }
    m_Kernels = nullptr;
    m_KernelCount = 0;
    if (m_CBData != nullptr)
        ORVEL_FREE(kRuntimeLabel, m_CBData);
    m_CBData = nullptr;
    m_CBDataSize = 0;
    m_CBDirty = 0;
}

void ComputeShader::DestroyRuntimeData()
{
    DestroyRuntimeDataMainThread();
    DestroyRuntimeDataWorkerThread();
}

// ---------------------------------------------------------------------------
// Parameters and dispatch

void ComputeShader::SetValueParam(Lumora::FastPropertyName name, int size, const void* data)
{
    std::vector<ComputeShaderCB>& buffers = GetConstantBuffers();
    for (size_t k = 0; k < buffers.size() && k < (size_t)kMaxConstantBuffers; ++k)
    {
        const ComputeShaderCB& cb = buffers[k];
        for (const ComputeShaderParam& param : cb.params)
        {
            if (param.name != name.index)
                continue;
            const int64_t end = (int64_t)param.offset + (int64_t)size;
            if (param.offset < 0 || size < 0 || param.offset >= cb.byteSize || end > cb.byteSize ||
                m_CBData == nullptr || m_CBOffsets[k] + (uint32_t)end > (uint32_t)m_CBDataSize)
                return;
            m_CBDirty |= 1u << k;
            std::memcpy(m_CBData + m_CBOffsets[k] + param.offset, data, (size_t)size);
            return;
        }
    }
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    for (int i = 0; i < m_KernelCount; ++i)
        for (const ComputeShaderParam& uniform : m_Kernels[i].uniforms)
            if (uniform.name == name.index)
                device.SetComputeUniform(m_Kernels[i].program, &uniform, (size_t)size, data);
}

void ComputeShader::SetTextureParam(unsigned kernelIndex, Lumora::FastPropertyName name, TextureID texture,
                                    TextureDimension dimension)
{
    if (kernelIndex >= (unsigned)m_KernelCount)
        return;
    const ComputeShaderKernel& kernel = GetKernels()[kernelIndex];
    KernelRuntimeData& data = m_Kernels[kernelIndex];
    for (size_t i = 0; i < kernel.textures.size(); ++i)
    {
        if (kernel.textures[i].name != name.index)
            continue;
        data.textures.ids[i] = texture;
        data.textures.dimensions[i] = (uint32_t)dimension;
    }
    const int j = FindByName(kernel.outBuffers, name.index);
    if (j >= 0)
    {
        data.outBuffers.textureIDs[j] = texture;
        data.outBuffers.bindPoints[j] = (int32_t)((uint32_t)data.outBuffers.bindPoints[j] | KernelRuntimeData::kTextureBoundBit);
        data.outBuffers.dimensions[j] = (uint32_t)dimension;
    }
}

void ComputeShader::SetBufferParam(unsigned kernelIndex, Lumora::FastPropertyName name, ComputeBufferID buffer)
{
    if (kernelIndex >= (unsigned)m_KernelCount)
        return;
    const ComputeShaderKernel& kernel = GetKernels()[kernelIndex];
    KernelRuntimeData& data = m_Kernels[kernelIndex];
    const int i = FindByName(kernel.inBuffers, name.index);
    if (i >= 0)
        data.inBuffers.ids[i] = buffer;
    const int j = FindByName(kernel.outBuffers, name.index);
    if (j >= 0)
    {
        data.outBuffers.bufferIDs[j] = buffer;
        data.outBuffers.bindPoints[j] = (int32_t)((uint32_t)data.outBuffers.bindPoints[j] & ~KernelRuntimeData::kTextureBoundBit);
    }
}

void ComputeShader::DispatchComputeShader(unsigned kernelIndex, int x, int y, int z)
{
    if (!GetGraphicsCaps().hasComputeShaders)
    {
        ErrorString("Platform does not support compute shaders");
        return;
    }
    if (kernelIndex >= (unsigned)m_KernelCount)
        return;
    ComputeShaderVariant& variant = GetCompatibleVariant(kComputeCurrentRenderer, 0);
    const unsigned cbCount = (unsigned)std::min(variant.constantBuffers.size(), (size_t)kMaxConstantBuffers);
    const ComputeShaderKernel& kernel = variant.kernels[kernelIndex];
    KernelRuntimeData& data = m_Kernels[kernelIndex];
    GfxDevice& device = GetGfxDevice();
    device.UpdateComputeConstantBuffers(cbCount, m_CBHandles, m_CBDirty, (size_t)m_CBDataSize, m_CBData, m_CBSizes,
                                        m_CBOffsets, data.cbBindPoints);
    device.UpdateComputeResources((unsigned)kernel.textures.size(), &data.textures,
                                  (unsigned)kernel.builtinSamplers.size(), data.samplers,
                                  (unsigned)kernel.inBuffers.size(), &data.inBuffers,
                                  (unsigned)kernel.outBuffers.size(), &data.outBuffers);
    device.DispatchComputeProgram(data.program, (unsigned)x, (unsigned)y, (unsigned)z);
    for (unsigned k = 0; k < cbCount; ++k)
        if (data.cbBindPoints[k] >= 0)
            m_CBDirty &= ~(1u << k);
}

// ---------------------------------------------------------------------------
// Serialization

template<class TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
        transfer.Transfer(m_Variants, "variants");
}

IMPLEMENT_OBJECT_CLASS(ComputeShader, ComputeShader)
IMPLEMENT_OBJECT_SERIALIZE(ComputeShader)
