/*
 * Keeps a recorded block of commands replayable with different shader values on each call. Patches
 * say where in the block a value goes and where to find it: WriteParameters looks the values up
 * and puts them in a stream, Patch takes them out in the same order and overwrites the block, and
 * PatchImmediate does both without a stream. The worker then pushes the list, reads commands from
 * its bytes and pops it at the closing command, holding a reference in between.
 */
#include <cstring>

#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"

namespace
{
// Bytes per value, indexed by kind. WriteParameters and Patch both step by this table, so the two
// sides agree on where each value lies.
const uint32_t kValueSizes[kShaderPropKindCount] = { 4, 16, 64, sizeof(GfxTextureParam), 4 };
const uint32_t kNoName = 0xFFFFFFFFu;
const uint32_t kBuiltinNameBits = 0xC0000000u;

bool IsBuiltinPropertyName(uint32_t name)
{
    // kNoName has the two built-in bits set as well, so it is ruled out first. 0x40000005 is a
    // built-in name, 5 is not.
    return name != kNoName && (name & kBuiltinNameBits) != 0;
}

// Looks one value of a patch record up: a built-in, the sheet's value at the
// recorded offset, the sheet's value of the same name, or the kind's default.
void LookUpValue(int kind, const GfxPatch& patch, const ShaderPropertySheet& sheet,
                 const BuiltinShaderParamValues& builtins, uint8_t* out)
{
    const uint32_t size = kValueSizes[kind];
    const uint8_t* values = sheet.GetValues().data();
    const size_t valueBytes = sheet.GetValues().size();
    if (IsBuiltinPropertyName(patch.name) && kind != kShaderPropBuffer)
    {
        // Clearing the two top bits leaves the index: 0x40000005 gives 5. One out of range leaves
        // the switch for the default below.
        const uint32_t index = patch.name & ~kBuiltinNameBits;
        switch (kind)
        {
        case kShaderPropFloat:
            if (index < kBuiltinVectorParamCount)
            {
                std::memcpy(out, &builtins.GetVectorParam((int)index).x, 4);
                return;
            }
            break;
        case kShaderPropVector:
            if (index < kBuiltinVectorParamCount)
            {
                std::memcpy(out, &builtins.GetVectorParam((int)index), 16);
                return;
            }
            break;
        case kShaderPropMatrix:
            if (index < kBuiltinMatrixParamCount)
            {
                std::memcpy(out, &builtins.GetMatrixParam((int)index), 64);
                return;
            }
            break;
        case kShaderPropTexture:
            if (index < kBuiltinTexEnvParamCount)
            {
                GfxTextureParam param;
                builtins.GetTexEnvParam((int)index).PrepareData(patch.textureArg1, (int)patch.textureArg2, param);
                std::memcpy(out, &param, sizeof(param));
                return;
            }
            break;
        }
    }
    else
    {
        int32_t offset = patch.sheetOffset;
        // With a negative offset the name is searched among the sheet's values of this kind, and
        // the first match wins. Textures are not searched and fall to the default. The cast needs
        // both enumerations to number the kinds alike.
        if (offset < 0 && kind != kShaderPropTexture)
        {
            const ShaderPropertySheet::PropertyType type = (ShaderPropertySheet::PropertyType)kind;
            for (int i = sheet.GetTypeBegin(type); i < sheet.GetTypeEnd(type); ++i)
            {
                if ((uint32_t)sheet.GetNames()[i] == patch.name)
                {
                    offset = sheet.GetValueOffsets()[i];
                    break;
                }
            }
        }
        // A texture is stored as a record whose first fields are a TexEnv.
        const size_t storedSize = kind == kShaderPropTexture ? sizeof(ShaderPropertySheet::TextureProperty) : size;
        // The sheet of this call may be smaller than the offset assumes. A matrix at offset 16
        // needs 80 bytes; with 72 it is not read and the default is used.
        if (offset >= 0 && (size_t)offset + storedSize <= valueBytes)
        {
            if (kind == kShaderPropTexture)
            {
                ShaderPropertySheet::TextureProperty stored;
                std::memcpy(&stored, values + offset, sizeof(stored));
                Lumora::TexEnv env;
                env.textureID = stored.textureID;
                env.dimension = (TextureDimension)stored.dimension;
                env.declaredDimension = (TextureDimension)stored.declaredDimension;
                env.defaultTextureName = stored.defaultTextureName;
                GfxTextureParam param;
                env.PrepareData(patch.textureArg1, (int)patch.textureArg2, param);
                std::memcpy(out, &param, sizeof(param));
            }
            else
                std::memcpy(out, values + offset, size);
            return;
        }
    }
    // Nothing found: zeros, or the identity for a matrix.
    std::memset(out, 0, size);
    if (kind == kShaderPropMatrix)
        std::memcpy(out, &Matrix4x4f::identity, 64);
}

const BuiltinShaderParamValues& CurrentBuiltins()
{
    static const BuiltinShaderParamValues s_Defaults;
    return IsGfxDevice() ? GetUncheckedGfxDevice().GetBuiltinParamValues() : s_Defaults;
}
}

// ---------------------------------------------------------------------------
// DisplayListContext

void DisplayListContext::Reset()
{
    ClearState();
    if (commandQueue != nullptr && commandQueue->GetMode() == ThreadedStreamBuffer::kModeGrowable)
        commandQueue->ResetGrowable();
    patchInfo.Clear();
    // Dropped without Release: a list built from this context has copied the entries and releases
    // them in its destructor.
    calledLists.resize_uninitialized(0);
}

// ---------------------------------------------------------------------------
// PatchableData

ThreadedDisplayList::PatchableData::PatchableData() : m_Data(kMemDynamicArray) {}

ThreadedDisplayList::PatchableData::PatchableData(const void* data, size_t size, const GfxPatchInfo& patchInfo)
    : m_Data(kMemTempJobAlloc)
{
    m_Data.resize_uninitialized(size);
    if (size != 0)
        std::memcpy(m_Data.data(), data, size);
    for (int kind = 0; kind < kShaderPropKindCount; ++kind)
        m_PatchInfo.patches[kind] = patchInfo.patches[kind];
}

void ThreadedDisplayList::PatchableData::WriteParameters(ThreadedStreamBuffer& stream,
                                                         const ShaderPropertySheet& properties) const
{
    const BuiltinShaderParamValues& builtins = CurrentBuiltins();
    for (int kind = 0; kind < kShaderPropKindCount; ++kind)
    {
        const dynamic_array<GfxPatch>& patches = m_PatchInfo.patches[kind];
        // Kinds without patches take no space, and Patch skips them too. With 3 floats and 1
        // matrix the stream gets 12 bytes, then 64.
        if (patches.empty())
            continue;
        uint8_t* block = (uint8_t*)stream.GetWriteDataPointer((uint32_t)(patches.size() * kValueSizes[kind]));
        for (const GfxPatch& patch : patches)
        {
            LookUpValue(kind, patch, properties, builtins, block);
            block += kValueSizes[kind];
        }
    }
}

// The stream must stand where WriteParameters began; ReplayCallDisplayList calls this right after
// reading the list's pointer.
void ThreadedDisplayList::PatchableData::Patch(ThreadedStreamBuffer& stream)
{
    for (int kind = 0; kind < kShaderPropKindCount; ++kind)
    {
        const dynamic_array<GfxPatch>& patches = m_PatchInfo.patches[kind];
        if (patches.empty())
            continue;
        const uint8_t* block =
            (const uint8_t*)stream.GetReadDataPointer((uint32_t)(patches.size() * kValueSizes[kind]));
        for (const GfxPatch& patch : patches)
        {
            // A patch that would pass the end of the data is skipped: 16 bytes at offset 56 need
            // 72, too many for a block of 64. The read position advances all the same, or later
            // values would land in the wrong places.
            if (patch.patchOffset + kValueSizes[kind] <= m_Data.size())
                std::memcpy(m_Data.data() + patch.patchOffset, block, kValueSizes[kind]);
            block += kValueSizes[kind];
        }
    }
}

void ThreadedDisplayList::PatchableData::PatchImmediate(const ShaderPropertySheet& properties)
{
    const BuiltinShaderParamValues& builtins = CurrentBuiltins();
    uint8_t value[64];
    for (int kind = 0; kind < kShaderPropKindCount; ++kind)
    {
        for (const GfxPatch& patch : m_PatchInfo.patches[kind])
        {
            LookUpValue(kind, patch, properties, builtins, value);
            if (patch.patchOffset + kValueSizes[kind] <= m_Data.size())
                std::memcpy(m_Data.data() + patch.patchOffset, value, kValueSizes[kind]);
        }
    }
}

// ---------------------------------------------------------------------------
// ThreadedDisplayList

ThreadedDisplayList::ThreadedDisplayList(const void* data, size_t size, const DisplayListContext& context)
    : m_PatchableData(data, size, context.patchInfo)
    , m_HasSetShaders(context.hasSetShaders)
    , m_StencilRef(context.stencilRef)
    , m_NestingDepth(context.nestedDepth + 1)
{
    for (int i = 0; i < 6; ++i)
        m_ShadersActive[i] = context.shadersActive[i];
    // No AddRef: the references taken while recording pass to this list.
    m_CalledLists = context.calledLists;
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* list : m_CalledLists)
        list->Release();
}

void ThreadedDisplayList::Call(const ShaderPropertySheet& properties)
{
    GfxDeviceClient& client = static_cast<GfxDeviceClient&>(GetUncheckedGfxDevice());
    client.CallDisplayList(*this, properties);
}

void ThreadedDisplayList::UpdateClientDevice(GfxDeviceClient& client, const ShaderPropertySheet&)
{
    // The client does not see the list's commands when the worker replays them, so its own record
    // of the state is brought up to what the context held when the list was built.
    if (m_HasSetShaders)
        client.UpdateShadersActive(m_ShadersActive);
    client.SetStencilRefWhenStencilWasSkipped(m_StencilRef);
}

void ThreadedDisplayList::DoLockstep()
{
    static_cast<GfxDeviceClient&>(GetUncheckedGfxDevice()).DoLockstep();
}

// ---------------------------------------------------------------------------
// The worker's side

void GfxDeviceWorker::CallImmediate(ThreadedDisplayList* list)
{
    // PopDisplayList releases this reference at the end of the list.
    list->AddRef();
    PushDisplayList(list);
    // Lists called from this one are run by the same loop, as they just raise the depth; it ends
    // when the outermost is popped or an unknown code sets m_Failed.
    while (m_CallDepth > 0 && !m_Failed.load())
        RunCommand(*m_CurrentStream);
}

bool GfxDeviceWorker::PushDisplayList(ThreadedDisplayList* list)
{
    // With a maximum of 2, calls at depth 0 and 1 succeed and a third is refused; the caller then
    // still holds its reference. On success the stack takes it over.
    if (m_CallDepth >= m_MaxCallDepth)
        return false;
    m_DisplayListStack[m_CallDepth] = list;
    ThreadedStreamBuffer* stream = m_DisplayListStreams[m_CallDepth];
    stream->CreateReadOnly(list->GetPatchableData().GetData(),
                           (ThreadedStreamBuffer::size_type)list->GetPatchableData().GetSize());
    m_CurrentStream = stream;
    ++m_CallDepth;
    return true;
}

void GfxDeviceWorker::PopDisplayList()
{
    if (m_CallDepth <= 0)
        return;
    --m_CallDepth;
    if (ThreadedDisplayList* list = m_DisplayListStack[m_CallDepth])
    {
        m_DisplayListStack[m_CallDepth] = nullptr;
        list->Release();
    }
    // Going from depth 2 to 1 resumes the reader of level 0 just after the call; from 1 to 0 it is
    // the main stream.
    m_CurrentStream = m_CallDepth >= 1 ? m_DisplayListStreams[m_CallDepth - 1] : m_MainStream;
}
