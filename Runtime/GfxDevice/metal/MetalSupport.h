#pragma once

// The Metal module state shared by the Metal device's parts: the device, the
// descriptor classes found by name in the framework bundle, and the frame's
// command buffer with the frame counter and the safe frame.

#include <atomic>
#include <cstdint>

#include "Platform/Metal/Metal.h"

namespace metal
{
/// The descriptor classes, looked up by InitMetalSupport.
struct MetalClasses
{
    const MTLClass* depthStencilDescriptor;
    const MTLClass* stencilDescriptor;
    const MTLClass* renderPipelineDescriptor;
    const MTLClass* renderPipelineColorAttachmentDescriptor;
    const MTLClass* renderPassDescriptor;
    const MTLClass* renderPassAttachmentDescriptor;
    const MTLClass* renderPassColorAttachmentDescriptor;
    const MTLClass* renderPassDepthAttachmentDescriptor;
    const MTLClass* renderPassStencilAttachmentDescriptor;
    const MTLClass* samplerDescriptor;
    const MTLClass* vertexDescriptor;
    const MTLClass* vertexAttributeDescriptor;
    const MTLClass* vertexBufferLayoutDescriptor;
    const MTLClass* textureDescriptor;
};
extern MetalClasses g_Classes;

extern MTLDevice* g_Device;                    // strong
extern MTLCommandQueue* g_CommandQueue;        // strong
extern MTLCommandBuffer* g_CurrentCommandBuffer; // strong
extern std::atomic<uint32_t> g_FrameCounter;
/// Written by the completion handlers on the stand-in's GPU thread.
extern std::atomic<uint32_t> g_SafeFrame;

/// Looks the descriptor classes up in the shell's framework bundle, in order.
void InitMetalSupport();
/// A new instance of a descriptor class (retained), or null without the class.
template<class T>
T* NewDescriptor(const MTLClass* metalClass)
{
    return metalClass != nullptr ? static_cast<T*>(metalClass->alloc()) : nullptr;
}

/// Re-reads the shell's command queue and makes sure the frame has a command buffer.
void StartFrameRendering();
/// Takes the frame's command buffer (autoreleased; nil without one) and has its
/// completion publish the current frame number as the safe frame.
MTLCommandBuffer* PrepareEndFrame();
/// Increments the frame counter (with a full barrier) and returns the new value.
uint32_t NextFrameNumber();
/// Drops the module's references (device destruction).
void ReleaseMetalSupport();
} // namespace metal

/// The frame's command buffer, retained and autoreleased; nil between frames.
extern "C" MTLCommandBuffer* OrvelCurrentMTLCommandBuffer();
