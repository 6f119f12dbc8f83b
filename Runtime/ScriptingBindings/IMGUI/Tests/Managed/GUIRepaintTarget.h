#pragma once

// What a GUI repaint draws with in a test: a recording device with back
// buffers, and a screen (the clip stack sizes its projection by it) unless one
// exists already. Both are taken back when it goes.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

class GUIRepaintTarget
{
public:
    GUIRepaintTarget() : m_OwnScreen(GetScreenManagerPtr() == nullptr)
    {
        device.MakeBackBuffers();
        SetGfxDevice(&device);
        if (m_OwnScreen)
            InitScreenManager();
    }
    ~GUIRepaintTarget()
    {
        if (m_OwnScreen)
            ReleaseScreenManager();
        SetGfxDevice(nullptr);
    }
    GUIRepaintTarget(const GUIRepaintTarget&) = delete;
    GUIRepaintTarget& operator=(const GUIRepaintTarget&) = delete;

    RecordingGfxDevice device;

private:
    const bool m_OwnScreen;
};
