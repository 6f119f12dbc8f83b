#pragma once

// The extra displays of the legacy OpenGL device: one record per display of
// the display manager, and the calls that open, select and present their
// windows. The windows belong to the application layer
// (Runtime/osx/Application/GfxDisplayGL.cpp), which fills the hook table when
// the player starts (InstallGfxDisplayGL); the device calls through it.

#include <cstdint>
#include <vector>

struct GraphicsContextGL;
class GfxDevice;

/// The OpenGL window of a display other than the main one.
struct GfxDisplayGL
{
    uint32_t index = 0, width = 0, height = 0;
    void* view = nullptr;
    void* window = nullptr;
    uint32_t displayID = 0;
    GraphicsContextGL* context = nullptr;
};

typedef std::vector<GfxDisplayGL> GfxDisplayListGL;

/// The device's calls into the application layer. An empty slot does nothing
/// and answers false: a process without the application layer (the tests of
/// the areas below it) opens no extra display. Tests may save the table,
/// replace slots and restore it.
struct GfxDisplayGLHooks
{
    /// Makes one record per display of the display manager, closing any window open.
    bool (*init)(GfxDisplayListGL& displays);
    /// Opens the window of a display other than the main one; false when the
    /// display is missing, the main one, unavailable or already open.
    bool (*activate)(GfxDisplayListGL& displays, int index);
    /// Makes an open display's context current and the device's viewport its
    /// size; false out of range or without a window.
    bool (*setup)(GfxDisplayListGL& displays, GfxDevice& device, int index);
    /// Presents every open display's frame.
    void (*present)(GfxDisplayListGL& displays);
    /// Closes every window and releases its context.
    void (*exit)(GfxDisplayListGL& displays);
};

/// The one table; every slot is empty until the application layer installs it.
extern GfxDisplayGLHooks gGfxDisplayGLHooks;
