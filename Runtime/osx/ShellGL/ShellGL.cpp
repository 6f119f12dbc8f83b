/*
 * Creates OpenGL contexts over CGL: the requested bits and samples become an attribute list, CGL
 * picks a pixel format from it, and the context is created from that format. The master context is
 * created on its own, and later contexts share with it when it exists. Failures are logged and
 * come back as a null context or false. A static initialiser at the end puts the master's creation
 * and release and the pre-blit call into gShellGLHooks, so the graphics device can call them
 * without naming them.
 */
#include "Runtime/osx/ShellGL/ShellGL.h"

#include <algorithm>

#include "Platform/CGL/CGL.h"
#include "Platform/Quartz/CGDisplay.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/FSAALevel.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/QualitySettings.h"

uint32_t gSelectedDisplay = 0;

namespace
{
// Null until a handler is registered, and then PreBlit does nothing. There is one slot, so a new
// handler replaces the old one.
void (*s_PreBlitHandler)() = nullptr;

// Answers 0, no anti-aliasing, while there are no quality settings, so a context can be made
// without them.
int CurrentQualityAntiAliasing()
{
    QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent().antiAliasing : 0;
}

void SetSwapInterval(CGLContextObj context, int interval)
{
    CGLSetParameter(context, kCGLCPSwapInterval, &interval);
}
} // namespace

// Collects what the device can do and passes it to the overload that takes an FSAADeviceInfo,
// which makes the choice. A VR device counts here just when it is present, active and asks for a
// back buffer without multisampling.
int ChooseSuitableFSAALevel(int width, int height, int colorBytesPerPixel, int resolveBytesPerPixel,
                            int depthBytesPerPixel, int requestedSamples)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    FSAADeviceInfo device;
    device.hasMultiSample = caps.hasMultiSample;
    const IVRDevice* vr = GetIVRDevice();
    device.vrDisablesBackBufferMSAA = vr != nullptr && vr->GetActive() && vr->GetDisableBackBufferMSAA();
    device.videoMemoryMB = caps.videoMemoryMB;
    return ChooseSuitableFSAALevel(device, width, height, colorBytesPerPixel, resolveBytesPerPixel, depthBytesPerPixel,
                                   requestedSamples);
}

// Prints the chosen count beside the level's own request, so a reduction is visible, such as 2
// samples where the level asks for 8. Prints nothing without quality settings.
void ReportQualityFSAALevel(const char* buffer, int width, int height, int samples)
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    if (settings == nullptr)
        return;
    const QualitySettings::QualitySetting& level = settings->GetCurrent();
    printf_console("Anti-aliasing: %d samples for %s of %d x %d at the quality level \"%s\", which asks for %d\n",
                   samples, buffer, width, height, level.name.c_str(), level.antiAliasing);
}

// Affects full-screen pixel formats generated from now on; contexts that already exist keep
// theirs.
void SetDisplayID(uint32_t displayID)
{
    gSelectedDisplay = displayID;
}

void SetGraphicsBatchMode(bool)
{
}

// The list mixes lone flags with keys that are followed by their value, so a value must be pushed
// straight after its key. Depth, stencil and samples of 0 are left out entirely instead of being
// requested as 0.
void GeneratePixelAttributes(int colorBits, int depthBits, int stencilBits, std::vector<CGLPixelFormatAttribute>& attributes,
                             GfxDeviceLevelGL level, bool doubleBuffer, bool fullscreen, int samples, bool pbuffer)
{
    ScopedGLOwnership ownership;
    // Callers may pass a used vector; old entries would otherwise come before the new request.
    attributes.clear();
    attributes.push_back(kCGLPFAOpenGLProfile);
    // Every level other than legacy gets the same core profile here. The exact level is attached
    // to the chosen format afterwards, through CGLSetPixelFormatLevel.
    attributes.push_back(level == kGfxLevelLegacy ? kCGLOGLPVersion_Legacy : kCGLOGLPVersion_3_2_Core);
    if (fullscreen)
    {
        attributes.push_back(kCGLPFADisplayMask);
        attributes.push_back((CGLPixelFormatAttribute)CGDisplayIDToOpenGLDisplayMask(gSelectedDisplay != 0 ? gSelectedDisplay : CGMainDisplayID()));
        attributes.push_back(kCGLPFAFullScreen);
    }
    attributes.push_back(kCGLPFAColorSize);
    attributes.push_back(colorBits);
    if (depthBits != 0)
    {
        attributes.push_back(kCGLPFADepthSize);
        attributes.push_back(depthBits);
    }
    if (stencilBits != 0)
    {
        attributes.push_back(kCGLPFAStencilSize);
        attributes.push_back(stencilBits);
    }
    if (doubleBuffer)
        attributes.push_back(kCGLPFADoubleBuffer);
    // The reference device asks for the generic software renderer by its ID. Otherwise no-recovery
    // keeps CGL from falling back to software, so the two are alternatives.
    if (g_ForceGLRefDevice)
    {
        attributes.push_back(kCGLPFARendererID);
        attributes.push_back(kCGLRendererGenericFloatID);
    }
    else
        attributes.push_back(kCGLPFANoRecovery);
    if (pbuffer)
        attributes.push_back(kCGLPFAPBuffer);
    if (samples != 0)
    {
        attributes.push_back(kCGLPFASampleBuffers);
        attributes.push_back(1);
        attributes.push_back(kCGLPFASamples);
        attributes.push_back(samples);
    }
    // CGL reads the list up to this zero; without it the read would run past the end of the
    // vector.
    attributes.push_back(0);
}

// Works out bits and samples, picks a pixel format, creates the context and sets its swap interval
// to 0, leaving the previously current context current. An early return hands back a result whose
// context has not been set.
GraphicsContextGL MakeNewContextGL(GfxDeviceLevelGL level, int width, int height, int fullscreen, bool doubleBuffer, bool pbuffer,
                                   bool lowColor, DepthBufferFormat depth, int* antiAliasing, bool)
{
    ScopedGLOwnership ownership;
    GraphicsContextGL result;
    int colorBits = 32, depthBits = 0, stencilBits = 0, depthBytes = 0;
    // Low colour overrides `depth` and fixes a 16-bit depth buffer. Otherwise 1 means 16 bits and
    // 2 means 24 plus 8 stencil bits, which is 4 bytes per pixel for the memory estimate; other
    // values leave depth and stencil out.
    if (lowColor)
    {
        colorBits = 16;
        depthBits = 16;
        depthBytes = 2;
    }
    else if (depth == (DepthBufferFormat)1)
    {
        depthBits = 16;
        depthBytes = 2;
    }
    else if (depth == (DepthBufferFormat)2)
    {
        depthBits = 24;
        stencilBits = 8;
        depthBytes = 4;
    }

    // A null pointer means no anti-aliasing. With -1 and a quality level asking for 4, the request
    // becomes 4, and the count that is finally chosen replaces the -1 in the caller's variable.
    int request = antiAliasing != nullptr ? *antiAliasing : 0;
    const bool qualityRequest = request < 0;
    if (qualityRequest)
        request = CurrentQualityAntiAliasing();
    const int samples = ChooseSuitableFSAALevel(width, height, lowColor ? 2 : 4, 4, depthBytes, request);
    // Written before the format is chosen, so the caller's value changes even if creating the
    // context then fails.
    if (antiAliasing != nullptr)
        *antiAliasing = samples;
    if (qualityRequest)
        ReportQualityFSAALevel("the window's back buffer", width, height, samples);

    std::vector<CGLPixelFormatAttribute> attributes;
    GeneratePixelAttributes(colorBits, depthBits, stencilBits, attributes, level, doubleBuffer, fullscreen != 0, samples, pbuffer);
    CGLPixelFormatObj format = nullptr;
    int count = 0;
    CGLError error = CGLChoosePixelFormat(attributes.data(), &format, &count);
    // CGL can report success and still find no matching format, so the pointer is checked as well.
    // The log then shows a bad-config error in place of "no error".
    if (error != kCGLNoError || format == nullptr)
    {
        ErrorString("Unable to create OpenGL context format.");
        printf_console("%s\n", CGLErrorString(error != kCGLNoError ? error : (CGLError)0x3005 /* EGL_BAD_CONFIG */));
        return result;
    }
    CGLSetPixelFormatLevel(format, level);

    // Without a master the new context is created unshared rather than refused.
    GraphicsContextHandle master = GetMasterGraphicsContext();
    CGLContextObj context = nullptr;
    error = CGLCreateContext(format, master != nullptr ? master->context : nullptr, &context);
    // Released before the result is checked, so that success and failure both free the format.
    CGLDestroyPixelFormat(format);
    if (error != kCGLNoError || context == nullptr)
    {
        ErrorString("Unable to create OpenGL context.");
        printf_console("%s\n", CGLErrorString(error));
        return result;
    }
    result.context = context;

    // The current context is remembered because setting the interval makes the new one current. If
    // there was none, null is activated afterwards so that none is current again.
    GraphicsContextGL previous = GetCurrentGraphicsContext();
    ActivateGraphicsContextGL(&result, kGLContextKeepState | kGLContextKeepBindings);
    SetSwapInterval(context, 0);
    ActivateGraphicsContextGL(previous.context != nullptr ? &previous : nullptr, kGLContextKeepState | kGLContextKeepBindings);
    return result;
}

// The caller owns the returned record. On failure it is deleted here, so a non-null handle has a
// CGL context.
GraphicsContextHandle MakeNewContext(GfxDeviceLevelGL level, int width, int height, int fullscreen, bool doubleBuffer, bool pbuffer,
                                     DepthBufferFormat depth, int* antiAliasing, bool unused)
{
    GraphicsContextHandle handle = new GraphicsContextGL();
    *handle = MakeNewContextGL(level, width, height, fullscreen, doubleBuffer, pbuffer, false, depth, antiAliasing, unused);
    if (handle->context == nullptr)
    {
        delete handle;
        return nullptr;
    }
    return handle;
}

void SetSyncToVBL(GraphicsContextHandle context, int vSyncCount)
{
    ScopedGLOwnership ownership;
    if (context == nullptr || context->context == nullptr)
        return;
    // Only the upper end is limited: 4 with a maximum of 2 becomes 2, while 0 and negative values
    // pass through unchanged.
    SetSwapInterval(context->context, std::min(vSyncCount, (int)GetGraphicsCaps().maxVSyncCount));
}

// Ignores a null handle or a record without a context, so it can be called after a failed
// creation. The unnamed parameters have no effect.
void SetupDefaultContextState(GraphicsContextHandle context, bool, int)
{
    if (context == nullptr || context->context == nullptr)
        return;
    GraphicsContextGL previous = GetCurrentGraphicsContext();
    ActivateGraphicsContextGL(context, kGLContextKeepState | kGLContextKeepBindings);
    SetSwapInterval(context->context, 0);
    ActivateGraphicsContextGL(previous.context != nullptr ? &previous : nullptr, kGLContextKeepState | kGLContextKeepBindings);
}

bool MakeMasterGLContext(GfxDeviceLevelGL level)
{
    std::vector<CGLPixelFormatAttribute> attributes;
    // The master is windowed and double buffered, with 24 depth bits and neither stencil nor
    // multisampling, whatever the contexts that share with it ask for.
    GeneratePixelAttributes(8, 24, 0, attributes, level, true, false, 0, false);
    CGLPixelFormatObj format = nullptr;
    int count = 0;
    CGLError error = CGLChoosePixelFormat(attributes.data(), &format, &count);
    if (error != kCGLNoError || format == nullptr)
    {
        ErrorString("Unable to create OpenGL context format.");
        printf_console("%s\n", CGLErrorString(error));
        return false;
    }
    CGLSetPixelFormatLevel(format, level);
    CGLContextObj context = nullptr;
    // Nothing to share with yet: this is the context the others share with.
    error = CGLCreateContext(format, nullptr, &context);
    if (error != kCGLNoError || context == nullptr)
    {
        ErrorString("Unable to create OpenGL context.");
        printf_console("%s\n", CGLErrorString(error));
        CGLDestroyPixelFormat(format);
        return false;
    }
    error = CGLDestroyPixelFormat(format);
    // The context already exists at this point, so a failure to free the format is logged and the
    // function still succeeds.
    if (error != kCGLNoError)
    {
        ErrorString("Failed to destroy pixel format.");
        printf_console("%s\n", CGLErrorString(error));
    }
    // The record is made once nothing can fail any more, so the error paths above have no record
    // to free.
    GraphicsContextGL* record = new GraphicsContextGL();
    record->context = context;
    AssignMasterGraphicsContextGL(record);
    SetMasterContextLevel(level);
    return true;
}

// Releases the CGL context but not the record, which stays with the caller. The pointer is cleared
// even when the release fails, so a second call returns at once.
void CleanupMasterContextOSX(GraphicsContextGL* master)
{
    if (master == nullptr || master->context == nullptr)
        return;
    // Pending commands are flushed just when the master is current; another thread's or context's
    // work is left alone.
    if (CGLGetCurrentContext() == master->context)
        CGLFlushDrawable(master->context);
    CGLError error = CGLReleaseContext(master->context);
    if (error != kCGLNoError)
        printf_console("CGLDestroyContext failed: %s!\n", CGLErrorString(error));
    master->context = nullptr;
}

void PreBlit()
{
    if (s_PreBlitHandler != nullptr)
        s_PreBlitHandler();
}

void SetPreBlitHandler(void (*handler)())
{
    s_PreBlitHandler = handler;
}

namespace
{
// The graphics device makes its master context and presents through the shell
// whenever the shell's contexts are linked in.
const bool s_ShellGLHooksInstalled = (gShellGLHooks = {&MakeMasterGLContext, &CleanupMasterContextOSX, &PreBlit}, true);
} // namespace
