#pragma once

// The final blit: when the game renders into the shell's off-screen colour
// texture, the shell copies it into the drawable with a small pipeline of its
// own, a textured full-screen quad compiled from the Metal source below.

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct RenderSurfaceBase;

namespace metal
{
/// What the blit draws with. The shell keeps one for the process.
struct BlitFramebufferDrawQuad
{
    MTLFunction* vertexFunction = nullptr;           // strong
    MTLFunction* fragmentFunction = nullptr;         // strong
    MTLBuffer* vertexBuffer = nullptr;               // strong
    MTLBuffer* indexBuffer = nullptr;                // strong
    MTLRenderPipelineState* pipelineState = nullptr; // strong; nil when Metal refused it
    MTLVertexDescriptor* vertexDescriptor = nullptr; // strong
    RenderSurfaceBase* target = nullptr;             // the surface the pipeline was built for (not owned)
};

/// The blit program's Metal source: `vprog` places the quad, `fshader` samples texture 0.
extern const char kBlitShaderSource[];

/// Makes the quad ready to draw into target (a colour surface): compiles the
/// program and makes the quad's buffers on first use, and builds the "Final
/// Blit" pipeline unless the one it has was built for the same pixel format.
/// Returns whether the quad has a vertex function.
bool InitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad, MTLDevice* device, RenderSurfaceBase* target);
/// Releases the quad's objects and clears it.
void UninitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad);
/// Draws the texture registered under textureID over the whole target, on a
/// pass of its own on the frame's command buffer. The render-target state of
/// the device stays as it was.
void BlitFramebuffer(BlitFramebufferDrawQuad& quad, MTLDevice* device, TextureID textureID);
} // namespace metal
