#pragma once

// Rendering command buffers: lists of rendering commands recorded as a compact
// byte stream (objects by instance ID, properties by interned name, render
// targets resolved only when the buffer runs) and replayed at camera and
// light events, or at once. RenderEventsContext keeps one list of buffers per
// event of a camera (23) or a light (4). The buffers sit below the lights and
// cameras that hold them; what a replay needs of the rendering area above (the
// current camera's targets, its blits, its render trace) comes through
// gRenderingCommandBufferHooks.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/GrowableBuffer.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

class Mesh;
class RenderTexture;
class Renderer;
class ShaderPropertySheet;
class Texture;
struct ShaderPassContext;
namespace Orvel
{
class Material;
}

/// The commands of the stream, by opcode.
enum RenderCommandType
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndirect = 3,
    kRenderCommandSetRenderTarget = 4,
    kRenderCommandSetRenderTargetMulti = 5,
    kRenderCommandBlit = 6,
    kRenderCommandClearRenderTarget = 7,
    kRenderCommandGetTempRT = 8,
    kRenderCommandReleaseTempRT = 9,
    kRenderCommandSetGlobalFloat = 10,
    kRenderCommandSetGlobalVector = 11,
    kRenderCommandSetGlobalMatrix = 12,
    kRenderCommandSetGlobalTexture = 13,
    kRenderCommandSetShadowSamplingMode = 14,
    kRenderCommandIssuePluginEvent = 15,
    kRenderCommandCount = 16
};

/// A render target named in a command, resolved at execution: type 1 the active
/// texture, 2 the camera's target, 3 to 14 a temporary of the camera's render
/// loop, anything else the buffer's temporary nameID, or else texture instanceID.
struct RenderTextureParam
{
    int32_t type;
    int32_t nameID;
    int32_t instanceID;

    RenderTextureParam() : type(15), nameID(-1), instanceID(0) {}
    RenderTextureParam(int32_t t, int32_t name, int32_t id) : type(t), nameID(name), instanceID(id) {}
};

class RenderingCommandBuffer : public ThreadSharedObject
{
public:
    struct TempRT
    {
        Lumora::FastPropertyName name;
        RenderTexture* rt;
    };

    RenderingCommandBuffer();
    /// Copies the stream and the name; the copy starts with no temporary textures,
    /// so a pooled texture is never returned twice.
    RenderingCommandBuffer(const RenderingCommandBuffer& other);

    void AddDrawRenderer(Renderer* renderer, Orvel::Material* material, int subMeshIndex, int shaderPass);
    void AddDrawMesh(const Matrix4x4f& matrix, Mesh* mesh, Orvel::Material* material, int subMeshIndex,
                     int shaderPass, ShaderPropertySheet* properties);
    void AddDrawProcedural(const Matrix4x4f& matrix, Orvel::Material* material, int shaderPass,
                           GfxPrimitiveType topology, int vertexCount, int instanceCount,
                           ShaderPropertySheet* properties);
    void AddDrawProceduralIndirect(const Matrix4x4f& matrix, Orvel::Material* material, int shaderPass,
                                   GfxPrimitiveType topology, ComputeBufferID buffer, int argsOffset,
                                   ShaderPropertySheet* properties);
    void AddSetRenderTarget(const RenderTextureParam& target, int mipLevel, CubemapFace face);
    void AddSetRenderTarget(int count, const RenderTextureParam* colors, const RenderTextureParam& depth,
                            int mipLevel, CubemapFace face);
    void AddBlitRenderTarget(const RenderTextureParam& source, const RenderTextureParam& dest,
                             Orvel::Material* material, int pass);
    void AddClearRenderTarget(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil);
    void AddGetTempRT(const Lumora::FastPropertyName& name, int width, int height, RenderTextureFormat format,
                      DepthBufferFormat depthFormat, int filterMode, int readWrite, int antiAliasing);
    void AddReleaseTempRT(const Lumora::FastPropertyName& name);
    void AddSetGlobalFloat(const Lumora::FastPropertyName& name, float value);
    void AddSetGlobalVector(const Lumora::FastPropertyName& name, const Vector4f& value);
    void AddSetGlobalMatrix(const Lumora::FastPropertyName& name, const Matrix4x4f& value);
    void AddSetGlobalTexture(const Lumora::FastPropertyName& name, const RenderTextureParam& texture);
    void AddSetShadowSamplingMode(const RenderTextureParam& shadowMap, ShadowSamplingMode mode);
    void AddIssuePluginEvent(void (*callback)(int), int eventID);

    /// Empties the stream (capacity and temporary textures stay).
    void ClearCommands() { m_Buffer.m_Used = 0; }
    /// Returns every temporary texture to the pool and empties the list.
    void ReleaseTempRTs();
    int FindTempRTIndex(const Lumora::FastPropertyName& name) const;
    RenderTexture* FindTempRT(const Lumora::FastPropertyName& name) const;
    /// Resolves a render target parameter (see the source); false skips the command.
    bool GetAndCheckRT(int type, const Lumora::FastPropertyName& nameID, const char* commandName,
                       RenderTexture** inOut);
    /// Replays the stream against the device and the pass context.
    void ExecuteCommandBuffer(ShaderPassContext& context);

    const uint8_t* GetStreamData() const { return m_Buffer.m_Buffer; }
    uint32_t GetSizeInBytes() const { return (uint32_t)m_Buffer.m_Used; }
    const OrvelStr& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    const dynamic_array<TempRT>& GetTempRTs() const { return m_TempRTs; }

protected:
    ~RenderingCommandBuffer() override;

private:
    /// Appends an opcode and its payload (4-aligned, or 8 for the plug-in event); returns the payload.
    uint8_t* AppendCommand(RenderCommandType type, size_t payloadSize);
    /// Appends a property sheet's bytes padded to 4; returns the size stored in the command.
    void AppendSheet(const ShaderPropertySheet* sheet, size_t sizeFieldOffset);

    GrowableBuffer m_Buffer;
    dynamic_array<TempRT> m_TempRTs;
    OrvelStr m_Name;
};

/// The command buffers attached to the events of a camera or a light.
class RenderEventsContext
{
public:
    explicit RenderEventsContext(int eventCount);
    /// Copies every buffer of every list into a new buffer: the copy shares none.
    RenderEventsContext(const RenderEventsContext& other);
    RenderEventsContext& operator=(const RenderEventsContext&) = delete;
    /// Frees the lists without releasing the buffers' references.
    ~RenderEventsContext();

    int GetEventCount() const { return m_EventCount; }
    /// Appends buffer to the event's list with one reference; a null buffer is refused with an error.
    void AddCommandBuffer(int event, RenderingCommandBuffer* buffer);
    /// Removes every occurrence, releasing one reference each.
    void RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer);
    void RemoveCommandBuffers(int event);
    void RemoveAllCommandBuffers();
    const dynamic_array<RenderingCommandBuffer*>& GetCommandBuffers(int event) const;
    int GetCommandBufferCount() const;
    /// Runs the event's buffers in list order. The profiling name and instance ID are not used.
    void ExecuteCommandBuffers(int event, ShaderPassContext& context, const char* profilingName,
                               int instanceID) const;
    void ReleaseTempRTs() const;

private:
    /// False (with an error) for an event outside 0 to count - 1.
    bool CheckEvent(int event) const;

    dynamic_array<RenderingCommandBuffer*>* m_Events;
    int m_EventCount;
};

/// What a replay needs of the rendering area, installed before main by
/// Runtime/Rendering/RenderManager.cpp (all but the trace, which only tests
/// install). Without them a built-in target other than the active texture is
/// not found, a blit draws nothing and no trace is kept.
struct RenderingCommandBufferHooks
{
    /// The current camera's render texture of built-in target type 1 to 14 (null: none).
    RenderTexture* (*cameraBuiltinRenderTexture)(int type);
    /// Blits source into destination, through pass of material when there is one.
    void (*blit)(Texture* source, RenderTexture* destination, Orvel::Material* material, int pass);
    /// Notes an event before its buffers run (the render trace that sequence tests read; null in the player).
    void (*eventExecuting)(int event);
};
extern RenderingCommandBufferHooks gRenderingCommandBufferHooks;
