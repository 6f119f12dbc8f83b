#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/RenderSurface.h"

/// A render buffer as scripts hold it: the render texture it belongs to (0 for
/// the screen) and its device surface (null when invalid).
struct ScriptingRenderBuffer
{
    int m_RenderTextureInstanceID;
    RenderSurfaceBase* m_BufferPtr;
};
static_assert(sizeof(ScriptingRenderBuffer) == 16, "a script render buffer is 16 bytes");

/// Why the buffers cannot be bound together, or null when they can.
const char* FindRenderBuffersFromScriptError(unsigned count, const ScriptingRenderBuffer* colors,
                                            const ScriptingRenderBuffer& depth);
/// Raises that reason as a managed argument exception.
void CheckRenderBuffersFromScript(unsigned count, const ScriptingRenderBuffer* colors,
                                  const ScriptingRenderBuffer& depth);
/// Binds with the load and store actions the surfaces have pending.
void SetRenderTargetFromScript(int count, const ScriptingRenderBuffer* colors, const ScriptingRenderBuffer& depth,
                               int mipLevel, CubemapFace face);
/// Binds with explicit actions, one per colour buffer used; the surfaces' own pending actions stay.
void SetRenderTargetFromScript(int count, const ScriptingRenderBuffer* colors, const ScriptingRenderBuffer& depth,
                               int mipLevel, CubemapFace face, const int* colorLoadActions,
                               const int* colorStoreActions, int depthLoadAction, int depthStoreAction);
