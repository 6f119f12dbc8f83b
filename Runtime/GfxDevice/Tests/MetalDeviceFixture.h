#pragma once

// A Metal device on the stand-in behind a small shell of 64 x 32 pixels: its
// back buffer is a BGRA8 colour texture and a depth-stencil texture, its
// present schedules a drawable of a headless layer, its end of frame commits
// the frame's command buffer (kept for its command log) and its start of frame
// starts the next one, as the application shell does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"

struct MetalTestShell
{
    enum { kWidth = 64, kHeight = 32 };

    MTLCommandQueue* queue = nullptr;
    CAMetalLayer* layer = nullptr;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    int backbufferFetches = 0;
    int presents = 0;
    int startFrames = 0;
    bool commandBufferBetweenFrames = false;
    /// Every committed command buffer, retained, in commit order.
    std::vector<MTLCommandBuffer*> committed;

    static MetalTestShell*& Current()
    {
        static MetalTestShell* current = nullptr;
        return current;
    }

    void Install()
    {
        Current() = this;
        layer = new CAMetalLayer();
        MTLAssign(layer->device, MetalStandIn::Device());
        layer->drawableSize = {(double)kWidth, (double)kHeight};
        MetalShellCallbacks shell = {};
        shell.initMainScreenRendering = [] {};
        shell.mainScreenSize = [](double* width, double* height) { *width = 640.0, *height = 480.0; };
        shell.getMetalDevice = []() -> MTLDevice* { return MetalStandIn::IsDeviceEnabled() ? MetalStandIn::Device() : nullptr; };
        shell.getMetalBundle = [] { return MTLFrameworkBundle(); };
        shell.getCommandQueue = [] { return Current()->GetQueue(); };
        shell.backbufferColor = [] { ++Current()->backbufferFetches; return Current()->color; };
        shell.backbufferDepth = [] { return Current()->depth; };
        shell.presentContext = [](const GfxDeviceStats*) { Current()->Present(); };
        shell.endFrame = [] { Current()->EndFrame(); };
        shell.startFrame = [] { Current()->StartFrame(); };
        shell.destroySurface = [] { Current()->DestroySurfaces(); };
        SetMetalShellCallbacks(shell);
    }

    MTLCommandQueue* GetQueue()
    {
        if (queue == nullptr && MetalStandIn::IsDeviceEnabled())
            queue = MetalStandIn::Device()->newCommandQueue();
        return queue;
    }

    static MTLTexture* NewTexture(MTLPixelFormat format, NSUInteger usage, const char* label)
    {
        MTLTextureDescriptor* desc = new MTLTextureDescriptor();
        desc->pixelFormat = format;
        desc->width = kWidth;
        desc->height = kHeight;
        desc->usage = usage;
        desc->resourceOptions = MTLResourceStorageModePrivate;
        MTLTexture* texture = MetalStandIn::Device()->newTextureWithDescriptor(desc);
        desc->release();
        texture->label = label;
        return texture;
    }

    /// The back buffer's surfaces, made through the device as the shell makes them.
    void CreateSurfaces()
    {
        const RenderSurfaceDesc desc = {kWidth, kHeight, 1, 1, true};
        color = metal::CreateUpdateRenderSurface(nullptr, true, kTexDim2D, 0, 0, desc);
        RenderSurfaceMetal* c = metal::AsMetal(color);
        c->texture = NewTexture(MTLPixelFormatBGRA8Unorm, MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget, "backbuffer");
        c->textureID = metal::TextureIDFromSurface(color, c->texture);
        depth = metal::CreateUpdateRenderSurface(nullptr, false, kTexDim2D, 0, 0, desc);
        RenderSurfaceMetal* d = metal::AsMetal(depth);
        d->texture = NewTexture(MTLPixelFormatDepth32Float_Stencil8, MTLTextureUsageRenderTarget, "backbufferDepth");
        MTLAssign(d->secondTexture, d->texture);
    }

    void DestroySurfaces()
    {
        for (RenderSurfaceBase** surface : {&color, &depth})
        {
            if (*surface == nullptr)
                continue;
            metal::DestroyRenderSurface(*surface);
            GetMetalGfxDevice().DeallocRenderSurface(*surface);
            *surface = nullptr;
        }
    }

    void Present()
    {
        ++presents;
        if (MTLDrawable* drawable = layer != nullptr ? layer->nextDrawable() : nullptr)
            if (MTLCommandBuffer* buffer = OrvelCurrentMTLCommandBuffer())
                buffer->presentDrawable(drawable);
    }

    void EndFrame()
    {
        if (MTLCommandBuffer* buffer = metal::PrepareEndFrame())
        {
            committed.push_back(static_cast<MTLCommandBuffer*>(buffer->retain()));
            buffer->commit();
        }
    }

    void StartFrame()
    {
        if (color == nullptr)
            CreateSurfaces();
        ++startFrames;
        commandBufferBetweenFrames = OrvelCurrentMTLCommandBuffer() != nullptr;
        metal::StartFrame(color, depth);
    }

    void Release()
    {
        for (MTLCommandBuffer* buffer : committed)
            buffer->release();
        committed.clear();
        MTLReleaseAndNil(queue);
        MTLReleaseAndNil(layer);
        Current() = nullptr;
    }
};

/// The device on the stand-in with the test shell, its surfaces made and its first frame started.
class MetalDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetMetalShellCallbacks();
        // As in a process that created no OpenGL device: the GL tests of this binary may have set it.
        m_SavedOpenGLTextureCoords = GetGraphicsCaps().usesOpenGLTextureCoords;
        GetGraphicsCaps().usesOpenGLTextureCoords = false;
        MetalStandIn::SetDeviceEnabled(true);
        MetalStandIn::SetHeldCompletions(0);
        MetalStandIn::WaitForIdle();
        MetalStandIn::ResetCounters();
        m_Shell.Install();
        m_OwnsTextureIdMap = !TextureIdMap::IsInitialized();
        if (m_OwnsTextureIdMap)
            TextureIdMap::Initialize();
        m_Device = new GfxDeviceMetal(MetalStandIn::Device());
        m_Shell.StartFrame();
    }
    void TearDown() override
    {
        delete m_Device;
        m_Device = nullptr;
        MetalStandIn::SetHeldCompletions(0);
        MetalStandIn::WaitForIdle();
        m_Shell.Release();
        if (m_OwnsTextureIdMap)
            TextureIdMap::Cleanup();
        EXPECT_EQ(MetalStandIn::GetCounters().validationErrors, 0u);
        MetalStandIn::SetDeviceEnabled(false);
        SetMetalShellCallbacks(m_Saved);
        GetGraphicsCaps().usesOpenGLTextureCoords = m_SavedOpenGLTextureCoords;
    }

    /// The current command buffer's log.
    static std::vector<std::string> CurrentLog()
    {
        return metal::g_CurrentCommandBuffer != nullptr ? metal::g_CurrentCommandBuffer->commandLog() : std::vector<std::string>();
    }
    /// Commits the current command buffer and waits for it.
    std::vector<std::string> CommitAndWait()
    {
        std::vector<std::string> log = CurrentLog();
        m_Device->PresentFrame();
        MetalStandIn::WaitForIdle();
        return log;
    }

    MTLAutoreleasePool m_Pool;
    MetalShellCallbacks m_Saved;
    bool m_SavedOpenGLTextureCoords = false;
    bool m_OwnsTextureIdMap = false;
    MetalTestShell m_Shell;
    GfxDeviceMetal* m_Device = nullptr;
};
