/*
 * The fixture installs its recording device as the global one, code under test binds, creates and
 * resolves surfaces through it, and a test then reads the device's public lists and last setup.
 * Log messages take a second path, from a registered hook into the capture that is alive. Set-up
 * and tear-down replace process-wide state such as the device pointers, capabilities, player
 * settings, camera hooks, buffer manager and surface map, so the order of steps inside both
 * matters. Textures made by the fixture's helper are awake but have no surfaces until a test
 * creates or binds them.
 */
#pragma once

// A device that keeps the bound render targets, the viewport and the surface
// calls of render textures, a log capture that keeps instance IDs, and a
// fixture with capabilities that accept every render texture.

#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

namespace texturetests
{
struct LoggedMessage
{
    std::string text;
    int mode;
    int instanceID;
};

/// Every logged message with its mode and instance ID while alive.
class MessageCapture
{
public:
    // The hook finds its capture through one static pointer, so captures must not overlap: a
    // second one would take over the messages, and its end would leave the first deaf.
    MessageCapture()
    {
        s_Current = this;
        RegisterLogToConsole(&MessageCapture::Hook);
    }
    ~MessageCapture()
    {
        UnregisterLogToConsole(&MessageCapture::Hook);
        s_Current = nullptr;
    }
    std::vector<LoggedMessage> messages;
    void Clear() { messages.clear(); }
    std::string Texts() const
    {
        std::string all;
        for (const LoggedMessage& m : messages)
            all += m.text + "\n";
        return all;
    }

private:
    // Static because it is registered as a plain function, without an object to go with it.
    static void Hook(const std::string& text, int, const char*, int, int mode, int instanceID, int, CppLogCallback)
    {
        // The text is cut at its first line break, so tests compare just the message line. Without
        // a break, find gives npos and substr keeps the whole text.
        if (s_Current != nullptr)
            s_Current->messages.push_back({text.substr(0, text.find('\n')), mode, instanceID});
    }
    static inline MessageCapture* s_Current = nullptr;
};

struct CreatedSurface
{
    // Serves as the key for Created(); it is compared as an address and not dereferenced there.
    RenderSurfaceBase* surface;
    bool color;
    TextureID texture;
    int width, height, samples;
    // Holds a RenderTextureFormat when color is true and a DepthBufferFormat otherwise, so read it
    // together with that member.
    int format;
    unsigned flags;
};

class RenderTargetDevice : public TextureRecordingDevice
{
public:
    std::vector<GfxRenderTargetSetup> setups;
    GfxRenderTargetSetup active = {};
    // Starts at -1 in all four fields, which no bind to a real target would set, so an untouched
    // viewport can be told from a set one.
    RectT<int> viewport = RectT<int>(-1, -1, -1, -1);
    // Source first, destination second, in call order.
    std::vector<std::pair<RenderSurfaceBase*, RenderSurfaceBase*> > resolves;
    std::vector<RenderSurfaceBase*> discarded;
    std::vector<RenderSurfaceBase*> ignoredUnresolves;
    std::vector<CreatedSurface> created;
    struct Grab
    {
        RenderSurfaceBase* color;
        int x, y, width, height;
    };
    std::vector<Grab> grabs;
    std::vector<std::pair<RenderSurfaceBase*, std::string> > names;
    std::vector<RenderSurfaceBase*> flagged;

    RenderTargetDevice() { MakeBackBuffers(); }

    void SetRenderTargets(const GfxRenderTargetSetup& setup) override
    {
        Record("SetRenderTargets");
        // The list keeps the history while active keeps the latest setup, which the getters below
        // answer from.
        setups.push_back(setup);
        active = setup;
    }
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override
    {
        // An index past the bound colour targets gives a default handle, so callers can probe
        // slots without reading stale entries of the array.
        return index < active.colorCount ? active.color[index] : RenderSurfaceHandle();
    }
    RenderSurfaceHandle GetActiveRenderDepthSurface() override { return active.depth; }
    int GetActiveRenderTargetCount() override { return active.colorCount; }
    void SetViewport(const RectT<int>& rect) override { viewport = rect; }
    RectT<int> GetViewport() const override { return viewport; }
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override
    {
        resolves.emplace_back(source.object, destination.object);
    }
    void DiscardContents(RenderSurfaceHandle& surface) override { discarded.push_back(surface.object); }
    void IgnoreNextUnresolveOnRS(RenderSurfaceHandle surface) override { ignoredUnresolves.push_back(surface.object); }
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                               int height) override
    {
        grabs.push_back({color.object, x, y, width, height});
    }
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 TextureDimension dimension, RenderTextureFormat format,
                                                 unsigned createFlags) override
    {
        // The base call comes first because it yields the surface object under which the entry is
        // filed.
        RenderSurfaceHandle handle = RecordingGfxDevice::CreateRenderColorSurface(texture, width, height, samples, depth,
                                                                                  dimension, format, createFlags);
        created.push_back({handle.object, true, texture, width, height, samples, (int)format, createFlags});
        return handle;
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                 TextureDimension dimension, DepthBufferFormat depthFormat,
                                                 unsigned createFlags) override
    {
        RenderSurfaceHandle handle = RecordingGfxDevice::CreateRenderDepthSurface(texture, width, height, samples,
                                                                                  dimension, depthFormat, createFlags);
        created.push_back({handle.object, false, texture, width, height, samples, (int)depthFormat, createFlags});
        return handle;
    }
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override
    {
        names.emplace_back(surface, name);
    }
    void SetSurfaceFlags(RenderSurfaceHandle surface, unsigned, unsigned) override
    {
        flagged.push_back(surface.object);
    }
    // The result points into the created vector, so it lasts only until the next surface is
    // created or the list is cleared. Take it after Create() and finish with it before creating
    // another texture. Null means this device did not create the surface through the two calls
    // above.
    const CreatedSurface* Created(RenderSurfaceBase* surface) const
    {
        for (const CreatedSurface& c : created)
            if (c.surface == surface)
                return &c;
        return nullptr;
    }
};

class RenderTextureTest : public TextureObjectTest
{
protected:
    void SetUp() override
    {
        TextureObjectTest::SetUp();
        // Both device pointers go to the same object, so calls arrive in its lists whichever
        // pointer the code uses.
        SetRealGfxDevice(&rtDevice);
        SetGfxDevice(&rtDevice);
        GraphicsCaps& caps = gGraphicsCaps;
        // The capabilities are written anew for each test, so a test may switch one of these off
        // without putting it back.
        caps.hasRenderToTexture = true;
        caps.hasRenderToCubemap = true;
        caps.has3DTexture = true;
        caps.supportsRenderTo3DTexture = true;
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        caps.supportsRenderTextureMipMaps = true;
        caps.hasMultiSample = true;
        caps.hasStencil = true;
        caps.renderTargetsNeedNoFlip = false;
        for (bool& format : caps.supportsRenderTextureFormat)
            format = true;
        playerSettings.usePlayerLog = false;
        SetPlayerSettingsPtr(&playerSettings);
        SetColorSpace(kGammaColorSpace);
        RenderTextureMap::Initialize();
        m_SavedCameraHooks = GetRenderTextureCameraHooks();
        SetRenderTextureCameraHooks({});
        // A manager that already exists is removed first, so the test begins with a new one.
        RenderBufferManager::CleanupRenderBufferManager();
        RenderBufferManager::InitRenderBufferManager();
    }
    void TearDown() override
    {
        // The manager is emptied and removed while rtDevice is still alive, as it is a member of
        // this fixture.
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        SetRenderTextureCameraHooks(m_SavedCameraHooks);
        TextureObjectTest::TearDown();
        // A screen manager that existed before NewCurrentCamera belongs to someone else and is
        // left in place.
        if (m_OwnScreen)
            ReleaseScreenManager();
        m_OwnScreen = false;
        RenderTextureMap::Cleanup();
        // The settings object is a member of the fixture and dies with it, so the global pointer
        // must not outlive this call.
        SetPlayerSettingsPtr(nullptr);
    }

    /// The player's active colour space, through its settings.
    void SetColorSpace(ColorSpace space)
    {
        // The capability is switched on for gamma as well, so a later change to linear within one
        // test differs only in the settings.
        gGraphicsCaps.hasSRGBReadWrite = true;
        playerSettings.SetDesiredColorSpace(space);
    }

    /// A screen of width x height pixels and, through the camera hooks, a current
    /// camera over all of it that is not rendering (the rendering area's own
    /// hooks are checked with its cameras, in Runtime/Rendering/Tests).
    void NewCurrentCamera(int width, int height)
    {
        if (GetScreenManagerPtr() == nullptr)
        {
            InitScreenManager();
            m_OwnScreen = true;
        }
        GetHeadlessScreenManagerPtr()->SetSize(width, height);
        // The lambdas below capture nothing, so the rectangle reaches them through a static
        // member. A second call changes what the camera reports.
        s_CameraViewport = RectT<int>(0, 0, width, height);
        RenderTextureCameraHooks hooks = {};
        // False reports that no camera is rendering, which leaves the current camera's viewport as
        // the one on offer.
        hooks.renderingCameraRect = [](RectT<int>&) { return false; };
        hooks.currentCameraViewport = [](RectT<int>& rect) {
            rect = s_CameraViewport;
            return true;
        };
        SetRenderTextureCameraHooks(hooks);
    }

    /// No current camera any more (the hooks of NewCurrentCamera removed).
    void ClearCurrentCamera() { SetRenderTextureCameraHooks({}); }

    /// A new render texture, awoken as code creates one.
    RenderTexture* NewRenderTexture(int width = 256, int height = 256)
    {
        // The cast is unchecked and relies on Produce(84) giving a render texture.
        RenderTexture* texture = static_cast<RenderTexture*>(Produce(84));
        texture->SetWidth(width);
        texture->SetHeight(height);
        // The size is set before waking, since waking corrects bad sizes and enters the texture in
        // the live list. It does not create surfaces; that is left to Create() or SetActive().
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return texture;
    }

    RenderTargetDevice rtDevice;
    PlayerSettings playerSettings;

private:
    RenderTextureCameraHooks m_SavedCameraHooks = {};
    static inline RectT<int> s_CameraViewport;
    bool m_OwnScreen = false;
};
}
