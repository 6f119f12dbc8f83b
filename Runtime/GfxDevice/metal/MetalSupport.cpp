/*
 * Owns the Metal objects that the device's parts share and moves the command buffer through a
 * frame. StartFrameRendering fetches the queue and opens a buffer; PrepareEndFrame hands that
 * buffer out and leaves none, so the next start opens a new one. The frame counter and the safe
 * frame are atomics because completion handlers run on another thread.
 */
#include "Runtime/GfxDevice/metal/MetalSupport.h"

#include "Runtime/GfxDevice/metal/MetalShell.h"

namespace metal
{
MetalClasses g_Classes = {};
MTLDevice* g_Device = nullptr;
MTLCommandQueue* g_CommandQueue = nullptr;
MTLCommandBuffer* g_CurrentCommandBuffer = nullptr;
std::atomic<uint32_t> g_FrameCounter{0};
std::atomic<uint32_t> g_SafeFrame{0};

void InitMetalSupport()
{
    const MetalShellCallbacks& shell = GetMetalShellCallbacks();
    NSBundle_Metal* bundle = shell.getMetalBundle != nullptr ? shell.getMetalBundle() : nullptr;
    const MTLClass** slots[] = {
        &g_Classes.depthStencilDescriptor, &g_Classes.stencilDescriptor, &g_Classes.renderPipelineDescriptor,
        &g_Classes.renderPipelineColorAttachmentDescriptor, &g_Classes.renderPassDescriptor,
        &g_Classes.renderPassAttachmentDescriptor, &g_Classes.renderPassColorAttachmentDescriptor,
        &g_Classes.renderPassDepthAttachmentDescriptor, &g_Classes.renderPassStencilAttachmentDescriptor,
        &g_Classes.samplerDescriptor, &g_Classes.vertexDescriptor, &g_Classes.vertexAttributeDescriptor,
        &g_Classes.vertexBufferLayoutDescriptor, &g_Classes.textureDescriptor};
    const char* const names[] = {
        "MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor",
        "MTLRenderPipelineColorAttachmentDescriptor", "MTLRenderPassDescriptor", "MTLRenderPassAttachmentDescriptor",
        "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor",
        "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor", "MTLVertexDescriptor",
        "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor", "MTLTextureDescriptor"};
    // This checks only that the counts match. Slots and names are paired by position, so a new
    // class must be added at the same place in both lists.
    static_assert(sizeof(slots) / sizeof(slots[0]) == sizeof(names) / sizeof(names[0]), "one name per class");
    // Without a bundle every class becomes null, and NewDescriptor then returns null for it.
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i)
        *slots[i] = bundle != nullptr ? bundle->classNamed(names[i]) : nullptr;
}

void StartFrameRendering()
{
    const MetalShellCallbacks& shell = GetMetalShellCallbacks();
    MTLAssign(g_CommandQueue, shell.getCommandQueue != nullptr ? shell.getCommandQueue() : nullptr);
    // An open buffer is kept, so a second call within a frame does not lose commands already
    // recorded.
    if (g_CurrentCommandBuffer == nullptr && g_CommandQueue != nullptr)
        MTLAssign(g_CurrentCommandBuffer, g_CommandQueue->commandBuffer());
}

MTLCommandBuffer* PrepareEndFrame()
{
    MTLCommandBuffer* buffer = g_CurrentCommandBuffer;
    g_CurrentCommandBuffer = nullptr;
    if (buffer == nullptr)
        return nullptr;
    // The number is captured by value now, because the counter may have moved on when the GPU
    // finishes: a buffer ended at frame 7 publishes 7 even if the counter already says 8.
    const uint32_t frame = g_FrameCounter.load();
    buffer->addCompletedHandler([frame](MTLCommandBuffer*) { g_SafeFrame.store(frame, std::memory_order_release); });
    return static_cast<MTLCommandBuffer*>(buffer->autorelease());
}

uint32_t NextFrameNumber()
{
    // fetch_add returns the old value, so 7 in the counter gives 8 here.
    return g_FrameCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void ReleaseMetalSupport()
{
    MTLReleaseAndNil(g_CurrentCommandBuffer);
    MTLReleaseAndNil(g_CommandQueue);
    MTLReleaseAndNil(g_Device);
    g_Classes = MetalClasses();
}
} // namespace metal

extern "C" MTLCommandBuffer* OrvelCurrentMTLCommandBuffer()
{
    if (metal::g_CurrentCommandBuffer == nullptr)
        return nullptr;
    // The extra retain and autorelease keep the buffer alive for the caller until its pool drains,
    // even if the frame ends meanwhile.
    return static_cast<MTLCommandBuffer*>(metal::g_CurrentCommandBuffer->retain()->autorelease());
}
