#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ApiDeviceFactories.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

/// A legacy GL device made the way the player makes it, over a fresh
/// compatibility master context on Mesa's software rasteriser (skipped without
/// a surfaceless display). GL is queried through Entry, by name. Making the
/// device fills the process's graphics caps (native quads among them) and
/// changes the GL levels; TearDown puts all three back as SetUp found them.
class LegacyGLDeviceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_PreviousCaps = gGraphicsCaps;
        m_PreviousForcedLevel = g_ForcedGLLevel;
        m_PreviousRequestedLevel = g_RequestedGLLevel;
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        // A master context left by an earlier test may be a core-profile one.
        CleanupMasterContext();
        g_ForcedGLLevel = 0;
        m_Device = static_cast<GfxDeviceGL*>(CreateGLGfxDevice());
        ASSERT_NE(nullptr, m_Device);
    }
    void TearDown() override
    {
        if (m_MadeMain)
            SetGfxDevice(m_PreviousMainDevice);
        m_MadeMain = false;
        if (m_Device != nullptr)
            ORVEL_DELETE(m_Device, kMemGfxDevice); // also releases the master context
        m_Device = nullptr;
        CGLSetCurrentContext(nullptr);
        SetMainGraphicsContext(nullptr);
        gGraphicsCaps = m_PreviousCaps;
        g_ForcedGLLevel = m_PreviousForcedLevel;
        g_RequestedGLLevel = m_PreviousRequestedLevel;
    }
    /// Makes the device the main one as well (code that binds through the main
    /// device then reaches it, as in the player); TearDown puts the previous one back.
    void MakeMainDevice()
    {
        m_PreviousMainDevice = IsGfxDevice() ? &GetUncheckedGfxDevice() : nullptr;
        SetGfxDevice(m_Device);
        m_MadeMain = true;
    }
    template<class Function>
    static Function Entry(const char* name)
    {
        return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
    }

    GfxDeviceGL* m_Device = nullptr;

private:
    GraphicsCaps m_PreviousCaps;
    int m_PreviousForcedLevel = 0;
    int m_PreviousRequestedLevel = 0;
    GfxDevice* m_PreviousMainDevice = nullptr;
    bool m_MadeMain = false;
};
