/*
 * Records rendering commands into one growing byte buffer and replays them later against the
 * graphics device. The Add methods store a command number and a fixed payload, with objects kept
 * as instance IDs, and ExecuteCommandBuffer walks the bytes in the same order, looks the objects
 * up and runs the commands. Writer and reader must agree on offsets, sizes and alignment.
 * Temporary textures taken during a replay stay listed in the buffer until a command or
 * ReleaseTempRTs returns them. RenderEventsContext keeps a list of such buffers for each event and
 * runs them in the order they were added.
 */
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/RepeatingLogMessage.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Renderers/ObjectMatrix.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
const size_t kInitialCapacity = 256;
const size_t kGrowStep = 8192;
// Printed as the previous command when the very first one is unknown. The sizes below are listed
// for numbers 0 to 15, so 16 cannot be confused with a command that ran.
const int kPreviousCommandAtStart = 16;
const int kShadowMapFormat = 3;
const int kLogError = 256;
const int kLogWarning = 512;

// Rounds up to a multiple of alignment, which must be a power of two for the mask to work. With 4,
// 13 becomes 16 and 12 stays 12.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Copies bytes instead of storing through a cast pointer, so the offset needs no alignment for T.
// T also sets how many bytes are written, which is why callers cast to a type of fixed width: an
// int16_t fills two bytes, an int32_t four.
template<class T>
void Put(uint8_t* payload, size_t offset, const T& value)
{
    std::memcpy(payload + offset, &value, sizeof(T));
}

// T must be the type that was written at this offset; nothing in the buffer records it.
template<class T>
T Get(const uint8_t* payload, size_t offset)
{
    T value;
    std::memcpy(&value, payload + offset, sizeof(T));
    return value;
}

// Null is recorded as 0, which Resolve turns back into null.
int InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Looks the object up at replay time, so a recorded command holds no pointer to it. An ID whose
// object is not a T also gives null, and callers must expect that.
template<class T>
T* Resolve(int instanceID)
{
    return instanceID != 0 ? dynamic_cast<T*>(Object::IDToPointer(instanceID)) : nullptr;
}

// A parameter takes 12 bytes: instance ID, type, name index. GetParam reads the same order.
void PutParam(uint8_t* payload, size_t offset, const RenderTextureParam& param)
{
    Put(payload, offset, param.instanceID);
    Put(payload, offset + 4, param.type);
    Put(payload, offset + 8, param.nameID);
}

RenderTextureParam GetParam(const uint8_t* payload, size_t offset)
{
    RenderTextureParam param;
    param.instanceID = Get<int32_t>(payload, offset);
    param.type = Get<int32_t>(payload, offset + 4);
    param.nameID = Get<int32_t>(payload, offset + 8);
    return param;
}

// Payload bytes by command number, in the order of the enumeration. Each entry must equal the size
// its Add method passes to AppendCommand, or the replay loses its place at the next command. For
// the three draws with a property sheet, this is the size without the sheet's bytes.
const size_t kPayloadSizes[kRenderCommandCount] = { 12, 80, 88, 88, 20, 120, 32, 28, 32, 4, 8, 20, 68, 16, 16, 16 };
// Indexed by command number, so the four draw commands have to keep the numbers 0 to 3.
const char* const kDrawCommandNames[4] = { "DrawRenderer", "DrawMesh", "DrawProcedural", "DrawProceduralIndirect" };

// Rebuilds a property name from the index that was recorded in its place.
Lumora::FastPropertyName NameOf(int32_t index)
{
    Lumora::FastPropertyName name;
    name.index = index;
    return name;
}
}

// Starts with null entries. Each hook used here is tested before it is called, so a buffer can be
// replayed with none installed.
RenderingCommandBufferHooks gRenderingCommandBufferHooks = {};

RenderingCommandBuffer::RenderingCommandBuffer()
    : ThreadSharedObject(kMemRenderer), m_Buffer(kInitialCapacity, kGrowStep), m_TempRTs(kMemDynamicArray),
      m_Name("Unnamed command buffer")
{
}

// Copies the commands and the name but starts with an empty list of temporary textures. Sharing
// the list would let both buffers return the same texture.
RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& other)
    : ThreadSharedObject(kMemRenderer), m_Buffer(other.m_Buffer), m_TempRTs(kMemDynamicArray), m_Name(other.m_Name)
{
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    // Frees the list itself; the textures in it are handed back by ReleaseTempRTs.
    m_TempRTs.clear_dealloc();
}

// Appends a command number and a zeroed payload and returns the payload for the caller to fill.
// The pointer holds only until the buffer grows again. Example: with 16 bytes used, a plugin event
// puts its number at 16 and its payload at 24, the next multiple of 8 after 20, and leaves 40
// bytes used.
uint8_t* RenderingCommandBuffer::AppendCommand(RenderCommandType type, size_t payloadSize)
{
    const size_t o = AlignUp(m_Buffer.m_Used, 4);
    if (o + 4 > m_Buffer.m_Capacity)
        m_Buffer.EnlargeBuffer(m_Buffer.m_Used, o + 4);
    const uint32_t opcode = (uint32_t)type;
    std::memcpy(m_Buffer.m_Buffer + o, &opcode, 4);
    // ExecuteCommandBuffer repeats this alignment rule, so the two must change together. The
    // plugin event needs 8 because its payload begins with a 64-bit address.
    const size_t q = AlignUp(o + 4, type == kRenderCommandIssuePluginEvent ? 8 : 4);
    // The number just written lies beyond m_Used, so o + 4 is passed as the bytes in use when the
    // buffer grows.
    if (q + payloadSize > m_Buffer.m_Capacity)
        m_Buffer.EnlargeBuffer(o + 4, q + payloadSize);
    m_Buffer.m_Used = q + payloadSize;
    // Taken after the growth, which may have moved the storage.
    uint8_t* payload = m_Buffer.m_Buffer + q;
    // Gives a fixed value to bytes that no Put reaches, such as the last two of a blit, whose pass
    // fills only bytes 28 and 29 of 32.
    std::memset(payload, 0, payloadSize);
    return payload;
}

// Stores the sheet's size in the payload of the command just appended and puts its bytes right
// behind that payload. The size field is given as an offset, not a pointer, because the buffer can
// move here. A null or empty sheet stores 0 and adds no bytes. A sheet of 10 bytes stores 10 but
// takes up 12.
void RenderingCommandBuffer::AppendSheet(const ShaderPropertySheet* sheet, size_t sizeFieldOffset)
{
    const uint32_t size = sheet != nullptr ? (uint32_t)sheet->GetSerializeSize() : 0u;
    std::memcpy(m_Buffer.m_Buffer + sizeFieldOffset, &size, 4);
    if (size == 0)
        return;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(size);
    sheet->SerializeTo(bytes.data());
    // Payload starts and the sizes 80 and 88 are multiples of 4, so this adds no gap. The replay
    // depends on it, as it looks for the sheet directly after the payload.
    const size_t at = AlignUp(m_Buffer.m_Used, 4);
    const size_t end = at + AlignUp(size, 4);
    if (end > m_Buffer.m_Capacity)
        m_Buffer.EnlargeBuffer(m_Buffer.m_Used, end);
    // Clears the padding that follows a sheet whose size is not a multiple of 4.
    std::memset(m_Buffer.m_Buffer + at, 0, end - at);
    std::memcpy(m_Buffer.m_Buffer + at, bytes.data(), size);
    m_Buffer.m_Used = end;
}

void RenderingCommandBuffer::AddDrawRenderer(Renderer* renderer, Orvel::Material* material, int subMeshIndex,
                                             int shaderPass)
{
    uint8_t* p = AppendCommand(kRenderCommandDrawRenderer, 12);
    Put(p, 0, (int32_t)InstanceIDOf(renderer));
    Put(p, 4, (int32_t)InstanceIDOf(material));
    // Sub-mesh and pass are kept in 16 bits each. The value -1, which as a pass means all passes,
    // comes back as -1 because the replay reads a signed type.
    Put(p, 8, (int16_t)subMeshIndex);
    Put(p, 10, (int16_t)shaderPass);
}

// Layout: matrix at 0, mesh at 64, material at 68, sub-mesh and pass as 16-bit values at 72 and
// 74, sheet size at 76.
void RenderingCommandBuffer::AddDrawMesh(const Matrix4x4f& matrix, Mesh* mesh, Orvel::Material* material,
                                         int subMeshIndex, int shaderPass, ShaderPropertySheet* properties)
{
    uint8_t* p = AppendCommand(kRenderCommandDrawMesh, 80);
    std::memcpy(p, matrix.m_Data, 64);
    Put(p, 64, (int32_t)InstanceIDOf(mesh));
    Put(p, 68, (int32_t)InstanceIDOf(material));
    Put(p, 72, (int16_t)subMeshIndex);
    Put(p, 74, (int16_t)shaderPass);
    // p is turned into an offset before AppendSheet runs and must not be used after it, since the
    // buffer may have moved.
    AppendSheet(properties, (size_t)(p - m_Buffer.m_Buffer) + 76);
}

// Unlike a mesh draw this has no mesh ID, so the material moves to 64, the pass takes 32 bits at
// 68, and the sheet size sits at 84.
void RenderingCommandBuffer::AddDrawProcedural(const Matrix4x4f& matrix, Orvel::Material* material, int shaderPass,
                                               GfxPrimitiveType topology, int vertexCount, int instanceCount,
                                               ShaderPropertySheet* properties)
{
    uint8_t* p = AppendCommand(kRenderCommandDrawProcedural, 88);
    std::memcpy(p, matrix.m_Data, 64);
    Put(p, 64, (int32_t)InstanceIDOf(material));
    Put(p, 68, (int32_t)shaderPass);
    Put(p, 72, (int32_t)topology);
    Put(p, 76, (int32_t)vertexCount);
    Put(p, 80, (int32_t)instanceCount);
    AppendSheet(properties, (size_t)(p - m_Buffer.m_Buffer) + 84);
}

// Shares its layout with AddDrawProcedural, with the buffer ID and the offset of the arguments in
// place of the two counts, so the replay can read the common fields in one branch.
void RenderingCommandBuffer::AddDrawProceduralIndirect(const Matrix4x4f& matrix, Orvel::Material* material,
                                                       int shaderPass, GfxPrimitiveType topology,
                                                       ComputeBufferID buffer, int argsOffset,
                                                       ShaderPropertySheet* properties)
{
    uint8_t* p = AppendCommand(kRenderCommandDrawProceduralIndirect, 88);
    std::memcpy(p, matrix.m_Data, 64);
    Put(p, 64, (int32_t)InstanceIDOf(material));
    Put(p, 68, (int32_t)shaderPass);
    Put(p, 72, (int32_t)topology);
    Put(p, 76, (uint32_t)buffer);
    Put(p, 80, (uint32_t)argsOffset);
    AppendSheet(properties, (size_t)(p - m_Buffer.m_Buffer) + 84);
}

void RenderingCommandBuffer::AddSetRenderTarget(const RenderTextureParam& target, int mipLevel, CubemapFace face)
{
    uint8_t* p = AppendCommand(kRenderCommandSetRenderTarget, 20);
    PutParam(p, 0, target);
    Put(p, 12, (int32_t)mipLevel);
    Put(p, 16, (int32_t)face);
}

// Records up to eight colour targets as three arrays: instance IDs from 4, types from 36, name
// indices from 68. Slot 2, for example, has its name at 76. Depth follows at 100, the mip level at
// 112 and the face at 116.
void RenderingCommandBuffer::AddSetRenderTarget(int count, const RenderTextureParam* colors,
                                                const RenderTextureParam& depth, int mipLevel, CubemapFace face)
{
    // A count below 1 becomes 1, so colors must point to at least one entry even then.
    if (count < 1)
        count = 1;
    if (count > 8)
        count = 8;
    uint8_t* p = AppendCommand(kRenderCommandSetRenderTargetMulti, 120);
    Put(p, 0, (int32_t)count);
    for (int i = 0; i < 8; ++i)
    {
        // Slots past the count are written as no object, type 0 and no name, and colors is not
        // read for them.
        const bool used = i < count;
        Put(p, 4 + 4 * (size_t)i, (int32_t)(used ? colors[i].instanceID : 0));
        Put(p, 36 + 4 * (size_t)i, (int32_t)(used ? colors[i].type : 0));
        Put(p, 68 + 4 * (size_t)i, (int32_t)(used ? colors[i].nameID : -1));
    }
    PutParam(p, 100, depth);
    Put(p, 112, (int32_t)mipLevel);
    Put(p, 116, (int32_t)face);
}

// A null material is recorded as 0 and reaches the blit hook as null.
void RenderingCommandBuffer::AddBlitRenderTarget(const RenderTextureParam& source, const RenderTextureParam& dest,
                                                 Orvel::Material* material, int pass)
{
    uint8_t* p = AppendCommand(kRenderCommandBlit, 32);
    PutParam(p, 0, source);
    PutParam(p, 12, dest);
    Put(p, 24, (int32_t)InstanceIDOf(material));
    Put(p, 28, (int16_t)pass);
}

void RenderingCommandBuffer::AddClearRenderTarget(unsigned clearFlags, const ColorRGBAf& color, float depth,
                                                  unsigned stencil)
{
    uint8_t* p = AppendCommand(kRenderCommandClearRenderTarget, 28);
    const float rgba[4] = { color.r, color.g, color.b, color.a };
    std::memcpy(p, rgba, 16);
    Put(p, 16, (uint32_t)clearFlags);
    Put(p, 20, depth);
    Put(p, 24, (uint32_t)stencil);
}

// Only the request is recorded. The texture is taken when the command is replayed, so each replay
// takes one of its own.
void RenderingCommandBuffer::AddGetTempRT(const Lumora::FastPropertyName& name, int width, int height,
                                          RenderTextureFormat format, DepthBufferFormat depthFormat, int filterMode,
                                          int readWrite, int antiAliasing)
{
    uint8_t* p = AppendCommand(kRenderCommandGetTempRT, 32);
    Put(p, 0, (int32_t)name.index);
    Put(p, 4, (int32_t)width);
    Put(p, 8, (int32_t)height);
    Put(p, 12, (int32_t)format);
    Put(p, 16, (int32_t)depthFormat);
    Put(p, 20, (int32_t)filterMode);
    Put(p, 24, (int32_t)readWrite);
    Put(p, 28, (int32_t)antiAliasing);
}

void RenderingCommandBuffer::AddReleaseTempRT(const Lumora::FastPropertyName& name)
{
    Put(AppendCommand(kRenderCommandReleaseTempRT, 4), 0, (int32_t)name.index);
}

void RenderingCommandBuffer::AddSetGlobalFloat(const Lumora::FastPropertyName& name, float value)
{
    uint8_t* p = AppendCommand(kRenderCommandSetGlobalFloat, 8);
    Put(p, 0, (int32_t)name.index);
    Put(p, 4, value);
}

void RenderingCommandBuffer::AddSetGlobalVector(const Lumora::FastPropertyName& name, const Vector4f& value)
{
    uint8_t* p = AppendCommand(kRenderCommandSetGlobalVector, 20);
    Put(p, 0, (int32_t)name.index);
    const float v[4] = { value.x, value.y, value.z, value.w };
    std::memcpy(p + 4, v, 16);
}

void RenderingCommandBuffer::AddSetGlobalMatrix(const Lumora::FastPropertyName& name, const Matrix4x4f& value)
{
    uint8_t* p = AppendCommand(kRenderCommandSetGlobalMatrix, 68);
    Put(p, 0, (int32_t)name.index);
    std::memcpy(p + 4, value.m_Data, 64);
}

// The texture may be an ordinary one given by instance ID, a built-in one given by type, or a
// temporary one given by name; which it is gets decided at replay.
void RenderingCommandBuffer::AddSetGlobalTexture(const Lumora::FastPropertyName& name,
                                                 const RenderTextureParam& texture)
{
    uint8_t* p = AppendCommand(kRenderCommandSetGlobalTexture, 16);
    Put(p, 0, (int32_t)name.index);
    PutParam(p, 4, texture);
}

void RenderingCommandBuffer::AddSetShadowSamplingMode(const RenderTextureParam& shadowMap, ShadowSamplingMode mode)
{
    uint8_t* p = AppendCommand(kRenderCommandSetShadowSamplingMode, 16);
    PutParam(p, 0, shadowMap);
    Put(p, 12, (int32_t)mode);
}

// The callback is stored as a plain 64-bit number, so the function must still exist when the
// buffer is replayed.
void RenderingCommandBuffer::AddIssuePluginEvent(void (*callback)(int), int eventID)
{
    uint8_t* p = AppendCommand(kRenderCommandIssuePluginEvent, 16);
    const uint64_t address = (uint64_t)(uintptr_t)callback;
    Put(p, 0, address);
    Put(p, 8, (int32_t)eventID);
}

// Hands back the temporary textures that the commands took and did not release. The list is
// emptied, so a second call finds nothing to do.
void RenderingCommandBuffer::ReleaseTempRTs()
{
    if (m_TempRTs.empty())
        return;
    for (TempRT& entry : m_TempRTs)
        if (entry.rt != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(entry.rt);
    m_TempRTs.clear_dealloc();
}

// Returns the first entry with this name, or -1. If a name was taken twice, one of the two entries
// is found until it is released, then the other.
int RenderingCommandBuffer::FindTempRTIndex(const Lumora::FastPropertyName& name) const
{
    for (size_t i = 0; i < m_TempRTs.size(); ++i)
        if (m_TempRTs[i].name == name)
            return (int)i;
    return -1;
}

RenderTexture* RenderingCommandBuffer::FindTempRT(const Lumora::FastPropertyName& name) const
{
    const int index = FindTempRTIndex(name);
    return index >= 0 ? m_TempRTs[(size_t)index].rt : nullptr;
}

// Settles which render texture a parameter means and returns false if there is none. Types 1 to 14
// are built-in and replace whatever the caller had in inOut. For other types the name decides: -1
// leaves inOut as it came in, and another name must belong to a temporary texture of this buffer.
// On failure inOut is null and a warning is logged.
bool RenderingCommandBuffer::GetAndCheckRT(int type, const Lumora::FastPropertyName& nameID, const char* commandName,
                                           RenderTexture** inOut)
{
    if (type < 1 || type > 14)
    {
        // Without a name the caller's own lookup by instance ID stands, even if it gave null.
        if (nameID.index == -1)
            return true;
        RenderTexture* found = FindTempRT(nameID);
        if (found != nullptr)
        {
            *inOut = found;
            return true;
        }
        *inOut = nullptr;
        LogRepeatingStringWithFlags(Format("CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                                           nameID.GetName(), m_Name.c_str(), commandName),
                                    kLogWarning);
        return false;
    }
    *inOut = gRenderingCommandBufferHooks.cameraBuiltinRenderTexture != nullptr
                 ? gRenderingCommandBufferHooks.cameraBuiltinRenderTexture(type)
                 : nullptr;
    // Type 1 means the texture active at this moment, so it overrides whatever the hook returned.
    if (type == 1)
        *inOut = RenderTexture::GetActive(0);
    // For types 1 and 2 null is a valid answer. Setting several targets then uses the back
    // buffer's surfaces.
    if (*inOut != nullptr || type == 1 || type == 2)
        return true;
    LogRepeatingStringWithFlags(Format("CommandBuffer: built-in render texture type %i not found while executing %s (%s)",
                                       type, m_Name.c_str(), commandName),
                                kLogWarning);
    return false;
}

namespace
{
/// Resolves a parameter: the texture object of its instance ID, then GetAndCheckRT.
bool ResolveParam(RenderingCommandBuffer& buffer, const RenderTextureParam& param, const char* commandName,
                  RenderTexture** out)
{
    *out = Resolve<RenderTexture>(param.instanceID);
    // The lookup by ID comes first because GetAndCheckRT keeps its result when the parameter has
    // no name.
    return buffer.GetAndCheckRT(param.type, NameOf(param.nameID), commandName, out);
}

/// Runs draw once per pass (-1: every pass of sub-shader 0); false after an invalid pass error.
template<class Draw>
void ForEachPass(Orvel::Material& material, int pass, int command, ShaderPassContext& context, Draw draw)
{
    const int count = material.GetPassCount();
    // With a material of 3 passes, -1 to 2 are accepted. An invalid pass is logged and nothing is
    // drawn.
    if (pass < -1 || pass >= count)
    {
        LogRepeatingStringWithFlags(
            Format("RenderingCommandBuffer: invalid pass index %i in %s", pass, kDrawCommandNames[command]), kLogError);
        return;
    }
    // With 3 passes, -1 gives the range 0 to 3 and pass 2 gives 2 to 3, the end not included.
    const int first = pass == -1 ? 0 : pass;
    const int end = pass == -1 ? count : pass + 1;
    for (int p = first; p < end; ++p)
    {
        const ChannelAssigns* channels = material.SetPassSlow(p, context, 0, true);
        // A pass that yields no channels is skipped, and the following ones still run.
        if (channels != nullptr)
            draw(*channels);
    }
}
}

// Replays the recorded bytes and then puts back what the commands changed in the targets, the
// shadow map and the stencil permission. The recording stays as it is, so the buffer can be run
// again. Properties set in the context and temporary textures not yet released outlive the call.
void RenderingCommandBuffer::ExecuteCommandBuffer(ShaderPassContext& context)
{
    if (m_Buffer.m_Used == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // Save what the commands may change; materials may use the stencil while they run.
    DeviceMVPMatricesState matrices(device);
    const int targetCount = device.GetActiveRenderTargetCount();
    RenderSurfaceHandle colors[8];
    RenderTexture* textures[8] = {};
    // At most eight targets are kept, the size of the arrays. The handles and the textures are
    // saved side by side because SetActive needs both to restore them.
    for (int i = 0; i < targetCount && i < 8; ++i)
    {
        colors[i] = device.GetActiveRenderColorSurface(i);
        textures[i] = RenderTexture::GetActive(i);
    }
    const RenderSurfaceHandle depth = device.GetActiveRenderDepthSurface();
    const int face = device.GetActiveCubemapFace();
    const uint8_t stencilAllowed = context.stencilAllowed;
    context.stencilAllowed = 1;
    // Set when a command has touched the targets, so a buffer that leaves them alone causes no
    // target switch at the end.
    bool targetChanged = false;
    RenderTexture* shadowMap = nullptr;
    int shadowMapFilter = 0;

    // Run the commands in the order they were recorded.
    int previous = kPreviousCommandAtStart;
    size_t position = 0;
    while (position < m_Buffer.m_Used)
    {
        position = AlignUp(position, 4);
        // Too few bytes for another command number end the replay.
        if (position + 4 > m_Buffer.m_Used)
            break;
        const uint32_t opcode = Get<uint32_t>(m_Buffer.m_Buffer, position);
        // The size of an unknown command is not known, so the next one cannot be found and the
        // replay stops. It leaves the loop rather than the method, so the restoring code below
        // still runs.
        if (opcode >= kRenderCommandCount)
        {
            LogRepeatingStringWithFlags(Format("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s",
                                               (int)opcode, previous, m_Name.c_str()),
                                        kLogError);
            break;
        }
        // Has to give the same position that AppendCommand chose.
        const size_t payloadAt = AlignUp(position + 4, opcode == kRenderCommandIssuePluginEvent ? 8 : 4);
        // Not constant: draws with a property sheet move it past the sheet's bytes.
        size_t end = payloadAt + kPayloadSizes[opcode];
        if (end > m_Buffer.m_Used)
            break;
        const uint8_t* p = m_Buffer.m_Buffer + payloadAt;
        // A break inside a case leaves only the switch. The code after it then moves on to end, so
        // a command whose objects are gone is skipped and the rest still run.
        switch ((RenderCommandType)opcode)
        {
        case kRenderCommandDrawRenderer:
        {
            Orvel::Material* material = Resolve<Orvel::Material>(Get<int32_t>(p, 4));
            Renderer* renderer = Resolve<Renderer>(Get<int32_t>(p, 0));
            if (material == nullptr || renderer == nullptr || material->GetShader() == nullptr)
                break;
            // The world matrix is read from the cached transform just below, so it is brought up
            // to date first if anything has marked it stale.
            if (renderer->m_TransformDirty || renderer->m_BoundsDirty)
            {
                renderer->UpdateTransformInfo();
                renderer->m_TransformDirty = renderer->m_BoundsDirty = false;
            }
            SetupObjectMatrix(renderer->m_TransformInfo.worldMatrix, (int)renderer->m_TransformInfo.transformType);
            const int subset = renderer->GetSubsetIndex(Get<int16_t>(p, 8));
            // The 0 is the command's index in kDrawCommandNames.
            ForEachPass(*material, Get<int16_t>(p, 10), 0, context,
                        [&](const ChannelAssigns& channels) { renderer->Render(subset, channels); });
            break;
        }
        case kRenderCommandDrawMesh:
        case kRenderCommandDrawProcedural:
        case kRenderCommandDrawProceduralIndirect:
        {
            const bool isMesh = opcode == kRenderCommandDrawMesh;
            const uint32_t sheetSize = Get<uint32_t>(p, isMesh ? 76 : 84);
            // Done before any of the checks below can leave the case; otherwise a skipped draw
            // would make the loop read sheet bytes as the next command.
            end += AlignUp(sheetSize, 4);
            // A sheet reaching past the used bytes also ends the loop, because end becomes the
            // next position.
            if (end > m_Buffer.m_Used)
                break;
            Orvel::Material* material = Resolve<Orvel::Material>(Get<int32_t>(p, isMesh ? 68 : 64));
            Mesh* mesh = isMesh ? Resolve<Mesh>(Get<int32_t>(p, 64)) : nullptr;
            if (material == nullptr || (isMesh && mesh == nullptr))
                break;
            // Created even when no sheet was recorded, so the draw below passes an empty one and
            // needs no second path.
            ShaderPropertySheet sheet(kMemTempAlloc);
            if (sheetSize != 0)
                sheet.SerializeFromExternal(p + kPayloadSizes[opcode], sheetSize);
            Matrix4x4f matrix;
            std::memcpy(matrix.m_Data, p, 64);
            SetupObjectMatrix(matrix, 1);
            // The mesh layout keeps the pass in 16 bits at 74, the other two in 32 bits at 68.
            const int pass = isMesh ? Get<int16_t>(p, 74) : Get<int32_t>(p, 68);
            // For a mesh, bytes 72 to 75 hold the sub-mesh and the pass, so this value has no
            // meaning there; the mesh branch does not use it.
            const GfxPrimitiveType topology = (GfxPrimitiveType)Get<int32_t>(p, 72);
            ForEachPass(*material, pass, (int)opcode, context, [&](const ChannelAssigns& channels) {
                // Handed over again for each pass, after SetPassSlow has set the pass up and
                // before its draw.
                device.SetShaderPropertiesCopied(sheet);
                if (isMesh)
                    DrawUtil::DrawMeshRaw(channels, *mesh, Get<int16_t>(p, 72));
                else if (opcode == kRenderCommandDrawProcedural)
                    device.DrawNullGeometry(topology, Get<int32_t>(p, 76), Get<int32_t>(p, 80));
                else
                    device.DrawNullGeometryIndirect(topology, Get<uint32_t>(p, 76), Get<uint32_t>(p, 80));
            });
            break;
        }
        case kRenderCommandSetRenderTarget:
        {
            RenderTexture* target = nullptr;
            // If the target cannot be found, the current one stays active and the following
            // commands draw into it.
            if (ResolveParam(*this, GetParam(p, 0), "SetRenderTarget", &target))
            {
                RenderTexture::SetActive(target, Get<int32_t>(p, 12), (CubemapFace)Get<int32_t>(p, 16), 0);
                targetChanged = true;
            }
            break;
        }
        case kRenderCommandSetRenderTargetMulti:
        {
            const int count = Get<int32_t>(p, 0);
            RenderSurfaceHandle surfaces[8];
            RenderTexture* targets[8] = {};
            // The count indexes arrays of eight, so it is checked again here. Once ok is false,
            // the remaining slots are not looked up and no target is set.
            bool ok = count >= 1 && count <= 8;
            for (int i = 0; ok && i < count; ++i)
            {
                // The constructor takes type, name and ID, while the payload stores the ID array
                // first; hence the offsets 36, 68 and 4.
                const RenderTextureParam param(Get<int32_t>(p, 36 + 4 * (size_t)i), Get<int32_t>(p, 68 + 4 * (size_t)i),
                                               Get<int32_t>(p, 4 + 4 * (size_t)i));
                ok = ResolveParam(*this, param, "SetRenderTarget color buffer", &targets[i]);
                if (ok && targets[i] != nullptr)
                {
                    // Comes before the surface handle is read, so the texture has its surfaces by
                    // then.
                    targets[i]->Create();
                    surfaces[i] = targets[i]->GetColorSurfaceHandle();
                }
                else if (ok)
                    surfaces[i] = device.GetBackBufferColorSurface();
            }
            RenderTexture* depthTexture = nullptr;
            ok = ok && ResolveParam(*this, GetParam(p, 100), "SetRenderTarget depth buffer", &depthTexture);
            if (ok)
            {
                // Depth follows the colour targets: create first, then take the surface, or use
                // the back buffer's depth if there is no texture.
                if (depthTexture != nullptr)
                    depthTexture->Create();
                const RenderSurfaceHandle depthSurface =
                    depthTexture != nullptr ? depthTexture->GetDepthSurfaceHandle() : device.GetBackBufferDepthSurface();
                RenderTexture::SetActive(count, surfaces, depthSurface, targets, Get<int32_t>(p, 112),
                                         (CubemapFace)Get<int32_t>(p, 116), 0);
                targetChanged = true;
            }
            break;
        }
        case kRenderCommandBlit:
        {
            const RenderTextureParam sourceParam = GetParam(p, 0);
            // The source may be any texture, so it is looked up as a Texture and not through
            // ResolveParam, which accepts only render textures.
            Texture* source = Resolve<Texture>(sourceParam.instanceID);
            RenderTexture* sourceRT = nullptr;
            const bool sourceOk = GetAndCheckRT(sourceParam.type, NameOf(sourceParam.nameID), "Blit source", &sourceRT);
            // Stays null for a source given by instance ID alone, and then the plain texture found
            // above is used.
            if (sourceRT != nullptr)
                source = sourceRT;
            RenderTexture* destination = nullptr;
            if (!sourceOk || !ResolveParam(*this, GetParam(p, 12), "Blit destination", &destination))
                break;
            if (gRenderingCommandBufferHooks.blit != nullptr)
                gRenderingCommandBufferHooks.blit(source, destination, Resolve<Orvel::Material>(Get<int32_t>(p, 24)),
                                                  Get<int16_t>(p, 28));
            // The blit may have switched the target, so the saved one is set again at the end.
            targetChanged = true;
            break;
        }
        case kRenderCommandClearRenderTarget:
        {
            const float* c = reinterpret_cast<const float*>(p);
            float rgba[4];
            std::memcpy(rgba, c, 16);
            device.Clear(Get<uint32_t>(p, 16), ColorRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]), Get<float>(p, 20),
                         Get<uint32_t>(p, 24));
            break;
        }
        case kRenderCommandGetTempRT:
        {
            // The manager takes the depth format before the colour format, so offset 16 is read
            // ahead of 12.
            RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(
                Get<int32_t>(p, 4), Get<int32_t>(p, 8), (DepthBufferFormat)Get<int32_t>(p, 16),
                (RenderTextureFormat)Get<int32_t>(p, 12), 0, (RenderTextureReadWrite)Get<int32_t>(p, 24),
                Get<int32_t>(p, 28));
            // Without a texture neither the property nor the list is touched; later commands that
            // use the name will log it as not found.
            if (texture == nullptr)
                break;
            texture->SetFilterMode(Get<int32_t>(p, 20));
            const Lumora::FastPropertyName name = NameOf(Get<int32_t>(p, 0));
            // Also set as a property under its name, so shaders in the following draws can read it
            // without a further command.
            context.properties.SetTexture(name.index, texture);
            // This entry is what lets later commands find the texture by name and what
            // ReleaseTempRTs works through.
            m_TempRTs.push_back(TempRT{ name, texture });
            break;
        }
        case kRenderCommandReleaseTempRT:
        {
            const int index = FindTempRTIndex(NameOf(Get<int32_t>(p, 0)));
            // A name that was not taken, or has already been released, is ignored without a
            // message.
            if (index < 0)
                break;
            GetRenderBufferManager().ReleaseTempBuffer(m_TempRTs[(size_t)index].rt);
            // Fills the gap with the last entry instead of moving the rest down: releasing A from
            // A, B, C leaves C, B. The order of the list therefore means nothing.
            m_TempRTs[(size_t)index] = m_TempRTs.back();
            m_TempRTs.pop_back();
            break;
        }
        case kRenderCommandSetGlobalFloat:
            context.properties.SetFloat(Get<int32_t>(p, 0), Get<float>(p, 4));
            break;
        case kRenderCommandSetGlobalVector:
        {
            float v[4];
            std::memcpy(v, p + 4, 16);
            context.properties.SetVector(Get<int32_t>(p, 0), v);
            break;
        }
        case kRenderCommandSetGlobalMatrix:
        {
            Matrix4x4f matrix;
            std::memcpy(matrix.m_Data, p + 4, 64);
            context.properties.SetMatrix(Get<int32_t>(p, 0), matrix);
            break;
        }
        case kRenderCommandSetGlobalTexture:
        {
            RenderTexture* texture = nullptr;
            const RenderTextureParam param = GetParam(p, 4);
            // As with a blit source, an ordinary texture is allowed; a built-in or temporary
            // texture takes its place if one was found.
            Texture* plain = Resolve<Texture>(param.instanceID);
            if (GetAndCheckRT(param.type, NameOf(param.nameID), "SetGlobalTexture", &texture))
                context.properties.SetTexture(Get<int32_t>(p, 0), texture != nullptr ? texture : plain);
            break;
        }
        case kRenderCommandSetShadowSamplingMode:
        {
            RenderTexture* texture = nullptr;
            // Null and textures of any other colour format are passed over silently.
            if (ResolveParam(*this, GetParam(p, 0), "Shadowmap", &texture) && texture != nullptr &&
                (int)texture->GetColorFormat() == kShadowMapFormat)
            {
                const int mode = Get<int32_t>(p, 12);
                texture->SetShadowSamplingMode((ShadowSamplingMode)mode);
                shadowMap = texture;
                // Read before the line below can set the filter mode to 0; the restoring code
                // writes this value back.
                shadowMapFilter = texture->GetSettings().m_FilterMode;
                if (mode == 1)
                    texture->SetFilterMode(0);
            }
            break;
        }
        case kRenderCommandIssuePluginEvent:
        {
            void (*callback)(int) = (void (*)(int))(uintptr_t)Get<uint64_t>(p, 0);
            // The callback is not called here: it goes to the device together with its event ID.
            device.InsertCustomMarkerCallback(callback, Get<int32_t>(p, 8));
            break;
        }
        default:
            break;
        }
        // Kept for the error message about an unknown command.
        previous = (int)opcode;
        position = end;
    }

    // Restore the shadow map the commands sampled, the render targets and the stencil permission
    // (the matrices come back as `matrices` goes out of scope).
    if (shadowMap != nullptr)
    {
        // The sampling mode goes back to 0 whatever it was before, while the filter mode returns
        // to the saved value.
        shadowMap->SetShadowSamplingMode((ShadowSamplingMode)0);
        shadowMap->SetFilterMode(shadowMapFilter);
    }
    // If no target was active, one is set all the same, from the default-constructed first handle
    // and a null texture.
    if (targetChanged)
        RenderTexture::SetActive(targetCount > 0 ? targetCount : 1, colors, depth, textures, 0, (CubemapFace)face, 0);
    context.stencilAllowed = stencilAllowed;
}

// The events of a camera or a light.

namespace
{
typedef dynamic_array<RenderingCommandBuffer*> EventList;

// Builds one empty list for each event in a single raw block. A count of 0 or less still allocates
// room for one list, so the block is never of size zero, but constructs none.
EventList* NewEventLists(int count)
{
    EventList* lists = static_cast<EventList*>(ORVEL_MALLOC(kMemRenderer, sizeof(EventList) * (size_t)(count > 0 ? count : 1)));
    for (int e = 0; e < count; ++e)
        new (&lists[e]) EventList(kMemDynamicArray);
    return lists;
}

void LogError(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
}
}

RenderEventsContext::RenderEventsContext(int eventCount) : m_Events(NewEventLists(eventCount)), m_EventCount(eventCount)
{
}

// Copies the buffers themselves, so commands added to a buffer here later do not appear in the
// other context. The copies are new objects, so the AddRef that AddCommandBuffer makes for a
// caller's buffer is not needed.
RenderEventsContext::RenderEventsContext(const RenderEventsContext& other)
    : m_Events(NewEventLists(other.m_EventCount)), m_EventCount(other.m_EventCount)
{
    for (int e = 0; e < m_EventCount; ++e)
        for (RenderingCommandBuffer* buffer : other.m_Events[e])
            m_Events[e].push_back(ORVEL_NEW(RenderingCommandBuffer, kMemRenderer)(*buffer));
}

RenderEventsContext::~RenderEventsContext()
{
    // The lists were constructed in raw memory, so their destructors are called by hand before the
    // block is freed.
    for (int e = 0; e < m_EventCount; ++e)
        m_Events[e].~EventList();
    ORVEL_FREE(kMemRenderer, m_Events);
}

// Guards the methods that index m_Events with a caller's event. With 5 events, 0 to 4 pass; -1 and
// 5 are logged and refused.
bool RenderEventsContext::CheckEvent(int event) const
{
    if (event >= 0 && event < m_EventCount)
        return true;
    LogError(Format("Command buffer event %d is out of range (0 to %d)", event, m_EventCount - 1));
    return false;
}

// Takes a reference for each entry. The same buffer may be added to an event twice; it then runs
// twice and holds two references from this list.
void RenderEventsContext::AddCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr)
    {
        LogError("A null command buffer was passed to Camera.AddCommandBuffer");
        return;
    }
    if (!CheckEvent(event))
        return;
    buffer->AddRef();
    m_Events[event].push_back(buffer);
}

// Removes every entry of this buffer and keeps the order of the rest. Removing A from A, B, A, C
// leaves B, C and releases A twice, once for each reference taken when it was added.
void RenderEventsContext::RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr || !CheckEvent(event))
        return;
    dynamic_array<RenderingCommandBuffer*>& list = m_Events[event];
    size_t kept = 0;
    int removed = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == buffer)
            ++removed;
        else
            list[kept++] = list[i];
    }
    list.resize_uninitialized(kept);
    // Released only after the list has been shortened, since the last release can destroy the
    // buffer and the list must not still point to it.
    for (int i = 0; i < removed; ++i)
        buffer->Release();
}

// Gives back the reference of each entry, then frees the list's storage; the event can be filled
// again afterwards.
void RenderEventsContext::RemoveCommandBuffers(int event)
{
    if (!CheckEvent(event))
        return;
    for (RenderingCommandBuffer* buffer : m_Events[event])
        buffer->Release();
    m_Events[event].clear_dealloc();
}

void RenderEventsContext::RemoveAllCommandBuffers()
{
    for (int e = 0; e < m_EventCount; ++e)
        RemoveCommandBuffers(e);
}

const dynamic_array<RenderingCommandBuffer*>& RenderEventsContext::GetCommandBuffers(int event) const
{
    // Shared empty list, so a bad event still gets a reference that stays valid after the return.
    static const dynamic_array<RenderingCommandBuffer*> kNone;
    return CheckEvent(event) ? m_Events[event] : kNone;
}

// Counts entries, so a buffer added to two events counts twice.
int RenderEventsContext::GetCommandBufferCount() const
{
    int count = 0;
    for (int e = 0; e < m_EventCount; ++e)
        count += (int)m_Events[e].size();
    return count;
}

void RenderEventsContext::ExecuteCommandBuffers(int event, ShaderPassContext& context, const char*, int) const
{
    // Called before the range check, so the hook also hears of events that are then refused, and
    // of events with no buffers.
    if (gRenderingCommandBufferHooks.eventExecuting != nullptr)
        gRenderingCommandBufferHooks.eventExecuting(event);
    if (!CheckEvent(event))
        return;
    // The buffers share one context, so a property set by one is still there for those after it.
    for (RenderingCommandBuffer* buffer : m_Events[event])
        buffer->ExecuteCommandBuffer(context);
}

// Const because the lists do not change; the buffers they point to do.
void RenderEventsContext::ReleaseTempRTs() const
{
    for (int e = 0; e < m_EventCount; ++e)
        for (RenderingCommandBuffer* buffer : m_Events[e])
            buffer->ReleaseTempRTs();
}
