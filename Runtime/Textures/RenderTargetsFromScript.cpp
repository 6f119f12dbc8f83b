/*
 * Carries a script's request to bind render buffers down to RenderTexture::SetActive. The check
 * functions judge whether a set of colour and depth buffers can be bound together, and they alone
 * report bad input; the binding functions clamp or fall back to the screen instead. The shorter
 * SetRenderTargetFromScript collects the actions pending on the surfaces and hands them to the
 * longer one, which builds the device setup.
 */
#include "Runtime/Textures/RenderTargetsFromScript.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Sizes the fixed arrays below, so a count from a script must be clamped to it before it drives a
// loop.
const unsigned kMaxColorBuffers = 8;
}

const char* FindRenderBuffersFromScriptError(unsigned count, const ScriptingRenderBuffer* colors,
                                            const ScriptingRenderBuffer& depth)
{
    // Entries past the eighth are neither checked here nor bound later.
    const unsigned n = std::min(count, kMaxColorBuffers);
    if (count == 0)
        return "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array.";
    if (depth.m_BufferPtr == nullptr)
        return "Graphics.SetRenderTarget called with bad depth RenderBuffer.";
    const bool depthScreen = depth.m_BufferPtr->backBuffer;
    // The null tests only keep this line from crashing; the loop reports a null array or a null
    // first buffer at i = 0.
    const bool firstScreen = colors != nullptr && colors[0].m_BufferPtr != nullptr && colors[0].m_BufferPtr->backBuffer;
    for (unsigned i = 0; i < n; ++i)
    {
        if (colors == nullptr || colors[i].m_BufferPtr == nullptr)
            return "Graphics.SetRenderTarget called with bad color RenderBuffer.";
        const bool screen = colors[i].m_BufferPtr->backBuffer;
        if (screen != firstScreen)
            return "Graphics.SetRenderTarget called with the color RenderBuffer array having both from-RT and "
                   "from-Screen RenderBuffers.";
        // Runs for each buffer right after the mix test, so with a screen depth buffer and colours
        // {texture, screen} the depth mismatch is reported at i = 0. With a texture depth buffer
        // the same array gets as far as i = 1 and reports the mix.
        if (screen != depthScreen)
            return screen ? "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth "
                            "RenderBuffer from RenderTexture"
                          : "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color "
                            "RenderBuffer from RenderTexture";
    }
    return nullptr;
}

void CheckRenderBuffersFromScript(unsigned count, const ScriptingRenderBuffer* colors,
                                  const ScriptingRenderBuffer& depth)
{
    if (const char* error = FindRenderBuffersFromScriptError(count, colors, depth))
        Scripting::RaiseArgumentException("%s", error);
}

void SetRenderTargetFromScript(int count, const ScriptingRenderBuffer* colors, const ScriptingRenderBuffer& depth,
                               int mipLevel, CubemapFace face)
{
    const int n = std::min(std::max(count, 0), (int)kMaxColorBuffers);
    int loads[kMaxColorBuffers] = {};
    int stores[kMaxColorBuffers] = {};
    for (int i = 0; i < n; ++i)
    {
        if (RenderSurfaceBase* surface = colors[i].m_BufferPtr)
        {
            loads[i] = surface->loadAction;
            stores[i] = surface->storeAction;
            // Pending actions count for one bind, so they are cleared once read. A surface listed
            // twice gives them to its first slot and 0 to the second.
            surface->loadAction = surface->storeAction = 0;
        }
    }
    int depthLoad = 0, depthStore = 0;
    if (RenderSurfaceBase* surface = depth.m_BufferPtr)
    {
        depthLoad = surface->loadAction;
        depthStore = surface->storeAction;
        surface->loadAction = surface->storeAction = 0;
    }
    SetRenderTargetFromScript(count, colors, depth, mipLevel, face, loads, stores, depthLoad, depthStore);
}

void SetRenderTargetFromScript(int count, const ScriptingRenderBuffer* colors, const ScriptingRenderBuffer& depth,
                               int mipLevel, CubemapFace face, const int* colorLoadActions,
                               const int* colorStoreActions, int depthLoadAction, int depthStoreAction)
{
    // Without render-to-texture support the count drops to 0, which leads to the screen branch
    // below.
    int n = GetGraphicsCaps().hasRenderToTexture ? count : 0;
    n = std::min(std::max(n, 0), (int)kMaxColorBuffers);
    RenderTexture* textures[kMaxColorBuffers] = {};
    for (int i = 0; i < n; ++i)
    {
        PPtr<Object> texture;
        texture.SetInstanceID(colors[i].m_RenderTextureInstanceID);
        // An object of another type becomes null here, just as an ID that finds no object does.
        textures[i] = dynamic_cast<RenderTexture*>((Object*)texture);
    }
    const RenderSurfaceBase* firstSurface = n > 0 ? colors[0].m_BufferPtr : nullptr;
    // The first colour buffer alone decides between screen and textures.
    if (n == 0 || textures[0] == nullptr || firstSurface == nullptr || firstSurface->backBuffer)
    {
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        return;
    }
    GfxRenderTargetSetup setup = {};
    setup.colorCount = n;
    for (int i = 0; i < n; ++i)
    {
        setup.color[i] = RenderSurfaceHandle(colors[i].m_BufferPtr);
        setup.colorLoadAction[i] = (uint8_t)(colorLoadActions[i] & 0xFF);
        setup.colorStoreAction[i] = (uint8_t)(colorStoreActions[i] & 0xFF);
    }
    setup.depth = RenderSurfaceHandle(depth.m_BufferPtr);
    setup.depthLoadAction = (uint8_t)(depthLoadAction & 0xFF);
    setup.depthStoreAction = (uint8_t)(depthStoreAction & 0xFF);
    setup.mipLevel = mipLevel;
    setup.cubemapFace = (int32_t)face;
    setup.flags = 0;
    // Goes straight to the setup overload, which leaves the surfaces' pending actions untouched.
    RenderTexture::SetActive(setup, textures, 0);
}
