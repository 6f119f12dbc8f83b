// The OpenGL windows of the displays other than the main one: a borderless
// window over the display with a context of its own, drawn into by the
// OpenGL device and presented beside the main frame.

#include <memory>
#include <vector>

#include "Platform/AppKit/NSWindow.h"
#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/DisplayManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/osx/Application/PlayerWindow.h"
#include "Runtime/osx/ShellGL/ShellGL.h"

namespace
{
NSWindow* WindowOf(const GfxDisplayGL& display)
{
    return static_cast<NSWindow*>(display.window);
}

// Makes the main graphics context current again (the master one when there is no main yet).
void ActivateMainContext()
{
    GraphicsContextHandle main = GetMainGraphicsContext();
    if (main == nullptr)
        main = GetMasterGraphicsContext();
    // With neither a main nor a master context, nothing is activated and the current context stays
    // as it was.
    if (main != nullptr && main->context != nullptr)
        ActivateGraphicsContextGL(main, kGLContextKeepState | kGLContextKeepBindings);
}

// The view belongs to the window and goes with it, so both pointers are cleared together. A slot
// that was never activated may pass through here, since deleting a null window does nothing. The
// context is left to the caller.
void ReleaseWindow(GfxDisplayGL& display)
{
    delete WindowOf(display); // closes it
    display.window = nullptr;
    display.view = nullptr;
}
} // namespace

bool GfxDisplayGL_Init(std::vector<GfxDisplayGL>& displays)
{
    // Windows are closed first because the assignment below overwrites the pointers to them.
    // Afterwards slot i stands for display i, and a null window marks it as not yet activated.
    for (GfxDisplayGL& display : displays)
        ReleaseWindow(display);
    displays.assign((size_t)OrvelDisplayManager_DisplayCount(), GfxDisplayGL());
    return true;
}

bool GfxDisplayGL_Activate(std::vector<GfxDisplayGL>& displays, int index)
{
    const OrvelDisplayDevice* device = OrvelDisplayManager_GetDisplayDeviceAt(index);
    // The cast also turns a negative index into a huge one, so it fails the size test. A slot that
    // already has a window is refused, which keeps a second activation from replacing a live
    // window.
    if (device == nullptr || (size_t)index >= displays.size() || device->main != 0 || device->available == 0 ||
        displays[index].window != nullptr)
        return false;
    GfxDisplayGL& display = displays[index];
    // The selected display is switched to this one while its context and window are made. Both
    // later exits put the old selection back, and a new exit in between must do the same.
    const uint32_t selected = gSelectedDisplay;
    display.width = (uint32_t)device->width;
    display.height = (uint32_t)device->height;
    display.index = (uint32_t)index;
    display.displayID = device->displayID;
    SetDisplayID(display.displayID);

    int antiAliasing = 0;
    delete display.context;
    display.context = new GraphicsContextGL(MakeNewContextGL(GetRequestedDeviceLevel(), device->width, device->height, 0, true,
                                                             false, false, (DepthBufferFormat)2, &antiAliasing, false));

    const NSRect rect = {{0, 0}, {(double)device->width, (double)device->height}};
    NSWindow* window = new NSWindow(rect, NSWindowStyleMaskBorderless, NSBackingStoreBuffered, true);
    // One level above the main menu, so that the menu bar does not cover the window.
    window->setLevel(NSMainMenuWindowLevel + 1);
    window->setAcceptsMouseMovedEvents(true);
    window->setBlackBackground();
    // The window takes ownership of the view; the pointer fetched next, and later kept in the
    // slot, is only borrowed.
    window->setContentView(std::unique_ptr<NSView>(new PlayerWindowViewProxy(rect)));
    NSView* view = window->contentView();
    window->makeFirstResponder(view);
    // The rectangle above starts at 0, 0 and gives only the size. This call moves the window to
    // the display's place on the desktop.
    window->setFrameOrigin({(double)device->originX, (double)device->originY});
    window->setOptimizedDrawing(true);
    window->setTitle("Orvel Secondary Display");
    window->makeKeyAndOrderFront();
    display.window = window;
    display.view = view;

    CGLContextObj context = display.context->context;
    view->setContext(context);
    // The context draws into the window; the window keeps its size (borderless,
    // never resized), so the drawable's size stays the display's rendering size.
    if (context != nullptr && window->windowNumber() != 0)
    {
        // A failure here is only logged; whether activation succeeds is decided by the context
        // test below.
        const CGLError error = CGLSetWindowDrawable(context, window->windowNumber());
        if (error != kCGLNoError)
            printf_console("%s\n", CGLErrorString(error));
    }
    if (context == nullptr || !ActivateGraphicsContextGL(display.context, kGLContextKeepState | kGLContextKeepBindings))
    {
        SetDisplayID(selected);
        return false;
    }
    SetDisplayID(selected);
    // Activating the display's context above made it current, so the main one must be brought back
    // before the main frame draws again.
    ActivateMainContext();
    return true;
}

// On success the display's context stays current, so what the device draws next goes to this
// display until another context is activated. The result tells the caller whether that switch
// worked.
bool GfxDisplayGL_Setup(std::vector<GfxDisplayGL>& displays, GfxDevice& device, int index)
{
    if (index < 0 || (size_t)index >= displays.size() || displays[index].window == nullptr)
        return false;
    GfxDisplayGL& display = displays[index];
    const bool current = display.context != nullptr && display.context->context != nullptr &&
                         ActivateGraphicsContextGL(display.context, kGLContextKeepState | kGLContextKeepBindings);
    device.SetViewport(RectT<int>(0, 0, (int)display.width, (int)display.height));
    return current;
}

void GfxDisplayGL_Present(std::vector<GfxDisplayGL>& displays)
{
    for (GfxDisplayGL& display : displays)
    {
        if (display.window == nullptr || display.context == nullptr || display.context->context == nullptr)
            continue;
        // The flush is asked for explicitly on the next line, once for each display that has both
        // a window and a context. The main context returns after each one, so the loop ends with
        // it current.
        ActivateGraphicsContextGL(display.context, kGLContextKeepState | kGLContextKeepBindings | kGLContextNoFlush);
        CGLFlushDrawable(display.context->context);
        ActivateMainContext();
    }
}

bool GfxDisplayGL_Capture(std::vector<GfxDisplayGL>&)
{
    return false;
}

void GfxDisplayGL_Exit(std::vector<GfxDisplayGL>& displays)
{
    for (GfxDisplayGL& display : displays)
    {
        if (display.view != nullptr && display.context != nullptr)
        {
            if (display.context->context != nullptr)
            {
                // The context is detached from the thread before its release, so that the thread
                // is not left with a current context that is going away.
                if (CGLGetCurrentContext() == display.context->context)
                    CGLSetCurrentContext(nullptr);
                const CGLError error = CGLReleaseContext(display.context->context);
                if (error != kCGLNoError)
                    printf_console("GfxChannelOSX CGLDestroyContext failed: %s!\n", CGLErrorString(error));
            }
            delete display.context;
            display.context = nullptr;
        }
        // The slot stays in the list with null pointers. Present then skips it, and a second exit
        // finds nothing to release.
        ReleaseWindow(display);
    }
}

void InstallGfxDisplayGL()
{
    // The hooks are filled by position, so their order must match the order of the fields in the
    // hook structure.
    gGfxDisplayGLHooks = {&GfxDisplayGL_Init, &GfxDisplayGL_Activate, &GfxDisplayGL_Setup, &GfxDisplayGL_Present, &GfxDisplayGL_Exit};
}
